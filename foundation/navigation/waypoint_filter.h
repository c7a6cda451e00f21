// Waypoint filters: the tests path queries apply to candidate waypoints and
// links (area, exclusion flag, a free link, the normal's direction, blocked
// link bits).
//
//   WaypointFilter f;                   // mask 11, any area, no direction test
//   f.areaId = 7;
//   if (WaypointFilter_Accept(&f, &waypoint)) ...
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"

struct Waypoint;
struct WaypointLink;

class WaypointFilter {
 public:
  WaypointFilter() = default;
  WaypointFilter(const WaypointFilter&) = default;
  WaypointFilter& operator=(const WaypointFilter&) = default;
  virtual ~WaypointFilter();
  virtual bool Accept(const Waypoint* waypoint) const;
  virtual bool AcceptLink(const WaypointLink* link) const;
  virtual WaypointFilter* Clone() const;

  uint32_t linkMask = 11;
  float parameters[2] = {0.25f, 2.0f};
  bool requireFreeLink = false;
  bool directionTest = false;
  bool thirdFlag = true;
  Vec3 direction{0.0f, -1.0f, 0.0f};
  uint16_t areaId = 0xFFFF;  // 0xFFFF = any area
  Aabb searchBox{-10.0f, 10.0f, -10.0f, 10.0f, -10.0f, 10.0f};
};

bool WaypointFilter_Accept(const WaypointFilter* filter, const Waypoint* waypoint);
// Accepted when the link's flags share no bit with the filter's mask.
bool WaypointFilter_AcceptLink(const WaypointFilter* filter, const WaypointLink* link);
// A heap copy (delete it), or null without memory.
WaypointFilter* WaypointFilter_Clone(const WaypointFilter* filter);

// The region around a target that counts as reached: a sphere of
// max(radius, halfHeight), and unless sphereOnly a box of +-radius
// horizontally and +-halfHeight vertically inside it, turned to face
// `forward` when oriented.
struct NavTargetRegion {
  bool sphereOnly = false;
  float radius = 0.25f;
  float halfHeight = 0.5f;
  bool oriented = false;
  Vec3 forward{0.0f, -1.0f, 0.0f};
};

// The holder the navigation module's waypoint queries derive from: a clone
// of the default filter and of the default target region.
class WaypointQuery {
 public:
  WaypointQuery();
  WaypointQuery(const WaypointQuery&) = delete;
  WaypointQuery& operator=(const WaypointQuery&) = delete;
  virtual ~WaypointQuery();
  virtual bool Query() { return false; }
  virtual void Reset() {}
  // True when the filter and the region are present.
  virtual bool IsComplete() const { return filter != nullptr && region != nullptr; }
  virtual uint32_t Result() { return 0; }
  virtual void Finish() {}

  uint32_t state = 1;  // 0 failed, 1 done or idle, 2 running
  WaypointFilter* filter = nullptr;
  NavTargetRegion* region = nullptr;
};
