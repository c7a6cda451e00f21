/*
 * Plays the clip between two locomotion states while keeping a yaw within bounds taken from an
 * angle table. Enter reads the request, works out the bounds and the world heading, and picks who
 * turns the body: the animation controller for a local sender, the move's own rotation blender
 * otherwise. UpdateParts then steers the yaw by player input, and GetMoveRequest turns it into a
 * direction for the locomotion. Enter also records the controller's state, which IsMoveInputActive
 * compares later to notice that the situation has changed.
 */
#include "game/characters/moves/transition_move.h"

#include <cmath>
#include <cstring>

#include "animation/character/char_anim_ctrl.h"
#include "foundation/text/name_hash.h"
#include "foundation/math/angle.h"
#include "foundation/math/matrix3.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/moves/move_blends.h"
#include "game/characters/moves/move_controller.h"

namespace {

constexpr uint32_t kTransitionOptions = 0x71;
constexpr uint32_t kTransitionPermissions = 0x50;  // options 4 and 6
constexpr uint32_t kEventNoPermissions = 0x80000;  // event bit 19
constexpr uint32_t kRotationModeMask = 0x1E00;

LocomotionTransitionView gNullView;
// Never null, so the moves call through it without a test. An installed view is not owned here and
// must stay alive until another one is installed.
LocomotionTransitionView* gView = &gNullView;

bool TransitionIsLocal(MovementStateTransitionMove* m) {
  MoveController* c = GameMove_Controller(m);
  return c && MoveController_IsLocalSender(c, c->ownerGuid);
}

}  // namespace

LocomotionTransitionView* LocomotionTransitionView_Get() { return gView; }
void LocomotionTransitionView_Install(LocomotionTransitionView* v) { gView = v ? v : &gNullView; }

void MovementStateTransition_NarrowRange(uint32_t i, uint32_t n, float* lo, float* hi) {
  // The width is taken as a wrapped angle; a range of 40 degrees or less stays as it is.
  if (std::fabs(Angle_WrapSigned(*hi - *lo)) <= kTransitionWindow) return;
  // Entry i and the next one bound an interval, and the outermost intervals keep their outer
  // bound. With n = 4 and a range of 0 to 1.2, i = 0 gives 0 to 0.698, i = 2 gives 0.502 to 1.2,
  // and i = 1 is centred on 0.6, giving 0.251 to 0.949. A table of two entries has a single
  // interval, which is centred too.
  if (i == 0 && n >= 3) {
    *hi = *lo + kTransitionWindow;
  } else if (n == i + 2 && n > 2) {
    *lo = *hi - kTransitionWindow;
  } else {
    const float m = Angle_Normalize((*lo + *hi) * 0.5f);
    *lo = m - kTransitionHalfWindow;
    *hi = m + kTransitionHalfWindow;
  }
}

MovementStateTransitionMove::MovementStateTransitionMove(MoveController* c) {
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_MovementStateTransition"));
  turnBlend.move = this;
  turnBlend.tolerance = 1e-6f;
  turnBlend.duration = 0.2f;
  turnBlend.flags = (turnBlend.flags & ~0x700u) | 0x88u;
  GameMoveAnim_SetHold(this, true);
  GameMoveAnim_SetControllerHandover(this, true);
  flags = (flags & ~0x1C00u) | kMoveRotationModeBlend;
  options |= kTransitionOptions;
  attachState = 4;
  aimCone = 1.5707964f;
}

bool MovementStateTransitionMove::Enter(const MoveRequest* request) {
  Actor* a = GameMove_Actor(this);
  if (!request || !a) return false;
  MovementStateTransitionRequest r;
  std::memcpy(&r, request, sizeof r);  // the controller's copy holds the largest form
  // Refused before the move is changed; a NaN or infinity would spread into the yaw and the target
  // direction.
  if (!std::isfinite(r.turnAngle)) return false;
  GameMove_SetAnim(this, r.animId);
  GameMoveAnim_SetBlend(this, 0.15f, 0.15f, true);
  GameMoveAnim* anim = GameMove_Anim(this);
  const uint32_t keys[5] = {r.key0, r.key1, r.key2, r.key3, r.key4};
  std::memcpy(anim->poseKeys, keys, sizeof keys);
  anim->usePose = 1;
  speedClass = r.key0;
  // Without a usable table the range is this one angle, so steering input is always pulled back to
  // it.
  yaw = yawMin = yawMax = Angle_Normalize(r.turnAngle);

  uint32_t n = 0;
  float first = 0.0f, last = 0.0f;
  const float* entries = nullptr;
  const uint32_t i = r.key4;
  // The count is unsigned, so n >= 2 has to be tested before n - 2: with n = 1 the subtraction
  // would wrap and let any index through. The test also keeps entry i + 1 inside the table.
  if (a->animController && Actor_GetWeaponItem(a) &&
      gView->AngleTable(a, r.key1, r.key2, r.key0, r.key3, &n, &first, &last, &entries) && n >= 2 && i <= n - 2) {
    // The outermost intervals take their outer bound from the table's first and last bounds, the
    // inner ones from its entries.
    yawMin = i == 0 ? first : (entries ? entries[i] : 0.0f);
    yawMax = n == i + 2 ? last : (entries ? entries[i + 1] : 0.0f);
    MovementStateTransition_NarrowRange(i, n, &yawMin, &yawMax);
  }

  // Heading 0 points along +z: a body facing (0, 0, 1) with a yaw of a quarter turn gets the
  // target (1, 0, 0).
  const Vec3 forward = Matrix3_Column(a->GetOrientation(), 2);
  const float h = std::atan2(forward.x, forward.z) + yaw;
  targetDirection = Vec3{std::sin(h), 0.0f, std::cos(h)};

  if (TransitionIsLocal(this)) {
    flags &= ~kRotationModeMask;
    if (a->animController) a->animController->updateFlags |= kAnimControllerTurnsPlayer;
  } else {
    flags = (flags & ~0x1C00u) | kMoveRotationModeBlend;
    Quat q;
    Matrix3_ToQuat(&q, a->GetOrientation());
    RootRotationBlend_Start(&turnBlend, q, this);
    // All three rotations begin at the present orientation, so the blender starts with nothing to
    // turn through.
    turnBlend.start = turnBlend.current = turnBlend.target = q;
    rotationBlend = &turnBlend;
  }
  if (a->animController) {
    // The state at entry, kept for IsMoveInputActive.
    stateFlag = (a->flags & kActorFlag5) ? 1 : 0;
    stateIndex = gView->CurrentStateIndex(a);
  }
  return GameMove_Enter(this, request);
}

bool MovementStateTransitionMove::UpdateParts(float dt) {
  const bool permitted = !(GameMove_AnimEvents(this) & kEventNoPermissions);
  // Decided anew each frame: the permissions go while the clip carries the event and return when
  // it stops.
  options = permitted ? (options | kTransitionPermissions) : (options & ~kTransitionPermissions);
  Actor* a = GameMove_Actor(this);
  Vec3 input{0, 0, 0};
  // The length test keeps the division below away from zero; input shorter than 0.001 leaves the
  // yaw where it is.
  if (a && gView->PlayerMoveInput(a, &input) && Vec3_LengthSq(input) >= 1e-6f) {
    const float l = Vec3_Length(input);
    float wanted = std::atan2(input.x / l, input.z / l);
    // Outside the range the nearer bound is taken, yawMax on a tie. For 0.2 to 0.9, a wanted 1.5
    // is 1.3 from one bound and 0.6 from the other, so it becomes 0.9.
    if (!Angle_InRange(wanted, yawMin, yawMax))
      wanted = std::fabs(Angle_WrapSigned(wanted - yawMin)) >= std::fabs(Angle_WrapSigned(wanted - yawMax)) ? yawMax
                                                                                                           : yawMin;
    // Limits the turn to a full circle per unit of clock time: a step of 1/60 allows about 0.105
    // radians. The wrapped difference picks the shorter way round, and the last step lands exactly
    // on the wanted yaw.
    const float step = kTwoPi * GameClock_Step();
    const float diff = Angle_WrapSigned(wanted - yaw);
    if (std::fabs(diff) > step)
      yaw += diff > 0.0f ? step : -step;
    else
      yaw = wanted;
  }
  return GameMove_Step(this, dt);
}

// Other bodies report the world direction fixed at entry. For the local one the steered yaw is
// applied to the flattened heading of its context move, or its look point without one; if that
// heading is nearly zero, the entry direction stands.
bool MovementStateTransitionMove::GetMoveRequest(Vec3* direction, int32_t* distanceClass) {
  *direction = targetDirection;
  Actor* a = GameMove_Actor(this);
  if (a && TransitionIsLocal(this)) {
    const ContextMoveState* context = static_cast<const ContextMoveState*>(a->contextMove);
    Vec3 heading = context ? context->coverMove : a->lookPoint;
    heading.y = 0.0f;
    if (Vec3_LengthSq(heading) >= 1e-6f) {
      Matrix3 frame;
      Matrix3_FromDirection(&frame, Vec3_Normalized(heading));
      *direction = Matrix3_MulVec3(frame, Vec3{std::sin(yaw), 0.0f, std::cos(yaw)});
    }
  }
  *distanceClass = int32_t(speedClass);
  return true;
}

bool MovementStateTransitionMove::IsMoveInputActive(MoveBody* body) {
  bool r = GameMove::IsMoveInputActive(body);
  Actor* a = GameMove_Actor(this);
  if (!a) return r;
  if (a->animController) {
    // True once the actor's flag or the controller's state differs from what Enter recorded.
    if (((a->flags & kActorFlag5) ? 1 : 0) != stateFlag || gView->CurrentStateIndex(a) != stateIndex) r = true;
    float blend = 0.5f;
    // A look blend from 0.35 to 0.65 counts as centred; 0.7 reports activity.
    if (gView->LookBlend(a, &blend) && (blend < 0.35f || blend > 0.65f)) r = true;
  }
  // The speed mode is compared only for bodies that no player controls.
  if (Actor_IsPlayerControlled(a)) return r;
  return r || Actor_GetSpeedMode(a) != speedClass;
}
