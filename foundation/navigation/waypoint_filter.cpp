/*
 * Decides which waypoints and links a path query may use, and gives each query its own copy of the
 * default filter. The plain functions forward to virtual methods, so a derived filter can replace
 * the tests.
 */
#include "foundation/navigation/waypoint_filter.h"

#include <new>

#include "foundation/navigation/waypoint_table.h"

WaypointFilter::~WaypointFilter() = default;

bool WaypointFilter::Accept(const Waypoint* w) const {
  if (areaId != 0xFFFF && uint16_t(w->areaId) != areaId) return false;
  if (w->flags & kWaypointFlagExcluded) return false;
  // A waypoint without links fails here, since one unblocked link is needed.
  if (requireFreeLink) {
    bool free = false;
    for (uint32_t i = 0; i < w->linkCount && w->links && !free; ++i)
      free = (w->links[i].flags & kWaypointLinkBlocked) == 0;
    if (!free) return false;
  }
  if (!directionTest) return true;
  // The constant is cos 10 degrees, so direction must have unit length.
  return Vec3_Dot(Waypoint_Normal(w->normalIndex), direction) >= 0.9848077f;
}

// With mask 11 (1 + 2 + 8), flags 4 pass and flags 2 do not.
bool WaypointFilter::AcceptLink(const WaypointLink* link) const { return (link->flags & linkMask) == 0; }

WaypointFilter* WaypointFilter::Clone() const { return new (std::nothrow) WaypointFilter(*this); }

bool WaypointFilter_Accept(const WaypointFilter* f, const Waypoint* w) { return f->Accept(w); }
bool WaypointFilter_AcceptLink(const WaypointFilter* f, const WaypointLink* l) { return f->AcceptLink(l); }
WaypointFilter* WaypointFilter_Clone(const WaypointFilter* f) { return f->Clone(); }

namespace {
const WaypointFilter& WaypointQuery_DefaultFilter() {
  static const WaypointFilter filter;
  return filter;
}
}  // namespace

// Either allocation may fail and leave null, which IsComplete reports.
WaypointQuery::WaypointQuery()
    : filter(WaypointFilter_Clone(&WaypointQuery_DefaultFilter())), region(new (std::nothrow) NavTargetRegion) {}
WaypointQuery::~WaypointQuery() {
  delete filter;
  delete region;
}
