// Ground probes, bone targets, dangling springs and the chain factory.
#include "animation/ik/ik_chain_kinds.h"

#include <cmath>
#include <vector>

#include "animation/model/model_instance.h"
#include "animation/playback/pose_buffer.h"
#include "entity/placed/placed_object.h"
#include "entity/placed/query_tree.h"
#include "physics/geometry/bvh_tree.h"
#include "physics/queries/ray_cast.h"
#include "resources/models/skinned_model.h"

namespace {

// Bone lists of the templates are u32 with n entries; chains take -1 ended
// i32 lists.
std::vector<int32_t> IkKinds_List(const uint32_t* bones, uint32_t n) {
  std::vector<int32_t> out;
  // Takes at most 64 bones, and a null list yields just the terminator.
  for (uint32_t i = 0; bones && i < n && i < 64; ++i) out.push_back(int32_t(bones[i]));
  out.push_back(-1);
  return out;
}

// Slab test of a box against the segment origin + dir * [0, length].
bool IkKinds_SegmentHitsBox(const Aabb& b, const Vec3& o, const Vec3& d, float length) {
  // Narrows the interval [lo, hi] of the segment axis by axis; it misses once the interval is
  // empty. With a box from 2 to 4 on x, origin 0 and direction 1, a length of 3 leaves [2, 3] and
  // hits, while a length of 1 gives lo 2 above hi 1 and misses.
  float lo = 0.0f, hi = length;
  const float mins[3] = {b.minX, b.minY, b.minZ};
  const float maxs[3] = {b.maxX, b.maxY, b.maxZ};
  for (int a = 0; a < 3; ++a) {
    const float oa = Vec3_Get(o, a), da = Vec3_Get(d, a);
    // A segment parallel to the slab would divide by zero; it can only pass if its origin already
    // lies between the two planes.
    if (da == 0.0f) {
      if (oa < mins[a] || oa > maxs[a]) return false;
      continue;
    }
    float t0 = (mins[a] - oa) / da, t1 = (maxs[a] - oa) / da;
    if (t0 > t1) std::swap(t0, t1);
    lo = std::fmax(lo, t0);
    hi = std::fmin(hi, t1);
    if (lo > hi) return false;
  }
  return true;
}

// Squared distance to the box centre, not to the point of entry. It serves only to choose which
// child to visit first, so a rough order is enough.
float IkKinds_EntryDistance(const Aabb& b, const Vec3& o) {
  const Vec3 c = Aabb_Centre(b);
  return Vec3_DistanceSq(c, o);
}

class IkKindsFactory : public IkChainFactory {
 public:
  IkChain* CreateKind0(const uint32_t* bones, const uint32_t* second, uint32_t n, const Vec3& direction,
                       float) override {
    const std::vector<int32_t> b = IkKinds_List(bones, n);
    const std::vector<int32_t> s = IkKinds_List(second, n);
    // A null second list is passed on as null, not as a list holding only the terminator.
    return IkGroundChain_Create(b.data(), second ? s.data() : nullptr, direction);
  }
  IkChain* CreateKind1(const uint32_t* bones, const uint32_t* second, uint32_t n, uint32_t word, IkModel* model,
                       bool flagBit0) override {
    const std::vector<int32_t> b = IkKinds_List(bones, n);
    const std::vector<int32_t> s = IkKinds_List(second, n);
    return IkBoneTargetChain_Create(b.data(), second ? s.data() : nullptr, IkModel_Instance(model), word, flagBit0);
  }
  IkChain* CreateKind2(const uint32_t* bones, const uint32_t* second, uint32_t n, const float five[5], float sixth,
                       bool flag) override {
    const std::vector<int32_t> b = IkKinds_List(bones, n);
    const std::vector<int32_t> s = IkKinds_List(second, n);
    return IkDanglingChain_Create(b.data(), second ? s.data() : nullptr, five, sixth, flag);
  }
};
IkKindsFactory g_ikKindsFactory;

}  // namespace

void IkChainKinds_Install() { IkChains_SetFactory(&g_ikKindsFactory); }

// ---- Creation ----------------------------------------------------------------

IkGroundChain* IkGroundChain_Create(const int32_t* bones, const int32_t* twist, const Vec3& probe) {
  auto* c = new IkGroundChain;
  IkChain_Construct(c, bones, twist);
  // Must be unit length: the probe steps back by this vector and then uses it as the ray
  // direction, so hit distances and endHeight share one scale.
  c->probeVector = Vec3_Normalized(probe);
  c->hit.distance = 1e30f;
  c->hit.subObjectId = -1;
  return c;
}

IkBoneTargetChain* IkBoneTargetChain_Create(const int32_t* bones, const int32_t* twist, ModelInstance* target,
                                            uint32_t boneHash, bool takeRotation) {
  auto* c = new IkBoneTargetChain;
  IkChain_Construct(c, bones, twist);
  c->targetModel = target;
  c->boneHash = boneHash;
  c->takeRotation = takeRotation;
  return c;
}

IkDanglingChain* IkDanglingChain_Create(const int32_t* bones, const int32_t* twist, const float five[5],
                                        float margin, bool collide) {
  auto* c = new IkDanglingChain;
  IkChain_Construct(c, bones, twist);
  // Without the five values the chain keeps the defaults of its fields.
  if (five) {
    c->spring = five[0];
    c->damping = five[1];
    c->gravityOffset = five[2];
    c->stiffness = five[3];
    c->parentStiffness = five[4];
  }
  c->collisionMargin = margin;
  if (collide) c->flags |= kIkCollisionPass;
  return c;
}

IkGroundChain::~IkGroundChain() { delete rayCaster; }

// ---- Ground probe ------------------------------------------------------------

bool IkProbeFilter_Accept(const IkProbeFilter* f, uint16_t classId, uint32_t guid) {
  // The lists name what to leave out: no filter, or an empty one, accepts everything.
  if (!f) return true;
  for (uint32_t i = 0; i < f->classCount && i < IkProbeFilter::kMax; ++i)
    if (f->classes[i] == classId) return false;
  for (uint32_t i = 0; i < f->guidCount && i < IkProbeFilter::kMax; ++i)
    if (f->guids[i] == guid) return false;
  return true;
}

// Walks the tree depth first for the nearest entity along the ray. On entry hit->distance is the
// search limit, so the caller must set it, either to the ray's reach or to a hit it already has.
// Returns true if an object's own test reported a hit.
bool IkProbe_CastEntities(const BvhTree* tree, const RayQuery& query, const IkProbeFilter* filter, RayHit* hit) {
  if (!tree || !tree->nodes || tree->nodeCount == 0) return false;
  // Each split pops one node and pushes two, so 32 entries cover 31 levels below the root.
  constexpr uint32_t kStack = 32;
  uint32_t stack[kStack];
  uint32_t top = 0;
  stack[top++] = 0;
  bool any = false;
  while (top > 0) {
    const uint32_t index = stack[--top];
    if (index >= tree->nodeCount) continue;
    const BvhNode& node = tree->nodes[index];
    // Tests against the current hit distance, not the query's, so once an object has shortened it,
    // boxes lying wholly beyond are dropped.
    if (!IkKinds_SegmentHitsBox(node.bounds, query.origin, query.direction, hit->distance)) continue;
    // Node 0 is the root and cannot be a child, which lets 0 mark a leaf. The two children of an
    // inner node lie next to each other.
    if (node.firstChild == 0) {
      auto* object = static_cast<PlacedObject*>(node.object);
      if (!object) continue;
      EntityCore* core = object->Core();
      // A guid of 0 in the query means that nothing is ignored, so entities without a guid are
      // still tested.
      if (core->guid == query.ignoreGuid && query.ignoreGuid != 0) continue;
      if (!IkProbeFilter_Accept(filter, core->classId, core->guid)) continue;
      RayQuery shortened;
      RayQuery_Copy(&shortened, query);
      // Limits the object's own test to the nearest hit so far, leaving the caller's query
      // untouched.
      shortened.maxDistance = hit->distance;
      if (object->TestQuery(shortened, hit)) any = true;
      continue;
    }
    const uint32_t a = node.firstChild, b = node.firstChild + 1;
    if (b >= tree->nodeCount) continue;
    // The nearer child goes on top; a full stack takes no more nodes.
    const bool aNearer = IkKinds_EntryDistance(tree->nodes[a].bounds, query.origin) <=
                         IkKinds_EntryDistance(tree->nodes[b].bounds, query.origin);
    if (top < kStack) stack[top++] = aNearer ? b : a;
    if (top < kStack) stack[top++] = aNearer ? a : b;
  }
  return any;
}

// Places the chain's target on the surface below its end joint. It casts a ray when the ray start
// has moved enough, otherwise it adjusts the last hit, then rejects misses and surfaces facing the
// wrong way. On false the target fields are left as they were.
bool IkGroundChain_UpdateTarget(IkGroundChain* c, bool) {
  if (c->jointCount == 0) return false;
  const IkJoint& end = c->joints[c->jointCount - 1];
  Vec3 a = end.position;
  // Before the joint has a solved position, the one from the pose stands in for it.
  if (!IkPos_IsSet(a)) a = end.posePosition;
  if (!IkPos_IsSet(a)) return false;
  // While a masked animation flag is set the former ray is kept, so the target does not follow the
  // animated joint. A ray without direction has not been set up yet and is built regardless.
  const bool keepRay = (c->animFlagMask & c->animFlags) != 0 && Vec3_LengthSq(c->ray.direction) > 0.0f;
  if (!keepRay) {
    Vec3 e = c->probeVector;
    if (c->probeInModelFrame) e = Quat_Rotated(c->modelRotation, e);
    // Starts one unit behind the joint so that a surface the joint has already sunk into is still
    // met. With the length of endHeight + 3, the ray reaches endHeight + 2 beyond the joint.
    c->ray.origin = Vec3_Sub(a, e);
    c->ray.direction = e;
    c->ray.maxDistance = c->endHeight + 3.0f;
    c->ray.includeMask = -1;
  }
  const Vec3 start = c->ray.origin;
  // The limit is a squared distance, about 0.032 units. lastStart changes only on a cast, so slow
  // drift adds up and in the end triggers a new one.
  if (Vec3_DistanceSq(start, c->lastStart) >= 0.001f) {
    c->lastStart = start;
    c->lastModelPosition = c->modelPosition;
    RayHit_Reset(&c->hit, c->ray);
    c->hit.subObjectId = -1;
    RayQuery_CastStatic(c->ray, &c->hit);
    if (c->probeEnable) {
      // The copy carries the static hit's distance into the entity search, and the result replaces
      // the static hit only when it is nearer.
      RayHit objects = c->hit;
      bool objectHit = false;
      if (c->rayCaster)
        objectHit = c->rayCaster->Cast(c->ray, &objects);
      else
        objectHit = IkProbe_CastEntities(QueryTree_Get(), c->ray, &c->filter, &objects);
      if (objectHit && objects.distance < c->hit.distance) {
        c->hit = objects;
        c->hit.worldHit = 0;
      }
    }
    c->lastDistance = c->hit.distance;
  } else {
    // Treats the surface as a plane through the last hit. For a ray straight against the normal,
    // nd is -1, so a start that backs away by 0.02 makes this part of the distance 0.02 longer. A
    // ray parallel to the plane keeps the distance it had.
    const float nd = Vec3_Dot(c->hit.normal, c->ray.direction);
    if (nd != 0.0f) {
      const Vec3 moved = Vec3_Sub(start, c->lastStart);
      const Vec3 modelMoved = Vec3_Sub(c->modelPosition, c->lastModelPosition);
      c->hit.distance = c->lastDistance - Vec3_Dot(moved, c->hit.normal) / nd -
                        Vec3_Dot(modelMoved, c->ray.direction);
    }
  }
  if (!c->hit.worldHit && c->hit.ownerGuid == 0) return false;
  // For a unit normal and ray, a surface met head-on gives 1 and one tilted by 45 degrees about
  // 0.71; the value must exceed minNormalDot. The negated form also rejects a NaN.
  if (!(c->minNormalDot < -Vec3_Dot(c->ray.direction, c->hit.normal))) return false;
  Quat_FromTwoVectorsSimd(&c->targetRotation, Vec4_FromVec3(Quat_Rotated(c->modelRotation, Vec3{0, -1, 0})),
                          Vec4_FromVec3(c->hit.normal));
  // The upward normal lies along -Y in the model's frame, so -k is 1 on level ground. The target
  // stops endHeight short of the hit there and further back on a slope; the floor of 0.5 caps this
  // at twice endHeight.
  const float k = Quat_Rotated(c->inverseModelRotation, c->hit.normal).y;
  c->targetPosition =
      Vec3_Add(start, Vec3_Scale(c->ray.direction, c->hit.distance - c->endHeight / std::fmax(-k, 0.5f)));
  return true;
}

bool IkGroundChain::UpdateTarget(const Vec3*, IkJoint*, bool force) { return IkGroundChain_UpdateTarget(this, force); }

// ---- Bone target -------------------------------------------------------------

namespace {
// The world transform of the chain's bone on its target model: the
// attachment point of that name (on the model, or on a model hung on it
// under attachSlot), else, with any attachment, a skeleton bone of that name
// on the target model itself.
bool IkBoneTarget_Find(IkBoneTargetChain* c, Vec3* position, Matrix3* rotation) {
  ModelInstance* t = c->targetModel;
  if (ModelInstance_FindBoneByHash(t, c->boneHash, position, rotation, true, c->attachSlot)) return true;
  const SkinnedModel* s = t->skeletons[0];
  // The skeleton is searched only when no particular attachment was asked for, since its bones
  // belong to the target model itself.
  if (c->attachSlot != -1 || !s->boneNameHashes) return false;
  for (int32_t i = 0; i < s->boneCount; ++i) {
    if (s->boneNameHashes[i] != c->boneHash) continue;
    Quat q;
    if (!IkPose_BoneWorld(t, ModelInstance_Pose(t), i, position, &q)) return false;
    Quat_ToMatrix3(q, rotation);
    return true;
  }
  return false;
}
}  // namespace

// Sets the target from a bone of another model. The position is taken as found; the offset turns
// only the orientation, so it has an effect only together with takeRotation.
bool IkBoneTargetChain_UpdateTarget(IkBoneTargetChain* c) {
  ModelInstance* t = c->targetModel;
  if (!t || !t->skeletons[0] || c->jointCount == 0) return false;
  Vec3 p;
  Matrix3 m;
  if (!IkBoneTarget_Find(c, &p, &m)) return false;
  if (c->hasOffset) {
    Matrix3 both;
    Matrix3_Mul(m, &both, c->offset);
    m = both;
  }
  c->targetPosition = p;
  if (c->takeRotation) {
    Quat r;
    Matrix3_ToQuat(&r, m);
    // Stored as the turn from the end joint's pose rotation to the wanted one: targetRotation *
    // poseRotation gives r.
    c->targetRotation = Quat_Product(r, Quat_Conjugate(c->joints[c->jointCount - 1].poseRotation));
  }
  return true;
}

bool IkBoneTargetChain::UpdateTarget(const Vec3*, IkJoint*, bool) { return IkBoneTargetChain_UpdateTarget(this); }

// ---- Dangling chain ------------------------------------------------------------

bool IkDanglingChain_Relax(IkDanglingChain* c) {
  // Lets the chain sag, then bends it back toward its pose. The sag moves the joints after the
  // root one by one with a collision pass after each step; the second loop turns each joint by a
  // share of its local error. Returns true for a chain that has joints.
  bool any = false;
  for (int32_t i = 0; i < c->jointCount; ++i) {
    any = true;
    if (i > 0) IkJoint_MoveTo(c, i, Vec3_Add(c->joints[i].position, Vec3{0, c->gravityOffset, 0}), true);
    IkChain_CollisionPass(c);
  }
  for (int32_t i = 0; i + 1 < c->jointCount; ++i) {
    IkJoint& j = c->joints[i];
    // The absolute value is needed because q and -q are the same rotation. The last joint is left
    // out of the loop, having no segment after it to turn.
    if (std::fabs(Quat_Dot(j.rotation, j.poseRotation)) >= 0.999999f) continue;
    const Quat parent = i > 0 ? c->joints[i - 1].rotation : c->rootParentRotation;
    // The root has no joint above it, so the same parent rotation serves for both the current and
    // the pose frame, and only the root's own error remains.
    const Quat parentPose = i > 0 ? c->joints[i - 1].poseRotation : c->rootParentRotation;
    const Quat localNow = Quat_Product(Quat_Conjugate(parent), j.rotation);
    const Quat localPose = Quat_Product(Quat_Conjugate(parentPose), j.poseRotation);
    // Applied on the left of localNow this gives localPose; stiffness then takes a fraction of it,
    // with 0 leaving the joint alone and 1 restoring the pose's local rotation.
    Quat diff = Quat_Product(localPose, Quat_Conjugate(localNow));
    Quat part;
    Quat_NlerpFromIdentity(&part, diff, c->stiffness);
    Quat_Normalize(&part);
    // The difference in the world frame: parent * part * parent'.
    const Quat world = Quat_Product(Quat_Product(parent, part), Quat_Conjugate(parent));
    IkJoint_RotateSubtree(c, i, world);
    // The parent gives way by a share of the opposite turn, so a bend is spread over neighbouring
    // joints.
    if (i > 0) {
      Quat back;
      Quat_NlerpFromIdentity(&back, Quat_Conjugate(world), c->parentStiffness);
      Quat_Normalize(&back);
      IkJoint_RotateSubtree(c, i - 1, back);
    }
  }
  return any;
}

// Gives the joints after the root inertia from the distance the other passes moved them since the
// previous positions were stored. From rest, a shift of 0.1 with spring 0.5 at 30 frames per
// second adds a velocity of 1.5; damping 0.2 leaves 1.2, which puts the joint 0.04 from its
// previous position.
bool IkDanglingChain_Spring(IkDanglingChain* c) {
  const IkFrame f = IkFrame_Get();
  for (int32_t i = 1; i < c->jointCount; ++i) {
    IkJoint& j = c->joints[i];
    // Without a stored previous position there is no movement to measure, so the joint stays where
    // it is for this call.
    if (!IkPos_IsSet(j.previousPosition)) continue;
    j.velocity = Vec3_Add(j.velocity, Vec3_Scale(Vec3_Sub(j.position, j.previousPosition), c->spring * f.frameRate));
    // Clamped so that damping can neither add speed nor reverse it. It is applied once per call
    // and is not scaled by the frame time.
    const float damp = c->damping < 0.0f ? 0.0f : (c->damping > 1.0f ? 1.0f : c->damping);
    j.velocity = Vec3_Scale(j.velocity, 1.0f - damp);
    IkJoint_MoveTo(c, i, Vec3_Add(j.previousPosition, Vec3_Scale(j.velocity, f.dt)), true);
  }
  // Must follow the loop, which still needs the previous positions of the joints ahead.
  IkChain_StorePrevious(c);
  return true;
}

bool IkDanglingChain::ExtraPass() { return IkDanglingChain_Relax(this); }
bool IkDanglingChain::SmoothOp() { return IkDanglingChain_Spring(this); }
