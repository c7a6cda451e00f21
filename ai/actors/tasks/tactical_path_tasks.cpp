// The tactical path tasks (see the header).
#include "ai/actors/tasks/tactical_path_tasks.h"

#include <cstring>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/brains/ai_actor_trace.h"
#include "ai/actors/tasks/shoot_task.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"
#include "foundation/time/random.h"

namespace {

uint32_t FloatBits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
float BitsFloat(uint32_t u) {
  float f = 0.0f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// On false, out keeps its old value. The payload is copied before the release because p points
// into the variant.
bool EvalVec3(const BTParam* param, BTNode* node, Vec3* out) {
  VariantPtr v{nullptr};
  bool ok = BTParam_Evaluate(param, node, &v, nullptr);
  const VariantVec3Value* p = ok ? Variant_Cast<VariantVec3Value>(v.value) : nullptr;
  if (p) *out = Vec3{p->payload.x, p->payload.y, p->payload.z};
  VariantPtr_Release(&v);
  return p != nullptr;
}

}  // namespace

// Mode 1 leaves at a right angle to the line from a to b, on the level. From (0, 0, 0) to (0, 0,
// 10) start is (1, 0, 0), or (-1, 0, 0) with flip, and goal is its opposite. Other modes start
// straight towards b. Points that coincide give zero vectors.
void TacticalPath_Directions(const Vec3& a, const Vec3& b, uint32_t mode, bool flip, Vec3* start, Vec3* goal) {
  *start = mode == 1 ? CombatTasks_UnitOrZero(Vec3{b.z - a.z, 0.0f, a.x - b.x}) : CombatTasks_UnitOrZero(Vec3_Sub(b, a));
  if (mode == 1 && flip) *start = Vec3_Scale(*start, -1.0f);
  *goal = Vec3_Scale(*start, -1.0f);
}

// Leaves its result in the brain's route: a found path with the cursor at 0, or a reset route on
// failure.
bool TacticalPath_Plan(AIActorBrain* brain, const Vec3& a, const Vec3& b, uint32_t mode) {
  // The flanking side is drawn for every flanking plan.
  const bool flip = mode == 1 && Random_Float01() > 0.5f;
  Vec3 startDirection, goalDirection;
  TacticalPath_Directions(a, b, mode, flip, &startDirection, &goalDirection);
  TacticalPath* path = &brain->route;
  const uint32_t start = brain->TacticalNode_PickStart(path, a, startDirection);
  const uint32_t goal = brain->TacticalNode_PickGoal(path, b, goalDirection);
  Vec3 at{0, 0, 0};
  // The start node may not be farther from a than b is. With b 10 units away, a node at 12 fails,
  // as 100 is less than 144.
  bool ok = start != kEntityGuidNone && goal != kEntityGuidNone && brain->TacticalNodePosition(start, &at) &&
            Vec3_DistanceSq(a, b) >= Vec3_DistanceSq(a, at);
  if (ok) {
    // The end points are stored before the search, which is handed nothing but the path.
    path->from = a;
    path->to = b;
    ok = mode == 1 ? brain->TacticalRoute_SearchFlanking(path) : brain->TacticalRoute_SearchByHops(path);
  }
  if (ok) path->cursor = 0;
  else brain->ResetRoute();
  AIActorTrace_Route(brain, b, mode, ok);
  return ok;
}

bool BTPlanTacticalPathNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  // A later version is accepted without reading on, so the fields keep their values.
  if (version > 1) return true;
  const uint32_t bound = in.U32();
  if (!in.ok) return false;
  if (bound == 0 && !BTNode_LoadBound(this, reader)) return false;
  uint32_t words[7];
  for (uint32_t& w : words) w = in.U32();
  if (!in.ok) return false;
  // The order in the record is to, from, mode, and Save must write the same.
  to = Vec3{BitsFloat(words[0]), BitsFloat(words[1]), BitsFloat(words[2])};
  from = Vec3{BitsFloat(words[3]), BitsFloat(words[4]), BitsFloat(words[5])};
  mode = words[6];
  return true;
}

void BTPlanTacticalPathNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, 0);
  BTNode_SaveBound(this, w);
  const float values[6] = {to.x, to.y, to.z, from.x, from.y, from.z};
  for (float f : values) ChunkWriter_WriteU32(w, FloatBits(f));
  ChunkWriter_WriteU32(w, mode);
}

bool BTPlanTacticalPathNode::Start() {
  BTNode::Start();
  BTDefNode* d = GetDefinition();
  bool ok = true;
  // Without a definition of this type the node plans with the values it already holds, such as
  // those read by Load.
  if (d && d->IsA(1009)) {
    auto* def = static_cast<BTPlanTacticalPathDef*>(d);
    ok = EvalVec3(&def->from, this, &from) && EvalVec3(&def->to, this, &to);
    mode = def->mode;
    // A definition's mode above 1 fails the node before any planning.
    ok = ok && mode <= 1;
  }
  ok = ok && TacticalPath_Plan(Brain(), from, to, mode);
  // The node ends within Start either way; what remains is the brain's route.
  if (ok) Succeed();
  else Finish(true);
  return ok;
}

bool BTAdvanceTacticalPathNode::Start() {
  BTNode::Start();
  TacticalPath* path = &Brain()->route;
  // With three entries and the cursor at 0, two calls succeed at 1 and 2 and the third fails at 3.
  // An empty route fails at once.
  ++path->cursor;
  if (path->cursor >= path->count) Finish(true);
  else Succeed();
  return true;
}
