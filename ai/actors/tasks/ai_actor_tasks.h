// The game task nodes of the actor brain: the common rules (role 2, their
// own code with 100 and 99, the state record forms) and the simple actions
// (switch weapon 1006, point before a node 1013, no-op 1015, mount and
// dismount a turret 1016 and 1017, pick up and drop a body 1019 and 1020,
// release the sniper point 1026).
//
//   void* m = pool.Allocate(AIActorTasks_Size(1016));
//   BTNode* n = AIActorTasks_CreateAt(1016, m, brain);   // null: not a task
#pragma once
#include <cstdint>

#include "ai/behaviour/core/bt_node.h"
#include "foundation/ids/entity_ids.h"

class AIActorBrain;
struct WeaponHolder;

// The head every game task's saved state starts with: {version, 0 word,
// bound state}. kFailed when the stream is cut or the bound state does not
// read; kKeep when the version is outside [oldest, newest] or the word is
// not 0 (the node keeps its state); kRead when the task's own fields follow,
// with the version read in *version.
enum class BTTaskLoadHead : uint8_t { kFailed, kKeep, kRead };
struct RecordReader;
BTTaskLoadHead BTGameTask_LoadHead(BTBoundNode* node, ChunkReader* reader, RecordReader& in, uint32_t oldest,
                                   uint32_t newest, uint32_t* version);

// A game task: bound to its definition, run by an AIActorBrain.
class BTGameTaskNode : public BTBoundNode {
 public:
  // form: 'A', 'B', 'C' or 'D' (the state record, see Load).
  BTGameTaskNode(BTInstance* instance, uint32_t type, char form) : BTBoundNode(instance, type), form(form) {}
  bool IsA(uint32_t kind) override { return kind == type || kind == 100 || kind == 99; }
  uint32_t GetRole() override { return 2; }
  // A: {1, 0, bound state} (versions 0 and 1 read, the bound state only
  // after a 0 word); B: the same with version 1 only; C: {0, 0, bound
  // state, SaveWord}; D: {0, 0, bound state}.
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  virtual bool LoadWord(uint32_t /*word*/) { return true; }
  virtual uint32_t SaveWord() { return 0; }
  // Done and Failed cleared.
  void Succeed();
  AIActorBrain* Brain();
  char form;
};

class BTSwitchWeaponNode final : public BTGameTaskNode {
 public:
  BTSwitchWeaponNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'C') {}
  // Only the weapon class; no link to the definition is kept.
  void Bind(BTDefNode* definition) override;
  bool Start() override;
  bool LoadWord(uint32_t word) override {
    weaponClass = word;
    return true;
  }
  uint32_t SaveWord() override { return weaponClass; }
  uint32_t weaponClass = 0;
};

class BTPointBeforeNodeNode final : public BTGameTaskNode {
 public:
  BTPointBeforeNodeNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'A') {}
  bool Start() override;
  uint32_t nodeId = kEntityGuidNone;
  float distance = 0.0f;
};

class BTNoOpNode final : public BTGameTaskNode {
 public:
  BTNoOpNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'D') {}
  bool Start() override;
};

class BTMountTurretNode final : public BTGameTaskNode {
 public:
  BTMountTurretNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'A') {}
  bool Start() override;
  void Update(float dt) override;
  bool CanInterrupt() override { return finished != 0; }
  uint8_t finished = 1;
};

class BTDismountTurretNode final : public BTGameTaskNode {
 public:
  BTDismountTurretNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'A') {}
  bool Start() override;
  void Update(float dt) override;
  bool CanInterrupt() override { return finished != 0; }
  uint8_t finished = 1;
};

// 1019 and 1020 share the wait for the carry move.
class BTBodyCarryNode : public BTGameTaskNode {
 public:
  BTBodyCarryNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'A') {}
  void Update(float dt) override;
};
class BTPickUpBodyNode final : public BTBodyCarryNode {
 public:
  using BTBodyCarryNode::BTBodyCarryNode;
  bool Start() override;
};
class BTDropBodyNode final : public BTBodyCarryNode {
 public:
  using BTBodyCarryNode::BTBodyCarryNode;
  bool Start() override;
};

class BTReleaseSniperPointNode final : public BTGameTaskNode {
 public:
  BTReleaseSniperPointNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'A') {}
  bool Start() override;
};

// The size of a task class (0: not a task) and a new task in memory (null:
// not a task).
uint32_t AIActorTasks_Size(uint32_t type);
BTNode* AIActorTasks_CreateAt(uint32_t type, void* memory, BTInstance* instance);

// The current weapon of the brain's Character (its turret's weapon while it
// mans one) and its holder; 0 without a Character or weapon.
uint32_t AIActorTasks_CurrentWeapon(AIActorBrain* brain, WeaponHolder** holder);

// The slot name hashes of the weapon holder.
constexpr uint32_t kWeaponGroupHash = 0xD0CDC21Cu;  // "Weapon"
// An item is idle when its item state (bits 4 to 7) and action code (bits
// 17 to 20) are both 3.
inline bool AIActorTasks_ItemIdle(uint32_t word) { return (word & 0x1E0000u) == 0x60000u && ((word >> 4) & 0xFu) == 3; }
