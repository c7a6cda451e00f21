// The actor brain's weapon and state tasks: reload (1003), set the brain's
// property (1011), mark the Character (1023), set the sniper point (1025),
// set the behaviour tag (1032) and stop a named move (1035).
#pragma once
#include <cstdint>

#include "ai/actors/tasks/ai_actor_tasks.h"

// Reloads the current weapon once it is idle and says the reload line
// while it waits; interruptible when done or while reacting to a grenade.
class BTReloadNode final : public BTGameTaskNode {
 public:
  BTReloadNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'A') {}
  // Version 2 written, 0 to 2 read.
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool Start() override;
  void Update(float dt) override;
  bool CanInterrupt() override;
  uint32_t phase = 1;
  uint8_t interruptible = 1;
};

class BTSetBrainPropertyNode final : public BTGameTaskNode {
 public:
  BTSetBrainPropertyNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'D') {}
  bool Start() override;
};

// Sets bit 0x400 of the Character's flags and stays active: its parent
// decides when it ends.
class BTSetCharacterFlagNode final : public BTGameTaskNode {
 public:
  BTSetCharacterFlagNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'D') {}
  bool Start() override;
};

class BTSetSniperPointNode final : public BTGameTaskNode {
 public:
  BTSetSniperPointNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'A') {}
  bool Start() override;
  uint32_t value = 999;
};

class BTSetBehaviourTagNode final : public BTGameTaskNode {
 public:
  BTSetBehaviourTagNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'B') {}
  bool Start() override;
};

class BTStopMoveNode final : public BTGameTaskNode {
 public:
  BTStopMoveNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'D') {}
  bool Start() override;
};

// The brain property the set-brain-property task writes.
constexpr uint32_t kBrainPropertyTaskValue = 0x44B2F565u;
