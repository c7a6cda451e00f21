// The soldier brain's waypoint filter: the engine's filter plus the
// soldier and its anchor point. A soldier held to its anchor area (the
// Character's mode flag 0x400, which the Character's frame keeps while it
// stands inside its anchor point) whose anchor point is running neither
// takes a waypoint outside that area nor a link that ends outside it.
//
//   AIWaypointFilter f;
//   AIWaypointFilter_SetDefaults(&f);   // link mask 3, radius 0.42
//   f.character = soldier;
//   f.anchorId = soldier->anchorId;
//   if (f.Accept(&waypoint)) ...
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/navigation/waypoint_filter.h"

class Character;

// The Character's mode flag (modeFlags bit 10): held to its anchor point's
// area. The Character's frame sets it from the anchor's containment test.
constexpr uint32_t kCharMoveHeldToAnchor = 0x400u;
// The link-mask bit a soldier's profile sets with its bool 0x41c7978e.
constexpr uint32_t kAIPathFilterProfileBit = 0x10u;
constexpr uint32_t kAIPathFilterProfileKey = 0x41c7978eu;

class AIWaypointFilter : public WaypointFilter {
 public:
  bool Accept(const Waypoint* waypoint) const override;
  bool AcceptLink(const WaypointLink* link) const override;
  WaypointFilter* Clone() const override;
  // The cost of taking a link: the base cost the search computed (the
  // anchor rule refuses links, it does not price them).
  virtual float LinkCost(const Waypoint* from, const WaypointLink* link, float baseCost) const;

  Character* character = nullptr;
  // The anchor point by its entity id (999 none): the anchor lives in the
  // game's entities and may go while a copy of this filter still searches.
  uint32_t anchorId = kEntityGuidNone;
};

// Link mask 3, the agent radius 0.42, free links required and no normal
// test; the rest stays as it is.
void AIWaypointFilter_SetDefaults(AIWaypointFilter* filter);
// Whether the anchor rule rejects the point: the character is held to its
// anchor, the anchor point is running and its area does not hold the point.
bool AIWaypointFilter_OutsideAnchor(const AIWaypointFilter* filter, const Vec3& point);
