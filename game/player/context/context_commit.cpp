// The context action commit: the offered or requested action becomes a move
// start (message 186 with a 60-byte request), delivered to the player's own
// body at once and routed to the other machines; and the same starts asked
// of AI bodies by code.
#include <cstring>

#include "animation/services/engine_entity_service.h"
#include "animation/services/vehicle_service.h"
#include "app/console.h"
#include "foundation/text/name_hash.h"
#include "game/characters/game_characters.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/game_move_request.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/game_message_kinds.h"
#include "game/player/context/context_move.h"
#include "network/base/net_message.h"

namespace {

constexpr uint16_t kMsgMoveStart = 186;
constexpr uint16_t kMsgTakedownCopy = kGameMsgTakedownCopy;


// The move a request starts, by its full name (kept for the trace).
const char* g_startName = nullptr;
// Only the pointer is kept, so the name must outlive the request; the callers pass string
// literals. The two trace functions read it later, so they report whichever move was set last.
void SetMove(GameMoveRequest* r, const char* name) {
  r->head.moveId = NameHash_Compute(name);
  g_startName = name;
}

// Both the stand bit and a speed field of exactly 2 are needed; any other value of the speed bits
// counts as not running.
bool Running(const ContextMoveState* s) {
  return (s->bodyFlags & kBodyStand) && (s->bodyFlags & kBodySpeedMask) == 2;
}
bool InPosture(const ContextMoveState* s) { return (s->bodyFlags & kBodyPosture) != 0; }
bool Side(const ContextMoveState* s) { return (s->stateFlags & kStateSide) != 0; }

// The animation keys of the climbing moves: by running and posture.
struct ClimbKeys {
  uint32_t animRunning, anim, setPosture, setRunning, set;
};
// The two keys treat posture differently: posture suppresses the running animation but has a set
// of its own, which wins over the running set. For MantleOn, a running body gets 0xe7d31e5e with
// set 0x8a4eed9f, while one that runs and is in posture gets 0xbf86f17d with set 0x317411cb.
void FillClimb(GameMoveRequest* r, const ContextMoveState* s, const ClimbKeys& k) {
  r->animKey = (Running(s) && !InPosture(s)) ? k.animRunning : k.anim;
  r->animSetKey = InPosture(s) ? k.setPosture : (Running(s) ? k.setRunning : k.set);
}

void ClearPosture(Actor* a) { Actor_SetPostureCode(a, 0); }

// Fills the request for the action; false for an action it does not know.
bool FillRequest(ContextMoveState* s, GameMoveRequest* r, bool* reliable) {
  Actor* a = s->owner;
  switch (s->activeAction) {
    case kContextVault: {
      SetMove(r, "Corvane_Move_Vault");
      // Unlike the climbs, a body in posture takes the fast vault animation even when it does not
      // run; the set key still tells posture, running and neither apart.
      const bool fast = InPosture(s) || Running(s);
      r->animKey = Side(s) ? (fast ? 0xc7addd7c : 0xdff8f904) : (fast ? 0x49a25a81 : 0xccd2d71f);
      r->animSetKey = InPosture(s) ? 0x679a7b6a : (Running(s) ? 0x9ff132fe : 0x9e788b94);
      return true;
    }
    case kContextMantleOn:
      SetMove(r, "Corvane_Move_MantleOn");
      FillClimb(r, s, {0xe7d31e5e, 0xbf86f17d, 0x317411cb, 0x8a4eed9f, 0x0fd1c153});
      return true;
    case kContextClimbUp:
      SetMove(r, "Corvane_Move_ClimbUp");
      FillClimb(r, s, {0x8a45d05a, 0xd34b9d5b, 0x9644e1ad, 0x9b764e01, 0x451aedb1});
      r->flagA = 1;
      return true;
    case kContextClimbUpHigh:
      // The same move as the lower climb: only the keys tell the two heights apart, so a change to
      // the move itself affects both.
      SetMove(r, "Corvane_Move_ClimbUp");
      FillClimb(r, s, {0x774952fc, 0x3154da5b, 0xf96344ad, 0xe8d17101, 0x45c8eab1});
      r->flagA = 1;
      return true;
    case kContextEnterCover:
      SetMove(r, a->moveMode == 1 ? "Corvane_Move_ToCrouch" : "Corvane_Move_EnterCover");
      return true;
    case kContextExitCover:
      SetMove(r, "Corvane_Move_ExitCover");
      // The first case needs a sideways exit from cover in moveMode 4 without a running push
      // timer. Failing that, the second key applies when the forward exit is not possible. If
      // neither holds, animKey stays as GameMoveRequest_Init left it.
      if ((s->bodyFlags & kBodyInCover) && (s->stateFlags & kStateEmergeSideways) && s->pushTime == 0.0f &&
          a->moveMode == 4)
        r->animKey = Actor_IsPosture2Or12(a) ? 0x566e1c85 : 0x92e9fc98;
      else if (a->moveMode != 1 && !ContextMove_CanExitCoverForward(s))
        r->animKey = 0xfc836eea;
      // Cleared only after the key is chosen, because the posture test above still needs the code
      // the body had in cover.
      ClearPosture(a);
      return true;
    case kContextToProne:
      SetMove(r, "Corvane_Move_ToProne");
      if (s->stateFlags & kStateProneShifted) r->animKey = a->prevStance == 0 ? 0x772ae7c1 : 0x209aebdd;
      return true;
    case kContextToStand: SetMove(r, "Corvane_Move_ToStand"); return true;
    case kContextToCrouch: SetMove(r, "Corvane_Move_ToCrouch"); return true;
    case kContextCornerTurn: SetMove(r, "Corvane_Move_Cover_CornerTurn"); return true;
    case kContextCoverEmerge:
      SetMove(r, "Corvane_Move_CoverEmerge");
      if (s->bodyFlags & kBodyInCover)
        r->vector = (s->stateFlags & kStateEmergeSideways) ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
      return true;
    case kContextEnterCoverFromPosture: SetMove(r, "Corvane_Move_EnterCover"); return true;
    case kContextToIncapacitated:
      SetMove(r, "Corvane_Move_ToIncapacitated");
      r->flagB = (s->stateFlags & kStateProneKept) ? 1 : 0;
      return true;
    case kContextRevive:
      SetMove(r, "Corvane_Move_ResuscitationStart");
      r->animKey = 0x2a6de81b;
      return true;
    case kContextMount:
      SetMove(r, "Corvane_Move_Mount");
      r->animKey = 0x892b4ce9;
      // The player's path relies on mountId having been set on the actor before the commit;
      // Actor_PostActionMessage sets it itself for AI bodies.
      r->partnerId = a->mountId;
      if (a->stance != 2) Actor_SetStance(a, 2, true);
      return true;
    case kContextDismount:
      SetMove(r, "Corvane_Move_Dismount");
      r->animKey = 0x9e22dd7b;
      return true;
    case kContextTakedown:
      SetMove(r, "Corvane_GrabBody");
      // The set key was stored in the state beforehand, whereas the AI path asks
      // ContextMove_TakedownKey for it. *reliable stays false here because ContextMove_PostAction
      // sends the takedown on a separate path that sets the flag itself.
      r->animSetKey = s->actionKey;
      r->partnerId = a->takedownVictimId;
      return true;
    case kContextDropBody:
      SetMove(r, "Corvane_Move_DropBody");
      r->animKey = Side(s) ? 0x38e5ba12 : 0x8e398eb5;
      r->partnerId = a->takedownVictimId;
      *reliable = true;
      return true;
    case kContextStealthKill:
      SetMove(r, "Corvane_Move_StealthKill");
      r->animKey = Side(s) ? 0x81ca4c69 : 0x5dbb8516;
      r->animSetKey = Side(s) ? 0x9b4a7182 : 0x9356c105;
      r->partnerId = a->pairIds[0];
      *reliable = true;
      return true;
    case kContextStopAtEnd: SetMove(r, "Corvane_Move_Cover_StopAtEnd"); return true;
    case kContextProneEdgeTurn:
      SetMove(r, "Corvane_Move_Prone_EdgeTurn");
      r->vector = s->bodyDirection;
      return true;
    case kContextSearchCorpse:
      SetMove(r, "Corvane_Move_SearchCorpse");
      r->animKey = 0x22330324;
      return true;
    case kContextUseCrate:
      SetMove(r, "Corvane_Move_UseCrate");
      r->animKey = 0xef57fa9c;
      return true;
    default: return false;
  }
}

// The payload starts without contents, so callers initialise and fill it. Returns null when the
// allocation fails; a message that ends up not being routed must be freed by whoever took it.
NetMessage* TakeStart() {
  NetMessage* m = NetMessage_Alloc(kMsgMoveStart, sizeof(GameMoveRequest), 0, nullptr);
  if (m) m->time = GameClock_Time();
  return m;
}

// The trace shows a start the body's own move controller did not take up
// (a move refuses to enter without its animation, for one).
void TraceRefusedStart(Actor* a, uint32_t moveId) {
  // Meaningful only directly after the message was handled: it compares the body's current move
  // with the requested one, and a body without a current move counts as refusing.
  if (!GameCharacters_Tracing() || !g_startName) return;
  const GameMove* current = Actor_GetCurrentMove(a);
  if (!current || current->moveId != moveId)
    Console_PrintfNarrow("Corvane.TraceCharacters: body %u does not enter \"%s\"", a->guid, g_startName);
}

// Delivers the start to the body itself, then routes the network copy.
void DeliverAndRoute(Actor* a, NetMessage* m, bool reliable) {
  if (GameCharacters_Tracing() && g_startName)
    Console_PrintfNarrow("Corvane.TraceCharacters: body %u starts \"%s\"", a->guid, g_startName);
  // Set before the local delivery, so that the body and the routed message carry the same guid as
  // target.
  m->destination = m->target = a->guid;
  a->HandleMessage(m);
  TraceRefusedStart(a, static_cast<const GameMoveRequest*>(m->payload)->head.moveId);
  // Raised only between the local delivery and the routing: the player's own body handles the
  // request without this bit, the routed message carries it. The message is not touched again
  // after NetMessage_Route.
  static_cast<GameMoveRequest*>(m->payload)->head.flags |= 1u;
  if (reliable) m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

}  // namespace

// Compares the cosine between facing and body direction with a limit that depends on the side the
// facing lies on. With facing (1,0,0) and body direction (0,0,1) the cross product's y is -1, so
// the B limit applies and the dot product of 0 must exceed it. A y of exactly 0 also takes B.
bool ContextMove_IsFacingAlongBody(const ContextMoveState* s) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  const float d = Vec3_Dot(s->facing, s->bodyDirection);
  const float side = Vec3_Cross(s->facing, s->bodyDirection).y;
  float threshold;
  if (s->stateFlags & kStateEmergeSideways) threshold = side > 0.0f ? t.EmergeSideCosA : t.EmergeSideCosB;
  else threshold = side > 0.0f ? t.ExitCoverCosA : t.ExitCoverCosB;
  return d > threshold;
}

// Builds the request from activeAction and the action fields, so these must still be set when it
// is called. Without an owner or a message it returns silently, and an action that FillRequest
// does not know frees the message with nothing delivered.
void ContextMove_PostAction(ContextMoveState* s) {
  Actor* a = s->owner;
  if (!a) return;
  NetMessage* m = TakeStart();
  if (!m) return;
  GameMoveRequest* r = static_cast<GameMoveRequest*>(m->payload);
  GameMoveRequest_Init(r);
  r->partnerId = kEntityGuidNone;
  r->position = s->actionPosition;
  r->direction = s->actionDirection;
  r->vector = s->probeDirection;
  bool reliable = false;
  if (!FillRequest(s, r, &reliable)) {
    NetMessage_Free(m);
    return;
  }
  if (s->activeAction != kContextTakedown) {
    DeliverAndRoute(a, m, reliable);
    return;
  }
  if (GameCharacters_Tracing())
    Console_PrintfNarrow("Corvane.TraceCharacters: body %u starts \"%s\"", a->guid, g_startName);
  // The takedown travels only as the reliable 32901 copy; the copy is the
  // new message's own (allocated with it), never the freed start's buffer.
  m->destination = m->target = a->guid;
  // The body handles the ordinary start first; its contents are then copied to the stack, so the
  // start can be freed before the network copy is allocated. If that allocation fails, the
  // takedown has still been delivered locally.
  a->HandleMessage(m);
  GameMoveRequest copy;
  std::memcpy(&copy, m->payload, sizeof copy);
  NetMessage_Free(m);
  NetMessage* c = NetMessage_Alloc(kMsgTakedownCopy, sizeof copy, 0, &copy);
  if (!c) return;
  c->destination = c->target = a->guid;
  c->flags |= kNetMessageReliable;
  NetMessage_Route(c, true, true);
}

// With promote the requested action becomes the active one first; without it the active action is
// committed as it stands. False means no move start was posted, though some refusals still change
// the posture, stance or camera.
bool ContextMove_Commit(ContextMoveState* s, bool promote) {
  Actor* a = s->owner;
  if (!a || (s->activeAction == 0 && s->requestedAction == 0)) return false;
  if (promote) {
    s->activeAction = s->requestedAction;
    s->actionPosition = s->requestedPosition;
    s->actionDirection = s->requestedDirection;
    // Once the action fields hold their copies, the requested fields are reused to remember the
    // cover left behind. While the body slides, the cover driver reads requestedDirection as the
    // wall's direction, and it searches for the wall again once probeOrigin is half a metre or
    // more from requestedPosition (0.25 squared).
    if (s->activeAction == kContextCoverEmerge) {
      s->requestedDirection = s->bodyDirection;
      s->requestedPosition = s->probeOrigin;
    } else {
      // Only the position is reset. The direction must survive, since the driver takes it as the
      // body direction while a move into cover runs.
      s->requestedPosition = Vec3{0, 0, 0};
    }
  }
  const int32_t action = s->activeAction;
  if (GameCharacters_Tracing())
    Console_PrintfNarrow("Corvane.TraceCharacters: body %u commits context action %d at %.2f %.2f %.2f, direction %.2f %.2f %.2f",
                         a->guid, int(action), double(s->actionPosition.x), double(s->actionPosition.y),
                         double(s->actionPosition.z), double(s->actionDirection.x), double(s->actionDirection.y),
                         double(s->actionDirection.z));
  bool other = false;
  switch (action) {
    case kContextExitCover:
      // Without a transition animation, or when the body already faces along its cover direction,
      // cover ends without a move: the posture is cleared and, unless moveMode is 4, the stance
      // follows moveMode. This uses the direction before it is flattened below.
      if (!Actor_HasTransitionAnim(kContextExitCover, a, s->actionDirection, nullptr) ||
          ContextMove_IsFacingAlongBody(s)) {
        ClearPosture(a);
        if (a->moveMode != 4) Actor_SetStance(a, a->moveMode, false);
        return false;
      }
      break;
    case kContextToProne:
    case kContextToStand:
    case kContextToCrouch:
    case kContextToIncapacitated:
      // Only availability matters here, hence the null key; the AI path passes a pointer and puts
      // the key it gets into the request.
      if (!Actor_HasTransitionAnim(action, a, Vec3{0, 0, 0}, nullptr)) return false;
      break;
    case kContextCoverEmerge:
      // Facing the right way already, the body needs no emerge move: holding the camera and
      // setting posture 4 are enough, and nothing is sent.
      if (ContextMove_IsFacingAlongBody(s)) {
        ContextMoveControls_Get()->CameraHold(a);
        Actor_SetPostureCode(a, 4);
        return false;
      }
      break;
    case kContextEnterCoverFromPosture:
      if (Actor_GetPostureCode(a) == kPostureEmergedOver) {
        // This break leaves the switch with `other` still false, so the posture is kept for the
        // move. Only a dot product of exactly 1 takes the short way: stance 0 and posture 11,
        // without a move.
        if (Vec3_Dot(s->requestedDirection, s->bodyDirection) != 1.0f) break;
        if (a->stance != 0) Actor_SetStance(a, 0, true);
        Actor_SetPostureCode(a, 11);
        return false;
      }
      other = true;
      break;
    default: other = true; break;
  }
  // Applies to a direct commit of an action that has no check of its own above; a promoted action
  // keeps its posture at this point.
  if (other && !promote) ClearPosture(a);
  // Going prone keeps the vertical part of its direction; every other action is sent with a
  // flattened one.
  if (action != kContextToProne) s->actionDirection = ContextMove_Flat(s->actionDirection);
  ContextMove_PostAction(s);
  // Until this bit is cleared, the cover driver behaves as if a move were running and starts no
  // new action. The action codes are cleared only now because ContextMove_PostAction reads them.
  s->stateFlags |= kStateCommitted;
  s->activeAction = s->requestedAction = 0;
  s->actionPosition = Vec3{0, 0, 0};
  return true;
}

// Takes AI bodies only and leaves the context state alone: the request is filled from the actor
// and arg, whose meaning depends on the type (a turret, a victim or another partner). Each refusal
// clears ok, so the message taken up front is freed in one place.
bool Actor_PostActionMessage(int32_t type, Actor* a, uint32_t arg, const Vec3* positionOverride, bool useKeyA) {
  if (!a || !Actor_IsAIBody(a)) return false;
  NetMessage* m = TakeStart();
  if (!m) return false;
  GameMoveRequest* r = static_cast<GameMoveRequest*>(m->payload);
  GameMoveRequest_Init(r);
  r->partnerId = kEntityGuidNone;
  const Vec3 forward = Vec3_Normalized(Matrix3_Column(a->GetOrientation(), 2));
  bool ok = true;
  switch (type) {
    case kContextToProne:
    case kContextToStand:
    case kContextToCrouch:
    case kContextToIncapacitated: {
      uint32_t key = 0;
      if (!Actor_HasTransitionAnim(type, a, Vec3{0, 0, 0}, &key)) {
        ok = false;
        break;
      }
      static const char* const kNames[] = {"Corvane_Move_ToProne", "Corvane_Move_ToStand", "Corvane_Move_ToCrouch"};
      // The table relies on prone, stand and crouch being the consecutive codes 8, 9 and 10: type
      // 9 gives index 1, "Corvane_Move_ToStand". Incapacitated is tested first because it has no
      // entry.
      SetMove(r, type == kContextToIncapacitated ? "Corvane_Move_ToIncapacitated" : kNames[type - 8]);
      r->direction = forward;
      r->position = positionOverride ? *positionOverride : a->GetPosition();
      r->animKey = key;
      break;
    }
    case kContextRevive:
      if (a->carrying) {
        ok = false;
        break;
      }
      SetMove(r, "Corvane_Move_ResuscitationStart");
      r->direction = forward;
      r->position = a->GetPosition();
      r->animKey = 0x2a6de81b;
      break;
    case kContextMount: {
      VehicleService* vehicles = VehicleService_Get();
      TurretBody* turret = vehicles->TurretBodyRegistry_Find(arg);
      // Refuses an unknown turret as well as a body that already has one. mountId is written only
      // after this check, so a refusal leaves the actor unchanged.
      if (!turret || a->turretId != kEntityGuidNone) {
        ok = false;
        break;
      }
      a->mountId = arg;
      SetMove(r, "Corvane_Move_Mount");
      // The mount walks him onto the turret.
      r->position = vehicles->Turret_Position(turret);
      r->direction = Matrix3_Column(vehicles->Turret_Orientation(turret), 2);
      r->animKey = 0x892b4ce9;
      r->partnerId = arg;
      break;
    }
    case kContextDismount:
      SetMove(r, "Corvane_Move_Dismount");
      r->position = a->GetPosition();
      r->partnerId = arg;
      break;
    case kContextTakedown: {
      Actor* victim = ActorRegistry_Find(arg);
      if (!victim) {
        ok = false;
        break;
      }
      a->takedownVictimId = arg;
      SetMove(r, "Corvane_GrabBody");
      // The grab is placed at the victim, not at the acting body, and uses the victim's forward
      // axis, flattened.
      r->position = victim->GetPosition();
      r->direction = ContextMove_Flat(Matrix3_Column(victim->GetOrientation(), 2));
      r->animSetKey = ContextMove_TakedownKey(useKeyA);
      r->partnerId = arg;
      break;
    }
    case kContextDropBody:
      if (!a->carrying) {
        ok = false;
        break;
      }
      SetMove(r, "Corvane_Move_DropBody");
      r->direction = forward;
      r->position = a->GetPosition();
      r->animKey = 0x8e398eb5;
      r->partnerId = arg;
      break;
    default: ok = false; break;
  }
  if (!ok) {
    NetMessage_Free(m);
    return false;
  }
  // Every start from here, takedown included, goes out as message 186 without the reliable flag.
  DeliverAndRoute(a, m, false);
  return true;
}
