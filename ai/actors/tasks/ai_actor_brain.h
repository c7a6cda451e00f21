// AIActorBrain: the behaviour-tree instance of a soldier. It reaches its
// Character and the Character's Actor body through its agent, holds the
// brain values the game tasks read and write (alert level, turret, body,
// sniper point, grenade reaction, behaviour tag), and makes the game task
// nodes of its trees (AIActorTasks_CreateAt) before the engine's classes.
//
//   BTInstance* brain = AiService_Get()->AIActorBrain_Construct(agent);
//
// The actor operations are virtual so that a test brain can stand in for
// a body.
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
  // agent may be null (test brains set character and actor themselves).
  explicit AIActorBrain(CharacterAgent* agent);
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
  // ---- the brain values of the game tasks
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
  // ---- perception: the current stimulus memory and the current target
  // memory (source 999: none).
  AIPerceptionMemory stimulus;
  AIPerceptionMemory target;
};

// The brain's form of the AI service (derived from the base form): a
// Character's brain is an AIActorBrain.
class AiService;
AiService* AIActors_Service();
void AIActors_Install();
