// The AI actor brain: the behaviour-tree instance that is one soldier's
// mind. It keeps the soldier's facing and look goals behind the requests
// of its trees (each channel owned by the code of the request that set it,
// replaced as MayReplaceRequest allows), the alert state and the speed
// scale its moves run at.
//
//   AIActorBrain brain(agent);
//   BTCommandPriority request{0, 3};
//   brain.SetActorFacing(direction, request);     // accepted over code 2? see MayReplaceRequest
//   float scale = brain.GetSpeedScale();
#pragma once
#include <cstdint>

#include "ai/behaviour/core/bt_instance.h"

class AIActorBrain : public BTInstance {
 public:
  explicit AIActorBrain(BTOwner* agent);
  // MayReplaceRequest: 1002 replaces every request; 1000 yields only to
  // codes above 1; 1000, 5 and 6 replace only codes 0, 1, 5 and 6; the rest
  // follow the instance's base rule.
  bool CanOverride(uint32_t current, uint32_t requested) override;
  // RequestFacing: the unit direction becomes the facing goal.
  void SetActorFacing(const Vec3& direction, const BTCommandPriority& request) override;
  // RequestFacePoint: the goal turns towards the point; no owner changes.
  void FacePoint(const Vec3& point, const BTCommandPriority& request) override;
  void GetFacingTarget(Vec3* out) override { *out = facingGoal; }
  // The unnormalised direction becomes the goal; forced, the facing too.
  void SetFacingGoal(const Vec3& direction, const BTCommandPriority& request);
  // Forced: the look direction flattened into the horizontal plane becomes
  // both the look goal and the look; accepted otherwise: the look only.
  void RequestLook(const Vec3& direction, const BTCommandPriority& request);
  // 1 for an unalerted prone soldier, else the agent's speed x 0.41666 in
  // [1, 2.5]; 2.5 without an agent.
  float GetSpeedScale();
  // The character's posture code (1: prone); the brain reads it from the
  // character of its agent.
  virtual uint32_t PostureCode();

  Vec3 facing{0, 0, 1};
  Vec3 facingGoal{0, 0, 1};
  Vec3 lookGoal{0, 0, 1};
  Vec3 look{0, 0, 1};
  float lookRange;
  int32_t alertState = 0;
  uint32_t facingOwner = 0;
  uint32_t lookOwner = 0;

 private:
  bool Accept(uint32_t* owner, const BTCommandPriority& request);
};
