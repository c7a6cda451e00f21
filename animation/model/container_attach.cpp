/*
 * Keeps a container assembled from block ids built, placed, drawn and ray-testable while it hangs
 * on a model, and places a single block object in a similar way. Both container node classes hold
 * a ContainerLink and forward to the same link functions, which take the node as a parameter so
 * that they can keep its ray-test bit in step. Changes to the id list, hiding or detaching end in
 * either ContainerLink_Rebuild or ContainerDestroyRuntime. Poses travel from the node's world
 * transform through ContainerPlace to ContainerLink_SetTransform, which drops tiny movements.
 * Teardown has a fixed order: registry entries, runtime, definition, because the registry walk
 * goes through the definition.
 */
#include "animation/model/container_attach.h"

#include "animation/model/model_instance.h"
#include "foundation/math/matrix3.h"
#include "physics/geometry/ray_query.h"
#include "physics/geometry/ray_read_only.h"

namespace {
// Enters (or removes) the definition's physical blocks in states 2 and 3
// in the container system's registry, counting them on the link.
class ContainerBlockRegistrar : public ContainerBlockVisitor {
 public:
  ContainerBlockRegistrar(uint32_t definitionId, uint32_t* registered, bool add)
      : definitionId(definitionId), registered(registered), add(add) {}
  void Visit(ContainerBlock* block) override {
    ContainerService* c = ContainerService_Get();
    if (c->BlockKind(block) != kContainerBlockPhysical) return;
    const uint32_t state = c->BlockState(block);
    if (state != 2 && state != 3) return;
    if (add) {
      // An insert that reports failure is not counted, so the link's count covers the entries this
      // visitor really added.
      if (c->RegistryInsert(definitionId, c->BlockId(block), block)) ++*registered;
    } else {
      c->RegistryErase(definitionId, c->BlockId(block));
      // The test for zero keeps the unsigned count from wrapping to 4294967295 when the walk meets
      // more eligible blocks than were counted on insertion.
      if (*registered) --*registered;
    }
  }
  uint32_t definitionId;
  // Points at the link's registeredBlocks, so the count outlives this short-lived visitor.
  uint32_t* registered;
  bool add;
};

// The last model a block shows.
class ContainerBlockModelFinder : public ContainerBlockVisitor {
 public:
  void Visit(ContainerBlock* block) override {
    model = ContainerService_Get()->BlockModel(block);
    found = found || model != nullptr;
  }
  ObjectModel* model = nullptr;
  bool found = false;
};

// Writes the physics-off flag on the physical blocks of a walk. BlockSetPhysicsDisabled is called
// just for blocks whose flag really changes, so a block already in the wanted state gets no second
// call.
class ContainerBlockSwitch : public ContainerBlockVisitor {
 public:
  explicit ContainerBlockSwitch(bool disabled) : disabled(disabled) {}
  void Visit(ContainerBlock* block) override {
    ContainerService* c = ContainerService_Get();
    if (c->BlockKind(block) != kContainerBlockPhysical) return;
    const uint32_t f = c->BlockFlags(block);
    const bool was = (f & kContainerBlockPhysicsOff) != 0;
    c->BlockSetFlags(block, disabled ? (f | kContainerBlockPhysicsOff) : (f & ~kContainerBlockPhysicsOff));
    if (was != disabled) c->BlockSetPhysicsDisabled(block, disabled);
  }
  bool disabled;
};

// Hands one push, unchanged, to the physical blocks of a walk and passes over the other kinds.
class ContainerBlockPusher : public ContainerBlockVisitor {
 public:
  ContainerBlockPusher(const Vec3& point, float value, const void* def) : point(point), value(value), def(def) {}
  void Visit(ContainerBlock* block) override {
    ContainerService* c = ContainerService_Get();
    if (c->BlockKind(block) == kContainerBlockPhysical) c->BlockPush(block, point, value, def);
  }
  Vec3 point;
  float value;
  const void* def;
};

// True when each entry is 0 or kContainerEmptyBlockId, and also when blockCount is 0. For example
// {0, 109935} is empty, while {0, 7} is not.
bool ContainerListEmpty(const ContainerLink* l) {
  for (uint32_t i = 0; i < l->blockCount; ++i)
    if (l->blockIds[i] != 0 && l->blockIds[i] != kContainerEmptyBlockId) return false;
  return true;
}

// Leaves the definition in place, so a later rebuild can use it again. The node's ray-test bit is
// cleared even when there is no runtime. A null node is accepted, which ContainerLinkRelease
// relies on.
void ContainerDestroyRuntime(ContainerLink* l, AttachNode* node) {
  if (node) node->flags &= ~kAttachRayTest;
  if (!l->runtime) return;
  // The registry walk reads kind, state and id from the blocks, so it has to run before the
  // runtime is destroyed.
  ContainerLink_Unhook(l);
  ContainerService* c = ContainerService_Get();
  c->SetTeardown(true);
  c->RuntimeDestroy(l->runtime);
  c->SetTeardown(false);
  l->runtime = nullptr;
}

// Sends the node's current world transform directly, past the movement test in
// ContainerLink_SetTransform, so a freshly built runtime is placed even if the node has stood
// still. Nothing happens without a runtime or when the node has no world transform to give.
void ContainerPushWorld(ContainerLink* l, AttachNode* node) {
  Vec3 p;
  Matrix3 r;
  if (l->runtime && AttachNode_GetWorldTransform(node, &p, &r))
    ContainerService_Get()->RuntimeSetTransform(l->runtime, p, r, false);
}

// Shared by both container constructors. Ids beyond the eighth are dropped, and a null id array
// fills the entries with 0, which makes an empty list and so no runtime.
void ContainerLinkInit(ContainerLink* l, AttachNode* node, uint32_t type, uint32_t count, const uint32_t* ids,
                       EntityGuid owner) {
  l->containerType = type;
  l->blockCount = count < kContainerMaxBlockIds ? count : kContainerMaxBlockIds;
  for (uint32_t i = 0; i < l->blockCount; ++i) l->blockIds[i] = ids ? ids[i] : 0;
  // Set before the rebuild, which passes the owner on when it counts the parts.
  l->ownerGuid = owner;
  node->flags &= ~kAttachRayTest;
  ContainerLink_Rebuild(l, node);
}

// The runtime goes first, because destroying it clears the registry by walking the definition,
// which must still exist then. No node is passed: the callers are the node destructors, where the
// ray-test bit no longer matters.
void ContainerLinkRelease(ContainerLink* l) {
  ContainerDestroyRuntime(l, nullptr);
  ContainerLink_DestroyDefinition(l);
}

// The cheap rejections come before the read-only check, so a read-only cast gives up just for
// containers that could really be hit. The hit is given its owner and sub-object id after the
// definition reports a hit.
bool ContainerRayTest(ContainerLink* l, const RayQuery& q, RayHit* hit) {
  if (!hit || (l->flags & (kContainerLinkHidden | kContainerLinkDetached)) || !(l->flags & kContainerLinkCollision))
    return false;
  if (q.ignoreGuid == l->ownerGuid || !l->definition) return false;
  // The blocks' tests are the container service's, not known to write
  // nothing: a read-only cast leaves them to the main thread.
  if (RayReadOnly_Active()) return RayReadOnly_GiveUp();
  if (!ContainerService_Get()->DefinitionRayTest(l->definition, q, hit)) return false;
  hit->ownerGuid = l->ownerGuid;
  hit->subObjectId = -1;
  return true;
}

// Pass 0 draws any runtime that gets past the first two tests; later passes need
// kContainerLinkFirstKind. With that flag clear, pass 0 is drawn and pass 1 returns early.
// Requests carrying 0x2000000 also need kContainerLinkAcceptFlagged.
void ContainerRender(ContainerLink* l, RenderVisitor* v, int32_t pass, uint32_t flags) {
  if (!l->runtime || (l->flags & kContainerLinkNeverDrawn)) return;
  if (!(l->flags & kContainerLinkAcceptFlagged) && (flags & 0x2000000)) return;
  if (pass != 0 && !(l->flags & kContainerLinkFirstKind)) return;
  ContainerService_Get()->RuntimeRenderVisit(l->runtime, v, pass, flags);
}

ObjectModel* ContainerBlockModel(ContainerLink* l) {
  if (!l->runtime) return nullptr;
  ContainerBlockModelFinder finder;
  ContainerService_Get()->RuntimeVisitBlocks(l->runtime, &finder);
  return finder.model;
}

// Passes flags of 0, so the 0x2000000 filter in ContainerLink_SetTransform does not apply to pose
// updates. A node without a world transform leaves the container where it was.
void ContainerPlace(ContainerLink* l, AttachNode* node) {
  Vec3 p;
  Matrix3 r;
  if (AttachNode_GetWorldTransform(node, &p, &r)) ContainerLink_SetTransform(l, p, r, 0);
}
}  // namespace

// Brings the runtime into line with the stored type and ids: old registry entries out, unfit
// runtime destroyed, missing one created, list loaded, parts counted, new blocks registered, node
// bit updated. It does not look at the hidden or detached flags, so callers must test those first
// or they get a runtime that should not exist.
uint32_t ContainerLink_Rebuild(ContainerLink* l, AttachNode* node) {
  ContainerService* c = ContainerService_Get();
  // The old blocks leave the registry before the list is replaced; a walk made afterwards could
  // not be relied on to reach them, and their ids would stay registered.
  if (l->registeredBlocks && l->runtime && l->definition) {
    ContainerBlockRegistrar remove(c->DefinitionId(l->definition), &l->registeredBlocks, false);
    c->DefinitionCollect(l->definition, &remove);
  }
  const bool empty = ContainerListEmpty(l);
  // The type is given to a runtime when it is created, so a change of type needs a new one. A
  // change of ids alone keeps the runtime and loads the new list into it.
  if (l->runtime && (empty || c->RuntimeType(l->runtime) != l->containerType)) ContainerDestroyRuntime(l, node);
  if (!l->runtime && !empty) {
    // The definition is made on first need and then kept across runtimes. If either creation gives
    // null, the runtime stays null and the branch below clears the part flags.
    if (!l->definition) l->definition = c->DefinitionCreate();
    if (l->definition) l->runtime = c->RuntimeCreate(l->containerType, l->definition);
  }
  // Also runs with a null runtime, so the definition does not go on pointing at one just
  // destroyed.
  if (l->definition) c->DefinitionSetRuntime(l->definition, l->runtime);
  if (l->runtime) {
    c->SetTeardown(true);
    c->RuntimeSetBlockList(l->runtime, l->blockCount, l->blockIds);
    c->RuntimeBuild(l->runtime);
    c->SetTeardown(false);
    // Counted after the build, so that the flags describe the new list: firstKind lets
    // ContainerRender draw in later passes, collision lets ContainerRayTest go ahead.
    const ContainerPartCounts counts = c->RuntimeCountParts(l->runtime, 0, l->ownerGuid);
    l->flags = counts.firstKind ? (l->flags | kContainerLinkFirstKind) : (l->flags & ~kContainerLinkFirstKind);
    l->flags = counts.collision ? (l->flags | kContainerLinkCollision) : (l->flags & ~kContainerLinkCollision);
    if (l->definition) {
      ContainerBlockRegistrar add(c->DefinitionId(l->definition), &l->registeredBlocks, true);
      c->DefinitionCollect(l->definition, &add);
    }
  } else {
    l->flags &= ~(kContainerLinkFirstKind | kContainerLinkCollision);
  }
  // The node's bit mirrors kContainerLinkCollision, so it has to be written after the parts are
  // counted.
  if (node) node->flags = (l->flags & kContainerLinkCollision) ? (node->flags | kAttachRayTest)
                                                                : (node->flags & ~kAttachRayTest);
  // The rebuilt blocks have to be switched off again. The flag is cleared first because
  // ContainerLink_SetBlocksDisabled visits no blocks when the flag already equals the request; it
  // sets the flag again itself.
  if (l->flags & kContainerLinkBlocksOff) {
    l->flags &= ~kContainerLinkBlocksOff;
    ContainerLink_SetBlocksDisabled(l, true);
  }
  return l->flags;
}

// The clipped list is compared entry by entry, and an identical one costs no rebuild. Order
// counts: {5, 6} and {6, 5} are different lists.
void ContainerLink_SetIdList(ContainerLink* l, uint32_t count, const uint32_t* ids, AttachNode* node) {
  if (count > kContainerMaxBlockIds) count = kContainerMaxBlockIds;
  bool same = count == l->blockCount;
  for (uint32_t i = 0; i < count && same; ++i) same = ids[i] == l->blockIds[i];
  if (same) return;
  l->blockCount = count;
  for (uint32_t i = 0; i < count; ++i) l->blockIds[i] = ids[i];
  // While hidden or detached, the new ids are just stored; the runtime is built from them once
  // both states are cleared.
  if (l->flags & (kContainerLinkHidden | kContainerLinkDetached)) {
    ContainerDestroyRuntime(l, node);
    return;
  }
  ContainerLink_Rebuild(l, node);
  ContainerPushWorld(l, node);
}

// Hidden and detached are separate reasons to have no runtime, so clearing one is not enough while
// the other stands. With flags 0x22, showing the link leaves 0x20 and the runtime stays away.
void ContainerLink_SetHidden(ContainerLink* l, bool hidden, AttachNode* node) {
  l->flags = hidden ? (l->flags | kContainerLinkHidden) : (l->flags & ~kContainerLinkHidden);
  if (l->flags & (kContainerLinkHidden | kContainerLinkDetached))
    ContainerDestroyRuntime(l, node);
  else if (!l->runtime)
    ContainerLink_Rebuild(l, node);
}

// Follows the same rule as ContainerLink_SetHidden, then pushes the node's place even if the
// runtime already existed, since attaching may have moved the node.
void ContainerLink_SetDetached(ContainerLink* l, bool detached, AttachNode* node) {
  l->flags = detached ? (l->flags | kContainerLinkDetached) : (l->flags & ~kContainerLinkDetached);
  if (l->flags & (kContainerLinkHidden | kContainerLinkDetached)) {
    ContainerDestroyRuntime(l, node);
    return;
  }
  if (!l->runtime) ContainerLink_Rebuild(l, node);
  ContainerPushWorld(l, node);
}

// Blocks are visited when the state changes and a runtime exists. Without a runtime just the flag
// is stored, and ContainerLink_Rebuild applies it to the blocks it builds later.
void ContainerLink_SetBlocksDisabled(ContainerLink* l, bool disabled) {
  const bool current = (l->flags & kContainerLinkBlocksOff) != 0;
  if (current != disabled && l->runtime) {
    ContainerBlockSwitch sw(disabled);
    ContainerService_Get()->RuntimeVisitBlocks(l->runtime, &sw);
  }
  l->flags = disabled ? (l->flags | kContainerLinkBlocksOff) : (l->flags & ~kContainerLinkBlocksOff);
}

void ContainerLink_SetTransform(ContainerLink* l, const Vec3& p, const Matrix3& r, uint32_t flags) {
  // A call with 0x2000000 but not 0x1000000 needs kContainerLinkAcceptFlagged, and the bit is then
  // removed: 0x2000000 goes on as 0. A call with both bits, 0x3000000, skips this test and keeps
  // them.
  if ((flags & 0x2000000) && !(flags & 0x1000000)) {
    if (!(l->flags & kContainerLinkAcceptFlagged)) return;
    flags &= ~0x2000000u;
  }
  ContainerService* c = ContainerService_Get();
  // While the runtime reports that it is simulating, the node's pose must not overwrite the
  // simulated one.
  if (!l->runtime || c->RuntimeSimulating(l->runtime)) return;
  // The limit is on the squared distance, so it means 0.001 units: a step of 0.0005 gives 2.5e-7
  // and is skipped, 0.002 gives 4e-6 and is sent. The comparison is with the last transform sent
  // from here, so slow drift adds up until it passes the limit.
  if (!(Vec3_DistanceSq(p, l->lastPosition) < 1e-6f && Matrix3_NearlyEqual(r, l->lastRotation))) {
    c->RuntimeSetTransform(l->runtime, p, r, false);
    l->lastPosition = p;
    l->lastRotation = r;
  }
  // The refresh runs even when the transform was not sent again. A link marked
  // kContainerLinkNeverDrawn puts 0x2000000 back in, whatever was removed above.
  c->RuntimeRefresh(l->runtime, flags | ((l->flags & kContainerLinkNeverDrawn) ? 0x2000000u : 0u));
}

void ContainerLink_Unhook(ContainerLink* l) {
  if (!l->definition || !l->registeredBlocks) return;
  ContainerService* c = ContainerService_Get();
  ContainerBlockRegistrar remove(c->DefinitionId(l->definition), &l->registeredBlocks, false);
  c->DefinitionCollect(l->definition, &remove);
}

// Has to follow ContainerDestroyRuntime, which needs the definition to clear the registry. The
// pointer is set to null, so a second call returns at once.
void ContainerLink_DestroyDefinition(ContainerLink* l) {
  if (!l->definition) return;
  ContainerService_Get()->DefinitionDestroy(l->definition);
  l->definition = nullptr;
}

void ContainerAttach_ApplyPush(ContainerLink* l, const Vec3& point, float value, const void* pushDefinition) {
  ContainerService* c = ContainerService_Get();
  if (!c->PushesEnabled() || !l->runtime) return;
  ContainerBlockPusher pusher(point, value, pushDefinition);
  c->RuntimeVisitBlocks(l->runtime, &pusher);
}

// ---- The container on a point -----------------------------------------------------------

ContainerAttach::ContainerAttach(uint32_t type, uint32_t count, const uint32_t* ids, EntityGuid owner)
    : PointAttachNode(kAttachTypeContainer) {
  // A new link is neither hidden nor detached, so a non-empty list gets its runtime here, before
  // the node hangs on a model.
  ContainerLinkInit(&link, this, type, count, ids, owner);
  attachId = 0;
}

ContainerAttach::~ContainerAttach() { ContainerLinkRelease(&link); }

bool ContainerAttach::Attach(ObjectModel* owner, uint32_t hash, bool ownsSelf) {
  // After a failed attach a self-owning node may already have deleted itself, so no member may be
  // touched on this path.
  if (!AttachNode::Attach(owner, hash, ownsSelf)) return false;
  ContainerLink_SetDetached(&link, false, this);
  return true;
}

bool ContainerAttach::Detach() {
  // The runtime goes first, because the base detach can delete a node that owns itself.
  ContainerLink_SetDetached(&link, true, this);
  return AttachNode::Detach();
}

// Moves the node to another point through the base class calls, so the link is not marked detached
// and its runtime is kept instead of being rebuilt.
bool ContainerAttach::Reattach(ObjectModel* owner, uint32_t hash, bool ownsSelf) {
  if (parent) {
    const uint32_t keep = flags & kAttachOwnsSelf;
    // With the self-owning bit set, the base detach could delete the node in the middle of the
    // move. The bit is masked for that call and put back afterwards.
    flags &= ~kAttachOwnsSelf;
    AttachNode::Detach();
    flags |= keep;
  }
  return AttachNode::Attach(owner, hash, ownsSelf);
}

void ContainerAttach::SetHidden(bool hidden) {
  AttachNode::SetHidden(hidden);
  ContainerLink_SetHidden(&link, hidden, this);
}

void ContainerAttach::SetWorldTransform(const Vec3& p, const Matrix3& r, uint32_t f) {
  ContainerLink_SetTransform(&link, p, r, f);
}

// The transform passed in goes unused; the ray is tested against the definition.
bool ContainerAttach::RayTest(const Vec3&, const Matrix3&, const RayQuery& q, RayHit* hit) {
  return ContainerRayTest(&link, q, hit);
}

void ContainerAttach::VisitForRender(RenderVisitor* v, int32_t pass, uint32_t f) { ContainerRender(&link, v, pass, f); }

ObjectModel* ContainerAttach::ChildMesh() { return ContainerBlockModel(&link); }

bool ContainerAttach::GetBoundingSphere(Vec3* c, float* r) {
  return link.runtime && ContainerService_Get()->RuntimeBoundingSphere(link.runtime, c, r);
}

bool ContainerAttach::UpdateFromPose(const BoneTransform* t, const SkinnedModel* s, bool worldSpace) {
  if (!AttachNode_UpdateFromPoint(this, t, s, worldSpace)) return false;
  ContainerPlace(&link, this);
  return true;
}

// The copy gets a definition and runtime of its own, built by its constructor from the ids, so
// neither is shared or destroyed twice. Cloning the next sibling recurses, so the rest of the list
// is copied as well.
AttachNode* ContainerAttach::Clone(ObjectModel* newOwner) {
  auto* n = new ContainerAttach(link.containerType, link.blockCount, link.blockIds, link.ownerGuid);
  // The constructor's rebuild has set this bit to suit the copy's own runtime. It is saved and put
  // back because the base copy may write the flags.
  const uint32_t rayBit = n->flags & kAttachRayTest;
  AttachNode_CopyConstruct(n, this);
  n->flags |= rayBit;
  n->attachId = 0;
  n->parent = newOwner;
  if (nextSibling) n->nextSibling = nextSibling->Clone(newOwner);
  return n;
}

// ---- The container on a bone -------------------------------------------------------------

OffsetContainerAttach::OffsetContainerAttach(uint32_t type, uint32_t count, const uint32_t* ids, EntityGuid owner)
    : OffsetAttachNode(kAttachTypeOffsetContainer) {
  ContainerLinkInit(&link, this, type, count, ids, owner);
}

OffsetContainerAttach::~OffsetContainerAttach() { ContainerLinkRelease(&link); }

bool OffsetContainerAttach::AttachAtOffset(ObjectModel* owner, const Vec3& off, const Quat& offRot, int32_t bone,
                                           bool ownsSelf) {
  // As with ContainerAttach::Attach, the node must not be used after a failure here.
  if (!OffsetAttachNode::AttachAtOffset(owner, off, offRot, bone, ownsSelf)) return false;
  ContainerLink_SetDetached(&link, false, this);
  return true;
}

bool OffsetContainerAttach::Detach() {
  ContainerLink_SetDetached(&link, true, this);
  return AttachNode::Detach();
}

void OffsetContainerAttach::SetHidden(bool hidden) {
  AttachNode::SetHidden(hidden);
  ContainerLink_SetHidden(&link, hidden, this);
}

void OffsetContainerAttach::SetWorldTransform(const Vec3& p, const Matrix3& r, uint32_t f) {
  ContainerLink_SetTransform(&link, p, r, f);
}

bool OffsetContainerAttach::RayTest(const Vec3&, const Matrix3&, const RayQuery& q, RayHit* hit) {
  return ContainerRayTest(&link, q, hit);
}

void OffsetContainerAttach::VisitForRender(RenderVisitor* v, int32_t pass, uint32_t f) {
  ContainerRender(&link, v, pass, f);
}

ObjectModel* OffsetContainerAttach::ChildMesh() { return ContainerBlockModel(&link); }

bool OffsetContainerAttach::GetBoundingSphere(Vec3* c, float* r) {
  return link.runtime && ContainerService_Get()->RuntimeBoundingSphere(link.runtime, c, r);
}

bool OffsetContainerAttach::UpdateFromPose(const BoneTransform* t, const SkinnedModel* s, bool worldSpace) {
  // With a negative bone index there is no bone to read, so the offset itself becomes the stored
  // pose, except for a part that is marked as fixed.
  if (boneIndex >= 0) {
    if (!AttachNode_UpdateFromAnchor(this, t, s, worldSpace)) return false;
  } else {
    if (!(flags & kAttachFixedPosition)) storedPosition = offset;
    if (!(flags & kAttachFixedRotation)) storedRotation = rotation;
    const ModelInstance* owner = AttachNode_AsModelInstance(parent);
    // The owner's pose counter marks which pose the values belong to; -2 is used when the parent
    // is not a model instance. The revision and the space flag are written before ContainerPlace,
    // which reads the node's world transform.
    poseRevision = owner ? int32_t(owner->animSet.poseCounter) : -2;
    flags = worldSpace ? (flags | kAttachWorldPose) : (flags & ~kAttachWorldPose);
  }
  ContainerPlace(&link, this);
  return true;
}

AttachNode* OffsetContainerAttach::Clone(ObjectModel* newOwner) {
  auto* n = new OffsetContainerAttach(link.containerType, link.blockCount, link.blockIds, link.ownerGuid);
  const uint32_t rayBit = n->flags & kAttachRayTest;
  AttachNode_CopyConstruct(n, this);
  n->flags |= rayBit;
  n->parent = newOwner;
  if (nextSibling) n->nextSibling = nextSibling->Clone(newOwner);
  return n;
}

// ---- Block objects -----------------------------------------------------------------------

BlockObjectAttach::BlockObjectAttach(BlockObject* o) : PointAttachNode(kAttachTypeBlockObject), object(o) {}

namespace {
// Hands the node transform, placed by the block definition, to the target
// when it moved.
void BlockObjectPush(BlockObjectAttach* n, const Vec3& position, const Matrix3& rotation) {
  if (!n->object) return;
  ContainerService* c = ContainerService_Get();
  const BlockObjectPlacement place = c->BlockObjectDefinition(n->object);
  Vec3 p = position;
  Matrix3 r = rotation;
  // The offset is turned by the node's rotation and added: a node at (10, 0, 0) with no rotation
  // and an offset of (0, 0, 2) gives (10, 0, 2). The definition's rotation is combined in unless
  // keepRotation is set, and is ignored when hasOffset is false.
  if (place.hasOffset) {
    p = Vec3_Add(p, Matrix3_MulVec3(rotation, place.offset));
    if (!place.keepRotation) Matrix3_Mul(rotation, &r, place.rotation);
  }
  // Compares the transform after placement, so the stored values are exactly what the block object
  // last received.
  if (Vec3_DistanceSq(p, n->lastPosition) < 1e-6f && Matrix3_NearlyEqual(r, n->lastRotation)) return;
  c->BlockObjectSetTransform(n->object, p, r);
  n->lastPosition = p;
  n->lastRotation = r;
}
}  // namespace

bool BlockObjectAttach::UpdateFromPose(const BoneTransform* t, const SkinnedModel* s, bool worldSpace) {
  if (!AttachNode_UpdateFromPoint(this, t, s, worldSpace)) return false;
  Vec3 p;
  Matrix3 r;
  if (AttachNode_GetWorldTransform(this, &p, &r)) BlockObjectPush(this, p, r);
  return true;
}

// The refresh runs even if the movement test held the transform back, so new flags still reach the
// object.
void BlockObjectAttach::SetWorldTransform(const Vec3& p, const Matrix3& r, uint32_t f) {
  BlockObjectPush(this, p, r);
  if (object) ContainerService_Get()->BlockObjectRefresh(object, f);
}

void BlockObjectAttach::VisitForRender(RenderVisitor* v, int32_t pass, uint32_t f) {
  if (object) ContainerService_Get()->BlockObjectRenderVisit(object, v, pass, f);
}

bool BlockObjectAttach::GetBoundingSphere(Vec3* c, float* r) {
  return object && ContainerService_Get()->BlockObjectBoundingSphere(object, c, r);
}

// With a null object the copy's push, drawing and bounding sphere do nothing until one is
// assigned.
AttachNode* BlockObjectAttach::Clone(ObjectModel* newOwner) {
  auto* n = new BlockObjectAttach(nullptr);  // a copy carries no block object
  AttachNode_CopyConstruct(n, this);
  n->parent = newOwner;
  if (nextSibling) n->nextSibling = nextSibling->Clone(newOwner);
  return n;
}
