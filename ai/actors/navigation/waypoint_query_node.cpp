/*
 * Runs waypoint queries in slices: best-first searches that build a polyline, and floods that
 * spread out from a start waypoint. Begin checks that the query is ready, borrows an arena and
 * seeds it with the start; StepBudget then expands a limited number of waypoints per call until
 * the query ends, and Run does both at once. Derived queries steer these loops by overriding the
 * readiness, heuristic, link cost, rejection and goal tests. The arena's visited bits tell which
 * node records belong to the current search, so a record must not be trusted before its bit is
 * set. The arena goes back when the query ends, so anything needed from it has to be copied out
 * first.
 */
#include "ai/actors/navigation/waypoint_query_node.h"

#include <cmath>

#include "ai/actors/navigation/waypoint_graph.h"
#include "foundation/containers/list.h"
#include "foundation/navigation/waypoint_dir_table.h"
#include "foundation/tasks/search_context.h"

namespace {

// Marks a polyline node that leaves by no link. Link slots are stored in eight bits, so this value
// is not available as a real slot.
constexpr uint8_t kNoLinkSlot = 255;
// With this bit in the filter's link mask, a path to a point may join waypoints of different
// areas.
constexpr uint32_t kMaskAnyArea = 0x10;

const WaypointTable* Table() { return WaypointTable_Get(); }
bool TableReady() { return Table()->waypoints != nullptr && Table()->count > 0; }
bool ValidWaypoint(uint32_t i) { return TableReady() && i < Table()->count; }
Vec3 PositionOf(uint32_t i) { return Waypoint_Position(Table()->waypoints[i]); }
// Link costs are stored in hundredths: 250 becomes 2.5. A context without a link has length 0.
float LinkLength(const NavLinkContext& c) { return c.link ? float(c.link->cost) * 0.01f : 0.0f; }

// Describes standing on a waypoint: from is set, link and to are empty. Goal tests and heuristics
// therefore look at from, and ContextOnLink fills in the rest for link tests.
NavLinkContext ContextAt(uint32_t index, SearchNode* record) {
  return NavLinkContext{index, &Table()->waypoints[index], nullptr, kWaypointNone, nullptr, record};
}

Vec3 ClosestPointOnSegment(const Vec3& a, const Vec3& b, const Vec3& p) {
  Vec3 out;
  Vec3_ClosestPointOnSegment(a, b, p, &out);
  return out;
}

// A record first reached in this search: whatever an earlier search left in
// it is stale.
void VisitFresh(SearchContext* arena, SearchNode* n, float cost, uint32_t parent) {
  // The visited bit makes the record valid for this search. A heapPos of 0 means the record is not
  // in the open list, and data[0] holds the parent that PrependPath follows.
  BitArray_Set(&arena->visited, n->index, true);
  n->g = cost;
  n->h = 0.0f;
  n->heapPos = 0;
  n->data[0] = parent;
  n->data[1] = 0;
}

// Parent of the start waypoint; it ends the walk back from the goal.
constexpr uint32_t kNoParent = 0xFFFFFFFFu;

// Moves the context onto link k of its from waypoint; false for a target
// past the table or the arena. Checked at load, and again here: a table
// edited since must not send a search past its arrays.
bool ContextOnLink(NavLinkContext* c, uint32_t k, const SearchContext* arena) {
  const WaypointTable* t = Table();
  const WaypointLink& link = c->from->links[k];
  // On false the context still holds the previous link, so callers must skip the slot without
  // using c.
  if (link.target >= t->count || link.target >= arena->capacity) return false;
  c->link = &link;
  c->toIndex = link.target;
  c->to = &t->waypoints[link.target];
  return true;
}

}  // namespace

// ---- base --------------------------------------------------------------------

WaypointQueryNode::~WaypointQueryNode() { ReleaseArena(); }

bool WaypointQueryNode::IsA(uint32_t) const { return false; }

// A flood ends as done whether it found something or ran out of waypoints; the two are told apart
// by members such as currentWaypoint, not by the state.
uint32_t WaypointQueryNode::EndFlood() {
  ReleaseArena();
  stamp = NavChangeStamp_Get();
  return state = kQueryDone;
}

// Clearing the pointer makes a second call harmless, which matters because Begin, the end of a
// query and the destructor all come through here.
void WaypointQueryNode::ReleaseArena() {
  if (arena) arena->inUse = 0;
  arena = nullptr;
}

// Begin may already finish or fail the query, for example when the start is itself the goal, so
// stepping follows only while it is running.
uint32_t WaypointQueryNode::Run() {
  uint32_t s = Begin();
  if (s == kQueryRunning) s = StepBudget(0xFFFFFFFFu);
  return s;
}

uint32_t WaypointQueryNode::Cancel() {
  ReleaseArena();
  state = kQueryDone;
  return kQueryDone;
}

// Tells whether a change to the navigation data spoils a running query. Waypoints not yet visited
// do not matter, because they will be read in their new state; one changed waypoint that was
// already visited is enough for true. Without a dirty list the answer is false as long as an arena
// is held. The stamp is updated at once, so a second call for the same change returns false and
// the caller must act on the first true.
bool WaypointQueryNode::NeedsRestart(List* dirty) {
  const uint32_t now = NavChangeStamp_Get();
  if (stamp == now || state != kQueryRunning) return false;
  stamp = now;  // asked once per change
  if (!arena) return true;
  if (!dirty) return false;
  for (ListNode* n = List_First(dirty); n != List_End(dirty); n = List_Next(n)) {
    const uint32_t w = uint32_t(n->value);
    if (w < arena->capacity && BitArray_Get(&arena->visited, w)) return true;
  }
  return false;
}

uint32_t WaypointQueryNode_Run(WaypointQueryNode* q) { return q->Run(); }
uint32_t WaypointQueryNode_Begin(WaypointQueryNode* q) { return q->Begin(); }
uint32_t WaypointQueryNode_Step(WaypointQueryNode* q, uint32_t budget) { return q->StepBudget(budget); }
uint32_t WaypointQueryNode_Cancel(WaypointQueryNode* q) { return q->Cancel(); }
bool WaypointQueryNode_NeedsRestart(WaypointQueryNode* q, List* dirty) { return q->NeedsRestart(dirty); }

// ---- searches ----------------------------------------------------------------

bool WaypointSearch::IsReady() const {
  // The result list has to be empty because the path is built by prepending to it; old nodes would
  // end up behind the new goal.
  return IsComplete() && TableReady() && ValidWaypoint(startWaypoint) && result && result->count == 0;
}

bool WaypointSearch::IsLinkRejected(const NavLinkContext& c) const {
  return c.link && !WaypointFilter_AcceptLink(filter, c.link);
}

uint32_t WaypointSearch::Done(bool ok) {
  ReleaseArena();
  state = ok ? kQueryDone : kQueryFailed;
  return state;
}

// Seeds the search, or finishes it on the spot when the start is already the goal. In that case no
// arena is borrowed and the result gets a single waypoint before FinishPath adds its end points.
uint32_t WaypointSearch::Begin() {
  ReleaseArena();
  state = kQueryRunning;
  if (!IsReady()) return state = kQueryFailed;
  stamp = NavChangeStamp_Get();
  NavLinkContext start = ContextAt(startWaypoint, nullptr);
  if (IsGoal(start)) {
    const PolylineNodeData node{uint16_t(startWaypoint), kNoLinkSlot, 1, PositionOf(startWaypoint)};
    return Done(PolylineList_Prepend(result, node) != nullptr && FinishPath());
  }
  arena = SearchContext_Acquire(Table()->count);
  if (!arena) return state = kQueryFailed;
  SearchNode* rec = &arena->nodes[startWaypoint];
  // Has to come before the heuristic is stored, since it sets h back to 0.
  VisitFresh(arena, rec, 0.0f, kNoParent);
  start.record = rec;
  rec->h = Heuristic(start);
  if (!OpenList_Push(arena, rec)) return Done(false);
  return kQueryRunning;
}

// Follows the parents from goal to start and prepends each waypoint, so parents 7, 4, 2 give the
// path 2, 4, 7. The guard limits the walk to the table's count, so a cycle in the parents could
// not loop forever.
bool WaypointSearch::PrependPath(SearchNode* goal) {
  uint32_t guard = Table()->count;
  for (SearchNode* n = goal; n && guard-- > 0;) {
    const PolylineNodeData node{uint16_t(n->index), kNoLinkSlot, 1, PositionOf(n->index)};
    if (!PolylineList_Prepend(result, node)) return false;
    n = n->data[0] == kNoParent ? nullptr : &arena->nodes[n->data[0]];
  }
  return true;
}

// The budget counts waypoints taken from the open list, not links, and 0 still advances by one.
// Once the query is no longer running, the call only returns its state.
uint32_t WaypointSearch::StepBudget(uint32_t budget) {
  if (state != kQueryRunning || !arena) return state;
  const WaypointTable* t = Table();
  const uint32_t n = budget > 0 ? budget : 1;
  for (uint32_t done = 0; done < n; ++done) {
    SearchNode* rec = OpenList_Pop(arena);
    if (!rec) return Done(false);
    NavLinkContext c = ContextAt(rec->index, rec);
    // Tested when a waypoint is taken from the open list and not when it is first reached, so a
    // cheaper route found in between can still replace its parent.
    if (IsGoal(c)) {
      // The path is copied before Done, which releases the arena holding the parents.
      const bool ok = PrependPath(rec) && FinishPath();
      return Done(ok);
    }
    const Waypoint& w = t->waypoints[rec->index];
    for (uint32_t k = 0; w.links && k < w.linkCount; ++k) {
      if (!ContextOnLink(&c, k, arena) || IsLinkRejected(c)) continue;
      const WaypointLink& link = *c.link;
      SearchNode* nb = &arena->nodes[link.target];
      const bool visited = BitArray_Get(&arena->visited, link.target);
      // Costs are never negative, so a neighbour already reached as cheaply as this waypoint
      // cannot improve. With g of 6 here and 5 there, the link is skipped before the possibly
      // expensive LinkCost.
      if (visited && !(rec->g < nb->g)) continue;
      const float cost = LinkCost(c);
      // Written as a negated comparison so that NaN is rejected along with negative costs.
      if (!(cost >= 0.0f)) continue;
      const float g = rec->g + cost;
      if (visited && !(g < nb->g)) continue;
      if (!visited) VisitFresh(arena, nb, g, rec->index);
      nb->g = g;
      nb->data[0] = rec->index;
      NavLinkContext moved = ContextAt(link.target, nb);
      moved.link = &link;
      nb->h = Heuristic(moved);
      // An improved record still in the open list is moved within it. One that was already
      // expanded has left the list and is pushed again, so its own neighbours get the better cost
      // too.
      if (visited && nb->heapPos != 0)
        OpenList_Update(arena, nb);
      else
        OpenList_Push(arena, nb);
    }
  }
  return kQueryRunning;
}

// Fills in which link leads from each waypoint to the next, then puts the start position in front.
// The order matters: the loop looks at waypoint pairs only, and the position node has no link of
// its own. A pair without a link makes the result false, and the search then ends as failed.
bool WaypointSearch::FinishPath() {
  stamp = NavChangeStamp_Get();
  const WaypointTable* t = Table();
  bool linked = true;
  for (PolylineNode* at = result->head; at && at->next; at = at->next) {
    PolylineNode& node = *at;
    const uint16_t next = at->next->waypoint;
    bool found = false;
    if (node.waypoint < t->count) {
      const Waypoint& w = t->waypoints[node.waypoint];
      for (uint32_t k = 0; w.links && k < w.linkCount && !found; ++k)
        if (w.links[k].target == next) {
          node.linkSlot = uint8_t(k);
          found = true;
        }
    }
    linked = linked && found;
  }
  if (result->count == 0) return linked;
  const Vec3 p = StartPoint();
  const uint16_t first = result->head->waypoint;
  const bool on = first < t->count && Waypoint_Covers(&t->waypoints[first], p);
  // The start node names the first waypoint only when that waypoint covers the position; otherwise
  // it carries kWaypointNone and stands for a free point off the waypoint.
  const PolylineNodeData start{on ? first : kWaypointNone, kNoLinkSlot, 0, p};
  return PolylineList_Prepend(result, start) != nullptr && linked;
}

// ---- paths to a point ----------------------------------------------------------

bool PathToPointQuery::IsReady() const {
  if (!WaypointSearch::IsReady() || !ValidWaypoint(goalWaypoint)) return false;
  // Without the any-area bit, start and goal must share an area id. Areas 2 and 3 fail here,
  // before a search that would have to exhaust the start's surroundings.
  if (filter->linkMask & kMaskAnyArea) return true;
  return Table()->waypoints[startWaypoint].areaId == Table()->waypoints[goalWaypoint].areaId;
}

// The straight line to the goal does not overestimate as long as links cost at least their length,
// which keeps the first goal taken the cheapest one.
float PathToPointQuery::Heuristic(const NavLinkContext& c) const {
  return Vec3_Length(Vec3_Sub(Waypoint_Position(*c.from), goalPosition));
}

float PathToPointQuery::LinkCost(const NavLinkContext& c) const { return LinkLength(c); }

bool PathToPointQuery::FinishPath() {
  // The base runs first because it matches neighbouring waypoints; the goal position is appended
  // afterwards and needs no link.
  if (!WaypointSearch::FinishPath()) return false;
  if (result->count == 0) return true;
  const Vec3 p = GoalPoint();
  const uint16_t last = result->tail->waypoint;
  const WaypointTable* t = Table();
  const bool on = last < t->count && Waypoint_Covers(&t->waypoints[last], p);
  return PolylineList_Append(result, PolylineNodeData{on ? last : kWaypointNone, kNoLinkSlot, 0, p}) != nullptr;
}

// The query's filter must be set first, as it guides both lookups and the snap. The goal waypoint
// is searched from the point as given, and only then is the stored goal moved onto the plane. The
// members are overwritten even when the result is false.
bool PathToPointQuery_SetEndpoints(PathToPointQuery* q, const Vec3& from, const Vec3& to) {
  q->startPosition = from;
  q->goalPosition = to;
  q->startWaypoint = Waypoint_FindNearest(from, q->filter);
  q->goalWaypoint = Waypoint_FindNearest(to, q->filter);
  const bool snapped = Waypoint_SnapToPlane(&q->goalPosition, q->filter);
  return q->startWaypoint != kWaypointNone && q->goalWaypoint != kWaypointNone && snapped;
}

// Switches off sections that lack a usable reference. A point exactly at the origin counts as
// unset, so avoiding the origin itself is not possible. The flags stay off until the query is
// configured again.
void PathModifiers_Check(PathModifiers* m) {
  if (m->exposureWaypoint == kWaypointNone) m->exposureEnabled = false;
  const Vec3& a = m->avoidPoint;
  if (m->avoidRadiusSq == 0.0f || (a.x == 0.0f && a.y == 0.0f && a.z == 0.0f)) m->avoidEnabled = false;
}

// Starts from the link's length and lets each enabled section add a share in proportion to it. The
// exposure and clearance sections need the loaded direction table and add nothing without it.
float PathModifiers_Cost(const PathModifiers& m, const NavLinkContext& c, float length) {
  float cost = length;
  NavSystem* nav = NavSystem_Get();
  const WaypointDirTable* dir = nav ? nav->DirTable() : nullptr;
  const bool dirLoaded = dir && dir->data;
  if (m.exposureEnabled && dirLoaded) {
    const bool out = WaypointDirTable_OutOfRange(dir, c.toIndex, m.exposureWaypoint);
    // The surcharge applies when the out-of-range answer equals exposureWhenHidden: false charges
    // waypoints within range of the exposure waypoint, true charges those outside it. A length of
    // 4 with weight 1 then costs 8.
    if (out == m.exposureWhenHidden) cost += length * m.exposureWeight;
  }
  if (m.clearanceEnabled && dirLoaded) {
    uint32_t least = 255;
    for (uint32_t o = 0; o < 8; ++o) {
      const uint32_t v = WaypointDirTable_Limit(dir, c.toIndex, o);
      if (v < least) least = v;
    }
    // Uses the smallest of the eight directional limits. With a reference of 60 and a least limit
    // of 45 the share is 15 / 30 = 0.5; weight 2 and length 4 then add 4. Differences above 30
    // count as 1.
    float h = std::fabs(m.clearanceReference - float(least)) / 30.0f;
    if (h > 1.0f) h = 1.0f;
    cost += h * m.clearanceWeight * length;
  }
  if (m.avoidEnabled && c.to) {
    // Measured to the nearest point of the link, so a link that crosses the circle is charged even
    // when both ends lie outside. The amount is in squared units: radius 5 and distance 3 give 25
    // - 9 = 16, times weight and length.
    const Vec3 v = ClosestPointOnSegment(Waypoint_Position(*c.from), Waypoint_Position(*c.to), m.avoidPoint);
    const float e = m.avoidRadiusSq - Vec3_DistanceSq(m.avoidPoint, v);
    if (e > 0.0f) cost += e * m.avoidWeight * length;
  }
  return cost;
}

bool PathToPointModifiedQuery::IsReady() const {
  // Runs at the start of each search, before any link is costed, so LinkCost can rely on the
  // enabled flags.
  PathModifiers_Check(&modifiers);
  return PathToPointQuery::IsReady();
}

float PathToPointModifiedQuery::LinkCost(const NavLinkContext& c) const {
  return PathModifiers_Cost(modifiers, c, LinkLength(c));
}

float PathToPointBandQuery::LinkCost(const NavLinkContext& c) const {
  const float l = LinkLength(c);
  if (!c.to) return l;
  const Vec3 v = ClosestPointOnSegment(Waypoint_Position(*c.from), Waypoint_Position(*c.to), bandCentre);
  const float e = Vec3_DistanceSq(bandCentre, v);
  const float w = bandRadiusSq >= e ? weightInside : weightOutside;
  // The surcharge is zero on the band's circle and grows to both sides. With a squared radius of
  // 25 and a squared distance of 9 the factor is 16 / 25 = 0.64, so length 2 and weight 1 cost
  // 3.28.
  return l + std::fabs((bandRadiusSq - e) / bandRadiusSq) * w * l;
}

// ---- leaving a radius ----------------------------------------------------------

float LeaveRadiusQuery::Heuristic(const NavLinkContext& c) const {
  const float d2 = Vec3_DistanceSq(Waypoint_Position(*c.from), centre);
  if (d2 >= radiusSq) return 0.0f;
  // The distance still to go to the rim: 12 from the centre of a radius of 20 leaves 8.
  return radius - std::sqrt(d2);
}

bool LeaveRadiusQuery::IsGoal(const NavLinkContext& c) const {
  return Vec3_DistanceSq(Waypoint_Position(*c.from), centre) > radiusSq;
}

bool LeaveRadiusModifiedQuery::IsReady() const {
  PathModifiers_Check(&modifiers);
  return LeaveRadiusQuery::IsReady();
}

float LeaveRadiusModifiedQuery::LinkCost(const NavLinkContext& c) const {
  return PathModifiers_Cost(modifiers, c, LinkLength(c));
}

bool LeaveInDirectionQuery::IsReady() const {
  // A zero direction would make Waypoint_DirectionCost return 1 for every link and so favour no
  // direction.
  return LeaveRadiusQuery::IsReady() && (direction.x != 0.0f || direction.y != 0.0f || direction.z != 0.0f);
}

// Scores the target's bearing from the centre against the direction: for a unit direction 0
// straight along it, 1 at right angles, 2 directly opposite. The link's length plays no part.
float Waypoint_DirectionCost(const NavLinkContext& c, const Vec3& centre, const Vec3& direction) {
  if (!c.to) return 0.0f;
  const Vec3 to = Waypoint_Position(*c.to);
  Vec3 u = Vec3_Sub(to, centre);
  const float u2 = Vec3_LengthSq(u);
  // Below 0.01 from the centre the bearing is meaningless, so the link's own direction is used
  // instead. If that has no length either, the vector stays zero and the cost is 1.
  if (u2 >= 1e-4f) return 1.0f - Vec3_Dot(Vec3_Scale(u, 1.0f / std::sqrt(u2)), direction);
  u = Vec3_Sub(to, Waypoint_Position(*c.from));
  const float len = Vec3_Length(u);
  if (len > 0.0f) u = Vec3_Scale(u, 1.0f / len);
  return 1.0f - Vec3_Dot(u, direction);
}

float LeaveInDirectionQuery::LinkCost(const NavLinkContext& c) const {
  return Waypoint_DirectionCost(c, centre, direction);
}

// Only the target is tested, so a start outside the tether can still step back in; IsGoal tests
// the tether itself for that reason.
bool LeaveRadiusTetheredQuery::IsLinkRejected(const NavLinkContext& c) const {
  if (c.to && Vec3_DistanceSq(Waypoint_Position(*c.to), tetherPoint) > tetherRadiusSq) return true;
  return LeaveRadiusQuery::IsLinkRejected(c);
}

bool LeaveRadiusTetheredQuery::IsGoal(const NavLinkContext& c) const {
  if (Vec3_DistanceSq(Waypoint_Position(*c.from), tetherPoint) > tetherRadiusSq) return false;
  return LeaveRadiusQuery::IsGoal(c);
}

// ---- floods --------------------------------------------------------------------

bool FloodQuery::IsReady() const { return IsComplete() && ValidWaypoint(startWaypoint) && maxCost > 0.0f; }

uint32_t FloodQuery::Begin() {
  ReleaseArena();
  state = kQueryRunning;
  // Reset before the readiness test, so a flood that fails to start reports no found waypoints
  // from an earlier run.
  foundCount = readPosition = 0;
  if (!IsReady()) return state = kQueryFailed;
  arena = SearchContext_Acquire(Table()->count);
  if (!arena) return state = kQueryFailed;
  stamp = NavChangeStamp_Get();
  currentWaypoint = startWaypoint;
  VisitFresh(arena, &arena->nodes[startWaypoint], 0.0f, kNoParent);
  // The open list's storage serves as the queue, in discovery order.
  arena->open[foundCount++].node = startWaypoint;
  return kQueryRunning;
}

// Expands waypoints in the order they were found. Each one keeps the cost of the route that
// reached it first, even if a cheaper one turns up later.
uint32_t FloodQuery::StepBudget(uint32_t budget) {
  if (state != kQueryRunning || !arena) return state;
  const WaypointTable* t = Table();
  const uint32_t n = budget > 0 ? budget : 1;
  for (uint32_t done = 0; done < n; ++done) {
    if (readPosition >= foundCount) {
      // Marks a flood that ran dry; when a target is found, currentWaypoint keeps that target's
      // index.
      currentWaypoint = kWaypointNone;
      return EndFlood();
    }
    const uint32_t cur = arena->open[readPosition++].node;
    currentWaypoint = cur;
    NavLinkContext c = ContextAt(cur, &arena->nodes[cur]);
    if (IsTarget(c)) return EndFlood();
    const Waypoint& w = t->waypoints[cur];
    for (uint32_t k = 0; w.links && k < w.linkCount; ++k) {
      if (!ContextOnLink(&c, k, arena) || IsLinkRejected(c) || BitArray_Get(&arena->visited, c.toIndex)) continue;
      const WaypointLink& link = *c.link;
      const float x = arena->nodes[cur].g + LinkLength(c);
      // The limit is inclusive: with maxCost 20, a total of 20 is kept and 20.5 is dropped. A
      // dropped waypoint is not marked visited, so a shorter route may still bring it in.
      if (x > maxCost || foundCount > arena->capacity) continue;
      VisitFresh(arena, &arena->nodes[link.target], x, cur);
      arena->open[foundCount++].node = link.target;
    }
  }
  return kQueryRunning;
}

bool DirectedFloodQuery::IsReady() const { return IsComplete() && ValidWaypoint(startWaypoint); }

// Bounds the flood by distance from the centre instead of by cost. It reads c.to without a test,
// so it may run only after ContextOnLink has succeeded, which the order of the conditions in
// StepBudget ensures.
bool DirectedFloodQuery::IsLinkRejected(const NavLinkContext& c) const {
  return Vec3_DistanceSq(Waypoint_Position(*c.to), centre) > radiusSq;
}

// Configure sets neither centre nor radiusSq, so both must be in place before this. h stays 0 for
// the records, leaving the accumulated cost as the only measure.
uint32_t DirectedFloodQuery::Begin() {
  ReleaseArena();
  state = kQueryRunning;
  if (!IsReady()) return state = kQueryFailed;
  arena = SearchContext_Acquire(Table()->count);
  if (!arena) return state = kQueryFailed;
  stamp = NavChangeStamp_Get();
  currentWaypoint = startWaypoint;
  SearchNode* rec = &arena->nodes[startWaypoint];
  VisitFresh(arena, rec, 0.0f, kNoParent);
  if (!OpenList_Push(arena, rec)) return EndFlood();
  return kQueryRunning;
}

// Works like the search loop but without improving records: a waypoint once reached keeps its
// first cost and parent, and no path is built.
uint32_t DirectedFloodQuery::StepBudget(uint32_t budget) {
  if (state != kQueryRunning || !arena) return state;
  const WaypointTable* t = Table();
  const uint32_t n = budget > 0 ? budget : 1;
  for (uint32_t done = 0; done < n; ++done) {
    SearchNode* rec = OpenList_Pop(arena);
    if (!rec) return EndFlood();
    currentWaypoint = rec->index;
    NavLinkContext c = ContextAt(rec->index, rec);
    if (IsGoal(c)) return EndFlood();
    const Waypoint& w = t->waypoints[rec->index];
    for (uint32_t k = 0; w.links && k < w.linkCount; ++k) {
      if (!ContextOnLink(&c, k, arena) || IsLinkRejected(c) || BitArray_Get(&arena->visited, c.toIndex)) continue;
      const WaypointLink& link = *c.link;
      const float cost = LinkCost(c);
      if (!(cost >= 0.0f)) continue;
      SearchNode* nb = &arena->nodes[link.target];
      VisitFresh(arena, nb, rec->g + cost, rec->index);
      OpenList_Push(arena, nb);
    }
  }
  return kQueryRunning;
}

// Not const, because it records the exit it accepts. A waypoint exactly on the exit radius does
// not count as outside.
bool DirectedFloodExitQuery::IsGoal(const NavLinkContext& c) {
  if (Vec3_DistanceSq(Waypoint_Position(*c.from), centre) <= exitRadiusSq) return false;
  exitWaypoint = c.fromIndex;
  return true;
}
