// CorvaneCoverpointNode (class 32773): the engine cover point under the
// game's class id, with a version word before the engine block.
#pragma once
#include <cstdint>

#include "entity/engine_classes/nodes/coverpoint_node.h"

constexpr uint16_t kCorvaneCoverpointNodeClassId = 32773;
constexpr const char* kCorvaneCoverpointNodeClassName = "CORVANE_ENTITYCLASS_COVERPOINTNODE";
constexpr uint32_t kCoverpointPropLowCover = 0x5588B123u;

class CorvaneCoverpointNode : public CoverpointNode {
 public:
  explicit CorvaneCoverpointNode(EntityGuid guid);
  bool IsA(uint32_t cls) override;
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void Load(ChunkReader* reader) override;  // CorvaneCoverpointNode_Load
  void Save(ChunkWriter* writer) override;  // CorvaneCoverpointNode_Save
};

Entity* CorvaneCoverpointNode_Create(EntityGuid guid);
