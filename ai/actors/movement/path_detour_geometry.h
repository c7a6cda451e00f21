// The geometry the path detours test with: the box a character sweeps along
// one stretch of its path, its box standing at a point, the walkable corners
// around an obstacle's footprint, and a point set down on the ground.
// Local boxes are the brain's box of its character relative to its position
// (min x, max x, min y, max y, min z, max z); y grows downward.
//
//   OrientedBox swept = Path_SegmentBox(start, next, localBox);
//   if (Obb_Overlaps(swept, obstacle.box)) ...
//   Vec3 p = Ground_SnapPoint(candidate);
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/vec.h"

// The box from `from` to `to`: its third axis along the stretch (the
// stretch itself when it has no length), as long as the stretch plus the
// box's depth, standing on the stretch's start height.
OrientedBox Path_SegmentBox(const Vec3& from, const Vec3& to, const Aabb& localBox);
// Whether the local box, upright and unturned at the point, overlaps the
// obstacle's oriented box (touching counts).
bool Obstacle_OverlapsBoxAt(const Vec3& point, const Aabb& localBox, const OrientedBox& obstacle);
// Widens the bottom feature of an obstacle box into four walkable corners,
// in place (points holds room for four). An edge a, b becomes the corners a
// and b moved 1 m along the edge and 1 m to either side; each corner of a
// face moves 1 m along both of its edges, away from its neighbours. Answers
// the new count: 4, or 0 for an edge without length or any other count
// (nothing to go round; no corner is made from a zero direction).
uint32_t ObstacleFootprint_Expand(uint32_t count, Vec3* points);
// The point set down on the level's collision or instanced scenery found by
// a ray 2.5 m down from 0.1 m above it; unchanged without a hit.
Vec3 Ground_SnapPoint(const Vec3& point);
