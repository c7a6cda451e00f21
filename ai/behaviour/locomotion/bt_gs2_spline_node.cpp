// The GS2 spline follower (see the header).
#include "ai/behaviour/locomotion/bt_gs2_spline_node.h"

#include <new>

#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/locomotion/bt_gs2_step_common.h"
#include "ai/behaviour/locomotion/bt_move_node.h"
#include "ai/behaviour/nodes/bt_move_commands.h"
#include "ai/behaviour/nodes/bt_movement_nodes.h"
#include "animation/services/engine_entity_service.h"
#include "foundation/math/angle.h"
#include "foundation/math/quat.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/random.h"
#include "network/base/net_message.h"

namespace {

// Takes an actor along a GS2 spline, or to its end node by a move child, as one step of a
// behaviour tree. Start turns the bound mode into a state, and state changes run ExitState on the
// old state and EnterState on the new one. Update hands each time step to the state's own function
// and keeps the unused part in leftoverTime. distance and nextMarker carry the progress along the
// curve, and leaving a running state fires the markers still due. Save and Load carry the same
// fields through a versioned record.
constexpr uint32_t kSplineIdle = 0;
constexpr uint32_t kSplineFinished = 1;
// Start enters kSplineAnimated + mode, so states 2 to 5 must keep the order of modes 0 to 3: mode
// 1 gives 3, mode 3 gives 5. The numbers are also saved, and ExitState and Load test them as a
// range.
constexpr uint32_t kSplineAnimated = 2;
constexpr uint32_t kSplineVelocity = 3;
constexpr uint32_t kSplineTimed = 4;
constexpr uint32_t kSplineApproach = 5;

// Save writes this first. Load reads fields by position, so a new field needs a higher number here
// and a version test there.
constexpr uint32_t kSplineStateVersion = 10;
// PlaceActor compares groundOffset with this exactly, so an offset not yet known must hold this
// very value.
constexpr float kSplineNone = 1e30f;
// Without an animated velocity for longer than this, following by speed fails.
constexpr float kSplineNoVelocitySeconds = 0.25f;
// The entry offset fades out over the first second.
constexpr float kSplineOffsetFadeSeconds = 1.0f;

// Spline flags.
constexpr uint32_t kSplineOrientByFrame = 0x1u;
constexpr uint32_t kSplinePositionFlag = 0x2u;
// Two bits tested together: either one selects travelTime[1].
constexpr uint32_t kSplineSecondTravelTime = 0x18u;
constexpr uint32_t kSplineCollisionFlag = 0x20u;
constexpr uint32_t kSplineGroundActor = 0x40u;

BTNode* ConstructSpline(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) BTGS2SplineNode(instance, type);
}

// The saved fields of the follower, staged while a record is read.
struct SplineFields {
  uint32_t state, animationId, mode, attempts, nextMarker;
  float stateTime, offsetRadius, animationLength, distance, travelTime, groundOffset;
  uint8_t keepMoving, flagB;
  Vec3 startOffset, target, velocity;
};

// The initialiser goes by position, so it must follow the member order above; two swapped floats
// would still compile. Load starts from this copy, which is why fields missing from an old record
// keep their present values.
SplineFields SplineFields_Of(const BTGS2SplineNode& s) {
  return SplineFields{s.state,          s.animationId,  s.mode,        s.attempts,    s.nextMarker,
                      s.stateTime,      s.offsetRadius, s.animationLength, s.distance, s.travelTime,
                      s.groundOffset,   s.keepMoving,   s.flagB,       s.startOffset, s.target,
                      s.velocity};
}

// A member added to SplineFields must be copied here too, or Load would read it and drop it.
void SplineFields_Apply(const SplineFields& f, BTGS2SplineNode* s) {
  s->state = f.state;
  s->animationId = f.animationId;
  s->mode = f.mode;
  s->attempts = f.attempts;
  s->nextMarker = f.nextMarker;
  s->stateTime = f.stateTime;
  s->offsetRadius = f.offsetRadius;
  s->animationLength = f.animationLength;
  s->distance = f.distance;
  s->travelTime = f.travelTime;
  s->groundOffset = f.groundOffset;
  s->keepMoving = f.keepMoving;
  s->flagB = f.flagB;
  s->startOffset = f.startOffset;
  s->target = f.target;
  s->velocity = f.velocity;
}

}  // namespace

// The spline is looked up afresh at each use, so no view outlives the call that asked for it.
// Without a walker nothing is written to out, so callers must test the result first.
bool BTGS2SplineNode::FindSpline(GS2SplineView* out) {
  const BTGS2WalkerBase* walker = BTGS2Step_FindWalker(this);
  return walker && EngineEntityService_Get()->GS2Spline_FindById(walker->anchorId, out);
}

// The type test is what makes the cast below valid; any other definition leaves the node as it
// was.
void BTGS2SplineNode::Bind(BTDefNode* d) {
  if (!d || !d->IsA(3)) return;
  BTGS2Step::Bind(d);
  const BTGS2SplineDef* s = static_cast<const BTGS2SplineDef*>(d);
  animationId = s->animationId;
  mode = s->mode;
  // The definition's duration serves here as the radius of the random scatter around the approach
  // target; 0 turns the scatter off.
  offsetRadius = s->hasDuration ? s->duration : 0.0f;
  attempts = s->count;
  keepMoving = s->flagA;
  flagB = s->flagB;
}

bool BTGS2SplineNode::Start() {
  // Update returns at once while done or failed is set, so a restarted node must drop both.
  flags = (flags & ~(kBTNodeSuspended | kBTNodeDone | kBTNodeFailed)) | kBTNodeActive;
  EngineEntityService* svc = EngineEntityService_Get();
  GS2SplineView spline;
  if (!FindSpline(&spline)) {
    Fail();
    return false;
  }
  instance->SetActorCollision((spline.splineFlags & kSplineCollisionFlag) != 0);
  // The velocity is handed on only where the walk goes straight on: a dead
  // end node whose tree, if any, does not hold the actor there.
  GS2NodeView end;
  bool handOn = mode != 3 && svc->GS2Node_FindView(spline.endNode, &end) && end.linkCount == 0;
  if (handOn) {
    const BTDefNode* root = svc->GS2Node_GetTreeRoot(spline.endNode);
    handOn = !root || (root->IsA(2) && !static_cast<const BTGS2WaitDef*>(root)->waitHere);
  }
  // Only ever cleared here: a definition that does not ask for the hand-on is not overruled.
  if (!handOn) keepMoving = 0;
  if (mode <= 3) SetState(kSplineAnimated + mode);
  else Fail();
  // Entering the state can itself fail, for instance on a missing node, so the flag is read only
  // after SetState.
  return !(flags & kBTNodeFailed);
}

void BTGS2SplineNode::Stop() {
  FinishStep();
  flags &= ~kBTNodeActive;
}

// state is written before EnterState because that may call Fail, which exits whatever state is
// stored; with the old one still there it would be exited twice. For the same reason nothing may
// be written after EnterState: the step may already be finished.
void BTGS2SplineNode::SetState(uint32_t s) {
  ExitState(state, s);
  state = s;
  stateTime = 0.0f;
  EnterState(s);
}

void BTGS2SplineNode::FinishStep() {
  ExitState(state, kSplineFinished);
  state = kSplineFinished;
  EnterState(kSplineFinished);
}

// A failure takes the normal way out, so a running state still fires its remaining markers and
// stops its animation.
void BTGS2SplineNode::Fail() {
  flags |= kBTNodeFailed;
  FinishStep();
}

void BTGS2SplineNode::EnterState(uint32_t s) {
  EngineEntityService* svc = EngineEntityService_Get();
  GS2SplineView spline;
  const bool haveSpline = FindSpline(&spline);
  switch (s) {
    case kSplineIdle:
    case kSplineFinished: Finish(false); return;
    case kSplineAnimated: {
      GS2NodeView end;
      const bool haveEnd = haveSpline && svc->GS2Node_FindView(spline.endNode, &end);
      if (haveEnd) {
        BTInstance_PlayAnimation(instance, animationId, true, end.position, GS2Step_Rotation(end.orientation));
        animationLength = BTInstance_GetAnimationLength(instance, animationId);
      }
      // UpdateAnimated divides by this length, so zero is refused; a NaN fails both comparisons
      // and is refused as well.
      if (!haveEnd || !(animationLength > 0.0f && animationLength < kSplineNone)) Fail();
      return;
    }
    case kSplineVelocity:
    case kSplineTimed: {
      GS2NodeView start;
      if (!haveSpline || !svc->GS2Node_FindView(spline.startNode, &start)) {
        Fail();
        return;
      }
      // PlaceActor adds this offset back and fades it out, so an actor that starts beside the
      // curve does not jump onto it.
      startOffset = Vec3_Sub(instance->GetActorPosition(0), start.position);
      BTInstance_PlayAnimation(instance, animationId, false, Vec3{kSplineNone, kSplineNone, kSplineNone}, Matrix3_Identity());
      return;
    }
    case kSplineApproach: {
      GS2NodeView end;
      // No failure is raised here. With no move child, the next UpdateApproach skips the retries
      // and goes to its teleport, which fails if the end node is still missing.
      if (!haveSpline || !svc->GS2Node_FindView(spline.endNode, &end)) return;
      target = end.position;
      Quat q;
      Quat_Decompress32(end.orientation, &q);
      // A random distance is turned by a random angle from -pi to pi, then brought into the node's
      // frame: with radius 2, r1 0.5 and r2 0.75 the point lies 1 away at a quarter turn. Each
      // entry draws again, so a retry aims at a new point.
      if (offsetRadius > 0.0f) {
        const float r1 = Random_Float01();
        const float r2 = Random_Float01();
        target = Vec3_Add(target,
                          Quat_Rotated(q, GS2Step_TurnAboutY(Vec3{0.0f, 0.0f, r1 * offsetRadius}, r2 * 2.0f * kPi - kPi)));
      }
      // Done after the scatter, since the ground under the moved point may differ from that under
      // the node.
      if (end.flags2 & kGS2GroundTarget) GS2Step_PutOnGround(&target, q);
      BTNode* child = BTNode_AddChild(this, kBTMoveNodeType);
      if (!child || !child->IsA(kBTMoveNodeType)) return;
      BTMoveNode* move = static_cast<BTMoveNode*>(child);
      if (end.flags2 & kGS2HasArrivalRadius) move->SetArrivalRadius(end.arrivalRadius);
      if (move->PlanPathToPoint(target)) move->StartMoving();
      return;
    }
    default: return;
  }
}

void BTGS2SplineNode::ExitState(uint32_t old, uint32_t next) {
  if (old == kSplineFinished) {
    flags &= ~kBTNodeDone;
    return;
  }
  // A retry leaves this state only to enter it again: the old move child must go, but the markers
  // must not fire yet.
  if (old == kSplineApproach) {
    BTNode_RemoveChild(this, kBTMoveNodeType);
    if (next == kSplineApproach) return;
  }
  if (old < kSplineAnimated || old > kSplineApproach) return;
  // A step left early still fires every marker of its spline once.
  GS2SplineView spline;
  if (FindSpline(&spline)) {
    for (; nextMarker < spline.markerCount; ++nextMarker)
      EngineEntityService_Get()->GS2Spline_FireMarker(spline.guid, nextMarker);
  }
  BTInstance_StopAnimation(instance);
}

void BTGS2SplineNode::Update(float dt) {
  // The default for a node that is idle, finished or failed: it uses none of the time.
  leftoverTime = dt;
  if (flags & (kBTNodeDone | kBTNodeFailed)) return;
  stateTime += dt;
  switch (state) {
    case kSplineAnimated: leftoverTime = UpdateAnimated(dt); break;
    case kSplineVelocity: leftoverTime = UpdateVelocity(dt); break;
    case kSplineTimed: leftoverTime = UpdateTimed(dt); break;
    case kSplineApproach:
      UpdateApproach();
      leftoverTime = 0.0f;
      break;
    case kSplineIdle:
    case kSplineFinished: break;
    default: Fail(); break;
  }
}

// Fires at most one marker a call, in index order. If distance goes from 1 to 4 past markers at 2
// and 3, the first fires now and the second at the next update, or in ExitState if the step ends
// first. Callers must update distance beforehand.
void BTGS2SplineNode::FireOneMarker(const GS2SplineView& spline) {
  GS2SplineMarker m;
  if (nextMarker < spline.markerCount &&
      EngineEntityService_Get()->GS2Spline_GetMarker(spline.guid, nextMarker, &m) && m.distance <= distance) {
    EngineEntityService_Get()->GS2Spline_FireMarker(spline.guid, nextMarker);
    ++nextMarker;
  }
}

void BTGS2SplineNode::HandOnVelocity() {
  if (keepMoving) instance->SetActorVelocity(velocity, kGS2StepPriority);
}

float BTGS2SplineNode::UpdateAnimated(float dt) {
  if (dt == 0.0f) return 0.0f;
  GS2SplineView spline;
  if (!FindSpline(&spline)) {
    Fail();
    return 0.0f;
  }
  travelTime += dt;
  // Progress here is by time alone and serves the markers; the actor is not placed on the curve.
  // With an animation of 2 seconds and a spline of length 10, 0.5 seconds gives 2.5.
  distance = travelTime / animationLength * spline.length;
  Vec3 v{0.0f, 0.0f, 0.0f};
  if (instance->GetAnimatedVelocity(&v)) velocity = Matrix3_MulVec3(instance->GetActorOrientation(), v);
  FireOneMarker(spline);
  // With a length of 2.0, a time of 2.05 returns 0.05 and ends the step. A time of exactly 2.0
  // gives no overshoot, so the step ends one update later.
  const float overshoot = travelTime > animationLength ? travelTime - animationLength : 0.0f;
  if (overshoot > 0.0f) {
    HandOnVelocity();
    FinishStep();
  }
  return overshoot;
}

// False only when the actor's position was refused; callers then leave their progress as it is. A
// missing tangent still returns true, with the orientation untouched.
bool BTGS2SplineNode::PlaceActor(const GS2SplineView& spline, Vec3 p, const Quat& q, float along) {
  // The offset's weight falls evenly to 0 at one second, where the branch ends without a jump: at
  // 0.25 seconds an offset of 0.4 still shifts the actor by 0.3.
  if (stateTime <= kSplineOffsetFadeSeconds)
    p = Vec3_Add(p, Vec3_Scale(startOffset, (kSplineOffsetFadeSeconds - stateTime) / kSplineOffsetFadeSeconds));
  const Vec3 axis = Quat_Rotated(q, Vec3{0.0f, 1.0f, 0.0f});
  Vec3 up{0.0f, 1.0f, 0.0f};
  if (spline.splineFlags & kSplineGroundActor) {
    float d = 0.0f;
    Vec3 normal{0.0f, 0.0f, 0.0f};
    if (GroundProbe(p, axis, &d, &normal)) {
      groundOffset = d;
      up = Vec3_Neg(normal);
    }
    // When the probe misses, the last known offset is used again, so a gap in the ground does not
    // make the actor jump; before the first hit there is none to apply.
    if (groundOffset != kSplineNone) p = Vec3_Add(p, Vec3_Scale(axis, groundOffset));
  }
  if (!instance->SetActorPosition(p, (spline.splineFlags & kSplinePositionFlag) != 0)) return false;
  Matrix3 m;
  if (spline.splineFlags & kSplineOrientByFrame) {
    Quat_ToMatrix3(q, &m);
  } else {
    Vec3 f{0.0f, 0.0f, 0.0f};
    if (!EngineEntityService_Get()->GS2Spline_TangentAtDistance(spline.guid, along, &f) || Vec3_LengthSq(f) < 1e-6f)
      return true;
    Vec3_Normalize(&f);
    // On the ground the up axis is kept exactly and the forward axis rebuilt at right angles to
    // it, so the actor stands by the surface and not by the slope of the curve.
    if (spline.splineFlags & kSplineGroundActor) {
      const Vec3 right = Vec3_Normalized(Vec3_Cross(up, f));
      Matrix3_SetColumn(&m, 0, right);
      Matrix3_SetColumn(&m, 1, up);
      Matrix3_SetColumn(&m, 2, Vec3_Cross(right, up));
    } else {
      // Here the tangent is kept exactly instead, and the actor's present up axis only settles the
      // roll around it.
      const Vec3 a = Matrix3_Column(instance->GetActorOrientation(), 1);
      const Vec3 right = Vec3_Normalized(Vec3_Cross(a, f));
      Matrix3_SetColumn(&m, 0, right);
      Matrix3_SetColumn(&m, 1, Vec3_Cross(f, right));
      Matrix3_SetColumn(&m, 2, f);
    }
  }
  instance->SetActorOrientation(m, kGS2StepPriority);
  instance->SetActorFacing(Matrix3_Column(m, 2), kGS2StepPriority);
  return true;
}

float BTGS2SplineNode::UpdateVelocity(float dt) {
  if (dt == 0.0f) return 0.0f;
  GS2SplineView spline;
  if (!FindSpline(&spline)) {
    Fail();
    return 0.0f;
  }
  Vec3 v{0.0f, 0.0f, 0.0f};
  // Without a new animated velocity the last one carries on for a short while, so a brief gap does
  // not end the step.
  if (instance->GetAnimatedVelocity(&v)) {
    velocity = Matrix3_MulVec3(instance->GetActorOrientation(), v);
  } else if (stateTime > kSplineNoVelocitySeconds) {
    Fail();
    return 0.0f;
  }
  const float speed = Vec3_Length(velocity);
  // The service reports how far it really got. From 9.9 at speed 2 with a step of 0.1, wanted is
  // 10.1; if reached is 10, the overshoot is 0.05 seconds.
  const float wanted = speed * dt + distance;
  Vec3 p{0.0f, 0.0f, 0.0f};
  Quat q = Quat_Identity();
  float reached = wanted;
  if (!EngineEntityService_Get()->GS2Spline_PointAtDistance(spline.guid, wanted, &p, &q, &reached)) {
    Fail();
    return 0.0f;
  }
  // A refused move leaves distance unchanged, so the next update tries again from the same place.
  if (!PlaceActor(spline, p, q, reached)) return 0.0f;
  distance = reached;
  FireOneMarker(spline);
  // A standing actor has used none of the time and none is over: the time
  // past the end is the distance past it at the present speed.
  const float overshoot = speed > 0.0f ? (wanted - reached) / speed : 0.0f;
  if (overshoot > 0.0f) {
    HandOnVelocity();
    FinishStep();
  }
  return overshoot;
}

float BTGS2SplineNode::UpdateTimed(float dt) {
  if (dt == 0.0f) return 0.0f;
  EngineEntityService* svc = EngineEntityService_Get();
  GS2SplineView spline;
  if (!FindSpline(&spline)) {
    Fail();
    return 0.0f;
  }
  // Kept local until the actor has been placed, so a refused move does not advance travelTime.
  const float t = travelTime + dt;
  const float u = svc->GS2Spline_ParamAtTime(spline.guid, t);
  Vec3 p{0.0f, 0.0f, 0.0f};
  Quat q = Quat_Identity();
  if (!svc->GS2Spline_PointAtParam(spline.guid, u, &p, &q)) {
    Fail();
    return 0.0f;
  }
  const float duration = (spline.splineFlags & kSplineSecondTravelTime) ? spline.travelTime[1] : spline.travelTime[0];
  const float overshoot = t > duration ? t - duration : 0.0f;
  // Must be read before PlaceActor moves the actor, as the velocity is taken from the difference.
  const Vec3 old = instance->GetActorPosition(0);
  if (!PlaceActor(spline, p, q, u * spline.length)) return 0.0f;
  // The time spent on the curve this update; none (the whole step lay past
  // the end) keeps the velocity of the last update.
  const float used = dt - overshoot;
  if (used > 0.0f) velocity = Vec3_Scale(Vec3_Sub(p, old), 1.0f / used);
  // Only the time on the curve counts: with a duration of 3, 2.95 plus a step of 0.1 adds 0.05 and
  // stops at 3. The parameter is therefore asked for again below.
  travelTime += used;
  distance = spline.length * svc->GS2Spline_ParamAtTime(spline.guid, travelTime);
  FireOneMarker(spline);
  if (overshoot > 0.0f) {
    HandOnVelocity();
    FinishStep();
  }
  return overshoot;
}

void BTGS2SplineNode::UpdateApproach() {
  if (BTMoveNode* child = BTMovement_FindMoveChild(this)) {
    if (!(child->flags & kBTNodeFailed)) {
      // The state change removes the move child, so the pointer must not be used after it.
      if (child->flags & kBTNodeDone) SetState(kSplineFinished);
      return;
    }
    // With 3 attempts the first two failures retry and the third goes on to the teleport; 0 and 1
    // both allow a single try. The test before the decrement keeps the unsigned count from
    // wrapping.
    const uint32_t before = attempts;
    if (attempts > 0) --attempts;
    if (before > 1) {
      SetState(kSplineApproach);
      return;
    }
  }
  EngineEntityService* svc = EngineEntityService_Get();
  GS2SplineView spline;
  GS2NodeView end;
  if (FindSpline(&spline) && svc->GS2Node_FindView(spline.endNode, &end))
    instance->TeleportActor(target, GS2Step_Rotation(end.orientation), true);
  else
    flags |= kBTNodeFailed;
  // Finishes the step on both paths, which is why the failure above only sets the flag and does
  // not call Fail.
  SetState(kSplineFinished);
}

bool BTGS2SplineNode::HandleMessage(NetMessage* m) {
  if (m->type == 101) {
    if (!GS2Step_PayloadHolds(m, 1, "GS2 spline follower")) return false;
    if (state != kSplineFinished) {
      // The message's own byte decides the hand-on here, whatever keepMoving says.
      if (GS2Step_PayloadByte(m) != 0 && state != kSplineApproach) instance->SetActorVelocity(velocity, kGS2StepPriority);
      FinishStep();
    }
    return true;
  }
  if (m->type == 103) {
    if (!GS2Step_PayloadHolds(m, 4, "GS2 spline follower")) return false;
    if (state == kSplineVelocity || state == kSplineTimed)
      BTInstance_PlayAnimation(instance, GS2Step_PayloadWord(m), false, Vec3{kSplineNone, kSplineNone, kSplineNone},
                               Matrix3_Identity());
    return true;
  }
  return false;
}

bool BTGS2SplineNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  // An unknown version is no error: the node stays as it is and nothing after the version is read.
  if (version < 2 || version > kSplineStateVersion) return true;
  // Loading the base may change the flags, so they are kept for the refusal at the end.
  const uint32_t oldFlags = flags;
  if (!BTNode_LoadBase(this, reader)) return false;
  // Read into a copy of the fields; they are taken over only when the whole
  // record was there.
  SplineFields n = SplineFields_Of(*this);
  // The order from here on must match Save. Failed reads are not tested one by one; in.ok is
  // looked at once after the last.
  n.state = in.U32();
  n.stateTime = in.F32();
  n.animationId = in.U32();
  n.mode = in.U32();
  if (version >= 7) n.keepMoving = in.U8() != 0 ? 1 : 0;
  n.offsetRadius = in.F32();
  if (version >= 8) n.attempts = in.U32();
  n.nextMarker = in.U32();
  // Old layouts held bytes that no field takes now; they are skipped so that the following reads
  // stay aligned. A version 4 record skips both these 4 and the 56 below.
  if (version < 5) in.Skip(4);
  n.animationLength = in.F32();
  if (version <= 5) in.Skip(56);
  if (version >= 4) n.startOffset = in.V3();
  n.distance = in.F32();
  n.travelTime = in.F32();
  n.groundOffset = in.F32();
  if (version >= 3) n.target = in.V3();
  else in.Skip(1);
  n.flagB = version >= 9 ? (in.U8() != 0 ? 1 : 0) : 0;
  if (version >= 10) n.velocity = in.V3();
  // A state the follower never enters is refused with the rest.
  if (!in.ok || n.state > kSplineApproach) {
    flags = oldFlags;
    return false;
  }
  // The state is stored without EnterState, so loading itself starts no animation and adds no move
  // child.
  SplineFields_Apply(n, this);
  return true;
}

void BTGS2SplineNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kSplineStateVersion);
  BTNode_SaveBase(this, w);
  ChunkWriter_WriteU32(w, state);
  ChunkWriter_WriteF32(w, stateTime);
  ChunkWriter_WriteU32(w, animationId);
  ChunkWriter_WriteU32(w, mode);
  ChunkWriter_WriteU8(w, keepMoving);
  ChunkWriter_WriteF32(w, offsetRadius);
  ChunkWriter_WriteU32(w, attempts);
  ChunkWriter_WriteU32(w, nextMarker);
  ChunkWriter_WriteF32(w, animationLength);
  // Grouped only for writing; the order is still the one Load reads, with flagB and the velocity
  // after it.
  const float tail[] = {startOffset.x, startOffset.y, startOffset.z, distance, travelTime,
                        groundOffset,  target.x,      target.y,      target.z};
  for (float f : tail) ChunkWriter_WriteF32(w, f);
  ChunkWriter_WriteU8(w, flagB);
  ChunkWriter_WriteF32(w, velocity.x);
  ChunkWriter_WriteF32(w, velocity.y);
  ChunkWriter_WriteF32(w, velocity.z);
}

void BTGS2SplineNode_Register() {
  BTNodeFactory_Register(kBTGS2SplineType, sizeof(BTGS2SplineNode), &ConstructSpline);
}
