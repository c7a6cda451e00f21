// The shared framing of the conditions that ask about the world (entity
// state, geometry, collision, paths and target choice): a definition class
// per type code whose type block is {u32 version, the condition block, the
// own fields by version}, a version above the newest reading nothing after
// the version word; and a runtime base whose state is {u32 version, the
// condition state block, the own state by version}, a version above the
// newest being rejected (nothing more read).
//
//   class BTMyDef : public BTWorldConditionDef {   // type 9xx, newest 1
//     bool LoadFields(ChunkReader* r, uint32_t version) override;
//   };
#pragma once
#include "ai/behaviour/nodes/bt_param_values.h"
#include <cstdint>
#include <new>

#include "ai/behaviour/nodes/bt_condition.h"

class BTWorldConditionDef : public BTConditionDef {
 public:
  // interval: the default of the condition block's re-test interval.
  BTWorldConditionDef(uint32_t typeCode, uint32_t runtimeType, uint32_t newest, float interval);
  bool IsA(uint32_t code) const override { return code == typeCode || BTConditionDef::IsA(code); }
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  // The own fields of a stored version; false when the stream ran short.
  virtual bool LoadFields(ChunkReader* /*reader*/, uint32_t /*version*/) { return true; }
  virtual void SaveFields(ChunkWriter* /*writer*/) {}

  uint32_t newest;
};

class BTWorldConditionNode : public BTConditionNode {
 public:
  BTWorldConditionNode(BTInstance* instance, uint32_t type, uint32_t newest)
      : BTConditionNode(instance, type), newest(newest) {}
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  virtual bool LoadState(ChunkReader* /*reader*/, uint32_t /*version*/) { return true; }
  virtual void SaveState(ChunkWriter* /*writer*/) {}

  uint32_t newest;
};

// The makers the world conditions register.
template <class T>
BTDefNode* BTWorldCondition_MakeDef(uint32_t typeCode, uint32_t runtimeType) {
  return new (std::nothrow) T(typeCode, runtimeType);
}
template <class T>
BTNode* BTWorldCondition_Construct(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) T(instance, type);
}

// The owner's GUID (999 without an instance or owner).
uint32_t BTNode_OwnerGuid(BTNode* node);
