/*
 * Holds the one global waypoint table, the installed navigation service and the 256 unit normals
 * that are looked up by byte index. Publish takes over arrays from the engine heap and Release
 * frees them; both, like a reorder, move the stamp on so that a change can be noticed. Calls that
 * need the navigation module go through the service: reads fail without one, while the tree
 * rebuild and the reorder still work directly.
 */
#include "foundation/navigation/waypoint_table.h"

#include <cmath>
#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/navigation/waypoint_dir_table.h"
#include "foundation/navigation/waypoint_tree.h"

namespace {
WaypointTable g_waypointTable;
NavSystem* g_navService = nullptr;
WaypointPositionOverrideFn g_waypointOverride = nullptr;

// The 252 vertices of an icosahedron (one vertex on +z) whose edges are cut
// into five, pushed out onto the unit sphere: the north pole, the vertices
// down to the lowest ring, the south pole at row 201, then the last rings
// outwards from the south pole. Rows 252 to 254 are the engine's down, up and
// +x directions; index 255 reads as row 252.
struct WaypointNormals {
  Vec3 v[256];
  WaypointNormals() {
    double ico[12][3];
    const double pi = 3.14159265358979323846;
    // With a vertex on each pole, the other ten lie on two rings at latitude atan(1/2), about
    // 26.57 degrees north and south; the lower ring is turned by 36 degrees.
    const double lat = std::atan(0.5);
    ico[0][0] = 0.0, ico[0][1] = 0.0, ico[0][2] = 1.0;
    ico[11][0] = 0.0, ico[11][1] = 0.0, ico[11][2] = -1.0;
    for (int k = 0; k < 5; ++k) {
      const double a = 2.0 * pi * k / 5.0, b = a + pi / 5.0;
      ico[1 + k][0] = std::cos(lat) * std::cos(a), ico[1 + k][1] = std::cos(lat) * std::sin(a),
                ico[1 + k][2] = std::sin(lat);
      ico[6 + k][0] = std::cos(lat) * std::cos(b), ico[6 + k][1] = std::cos(lat) * std::sin(b),
                ico[6 + k][2] = -std::sin(lat);
    }
    int faces[20][3];
    for (int k = 0; k < 5; ++k) {
      const int u0 = 1 + k, u1 = 1 + (k + 1) % 5, l0 = 6 + k, l1 = 6 + (k + 1) % 5;
      const int f[4][3] = {{0, u0, u1}, {u0, l0, u1}, {u1, l0, l1}, {11, l1, l0}};
      for (int j = 0; j < 4; ++j)
        for (int c = 0; c < 3; ++c) faces[k * 4 + j][c] = f[j][c];
    }
    double pts[252][3];
    int n = 0;
    for (auto& f : faces)
      for (int i = 0; i <= 5; ++i)
        for (int j = 0; j <= 5 - i; ++j) {
          // The weights i, j and k sum to 5, which gives 21 points on each face, 420 in all.
          // Neighbouring faces repeat the points on shared edges, leaving 12 + 30 * 4 + 20 * 6 =
          // 252 distinct ones.
          const int k = 5 - i - j;
          double p[3];
          for (int c = 0; c < 3; ++c) p[c] = (ico[f[0]][c] * i + ico[f[1]][c] * j + ico[f[2]][c] * k) / 5.0;
          const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
          for (double& x : p) x /= len;
          bool seen = false;
          for (int m = 0; m < n && !seen; ++m)
            seen = std::fabs(pts[m][0] - p[0]) + std::fabs(pts[m][1] - p[1]) + std::fabs(pts[m][2] - p[2]) < 1e-9;
          if (!seen && n < 252) {
            for (int c = 0; c < 3; ++c) pts[n][c] = p[c];
            ++n;
          }
        }
    // Rings of descending z, each by ascending angle about the z axis.
    int order[252];
    double key[252][2];
    for (int i = 0; i < n; ++i) {
      order[i] = i;
      // Rounding z to a millionth makes the points of one ring compare equal; otherwise
      // floating-point noise would decide their order instead of the angle.
      key[i][0] = std::round(pts[i][2] * 1e6);
      double a = std::atan2(pts[i][1], pts[i][0]);
      // An angle a hair below zero is noise around 0 and stays first in its ring instead of
      // jumping to the end.
      if (a < -1e-9) a += 2.0 * pi;
      key[i][1] = a;
    }
    for (int i = 1; i < n; ++i)
      for (int j = i; j > 0; --j) {
        const double* x = key[order[j - 1]];
        const double* y = key[order[j]];
        if (x[0] > y[0] || (x[0] == y[0] && x[1] <= y[1])) break;
        const int t = order[j - 1];
        order[j - 1] = order[j];
        order[j] = t;
      }
    auto put = [&](int row, int src) { v[row] = Vec3{float(pts[src][0]), float(pts[src][1]), float(pts[src][2])}; };
    for (int r = 0; r < 201; ++r) put(r, order[r]);
    put(201, order[251]);
    // Row 202 takes order[250] and row 251 takes order[201], so these rows run backwards in angle
    // as well as in z.
    for (int r = 202; r < 252; ++r) put(r, order[250 - (r - 202)]);
    v[252] = Vec3{0.0f, -1.0f, 0.0f};
    v[253] = Vec3{0.0f, 1.0f, 0.0f};
    v[254] = Vec3{1.0f, 0.0f, 0.0f};
    v[255] = v[252];
  }
};
}  // namespace

Vec3 Waypoint_Normal(uint8_t index) {
  static const WaypointNormals normals;
  return normals.v[index];
}

const WaypointTable* WaypointTable_Get() { return &g_waypointTable; }

const WaypointLink* WaypointTable_FindLink(uint32_t from, uint32_t to) {
  const WaypointTable* t = &g_waypointTable;
  if (!t->waypoints || from >= t->count) return nullptr;
  const Waypoint& w = t->waypoints[from];
  for (uint32_t i = 0; w.links && i < w.linkCount; ++i)
    if (w.links[i].target == to) return &w.links[i];
  return nullptr;
}
bool WaypointTable_IsLoaded() { return g_waypointTable.waypoints != nullptr; }

void WaypointTable_Publish(Waypoint* waypoints, uint16_t count, WaypointLink* links, uint32_t linkCount,
                           uint8_t* states) {
  // The old arrays are freed first, so the arguments must not be the blocks already installed.
  // Release and the next line each add one to the stamp: 4 becomes 6.
  WaypointTable_Release();
  ++g_waypointTable.stamp;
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
  // Resetting the table would clear the stamp, and a later table could then repeat an old value.
  const uint32_t stamp = g_waypointTable.stamp;
  g_waypointTable = WaypointTable{};
  g_waypointTable.stamp = stamp + 1;
}

// Moves row i to perm[i]: with {2, 0, 1} waypoint 0 lands in row 2, and a link to waypoint 1 now
// targets 0. Memory and the permutation are checked before a row is touched, so a refusal leaves
// the rows as they were, though the stamp has moved on once the count matched.
bool WaypointTable_Reorder(const uint32_t* perm, uint32_t count, WaypointDirTable* dir) {
  WaypointTable& t = g_waypointTable;
  if (count != t.count) return false;
  if (count == 0) return true;
  ++t.stamp;
  uint8_t* seen = static_cast<uint8_t*>(Heap_Alloc(count));
  Waypoint* moved = static_cast<Waypoint*>(Heap_AllocArray(sizeof(Waypoint), count));
  uint8_t* states = static_cast<uint8_t*>(Heap_Alloc(count));
  bool dirOk = dir && dir->data && dir->nodeCount == count;
  uint8_t* dirData = dirOk ? static_cast<uint8_t*>(Heap_AllocArray(16, count)) : nullptr;
  bool ok = seen && moved && states && (!dirOk || dirData);
  if (ok) {
    std::memset(seen, 0, count);
    for (uint32_t i = 0; i < count && ok; ++i) {
      // Each new index must be in range and used once; {0, 0, 1} stops at the second 0, as two
      // rows would land on one.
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
  // Copying back keeps the published blocks, so their addresses and ownership do not change.
  std::memcpy(t.waypoints, moved, sizeof(Waypoint) * uint64_t(count));
  if (t.states) std::memcpy(t.states, states, count);
  if (dirData) std::memcpy(dir->data, dirData, 16ull * count);
  Heap_Free(seen);
  Heap_Free(moved);
  Heap_Free(states);
  Heap_Free(dirData);
  return true;
}

NavSystem::~NavSystem() = default;
Vec3 NavSystem::OriginPoint() { return Vec3{0.0f, 0.0f, 0.0f}; }
void NavSystem::RebuildWaypointTree() { WaypointTree_Build(); }
void NavSystem::ReorderWaypoints(const uint32_t*, uint32_t) {}
WaypointDirTable* NavSystem::DirTable() { return nullptr; }

void NavSystem_Install(NavSystem* service) { g_navService = service; }
NavSystem* NavSystem_Get() { return g_navService; }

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
  // The service hears of the new order only once the table has it, and not at all when it was
  // refused.
  if (!WaypointTable_Reorder(perm, count, dir)) return;
  if (g_navService) g_navService->ReorderWaypoints(perm, count);
}

// Null restores position plus normal in Waypoint_AheadPoint.
void Waypoint_SetPositionOverride(WaypointPositionOverrideFn fn) { g_waypointOverride = fn; }
WaypointPositionOverrideFn Waypoint_PositionOverride() { return g_waypointOverride; }
