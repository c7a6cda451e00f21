// Waypoint link blocking: an object whose netFlags carry 0x200 (and neither
// 0x400 nor 0x8) finds the navigation links that pass through its body's
// box and blocks them. A scan (Begin/EndLinkScan) holds two scratch lists:
// the waypoints the tree query collected and the links found.
#include <cstring>

#include "entity/objects/physical/physical_object.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/math/aabb.h"
#include "foundation/memory/heap.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/navigation/waypoint_tree.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"

namespace {
constexpr uint32_t kLinkScanInitial = 512;
constexpr uint32_t kLinkScanGrowth = 256;

// One shared scan state. UpdateBlockedLinks resets both counts for the object it handles but keeps
// the arrays and capacities, so growth paid for by one object serves the next. Because the lists
// are shared, only one object can be updated at a time.
struct LinkScanLists {
  uint16_t* waypoints = nullptr;
  uint32_t waypointCount = 0;
  uint32_t waypointCapacity = 0;
  WaypointLinkRef* links = nullptr;
  uint32_t linkCount = 0;
  uint32_t linkCapacity = 0;
  bool open = false;
};
LinkScanLists g_linkScan;

// Appends to a scratch array, growing it by 256 entries when full (a new
// array, the old entries copied). False when memory runs out.
bool LinkScanGrow(void** items, uint32_t count, uint32_t* capacity, uint32_t itemSize) {
  // A failed first allocation leaves a null array with capacity 0 and also comes through here: 0 +
  // 256 gives 256 entries and the copy is skipped.
  if (count < *capacity) return true;
  const uint32_t grown = *capacity + kLinkScanGrowth;
  void* fresh = Heap_AllocArray(itemSize, grown);
  // The old array and capacity are still untouched here, so the entries gathered so far stay
  // usable after a failure.
  if (!fresh) return false;
  if (*items && count) std::memcpy(fresh, *items, uint64_t(count) * itemSize);
  Heap_Free(*items);
  *items = fresh;
  *capacity = grown;
  return true;
}

// The array pointer travels through a local because growing may replace it; it has to be stored
// back before the new entry is written. On failure the count does not move.
bool LinkScanAddWaypoint(uint16_t index) {
  void* items = g_linkScan.waypoints;
  if (!LinkScanGrow(&items, g_linkScan.waypointCount, &g_linkScan.waypointCapacity, sizeof(uint16_t))) return false;
  g_linkScan.waypoints = static_cast<uint16_t*>(items);
  g_linkScan.waypoints[g_linkScan.waypointCount++] = index;
  return true;
}

bool LinkScanAddLink(uint16_t node, uint16_t link) {
  void* items = g_linkScan.links;
  if (!LinkScanGrow(&items, g_linkScan.linkCount, &g_linkScan.linkCapacity, sizeof(WaypointLinkRef))) return false;
  g_linkScan.links = static_cast<WaypointLinkRef*>(items);
  g_linkScan.links[g_linkScan.linkCount++] = WaypointLinkRef{node, link};
  return true;
}

// Linear search, run for a hit link's target to decide who records the way back.
bool LinkScanCollected(uint16_t index) {
  for (uint32_t i = 0; i < g_linkScan.waypointCount; ++i)
    if (g_linkScan.waypoints[i] == index) return true;
  return false;
}

// Tree query callback; context points to the caller's failure flag. After one failed append the
// remaining items are ignored. Items above 0xFFFF are skipped because the list holds 16-bit
// indices: 65536 would otherwise turn into waypoint 0.
void LinkScanVisitWaypoint(uint32_t item, void* context) {
  bool* failed = static_cast<bool*>(context);
  if (*failed || item > 0xFFFFu) return;
  if (!LinkScanAddWaypoint(uint16_t(item))) *failed = true;
}

float LinkScanBound(const Aabb& box, int axis, bool upper) {
  switch (axis) {
    case 0: return upper ? box.maxX : box.minX;
    case 1: return upper ? box.maxY : box.minY;
    default: return upper ? box.maxZ : box.minZ;
  }
}

// The distance along the unit direction d at which the ray from s enters
// the box, or a negative value when it misses.
float LinkScanEntry(const Aabb& box, const Vec3& s, const Vec3& d) {
  bool inside[3];
  float entry[3] = {0.0f, 0.0f, 0.0f};
  for (int axis = 0; axis < 3; ++axis) {
    const float lo = LinkScanBound(box, axis, false), hi = LinkScanBound(box, axis, true);
    const float sv = Vec3_Get(s, axis), dv = Vec3_Get(d, axis);
    // A start on a face counts as inside.
    inside[axis] = sv >= lo && sv <= hi;
    if (inside[axis]) continue;
    // Outside a slab and moving away from it or parallel to it, the ray can never enter. This also
    // keeps a near-zero divisor out of the next line.
    if ((sv > hi && dv >= -1e-30f) || (sv < lo && dv <= 1e-30f)) return -1.0f;
    // Distance to the near face. With a box from -1 to 1 on each axis, s = (-3, 0, 0) and d = (1,
    // 0, 0), x gives (-1 + 3) / 1 = 2, y and z are inside, and the result is 2.
    entry[axis] = ((sv > hi ? hi : lo) - sv) / dv;
  }
  if (inside[0] && inside[1] && inside[2]) return 0.0f;
  // The ray is in the box only once it is inside every slab, so the latest entry is the candidate.
  int best = -1;
  for (int axis = 0; axis < 3; ++axis)
    if (!inside[axis] && (best < 0 || entry[axis] > entry[best])) best = axis;
  if (best < 0) return 0.0f;
  const float t = entry[best];
  for (int axis = 0; axis < 3; ++axis) {
    // Axes that define t lie on their face by construction; testing them could fail through
    // rounding alone. The others are checked, even those that began inside, since the ray may have
    // left their slab before t.
    if (axis == best || (!inside[axis] && entry[axis] == t)) continue;
    const float p = Vec3_Get(s, axis) + t * Vec3_Get(d, axis);
    if (p < LinkScanBound(box, axis, false) || p > LinkScanBound(box, axis, true)) return -1.0f;
  }
  return t;
}

// Multiplies by the transpose of the axes, which for a rotation is its inverse, so world vectors
// become body vectors. It only rotates: the caller subtracts the body's origin from points first.
Vec3 LinkScanToBody(const Matrix3& axes, const Vec3& v) {
  return Vec3{Vec3_Dot(v, Matrix3_Column(axes, 0)), Vec3_Dot(v, Matrix3_Column(axes, 1)),
              Vec3_Dot(v, Matrix3_Column(axes, 2))};
}

// Tests every link of every collected waypoint against the body's box.
void LinkScan_TestLinks(const PhysicalObject* o) {
  const WaypointTable* table = WaypointTable_Get();
  if (!table || !table->waypoints) return;
  const Aabb& box = o->handle->shape->box;
  const Vec3 origin = PhysicsHandle_GetPosition(o->handle);
  const Matrix3 axes = PhysicsHandle_GetOrientation(o->handle);
  NavLinkService* nav = NavLinkService_Get();
  const uint32_t collected = g_linkScan.waypointCount;
  for (uint32_t i = 0; i < collected; ++i) {
    const uint16_t a = g_linkScan.waypoints[i];
    if (a >= table->count) continue;
    const Waypoint& wa = table->waypoints[a];
    if (!wa.links) continue;
    const Vec3 height = nav->KindHeight(a);
    for (uint16_t k = 0; k < wa.linkCount; ++k) {
      const uint16_t b = wa.links[k].target;
      if (b >= table->count) continue;
      const Waypoint& wb = table->waypoints[b];
      // Two rays per link: one from the waypoint itself, one raised by half its height vector. The
      // first hit ends the loop, so a link is recorded once even if both rays would hit.
      for (int step = 0; step < 2; ++step) {
        const float c = step == 0 ? 0.0f : 0.5f;
        Vec3 d = Vec3_Sub(Waypoint_Position(wb), Waypoint_Position(wa));
        const float n = Vec3_Normalize(&d);
        // Waypoints at practically the same place give no usable direction.
        if (n <= 0.0001f) continue;
        const Vec3 start = Vec3_Sub(Vec3_Add(Waypoint_Position(wa), Vec3_Scale(height, c)), origin);
        const float t = LinkScanEntry(box, LinkScanToBody(axes, start), LinkScanToBody(axes, d));
        // The box must be entered before the link ends. For a link of length 4, entry at 4 still
        // counts and entry at 5 lies beyond the target.
        if (t < 0.0f || n < t) continue;
        if (!LinkScanAddLink(a, k)) return;
        // A collected target gets its own turn in the outer loop. One outside the query box does
        // not, so its link back to a is recorded here; otherwise only one direction would be
        // blocked.
        if (!LinkScanCollected(b) && wb.links) {
          for (uint16_t back = 0; back < wb.linkCount; ++back) {
            if (wb.links[back].target != a) continue;
            if (!LinkScanAddLink(b, back)) return;
            break;
          }
        }
        break;
      }
    }
  }
}
}  // namespace

// A second call while a scan is open keeps the current lists. EndLinkScan must follow to free them
// and allow a fresh start.
void PhysicalObject_BeginLinkScan() {
  if (g_linkScan.open) return;
  g_linkScan.waypoints = static_cast<uint16_t*>(Heap_AllocArray(sizeof(uint16_t), kLinkScanInitial));
  g_linkScan.links = static_cast<WaypointLinkRef*>(Heap_AllocArray(sizeof(WaypointLinkRef), kLinkScanInitial));
  // Capacity 0 after a failed allocation makes the first append try again through LinkScanGrow.
  g_linkScan.waypointCapacity = g_linkScan.waypoints ? kLinkScanInitial : 0;
  g_linkScan.linkCapacity = g_linkScan.links ? kLinkScanInitial : 0;
  g_linkScan.waypointCount = 0;
  g_linkScan.linkCount = 0;
  g_linkScan.open = true;
}

void PhysicalObject_EndLinkScan() {
  if (!g_linkScan.open) return;
  Heap_Free(g_linkScan.waypoints);
  Heap_Free(g_linkScan.links);
  g_linkScan = LinkScanLists{};
}

// The local flag remembers whether the list is currently applied, so repeated requests do nothing.
// The list must therefore not be replaced while the flag is set, or the old links would stay
// blocked.
void PhysicalObject_SetLinksBlocked(PhysicalObject* o, bool blocked) {
  if (((o->localFlags & kPhysLocalLinksBlocked) != 0) == blocked) return;
  for (uint32_t i = 0; i < o->blockedLinkCount; ++i)
    Waypoint_SetLinkBlocked(o->blockedLinks[i].node, o->blockedLinks[i].link, blocked);
  if (blocked) o->localFlags |= kPhysLocalLinksBlocked;
  else o->localFlags &= ~kPhysLocalLinksBlocked;
}

// Applies or lifts the block on the stored list without searching for links again. A missing or
// disabled body blocks nothing, so it has to be called after changes to the body or its flags.
void PhysicalObject::RefreshLinkBlock(bool release) {
  const PhysicsBody* body = handle ? Physics_GetBody(handle->bodyId) : nullptr;
  const bool block = !release && (netFlags & kPhysNetBlocksLinks) && !(netFlags & kPhysNetCollisionsOff) && body &&
                     !(body->flags & kBodyDisabled);
  PhysicalObject_SetLinksBlocked(this, block);
}

// Rebuilds the list and returns true when it differs from the old one. The new links are left
// unblocked; RefreshLinkBlock applies them.
bool PhysicalObject::UpdateBlockedLinks() {
  if (!g_linkScan.open || !handle) return false;
  const uint32_t oldCount = blockedLinkCount;
  WaypointLinkRef* old = blockedLinks;
  // Has to run while blockedLinks still holds the old list, since that list says what to unblock.
  PhysicalObject_SetLinksBlocked(this, false);
  blockedLinks = nullptr;
  blockedLinkCount = 0;
  g_linkScan.waypointCount = 0;
  g_linkScan.linkCount = 0;
  const bool blocks = (netFlags & kPhysNetBlocksLinks) && !(netFlags & (kPhysNetNoRayNoBlock | kPhysNetNeverBlocks));
  const PhysicsBody* body = Physics_GetBody(handle->bodyId);
  if (blocks && body && handle->shape) {
    // Widens the query so that waypoints beside the body, whose links may cross it, are collected
    // too. A radius of 0.4 adds 0.6 on each side: x from 2 to 4 becomes 1.4 to 4.6.
    const float grow = 1.5f * NavLinkService_Get()->Radius();
    const Aabb query{body->box.minX - grow, body->box.maxX + grow, body->box.minY - grow,
                     body->box.maxY + grow, body->box.minZ - grow, body->box.maxZ + grow};
    bool failed = false;
    WaypointTree_QueryBox(query, &LinkScanVisitWaypoint, &failed);
    LinkScan_TestLinks(this);
    if (g_linkScan.linkCount) {
      // The object keeps an exact-size copy because the next object overwrites the scratch list.
      blockedLinks = static_cast<WaypointLinkRef*>(Heap_AllocArray(sizeof(WaypointLinkRef), g_linkScan.linkCount));
      if (blockedLinks) {
        std::memcpy(blockedLinks, g_linkScan.links, uint64_t(g_linkScan.linkCount) * sizeof(WaypointLinkRef));
        blockedLinkCount = g_linkScan.linkCount;
      }
    }
  }
  // The comparison depends on order: the same links found in another order count as a change. Two
  // empty lists are equal without reading their null pointers.
  const bool same = oldCount == blockedLinkCount &&
                    (oldCount == 0 || std::memcmp(old, blockedLinks, uint64_t(oldCount) * sizeof(WaypointLinkRef)) == 0);
  Heap_Free(old);
  return !same;
}
