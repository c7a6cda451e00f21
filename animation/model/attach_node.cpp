/*
 * Keeps things hung on a model (child model instances, effects, visibility records) in place as
 * the model animates. A pose pass hands bone transforms to a node's UpdateFromPose, which computes
 * a stored transform from a locator or an anchor bone, stamps it with the owner's pose counter and
 * passes the world result to the content. Readers compare that stamp with the counter and have the
 * owner push its bones when the node is stale. Nodes form a singly linked list per owner, and
 * child instances carry lists of their own, so many operations recurse down a tree whose depth is
 * limited at attach time.
 */
#include "animation/model/attach_node.h"

#include <cmath>

#include "animation/model/model_instance.h"
#include "animation/model/object_lookup.h"
#include "entity/objects/game_object.h"
#include "foundation/time/clock.h"
#include "physics/geometry/ray_read_only.h"
#include "resources/models/skinned_model.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_particles.h"

namespace {
constexpr uint32_t kAttachEffectKind = 271;

// The node flags a copy keeps: bits 0, 1, 3, 4, 5, 6 (never the ray bit).
constexpr uint32_t kAttachCopiedFlags = 0x7B;

// When either bit is set, storedPosition is already in the world frame. Otherwise it is relative
// to the owner, and the owner's orientation and position still have to be applied.
bool AttachFixed(const AttachNode* n) { return (n->flags & (kAttachFixedPosition | kAttachWorldPose)) != 0; }
// A fixed position makes the stored rotation count as a world rotation too, so this test takes one
// more bit than the one for positions.
bool AttachFixedRot(const AttachNode* n) {
  return (n->flags & (kAttachFixedRotation | kAttachFixedPosition | kAttachWorldPose)) != 0;
}

ModelInstance* AttachOwner(const AttachNode* n) { return AttachNode_AsModelInstance(n->parent); }

// Whether hanging `child` on `owner` would close a cycle or go deeper than
// the walks through child instances may descend.
bool AttachWouldCycle(const ModelInstance* owner, const ModelInstance* child) {
  if (!child) return false;
  int32_t depth = 0;
  for (const ModelInstance* m = owner; m; m = m->parentInstance) {
    if (m == child || ++depth >= kModelAttachMaxDepth) return true;
  }
  return false;
}

// Stores a computed transform unless fixed, and stamps it.
void AttachStore(AttachNode* n, const Vec3& p, const Quat& q, bool worldSpace) {
  if (!(n->flags & kAttachFixedPosition)) n->storedPosition = p;
  if (!(n->flags & kAttachFixedRotation)) n->storedRotation = q;
  const ModelInstance* owner = AttachOwner(n);
  // The stamp is what lets AttachCurrent accept the node without another push, so it must be
  // written before anything reads the transform back, as AttachChildPlace does. Without an owner
  // the value -2 marks the node as stale.
  n->poseRevision = owner ? int32_t(owner->animSet.poseCounter) : -2;
  n->flags = worldSpace ? (n->flags | kAttachWorldPose) : (n->flags & ~kAttachWorldPose);
}

// ---- What the two child-instance kinds share -------------------------------------

void AttachChildUpdate(AttachNode* n, ModelInstance* child, float* pendingDt, float dt, bool force) {
  const uint32_t frame = FrameClock_Get().frameCounter;
  // Updates run once per frame unless forced. The frame is stamped before the null test, so an
  // empty node is also done for the frame.
  if (!force && n->lastUpdateFrame == int32_t(frame)) return;
  n->lastUpdateFrame = int32_t(frame);
  if (!child) return;
  // A pending step of zero or more replaces dt for one update and is then set to -1, which means
  // none. Zero therefore counts as a real request to update without advancing.
  if (*pendingDt >= 0.0f) {
    dt = *pendingDt;
    *pendingDt = -1.0f;
  }
  ModelInstance_Update(child, dt);
  // The event frame is kept on the child, so a forced second update in the same frame advances the
  // animation again but does not fire its events twice.
  if (child->lastEventFrame != frame) {
    ModelInstance_ProcessAnimEvents(child);
    child->lastEventFrame = frame;
  }
}

// Reads back the transform that was just stored, now in the world frame, and gives it to the
// child. If the node has no usable transform the child stays where it was.
void AttachChildPlace(AttachNode* n, ModelInstance* child) {
  Vec3 p;
  Matrix3 r;
  if (child && AttachNode_GetWorldTransform(n, &p, &r)) ModelInstance_SetTransform(child, p, r);
}

// Places the child directly at a given world transform. The node's stored transform is not
// touched, so a later pose pass that places the child overrides this.
void AttachChildSetWorld(ModelInstance* child, const Vec3& p, const Matrix3& r, uint32_t flags) {
  if (!child) return;
  ModelInstance_SetTransform(child, p, r);
  ModelInstance_RefreshPose(child, flags, nullptr);
}

bool AttachChildSphere(ModelInstance* child, Vec3* centre, float* radius) {
  if (!child) return false;
  // The bounds are brought up to date before they are read. A negative radius means there is no
  // sphere: both outputs are still written then, and the false result tells the caller to ignore
  // them.
  ModelBounds_Update(child);
  if (centre) *centre = child->bounds.centre;
  if (radius) *radius = child->bounds.radius;
  return child->bounds.radius >= 0.0f;
}

void AttachChildRenderValue(ModelInstance* child, float value, uint32_t flags) {
  if (!child) return;
  child->renderValue = value;
  // Only a non-zero low byte passes the value on to the child's own nodes. The flags go down
  // unchanged, so nested child instances repeat the same test and the value reaches the whole
  // subtree.
  if (flags & 0xFF)
    for (AttachNode* c = child->nodes; c; c = c->nextSibling) c->SetRenderValue(value, flags);
}

void AttachChildRelease(AttachNode* n, ModelInstance** child) {
  // Deletes the child only if the node's flags say that it owns its content. The pointer is
  // cleared afterwards, so the node's destructor, which has its own ownership test, cannot delete
  // it a second time.
  if (!(n->flags & kAttachOwnsContent) || !*child) return;
  (*child)->parentInstance = nullptr;
  delete *child;
  *child = nullptr;
}

// Starts an effect of kind 271 at the origin; 0 when effects take no more.
uint32_t AttachStartEffect(uint32_t templateId, uint32_t startFlags) {
  RenderEffectsParticles* fx = RenderEffectsParticles_Get();
  if (templateId == 0 || !fx->CanStartEffect()) return 0;
  return fx->StartAttached(templateId, kAttachEffectKind, startFlags);
}

// Clones the rest of a chain after a copied node.
void AttachCloneRest(AttachNode* copy, const AttachNode* source, ObjectModel* newOwner) {
  copy->parent = newOwner;
  if (source->nextSibling) copy->nextSibling = source->nextSibling->Clone(newOwner);
}
}  // namespace

// A type id comparison guards the cast. Null gives null, so the parent of an unattached node can
// be passed in directly.
ModelInstance* AttachNode_AsModelInstance(ObjectModel* model) {
  return model && model->ModelTypeId() == ModelInstance::kModelInstanceTypeId ? static_cast<ModelInstance*>(model)
                                                                               : nullptr;
}

// Gives the bone behind the node's locator, or -1 if the owner is not a ModelInstance or the slot,
// skeleton or locator index is not usable.
int32_t AttachNode_PointBone(const AttachNode* n) {
  const ModelInstance* owner = AttachOwner(n);
  if (!owner || n->skeletonSlot < 0 || n->skeletonSlot > 2) return -1;
  const Skeleton* s = owner->skeletons[n->skeletonSlot];
  if (!s || n->pointIndex < 0 || n->pointIndex >= s->locatorCount || !s->locators) return -1;
  return s->locators[n->pointIndex].bone;
}

// Composes bone, locator and optional local offset, in that order, and stores the result. It
// returns false without touching the stored transform or its stamp when the locator does not
// exist.
bool AttachNode_UpdateFromPoint(AttachNode* n, const BoneTransform* transforms, const SkinnedModel* s,
                                bool worldSpace) {
  if (!s || !s->locators || n->pointIndex < 0 || n->pointIndex >= s->locatorCount) return false;
  const ModelLocator& pt = s->locators[n->pointIndex];
  Quat pointRot;
  Matrix3_ToQuat(&pointRot, pt.orientation);
  Vec3 p;
  // Starts from the stored rotation because a node with a fixed rotation keeps it: on a valid bone
  // the locator's rotation is then skipped, and the local offset is turned by the fixed rotation
  // instead.
  Quat q = n->storedRotation;
  if (pt.bone < 0 || pt.bone >= s->boneCount || !transforms) {
    // A point on the model root: its own transform, never world-space.
    p = pt.position;
    q = pointRot;
    worldSpace = false;
  } else {
    const BoneTransform& b = transforms[pt.bone];
    Vec3 r;
    Quat_RotateVec3(b.rotation, &r, pt.position);
    p = Vec3_Add(b.position, r);
    if (!(n->flags & kAttachFixedRotation)) Quat_Mul(b.rotation, &q, pointRot);
  }
  // The offset is turned by the rotation as it stands before localRotation is added, so it is
  // measured along the locator's axes. Swapping the two steps would swing the offset by
  // localRotation as well.
  if (n->flags & kAttachLocalOffset) {
    Vec3 r;
    Quat_RotateVec3(q, &r, n->localOffset);
    p = Vec3_Add(p, r);
    Quat t;
    Quat_Mul(q, &t, n->localRotation);
    q = t;
  }
  AttachStore(n, p, q, worldSpace);
  return true;
}

bool AttachNode_UpdateFromPointHash(AttachNode* n, const BoneTransform* transforms, const SkinnedModel* s,
                                    bool worldSpace) {
  if (!s || !s->locators || n->boneHash == 0) return false;
  // The index from the last search is reused only while it still names a locator with the wanted
  // key, so a changed skeleton leads to a new search. The first match wins with duplicate keys,
  // and without a match the index stays -1 and the node is not updated.
  if (n->pointIndex < 0 || n->pointIndex >= s->locatorCount || s->locators[n->pointIndex].key != n->boneHash) {
    n->pointIndex = -1;
    for (int32_t i = 0; i < s->locatorCount && n->pointIndex < 0; ++i)
      if (s->locators[i].key == n->boneHash) n->pointIndex = i;
  }
  return n->pointIndex >= 0 && AttachNode_UpdateFromPoint(n, transforms, s, worldSpace);
}

bool AttachNode_UpdateFromAnchor(AttachNode* n, const BoneTransform* transforms, const SkinnedModel* s,
                                 bool worldSpace) {
  const ModelInstance* owner = AttachOwner(n);
  // The anchor index counts bones of the owner's primary skeleton, whichever skeleton the caller
  // passes, so the range check must use that one. The passed skeleton is used only when there is
  // no ModelInstance owner.
  const Skeleton* primary = owner ? owner->skeletons[0] : s;
  const int32_t a = n->boneIndex;
  if (!transforms || !primary || a < 0 || a >= primary->boneCount) return false;
  const BoneTransform& b = transforms[a];
  Vec3 r;
  Quat_RotateVec3(b.rotation, &r, n->offset);
  Quat q;
  Quat_Mul(b.rotation, &q, n->rotation);
  AttachStore(n, Vec3_Add(b.position, r), q, worldSpace);
  return true;
}

namespace {
// The stored transform is current for the owner's pose, refreshing it once.
bool AttachCurrent(AttachNode* n, ModelInstance* owner) {
  if (n->poseRevision == int32_t(owner->animSet.poseCounter)) return true;
  // Pushing bones would write to the owner and its nodes, so a read-only cast does not do it. It
  // either accepts that no push is possible or gives up.
  if (RayReadOnly_Active()) {
    // A push that places nothing leaves the node as stale as the read-only
    // cast finds it.
    if (!ModelInstance_CanPushBoneTransforms(owner)) return false;
    return RayReadOnly_GiveUp();
  }
  ModelInstance_PushBoneTransforms(owner);
  // The counter is compared again because a push need not have updated this node, for example when
  // its locator is missing from the skeleton.
  return n->poseRevision == int32_t(owner->animSet.poseCounter);
}
}  // namespace

// Lifts the stored transform into the world frame. Either output may be null, and on false both
// are left untouched, so callers can preset fallback values.
bool AttachNode_GetWorldTransform(AttachNode* n, Vec3* outPosition, Matrix3* outRotation) {
  ModelInstance* owner = AttachOwner(n);
  if (!owner || !AttachCurrent(n, owner)) return false;
  if (outPosition) {
    if (AttachFixed(n)) {
      *outPosition = n->storedPosition;
    } else {
      Vec3 r;
      Quat_RotateVec3(owner->orientation, &r, n->storedPosition);
      *outPosition = Vec3_Add(owner->position, r);
    }
  }
  if (outRotation) {
    Quat q = n->storedRotation;
    if (!AttachFixedRot(n)) Quat_Mul(owner->orientation, &q, n->storedRotation);
    Quat_ToMatrix3(q, outRotation);
  }
  return true;
}

bool AttachNode_GetModelTransform(AttachNode* n, Vec3* outPosition, Matrix3* outRotation) {
  ModelInstance* owner = AttachOwner(n);
  if (!owner || !AttachCurrent(n, owner)) return false;
  // The conjugate is the inverse for a unit quaternion. It is needed just for the parts stored in
  // the world frame; the others are already relative to the owner.
  const Quat inv = Quat_Conjugate(owner->orientation);
  if (outPosition) {
    if (AttachFixed(n))
      Quat_RotateVec3(inv, outPosition, Vec3_Sub(n->storedPosition, owner->position));
    else
      *outPosition = n->storedPosition;
  }
  if (outRotation) {
    Quat q = n->storedRotation;
    if (AttachFixedRot(n)) Quat_Mul(inv, &q, n->storedRotation);
    Quat_ToMatrix3(q, outRotation);
  }
  return true;
}

// Adds the child's root motion to the stored transform. A position that is recomputed from the
// pose gets one step on top each time, while a fixed position is not overwritten by AttachStore,
// so the steps add up and the child travels.
void AttachNode_ApplyRootDisplacement(AttachNode* n, ModelInstance* child) {
  if (!child) return;
  Vec3 d;
  Quat r;
  if (!ModelInstance_GetRootDisplacement(child, &d, &r)) return;
  Vec3 moved;
  // The step is turned by the rotation as it was before this displacement, so the position has to
  // be handled before the rotation is updated.
  Quat_RotateVec3(n->storedRotation, &moved, d);
  n->storedPosition = Vec3_Add(n->storedPosition, moved);
  if (!(n->flags & kAttachFixedRotation)) {
    Quat q;
    Quat_Mul(n->storedRotation, &q, r);
    n->storedRotation = q;
  }
}

void AttachNode_GrowSphere(AttachNode* n, Vec3* c, float* r) {
  Vec3 c2;
  float r2;
  if (!n->GetBoundingSphere(&c2, &r2)) return;
  const Vec3 d = Vec3_Sub(c2, *c);
  const float dist = std::sqrt(Vec3_Dot(d, d));
  // The other sphere is already covered when its far side lies within the radius. With *r = 5 and
  // a sphere of radius 1 at distance 3, 1 + 3 = 4 and nothing changes.
  if (r2 + dist <= *r) return;
  const float k = (dist + r2 - *r) * 0.5f;
  if (dist > 0.0f) *c = Vec3_Add(*c, Vec3_Scale(d, k / dist));
  *r += k;
}

// Copies the placement settings but none of the links. Flags are replaced, not merged, so a Clone
// must set extra bits after this call. The value -2 in both stamps makes the copy stale and lets
// its first update run, even in the frame in which the source was updated.
void AttachNode_CopyConstruct(AttachNode* n, const AttachNode* src) {
  n->pointIndex = src->pointIndex;
  n->skeletonSlot = src->skeletonSlot;
  n->flags = src->flags & kAttachCopiedFlags;
  n->attachId = src->attachId;
  n->localOffset = src->localOffset;
  n->localRotation = src->localRotation;
  n->storedPosition = src->storedPosition;
  n->storedRotation = src->storedRotation;
  n->setMask = src->setMask;
  n->clearMask = src->clearMask;
  n->boneIndex = src->boneIndex;
  n->offset = src->offset;
  n->rotation = src->rotation;
  n->boneHash = src->boneHash;
  n->parent = nullptr;
  n->nextSibling = nullptr;
  n->poseRevision = -2;
  n->lastUpdateFrame = -2;
}

// ---- The offset family ---------------------------------------------------------

bool OffsetAttachNode::AttachAtOffset(ObjectModel* owner, const Vec3& off, const Quat& offRot, int32_t anchorBone,
                                      bool ownsSelf) {
  // A node can be in one list only, so it must be detached before it is attached again. New nodes
  // go to the front of the owner's list.
  if (!owner || parent) return false;
  offset = off;
  rotation = offRot;
  boneIndex = anchorBone;
  parent = owner;
  flags = ownsSelf ? (flags | kAttachOwnsSelf) : (flags & ~kAttachOwnsSelf);
  // A transform stored under an earlier owner could carry a stamp that happens to equal the new
  // owner's counter, so the stamp is reset.
  poseRevision = -2;
  nextSibling = owner->nodes;
  owner->nodes = this;
  return true;
}

// ---- Child instance -------------------------------------------------------------

ChildInstanceAttach::ChildInstanceAttach(ModelInstance* c, bool owns)
    : PointAttachNode(kAttachTypeChild), child(c), ownsChild(owns) {}

// Leaves the owner's list first, then deletes the child if the node owns it. The link to the
// parent is cleared before the delete, also for a node that was never attached, so the child holds
// no pointer to an owner while it is torn down.
ChildInstanceAttach::~ChildInstanceAttach() {
  if (parent) {
    const uint32_t keep = flags;
    flags &= ~kAttachOwnsSelf;  // being deleted already
    Detach();
    flags = keep;
  }
  if (ownsChild && child) {
    child->parentInstance = nullptr;
    delete child;
  }
}

// The two refusals differ in ownership. With no owner, or when already attached, the node
// survives; when a cycle or too deep a tree is found and ownsSelf is set, the node deletes itself,
// along with a child it owns. After false with ownsSelf the caller cannot assume that the node
// still exists.
bool ChildInstanceAttach::Attach(ObjectModel* owner, uint32_t hash, bool ownsSelf) {
  ModelInstance* m = AttachNode_AsModelInstance(owner);
  if (!owner || parent) return false;
  if (AttachWouldCycle(m, child)) {
    if (ownsSelf) delete this;
    return false;
  }
  if (!AttachNode::Attach(owner, hash, ownsSelf)) return false;
  if (child) child->parentInstance = AttachOwner(this);
  return true;
}

bool ChildInstanceAttach::Detach() {
  if (child && parent) child->parentInstance = nullptr;
  return AttachNode::Detach();
}

void ChildInstanceAttach::Update(float dt, bool force) { AttachChildUpdate(this, child, &pendingDt, dt, force); }

// A failed locator lookup does not stop the later steps: the root displacement is still applied to
// the old stored transform. The displacement must come before the child is placed, or it would
// show one pass late.
bool ChildInstanceAttach::UpdateFromPose(const BoneTransform* t, const SkinnedModel* s, bool worldSpace) {
  const bool ok = AttachNode_UpdateFromPoint(this, t, s, worldSpace);
  if (applyRootDisplacement) AttachNode_ApplyRootDisplacement(this, child);
  AttachChildPlace(this, child);
  return ok;
}

void ChildInstanceAttach::SetWorldTransform(const Vec3& p, const Matrix3& r, uint32_t f) {
  AttachChildSetWorld(child, p, r, f);
}

void ChildInstanceAttach::SetHidden(bool hidden) {
  AttachNode::SetHidden(hidden);
  if (child)
    for (AttachNode* n = child->nodes; n; n = n->nextSibling) n->SetHidden(hidden);
}

// Moves the game object that owns the child to the locator's bone, then does the same for the
// child's nodes, so parents are handled before what hangs on them. A slot outside 0 to 2 falls
// back to the primary skeleton.
void ChildInstanceAttach::SyncOwnerTransform() {
  ModelInstance* owner = AttachOwner(this);
  const int32_t slot = skeletonSlot >= 0 && skeletonSlot < 3 ? skeletonSlot : 0;
  const Skeleton* s = owner ? owner->skeletons[slot] : nullptr;
  Vec3 p;
  Matrix3 r;
  if (child && child->ownerGuid != kEntityGuidNone && s && s->locators && pointIndex >= 0 &&
      pointIndex < s->locatorCount &&
      ModelInstance_GetCachedBoneTransform(&owner->boneCache, s->locators[pointIndex].key, &p, &r, owner, true))
    if (GameObject* o = GameObject_FindByGuid(child->ownerGuid)) o->SetTransform(p, r);
  if (child)
    for (AttachNode* n = child->nodes; n; n = n->nextSibling) n->SyncOwnerTransform();
}

bool ChildInstanceAttach::RayTest(const Vec3& p, const Matrix3& r, const RayQuery& q, RayHit* hit) {
  return child && ModelInstance_RayTest(child, p, r, q, hit);
}

bool ChildInstanceAttach::GetBoundingSphere(Vec3* c, float* r) { return AttachChildSphere(child, c, r); }

void ChildInstanceAttach::VisitForRender(RenderVisitor* v, int32_t pass, uint32_t f) {
  if (v && child) v->Visit(child, pass, f);
}

void ChildInstanceAttach::SetRenderValue(float value, uint32_t f) { AttachChildRenderValue(child, value, f); }

void ChildInstanceAttach::SetTint(float r, float g, float b, bool recursive) {
  if (child) ModelInstance_SetTintColour(child, r, g, b, recursive);
}

void ChildInstanceAttach::SetChildModel(uint32_t hash) {
  if (child) ModelInstance_SetModel(child, hash, 0);
}

void ChildInstanceAttach::ReleaseContent() { AttachChildRelease(this, &child); }

ObjectModel* ChildInstanceAttach::ChildMesh() { return child; }

// The copied child is owned by the new node, even if the source only borrowed its child. The ray
// bit is set after the flags were copied, because the copy leaves it out, and parentInstance is
// set by hand because Attach is not used here.
AttachNode* ChildInstanceAttach::Clone(ObjectModel* newOwner) {
  ModelInstance* copy = child ? ModelInstance_CopyConstruct(child) : nullptr;
  auto* n = new ChildInstanceAttach(copy, true);
  AttachNode_CopyConstruct(n, this);
  n->flags |= kAttachRayTest;
  n->applyRootDisplacement = applyRootDisplacement;
  AttachCloneRest(n, this, newOwner);
  if (copy) copy->parentInstance = AttachNode_AsModelInstance(newOwner);
  return n;
}

// ---- Relative child instance ---------------------------------------------------------

RelativeChildAttach::RelativeChildAttach(ModelInstance* c, bool owns, const Vec3& worldPoint, int32_t childBone)
    : ChildInstanceAttach(c, owns), relativeOffset(worldPoint), relativeWord(uint32_t(childBone) & 0xFFFFu) {
  kind = kAttachTypeRelativeChild;
}

void RelativeChildAttach::Update(float dt, bool force) {
  const int32_t bone = int32_t(relativeWord & 0xFFFFu);
  Vec3 p;
  Matrix3 r;
  // Captured once, before the child advances, so the point is measured against the pose it was
  // given for. With an unrotated bone at (1, 0, 0) and the point (1, 2, 0) the offset becomes (0,
  // 2, 0). If the bone is not available the bit stays clear and the next call tries again.
  if (!(relativeWord & kRelativeOffsetCaptured) && child &&
      ModelInstance_GetBoneTransformByIndex(child, bone, &p, &r, true)) {
    relativeOffset = Matrix3_MulVec3(Matrix3_Transpose(r), Vec3_Sub(relativeOffset, p));
    relativeWord |= kRelativeOffsetCaptured;
  }
  ChildInstanceAttach::Update(dt, force);
  ModelInstance* owner = AttachOwner(this);
  if (!(relativeWord & kRelativeRotationCaptured) && child && owner) {
    Quat_Mul(child->orientation, &relativeRotation, Quat_Conjugate(owner->orientation));
    relativeWord |= kRelativeRotationCaptured;
  }
}

bool RelativeChildAttach::UpdateFromPose(const BoneTransform* t, const SkinnedModel* s, bool worldSpace) {
  const uint32_t both = kRelativeOffsetCaptured | kRelativeRotationCaptured;
  const PoseBuffer* childPose = child ? ModelInstance_Pose(child) : nullptr;
  const bool w = worldSpace || (childPose && (childPose->header & kPoseWorldSpace));
  Vec3 p;
  Matrix3 r;
  ModelInstance* owner = AttachOwner(this);
  // Until both captures are done, or when the bone cannot be read, the node acts as a plain
  // locator attachment. Only that path applies the local offset and the root displacement.
  if ((relativeWord & both) != both || !child || !owner ||
      !ModelInstance_GetBoneTransformByIndex(child, int32_t(relativeWord & 0xFFFFu), &p, &r, w))
    return ChildInstanceAttach::UpdateFromPose(t, s, worldSpace);
  const Vec3 v = Matrix3_MulVec3(r, relativeOffset);
  const int32_t slot = skeletonSlot >= 0 && skeletonSlot < 3 ? skeletonSlot : 0;
  const Skeleton* sk = owner->skeletons[slot];
  const bool hasPoint = sk && sk->locators && pointIndex >= 0 && pointIndex < sk->locatorCount;
  Vec3 pos;
  Quat rot;
  if (w) {
    // The owner's position stands in when the locator is missing.
    Vec3 a = owner->position;
    if (hasPoint)
      ModelInstance_GetCachedBoneTransform(&owner->boneCache, sk->locators[pointIndex].key, &a, nullptr, owner, true);
    pos = Vec3_Sub(Vec3_Scale(a, 2.0f), Vec3_Add(p, v));
    Matrix3_ToQuat(&rot, r);
  } else {
    Vec3 q;
    Quat_RotateVec3(relativeRotation, &q, Vec3_Add(p, v));
    // Here p + v is the captured point in the child's frame and q is that point turned.
    // Subtracting q from the locator puts the point on it: with q = (0, 1, 0) and the locator at
    // (2, 3, 0) the child goes to (2, 2, 0). If the locator is missing, -q puts the point on the
    // owner's origin.
    pos = Vec3_Scale(q, -1.0f);
    Vec3 a;
    if (hasPoint &&
        ModelInstance_GetCachedBoneTransform(&owner->boneCache, sk->locators[pointIndex].key, &a, nullptr, owner, false))
      pos = Vec3_Sub(a, q);
    rot = relativeRotation;
  }
  AttachStore(this, pos, rot, w);
  AttachChildPlace(this, child);
  return true;
}

AttachNode* RelativeChildAttach::Clone(ObjectModel* newOwner) {
  ModelInstance* copy = child ? ModelInstance_CopyConstruct(child) : nullptr;
  auto* n = new RelativeChildAttach(copy, true, relativeOffset, int32_t(relativeWord & 0xFFFFu));
  AttachNode_CopyConstruct(n, this);
  n->flags |= kAttachRayTest;
  n->applyRootDisplacement = applyRootDisplacement;
  n->relativeRotation = relativeRotation;
  // Copies the capture bits along with the bone. An offset that is already bone-relative is then
  // not converted a second time, while a world point not yet captured is resolved later against
  // the copied child.
  n->relativeWord = relativeWord;
  AttachCloneRest(n, this, newOwner);
  if (copy) copy->parentInstance = AttachNode_AsModelInstance(newOwner);
  return n;
}

// ---- Offset child instance ---------------------------------------------------------

OffsetChildAttach::OffsetChildAttach(ModelInstance* c, bool owns)
    : OffsetAttachNode(kAttachTypeOffsetChild), child(c), ownsChild(owns) {}

OffsetChildAttach::~OffsetChildAttach() {
  if (parent) {
    const uint32_t keep = flags;
    flags &= ~kAttachOwnsSelf;
    Detach();
    flags = keep;
  }
  if (ownsChild && child) {
    child->parentInstance = nullptr;
    delete child;
  }
}

// Follows the same ownership rule as ChildInstanceAttach::Attach: a refusal over a cycle or the
// depth limit deletes a node that owns itself, the other refusals leave it alive.
bool OffsetChildAttach::AttachAtOffset(ObjectModel* owner, const Vec3& off, const Quat& offRot, int32_t anchorBone,
                                       bool ownsSelf) {
  ModelInstance* m = AttachNode_AsModelInstance(owner);
  if (!owner || parent) return false;
  if (AttachWouldCycle(m, child)) {
    if (ownsSelf) delete this;
    return false;
  }
  if (!OffsetAttachNode::AttachAtOffset(owner, off, offRot, anchorBone, ownsSelf)) return false;
  if (child) child->parentInstance = m;
  return true;
}

bool OffsetChildAttach::Detach() {
  if (child && parent) child->parentInstance = nullptr;
  return AttachNode::Detach();
}

void OffsetChildAttach::Update(float dt, bool force) { AttachChildUpdate(this, child, &pendingDt, dt, force); }

bool OffsetChildAttach::UpdateFromPose(const BoneTransform* t, const SkinnedModel* s, bool worldSpace) {
  const bool ok = AttachNode_UpdateFromAnchor(this, t, s, worldSpace);
  // Unlike the locator kind, this one applies root displacement without a switch, and does so even
  // when the anchor bone could not be used.
  AttachNode_ApplyRootDisplacement(this, child);
  AttachChildPlace(this, child);
  return ok;
}

void OffsetChildAttach::SetWorldTransform(const Vec3& p, const Matrix3& r, uint32_t f) {
  AttachChildSetWorld(child, p, r, f);
}

bool OffsetChildAttach::RayTest(const Vec3& p, const Matrix3& r, const RayQuery& q, RayHit* hit) {
  return child && ModelInstance_RayTest(child, p, r, q, hit);
}

bool OffsetChildAttach::GetBoundingSphere(Vec3* c, float* r) { return AttachChildSphere(child, c, r); }

void OffsetChildAttach::VisitForRender(RenderVisitor* v, int32_t pass, uint32_t f) {
  if (v && child) v->Visit(child, pass, f);
}

void OffsetChildAttach::SetRenderValue(float value, uint32_t f) { AttachChildRenderValue(child, value, f); }

void OffsetChildAttach::SetTint(float r, float g, float b, bool recursive) {
  if (child) ModelInstance_SetTintColour(child, r, g, b, recursive);
}

void OffsetChildAttach::ReleaseContent() { AttachChildRelease(this, &child); }

ObjectModel* OffsetChildAttach::ChildMesh() { return child; }

AttachNode* OffsetChildAttach::Clone(ObjectModel* newOwner) {
  ModelInstance* copy = child ? ModelInstance_CopyConstruct(child) : nullptr;
  auto* n = new OffsetChildAttach(copy, true);
  AttachNode_CopyConstruct(n, this);
  AttachCloneRest(n, this, newOwner);
  if (copy) copy->parentInstance = AttachNode_AsModelInstance(newOwner);
  return n;
}

// ---- Effects ---------------------------------------------------------------------

namespace {
// The effect starts before the node has any transform. If it cannot start, the id is 0, and the
// functions that move or hide an effect skip that id.
void AttachEffectStart(AttachNode* n, uint32_t* id, uint32_t* own, uint32_t templateId, uint32_t startFlags) {
  *id = AttachStartEffect(templateId, startFlags);
  *own = kEffectOwnRemoveWhenGone | kEffectOwnStopPending;
  n->flags |= kAttachOwnsContent;
}

// Moves a live effect to the node's world transform; false once it vanished.
bool AttachEffectMove(uint32_t id, uint32_t own, const Vec3& p, const Matrix3& r) {
  RenderEffectsParticles* fx = RenderEffectsParticles_Get();
  if (!fx->FindEffect(id)) return false;
  fx->SetEffectTransform(id, p, r, own & kEffectOwnStopPending);
  return true;
}

void AttachEffectStopPending(uint32_t id, uint32_t* own) {
  if (!(*own & kEffectOwnStopPending)) return;
  *own &= ~kEffectOwnStopPending;
  RenderEffectsParticles_Get()->QueueStop(id);
}
}  // namespace

EffectAttach::EffectAttach(uint32_t templateId, uint32_t startFlags) : PointAttachNode(kAttachTypeEffect) {
  AttachEffectStart(this, &effectId, &ownFlags, templateId, startFlags);
}

EffectAttach::~EffectAttach() {
  if (flags & kAttachOwnsContent) RenderEffectsParticles_Get()->QueueRemove(&effectId);
}

void EffectAttach::Update(float, bool force) {
  const uint32_t frame = FrameClock_Get().frameCounter;
  if (!force && lastUpdateFrame == int32_t(frame)) return;
  lastUpdateFrame = int32_t(frame);
  ModelInstance* owner = AttachOwner(this);
  // Waits until the node has a current transform, so the pending stop is not sent for an effect
  // that has not been placed yet. The frame is already stamped, so the next unforced attempt comes
  // in a later frame.
  if (!owner || !AttachCurrent(this, owner)) return;
  AttachEffectStopPending(effectId, &ownFlags);
}

bool EffectAttach::UpdateFromPose(const BoneTransform* t, const SkinnedModel* s, bool worldSpace) {
  if (!AttachNode_UpdateFromPoint(this, t, s, worldSpace)) return false;
  Vec3 p;
  Matrix3 r;
  // Returns false once the effect no longer exists, although the node itself was updated.
  if (effectId && AttachNode_GetWorldTransform(this, &p, &r)) return AttachEffectMove(effectId, ownFlags, p, r);
  return true;
}

void EffectAttach::SetWorldTransform(const Vec3& p, const Matrix3& r, uint32_t) {
  if (effectId) RenderEffectsParticles_Get()->SetEffectTransform(effectId, p, r, ownFlags & kEffectOwnStopPending);
}

void EffectAttach::SetHidden(bool hidden) {
  AttachNode::SetHidden(hidden);
  if (effectId) RenderEffectsParticles_Get()->QueueSetHidden(effectId, hidden);
}

bool EffectAttach::IsFinished() {
  return (ownFlags & kEffectOwnRemoveWhenGone) && !RenderEffectsParticles_Get()->FindEffect(effectId);
}

// Template 0 starts nothing; the copy refers to the same running effect by its id. The pending
// stop bit is dropped, so the copy does not queue a stop of its own.
AttachNode* EffectAttach::Clone(ObjectModel* newOwner) {
  auto* n = new EffectAttach(0, 0);
  AttachNode_CopyConstruct(n, this);
  n->effectId = effectId;
  n->ownFlags = (ownFlags & ~kEffectOwnStopPending) | kEffectOwnRemoveWhenGone;
  AttachCloneRest(n, this, newOwner);
  return n;
}

OffsetEffectAttach::OffsetEffectAttach(uint32_t templateId, uint32_t startFlags)
    : OffsetAttachNode(kAttachTypeOffsetEffect) {
  AttachEffectStart(this, &effectId, &ownFlags, templateId, startFlags);
}

OffsetEffectAttach::~OffsetEffectAttach() {
  if (flags & kAttachOwnsContent) RenderEffectsParticles_Get()->QueueRemove(&effectId);
}

void OffsetEffectAttach::Update(float, bool force) {
  const uint32_t frame = FrameClock_Get().frameCounter;
  if (!force && lastUpdateFrame == int32_t(frame)) return;
  lastUpdateFrame = int32_t(frame);
  // GetWorldTransform leaves these values alone when it fails, so the effect is then moved to the
  // origin with no rotation.
  Vec3 p{0, 0, 0};
  Matrix3 r = Matrix3_Identity();
  AttachNode_GetWorldTransform(this, &p, &r);
  // This kind moves its effect in the update and forgets the id once the effect is gone, so later
  // calls that test the id do nothing.
  if (effectId && !AttachEffectMove(effectId, ownFlags, p, r)) effectId = 0;
  AttachEffectStopPending(effectId, &ownFlags);
}

void OffsetEffectAttach::SetWorldTransform(const Vec3& p, const Matrix3& r, uint32_t) {
  if (effectId) RenderEffectsParticles_Get()->SetEffectTransform(effectId, p, r, ownFlags & kEffectOwnStopPending);
}

void OffsetEffectAttach::SetHidden(bool hidden) {
  AttachNode::SetHidden(hidden);
  if (effectId) RenderEffectsParticles_Get()->QueueSetHidden(effectId, hidden);
}

bool OffsetEffectAttach::IsFinished() {
  return (ownFlags & kEffectOwnRemoveWhenGone) && !RenderEffectsParticles_Get()->FindEffect(effectId);
}

AttachNode* OffsetEffectAttach::Clone(ObjectModel* newOwner) {
  auto* n = new OffsetEffectAttach(0, 0);
  AttachNode_CopyConstruct(n, this);
  n->effectId = effectId;
  n->ownFlags = (ownFlags & ~kEffectOwnStopPending) | kEffectOwnRemoveWhenGone;
  AttachCloneRest(n, this, newOwner);
  return n;
}

// ---- Visibility record ----------------------------------------------------------------

VisRecordAttach::VisRecordAttach(int32_t id) : PointAttachNode(kAttachTypeVisRecord), recordId(id) {}

namespace {
void AttachVisWrite(int32_t id, const Vec3& p, const Matrix3& r) {
  // The record is looked up by id on each write instead of keeping a pointer, so one that no
  // longer exists is skipped. Its direction is the third column of the matrix, the node's local z
  // axis in the world.
  if (VisRecord* rec = VisRecordPool_GetById(nullptr, id)) {
    rec->position = p;
    rec->direction = Matrix3_Column(r, 2);
  }
}
}  // namespace

bool VisRecordAttach::UpdateFromPose(const BoneTransform* t, const SkinnedModel* s, bool worldSpace) {
  if (!AttachNode_UpdateFromPoint(this, t, s, worldSpace)) return false;
  Vec3 p;
  Matrix3 r;
  if (AttachNode_GetWorldTransform(this, &p, &r)) AttachVisWrite(recordId, p, r);
  return true;
}

void VisRecordAttach::SetWorldTransform(const Vec3& p, const Matrix3& r, uint32_t) { AttachVisWrite(recordId, p, r); }

void VisRecordAttach::ReleaseContent() {
  if (flags & kAttachOwnsContent) SceneService_Get()->VisibilityRemoveObject(&recordId);
}

// The visibility record is duplicated, not shared, so the copy must own it. The flag is set after
// AttachNode_CopyConstruct, which would overwrite it.
AttachNode* VisRecordAttach::Clone(ObjectModel* newOwner) {
  auto* n = new VisRecordAttach(SceneService_Get()->VisRecordClone(recordId));
  AttachNode_CopyConstruct(n, this);
  n->flags |= kAttachOwnsContent;
  AttachCloneRest(n, this, newOwner);
  return n;
}

// ---- Instance-level operations -------------------------------------------------------

bool ModelInstance_AttachAtBone(ModelInstance* m, ModelInstance* child, const Vec3& modelPosition,
                                const Quat& modelRotation, int32_t bone) {
  if (!m || !child) return false;
  Vec3 p;
  Quat q;
  // Converts the placement from the model's frame into the bone's, which is what UpdateFromAnchor
  // later composes with the bone.
  if (!ModelInstance_TransformByBone(m, modelPosition, modelRotation, bone, &p, &q)) return false;
  auto* n = new OffsetChildAttach(child, false);
  n->attachId = 0;
  // The node owns itself but not the child. If the attach is refused for a cycle or the depth
  // limit, the node is already deleted and the child lives on, so n must not be used after this
  // call.
  return n->AttachAtOffset(m, p, q, bone, true);
}

namespace {
// Clears the node's child pointer so that neither detaching nor deleting the node touches the
// child. The relative kind derives from ChildInstanceAttach, so one cast serves both.
void AttachForgetChild(AttachNode* n) {
  const uint32_t k = n->GetTypeId();
  if (k == kAttachTypeChild || k == kAttachTypeRelativeChild)
    static_cast<ChildInstanceAttach*>(n)->child = nullptr;
  else if (k == kAttachTypeOffsetChild)
    static_cast<OffsetChildAttach*>(n)->child = nullptr;
}

bool AttachDetachDepth(ModelInstance* m, ModelInstance* child, int32_t depth, bool forget) {
  for (AttachNode* n = m->nodes; n; n = n->nextSibling) {
    ModelInstance* c = AttachNode_AsModelInstance(n->ChildMesh());
    if (!c) continue;
    if (c == child) {
      // Forgetting must come before Detach, because detaching can delete the node, and a node that
      // owns its child would delete the child too.
      if (forget) {
        child->parentInstance = nullptr;
        AttachForgetChild(n);
      }
      n->Detach();
      // The search ends at the first match. It could not go on anyway, since Detach unlinks the
      // node and may free it, so its nextSibling must not be read.
      return true;
    }
    if (c != m && depth < kModelAttachMaxDepth && AttachDetachDepth(c, child, depth + 1, forget)) return true;
  }
  return false;
}

// Searches depth first: a node is tested before the nodes below its child, and those before its
// next sibling. With duplicate ids the first one in that order is returned; nodes made by
// ModelInstance_AttachAtBone all have id 0.
AttachNode* AttachFindDepth(AttachNode* chain, int32_t id, int32_t depth) {
  for (AttachNode* n = chain; n; n = n->nextSibling) {
    if (n->attachId == id) return n;
    ModelInstance* c = AttachNode_AsModelInstance(n->ChildMesh());
    if (c && depth < kModelAttachMaxDepth)
      if (AttachNode* found = AttachFindDepth(c->nodes, id, depth + 1)) return found;
  }
  return nullptr;
}
}  // namespace

bool ModelInstance_DetachInstance(ModelInstance* m, ModelInstance* child) {
  return m && child && AttachDetachDepth(m, child, 0, false);
}

// Serves a child that must outlive its node or is already being destroyed: the node is removed
// without using or deleting the child, whoever owns it.
bool ModelInstance_ForgetInstance(ModelInstance* m, ModelInstance* child) {
  return m && child && AttachDetachDepth(m, child, 0, true);
}

AttachNode* ModelInstance_FindAttachment(ModelInstance* m, int32_t id) {
  return m ? AttachFindDepth(m->nodes, id, 0) : nullptr;
}

AttachNode* AttachNodeList_FindById(AttachNode* chain, int32_t id) { return AttachFindDepth(chain, id, 0); }
