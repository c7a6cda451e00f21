#include "game/entities/ai_markup/cover_point_node.h"

#include <new>

#include "foundation/math/quat.h"
#include "foundation/streams/chunk_stream.h"
#include "game/entities/ai_markup/squad_markup_trace.h"
#include "foundation/streams/variant.h"
#include "game/entities/game_entities_service.h"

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

// A cover point as the AI's cover tasks read it: its standing positions are
// the used lean-out sides (their points in the world, their cones' angles
// turned by the node's orientation), its eye height the aim height.
bool GameEntitiesService::Coverpoint_Find(uint32_t id, CoverpointView* out) {
  CoverpointNode* c = CoverpointNode_FindById(id);
  if (!c) return false;
  *out = CoverpointView{};
  out->position = Vec3{c->position[0], c->position[1], c->position[2]};
  out->orientation = c->orientation;
  out->flags = c->coverFlags & 0xFu;
  out->eyeHeight = c->AimHeight();
  const Quat q = OrientedNode_Quat(c);
  for (uint32_t i = 0; i < c->SideCount() && i < 3; ++i) {
    CoverpointNode_SidePosition(c, i, &out->points[i]);
    const float* e = c->sides[i].euler;
    Quat side;
    Quat_FromEuler(&side, Vec3{e[0], e[1], e[2]});
    Quat_ToEuler(Quat_Product(q, side), &out->angles[i]);
  }
  return true;
}

// The clear range of a side's grid cell towards a direction; 0 without one.
uint8_t GameEntitiesService::Coverpoint_RangeTowards(uint32_t id, uint32_t position, const Vec3& direction) {
  CoverpointNode* c = CoverpointNode_FindById(id);
  if (!c || position >= c->SideCount() || !(c->coverFlags & kCoverFlagGrids)) return 0;
  int32_t row = -1, col = -1;
  if (!CoverpointNode_SideCell(c, position, direction, &row, &col)) return 0;
  return CoverpointNode_Cell(c, int32_t(position), uint32_t(row), uint32_t(col)).clear;
}
