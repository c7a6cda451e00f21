/*
 * Builds, updates, poses, copies and tears down a model instance: three skeleton slots, a blend
 * tree, two controller lists and a chain of attached nodes. ModelInstance_Update advances time and
 * raises animSet.changeCounter; ModelInstance_RefreshPose afterwards evaluates the pose only when
 * that counter differs from poseCounter, feeds the bones to the attached nodes, skins, and passes
 * world transforms on. Slot 0 leads: it must be bound before slots 1 and 2, and its bone count
 * sizes the poses and per-bone arrays. Free functions do most of the work, and the virtual methods
 * near the end mainly forward to them.
 */
#include "animation/model/model_instance.h"

#include <cmath>
#include <cstring>
#include <new>

#include "animation/model/attach_node.h"
#include "animation/playback/blend_link.h"
#include "animation/services/camera_service.h"
#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "physics/geometry/ray_read_only.h"
#include "resources/models/skinned_model.h"

namespace {
constexpr uint32_t kModelBoneCacheBuckets = 8;

// The head is moved on before each delete, so the list never points at an object that is being
// destroyed.
void ModelInstFreeOwned(ModelInstance* m) {
  while (ModelOwnedObject* o = m->ownedObjects) {
    m->ownedObjects = o->nextOwned;
    delete o;
  }
  m->ownedObjectCount = 0;
}

// Overwrites the root pointer without freeing what was there, so a caller that replaces a root
// deletes the old one first, as CopyFrom does.
void ModelInstMakeRoot(ModelInstance* m) {
  AnimBlendNode* root = new AnimBlendNode(kAnimRootNodeId, 0x20001, kAnimRootSortKey, nullptr);
  root->owner = m;
  m->animSet.root = root;
}

// Merged boxes exist only while two or more slots are bound; with a single skeleton the array
// stays null and ModelInstance_GetBoneEntry reads the skeleton's own boxes.
void ModelInstRebuildBoneBoxes(ModelInstance* m) {
  Heap_Free(m->boneBoxes);
  m->boneBoxes = nullptr;
  std::memset(m->boneHasBox, 0, sizeof(m->boneHasBox));
  if (m->boundSlotCount < 2 || !m->skeletons[0]) return;
  const int32_t n = m->skeletons[0]->boneCount;
  m->boneBoxes = ModelArray_Alloc<BoneBox>(uint64_t(n > 0 ? n : 0));
  if (!m->boneBoxes) return;
  for (int32_t b = 0; b < n; ++b) {
    Aabb box = Aabb_Empty();
    // Slots are visited in ascending order, so when several skeletons have a box for the same
    // bone, the highest slot wins.
    for (const Skeleton* s : m->skeletons) {
      if (!s || b >= s->boneCount) continue;
      // Collision shapes are opaque to animation here; the per-bone boxes
      // stand for them (a present box replaces the merged one).
      if (s->boneBoxes && (s->boneBoxes[b].flags & kBoneBoxUsed)) {
        box = s->boneBoxes[b].box;
        // One bit per bone in 32-bit words, for the first 128 bones: bone 37 sets bit 5 of word 1.
        if (b < 128) m->boneHasBox[b >> 5] |= 1u << (b & 31);
      }
    }
    m->boneBoxes[b].box = box;
    m->boneBoxes[b].flags = Aabb_IsValid(box) ? kBoneBoxUsed : 0;
  }
}

// After a skeleton was replaced in `slot`: every node on a point of that
// slot or a later one finds its point again by name hash, in the slots from
// `slot` up; a node without a match keeps its index and slot.
void ModelInstRebindPoints(ModelInstance* m, uint32_t slot, const Skeleton* replaced) {
  for (AttachNode* n = m->nodes; n; n = n->nextSibling) {
    if (n->pointIndex < 0 || n->skeletonSlot < int32_t(slot) || n->skeletonSlot > 2) continue;
    // The index was made against the skeleton the node was bound to: the replaced one for this
    // slot, the still bound one for a later slot. The name hash has to be read there; reading it
    // from the new skeleton would name another point.
    const Skeleton* from = n->skeletonSlot == int32_t(slot) ? replaced : m->skeletons[n->skeletonSlot];
    if (!from || n->pointIndex >= from->locatorCount) continue;
    const uint32_t key = from->locators[n->pointIndex].key;
    bool found = false;
    // The lowest slot with a match wins, then the lowest index. A node on point 4 whose key sits
    // at index 7 of the new skeleton ends with pointIndex 7, and a node from a later slot may move
    // down to this one.
    for (uint32_t k = slot; k < 3 && !found; ++k) {
      const Skeleton* sk = m->skeletons[k];
      if (!sk) continue;
      for (int32_t i = 0; i < sk->locatorCount; ++i)
        if (sk->locators[i].key == key) {
          n->pointIndex = i;
          n->skeletonSlot = int32_t(k);
          found = true;
          break;
        }
    }
  }
}

// Keeps the list sorted by controller address, which makes that the calling order, not the order
// of adding. Null is ignored, and if no list node can be had the controller is not added. The same
// controller added twice is held twice.
void ModelInstInsertController(List* list, ModelController* c) {
  if (!c) return;
  ListLink* at = list->head.next;
  while (at != &list->tail && reinterpret_cast<uintptr_t>(at->payload) < reinterpret_cast<uintptr_t>(c)) at = at->next;
  ListNode* node = List_AllocNode(list, 0);
  if (!node) return;
  node->payload = c;
  node->next = at;
  node->prev = at->prev;
  at->prev->next = node;
  at->prev = node;
  ++list->count;
}

void ModelInstRemoveController(List* list, ModelController* c) {
  for (ListLink* l = list->head.next; l != &list->tail; l = l->next)
    if (l->payload == c) {
      // Returns at once, because l must not be followed after its removal; just the first entry
      // for c goes.
      List_Remove(list, static_cast<ListNode*>(l));
      return;
    }
}
}  // namespace

// Hash 0 means no skeleton and is answered without a lookup; ModelInstance_SetModel empties a slot
// with it.
const Skeleton* Skeleton_FindByHash(uint32_t hash) { return hash ? SkinnedModels_FindByHash(hash) : nullptr; }

ModelInstance::ModelInstance() : ObjectModel(0) {
  AnimSet_Construct(&animSet);
  HashTable_Init(&boneCache, kModelBoneCacheBuckets, nullptr, sizeof(BoneCacheEntry));
  ModelInstMakeRoot(this);
}

// The order matters: the scene and the parent let go first, while the instance is still whole, and
// controllers hear of the end before the blend tree and their lists are gone.
ModelInstance::~ModelInstance() {
  SceneService_Get()->RemoveModel(this);
  decalOldest = decalNewest = nullptr;
  // The node this instance hangs on lets it go (and forgets it: this
  // instance is being destroyed already, whoever owned it).
  if (parentInstance) ModelInstance_ForgetInstance(parentInstance, this);
  ModelInstFreeOwned(this);
  // The head is read afresh on each pass, since releasing a node's content may take that node, and
  // possibly others, off the chain.
  while (AttachNode* n = nodes) {
    n->ReleaseContent();
    if (nodes != n) continue;  // released with its content
    // Worked out before Detach, while the node's flags can still be read. Nodes that own
    // themselves are not deleted here.
    const bool meshOwned = n->ownedByMesh && !(n->flags & kAttachOwnsSelf);
    if (!n->Detach()) {
      // A node its owner's chain does not know: unlink it by hand.
      nodes = n->nextSibling;
      n->parent = nullptr;
      n->nextSibling = nullptr;
    }
    if (meshOwned) delete n;  // the facade's nodes made for this model
  }
  Heap_Free(meshGroupFlags.bytes);
  meshGroupFlags = MeshGroupFlags{};
  Heap_Free(markedBones.weights);
  markedBones = MarkedBones{};
  ModelInstance_StopEventSounds(this);
  // The next link is read after the callback, so OnOwnerDestroyed must not take its controller out
  // of this list.
  for (ListLink* l = poseModifiers.head.next; l != &poseModifiers.tail; l = l->next)
    static_cast<ModelController*>(l->payload)->OnOwnerDestroyed(this);
  for (ListLink* l = updaters.head.next; l != &updaters.tail; l = l->next)
    static_cast<ModelController*>(l->payload)->OnOwnerDestroyed(this);
  AnimSet_Destroy(&animSet);
  Heap_Free(boneBoxes);
  boneBoxes = nullptr;
  HashTable_Destroy(&boneCache);
  delete clockExtra;
  clockExtra = nullptr;
  List_Clear(&poseModifiers);
  List_Clear(&updaters);
}

// Returns null only when memory runs out. An unknown hash still gives an instance, with slot 0
// empty. The model is set before the reset because the reset evaluates a first pose from the
// skeleton.
ModelInstance* ModelInstance_Construct(uint32_t skeletonHash) {
  ModelInstance* m = new (std::nothrow) ModelInstance();
  if (!m) return nullptr;
  ModelInstance_SetModel(m, skeletonHash, 0);
  ModelInstance_Reset(m);
  return m;
}

ModelInstance* ModelInstance_CopyConstruct(const ModelInstance* source) {
  ModelInstance* m = new (std::nothrow) ModelInstance();
  if (!m) return nullptr;
  // Ascending order is required: ModelInstance_SetModel refuses slots 1 and 2 while slot 0 is
  // empty.
  for (uint32_t s = 0; s < 3; ++s)
    if (source->skeletons[s]) ModelInstance_SetModel(m, source->skeletons[s]->nameHash, s);
  // Must come before CopyFrom, as the reset would wipe the copied state and drop the cloned nodes.
  ModelInstance_Reset(m);
  m->CopyFrom(source, true, 0, true);
  return m;
}

// Brings a new instance to its starting state with one pose already evaluated. Nodes, parent and
// event sounds are simply set to null, not released, so call it only on an instance that holds
// none of them.
void ModelInstance_Reset(ModelInstance* m) {
  AnimSet& set = m->animSet;
  auto zeroCounters = [&]() {
    m->lastUpdateFrame = -1;
    set.rootBoneCounter = set.poseCounter = set.rootMotionCounter = set.markerCounter = 0;
    m->storedPose.revision = 0;
    m->bounds.revision[0] = m->bounds.revision[1] = 0;
    m->bounds.transformRevision = 0;
    m->transformRevision = 0;
  };
  zeroCounters();
  m->nodes = nullptr;
  m->ikController = nullptr;
  m->ikSolvedCounter = 0;
  m->parentInstance = nullptr;
  // Differs from the zeroed poseCounter, so the pose is evaluated below even if the update does
  // not raise it.
  set.changeCounter = 1;
  m->ownerGuid = kEntityGuidNone;
  m->renderValue = 1.0f;
  m->ikEnabled = true;
  m->position = Vec3{0, 0, 0};
  m->rotation = Matrix3_Identity();
  m->orientation = Quat_Identity();
  m->stateFlags = 0;
  m->lighting = LitObject{};
  Heap_Free(m->meshGroupFlags.bytes);
  m->meshGroupFlags.bytes = static_cast<uint8_t*>(Heap_AllocArray(1, kModelMeshGroupCount));
  m->meshGroupFlags.count = m->meshGroupFlags.bytes ? kModelMeshGroupCount : 0;
  // Bytes 1 to 15 start at 0 and the others at 1. If the allocation failed, count is 0 to match
  // the null pointer.
  if (m->meshGroupFlags.bytes)
    for (uint32_t i = 0; i < kModelMeshGroupCount; ++i) m->meshGroupFlags.bytes[i] = (i >= 1 && i <= 15) ? 0 : 1;
  Heap_Free(m->markedBones.weights);
  m->markedBones = MarkedBones{};
  m->eventSounds = nullptr;
  set.markerBits = 0;
  ModelInstance_Update(m, 0.0f);
  if (m->skeletons[0]) {
    AnimSet_EvaluateRootBone(&set, m);
    if (set.changeCounter != set.poseCounter) {
      AnimSet_EvaluatePose(&set, m, m->skeletons[0]->boneCount - 1, 0);
      ModelInstance_PushBoneTransforms(m);
      set.poseCounter = set.changeCounter;
    }
  }
  Pose_CaptureFromModel(m);
  AnimSet_SyncPlayer(&set, m);
  ModelBounds_Update(m);
  // Zeroed a second time because the work above moved the counters. changeCounter keeps its value
  // of at least 1, so the first real sync evaluates the pose again instead of taking this one as
  // current.
  zeroCounters();
  for (AttachNode* n = m->nodes; n; n = n->nextSibling) n->poseRevision = -2;
}

// Binds, replaces or empties a slot. A hash that finds no skeleton empties the slot and still
// returns true; false means the slot number, the order of binding or the bone count was refused,
// and then nothing has changed.
bool ModelInstance_SetModel(ModelInstance* m, uint32_t hash, uint32_t slot) {
  if (slot > 2) return false;
  if (slot > 0 && !m->skeletons[0]) return false;
  const Skeleton* s = Skeleton_FindByHash(hash);
  if (s && (s->boneCount < 0 || uint32_t(s->boneCount) > kModelMaxBones)) {
    const char* name = String_Text(&s->name);
    Console_PrintfNarrow("Model instance: skeleton \"%s\" has %d bones, more than %u: not bound", name ? name : "",
                         s->boneCount, kModelMaxBones);
    return false;
  }
  // Bones are addressed by one index across all slots, so an extra skeleton must have as many
  // bones as the one in slot 0.
  if (s && slot > 0 && s->boneCount != m->skeletons[0]->boneCount) return false;
  if (!s) {
    if (m->skeletons[slot]) --m->boundSlotCount;
    m->skeletons[slot] = nullptr;
  } else {
    const Skeleton* old = m->skeletons[slot];
    if (!old) ++m->boundSlotCount;
    m->skeletons[slot] = s;
    // Runs after the new skeleton is stored, because the search goes through m->skeletons; the old
    // one is passed along since the nodes' indices still refer to it.
    if (old) ModelInstRebindPoints(m, slot, old);
    // A step of zero time moves no clock but raises changeCounter when the root is enabled, so the
    // next sync poses the new skeleton.
    if (old && slot == 0) ModelInstance_Update(m, 0.0f);
  }
  m->modelHashes[slot] = s ? s->nameHash : 0;
  // Lookups cached for the earlier skeletons must not answer for the new set. The boxes are
  // rebuilt after boundSlotCount and the slots are final, as both decide the result.
  HashTable_Clear(&m->boneCache);
  ModelInstRebuildBoneBoxes(m);
  return true;
}

// Advances the blend tree, then the updaters, then the attached nodes; no pose is evaluated here.
// A dt of exactly -1 stands for the game clock's frame time.
void ModelInstance_Update(ModelInstance* m, float dt) {
  const FrameClock& clock = FrameClock_Get();
  if (dt == -1.0f) dt = clock.gameDelta;
  m->lastUpdateFrame = int32_t(clock.frameCounter);
  // Speed scales this clock alone: with speed 0.5 and dt 0.04 the time grows by 0.02, while the
  // tree, updaters and nodes still get 0.04.
  m->clock.time += dt * m->clock.speed;
  AnimBlendNode* root = m->animSet.root;
  if (root && (root->flags & kNodeEnabled)) {
    root->Update(dt, true);
    // Raised even for a dt of 0, which is how ModelInstance_SetModel gets a new pose without time
    // passing.
    ++m->animSet.changeCounter;
  }
  for (ListLink* l = m->updaters.head.next; l != &m->updaters.tail;) {
    // Taken before the call so that an updater may remove itself during its own Update; it must
    // not remove the one after it.
    ListLink* next = l->next;
    static_cast<ModelController*>(l->payload)->Update(dt);
    l = next;
  }
  for (AttachNode* n = m->nodes; n;) {
    AttachNode* next = n->nextSibling;
    n->Update(dt, true);
    if (n->IsFinished()) {
      // The flag is set before Detach because it decides who disposes of the node. After Detach n
      // is not touched again, which is why next was read first.
      n->flags |= kAttachOwnsSelf;
      n->Detach();
    }
    n = next;
  }
}

// Evaluates the pose at most once per change: a second call with no update between finds both
// counters equal and does just the root bone step. poseCounter is set last, after the attached
// nodes have the new bones.
void ModelInstance_SyncAnimSet(ModelInstance* m) {
  if (!m->skeletons[0]) return;
  AnimSet& set = m->animSet;
  AnimSet_EvaluateRootBone(&set, m);
  if (set.changeCounter != set.poseCounter) {
    AnimSet_EvaluatePose(&set, m, m->skeletons[0]->boneCount - 1, 0);
    ModelInstance_PushBoneTransforms(m);
    set.poseCounter = set.changeCounter;
  }
}

void ModelInstance_RefreshPose(ModelInstance* m, uint32_t flags, void* skinningArgument) {
  if (!m->skeletons[0]) return;
  ModelInstance_SyncAnimSet(m);
  // Bit 0x2000000 skips skinning; the pose and the attached nodes are still refreshed.
  if (!(flags & 0x2000000)) {
    m->lastSkinFrame = FrameClock_Get().frameCounter;
    ModelInstance_UpdateSkinning(m, skinningArgument, flags);
  }
  // Dropped after skinning, so this model sees the bit but its attached nodes do not, unless their
  // setMask adds it.
  flags &= ~0x8000000u;
  for (AttachNode* n = m->nodes; n;) {
    AttachNode* next = n->nextSibling;
    Vec3 p;
    Matrix3 r;
    // The node's setMask is applied last and wins over clearMask: flags 0x5 with clearMask 0x4 and
    // setMask 0x2 give 0x3. A node without a world transform is passed over.
    if (AttachNode_GetWorldTransform(n, &p, &r)) n->SetWorldTransform(p, r, (flags & ~n->clearMask) | n->setMask);
    n = next;
  }
}

// Without attached nodes there is no one to receive the bones, so that counts as a no as well.
bool ModelInstance_CanPushBoneTransforms(ModelInstance* m) {
  const PoseBuffer* pose = ModelInstance_Pose(m);
  return m->skeletons[0] && m->nodes && pose && (pose->header & kPoseComplete) && pose->bones;
}

// Turns the pose's parent-relative bones into one common space, in a local array, and hands that
// to each node. A pose already in world space is copied as it is.
void ModelInstance_PushBoneTransforms(ModelInstance* m) {
  if (!ModelInstance_CanPushBoneTransforms(m)) return;
  const Skeleton* s = m->skeletons[0];
  PoseBuffer* pose = ModelInstance_Pose(m);
  BoneTransform scratch[kModelMaxBones];
  const bool world = (pose->header & kPoseWorldSpace) != 0;
  const uint32_t stored = PoseBuffer_BoneCount(pose);
  const int32_t n = s->boneCount < int32_t(kModelMaxBones) ? s->boneCount : int32_t(kModelMaxBones);
  for (int32_t b = 0; b < n; ++b) {
    // A pose that stores fewer bones than the skeleton has lends bone 0 to the rest, which keeps
    // the read inside the buffer.
    const BoneTransform& t = pose->bones[uint32_t(b) < stored ? b : 0];
    const int32_t parent = s->parents ? s->parents[b] : -1;
    // A parent must come before its child, or its scratch entry is not yet filled; a bone that
    // breaks this order is taken as a root.
    if (world || b == 0 || parent < 0 || parent >= b) {
      scratch[b] = t;
      continue;
    }
    Vec3 r;
    Quat_RotateVec3(scratch[parent].rotation, &r, t.position);
    // With an unrotated parent at (0, 1, 0), a local position of (0, 0.5, 0) becomes (0, 1.5, 0).
    scratch[b].position = Vec3_Add(scratch[parent].position, r);
    Quat_Mul(scratch[parent].rotation, &scratch[b].rotation, t.rotation);
  }
  for (AttachNode* node = m->nodes; node;) {
    AttachNode* next = node->nextSibling;
    // A node with a slot outside 0 to 2 is treated as hanging on slot 0.
    const int32_t slot = node->skeletonSlot >= 0 && node->skeletonSlot < 3 ? node->skeletonSlot : 0;
    // A model part hung by a point's hash (it names itself to ray tests by
    // its id) follows that point.
    if (!node->UpdateFromPose(scratch, m->skeletons[slot], world) && node->kind == kAttachNodeBone && node->attachId != 0)
      AttachNode_UpdateFromPointHash(node, scratch, m->skeletons[slot], world);
    node = next;
  }
}

// Returns true when the transform is taken or is already in place, otherwise what
// RayReadOnly_GiveUp answers.
bool ModelInstance_SetTransform(ModelInstance* m, const Vec3& position, const Matrix3& rotation) {
  // The limit is on the squared distance, so moves under 0.001 are skipped. They are measured from
  // the stored position and therefore add up: with steps of 0.0003 the first three are skipped and
  // the fourth, at 0.0012, is taken.
  bool same = Vec3_DistanceSq(position, m->position) < 1e-6f;
  for (int r = 0; r < 3 && same; ++r)
    for (int c = 0; c < 3 && same; ++c) same = std::fabs(rotation.m[r][c] - m->rotation.m[r][c]) < 1e-6f;
  if (same) return true;
  // Tested after the comparison, so setting an unchanged transform succeeds even while a read-only
  // ray test is active.
  if (RayReadOnly_Active()) return RayReadOnly_GiveUp();
  ++m->transformRevision;
  m->position = position;
  m->rotation = rotation;
  // The quaternion must follow the matrix, since other code here, such as
  // ModelInstance_UpdateAmbient, rotates by orientation.
  Matrix3_ToQuat(&m->orientation, rotation);
  return true;
}

void ModelInstance_SetTintColour(ModelInstance* m, float r, float g, float b, bool recursive) {
  m->tint[0] = r;
  m->tint[1] = g;
  m->tint[2] = b;
  if (recursive)
    for (AttachNode* n = m->nodes; n; n = n->nextSibling) n->SetTint(r, g, b, recursive);
}

namespace {
// Sets or clears bit 0 alone. The depth limit ends the descent should instances hang on each other
// in a ring; the test against m only catches one hanging directly on itself.
void ModelInstSetStateFlagDepth(ModelInstance* m, bool on, bool recursive, int32_t depth) {
  m->stateFlags = on ? uint16_t(m->stateFlags | 1) : uint16_t(m->stateFlags & ~1);
  if (!recursive || depth >= kModelAttachMaxDepth) return;
  for (AttachNode* n = m->nodes; n; n = n->nextSibling)
    if (ModelInstance* c = AttachNode_AsModelInstance(n->ChildMesh()))
      if (c != m) ModelInstSetStateFlagDepth(c, on, recursive, depth + 1);
}
}  // namespace

void ModelInstance_SetStateFlag(ModelInstance* m, bool on, bool recursive) {
  ModelInstSetStateFlagDepth(m, on, recursive, 0);
}

void ModelInstance_AddUpdater(ModelInstance* m, ModelController* c) { ModelInstInsertController(&m->updaters, c); }
// These go to poseModifiers, which ModelInstance_Update does not walk.
void ModelInstance_AddSecondaryUpdater(ModelInstance* m, ModelController* c) {
  ModelInstInsertController(&m->poseModifiers, c);
}
// Tries both lists, so the caller need not know which one holds c.
void ModelInstance_RemoveController(ModelInstance* m, ModelController* c) {
  ModelInstRemoveController(&m->updaters, c);
  ModelInstRemoveController(&m->poseModifiers, c);
}

// Drops this instance's nodes, blend tree and owned objects, then takes over the source's state.
// src must be a different instance, because what is dropped here would otherwise be what is to be
// copied.
void ModelInstance::CopyFrom(const ModelInstance* src, bool rebindSkeletons, uint32_t, bool cloneAttachments) {
  while (AttachNode* n = nodes) {
    // If Detach fails and the node is still the head, it is unlinked by hand; otherwise the loop
    // would never end.
    if (!n->Detach() && nodes == n) {
      nodes = n->nextSibling;
      n->parent = nullptr;
      n->nextSibling = nullptr;
    }
  }
  if (rebindSkeletons)
    for (uint32_t s = 0; s < 3; ++s)
      if (skeletons[s] != src->skeletons[s]) ModelInstance_SetModel(this, src->skeletons[s] ? src->skeletons[s]->nameHash : 0, s);
  // Copied after the skeletons, since binding one may run an update that changes the frame number
  // and counters set from here on.
  lastUpdateFrame = src->lastUpdateFrame;
  std::memcpy(tint, src->tint, sizeof(tint));
  renderValue = src->renderValue;
  // The clock words are copied; clockExtra stays this instance's own: each
  // instance frees only the record it made.
  clock = src->clock;
  position = src->position;
  rotation = src->rotation;
  orientation = src->orientation;
  stateFlags = src->stateFlags;
  userWord = src->userWord;
  animSet.changeCounter = src->animSet.changeCounter;
  animSet.rootBoneCounter = src->animSet.rootBoneCounter;
  animSet.poseCounter = src->animSet.poseCounter;
  animSet.rootMotionCounter = src->animSet.rootMotionCounter;
  animSet.markerCounter = src->animSet.markerCounter;
  transformRevision = src->transformRevision;
  bounds = src->bounds;
  animSet.markerBits = src->animSet.markerBits;
  Pose_CopyFrom(&storedPose, &src->storedPose);
  storedPose.revision = src->storedPose.revision;
  // The root node: a fresh one with the source's buffer, then the children.
  delete animSet.root;
  ModelInstMakeRoot(this);
  AnimBlendNode* sroot = src->animSet.root;
  if (sroot) {
    animSet.root->flags = sroot->flags;
    animSet.root->userValue = sroot->userValue;
    animSet.root->lastUpdateFrame = sroot->lastUpdateFrame;
    PoseBuffer_CopyFrom(animSet.root->pose, sroot->pose);
    // Siblings are chained through their outLink. Each clone attaches itself to this instance, so
    // the new root must exist by now.
    for (AnimNode* c = sroot->firstChild; c; c = c->outLink ? c->outLink->next : nullptr) c->CloneInto(this);
  }
  if (cloneAttachments && src->nodes) {
    nodes = src->nodes->Clone(this);
    // The clones belong to no one else, so each is marked as owner of itself and its content.
    for (AttachNode* n = nodes; n; n = n->nextSibling) n->flags |= kAttachOwnsSelf | kAttachOwnsContent;
  }
  ModelInstFreeOwned(this);
  if (src->meshGroupFlags.count > 0) {
    // The new array is filled before the old one is freed; if the allocation fails, this instance
    // keeps its own flags.
    uint8_t* bytes = static_cast<uint8_t*>(Heap_AllocArray(1, src->meshGroupFlags.count));
    if (bytes) {
      for (uint32_t i = 0; i < src->meshGroupFlags.count; ++i)
        bytes[i] = src->meshGroupFlags.bytes ? src->meshGroupFlags.bytes[i] : 1;
      Heap_Free(meshGroupFlags.bytes);
      meshGroupFlags.bytes = bytes;
      meshGroupFlags.count = src->meshGroupFlags.count;
    }
  }
  // Here the old marks go first, so a failed allocation leaves no marked bones.
  Heap_Free(markedBones.weights);
  markedBones = MarkedBones{};
  if (src->markedBones.count && src->markedBones.weights) {
    markedBones.weights = static_cast<float*>(Heap_AllocArray(4, src->markedBones.count));
    if (markedBones.weights) {
      std::memcpy(markedBones.weights, src->markedBones.weights, 4u * src->markedBones.count);
      markedBones.count = src->markedBones.count;
    }
  }
  markedBones.changed = src->markedBones.changed;
  std::memcpy(rayIgnoreMask, src->rayIgnoreMask, sizeof(rayIgnoreMask));
}


void ModelInstance::UpdateSpatialQuery(const Vec3& point) {
  // A point closer than 0.1 to the held one is not taken, so the cached
  // ambient and sun test stay until the instance has moved that far.
  if (!(lighting.flags & kLitAmbientComputed)) {
    // The first point is taken however near it is, as nothing has been computed for the held one
    // yet.
    lighting.position = point;
  } else if (Vec3_DistanceSq(point, lighting.position) >= 0.010000001f) {
    // Clearing both bits makes the cached results count as stale. From x = 2.0, a point at 2.05
    // (squared distance 0.0025) keeps them and one at 2.2 (0.04) drops them.
    lighting.flags &= ~(kLitAmbientComputed | kLitSunTested);
    lighting.position = point;
  }
  LitObject_UpdateShaderLighting(&lighting, SceneService_Get()->ObjectLightsOn());
}

void ModelInstance_UpdateAmbient(ModelInstance* m, uint32_t flags) {
  // Climbs to the outermost carrier, so an attached model uses the light, tint and position of the
  // whole it belongs to. The limit ends the climb if the parents form a ring.
  for (int32_t depth = 0; m->parentInstance && depth < kModelAttachMaxDepth; ++depth) m = m->parentInstance;
  if (flags & 0x4000000) {
    Lighting_SetAmbientConstant(m->tint[0], m->tint[1], m->tint[2]);
    return;
  }
  PoseBuffer* pose = ModelInstance_Pose(m);
  if (!m->skeletons[0] || !pose || !(pose->header & kPoseComplete)) return;
  Vec3 point = m->position;
  // Bit 0x400000 lights by the bare position. Otherwise the point is the centre of the skeletons'
  // joined bounds plus the root bone: position (10, 0, 0), root (0, 1, 0), no rotation and centre
  // (0, 0.5, 0) give (10, 1.5, 0).
  if (!(flags & 0x400000)) {
    Aabb box = Aabb_Empty();
    for (const Skeleton* s : m->skeletons)
      if (s) Aabb_AddBox(&box, s->bounds);
    Vec3 root = pose->bones ? pose->bones[0].position : Vec3{0, 0, 0};
    if (!(pose->header & kPoseWorldSpace)) {
      Vec3 r;
      Quat_RotateVec3(m->orientation, &r, root);
      root = Vec3_Add(r, m->position);
    }
    point = Vec3_Add(Aabb_Centre(box), root);
  }
  m->UpdateSpatialQuery(point);
}

// Gives the box around the stored sphere without refreshing it; the method of the same name does
// that first. Centre (1, 2, 3) with radius 2 gives x -1 to 3, y 0 to 4 and z 1 to 5.
void ModelInstance_GetBounds(const ModelInstance* m, Aabb* out) {
  *out = Aabb_Empty();
  const Vec3 c = m->bounds.centre;
  if (std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z)) *out = Aabb_FromMinMax(c, c);
  if (m->bounds.radius > 0.0f) {
    const float r = m->bounds.radius;
    *out = Aabb{out->minX - r, out->maxX + r, out->minY - r, out->maxY + r, out->minZ - r, out->maxZ + r};
  }
}

// Null means the bone is out of range or has no box. The pointer leads into the instance's merged
// array or the skeleton, so do not keep it across ModelInstance_SetModel, which frees that array.
const Aabb* ModelInstance_GetBoneEntry(const ModelInstance* m, int32_t bone) {
  const Skeleton* s = m->skeletons[0];
  if (!s || bone < 0 || bone >= s->boneCount) return nullptr;
  if (m->boundSlotCount >= 2) {
    if (!m->boneBoxes || !(m->boneBoxes[bone].box.minX < m->boneBoxes[bone].box.maxX)) return nullptr;
    return &m->boneBoxes[bone].box;
  }
  if (s->boneBoxes && (s->boneBoxes[bone].flags & kBoneBoxUsed)) return &s->boneBoxes[bone].box;
  return nullptr;
}

// Fits the weights to the current bone count first; a change of size clears earlier marks. A bone
// out of range, such as -1, does no more than that.
void ModelInstance_MarkBone(ModelInstance* m, int32_t bone) {
  const uint32_t n = m->skeletons[0] && m->skeletons[0]->boneCount > 0 ? uint32_t(m->skeletons[0]->boneCount) : 0;
  if (n != m->markedBones.count) {
    Heap_Free(m->markedBones.weights);
    m->markedBones.weights = n ? static_cast<float*>(Heap_AllocArray(4, n)) : nullptr;
    m->markedBones.count = m->markedBones.weights ? n : 0;
    if (m->markedBones.weights) std::memset(m->markedBones.weights, 0, 4u * n);
  }
  if (bone >= 0 && uint32_t(bone) < m->markedBones.count) {
    m->markedBones.weights[bone] = 1.0f;
    m->markedBones.changed = true;
  }
}

// Syncs first so that the answer belongs to the current animation state. On false, out is
// untouched; it may be null when only the answer matters.
bool ModelInstance_GetRootVelocity(ModelInstance* m, Vec3* out) {
  AnimSet_SyncPlayer(&m->animSet, m);
  PoseBuffer* pose = ModelInstance_Pose(m);
  if (!pose || !(pose->header & kPoseHasTranslation)) return false;
  if (out) *out = pose->translation;
  return true;
}

// Either output may be null, and neither is written on false.
bool ModelInstance_GetRootDisplacement(ModelInstance* m, Vec3* offset, Quat* rotation) {
  AnimSet_SyncPlayer(&m->animSet, m);
  PoseBuffer* pose = ModelInstance_Pose(m);
  if (!pose || !(pose->header & kPoseHasTransform)) return false;
  if (offset) *offset = pose->rootPosition;
  if (rotation) *rotation = pose->rootRotation;
  return true;
}

AnimBlendNode* ModelInstance_FindBlendNode(ModelInstance* m, uint32_t id) { return AnimSet_FindBlendNode(&m->animSet, id); }

// ---- The game-object facade ----------------------------------------------------

void ModelInstance::Update(float dt) { ModelInstance_Update(this, dt); }
void ModelInstance::ProcessAnimEvents() { ModelInstance_ProcessAnimEvents(this); }
bool ModelInstance::FindBoneByHash(uint32_t hash, Matrix3* outRotation, Vec3* outPosition, uint32_t flags,
                                   int32_t slot) {
  // Only bit 0 of flags is passed on, and the outputs change places: the free function takes
  // position before rotation.
  return ModelInstance_FindBoneByHash(this, hash, outPosition, outRotation, (flags & 1) != 0, slot);
}
bool ModelInstance::TransformByBone(const Vec3& p, const Quat& q, int32_t bone, Vec3* outPosition, Quat* outRotation) {
  return ModelInstance_TransformByBone(this, p, q, bone, outPosition, outRotation);
}
// The facade's answer is the bounds sphere brought up to the current pose
// and transform first (it is lazy: nothing is redone for unchanged
// counters), so that placed objects whose pose has not been refreshed yet
// are not placed at the origin.
void ModelInstance::GetBounds(Aabb* out) {
  ModelBounds_Update(this);
  ModelInstance_GetBounds(this, out);
}
bool ModelInstance::RayTest(const RayQuery& query, RayHit* hit) {
  return ModelInstance_RayTest(this, position, rotation, query, hit);
}
void ModelInstance::SetModel(uint32_t hash, uint32_t slot) { ModelInstance_SetModel(this, hash, slot); }
// Searches slot 0 first and takes the first match, so a point in a lower slot hides one of the
// same hash higher up. On false, index and slot are left as they were.
bool ModelInstance::FindAttachPoint(uint32_t hash, int32_t* index, int32_t* slot) {
  for (int32_t k = 0; k < 3; ++k) {
    const Skeleton* s = skeletons[k];
    if (!s || !s->locators) continue;
    for (int32_t i = 0; i < s->locatorCount; ++i)
      if (s->locators[i].key == hash) {
        *index = i;
        *slot = k;
        return true;
      }
  }
  return false;
}
void ModelInstance::SetTransform(const Vec3& p, const Matrix3& r) { ModelInstance_SetTransform(this, p, r); }

// ---- The game objects' model factory ------------------------------------------------

namespace {
class ModelInstanceFactory : public AnimationService {
 public:
  // Null if memory runs out. An unknown hash gives an instance without a skeleton, so a non-null
  // result does not prove the model was found.
  ObjectModel* ConstructModel(uint32_t modelHash) override { return ModelInstance_Construct(modelHash); }
};
ModelInstanceFactory g_modelInstanceFactory;
}  // namespace

// Registers an object with static storage, so there is nothing to free. Call it before models are
// requested through the animation service.
void ModelInstance_InstallFactory() { AnimationService_Install(&g_modelInstanceFactory); }
