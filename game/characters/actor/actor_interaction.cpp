// The player body's interaction search: walk-over pickups, weapon crates
// and corpses in front of it, and the pickup announcement 32880.
#include "game/characters/actor/actor_interaction.h"

#include <cstring>

#include "animation/services/camera_service.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/characters/services/game_entities_pickups.h"
#include "game/flow/services/game_weapons_module.h"
#include "game/characters/services/game_weapons_pickups.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "entity/core/entity_set.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/character/corpse_loot.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_notices.h"
#include "game/flow/services/hud_pickup_notices.h"
#include "game/flow/services/hud_prompts.h"
#include "network/base/net_message.h"
#include "physics/geometry/oriented_box.h"
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"

namespace {
// The columns of m become the box axes, so the half extents are measured along the body's or
// pickup's own right, up and forward. The w parts stay zero.
OrientedBox InteractionBox(const Vec3& half, const Vec3& centre, const Matrix3& m) {
  OrientedBox b{};
  b.halfExtents = Vec4{half.x, half.y, half.z, 0.0f};
  b.centre = Vec4{centre.x, centre.y, centre.z, 0.0f};
  for (int i = 0; i < 3; ++i) {
    const Vec3 c = Matrix3_Column(m, i);
    b.axes[i] = Vec4{c.x, c.y, c.z, 0.0f};
  }
  return b;
}
}  // namespace

// Both boxes share a base 0.1 along the first column and 0.55 back along the second, then move
// forward by their own half depth, so their near faces coincide. Box a reaches 1.2 ahead and is
// 1.1 wide; box b reaches 0.7 and is 0.7 wide. Both have the same height, from -1.2 to 0.1 about
// p, so b lies wholly inside a.
void Interaction_BuildBoxes(const Vec3& p, const Matrix3& m, OrientedBox* a, OrientedBox* b) {
  const Vec3 c0 = Matrix3_Column(m, 0), c1 = Matrix3_Column(m, 1), c2 = Matrix3_Column(m, 2);
  const Vec3 base = Vec3_Add(p, Vec3_Sub(Vec3_Scale(c0, 0.1f), Vec3_Scale(c1, 0.55f)));
  *a = InteractionBox(Vec3{0.55f, 0.65f, 0.6f}, Vec3_Add(base, Vec3_Scale(c2, 0.6f)), m);
  *b = InteractionBox(Vec3{0.35f, 0.65f, 0.35f}, Vec3_Add(base, Vec3_Scale(c2, 0.35f)), m);
}

// Sound 0 and a sound without a definition are silent. The handle is a local, so a voice that did
// start is detached here instead of being tracked by the body.
void Actor_PlayBodySound(Actor* a, uint32_t sound) {
  if (!a || !sound) return;
  AudioVoices* audio = AudioVoices_Get();
  const AudioSoundDefinition* d = audio->FindDefinition(sound);
  if (!d) return;
  int32_t handle = -1;
  audio->Play(d, &handle, a->GetPosition(), 1.0f, a->guid);
  if (handle != -1) audio->DetachVoice(&handle);
}

// Bytes 0-3 carry the pickup id and byte 4 the flag state at the time of sending; the rest stay
// zero. Actor_HandlePickupMessage reads this layout and refuses fewer than 8 bytes, so the two
// must change together. When no message can be allocated, the announcement is dropped without
// telling the caller.
void Actor_SendPickupMessage(Actor* a, uint32_t pickupId) {
  uint8_t payload[8] = {};
  std::memcpy(payload, &pickupId, 4);
  payload[4] = a->carriesFlag;
  NetMessage* m = NetMessage_Alloc(kPickupTakenType, sizeof payload, a->classId, payload);
  if (!m) return;
  // To the body's Character on the host, which takes the pickup and relays
  // the message to every copy of the body.
  m->destination = a->guid;
  m->target = a->guid;
  m->flags |= kNetMessageReliable;
  m->time = GameClock_Time();
  NetMessage_Route(m, true, true);
}

// ---- the search ------------------------------------------------------------------------------

namespace {
constexpr uint32_t kPickupWeapon = 1, kPickupAmmunition = 2, kPickupItem = 3, kPickupCrate = 4, kPickupFree = 5,
                   kPickupFlag = 6, kPickupScore = 7;
// Bits 6-8 of the same word hold the team (see PickupTeam), so a new flag must stay clear of
// 0x1C0.
constexpr uint32_t kPickupBlocked = 0x2u, kPickupBoxB = 0x4u, kPickupAmmoOnly = 0x8u, kPickupTeamLocked = 0x10u,
                   kPickupClaimed = 0x20u;
constexpr uint32_t kActionUse = 50;
constexpr uint32_t kActionSearchCorpse = 32;
constexpr uint32_t kActionUseCrate = 33;
constexpr uint32_t kPromptUse = 2;
constexpr uint32_t kAmmunitionBlueprint = 0x9372777Fu;
constexpr uint32_t kAmmunitionClassKey = 0x51DDE356u;
constexpr uint32_t kMaxCandidates = 64;

// Flags of 0xC0, for example, give team 3: shifted right by 6 they leave 3.
uint32_t PickupTeam(const PickupSearchView& p) { return (p.flags >> 6) & 7u; }
// The claim time and the rest test in TestCandidate must come from the same clock, or the
// difference between them means nothing.
float Now() { return FrameClock_Get().realTotal; }

// The view in best holds a result only while hasBest is set. bestDistance starts huge so that the
// first candidate in range wins.
struct InteractionSearch {
  float bestDistance = 1e30f;
  PickupSearchView best;
  bool hasBest = false;
  OrientedBox a, b;
  Actor* owner = nullptr;
};

Vec3 BoxCentre(const OrientedBox& b) { return Vec3{b.centre.x, b.centre.y, b.centre.z}; }

// The nine floats are stored row by row, while the axes are later read as columns.
Matrix3 PickupOrientation(const PickupSearchView& p) {
  Matrix3 m;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.m[r][c] = p.orientation[r * 3 + c];
  return m;
}

// A body with no current move passes as well; only a running move without the option bit holds
// interaction back.
bool CurrentMoveOption40(const Actor* a) {
  const GameMove* move = Actor_GetCurrentMove(a);
  return !move || (move->options & 0x40u);
}

// Takes a pickup: claims it (claimed bit and claimer), stamps its use
// unless only claiming, and announces it.
bool TakePickup(Actor* a, const PickupSearchView& p, bool onlyClaim) {
  // An already claimed pickup counts as taken but is neither claimed nor announced again, which
  // keeps repeated contact from sending a second message.
  if (p.flags & kPickupClaimed) return true;
  GameEntitiesPickups_Get()->Pickup_Claim(p.guid, a->playerId, onlyClaim, Now());
  Actor_SendPickupMessage(a, p.guid);
  // Actor_UpdateInteraction counts this down by the clock step, and the ammunition case of
  // Actor_TryPickup refuses a use-button take until it has run out.
  a->interactionTimer = 1.0f;
  return true;
}

// Team 4 is what the caller gets if the player record leaves the value unwritten.
uint32_t BodyTeam(Actor* a) {
  uint8_t inactive = 0;
  uint32_t classWord = 0, team = 4;
  GameEntitiesPlayerTeams_Get()->PlayerInfo_Record(a->playerId, &inactive, &classWord, &team);
  return team;
}
}  // namespace

// With checkOnly, true tells TestCandidate to drop the pickup and false lets it compete for best;
// nothing is claimed, though refusals can still raise HUD notices. Without checkOnly, the same
// tests run again on the winner and end in TakePickup, so both passes must agree on what is
// takeable.
bool Actor_TryPickup(Actor* a, const PickupSearchView& p, bool checkOnly) {
  HudPickupNotices* hud = HudPickupNotices_Get();
  WeaponHolder* h = a->weaponHolder;
  const bool hasWeapons = h && GameWeaponsPickups_Get()->WeaponHolder_HasGroup(h, kWeaponGroupWeapon);
  switch (p.kind) {
    case kPickupWeapon:
      if (!hasWeapons) return true;
      // This kind serves only a weapon the holder already has an item for; otherwise the player
      // just sees the unavailable notice.
      if (!GameWeaponsPickups_Get()->WeaponSlot_FindItemByDefKey(h, kWeaponGroupWeapon, p.definition)) {
        hud->ShowWeaponUnavailable(p.definition);
        return true;
      }
      if (!GameWeaponsPickups_Get()->WeaponSlot_CanAdd(h, kWeaponGroupWeapon, p.definition, 0)) {
        hud->ShowWeaponNotice(0, p.definition, 64);
        return true;
      }
      return checkOnly ? false : TakePickup(a, p, false);
    case kPickupAmmunition: {
      if (!hasWeapons) return false;
      // A pickup for a weapon already in the holder is taken by walking over it. One marked
      // ammunition-only, or for a weapon not held, goes on to the use-button path below.
      if (!(p.flags & kPickupAmmoOnly) &&
          GameWeaponsPickups_Get()->WeaponSlot_FindItemByDefKey(h, kWeaponGroupWeapon, p.definition)) {
        if (!GameWeaponsPickups_Get()->WeaponSlot_CanAdd(h, kWeaponGroupWeapon, p.definition, 1)) return true;
        return checkOnly ? false : TakePickup(a, p, false);
      }
      // The button is not consulted in the check pass. Only a player of class word 1 facing an
      // entry whose class value is 1 is turned away here; a missing entry keeps the candidate.
      if (checkOnly) {
        uint8_t inactive = 0;
        uint32_t classWord = 0, team = 0;
        const AttribSet* entry = Blueprint_FindProperty(kAmmunitionBlueprint, p.definition);
        return GameEntitiesPlayerTeams_Get()->PlayerInfo_Record(a->playerId, &inactive, &classWord, &team) &&
               classWord == 1 && entry && AttribSet_GetInt(entry, kAmmunitionClassKey, 0) == 1;
      }
      PlayerController* pc = Actor_GetControllerIfPlayer(a->guid);
      if (GamePlayerBodyControl_Get()->Controller_InteractionHandled(pc)) return false;
      if (!GameWeaponsModule_Get()->WeaponDef_IsAllowed(p.definition)) return false;
      // Without the button, during the countdown after the last take, or in a move that lacks the
      // option bit, the prompt is shown and nothing is taken.
      if (GamePlayerBodyControl_Get()->Controller_ActionValue(pc, kActionUse) == 0.0f || a->interactionTimer > 0.0f ||
          !CurrentMoveOption40(a)) {
        HudPrompts_Get()->ShowWeaponPrompt(p.definition);
        return false;
      }
      return TakePickup(a, p, false);
    }
    case kPickupItem:
      if (!h || !GameWeaponsPickups_Get()->WeaponHolder_HasGroup(h, kWeaponGroupItem)) return true;
      if (!GameWeaponsPickups_Get()->WeaponSlot_CanAdd(h, kWeaponGroupItem, p.definition, 0)) {
        hud->ShowItemFull(p.definition);
        return true;
      }
      return checkOnly ? false : TakePickup(a, p, false);
    case kPickupFree: return checkOnly ? false : TakePickup(a, p, false);
    case kPickupFlag: {
      // Outside game type 8, a body already carrying takes the pickup whatever its team.
      if (a->carriesFlag && GameType_Current() != 8) return checkOnly ? false : TakePickup(a, p, false);
      const uint32_t team = BodyTeam(a);
      // For a body of team 1 that is not carrying, flags 0x80 (team 2) give a full take, 0x40 (own
      // team, unlocked) a claim without the use stamp, and 0x50 (own team, locked) nothing.
      if (team != PickupTeam(p) || (a->carriesFlag && (p.flags & kPickupTeamLocked)))
        return checkOnly ? false : TakePickup(a, p, false);
      if (!(p.flags & kPickupTeamLocked)) return checkOnly ? false : TakePickup(a, p, true);
      return false;
    }
    // Type 9 excludes the player's own pickup and type 10 those of the player's own team; in other
    // game types this kind cannot be taken.
    case kPickupScore: {
      const uint32_t type = GameType_Current();
      if (type == 9 && p.ownerPlayerId == a->playerId) return false;
      if (type == 10 && PickupTeam(p) == BodyTeam(a)) return false;
      if (type != 9 && type != 10) return false;
      return checkOnly ? false : TakePickup(a, p, false);
    }
    default: return false;
  }
}

namespace {
// Cheap state tests come first, then the exact box overlap, then the takeable check, and last the
// ranking against the best so far.
void TestCandidate(InteractionSearch* s, const PickupSearchView& p) {
  if (!p.accepted) return;
  if (Now() - p.lastUseTime < kPickupRestTime || (p.flags & kPickupBlocked)) return;
  const Matrix3 m = PickupOrientation(p);
  const Vec3 half = Vec3_Scale(Vec3_Sub(p.boundsMax, p.boundsMin), 0.5f);
  // The bounds are in the pickup's own space, so their midpoint is rotated before the position is
  // added. Bounds of 0 to 2 on one axis give a half extent of 1 and a centre 1 away from the
  // origin, which turns with the pickup.
  const Vec3 local = Vec3_Scale(Vec3_Add(p.boundsMax, p.boundsMin), 0.5f);
  const OrientedBox box = InteractionBox(half, Vec3_Add(Matrix3_MulVec3(m, local), p.position), m);
  if (!Obb_Overlaps(box, (p.flags & kPickupBoxB) ? s->b : s->a)) return;
  // This runs before the distance test, so a pickup that would lose on distance can still raise
  // its refusal notice.
  if (p.kind != kPickupCrate && Actor_TryPickup(s->owner, p, true)) return;
  // Distance is measured from box a's centre even for pickups tested against box b, so all
  // candidates are ranked on one scale.
  const float d = Vec3_Length(Vec3_Sub(BoxCentre(s->a), p.position));
  if (!(d < s->bestDistance)) return;
  // A crate already chosen gives way only to a nearer crate, though a crate must itself beat the
  // current distance to be chosen.
  if (p.kind != kPickupCrate && s->hasBest && s->best.kind == kPickupCrate) return;
  if (p.kind == kPickupCrate) {
    GameWeaponsPickups* w = GameWeaponsPickups_Get();
    WeaponHolder* h = s->owner->weaponHolder;
    // interactFound has to be refreshed before the search starts, since crates are filtered by it
    // here.
    if (!s->owner->interactFound || !h || !w->WeaponHolder_HasGroup(h, kWeaponGroupWeapon)) return;
    if (!w->WeaponSlot_CanAdd(h, kWeaponGroupWeapon, p.definition, 1)) {
      HudPickupNotices_Get()->ShowWeaponNotice(0, p.definition, 64);
      return;
    }
  }
  s->bestDistance = d;
  s->best = p;
  s->hasBest = true;
}

// The tree is asked with the axis-aligned bounds of the turned box, which cover more space than
// the box itself; TestCandidate removes the extras. At most 64 ids are looked at, and an id that
// no longer has a view is skipped.
void QueryTree(InteractionSearch* s, const OrientedBox& box) {
  Aabb bounds;
  Bounds_FromOrientedBox(box, &bounds);
  uint32_t ids[kMaxCandidates];
  GameEntitiesPickups* g = GameEntitiesPickups_Get();
  const uint32_t n = g->InteractionTree_Query(Vec3{bounds.minX, bounds.minY, bounds.minZ},
                                              Vec3{bounds.maxX, bounds.maxY, bounds.maxZ}, ids, kMaxCandidates);
  for (uint32_t i = 0; i < n && i < kMaxCandidates; ++i) {
    PickupSearchView p;
    if (g->Pickup_View(ids[i], &p)) TestCandidate(s, p);
  }
}

// The message is addressed to the corpse and carries the claimer's guid. The outcome is seen later
// through the corpse's claimId, which Actor_UpdateInteraction checks while searchActive is set.
void PostClaim(Actor* a, uint32_t corpseId) {
  const uint32_t me = a->guid;
  NetMessage* m = NetMessage_Alloc(kCorpseClaimType, 4, a->classId, &me);
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = corpseId;
  m->flags |= kNetMessageReliable;
  m->time = GameClock_Time();
  NetMessage_Route(m, true, true);
}

// Only the camera's yaw is used, so looking up or down does not tilt the search boxes. Without a
// camera or a yaw, the facing is the identity.
Matrix3 FacingOf(Actor* a) {
  Matrix3 m = Matrix3_Identity();
  float yaw = 0.0f;
  if (a->playerCamera && CameraService_Get()->PlayerCamera_Yaw(a, &yaw)) Matrix3_FromEuler(Vec3{0.0f, yaw, 0.0f}, &m);
  return m;
}
}  // namespace

// While searchActive is clear, this looks for something to take, with a corpse going before a
// crate and a crate before other pickups. Once it is set, the rest of the function follows the
// chosen corpse until the search ends.
void Actor_UpdateInteraction(Actor* a) {
  if (!a || !Actor_IsPlayerControlled(a) || a->turretId != kEntityGuidNone) return;
  // A body that had to change stance first waits here until pickedUp is cleared; the countdown
  // below stands still meanwhile.
  if (a->pickedUp && (a->pickupActive || a->searchActive)) return;
  uint8_t inactive = 0;
  uint32_t classWord = 0, team = 0;
  if (GameEntitiesPlayerTeams_Get()->PlayerInfo_Record(a->playerId, &inactive, &classWord, &team) && inactive) return;
  a->interactionTimer -= GameClock_Step();
  const uint32_t held = Actor_GetWeaponItem(a);
  const bool heldFree = !held || !(GameWeaponsItemState_Get()->WeaponItem_StateWord(a->weaponHolder, held) & 0x1u);
  // Written before the exits below, so the field is current even on updates that do no search. An
  // empty hand counts as free.
  a->interactFound = Actor_GetPostureCode(a) == 0 && heldFree && !a->carrying &&
                     !Actor_IsHeldItemBusy(a, Actor_GetHeldItem(a));
  if (a->turretId != kEntityGuidNone || Actor_IsCurrentMoveState20(a) || Actor_IsCurrentMoveState21(a) ||
      Actor_IsDead(a) || a->stance == 3)
    return;
  PlayerController* pc = Actor_GetControllerIfPlayer(a->guid);
  if (!pc) return;
  InteractionSearch s;
  s.owner = a;
  Interaction_BuildBoxes(a->GetPosition(), FacingOf(a), &s.a, &s.b);
  // Querying with box a alone is enough, because box b lies inside it.
  QueryTree(&s, s.a);
  HudPrompts* hud = HudPrompts_Get();
  if (!a->searchActive) {
    const int32_t view = GamePlayerControllers_Get()->Controller_ViewMode(pc);
    if (view == 2 || view == 3 || view == 4 || GamePlayerBodyControl_Get()->Controller_InteractionHandled(pc) ||
        !CurrentMoveOption40(a))
      return;
    Actor* corpse = nullptr;
    if (a->interactFound) {
      const bool crateBest = s.hasBest && s.best.kind == kPickupCrate;
      EntitySet* corpses = CorpseSet();
      for (SetNode* n = corpses->listHead; n; n = n->next) {
        if (n->removed) continue;
        Actor* c = static_cast<Actor*>(static_cast<GameObject*>(static_cast<RuntimeObject*>(n->member)));
        // Bodies already searched or claimed are passed over, so two players are not led to the
        // same corpse once a claim has arrived.
        if (!c || c == a || !Actor_IsAIBody(c) || (c->flags & kActorFlagSearched) || c->claimId != kEntityGuidNone)
          continue;
        const Vec3 at = c->GetPosition();
        // A corpse must be nearer than the best pickup, unless that is a crate, which it outranks
        // at whatever distance.
        if (!crateBest && !(Vec3_Length(Vec3_Sub(at, BoxCentre(s.a))) < s.bestDistance)) continue;
        const Matrix3 cm = c->GetOrientation();
        // The box hangs below the corpse's position: centred 0.25 down with a half height of 0.25,
        // it spans -0.5 to 0 along the body's second column.
        const OrientedBox box = InteractionBox(Vec3{0.15f, 0.25f, 0.2f},
                                               Vec3_Sub(at, Vec3_Scale(Matrix3_Column(cm, 1), 0.25f)), cm);
        // The body named by heldBodyId qualifies without touching the search box.
        if (c->guid == a->heldBodyId || Obb_Overlaps(box, s.a)) corpse = c;
      }
    }
    if (corpse) {
      if (GamePlayerBodyControl_Get()->Controller_ActionValue(pc, kActionUse) != 0.0f) {
        GamePlayerContextMove_Get()->ContextMove_SetRequest(
            a, kActionSearchCorpse, Vec3_Normalized(Vec3_Sub(corpse->GetPosition(), a->GetPosition())));
        // In stance 1 the move cannot be committed yet: the stance change is started and pickedUp
        // set. The move and the claim then follow from the searchActive part below once pickedUp
        // is clear.
        if (a->stance != 1) {
          GamePlayerContextMove_Get()->ContextMove_Commit(a, false);
          PostClaim(a, corpse->guid);
        } else {
          Actor_SetStance(a, 0, false);
          a->pickedUp = 1;
        }
        a->searchActive = 1;
        a->searchTargetId = corpse->guid;
        return;
      }
      hud->OfferActionPrompt(kPromptUse, kActionUse, 999);
      return;
    }
    if (s.hasBest && s.best.kind == kPickupCrate) {
      GameWeaponsPickups* w = GameWeaponsPickups_Get();
      if (a->interactFound && a->weaponHolder && w->WeaponHolder_HasGroup(a->weaponHolder, kWeaponGroupWeapon) &&
          w->WeaponSlot_CanAdd(a->weaponHolder, kWeaponGroupWeapon, s.best.definition, 1)) {
        if (GamePlayerBodyControl_Get()->Controller_ActionValue(pc, kActionUse) != 0.0f) {
          GamePlayerContextMove_Get()->ContextMove_SetRequest(
              a, kActionUseCrate, Vec3_Normalized(Vec3_Sub(s.best.position, a->GetPosition())));
          // The same split as for corpses, except that Actor_UpdatePickup issues the delayed move
          // for a crate.
          if (a->stance != 1) {
            GamePlayerContextMove_Get()->ContextMove_Commit(a, false);
          } else {
            Actor_SetStance(a, 0, false);
            a->pickedUp = 1;
          }
          a->pickupActive = 1;
          a->pickupId = s.best.guid;
        } else {
          HudPickupNotices_Get()->ShowCrateWeapon(s.best.definition);
        }
      }
      a->searchTargetId = a->heldBodyId;
      return;
    }
    if (s.hasBest && a->interactFound) Actor_TryPickup(a, s.best, false);
    return;
  }
  Actor* target = ActorRegistry_Find(a->searchTargetId);
  if (!target) return;
  const bool searched = (target->flags & kActorFlagSearched) != 0;
  // Having no current move is part of the test so that the request and claim are not repeated
  // while the search move plays.
  if (target->claimId == kEntityGuidNone && !searched && !Actor_HasCurrentMove(a)) {
    GamePlayerContextMove_Get()->ContextMove_SetRequest(a, kActionSearchCorpse, Matrix3_Column(a->GetOrientation(), 2));
    GamePlayerContextMove_Get()->ContextMove_Commit(a, false);
    PostClaim(a, target->guid);
  } else if ((target->claimId != kEntityGuidNone && target->claimId != a->guid) || searched) {
    // Reached when another body holds the claim or the corpse has been searched. A claim by this
    // body on an unsearched corpse matches neither branch, so the search simply goes on.
    if (a->moveController && Actor_HasCurrentMove(a)) MoveManager_StopCurrent(a->moveController);
    a->searchActive = 0;
  }
}

// Carries a chosen crate from the button press to the weapon: it starts the move if needed, waits
// for the take event, then hands out the contents. A pickup whose view is gone ends the attempt.
void Actor_UpdatePickup(Actor* a) {
  if (!a || !a->pickupActive) return;
  GameEntitiesPickups* g = GameEntitiesPickups_Get();
  PickupSearchView p;
  if (!g->Pickup_View(a->pickupId, &p)) {
    a->pickupActive = 0;
    return;
  }
  if (g->Pickup_TakeEventReached(a->pickupId)) {
    // Cleared before the weapon is added, so one take event cannot hand it out twice.
    a->pickupActive = 0;
    // The count is passed by address and read back. If it is zero afterwards, or there is no
    // holder, there is no notice, sound or message.
    int32_t count = 99999;
    if (a->weaponHolder)
      GameWeaponsPickups_Get()->WeaponSlot_Add(a->weaponHolder, kWeaponGroupWeapon, p.definition, &count, 1, 1);
    else count = 0;
    if (count != 0) {
      HudPickupNotices_Get()->RaisePickupFlag();
      HudPickupNotices_Get()->ShowWeaponNotice(count, p.definition, 63);
      Actor_PlayBodySound(a, p.takeSound);
      // A player-controlled receiver ignores crates in Actor_HandlePickupMessage, so this does not
      // add the weapon a second time; other copies use it to play the remote sound.
      Actor_SendPickupMessage(a, p.guid);
    }
    return;
  }
  const GameMove* move = Actor_GetCurrentMove(a);
  static const uint32_t kUseCrate = NameHash_Compute("Corvane_Move_UseCrate");
  // Nothing to start while the crate move is running or a stance change is pending. Otherwise the
  // move is requested along the body's present facing.
  if ((move && move->moveId == kUseCrate) || a->pickedUp) return;
  GamePlayerContextMove_Get()->ContextMove_SetRequest(a, kActionUseCrate, Matrix3_Column(a->GetOrientation(), 2));
  GamePlayerContextMove_Get()->ContextMove_Commit(a, false);
}

void Actor_HandlePickupMessage(Actor* a, const NetMessage* m) {
  if (!a || !m || m->payloadLength < 8) return;
  uint32_t id = 0;
  std::memcpy(&id, m->payload, 4);
  const uint8_t carried = static_cast<const uint8_t*>(m->payload)[4];
  GameEntitiesPickups* g = GameEntitiesPickups_Get();
  HudPickupNotices* hud = HudPickupNotices_Get();
  PickupSearchView p;
  // Copies not controlled by a player only play the sound and follow the flag state; the holder
  // and the HUD are left alone. An id equal to the body's own guid selects the body's own pickup
  // sound.
  if (!Actor_IsPlayerControlled(a)) {
    if (id == a->guid) {
      Actor_PlayBodySound(a, a->pickupSound);
    } else if (g->Pickup_View(id, &p)) {
      Actor_PlayBodySound(a, p.remoteTakeSound);
      if (p.kind == kPickupFlag) {
        g->Pickup_SetCarried(id, carried != 0);
        if (!carried) Actor_UpdateTeamMarkers(a);
      }
    }
    return;
  }
  // Crates stop here because Actor_UpdatePickup has already added their weapon.
  if (id == a->guid || !g->Pickup_View(id, &p) || p.kind == kPickupCrate) return;
  if (p.takeSound) Actor_PlayBodySound(a, p.takeSound);
  GameWeaponsPickups* w = GameWeaponsPickups_Get();
  WeaponHolder* h = a->weaponHolder;
  // WeaponSlot_Add works on this copy through its address, leaving p.count intact for the weapon
  // and ammunition notices.
  int32_t count = p.count;
  switch (p.kind) {
    case kPickupWeapon:
      if (h) w->WeaponSlot_Add(h, kWeaponGroupWeapon, p.definition, &count, 0, 0);
      hud->RaisePickupFlag();
      hud->ShowWeaponNotice(p.count, p.definition, 63);
      break;
    case kPickupAmmunition:
      if (h) w->WeaponSlot_Add(h, kWeaponGroupWeapon, p.definition, &count, (p.flags & kPickupAmmoOnly) ? 1 : 0, 0);
      // An ammunition-only pickup raises the flag even when the count comes back zero.
      if (count != 0 || (p.flags & kPickupAmmoOnly)) {
        hud->RaisePickupFlag();
        if (p.count != 0) hud->ShowWeaponNotice(p.count, p.definition, 63);
      }
      hud->RaiseAmmunitionFlag();
      break;
    case kPickupItem:
      if (h) w->WeaponSlot_Add(h, kWeaponGroupItem, p.definition, &count, 0, 0);
      // Item notices show the count left after the add, not p.count, and appear only when it is
      // nonzero. A negative line means no notice line is free, so the text is skipped while the
      // flag stays raised.
      if (h && count != 0) {
        hud->RaisePickupFlag();
        const int32_t line = HudNotices_Get()->FirstFreeItemNoticeLine();
        if (line >= 0) hud->ShowItemNotice(count, uint32_t(line), p.definition);
      }
      break;
    case kPickupFlag:
      // The carried state comes from the sender's byte, not from this body's own field; team
      // markers are refreshed only when it is zero.
      g->Pickup_SetCarried(id, carried != 0);
      if (!carried) Actor_UpdateTeamMarkers(a);
      break;
    case kPickupScore: Stats_Add(58, p.count); break;
    default: break;
  }
}
