/*
 * Passes poses, drawing, searches and visibility on to one child built from the referenced
 * definition. Poses go through InstanceBlock_ResolvePose, which starts from the container's pose,
 * an attach point or the group's driving body and adds the definition's offset. ApplyStates can
 * build the child and Attach can release it, so the methods here allow for a null child. The masks
 * are copies of the child's and are refreshed after each of these steps.
 */
#include <new>

#include "entity/containers/blocks/body_block.h"
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/definitions/definition_table.h"
#include "entity/containers/definitions/definition_types.h"
#include "animation/model/model_instance.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"

namespace {

// Bits of the definition's instanceFlags. The centre bit is read only together with
// kInstanceOnDriver, and the rotation-only bit only together with kInstanceOffset.
constexpr uint32_t kInstanceOffset = 0x1;
constexpr uint32_t kInstanceOnDriver = 0x2;
constexpr uint32_t kInstanceDriverCentre = 0x4;
constexpr uint32_t kInstanceOffsetRotationOnly = 0x8;

void ResetMasks(InstanceBlock* b) {
  b->categoryMask = 2;
  b->typeMask = 0x10;
  b->maskUse = 3;
}

// Adds the instance's own bits to the child's masks. The result is a copy, so call this again
// whenever the child is built, released or takes new states.
void Masks(InstanceBlock* b) {
  if (!b->child) {
    ResetMasks(b);
    return;
  }
  b->categoryMask = b->child->categoryMask | 2;
  b->typeMask = b->child->typeMask | 0x10;
  b->maskUse = b->child->maskUse | 3;
}

bool PlacedByAttachment(const InstanceBlock* b) {
  // An instance on the driver counts as placed without an attachBlock, because its pose is looked
  // up through the parent group each time.
  return b->attachBlock != nullptr || (b->Definition()->instanceFlags & kInstanceOnDriver);
}

// The offset composed with a base pose: P + R * offset, R * offset rotation
// (the offset rotation alone with flag bit 3).
void ComposeOffset(const InstanceDefinition* d, const Vec3& p, const Matrix3& r, Vec3* outP, Matrix3* outR) {
  // The offset is turned into the base frame first: with a base at (10, 0, 0) rotated half a turn
  // about z, an offset of (1, 0, 0) lands at (9, 0, 0).
  const Vec3 offset = Matrix3_MulVec3(r, Vec3{d->position[0], d->position[1], d->position[2]});
  *outP = Vec3{p.x + offset.x, p.y + offset.y, p.z + offset.z};
  Matrix3 local;
  Quat_ToMatrix3(Quat{d->rotation[0], d->rotation[1], d->rotation[2], d->rotation[3]}, &local);
  if (d->instanceFlags & kInstanceOffsetRotationOnly) {
    *outR = local;
  } else {
    // The result is the middle argument: outR = r * local.
    Matrix3_Mul(r, outR, local);
  }
}

void DropAttachment(InstanceBlock* b) {
  // The model attachment is made by a body's attach point; without one
  // there is nothing to undo but the link.
  b->attachment = nullptr;
  // Once this is null, Draw no longer skips the instance and PlacedByAttachment depends on the
  // definition's flag alone.
  b->attachBlock = nullptr;
  b->attachPoint = -1;
  b->attachSlot = 0;
}

}  // namespace

InstanceBlock::InstanceBlock(BlockDefinition* d, BlockOwner* owner, ContainerBlock* buildParent)
    : ContainerBlock(d, owner), depth(Block_DepthUnder(buildParent)) {}

InstanceBlock::~InstanceBlock() = default;

const InstanceDefinition* InstanceBlock::Definition() const {
  return static_cast<const InstanceDefinition*>(definition);
}

ContainerBlock* InstanceBlock_Create(BlockDefinition* d, BlockOwner* owner, ContainerBlock* parent) {
  auto* b = new (std::nothrow) InstanceBlock(d, owner, parent);
  // Runs after the constructor has set depth, since the child gets this instance as its build
  // parent and the level count goes on from there. If no child can be built, the instance is still
  // returned, with a null child.
  if (b) InstanceBlock_CreateChild(b);
  return b;
}

void InstanceBlock_CreateChild(InstanceBlock* b) {
  b->child = BlockDefinitionTable_Instantiate(b->Definition()->referencedId, b->blockOwner, b);
  Masks(b);
}

void InstanceBlock_ReleaseChild(InstanceBlock* b) {
  if (!b->child) return;
  // A child released before Attach gave it a path, as when the parent refuses the attach point,
  // takes the path Attach would have set.
  if (b->child->path == kBlockPathNone) b->child->path = b->path;
  BlockDefinitionTable_ReleaseInstance(b->child);
  b->child = nullptr;
}

void InstanceBlock::Destroy(uint32_t free) {
  DropAttachment(this);
  InstanceBlock_ReleaseChild(this);
  ResetMasks(this);
  ContainerBlock::Destroy(free);
}

// Returns true when the tree below changed: the child was built in this call, or the child itself
// reports a change. The attachment is dropped in either case.
bool InstanceBlock::ApplyStates(const StateVector* states) {
  DropAttachment(this);
  bool changed = false;
  if (!child) {
    // A child that could not be built, or that Attach released, is tried again on each call,
    // unless the instance is removed or refers to id 0.
    if (!(flags & kBlockRemoved) && Definition()->referencedId != 0) {
      InstanceBlock_CreateChild(this);
      changed = child != nullptr;
    }
    // The result is not needed here, as building the child has already set changed.
    if (child) child->ApplyStates(states);
  } else {
    changed = child->ApplyStates(states);
  }
  Masks(this);
  if (!changed) return false;
  OnStructureChanged();
  return true;
}

// Attach key 0 asks for no point, and then only an instance on the driver is marked carried. With
// a key, the parent must accept the instance at a point or the child is released; without a parent
// the key is passed over and the child stays.
void InstanceBlock::Attach(ContainerBlock* p, EntityGuid guid) {
  parent = p;
  objectGuid = guid;
  // Cleared first because they are taken afresh from the child below; a second attach would
  // otherwise keep bits of the earlier one.
  flags &= ~(kBodyDrivesGroup | kBodyOwnsPose);
  const InstanceDefinition* d = Definition();
  bool onPoint = false;
  if (child) {
    if (d->attachKey == 0) {
      if (d->instanceFlags & kInstanceOnDriver) {
        flags |= kBlockCarried;
        child->Carry();
      }
    } else if (p) {
      if (p->TryAttachBlock(this)) {
        flags |= kBlockCarried;
        child->Carry();
        onPoint = true;
      } else {
        InstanceBlock_ReleaseChild(this);
      }
    }
  }
  if (child) {
    child->path = path;
    child->Attach(p, guid);
    const bool placed = onPoint || (d->instanceFlags & kInstanceOnDriver);
    // Read after the child's Attach. The driving bits rise only from a child that follows the
    // container's pose: one held at a point or on the driver is itself placed by another body. A
    // group child keeps its bits to itself.
    if (!placed && child->TypeId() != kBlockType_Group) flags |= child->flags & (kBodyDrivesGroup | kBodyOwnsPose);
  }
  Masks(this);
  flags |= kBlockAttached;
}

// Uses the attach point of attachBlock's model or, on the driver, the parent group's body child,
// with the group's stored driver pose as the fallback. The outputs count only when this returns
// true.
bool InstanceBlock_GetAttachPose(InstanceBlock* b, Vec3* position, Matrix3* rotation) {
  const uint32_t f = b->Definition()->instanceFlags;
  if (!(f & kInstanceOnDriver)) {
    ModelInstance* model = b->attachBlock ? b->attachBlock->GetModel() : nullptr;
    return model && ModelInstance_GetPointTransform(model, b->attachPoint, b->attachSlot, position, rotation, true);
  }
  if (!b->parent || b->parent->TypeId() != kBlockType_Group) return false;
  auto* g = static_cast<GroupBlock*>(b->parent);
  // The bound test also covers kGroupNoChild: in a group of 3 children, 255 is not below the count
  // and the lookup gives null.
  ContainerBlock* c = g->bodyChild < g->children.count ? g->children.data[g->bodyChild] : nullptr;
  ContainerBlock* leaf = c ? c->AsLeaf() : nullptr;
  if (leaf && leaf->TypeId() == kBlockType_Body) {
    return BodyBlock_GetPose(static_cast<BodyBlock*>(leaf), (f & kInstanceDriverCentre) != 0, position, rotation);
  }
  if (!(g->flags & kGroupDriverPoseValid)) return false;
  // Marks that the stored pose was used; a pose read from a live body block above leaves the bit
  // alone.
  g->flags |= kGroupDriverPoseTaken;
  *position = (f & kInstanceDriverCentre) ? g->driver.centre : g->driver.position;
  Quat_ToMatrix3(g->driver.quaternion, rotation);
  return true;
}

// False only when the instance is placed by attachment and that pose can't be had. The outputs
// then hold the incoming pose without the offset, so the setters below can ignore the result.
bool InstanceBlock_ResolvePose(InstanceBlock* b, const Vec3& p, const Matrix3& r, Vec3* outP, Matrix3* outR) {
  const InstanceDefinition* d = b->Definition();
  if (PlacedByAttachment(b)) {
    Vec3 ap;
    Matrix3 ar;
    if (!InstanceBlock_GetAttachPose(b, &ap, &ar)) {
      *outP = p;
      *outR = r;
      return false;
    }
    if (d->instanceFlags & kInstanceOffset) {
      ComposeOffset(d, ap, ar, outP, outR);
    } else {
      *outP = ap;
      *outR = ar;
    }
    return true;
  }
  if (d->instanceFlags & kInstanceOffset) {
    ComposeOffset(d, p, r, outP, outR);
    return true;
  }
  *outP = p;
  *outR = r;
  return true;
}

void InstanceBlock::SetTransform(const Vec3& p, const Matrix3& r) {
  Vec3 rp;
  Matrix3 rr;
  InstanceBlock_ResolvePose(this, p, r, &rp, &rr);
  if (child) child->SetTransform(rp, rr);
  // The base gets the container's pose, not the resolved one; passing a stored resolved pose in
  // again would add the offset twice.
  ContainerBlock::SetTransform(p, r);
  flags |= 0x10000;
}

void InstanceBlock::MoveTo(const Vec3& p, const Matrix3& r) {
  Vec3 rp;
  Matrix3 rr;
  InstanceBlock_ResolvePose(this, p, r, &rp, &rr);
  if (child) child->MoveTo(rp, rr);
  // Resolves the pose once more, hands it to the child as a transform after its move, and lets the
  // base notify.
  SetTransformNotify(p, r, true);
}

void InstanceBlock::SetTransformNotify(const Vec3& p, const Matrix3& r, bool notify) {
  Vec3 rp;
  Matrix3 rr;
  InstanceBlock_ResolvePose(this, p, r, &rp, &rr);
  // The child is told not to notify; the request goes to the base call alone.
  if (child) child->SetTransformNotify(rp, rr, false);
  ContainerBlock::SetTransformNotify(p, r, notify);
  flags |= 0x10000;
}

void InstanceBlock::Draw(uint32_t drawFlags, const BlockFilter* filter) {
  if (attachBlock || !child) return;
  Aabb box;
  if (!GetBounds(&box) || !Camera_IsBoxInFrustum(box)) return;
  const uint32_t frame = FrameClock_Get().frameCounter;
  touchFrame = frame;
  // Both stamps are made once the box is in view, even if the filter then rejects the child.
  if (parent) parent->touchFrame = frame;
  if (child->Passes(filter)) child->Draw(drawFlags, filter);
}

void InstanceBlock::Submit(bool excludeModelList, bool excludeRenderList) {
  if (child && (!(child->maskUse & 1) || (child->categoryMask & 2))) child->Submit(excludeModelList, excludeRenderList);
}

void InstanceBlock::ForEachModel(void (*callback)(ModelInstance*, void*), void* argument, bool checkWindow) {
  if (child) child->ForEachModel(callback, argument, checkWindow);
}

bool InstanceBlock::GetBoundingSphere(float* radius, Vec3* centre) {
  return child && child->GetBoundingSphere(radius, centre);
}
bool InstanceBlock::GetBounds(Aabb* out) { return child && child->GetBounds(out); }

bool InstanceBlock::TryAttachBlock(ContainerBlock* other) {
  // Attach hands the instance itself to its parent, so the request may come back here and must not
  // be answered by its own child. An instance with any flag set, such as an offset, refuses as
  // well.
  if (other == this || !child || Definition()->instanceFlags != 0) return false;
  return child->TryAttachBlock(other);
}

ContainerBlock* InstanceBlock::FindAttachPoint(uint32_t key, bool* found) {
  return child ? child->FindAttachPoint(key, found) : nullptr;
}

void InstanceBlock::Carry() {
  flags |= kBlockCarried;
  if (child) child->Carry();
}

ContainerBlock* InstanceBlock::FindById(uint32_t definitionId) {
  // The instance answers for its own id first. FindByPath goes straight to the child, which shares
  // the instance's path after Attach.
  if (DefinitionId() == definitionId) return this;
  return child ? child->FindById(definitionId) : nullptr;
}

ContainerBlock* InstanceBlock::FindByBodyHandle(int32_t handleId) {
  return child ? child->FindByBodyHandle(handleId) : nullptr;
}

void InstanceBlock::Walk(BlockVisitor* visitor, const BlockFilter* filter) {
  visitor->Visit(this);
  // The stop flag is read after Visit, because the visitor may set it on this very block.
  if (child && !visitor->stop && child->Passes(filter)) child->Walk(visitor, filter);
}

void InstanceBlock::WalkAll(BlockVisitor* visitor, const BlockFilter* filter) {
  visitor->Visit(this);
  if (child && !visitor->stop && child->Passes(filter)) child->WalkAll(visitor, filter);
}

void InstanceBlock::OnHidden() {
  // The flag test keeps a child that is already hidden from getting a second OnHidden; the flag is
  // set before the call, so the child sees its new state.
  if (child && !(child->flags & kBlockHidden)) {
    child->flags |= kBlockHidden;
    child->OnHidden();
  }
}

void InstanceBlock::OnShown() {
  ContainerBlock::OnShown();
  if (child && (child->flags & kBlockHidden)) {
    child->flags &= ~kBlockHidden;
    child->OnShown();
  }
}
