// The actor brain's weapon and state tasks: reload (1003), use the thrown
// item (1012), attend a downed body (1021), set the brain's property
// (1011), mark the Character (1023), set the sniper point (1025), set the
// behaviour tag (1032) and stop a named move (1035).
#pragma once
#include <cstdint>

#include "ai/actors/tasks/ai_actor_tasks.h"
#include "ai/behaviour/nodes/bt_message_nodes.h"
#include "foundation/ids/entity_ids.h"

// The wait after the body's link ends (also the attend task's first value).
constexpr float kAttendBodyWait = 1.5f;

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
  // Clear until Start decides (a weapon that needs no reload, or none,
  // makes it interruptible at once).
  uint8_t interruptible = 0;
};

// Uses the item of the "Item" group once the weapon in hand is idle: the
// action request, the release once the item is drawn back (item state and
// action code 6), then 2.5 s after it is idle again. The squad (or side)
// waits before another member throws. A thrown item is aimed at the place
// the current target was last perceived (AimThrowAtTarget): out of reach,
// or a blast there that would reach the thrower or a squad mate, and the
// task fails without a throw.
struct WeaponHolder;
class AIActorBrain;
// The aim of the "Item" group's item at the brain's current target (see
// BTUseItemNode::Start); true when the throw may go.
bool AimThrowAtTarget(AIActorBrain* brain, WeaponHolder* holder, uint32_t item);

class BTUseItemNode final : public BTGameTaskNode {
 public:
  BTUseItemNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'A') {}
  bool Start() override;
  void Update(float dt) override;
  bool CanInterrupt() override;
  uint32_t item = 0;
  uint8_t finished = 1;
  uint8_t releaseSent = 0;
  float postTimer = 0.0f;
  uint8_t timerStarted = 0;
  // The item was seen in use: back at rest without a release, it went off
  // by itself (a throw whose clip ended it) and the wait after it starts.
  uint8_t seenInUse = 0;
};

// Attends the brain's body: a downed (incapacitated) Character that the
// soldier starts to revive. It waits while the two stay linked (the revive
// ends the link), then 1.5 s more; the body dying or going ends it failed.
class BTAttendBodyNode final : public BTGameTaskNode {
 public:
  BTAttendBodyNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'A') {}
  bool Start() override;
  void Update(float dt) override;
  float waitTimer = kAttendBodyWait;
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
  uint32_t value = kEntityGuidNone;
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

// The actor brain's send-command task (111): the engine's, with a version
// word before its state, the running command stopped (message 187) when the
// node stops, and the interrupt rules of the point-forward and
// return-to-passive commands.
class BTActorSendCommandNode final : public BTSendCommandNode {
 public:
  using BTSendCommandNode::BTSendCommandNode;
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void Stop() override;
  bool CanInterrupt() override;
  // Whether the command the node sent has been worked off: its type's
  // answer over the node's record and the definition's game data; true
  // without a record, a game definition, game data or a registered type.
  virtual bool IsCommandComplete();
};

// The item-use pause: 5 s, or this float of the AI-difficulty blueprint.
constexpr float kItemUsePause = 5.0f;
constexpr uint32_t kItemUsePauseKey = 0xC8FD23A3u;
constexpr float kItemUseAfterRelease = 2.5f;

// The brain property the set-brain-property task writes.
constexpr uint32_t kBrainPropertyTaskValue = 0x44B2F565u;
