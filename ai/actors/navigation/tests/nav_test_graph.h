// Test graphs: a "NAV1" chunk made by the waypoint writer and loaded through
// the chunk reader, which also builds the waypoint tree (and so may reorder
// the waypoints: look them up by position).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/actors/navigation/polyline_list.h"
#include "ai/actors/navigation/waypoint_graph.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/navigation/waypoint_tree.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/tasks/search_context.h"
#include "foundation/text/log_hook.h"
#include "resources/chunk_dispatcher.h"
#include "resources/waypoints/waypoint_chunk.h"
#include "tools/chunk_builder.h"
#include "tools/waypoint_writer.h"

// Node i of a path (counted from the head); the path must hold it.
inline const PolylineNode& NodeAt(const PolylineList& path, uint32_t i) {
  const PolylineNode* n = path.head;
  while (i-- > 0) n = n->next;
  return *n;
}

class NavTestService : public NavSystem {
 public:
  bool ReadQueryObjects(ChunkReader*) override { return true; }
  bool ReadQueryLists(ChunkReader*) override { return true; }
  bool ReadWaypointGroups(ChunkReader* r) override {
    uint32_t version = 0, count = 0;
    ChunkReader_ReadU32(r, &version);
    ChunkReader_ReadU32(r, &count);
    return version == 1 && count == 0;
  }
};

inline std::vector<std::string>& NavTestLog() {
  static std::vector<std::string> log;
  return log;
}

class NavGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ChunkDispatcher_Reset();
    WaypointChunk_Install();
    NavSystem_Install(&nav);
    NavTestLog().clear();
    LogHook_Install([](const char* m) { NavTestLog().push_back(m); });
    NavChangeStamp_Reset();
  }
  void TearDown() override {
    WaypointDirtyList_Clear();
    WaypointTree_Release();
    WaypointTable_Release();
    SearchContextList_Clear();
    NavSystem_Install(nullptr);
    ChunkDispatcher_Reset();
    LogHook_Install(nullptr);
  }

  // Writes the graph as a version-20 chunk (the reader builds the tree) and
  // loads it; with a tree record, as a version-21 chunk holding that tree.
  bool Load(const std::vector<WaypointSpec>& waypoints, const std::vector<WaypointLinkSpec>& links,
            const std::vector<uint8_t>& tree = {}) {
    NavChunkSpec spec;
    spec.version = tree.empty() ? 20 : 21;
    spec.tree = tree;
    spec.waypoints = waypoints;
    spec.links = links;
    ChunkBuilder b;
    b.FileHeader();
    WaypointWriter_Chunk(b, spec);
    b.EndMarker();
    std::vector<uint8_t> bytes = b.Take();
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    if (!ChunkReader_ReadFileHeader(&s)) return false;
    Chunk_Dispatch(&s, -1);
    return WaypointTable_IsLoaded() && WaypointTable_Get()->count == waypoints.size();
  }

  // The loaded index of the waypoint at a position.
  static uint16_t At(float x, float y, float z) {
    const WaypointTable* t = WaypointTable_Get();
    for (uint16_t i = 0; i < t->count; ++i)
      if (t->waypoints[i].x == x && t->waypoints[i].y == y && t->waypoints[i].z == z) return i;
    ADD_FAILURE() << "no waypoint at " << x << ", " << y << ", " << z;
    return kWaypointNone;
  }

  // A row of waypoints along x, 'spacing' apart, linked both ways in order.
  bool LoadRow(uint32_t n, float spacing, float radius = 1.0f, uint16_t areaId = 0) {
    std::vector<WaypointSpec> w;
    std::vector<WaypointLinkSpec> l;
    for (uint32_t i = 0; i < n; ++i) {
      WaypointSpec s;
      s.x = float(i) * spacing;
      s.radius = radius;
      s.areaId = areaId;
      s.normalIndex = 252;  // the engine's up, (0, -1, 0)
      if (i > 0) l.push_back({uint16_t(i - 1), 0, spacing});
      if (i + 1 < n) l.push_back({uint16_t(i + 1), 0, spacing});
      s.linkCount = uint8_t((i > 0) + (i + 1 < n));
      w.push_back(s);
    }
    return Load(w, l);
  }

  NavTestService nav;
};
