// Category-100 runtime nodes of the simple leaves. Every class answers IsA
// for its own type code, 100 and 99, reads its definition through
// GetDefinition and tests its class before using a field, and saves
// {class version, bound word, the bound record when that word is 0, own
// state by version}.
//
//   103 idle: runs until stopped.          120 pass: Done at once.
//   116 comment: Done at once.             119 note: counts a saved rest down.
//   108 play animation (waits for the end unless told not to).
//   110 set variable: evaluates value, writes it through target.
//   113 owner play / 122 owner state: names an item or state of the owner
//       and waits while it runs when asked to.
//   121 check: Done, Failed unless the condition tree answers true.
//   123 set transform: teleports the actor to a position and orientation.
#pragma once
#include <cstdint>

#include "ai/behaviour/core/bt_node.h"
#include "foundation/containers/string.h"

class BTLeafNode : public BTBoundNode {
 public:
  BTLeafNode(BTInstance* instance, uint32_t type, uint32_t newest) : BTBoundNode(instance, type), newest(newest) {}
  bool IsA(uint32_t kind) override { return kind == type || kind == 100 || kind == 99; }
  uint32_t GetRole() override { return (type == 116 || type == 119 || type == 120) ? 1 : 2; }
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  virtual bool LoadState(ChunkReader* /*reader*/, uint32_t /*version*/) { return true; }
  virtual void SaveState(ChunkWriter* /*writer*/) {}
  // Clears Suspended, Done and Failed; sets Active.
  void BeginStart() { flags = (flags & ~(kBTNodeSuspended | kBTNodeDone | kBTNodeFailed)) | kBTNodeActive; }
  // Sets or clears Done, asking for a tick when it is set and TickOnDone is.
  void SetDone(bool done);

  uint32_t newest;
};

class BTPlayAnimationNode final : public BTLeafNode {
 public:
  BTPlayAnimationNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, 0) {}
  void Bind(BTDefNode* definition) override;
  bool Start() override;
  void Update(float dt) override;
  void Stop() override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  int32_t animationId = -1;
  uint8_t waitForEnd = 1;
};

class BTNoteNode final : public BTLeafNode {
 public:
  BTNoteNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, 1) {}
  bool Start() override;
  void Update(float dt) override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  float remaining = 0.0f;
};

class BTCommentNode final : public BTLeafNode {
 public:
  BTCommentNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, 0) {}
  ~BTCommentNode() override;
  void Bind(BTDefNode* definition) override;
  bool Start() override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  String text;
};

// 113 and 122.
class BTOwnerNamedNode final : public BTLeafNode {
 public:
  BTOwnerNamedNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, type == 113 ? 1 : 0) {}
  bool Start() override;
  void Update(float dt) override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  uint32_t nameHash = 0;
};

void BTLeafNodes_Register();
