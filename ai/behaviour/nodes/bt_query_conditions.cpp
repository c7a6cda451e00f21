// The path and target-choice conditions.
#include "ai/behaviour/nodes/bt_query_conditions.h"

#include <new>

#include "ai/actors/navigation/polyline_list.h"
#include "ai/actors/navigation/time_slice_runner.h"
#include "ai/actors/navigation/waypoint_graph.h"
#include "ai/actors/navigation/waypoint_query_node.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "ai/behaviour/nodes/bt_utility_choose.h"
#include "ai/behaviour/utility/ai_utility.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/tasks/time_sliced.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"

// ---- 906 ---------------------------------------------------------------------------------

BTReachableDef::BTReachableDef(uint32_t typeCode, uint32_t runtimeType)
    : BTWorldConditionDef(typeCode, runtimeType, 0, 0.0f) {
  BTParam_Init(&from);
  BTParam_Init(&to);
}

BTReachableDef::~BTReachableDef() {
  // Both parameters are initialised in the constructor whatever a load does later, so this release
  // is valid even for a definition that was never loaded.
  BTParam_Destruct(&from);
  BTParam_Destruct(&to);
}

bool BTReachableDef::LoadFields(ChunkReader* reader, uint32_t) {
  // from comes before to, the order SaveFields writes. If from fails, to is not read and keeps
  // what it had.
  return BTParam_Load(&from, reader) && BTParam_Load(&to, reader);
}

void BTReachableDef::SaveFields(ChunkWriter* w) {
  BTParam_Save(&from, w);
  BTParam_Save(&to, w);
}

BTReachableNode::BTReachableNode(BTInstance* instance, uint32_t type)
    : BTWorldConditionNode(instance, type, 2), phase(Random_Float01()) {
  // Without an instance the query stays null, and Test then answers false before it looks at the
  // definition.
  if (instance) query = instance->CreateWaypointQuery(10);
}

BTReachableNode::~BTReachableNode() {
  if (query && instance) instance->DestroyWaypointQuery(query);
}

// The search runs on a query local to this call; the node's own query only decides here whether
// the test may run. Both points must evaluate first.
bool BTReachableNode::Test(uint32_t) {
  if (!query) return false;
  BTDefNode* d = GetDefinition();
  Vec3 from{0, 0, 0}, to{0, 0, 0};
  if (!d || !d->IsA(906) || !BTParam_EvalPoint(&static_cast<const BTReachableDef*>(d)->from, this, &from) ||
      !BTParam_EvalPoint(&static_cast<const BTReachableDef*>(d)->to, this, &to)) {
    // A phase of 0 is what PostLoad takes as unset, so a node saved after this failure draws a new
    // one when it is restored.
    phase = 0.0f;
    found = 0;
    return false;
  }
  PathToPointQuery local;
  PolylineList path;
  if (const WaypointFilter* filter = instance ? instance->GetNavFilter() : nullptr) {
    // The local query gets a clone, so the instance's filter is not shared with it. If cloning
    // fails, the query keeps the filter it was built with.
    WaypointFilter* copy = WaypointFilter_Clone(filter);
    if (copy) {
      delete local.filter;
      local.filter = copy;
    }
  }
  if (const NavTargetRegion* region = instance ? instance->GetNavTargetRegion() : nullptr)
    if (local.region) *local.region = *region;
  local.startPosition = from;
  local.goalPosition = to;
  // The filter has to be in place by now: both nearest-waypoint lookups and the snap of the goal
  // use it. The lookups take the unsnapped points.
  local.startWaypoint = Waypoint_FindNearest(from, local.filter);
  local.goalWaypoint = Waypoint_FindNearest(to, local.filter);
  Waypoint_SnapToPlane(&local.goalPosition, local.filter);
  local.result = &path;
  searched = 1;
  // Begin may settle the query at once; only a running one is stepped, with the largest budget the
  // argument can hold.
  if (WaypointQueryNode_Begin(&local) == kQueryRunning) WaypointQueryNode_Step(&local, 0xFFFFFFFFu);
  // A finished search that produced no path points still counts as unreachable. This must be read
  // before the path is cleared below.
  found = (local.state == kQueryDone && path.count != 0) ? 1 : 0;
  navStamp = local.stamp;
  PolylineList_Clear(&path);
  return found != 0;
}

void BTReachableNode::Stop() {
  // Only a running query that is still listed is taken out of the runner. The query itself stays
  // with the node until the destructor hands it back.
  if (query && query->state == kQueryRunning)
    if (const TimeSlicedNode* entry = TaskList_Find(query)) TimeSliceRunner_RemoveQuery(entry);
  flags &= ~kBTNodeActive;
}

void BTReachableNode::PostLoad() {
  BTConditionNode::PostLoad();
  if (phase <= 0.0f) phase = Random_Float01();
}

bool BTReachableNode::LoadState(ChunkReader* reader, uint32_t version) {
  // States up to version 1 begin with two parameters the node no longer keeps; they are read past
  // so that phase comes next.
  if (version <= 1 && !BTState_DropParams(reader, 2)) return false;
  RecordReader in{reader};
  const float p = in.F32();
  // Version 0 has no stamp, so the current one is kept. All values go into locals first, and a
  // short stream leaves the fields unchanged.
  const uint32_t stamp = version >= 1 ? in.U32() : navStamp;
  const uint8_t s = in.U8(), f = in.U8();
  if (!in.ok) return false;
  phase = p;
  navStamp = stamp;
  searched = s != 0 ? 1 : 0;
  found = f != 0 ? 1 : 0;
  return true;
}

void BTReachableNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteF32(w, phase);
  ChunkWriter_WriteU32(w, navStamp);
  ChunkWriter_WriteU8(w, searched);
  ChunkWriter_WriteU8(w, found);
}

// ---- 919 ---------------------------------------------------------------------------------

namespace {
// Writes {id, the source's class} through the output binding.
bool BTSelectTargetWrite(BTNode* node, const BTSelectTargetDef* def, uint32_t id) {
  AIUtilityCandidateSource* source = BTUtilityChoice_Source(&def->choice);
  if (!source) return false;
  VariantPtr v{nullptr};
  VariantPtr_SetEntityRef(&v, id, source->GetCandidateClass());
  // The answer is whether the binding took the value; the reference is released either way.
  const bool ok = BTParam_Assign(&def->choice.output, node, &v);
  VariantPtr_Release(&v);
  return ok;
}
}  // namespace

bool BTSelectTargetNode::Evaluate(uint32_t reason) {
  const float now = GameClock_Time();
  // The comparison is strict: with an interval of 0, a second call at the same clock time has 0
  // elapsed and 0 < 0 fails, so the cached branch below answers.
  if (BTConditionNode_GetInterval(this) < now - lastEvalTime) {
    const bool result = Test(reason);
    lastResult = result ? 1 : 0;
    lastEvalTime = now;
    return result;
  }
  // Reason 0 gets the cached answer without a write. Other reasons write the cached id again, and
  // a failed write makes this call false but leaves lastResult as it was.
  if (reason == 0) return lastResult != 0;
  if (!lastResult) return false;
  BTDefNode* d = GetDefinition();
  if (!d || !d->IsA(919)) return false;
  return BTSelectTargetWrite(this, static_cast<const BTSelectTargetDef*>(d), chosenId);
}

bool BTSelectTargetNode::Test(uint32_t reason) {
  // Cleared first, so a failed choice leaves no id from an earlier test behind.
  chosenId = kEntityGuidNone;
  BTDefNode* d = GetDefinition();
  if (!d || !d->IsA(919)) return false;
  const BTSelectTargetDef* def = static_cast<const BTSelectTargetDef*>(d);
  uint32_t id = kEntityGuidNone;
  if (!BTUtilityChoice_Choose(this, &def->choice, &id)) return false;
  chosenId = id;
  return reason == 0 || BTSelectTargetWrite(this, def, chosenId);
}

bool BTSelectTargetNode::LoadState(ChunkReader* reader, uint32_t version) {
  // From version 2 on there is nothing to read. Older data is only consumed to keep the stream in
  // step, and none of it is kept.
  if (version >= 2) return true;
  RecordReader in{reader};
  if (version == 1) {
    // The product below is taken in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32
    // bits and pass the check.
    const uint32_t count = in.U32();
    // Each entry takes at least its type word.
    if (!in.ok || uint64_t(count) * 4 > ChunkReader_BytesAvailable(reader)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t type = in.U32();
      if (!in.ok) return false;
      // The entries carry no size, so each is built and loaded just to move past its data. An
      // unknown type cannot be skipped and fails the load.
      AIUtility* dropped = AIUtility_Create(type);
      if (!dropped) return false;
      const bool ok = dropped->Load(reader);
      dropped->Destroy();
      if (!ok) return false;
    }
  }
  in.U32();
  in.U32();
  return in.ok;
}

// ---- registration ------------------------------------------------------------------------

void BTQueryConditions_Register() {
  // Definition and node are registered under the same id, the one each Test checks again with IsA
  // before its cast.
  BTDefFactory_Register(906, &BTWorldCondition_MakeDef<BTReachableDef>);
  BTDefFactory_Register(919, &BTWorldCondition_MakeDef<BTSelectTargetDef>);
  BTNodeFactory_Register(906, sizeof(BTReachableNode), &BTWorldCondition_Construct<BTReachableNode>);
  BTNodeFactory_Register(919, sizeof(BTSelectTargetNode), &BTWorldCondition_Construct<BTSelectTargetNode>);
}
