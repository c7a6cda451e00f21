// Airlock (class 32801, "CORVANE_ENTITYCLASS_AIRLOCK"): a volume that
// gathers all players before the game moves on. The host's entity fires
// once, when every player who has a character stands inside (never while
// locked, never again once fired: the fired byte is saved). Its runtime
// objects, one per machine, are the one-way door the player's movement
// asks: players inside may not leave along the block direction until the
// airlock fires, which reverses the direction on every machine (also on a
// runtime object made after the firing).
//
//   Entity* e = Airlock_Create(guid);                 // class table
//   GameEntitiesAirlocks_Get()->Airlock_Get(i, &view);   // the player's movement
#pragma once
#include <cstdint>

#include "entity/engine_classes/logic/volume_trigger.h"
#include "foundation/ids/entity_ids.h"
#include "game/player/services/game_entities_airlocks.h"

struct EntitySet;

constexpr uint16_t kAirlockClassId = 32801;
constexpr const char* kAirlockClassName = "CORVANE_ENTITYCLASS_AIRLOCK";
constexpr uint32_t kAirlockVersion = 1;

class Airlock : public VolumeTrigger {
 public:
  explicit Airlock(EntityGuid guid);
  ~Airlock() override;

  bool HandleMessage(NetMessage* message) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void OnTrigger() override;
  void OnUntrigger() override;
  bool ShouldTrigger() override;
  bool ShouldUntrigger() override { return false; }
  void WriteState(ChunkWriter* writer) override;
  // Nothing from a network client's copy (TriggerMessage_AnnouncesHere).
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;
  EntityGuid FindTriggeringObject() override { return kEntityGuidNone; }
  int32_t QueryCount() override { return 0; }
  bool DelegatesToRuntime() override { return false; }

  Vec3 blockDirection{0, 0, 1};
  uint8_t locked = 0;
  uint8_t fired = 0;
};

class AirlockRuntime : public VolumeTriggerRuntime {
 public:
  explicit AirlockRuntime(EntityGuid guid);
  ~AirlockRuntime() override;

  bool HandleMessage(NetMessage* message) override;
  void Update() override {}
  void OnTrigger() override;
  void OnUntrigger() override;
  bool ReadState(ChunkReader* reader) override;
  bool ShouldTrigger() override { return false; }
  bool ShouldUntrigger() override { return false; }

  Vec3 blockDirection{0, 0, 1};
  uint8_t locked = 0;
  uint8_t fired = 0;
};

Entity* Airlock_Create(EntityGuid guid);
RuntimeObject* AirlockRuntime_Create(NetMessage* message);
// The enter test: false when locked or fired; true when at least one player
// has a character and every such character stands inside.
bool Airlock_AllPlayersInside(Airlock* airlock);
void Airlock_OnTrigger(Airlock* airlock);
void Airlock_OnUntrigger(Airlock* airlock);
void AirlockRuntime_OnTrigger(AirlockRuntime* object);
void AirlockRuntime_OnUntrigger(AirlockRuntime* object);
// The live entities and runtime objects (8 buckets each); the runtime
// registry is what the player's movement walks.
EntitySet* AirlockRegistry();
EntitySet* AirlockRuntimeRegistry();
// The running and stopped runtime objects in registry order (pending ones
// skipped): their number and the one at an index (null past the end).
uint32_t AirlockRuntime_Count();
AirlockRuntime* AirlockRuntime_At(uint32_t index);
// The nearest hit of a ray along a unit direction against the volume's
// shapes (1e30 when none) and its normal.
float AirlockRuntime_RayCast(const AirlockRuntime* object, const Vec3& origin, const Vec3& direction, Vec3* normal);
