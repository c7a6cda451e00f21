// StateTrigger (class 32793, "CORVANE_ENTITYCLASS_STATE_TRIGGER"): level
// logic that branches on how the game is played. Each activation it tests
// its condition mask once (game mode, game type, the three difficulties,
// bullet drop, team spawns), fires event links 2 when every condition
// holds and deactivates itself. A required difficulty whose blueprint is
// not there yet keeps it testing every frame.
//
//   Entity* e = StateTrigger_Create(guid);     // the class table's creator
//   // message 3 (or an event link) activates; the next frame tests once
#pragma once
#include <cstdint>

#include "entity/engine_classes/core/trigger.h"

struct EntitySet;

constexpr uint16_t kStateTriggerClassId = 32793;
constexpr const char* kStateTriggerClassName = "CORVANE_ENTITYCLASS_STATE_TRIGGER";
constexpr uint32_t kStateTriggerVersion = 0;

// The difficulty ids the condition bits compare (by group: weapon bits 5-7,
// AI bits 8-10, tactical bits 11-13, in this order within each group).
constexpr uint32_t kStateTriggerDifficultyIds[3] = {0x002F6402u, 0xBFBE8F75u, 0x0030C0EBu};
// The weapon-difficulty blueprint's switch for bullet drop (default on).
constexpr uint32_t kStateTriggerBulletDropKey = 0xA5344705u;

class StateTrigger : public PolledTrigger {
 public:
  explicit StateTrigger(EntityGuid guid);
  ~StateTrigger() override;

  bool HandleMessage(NetMessage* message) override;
  bool IsA(uint32_t cls) override { return cls == kStateTriggerClassId || PolledTrigger::IsA(cls); }
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool ShouldTrigger() override;
  bool ShouldUntrigger() override { return false; }
  // Traced under "Corvane.TraceTriggers", then the event links.
  void OnTrigger() override;

  uint32_t conditionMask = 0;
};

Entity* StateTrigger_Create(EntityGuid guid);
// The enter test: the conditions evaluated; the entity deactivated unless a
// required difficulty blueprint is missing (then false, still active).
bool StateTrigger_Test(StateTrigger* trigger);
// The live state triggers (8 buckets).
EntitySet* StateTriggerRegistry();
StateTrigger* StateTriggerRegistry_Find(EntityGuid guid);
