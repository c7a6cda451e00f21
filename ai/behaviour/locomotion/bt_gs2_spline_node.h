// The GS2 spline follower (runtime type 8, from a type-3 definition): it
// carries the actor along the GS2 spline its walker stands on, in one of
// four ways: an animation that takes the actor to the end node (state 2),
// the curve followed at the speed of the actor's animation (state 3), the
// curve followed by its own travel time (state 4), or a walk to the end
// node through a move child, teleporting there when every attempt failed
// (state 5). The spline's event markers fire in order of distance, one per
// update while moving and the rest on leaving the state; the time an update
// did not use goes back to the walker.
//
//   spline tree: follower {mode 2}   -> timed along the curve, then Done
#pragma once
#include <cstdint>

#include "ai/behaviour/locomotion/bt_gs2_step.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

constexpr uint32_t kBTGS2SplineType = 8;

struct GS2SplineView;
struct Quat;

class BTGS2SplineNode : public BTGS2Step {
 public:
  BTGS2SplineNode(BTInstance* instance, uint32_t type) : BTGS2Step(instance, type) {}

  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsA(uint32_t kind) override { return kind == kBTGS2SplineType || kind == kBTGS2StepKind; }
  void Bind(BTDefNode* definition) override;
  uint32_t GetRole() override { return 2; }
  bool Start() override;
  void Stop() override;
  bool HandleMessage(NetMessage* message) override;
  void Update(float dt) override;
  float GetLeftoverTime() override { return leftoverTime; }

  void SetState(uint32_t s);
  void EnterState(uint32_t s);
  void ExitState(uint32_t old, uint32_t next);
  // To state 1 (Done); Fail sets Failed first.
  void FinishStep();
  void Fail();
  // Each answers the seconds of dt it did not use.
  float UpdateAnimated(float dt);
  float UpdateVelocity(float dt);
  float UpdateTimed(float dt);
  void UpdateApproach();

  // The walker's spline (false: no walker or no such spline).
  bool FindSpline(GS2SplineView* out);
  // Fires the next marker when the distance has reached it.
  void FireOneMarker(const GS2SplineView& spline);
  // Puts the curve's point p (frame q) on the actor: the fading entry
  // offset, the ground, the position request, then the orientation from
  // the curve at `along`. False when the position was refused.
  bool PlaceActor(const GS2SplineView& spline, Vec3 p, const Quat& q, float along);
  void HandOnVelocity();

  uint32_t state = 0;  // 0 idle, 1 finished, 2 animated, 3 velocity, 4 timed, 5 approach
  float stateTime = 0.0f;
  uint32_t animationId = 0xFFFFFFFFu;
  uint32_t mode = 1;
  uint8_t keepMoving = 0;
  uint8_t flagB = 0;
  float offsetRadius = 0.0f;
  uint32_t attempts = 1;
  float leftoverTime = 0.0f;
  uint32_t nextMarker = 0;
  float animationLength = 0.0f;
  Vec3 startOffset{0.0f, 0.0f, 0.0f};
  float distance = 0.0f;
  float travelTime = 0.0f;
  float groundOffset = 1e30f;
  Vec3 target{0.0f, 0.0f, 0.0f};
  Vec3 velocity{0.0f, 0.0f, 0.0f};
};

// Registers runtime type 8.
void BTGS2SplineNode_Register();
