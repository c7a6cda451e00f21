// The move task's detours around the bodies on its path: the look-ahead
// scan of the obstacle collector's list, a sidestep point beside a moving
// character, two corners around a standing body, the end of a detour no
// longer needed, and the steering towards a sidestep point.
#include <cmath>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/movement/avoidance_list.h"
#include "ai/actors/movement/character_move_task.h"
#include "ai/actors/movement/path_detour_geometry.h"
#include "ai/actors/navigation/waypoint_graph.h"
#include "ai/actors/perception/ai_targeting.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/navigation/waypoint_filter.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/navigation/waypoint_tree.h"
#include "game/characters/character/character.h"
#include "physics/geometry/oriented_box.h"
#include "physics/queries/shape_cast.h"

namespace {

constexpr float kLookAhead = 5.0f;
constexpr float kStartOffset = 0.6f;
constexpr float kSkipSq = 0.25f;
constexpr float kMovingSpeedSq = 0.001f;
constexpr float kCrossingDot = 0.707f;
constexpr float kMovedSq = 0.1f;
constexpr float kFreshProgress = 1e30f;
constexpr uint16_t kNoGroup = 0xFFFF;
constexpr uint8_t kDetourLink = 0xFF;
// The y axis points down in this world, so up is negative y.
const Vec3 kUp{0.0f, -1.0f, 0.0f};

Vec3 Centre(const Aabb& b) { return Vec3{0.5f * (b.minX + b.maxX), 0.5f * (b.minY + b.maxY), 0.5f * (b.minZ + b.maxZ)}; }
Vec3 V3(const Vec4& v) { return Vec3{v.x, v.y, v.z}; }
// Faster than about 0.03 m/s, the root of 0.001, counts as moving. A soft body at rest counts too
// unless it is held or in cover, so it is planned for with a sidestep point and not with two
// corners.
bool IsMoving(const AvoidanceObstacle& o) {
  return Vec3_LengthSq(o.velocity) > kMovingSpeedSq ||
         ((o.flags & kAvoidSoft) && !(o.flags & (kAvoidHeld | kAvoidInCover)));
}

// The world extent of an oriented box meets the bounds (the quick test
// before the exact one).
bool ExtentMeets(const OrientedBox& box, const Aabb& b) {
  const Aabb e = OrientedBox_WorldBounds(box);
  return e.minX <= b.maxX && e.maxX >= b.minX && e.minY <= b.maxY && e.maxY >= b.minY && e.minZ <= b.maxZ &&
         e.maxZ >= b.minZ;
}

// The vertex, edge or face of the box lying farthest down (+y): 1, 2 or 4
// points, a face's corners in order round it.
uint32_t BottomFeature(const OrientedBox& box, Vec3 out[4]) {
  const float h[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
  Vec3 base = V3(box.centre);
  int freeAxes[2];
  uint32_t free = 0;
  for (int i = 0; i < 3; ++i) {
    const Vec3 a = V3(box.axes[i]);
    // A flat axis does not change the height, so it spans the lowest feature; a tilted one moves
    // the base down by its half extent. An upright box has one vertical axis and two flat ones,
    // which gives the four corners of its bottom face.
    if (std::fabs(a.y) < 1e-4f) {
      if (free < 2) freeAxes[free] = i;
      ++free;
    } else {
      base = Vec3_Add(base, Vec3_Scale(a, a.y > 0.0f ? h[i] : -h[i]));
    }
  }
  if (free == 0) {
    out[0] = base;
    return 1;
  }
  if (free > 2) return 0;
  const Vec3 u = Vec3_Scale(V3(box.axes[freeAxes[0]]), h[freeAxes[0]]);
  if (free == 1) {
    out[0] = Vec3_Add(base, u);
    out[1] = Vec3_Sub(base, u);
    return 2;
  }
  const Vec3 w = Vec3_Scale(V3(box.axes[freeAxes[1]]), h[freeAxes[1]]);
  out[0] = Vec3_Add(Vec3_Add(base, u), w);
  out[1] = Vec3_Sub(Vec3_Add(base, u), w);
  out[2] = Vec3_Sub(Vec3_Sub(base, u), w);
  out[3] = Vec3_Add(Vec3_Sub(base, u), w);
  return 4;
}

struct NavigableQuery {
  const WaypointFilter* filter;
  Vec3 point;
};

bool AcceptWaypoint(uint32_t index, void* context) {
  const auto* q = static_cast<const NavigableQuery*>(context);
  const WaypointTable* t = WaypointTable_Get();
  if (!t || !t->waypoints || index >= t->count) return false;
  return WaypointFilter_Accept(q->filter, &t->waypoints[index]);
}

PolylineNodeData DetourNode(const Vec3& at, const WaypointFilter* filter, uint8_t flags) {
  return PolylineNodeData{Waypoint_FindNearest(at, filter), kDetourLink, flags, at};
}

}  // namespace

bool CharacterMoveTask::IsPointNavigable(const Vec3& point, uint16_t group) {
  AIWaypointFilter filter = *Brain()->GetPathFilter();
  filter.areaId = group;
  NavigableQuery q{&filter, point};
  const Aabb box{point.x, point.x, point.y, point.y, point.z, point.z};
  return WaypointTree_QueryPoint(box, &AcceptWaypoint, &q);
}

bool CharacterMoveTask::IsPointFree(const Vec3& point, uint16_t group) {
  if (!IsPointNavigable(point, group)) return false;
  const Aabb local = LocalBox();
  // Soft bodies take up the point as well here, whereas StretchClear lets a stretch pass through
  // them.
  for (AvoidanceNode* n = Brain()->obstacles.found.head; n; n = n->next)
    if (Obstacle_OverlapsBoxAt(point, local, n->record->box)) return false;
  return true;
}

namespace {

// Whether the stretch is walkable past the blocking bodies: covered by
// waypoints and its box meeting none that is not soft.
bool StretchClear(CharacterMoveTask* task, const Vec3& a, const Vec3& b) {
  if (!Waypoint_IsSegmentCovered(a, b, task->instance->GetNavFilter())) return false;
  const OrientedBox box = Path_SegmentBox(a, b, task->LocalBox());
  for (AvoidanceNode* n = task->Brain()->obstacles.found.head; n; n = n->next) {
    const AvoidanceObstacle& o = *n->record;
    if (o.flags & kAvoidSoft) continue;
    if (ExtentMeets(box, o.bounds) && Obb_Overlaps(box, o.box)) return false;
  }
  return true;
}

}  // namespace

void CharacterMoveTask::DropDetourPoint() {
  if (!detourPoint) return;
  // The cursor has to leave the node before it is removed, or it would stay on a node no longer in
  // the path.
  if (detourPoint == cursor) {
    cursor = cursor->prev;
    moveFlags |= kBTMoveCursorMoved;
  }
  PolylineList_Remove(&path, detourPoint);
  detourPoint = nullptr;
  // Removing the point changes the path's length, so the best remaining length so far no longer
  // compares.
  follow.bestRemaining = kFreshProgress;
}

// Ends a detour its body no longer calls for. Without a detour point the detour is the pair of
// corners round a standing body, and it ends once that body's centre is about 0.32 m (the root of
// 0.1) from where it was at planning. With one it is a sidestep, which ends when the stretch
// between the point's neighbours is clear of the body. A body that has left the collector's list
// changes nothing here.
void CharacterMoveTask::CheckDetour() {
  if (!detourActive) return;
  AvoidanceObstacle* o = AvoidanceList_Find(&Brain()->obstacles.found, detourObstacle);
  if (!o) return;
  if (!detourPoint) {
    if (Vec3_LengthSq(Vec3_Sub(Centre(o->bounds), detourObstacleCentre)) < kMovedSq) return;
  } else {
    if (!detourPoint->prev || !detourPoint->next) return;
    const OrientedBox stretch = Path_SegmentBox(detourPoint->prev->position, detourPoint->next->position, LocalBox());
    Character* c = CharacterRegistry_Find(detourObstacle);
    if (!c) return;
    // The box is written into the collector's record, so the scan that follows in PlanDetours
    // tests this newer box too.
    o->box = c->motionBox.box;
    if (Obb_Overlaps(stretch, o->box)) return;
  }
  detourObstacle = kEntityGuidNone;
  detourActive = 0;
  DropDetourPoint();
}

namespace {

// What the scan found: the bodies met within the look-ahead and the node
// before the first stretch one of them crossed.
struct ScanResult {
  AvoidanceList hits;
  PolylineNode* blocked = nullptr;
};

bool Counts(AIActorBrain* brain, const AvoidanceObstacle& o) {
  // A soft body with the gate flag is passed over until the targeting knows it.
  if ((o.flags & kAvoidSoft) && (o.flags & kAvoidTargetGated)) {
    AITargeting* t = brain->targeting;
    if (!t || !AIKnowledge_FindTarget(t, o.entityId, false)) return false;
  }
  const Character* c = brain->character;
  const uint32_t partner = c && c->partnerId != kEntityGuidNone ? c->partnerId : kEntityGuidNone;
  return o.entityId != partner && o.entityId != brain->turretId;
}

// Walks the path from a little ahead of the character and stops after the first stretch that meets
// a body that counts. All such bodies on that stretch are gathered, so the caller can pick the
// nearest.
void Scan(CharacterMoveTask* task, const Vec3& p, ScanResult* out) {
  AIActorBrain* brain = task->Brain();
  const uint32_t self = brain->character ? brain->character->guid : kEntityGuidNone;
  const Aabb local = task->LocalBox();
  PolylineNode* n = task->cursor->next;
  if (!n) return;
  Vec3 start;
  Vec3 toNext = Vec3_Sub(n->position, p);
  const float distance = Vec3_Normalize(&toNext);
  if (distance > kStartOffset) {
    start = Vec3_Add(p, Vec3_Scale(toNext, kStartOffset));
  } else {
    start = n->position;
    n = n->next;
  }
  float s = 0.0f, halfLength = 0.0f;
  // The limit is checked before a stretch is taken: with s at 3 the next one is still tested to
  // its far node, however long it is.
  while (n && s < kLookAhead) {
    if (Vec3_LengthSq(Vec3_Sub(n->position, start)) > kSkipSq) {
      const OrientedBox box = Path_SegmentBox(start, n->position, local);
      halfLength = box.halfExtents.z;
      for (AvoidanceNode* a = brain->obstacles.found.head; a; a = a->next) {
        const AvoidanceObstacle& o = *a->record;
        if (o.entityId == self || !ExtentMeets(box, o.bounds) || !Obb_Overlaps(box, o.box)) continue;
        if (!Counts(brain, o)) continue;
        AvoidanceList_Add(&out->hits, o);
        // n->prev is the start of this stretch, the node a detour has to be inserted after.
        if (!out->blocked) out->blocked = n->prev;
      }
      if (out->blocked) return;
    }
    start = n->position;
    s += 2.0f * halfLength;
    n = n->next;
  }
}

}  // namespace

// Order matters: an outdated detour is taken off the path first, so the scan sees the path without
// its sidestep point. The nearest body met then decides the plan: one movable sidestep point for a
// moving character, or two corners for a standing body.
void CharacterMoveTask::PlanDetours() {
  if (!cursor || !path.head || currentBehaviour != &follow) return;
  CheckDetour();
  const Aabb local = LocalBox();
  const Vec3 p = instance->GetActorPosition(0);
  const Vec3 v = Vec3_Normalized(instance->GetActorVelocity());
  const WaypointFilter* filter = instance->GetNavFilter();
  ScanResult scan;
  Scan(this, p, &scan);
  AvoidanceObstacle* nearest = nullptr;
  float best = 0.0f;
  for (AvoidanceNode* a = scan.hits.head; a; a = a->next) {
    const float d = Vec3_LengthSq(Vec3_Sub(Centre(a->record->bounds), p));
    if (!nearest || d < best) {
      nearest = a->record;
      best = d;
    }
  }
  if (!nearest) return;
  const AvoidanceObstacle& o = *nearest;
  PolylineNode* blocked = scan.blocked;
  // Returning here leaves the corners already laid in place; planning on would insert another pair
  // for the same body on the next tick.
  if (o.entityId == detourObstacle && Vec3_LengthSq(o.velocity) < kMovingSpeedSq) {
    // The same standing body again: a steering target inside it ends the
    // move, unless the instance's flag (its first body-flag query, which
    // the owner answers for its body) lets the character walk into it.
    if (Obstacle_OverlapsBoxAt(follow.lookAheadPoint, local, o.box) && !instance->GetActorBodyFlag0()) {
      StopMoving();
      Finish(true);
    }
    return;
  }
  if (detourActive && detourObstacle != o.entityId && detourPoint) {
    // blocked must step back first, since the node it names is about to be removed.
    if (blocked == detourPoint) blocked = detourPoint->prev;
    DropDetourPoint();
  }
  const WaypointTable* table = WaypointTable_Get();
  const bool onGraph = blocked && table && table->waypoints && blocked->waypoint < table->count;
  // Detour points are looked for in the area of the node before the blocked stretch; kNoGroup
  // stands in when that node has no waypoint in the table.
  const uint16_t group = onGraph ? uint16_t(table->waypoints[blocked->waypoint].areaId) : kNoGroup;
  if (IsMoving(o)) {
    Character* other = CharacterRegistry_Find(o.entityId);
    if (!other || !blocked || !blocked->next) return;
    const Vec3 w = Vec3_Normalized(other->GetVelocity());
    // Two walkers within about 45 degrees of the same heading need no sidestep: 30 degrees apart
    // gives 0.87 and returns, head-on gives -1 and goes on.
    if (Vec3_Dot(w, v) >= kCrossingDot) return;
    PolylineNode* m = blocked;
    Vec3 c{0, 0, 0};
    bool atEnd = false;
    PolylineNode* cur = m;
    Polyline_FindClosestPoint(&cur, Centre(o.bounds), 0.0f, &c, &atEnd, nullptr);
    m = cur;
    const Vec3 from = m ? m->position : p;
    const Vec3 u = Vec3_Normalized(Vec3_Sub(c, from));
    const bool graphPoint = m && table && table->waypoints && m->waypoint < table->count;
    const Vec3 up = graphPoint ? Waypoint_Normal(table->waypoints[m->waypoint].normalIndex) : kUp;
    const Vec3 side = Vec3_Cross(u, up);
    // A path without a direction gives no side: nothing to step to.
    Vec3 candidates[4];
    uint32_t count = 0;
    if (Vec3_LengthSq(side) > 1e-8f) {
      // The side the other walks away from is tried first, to pass behind it. If it moves along
      // side, the order is -1, -1.5, 1, 1.5.
      const float order = Vec3_Dot(side, w) > 0.0f ? -1.0f : 1.0f;
      const float offsets[4] = {order, 1.5f * order, -order, -1.5f * order};
      for (float k : offsets) candidates[count++] = Ground_SnapPoint(Vec3_Add(c, Vec3_Scale(side, k)));
    }
    const Vec3 prev = blocked->position;
    // The current detour point is skipped, as it is about to be moved or replaced; the leg that
    // matters ends at the node after it.
    const PolylineNode* after = blocked->next == detourPoint && detourPoint ? detourPoint->next : blocked->next;
    bool chosen = false;
    Vec3 at{0, 0, 0};
    // The point in use is kept while it is free, which stops the sidestep from jumping between
    // candidates from tick to tick.
    if (detourPoint && IsPointFree(detourPoint->position, group)) {
      at = detourPoint->position;
      chosen = true;
    }
    for (uint32_t i = 0; !chosen && i < count; ++i) {
      const Vec3& q = candidates[i];
      if (!IsPointFree(q, group) || !StretchClear(this, prev, q)) continue;
      if (after && !StretchClear(this, q, after->position)) continue;
      at = q;
      chosen = true;
    }
    if (!chosen) {
      DropDetourPoint();
      detourActive = 0;
      detourObstacle = kEntityGuidNone;
      follow.bestRemaining = kFreshProgress;
      return;
    }
    // A point next to the blocked stretch is moved in place, which keeps a cursor on it valid. One
    // elsewhere on the path is removed and a new node made.
    if (detourPoint && detourPoint != blocked && detourPoint != blocked->next) DropDetourPoint();
    if (detourPoint) {
      detourPoint->position = at;
      detourPoint->waypoint = Waypoint_FindNearest(at, filter);
    } else {
      detourPoint = PolylineList_InsertAfter(&path, blocked, DetourNode(at, filter, kPolylineDetourPoint));
    }
    follow.bestRemaining = kFreshProgress;
    detourActive = detourPoint != nullptr;
    detourObstacle = detourPoint ? o.entityId : kEntityGuidNone;
    return;
  }
  // A standing body: round it by two corners of its widened footprint.
  Vec3 corners[4];
  uint32_t n = BottomFeature(o.box, corners);
  if (n < 2) return;
  n = ObstacleFootprint_Expand(n, corners);
  Vec3 usable[4];
  uint32_t usableCount = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const Vec3 q = Ground_SnapPoint(corners[i]);
    if (IsPointFree(q, group)) usable[usableCount++] = q;
  }
  if (usableCount < 2) return;
  const Vec3 d = Vec3_Normalized(Vec3_Sub(V3(o.box.centre), p));
  // Splits the corners into the two sides of the line to the body: with d along +z the normal is
  // +x, so corners at greater x than p go to side 0.
  const Vec3 normal = Vec3_Cross(d, kUp);
  // Standing on the body's centre (or straight above it) gives no sides.
  if (Vec3_LengthSq(normal) < 1e-8f) return;
  Vec3 sides[2][4];
  uint32_t sideCount[2] = {0, 0};
  for (uint32_t i = 0; i < usableCount; ++i) {
    const int s = Vec3_Dot(Vec3_Normalized(Vec3_Sub(usable[i], p)), normal) > 0.0f ? 0 : 1;
    sides[s][sideCount[s]++] = usable[i];
  }
  bool passable[2];
  // A side needs two corners to walk between; with three or four on it, the first two are the ones
  // tested and used.
  for (int s = 0; s < 2; ++s) passable[s] = sideCount[s] >= 2 && StretchClear(this, sides[s][0], sides[s][1]);
  const Vec3 q = blocked ? blocked->position : p;
  int side = -1;
  Vec3 nearestCorner{0, 0, 0};
  bool haveNearest = false;
  // One open side settles it. With both open, the side on which the path goes on wins, or at the
  // path's end the side of the nearest corner. With neither, the path stays as it is.
  if (passable[0] != passable[1]) {
    side = passable[0] ? 0 : 1;
  } else if (passable[0]) {
    if (blocked && blocked->next) {
      side = Vec3_Dot(Vec3_Normalized(Vec3_Sub(blocked->next->position, p)), normal) > 0.0f ? 0 : 1;
    } else {
      float bestSq = 0.0f;
      for (int s = 0; s < 2; ++s)
        for (uint32_t i = 0; i < sideCount[s]; ++i) {
          const float dsq = Vec3_LengthSq(Vec3_Sub(sides[s][i], q));
          if (!haveNearest || dsq < bestSq) {
            bestSq = dsq;
            nearestCorner = sides[s][i];
            side = s;
            haveNearest = true;
          }
        }
    }
  }
  if (side < 0) return;
  const Vec3* pair = sides[side];
  // The corner nearer to the start comes first, so the character does not walk past the body and
  // back.
  const bool firstNearer =
      Vec3_LengthSq(Vec3_Sub(pair[0], q)) <= Vec3_LengthSq(Vec3_Sub(pair[1], q));
  Vec3 first = firstNearer ? pair[0] : pair[1];
  Vec3 second = firstNearer ? pair[1] : pair[0];
  if (haveNearest) {
    if (Vec3_LengthSq(Vec3_Sub(nearestCorner, pair[0])) == 0.0f) first = pair[0], second = pair[1];
    else if (Vec3_LengthSq(Vec3_Sub(nearestCorner, pair[1])) == 0.0f) first = pair[1], second = pair[0];
    else {
      detourActive = 1;
      return;
    }
  }
  detourActive = 1;
  detourObstacle = o.entityId;
  // CheckDetour measures the body's later movement from this centre.
  detourObstacleCentre = Centre(o.bounds);
  PolylineNode* insertAt = blocked;
  if (!insertAt) {
    bool inPath = false;
    for (PolylineNode* k = path.head; k; k = k->next) inPath |= k == cursor;
    if (!cursor || !inPath) {
      detourActive = 0;
      detourObstacle = kEntityGuidNone;
      return;
    }
    insertAt = cursor;
  }
  // Looks for the first later node that is clear of the body and can be reached from the second
  // corner; the nodes before it are cut out.
  for (PolylineNode* u = insertAt->next; u; u = u->next) {
    const Vec3 raised{u->position.x, u->position.y - 0.3f, u->position.z};
    if (Obstacle_OverlapsBoxAt(raised, local, o.box)) continue;
    if (!StretchClear(this, second, u->position)) continue;
    while (insertAt->next != u) {
      PolylineNode* gone = insertAt->next;
      // The cursor and the detour point must let go of a node before it is removed.
      if (gone == cursor) cursor = insertAt;
      if (gone == detourPoint) detourPoint = nullptr;
      PolylineList_Remove(&path, gone);
    }
    // Both go in right after insertAt, so the second corner is inserted first to end up behind:
    // insertAt, first, second, u.
    PolylineList_InsertAfter(&path, insertAt, DetourNode(second, filter, kPolylineDetourPoint | kPolylineDetourCorner));
    PolylineList_InsertAfter(&path, insertAt, DetourNode(first, filter, kPolylineDetourPoint | kPolylineDetourCorner));
    follow.bestRemaining = kFreshProgress;
    return;
  }
  // No later node can be rejoined, so the path is left whole and a later tick may plan again.
  detourActive = 0;
  detourObstacle = kEntityGuidNone;
}

void CharacterPathFollow::ComputeSteering() {
  ComputeDirection();
  PolylineNode* detour = task->detourPoint;
  if (!detour) return;
  BTInstance* instance = task->instance;
  const Vec3 p = instance->GetActorPosition(0);
  // Both lengths run to the path's end. With 6 m left from the detour point, a look-ahead point 5
  // m from the end has passed it and the plain direction stands; one 8 m from the end has not.
  if (Polyline_RemainingLength(task->cursor, lookAheadPoint) < Polyline_Length(detour) + 0.1f) return;
  if (!Waypoint_IsSegmentCovered(p, detour->position, instance->GetNavFilter())) return;
  const Vec3 motion = Vec3_Sub(detour->position, p);
  ShapeCastQuery q;
  q.start = Vec4{p.x, p.y, p.z, 0};
  q.motion = Vec4{motion.x, motion.y, motion.z, 0};
  q.halfExtents = Vec4{0.3f, 0.3f, 0.3f, 0};
  q.shapeKind = 0;
  int32_t shape[2] = {0, -1};
  instance->GetActorShapeInfo(shape);
  q.ignoreBodyA = shape[1];
  AIActorBrain* brain = task->Brain();
  q.categories = brain->character ? brain->character->collisionGroup : 0xFFFFFFFFu;
  q.collidesWith = brain->obstacles.CollisionMask();
  q.flags = 0x1F;
  ShapeCastResult r{};
  Physics_ShapeCast(&r, q);
  const Vec3 moved = V3(r.moved);
  // The cast may fall a little short: over 3 m it has to cover the root of 8.8, about 2.97 m. A
  // motion under about 0.45 m passes whatever the cast meets.
  if (Vec3_LengthSq(moved) < Vec3_LengthSq(motion) - 0.2f) return;
  moveDirection = Vec3_Normalized(motion);
}
