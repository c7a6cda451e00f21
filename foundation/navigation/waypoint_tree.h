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
