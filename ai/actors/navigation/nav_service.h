// The navigation service: the one object through which the game makes
// waypoint queries, runs the per-frame navigation update, and hands over
// the level's navigation data. It answers the loader's "NAV1" calls (the
// marker and other record lists, the node bindings, the tree rebuild and
// the reorder after it), owns the query pool (168-byte blocks), the path
// node pool and the direction table, and clears all navigation data
// between levels.
//
//   NavService_Startup();                         // engine start-up
//   WaypointQueryNode* q = NavService_NewQuery(10);
//   ... NavService_DestroyQuery(q);
//   NavService_Shutdown();
#pragma once
#include <cstdint>

#include "foundation/navigation/waypoint_dir_table.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/spatial/spline.h"

struct BlockPool;
class WaypointQueryDef;
class WaypointQueryNode;

// The extra record kinds of "NAV1": read only to be skipped (nothing in the
// game uses them), each after its own u32 version.
class NavRecord {
 public:
  NavRecord() = default;
  virtual ~NavRecord() = default;
  NavRecord(const NavRecord&) = delete;
  NavRecord& operator=(const NavRecord&) = delete;
  // False for a version the record does not know or a short stream.
  virtual bool Read(ChunkReader* stream) = 0;
  virtual bool Write(ChunkWriter* stream) const = 0;
};

// Version 0: u32 id, position, rotation (x, y, z, w), u32 extra.
class NavMarkerRecord : public NavRecord {
 public:
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkWriter* stream) const override;
  uint32_t id = 0;
  Vec3 position{0.0f, 0.0f, 0.0f};
  float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  uint32_t extra = 0;
};

// Version 0: u32 id, u32 value, a point and a direction.
class NavVectorRecord : public NavRecord {
 public:
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkWriter* stream) const override;
  uint32_t id = 0;
  uint32_t value = 0;
  Vec3 point{0.0f, 0.0f, 0.0f};
  Vec3 direction{0.0f, -1.0f, 0.0f};
};

// Version 0: u32 id, position, then a spline record.
class NavSplineRecord : public NavRecord {
 public:
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkWriter* stream) const override;
  uint32_t id = 0;
  Vec3 position{0.0f, 0.0f, 0.0f};
  Spline spline;
};

// Version 1 (19 bytes): u32 id, bool A, f32 A, bool B, f32 B, bool C;
// version 0 (14 bytes) lacks B and its value.
class NavOptionRecord : public NavRecord {
 public:
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkWriter* stream) const override;
  uint32_t id = 0;
  bool flagA = false;
  float valueA = 2.0f;
  bool flagB = false;
  float valueB = 0.5f;
  bool flagC = true;
};

class NavService : public NavSystem {
 public:
  ~NavService() override;
  // The loader's calls.
  bool ReadQueryObjects(ChunkReader* reader) override;
  bool ReadQueryLists(ChunkReader* reader) override;
  bool ReadWaypointGroups(ChunkReader* reader) override;
  void RebuildWaypointTree() override;
  // The table and the direction table moved already: the bindings follow.
  void ReorderWaypoints(const uint32_t* positions, uint32_t count) override;
  WaypointDirTable* DirTable() override { return dirTable; }

  // A new waypoint query definition of the type (10, 11, 50-53,
  // 100-102), else null; the game's service adds its own ids.
  virtual WaypointQueryDef* CreateQueryDef(uint32_t type);
  virtual uint32_t LinkFlagNameCount() { return 8; }
  // "Blocked", "Fall", "Lane", "GS2", "Blank" for bits 0 to 4.
  virtual const char* const* LinkFlagNames();
  virtual NavRecord* NewMarkerRecord();
  virtual NavRecord* NewVectorRecord();
  virtual NavRecord* NewSplineRecord();
  virtual NavRecord* NewOptionRecord();
  // Destroys a record of any kind; null is ignored.
  virtual void DeleteRecord(NavRecord* record);
  virtual bool CreateQueryPool();
  virtual void TrimQueryPool();
  virtual void Update();
  virtual void ReleaseQueryPool();
  virtual uint32_t QueryBlockSize() { return 168; }
  // Constructs a query of the type in memory (QueryBlockSize bytes): the
  // searches 10-12 and 50-53, the floods 100-102, the path tasks 510 and
  // 511; null for any other type.
  virtual WaypointQueryNode* ConstructQuery(uint32_t type, void* memory);

  BlockPool* queryPool = nullptr;
  WaypointDirTable* dirTable = nullptr;
};

constexpr uint32_t kNavServiceQueryBlocksPerChunk = 32;
constexpr uint32_t kNavPathNodesPerChunk = 500;
// The frame stage of the navigation update (before the AI module's).
constexpr uint32_t kNavServiceUpdateStage = 0xFFEC47C6u;

// The game's service, when it has its own query types: the game installs
// its maker; NavService_CreateGame answers null without one (the engine's
// service is made then).
using NavServiceCreateFn = NavService* (*)();
void NavService_SetGameFactory(NavServiceCreateFn create);
NavService* NavService_CreateGame();

NavService* NavService_Get();
// Makes and installs the service, its query pool, an empty direction table
// and the path node pool, with all navigation data cleared.
void NavService_Startup();
// The reverse; the service is gone afterwards.
void NavService_Shutdown();
// Clears the node bindings, the search arenas, the direction table, the
// waypoint table and tree, the dirty list; the change stamp becomes 100 and
// the query pool is trimmed.
void NavService_ClearData();
// The per-frame update (nothing without a service): a change stamp step
// when links changed, the queries, the path tasks, then the dirty list is
// emptied.
void NavService_UpdateForwarder();
// A query of the type from the query pool; null when the pool or the type
// fails (the block goes back).
WaypointQueryNode* NavService_NewQuery(uint32_t type);
// Runs the destructor and returns the block; null does nothing.
void NavService_DestroyQuery(WaypointQueryNode* query);
// A definition through the service's table (the engine's when no service
// runs); null for an unknown type.
WaypointQueryDef* NavService_CreateQueryDef(uint32_t type);
// Constructs a query of the type in memory of at least 168 bytes through the
// service (the engine's table when none runs); null for an unknown type or
// null memory. The caller runs the destructor.
WaypointQueryNode* NavService_ConstructQuery(uint32_t type, void* memory);
// The engine's table alone.
WaypointQueryNode* NavService_ConstructEngineQuery(uint32_t type, void* memory);

// u32 version (0 or 1), u32 count, marker records.
bool NavService_ReadMarkerRecords(ChunkReader* stream);
// u32 version (1; 0 holds nothing more), then three lists of u32 count and
// records: vector, spline and option records.
bool NavService_ReadOtherRecords(ChunkReader* stream);
void NavService_RebuildTree();
// Moves the waypoint table, its direction data and the node bindings: old
// waypoint i to positions[i]. Nothing changes when positions is not a
// permutation of the table or memory fails.
bool NavService_ReorderWaypoints(const uint32_t* positions, uint32_t count);

// The start-up hook: the three engine places and the update stage.
void NavService_Install();
