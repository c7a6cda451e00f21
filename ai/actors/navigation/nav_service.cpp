/*
 * Owns the single navigation service and ties it to the engine's init, update, level unload and
 * shutdown. A query is built in place in a block of the service's pool by NavService_NewQuery and
 * must go back through NavService_DestroyQuery. The "NAV1" readers check a list's version and
 * count, then make, read and delete its records one by one. A game can supply its own service
 * through a factory, which has to be set before the init step runs. NavService_ClearData empties
 * the level's data but keeps the service, so it serves start-up, level changes and shutdown alike.
 */
#include "ai/actors/navigation/nav_service.h"

#include <new>

#include "ai/actors/navigation/path_refine.h"
#include "ai/actors/navigation/polyline_list.h"
#include "ai/actors/navigation/time_slice_runner.h"
#include "ai/actors/navigation/waypoint_graph.h"
#include "ai/actors/navigation/waypoint_node_bindings.h"
#include "ai/actors/navigation/waypoint_query_def.h"
#include "ai/actors/navigation/waypoint_query_node.h"
#include "app/engine.h"
#include "foundation/containers/list.h"
#include "foundation/memory/block_pool.h"
#include "foundation/navigation/waypoint_tree.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/tasks/search_context.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/text/log_hook.h"

namespace {

NavService* g_service = nullptr;
NavServiceCreateFn g_gameFactory = nullptr;
// Kept outside the service because it can outlive it: when paths still hold nodes at shutdown, the
// pool stays and the next start-up uses it again.
BlockPool* g_pathNodePool = nullptr;

// Five entries with no null at the end, so a reader of LinkFlagNames has to know the count.
const char* const kLinkFlagNames[] = {"Blocked", "Fall", "Lane", "GS2", "Blank"};

bool NavReadU32(ChunkReader* r, uint32_t* v) { return ChunkReader_ReadChecked(r, v, 4); }
bool NavReadF32(ChunkReader* r, float* v) { return ChunkReader_ReadChecked(r, v, 4); }
bool NavReadVec3(ChunkReader* r, Vec3* v) { return ChunkReader_ReadChecked(r, v, 12); }
// Reads one byte, where a nonzero value is true; on a failed read `v` is left alone.
bool NavReadBool(ChunkReader* r, bool* v) {
  uint8_t b = 0;
  if (!ChunkReader_ReadChecked(r, &b, 1)) return false;
  *v = b != 0;
  return true;
}
bool NavReadVersion(ChunkReader* r, uint32_t highest, uint32_t* version, const char* kind) {
  if (!NavReadU32(r, version)) return false;
  if (*version <= highest) return true;
  Log_Printf("NAV1: %s record version %u is not read\n", kind, *version);
  return false;
}
void NavWriteVec3(ChunkWriter* w, const Vec3& v) {
  ChunkWriter_WriteF32(w, v.x);
  ChunkWriter_WriteF32(w, v.y);
  ChunkWriter_WriteF32(w, v.z);
}
// The single writes go unchecked; a record's Write asks for the writer's state once, after the
// last of them.
bool NavWritten(ChunkWriter* w) { return w->state != kChunkFailed; }

// One list: u32 count, then that many records made, read and destroyed.
// The count is bounded by the bytes left at the smallest record size.
bool NavReadList(ChunkReader* r, NavRecord* (NavService::*make)(), uint32_t minBytes, const char* kind) {
  uint32_t count = 0;
  if (!NavReadU32(r, &count)) return false;
  // Refuses a damaged count before a record is made. With 100 bytes left and 40 per marker, 2 fit,
  // so a count of 3 fails. Dividing the bytes also avoids the overflow that multiplying the count
  // could cause.
  if (count > ChunkReader_BytesAvailable(r) / minBytes) {
    Log_Printf("NAV1: %u %s records cannot fit the %llu bytes left\n", count, kind,
               static_cast<unsigned long long>(ChunkReader_BytesAvailable(r)));
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    // g_service is used without a test, so callers check it first. The record is deleted right
    // after its Read, so data needed later must be taken during that call.
    NavRecord* record = (g_service->*make)();
    if (!record) return false;
    const bool ok = record->Read(r);
    g_service->DeleteRecord(record);
    if (!ok) return false;
  }
  return true;
}

// Builds the query in memory the caller supplies. It must not be deleted in the ordinary way:
// NavService_DestroyQuery runs the destructor and returns the block.
template <class T>
WaypointQueryNode* NavMakeQuery(void* memory) {
  static_assert(sizeof(T) <= 168, "a query must fit its pool block");
  return new (memory) T();
}

// A path still holding nodes would give them back to a pool that is gone
// (or to the heap): the pool then stays, as the allocator, until exit.
void NavFreePathNodePool() {
  if (!g_pathNodePool) return;
  if (BlockPool_ChunkCount(g_pathNodePool) > 0) {
    Log_Printf("navigation: paths still hold nodes at shutdown; their pool stays\n");
    return;
  }
  // The list lets go of the pool before it is deleted, so that a later path cannot take nodes from
  // freed memory.
  PolylineList_SetNodePool(nullptr);
  BlockPool_Delete(g_pathNodePool);
  g_pathNodePool = nullptr;
}

}  // namespace

// ---- records -------------------------------------------------------------------

bool NavMarkerRecord::Read(ChunkReader* r) {
  uint32_t version = 0;
  return NavReadVersion(r, 0, &version, "marker") && NavReadU32(r, &id) && NavReadVec3(r, &position) &&
         ChunkReader_ReadChecked(r, rotation, 16) && NavReadU32(r, &extra);
}

bool NavMarkerRecord::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, id);
  NavWriteVec3(w, position);
  for (float f : rotation) ChunkWriter_WriteF32(w, f);
  ChunkWriter_WriteU32(w, extra);
  return NavWritten(w);
}

bool NavVectorRecord::Read(ChunkReader* r) {
  uint32_t version = 0;
  return NavReadVersion(r, 0, &version, "vector") && NavReadU32(r, &id) && NavReadU32(r, &value) &&
         NavReadVec3(r, &point) && NavReadVec3(r, &direction);
}

bool NavVectorRecord::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, id);
  ChunkWriter_WriteU32(w, value);
  NavWriteVec3(w, point);
  NavWriteVec3(w, direction);
  return NavWritten(w);
}

bool NavSplineRecord::Read(ChunkReader* r) {
  uint32_t version = 0;
  return NavReadVersion(r, 0, &version, "spline") && NavReadU32(r, &id) && NavReadVec3(r, &position) &&
         Spline_Read(&spline, r);
}

bool NavSplineRecord::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, id);
  NavWriteVec3(w, position);
  return Spline_Write(&spline, w);
}

// Version 0 has no flagB and valueB, which then keep the values the record was made with. flagC
// comes last in both versions, so a record takes 14 bytes in version 0 and 19 in version 1.
bool NavOptionRecord::Read(ChunkReader* r) {
  uint32_t version = 0;
  if (!NavReadVersion(r, 1, &version, "option") || !NavReadU32(r, &id) || !NavReadBool(r, &flagA) ||
      !NavReadF32(r, &valueA))
    return false;
  if (version == 1 && (!NavReadBool(r, &flagB) || !NavReadF32(r, &valueB))) return false;
  return NavReadBool(r, &flagC);
}

bool NavOptionRecord::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, id);
  ChunkWriter_WriteU8(w, flagA ? 1 : 0);
  ChunkWriter_WriteF32(w, valueA);
  ChunkWriter_WriteU8(w, flagB ? 1 : 0);
  ChunkWriter_WriteF32(w, valueB);
  ChunkWriter_WriteU8(w, flagC ? 1 : 0);
  return NavWritten(w);
}

// ---- the service ------------------------------------------------------------------

NavService::~NavService() = default;

bool NavService::ReadQueryObjects(ChunkReader* r) { return NavService_ReadMarkerRecords(r); }
bool NavService::ReadQueryLists(ChunkReader* r) { return NavService_ReadOtherRecords(r); }
bool NavService::ReadWaypointGroups(ChunkReader* r) { return WaypointNodeBindings_Read(r); }
void NavService::RebuildWaypointTree() { NavService_RebuildTree(); }

// Moves the node bindings alone; the free function NavService_ReorderWaypoints reorders the
// waypoint table as well.
void NavService::ReorderWaypoints(const uint32_t* positions, uint32_t count) {
  WaypointNodeBindings_Reorder(positions, count);
}

WaypointQueryDef* NavService::CreateQueryDef(uint32_t type) { return WaypointQueryDef_Create(type); }
const char* const* NavService::LinkFlagNames() { return kLinkFlagNames; }
NavRecord* NavService::NewMarkerRecord() { return new (std::nothrow) NavMarkerRecord(); }
NavRecord* NavService::NewVectorRecord() { return new (std::nothrow) NavVectorRecord(); }
NavRecord* NavService::NewSplineRecord() { return new (std::nothrow) NavSplineRecord(); }
NavRecord* NavService::NewOptionRecord() { return new (std::nothrow) NavOptionRecord(); }
void NavService::DeleteRecord(NavRecord* record) { delete record; }

// A second call keeps the existing pool. QueryBlockSize has to cover the 168 bytes that
// NavMakeQuery allows a query.
bool NavService::CreateQueryPool() {
  if (!queryPool) queryPool = BlockPool_New(kNavServiceQueryBlocksPerChunk, QueryBlockSize());
  return queryPool != nullptr;
}

// All or nothing: one used block in one chunk keeps every chunk. The lock is held over both the
// check and the release, so that no block can be handed out between them.
void NavService::TrimQueryPool() {
  if (!queryPool) return;
  RecursiveLock_Lock(&queryPool->lock);
  bool idle = true;
  for (BlockPoolChunk* c = queryPool->first; c && idle; c = c->next) idle = c->used == 0;
  if (idle && queryPool->first) {
    BlockPool_FreeChunks(queryPool->first);
    queryPool->first = nullptr;
  }
  RecursiveLock_Unlock(&queryPool->lock);
}

// The change stamp advances before the queries run, and only if a waypoint changed. The dirty list
// is cleared last because the queries are given it.
void NavService::Update() {
  List* dirty = WaypointDirtyList_Get();
  if (List_First(dirty) != List_End(dirty)) NavChangeStamp_Advance();
  TimeSliceRunner_RunQueries(dirty);
  TimeSliceRunner_RunTasks();
  WaypointDirtyList_Clear();
}

void NavService::ReleaseQueryPool() {
  if (queryPool) BlockPool_Delete(queryPool);
  queryPool = nullptr;
  WaypointNodeBindings_Clear();
}

WaypointQueryNode* NavService::ConstructQuery(uint32_t type, void* memory) {
  return NavService_ConstructEngineQuery(type, memory);
}

// An unknown type gives null and leaves the memory untouched, so the caller still has to return
// the block. A new query type needs a case here and must fit the size limit.
WaypointQueryNode* NavService_ConstructEngineQuery(uint32_t type, void* memory) {
  if (!memory) return nullptr;
  switch (type) {
    case 10: return NavMakeQuery<PathToPointQuery>(memory);
    case 11: return NavMakeQuery<PathToPointModifiedQuery>(memory);
    case 12: return NavMakeQuery<PathToPointBandQuery>(memory);
    case 50: return NavMakeQuery<LeaveRadiusQuery>(memory);
    case 51: return NavMakeQuery<LeaveRadiusModifiedQuery>(memory);
    case 52: return NavMakeQuery<LeaveInDirectionQuery>(memory);
    case 53: return NavMakeQuery<LeaveRadiusTetheredQuery>(memory);
    case 100: return NavMakeQuery<FloodQuery>(memory);
    case 101: return NavMakeQuery<DirectedFloodQuery>(memory);
    case 102: return NavMakeQuery<DirectedFloodExitQuery>(memory);
    case kPathCornerTaskType: return NavMakeQuery<PathCornerTask>(memory);
    case kPathStraightenTaskType: return NavMakeQuery<PathStraightenTask>(memory);
    default: return nullptr;
  }
}

// ---- lifecycle -------------------------------------------------------------------

void NavService_SetGameFactory(NavServiceCreateFn create) { g_gameFactory = create; }
NavService* NavService_Get() { return g_service; }
// Null without a factory, or when the factory itself gives null; start-up then makes the engine's
// plain service.
NavService* NavService_CreateGame() { return g_gameFactory ? g_gameFactory() : nullptr; }

void NavService_Startup() {
  if (g_service) return;
  NavService* service = NavService_CreateGame();
  if (!service) service = new (std::nothrow) NavService();
  if (!service) {
    Log_Printf("navigation: no memory for the service\n");
    return;
  }
  // Set before the calls below because NavService_ClearData reaches the query pool through
  // g_service.
  g_service = service;
  NavSystem_Install(service);
  if (!service->CreateQueryPool()) Log_Printf("navigation: no memory for the query pool\n");
  NavService_ClearData();
  // Made after the clearing, which would otherwise free the new table's data.
  service->dirTable = new (std::nothrow) WaypointDirTable();
  if (!g_pathNodePool) g_pathNodePool = BlockPool_New(kNavPathNodesPerChunk, sizeof(PolylineNode));
  PolylineList_SetNodePool(g_pathNodePool);
}

void NavService_Shutdown() {
  NavFreePathNodePool();
  NavService* service = g_service;
  if (service) {
    // The pointer is set to null at once because NavService_ClearData, called next, would
    // otherwise use the deleted table.
    delete service->dirTable;  // frees its data
    service->dirTable = nullptr;
  }
  NavService_ClearData();
  if (!service) return;
  // The pool goes while the service still exists, since the service holds it; g_service is set to
  // null before the object is deleted.
  service->ReleaseQueryPool();
  NavSystem_Install(nullptr);
  g_service = nullptr;
  delete service;
}

// Works without a service too: the shared lists, tree and table are emptied in either case, and
// the parts held by the service are skipped. The query pool gives up its chunks only if no block
// is in use by then.
void NavService_ClearData() {
  WaypointNodeBindings_Clear();
  SearchContextList_Clear();
  if (g_service && g_service->dirTable) WaypointDirTable_Free(g_service->dirTable);
  WaypointTree_Release();
  WaypointDirtyList_Clear();
  WaypointTable_Release();
  NavChangeStamp_Reset();
  if (g_service) g_service->TrimQueryPool();
}

WaypointQueryDef* NavService_CreateQueryDef(uint32_t type) {
  return g_service ? g_service->CreateQueryDef(type) : WaypointQueryDef_Create(type);
}

// Without a service the engine's own types can still be built, in memory the caller provides.
WaypointQueryNode* NavService_ConstructQuery(uint32_t type, void* memory) {
  return g_service ? g_service->ConstructQuery(type, memory) : NavService_ConstructEngineQuery(type, memory);
}

// A free function, as the frame stage binds it; without a service it does nothing.
void NavService_UpdateForwarder() {
  if (g_service) g_service->Update();
}

WaypointQueryNode* NavService_NewQuery(uint32_t type) {
  if (!g_service || !g_service->queryPool) return nullptr;
  void* block = BlockPool_Alloc(g_service->queryPool);
  if (!block) return nullptr;
  WaypointQueryNode* q = g_service->ConstructQuery(type, block);
  // No query was built in the block, so it goes straight back to the pool; otherwise each unknown
  // type would lose one.
  if (!q) BlockPool_Free(g_service->queryPool, block);
  return q;
}

void NavService_DestroyQuery(WaypointQueryNode* query) {
  if (!query) return;
  // The query's first base lies at the start of its block.
  void* block = static_cast<WaypointQuery*>(query);
  // The block address is worked out above, while the object is still alive; after the destructor
  // the conversion would no longer be valid.
  query->~WaypointQueryNode();
  if (g_service && g_service->queryPool) BlockPool_Free(g_service->queryPool, block);
}

// ---- "NAV1" records -----------------------------------------------------------------

bool NavService_ReadMarkerRecords(ChunkReader* r) {
  uint32_t version = 0;
  if (!NavReadU32(r, &version)) return false;
  // Versions 0 and 1 are read alike: the number is not used after this test.
  if (version > 1) {
    Log_Printf("NAV1: marker record list version %u is not read\n", version);
    return false;
  }
  // A marker record: version, id, position, rotation, extra word.
  return g_service && NavReadList(r, &NavService::NewMarkerRecord, 40, "marker");
}

bool NavService_ReadOtherRecords(ChunkReader* r) {
  uint32_t version = 0;
  if (!NavReadU32(r, &version)) return false;
  // Version 0 ends here: no lists follow it, and nothing more is read.
  if (version == 0) return true;
  if (version != 1) {
    Log_Printf("NAV1: record list version %u is not read\n", version);
    return false;
  }
  // The smallest records: a vector (36 bytes), a spline with its id,
  // position and an empty curve (28), an option of version 0 (14).
  return g_service && NavReadList(r, &NavService::NewVectorRecord, 36, "vector") &&
         NavReadList(r, &NavService::NewSplineRecord, 28, "spline") &&
         NavReadList(r, &NavService::NewOptionRecord, 14, "option");
}

// An empty table leaves no tree at all.
void NavService_RebuildTree() {
  WaypointTree_Release();
  if (WaypointTable_Get()->count > 0) WaypointTree_Build();
}

bool NavService_ReorderWaypoints(const uint32_t* positions, uint32_t count) {
  WaypointDirTable* dir = g_service ? g_service->dirTable : nullptr;
  // The bindings move only once the table has accepted the order; if it refuses, they still match
  // the old positions.
  if (!positions || !WaypointTable_Reorder(positions, count, dir)) return false;
  WaypointNodeBindings_Reorder(positions, count);
  return true;
}

// ---- start-up ------------------------------------------------------------------------

namespace {
// The frame stages exist once the engine has started: the update is bound
// with the service.
void NavServiceInitStep() {
  NavService_Startup();
  StageList_SetFunctor(Engine_StageList(kStageListUpdate), kNavServiceUpdateStage,
                       FunctionFunctor(&NavService_UpdateForwarder));
}
}  // namespace

void NavService_Install() {
  // Unloading a level clears the data and leaves the service in place for the next one; only the
  // shutdown step deletes it.
  Engine_AddStep(kEnginePhaseInitSecond, 0, "TimeSlicedTasks_Init", &NavServiceInitStep);
  Engine_AddStep(kEnginePhaseShutdown, 0, "TimeSlicedTasks_Shutdown", &NavService_Shutdown);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "TimeSlicedTasks_Reset", &NavService_ClearData);
}
