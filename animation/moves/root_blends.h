// The root blends a move steers its owner with: a rotation blend from the
// orientation at its start to a target, and a position blend from the start
// position to a target, each by time, by constant speed, or relative to the
// animation part's own root motion (modes 1 to 3). The engine move steps
// them through the blend interfaces of engine_move.h and writes their output
// into the manager's motion record. QuatInterpolator gives the eased slerps.
//
//   RootRotationBlender turn(move);
//   turn.target = facing;
//   turn.duration = 0.5f;
//   turn.flags = kRotBlendTimed | kRotBlendSnap | kRotBlendSmooth;
//   move->rotationBlend = &turn;          // the move begins and steps it
#pragma once
#include <cstdint>

#include "animation/moves/engine_move.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

// ---- QuatInterpolator -------------------------------------------------------

class QuatInterpolator {
 public:
  virtual ~QuatInterpolator() = default;
  virtual Quat Interpolate() = 0;

  Quat start{0, 0, 0, 1}, target{0, 0, 0, 1}, output{0, 0, 0, 1};
  float elapsed = 0.0f;
  float duration = 0.0f;
  uint32_t easeKind = 0;  // 1 t^2, 2 (2 - t) t, 3 smoothstep, other t
};

// The slerp form of the interpolator.
class SlerpQuatInterpolator : public QuatInterpolator {
 public:
  Quat Interpolate() override;
};

float QuatInterpolator_Ease(const QuatInterpolator* q);
void QuatInterpolator_Set(QuatInterpolator* q, const Quat& from, const Quat& to);
void QuatInterpolator_Start(QuatInterpolator* q, const Quat& to, float duration);
void QuatInterpolator_Begin(QuatInterpolator* q, const Quat& from, const Quat& to, float duration);
void QuatInterpolator_SetTarget(QuatInterpolator* q, const Quat& to);
void QuatInterpolator_Advance(QuatInterpolator* q, Quat* out, float dt);
// Advance by the engine's frame delta (its real delta with otherClock).
void QuatInterpolator_AdvanceFrame(QuatInterpolator* q, Quat* out, bool otherClock);
void QuatInterpolator_EvaluateAt(QuatInterpolator* q, Quat* out, float t);
Quat QuatInterpolator_Evaluate(QuatInterpolator* q);

// ---- Rotation blend -------------------------------------------------------------

constexpr uint32_t kRotBlendActive = 0x1;
constexpr uint32_t kRotBlendRunning = 0x2;
constexpr uint32_t kRotBlendSnap = 0x4;
constexpr uint32_t kRotBlendTimed = 0x8;
constexpr uint32_t kRotBlendSpeed = 0x10;
constexpr uint32_t kRotBlendSmooth = 0x20;
constexpr uint32_t kRotBlendLongWay = 0x40;
constexpr uint32_t kRotBlendModeShift = 7;  // bits 7-10

class RootRotationBlender : public RootRotationBlend {
 public:
  explicit RootRotationBlender(EngineMove* ownerMove = nullptr) : move(ownerMove) {}
  void Reset() override;
  void Begin(const Quat& from) override;
  bool Step(float dt, Quat* out) override;
  uint32_t Mode() const { return (flags >> kRotBlendModeShift) & 0xF; }

  EngineMove* move;
  Quat start{0, 0, 0, 1}, current{0, 0, 0, 1}, target{0, 0, 0, 1};
  Quat currentRelative{0, 0, 0, 1}, targetRelative{0, 0, 0, 1}, output{0, 0, 0, 1};
  Quat animReference{0, 0, 0, 1};
  float tolerance = 0.0f;
  float elapsed = 0.0f;
  float duration = 0.0f;
  float angularSpeed = 0.0f;
  Vec3 axis{0, 0, 0};
  float angle = 0.0f;
  Vec3 referenceDirection{0, 0, 0};
  uint32_t flags = 0;
};

void RootRotationBlend_Reset(RootRotationBlender* blend);
void RootRotationBlend_Start(RootRotationBlender* blend, const Quat& orientation, EngineMove* move);
Quat RootRotationBlend_Interpolate(const RootRotationBlender* blend, float t, const Quat& to);
bool RootRotationBlend_UpdateTimed(RootRotationBlender* blend);
bool RootRotationBlend_UpdateSpeed(RootRotationBlender* blend, float dt);
bool RootRotationBlend_UpdateRelative(RootRotationBlender* blend, float t);
bool EngineMove_UpdateRotationBlend(EngineMove* move, RootRotationBlender* blend, float dt, Quat* out);

// ---- Position blend ---------------------------------------------------------------

constexpr uint32_t kPosBlendActive = 0x1;
constexpr uint32_t kPosBlendRunning = 0x2;
constexpr uint32_t kPosBlendSnap = 0x4;
constexpr uint32_t kPosBlendTimed = 0x8;
constexpr uint32_t kPosBlendSpeed = 0x10;
constexpr uint32_t kPosBlendModeShift = 5;  // bits 5-8
constexpr uint32_t kPosBlendVelocityMask = 0x600;

class RootPositionBlender : public RootPositionBlend {
 public:
  explicit RootPositionBlender(EngineMove* ownerMove = nullptr) : move(ownerMove) {}
  void Reset() override;
  bool Step(float dt, Vec3* out) override;
  uint32_t Mode() const { return (flags >> kPosBlendModeShift) & 0xF; }

  EngineMove* move;
  // The move's rotation blend when it is a blender (its orientations steer
  // the animation-relative modes); null: the motion record's orientation.
  RootRotationBlender* rotation = nullptr;
  Vec3 target{0, 0, 0}, currentRelative{0, 0, 0}, targetRelative{0, 0, 0};
  float elapsed = 0.0f;
  float duration = 0.0f;
  float speed = 0.0f;
  uint32_t flags = 0;
};

void RootPositionBlend_Reset(RootPositionBlender* blend);
// start = current = output = position, active and running, part state 1.
void RootPositionBlend_Start(RootPositionBlender* blend, const Vec3& position);
bool RootPositionBlend_UpdateTimed(RootPositionBlender* blend);
bool RootPositionBlend_UpdateSpeed(RootPositionBlender* blend, float dt);
bool RootPositionBlend_UpdateRelative(RootPositionBlender* blend, float t, const Vec3& P, const Vec3& Q, const Quat& o,
                                      const Quat& ot);
bool RootPositionBlend_Integrate(RootPositionBlender* blend, float dt, const Vec3& v);
bool EngineMove_UpdatePositionBlend(EngineMove* move, RootPositionBlender* blend, float dt, Vec3* out);
// The root velocity of a move whose position blend is a RootPositionBlender
// (or none); ownerOrientation is the owner's GetOrientation.
bool EngineMove_GetRootVelocity(EngineMove* move, RootPositionBlender* blend, float dt, const Matrix3& ownerOrientation,
                                Vec3* out);
