// The node list a waypoint search leaves its path in: one node per point,
// from start to goal, each with its waypoint (kWaypointNone for a point off
// the graph), the slot of the link to the next node (255 none) and flags
// (bit 0: the node stands on a waypoint position).
//
//   PolylineList path;
//   query.result = &path;
//   ... query ends with state 1 ...
//   for (uint32_t i = 0; i < path.count; ++i) walk(path.nodes[i].position);
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct PolylineNode {
  Vec3 position;
  uint16_t waypoint;
  uint8_t linkSlot;
  uint8_t flags;
};

struct PolylineList {
  PolylineNode* nodes = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;

  PolylineList() = default;
  ~PolylineList();
  PolylineList(const PolylineList&) = delete;
  PolylineList& operator=(const PolylineList&) = delete;
};

// False when out of memory (the list is unchanged).
bool PolylineList_Prepend(PolylineList* list, const PolylineNode& node);
bool PolylineList_Append(PolylineList* list, const PolylineNode& node);
void PolylineList_Clear(PolylineList* list);
