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

class Character;
class CharacterAgent;
struct Actor;

// A perception memory: its source entity, state word (0 current), stimulus
// kind, where it was perceived and its age.
struct AIPerceptionMemory {
  uint32_t sourceId = 999;
  uint32_t state = 0;
  uint32_t kind = 0;
  Vec3 position{0, 0, 0};
  float age = 0.0f;
};

class AIActorBrain : public BTInstance {
 public:
  // A Character's brain is made over its agent (`characterAgent`, which is
  // also the owner); test brains may have neither and set character and
  // actor themselves.
  explicit AIActorBrain(BTOwner* owner, CharacterAgent* characterAgent = nullptr);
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

  // ---- the game tasks' share: the brain makes the game task nodes of its
  // trees (AIActorTasks_CreateAt) before the engine's classes, reaches its
  // Character and Actor body through its agent and holds the values the
  // tasks read and write.
  uint32_t GetNodeSize(uint32_t runtimeType) override;
  BTNode* CreateNodeAt(uint32_t runtimeType, void* memory) override;
  // Looks the Actor body up again through the agent; the actor (null: none).
  virtual Actor* RefreshActor();
  // Asks the actor to start the move of an action type (20 mount, 21
  // dismount, 22 pick up a body, 26 drop it); false when refused.
  virtual bool PostActionMessage(int32_t actionType, uint32_t arg, bool flag);
  // Whether the actor runs a move (of the action type; -1: any move).
  virtual bool IsMoveRunning(int32_t actionType);
  // The id (name hash) of the actor's current move; 0 without one.
  virtual uint32_t CurrentMoveId();
  // Posts an entity message to the owner (the Character); false when none
  // could be posted.
  virtual bool PostToOwner(uint16_t type, const void* payload, uint32_t size);

  CharacterAgent* agent;
  Character* character = nullptr;
  Actor* actor = nullptr;
  uint32_t alertLevel = 0;  // 0 to 3
  uint8_t wasAlerted = 0;
  uint32_t turretId = 999;
  uint8_t turretRequested = 0;
  uint8_t turretManned = 0;
  uint8_t turretLeaving = 0;
  uint32_t bodyId = 999;
  uint8_t bodyCarryFlag = 0;
  uint8_t reactingToGrenade = 0;
  uint32_t sniperPointId = 999;
  int32_t behaviourTag = -1;
  uint8_t chanceFlag = 0;
  // The current stimulus memory and the current target memory (source 999:
  // none).
  AIPerceptionMemory stimulus;
  AIPerceptionMemory target;

  // ---- the grenade reaction's share: the grenade by its entity id.
  // Where the grenade is; false once it is gone from the projectile
  // registry (or tells no position).
  virtual bool GrenadePosition(uint32_t grenadeId, Vec3* out);
  // Whether the grenade's body is live (its blueprint's property
  // 0x45819193, defaulting to the body's flag bit 1). The projectiles do
  // not link their body objects yet: every grenade that is there is live.
  virtual bool GrenadeIsLive(uint32_t grenadeId);

 private:
  bool Accept(uint32_t* owner, const BTCommandPriority& request);
};
