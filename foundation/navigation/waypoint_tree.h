// The 4-wide box tree over the level's waypoints, with box and ray queries.
// It is read from "NAV1" data of the newest version or built from the table
// (WaypointTree_Build); leaf slots name ranges of waypoint indices, so a
// build reorders the table (NavSystem_ReorderWaypoints).
//
//   WaypointTree_QueryBox(box, [](uint32_t i, void* ctx) { ... }, ctx);
#pragma once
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

// The tree's leaf slots in a grid over x and z, for the nearest search: each
// leaf in every cell its box meets, copied with its box and its word into
// nodes of four slots (a cell's leaves fill whole nodes, spare slots
// empty), with the union of the cell's leaf boxes. Made with the tree (read or built) and gone with
// it; there is none when the walk could not reach every leaf the grid holds
// in the same way: an inner child reached twice, an inner slot whose box
// does not hold every box of its child node, or nesting deeper than the
// walk's stack keeps. A leaf whose box is inverted is never met by a box
// and is left out.
struct WaypointLeafGrid {
  // The tree it was made from: the grid answers for it only while the tree
  // holds these nodes.
  const Bvh4Node* nodes = nullptr;
  uint32_t nodeCount = 0;
  Bvh4Node root{};
  float originX = 0.0f, originZ = 0.0f;
  float cell = 1.0f, inverseCell = 1.0f;
  uint32_t cellsX = 0, cellsZ = 0;
  float widestHalf = 0.0f;        // the largest least half extent of a leaf box
  uint32_t* cellStart = nullptr;  // cellsX * cellsZ + 1 offsets into blocks, row by row of z
  Aabb* cellBox = nullptr;        // per cell (empty box: no leaves)
  Bvh4Node* blocks = nullptr;
  uint32_t blockCount = 0;
  uint32_t leafCount = 0;
};
// The grid of the level's tree as it stands, or null (no tree, no grid, or
// a tree that is no longer the one the grid was made from).
const WaypointLeafGrid* WaypointTree_LeafGrid();
