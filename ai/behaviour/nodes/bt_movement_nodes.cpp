// The move-away, move-near and wander leaves (see the header).
#include "ai/behaviour/nodes/bt_movement_nodes.h"

#include <cmath>
#include <new>

#include "ai/actors/navigation/waypoint_query_node.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/locomotion/bt_move_node.h"
#include "ai/behaviour/nodes/bt_action_defs.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "ai/behaviour/nodes/bt_move_commands.h"
#include "ai/actors/navigation/path_refine.h"
#include "ai/actors/navigation/waypoint_graph.h"
#include "foundation/math/angle.h"
#include "foundation/math/quat.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/random.h"

namespace {

// Each of the three leaf types serves twice: ActionDef checks a node's definition against it, and
// BTMovementNodes_Register files the node's constructor under it.
constexpr uint32_t kMoveAwayType = 117;
constexpr uint32_t kMoveNearType = 107;
constexpr uint32_t kWanderType = 105;
// Wander casts a query of this type to LeaveRadiusTetheredQuery, so the value and that class have
// to change together.
constexpr uint32_t kTetheredLeaveQuery = 53;
constexpr uint32_t kCornerTask = 510;
// An avoided point that moved farther than this is planned away from again.
constexpr float kReplanDistance = 10.0f;

// The cast happens only after IsA has confirmed the type. The definition itself is used unchecked,
// so the node must already be bound to one.
const BTActionDef* ActionDef(BTNode* node, uint32_t type) {
  BTDefNode* d = node->GetDefinition();
  return d->IsA(type) ? static_cast<const BTActionDef*>(d) : nullptr;
}

// Failed alone counts as ended too, so callers need not rely on a failing child also setting Done.
bool ChildEnded(const BTNode* child) { return (child->flags & (kBTNodeDone | kBTNodeFailed)) != 0; }

// Own Failed follows the child's; Done is set exactly when the child ended.
void FollowChild(BTLeafNode* node, const BTNode* child) {
  // Clearing before copying lets a child that succeeded wipe an older Failed from the parent,
  // while the parent's other flags stay as they are.
  node->flags = (node->flags & ~kBTNodeFailed) | (child->flags & kBTNodeFailed);
  if (ChildEnded(child)) node->SetDone(true);
}

BTNode* ConstructMoveAway(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) BTMoveAwayNode(instance, type);
}
BTNode* ConstructMoveNear(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) BTMoveNearNode(instance, type);
}
BTNode* ConstructWander(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) BTWanderNode(instance, type);
}

// A draw of 0.25 between 2 and 6 gives 3; equal ends give that value.
float DrawBetween(float a, float b) { return a + Random_Float01() * (b - a); }

// A query of the type with copies of the instance's filter and region (null
// when none of that type can be made).
WaypointQueryNode* MakeQuery(BTInstance* instance, uint32_t type) {
  // The caller owns the result and must hand it back with DestroyWaypointQuery. A query of the
  // wrong type is destroyed here, because callers cast by the type they asked for.
  WaypointQueryNode* q = instance->CreateWaypointQuery(type);
  if (q && !q->IsA(type)) {
    instance->DestroyWaypointQuery(q);
    return nullptr;
  }
  if (q) BTMoveNode_ConfigureQuery(instance, q);
  return q;
}

}  // namespace

BTMoveNode* BTMovement_FindMoveChild(BTNode* node) {
  for (BTNode* c = node->firstChild; c; c = c->nextSibling)
    if (c->type == kBTMoveNodeType && c->IsA(kBTMoveNodeType)) return static_cast<BTMoveNode*>(c);
  return nullptr;
}

// ---- 117 move away ------------------------------------------------------------------------

void BTMoveAwayNode::Fail() {
  // Failed is raised before SetDone, so whatever SetDone triggers already sees the failure.
  flags |= kBTNodeFailed;
  SetDone(true);
}

bool BTMoveAwayNode::Start() {
  BeginStart();
  moveState = kMoveLeafIdle;
  BTNode* child = BTNode_AddChild(this, kBTMoveNodeType);
  moveChild = child && child->IsA(kBTMoveNodeType) ? static_cast<BTMoveNode*>(child) : nullptr;
  const BTActionDef* def = ActionDef(this, kMoveAwayType);
  float radius = 0.0f;
  Vec3 point{0.0f, 0.0f, 0.0f};
  if (!moveChild || !def || !BTParam_EvalFloat(&def->params[1], this, &radius) ||
      !BTParam_EvalPoint(&def->params[0], this, &point)) {
    Fail();
    return false;
  }
  // IsAway compares squared distances, and Replan takes the root again for the request. This must
  // be stored before Replan runs; a radius of 10 is kept as 100.
  radiusSq = radius * radius;
  if (!Replan(point)) return false;
  return CheckPosition(false);
}

// Turns the move node's answer into moveState: a pending path waits for Update to poll it, a ready
// one starts walking at once, and anything else fails the node.
bool BTMoveAwayNode::Replan(const Vec3& point) {
  // CheckPosition measures drift from the point last planned against, so it is recorded even if
  // the request then fails.
  avoidPoint = point;
  const uint32_t a = moveChild ? moveChild->RequestPathAway(avoidPoint, std::sqrt(radiusSq)) : kQueryFailed;
  if (a == kQueryRunning) {
    moveState = kMoveLeafRequested;
  } else if (a == kQueryDone) {
    // An actor already far enough away finishes here without taking a step.
    if (IsAway()) {
      SetDone(true);
      moveState = kMoveLeafIdle;
    } else {
      moveChild->StartMoving();
      moveState = kMoveLeafMoving;
    }
  } else {
    Fail();
    return false;
  }
  return true;
}

// This is more than a test: if the walk has ended with the actor still too close, it forces a new
// plan through CheckPosition, which can change moveState, Done and Failed.
bool BTMoveAwayNode::IsAway() {
  const Vec3 p = instance->GetActorPosition(0);
  // The slack of 1 comes off the squared radius: for radius 10 the squared distance must exceed
  // 99, so about 9.95 units is enough. A radius below 1 passes at any distance.
  if (Vec3_DistanceSq(avoidPoint, p) > radiusSq - 1.0f) return true;
  if (!moveChild || !ChildEnded(moveChild)) return false;
  CheckPosition(true);
  // The forced plan may have finished or failed the node, and both count as true so that Update
  // stops there.
  return (flags & (kBTNodeDone | kBTNodeFailed)) != 0;
}

bool BTMoveAwayNode::CheckPosition(bool force) {
  const BTActionDef* def = ActionDef(this, kMoveAwayType);
  Vec3 q{0.0f, 0.0f, 0.0f};
  if (!def || !BTParam_EvalPoint(&def->params[0], this, &q)) {
    Fail();
    return false;
  }
  // Drift adds up, since avoidPoint moves only on a replan. A point moving 4 units per check in a
  // straight line is 4, then 8, then 12 units off, and the third check plans again.
  if (force || Vec3_DistanceSq(q, avoidPoint) > kReplanDistance * kReplanDistance) return Replan(q);
  return true;
}

// Only drift of the avoided point is handled here; arrival and the end of the walk belong to
// Update.
void BTMoveAwayNode::Tick(float /*dt*/) { CheckPosition(false); }

void BTMoveAwayNode::Update(float /*dt*/) {
  if (!moveChild) {
    Fail();
    return;
  }
  // Tested before the state, so the node can end while its path is still pending. After a failed
  // replan inside IsAway this branch runs as well, and Failed stays set.
  if (IsAway()) {
    moveChild->StopMoving();
    SetDone(true);
    return;
  }
  switch (moveState) {
    case kMoveLeafRequested: {
      const uint32_t r = moveChild->GetRequestState();
      if (r == kQueryDone) {
        moveChild->StartMoving();
        moveState = kMoveLeafMoving;
      } else if (r == kQueryFailed) {
        Fail();
      }
      break;
    }
    case kMoveLeafMoving: FollowChild(this, moveChild); break;
    // PostLoad leaves the node idle, so the first Update after a load plans a fresh path from the
    // point's current position.
    default: CheckPosition(true); break;
  }
}

void BTMoveAwayNode::Stop() {
  BTNode_RemoveChild(this, kBTMoveNodeType);
  // The child was just removed, so the pointer to it must go as well.
  moveChild = nullptr;
  avoidPoint = Vec3{0.0f, 0.0f, 0.0f};
  flags &= ~kBTNodeActive;
  moveState = kMoveLeafIdle;
}

void BTMoveAwayNode::PostLoad() {
  // Neither the state nor the child pointer is saved. The child is found again in the tree, and
  // idle makes Update ask for a new path.
  moveState = kMoveLeafIdle;
  moveChild = BTMovement_FindMoveChild(this);
}

bool BTMoveAwayNode::LoadState(ChunkReader* reader, uint32_t version) {
  RecordReader in{reader};
  const float r = in.F32();
  const Vec3 p = in.V3();
  // Fields are assigned only after every read succeeded, so a short stream leaves the node's
  // values untouched.
  if (!in.ok) return false;
  radiusSq = r;
  avoidPoint = p;
  if (version == 0) flags |= kBTNodeTickOnDone;
  return true;
}

void BTMoveAwayNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteF32(w, radiusSq);
  ChunkWriter_WriteVec3(w, &avoidPoint.x);
}

// ---- 107 move near ------------------------------------------------------------------------

void BTMoveNearNode::Fail() {
  flags |= kBTNodeFailed;
  SetDone(true);
}

bool BTMoveNearNode::Start() {
  BeginStart();
  const BTActionDef* def = ActionDef(this, kMoveNearType);
  if (!def) return false;
  float arrivalRadius = 0.0f;
  // All four bindings are evaluated before any result is tested, so one failure does not skip the
  // others.
  const bool positionOk = BTParam_EvalPoint(&def->params[0], this, &destination);
  const bool minOk = BTParam_EvalFloat(&def->params[1], this, &minOffset);
  const bool maxOk = BTParam_EvalFloat(&def->params[2], this, &maxOffset);
  const bool radiusOk = BTParam_EvalFloat(&def->params[3], this, &arrivalRadius);
  if (!positionOk || !minOk || !maxOk || !radiusOk) return false;
  // The offset goes into destination itself, which is what gets saved; a loaded node keeps its
  // drawn point and does not draw again.
  ApplyOffset();
  BTNode* child = BTNode_AddChild(this, kBTMoveNodeType);
  if (!child || !child->IsA(kBTMoveNodeType)) return false;
  // Set before RequestPath, which may start the walk immediately. A refused path marks the node
  // failed there, yet Start still returns true.
  static_cast<BTMoveNode*>(child)->SetArrivalRadius(arrivalRadius);
  RequestPath();
  return true;
}

// The distance is drawn first, then the angle about the vertical.
void BTMoveNearNode::ApplyOffset() {
  // A maximum of zero or less, or NaN, keeps the exact destination and uses up no random numbers.
  if (!(maxOffset > 0.0f)) return;
  const float d = minOffset + Random_Float01() * (maxOffset - minOffset);
  const float a = -kPi + Random_Float01() * (2.0f * kPi);
  // A rotation about y uses half the angle. An angle draw of 0.5 gives a = 0 and the identity, so
  // the offset is (0, 0, d); other draws turn it in the horizontal plane.
  const Quat q{0.0f, std::sin(a * 0.5f), 0.0f, std::cos(a * 0.5f)};
  Vec3 offset{0.0f, 0.0f, 0.0f};
  Quat_RotateVec3(q, &offset, Vec3{0.0f, 0.0f, d});
  destination = Vec3_Add(destination, offset);
}

void BTMoveNearNode::RequestPath() {
  BTMoveNode* child = BTMovement_FindMoveChild(this);
  if (!child) {
    Fail();
    return;
  }
  const uint32_t c = child->RequestPathTo(destination);
  if (c == kQueryDone) {
    child->StartMoving();
    moveState = kMoveLeafMoving;
  } else if (c == kQueryRunning) {
    moveState = kMoveLeafRequested;
  } else {
    Fail();
  }
}

void BTMoveNearNode::Update(float /*dt*/) {
  BTMoveNode* child = BTMovement_FindMoveChild(this);
  if (!child) {
    Fail();
    return;
  }
  // A finished node keeps its result; otherwise FollowChild could still rewrite Failed from the
  // child.
  if (flags & kBTNodeDone) return;
  if (moveState == kMoveLeafRequested) {
    const uint32_t r = child->GetRequestState();
    if (r == kQueryDone) {
      child->StartMoving();
      moveState = kMoveLeafMoving;
    } else if (r == kQueryFailed) {
      Fail();
    }
  } else if (moveState == kMoveLeafMoving) {
    FollowChild(this, child);
  }
}

void BTMoveNearNode::Stop() {
  BTNode_RemoveChild(this, kBTMoveNodeType);
  flags &= ~kBTNodeActive;
  moveState = kMoveLeafIdle;
}

bool BTMoveNearNode::LoadState(ChunkReader* reader, uint32_t version) {
  if (version < 4) {
    flags |= kBTNodeTickOnDone;
    return true;
  }
  RecordReader in{reader};
  // Version 4 has no state word, and reading one would take the first coordinate of the
  // destination for it.
  const uint32_t state = version >= 5 ? in.U32() : moveState;
  const Vec3 d = in.V3();
  const float lo = in.F32(), hi = in.F32();
  if (!in.ok) return false;
  // A stored state above kMoveLeafMoving, such as 7, falls back to idle.
  moveState = state <= kMoveLeafMoving ? state : kMoveLeafIdle;
  destination = d;
  minOffset = lo;
  maxOffset = hi;
  if (version < 6) flags |= kBTNodeTickOnDone;
  return true;
}

void BTMoveNearNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, moveState);
  ChunkWriter_WriteVec3(w, &destination.x);
  ChunkWriter_WriteF32(w, minOffset);
  ChunkWriter_WriteF32(w, maxOffset);
}

// ---- 105 wander -------------------------------------------------------------------------------

bool BTWanderNode::IsInside() {
  // The comparison is strict: at radius 5 a squared distance of 25 is outside, and radius 0 is
  // never inside. The result is kept in inside for Update.
  inside = radius * radius > Vec3_DistanceSq(instance->GetActorPosition(0), centre) ? 1u : 0u;
  return inside != 0;
}

bool BTWanderNode::Start() {
  BeginStart();
  // Stop leaves mode as it was, so a restarted node could still say it is walking, and SetMode
  // would then tear it down.
  mode = kWanderWaiting;
  waitTime = 0.0f;
  const BTActionDef* def = ActionDef(this, kWanderType);
  if (!def) return false;
  // Without a usable centre the circle is laid around the spot where the actor starts.
  if (!BTParam_EvalPoint(&def->params[0], this, &centre)) centre = instance->GetActorPosition(0);
  radius = def->radius;
  waitMin = def->waitMin;
  waitMax = def->waitMax;
  SetMode(IsInside() ? kWanderWandering : kWanderReturning);
  return true;
}

void BTWanderNode::DrawWait() { waitTime = DrawBetween(waitMin, waitMax); }

// The mode afterwards may not be m: a walk that cannot be planned falls back to waiting, so the
// next try comes after a drawn wait. The nested call ends there, since waiting starts no walk.
void BTWanderNode::SetMode(uint32_t m) {
  // A nested call arrives here with a walking mode set, so a child added by the failed attempt is
  // torn down too.
  if (mode == kWanderWandering || mode == kWanderReturning) BTNode_Teardown(this);
  mode = m;
  elapsed = 0.0f;
  if (m == kWanderWaiting) {
    DrawWait();
  } else if (m == kWanderWandering) {
    if (!Wander()) SetMode(kWanderWaiting);
  } else if (m == kWanderReturning) {
    if (!Return()) SetMode(kWanderWaiting);
  }
}

bool BTWanderNode::Wander() {
  BTNode* child = BTNode_AddChild(this, kBTMoveNodeType);
  if (!child || !child->IsA(kBTMoveNodeType)) return false;
  auto* move = static_cast<BTMoveNode*>(child);
  WaypointQueryNode* q = MakeQuery(instance, kTetheredLeaveQuery);
  if (!q) return false;
  auto* leave = static_cast<LeaveRadiusTetheredQuery*>(q);
  const Vec3 p = instance->GetActorPosition(0);
  // The search uses the filter that MakeQuery has already put on the query, so the query must
  // exist first.
  leave->startWaypoint = Waypoint_FindNearest(p, q->filter);
  leave->startPosition = p;
  leave->tetherRadiusSq = radius * radius;
  leave->tetherPoint = centre;
  // Two circles are in play: the one to leave lies around the actor, while the tether lies around
  // the wander centre.
  leave->centre = p;
  // With radius 20 the actor is asked to get between 5 and 15 units away from where it stands. The
  // squared value below must follow the same draw.
  const float h = DrawBetween(0.25f * radius, 0.75f * radius);
  leave->radius = h;
  leave->radiusSq = h * h;
  // This may be null; it is passed on as it is and only the destroy below checks it.
  WaypointQueryNode* task = MakeQuery(instance, kCornerTask);
  const bool planned = move->PlanPathByQuery(q, task);
  if (planned) move->StartMoving();
  // Both queries go back whether or not planning succeeded, so the move node must not hold on to
  // them after the call.
  instance->DestroyWaypointQuery(q);
  if (task) instance->DestroyWaypointQuery(task);
  return planned;
}

// The path aims at the centre, but Update breaks the walk off as soon as the actor is inside the
// circle.
bool BTWanderNode::Return() {
  BTNode* child = BTNode_AddChild(this, kBTMoveNodeType);
  if (!child || !child->IsA(kBTMoveNodeType)) return false;
  auto* move = static_cast<BTMoveNode*>(child);
  if (!move->PlanPathTo(centre)) return false;
  move->StartMoving();
  return true;
}

void BTWanderNode::Update(float dt) {
  elapsed += dt;
  IsInside();
  // Look up the child before the switch and do not use it after SetMode, which may have torn it
  // down.
  BTMoveNode* child = BTMovement_FindMoveChild(this);
  switch (mode) {
    case kWanderWaiting:
      if (elapsed > waitTime) SetMode(inside ? kWanderWandering : kWanderReturning);
      break;
    case kWanderWandering:
      if (child && !ChildEnded(child)) break;
      // SetMode draws the new waitTime tested next; with both wait limits 0 it is 0.
      SetMode(kWanderWaiting);
      // A wait already over starts the next wander in the same update.
      if (!(waitTime > 0.0f)) SetMode(kWanderWandering);
      break;
    case kWanderReturning:
      if (!child || ChildEnded(child)) SetMode(kWanderWaiting);
      else if (inside) SetMode(kWanderWandering);
      break;
    default: break;
  }
}

void BTWanderNode::Stop() {
  BTNode_RemoveChild(this, kBTMoveNodeType);
  flags &= ~kBTNodeActive;
}

void BTWanderNode::PostLoad() {
  // The saved state holds no centre: the definition's (or where the actor
  // stands) serves again, as at Start.
  const BTActionDef* def = ActionDef(this, kWanderType);
  // The centre has to be restored before IsInside below measures against it.
  if (!def || !BTParam_EvalPoint(&def->params[0], this, &centre)) centre = instance->GetActorPosition(0);
  // Neither elapsed nor waitTime is saved. In a newly built node both are 0, so the first Update
  // with a positive dt ends the wait.
  if (mode == kWanderWaiting) return;
  SetMode(IsInside() ? kWanderWandering : kWanderReturning);
}

bool BTWanderNode::LoadState(ChunkReader* reader, uint32_t version) {
  RecordReader in{reader};
  // Version 0 takes 28 bytes (12 skipped, radius, 8 skipped, mode), version 1 takes 24 and version
  // 2 takes 16. The skips keep later fields aligned.
  if (version == 0) in.Skip(12);
  const float r = in.F32();
  if (version < 2) in.Skip(8);
  const uint32_t m = in.U32();
  const float lo = version >= 1 ? in.F32() : waitMin;
  const float hi = version >= 1 ? in.F32() : waitMax;
  if (!in.ok) return false;
  radius = r;
  mode = m <= kWanderReturning ? m : kWanderWaiting;
  waitMin = lo;
  waitMax = hi;
  return true;
}

// Writes the 16-byte layout that LoadState reads for version 2, in the same order.
void BTWanderNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteF32(w, radius);
  ChunkWriter_WriteU32(w, mode);
  ChunkWriter_WriteF32(w, waitMin);
  ChunkWriter_WriteF32(w, waitMax);
}

void BTMovementNodes_Register() {
  // The constructors build in place in memory they are given, so each size must belong to the
  // class its constructor creates.
  BTNodeFactory_Register(kWanderType, sizeof(BTWanderNode), &ConstructWander);
  BTNodeFactory_Register(kMoveAwayType, sizeof(BTMoveAwayNode), &ConstructMoveAway);
  BTNodeFactory_Register(kMoveNearType, sizeof(BTMoveNearNode), &ConstructMoveNear);
}
