// The leave-volume task (see the header).
#include "ai/actors/tasks/leave_volume_task.h"

#include <cmath>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/navigation/waypoint_graph.h"
#include "ai/actors/navigation/waypoint_query_node.h"
#include "ai/actors/tasks/shoot_task.h"
#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/locomotion/bt_move_node.h"
#include "ai/behaviour/nodes/bt_movement_nodes.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/navigation/waypoint_table.h"
#include "game/characters/character/character.h"
#include "game/entities/base/game_entity.h"
#include "physics/geometry/oriented_box.h"
#include "physics/geometry/ray_tests.h"

namespace {

// sin 5 degrees: how far below a waypoint's plane a goal may lie.
constexpr float kBelowPlaneLimit = -0.0871557f;

Vec4 ToVec4(const Vec3& v) { return Vec4{v.x, v.y, v.z, 0.0f}; }
Vec3 ToVec3(const Vec4& v) { return Vec3{v.x, v.y, v.z}; }

// A candidate on the waypoints: within the nearest waypoint's radius and no
// more than 5 degrees below its plane.
bool OnWaypoints(const Vec3& candidate, const WaypointFilter* filter) {
  const uint16_t nearest = Waypoint_FindNearest(candidate, filter);
  const WaypointTable* table = WaypointTable_Get();
  // The index is checked against the table before use, so a graph without a matching waypoint
  // rejects the candidate.
  if (nearest == kWaypointNone || !table || nearest >= table->count) return false;
  const Waypoint& w = table->waypoints[nearest];
  const Vec3 d = Vec3_Sub(candidate, Waypoint_Position(w));
  // The stored radius is in hundredths: 150 becomes 1.5.
  const float radius = float(w.radius) * 0.01f;
  return Vec3_LengthSq(d) <= radius * radius && Vec3_Dot(Waypoint_Normal(w.normalIndex), d) > kBelowPlaneLimit;
}

// Where a ray from the origin along the direction leaves the box.
bool ExitPoint(const Vec3& origin, const Vec3& direction, const OrientedBox& box, Vec3* out) {
  Vec4 exit{0, 0, 0, 0};
  if (!OrientedBox_RaySurfacePoint(ToVec4(origin), ToVec4(direction), box, &exit)) return false;
  *out = ToVec3(exit);
  return true;
}

}  // namespace

// Only checks the definition; the goal is chosen in Update once there is a volume to leave.
bool BTLeaveVolumeNode::Start() {
  BTNode::Start();
  BTDefNode* d = GetDefinition();
  return d && d->IsA(1034);
}

// Drops the whole plan but does not finish the task, so a later Update can choose a new goal. The
// move child is gone afterwards, so callers must not use a pointer to it any more.
void BTLeaveVolumeNode::CleanUp() {
  AIActorBrain* brain = Brain();
  goal = Vec3{0, 0, 0};
  brain->avoidActive = 0;
  BTNode_RemoveChild(this, 5);
  if (pathQuery) brain->DestroyWaypointQuery(pathQuery);
  if (pathRefiner) brain->DestroyWaypointQuery(pathRefiner);
  // Cleared so that a second call, which happens on several paths, does not destroy them again.
  pathQuery = pathRefiner = nullptr;
}

void BTLeaveVolumeNode::Stop() {
  flags &= ~kBTNodeActive;
  // Open requests are cancelled while the child still exists; CleanUp removes it.
  if (BTMoveNode* move = BTMovement_FindMoveChild(this)) move->CancelRequests();
  CleanUp();
}

// Tries two ways out sideways from the line between the source and the record's point. goal is
// written only on success.
bool BTLeaveVolumeNode::ChooseGoal(const AIAvoidRecord& record, const Vec3& p, float h) {
  GameEntity* source = GameEntityRegistry_Find(record.sourceId);
  if (!source) return false;
  const Vec3 s0 = source->position;
  const Vec3 u = CombatTasks_UnitOrZero(Vec3_Sub(record.point, s0));
  Vec3 side{u.z, 0.0f, -u.x};
  // Turns the sideways direction to the half where the soldier already stands. With u at (0, 0, 1)
  // side starts as (1, 0, 0); a soldier 2 m towards negative x gives -2, so it becomes (-1, 0, 0).
  if (Vec3_Dot(side, Vec3_Sub(p, s0)) <= 0.0f) side = Vec3_Scale(side, -1.0f);
  const WaypointFilter* filter = Brain()->GetNavFilter();
  Vec3 exit{0, 0, 0};
  if (ExitPoint(p, side, record.box, &exit)) {
    // Going h past the exit brings the body out as well as its centre: an exit 2 m away and h of
    // 1.2 put the goal 3.2 m away.
    const float reach = std::sqrt(Vec3_DistanceSq(exit, p)) + h;
    const Vec3 candidate = Vec3_Add(p, Vec3_Scale(side, reach));
    if (OnWaypoints(candidate, filter)) {
      goal = candidate;
      return true;
    }
  }
  // The second way is for a soldier who has not yet passed the record's point, as seen from the
  // source. It takes the exit beside that point and aims from the soldier through it, again h
  // further.
  if (Vec3_Dot(Vec3_Sub(p, record.point), u) < 0.0f && ExitPoint(record.point, side, record.box, &exit)) {
    const Vec3 towards = Vec3_Sub(exit, p);
    const Vec3 candidate =
        Vec3_Add(p, Vec3_Scale(CombatTasks_UnitOrZero(towards), std::sqrt(Vec3_LengthSq(towards)) + h));
    if (OnWaypoints(candidate, filter)) {
      goal = candidate;
      return true;
    }
  }
  return false;
}

void BTLeaveVolumeNode::KeepMoving(const Vec3& p) {
  AIActorBrain* brain = Brain();
  BTMoveNode* move = BTMovement_FindMoveChild(this);
  // No child means no plan yet, so the first call builds the child and both queries; later calls
  // go straight to polling.
  if (!move) {
    BTNode* child = BTNode_AddChild(this, 5);
    move = child && child->IsA(5) ? static_cast<BTMoveNode*>(child) : nullptr;
    if (!move) {
      CleanUp();
      return;
    }
    WaypointQueryNode* q = brain->CreateWaypointQuery(11);
    if (q && q->IsA(11)) {
      BTMoveNode_ConfigureQuery(brain, q);
      PathToPointQuery_SetEndpoints(static_cast<PathToPointQuery*>(q), p, goal);
      pathQuery = q;
    } else if (q) {
      brain->DestroyWaypointQuery(q);
    }
    pathRefiner = brain->CreateWaypointQuery(511);
    if (pathRefiner) BTMoveNode_ConfigureQuery(brain, pathRefiner);
    // Only the path query is required; the refiner may be null. On failure CleanUp returns
    // whatever was created.
    if (!pathQuery || !move->PlanPathByQuery(pathQuery, pathRefiner)) {
      CleanUp();
      return;
    }
  }
  if (move->moveState == kBTMoveStateMoving) {
    // Arrival and failure are treated alike: the plan is dropped, and Update decides next time
    // whether the volume still has to be left.
    if (move->flags & (kBTNodeDone | kBTNodeFailed)) CleanUp();
    return;
  }
  switch (move->GetRequestState()) {
    case kQueryFailed: CleanUp(); break;
    case kQueryDone: if (!move->StartMoving()) CleanUp(); break;
    default: break;
  }
}

void BTLeaveVolumeNode::Update(float) {
  if (flags & kBTNodeDone) return;
  AIActorBrain* brain = Brain();
  if (brain->character && brain->character->postureType == 3) return;
  // Only the first record is dealt with. Once the soldier is clear of it, it is dropped and the
  // next one gets its turn on a later update.
  AIAvoidRecord* record = brain->avoidList;
  if (!record || record->sourceId == kEntityGuidNone) {
    CleanUp();
    return;
  }
  Aabb bounds;
  if (!brain->GetActorBounds(&bounds)) return;
  const Vec3 p = brain->GetActorPosition(0);
  const Vec3 lo{bounds.minX, bounds.minY, bounds.minZ}, hi{bounds.maxX, bounds.maxY, bounds.maxZ};
  OrientedBox mine;
  mine.centre = ToVec4(Vec3_Add(p, Vec3_Scale(Vec3_Add(lo, hi), 0.5f)));
  mine.halfExtents = ToVec4(Vec3_Scale(Vec3_Sub(hi, lo), 0.5f));
  // World axes are used, so this box does not turn with the soldier.
  mine.axes[0] = Vec4{1, 0, 0, 0};
  mine.axes[1] = Vec4{0, 1, 0, 0};
  mine.axes[2] = Vec4{0, 0, 1, 0};
  if (!Obb_Overlaps(mine, record->box)) {
    brain->DropFirstAvoidRecord();
    CleanUp();
    return;
  }
  // A goal that now lies inside the volume is useless. After the clean-up control falls through
  // and a new goal is chosen in the same update.
  if (OrientedBox_ContainsPoint(ToVec4(goal), record->box)) {
    CleanUp();
  } else if (BTMovement_FindMoveChild(this)) {
    KeepMoving(p);
    return;
  }
  const float halfDiagonal = 0.5f * std::sqrt(Vec3_DistanceSq(lo, hi));
  if (ChooseGoal(*record, p, halfDiagonal)) {
    // Set before KeepMoving, because a failure in there calls CleanUp, which must have the last
    // word and clear it.
    brain->avoidActive = 1;
    KeepMoving(p);
  }
}
