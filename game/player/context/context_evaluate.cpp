// The frame's context evaluation: the drop-landing test the actor's ledge
// flag comes from, the fixed order of the context tests along the move,
// camera and body directions, the HUD prompt and the commit on the
// player's context inputs.
#include "foundation/ids/entity_ids.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_falling.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_update.h"
#include "game/characters/game_characters.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_prompts.h"
#include "game/player/context/context_move.h"

namespace {

// ContextMove_Evaluate settles cover first, then clears the frame's results, runs the tests along
// one or more probe directions and last turns the outcome into a commit or a prompt. In
// ContextMove_RunTests a test runs only while activeAction is still 0, so the order of its lines
// is the priority. The tests share the ContextMoveState record: probe direction and flags must be
// set before a test, and the done bits in stateFlags keep it from running again in the same frame.
// World y grows downward here, so subtracting from y raises a point.
constexpr uint32_t kDropLandingBox = 0x3653fa97;
constexpr uint32_t kLandingBox = 0x4fb5df88;
// With all of these set, ContextMove_RunTests calls no test at all.
constexpr uint32_t kAllTestsBarred =
    kStateClimbDone | kStateVaultDone | kStateTakedownDone | kStateStealthDone | kStateMountDone;

// A failed read of the mode word counts as not idle, so it holds back cover and the tests.
bool CameraIdle(Actor* a) {
  uint32_t word = 0;
  return ContextMoveControls_Get()->CameraModeWord(a, &word) && word == 0;
}

bool MansTurret(const Actor* a) { return a->turretId != kEntityGuidNone; }

void Prompt(int32_t code) {
  if (code != 0) HudPrompts_Get()->HudPrompt_OnGameEvent(uint32_t(code), kEntityGuidNone);
}

}  // namespace

// A missing variable, one of another type or one without storage all answer true, the prompted
// behaviour.
bool ContextMove_Prompted() {
  const ConsoleVariable* v = Console_FindVariable(u"Player.ContextMovePrompted");
  if (!v || v->type != kConsoleVarBool || !v->desc.storage) return true;
  return *static_cast<const bool*>(v->desc.storage);
}

// Casts one ray at height h, then sweeps a box on each side of it; an answer of true from either
// sweep fails the probe. The distance and normal are written before the sweeps, so the caller gets
// them even when the result is false.
bool ContextMove_ProbeObstacle(ContextMoveState* s, float h, float reach, float* outDistance, Vec3* outNormal) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  const Vec3 o = s->probeOrigin, d = s->probeDirection;
  Matrix3 basis = s->probeBasis;
  const Vec3 raised{o.x, o.y - h, o.z};
  Vec3 n{0, 0, 0};
  const float m = ContextMove_RayTest(raised, t.ObstacleNear + reach, d, s->probeFlags, s->ignoreBodyId, 0.0f, false, &n);
  if (outDistance) *outDistance = m;
  if (outNormal) *outNormal = n;
  // Without a hit the boxes start at reach and end at reach + ObstacleNear, which is just where
  // the ray ended.
  Vec3 p = Vec3_Add(raised, Vec3_Scale(d, reach));
  if (m < t.ObstacleNear + reach && Vec3_LengthSq(n) != 0.0f) {
    // On a hit the boxes turn square to the wall and straddle its face. With ObstacleNear at 0.2
    // and a head-on hit at 1.0, they start at 0.9 and end at 1.1. Only the local copy of the basis
    // turns, not the record's.
    Matrix3_FromDirection(&basis, Vec3_Neg(n));
    p = Vec3_Add(raised, Vec3_Scale(d, m - t.ObstacleNear / 2));
  }
  // The two boxes mirror each other around the ray: a spacing of 0.4 and a width of 0.1 give 0.2
  // to 0.3 on one side and -0.3 to -0.2 on the other.
  const float half = t.ObstacleSideSpacing / 2;
  const ContextBox a{half, half + t.ObstacleSideBoxWidth, -2 * t.ProbeMargin, 0.0f, 0.0f, t.ObstacleNear};
  const ContextBox b{-(half + t.ObstacleSideBoxWidth), -half, -2 * t.ProbeMargin, 0.0f, 0.0f, t.ObstacleNear};
  if (ContextMove_SweepBox(a, p, basis, s->probeFlags, s->ignoreBodyId, true, false, true, false)) return false;
  if (ContextMove_SweepBox(b, p, basis, s->probeFlags, s->ignoreBodyId, true, false, true, false)) return false;
  return true;
}

// Finds an obstacle face, measures its top, then tests a landing box beyond it and a thin strip
// along the top. Only probeOrigin is put back at the end; probe direction, basis and flags stay
// changed, so a caller must set them again before its next test.
bool ContextMove_TestDropLanding(ContextMoveState* s) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  const Vec3 saved = s->probeOrigin;
  s->probeDirection = s->facing;
  Matrix3_FromDirection(&s->probeBasis, s->bodyDirection);
  s->probeOrigin = Vec3_Add(s->probeOrigin, Vec3_Scale(Matrix3_Column(s->probeBasis, 0), t.DropProbeReach));
  s->probeFlags = 0;
  bool answer = false;
  float d = 999.0f;
  Vec3 n{0, 0, 0};
  const Vec3 o = s->probeOrigin, dir = s->probeDirection;
  if (ContextMove_ProbeObstacle(s, t.StepHeight - t.ProbeMargin, t.ObstacleReach + t.DropProbeReach, &d, &n) &&
      d != 999.0f) {
    const Vec3 face = Vec3_Add(o, Vec3_Scale(dir, d));
    // The point lies ProbeMargin behind the face, so the vertical probe meets the top of the
    // obstacle and not its front.
    const Vec3 q = Vec3_Sub(face, Vec3_Scale(n, t.ProbeMargin));
    const float e = ContextMove_VerticalProbe(s, t.StepHeight + 2 * t.ProbeMargin, t.StepHeight - t.ProbeMargin, q);
    Matrix3 b;
    Matrix3_FromDirection(&b, Vec3_Neg(n));
    ContextBox landing;
    // The second box is looked up only when the first is absent; with neither there is no landing.
    if (e <= t.StepHeight + 2 * t.ProbeMargin &&
        (ContextMove_GetObstacleBox(&landing, kDropLandingBox) || ContextMove_GetObstacleBox(&landing, kLandingBox))) {
      const Vec3 at = Vec3_Sub(face, Vec3_Scale(n, t.DropLandingDepth + 0.01f));
      if (ContextMove_SweepBox(landing, at, b, s->probeFlags, s->ignoreBodyId, true, true, true, false)) {
        const ContextBox strip{-t.ProbeMargin, t.ProbeMargin, -2 * t.ProbeMargin, 0.0f,
                               -t.ProbeMargin, t.DropLandingDepth + t.ProbeMargin};
        // The measured height e is taken off y to reach the top, with 0.02 more to keep the strip
        // clear of the surface.
        const Vec3 top{face.x, face.y - (e + 0.02f), face.z};
        answer = ContextMove_SweepBox(strip, top, b, s->probeFlags, s->ignoreBodyId, true, true, true, false);
      }
    }
  }
  s->probeOrigin = saved;
  return answer;
}

void ContextMove_RunTests(ContextMoveState* s) {
  // Without a direction there is nothing to probe; activeAction and the done bits stay as they
  // were.
  if (Vec3_LengthSq(s->probeDirection) == 0.0f) return;
  if (s->activeAction == 0 && !(s->stateFlags & kStateMountDone)) ContextMove_TestMount(s);
  // Only the vault and climb tests run with this flag; it is cleared again before the takedown
  // test, which passes probeFlags on to its own ray.
  s->probeFlags = kProbeIgnoreA;
  if (s->activeAction == 0 && !(s->stateFlags & kStateVaultDone)) ContextMove_TestVaultMantle(s);
  if (s->activeAction == 0 && !(s->stateFlags & kStateClimbDone)) ContextMove_TestClimb(s, false);
  if (s->activeAction == 0 && !(s->stateFlags & kStateClimbDone)) ContextMove_TestClimb(s, true);
  s->probeFlags = 0;
  if (s->activeAction == 0 && !(s->stateFlags & kStateTakedownDone)) ContextMove_TestTakedown(s);
  if (s->activeAction == 0 && !(s->stateFlags & kStateStealthDone)) ContextMove_TestStealthKill(s);
}

void ContextMove_Evaluate(ContextMoveState* s) {
  Actor* a = s->owner;
  if (!a || Actor_IsAIBody(a)) return;
  ContextMoveControls* controls = ContextMoveControls_Get();
  PlayerController* pc = Actor_GetControllerIfPlayer(a->guid);
  const bool local = Actor_IsLocalPlayers(a);
  // Without a player controller each slot reads as inactive, so no input can commit anything.
  auto slot = [&](uint32_t n) { return pc && controls->SlotActive(pc, n); };
  const uint32_t controllerFlags = pc ? controls->FlagWord(pc) : 0;
  const bool posture = (s->bodyFlags & kBodyPosture) != 0;
  bool wasExit = false;
  if (!posture) {
    // Remembered before the request is cleared: a body that has just asked to leave cover must not
    // search for a wall and enter again in the same call.
    wasExit = s->requestedAction == kContextExitCover;
    s->requestedAction = 0;
  }
  s->secondaryPrompt = 0;
  bool testsAllowed = true;
  // With prompting off, the local player's tests run only while the context-move slot is active;
  // other bodies keep theirs.
  if (!ContextMove_Prompted() && local) testsAllowed = slot(kSlotContextMove);
  bool skipToBar = false;
  if ((slot(kSlotCover) || testsAllowed) && !wasExit && !MansTurret(a) && !(a->flags & kActorFlagNetworkDriven)) {
    // Completes the cover entry that a stance 1 body began in an earlier call by setting moveMode
    // to 1 below. While a move state 8 to 10 that started from stance 1 is current, it waits.
    if (a->moveMode == 1 && !(Actor_IsCurrentMoveState8To10(a) && a->prevStance == 1)) {
      s->requestedAction = kContextEnterCover;
      a->moveMode = 4;
      ContextMove_Commit(s, true);
      testsAllowed = false;
    }
    ContextMove_SetProbeDirection(s, s->bodyDirection);
    s->probeFlags = kProbeIgnoreB;
    const uint32_t held = Actor_GetHeldItem(a);
    const bool busy = held && GameWeaponsItemState_Get()->WeaponItem_IsBusy(a->weaponHolder, held, false);
    // ContextMove_FindCoverWall stands before the slot check, so the wall search runs even when
    // cover is not asked for.
    if (Actor_GetPostureCode(a) == 0 && !a->carrying && !busy && !(a->flags & kActorFlag5) && CameraIdle(a) &&
        ContextMove_FindCoverWall(s) && slot(kSlotCover)) {
      if (a->stance != 1) {
        ContextMove_Commit(s, true);
        testsAllowed = false;
        skipToBar = true;
      } else {
        // A body in stance 1 changes stance first; moveMode 1 carries the cover request over to a
        // later call.
        a->moveMode = 1;
        Actor_SetStance(a, 0, false);
      }
    }
  }
  // A moveMode other than 4 means a change is still pending and holds the tests back. Once the
  // stance matches it and no blocking move state is current, it returns to 4, but the tests wait
  // for the next call.
  if (!skipToBar && testsAllowed && (a->stance == 1 || a->moveMode != 4)) {
    testsAllowed = false;
    if (a->moveMode != 4 && !Actor_IsCurrentMoveState8To10(a) && !Actor_IsCurrentMoveState5(a) &&
        a->stance == a->moveMode)
      a->moveMode = 4;
  }
  // Which tests may run this frame.
  s->stateFlags &= ~kAllTestsBarred;
  s->activeAction = 0;
  const uint32_t weapon = Actor_GetWeaponItem(a);
  if (weapon) {
    GameWeaponsItemState* w = GameWeaponsItemState_Get();
    const uint32_t state = (w->WeaponItem_StateWord(a->weaponHolder, weapon) >> 4) & 0xFu;
    const uint32_t mode = w->WeaponItem_ModeWord(a->weaponHolder, weapon) & 0xFu;
    // Either state 3 or mode 1 is enough to leave the tests open; a body without a weapon skips
    // this check.
    if (state != 3 && mode != 1) s->stateFlags |= kAllTestsBarred;
  }
  if (a->carrying) s->stateFlags |= kAllTestsBarred;
  s->stateFlags &= ~kStateSide;
  ContextMove_SetProbeDirection(s, s->moveDirection);
  s->probeFlags = 0;
  const ContextMoveTuning& t = ContextMove_Tuning();
  if (testsAllowed && !MansTurret(a) && CameraIdle(a)) {
    if (Actor_GetPostureCode(a) != 0) {
      // A body in a posture probes backwards, away from its body direction, with mount and stealth
      // kill barred.
      ContextMove_SetProbeDirection(s, Vec3_Neg(s->bodyDirection));
      s->stateFlags |= kStateStealthDone | kStateMountDone;
      ContextMove_RunTests(s);
    } else if (a->carrying) {
      ContextMove_SetProbeDirection(s, s->bodyDirection);
      ContextMove_TestDropBody(s);
    } else {
      if (controllerFlags & kControllerInteractionHandled) s->stateFlags |= kStateTakedownDone;
      ContextMove_RunTests(s);
      if (s->activeAction == 0) {
        ContextMove_SetProbeDirection(s, s->facing);
        // A second pass is worth its cost only when facing differs enough from the move direction.
        // Done bits from the first pass still hold.
        if (Vec3_Dot(s->moveDirection, s->facing) < t.RetestDirectionCos) ContextMove_RunTests(s);
      }
      if (s->activeAction == 0 && (s->bodyFlags & kBodySpeedMask) == 0) {
        const Vec3 previous = s->probeDirection;
        ContextMove_SetProbeDirection(s, s->bodyDirection);
        // The comparison is with the facing just probed, not with the move direction.
        if (Vec3_Dot(previous, s->bodyDirection) < t.RetestDirectionCos) ContextMove_RunTests(s);
      }
    }
  }
  // Each new offer once in the trace.
  static int32_t tracedOffer = 0;
  if (GameCharacters_Tracing() && s->activeAction != tracedOffer && s->activeAction != 0)
    Console_PrintfNarrow("Corvane.TraceCharacters: body %u is offered context action %d", a->guid, int(s->activeAction));
  // Updated even while tracing is off, so switching it on does not report an offer that already
  // stood.
  tracedOffer = s->activeAction;
  // The prompt and the commit, for the local player's own body only.
  bool suppress = true;
  if (local && !(controllerFlags & kControllerInteractionHandled)) {
    suppress = false;
    bool committed = false;
    const int32_t code = s->activeAction;
    // Takedown and drop body have their own branch below, on the carry-corpse slot.
    const bool heldForOthers = code == 0 || code == kContextTakedown || code == kContextDropBody;
    if (slot(kSlotContextMove)) {
      if (code > kContextDropBody || !heldForOthers) {
        ContextMove_Commit(s, false);
        committed = suppress = true;
      } else if (MansTurret(a)) {
        s->activeAction = kContextDismount;
        ContextMove_Commit(s, false);
        committed = suppress = true;
      }
    }
    // An interaction that was found wins over takedown and drop body and hides both prompts.
    if (a->interactFound) {
      suppress = true;
    } else if (!committed && slot(kSlotCarryCorpse) &&
               (s->activeAction == kContextTakedown || s->activeAction == kContextDropBody)) {
      ContextMove_Commit(s, false);
      suppress = true;
    }
  }
  if (suppress) return;
  Prompt(s->activeAction);
  Prompt(s->requestedAction == kContextCoverEmerge ? kContextCoverEmerge : s->secondaryPrompt);
}
