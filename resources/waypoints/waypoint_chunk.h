// The "NAV1" chunk: the level's waypoint table, its links, the waypoint box
// tree and the navigation service's blocks. Refused (nothing published)
// without a navigation service, when a table is already loaded (one per
// level), for versions outside 17..21 and for counts or indices that do not
// hold together.
//
// Header (24 bytes): tag, size, version, flags, i32 waypoint count N, i32
// legacy block count B. Flags: bit 0 query objects, bit 1 skipped 24-byte
// records, bit 2 skipped 8-byte records, bit 3 query lists.
#pragma once

#include "resources/chunk_dispatcher.h"

bool WaypointChunk_Load(const ChunkHeader& header, ChunkReader* stream);
void WaypointChunk_Install();
