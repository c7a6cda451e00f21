// The GS2 wait and approach steps (see the header).
#include "ai/behaviour/locomotion/bt_gs2_steps.h"

#include <new>

#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/locomotion/bt_gs2_step_common.h"
#include "ai/behaviour/locomotion/bt_move_node.h"
#include "ai/behaviour/nodes/bt_move_commands.h"
#include "ai/behaviour/nodes/bt_movement_nodes.h"
#include "animation/services/engine_entity_service.h"
#include "foundation/containers/list.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/angle.h"
#include "foundation/math/quat.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/random.h"
#include "network/base/net_message.h"

namespace {

// The state numbers of both steps go into saved records, so they have to keep their values; the
// approach has no state 2 and its Load refuses one.
constexpr uint32_t kGS2WaitIdle = 0;
constexpr uint32_t kGS2Waiting = 1;
constexpr uint32_t kGS2WaitFinished = 2;
constexpr uint32_t kGS2ApproachIdle = 0;
constexpr uint32_t kGS2Approaching = 1;
constexpr uint32_t kGS2ApproachFinished = 3;

constexpr uint32_t kGS2WaitVersion = 0;
constexpr uint32_t kGS2ApproachVersion = 5;
constexpr uint32_t kGS2NoAnimation = 0xFFFFFFFFu;
constexpr uint32_t kGS2Occupied = 0x2u;

// The reservation count sits in bits 4 to 11 of flags2: 0x35 gives 3, with the low four bits
// shifted out.
uint32_t ReservationsOf(uint32_t flags2) { return (flags2 >> 4) & 0xFFu; }

bool WaitIsLinkOf(const GS2NodeView& node, uint32_t spline) {
  if (!node.links) return false;
  for (uint32_t i = 0; i < node.linkCount; ++i)
    if (node.links[i] == spline) return true;
  return false;
}

BTNode* ConstructWait(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) BTGS2WaitNode(instance, type);
}
BTNode* ConstructApproach(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) BTGS2ApproachNode(instance, type);
}

}  // namespace

// ---- 7 wait -------------------------------------------------------------------------------------

void BTGS2WaitNode::Bind(BTDefNode* d) {
  if (!d || !d->IsA(2)) return;
  BTGS2Step::Bind(d);
  const BTGS2WaitDef* w = static_cast<const BTGS2WaitDef*>(d);
  waitHere = w->waitHere;
  animationId = w->animationId;
  waitKind = w->waitKind;
  // Drawn once per Bind, evenly between the bounds: 2 to 4 s with a draw of 0.25 gives 2 + 0.25 *
  // 2 = 2.5 s.
  remaining = w->minWait + Random_Float01() * (w->maxWait - w->minWait);
}

bool BTGS2WaitNode::Start() {
  flags = (flags & ~(kBTNodeSuspended | kBTNodeDone | kBTNodeFailed)) | kBTNodeActive;
  if (!BTGS2Step_FindWalker(this)) {
    flags |= kBTNodeDone | kBTNodeFailed;
    return false;
  }
  SetState(waitHere ? kGS2Waiting : kGS2WaitFinished);
  return true;
}

// Undoes what the current state set up but leaves `state` itself alone, so a caller has to assign
// the next state right after; a second call from waiting would run OnWaitEnd again.
void BTGS2WaitNode::LeaveState() {
  if (state == kGS2Waiting) {
    OnWaitEnd();
    BTInstance_StopAnimation(instance);
  } else if (state == kGS2WaitFinished) {
    flags &= ~kBTNodeDone;
  }
}

void BTGS2WaitNode::SetState(uint32_t t) {
  // A wait that cannot begin turns into a failed finish: two rounds at most.
  for (;;) {
    LeaveState();
    // Set before the wait is prepared: when that fails, the second round sees the waiting state
    // and stops the animation started below.
    state = t;
    if (t == kGS2WaitFinished) {
      Finish(false);
      return;
    }
    if (t != kGS2Waiting) return;
    const BTGS2WalkerBase* walker = BTGS2Step_FindWalker(this);
    GS2NodeView node;
    if (walker && EngineEntityService_Get()->GS2Node_FindView(walker->anchorId, &node)) {
      const Matrix3 m = GS2Step_Rotation(node.orientation);
      instance->SetActorOrientation(m, kGS2StepPriority);
      instance->SetActorFacing(Matrix3_Column(m, 2), kGS2StepPriority);
      instance->SetActorCollision((node.flags & 1u) != 0);
      GS2Step_PlayLooped(instance, animationId);
      if (PrepareWait()) return;
    }
    flags |= kBTNodeFailed;
    t = kGS2WaitFinished;
  }
}

// Kinds 0 to 2 need nothing and kinds above 3 are refused. For kind 3 the planned route comes
// before the preferred splines; when neither has a link of this node, chosenSpline stays at none
// and IsWaitOver looks for a free one on each update.
bool BTGS2WaitNode::PrepareWait() {
  if (waitKind <= 2) return true;
  if (waitKind != 3) return false;
  BTGS2WalkerBase* walker = BTGS2Step_FindWalker(this);
  GS2NodeView node;
  if (!walker || !EngineEntityService_Get()->GS2Node_FindView(walker->anchorId, &node)) return false;
  chosenSpline = kEntityGuidNone;
  if (List* route = walker->Route(); route && route->count) {
    ListNode* first = List_First(route);
    if (WaitIsLinkOf(node, uint32_t(first->value))) {
      chosenSpline = uint32_t(first->value);
      List_Remove(route, first);
      return true;
    }
    // A route whose first spline does not leave this node no longer fits where the walker stands,
    // so the rest of it is dropped too.
    List_Clear(route);
  }
  if (List* preferred = walker->PreferredSplines())
    for (ListNode* n = List_First(preferred); n != List_End(preferred); n = List_Next(n))
      if (WaitIsLinkOf(node, uint32_t(n->value))) {
        chosenSpline = uint32_t(n->value);
        break;
      }
  return true;
}

// The update that ends the wait still reports no time left; an update on an already finished step
// gives the whole of dt back.
void BTGS2WaitNode::Update(float dt) {
  leftoverTime = dt;
  if (flags & (kBTNodeDone | kBTNodeFailed)) return;
  if (state == kGS2Waiting && IsWaitOver(dt)) SetState(kGS2WaitFinished);
  leftoverTime = 0.0f;
}

bool BTGS2WaitNode::IsWaitOver(float dt) {
  switch (waitKind) {
    case 0: return false;
    case 1:
      // Time past the end is not handed on: 0.1 s left and a dt of 0.25 end the wait at -0.15.
      remaining -= dt;
      return !(remaining > 0.0f);
    case 2: return animationId == kGS2NoAnimation || BTInstance_IsAnimationDone(instance, animationId);
    case 3: {
      EngineEntityService* s = EngineEntityService_Get();
      if (chosenSpline != kEntityGuidNone) {
        GS2SplineView spline;
        GS2NodeView end;
        // The spline is already settled, so what counts now is its end node: neither occupied nor
        // reserved by a walker on its way there. With the spline or the node gone, control falls
        // through to the failure below.
        if (s->GS2Spline_FindById(chosenSpline, &spline) && s->GS2Node_FindView(spline.endNode, &end))
          return !(end.flags & kGS2Occupied) && ReservationsOf(end.flags2) == 0;
      } else if (PickFreeSpline()) {
        // A pick that found the links but none of them free leaves chosenSpline at none, which
        // keeps the wait going.
        return chosenSpline != kEntityGuidNone;
      }
      // Failed is set before the wait is reported over, so the walker finds a finished step that
      // failed and fails its walk.
      flags |= kBTNodeFailed;
      chosenSpline = kEntityGuidNone;
      return true;
    }
    default: return true;
  }
}

// False means a broken link and ends the wait in failure; true with chosenSpline untouched means
// there is nothing to take yet.
bool BTGS2WaitNode::PickFreeSpline() {
  EngineEntityService* s = EngineEntityService_Get();
  const BTGS2WalkerBase* walker = BTGS2Step_FindWalker(this);
  GS2NodeView node;
  if (!walker || !s->GS2Node_FindView(walker->anchorId, &node)) return false;
  if (node.linkCount == 0 || !node.links) return true;
  // Which links lead on now: the spline and the node at its end both free.
  bool usable[256] = {};
  const uint32_t links = node.linkCount < 256 ? node.linkCount : 256;
  uint32_t count = 0;
  for (uint32_t i = 0; i < links; ++i) {
    GS2SplineView spline;
    GS2NodeView end;
    if (!s->GS2Spline_FindById(node.links[i], &spline) || !s->GS2Node_FindView(spline.endNode, &end)) return false;
    usable[i] = spline.isFree && end.isFree;
    count += usable[i] ? 1 : 0;
  }
  if (count == 0) return true;
  // k counts down over the usable links: with links 1, 3 and 4 usable and k = 1, link 1 lowers k
  // to 0 and link 3 is taken.
  uint32_t k = (Random_Next() >> 1) % count;
  for (uint32_t i = 0; i < links; ++i)
    if (usable[i] && k-- == 0) {
      chosenSpline = node.links[i];
      break;
    }
  return true;
}

bool BTGS2WaitNode::HandleMessage(NetMessage* m) {
  if (m->type == 103) {
    if (!GS2Step_PayloadHolds(m, 4, "GS2 wait")) return false;
    animationId = GS2Step_PayloadWord(m);
    GS2Step_PlayLooped(instance, animationId);
    return true;
  }
  if (m->type != 101) return false;
  if (!GS2Step_PayloadHolds(m, 1, "GS2 wait")) return false;
  if (state == kGS2WaitFinished) return true;
  Vec3 v{0.0f, 0.0f, 0.0f};
  // Read before LeaveState stops the animation that supplies the velocity; the actor's orientation
  // turns it from the actor's frame into the world's.
  if (GS2Step_PayloadByte(m) != 0 && instance->GetAnimatedVelocity(&v))
    instance->SetActorVelocity(Matrix3_MulVec3(instance->GetActorOrientation(), v), BTCommandPriority{0, 0});
  LeaveState();
  state = kGS2WaitFinished;
  Finish(false);
  return true;
}

void BTGS2WaitNode::Stop() {
  LeaveState();
  state = kGS2WaitIdle;
  flags &= ~kBTNodeActive;
}

bool BTGS2WaitNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version != kGS2WaitVersion) return true;
  // BTNode_LoadBase may change the flags before the rest of the record proves readable, so they
  // are kept to be put back on a refusal.
  const uint32_t oldFlags = flags;
  if (!BTNode_LoadBase(this, reader)) return false;
  const uint32_t s = in.U32();
  const uint8_t here = in.U8() != 0 ? 1 : 0;
  const uint32_t animation = in.U32();
  const uint32_t kind = in.U32();
  const float left = in.F32();
  const uint32_t spline = in.U32();
  // A state the step never enters is refused with the rest of the record.
  if (!in.ok || s > kGS2WaitFinished) {
    flags = oldFlags;
    return false;
  }
  state = s;
  waitHere = here;
  animationId = animation;
  waitKind = kind;
  remaining = left;
  chosenSpline = spline;
  return true;
}

void BTGS2WaitNode::Save(ChunkWriter* w) {
  // Load reads these fields in the same order and sizes; a change here needs a new version number
  // and a matching Load.
  ChunkWriter_WriteU32(w, kGS2WaitVersion);
  BTNode_SaveBase(this, w);
  ChunkWriter_WriteU32(w, state);
  ChunkWriter_WriteU8(w, waitHere);
  ChunkWriter_WriteU32(w, animationId);
  ChunkWriter_WriteU32(w, waitKind);
  ChunkWriter_WriteF32(w, remaining);
  ChunkWriter_WriteU32(w, chosenSpline);
}

// ---- 9 approach ---------------------------------------------------------------------------------

void BTGS2ApproachNode::Bind(BTDefNode* d) {
  if (!d || !d->IsA(4)) return;
  BTGS2Step::Bind(d);
  const BTGS2ApproachDef* a = static_cast<const BTGS2ApproachDef*>(d);
  radius = a->radius;
  attempts = a->attempts;
}

bool BTGS2ApproachNode::Start() {
  flags = (flags & ~(kBTNodeSuspended | kBTNodeDone | kBTNodeFailed)) | kBTNodeActive;
  if (!BTGS2Step_FindWalker(this)) {
    flags |= kBTNodeDone | kBTNodeFailed;
    return false;
  }
  SetState(kGS2Approaching);
  return true;
}

void BTGS2ApproachNode::LeaveState() {
  if (state == kGS2Approaching) BTNode_RemoveChild(this, kBTMoveNodeType);
  else if (state == kGS2ApproachFinished) flags &= ~kBTNodeDone;
}

void BTGS2ApproachNode::SetState(uint32_t t) {
  LeaveState();
  state = t;
  if (t == kGS2ApproachFinished) BTNode::Finish(false);
  else if (t == kGS2Approaching) BeginAttempt();
}

// Returning early leaves no move child, which Update treats like a failed last attempt: it then
// teleports the actor, or fails the step if the walker or attractor is missing.
void BTGS2ApproachNode::BeginAttempt() {
  const BTGS2WalkerBase* walker = BTGS2Step_FindWalker(this);
  GS2AttractorView a;
  if (!walker || !EngineEntityService_Get()->GS2Attractor_FindById(walker->anchorId, &a)) return;
  Quat q;
  Quat_Decompress32(a.orientation, &q);
  target = a.position;
  if (radius > 0.0f) {
    // The distance is drawn evenly, not the area, so targets gather near the attractor: with
    // radius 0.5 half of them fall within 0.25, a quarter of the disc. The turned z offset is then
    // rotated into the attractor's frame.
    const float distance = Random_Float01() * radius;
    const float angle = Random_Float01() * 2.0f * kPi - kPi;
    target = Vec3_Add(target, Quat_Rotated(q, GS2Step_TurnAboutY(Vec3{0.0f, 0.0f, distance}, angle)));
  }
  // The target is moved to the ground before planning, so the path and a later teleport use the
  // same point.
  if (a.flags & kGS2GroundTarget) GS2Step_PutOnGround(&target, q);
  BTNode* child = BTNode_AddChild(this, kBTMoveNodeType);
  if (!child || !child->IsA(kBTMoveNodeType)) return;
  BTMoveNode* move = static_cast<BTMoveNode*>(child);
  if (a.flags & kGS2HasArrivalRadius) move->SetArrivalRadius(a.arrivalRadius);
  if (move->PlanPathToPoint(target)) move->StartMoving();
}

void BTGS2ApproachNode::Complete() {
  state = kGS2ApproachFinished;
  BTNode::Finish(false);
}

void BTGS2ApproachNode::Update(float /*dt*/) {
  if ((flags & (kBTNodeDone | kBTNodeFailed)) || state != kGS2Approaching) return;
  if (BTMoveNode* child = BTMovement_FindMoveChild(this)) {
    if ((child->flags & kBTNodeDone) && !(child->flags & kBTNodeFailed)) {
      BTNode_RemoveChild(this, kBTMoveNodeType);
      Complete();
      return;
    }
    // A child still walking is left alone; a failed one costs an attempt. A count of 3 gives three
    // walks: it goes to 2, 1, then 0, and the teleport below follows.
    if (!(child->flags & kBTNodeFailed)) return;
    // A count of 0 saved or defined allows no further attempt (and must not
    // wrap round into endless ones).
    if (attempts > 0) --attempts;
    if (attempts > 0) {
      SetState(kGS2Approaching);
      return;
    }
  }
  const BTGS2WalkerBase* walker = BTGS2Step_FindWalker(this);
  GS2AttractorView a;
  if (walker && EngineEntityService_Get()->GS2Attractor_FindById(walker->anchorId, &a))
    instance->TeleportActor(target, GS2Step_Rotation(a.orientation), true);
  else
    flags |= kBTNodeFailed;
  // The state is still approaching here, so this removes the failed move child before Complete
  // changes the state.
  LeaveState();
  Complete();
}

void BTGS2ApproachNode::Stop() {
  LeaveState();
  Complete();
  flags &= ~kBTNodeActive;
}

bool BTGS2ApproachNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version > kGS2ApproachVersion) return true;
  const uint32_t oldFlags = flags;
  if (!BTNode_LoadBase(this, reader)) return false;
  // Versions up to 2 hold just the base part; version 3 has one more word, which is read and
  // thrown away; before 5 there is no attempt count, so the current one stays.
  if (version <= 2) return true;
  const uint32_t s = in.U32();
  if (version == 3) in.U32();
  const float r = in.F32();
  const Vec3 t = in.V3();
  const uint32_t left = version >= 5 ? in.U32() : attempts;
  if (!in.ok || (s != kGS2ApproachIdle && s != kGS2Approaching && s != kGS2ApproachFinished)) {
    flags = oldFlags;
    return false;
  }
  state = s;
  radius = r;
  target = t;
  attempts = left;
  return true;
}

void BTGS2ApproachNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kGS2ApproachVersion);
  BTNode_SaveBase(this, w);
  ChunkWriter_WriteU32(w, state);
  ChunkWriter_WriteF32(w, radius);
  ChunkWriter_WriteF32(w, target.x);
  ChunkWriter_WriteF32(w, target.y);
  ChunkWriter_WriteF32(w, target.z);
  ChunkWriter_WriteU32(w, attempts);
}

void BTGS2Steps_Register() {
  BTNodeFactory_Register(kBTGS2WaitType, sizeof(BTGS2WaitNode), &ConstructWait);
  BTNodeFactory_Register(kBTGS2ApproachType, sizeof(BTGS2ApproachNode), &ConstructApproach);
}
