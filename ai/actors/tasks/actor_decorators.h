// The actor brain's decorators: each runs its first child, decides its own
// result from the child's and adds a side effect while it runs.
//
//   3000 watch body: holds the brain's body character; ends when it dies
//        (success) or goes or changes (failure).
//   3001 attach to entity: the owner's object rides on an entity's bone.
//   3002 flag gate: starts only when three bool parameters evaluate.
//   3003 tag by outcome: the brain's behaviour tag at start, stop, success
//        and failure.
//   806  (actor form) the occupy decorator also lists its Node in the
//        brain's `occupiedNodes` while the brain walks.
#pragma once
#include <cstdint>

#include "ai/actors/tasks/ai_actor_tasks.h"
#include "ai/behaviour/nodes/bt_decorator_nodes.h"
#include "foundation/ids/entity_ids.h"

// A game decorator: its own code, 800 and 99; its child's role.
class BTGameDecoratorTask : public BTGameTaskNode {
 public:
  BTGameDecoratorTask(BTInstance* instance, uint32_t type, char form) : BTGameTaskNode(instance, type, form) {}
  bool IsA(uint32_t kind) override { return kind == type || kind == 800 || kind == 99; }
  uint32_t GetRole() override { return firstChild ? firstChild->GetRole() : 1; }
  // The decorator start: no child is Done at once; a child that refuses
  // makes this Done and Failed (false); else the child's Done and Failed.
  bool StartChild();
};

class BTWatchBodyNode final : public BTGameDecoratorTask {
 public:
  BTWatchBodyNode(BTInstance* instance, uint32_t type) : BTGameDecoratorTask(instance, type, 'C') {}
  bool Start() override;
  void Stop() override;
  void Tick(float dt) override;
  bool LoadWord(uint32_t word) override {
    watchedId = word;
    return true;
  }
  uint32_t SaveWord() override { return watchedId; }
  uint32_t watchedId = kEntityGuidNone;
};

class BTAttachToEntityNode final : public BTGameDecoratorTask {
 public:
  BTAttachToEntityNode(BTInstance* instance, uint32_t type) : BTGameDecoratorTask(instance, type, 'A') {}
  // {0, 0, bound state, parentId, boneHash}; only version 0 is read.
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool Start() override;
  void Stop() override;
  void Tick(float dt) override;
  // A loaded running node attaches again.
  void PostLoad() override;
  // The parent id and bone hash from the definition; false unless both.
  virtual bool Resolve();
  // False without an owner object or while it rides on something already.
  bool Attach();
  uint32_t parentId = kEntityGuidNone;
  uint32_t boneHash = 0;
  uint8_t attached = 0;  // this node made the attachment
};

class BTFlagGateNode final : public BTGameDecoratorTask {
 public:
  BTFlagGateNode(BTInstance* instance, uint32_t type) : BTGameDecoratorTask(instance, type, 'B') {}
  bool Start() override;
  void Tick(float dt) override;
};

class BTTagByOutcomeNode final : public BTGameDecoratorTask {
 public:
  BTTagByOutcomeNode(BTInstance* instance, uint32_t type) : BTGameDecoratorTask(instance, type, 'B') {}
  bool Start() override;
  void Stop() override;
  void Tick(float dt) override;
  // 0 start, 1 stop, 2 success, 3 failure.
  void SetTag(uint32_t which);
};

class BTActorOccupyNodeNode final : public BTOccupyNodeNode {
 public:
  BTActorOccupyNodeNode(BTInstance* instance, uint32_t type) : BTOccupyNodeNode(instance, type) {}
  bool Start() override;
  void Stop() override;
};
