/*
 * Plays the fall and the landing after it. During a fall the actor's own position and velocity
 * drive the motion, and FallMove copies them back into the manager after each base update.
 * FallMove opens itself to cuts once the actor's airborne flag is gone. ImpactMove then grades the
 * drop into one of five classes, which selects both the clip and how far the player's camera dips.
 */
#include "game/characters/moves/fall_moves.h"

#include "animation/services/camera_service.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_falling.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/moves/move_blends.h"
#include "game/characters/moves/stance_moves.h"
#include "game/characters/moves/move_controller.h"

namespace {

constexpr uint32_t kFallPlayFlags = 0x10000;  // loops
constexpr float kFallDuration = 2.0f;
constexpr uint32_t kFallStateCode = 17;

void FallSetCamera(Actor* a, float height) {
  if (a->playerCamera) CameraService_Get()->PlayerCamera_SetFallHeight(a, height);
}

}  // namespace

// ---- the fall -----------------------------------------------------------------------------

FallMove::FallMove(MoveController* c) {
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_Fall"));
  stateCode = kFallStateCode;
  options |= kMoveOptCutAllowed;
  attachState = 4;
}

bool FallMove::Enter(const MoveRequest* request) {
  Actor* a = GameMove_Actor(this);
  if (!a) return false;
  // A player falling out of a posture loses that posture first and gets a clip of its own.
  if (Actor_IsPlayerControlled(a) && Actor_GetPostureCode(a) != 0) {
    if (a->posture != 0) Actor_SetPostureCode(a, 0);
    GameMove_SetAnim(this, kFallFromPostureAnim);
  } else if (!GameMove_SetAnimByKey(this, kFallAnimKey)) {
    return false;
  }
  flags &= ~kMoveClearVelocityAtSnap;
  GameMoveAnim_AddPlayFlags(this, kFallPlayFlags);
  GameMoveAnim_SetBlend(this, 0.2f, 0.1f, true);
  GameMoveAnim_SetHold(this, true);
  // The clip loops, so its length is set here instead of being taken from the clip.
  GameMove_Anim(this)->durationOverride = kFallDuration;
  attachState = 1;
  if (Actor_IsPlayerBody(a)) {
    if (Actor_IsPlayerControlled(a)) {
      if (a->stance == kStanceProne) Actor_SetStance(a, kStanceStand, true);
      FallSetCamera(a, kCameraRestHeight);
    } else if (!(a->flags & kActorFlagAirborne)) {
      a->flags |= kActorFlagAirborne;
      Actor_RequestFallMove(a);
    }
  }
  return GameMove_Enter(this, request);
}

bool FallMove::UpdateParts(float dt) {
  const Actor* a = GameMove_Actor(this);
  if (a && !(a->flags & kActorFlagAirborne)) options |= kMoveOptCutWithoutInput;
  return GameMove_Step(this, dt);
}

EngineMove* FallMove::Update() {
  EngineMove* next = GameMove_Update(this);
  Actor* a = GameMove_Actor(this);
  if (a && manager) {
    MoveMotion& motion = manager->motion;
    // The old values are saved before the new ones overwrite them, so previous and current always
    // span one update.
    motion.previousPosition = motion.position;
    motion.position = a->GetPosition();
    motion.previousOrientation = motion.orientation;
    Matrix3_ToQuat(&motion.orientation, a->GetOrientation());
    motion.velocity = a->velocity;
  }
  return next;
}

// ---- the landing --------------------------------------------------------------------------

uint32_t ImpactMove_LandingClass(float drop) {
  const ActorFeedbackTable& table = Actor_FeedbackTable();
  uint32_t cls = 0;
  for (uint32_t i = 1; i < 5; ++i)
    if (drop > table.levels[i].threshold) cls = i;
  return cls;
}

// The camera goes from rest to H in the first half of the clip and back in the second. With H at
// -1 and a rest height of -2, p at 0.25 gives -1.5, 0.5 gives -1 and 0.75 gives -1.5 again. The
// literal 2 in both formulas has to match kCameraRestHeight, or the height jumps at the ends.
float ImpactMove_CameraHeight(float H, float p, bool hasAnim) {
  if (hasAnim && p > 0.5f) {
    const float f = (p - 0.5f) * 2.0f;
    if (H == kCameraRestHeight) return H;
    return f >= 1.0f ? kCameraRestHeight : (1.0f - f) * H - 2.0f * f;
  }
  const float d = 2.0f * p;
  if (H == kCameraRestHeight || d <= 0.0f) return kCameraRestHeight;
  if (d >= 1.0f) return H;
  return H * d - 2.0f * (1.0f - d);
}

ImpactMove::ImpactMove(MoveController* c) {
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_Impact"));
  stateCode = kFallStateCode;
  options |= kMoveOptCutAllowed;
  attachState = 4;
}

bool ImpactMove::CanStart(const MoveRequest*) {
  const Actor* a = GameMove_Actor(this);
  return !a || !(a->flags & kActorFlagFallKilled);
}

bool ImpactMove::Enter(const MoveRequest* request) {
  Actor* a = GameMove_Actor(this);
  if (!a) return false;
  // The class grows with y minus fallStartHeight, so the sign of this subtraction matters.
  const float drop = a->GetPosition().y - a->fallStartHeight;
  const uint32_t cls = ImpactMove_LandingClass(drop);
  // The clip keys of each stance are consecutive: the class is added to the base key, giving
  // offsets 0 to 4.
  const uint32_t key = (a->stance == kStanceCrouch ? kImpactCrouchedAnimKey : kImpactAnimKey) + cls;
  if (!GameMove_SetAnimByKey(this, key)) return false;
  cameraFallHeight = Actor_FeedbackTable().levels[cls].third;
  GameMoveAnim_SetBlend(this, 0.1f, 0.1f, true);
  GameMoveAnim_SetHold(this, true);
  return GameMove_Enter(this, request);
}

EngineMove* ImpactMove::Update() {
  Actor* a = GameMove_Actor(this);
  // A cameraFallHeight of 0 means that this landing class leaves the camera alone.
  if (a && Actor_IsPlayerControlled(a) && cameraFallHeight != 0.0f) {
    const bool hasAnim = anim != nullptr;
    FallSetCamera(a, ImpactMove_CameraHeight(cameraFallHeight, hasAnim ? GameMove_AnimPhase(this) : 0.0f, hasAnim));
  }
  return GameMove_Update(this);
}
