/*
 * Puts an anchor test in front of the engine filter's own waypoint and link tests, so it can only
 * refuse more and never accepts what the base class refuses.
 */
#include "ai/actors/brains/ai_waypoint_filter.h"

#include <new>

#include "game/characters/services/game_entities_areas.h"
#include "foundation/navigation/waypoint_table.h"
#include "game/characters/character/character.h"

namespace {
constexpr float kSoldierRadius = 0.42f;
}  // namespace

void AIWaypointFilter_SetDefaults(AIWaypointFilter* f) {
  f->linkMask = 3;
  f->parameters[0] = kSoldierRadius;
  f->requireFreeLink = true;
  f->directionTest = false;
}

bool AIWaypointFilter_OutsideAnchor(const AIWaypointFilter* f, const Vec3& point) {
  if (!f->character || !(f->character->modeFlags & kCharMoveHeldToAnchor) || f->anchorId == 999) return false;
  GameEntitiesAreas* entities = GameEntitiesAreas_Get();
  if (!entities->Anchor_IsActive(f->anchorId)) return false;
  bool inside = true;
  // A containment test that gives no answer rejects nothing: the call must succeed and report the
  // point outside.
  return entities->Anchor_Contains(f->anchorId, point, &inside) && !inside;
}

bool AIWaypointFilter::Accept(const Waypoint* w) const {
  if (AIWaypointFilter_OutsideAnchor(this, Waypoint_Position(*w))) return false;
  return WaypointFilter::Accept(w);
}

bool AIWaypointFilter::AcceptLink(const WaypointLink* link) const {
  const WaypointTable* t = WaypointTable_Get();
  // Without a table, or with a target index past its end, the anchor test is skipped and the base
  // class decides.
  if (t && t->waypoints && link->target < t->count &&
      AIWaypointFilter_OutsideAnchor(this, Waypoint_Position(t->waypoints[link->target])))
    return false;
  return WaypointFilter::AcceptLink(link);
}

float AIWaypointFilter::LinkCost(const Waypoint* /*from*/, const WaypointLink* /*link*/, float baseCost) const {
  return baseCost;
}

// The copy shares the character pointer; null comes back when memory runs out.
WaypointFilter* AIWaypointFilter::Clone() const { return new (std::nothrow) AIWaypointFilter(*this); }
