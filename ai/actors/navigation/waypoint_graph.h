// Read side of the level's waypoint graph: which waypoint serves a point,
// pulling a point onto a waypoint's walkable disc, whether a straight walk
// stays on covered ground, target regions, and run-time blocking of single
// links (doors, gates) with the list of waypoints whose links changed.
//
//   WaypointFilter f;
//   uint16_t w = Waypoint_FindNearest(point, &f);        // kWaypointNone when none
//   if (Waypoint_IsSegmentCovered(a, b, &f)) walkStraight();
#pragma once
#include <cstdint>

#include "ai/actors/navigation/nav_install.h"
#include "foundation/math/vec.h"
#include "foundation/navigation/waypoint_filter.h"
#include "foundation/navigation/waypoint_table.h"

struct List;

// The waypoint serving `point`: the accepted waypoint of the filter's search
// box around it with the lowest squared distance divided by its radius in
// metres (the first visited wins ties); with none there and the filter's
// fallback flag set, the best of the whole table (lowest index on ties).
uint16_t Waypoint_FindNearest(const Vec3& point, const WaypointFilter* filter);
// Moves the point onto the plane of its nearest waypoint and inside its
// radius less the agent's radius; false (point unchanged) without one.
bool Waypoint_SnapToPlane(Vec3* point, const WaypointFilter* filter);
// The part [t0, t1] of start..end (fractions of it) inside the waypoint's
// cylinder: axis its normal, base 1 m below it, height radius + 1. False
// when the segment does not cross its boundary.
bool Waypoint_SegmentCylinder(const Waypoint& waypoint, const Vec3& start, const Vec3& end, float* t0, float* t1);
// True when the accepted waypoints' cylinders cover start..end without a gap.
bool Waypoint_IsSegmentCovered(const Vec3& start, const Vec3& end, const WaypointFilter* filter);
// The level's waypoint spacing in metres (the "WPSG" value; 0 when absent).
float Waypoint_Spacing();
// Whether point lies in the region around centre.
bool NavTargetRegion_Contains(const Vec3& point, const Vec3& centre, const NavTargetRegion& region);

// Counts one block more or less on a link; the link's blocked bit follows
// the count, and a change of state queues the waypoint on the dirty list
// once. Out-of-range references and an unblock of an unblocked link are
// ignored.
void WaypointGraph_SetLinkBlocked(uint16_t waypoint, uint16_t linkSlot, bool block);
// Waypoints whose links changed since the last navigation update.
List* WaypointDirtyList_Get();
// Clears the queued bit of every listed waypoint and empties the list.
void WaypointDirtyList_Clear();

// The navigation change stamp: 100 after a reset, one more for every
// navigation update that found changed links.
uint32_t NavChangeStamp_Get();
void NavChangeStamp_Reset();
void NavChangeStamp_Advance();

