#include "foundation/navigation/waypoint_table.h"

#include <cmath>
#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/navigation/waypoint_dir_table.h"
#include "foundation/navigation/waypoint_tree.h"

namespace {
WaypointTable g_waypointTable;
NavService* g_navService = nullptr;
WaypointPositionOverrideFn g_waypointOverride = nullptr;

struct WaypointNormals {
  Vec3 v[256];
  WaypointNormals() {
    // Entry 0 points along +z; the rest spread evenly over the sphere.
    v[0] = Vec3{0.0f, 0.0f, 1.0f};
    const double golden = 2.399963229728653;  // pi (3 - sqrt 5)
    for (int i = 1; i < 256; ++i) {
      double y = 1.0 - 2.0 * (i - 0.5) / 255.0;
      double r = std::sqrt(1.0 - y * y);
      double a = golden * i;
      v[i] = Vec3{float(r * std::cos(a)), float(y), float(r * std::sin(a))};
    }
  }
};
}  // namespace

Vec3 Waypoint_Normal(uint8_t index) {
  static const WaypointNormals normals;
  return normals.v[index];
}

const WaypointTable* WaypointTable_Get() { return &g_waypointTable; }
bool WaypointTable_IsLoaded() { return g_waypointTable.waypoints != nullptr; }

void WaypointTable_Publish(Waypoint* waypoints, uint16_t count, WaypointLink* links, uint32_t linkCount,
                           uint8_t* states) {
  WaypointTable_Release();
  g_waypointTable.waypoints = waypoints;
  g_waypointTable.count = count;
  g_waypointTable.links = links;
  g_waypointTable.linkCount = linkCount;
  g_waypointTable.states = states;
}

void WaypointTable_Release() {
  Heap_Free(g_waypointTable.waypoints);
  Heap_Free(g_waypointTable.links);
  Heap_Free(g_waypointTable.states);
  g_waypointTable = WaypointTable{};
}

bool WaypointTable_Reorder(const uint32_t* perm, uint32_t count, WaypointDirTable* dir) {
  WaypointTable& t = g_waypointTable;
  if (count != t.count) return false;
  if (count == 0) return true;
  uint8_t* seen = static_cast<uint8_t*>(Heap_Alloc(count));
  Waypoint* moved = static_cast<Waypoint*>(Heap_AllocArray(sizeof(Waypoint), count));
  uint8_t* states = static_cast<uint8_t*>(Heap_Alloc(count));
  bool dirOk = dir && dir->data && dir->nodeCount == count;
  uint8_t* dirData = dirOk ? static_cast<uint8_t*>(Heap_AllocArray(16, count)) : nullptr;
  bool ok = seen && moved && states && (!dirOk || dirData);
  if (ok) {
    std::memset(seen, 0, count);
    for (uint32_t i = 0; i < count && ok; ++i) {
      ok = perm[i] < count && !seen[perm[i]];
      if (ok) seen[perm[i]] = 1;
    }
  }
  if (!ok) {
    Heap_Free(seen);
    Heap_Free(moved);
    Heap_Free(states);
    Heap_Free(dirData);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    moved[perm[i]] = t.waypoints[i];
    states[perm[i]] = t.states ? t.states[i] : 0;
    if (dirData) std::memcpy(dirData + 16ull * perm[i], dir->data + 16ull * i, 16);
  }
  for (uint32_t l = 0; l < t.linkCount; ++l)
    if (t.links[l].target < count) t.links[l].target = uint16_t(perm[t.links[l].target]);
  std::memcpy(t.waypoints, moved, sizeof(Waypoint) * uint64_t(count));
  if (t.states) std::memcpy(t.states, states, count);
  if (dirData) std::memcpy(dir->data, dirData, 16ull * count);
  Heap_Free(seen);
  Heap_Free(moved);
  Heap_Free(states);
  Heap_Free(dirData);
  return true;
}

NavService::~NavService() = default;
Vec3 NavService::OriginPoint() { return Vec3{0.0f, 0.0f, 0.0f}; }
void NavService::RebuildWaypointTree() { WaypointTree_Build(); }
void NavService::ReorderWaypoints(const uint32_t*, uint32_t) {}
WaypointDirTable* NavService::DirTable() { return nullptr; }

void NavSystem_Install(NavService* service) { g_navService = service; }
NavService* NavSystem_Get() { return g_navService; }

bool NavSystem_ReadQueryObjects(ChunkReader* r) { return g_navService && g_navService->ReadQueryObjects(r); }
bool NavSystem_ReadQueryLists(ChunkReader* r) { return g_navService && g_navService->ReadQueryLists(r); }
bool WaypointGroups_Read(ChunkReader* r) { return g_navService && g_navService->ReadWaypointGroups(r); }

void NavSystem_RebuildWaypointTree() {
  if (g_navService) {
    g_navService->RebuildWaypointTree();
  } else {
    WaypointTree_Build();
  }
}

void NavSystem_ReorderWaypoints(const uint32_t* perm, uint32_t count) {
  WaypointDirTable* dir = g_navService ? g_navService->DirTable() : nullptr;
  if (!WaypointTable_Reorder(perm, count, dir)) return;
  if (g_navService) g_navService->ReorderWaypoints(perm, count);
}

void Waypoint_SetPositionOverride(WaypointPositionOverrideFn fn) { g_waypointOverride = fn; }
WaypointPositionOverrideFn Waypoint_PositionOverride() { return g_waypointOverride; }
