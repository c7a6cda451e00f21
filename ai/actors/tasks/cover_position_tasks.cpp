#include "ai/actors/tasks/cover_position_tasks.h"

#include "ai/actors/system/ai_tuning.h"
#include "ai/behaviour/core/bt_param.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "animation/services/game_entity_service.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"
#include "foundation/time/random.h"

#include <cmath>

float Cover_SideOf(const CoverpointView& cover, const Vec3& point) {
  Quat q;
  Quat_Decompress32(cover.orientation, &q);
  Matrix3 m;
  Quat_ToMatrix3(q, &m);
  return Vec3_Dot(Matrix3_Column(m, 0), Vec3_Sub(cover.position, point));
}

bool Cover_MovePairBySign(const CoverpointView& cover, int sign, CoverMovePair* out) {
  const bool low = (cover.flags & 1u) != 0;
  CoverMoveSlot slot;
  if (sign == 0) {
    if (!low) return false;
    slot = kCoverMoveLowCentre;
  } else if (sign > 0) {
    slot = low ? kCoverMoveLowPositive : kCoverMoveHighPositive;
  } else {
    slot = low ? kCoverMoveLowNegative : kCoverMoveHighNegative;
  }
  const CoverMoveTable* table = CoverMoveTable_Get();
  *out = CoverMovePair{table->first[slot], table->second[slot]};
  return true;
}

bool Cover_MovePair(const CoverpointView& cover, float side, CoverMovePair* out) {
  const int sign = std::fabs(side) < 0.1f ? 0 : side >= 0.1f ? 1 : -1;
  return Cover_MovePairBySign(cover, sign, out);
}

namespace {
bool AssignHashPair(const BTParam* p, BTNode* node, uint32_t hash) {
  VariantPtr v{nullptr};
  VariantPtr_SetHashPair(&v, hash, kCoverMoveSecondWord);
  const bool ok = BTParam_Assign(p, node, &v);
  VariantPtr_Release(&v);
  return ok;
}
}  // namespace

// ---- 1014 ---------------------------------------------------------------------------------

bool BTChooseCoverPositionNode::Start() {
  BTNode::Start();
  BTDefNode* d = GetDefinition();
  if (!d->IsA(1014)) {
    Finish(true);
    return false;
  }
  auto* def = static_cast<BTChooseCoverPositionDef*>(d);
  VariantPtr v{nullptr};
  if (BTParam_Evaluate(&def->p[0], this, &v, nullptr))
    if (const VariantUInt32* id = Variant_Cast<VariantUInt32>(v.value)) coverId = id->payload;
  VariantPtr_Release(&v);
  if (!BTParam_EvalPoint(&def->p[1], this, &threatPoint)) hasThreatPoint = 0;

  GameEntityService* entities = GameEntityService_Get();
  CoverpointView cover;
  const uint32_t count = entities->Coverpoint_Find(coverId, &cover) ? Coverpoint_PositionCount(cover) : 0;
  if (count == 0) {
    Finish(true);
    return false;
  }
  const uint32_t draw = Random_Step(Random_Global()) >> 1;
  uint32_t index = draw % count;
  if (cover.flags & 8u) {
    // Positions whose table range reaches the threat; all when none does.
    uint32_t eligible[3];
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
      if (hasThreatPoint) {
        const Vec3 eye{cover.points[i].x, cover.points[i].y - cover.eyeHeight, cover.points[i].z};
        const Vec3 towards = Vec3_Sub(threatPoint, eye);
        const float distance = Vec3_Length(towards);
        if (!(distance < 256.0f)) continue;
        if (uint32_t(distance) >= entities->Coverpoint_RangeTowards(coverId, i, towards)) continue;
      }
      eligible[n++] = i;
    }
    if (n == 0)
      for (uint32_t i = 0; i < count; ++i) eligible[n++] = i;
    index = eligible[draw % n];
  }
  position = cover.points[index];
  Quat_FromEuler(&orientation, cover.angles[index]);

  VariantPtr out{nullptr};
  VariantPtr_SetVec3(&out, position.x, position.y, position.z);
  bool ok = BTParam_Assign(&def->p[2], this, &out);
  VariantPtr_SetVec4(&out, orientation.x, orientation.y, orientation.z, orientation.w);
  ok = BTParam_Assign(&def->p[3], this, &out) && ok;
  VariantPtr_Release(&out);
  CoverMovePair pair;
  ok = ok && Cover_MovePair(cover, Cover_SideOf(cover, position), &pair) &&
       AssignHashPair(&def->p[4], this, pair.first) && AssignHashPair(&def->p[5], this, pair.second);
  Finish(!ok);
  return ok;
}

bool BTChooseCoverPositionNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version > 2) return true;
  const uint32_t bound = in.U32();
  if (!in.ok) return false;
  if (bound != 0) return true;
  if (!BTNode_LoadBound(this, reader)) return false;
  if (version < 2) return true;
  const Vec3 threat = in.V3();
  const uint32_t id = in.U32();
  const Vec3 at = in.V3();
  Quat q;
  q.x = in.F32();
  q.y = in.F32();
  q.z = in.F32();
  q.w = in.F32();
  if (!in.ok) return false;
  threatPoint = threat;
  coverId = id;
  position = at;
  orientation = q;
  return true;
}

void BTChooseCoverPositionNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 2);
  ChunkWriter_WriteU32(w, 0);
  BTNode_SaveBound(this, w);
  const float threat[3] = {threatPoint.x, threatPoint.y, threatPoint.z};
  for (float f : threat) ChunkWriter_WriteF32(w, f);
  ChunkWriter_WriteU32(w, coverId);
  const float place[7] = {position.x, position.y, position.z, orientation.x, orientation.y, orientation.z, orientation.w};
  for (float f : place) ChunkWriter_WriteF32(w, f);
}

// ---- 4002 ---------------------------------------------------------------------------------

bool BTNearCoverPositionNode::Test(uint32_t reason) {
  BTDefNode* d = GetDefinition();
  if (!d->IsA(4002)) return false;
  auto* def = static_cast<BTNearCoverPositionDef*>(d);
  uint32_t id = 999;
  Vec3 point{0, 0, 0};
  float radius = 0.0f;
  if (!BTParam_EvalEntity(&def->p[0], this, &id) || !BTParam_EvalPoint(&def->p[1], this, &point) ||
      !BTParam_EvalFloat(&def->p[2], this, &radius))
    return false;
  CoverpointView cover;
  const uint32_t count = GameEntityService_Get()->Coverpoint_Find(id, &cover) ? Coverpoint_PositionCount(cover) : 0;
  float best = radius * radius;
  int32_t kept = -1;
  for (uint32_t i = 0; i < count; ++i) {
    const Vec3 delta = Vec3_Sub(cover.points[i], point);
    const float squared = Vec3_Dot(delta, delta);
    if (squared < best) {
      best = squared;
      kept = int32_t(i);
    }
  }
  if (kept < 0) return false;
  if (reason != 0) {
    const float side = Cover_SideOf(cover, cover.points[kept]);
    CoverMovePair pair;
    if (Cover_MovePairBySign(cover, side > 0.0f ? 1 : side < 0.0f ? -1 : 0, &pair))
      AssignHashPair(&def->p[3], this, pair.second);
  }
  return true;
}
