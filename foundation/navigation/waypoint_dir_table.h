// The per-waypoint direction table: for each waypoint and each of the eight
// horizontal octants a distance limit in metres (bytes 8..15 of a 16-byte
// entry), bounding how far a linked waypoint may lie in that direction.
// Bytes 0..7 of an entry belong to the navigation module's cost functions.
//
//   if (WaypointDirTable_OutOfRange(table, a, b)) ...   // too far apart
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

class ChunkReader;
struct Waypoint;

class WaypointDirTable {
 public:
  WaypointDirTable() = default;
  WaypointDirTable(const WaypointDirTable&) = delete;
  WaypointDirTable& operator=(const WaypointDirTable&) = delete;
  virtual ~WaypointDirTable();
  // Sizes the data for the current waypoint count (zeroed) and sets the
  // loaded flag; false without memory.
  virtual bool Prepare();

  bool loaded = false;
  uint32_t nodeCount = 0;
  uint8_t* data = nullptr;  // 16 bytes per waypoint
};

void WaypointDirTable_Free(WaypointDirTable* table);
// Block: u32 word (not used), presence byte; when present u32 node count and
// 16 bytes per node. A count other than the waypoint count, or more data
// than the chunk holds, is refused (false) and leaves the table unloaded.
bool WaypointDirTable_Read(WaypointDirTable* table, ChunkReader* reader);
// True when waypoints a and b lie farther apart than the limit of a towards
// b or of b towards a; false when the table is not loaded, a = b, or an
// index is not below the waypoint count.
bool WaypointDirTable_OutOfRange(const WaypointDirTable* table, uint32_t a, uint32_t b);
// The limit of waypoint i in octant o (0 when absent).
uint8_t WaypointDirTable_Limit(const WaypointDirTable* table, uint32_t i, uint32_t octant);

// The waypoint's position plus its normal, or the installed override.
Vec3 Waypoint_AheadPoint(uint32_t index);
// Within the waypoint's radius and not more than 5 degrees behind its plane.
bool Waypoint_Covers(const Waypoint* waypoint, const Vec3& point);
