// ActionTrigger (class 97): lets level logic react to the player's actions.
// The game calls ActionTrigger_FireByKey with the name hash of an action;
// every running ActionTrigger set up with that key fires key 2 on its next
// poll (and with `once` becomes inactive). On a client the key goes to the
// server as system message 214 (4 bytes: the u32 key).
#pragma once
#include <cstdint>

#include "entity/engine_classes/core/trigger.h"

constexpr uint16_t kActionTriggerClassId = 97;
constexpr uint32_t kActionTriggerVersion = 0;
constexpr uint16_t kActionTriggerMessage = 214;

class ActionTrigger : public PolledTrigger {
 public:
  explicit ActionTrigger(EntityGuid guid);
  ~ActionTrigger() override;

  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void OnTrigger() override;
  bool ShouldTrigger() override { return fired; }

  uint32_t key = 0;
  bool once = true;
  bool fired = false;  // neither saved nor reset on activation
};

Entity* ActionTrigger_Create(EntityGuid guid);
// On the machine that owns the game state: sets the fired flag of every
// running ActionTrigger of the key. On a client: message 214 to the server
// (unreliable; lost when the pool is empty).
void ActionTrigger_FireByKey(uint32_t key);
// The 16-bucket table of every ActionTrigger.
ClassObjectTable* ActionTrigger_Table();
