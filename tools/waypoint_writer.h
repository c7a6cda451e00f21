// Writer of "NAV1" waypoint chunks (versions 17 to 21) and of 4-wide box-tree
// records, on a ChunkBuilder: fixtures, fuzz seeds and sample data of the
// waypoint reader. Independent of the engine's readers.
//
//   NavChunkSpec nav;
//   nav.version = 21;
//   nav.waypoints = {{0, 0, 0, 1.0f, 1}, {4, 0, 0, 1.0f, 0}};
//   nav.links = {{1, 0, 2.5f}};
//   ChunkBuilder b;
//   b.FileHeader();
//   WaypointWriter_Chunk(b, nav);
//   b.EndMarker();
#pragma once
#include <cstdint>
#include <vector>

class ChunkBuilder;

struct WaypointSpec {
  float x = 0, y = 0, z = 0;
  float radius = 1.0f;  // metres
  uint8_t linkCount = 0;
  uint16_t areaId = 0;
  uint16_t flags = 0;
  uint8_t normalIndex = 0;
};

struct WaypointLinkSpec {
  uint16_t target = 0;
  uint16_t flags = 0;
  float cost = 1.0f;
};

struct NavChunkSpec {
  uint32_t version = 21;
  uint32_t flags = 0;
  std::vector<WaypointSpec> waypoints;
  std::vector<WaypointLinkSpec> links;
  int64_t countOverride = -1;        // >= 0: the header's N (low 32 bits) instead of the waypoint count
  int64_t linkCountOverride = -1;    // >= 0: the stored L instead of the link count
  int32_t legacyCount = 0;           // B
  uint32_t legacyK = 0;
  uint32_t legacyKClaimed = 0;        // nonzero: K as stored, with no K or B data after it
  // Version 21: the box-tree record written as it stands (empty: a version-2
  // record with one node whose slots cover waypoints 0..3 one each).
  std::vector<uint8_t> tree;
  uint32_t v20NodeCount = 3;
  std::vector<uint8_t> queryObjects;  // bytes of the flag-bit-0 block
  std::vector<uint8_t> queryLists;    // bytes of the flag-bit-3 block
  uint32_t skipped8 = 0;              // records of the flag-bit-2 block
  uint32_t skipped24 = 0;             // records of the flag-bit-1 block
  uint32_t skipped24Claimed = 0;      // nonzero: the count stored for that block (no records follow)
  bool dirPresent = true;
  std::vector<uint8_t> dirLimits;     // 8 octant limits per waypoint (empty: all 255)
  std::vector<uint8_t> groups;        // empty: version 1 with no entries
};

ChunkBuilder& WaypointWriter_Chunk(ChunkBuilder& b, const NavChunkSpec& nav);

// A 4-wide tree record: version, node count, (version 2) extra word, then
// the nodes; nodeWords holds 32 words per node (rows, child words, stamps).
std::vector<uint8_t> WaypointWriter_TreeRecord(uint32_t version, uint32_t extra,
                                               const std::vector<uint32_t>& nodeWords);
// One node's 32 words: child boxes (minX, maxX, minY, maxY, minZ, maxZ per
// slot, slots past the list empty) and child words.
std::vector<uint32_t> WaypointWriter_Node(const std::vector<std::vector<float>>& boxes,
                                          const std::vector<uint32_t>& childWords);

// Whole-chunk seeds of the "NAV1" fuzz target (a 24-byte header and body
// each) and tree-record seeds of the box-tree reader's.
std::vector<std::vector<uint8_t>> WaypointWriter_FuzzSeeds();
std::vector<std::vector<uint8_t>> WaypointWriter_TreeFuzzSeeds();
