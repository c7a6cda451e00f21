// Timed, speed-driven and animation-relative root blends.
#include "animation/moves/root_blends.h"

#include <cmath>

#include "animation/moves/move_manager.h"
#include "foundation/math/matrix3.h"
#include "foundation/time/clock.h"

namespace {

// 2 acos(w) less 2 pi above pi; 0 for a vector part below 1e-6 squared.
float RootBlend_Angle(const Quat& q) {
  if (q.x * q.x + q.y * q.y + q.z * q.z < 1e-6f) return 0.0f;
  // The clamp keeps a w slightly outside -1..1 through rounding from making acos return NaN.
  // Example: w = -0.7071 gives 4.712, which becomes -1.571, a quarter turn the other way.
  float a = 2.0f * std::acos(q.w < -1.0f ? -1.0f : (q.w > 1.0f ? 1.0f : q.w));
  if (a > 3.1415927f) a -= 6.2831853f;
  return a;
}

MoveMotion* RootBlend_Motion(EngineMove* move) { return move && move->manager ? &move->manager->motion : nullptr; }

}  // namespace

// ---- QuatInterpolator -------------------------------------------------------

float QuatInterpolator_Ease(const QuatInterpolator* q) {
  if (q->duration <= 0.0f) return 1.0f;
  const float t = q->elapsed / q->duration;
  // At t = 0.25 the kinds give 0.0625, 0.4375, 0.15625 and, by default, 0.25. Each reaches 1 at t
  // = 1.
  switch (q->easeKind) {
    case 1: return t * t;
    case 2: return (2.0f - t) * t;
    case 3: return (3.0f - 2.0f * t) * t * t;
    default: return t;
  }
}

Quat SlerpQuatInterpolator::Interpolate() {
  Quat out;
  Quat_Slerp(&out, start, target, QuatInterpolator_Ease(this));
  return out;
}

void QuatInterpolator_Set(QuatInterpolator* q, const Quat& from, const Quat& to) {
  q->target = to;
  q->start = from;
}

// Starts from the last output, so a new target given halfway through a blend continues without a
// jump.
void QuatInterpolator_Start(QuatInterpolator* q, const Quat& to, float duration) {
  q->elapsed = 0.0f;
  q->duration = duration;
  q->target = to;
  q->start = q->output;
  if (duration <= 0.0f) q->output = q->target;
}

void QuatInterpolator_Begin(QuatInterpolator* q, const Quat& from, const Quat& to, float duration) {
  QuatInterpolator_Start(q, to, duration);
  // Has to follow Start, which sets start from the old output.
  q->start = from;
}

void QuatInterpolator_SetTarget(QuatInterpolator* q, const Quat& to) { q->target = to; }

Quat QuatInterpolator_Evaluate(QuatInterpolator* q) {
  q->output = q->duration <= 0.0f ? q->target : q->Interpolate();
  return q->output;
}

void QuatInterpolator_Advance(QuatInterpolator* q, Quat* out, float dt) {
  if (q->duration > 0.0f) {
    q->elapsed += dt;
    // A zero duration marks the blend as finished, and Evaluate then returns the target itself.
    // Example: with duration 0.5, elapsed 0.48 plus 0.04 passes the end and both become 0.
    if (q->elapsed > q->duration) q->elapsed = q->duration = 0.0f;
  }
  *out = QuatInterpolator_Evaluate(q);
}

void QuatInterpolator_AdvanceFrame(QuatInterpolator* q, Quat* out, bool otherClock) {
  const FrameClock& c = FrameClock_Get();
  QuatInterpolator_Advance(q, out, otherClock ? c.frameDelta : c.gameDelta);
}

// A duration of 1 makes t the blend fraction directly. Any timing the interpolator held is
// overwritten.
void QuatInterpolator_EvaluateAt(QuatInterpolator* q, Quat* out, float t) {
  q->elapsed = t;
  q->duration = 1.0f;
  *out = QuatInterpolator_Evaluate(q);
}

// ---- Rotation blend -----------------------------------------------------------

void RootRotationBlend_Reset(RootRotationBlender* b) {
  b->SetState(kPartIdle);
  b->start = b->current = b->target = b->currentRelative = b->targetRelative = b->output = Quat_Identity();
  b->animReference = Quat_Identity();
  b->elapsed = 0.0f;
  b->axis = Vec3{0, 0, 0};
  b->angle = 0.0f;
  // The long-way flag is cleared as well, so it has to be set after a reset. The timed, speed,
  // smooth and snap flags survive.
  b->flags &= ~(kRotBlendActive | kRotBlendRunning | kRotBlendLongWay);
}

void RootRotationBlender::Reset() { RootRotationBlend_Reset(this); }

// The target must be set beforehand, since the turn is measured here. Elapsed is not touched;
// Reset is what zeroes it.
void RootRotationBlend_Start(RootRotationBlender* b, const Quat& q0, EngineMove* move) {
  MoveMotion* m = RootBlend_Motion(move);
  b->flags |= kRotBlendActive | kRotBlendRunning;
  b->animRelativeMode = b->Mode();
  b->animReference = m ? m->animRootCurrent.rotation : Quat_Identity();
  b->start = b->current = b->output = q0;
  b->SetState(kPartRunning);
  b->axis = Vec3{0, 0, 0};
  b->angle = 0.0f;
  Quat r = b->target;
  if (b->Mode() == 2 && m) r = Quat_Product(b->target, Quat_Conjugate(m->animRootEnd.rotation));
  // The turn is expressed in the frame of q0, which is why Interpolate multiplies it on the right
  // of start.
  const Quat d = Quat_Product(Quat_Conjugate(q0), r);
  const Vec3 v{d.x, d.y, d.z};
  if (Vec3_LengthSq(v) < 1e-6f) return;
  float a = 2.0f * std::acos(d.w < -1.0f ? -1.0f : (d.w > 1.0f ? 1.0f : d.w));
  if (a > 3.1415927f) a -= 6.2831853f;
  Vec3 axis = Vec3_Normalized(v);
  // Makes the angle positive by flipping the axis; the rotation stays the same.
  if (a < 0.0f) {
    a = -a;
    axis = Vec3_Neg(axis);
  }
  // Near a half turn both directions are about equally short, and referenceDirection picks one.
  // Example: 3.141 about an opposing axis becomes 3.142 about the negated axis, ending in the same
  // orientation. In other cases angle stays 0 and Interpolate slerps.
  if (a >= 3.14f && (b->flags & kRotBlendLongWay)) {
    if (Vec3_Dot(b->referenceDirection, axis) > 0.0f) {
      b->angle = a;
    } else {
      b->angle = 6.2831853f - a;
      axis = Vec3_Neg(axis);
    }
    b->axis = axis;
  }
}

void RootRotationBlender::Begin(const Quat& from) { RootRotationBlend_Start(this, from, move); }

Quat RootRotationBlend_Interpolate(const RootRotationBlender* b, float t, const Quat& to) {
  // The stored axis and angle decide this path, so neither the target passed in nor the smooth
  // flag has any effect. Half the angle is used because quaternions take half angles: a turn of
  // 3.14 at t = 0.5 gives h = 0.785, a quarter turn.
  if (b->angle != 0.0f && (b->flags & kRotBlendLongWay)) {
    const float h = b->angle * t * 0.5f;
    const float s = std::sin(h);
    return Quat_Product(b->start, Quat{b->axis.x * s, b->axis.y * s, b->axis.z * s, std::cos(h)});
  }
  Quat out;
  if (!(b->flags & kRotBlendSmooth)) {
    Quat_Slerp(&out, b->start, to, t);
    return out;
  }
  SlerpQuatInterpolator q;
  q.easeKind = 3;
  QuatInterpolator_Set(&q, b->start, to);
  QuatInterpolator_EvaluateAt(&q, &out, t);
  return out;
}

bool RootRotationBlend_UpdateTimed(RootRotationBlender* b) {
  // Tested before the division, so a zero duration ends at once. Without the snap flag the result
  // stays at the last interpolated step.
  if (b->elapsed >= b->duration) {
    if (b->flags & kRotBlendSnap) b->current = b->output = b->target;
    return false;
  }
  b->current = RootRotationBlend_Interpolate(b, b->elapsed / b->duration, b->target);
  b->output = b->current;
  return true;
}

bool RootRotationBlend_UpdateSpeed(RootRotationBlender* b, float dt) {
  // The absolute value is needed because q and -q are the same rotation.
  if (std::fabs(Quat_Dot(b->target, b->current)) >= 1.0f - b->tolerance) {
    if (b->flags & kRotBlendSnap) b->current = b->output = b->target;
    return false;
  }
  const Quat d = Quat_Product(b->target, Quat_Conjugate(b->current));
  float a = 0.0f;
  Vec3 axis{0, 1, 0};
  // A tiny turn has no dependable axis to normalize; the default axis with angle 0 then leaves the
  // rotation unchanged.
  if (d.x * d.x + d.y * d.y + d.z * d.z >= 1e-6f) {
    a = RootBlend_Angle(d);
    axis = Vec3_Normalized(Vec3{d.x, d.y, d.z});
  }
  const float limit = b->angularSpeed * dt;
  // At 2 radians per second and dt 0.05 the limit is 0.1, so a remaining 0.5 turns by 0.1. A
  // remainder under the limit is taken whole and does not overshoot.
  a = a < -limit ? -limit : (a > limit ? limit : a);
  const float s = std::sin(a * 0.5f);
  // The difference was formed as target times inverse current, so the step goes on the left.
  // Normalizing stops rounding errors from building up over many frames.
  b->current = Quat_Product(Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(a * 0.5f)}, b->current);
  Quat_Normalize(&b->current);
  b->output = b->current;
  return true;
}

// Combines the blend with the animation's root rotation: C is its present value, E its end value
// and A the value when the blend started. The result goes to output, while current follows the
// plain blend towards the target.
bool RootRotationBlend_UpdateRelative(RootRotationBlender* b, float t) {
  MoveMotion* m = RootBlend_Motion(b->move);
  const Quat C = m ? m->animRootCurrent.rotation : Quat_Identity();
  const Quat E = m ? m->animRootEnd.rotation : Quat_Identity();
  const Quat A = b->animReference;
  uint32_t mode = b->Mode();
  if (mode == 3) {
    const float g = RootBlend_Angle(Quat_Product(C, Quat_Conjugate(A)));
    const float l = RootBlend_Angle(Quat_Product(E, Quat_Conjugate(A)));
    // The animation does not turn, so there is nothing to divide by and mode 2 takes over.
    if (l == 0.0f) {
      mode = 2;
    } else {
      b->targetRelative = Quat_Product(b->start, E);
      b->currentRelative = Quat_Product(b->start, C);
      b->current = RootRotationBlend_Interpolate(b, t, b->target);
      // Progress follows the animation's turn and not the clock: 45 degrees done out of 90 puts
      // output halfway to the target.
      b->output = RootRotationBlend_Interpolate(b, std::fabs(g / l), b->target);
      return true;
    }
  }
  if (mode == 1) {
    // Mode 1 adds the animation's turn on top of the blend, so the end lies beyond the target by
    // that turn.
    b->targetRelative = Quat_Product(Quat_Product(b->target, E), Quat_Conjugate(A));
    b->currentRelative = RootRotationBlend_Interpolate(b, t, b->targetRelative);
    b->current = RootRotationBlend_Interpolate(b, t, b->target);
    b->output = Quat_Product(Quat_Product(b->current, C), Quat_Conjugate(A));
    return true;
  }
  if (mode == 2) {
    // Mode 2 takes the animation's whole turn off the target first. Adding it back through C makes
    // the output arrive at the target once C equals E and t is 1.
    b->targetRelative = Quat_Product(Quat_Product(b->target, A), Quat_Conjugate(E));
    b->currentRelative = RootRotationBlend_Interpolate(b, t, b->targetRelative);
    b->current = RootRotationBlend_Interpolate(b, t, b->target);
    b->output = Quat_Product(Quat_Product(b->currentRelative, C), Quat_Conjugate(A));
    return true;
  }
  return false;
}

// The output is written to out even when the blend is off. False means off or finished, and the
// finishing step may still have changed the output.
bool EngineMove_UpdateRotationBlend(EngineMove* move, RootRotationBlender* b, float dt, Quat* out) {
  bool result = false;
  const bool on = (b->flags & (kRotBlendActive | kRotBlendRunning)) == (kRotBlendActive | kRotBlendRunning);
  if (move && move->anim && b->Mode() != 0) {
    if (on) {
      b->elapsed += dt;
      // With an animation and a nonzero mode, only timed blends change the output; a speed blend
      // advances elapsed alone.
      if (b->flags & kRotBlendTimed) {
        if (b->elapsed < b->duration)
          result = RootRotationBlend_UpdateRelative(b, b->elapsed / b->duration);
        else if (b->flags & kRotBlendSnap)
          RootRotationBlend_UpdateRelative(b, 1.0f);
      }
    }
  } else if (on) {
    b->elapsed += dt;
    if (b->flags & kRotBlendTimed)
      result = RootRotationBlend_UpdateTimed(b);
    else if (b->flags & kRotBlendSpeed)
      result = RootRotationBlend_UpdateSpeed(b, dt);
  }
  *out = b->output;
  return result;
}

bool RootRotationBlender::Step(float dt, Quat* out) { return EngineMove_UpdateRotationBlend(move, this, dt, out); }

// ---- Position blend -------------------------------------------------------------

void RootPositionBlend_Reset(RootPositionBlender* b) {
  b->SetState(kPartIdle);
  b->started = false;
  b->start = b->current = b->output = b->target = b->currentRelative = b->targetRelative = Vec3{0, 0, 0};
  b->elapsed = 0.0f;
  b->flags &= ~(kPosBlendActive | kPosBlendRunning);
}

void RootPositionBlender::Reset() { RootPositionBlend_Reset(this); }

// As with the rotation blend, target and elapsed are left as they were found.
void RootPositionBlend_Start(RootPositionBlender* b, const Vec3& position) {
  b->start = b->current = b->output = position;
  b->flags |= kPosBlendActive | kPosBlendRunning;
  b->started = true;
  b->animRelativeMode = b->Mode();
  b->SetState(kPartRunning);
}

bool RootPositionBlend_UpdateTimed(RootPositionBlender* b) {
  if (b->elapsed >= b->duration) {
    if (b->flags & kPosBlendSnap) b->current = b->output = b->target;
    return false;
  }
  b->current = Vec3_Lerp(b->start, b->target, b->elapsed / b->duration);
  b->output = b->current;
  return true;
}

bool RootPositionBlend_UpdateSpeed(RootPositionBlender* b, float dt) {
  const Vec3 d = Vec3_Sub(b->target, b->current);
  const float len = Vec3_Length(d);
  // For a step of zero or more, the strict comparison also keeps len above 0 in the division.
  // Example: speed 3 and dt 0.1 cover 0.3 of a distance of 1. The last step lands on the target
  // whatever the snap flag says.
  if (dt * b->speed < len) {
    b->current = Vec3_Add(b->current, Vec3_Scale(d, dt * b->speed / len));
    b->output = b->current;
    return true;
  }
  b->current = b->output = b->target;
  return false;
}

// P is the animation's root offset now and Q its offset at the end; o and ot turn them into the
// blend's space. Mode 2 in one dimension, without rotation: start 0, target 10 and Q 4 give a
// relative target of 6. At t = 0.5 with P = 2 the output is 3 + 2 = 5, and at the end 6 + 4 = 10.
bool RootPositionBlend_UpdateRelative(RootPositionBlender* b, float t, const Vec3& P, const Vec3& Q, const Quat& o,
                                      const Quat& ot) {
  uint32_t mode = b->Mode();
  if (mode == 3) {
    const float q = Vec3_Length(Q);
    if (q >= 1e-6f) {
      b->targetRelative = Vec3_Add(b->start, Quat_Rotated(ot, Q));
      b->currentRelative = Vec3_Add(b->start, Quat_Rotated(o, P));
      b->current = Vec3_Lerp(b->start, b->target, t);
      // Progress is the share of the root distance covered: P of length 1 against Q of length 4
      // puts output a quarter of the way.
      b->output = Vec3_Lerp(b->start, b->target, Vec3_Length(P) / q);
      return true;
    }
    mode = 2;
  }
  if (mode == 1) {
    b->targetRelative = Vec3_Add(b->target, Quat_Rotated(ot, Q));
    b->currentRelative = Vec3_Lerp(b->start, b->targetRelative, t);
    b->current = Vec3_Lerp(b->start, b->target, t);
    // Mode 1 ends past the target by the animation's own travel.
    b->output = Vec3_Add(b->current, Quat_Rotated(o, P));
    return true;
  }
  if (mode == 2) {
    b->targetRelative = Vec3_Sub(b->target, Quat_Rotated(ot, Q));
    b->currentRelative = Vec3_Lerp(b->start, b->targetRelative, t);
    b->current = Vec3_Lerp(b->start, b->target, t);
    b->output = Vec3_Add(b->currentRelative, Quat_Rotated(o, P));
    return true;
  }
  return false;
}

namespace {
bool RootBlend_PositionActive(const RootPositionBlender* b) {
  return b->started || (b->flags & kPosBlendActive);
}
}  // namespace

bool EngineMove_UpdatePositionBlend(EngineMove* move, RootPositionBlender* b, float dt, Vec3* out) {
  bool result = false;
  const bool on = RootBlend_PositionActive(b) && (b->started || (b->flags & kPosBlendRunning));
  if (move && move->anim && b->Mode() != 0) {
    MoveMotion* m = RootBlend_Motion(move);
    Quat o = m ? m->orientation : Quat_Identity();
    Quat ot = o;
    if (b->rotation) {
      // A mode 2 rotation blend keeps the animation's turn out of currentRelative, and that is the
      // frame the root offsets need. Step the rotation blender first; otherwise the values read
      // here are from its previous step.
      const bool relative = b->rotation->Mode() == 2;
      o = relative ? b->rotation->currentRelative : b->rotation->current;
      ot = relative ? b->rotation->targetRelative : b->rotation->target;
    }
    if (on) {
      b->elapsed += dt;
      const Vec3 P = m ? m->animRootCurrent.position : Vec3{0, 0, 0};
      const Vec3 Q = m ? m->animRootEnd.position : Vec3{0, 0, 0};
      if (b->flags & kPosBlendTimed) {
        if (b->elapsed < b->duration)
          result = RootPositionBlend_UpdateRelative(b, b->elapsed / b->duration, P, Q, o, ot);
        else if (b->flags & kPosBlendSnap)
          RootPositionBlend_UpdateRelative(b, 1.0f, P, Q, o, ot);
      } else if (b->flags & kPosBlendSpeed) {
        // Heads straight for the target and leaves the animation's root offset out.
        result = RootPositionBlend_UpdateSpeed(b, dt);
      }
    }
  } else if (on) {
    b->elapsed += dt;
    if (b->flags & kPosBlendTimed)
      result = RootPositionBlend_UpdateTimed(b);
    else if (b->flags & kPosBlendSpeed)
      result = RootPositionBlend_UpdateSpeed(b, dt);
  }
  *out = b->output;
  return result;
}

bool RootPositionBlender::Step(float dt, Vec3* out) { return EngineMove_UpdatePositionBlend(move, this, dt, out); }

// Elapsed advances before the timed test, so an untimed blend counts time without moving. The step
// that reaches the duration still moves, then answers false.
bool RootPositionBlend_Integrate(RootPositionBlender* b, float dt, const Vec3& v) {
  if (!RootBlend_PositionActive(b)) return false;
  b->elapsed += dt;
  if (!(b->flags & kPosBlendTimed)) return false;
  b->current = Vec3_Add(b->current, Vec3_Scale(v, dt));
  b->output = b->current;
  return b->elapsed < b->duration;
}

namespace {
// The animation's root velocity at its time, out of the root rotation's
// frame and into the owner's.
bool RootBlend_AnimVelocity(MoveAnim* a, const Matrix3& owner, Vec3* v) {
  if (!a->RootVelocity(v)) return false;
  Vec3 p;
  Quat r;
  if (a->SampleRoot(a->NormalisedTime(), &p, &r)) *v = Quat_Rotated(Quat_Conjugate(r), *v);
  *v = Matrix3_MulVec3(owner, *v);
  return true;
}
}  // namespace

// The return value tells whether a timed blend is still running, not whether out holds a velocity:
// without a blender, out can be filled while the answer is false.
bool EngineMove_GetRootVelocity(EngineMove* move, RootPositionBlender* b, float dt, const Matrix3& owner, Vec3* out) {
  *out = Vec3{0, 0, 0};
  MoveAnim* a = move ? move->anim : nullptr;
  if (!b) {
    if (!a) return false;
    RootBlend_AnimVelocity(a, owner, out);
    return false;
  }
  if (!a) {
    // Without an animation the velocity stays zero; the clock runs on and the position holds.
    if (!RootBlend_PositionActive(b)) return false;
    b->elapsed += dt;
    if (!(b->flags & kPosBlendTimed)) return false;
    b->output = b->current;
    return b->elapsed < b->duration;
  }
  // Animation-relative blends are left to EngineMove_UpdatePositionBlend, so their clock is not
  // advanced here.
  if (b->Mode() != 0) return false;
  if ((b->flags & kPosBlendVelocityMask) && RootBlend_AnimVelocity(a, owner, out))
    return RootPositionBlend_Integrate(b, dt, *out);
  // Too short to divide by; a zero velocity just advances the clock.
  if (b->duration <= 1e-4f) return RootPositionBlend_Integrate(b, dt, Vec3{0, 0, 0});
  // Constant velocity over the whole blend: 2 units in 0.5 seconds gives 4 per second. A finished
  // blend skips this.
  if (b->State() != kPartFinished) *out = Vec3_Scale(Vec3_Sub(b->target, b->start), 1.0f / b->duration);
  return RootPositionBlend_Integrate(b, dt, *out);
}
