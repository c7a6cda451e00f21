// The chain base: capture, weights and distance fade, the five-pass solve,
// limits, length fix, smoothing, offsets and the write-back into the pose.
#include "animation/ik/ik_solver_chain.h"

#include <cmath>

#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/pose_buffer.h"
#include "animation/services/camera_service.h"
#include "foundation/time/clock.h"
#include "physics/world/world_collision.h"
#include "resources/models/skinned_model.h"

namespace {

// While the flag is set, IkFrame_Get returns the fixed step below instead of the game clock, so
// the weight fade, the smoothing limits and the once-per-frame stamps in this code follow it
// together.
bool g_ikFrameOverridden = false;
IkFrame g_ikFrame{0.0f, 0.0f, 0};

Quat IkSolve_AxisAngle(const Vec3& axis, float angle) {
  Quat q;
  Quat_FromAxisAngle(&q, axis, angle);
  return q;
}

float IkSolve_Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The shortest arc from a to b (unit vectors); opposite vectors give a half
// turn about an axis built from a.
Quat IkSolve_Arc(const Vec3& a, const Vec3& b) {
  // The unnormalised quaternion (a x b, 1 + a.b) already has the half angle in it. For vectors at
  // 90 degrees it is (axis, 1), which normalises to w = 0.707, a quarter turn.
  const float d = Vec3_Dot(a, b);
  // Near -1 both the cross product and 1 + d vanish, so normalising would have nothing to work
  // with. The fallback axis is (a.z, 0, -a.x), at right angles to a; when a is almost vertical
  // that is near zero too, so the x axis is used.
  if (std::fabs(1.0f + d) < 1e-6f) {
    const Vec3 axis = std::fabs(a.y) > 0.999f ? Vec3{-a.y, 0, 0} : Vec3{a.z, 0, -a.x};
    Quat q{axis.x, axis.y, axis.z, 0.0f};
    Quat_Normalize(&q);
    return q;
  }
  const Vec3 c = Vec3_Cross(a, b);
  Quat q{c.x, c.y, c.z, 1.0f + d};
  Quat_Normalize(&q);
  return q;
}

// Gives the rotation angle in the range -pi to pi. The clamp keeps a w slightly past 1 from
// turning acos into NaN. For w = -0.5 the raw angle is 4.19, which wraps to -2.09.
float IkSolve_WrappedAngle(const Quat& q) {
  float a = 2.0f * std::acos(IkSolve_Clamp(q.w, -1.0f, 1.0f));
  if (a > 3.1415927f) a -= 6.2831853f;
  return a;
}

}  // namespace

IkFrame IkFrame_Get() {
  if (g_ikFrameOverridden) return g_ikFrame;
  const FrameClock& c = FrameClock_Get();
  // A paused game has a zero delta; the inverse is then 0 rather than a division by zero.
  return IkFrame{c.gameDelta, c.gameDelta > 0.0f ? 1.0f / c.gameDelta : 0.0f, c.frameCounter};
}

// A dt of zero or less removes the override and hands timing back to the frame clock.
void IkFrame_Override(float dt, uint32_t frame) {
  g_ikFrameOverridden = dt > 0.0f;
  g_ikFrame = IkFrame{dt, dt > 0.0f ? 1.0f / dt : 0.0f, frame};
}

void IkJoint_Construct(IkJoint* joint, int32_t boneIndex, int32_t twistBoneIndex) {
  *joint = IkJoint{};
  joint->boneIndex = boneIndex;
  joint->twistBoneIndex = twistBoneIndex;
}

// ---- IkModelBinding --------------------------------------------------------

Vec3 IkModelBinding::Position() const { return instance->position; }
void IkModelBinding::SetPosition(const Vec3& p) { ModelInstance_SetTransform(instance, p, instance->rotation); }
Quat IkModelBinding::Orientation() const { return instance->orientation; }
void IkModelBinding::PushBoneTransforms() { ModelInstance_PushBoneTransforms(instance); }

ModelInstance* IkModel_Instance(IkModel* model) {
  // The type id test is what makes the static_cast below valid. Null and models of another type
  // give null.
  if (!model || model->TypeId() != kIkModelInstanceType) return nullptr;
  return static_cast<IkModelBinding*>(model)->instance;
}

// ---- Construction ----------------------------------------------------------

IkSolverChain::IkSolverChain(uint32_t type) : typeId(type) { OverlapCache_Init(&overlapCache); }

IkSolverChain::~IkSolverChain() {
  IkChain_Reset(this);
}

void IkChain_Construct(IkSolverChain* c, const int32_t* boneIndices, const int32_t* twistBones) {
  IkChain_BuildJoints(c, boneIndices, twistBones);
}

// The list ends at -1, with a cap of 1024 entries. A chain that already has joints is only
// retargeted: bone indices are overwritten up to the shorter of the two lengths, while the joint
// count, the twist bones and the joint state stay. A longer list therefore does not grow an
// existing chain; IkChain_Reset has to free the joints first.
void IkChain_BuildJoints(IkSolverChain* c, const int32_t* bones, const int32_t* twist) {
  if (!bones) return;
  int32_t n = 0;
  while (n < 1024 && bones[n] != -1) ++n;
  if (c->joints) {
    for (int32_t i = 0; i < c->jointCount && i < n; ++i) c->joints[i].boneIndex = bones[i];
    return;
  }
  if (n == 0) return;
  c->joints = new IkJoint[size_t(n)];
  c->jointCount = n;
  for (int32_t i = 0; i < n; ++i) IkJoint_Construct(&c->joints[i], bones[i], twist ? twist[i] : -1);
}

// Appends at the tail, so children are captured, solved and applied in the order they were added.
// The child's sibling link is cleared, so a child that still sits in another list would cut that
// list short.
void IkChain_AddChild(IkSolverChain* c, IkSolverChain* child) {
  IkSolverChain** link = &c->firstChild;
  while (*link) link = &(*link)->nextSibling;
  child->nextSibling = nullptr;
  *link = child;
}

// Frees the joints and restores the default tuning, then resets the children and unlinks them
// without deleting them. The destructor runs this as well, so children must still exist when their
// parent is destroyed.
void IkChain_Reset(IkSolverChain* c) {
  c->flags &= kIkChainOwnedBySet;  // who owns the chain is not the chain's state
  c->state = 0;
  c->currentWeight = 1.0f;
  c->weightGoal = 1.0f;
  c->targetPosition = IkPos_Unset();
  c->targetRotation = Quat_Identity();
  c->rootParentRotation = Quat_Identity();
  c->modelRotation = Quat_Identity();
  c->inverseModelRotation = Quat_Identity();
  c->frameStamp = 0;
  c->weightStamp = 0;
  c->endHeightMin = -1e30f;
  c->endHeightMax = 1e30f;
  c->reachMargin = 0.05f;
  c->maxTargetStep = 0.5f;
  c->maxJointSpeed = 2.0f;
  c->maxEndTurnRate = 3.1415927f;
  c->collisionMargin = 0.05f;
  OverlapCache_Clear(&c->overlapCache);
  delete[] c->joints;
  c->joints = nullptr;
  c->jointCount = 0;
  for (IkSolverChain* k = c->firstChild; k; k = k->nextSibling) IkChain_Reset(k);
  c->firstChild = nullptr;
}

// ---- Capture ---------------------------------------------------------------

bool IkPose_BoneWorld(ModelInstance* m, const PoseBuffer* pose, int32_t bone, Vec3* position, Quat* rotation) {
  if (!m || !pose || !pose->bones) return false;
  const uint32_t count = PoseBuffer_BoneCount(pose);
  if (count == 0) return false;
  // An index outside the pose falls back to bone 0 instead of failing. IkChain_Capture and
  // IkChain_Apply map their indices the same way, so what is read and what is written refer to the
  // same entry.
  if (bone < 0 || uint32_t(bone) >= count) bone = 0;
  if (pose->header & kPoseWorldSpace) {
    *position = pose->bones[bone].position;
    *rotation = pose->bones[bone].rotation;
    return true;
  }
  const SkinnedModel* s = m->skeletons[0];
  Vec3 p = pose->bones[bone].position;
  Quat q = pose->bones[bone].rotation;
  int32_t b = bone;
  // Climbs from the bone to the root, putting each parent's transform in front of the result so
  // far. The guard stops the walk after as many steps as there are bones, so a parent table with a
  // loop in it cannot hang the climb.
  for (uint32_t guard = 0; s && s->parents && guard < count; ++guard) {
    const int32_t parent = b < s->boneCount ? s->parents[b] : -1;
    if (parent < 0 || uint32_t(parent) >= count) break;
    const BoneTransform& t = pose->bones[parent];
    p = Vec3_Add(t.position, Quat_Rotated(t.rotation, p));
    q = Quat_Product(t.rotation, q);
    b = parent;
  }
  *position = Vec3_Add(m->position, Quat_Rotated(m->orientation, p));
  *rotation = Quat_Product(m->orientation, q);
  Quat_Normalize(rotation);
  return true;
}

namespace {
// Bit 0 of the state marks the failed capture. The weight drops to zero at once instead of fading,
// since there is no valid pose to fade from.
bool IkCapture_Fail(IkSolverChain* c) {
  c->state |= 1;
  c->currentWeight = 0.0f;
  return false;
}
int32_t IkCapture_Parent(ModelInstance* m, int32_t bone) {
  const SkinnedModel* s = m ? m->skeletons[0] : nullptr;
  if (!s || !s->parents || bone < 0 || bone >= s->boneCount) return -1;
  return s->parents[bone];
}
}  // namespace

// Fills the joints with this frame's world-space pose, which the later steps measure their
// corrections against. It must run before the target update and the solve: it sets the joint
// positions, bone lengths and model frame they read. Both the pose and the working copies are
// written, so a chain left unset by an inactive solve becomes usable again.
bool IkChain_Capture(IkSolverChain* c, ModelInstance* m, PoseBuffer* pose) {
  c->animFlags = m ? AnimSet_CollectMarkers(&m->animSet) : 0;
  if (!m || !pose || !pose->bones || PoseBuffer_BoneCount(pose) == 0 || c->jointCount == 0) return IkCapture_Fail(c);
  c->state &= uint8_t(~1u);
  c->totalLength = 0.0f;
  c->modelPosition = m->position;
  c->modelRotation = m->orientation;
  c->inverseModelRotation = Quat_Conjugate(m->orientation);
  const uint32_t count = PoseBuffer_BoneCount(pose);
  const bool local = (pose->header & kPoseWorldSpace) == 0;
  for (int32_t i = 0; i < c->jointCount; ++i) {
    IkJoint& j = c->joints[i];
    const uint32_t entry = j.boneIndex >= 0 && uint32_t(j.boneIndex) < count ? uint32_t(j.boneIndex) : 0;
    const BoneTransform& t = pose->bones[entry];
    // A stored bone position within 0.01 units of the origin is treated as missing data and fails
    // the whole capture.
    if (Vec3_LengthSq(t.position) <= 1e-4f) return IkCapture_Fail(c);
    // When the previous joint is the direct parent, its world transform is already known and one
    // multiplication is enough. With bones in between, or for the first joint, IkPose_BoneWorld
    // climbs the hierarchy instead.
    if (local && i > 0 && IkCapture_Parent(m, j.boneIndex) == c->joints[i - 1].boneIndex) {
      const IkJoint& p = c->joints[i - 1];
      j.poseRotation = Quat_Product(p.poseRotation, t.rotation);
      j.posePosition = Vec3_Add(p.posePosition, Quat_Rotated(p.poseRotation, t.position));
    } else if (!IkPose_BoneWorld(m, pose, int32_t(entry), &j.posePosition, &j.poseRotation)) {
      return IkCapture_Fail(c);
    }
    j.position = j.posePosition;
    j.rotation = j.poseRotation;
    if (i == 0) {
      // The root's parent is not a joint of the chain, so its world rotation is kept separately.
      // IkChain_Apply needs it to turn the solved root rotation back into a local one. A root
      // without a parent uses the model's orientation.
      const int32_t parent = IkCapture_Parent(m, j.boneIndex);
      Vec3 pp;
      Quat pq = m->orientation;
      if (parent >= 0) IkPose_BoneWorld(m, pose, parent, &pp, &pq);
      c->rootParentRotation = pq;
    } else {
      IkJoint& prev = c->joints[i - 1];
      prev.lengthToNext = Vec3_Length(Vec3_Sub(j.position, prev.position));
      c->totalLength += prev.lengthToNext;
    }
    if (i == c->jointCount - 1) {
      // The end joint is brought into the model's frame and its y is negated: a joint at y = -0.2
      // gives a height of 0.2, which is then clamped to the chain's range.
      const Vec3 rel = Quat_Rotated(c->inverseModelRotation, Vec3_Sub(j.position, c->modelPosition));
      c->endHeight = IkSolve_Clamp(-rel.y, c->endHeightMin, c->endHeightMax);
    }
  }
  bool ok = true;
  // The call stands before "&& ok" so that the remaining children are still captured after one has
  // failed.
  for (IkSolverChain* k = c->firstChild; k; k = k->nextSibling) ok = k->CaptureOp(m, pose) && ok;
  return ok;
}

// ---- Weights and targets ---------------------------------------------------

void IkChain_UpdateWeight(IkSolverChain* c) {
  // The stamp lets several callers ask in one frame while the weight moves once. Frame 0 is not
  // trusted as a stamp, so calls made during it step every time.
  const IkFrame f = IkFrame_Get();
  if (c->weightStamp == f.frame && f.frame != 0) return;
  c->weightStamp = f.frame;
  // Any state bit pulls the weight towards zero. At 10 per second a full fade takes 0.1 s: with dt
  // = 1/60 the step is 0.167, or six frames.
  const float goal = (c->state & 0xFF) ? 0.0f : c->weightGoal;
  const float step = 10.0f * f.dt;
  if (c->currentWeight < goal)
    c->currentWeight = std::fmin(goal, c->currentWeight + step);
  else if (c->currentWeight > goal)
    c->currentWeight = std::fmax(goal, c->currentWeight - step);
}

// A healthy chain with a positive goal is active straight away. Otherwise the call also advances
// the fade, and the chain stays active until the weight reaches zero, so it blends out instead of
// snapping back to the animation.
bool IkChain_IsActive(IkSolverChain* c) {
  if ((c->state & 0xFF) == 0 && c->distanceWeight * c->weightGoal > 0.0f) return true;
  IkChain_UpdateWeight(c);
  return c->distanceWeight * c->currentWeight > 0.0f;
}

bool IkChain_UpdateTargetAndWeights(IkSolverChain* c, Vec3* outPosition, Quat* outRotation, bool force) {
  // Bit 0 alone does not stop the search, so a chain marked for lacking a target can still look
  // for a new one. Higher bits or a zero goal let it continue only while it is fading out.
  if ((c->state & 0xFF) > 1 || !(c->weightGoal > 0.0f)) {
    IkChain_UpdateWeight(c);
    if (!(c->distanceWeight * c->currentWeight > 0.0f)) return false;
  }
  Vec3 camera{0, 0, 0};
  float halfFov = 0.0f, scale = 1.0f, vfov = 0.0f;
  const bool hasCamera = CameraService_Get()->ActiveCamera(&camera, &halfFov, &scale) &&
                         CameraService_Get()->VerticalFieldOfView(&vfov) && vfov > 0.0f;
  if (c->jointCount == 0 || !IkPos_IsSet(c->joints[0].position)) {
    c->distanceWeight = 0.0f;
  } else if (hasCamera) {
    const float d = Vec3_Length(Vec3_Sub(c->joints[0].position, camera));
    // Both distances are divided by the vertical field of view, so zooming in keeps a chain
    // solving farther away. With near 10 and far 20, a root 15 units from the camera gets weight
    // 0.5. A far distance not beyond the near one gives full weight.
    const float nearD = c->distanceScale * c->nearFactor / vfov;
    const float farD = c->distanceScale * c->farFactor / vfov;
    c->distanceWeight = farD > nearD ? IkSolve_Clamp(1.0f - (d - nearD) / (farD - nearD), 0.0f, 1.0f) : 1.0f;
  } else {
    c->distanceWeight = 1.0f;
  }
  if (!(c->distanceWeight > 0.0f)) return false;
  const uint32_t frame = IkFrame_Get().frame;
  // The search runs once per frame unless forced. Later calls reuse the stored target and the
  // found flag. IkChain_Offset spoils the stamp on purpose, so that a moved chain searches again.
  if (force || c->frameStamp != frame || frame == 0) {
    c->frameStamp = frame;
    const bool found = c->UpdateTarget(hasCamera ? &camera : nullptr, c->jointCount ? &c->joints[0] : nullptr, force);
    c->flags = found ? (c->flags | kIkTargetFound) : (c->flags & ~kIkTargetFound);
  }
  if (outPosition) *outPosition = c->targetPosition;
  if (outRotation) *outRotation = c->targetRotation;
  return (c->flags & kIkTargetFound) != 0;
}

// ---- Joints ----------------------------------------------------------------

void IkJoint_RotateSubtree(IkSolverChain* c, int32_t index, const Quat& delta) {
  IkJoint& j = c->joints[index];
  j.rotation = Quat_Product(delta, j.rotation);
  Quat_Normalize(&j.rotation);
  for (int32_t k = index + 1; k < c->jointCount; ++k) {
    IkJoint& n = c->joints[k];
    n.position = Vec3_Add(j.position, Quat_Rotated(delta, Vec3_Sub(n.position, j.position)));
    n.rotation = Quat_Product(delta, n.rotation);
    Quat_Normalize(&n.rotation);
  }
}

// With swingParent the goal gives just a direction: the previous joint turns towards it and the
// bone keeps its length. With the parent at the origin and the joint at (1,0,0), a goal of (0,2,0)
// puts the joint at (0,1,0). Later joints are carried along. Nothing happens if the joint or the
// goal coincides with the parent. Without swingParent, or for the root, the position alone is set
// and no other joint follows.
void IkJoint_MoveTo(IkSolverChain* c, int32_t index, const Vec3& position, bool swingParent) {
  if (swingParent && index > 0) {
    const IkJoint& p = c->joints[index - 1];
    Vec3 from = Vec3_Sub(c->joints[index].position, p.position);
    Vec3 to = Vec3_Sub(position, p.position);
    if (Vec3_Normalize(&from) == 0.0f || Vec3_Normalize(&to) == 0.0f) return;
    IkJoint_RotateSubtree(c, index - 1, IkSolve_Arc(from, to));
    return;
  }
  c->joints[index].position = position;
}

bool IkJoint_ApplyLimits(IkSolverChain* c, int32_t index) {
  IkJoint& j = c->joints[index];
  Vec3 e;
  Quat_ToEuler(j.rotation, &e);
  bool changed = false;
  // The three angles and their limits are walked as float arrays, which relies on x, y and z lying
  // next to each other in Vec3.
  float* v = &e.x;
  const float* lo = &j.minEuler.x;
  const float* hi = &j.maxEuler.x;
  for (int a = 0; a < 3; ++a) {
    if (v[a] < lo[a]) {
      v[a] = lo[a];
      changed = true;
    } else if (v[a] > hi[a]) {
      v[a] = hi[a];
      changed = true;
    }
  }
  if (!changed) return false;
  Quat q;
  Quat_FromEuler(&q, e);
  // The product is the turn from the current rotation to the clamped one. Passing it through
  // IkJoint_RotateSubtree brings the later joints along.
  IkJoint_RotateSubtree(c, index, Quat_Product(q, Quat_Conjugate(j.rotation)));
  return true;
}

// ---- Solve -----------------------------------------------------------------

bool IkChain_ResetWorkingPose(IkSolverChain* c) {
  for (int32_t i = 0; i < c->jointCount; ++i) {
    c->joints[i].position = c->joints[i].posePosition;
    c->joints[i].rotation = c->joints[i].poseRotation;
  }
  return true;
}

// Works from the root outwards, so a shift made for one bone is in place before the next is
// measured. A bone stored as 0.40 but now 0.43 long moves everything after it back by 0.03 along
// the bone, which leaves the later lengths unchanged.
bool IkChain_FixLengths(IkSolverChain* c) {
  if (!(c->flags & kIkLimitsAndLengths)) return false;
  bool moved = false;
  for (int32_t i = 0; i + 1 < c->jointCount; ++i) {
    IkJoint& j = c->joints[i];
    Vec3 dir = Vec3_Sub(c->joints[i + 1].position, j.position);
    const float len = Vec3_Normalize(&dir);
    if (std::fabs(j.lengthToNext - len) > 1e-4f && len > 0.0f) {
      // A swing of the parent keeps the distance as it is, so the joint and
      // the joints after it are carried along the bone to its length.
      const Vec3 shift = Vec3_Sub(Vec3_Add(j.position, Vec3_Scale(dir, j.lengthToNext)), c->joints[i + 1].position);
      for (int32_t k = i + 1; k < c->jointCount; ++k)
        c->joints[k].position = Vec3_Add(c->joints[k].position, shift);
      moved = true;
    }
  }
  return moved;
}

// Runs the solve on a copy of the captured pose. Collision and joint limits can push the end off
// its target, so up to five passes alternate between solving and correcting, and a pass that
// needed no correction ends the loop. The result stays false once any pass has failed, even if a
// later one succeeds.
bool IkChain_Solve(IkSolverChain* c) {
  if (!IkChain_IsActive(c)) {
    // Clearing the previous positions makes IkChain_Smooth skip its limits when the chain comes
    // back, rather than drag the joints from where they were long ago.
    for (int32_t i = 0; i < c->jointCount; ++i) {
      c->joints[i].position = IkPos_Unset();
      c->joints[i].previousPosition = IkPos_Unset();
    }
    return false;
  }
  if (c->jointCount < 3) return false;
  bool result = c->ResetWorkingPose();
  for (int pass = 0; pass < 5; ++pass) {
    result = c->SolveChain() && result;
    // The step stands before "|| changed" here and in the lines below, so that it runs even when
    // an earlier one already reported a change.
    bool changed = c->ExtraPass();
    changed = c->CollisionPass() || changed;
    if (c->flags & kIkLimitsAndLengths)
      for (int32_t i = 0; i + 1 < c->jointCount; ++i) changed = IkJoint_ApplyLimits(c, i) || changed;
    const bool lengthsFixed = IkChain_FixLengths(c);
    if (!changed && !lengthsFixed) break;
  }
  // Children follow the parent's end joint as solved, before SmoothOp limits the parent's
  // movement.
  result = IkChain_SolveChildren(c) && result;
  result = c->SmoothOp() && result;
  IkChain_FixLengths(c);
  return result;
}

// Analytic solve for exactly three joints: root, middle and end. The law of cosines gives both
// bend angles from the two bone lengths and the distance to the target. It depends on the axes set
// by IkChain_ComputeJointAxes and the lengths set by the capture.
bool IkChain_SolveTwoBone(IkSolverChain* c) {
  if (c->jointCount != 3) return false;
  IkJoint& R = c->joints[0];
  IkJoint& M = c->joints[1];
  IkJoint& E = c->joints[2];
  const Vec3 Q = R.position;
  Vec3 t;
  Quat tr;
  const bool ok = IkChain_UpdateTargetAndWeights(c, &t, &tr, false);
  // Losing the target sets bit 0, which starts the fade. The last target position is still solved
  // for during it, as long as it is set.
  if (!ok) c->state |= 1;
  bool result = ok;
  if (!IkPos_IsSet(t)) return false;
  // An end already within 0.00001 units of the target keeps its bones and just gets its rotation
  // updated.
  if (Vec3_DistanceSq(t, E.position) >= 1e-10f) {
    Vec3 dir = Vec3_Sub(t, E.posePosition);
    // The target may pull the end at most maxTargetStep away from its animated position. With a
    // step of 0.5 and a target 0.8 away, the solve aims at a point 0.5 along the way.
    const float s = IkSolve_Clamp(Vec3_Normalize(&dir), -c->maxTargetStep, c->maxTargetStep);
    Vec3 aim = Vec3_Sub(Vec3_Add(E.posePosition, Vec3_Scale(dir, s)), Q);
    float d = Vec3_Normalize(&aim);
    if (d == 0.0f) return false;
    const float upper = R.lengthToNext, lower = M.lengthToNext;
    const float full = upper + lower - c->reachMargin;
    // The reach margin stops the limb short of fully straight, unless the animation itself reaches
    // farther. Bones of 0.45 and 0.45 with a margin of 0.05 reach 0.85; a target at 1.0 is solved
    // at 0.85 and reported as not reached.
    const float reachSq = std::fmax(full * full, Vec3_DistanceSq(E.posePosition, Q));
    if (d * d > reachSq) {
      result = false;
      d = std::sqrt(reachSq);
    }
    Vec3 b;
    if (Vec3_LengthSq(c->poleVector) > 0.0f) {
      b = Quat_Rotated(c->modelRotation, c->poleVector);
    } else {
      // Without a pole vector the limb keeps bending to the side it bends now. That side is the
      // part of the upper bone's direction perpendicular to the root-to-end line, turned by the
      // same rotation that takes this line onto the aim. If the two lines are exactly opposed
      // there is no turning axis, and the side is negated instead.
      const Vec3 e = Vec3_Normalized(Vec3_Sub(E.position, R.position));
      const Vec3 u = Vec3_Normalized(Vec3_Sub(M.position, R.position));
      b = Vec3_Normalized(Vec3_Sub(u, Vec3_Scale(e, Vec3_Dot(e, u))));
      const Vec3 axis = Vec3_Cross(e, aim);
      if (Vec3_LengthSq(axis) > 0.0f) {
        b = Quat_Rotated(IkSolve_AxisAngle(Vec3_Normalized(axis), std::acos(IkSolve_Clamp(Vec3_Dot(e, aim), -1, 1))), b);
      } else if (Vec3_Dot(e, aim) < 0.0f) {
        b = Vec3_Neg(b);
      }
    }
    Quat swing;
    Quat_FromTwoVectorsSimd(&swing, Vec4_FromVec3(R.referenceDirection), Vec4_FromVec3(aim));
    // Angle at the root between the upper bone and the aim. With both bones 0.5 long and the
    // target at 0.5, the cosine is 0.5, so the upper bone leans 60 degrees off the aim. The clamp
    // absorbs rounding and lengths that form no triangle.
    const float cosA = IkSolve_Clamp((upper * upper + d * d - lower * lower) / (2.0f * upper * d), -1.0f, 1.0f);
    const Quat qA = IkSolve_AxisAngle(M.bendAxis, -std::acos(cosA));
    // n is the side the middle joint would lean to after the swing alone. The twist about the aim
    // turns it onto the wanted side bp.
    const Vec3 n = Quat_Rotated(swing, Vec3_Cross(R.referenceDirection, M.bendAxis));
    const Vec3 bp = Vec3_Normalized(Vec3_Sub(b, Vec3_Scale(aim, Vec3_Dot(b, aim))));
    const Quat tw = IkSolve_Arc(Vec3_Normalized(n), bp);
    float angle = IkSolve_WrappedAngle(tw);
    // IkSolve_WrappedAngle does not know the direction of the axis, so an arc axis pointing
    // against the aim flips the sign.
    if (tw.x * aim.x + tw.y * aim.y + tw.z * aim.z < 0.0f) angle = -angle;
    const Quat twistQ = IkSolve_AxisAngle(R.referenceDirection, angle);
    // Read from right to left: bend off the reference direction, twist about it, then swing it
    // onto the aim. The twist can use the joint's own reference direction because the swing maps
    // that onto the aim.
    const Quat rNew = Quat_Product(Quat_Product(swing, twistQ), qA);
    IkJoint_RotateSubtree(c, 0, Quat_Product(rNew, Quat_Conjugate(R.rotation)));
    Quat swing2;
    Quat_FromTwoVectorsSimd(&swing2, Vec4_FromVec3(M.referenceDirection), Vec4_FromVec3(R.referenceDirection));
    // The negative divisor makes this the angle away from a straight limb, not the inner one.
    // Bones of 0.5 with the target at 0.5 give -0.5, a bend of 120 degrees; a target at 1.0 gives
    // 1, no bend.
    const float cosB = IkSolve_Clamp((lower * lower + upper * upper - d * d) / (-2.0f * lower * upper), -1.0f, 1.0f);
    const Quat qB = IkSolve_AxisAngle(M.bendAxis, std::acos(cosB));
    // R.rotation already holds the new root rotation here, so the root must be turned first.
    // swing2 lines the lower bone up with the upper one, and qB then bends it.
    const Quat mNew = Quat_Product(Quat_Product(R.rotation, qB), swing2);
    IkJoint_RotateSubtree(c, 1, Quat_Product(mNew, Quat_Conjugate(M.rotation)));
  }
  // The target rotation is a world-space turn on top of the animated end rotation, so an identity
  // target keeps the end as animated.
  IkJoint_RotateSubtree(c, 2, Quat_Product(Quat_Product(tr, E.poseRotation), Quat_Conjugate(E.rotation)));
  return result;
}

namespace {
// The line through p along n against triangle (a, b, c): distance t along
// n and the determinant's sign; false for no crossing.
bool IkCollide_Line(const Vec3& p, const Vec3& n, const Vec3& a, const Vec3& b, const Vec3& c, float* t, float* det) {
  const Vec3 e1 = Vec3_Sub(b, a), e2 = Vec3_Sub(c, a);
  const Vec3 pv = Vec3_Cross(n, e2);
  const float d = Vec3_Dot(e1, pv);
  // Rejects lines almost parallel to the triangle. With a unit normal as the direction, d is twice
  // the area in size, so tiny triangles drop out here too.
  if (std::fabs(d) < 1e-5f) return false;
  const float inv = 1.0f / d;
  const Vec3 tv = Vec3_Sub(p, a);
  const float u = Vec3_Dot(tv, pv) * inv;
  if (u < 0.0f || u > 1.0f) return false;
  const Vec3 qv = Vec3_Cross(tv, e1);
  const float v = Vec3_Dot(n, qv) * inv;
  if (v < 0.0f || u + v > 1.0f) return false;
  *t = Vec3_Dot(e2, qv) * inv;
  *det = d;
  return true;
}
}  // namespace

// Pushes joints out of the world triangles around the chain until they are collisionMargin in
// front of the surface. Triangles are handled one after another, so a push from one can be altered
// by the next; the passes of IkChain_Solve repeat the test.
bool IkChain_CollisionPass(IkSolverChain* c) {
  if (!(c->flags & kIkCollisionPass) || c->jointCount == 0) return false;
  Aabb box = Aabb_Empty();
  for (int32_t i = 0; i < c->jointCount; ++i) Aabb_AddPoint(&box, c->joints[i].position);
  const float m = c->collisionMargin;
  box = Aabb{box.minX - m, box.maxX + m, box.minY - m, box.maxY + m, box.minZ - m, box.maxZ + m};
  OverlapCache_Update(&c->overlapCache, box, 0.1f);
  const WorldCollision* world = WorldCollision_Get();
  bool moved = false;
  for (OverlapTriangleNode* node = c->overlapCache.triangles; node; node = node->next) {
    Vec4 v[3];
    if (!WorldCollision_GetTriangle(v, node->triangleId)) continue;
    const Vec3 A = Vec4_XYZ(v[0]), B = Vec4_XYZ(v[1]), C = Vec4_XYZ(v[2]);
    Vec3 n = Vec3_Cross(Vec3_Sub(B, A), Vec3_Sub(C, A));
    if (Vec3_Normalize(&n) == 0.0f) continue;
    const uint32_t record = node->triangleId >> 1;
    const bool twoSided =
        record < world->recordCount && (WorldCollision_SurfaceFlags(world->records[record]) & kSurfaceDoubleSided);
    // A double-sided triangle has no front of its own, so its normal is turned to the root's side
    // and the chain is kept on that side.
    if (twoSided && Vec3_Dot(Vec3_Sub(c->joints[0].position, A), n) < 0.0f) n = Vec3_Neg(n);
    // The root is left out because it has no parent bone in the chain to swing.
    for (int32_t i = 1; i < c->jointCount; ++i) {
      // The test point lies one margin behind the joint. With a margin of 0.05 and a joint 0.02 in
      // front of the surface, p is 0.03 behind it, t becomes 0.03 and the goal is 0.05 in front.
      // The swing keeps the bone length, so the joint may not land exactly on that goal.
      const Vec3 p = Vec3_Sub(c->joints[i].position, Vec3_Scale(n, m));
      if (!(Vec3_Dot(Vec3_Sub(A, p), n) > 0.0f)) continue;
      float t = 0.0f, det = 0.0f;
      if (!IkCollide_Line(p, n, A, B, C, &t, &det)) continue;
      // A normal taken from the winding gives a negative determinant. It turns positive when the
      // normal was flipped above, which happens only for double-sided triangles.
      if (det < 0.0f || twoSided) {
        IkJoint_MoveTo(c, i, Vec3_Add(c->joints[i].position, Vec3_Scale(n, t)), true);
        moved = true;
      }
    }
  }
  return moved;
}

// Moves a chain and its children along with whatever carries them. The captured pose moves too, so
// the chain's own correction is still measured from the right place.
void IkChain_Offset(IkSolverChain* c, const Vec3& dp, const Quat& dq, const Vec3& pivot) {
  // The dot product with identity is w, so turns below about 16 degrees count as none and just the
  // shift is applied.
  if (std::fabs(Quat_Dot(dq, Quat_Identity())) >= 0.99f) {
    c->modelPosition = Vec3_Add(c->modelPosition, dp);
    for (int32_t i = 0; i < c->jointCount; ++i) {
      c->joints[i].position = Vec3_Add(c->joints[i].position, dp);
      c->joints[i].posePosition = Vec3_Add(c->joints[i].posePosition, dp);
    }
  } else {
    // Shift first, then turn about the pivot. From IkChain_SolveChildren the pivot is the parent's
    // solved end, so a point at offset r from the animated end lands at the solved end plus the
    // turned r.
    auto move = [&](const Vec3& p) { return Vec3_Add(pivot, Quat_Rotated(dq, Vec3_Sub(Vec3_Add(p, dp), pivot))); };
    c->rootParentRotation = Quat_Product(dq, c->rootParentRotation);
    c->modelPosition = move(c->modelPosition);
    for (int32_t i = 0; i < c->jointCount; ++i) {
      IkJoint& j = c->joints[i];
      j.position = move(j.position);
      j.posePosition = move(j.posePosition);
      j.rotation = Quat_Product(dq, j.rotation);
      j.poseRotation = Quat_Product(dq, j.poseRotation);
    }
  }
  // Forces the target search to run again this frame, as the old target belongs to the old place.
  c->frameStamp = ~0u;
  for (IkSolverChain* k = c->firstChild; k; k = k->nextSibling) IkChain_Offset(k, dp, dq, pivot);
}

bool IkChain_SolveChildren(IkSolverChain* c) {
  if (!c->firstChild || c->jointCount == 0) return true;
  const IkJoint& E = c->joints[c->jointCount - 1];
  const Vec3 dp = Vec3_Sub(E.position, E.posePosition);
  // The turn from the animated to the solved end rotation, in world space.
  const Quat dq = Quat_Product(E.rotation, Quat_Conjugate(E.poseRotation));
  bool ok = true;
  for (IkSolverChain* k = c->firstChild; k; k = k->nextSibling) {
    IkChain_Offset(k, dp, dq, E.position);
    ok = IkChain_Solve(k) && ok;
  }
  return ok;
}

// Limits how fast the correction changes, not how fast the joint moves. Last frame's offset
// between solved and animated position is added to the new animated position, and the solved joint
// may leave that point by a limited distance. Fast animation therefore passes through without lag.
bool IkChain_Smooth(IkSolverChain* c) {
  const IkFrame f = IkFrame_Get();
  for (int32_t i = 1; i < c->jointCount; ++i) {
    IkJoint& j = c->joints[i];
    if (!IkPos_IsSet(j.previousPosition)) continue;
    if (!(c->flags & kIkNoJointSmoothing)) {
      const Vec3 carried = Vec3_Add(j.posePosition, Vec3_Sub(j.previousPosition, j.previousPosePosition));
      Vec3 off = Vec3_Sub(j.position, carried);
      const float len = Vec3_Normalize(&off);
      // With dt = 1/60 and the default speed of 2 the limit is 0.033 units per frame. A dt of zero
      // freezes the correction.
      const float limit = f.dt * c->maxJointSpeed;
      if (len > limit) IkJoint_MoveTo(c, i, Vec3_Add(carried, Vec3_Scale(off, limit)), true);
    }
    if (!(c->flags & kIkNoEndSmoothing) && i == c->jointCount - 1) {
      const Quat carried =
          Quat_Product(Quat_Product(j.previousRotation, Quat_Conjugate(j.previousPoseRotation)), j.poseRotation);
      Quat delta = Quat_Product(j.rotation, Quat_Conjugate(carried));
      // A quaternion and its negative are the same rotation; a positive w makes the slerp below
      // take the short way round.
      if (delta.w < 0.0f) delta = Quat_Negate(delta);
      const float angle = IkSolve_WrappedAngle(delta);
      const float limit = f.dt * c->maxEndTurnRate;
      if (std::fabs(angle) > limit && angle != 0.0f) {
        Quat part;
        // The fraction is below 1 because the angle exceeds the limit. At the default rate and dt
        // = 1/60 the limit is 0.052, so a jump of 0.5 radians covers about a tenth of the way this
        // frame.
        Quat_Slerp(&part, Quat_Identity(), delta, limit / std::fabs(angle));
        const Quat wanted = Quat_Product(part, carried);
        IkJoint_RotateSubtree(c, i, Quat_Product(wanted, Quat_Conjugate(j.rotation)));
      }
    }
  }
  IkChain_StorePrevious(c);
  return true;
}

// Solved and animated values are stored as pairs, because IkChain_Smooth uses their difference. It
// must run after the limits, so that the next frame starts from what was kept.
void IkChain_StorePrevious(IkSolverChain* c) {
  for (int32_t i = 0; i < c->jointCount; ++i) {
    IkJoint& j = c->joints[i];
    j.previousPosition = j.position;
    j.previousPosePosition = j.posePosition;
    j.previousRotation = j.rotation;
    j.previousPoseRotation = j.poseRotation;
  }
}

// Blends the solved rotations into the pose by the distance fade, the chain weight and the
// caller's amount multiplied together. Bone positions are not written, so the chain's movement
// reaches the pose through rotations alone.
bool IkChain_Apply(IkSolverChain* c, ModelInstance* m, PoseBuffer* pose, float amount) {
  if (!IkChain_IsActive(c) || !pose || !pose->bones) return false;
  const uint32_t count = PoseBuffer_BoneCount(pose);
  const bool local = (pose->header & kPoseWorldSpace) == 0;
  const float w = c->distanceWeight * c->currentWeight * amount;
  for (int32_t i = 0; i < c->jointCount; ++i) {
    const IkJoint& j = c->joints[i];
    const uint32_t entry = j.boneIndex >= 0 && uint32_t(j.boneIndex) < count ? uint32_t(j.boneIndex) : 0;
    const Quat cur = pose->bones[entry].rotation;
    Quat solved = j.rotation;
    if (local) {
      // A local pose needs rotations relative to the parent. The previous joint's solved rotation
      // serves as the parent, and the root uses the one stored by the capture.
      Quat parent = c->rootParentRotation;
      if (i > 0) parent = c->joints[i - 1].rotation;
      solved = Quat_Product(Quat_Conjugate(parent), solved);
    }
    Quat out;
    Quat_Slerp(&out, cur, solved, w);
    Quat_Normalize(&out);
    pose->bones[entry].rotation = out;
    if (j.twistBoneIndex >= 0 && uint32_t(j.twistBoneIndex) < count) {
      BoneTransform& tb = pose->bones[j.twistBoneIndex];
      // The twist bone receives the same change as its joint, from cur to out, so it follows the
      // blended result and not the full solve. cur has to be read before the pose entry is
      // overwritten.
      tb.rotation = Quat_Product(Quat_Product(out, Quat_Conjugate(cur)), tb.rotation);
      Quat_Normalize(&tb.rotation);
    }
  }
  bool ok = true;
  for (IkSolverChain* k = c->firstChild; k; k = k->nextSibling) ok = k->ApplyOp(m, pose, amount) && ok;
  return ok;
}

// Derives from the bind pose the axes the two-bone solve works with: the direction to the next
// joint in the joint's own frame, and the axis the limb bends about. It has to run, through
// BindSkeleton, before the first solve of a skeleton.
void IkChain_ComputeJointAxes(IkSolverChain* c, const SkinnedModel* s) {
  if (!s || !s->local) return;
  for (int32_t i = 0; i < c->jointCount; ++i) {
    IkJoint& j = c->joints[i];
    // The end joint has no next bone to point at, so it gets fixed axes.
    if (i + 1 == c->jointCount) {
      j.bendAxis = Vec3{0, 1, 0};
      j.referenceDirection = Vec3{1, 0, 0};
      break;
    }
    const int32_t next = c->joints[i + 1].boneIndex;
    if (next < 0 || next >= s->boneCount) continue;
    Vec3 dir = s->local[next].position;
    if (Vec3_Normalize(&dir) == 0.0f) continue;
    j.referenceDirection = dir;
    if (i == 0) {
      j.bendAxis = Vec3{0, 1, 0};
      continue;
    }
    const int32_t bone = j.boneIndex;
    const Quat bind = bone >= 0 && bone < s->boneCount ? s->local[bone].rotation : Quat_Identity();
    // Brings the direction into the previous joint's frame. The arc between the two bone
    // directions then shows which way the limb is bent at rest, and its axis becomes the bend
    // axis. A limb straight to within 0.001 radians shows no such axis and bends about y.
    const Vec3 inPrev = Quat_Rotated(bind, dir);
    const Quat arc = IkSolve_Arc(c->joints[i - 1].referenceDirection, inPrev);
    Vec3 axis;
    const float angle = Quat_ToAxisAngle(arc, &axis);
    if (std::fabs(angle) <= 0.001f)
      j.bendAxis = Vec3{0, 1, 0};
    else
      j.bendAxis = angle < -0.001f ? Vec3_Neg(axis) : axis;
  }
}

// ---- Virtual operations ------------------------------------------------------

bool IkSolverChain::CaptureOp(ModelInstance* m, PoseBuffer* p) { return IkChain_Capture(this, m, p); }
bool IkSolverChain::ApplyOp(ModelInstance* m, PoseBuffer* p, float a) { return IkChain_Apply(this, m, p, a); }
void IkSolverChain::ComputeJointAxesOp(const SkinnedModel* bind) { IkChain_ComputeJointAxes(this, bind); }
bool IkSolverChain::ResetWorkingPose() { return IkChain_ResetWorkingPose(this); }
bool IkSolverChain::SmoothOp() { return IkChain_Smooth(this); }
bool IkSolverChain::CollisionPass() { return IkChain_CollisionPass(this); }
bool IkSolverChain::SolveChain() { return IkChain_SolveTwoBone(this); }

void IkSolverChain::BindSkeleton(IkModel* model) {
  ModelInstance* m = IkModel_Instance(model);
  if (m) ComputeJointAxesOp(m->skeletons[0]);
}

// Flags and children are left alone too. A found flag may remain set, but the unset target
// position makes FindTarget return false until the next search.
void IkSolverChain::Reset() {
  // A chain the set does not own keeps its joints; only its state goes.
  state = 0;
  currentWeight = 1.0f;
  weightGoal = 1.0f;
  targetPosition = IkPos_Unset();
  frameStamp = 0;
  weightStamp = 0;
  boundModel = nullptr;
  boundPose = nullptr;
}

// Capture comes first because the distance fade reads the root position it sets. The pose pointer
// is kept for Apply, so the buffer must stay alive until then.
void IkSolverChain::Prepare(IkModel* model, void* pose) {
  boundModel = IkModel_Instance(model);
  boundPose = static_cast<PoseBuffer*>(pose);
  if (CaptureOp(boundModel, boundPose)) IkChain_UpdateTargetAndWeights(this, nullptr, nullptr, false);
}

bool IkSolverChain::FindTarget(Vec3* target) {
  if (!(flags & kIkTargetFound) || !IkPos_IsSet(targetPosition)) return false;
  if (target) *target = targetPosition;
  return true;
}

// Bit 0 is set by a failed capture and by a two-bone solve without a target; the next successful
// capture clears it.
bool IkSolverChain::IsReachable() { return (state & 1) == 0; }

Vec3 IkSolverChain::ReferencePoint() {
  // The animated end position, not the solved one, so the answer does not depend on whether the
  // chain has been solved yet.
  return jointCount ? joints[jointCount - 1].posePosition : modelPosition;
}

// The offset is given in the model's frame and turned with the captured model rotation, so a
// capture must come first. The identity turn selects the plain shift in IkChain_Offset, where the
// pivot plays no part.
void IkSolverChain::SetBodyOffset(const Vec3& offset) {
  const Vec3 dp = Quat_Rotated(modelRotation, offset);
  IkChain_Offset(this, dp, Quat_Identity(), jointCount ? joints[jointCount - 1].position : modelPosition);
}

void IkSolverChain::Solve() { IkChain_Solve(this); }

void IkSolverChain::Apply(float weight) {
  // Does nothing until Prepare has bound a pose, or after Reset has dropped it.
  if (boundPose) ApplyOp(boundModel, boundPose, weight);
}
