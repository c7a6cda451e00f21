// The GS2 nodes bound to waypoints: where a level designer placed a GS2 node
// (a ladder, a door, a drop) on a waypoint of flag 0x20, a path over that
// waypoint hands control to the node's tree. The table maps a waypoint
// index to the GUIDs of its nodes; "NAV1" (version 19 on) brings it, or it
// is rebuilt from the GS2 nodes of the level, and it is cleared with the
// navigation data.
//
//   const uint32_t* ids; uint32_t n;
//   if (WaypointNodeBindings_Find(w, &ids, &n)) ... ids[0 .. n - 1] ...
#pragma once
#include <cstdint>

class ChunkReader;

struct WaypointNodeBinding {
  uint16_t waypoint;
  uint16_t count;
  uint32_t* guids;  // count entries, owned
};

// True, with the record's GUID array and count, when the waypoint has a
// record; false leaves the outputs as they were.
bool WaypointNodeBindings_Find(uint32_t waypoint, const uint32_t** guids, uint32_t* count);
// u32 version (1, else nothing more is read and the table stays), u32 record
// count, per record u16 waypoint, u16 n, n u32 GUIDs. A record of a waypoint
// already present is dropped. False for another version or a short block.
bool WaypointNodeBindings_Read(ChunkReader* stream);
void WaypointNodeBindings_Clear();
// Recomputes the table from the GS2 nodes of the level: every waypoint of
// flag 0x20 gets a record (also an empty one) of the nodes, at most 128,
// standing on it whose up axis lies within 15 degrees of its normal, and
// those nodes are bound to it; every other node is unbound.
void WaypointNodeBindings_Rebuild();
// After the waypoints moved: old index i is now positions[i] (entries of
// indices at or past count keep their key).
void WaypointNodeBindings_Reorder(const uint32_t* positions, uint32_t count);
uint32_t WaypointNodeBindings_Count();
