// Writer of the navigation service's "NAV1" record blocks (the marker list,
// the vector, spline and option lists, the node bindings) and of spline
// streams in both formats, for fixtures, fuzz seeds and the sample level.
// Independent of the engine's readers.
//
//   std::vector<uint8_t> lists = NavRecordsWriter_OtherBlock(1, {{3, 0}}, {}, {{1, 9}});
//   nav.queryLists = lists;                         // NavChunkSpec, flag bit 3
#pragma once
#include <cstdint>
#include <vector>

#include "tools/waypoint_writer.h"

class ChunkBuilder;
using NavBytes = std::vector<uint8_t>;

struct NavSplineSpec {
  uint32_t format = 1;
  std::vector<float> points;   // x, y, z per control point
  std::vector<float> lengths;
  std::vector<uint8_t> flags;
  float inverseLength = 0.0f;
  int64_t countOverride = -1;  // >= 0: the stored control point count
  uint32_t blockVersion = 1;   // format 1: the version word of every block
};

struct NavVectorSpec {
  uint32_t id = 0;
  uint32_t value = 0;
};

struct NavOptionSpec {
  uint32_t version = 1;
  uint32_t id = 0;
};

struct NavBindingSpec {
  uint16_t waypoint = 0;
  std::vector<uint32_t> guids;
};

NavBytes NavRecordsWriter_Spline(const NavSplineSpec& spline);
// A marker list of the version with count records (ids 1 .. count).
NavBytes NavRecordsWriter_MarkerBlock(uint32_t version, uint32_t count);
// The three lists after the version word (version 0: the word alone).
NavBytes NavRecordsWriter_OtherBlock(uint32_t version, const std::vector<NavVectorSpec>& vectors,
                                     const std::vector<NavSplineSpec>& splines,
                                     const std::vector<NavOptionSpec>& options);
NavBytes NavRecordsWriter_Bindings(uint32_t version, const std::vector<NavBindingSpec>& records);

// Seeds of the records fuzz target: a selector byte (0 markers, 1 other
// lists, 2 bindings, 3 a spline) and the block.
std::vector<NavBytes> NavRecordsWriter_FuzzSeeds();

// The sample level's "NAV1" (version 19, without a stored tree): four
// waypoints round a square, linked both ways, the third of flag 0x20 with a
// bound GS2 node, a marker list and the other lists.
ChunkBuilder& NavRecordsWriter_SampleChunk(ChunkBuilder& b);
// The sample chunk's waypoints and records, for a level that adds its own.
NavChunkSpec NavRecordsWriter_SampleSpec();
// A link from waypoint `from` to `to`, placed among from's links (the links
// are stored waypoint by waypoint); nothing for a waypoint not there.
void NavRecordsWriter_AddLink(NavChunkSpec* nav, uint16_t from, uint16_t to, float cost);
