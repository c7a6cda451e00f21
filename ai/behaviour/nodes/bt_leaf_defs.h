// Category-100 definitions (ready-made actor behaviours) of the simple
// leaves: idle (103), play animation (108), set variable (110), owner play
// (113), comment (116), note (119), pass (120), check (121), owner state
// (122) and set transform (123). Every body begins with the class version
// V, the category word C, the common-level word K only when C is 0 and the
// common block only when both are 0; a V above the class's newest reads
// nothing more and keeps the defaults.
#pragma once
#include <cstdint>

#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_param.h"
#include "foundation/containers/string.h"
#include "resources/expressions/expr_node.h"

class BTCategory100Def : public BTDefNode {
 public:
  BTCategory100Def(uint32_t typeCode, uint32_t runtimeType, uint32_t newest);
  // Its own code, 100, 99 and 1.
  bool IsA(uint32_t code) const override;
  bool IsTransparent() const override { return typeCode == 116 || typeCode == 119 || typeCode == 120; }
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  // The own fields by class version; false when the stream ran short.
  virtual bool LoadFields(ChunkReader* /*reader*/, uint32_t /*version*/) { return true; }
  virtual void SaveFields(ChunkWriter* /*writer*/) {}

  uint32_t newest;
};

class BTPlayAnimationDef final : public BTCategory100Def {
 public:
  BTPlayAnimationDef(uint32_t typeCode, uint32_t runtimeType);
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  int32_t animationId = -1;
  uint8_t waitForEnd = 1;
};

class BTSetVariableDef final : public BTCategory100Def {
 public:
  BTSetVariableDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTSetVariableDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam target;
  BTParam value;
};

// 113 (flags bit 0: wait while running) and 122 (wait byte).
class BTOwnerNamedDef final : public BTCategory100Def {
 public:
  BTOwnerNamedDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTOwnerNamedDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  bool Waits() const { return typeCode == 113 ? (flags & 1u) != 0 : wait != 0; }
  BTParam name;
  uint32_t flags = 0;  // 113
  uint8_t wait = 0;    // 122
};

class BTCommentDef final : public BTCategory100Def {
 public:
  BTCommentDef(uint32_t typeCode, uint32_t runtimeType) : BTCategory100Def(typeCode, runtimeType, 0) {}
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  String text;
};

class BTNoteDef final : public BTCategory100Def {
 public:
  BTNoteDef(uint32_t typeCode, uint32_t runtimeType) : BTCategory100Def(typeCode, runtimeType, 2) {}
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  uint32_t word = 0;
  float value = 100.0f;
  String text;
};

class BTCheckDef final : public BTCategory100Def {
 public:
  BTCheckDef(uint32_t typeCode, uint32_t runtimeType) : BTCategory100Def(typeCode, runtimeType, 0) {}
  ~BTCheckDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  NodeTree condition{nullptr};
};

class BTSetTransformDef final : public BTCategory100Def {
 public:
  BTSetTransformDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTSetTransformDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam position;
  BTParam rotation;
  uint8_t rotationFromParam = 0;
};

void BTLeafDefs_Register();
