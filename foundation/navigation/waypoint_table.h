// The level's waypoint table (points of the navigation graph with their
// directed links) and the navigation service that owns the rest of the
// level's navigation data. The "NAV1" chunk fills and publishes the table;
// path searches, nearest-waypoint queries and link blocking read it.
//
// The service is an interface installed by the navigation module at start-up;
// until then NavSystem_Get() is null, meaning "absent", and waypoint data
// is refused. Tests install a recording double.
//
//   const WaypointTable* t = WaypointTable_Get();
//   for (uint32_t i = 0; i < t->count; ++i) use(t->waypoints[i]);
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

class ChunkReader;
class WaypointDirTable;

struct WaypointLink {
  uint16_t target;      // waypoint index (0xFFFF = none)
  uint16_t flags;       // bit 0: blocked (cleared on load)
  uint16_t blockCount;
  uint16_t cost;        // hundredths
};
static_assert(sizeof(WaypointLink) == 8);

constexpr uint16_t kWaypointNone = 0xFFFF;
constexpr uint16_t kWaypointFlagExcluded = 0x20;  // left out of filtered searches
constexpr uint16_t kWaypointLinkBlocked = 0x1;

struct Waypoint {
  float x, y, z;
  uint32_t unused;
  WaypointLink* links;  // this waypoint's first link, null without links
  int16_t areaId;
  uint16_t flags;
  uint8_t linkCount;
  uint8_t normalIndex;  // into Waypoint_Normal
  uint16_t radius;      // hundredths of a metre
};
static_assert(sizeof(Waypoint) == 32);

inline Vec3 Waypoint_Position(const Waypoint& w) { return Vec3{w.x, w.y, w.z}; }
// The constant table of waypoint normals: 255 unit vectors, row 0 (0, 0, 1),
// row 201 (0, 0, -1), rows 252 to 254 (0, -1, 0), (0, 1, 0), (1, 0, 0); the
// index 255 has no row of its own and reads as row 252.
constexpr uint8_t kWaypointNormalRows = 255;
Vec3 Waypoint_Normal(uint8_t index);

// The published table; all empty until a "NAV1" chunk is loaded.
struct WaypointTable {
  Waypoint* waypoints = nullptr;
  uint16_t count = 0;
  WaypointLink* links = nullptr;
  uint32_t linkCount = 0;
  uint8_t* states = nullptr;  // one byte per waypoint
  // Changes whenever the table is published, released or reordered: what is
  // copied from the table holds while the stamp stays.
  uint32_t stamp = 1;
};

const WaypointTable* WaypointTable_Get();
// The link of waypoint `from` that leads to `to` (null: none, or an index
// outside the table).
const WaypointLink* WaypointTable_FindLink(uint32_t from, uint32_t to);
// A loaded table makes further "NAV1" chunks fail.
bool WaypointTable_IsLoaded();
// Takes the arrays (heap blocks) as the level's table.
void WaypointTable_Publish(Waypoint* waypoints, uint16_t count, WaypointLink* links, uint32_t linkCount,
                           uint8_t* states);
// Frees the table (level end).
void WaypointTable_Release();
// Moves old waypoint i to position permutation[i] (with its state byte and
// its direction-table entry) and renumbers link targets. False, nothing
// changed, when the permutation is not one of 0..count-1 or memory fails.
bool WaypointTable_Reorder(const uint32_t* permutation, uint32_t count, WaypointDirTable* dirTable);

// What the waypoint table and the "NAV1" chunk ask of the navigation: the
// AI's navigation service (NavService, NavService_Get) derives from it and
// installs itself here.
class NavSystem {
 public:
  virtual ~NavSystem();
  // Where new waypoints stand before their record is read.
  virtual Vec3 OriginPoint();
  // The query-object and query-list blocks of "NAV1" (the service's own
  // formats); false when a block was refused.
  virtual bool ReadQueryObjects(ChunkReader* reader) = 0;
  virtual bool ReadQueryLists(ChunkReader* reader) = 0;
  // The waypoint group block: u32 version (1), u32 count, per entry u16 key,
  // u16 n and n u32.
  virtual bool ReadWaypointGroups(ChunkReader* reader) = 0;
  // Frees the waypoint tree and builds a new one (WaypointTree_Build).
  virtual void RebuildWaypointTree();
  // After a tree build: old waypoint i moved to permutation[i]. The table
  // itself is already reordered; the service reorders its own data.
  virtual void ReorderWaypoints(const uint32_t* permutation, uint32_t count);
  // The direction table, or null when the service keeps none.
  virtual WaypointDirTable* DirTable();
};

void NavSystem_Install(NavSystem* service);
NavSystem* NavSystem_Get();
bool NavSystem_ReadQueryObjects(ChunkReader* reader);
bool NavSystem_ReadQueryLists(ChunkReader* reader);
void NavSystem_RebuildWaypointTree();
// Reorders the published table and the direction table, then tells the
// service.
void NavSystem_ReorderWaypoints(const uint32_t* permutation, uint32_t count);
bool WaypointGroups_Read(ChunkReader* reader);

// An optional replacement of a waypoint's ahead point (null = none).
using WaypointPositionOverrideFn = Vec3* (*)(Vec3* out, const Waypoint* waypoint);
void Waypoint_SetPositionOverride(WaypointPositionOverrideFn fn);
WaypointPositionOverrideFn Waypoint_PositionOverride();
