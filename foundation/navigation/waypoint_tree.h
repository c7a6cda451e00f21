// The 4-wide box tree over the level's waypoints, with box and ray queries.
// It is read from "NAV1" data of the newest version or built from the table
// (WaypointTree_Build); leaf slots name ranges of waypoint indices, so a
// build reorders the table (NavSystem_ReorderWaypoints).
//
//   WaypointTree_QueryBox(box, [](uint32_t i, void* ctx) { ... }, ctx);
#pragma once
#include <algorithm>
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/spatial/bvh4.h"

// The level's tree (owned by the navigation data; empty without one).
Bvh4* WaypointTree_Get();
void WaypointTree_Release();
// Reads a 4-wide tree from the stream as the level's tree for a table of
// waypointCount waypoints; leaf ranges past that count are refused (no tree,
// false).
bool WaypointTree_Read(ChunkReader* reader, uint32_t waypointCount);
// The box of waypoint i: the cube of half-size radius around the origin,
// turned by the frame of its normal and moved to its position.
bool Waypoint_GetBox(uint32_t index, Aabb* out);
// Rebuilds the tree over the published table and reorders the table so that
// leaves cover contiguous index ranges. No waypoints: no tree. No memory: no
// tree (queries find nothing), false.
bool WaypointTree_Build();
// Calls visitor with the index of every waypoint whose leaf slot is hit,
// children in slot order and the last pushed inner node first; indices not
// below the waypoint count are skipped, and inner children that do not point
// forward to a node of the tree are not followed. A walk that would keep more
// than kBvh4QueryStack pending nodes stops with a console message (false).
bool WaypointTree_QueryBox(const Aabb& box, Bvh4Visitor visitor, void* context);
void WaypointTree_QueryRay(const Bvh4Ray& ray, Bvh4Visitor visitor, void* context);
// Offers every waypoint of the leaves whose boxes meet the point's box to
// `accept` until it accepts one (true). Inner children must point forward
// to a node of the tree and leaf ranges are cut at the waypoint count; a
// walk that would keep more than kBvh4QueryStack pending nodes stops with a
// console message (false).
using WaypointAcceptFn = bool (*)(uint32_t waypoint, void* context);
bool WaypointTree_QueryPoint(const Aabb& pointBox, WaypointAcceptFn accept, void* context);

// The tree's leaf slots as the box walk reaches them, each once, with their
// boxes and words. Made with the tree (read or built) and gone with it;
// there is none when the walk could not reach every leaf in the same way: an
// inner child reached twice, an inner slot whose box does not hold every box
// of its child node, or nesting deeper than the walk's stack keeps. A leaf
// whose box is inverted is never met by a box and is left out.
struct WaypointTreeLeaf {
  Aabb box;
  uint32_t word;
};
struct WaypointLeafList {
  // The tree it was made from: the list answers for it only while the tree
  // holds these nodes.
  const Bvh4Node* nodes = nullptr;
  uint32_t nodeCount = 0;
  Bvh4Node root{};
  WaypointTreeLeaf* leaves = nullptr;
  uint32_t leafCount = 0;
  uint32_t stamp = 0;  // differs for every list made
};
// The leaves of the level's tree as it stands, or null (no tree, no list, or
// a tree that is no longer the one the list was made from).
const WaypointLeafList* WaypointTree_Leaves();

// The waypoints of those leaves in a grid over x and z, for the nearest
// search: each pair of a leaf and a waypoint of its range (cut at the table's
// count) once, in the cell of the waypoint's position, with its position and
// radius in metres copied from the table and the box of its leaf; a
// waypoint of radius 0 or at a position that is not finite can score no best
// and is left out. A cell holds whole groups of four lanes (spare lanes have no
// position and never pass a distance test) and knows the box of its
// positions, their largest radius and the union of their leaves' boxes.
struct alignas(64) WaypointPointGroup {
  float x[4], y[4], z[4], radius[4];
};
// The boxes of the leaves a group's lanes came from, lane by lane (spare
// lanes hold the empty box, which no box meets), so that a search tests the
// four leaves of a group in one step.
struct alignas(32) WaypointPointLeafBoxes {
  float minX[4], maxX[4], minY[4], maxY[4], minZ[4], maxZ[4];
};
// Whose lanes a group holds.
struct WaypointPointLanes {
  uint16_t waypoint[4];
};
struct alignas(64) WaypointPointCell {
  Aabb points;      // of the positions (empty box: none)
  Aabb leaves;      // the union of their leaves' boxes
  float maxRadius;  // the largest radius of the cell's waypoints
};
struct WaypointPointGrid {
  float originX = 0.0f, originZ = 0.0f;
  float cell = 1.0f, inverseCell = 1.0f;
  uint32_t cellsX = 0, cellsZ = 0;
  float maxRadius = 0.0f;  // over every cell
  // How far from its leaf's box a waypoint's position lies at most over x and
  // over z (with a margin for rounding): a waypoint whose leaf meets a box
  // lies within this reach of the box.
  float reachX = 0.0f, reachZ = 0.0f;
  // Cell c (row by row of z) holds groups cellGroups[c] to cellGroups[c + 1].
  uint32_t* cellGroups = nullptr;
  WaypointPointCell* cells = nullptr;
  WaypointPointGroup* groups = nullptr;
  WaypointPointLanes* lanes = nullptr;       // per group
  WaypointPointLeafBoxes* leafBoxes = nullptr;  // per group
};
// The cell of a finite coordinate on one axis, clamped to the grid (the same
// numbering for the waypoints and for the search).
__attribute__((always_inline)) inline int32_t WaypointPointGrid_Cell(const WaypointPointGrid* g, float v, float origin,
                                                                    uint32_t cells) {
  const float c = (v - origin) * g->inverseCell;
  if (!(c > 0.0f)) return 0;
  return c >= float(1 << 20) ? int32_t(cells) - 1 : std::min(int32_t(c), int32_t(cells) - 1);
}
// The grid of the level's tree and table as they stand, or null (no leaf
// list, no waypoints, or no memory). Made on the first call after the tree or
// the table changes (main thread).
const WaypointPointGrid* WaypointTree_PointGrid();
