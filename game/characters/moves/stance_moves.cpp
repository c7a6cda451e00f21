/*
 * Plays the animations that take a body from one stance to another, and the turn of a prone body
 * at an edge. The transitions to prone, crouch, stand and incapacitated share a path: refuse bad
 * requests, clear the last run's variant, choose an animation key from the request or the tables,
 * load that animation, then call GameMove_Enter. Blends measured by the clip's length come after
 * the animation is loaded. For AI bodies Enter also sets the stance and drops `stanceNetSync` to
 * 0; Update, Stop and End raise it to 1 again.
 */
#include "game/characters/moves/stance_moves.h"

#include "animation/character/char_anim_ctrl.h"
#include "animation/character/look_aim_ctrl.h"
#include "animation/moves/root_blends.h"
#include "animation/services/camera_service.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "foundation/text/name_hash.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/moves/move_blends.h"
#include "game/characters/moves/move_controller.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/box_shapes.h"
#include "physics/characters/char_physics.h"

namespace {

constexpr uint32_t kStanceMoveOptions = 0x11;
constexpr uint32_t kEngineKeepVelocity = 0x2;  // cleared: the body keeps its velocity
constexpr uint32_t kDiveAnimFlags = 0x70;  // the whole root motion
constexpr uint32_t kDiveOption = 0x200;
constexpr uint32_t kProneShake = 0x58DEF55C;
constexpr uint32_t kEventProneShake = 0x800;
constexpr uint32_t kEventWeaponBack = 0x1000000;
constexpr uint32_t kThrownItemKind = 2;
constexpr uint32_t kIncapacitatedBodyFlag = 0x100;  // cleared on the box a downed body takes
// The cosine of about 45.6 degrees, if both vectors have unit length. The request's `vector` and
// `direction` are used as they come and are not normalized here.
constexpr float kVariantCone = 0.7f;
constexpr float kNetSyncPhase = 0.375f;

struct StanceKeyRow {
  uint32_t target, from, key;
};
// The transition table: the base key of each transition that plays.
constexpr StanceKeyRow kStanceKeys[] = {
    {kStanceProne, kStanceIncapacitated, 0x083A40F3}, {kStanceProne, kStanceCrouch, 0x772AE7C1},
    {kStanceProne, kStanceStand, 0x209AEBDD},         {kStanceCrouch, kStanceProne, 0x28896177},
    {kStanceCrouch, kStanceIncapacitated, 0xEC0625AF}, {kStanceCrouch, kStanceStand, 0xDFBAD805},
    {kStanceStand, kStanceProne, 0x995C50B9},         {kStanceStand, kStanceCrouch, 0xCC8ACC4F},
    {kStanceIncapacitated, kStanceCrouch, 0x54A31EF9}, {kStanceIncapacitated, kStanceProne, 0x6E069963},
};
// Stands in where the table has no row towards incapacitated, as from stand. StanceTransition_Key
// does not know it and answers 0 there.
constexpr uint32_t kToIncapacitatedOtherKey = 0xD74B4715;

// What must lie within the cone: the body's velocity against the request's `vector`, its velocity
// against the request's `direction`, or its flattened facing axis against the request's
// `direction`.
enum VariantTest : uint8_t { kHeadingVector, kHeadingDirection, kFacingDirection };
struct StanceVariantRow {
  uint32_t target, from, minSpeed, maxSpeed;
  VariantTest test;
  uint32_t key, variant;
};
// The moving variants: speed modes minSpeed..maxSpeed and the test.
constexpr StanceVariantRow kStanceVariants[] = {
    {kStanceProne, kStanceCrouch, 2, 2, kHeadingVector, 0x62CE588F, 2},
    {kStanceProne, kStanceStand, 1, 1, kHeadingVector, 0x4ADB6550, 1},
    {kStanceProne, kStanceStand, 2, 3, kHeadingVector, 0x23F47B12, 2},
    {kStanceCrouch, kStanceProne, 2, 2, kHeadingVector, 0x2247575E, 1},
    {kStanceCrouch, kStanceStand, 1, 3, kHeadingVector, 0xFD898CF2, 1},
    {kStanceStand, kStanceProne, 2, 2, kHeadingDirection, 0x87B1AEE4, 2},
    {kStanceStand, kStanceCrouch, 2, 2, kFacingDirection, 0xD25617FA, 2},
};

// An AI body sets its stance when its transition starts, as the replicated
// state would (no context action is committed): its shape follows.
void StanceMoveSetStance(Actor* a, uint32_t stance) { Actor_SetStance(a, stance, true); }

// The key of the request, else the table's (with a moving variant when
// the body moves along the request); 0 when no transition applies.
uint32_t StanceMoveChooseKey(StanceMove* m, Actor* a, const GameMoveRequest* r, uint32_t target, bool* fromTable,
                             bool allowVariants) {
  *fromTable = false;
  // A key in the request wins over the tables. `fromTable` stays false, so callers keep their
  // default blend times, and no variant is recorded.
  if (r && r->animKey) return r->animKey;
  const uint32_t from = StanceTransition_Source(a, target);
  uint32_t key = StanceTransition_Key(target, from);
  if (!key && target == kStanceIncapacitated) key = kToIncapacitatedOtherKey;
  if (!key) return 0;
  *fromTable = true;
  if (!allowVariants || !r) return key;
  const uint32_t speed = Actor_GetSpeedMode(a);
  // The first row that fits stance pair and speed decides, even when its cone test fails. Stand to
  // prone at speed mode 2 skips the 1..1 row and takes the 2..3 row: key 0x23F47B12 inside the
  // cone, else the plain 0x209AEBDD.
  for (const StanceVariantRow& row : kStanceVariants) {
    if (row.target != target || row.from != from || speed < row.minSpeed || speed > row.maxSpeed) continue;
    const Vec3 velocity = Vec3_Normalized(a->velocity);
    if (row.test == kFacingDirection) {
      const Vec3 facing = Vec3_FlatNormal(Matrix3_Column(a->GetOrientation(), 2));
      if (Vec3_Dot(facing, r->direction) >= kVariantCone) {
        key = row.key;
        m->variant = row.variant;
      }
      // This test goes by facing, so it can pass for a body at rest. Below a speed of 0.001 there
      // is no usable heading and `variant` returns to 0, while a key chosen by facing stays.
      if (Vec3_LengthSq(a->velocity) >= 1e-6f)
        m->variantDirection = velocity;
      else
        m->variant = 0;
      return key;
    }
    const Vec3& along = row.test == kHeadingVector ? r->vector : r->direction;
    if (Vec3_Dot(velocity, along) >= kVariantCone) {
      m->variant = row.variant;
      m->variantDirection = velocity;
      return row.key;
    }
    return key;
  }
  return key;
}

// Has to run before StanceMoveChooseKey, which writes `variant` and `variantDirection` only when a
// moving row fits; without it the values of an earlier run would remain.
void StanceMoveClear(StanceMove* m) {
  m->variant = 0;
  m->variantDirection = Vec3{0, 0, 0};
  m->flags &= ~kEngineKeepVelocity;
}

}  // namespace

uint32_t StanceTransition_Key(uint32_t target, uint32_t from) {
  for (const StanceKeyRow& row : kStanceKeys)
    if (row.target == target && row.from == from) return row.key;
  return 0;
}

uint32_t StanceTransition_Source(const Actor* a, uint32_t target) {
  // For target prone, a body still standing gives stand from `stance`; a body already set to prone
  // that stood before gives stand from `prevStance`. Both find the same row.
  return a->stance == target ? a->prevStance : a->stance;
}

// Looks at stances and speed only, not at the cone, so StanceMoveChooseKey may still play the
// plain key for the same values. Stand to prone at speed mode 3 gives 0x23F47B12; prone to crouch
// at 3 gives 0, as its row covers mode 2 alone.
uint32_t StanceTransition_VariantKey(uint32_t target, uint32_t from, uint32_t speed) {
  for (const StanceVariantRow& row : kStanceVariants)
    if (row.target == target && row.from == from && speed >= row.minSpeed && speed <= row.maxSpeed) return row.key;
  return 0;
}

// ---- the common base ----------------------------------------------------------------------

void StanceMove_Construct(StanceMove* m, MoveController* c, uint32_t id) {
  GameMove_Construct(m, c, id);
  m->variant = 0;
  m->variantDirection = Vec3{0, 0, 0};
  m->options |= kStanceMoveOptions;
  // ToIncapacitatedMove replaces this with 3 when it enters.
  m->attachState = 4;
  GameMoveAnim_SetHold(m, true);
}

EngineMove* StanceMove::Update() {
  EngineMove* next = GameMove_Update(this);
  Actor* a = GameMove_Actor(this);
  if (!a) return next;
  // Only raises the mark; Enter is what lowers it. On a clip 2.0 long the phase passes 0.375 at
  // 0.75, unless the cut mark is reached earlier.
  if ((options & kMoveOptCutReached) || GameMove_AnimPhase(this) > kNetSyncPhase) a->stanceNetSync = 1;
  if (manager) {
    MoveMotion& motion = manager->motion;
    // The old pose has to be saved before the lines below overwrite it. The new one is read after
    // GameMove_Update, so it includes what that call did to the body.
    motion.previousOrientation = motion.orientation;
    motion.previousPosition = motion.position;
    Matrix3_ToQuat(&motion.orientation, a->GetOrientation());
    motion.position = a->GetPosition();
    motion.velocity = a->velocity;
  }
  return next;
}

void StanceMove::Stop() {
  // A transition stopped before the 37.5 % mark has not raised this in Update yet; without this
  // line the stance change could stay unreported.
  if (Actor* a = GameMove_Actor(this)) a->stanceNetSync = 1;
  GameMove_Exit(this);
}

void StanceMove::End() {
  if (Actor* a = GameMove_Actor(this)) a->stanceNetSync = 1;
  GameMove_End(this);
}

bool StanceMove::GetMoveRequest(Vec3* direction, int32_t* distanceClass) {
  GameMove_GetMoveRequest(this, direction, distanceClass);
  const Actor* a = GameMove_Actor(this);
  // The body's speed mode replaces the distance class of the base, but only when there is a
  // direction to move in.
  if (a && !Vec3_IsZero(*direction)) *distanceClass = int32_t(Actor_GetSpeedMode(a));
  // The base's own answer is dropped: the request holds until the cut mark is reached.
  return !(options & kMoveOptCutReached);
}

// ---- to prone -----------------------------------------------------------------------------

ToProneMove::ToProneMove(MoveController* c) { StanceMove_Construct(this, c, NameHash_Compute("Corvane_Move_ToProne")); }

bool ToProneMove::Enter(const MoveRequest* request) {
  Actor* a = GameMove_Actor(this);
  if (!a) return false;
  const GameMoveRequest* r = request ? GameMoveRequest_Of(request) : nullptr;
  // Checked before the move or the actor is changed, so a NaN or infinity never reaches the dot
  // products and blends below.
  if (r && !GameMoveRequest_IsFinite(r)) return false;
  GameMoveAnim_SetBlend(this, 0.3f, 0.3f, true);
  StanceMoveClear(this);
  // Only an AI body at speed mode 2 dives. The other branch takes the flags and the option off
  // again, since this same object may have dived on an earlier entry.
  if (Actor_IsAIBody(a) && Actor_GetSpeedMode(a) == 2) {
    GameMoveAnim_AddPlayFlags(this, kDiveAnimFlags);
    options |= kDiveOption;
  } else {
    GameMove_Anim(this)->extraPlayFlags &= ~kDiveAnimFlags;
    options &= ~kDiveOption;
  }
  bool fromTable = false;
  // An all-zero position counts as none given. A request with a real position gets the plain
  // transition, without a moving variant.
  const bool variants = !r || Vec3_IsZero(r->position);
  const uint32_t key = StanceMoveChooseKey(this, a, r, kStanceProne, &fromTable, variants);
  if (!key || !GameMove_SetAnimByKey(this, key)) return false;
  if (Actor_IsAIBody(a)) {
    StanceMoveSetStance(a, kStanceProne);
    a->stanceNetSync = 0;
  } else if (r && !Vec3_IsZero(r->position)) {
    // Needs the animation loaded above, as the length is that of the new clip: a clip 2.0 long
    // moves the body to the position within 0.4.
    GameMove_MakePositionBlend(this, r->position, GameMove_AnimLength(this) * 0.2f, 0x20);
  }
  // Comes after the key lookup, so a transition without an animation leaves the move mode as it
  // was.
  if (a->moveMode == 1 && Actor_IsPlayerControlled(a)) a->moveMode = 4;
  return GameMove_Enter(this, request);
}

void ToProneMove::ApplyAnimEvents(uint32_t eventFlags) {
  Actor* a = GameMove_Actor(this);
  if (a && Actor_IsPlayerControlled(a) && (eventFlags & kEventProneShake))
    CameraService_Get()->CameraShake_StartAt(kProneShake, a->GetPosition());
  // Runs for every body and with all event bits; the shake is an addition for the player's own
  // body.
  GameMove::ApplyAnimEvents(eventFlags);
}

// ---- to crouch ----------------------------------------------------------------------------

ToCrouchMove::ToCrouchMove(MoveController* c) {
  StanceMove_Construct(this, c, NameHash_Compute("Corvane_Move_ToCrouch"));
}

bool ToCrouchMove::Enter(const MoveRequest* request) {
  Actor* a = GameMove_Actor(this);
  if (!a) return false;
  const GameMoveRequest* r = request ? GameMoveRequest_Of(request) : nullptr;
  if (r && !GameMoveRequest_IsFinite(r)) return false;
  GameMoveAnim_SetBlend(this, 0.2f, 0.2f, true);
  StanceMoveClear(this);
  // Taken before the AI branch below sets the new stance, because the weapon steps still ask where
  // the body came from.
  const uint32_t from = StanceTransition_Source(a, kStanceCrouch);
  bool fromTable = false;
  const uint32_t key = StanceMoveChooseKey(this, a, r, kStanceCrouch, &fromTable, true);
  if (!key) {
    // End clears this for a crouch that ran. A move refused here never gets an End, and
    // IsMoveInputActive would go on reading the pending crouch.
    a->crouchPending = 0;
    return false;
  }
  // Getting up from the ground blends longer, but only with a table key; an animation named by the
  // request keeps 0.2.
  if (fromTable && (from == kStanceProne || from == kStanceIncapacitated)) GameMoveAnim_SetBlend(this, 0.3f, 0.3f, true);
  GameMoveAnim_SetControllerHandover(this, from != kStanceIncapacitated);
  if (!GameMove_SetAnimByKey(this, key)) {
    a->crouchPending = 0;
    return false;
  }
  if (from == kStanceIncapacitated && Actor_IsPlayerBody(a) && Actor_IsWeaponItemAtRest(a))
    Actor_SetWeaponItemReady(a, true);
  if (Actor_IsAIBody(a)) {
    StanceMoveSetStance(a, kStanceCrouch);
    a->stanceNetSync = 0;
    if (from == kStanceIncapacitated) Actor_SetWeaponItemReady(a, false);
  }
  // Stretches an existing position blend over the whole clip, so it must follow the loading of the
  // animation. Without a blender there is nothing to adjust.
  if (positionBlender) positionBlender->duration = GameMove_AnimLength(this);
  return GameMove_Enter(this, request);
}

void ToCrouchMove::End() {
  Actor* a = GameMove_Actor(this);
  if (a) a->stanceNetSync = 1;
  GameMove_End(this);
  // Cleared after GameMove_End, so IsMoveInputActive still counts the pending crouch while the
  // base ends the move.
  if (a) a->crouchPending = 0;
}

bool ToCrouchMove::IsMoveInputActive(MoveBody* body) {
  const Actor* a = GameMove_Actor(this);
  if (GameMove::IsMoveInputActive(body)) return true;
  return a && (a->moveMode == 1 || a->crouchPending);
}

// ---- to stand -----------------------------------------------------------------------------

ToStandMove::ToStandMove(MoveController* c) { StanceMove_Construct(this, c, NameHash_Compute("Corvane_Move_ToStand")); }

bool ToStandMove::Enter(const MoveRequest* request) {
  Actor* a = GameMove_Actor(this);
  if (!a) return false;
  const GameMoveRequest* r = request ? GameMoveRequest_Of(request) : nullptr;
  if (r && !GameMoveRequest_IsFinite(r)) return false;
  const uint32_t from = StanceTransition_Source(a, kStanceStand);
  GameMoveAnim_SetBlend(this, 0.2f, 0.1f, true);
  StanceMoveClear(this);
  GameMoveAnim_SetControllerHandover(this, true);
  if (from == kStanceProne && !Actor_IsPlayerBody(a)) {
    GameMoveAnim_SetControllerHandover(this, false);
    GameMoveAnim_SetBlend(this, 0.2f, 0.2f, false);
  }
  // Refuses a body that is incapacitated or whose source is stand itself. It comes before the key
  // is chosen, so not even a key in the request can start the move from there.
  if (from != kStanceProne && from != kStanceCrouch) return false;
  bool fromTable = false;
  const uint32_t key = StanceMoveChooseKey(this, a, r, kStanceStand, &fromTable, true);
  // Replaces the 0.2 blends set above. The shorter unflagged blend of a non-player body rising
  // from prone therefore holds only when the request names the animation.
  if (fromTable && from == kStanceProne) GameMoveAnim_SetBlend(this, 0.3f, 0.3f, true);
  if (!key || !GameMove_SetAnimByKey(this, key)) return false;
  if (Actor_IsAIBody(a)) {
    StanceMoveSetStance(a, kStanceStand);
    a->stanceNetSync = 0;
  }
  if (positionBlender) positionBlender->duration = GameMove_AnimLength(this);
  if (a->moveMode == 2 && Actor_IsPlayerControlled(a)) a->moveMode = 4;
  return GameMove_Enter(this, request);
}

// ---- to incapacitated ---------------------------------------------------------------------

ToIncapacitatedMove::ToIncapacitatedMove(MoveController* c) {
  StanceMove_Construct(this, c, NameHash_Compute("Corvane_Move_ToIncapacitated"));
}

bool ToIncapacitatedMove::Enter(const MoveRequest* request) {
  Actor* a = GameMove_Actor(this);
  if (!a) return false;
  const GameMoveRequest* r = request ? GameMoveRequest_Of(request) : nullptr;
  if (r && !GameMoveRequest_IsFinite(r)) return false;
  StanceMoveClear(this);
  attachState = 3;
  GameMoveAnim_SetPlayOption(this, 256);
  bool fromTable = false;
  // Variants are switched off, so `variant` stays 0 however fast the body moves.
  const uint32_t key = StanceMoveChooseKey(this, a, r, kStanceIncapacitated, &fromTable, false);
  if (!key || !GameMove_SetAnimByKey(this, key)) return false;
  if (r && r->flagB) {
    static constexpr uint32_t kCrouchBoxes[3] = {0x6908B903, 0x49FB7D25, 0xF12BBFA1};
    static constexpr uint32_t kStandBoxes[3] = {0x33E5E679, 0xD1FC336F, 0x86294217};
    uint32_t box = 0;
    // Index 0 is an AI body, 1 a player-controlled one, 2 the rest. A player-controlled body with
    // `prevStance` crouch takes kCrouchBoxes[1], 0x49FB7D25. After prone or incapacitated `box`
    // stays 0 and the body keeps its present shape.
    const int which = Actor_IsAIBody(a) ? 0 : Actor_IsPlayerControlled(a) ? 1 : 2;
    if (a->prevStance == kStanceCrouch) box = kCrouchBoxes[which];
    if (a->prevStance == kStanceStand) box = kStandBoxes[which];
    CharPhysics* wrapper = GameMove_GetPhysicsWrapper(this);
    const BoxShapeEntry* entry = box && wrapper ? BoxShapeBlueprint_Get(box) : nullptr;
    if (entry && entry->shape) {
      CharPhysics_SetShape(wrapper, entry->shape, 2);
      if (wrapper->handle && wrapper->handle->body) wrapper->handle->body->flags &= ~kIncapacitatedBodyFlag;
    }
  }
  // Spread over the whole clip, unlike the fifth of it that ToProneMove uses.
  if (r && !Vec3_IsZero(r->position)) GameMove_MakePositionBlend(this, r->position, GameMove_AnimLength(this), 0x60);
  GameMove_StopOverlayAnims(a);
  if (Actor_IsAIBody(a)) {
    GameMoveAnim_SetBlend(this, 0.3f, 0.3f, true);
    StanceMoveSetStance(a, kStanceIncapacitated);
    a->stanceNetSync = 0;
  } else {
    GameMoveAnim_SetBlend(this, 0.3f, 0.1f, true);
  }
  // One of the two runs: a body on a turret lets go of it, any other has its weapon item polled.
  if (a->turretId == kEntityGuidNone)
    Actor_PollWeaponItem(a);
  else
    Actor_ReleaseTurret(a);
  return GameMove_Enter(this, request);
}

// ---- the player's downing -----------------------------------------------------------------

ToPlayerIncapacitatedMove::ToPlayerIncapacitatedMove(MoveController* c) {
  StanceMove_Construct(this, c, NameHash_Compute("Corvane_Move_ToPlayerIncapacitated"));
}

bool ToPlayerIncapacitatedMove::CanStart(const MoveRequest*) {
  const Actor* a = GameMove_Actor(this);
  if (!a || Actor_IsAIBody(a)) return false;
  // Both signs are needed to refuse: a body with the incapacitated stance but `downed` still 0 may
  // start the move.
  return !(a->stance == kStanceIncapacitated && a->downed);
}

bool ToPlayerIncapacitatedMove::Enter(const MoveRequest* request) {
  GameMoveAnim_SetBlend(this, 0.1f, 0.3f, true);
  flags &= ~kEngineKeepVelocity;
  variant = 0;
  // A fixed key, whatever the stance and whatever key the request carries. CanStart turns AI
  // bodies away, so no stance is set here as in the other transitions.
  if (!GameMove_SetAnimByKey(this, kStanceToPlayerIncapacitatedKey)) return false;
  return GameMove_Enter(this, request);
}

void ToPlayerIncapacitatedMove::ApplyAnimEvents(uint32_t eventFlags) {
  Actor* a = GameMove_Actor(this);
  const uint32_t item = a ? Actor_GetWeaponItem(a) : 0;
  // Skipped when the body holds no item, and once it is fully down, so a late event does not bring
  // a weapon back.
  if (item && (eventFlags & kEventWeaponBack) && !(a->stance == kStanceIncapacitated && a->downed)) {
    // A thrown item is readied in the hand; any other weapon gives way to
    // the body's weapon of class 1 in its weapon slot.
    const uint32_t kind = (GameWeaponsItemState_Get()->WeaponItem_StateWord(a->weaponHolder, item) >> 13) & 0xF;
    // The kind sits in bits 13 to 16 of the state word: 0x4000 shifted right by 13 gives 2, a
    // thrown item.
    if (kind == kThrownItemKind)
      Actor_SetWeaponItemReady(a, true);
    else
      GameWeaponsSlots_Get()->WeaponSlot_Select(a->weaponHolder, kWeaponGroupWeapon, Actor_GetWeaponIdByClass(a, 1),
                                                true);
  }
  GameMove::ApplyAnimEvents(eventFlags);
}

// ---- the prone edge turn ------------------------------------------------------------------

ProneEdgeTurnMove::ProneEdgeTurnMove(MoveController* c) {
  // Built on GameMove, not on StanceMove: the turn keeps the stance and leaves `stanceNetSync`
  // alone.
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_Prone_EdgeTurn"));
}

bool ProneEdgeTurnMove::Enter(const MoveRequest* request) {
  Actor* a = GameMove_Actor(this);
  // Unlike the stance transitions this move cannot start without a request, and it takes its two
  // clips from the look-aim controller.
  if (!request || !a || !a->animController || !a->animController->lookAim) return false;
  const GameMoveRequest* r = GameMoveRequest_Of(request);
  if (!GameMoveRequest_IsFinite(r)) return false;
  const LookAimCtrl* look = a->animController->lookAim;
  const Vec3& d = r->direction;
  const Vec3& v = r->vector;
  // The sign of the vertical part of the cross product of `d` and `v` picks the side. With d
  // (0,0,1), v (1,0,0) gives 1 and turnHalfNeg, v (-1,0,0) gives -1 and turnHalfPos. Parallel or
  // opposite vectors give 0 and also take turnHalfPos.
  GameMove_SetAnim(this, d.z * v.x - d.x * v.z > 0.0f ? look->turnHalfNeg : look->turnHalfPos);
  GameMoveAnim_SetBlend(this, 0.1f, 0.1f, true);
  const float length = GameMove_AnimLength(this);
  // The position is used as it comes; zero does not mean "none" here.
  GameMove_MakePositionBlend(this, r->position, length, 0);
  // Aims at the orientation the body has on entry and gets there in the first fifth of the clip,
  // 0.3 for a length of 1.5.
  GameMove_MakeRotationBlendToMatrix(this, a->GetOrientation(), length * 0.2f, 0x80);
  return GameMove_Enter(this, request);
}
