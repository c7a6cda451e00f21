// OrientedNode (class 54): a node with an orientation kept as a packed
// 32-bit quaternion; the base of cover points, lift nodes and the other
// oriented node classes. Its properties answer the quaternion and the axes.
#pragma once
#include "entity/engine_classes/nodes/node.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"

constexpr uint16_t kOrientedNodeClassId = 54;
constexpr uint32_t kOrientedNodeVersion = 1;

constexpr uint32_t kOrientedNodePropQuat = 0x359CD9F5u;
constexpr uint32_t kOrientedNodePropColumn0 = 0x8EECF456u;
constexpr uint32_t kOrientedNodePropColumn2 = 0xEDF9833Fu;
constexpr uint32_t kOrientedNodePropColumn1Negated = 0x288598ABu;

class OrientedNode : public Node {
 public:
  OrientedNode(EntityGuid guid, uint16_t classId = kOrientedNodeClassId);
  bool IsA(uint32_t cls) override { return cls == kOrientedNodeClassId || Node::IsA(cls); }
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  uint32_t orientation = 0;
};

Entity* OrientedNode_Create(EntityGuid guid);
// The unpacked orientation and its rotation matrix.
Quat OrientedNode_Quat(const OrientedNode* node);
Matrix3 OrientedNode_Matrix(const OrientedNode* node);
// The axis properties of a rotation (rows): the first and third columns and
// the second one negated; false for any other hash.
bool EngineClass_AxisProperty(const Matrix3& rotation, uint32_t nameHash, VariantPtr* out);
// Version 1, the node block, the packed orientation (version 0: three Euler
// radians).
void OrientedNode_SaveBlock(OrientedNode* node, ChunkWriter* writer);
void OrientedNode_LoadBlock(OrientedNode* node, ChunkReader* reader);
