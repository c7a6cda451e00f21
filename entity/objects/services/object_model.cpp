/*
 * Keeps the lists of nodes that hang on meshes, together with the mesh transform, node setup, the
 * animation component's start rule and the installed animation service. A node is in at most one
 * list: its parent pointer and its place in the parent's chain are set together and cleared
 * together, and an attached node is refused until it is detached. Bone and point lookups go to
 * virtual methods that the facade itself answers with false, so attaching by hash succeeds only on
 * derived models. Who deletes a node depends on two separate marks, ownedByMesh for the mesh's
 * destructor and kAttachOwnsSelf for Detach.
 */
#include "entity/objects/services/object_model.h"

#include <cmath>
#include <cstring>

#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"

namespace {
AnimationService g_modelNullAnimation;
AnimationService* g_modelAnimation = &g_modelNullAnimation;
// How deep an attach by point hash has descended into hung models.
constexpr int32_t kObjectModelAttachMaxDepth = 16;
int32_t g_modelAttachDepth = 0;

// Compares each component on its own against 1e-6, so a step of 0.000002 along one axis already
// counts as a move.
bool ModelNearlySame(const Vec3& a, const Vec3& b) {
  return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f && std::fabs(a.z - b.z) <= 1e-6f;
}
bool ModelNearlySameRotation(const Matrix3& a, const Matrix3& b) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-6f) return false;
  return true;
}
}  // namespace

// Unlinking here keeps the owner's chain free of dangling pointers when an attached node is
// deleted directly.
AttachNode::~AttachNode() {
  if (parent) parent->DetachNode(this);
}

void AttachNode::SetHidden(bool hidden) {
  if (hidden)
    flags |= kAttachNodeHidden;
  else
    flags &= ~kAttachNodeHidden;
}

bool AttachNode::AttachTo(ObjectModel* mesh, uint32_t bone, uint32_t /*flags*/) {
  if (!mesh || parent) return false;
  return mesh->AttachNodeAt(this, bone);
}

bool AttachNode::MoveToBone(ObjectModel* mesh, uint32_t bone) {
  ObjectModel* target = mesh ? mesh : parent;
  if (!target) return false;
  Matrix3 r;
  Vec3 p;
  // The bone is looked up before anything changes, so a missing bone leaves the node hanging where
  // it was. The rotation and position found are not used.
  if (!target->FindBoneByHash(bone, &r, &p, 1, -1)) return false;
  boneHash = bone;
  // A node that hangs nowhere only takes the bone for its next attach.
  if (!parent) return true;
  if (parent != target) {
    parent->DetachNode(this);
    return target->AttachNodeAt(this, bone);
  }
  return true;
}

// The flag is tested last because the delete ends the object's life; the result is held in a
// local, so nothing of the node is read afterwards.
bool AttachNode::Detach() {
  if (!parent) return false;
  const bool unlinked = parent->DetachNode(this);
  parent = nullptr;
  nextSibling = nullptr;
  if (flags & kAttachOwnsSelf) delete this;
  return unlinked;
}

// Looks for the point on the owner first and then, depth first, on the models its nodes carry. On
// success the parent may therefore be a carried model rather than the owner passed in.
bool AttachNode::Attach(ObjectModel* owner, uint32_t pointHash, bool ownsSelf) {
  if (!owner || parent) return false;
  int32_t index = -1, slot = 0;
  if (owner->FindAttachPoint(pointHash, &index, &slot)) {
    // Marks the stored transform as never computed, so one left from an earlier owner is not taken
    // as current.
    poseRevision = -2;
    parent = owner;
    pointIndex = index;
    skeletonSlot = slot;
    flags = ownsSelf ? (flags | kAttachOwnsSelf) : (flags & ~kAttachOwnsSelf);
    nextSibling = owner->nodes;
    owner->nodes = this;
    return true;
  }
  // A point only a model hung on this one has: the node joins that model's
  // chain. Chains come from data: the descent is bounded.
  for (AttachNode* n = owner->nodes; n && g_modelAttachDepth < kObjectModelAttachMaxDepth; n = n->nextSibling) {
    ObjectModel* child = n->ChildMesh();
    // Nodes without a mesh have nothing to search, and a node carrying its own owner would only
    // repeat this search.
    if (!child || child == owner) continue;
    ++g_modelAttachDepth;
    // Passes false so that a failed search in one child does not delete the node while its
    // siblings are still to be tried; the real ownership flag is set below on success.
    const bool attached = Attach(child, pointHash, false);
    --g_modelAttachDepth;
    if (attached) {
      flags = ownsSelf ? (flags | kAttachOwnsSelf) : (flags & ~kAttachOwnsSelf);
      return true;
    }
  }
  // Reached only when no point was found; the refusals at the top leave the node alive. After this
  // the caller must not touch a node it passed with ownsSelf.
  if (ownsSelf) delete this;
  return false;
}

bool AttachNode::AttachByName(ObjectModel* owner, const char* pointName, bool ownsSelf) {
  return Attach(owner, pointName ? NameHash_Compute(pointName) : 0, ownsSelf);
}

bool AttachNode::Reattach(ObjectModel* owner, uint32_t pointHash, bool ownsSelf) {
  if (parent) {
    // Detaching must not delete the node that is about to attach again.
    const uint32_t keep = flags & kAttachOwnsSelf;
    flags &= ~kAttachOwnsSelf;
    Detach();
    flags |= keep;
  }
  return Attach(owner, pointHash, ownsSelf);
}

bool AttachNode::ReattachByName(ObjectModel* owner, const char* pointName, bool ownsSelf) {
  return Reattach(owner, pointName ? NameHash_Compute(pointName) : 0, ownsSelf);
}

void ModelComponent_SetIdList(ModelComponent* component, const IdList& list, const void* node) {
  component->list = list;
  component->node = node;
}
void ModelComponent_SetFlag40(ModelComponent* component, bool on) { component->flag40 = on; }

void IdListAttachment_Construct(IdListAttachment* node, uint32_t definitionId, const IdList& list, EntityGuid owner) {
  node->definitionId = definitionId;
  node->list = list;
  // Clamped before the list is copied to the components, so they get the same bounded count: 12
  // becomes 8.
  if (node->list.count > kIdListMax) node->list.count = kIdListMax;
  node->owner = owner;
  for (ModelComponent& c : node->components) ModelComponent_SetIdList(&c, node->list, node);
}

void EffectAttachNode_ConstructBone(EffectAttachNode* node, uint32_t templateId, EntityGuid owner) {
  node->templateId = templateId;
  node->owner = owner;
  node->point = false;
}
void EffectAttachNode_ConstructPoint(EffectAttachNode* node, uint32_t templateId, EntityGuid owner) {
  node->templateId = templateId;
  node->owner = owner;
  node->point = true;
}

ObjectModel::ObjectModel(uint32_t modelHash) { modelHashes[0] = modelHash; }

// Each node is unlinked before it is deleted, so its destructor finds no parent and does not reach
// back into this mesh. Nodes without ownedByMesh survive with a null parent and stay with their
// holder.
ObjectModel::~ObjectModel() {
  if (backPointer) *backPointer = nullptr;
  while (nodes) {
    AttachNode* n = nodes;
    DetachNode(n);
    if (n->ownedByMesh) delete n;
  }
}

bool ObjectModel::TransformByBone(const Vec3& localPosition, const Quat& localRotation, int32_t boneIndex,
                                    Vec3* outPosition, Quat* outRotation) {
  // The facade knows only the root, whose frame is model space itself, so the values pass through
  // unchanged. Any other index fails and leaves the outputs untouched.
  if (boneIndex != 0) return false;
  *outPosition = localPosition;
  *outRotation = localRotation;
  return true;
}

void ObjectModel::SetModel(uint32_t modelHash, uint32_t slot) {
  if (slot < 3) modelHashes[slot] = modelHash;
}

// New nodes go to the head of the list, so the latest one attached is visited first.
bool ObjectModel::AttachNodeAt(AttachNode* node, uint32_t bone) {
  if (!node || node->parent) return false;
  Matrix3 r;
  Vec3 p;
  if (!FindBoneByHash(bone, &r, &p, 1, -1)) return false;
  node->boneHash = bone;
  node->parent = this;
  node->nextSibling = nodes;
  nodes = node;
  return true;
}

bool ObjectModel::AttachNodeAtIndex(AttachNode* node, int32_t boneIndex, const Vec3& offset,
                                      const Quat& rotation) {
  if (!node || node->parent) return false;
  Vec3 p;
  Quat q;
  // Asks only whether the index exists; the node keeps the offset and rotation as given, not the
  // transformed results.
  if (!TransformByBone(offset, rotation, boneIndex, &p, &q)) return false;
  node->boneIndex = boneIndex;
  node->offset = offset;
  node->rotation = rotation;
  node->parent = this;
  node->nextSibling = nodes;
  nodes = node;
  return true;
}

bool ObjectModel::DetachNode(AttachNode* node) {
  // Walks the links rather than the nodes, so removing the head needs no special case. A node that
  // is not in this list is left unchanged.
  for (AttachNode** link = &nodes; *link; link = &(*link)->nextSibling) {
    if (*link != node) continue;
    *link = node->nextSibling;
    // Cleared only after the link has taken its value; the other order would cut off the rest of
    // the chain.
    node->nextSibling = nullptr;
    node->parent = nullptr;
    return true;
  }
  return false;
}

bool ObjectModel::HasNode(const AttachNode* node) const {
  for (const AttachNode* n = nodes; n; n = n->nextSibling)
    if (n == node) return true;
  return false;
}

ObjectModel* ObjectModel_Construct(uint32_t modelHash) { return g_modelAnimation->ConstructModel(modelHash); }

void ObjectModel_SetModel(ObjectModel* mesh, uint32_t modelHash, uint32_t slot) {
  if (mesh) mesh->SetModel(modelHash, slot);
}

void ObjectModel::SetTransform(const Vec3& p, const Matrix3& r) {
  // The comparison is with the stored transform, which a skipped call leaves alone, so slow drift
  // adds up until it passes the tolerance and is then stored.
  if (ModelNearlySame(position, p) && ModelNearlySameRotation(rotation, r)) return;
  position = p;
  rotation = r;
}

void ObjectModel_SetTransform(ObjectModel* mesh, const Vec3& p, const Matrix3& r) {
  if (mesh) mesh->SetTransform(p, r);
}

void BoneAttachNode::Update(float dt, bool) {
  // A node carrying its own parent would make the mesh update itself.
  if (!carried || carried == parent) return;
  const int32_t frame = int32_t(FrameClock_Get().frameCounter);
  // The stamp lets several calls in one frame advance the carried mesh only once, by the first
  // call's dt.
  if (lastUpdateFrame == frame) return;
  lastUpdateFrame = frame;
  carried->Update(dt);
}

bool BoneAttachNode_PlaceCarried(BoneAttachNode* node) {
  if (!node || !node->parent || !node->carried || node->carried == node->parent) return false;
  Matrix3 r;
  Vec3 p;
  if (!node->parent->FindBoneByHash(node->boneHash, &r, &p, 1, -1)) return false;
  ObjectModel_SetTransform(node->carried, p, r);
  return true;
}

void ObjectModel_Update(ObjectModel* mesh, float dt) {
  if (!mesh) return;
  mesh->Update(dt);
  // The nodes hear of the frame after the mesh has updated, so they see its new state.
  for (AttachNode* n = mesh->nodes; n; n = n->nextSibling) n->OnFrame();
}

bool ObjectModel_FindBoneByHash(ObjectModel* mesh, uint32_t boneHash, Matrix3* outRotation, Vec3* outPosition,
                                  uint32_t flags, int32_t slot) {
  return mesh && mesh->FindBoneByHash(boneHash, outRotation, outPosition, flags, slot);
}

bool ObjectModel_AttachAtBone(ObjectModel* parent, ObjectModel* child, const Vec3& offset, const Quat& rotation,
                                int32_t boneIndex) {
  if (!parent || !child || parent == child) return false;
  Vec3 p;
  Quat q;
  // The bone index is tried before allocating, so a bad one costs no node.
  if (!parent->TransformByBone(offset, rotation, boneIndex, &p, &q)) return false;
  auto* node = new BoneAttachNode(child);
  // Nobody else keeps a pointer to this node, so the parent's destructor or
  // ObjectModel_DetachInstance has to delete it.
  node->ownedByMesh = true;
  if (parent->AttachNodeAtIndex(node, boneIndex, offset, rotation)) return true;
  delete node;
  return false;
}

bool ObjectModel_DetachInstance(ObjectModel* parent, ObjectModel* child) {
  if (!parent || !child) return false;
  for (AttachNode* n = parent->nodes; n; n = n->nextSibling) {
    if (n->ChildMesh() != child) continue;
    parent->DetachNode(n);
    // Offset attachments own the node the parent made for them; bone
    // attachments keep theirs in the game object.
    if (n->ownedByMesh) delete n;
    // Only the first node carrying the child is removed. Returning here also avoids reading
    // nextSibling from a node that was just detached and perhaps deleted.
    return true;
  }
  return false;
}

void ObjectModel_UpdateNodes(ObjectModel* mesh) {
  if (!mesh) return;
  for (AttachNode* n = mesh->nodes; n; n = n->nextSibling) n->OnUpdate();
}

void ObjectModel_SetNodesHidden(ObjectModel* mesh, bool hidden) {
  if (!mesh) return;
  for (AttachNode* n = mesh->nodes; n; n = n->nextSibling) n->SetHidden(hidden);
}

// All 16 layers are reset although count is 0, because the AnimLayer members have no initial
// values of their own.
void AnimLayerList_Default(AnimLayerList* list) {
  list->count = 0;
  for (AnimLayer& l : list->layers) l = AnimLayer{0, 4};
}

void AnimComponentBase::Start(const AnimLayerList& /*layers*/, const AnimSequenceRequest& request) {
  // The match is bytewise over the whole request, so a change in any member, such as the start
  // time alone, starts anew. An identical request leaves finished as it is, even when the sequence
  // has ended.
  if (started && std::memcmp(&running, &request, sizeof(request)) == 0) return;
  running = request;
  started = true;
  finished = false;
}

// Null puts the null service back, so ObjectModel_Construct can call through the pointer unchecked
// and then answers null. The service is not owned here.
void AnimationService_Install(AnimationService* service) {
  g_modelAnimation = service ? service : &g_modelNullAnimation;
}
AnimationService* AnimationService_Get() { return g_modelAnimation; }
