// The move node, its two movement behaviours and the moving leaves' calls
// answered by it (see the header).
#include "ai/behaviour/locomotion/bt_move_node.h"

#include <new>

#include "ai/actors/navigation/path_refine.h"
#include "ai/actors/navigation/time_slice_runner.h"
#include "ai/actors/navigation/waypoint_graph.h"
#include "ai/actors/navigation/waypoint_node_bindings.h"
#include "ai/actors/navigation/waypoint_query_node.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/nodes/bt_control_defs.h"
#include "ai/behaviour/nodes/bt_move_commands.h"
#include "animation/services/engine_entity_service.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "network/base/net_message.h"

namespace {

// Plans a waypoint path, at once or over several updates, and then walks the actor along it. A
// search fills rawPath, a copy in path is refined, and cursor marks the actor's place on path.
// Requests pass through SetMoveState from query to refine and back to idle; StartMoving then
// enters the moving state, where Update drives the first applicable behaviour until arrival,
// failure or a blocked link. The behaviours share the node's cursor and flags, and a new request
// drops the old path before making its queries. Save and Load keep the lists and cursor, but not
// pending queries.
constexpr uint32_t kStateVersion = 4;
constexpr uint32_t kPathQueryType = 10;
constexpr uint32_t kAwayQueryType = 51;
constexpr uint32_t kCornerTaskType = 510;
constexpr uint32_t kQueryScopeKind = 811;
constexpr uint32_t kWalkerType = 6;
constexpr uint32_t kWalkerStartMessage = 105;
constexpr uint16_t kGS2Waypoint = 0x20;
constexpr uint16_t kHeldWaypoints = 0x38;  // flag bits 3 to 5
constexpr uint16_t kGS2Link = 0x8;
constexpr float kStuckSeconds = 2.0f;
constexpr float kStuckMinSpeed = 0.5f;
// Speed assumed when the actor has no animated velocity. It lies above kStuckMinSpeed, so
// CheckStuck keeps timing such an actor instead of taking it for one that stands still on purpose.
constexpr float kUnanimatedSpeed = 5.0f;
const BTCommandPriority kMovePriority{0, 1};

// Null both without a loaded table and for an index outside it, so callers need just one check
// before reading flags.
const Waypoint* WaypointAt(uint32_t index) {
  const WaypointTable* t = WaypointTable_Get();
  return t && t->waypoints && index < t->count ? &t->waypoints[index] : nullptr;
}

void SwapLists(PolylineList* a, PolylineList* b) {
  PolylineNode* h = a->head;
  PolylineNode* t = a->tail;
  const uint32_t c = a->count;
  a->head = b->head;
  a->tail = b->tail;
  a->count = b->count;
  b->head = h;
  b->tail = t;
  b->count = c;
}

void WriteList(ChunkWriter* w, const PolylineList& list) {
  ChunkWriter_WriteU32(w, list.count);
  for (const PolylineNode* n = list.head; n; n = n->next) {
    // The per-node version word. ReadList takes 0 to mean that the full fields follow, so this
    // must stay 0 as long as they are written.
    ChunkWriter_WriteU32(w, 0);
    ChunkWriter_WriteU16(w, n->waypoint);
    ChunkWriter_WriteU8(w, n->linkSlot);
    ChunkWriter_WriteU8(w, n->flags);
    ChunkWriter_WriteF32(w, n->position.x);
    ChunkWriter_WriteF32(w, n->position.y);
    ChunkWriter_WriteF32(w, n->position.z);
  }
}

// A node whose version word is not 0 repeats the node before it. The count
// is bounded by what the stream holds (a node is at least its version word).
bool ReadList(RecordReader* in, PolylineList* out) {
  const uint32_t count = in->U32();
  // With 40 bytes left, a count of 11 is refused before anything is appended.
  if (!in->ok || count > ChunkReader_BytesAvailable(in->r) / 4) return false;
  PolylineNodeData d{kWaypointNone, kPolylineNoLinkSlot, 0, Vec3{0.0f, 0.0f, 0.0f}};
  bool first = true;
  for (uint32_t i = 0; i < count; ++i) {
    // d lives across iterations, which is what makes repeating work: version words 0, 1, 0 yield
    // nodes A, A, C, and the second entry takes no bytes beyond its word.
    if (in->U32() == 0) {
      d.waypoint = in->U16();
      d.linkSlot = in->U8();
      d.flags = in->U8();
      d.position = in->V3();
    } else if (first) {
      // The first entry has no predecessor to repeat, so it becomes waypoint 0 at the origin
      // instead of the kWaypointNone values d starts with.
      d = PolylineNodeData{0, 0, 0, Vec3{0.0f, 0.0f, 0.0f}};
    }
    first = false;
    // On failure the list may be partly filled. Load reads into local lists, so the node's own
    // paths are untouched then.
    if (!in->ok || !PolylineList_Append(out, d)) return false;
  }
  return true;
}

BTNode* ConstructMoveNode(void* memory, BTInstance* instance, uint32_t type) {
  // Builds in the factory's memory, so the size given in BTMoveNode_Register must be that of this
  // same class.
  return new (memory) BTDefaultMoveNode(instance, type);
}

// The gate for the calls below: a null or foreign node gives null, which they answer with
// kQueryFailed, false, 0 or no action. The cast is valid only after the IsA test.
BTMoveNode* AsMoveNode(BTNode* node) {
  return node && node->IsA(kBTMoveNodeType) ? static_cast<BTMoveNode*>(node) : nullptr;
}

// The moving leaves reach their move node child through these calls.
class MoveNodeCommands : public BTMoveCommands {
 public:
  uint32_t RequestPathTo(BTNode* move, const Vec3& point) override {
    BTMoveNode* m = AsMoveNode(move);
    return m ? m->RequestPathTo(point) : kQueryFailed;
  }
  uint32_t GetRequestState(BTNode* move) override {
    BTMoveNode* m = AsMoveNode(move);
    return m ? m->GetRequestState() : kQueryFailed;
  }
  bool PlanPathAway(BTNode* move, const Vec3& point, float radius) override {
    BTMoveNode* m = AsMoveNode(move);
    return m && m->PlanPathAway(point, radius);
  }
  bool PlanPathByQuery(BTNode* move, WaypointQuery* search, WaypointQuery* refine) override {
    BTMoveNode* m = AsMoveNode(move);
    // Every query the navigation makes is a WaypointQueryNode.
    return m && m->PlanPathByQuery(static_cast<WaypointQueryNode*>(search), static_cast<WaypointQueryNode*>(refine));
  }
  void SetSpeedScale(BTNode* move, float scale) override {
    if (BTMoveNode* m = AsMoveNode(move)) m->SetSpeedScale(scale);
  }
  bool StartMoving(BTNode* move) override {
    BTMoveNode* m = AsMoveNode(move);
    return m && m->StartMoving();
  }
  void StopMoving(BTNode* move) override {
    if (BTMoveNode* m = AsMoveNode(move)) m->StopMoving();
  }
  float RemainingPathLength(BTNode* move, const Vec3& from) override {
    BTMoveNode* m = AsMoveNode(move);
    // Without a cursor there is no path to measure, so the answer is 0, the same as at the path's
    // end.
    return m && m->cursor ? Polyline_RemainingLength(m->cursor, from) : 0.0f;
  }
};
MoveNodeCommands g_moveNodeCommands;

}  // namespace

// Replaces dst, so the two lists must be different objects: clearing dst first would otherwise
// empty the source. False means an append failed and dst holds just the nodes copied so far.
bool Polyline_CopyList(PolylineList* dst, const PolylineList* src) {
  PolylineList_Clear(dst);
  for (const PolylineNode* n = src->head; n; n = n->next)
    if (!PolylineList_Append(dst, PolylineNodeData{n->waypoint, n->linkSlot, n->flags, n->position})) return false;
  return true;
}

// Gives the query its own clone of the instance's filter and a copy of its target region. The old
// filter is deleted, so a query must own the filter it carries. Later changes to the instance's
// region do not reach a query already configured.
void BTMoveNode_ConfigureQuery(BTInstance* instance, WaypointQueryNode* q) {
  delete q->filter;
  q->filter = WaypointFilter_Clone(instance->GetNavFilter());
  if (!q->region) q->region = new (std::nothrow) NavTargetRegion;
  if (q->region) *q->region = *instance->GetNavTargetRegion();
}

// ---- the node ---------------------------------------------------------------------------

BTMoveNode::~BTMoveNode() {
  // The behaviours of a subclass are gone by now: only the queries remain.
  if (moveState == kBTMoveStateQuery || moveState == kBTMoveStateRefine) CancelRequests();
}

// With no behaviour running there is nothing to wait for, so the node can be interrupted.
bool BTMoveNode::CanInterrupt() { return currentBehaviour ? currentBehaviour->CanInterrupt() : true; }

void BTMoveNode::AddBehaviour(MoveBehaviour* behaviour) {
  // The order of adding is the order of preference, since FirstApplicable takes the first match.
  // Past kMaxBehaviours the call adds nothing.
  if (behaviourCount < kMaxBehaviours) behaviours[behaviourCount++] = behaviour;
}

MoveBehaviour* BTMoveNode::FirstApplicable() {
  for (uint32_t i = 0; i < behaviourCount; ++i)
    if (behaviours[i]->IsApplicable()) return behaviours[i];
  return nullptr;
}

// Clears the ground for a new plan; each planning and requesting method calls it before making or
// storing queries. It refuses just one case: a running query lent by a caller, which must finish
// or be cancelled first. A running query the node owns is dropped instead. On success both lists
// are empty, the node is idle and its done, failed and arrived flags are off.
bool BTMoveNode::PrepareRequest() {
  if (status == kQueryRunning && !(moveFlags & kBTMoveOwnsQueries)) return false;
  CancelRequests();
  PolylineList_Clear(&rawPath);
  PolylineList_Clear(&path);
  flags &= ~(kBTNodeDone | kBTNodeFailed);
  // The lists were just cleared, so the old cursor points at a node that is gone.
  cursor = nullptr;
  moveFlags &= ~kBTMoveArrived;
  // Leaving the moving state here also ends the current behaviour and pops the actor mode, so a
  // new request stops a walk in progress.
  SetMoveState(kBTMoveStateIdle);
  return true;
}

WaypointQueryNode* BTMoveNode::MakePathQuery(const Vec3& point) {
  WaypointQueryNode* q = nullptr;
  BTDefNode* settings = instance->FindEnclosingQuerySettings(this);
  if (settings && settings->IsA(kQueryScopeKind)) {
    const auto* scope = static_cast<BTWaypointQueryScopeDef*>(settings);
    // A negative queryType means the scope names no query; the default path query is then made
    // further down.
    q = scope->queryType >= 0 ? instance->CreateWaypointQuery(uint32_t(scope->queryType)) : nullptr;
    // The scope's query must be a path to a point to take the endpoints.
    if (q && !q->IsA(kPathQueryType)) {
      instance->DestroyWaypointQuery(q);
      q = nullptr;
    }
    // The scope's settings, resolved for this node.
    if (q) WaypointQueryNode_Configure(q, this, scope->definition);
  }
  if (!q) q = instance->CreateWaypointQuery(kPathQueryType);
  if (!q) return nullptr;
  if (!q->IsA(kPathQueryType)) {
    instance->DestroyWaypointQuery(q);
    return nullptr;
  }
  // Runs after the scope's own settings, so the instance's filter and target region are the ones
  // that count for the search.
  BTMoveNode_ConfigureQuery(instance, q);
  auto* search = static_cast<PathToPointQuery*>(q);
  search->result = &rawPath;
  PathToPointQuery_SetEndpoints(search, instance->GetActorPosition(0), point);
  return q;
}

WaypointQueryNode* BTMoveNode::MakeAwayQuery(const Vec3& centre, float radius) {
  WaypointQueryNode* q = instance->CreateWaypointQuery(kAwayQueryType);
  if (!q) return nullptr;
  if (!q->IsA(kAwayQueryType)) {
    instance->DestroyWaypointQuery(q);
    return nullptr;
  }
  BTMoveNode_ConfigureQuery(instance, q);
  auto* away = static_cast<LeaveRadiusModifiedQuery*>(q);
  away->result = &rawPath;
  away->startPosition = instance->GetActorPosition(0);
  // Needs the filter that BTMoveNode_ConfigureQuery has just installed; looked up earlier, the
  // start waypoint could be one the search itself may not use.
  away->startWaypoint = Waypoint_FindNearest(away->startPosition, q->filter);
  away->centre = centre;
  away->radius = radius;
  // Must be kept in step with radius: a radius of 3 goes with 9 here.
  away->radiusSq = radius * radius;
  return q;
}

// Makes the task that refines path in place. Null is allowed and means that the raw path is walked
// as it is. Away plans pass false and so ignore an enclosing scope's refinementType. A scope's
// task of the wrong type is destroyed and replaced by the default one.
WaypointQueryNode* BTMoveNode::MakeRefineTask(bool useSettings) {
  WaypointQueryNode* t = nullptr;
  BTDefNode* settings = useSettings ? instance->FindEnclosingQuerySettings(this) : nullptr;
  if (settings && settings->IsA(kQueryScopeKind)) {
    t = instance->CreateWaypointQuery(static_cast<BTWaypointQueryScopeDef*>(settings)->refinementType);
    if (t && !t->IsA(kCornerTaskType)) {
      instance->DestroyWaypointQuery(t);
      t = nullptr;
    }
  }
  if (!t) t = instance->CreateWaypointQuery(kCornerTaskType);
  if (!t) return nullptr;
  if (!t->IsA(kCornerTaskType)) {
    instance->DestroyWaypointQuery(t);
    return nullptr;
  }
  BTMoveNode_ConfigureQuery(instance, t);
  // The task gets the address of the node's list, not its contents, so rawPath must be copied into
  // path before the task runs.
  static_cast<PathCornerTask*>(t)->path = &path;
  return t;
}

namespace {

// The synchronous end of a plan: the search run at once, then the
// refinement of a copy (a failed refinement keeps the raw path).
bool RunPlan(BTMoveNode* node, WaypointQueryNode* query, WaypointQueryNode* task, bool owned) {
  BTInstance* instance = node->instance;
  const uint32_t end = WaypointQueryNode_Run(query);
  // Read before the query may be destroyed; IsPathBlocked later compares it with the current
  // change stamp.
  const uint32_t stamp = query->stamp;
  if (owned) instance->DestroyWaypointQuery(query);
  if (end != kQueryDone) {
    // An owned task is released here because it will not run; lent ones stay with the caller in
    // either outcome.
    if (owned && task) instance->DestroyWaypointQuery(task);
    return false;
  }
  Polyline_CopyList(&node->path, &node->rawPath);
  if (task) {
    // The refinement works directly on path and may have changed it before failing, hence the
    // second copy from rawPath.
    if (WaypointQueryNode_Run(task) != kQueryDone) Polyline_CopyList(&node->path, &node->rawPath);
    if (owned) instance->DestroyWaypointQuery(task);
  }
  // The move state stays idle throughout, so StartMoving can follow at once.
  node->cursor = node->path.head;
  node->pathStamp = stamp;
  node->OnPathReady();
  return true;
}

}  // namespace

bool BTMoveNode::PlanPathTo(const Vec3& point) {
  if (!PrepareRequest()) return false;
  WaypointQueryNode* q = MakePathQuery(point);
  if (!q) return false;
  return RunPlan(this, q, MakeRefineTask(true), true);
}

bool BTMoveNode::PlanPathAway(const Vec3& centre, float radius) {
  if (!PrepareRequest()) return false;
  WaypointQueryNode* q = MakeAwayQuery(centre, radius);
  if (!q) return false;
  return RunPlan(this, q, MakeRefineTask(false), true);
}

bool BTMoveNode::PlanPathByQuery(WaypointQueryNode* query, WaypointQueryNode* task) {
  // Checked before PrepareRequest, so an unsuitable query is refused without losing the current
  // path. The IsA tests also guard the casts below.
  if (!query || !query->IsA(1) || (task && !task->IsA(kCornerTaskType))) return false;
  if (!PrepareRequest()) return false;
  static_cast<WaypointSearch*>(query)->result = &rawPath;
  if (task) static_cast<PathCornerTask*>(task)->path = &path;
  return RunPlan(this, query, task, false);
}

uint32_t BTMoveNode::RequestPathTo(const Vec3& point) {
  // PrepareRequest refuses only while a lent query runs, so the caller sees kQueryRunning here,
  // for that earlier request and not for this one.
  if (!PrepareRequest()) return status;
  pathQuery = MakePathQuery(point);
  refineTask = pathQuery ? MakeRefineTask(true) : nullptr;
  // Must be set before SetMoveState: a query that ends at once is destroyed inside that call, and
  // this flag decides whether the node may do so.
  moveFlags |= kBTMoveOwnsQueries;
  SetMoveState(kBTMoveStateQuery);
  // The request may already be over. If the runner finishes both search and refinement at once,
  // the node is back in idle with cursor set by the time this is read.
  return GetRequestState();
}

uint32_t BTMoveNode::RequestPathAway(const Vec3& centre, float radius) {
  if (!PrepareRequest()) return status;
  pathQuery = MakeAwayQuery(centre, radius);
  refineTask = pathQuery ? MakeRefineTask(false) : nullptr;
  moveFlags |= kBTMoveOwnsQueries;
  SetMoveState(kBTMoveStateQuery);
  return GetRequestState();
}

uint32_t BTMoveNode::RequestPathByQuery(WaypointQueryNode* query, WaypointQueryNode* task) {
  if (!PrepareRequest()) return status;
  // An unsuitable query or task leaves pathQuery null, as PrepareRequest left it, and SetMoveState
  // then turns the request into kQueryFailed.
  if (query && query->IsA(1) && !(task && !task->IsA(kCornerTaskType))) {
    static_cast<WaypointSearch*>(query)->result = &rawPath;
    if (task) static_cast<PathCornerTask*>(task)->path = &path;
    pathQuery = query;
    refineTask = task;
  }
  // Lent queries: the caller must keep both alive until the request has ended or been cancelled,
  // and destroys them itself.
  moveFlags &= ~kBTMoveOwnsQueries;
  SetMoveState(kBTMoveStateQuery);
  return GetRequestState();
}

void BTMoveNode::CancelRequests() {
  // A running query has to leave the runner before it is destroyed or goes back to its owner.
  // moveState tells which of the two can be scheduled, so it must still hold the old state when
  // this method is called.
  if (moveState == kBTMoveStateQuery && pathQuery && pathQuery->state == kQueryRunning)
    TimeSliceRunner_RemoveQuery(TaskList_Find(pathQuery));
  if (moveState == kBTMoveStateRefine && refineTask && refineTask->state == kQueryRunning)
    TimeSliceRunner_RemoveTask(TaskList2_Find(refineTask));
  if (moveFlags & kBTMoveOwnsQueries) {
    if (pathQuery) instance->DestroyWaypointQuery(pathQuery);
    if (refineTask) instance->DestroyWaypointQuery(refineTask);
  }
  // With nothing pending the status reads as done, which also lets the next PrepareRequest
  // through.
  status = kQueryDone;
  pathQuery = nullptr;
  refineTask = nullptr;
}

bool BTMoveNode::StartMoving() {
  // A pending query or refinement refuses the start. True says that the moving state was entered,
  // not that the actor moves: ChooseBehaviour may have stopped the node again through StopWith.
  if (moveState != kBTMoveStateIdle) return false;
  SetMoveState(kBTMoveStateMoving);
  return true;
}

bool BTMoveNode::StopMoving() {
  if (moveState == kBTMoveStateMoving) SetMoveState(kBTMoveStateIdle);
  return true;
}

// Runs the exit work of the old state, stores the new one, then does its entry work, which may
// call this method again. If the runner answers kQueryDone at once, one call goes query, refine,
// idle: the query is destroyed, rawPath copied, the task run, and cursor set on leaving refine.
// The ownership flag is read at the top because the exit work clears it.
void BTMoveNode::SetMoveState(uint32_t next) {
  const bool owned = (moveFlags & kBTMoveOwnsQueries) != 0;
  switch (moveState) {
    case kBTMoveStateQuery:
      if (owned && pathQuery) instance->DestroyWaypointQuery(pathQuery);
      pathQuery = nullptr;
      // Going on to refine keeps the task and the ownership flag, which are still needed there.
      // Going idle means that the search failed or was dropped, so the task is released too.
      if (next == kBTMoveStateIdle) {
        if (owned && refineTask) instance->DestroyWaypointQuery(refineTask);
        refineTask = nullptr;
        moveFlags &= ~kBTMoveOwnsQueries;
      }
      break;
    case kBTMoveStateRefine:
      if (owned && refineTask) instance->DestroyWaypointQuery(refineTask);
      refineTask = nullptr;
      // Set on leaving refine rather than on entering, since the refinement may replace the nodes
      // of path.
      cursor = path.head;
      moveFlags &= ~kBTMoveOwnsQueries;
      OnPathReady();
      break;
    case kBTMoveStateMoving:
      if (currentBehaviour) currentBehaviour->End(next);
      currentBehaviour = nullptr;
      // The actor would otherwise keep its last velocity after the walk. kBTMoveKeepVelocity
      // leaves it running for whatever takes over.
      if (!(moveFlags & kBTMoveKeepVelocity)) instance->SetActorVelocity(Vec3{0.0f, 0.0f, 0.0f}, kMovePriority);
      // Pairs with PushActorMode on entering the moving state; each way out through SetMoveState
      // passes here once.
      instance->PopActorMode();
      break;
    default:
      break;
  }
  // Stored before the entry work, because nested calls below must see the new state and run its
  // exit work, not that of the old one.
  moveState = next;
  if (next == kBTMoveStateQuery) {
    if (!pathQuery) {
      status = kQueryFailed;
      SetMoveState(kBTMoveStateIdle);
      return;
    }
    status = TimeSliceRunner_AddQuery(pathQuery);
    // Taken while the query still exists; the change to refine may destroy it.
    pathStamp = pathQuery->stamp;
    if (status == kQueryDone) SetMoveState(kBTMoveStateRefine);
    else if (status == kQueryFailed) SetMoveState(kBTMoveStateIdle);
  } else if (next == kBTMoveStateRefine) {
    Polyline_CopyList(&path, &rawPath);
    if (refineTask) {
      status = TimeSliceRunner_AddTask(refineTask);
      // Stays in refine; Update polls the task from here on.
      if (status == kQueryRunning) return;
      if (status == kQueryFailed) Polyline_CopyList(&path, &rawPath);
      status = kQueryDone;
    }
    SetMoveState(kBTMoveStateIdle);
  } else if (next == kBTMoveStateMoving) {
    instance->PushActorMode(1);
    ChooseBehaviour();
  }
}

void BTMoveNode::ChooseBehaviour() {
  currentBehaviour = FirstApplicable();
  if (currentBehaviour) {
    currentBehaviour->Begin();
    // A behaviour that refuses in Begin is dropped without End. No other one is tried: the walk
    // stops as failed.
    if (currentBehaviour->behaviourFlags & kMoveBehaviourCannotStart) currentBehaviour = nullptr;
  }
  if (!currentBehaviour) StopWith(true);
}

// Ends the walk with a result. The change to idle ends the current behaviour and stops the actor.
void BTMoveNode::StopWith(bool failed) {
  Finish(failed);
  SetMoveState(kBTMoveStateIdle);
}

// Tests the actor against the last node, using the instance's region with this node's own
// arrivalRadius in a local copy. The arrived flag sticks: moving out of the region again does not
// clear it, a new request or Stop does.
float BTMoveNode::CheckArrival() {
  if (!path.tail) return 0.0f;
  NavTargetRegion region = *instance->GetNavTargetRegion();
  region.radius = arrivalRadius;
  if (!NavTargetRegion_Contains(instance->GetActorPosition(0), path.tail->position, region)) return 0.0f;
  moveFlags |= kBTMoveArrived;
  return 1.0f;
}

bool BTMoveNode::IsPathBlocked() {
  // An equal stamp means no navigation change since the search, which spares the scan on most
  // updates. After a change the links are scanned on each update, as pathStamp stays the same.
  if (NavChangeStamp_Get() == pathStamp) return false;
  // Looks at rawPath, whose neighbours are the search's own steps, and not at the refined copy. A
  // pair with no link in the table does not count as blocked.
  for (const PolylineNode* n = rawPath.head; n && n->next; n = n->next) {
    if (n->linkSlot == kPolylineNoLinkSlot) continue;
    const WaypointLink* link = WaypointTable_FindLink(n->waypoint, n->next->waypoint);
    if (link && (link->flags & kWaypointLinkBlocked)) return true;
  }
  return false;
}

void BTMoveNode::Update(float dt) {
  switch (moveState) {
    case kBTMoveStateQuery:
      if (!pathQuery) {
        status = kQueryFailed;
        SetMoveState(kBTMoveStateIdle);
        return;
      }
      status = pathQuery->state;
      if (status == kQueryDone) {
        // Read again on completion and before the change of state, which destroys an owned query.
        pathStamp = pathQuery->stamp;
        SetMoveState(kBTMoveStateRefine);
      } else if (status == kQueryFailed) {
        SetMoveState(kBTMoveStateIdle);
      }
      return;
    case kBTMoveStateRefine:
      if (refineTask) {
        status = refineTask->state;
        if (status == kQueryRunning) return;
        // A failed refinement walks the raw path.
        if (status == kQueryFailed) Polyline_CopyList(&path, &rawPath);
        status = kQueryDone;
      }
      SetMoveState(kBTMoveStateIdle);
      return;
    case kBTMoveStateMoving:
      UpdateMoving(dt);
      return;
    default:
      return;
  }
}

// One step of the walk: end it on an empty or blocked path, update the behaviour, test for
// arrival, then choose the behaviour for the next step. Arrival ends the walk only once the
// current behaviour can be interrupted, so a handover in progress can hold it open.
void BTMoveNode::UpdateMoving(float dt) {
  if (!cursor || !path.head) {
    // Nothing left to walk counts as success, not as failure.
    StopWith(false);
    return;
  }
  if (IsPathBlocked()) {
    StopWith(true);
    return;
  }
  if (currentBehaviour) {
    currentBehaviour->Update(dt);
    const uint8_t f = currentBehaviour->behaviourFlags;
    if (f & (kMoveBehaviourFailed | kMoveBehaviourCannotStart)) {
      StopWith(true);
      return;
    }
    if (f & kMoveBehaviourFinished) {
      // Ended and cleared here so that the choice below starts afresh and can begin the same
      // behaviour again.
      currentBehaviour->End(f >> 1);
      currentBehaviour = nullptr;
    }
  }
  CheckArrival();
  const bool arrived = (moveFlags & kBTMoveArrived) != 0;
  if (!arrived || (currentBehaviour && !currentBehaviour->CanInterrupt())) {
    if (!currentBehaviour || currentBehaviour->CanInterrupt()) {
      moveFlags &= ~kBTMoveCursorMoved;
      MoveBehaviour* next = FirstApplicable();
      // Begin runs only on a change; a behaviour that remains the first applicable one goes on
      // without losing its state.
      if (next != currentBehaviour) {
        if (currentBehaviour) currentBehaviour->End(0);
        currentBehaviour = next;
        if (next) {
          next->Begin();
          if (next->behaviourFlags & kMoveBehaviourCannotStart) {
            StopWith(true);
            return;
          }
        }
      }
    }
    if (currentBehaviour) return;
    // Neither arrived nor any behaviour applicable: the path cannot be walked from here.
    StopWith(true);
    return;
  }
  StopWith(false);
}

void BTMoveNode::Stop() {
  CancelRequests();
  StopMoving();
  flags &= ~(kBTNodeDone | kBTNodeFailed);
  // Covers the query and refine states, which StopMoving leaves alone. Leaving refine points
  // cursor at path.head, so the lists are cleared, and cursor reset, after this.
  SetMoveState(kBTMoveStateIdle);
  PolylineList_Clear(&rawPath);
  PolylineList_Clear(&path);
  BTNode::Stop();
  cursor = nullptr;
  moveState = kBTMoveStateIdle;
  moveFlags = 0;
}

// The current behaviour is not saved. It is chosen again from the restored path and cursor, so
// Load must have run first.
void BTMoveNode::PostLoad() {
  if (moveState == kBTMoveStateMoving) {
    currentBehaviour = FirstApplicable();
    if (currentBehaviour) {
      currentBehaviour->Begin();
      if (currentBehaviour->behaviourFlags & kMoveBehaviourCannotStart) currentBehaviour = nullptr;
    }
    if (!currentBehaviour) StopWith(true);
  }
}

bool BTMoveNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  // A later form cannot be read past: refused rather than misread.
  if (version > kStateVersion) return false;
  if (!BTNode_LoadBase(this, reader)) return false;
  if (version == kStateVersion) {
    // Everything is read and checked in locals before the swap, so a short or bad record does not
    // leave the node with half a path.
    PolylineList raw, walked;
    if (!ReadList(&in, &raw) || !ReadList(&in, &walked)) return false;
    const uint32_t cursorIndex = in.U32();
    const uint32_t state = in.U32();
    const uint32_t f = in.U32();
    const float radius = in.F32();
    const uint32_t stamp = in.U32();
    if (!in.ok || state > kBTMoveStateMoving) return false;
    // 0xFFFFFFFF stands for no cursor. In a path of 5 nodes, indices 0 to 4 are valid and 2 gives
    // the third node; the check keeps the walk along next below from running off the list.
    if (cursorIndex != 0xFFFFFFFFu && cursorIndex >= walked.count) return false;
    // Must come before moveState is overwritten, since it uses the old state to find a running
    // query.
    CancelRequests();
    SwapLists(&rawPath, &raw);
    SwapLists(&path, &walked);
    cursor = nullptr;
    if (cursorIndex != 0xFFFFFFFFu) {
      cursor = path.head;
      for (uint32_t i = 0; i < cursorIndex; ++i) cursor = cursor->next;
    }
    moveState = state;
    moveFlags = f;
    arrivalRadius = radius;
    pathStamp = stamp;
  }
  // Pending queries are not saved.
  if (moveState == kBTMoveStateQuery || moveState == kBTMoveStateRefine) moveState = kBTMoveStateIdle;
  // The restored node holds no queries, so a saved ownership flag would no longer be true.
  moveFlags &= ~(kBTMoveOwnsQueries | kBTMoveCursorMoved);
  return true;
}

void BTMoveNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kStateVersion);
  BTNode_SaveBase(this, w);
  WriteList(w, rawPath);
  WriteList(w, path);
  // The cursor is a pointer and is saved as its position in path; the initial value remains when
  // it is null.
  uint32_t index = 0xFFFFFFFFu, i = 0;
  for (const PolylineNode* n = path.head; n; n = n->next, ++i)
    if (n == cursor) index = i;
  ChunkWriter_WriteU32(w, index);
  ChunkWriter_WriteU32(w, moveState);
  ChunkWriter_WriteU32(w, moveFlags);
  ChunkWriter_WriteF32(w, arrivalRadius);
  ChunkWriter_WriteU32(w, pathStamp);
}

// ---- path following -----------------------------------------------------------------------

bool PathFollowBehaviour::IsLinkUsable(const WaypointLink* link) {
  // A pair without a link in the table is walkable. GS2 links are refused so that the handover
  // behaviour gets them.
  return !link || (link->flags & (kWaypointLinkBlocked | kGS2Link)) == 0;
}

bool PathFollowBehaviour::IsWaypointUsable(const PolylineNode* node) {
  // Points off a waypoint's centre are not subject to its flags.
  if (!(node->flags & kPolylineOnCentre)) return true;
  const Waypoint* w = WaypointAt(node->waypoint);
  // 0x38 includes 0x20, the GS2 waypoint bit, so plain path following does not steer across those
  // waypoints either.
  return !w || (w->flags & kHeldWaypoints) == 0;
}

// Moves the owner's cursor to the closest point on the path and stores that point in pathPosition,
// which CheckStuck measures from. It therefore runs first in both Begin and Update.
void PathFollowBehaviour::AdvanceCursor() {
  PolylineNode* c = owner->cursor;
  bool atEnd = false;
  Polyline_FindClosestPoint(&c, owner->instance->GetActorPosition(0), 0.0f, &pathPosition, &atEnd, nullptr);
  if (c && c != owner->cursor) {
    owner->cursor = c;
    owner->moveFlags |= kBTMoveCursorMoved;
  }
}

void PathFollowBehaviour::Begin() {
  MoveBehaviour::Begin();
  if (!owner->cursor) return;
  stuckTime = 0.0f;
  // Larger than any real path, so the first progress check records the true length and the first
  // look-ahead point is accepted.
  bestRemaining = 1e30f;
  pathPosition = lookAheadPoint = moveDirection = Vec3{0.0f, 0.0f, 0.0f};
  AdvanceCursor();
  ComputeLookAhead();
  ComputeSteering();
  ApplyMotion();
}

void PathFollowBehaviour::Update(float dt) {
  if (!owner->cursor) return;
  AdvanceCursor();
  CheckProgress(dt);
  // Stops before steering; the owner sees the flag right after this call and ends the walk.
  if (behaviourFlags & kMoveBehaviourFailed) return;
  ComputeLookAhead();
  ComputeSteering();
  ApplyMotion();
}

float PathFollowBehaviour::CheckStuck(float dt) {
  const float remaining = Polyline_RemainingLength(owner->cursor, pathPosition);
  Vec3 v{0.0f, 0.0f, 0.0f};
  const float speed = owner->instance->GetAnimatedVelocity(&v) ? Vec3_Length(v) : kUnanimatedSpeed;
  if (bestRemaining <= remaining + 0.01f && speed >= kStuckMinSpeed) {
    stuckTime += dt;
    if (stuckTime > kStuckSeconds) behaviourFlags |= kMoveBehaviourFailed;
  } else {
    bestRemaining = remaining;
    stuckTime = 0.0f;
  }
  return remaining + 0.01f;
}

// Checks each segment from the cursor up to the node, both ends and the link between. A node equal
// to the cursor has no segment to check and is clear.
bool PathFollowBehaviour::IsPathClearTo(const PolylineNode* node) {
  for (const PolylineNode* a = owner->cursor; a && a != node && a->next; a = a->next) {
    if (!IsWaypointUsable(a) || !IsWaypointUsable(a->next)) return false;
    if (!IsLinkUsable(WaypointTable_FindLink(a->waypoint, a->next->waypoint))) return false;
  }
  return true;
}

void PathFollowBehaviour::ComputeLookAhead() {
  BTInstance* instance = owner->instance;
  const Vec3 position = instance->GetActorPosition(0);
  // A copy, so looking ahead does not move the owner's cursor.
  PolylineNode* c = owner->cursor;
  PolylineNode* found = nullptr;
  Vec3 point{0.0f, 0.0f, 0.0f};
  bool atEnd = false;
  Polyline_FindClosestPointFacing(&c, position, instance->GetActorOrientation(), instance->GetSettleTime(), &point,
                                  &atEnd, &found);
  const PolylineNode* node = found ? found : c;
  // A point with more path left than the best so far would lead backwards. The previous look-ahead
  // point is then kept, and using the cursor as node makes the check below pass.
  if (Polyline_RemainingLength(node, point) > bestRemaining) node = owner->cursor;
  else lookAheadPoint = point;
  // The straight way ahead crosses something unusable, so steer for the next node only. At the
  // last node the target is the actor's own position, which gives a zero direction.
  if (!IsPathClearTo(node)) lookAheadPoint = owner->cursor->next ? owner->cursor->next->position : position;
}

float PathFollowBehaviour::ComputeDirection() {
  Vec3 d = Vec3_Sub(lookAheadPoint, owner->instance->GetActorPosition(0));
  const float length = Vec3_Normalize(&d);
  moveDirection = d;
  return length;
}

void PathFollowBehaviour::ApplyMovement() {
  BTInstance* instance = owner->instance;
  instance->SetActorVelocity(moveDirection, kMovePriority);
  // A zero direction has been applied as velocity, which halts the actor, but cannot define a
  // facing; the orientation stays as it was.
  if (Vec3_Length(moveDirection) <= 1e-5f) return;
  const Vec3 up = Vec3_Scale(Matrix3_Column(instance->GetActorOrientation(), 1), -1.0f);
  // Removing the part along the movement keeps up at right angles to the facing set next, also on
  // slopes.
  instance->SetActorUp(Vec3_PerpendicularComponent(up, moveDirection), kMovePriority);
  instance->SetActorFacing(moveDirection, kMovePriority);
}

// ---- the GS2 handover -----------------------------------------------------------------------

bool GS2HandoverBehaviour::IsLinkUsable(const WaypointLink* link) { return link && (link->flags & kGS2Link); }

bool GS2HandoverBehaviour::IsWaypointUsable(const PolylineNode* node) {
  if (!(node->flags & kPolylineOnCentre)) return false;
  const Waypoint* w = WaypointAt(node->waypoint);
  return w && (w->flags & kGS2Waypoint);
}

// Looks from the cursor to the closest path node, that one included, for a GS2 waypoint whose link
// to the next node is a GS2 link and which is bound to an existing GS2 node. The first such id is
// left in gs2Node for Begin, so Begin relies on this having run just before.
bool GS2HandoverBehaviour::IsApplicable() {
  gs2Node = kEntityGuidNone;
  if (!owner->cursor) return false;
  PolylineNode* closest = owner->cursor;
  Vec3 point{0.0f, 0.0f, 0.0f};
  bool atEnd = false;
  Polyline_FindClosestPoint(&closest, owner->instance->GetActorPosition(0), 0.0f, &point, &atEnd, nullptr);
  for (const PolylineNode* n = owner->cursor; n; n = n->next) {
    if (IsWaypointUsable(n) && n->next && IsLinkUsable(WaypointTable_FindLink(n->waypoint, n->next->waypoint))) {
      const uint32_t* ids = nullptr;
      uint32_t count = 0;
      if (WaypointNodeBindings_Find(n->waypoint, &ids, &count)) {
        for (uint32_t i = 0; i < count; ++i) {
          if (EngineEntityService_Get()->GS2Node_FindById(ids[i])) {
            gs2Node = ids[i];
            return true;
          }
        }
      }
    }
    // Tested after the node itself, so GS2 nodes further along do not start a handover before the
    // actor gets there.
    if (n == closest) break;
  }
  return false;
}

void GS2HandoverBehaviour::Begin() {
  MoveBehaviour::Begin();
  // A walker child already present is kept and gets no second start message.
  if (gs2Node == kEntityGuidNone || BTNode_FindChild(owner, kWalkerType, false)) return;
  BTNode* walker = BTNode_AddChild(owner, kWalkerType);
  if (!walker) return;
  uint8_t payload[5] = {0, 0, 0, 0, 0};
  // The id goes in low byte first: 0x01020304 becomes 04 03 02 01. The fifth byte stays 0, so the
  // walker goes to the node without snapping.
  for (uint32_t i = 0; i < 4; ++i) payload[i] = uint8_t(gs2Node >> (8 * i));
  if (NetMessage* m = NetMessage_Alloc(kWalkerStartMessage, sizeof payload, 0, payload)) {
    BTNode_BroadcastMessage(walker, m);
    NetMessage_Free(m);
  }
}

// Mirrors the walker child's state into the behaviour flags. A failed walker sets
// kMoveBehaviourCannotStart, which UpdateMoving treats as failure of the walk. A missing walker
// counts as finished.
void GS2HandoverBehaviour::Update(float /*dt*/) {
  if (BTNode* walker = BTNode_FindChild(owner, kWalkerType, false)) {
    const bool done = (walker->flags & kBTNodeDone) != 0;
    behaviourFlags = uint8_t((behaviourFlags & ~(kMoveBehaviourFinished | kMoveBehaviourCannotStart)) |
                             (done ? kMoveBehaviourFinished : 0) |
                             ((walker->flags & kBTNodeFailed) ? kMoveBehaviourCannotStart : 0));
    if (!done) return;
  } else {
    behaviourFlags |= kMoveBehaviourFinished;
  }
  owner->moveFlags |= kBTMoveCursorMoved;
  // Steps past the segment the walker has covered; otherwise the next choice could find the same
  // GS2 link and hand over again.
  if (owner->cursor && owner->cursor->next) owner->cursor = owner->cursor->next;
}

// Removing the walker here, whether it finished or was cut short, also lets the next Begin add a
// new one.
void GS2HandoverBehaviour::End(uint32_t /*code*/) { BTNode_RemoveChild(owner, kWalkerType); }

// ---- the factory's class ----------------------------------------------------------------------

BTDefaultMoveNode::BTDefaultMoveNode(BTInstance* instance, uint32_t type) : BTMoveNode(instance, type) {
  // Added first so that it wins over path following wherever a GS2 link begins; path following
  // covers the rest.
  AddBehaviour(&handover);
  AddBehaviour(&follow);
}

void BTMoveNode_Register() {
  BTNodeFactory_Register(kBTMoveNodeType, sizeof(BTDefaultMoveNode), &ConstructMoveNode);
}

// Until this has run, the moving leaves cannot reach a move node through the installed commands.
void BTMoveNode_InstallCommands() { BTMoveCommands_Install(&g_moveNodeCommands); }
BTMoveCommands* BTMoveNode_Commands() { return &g_moveNodeCommands; }
