// The keep-distance leaf (see the header) and the stand-in of the move
// node's commands.
#include "ai/behaviour/nodes/bt_keep_distance_node.h"

#include <algorithm>
#include <new>

#include "ai/actors/navigation/waypoint_graph.h"
#include "ai/actors/navigation/waypoint_query_node.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/locomotion/bt_move_node.h"
#include "ai/behaviour/nodes/bt_action_defs.h"
#include "ai/behaviour/nodes/bt_move_commands.h"
#include "ai/behaviour/nodes/bt_param_values.h"
#include "entity/core/entity_core.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"
#include "foundation/time/random.h"

namespace {

// Runs a state machine that steers one move node child by how far the actor is from its target.
// Start resolves the target, sets the band, adds the child and enters a first state; Update then
// measures the zone and switches state. SetState stops the old movement and does the entry work of
// the new state, which may itself switch state again or fail the node. Movement commands go
// through g_move, the replaceable service, and Stop removes the child and resets the state.
constexpr uint32_t kPositionProperty = 0x02A6AF24u;
constexpr uint32_t kFloodExitQuery = 102;
constexpr uint32_t kBandPathQuery = 12;

BTMoveCommands g_defaultMove;
BTMoveCommands* g_move = &g_defaultMove;

// A query of the instance's making with copies of its navigation filter and
// target region; null when none of that type can be made.
template <class Q>
Q* KeepDistanceQuery(BTInstance* instance, uint32_t type) {
  WaypointQueryNode* q = instance->CreateWaypointQuery(type);
  if (!q) return nullptr;
  if (!q->IsA(type)) {
    instance->DestroyWaypointQuery(q);
    return nullptr;
  }
  BTMoveNode_ConfigureQuery(instance, q);
  return static_cast<Q*>(static_cast<WaypointQueryNode*>(q));
}

BTNode* ConstructKeepDistance(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) BTKeepDistanceNode(instance, type);
}

}  // namespace

BTMoveCommands* BTMoveCommands_Get() { return g_move; }
// Ownership stays with the installer, and the object must outlive its use here. Since null falls
// back to the default, callers of BTMoveCommands_Get need no null check.
void BTMoveCommands_Install(BTMoveCommands* commands) { g_move = commands ? commands : &g_defaultMove; }

// With a band of 5 to 10 and a draw of 0.5, preferredDistance is 5 + 5 * 0.5 = 7.5 and tolerance
// is 0.5. The limits are kept squared for comparison with squared distances.
void BTKeepDistanceNode::SetBand(float min, float max) {
  minDistanceSq = min * min;
  maxDistanceSq = max * max;
  preferredDistance = min + (max - min) * (0.3f + 0.4f * Random_Float01());
  tolerance = (max - min) * 0.1f;
}

bool BTKeepDistanceNode::ReadBand(float* min, float* max) {
  BTDefNode* d = GetDefinition();
  if (!d->IsA(102)) return true;
  const BTActionDef* def = static_cast<const BTActionDef*>(d);
  const bool minOk = BTParam_EvalFloat(&def->params[1], this, min);
  const bool maxOk = BTParam_EvalFloat(&def->params[2], this, max);
  return minOk && maxOk;
}

bool BTKeepDistanceNode::GetTargetPoint(Vec3* out) {
  *out = Vec3{0.0f, 0.0f, 0.0f};
  BTDefNode* d = GetDefinition();
  if (!d->IsA(102)) return false;
  uint32_t guid = kEntityGuidNone;
  if (!BTParam_EvalEntity(&static_cast<const BTActionDef*>(d)->params[0], this, &guid, nullptr)) return false;
  targetGuid = guid;
  Entity* target = Entity_FindByGuid(guid);
  if (!target) return false;
  VariantPtr v{nullptr};
  const float* p = target->GetProperty(kPositionProperty, &v, nullptr) ? Variant_AsVec3(&v) : nullptr;
  if (p) *out = Vec3{p[0], p[1], p[2]};
  VariantPtr_Release(&v);
  return p != nullptr;
}

uint32_t BTKeepDistanceNode::ComputeZone(const Vec3& target) {
  Vec3 p{0.0f, 0.0f, 0.0f};
  p = instance->GetActorPosition(0);
  float a = 0.0f;
  // On a walk the path still to go counts, not the straight line, so a target 6 away behind a
  // detour of 12 is still too far for a band of 5 to 10.
  if (state == kKeepWalk) {
    const float left = g_move->RemainingPathLength(moveChild, p);
    a = left * left;
  } else {
    a = Vec3_DistanceSq(p, target);
  }
  // With a band of 5 to 10, a preferred distance of 7.5 and a tolerance of 0.5, a distance of 4
  // gives zone 0, 6 gives 1, 7.5 gives 2, 9 gives 3 and 12 gives 4. The callers test for 0, 2 and
  // 4 only.
  const float inner = preferredDistance - tolerance, outer = preferredDistance + tolerance;
  zone = a < minDistanceSq ? 0 : a < inner * inner ? 1 : a < outer * outer ? 2 : a < maxDistanceSq ? 3 : 4;
  return zone;
}

void BTKeepDistanceNode::SetSpeedScale() {
  Vec3 p{0.0f, 0.0f, 0.0f};
  p = instance->GetActorPosition(0);
  // The actor slows down near the end of its path: 10 or more left gives the full scale, 6 gives
  // 0.6, and below 2.5 it stays at 0.25.
  const float scale = std::min(std::max(g_move->RemainingPathLength(moveChild, p) * 0.1f, 0.25f), 1.0f);
  g_move->SetSpeedScale(moveChild, scale);
}

void BTKeepDistanceNode::Fail() {
  flags |= kBTNodeFailed;
  SetDone(true);
}

void BTKeepDistanceNode::SetState(uint32_t s) {
  // state still names the state being left here, so this has to come before the assignment.
  if ((state == kKeepWalk || state == kKeepBackOff || state == kKeepReposition) && moveChild)
    g_move->StopMoving(moveChild);
  state = s;
  timer = 0.0f;
  switch (s) {
    case kKeepWait: timer = Random_Float01() * 10.0f + 5.0f; break;
    case kKeepApproach: {
      GetTargetPoint(&lastTarget);
      const uint32_t c = g_move->RequestPathTo(moveChild, lastTarget);
      // An answer of 1 starts the walk at once, 2 leaves the request pending for Update to poll,
      // and anything else fails the node.
      if (c == 1) SetState(kKeepWalk);
      else if (c != 2) Fail();
      break;
    }
    case kKeepWalk:
      SetSpeedScale();
      g_move->StartMoving(moveChild);
      break;
    case kKeepBackOff:
      GetTargetPoint(&lastTarget);
      if (!g_move->PlanPathAway(moveChild, lastTarget, preferredDistance)) {
        Fail();
        break;
      }
      SetSpeedScale();
      g_move->StartMoving(moveChild);
      break;
    case kKeepReposition: Reposition(); break;
    default: break;
  }
}

void BTKeepDistanceNode::Reposition() {
  Vec3 p{0.0f, 0.0f, 0.0f};
  GetTargetPoint(&p);
  const float h = Random_ToFloatSigned(Random_Next());
  const float l = Random_ToFloatSigned(Random_Next());
  Vec3 direction{l, 0.0f, h};
  if (h != 0.0f || l != 0.0f) Vec3_Normalize(&direction);

  DirectedFloodExitQuery* flood = KeepDistanceQuery<DirectedFloodExitQuery>(instance, kFloodExitQuery);
  if (!flood) {
    SetState(kKeepWait);
    return;
  }
  flood->centre = p;
  flood->startWaypoint = Waypoint_FindNearest(p, flood->filter);
  // A preferred distance of 7.5 gives a radiusSq of about 126.56 (11.25 squared) and an
  // exitRadiusSq of 56.25, so the flood has room beyond the exit radius.
  const float outer = 1.5f * preferredDistance;
  flood->radiusSq = outer * outer;
  flood->direction = direction;
  flood->exitRadiusSq = preferredDistance * preferredDistance;
  WaypointQueryNode_Run(flood);

  const WaypointTable* table = WaypointTable_Get();
  const uint32_t exit = flood->exitWaypoint;
  // The exit is checked against the table's count before it is used as an index; without a usable
  // exit band stays null and the node goes back to waiting.
  PathToPointBandQuery* band =
      exit != kWaypointNone && exit < table->count ? KeepDistanceQuery<PathToPointBandQuery>(instance, kBandPathQuery) : nullptr;
  if (!band) {
    SetState(kKeepWait);
  } else {
    Vec3 actor{0.0f, 0.0f, 0.0f};
    actor = instance->GetActorPosition(0);
    PathToPointQuery_SetEndpoints(band, actor, Waypoint_Position(table->waypoints[exit]));
    band->bandCentre = p;
    band->bandRadiusSq = preferredDistance * preferredDistance;
    if (g_move->PlanPathByQuery(moveChild, band, nullptr)) {
      g_move->SetSpeedScale(moveChild, 0.25f);
      g_move->StartMoving(moveChild);
    } else {
      SetState(kKeepWait);
    }
    // Both queries are destroyed as soon as planning is over, so PlanPathByQuery must not keep a
    // pointer to the band query.
    instance->DestroyWaypointQuery(band);
  }
  instance->DestroyWaypointQuery(flood);
}

bool BTKeepDistanceNode::Start() {
  BeginStart();
  bool ok = true;
  if (targetGuid == kEntityGuidNone) {
    BTDefNode* d = GetDefinition();
    uint32_t guid = kEntityGuidNone;
    if (!d->IsA(102) ||
        !BTParam_EvalEntity(&static_cast<const BTActionDef*>(d)->params[0], this, &guid, nullptr)) {
      ok = false;
    } else {
      targetGuid = guid;
      SetState(kKeepWait);
    }
  }
  float min = 5.0f, max = 10.0f;
  if (!ReadBand(&min, &max)) ok = false;
  // Has to come before ComputeZone, which reads the limits, preferred distance and tolerance set
  // here.
  SetBand(min, max);
  moveChild = BTNode_AddChild(this, kBTMoveNodeType);
  if (moveChild && ok) {
    Vec3 target;
    if (GetTargetPoint(&target)) {
      const uint32_t z = ComputeZone(target);
      SetState(z == 0 ? kKeepBackOff : z == 4 ? kKeepApproach : kKeepReposition);
      return true;
    }
  }
  Fail();
  return false;
}

void BTKeepDistanceNode::Update(float dt) {
  Vec3 target;
  if (!moveChild || !GetTargetPoint(&target)) {
    Fail();
    return;
  }
  float min = 5.0f, max = 10.0f;
  // When a limit cannot be read, the band of the previous update stays in force; a readable band
  // also draws a new preferred distance.
  if (GetDefinition()->IsA(102) && ReadBand(&min, &max)) SetBand(min, max);
  const uint32_t z = ComputeZone(target);
  const bool childFailed = (moveChild->flags & kBTNodeFailed) != 0;
  const bool childDone = (moveChild->flags & kBTNodeDone) != 0;
  switch (state) {
    case kKeepWait: {
      const float t = timer;
      timer -= dt;
      if (z == 0) {
        SetState(kKeepBackOff);
      } else if (z == 4) {
        SetState(kKeepApproach);
      } else if (t - dt > 0.0f) {
        BTCommandPriority look;
        look.priority = 6;
        instance->FacePoint(Vec3{target.x, target.y - 1.5f, target.z}, look);
      } else {
        SetState(kKeepReposition);
      }
      break;
    }
    case kKeepApproach: {
      const uint32_t r = g_move->GetRequestState(moveChild);
      if (r == 1) SetState(kKeepWalk);
      else if (r == 0) Fail();
      break;
    }
    case kKeepWalk:
    case kKeepBackOff: {
      timer += dt;
      // SetState zeroes the timer, so a moving target causes a new path at most about once a
      // second, and only when it is at least 1 away from the position last planned for.
      const bool moved = timer > 1.0f && Vec3_DistanceSq(target, lastTarget) >= 1.0f;
      // A walk that cannot be interrupted now keeps going whatever the zone.
      const bool free = BTNode_CanInterruptTree(moveChild);
      if (childFailed) Fail();
      else if (free && (z == 2 || childDone)) SetState(kKeepWait);
      else if (free && state == kKeepWalk && z == 0) SetState(kKeepBackOff);
      else if (free && state == kKeepBackOff && z == 4) SetState(kKeepApproach);
      else if (free && moved) SetState(state == kKeepWalk ? kKeepApproach : kKeepBackOff);
      else SetSpeedScale();
      break;
    }
    case kKeepReposition:
      // Leaving the band breaks off the move early, but only where the child allows it; otherwise
      // the move runs until the child fails or is done.
      if (BTNode_CanInterruptTree(moveChild)) {
        if (z == 0) {
          SetState(kKeepBackOff);
          return;
        }
        if (z == 4) {
          SetState(kKeepApproach);
          return;
        }
      }
      if (childFailed) Fail();
      else if (childDone) SetState(kKeepWait);
      break;
    default: targetGuid = kEntityGuidNone; break;
  }
}

void BTKeepDistanceNode::Stop() {
  BTNode_RemoveChild(this, kBTMoveNodeType);
  flags &= ~kBTNodeActive;
  // With the guid cleared, the next Start looks the target up again. state is assigned directly
  // below, as SetState could send a stop command to the child just removed.
  targetGuid = kEntityGuidNone;
  state = kKeepWait;
  moveChild = nullptr;
}

void BTKeepDistanceNode::PostLoad() { moveChild = BTNode_FindChild(this, kBTMoveNodeType, false); }

bool BTKeepDistanceNode::LoadState(ChunkReader* reader, uint32_t version) {
  if (version == 1 && !BTState_DropParams(reader, 3)) return false;
  RecordReader in{reader};
  // Version 1 stored the guid after the four floats, later versions before them, so the order of
  // these reads matters. The members change only once all reads have succeeded.
  uint32_t guid = version >= 2 ? in.U32() : 0;
  const float minSq = in.F32(), maxSq = in.F32(), preferred = in.F32(), t = in.F32();
  if (version < 2) guid = in.U32();
  if (!in.ok) return false;
  targetGuid = guid;
  minDistanceSq = minSq;
  maxDistanceSq = maxSq;
  preferredDistance = preferred;
  timer = t;
  return true;
}

// state and tolerance are not written; tolerance is worked out again when SetBand next runs.
void BTKeepDistanceNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, targetGuid);
  ChunkWriter_WriteF32(w, minDistanceSq);
  ChunkWriter_WriteF32(w, maxDistanceSq);
  ChunkWriter_WriteF32(w, preferredDistance);
  ChunkWriter_WriteF32(w, timer);
}

void BTKeepDistanceNode_Register() { BTNodeFactory_Register(102, sizeof(BTKeepDistanceNode), &ConstructKeepDistance); }
