/*
 * Keeps a model's animation tree and turns it into one pose on demand. A node enters an id table
 * first, then its parent's child chain, which is held in descending sortKey order. Update advances
 * the children and drops those that ask to be removed. Evaluation walks the tree depth first: a
 * blend node gathers its children in its buffer, then merges that into its parent's. Root bone,
 * remaining bones, root motion and markers have separate stamps; one equal to changeCounter marks
 * that result as current. The add functions own the link they are given, even when they fail.
 */
#include "animation/playback/anim_set.h"

#include <cmath>

#include "animation/model/model_instance.h"
#include "animation/playback/blend_link.h"
#include "animation/services/camera_service.h"
#include "foundation/time/clock.h"
#include "physics/geometry/ray_read_only.h"
#include "resources/models/skinned_model.h"

namespace {
constexpr uint32_t kAnimSetBuckets = 4;

void* AnimSetLookup(const HashTable* table, uint32_t id) {
  return HashTable_FindValue(table, id);
}

// With kNodeFirstFreeId the search counts up from id, skips 0 and wraps round: if 7 and 8 are
// taken, asking for 7 gives 9. Without the flag, 0 or a taken id clears ok but is still returned,
// so callers must test ok and not the value.
uint32_t AnimSetPickId(const HashTable* table, uint32_t id, uint32_t flags, bool* ok) {
  *ok = true;
  if (flags & kNodeFirstFreeId) {
    uint32_t v = id;
    for (;;) {
      if (v != 0 && !HashTable_FindValue(table, v)) return v;
      if (++v == id) break;
    }
    *ok = false;
    return 0;
  }
  if (id == 0 || HashTable_FindValue(table, id)) *ok = false;
  return id;
}

// The model's pose was built for this counter: root bone only.
void AnimSetRunRootBone(AnimSet* set, ModelInstance* instance) {
  const Skeleton* skeleton = instance->skeletons[0];
  if (set->root && (set->root->flags & kNodeEnabled) && skeleton)
    set->root->EvaluateBones(skeleton, 0, 0, 0, 1.0f, false, nullptr);
  set->rootBoneCounter = set->changeCounter;
}
}  // namespace

uint32_t AnimSet_FrameNumber() { return FrameClock_Get().frameCounter; }

void AnimSet_Construct(AnimSet* set) {
  HashTable_Init(&set->blendNodes, kAnimSetBuckets);
  HashTable_Init(&set->instances, kAnimSetBuckets);
  set->markerBits = 0;
  // Starting one ahead of the stamps makes every pass count as stale, so the first request for
  // each does its work.
  set->changeCounter = 1;
  set->rootBoneCounter = set->poseCounter = set->rootMotionCounter = set->markerCounter = 0;
}

void AnimSet_Destroy(AnimSet* set) {
  // The tree goes before the tables, because a blend node's destructor still looks itself up in
  // its owner's table.
  delete set->root;
  set->root = nullptr;
  HashTable_Destroy(&set->blendNodes);
  HashTable_Destroy(&set->instances);
}

AnimBlendNode* AnimSet_FindBlendNode(const AnimSet* set, uint32_t id) {
  return static_cast<AnimBlendNode*>(AnimSetLookup(&set->blendNodes, id));
}

AnimInstance* AnimSet_FindInstance(const AnimSet* set, uint32_t id) {
  return static_cast<AnimInstance*>(AnimSetLookup(&set->instances, id));
}

// A parentId that names no blend node falls back to the root, so the result is null only when the
// set has no root either.
AnimBlendNode* AnimSet_ParentOf(const AnimSet* set, const AnimNode* node) {
  AnimBlendNode* p = AnimSet_FindBlendNode(set, node->parentId);
  return p ? p : set->root;
}

// A null link is not a neutral default: AnimBlendNode_AddChild takes it as an order to replace all
// present children of the parent.
AnimBlendNode* AnimSet_AddBlendNode(AnimSet* set, uint32_t id, uint32_t flags, uint32_t sortKey, BlendLink* link,
                                    AnimBlendNode* parent, ModelInstance* owner) {
  bool ok = false;
  const uint32_t useId = AnimSetPickId(&set->blendNodes, id, flags, &ok);
  if (!parent) parent = set->root;
  if (!ok || !parent) {
    delete link;
    return nullptr;
  }
  // A mirrored node borrows the parent's buffer and must not outlive it. The first-free flag is
  // dropped because the id is settled by now, so a later clone asks for exactly this id.
  AnimBlendNode* node = new AnimBlendNode(useId, flags & ~kNodeFirstFreeId, sortKey,
                                          (flags & kNodeMirrored) ? parent->pose : nullptr);
  node->owner = owner;
  if (HashTable_Insert(&set->blendNodes, useId, node) == set->blendNodes.bucketCount) {
    node->owner = nullptr;  // not in the table: nothing to leave
    delete node;
    delete link;
    return nullptr;
  }
  if (!AnimBlendNode_AddChild(parent, node, link)) {
    // The node is registered by now; its destructor takes the table entry out again through owner.
    // AddChild has already deleted the link.
    delete node;
    return nullptr;
  }
  return node;
}

AnimInstance* AnimSet_PlayAnim(AnimSet* set, uint32_t id, uint32_t flags, uint32_t sortKey, uint32_t clipHash,
                               BlendLink* link, AnimBlendNode* parent, ModelInstance* owner) {
  bool ok = false;
  // Instances have a table of their own, so an instance may carry the same id as a blend node.
  const uint32_t useId = AnimSetPickId(&set->instances, id, flags, &ok);
  if (!parent) parent = set->root;
  if (!ok || !parent) {
    delete link;
    return nullptr;
  }
  AnimInstance* node = new AnimInstance(useId, flags & ~kNodeFirstFreeId, sortKey, clipHash);
  node->owner = owner;
  if (HashTable_Insert(&set->instances, useId, node) == set->instances.bucketCount) {
    node->owner = nullptr;
    delete node;
    delete link;
    return nullptr;
  }
  if (!AnimBlendNode_AddChild(parent, node, link)) {
    delete node;
    return nullptr;
  }
  if (owner && owner->skeletons[0] && node->clip) node->boneMap = BoneRemap_Get(owner->skeletons[0], node->clip);
  return node;
}

AnimInstance* ModelInstance_FindAnimInstance(ModelInstance* instance, uint32_t id) {
  return instance ? AnimSet_FindInstance(&instance->animSet, id) : nullptr;
}

bool AnimSet_RemoveById(AnimSet* set, uint32_t id) {
  // Blend nodes are searched first, so an id present in both tables means the blend node here.
  AnimNode* node = AnimSet_FindBlendNode(set, id);
  if (!node) node = AnimSet_FindInstance(set, id);
  if (!node) return false;
  AnimBlendNode* parent = AnimSet_ParentOf(set, node);
  return parent && AnimBlendNode_RemoveChild(parent, node);
}

// Picks the last bone worth animating, never above lastBone. Mode 2 uses the skeleton's wordC when
// it lies between 1 and boneCount - 1, mode 0 goes by camera distance, and other modes keep
// lastBone.
int32_t AnimSet_BoneLimit(const ModelInstance* instance, int32_t lastBone, int32_t lodMode) {
  const Skeleton* skeleton = instance->skeletons[0];
  int32_t limit = lastBone;
  if (lodMode == 2) {
    limit = (skeleton->wordC > 0 && int32_t(skeleton->wordC) < skeleton->boneCount) ? int32_t(skeleton->wordC) : lastBone;
  } else if (lodMode == 0) {
    Vec3 camera;
    float halfAngle = 0.0f, scale = 1.0f;
    // Without an active camera, or nearer than the first limb entry, this maximum stays and
    // lastBone wins.
    limit = 0x7FFFFFFF;
    if (CameraService_Get()->ActiveCamera(&camera, &halfAngle, &scale)) {
      const float d = std::sqrt(Vec3_DistanceSq(camera, instance->position)) * 2.0f * halfAngle;
      // Entries must be sorted by rising value, as the walk stops at the first one not reached.
      // With entries (10, bone 40) and (30, bone 12), distance 20 and half angle 0.5 give d = 20
      // and limit 40; distance 40 gives limit 12.
      for (const ModelLimb& e : skeleton->limbs) {
        if (!(d >= e.value)) break;
        limit = e.bone;
      }
    }
  }
  return limit < lastBone ? limit : lastBone;
}

void AnimSet_EvaluateRootBone(AnimSet* set, ModelInstance* instance) {
  if (set->rootBoneCounter == set->changeCounter) return;
  // The stamp is left alone on this path, so the next call outside read-only mode still does the
  // work.
  if (RayReadOnly_Active()) {
    RayReadOnly_GiveUp();
    return;
  }
  AnimSetRunRootBone(set, instance);
}

namespace {
// Builds the root buffer for the bones up to the limit; the remaining bones
// up to lastBone receive the bind pose.
bool AnimSetBuildPose(AnimSet* set, ModelInstance* instance, int32_t lastBone, int32_t lodMode, int32_t* outLimit) {
  const Skeleton* skeleton = instance->skeletons[0];
  // A lastBone of 0 leaves nothing to do, since bone 0 belongs to the root bone pass. On false,
  // outLimit is not written.
  if (lastBone == 0 || !skeleton || set->poseCounter == set->changeCounter) return false;
  const int32_t limit = AnimSet_BoneLimit(instance, lastBone, lodMode);
  if (set->root && (set->root->flags & kNodeEnabled))
    set->root->EvaluateBones(skeleton, 1, limit, lastBone, 1.0f, false, nullptr);
  // Stamped before the modifiers run, so a modifier that asks for the pose again gets false rather
  // than a second build.
  set->poseCounter = set->changeCounter;
  *outLimit = limit;
  return true;
}

void AnimSetRunModifiers(AnimSet* set, ModelInstance* instance, int32_t lastBone, int32_t lodMode, int32_t limit) {
  // The next link is read after ModifyPose returns, so a modifier must not free its own list link
  // during the call.
  for (ListLink* l = instance->poseModifiers.head.next; l != &instance->poseModifiers.tail; l = l->next)
    static_cast<ModelController*>(l->payload)->ModifyPose(instance, limit);
  const Skeleton* skeleton = instance->skeletons[0];
  // IK needs the whole skeleton: with 60 bones it runs only for lastBone 59. Its own counter
  // limits it to one solve per change, while the modifiers above run on every call.
  if (instance->ikController && instance->ikEnabled && lodMode != 2 && skeleton && lastBone + 1 == skeleton->boneCount &&
      instance->ikSolvedCounter != set->changeCounter) {
    instance->ikSolvedCounter = set->changeCounter;
    instance->ikController->Apply(instance, set->root->pose);
  }
}
}  // namespace

bool AnimSet_EvaluatePose(AnimSet* set, ModelInstance* instance, int32_t lastBone, int32_t lodMode) {
  int32_t limit = 0;
  if (!AnimSetBuildPose(set, instance, lastBone, lodMode, &limit)) return false;
  AnimSetRunModifiers(set, instance, lastBone, lodMode, limit);
  return true;
}

void AnimSet_Evaluate(AnimSet* set, ModelInstance* instance, int32_t lodMode) {
  const Skeleton* skeleton = instance->skeletons[0];
  if (!skeleton) return;
  AnimSet_EvaluateRootBone(set, instance);
  if (set->poseCounter != set->changeCounter) {
    AnimSet_EvaluatePose(set, instance, skeleton->boneCount - 1, lodMode);
    ModelInstance_PushBoneTransforms(instance);
    // Needed when EvaluatePose declines without stamping, as for a one-bone skeleton where
    // lastBone is 0; otherwise the transforms would be pushed again on each call.
    set->poseCounter = set->changeCounter;
  }
}

// First half of AnimSet_Evaluate: it builds the buffer but runs no modifiers and pushes nothing.
// True means a new pose was built and AnimSet_FinishEvaluate has still to follow.
bool AnimSet_EvaluatePoseOnly(AnimSet* set, ModelInstance* instance, int32_t lodMode) {
  const Skeleton* skeleton = instance->skeletons[0];
  if (!skeleton) return false;
  AnimSet_EvaluateRootBone(set, instance);
  int32_t limit = 0;
  return AnimSetBuildPose(set, instance, skeleton->boneCount - 1, lodMode, &limit);
}

// Checks no stamp, so call it once per built pose; a second call would run the modifiers over
// their own result. Pass the same lodMode as for the build, because the bone limit is worked out
// anew.
void AnimSet_FinishEvaluate(AnimSet* set, ModelInstance* instance, int32_t lodMode) {
  const Skeleton* skeleton = instance->skeletons[0];
  if (!skeleton) return;
  const int32_t lastBone = skeleton->boneCount - 1;
  AnimSetRunModifiers(set, instance, lastBone, lodMode, AnimSet_BoneLimit(instance, lastBone, lodMode));
  ModelInstance_PushBoneTransforms(instance);
}

void AnimSet_SyncPlayer(AnimSet* set, ModelInstance* instance) {
  if (set->rootMotionCounter == set->changeCounter) return;
  if (RayReadOnly_Active()) {
    RayReadOnly_GiveUp();
    return;
  }
  set->rootMotionCounter = set->changeCounter;
  const Skeleton* skeleton = instance->skeletons[0];
  if (!set->root || !(set->root->flags & kNodeEnabled) || !skeleton) return;
  // Root motion reads the additive state of bone 0 in each blend buffer, so the root bone pass has
  // to come first.
  AnimSet_EvaluateRootBone(set, instance);
  set->root->EvaluateRootMotion(skeleton, 1.0f, false, false, nullptr);
}

namespace {
void AnimSetCollectOne(uint32_t, void* value, void* context) {
  // ForEach hands over the address of the table's value slot, not the stored pointer, hence the
  // extra dereference.
  AnimInstance* a = *static_cast<AnimInstance**>(value);
  if (a->flags & kNodeEnabled) *static_cast<uint32_t*>(context) |= a->GetMarkerBits();
}
}  // namespace

uint32_t AnimSet_CollectMarkers(AnimSet* set) {
  uint32_t bits = 0;
  // This goes through the table and not the tree: only the root's and the instance's own enabled
  // flags count, not those of blend nodes between them.
  if (set->root && (set->root->flags & kNodeEnabled)) HashTable_ForEach(&set->instances, AnimSetCollectOne, &bits);
  set->markerBits = bits;
  set->markerCounter = set->changeCounter;
  return bits;
}

// ---- Nodes ---------------------------------------------------------------------------

AnimNode::~AnimNode() {
  // Deleting the link deletes the next sibling, whose destructor does the same, so the call depth
  // grows with the length of the chain. Detach outLink first to destroy a single node.
  BlendLink* l = outLink;
  outLink = nullptr;
  delete l;
}

AnimBlendNode::AnimBlendNode(uint32_t id, uint32_t flags, uint32_t sortKey, PoseBuffer* sharedPose)
    : AnimNode(id, flags, sortKey) {
  if (sharedPose) {
    pose = sharedPose;
  } else {
    pose = new PoseBuffer();
    nodeBits |= kBlendOwnsPose;
  }
}

AnimBlendNode::~AnimBlendNode() {
  // Children go first, since mirrored ones point at this node's buffer without owning it.
  AnimBlendNode_ClearChildren(this);
  if (nodeBits & kBlendOwnsPose) delete pose;
  pose = nullptr;
  // The identity test protects an entry that another node holds under the same id.
  if (owner && AnimSet_FindBlendNode(&owner->animSet, id) == this) HashTable_RemoveKey(&owner->animSet.blendNodes, id);
}

void AnimBlendNode::Disable() {
  flags &= ~kNodeEnabled;
  if (!(flags & kNodeReversed) && pose) PoseBuffer_Reset(pose);
}

uint32_t AnimBlendNode::GetMarkerBits() {
  uint32_t bits = 0;
  for (AnimNode* c = firstChild; c; c = c->outLink ? c->outLink->next : nullptr) bits |= c->GetMarkerBits();
  return bits;
}

int32_t AnimBlendNode::GetBounds(Aabb* box) {
  int32_t sum = 0;
  for (AnimNode* c = firstChild; c; c = c->outLink ? c->outLink->next : nullptr)
    if (c->flags & kNodeEnabled) sum += c->GetBounds(box);
  return sum;
}

bool AnimBlendNode::IsAdditive() const {
  // An empty buffer also counts as additive, as both counts are 0.
  return pose && PoseBuffer_SetCount(pose) == PoseBuffer_AdditiveCount(pose);
}

int32_t AnimBlendNode::EvaluateBones(const SkinnedModel* skeleton, int32_t first, int32_t last, int32_t fillLimit,
                                     float weight, bool layerBlend, AnimBlendNode* parent) {
  if (!skeleton || !pose) return 0;
  if (!PoseBuffer_Prepare(pose, uint32_t(skeleton->boneCount))) return 0;
  int32_t sum = 0;
  float w = 1.0f;
  bool l = false;
  // A link holds the weight of the child behind it, and the first child has none and enters at 1.
  // With A, a link of 0.25 and B, A is evaluated at 1 and B at 0.25. Weights are not multiplied
  // along the chain, and B keeps 0.25 even if A is disabled.
  for (AnimNode* c = firstChild; c; c = c->outLink ? c->outLink->next : nullptr) {
    if ((c->flags & kNodeEnabled) && w > 0.0f)
      sum += c->EvaluateBones(skeleton, first, last, fillLimit, w, l || (nodeBits & kBlendAdditiveLayers), this);
    if (c->outLink) {
      w = c->outLink->Weight();
      l = (c->outLink->flags & kLinkLayerBlend) != 0;
    }
  }
  // Only the root has no parent: its buffer is the final pose, so gaps up to fillLimit are filled
  // from the bind pose instead of being merged upwards.
  if (!parent) {
    if (first >= 0 && fillLimit >= first) PoseBuffer_FillFromBind(pose, skeleton, uint32_t(first), uint32_t(fillLimit));
    pose->header = (pose->header | kPoseComplete) & ~kPoseWorldSpace;
    return sum;
  }
  // With a shared buffer the children have already written into the parent's pose; merging would
  // apply the pose to itself.
  if (sum == 0 || (flags & kNodeMirrored) || parent->pose == pose) return sum;
  PoseBuffer* dst = parent->pose;
  const int32_t n = int32_t(PoseBuffer_BoneCount(pose));
  for (int32_t b = first < 0 ? 0 : first; b <= last && b < n; ++b) {
    if (!PoseBuffer_IsSet(pose, uint32_t(b))) continue;
    const bool additive = PoseBuffer_IsAdditive(pose, uint32_t(b));
    // Additive bones are normally added on top of the parent's. They are blended only under layer
    // blending, when a previous sibling exists and the parent's bone is set and additive too.
    if (!additive || (layerBlend && inLink && PoseBuffer_IsSet(dst, uint32_t(b)) && PoseBuffer_IsAdditive(dst, uint32_t(b))))
      PoseBuffer_BlendBone(dst, uint32_t(b), pose->bones[b], additive, weight);
    else
      PoseBuffer_AddBone(dst, uint32_t(b), pose->bones[b], weight);
  }
  dst->header |= pose->header & kPoseIncomplete;
  return sum;
}

int32_t AnimBlendNode::EvaluateRootMotion(const SkinnedModel* skeleton, float weight, bool layerBlend, bool spherical,
                                          AnimBlendNode* parent) {
  if (!pose) return 0;
  int32_t sum = 0;
  float w = 1.0f;
  bool l = false, s = false;
  for (AnimNode* c = firstChild; c; c = c->outLink ? c->outLink->next : nullptr) {
    if ((c->flags & kNodeEnabled) && w > 0.0f)
      sum += c->EvaluateRootMotion(skeleton, w, l || (nodeBits & kBlendAdditiveLayers), s, this);
    if (c->outLink) {
      w = c->outLink->Weight();
      l = (c->outLink->flags & kLinkLayerBlend) != 0;
      s = (c->outLink->flags & kLinkSpherical) != 0;
    }
  }
  if (!parent || sum == 0 || parent->pose == pose) return sum;
  PoseBuffer* dst = parent->pose;
  const bool ownAdditive = PoseBuffer_IsAdditive(pose, 0);
  const bool blend = !ownAdditive || (layerBlend && inLink && PoseBuffer_IsAdditive(dst, 0));
  // These flags lift one channel to full weight: at weight 0.25 with only kNodeFullRootTurn set,
  // the turn enters at 1 and the other two at 0.25.
  const float wt = (flags & kNodeFullRootTranslation) ? 1.0f : weight;
  const float wr = (flags & kNodeFullRootTurn) ? 1.0f : weight;
  const float wx = (flags & kNodeFullRootTransform) ? 1.0f : weight;
  if (pose->header & kPoseHasTranslation) {
    if (blend) PoseBuffer_BlendRootTranslation(dst, pose->translation, ownAdditive, wt, spherical && ownAdditive);
    else PoseBuffer_AddRootTranslation(dst, pose->translation, wt);
  }
  if (pose->header & kPoseHasTurn) {
    if (blend) PoseBuffer_BlendRootTurn(dst, pose->turnAxis, pose->turnRate, ownAdditive, wr);
    else PoseBuffer_AddRootTurn(dst, pose->turnAxis, pose->turnRate, wr);
  }
  if (pose->header & kPoseHasTransform) {
    if (blend) PoseBuffer_BlendRootTransform(dst, pose->rootPosition, pose->rootRotation, ownAdditive, wx);
    else PoseBuffer_AddRootTransform(dst, pose->rootPosition, pose->rootRotation, wx);
  }
  dst->header |= pose->header & kPoseIncomplete;
  return sum;
}

bool AnimBlendNode::HandleCommand(int32_t code, const void* arg) {
  if ((flags & kNodeLoop) && (code == kAnimCmdStopRemove || code == kAnimCmdStopBeneath) && !arg) return false;
  bool result = false;
  for (AnimNode* c = firstChild; c; c = c->outLink ? c->outLink->next : nullptr) {
    // Children ahead of arg get the command with a null argument, so nested blend nodes pass it to
    // their whole chain unless kNodeLoop shields them. For children A, B, C and arg C, A and B are
    // told. If arg is not a direct child, all are.
    if (code == kAnimCmdStopBeneath) {
      if (c == arg) break;
      result |= c->HandleCommand(code, nullptr);
    } else {
      result |= c->HandleCommand(code, arg);
    }
  }
  return result;
}

void AnimBlendNode::Update(float dt, bool force) {
  const uint32_t frame = AnimSet_FrameNumber();
  // One update per frame, so time does not advance twice when several callers reach the node;
  // force overrides this.
  if (!force && lastUpdateFrame == frame) return;
  lastUpdateFrame = frame;
  if (pose) PoseBuffer_ClearFrame(pose);
  if (!firstChild) return;
  bool all = true;
  for (AnimNode* c = firstChild; c;) {
    AnimNode* next = c->outLink ? c->outLink->next : nullptr;
    c->Update(dt, force);
    // Asked before removal, so a child dropped in this pass still counts. IsComplete stands on the
    // left so that it is called for each child.
    all = c->IsComplete() && all;
    if (c->outLink) c->outLink->Update(dt, c);
    // Read after the link's update and before the removal, which may free c and its links.
    next = c->outLink ? c->outLink->next : nullptr;
    if (c->ShouldRemove() && owner) AnimSet_RemoveById(&owner->animSet, c->id);
    c = next;
  }
  if (all) nodeBits |= kBlendAllComplete;
  else nodeBits &= ~kBlendAllComplete;
}

bool AnimBlendNode::CloneInto(ModelInstance* target) {
  BlendLink* link = inLink ? inLink->Clone() : nullptr;
  AnimSet* set = &target->animSet;
  AnimBlendNode* parent = AnimSet_FindBlendNode(set, parentId);
  // A fresh link stands in for a missing one, because null would clear the target parent's
  // children.
  AnimBlendNode* node = AnimSet_AddBlendNode(set, id, flags, sortKey, link ? link : new BlendLink(), parent, target);
  if (!node) return false;
  if (pose && node->pose != pose) PoseBuffer_CopyFrom(node->pose, pose);
  node->userValue = userValue;
  node->lastUpdateFrame = lastUpdateFrame;
  // Children come after their parent is registered, since each looks it up in the target by
  // parentId. Going first to last keeps the order of equal sort keys.
  for (AnimNode* c = firstChild; c; c = c->outLink ? c->outLink->next : nullptr) c->CloneInto(target);
  return true;
}

// ---- Child chain ----------------------------------------------------------------------

bool AnimBlendNode_AddChild(AnimBlendNode* node, AnimNode* child, BlendLink* link) {
  if (child->outLink) {
    delete link;
    return false;
  }
  child->parentId = node->id;
  // Each old child leaves through its owner's set where possible, else directly from the chain;
  // the break prevents an endless loop when neither works.
  if (!link) {
    while (node->firstChild) {
      AnimNode* c = node->firstChild;
      if (!(c->owner && AnimSet_RemoveById(&c->owner->animSet, c->id)) && !AnimBlendNode_RemoveChild(node, c)) break;
    }
    node->firstChild = node->lastChild = child;
    child->inLink = nullptr;
    node->nodeBits = (node->nodeBits & ~0xFFFFu) | 1u;
    return true;
  }
  if (!node->firstChild) {
    delete link;
    node->firstChild = node->lastChild = child;
    child->inLink = nullptr;
  } else {
    // Searching from the back puts a new child behind those with an equal key: adding 20 to 30,
    // 20, 10 gives 30, 20, 20, 10.
    AnimNode* at = node->lastChild;
    while (at && at->sortKey < child->sortKey) at = at->inLink ? at->inLink->previous : nullptr;
    if (at) {
      BlendLink* following = at->outLink;
      at->outLink = link;
      link->previous = at;
      link->next = child;
      child->inLink = link;
      if (following) {
        // The old link moves behind the new child, so the next sibling keeps its weight.
        child->outLink = following;
        following->previous = child;
      } else {
        node->lastChild = child;
      }
    } else {
      // The first child has no in-link, so the given link is dropped and the former first child
      // gets a default one.
      delete link;
      BlendLink* d = new BlendLink();
      d->previous = child;
      d->next = node->firstChild;
      child->outLink = d;
      child->inLink = nullptr;
      node->firstChild->inLink = d;
      node->firstChild = child;
    }
  }
  node->nodeBits = (node->nodeBits & ~0xFFFFu) | ((node->ChildCount() + 1) & 0xFFFF);
  return true;
}

bool AnimBlendNode_RemoveChild(AnimBlendNode* node, AnimNode* child) {
  bool found = false;
  for (AnimNode* c = node->firstChild; c; c = c->outLink ? c->outLink->next : nullptr)
    if (c == child) {
      found = true;
      break;
    }
  if (!found) return false;
  node->nodeBits = (node->nodeBits & ~0xFFFFu) | ((node->ChildCount() - 1) & 0xFFFF);
  BlendLink* out = child->outLink;
  if (child->inLink) {
    BlendLink* in = child->inLink;
    AnimNode* prev = in->previous;
    in->OnDetach();
    // The successor keeps its own in-link and weight; only the link's previous end changes.
    prev->outLink = out;
    if (out) {
      out->previous = prev;
    } else {
      node->lastChild = prev;
    }
    // Without this, destroying the child would take the rest of the chain with it.
    child->outLink = nullptr;
    child->inLink = nullptr;
    in->previous = nullptr;
    delete in;  // destroys the child
  } else {
    AnimNode* next = out ? out->next : nullptr;
    if (out) out->next = nullptr;  // the successor stays; the link goes with the child
    // The successor loses its in-link and from now on evaluates at weight 1.
    node->firstChild = next;
    if (next) next->inLink = nullptr;
    else node->lastChild = nullptr;
    delete child;
  }
  return true;
}

int32_t AnimBlendNode_ClearChildren(AnimBlendNode* node) {
  AnimNode* first = node->firstChild;
  // The node is emptied before the delete, so code run by the children's destructors never sees a
  // half-destroyed chain.
  node->firstChild = node->lastChild = nullptr;
  node->nodeBits &= ~(0xFFFFu | kBlendAllComplete);
  delete first;
  return 1;
}

// Takes over link in either case; a first child has no in-link to replace, so the new one is
// deleted.
void AnimNode_ReplaceInLink(AnimNode* node, BlendLink* link) {
  BlendLink* old = node->inLink;
  if (!old) {
    delete link;
    return;
  }
  AnimNode* prev = old->previous;
  old->OnDetach();
  old->next = nullptr;  // the node stays
  link->previous = prev;
  link->next = node;
  prev->outLink = link;
  node->inLink = link;
  delete old;
}
