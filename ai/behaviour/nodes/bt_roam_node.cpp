// The roam leaf (see the header).
#include "ai/behaviour/nodes/bt_roam_node.h"

#include <new>

#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/locomotion/bt_move_node.h"
#include "ai/behaviour/nodes/bt_action_defs.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "ai/behaviour/nodes/bt_move_commands.h"
#include "ai/behaviour/nodes/bt_movement_nodes.h"
#include "ai/behaviour/nodes/bt_param_values.h"
#include "animation/services/engine_entity_service.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"

namespace {

constexpr uint32_t kRoamType = 101;
constexpr uint32_t kNone = kEntityGuidNone;
// Also the delay between retries when a stay has ended and no linked node is free.
constexpr float kLookInterval = 1.0f;
constexpr float kStayTime = 5.0f;

BTNode* ConstructRoam(void* memory, BTInstance* instance, uint32_t type) {
  // The node is built in memory the caller provides, which must hold the sizeof given at
  // registration.
  return new (memory) BTNodeRoamNode(instance, type);
}

}  // namespace

bool BTNodeRoamNode::Start() {
  BeginStart();
  BTDefNode* d = GetDefinition();
  if (!d->IsA(kRoamType)) return false;
  uint32_t guid = kNone;
  // The first parameter names the Node to roam from. If it gives no entity, the node ends as
  // failed and done, and nodeGuid keeps its old value.
  if (!BTParam_EvalEntity(&static_cast<const BTActionDef*>(d)->params[0], this, &guid)) {
    flags |= kBTNodeFailed;
    SetDone(true);
    return false;
  }
  nodeGuid = guid;
  return true;
}

void BTNodeRoamNode::SetState(uint32_t s, uint32_t linkedNode) {
  EngineEntityService* e = EngineEntityService_Get();
  // The reservation survives only the step from walking to staying. Walking to walking, as after a
  // restore, releases it and reserves again below.
  const bool release = state == kRoamStaying || (state == kRoamWalking && s != kRoamStaying);
  if (release) {
    if (usedNodeGuid != kNone) e->Node_SetReserved(usedNodeGuid, false);
    usedNodeGuid = kNone;
  }
  if (state == kRoamWalking) BTNode_RemoveChild(this, kBTMoveNodeType);
  // Set before the walk is planned: if planning fails, the nested SetState must see kRoamWalking
  // to release the reservation and remove the move child.
  state = s;
  timer = 0.0f;
  if (s == kRoamLooking || s == kRoamStaying) return;
  // Idle forgets the Node, so another Start has to record one before roaming can go on. Looking
  // and staying returned above with it intact.
  if (s != kRoamWalking) {
    nodeGuid = kNone;
    return;
  }
  usedNodeGuid = linkedNode;
  e->Node_SetReserved(linkedNode, true);
  Vec3 target{0.0f, 0.0f, 0.0f};
  uint32_t packed = 0;
  BTNode* child = BTNode_AddChild(this, kBTMoveNodeType);
  auto* move = child && child->IsA(kBTMoveNodeType) ? static_cast<BTMoveNode*>(child) : nullptr;
  // Any failure here, from a missing child to a path that cannot be planned, falls back to
  // looking, which tries again after a second.
  if (!move || !e->Node_GetTransform(linkedNode, &target, &packed) || !move->PlanPathTo(target) ||
      !move->StartMoving())
    SetState(kRoamLooking, kNone);
}

void BTNodeRoamNode::Tick(float dt) {
  timer += dt;
  EngineEntityService* e = EngineEntityService_Get();
  switch (state) {
    case kRoamIdle: return;
    case kRoamLooking: {
      if (!(timer > kLookInterval)) return;
      // Subtracting keeps the remainder, so a timer of 1.02 goes on from 0.02 and the looks do not
      // drift.
      timer -= kLookInterval;
      if (!e->Node_FindById(nodeGuid)) {
        SetState(kRoamIdle, kNone);
        return;
      }
      // The choice is always among the links of the Node that Start recorded, not those of the
      // node visited last.
      const uint32_t next = e->Node_PickFreeLinkedNode(nodeGuid);
      if (next != kNone) SetState(kRoamWalking, next);
      return;
    }
    case kRoamStaying: {
      if (!(timer > kStayTime)) return;
      if (!e->Node_FindById(nodeGuid)) {
        SetState(kRoamIdle, kNone);
        return;
      }
      const uint32_t next = e->Node_PickFreeLinkedNode(nodeGuid);
      // With no free node the timer drops by one second, from 5.02 to 4.02, so the next try comes
      // about a second later and the current node stays reserved.
      if (next != kNone) SetState(kRoamWalking, next);
      else timer -= kLookInterval;
      return;
    }
    case kRoamWalking: {
      const BTMoveNode* move = BTMovement_FindMoveChild(this);
      if (move && !(move->flags & (kBTNodeDone | kBTNodeFailed))) return;
      // A missing move child is treated like a failed walk.
      if (move && !(move->flags & kBTNodeFailed)) SetState(kRoamStaying, kNone);
      else SetState(kRoamLooking, kNone);
      return;
    }
    default: nodeGuid = kNone; return;
  }
}

void BTNodeRoamNode::Stop() {
  // Going idle also gives back the reserved node and removes the move child of an unfinished walk.
  SetState(kRoamIdle, kNone);
  flags &= ~kBTNodeActive;
}

void BTNodeRoamNode::PostLoad() {
  if (state != kRoamWalking) return;
  // The walk is planned again (its reservation released and made anew).
  const uint32_t used = usedNodeGuid;
  if (EngineEntityService_Get()->Node_FindById(used)) SetState(kRoamWalking, used);
  else SetState(kRoamLooking, kNone);
}

bool BTNodeRoamNode::LoadState(ChunkReader* reader, uint32_t version) {
  if (version == 1 && !BTState_DropParams(reader, 1)) return false;
  RecordReader in{reader};
  const uint32_t s = in.U32();
  const uint32_t node = in.U32();
  const uint32_t used = in.U32();
  const float t = version >= 2 ? in.F32() : 0.0f;
  if (!in.ok) return false;
  // A stored state beyond the last known one becomes idle. Versions before 2 have no timer and
  // start it at 0.
  state = s <= kRoamWalking ? s : kRoamIdle;
  nodeGuid = node;
  usedNodeGuid = used;
  timer = t;
  return true;
}

void BTNodeRoamNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, state);
  ChunkWriter_WriteU32(w, nodeGuid);
  ChunkWriter_WriteU32(w, usedNodeGuid);
  ChunkWriter_WriteF32(w, timer);
}

void BTRoamNode_Register() { BTNodeFactory_Register(kRoamType, sizeof(BTNodeRoamNode), &ConstructRoam); }
