#include "game/entities/ai_markup/cover_point_node.h"

#include <new>

#include "foundation/math/quat.h"
#include "foundation/streams/chunk_stream.h"
#include "game/entities/ai_markup/squad_markup_trace.h"
#include "foundation/streams/variant.h"

namespace {
// Half a turn about y, w the single-precision cosine of pi/2.
constexpr Quat kCoverHalfTurn{0.0f, -1.0f, 0.0f, -4.3711388e-8f};
}  // namespace

CorvaneCoverpointNode::CorvaneCoverpointNode(EntityGuid id) : CoverpointNode(id, kCorvaneCoverpointNodeClassId) {}

Entity* CorvaneCoverpointNode_Create(EntityGuid guid) { return new (std::nothrow) CorvaneCoverpointNode(guid); }

bool CorvaneCoverpointNode::IsA(uint32_t cls) {
  return cls == kNodeClassId || cls == kOrientedNodeClassId || cls == kCoverpointNodeClassId ||
         cls == kCorvaneCoverpointNodeClassId || cls == classId;
}

bool CorvaneCoverpointNode::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  if (nameHash == kOrientedNodePropQuat) {
    const Quat q = Quat_Product(OrientedNode_Quat(this), kCoverHalfTurn);
    VariantPtr_SetVec4(out, q.x, q.y, q.z, q.w);
    return true;
  }
  if (nameHash == kCoverpointPropLowCover) {
    VariantPtr_SetBool(out, (coverFlags & kCoverFlagLow) != 0);
    return true;
  }
  return OrientedNode::GetProperty(nameHash, out, argument);
}

void CorvaneCoverpointNode::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  CoverpointNode::Load(r);
  SetOccupied(false);
  SquadsAndAnchors_TraceLoad("cover point", guid, kCorvaneCoverpointNodeClassName, classId);
}

void CorvaneCoverpointNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  CoverpointNode::Save(w);
}
