/*
 * Edits a found path's node list in place so that a walker cuts through the waypoint discs instead
 * of visiting their centres. Trimming replaces centres with entry and exit points, and a last pass
 * clears link slots that no longer match the next node. The straighten task first drops the nodes
 * between points joined by a clear straight line, spending one unit of budget per phase. The slot
 * pass has to come last because the passes before it change which nodes are neighbours.
 */
#include "ai/actors/navigation/path_refine.h"

#include "ai/actors/navigation/waypoint_graph.h"

namespace {

constexpr uint16_t kGS2LinkBit = 0x8;
const Vec3 kRefineEngineUp{0.0f, -1.0f, 0.0f};

// Null for a null node, a table without waypoints or an index past its end; callers then treat the
// node as a free point.
const Waypoint* RefineWaypointOf(const PolylineNode* n) {
  const WaypointTable* t = WaypointTable_Get();
  return n && t->waypoints && n->waypoint < t->count ? &t->waypoints[n->waypoint] : nullptr;
}

// The link a node leaves by (its waypoint's link at its slot), or null.
const WaypointLink* RefineLinkOf(const PolylineNode* n) {
  const Waypoint* w = RefineWaypointOf(n);
  return w && w->links && n->linkSlot < w->linkCount ? &w->links[n->linkSlot] : nullptr;
}

NavLinkContext RefineWaypointContext(const PolylineNode* n) {
  const Waypoint* w = RefineWaypointOf(n);
  return NavLinkContext{w ? n->waypoint : kWaypointNone, w, nullptr, kWaypointNone, nullptr, nullptr};
}

// The target is filled in only when the link resolves. A node without a valid slot gives a null
// link, which the base AcceptLink lets through.
NavLinkContext RefineLinkContext(const PolylineNode* from) {
  NavLinkContext c = RefineWaypointContext(from);
  c.link = RefineLinkOf(from);
  if (c.link && from->next) {
    c.toIndex = from->next->waypoint;
    c.to = RefineWaypointOf(from->next);
  }
  return c;
}

// The stored radius is in hundredths: 150 gives 1.5. A free point gives 0.
float RefineRadiusOf(const PolylineNode* n) {
  const Waypoint* w = RefineWaypointOf(n);
  return w ? float(w->radius) * 0.01f : 0.0f;
}

Vec3 RefineUpOf(const Waypoint* w) { return w ? Waypoint_Normal(w->normalIndex) : kRefineEngineUp; }

float RefineDistance(const Vec3& a, const Vec3& b) { return Vec3_Length(Vec3_Sub(a, b)); }

}  // namespace

bool PathCornerTask::IsReady() const { return IsComplete() && path && path->count > 0; }

uint32_t PathCornerTask::Begin() { return state = IsReady() ? kQueryRunning : kQueryFailed; }

uint32_t PathCornerTask::StepBudget(uint32_t) {
  if (state != kQueryRunning) return state;
  const bool ok = PathTask_TrimCorners(this) && PathTask_FixLinkSlots(this);
  return state = ok ? kQueryDone : kQueryFailed;
}

bool PathCornerTask::AcceptWaypoint(const NavLinkContext& c) const {
  return !c.from || (c.from->flags & kWaypointFlagExcluded) == 0;
}

bool PathCornerTask::AcceptLink(const NavLinkContext& c) const { return !c.link || (c.link->flags & kGS2LinkBit) == 0; }

bool PathCornerTask::TrimCorners() { return PathTask_TrimCorners(this); }
bool PathCornerTask::FixLinkSlots() { return PathTask_FixLinkSlots(this); }

uint32_t PathStraightenTask::Begin() {
  phase = 0;
  return PathCornerTask::Begin();
}

uint32_t PathStraightenTask::StepBudget(uint32_t budget) {
  if (state != kQueryRunning) return state;
  // A budget of 0 still runs one phase, so each call makes progress; a budget of 2 can straighten
  // and trim in the same call.
  const uint32_t n = budget > 0 ? budget : 1;
  for (uint32_t i = 0; i < n && state == kQueryRunning; ++i) {
    const uint32_t p = phase++;
    if (p == 0) {
      if (!PathTask_Straighten(this)) state = kQueryFailed;
    } else if (p == 1) {
      state = PathTask_TrimCorners(this) ? kQueryDone : kQueryFailed;
      if (state == kQueryDone) PathTask_FixLinkSlots(this);
    } else {
      state = kQueryFailed;
    }
  }
  return state;
}

bool PathStraightenTask::Straighten() { return PathTask_Straighten(this); }

bool PathTask_TrimCorners(PathCornerTask* task) {
  PolylineList* list = task->path;
  if (!list || !list->head) return true;
  const float a = task->filter ? task->filter->parameters[0] : 0.0f;
  bool previousShared = false;
  // Starts after the head, and a centre is removed only when a next node exists, so both ends of
  // the path stay.
  for (PolylineNode* n = list->head->next; n;) {
    PolylineNode* p = n->prev;
    PolylineNode* q = n->next;
    const float h = RefineRadiusOf(n);
    const float m = h - a;
    const bool waypointOk = task->AcceptWaypoint(RefineWaypointContext(n));
    bool entered = false;
    bool exitDecided = false;
    bool shared = false;
    PolylineNode* exitPoint = nullptr;
    if (waypointOk && previousShared) {
      // The midpoint the previous node shared is this node's entry.
      entered = true;
    } else if (waypointOk && task->AcceptLink(RefineLinkContext(p))) {
      const Vec3 back = Vec3_Sub(n->position, p->position);
      const float length = Vec3_Length(back);
      // Equal positions need no entry point, and this branch keeps the division below from meeting
      // a zero length.
      if (length == 0.0f) {
        entered = true;
      } else if (a < h) {
        // With a disc radius of 2 and a of 0.5, m is 1.5 and the entry lies 1.5 before the centre.
        // A previous node closer than that is already inside the shrunk disc, so no point is
        // added.
        if (m <= length) {
          const Vec3 entry = Vec3_Sub(n->position, Vec3_Scale(back, m / length));
          if (!PolylineList_InsertBefore(list, n, PolylineNodeData{n->waypoint, kPolylineNoLinkSlot, 0, entry}))
            return false;
        }
        entered = true;
      }
    }
    if (q && waypointOk && task->AcceptLink(RefineLinkContext(n))) {
      const Vec3 ahead = Vec3_Sub(q->position, n->position);
      const float length = Vec3_Length(ahead);
      if (length == 0.0f) {
        exitDecided = true;
      } else if (a < h) {
        exitDecided = true;
        // A disc reaching past the next node needs no exit point.
        if (m <= length) {
          // Shrunk discs that touch or overlap share one point halfway between the two nodes. With
          // m 1.5 on both sides and 2.5 between them, 3 >= 2.5 holds and the point lies 1.25 from
          // either node.
          shared = RefineWaypointOf(q) && (RefineRadiusOf(q) - a) + m >= length;
          const Vec3 exit = shared ? Vec3_Scale(Vec3_Add(n->position, q->position), 0.5f)
                                   : Vec3_Add(n->position, Vec3_Scale(ahead, m / length));
          // A shared point carries the next node's waypoint because it serves as that node's
          // entry.
          const uint16_t waypoint = shared ? q->waypoint : n->waypoint;
          exitPoint = PolylineList_InsertAfter(list, n, PolylineNodeData{waypoint, kPolylineNoLinkSlot, 0, exit});
          if (!exitPoint) return false;
        }
      }
    }
    previousShared = shared;
    // The centre goes only when both sides are settled. A refused link therefore keeps the nodes
    // at both its ends, and its slot is still there when the next round tests it through p.
    if (entered && exitDecided) PolylineList_Remove(list, n);
    n = exitPoint ? exitPoint->next : q;
  }
  return true;
}

bool PathTask_FixLinkSlots(PathCornerTask* task) {
  PolylineList* list = task->path;
  if (!list || list->count <= 1) return true;
  const WaypointTable* t = WaypointTable_Get();
  for (PolylineNode* n = list->head->next; n; n = n->next) {
    PolylineNode* s = n->prev;
    if (s->waypoint != kWaypointNone && s->waypoint >= t->count) return false;
    if (s->linkSlot == kPolylineNoLinkSlot) continue;
    const WaypointLink* link = RefineLinkOf(s);
    // Inserted points have flags 0, so a slot next to one is dropped. Between two centres the link
    // must still lead to the next node's waypoint.
    const bool keep = (s->flags & kPolylineOnCentre) && (n->flags & kPolylineOnCentre) && link &&
                      link->target == n->waypoint;
    if (!keep) s->linkSlot = kPolylineNoLinkSlot;
  }
  return true;
}

namespace {

// The farthest node after n reached from it in a straight line, or null.
PolylineNode* RefineFarthestStraight(PathCornerTask* task, PolylineNode* n) {
  const float s = Waypoint_Spacing() > 5.0f ? Waypoint_Spacing() : 5.0f;
  const float radius = task->filter->parameters[0];
  const float height = task->filter->parameters[1];
  PolylineNode* best = nullptr;
  float reached = 0.0f;
  // Each round aims one step past the last stretch that passed. With s = 5 and nodes 3 apart, the
  // first candidate lies at 6, the limit becomes 11 and the next candidate lies at 12. The first
  // failed test ends the search with the best node so far.
  for (float limit = s; limit < 100.0f;) {
    float length = 0.0f;
    PolylineNode* candidate = nullptr;
    for (PolylineNode* at = n; at->next && length < limit; at = at->next) {
      // The stretch up to the last passed candidate was accepted in an earlier round and is not
      // checked again.
      const bool tested = length >= reached;
      if (tested && (!task->AcceptWaypoint(RefineWaypointContext(at->next)) ||
                     !task->AcceptLink(RefineLinkContext(at))))
        break;
      length += RefineDistance(at->position, at->next->position);
      candidate = at->next;
    }
    if (!candidate) break;
    const Waypoint* wn = RefineWaypointOf(n);
    const Vec3 upN = n->prev && wn ? RefineUpOf(wn) : kRefineEngineUp;
    const Vec3 upC = RefineUpOf(RefineWaypointOf(candidate));
    const Vec3 d = Vec3_Sub(candidate->position, n->position);
    const Vec3 sideN = Vec3_Scale(Vec3_Normalized(Vec3_Cross(upN, d)), radius * 0.5f);
    const Vec3 sideC = Vec3_Scale(Vec3_Normalized(Vec3_Cross(upC, d)), radius * 0.5f);
    const Vec3 startLift = Vec3_Add(n->position, Vec3_Scale(upN, height * 0.1f));
    const Vec3 endLift = Vec3_Add(candidate->position, Vec3_Scale(upC, height * 0.1f));
    // Three lines must be covered: two at a tenth of the height, half a radius to either side, and
    // one in the middle at full height.
    const bool pass =
        Waypoint_IsSegmentCovered(Vec3_Add(startLift, sideN), Vec3_Add(endLift, sideC), task->filter) &&
        Waypoint_IsSegmentCovered(Vec3_Sub(startLift, sideN), Vec3_Sub(endLift, sideC), task->filter) &&
        Waypoint_IsSegmentCovered(Vec3_Add(n->position, Vec3_Scale(upN, height)),
                                  Vec3_Add(candidate->position, Vec3_Scale(upC, height)), task->filter);
    if (!pass) break;
    best = candidate;
    // No gain means the list ended or a refusal stopped the walk at the same node; without this
    // exit the limit would stay the same and the loop would not end.
    if (!(length > reached)) break;
    reached = length;
    limit = length + s;
  }
  return best;
}

}  // namespace

bool PathTask_Straighten(PathStraightenTask* task) {
  PolylineList* list = task->path;
  if (!list || !task->filter) return false;
  for (PolylineNode* n = list->head; n && n->next && n->next->next; n = n->next) {
    PolylineNode* far = RefineFarthestStraight(task, n);
    if (!far || far == n->next) continue;
    while (n->next != far) PolylineList_Remove(list, n->next);
    // The slot named the link to a neighbour that has just been removed.
    n->linkSlot = kPolylineNoLinkSlot;
  }
  return true;
}
