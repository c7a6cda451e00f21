/*
 * Unpacks a node's 32-bit orientation into the quaternion, matrix and axis vectors that callers
 * ask for, and stores it in level data. Each query unpacks it anew, so nothing derived is cached
 * and a changed orientation shows at once. Save and load place the plain node block between a
 * version number and the orientation, and both must keep that order.
 */
#include "entity/engine_classes/nodes/oriented_node.h"

#include <new>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"

OrientedNode::OrientedNode(EntityGuid id, uint16_t cls)
    : Node(id, cls), orientation(Quat_Compress32(Quat_Identity())) {}

Entity* OrientedNode_Create(EntityGuid guid) { return new (std::nothrow) OrientedNode(guid); }

Quat OrientedNode_Quat(const OrientedNode* n) {
  Quat q;
  Quat_Decompress32(n->orientation, &q);
  return q;
}

Matrix3 OrientedNode_Matrix(const OrientedNode* n) {
  Matrix3 m;
  Quat_ToMatrix3(OrientedNode_Quat(n), &m);
  return m;
}

bool OrientedNode::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  switch (nameHash) {
    case kOrientedNodePropQuat: {
      const Quat q = OrientedNode_Quat(this);
      VariantPtr_SetVec4(out, q.x, q.y, q.z, q.w);
      return true;
    }
    case kOrientedNodePropColumn0:
    case kOrientedNodePropColumn2:
    case kOrientedNodePropColumn1Negated:
      return EngineClass_AxisProperty(OrientedNode_Matrix(this), nameHash, out);
    default:
      return Node::GetProperty(nameHash, out, argument);
  }
}

bool EngineClass_AxisProperty(const Matrix3& m, uint32_t nameHash, VariantPtr* out) {
  int column = 0;
  // The first test repeats the default column so that an unknown hash reaches the final else,
  // which returns false with out untouched.
  if (nameHash == kOrientedNodePropColumn0) column = 0;
  else if (nameHash == kOrientedNodePropColumn2) column = 2;
  else if (nameHash == kOrientedNodePropColumn1Negated) column = 1;
  else return false;
  Vec3 c = Matrix3_Column(m, column);
  if (column == 1) c = Vec3{-c.x, -c.y, -c.z};
  VariantPtr_SetVec3(out, c.x, c.y, c.z);
  return true;
}

void OrientedNode::Save(ChunkWriter* writer) { OrientedNode_SaveBlock(this, writer); }
void OrientedNode::Load(ChunkReader* reader) { OrientedNode_LoadBlock(this, reader); }

void OrientedNode_SaveBlock(OrientedNode* n, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kOrientedNodeVersion);
  Node_SaveBlock(n, w);
  ChunkWriter_WriteU32(w, n->orientation);
}

void OrientedNode_LoadBlock(OrientedNode* n, ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  Node_LoadBlock(n, r);
  // Both branches leave a packed value in the field, so the rest of the class needs no version
  // check. Above version 1 neither runs and the orientation stays as it was.
  if (version == 1) {
    ChunkReader_ReadU32(r, &n->orientation);
  } else if (version == 0) {
    float e[3] = {0.0f, 0.0f, 0.0f};
    ChunkReader_ReadVec3(r, e);
    Quat q;
    Quat_FromEuler(&q, Vec3{e[0], e[1], e[2]});
    n->orientation = Quat_Compress32(q);
  }
}
