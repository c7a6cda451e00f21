/*
 * Manages skeletal clips and the small records used to play them. Published clips sit in a
 * registry table whose destroy callback drops their cached query results and then frees everything
 * they own. Bone remaps are built on first request and kept in a global hash table until it is
 * cleared. The remaining functions work on storage the caller holds: event runs, pose buffers,
 * override slots and pooled instance records. Allocation failures are reported through null or
 * false.
 */
#include "resources/animation/animation.h"

#include <cmath>
#include <new>

#include "foundation/containers/resource_registry.h"
#include "foundation/memory/block_pool.h"
#include "foundation/time/random.h"
#include "resources/models/model_services.h"
#include "resources/models/skinned_model.h"
#include "resources/regions/query_cache.h"

namespace {
// A published animation leaves the cached query results with its table
// entry (a level's release frees its animations, while the cache lives on
// into the next level).
void AnimationDestroyEntry(void* object) {
  // The cache has to forget the pointer while the object still exists; released first, the cache
  // could hand out a freed animation.
  QueryCache_Forget(AnimQueryCache_Get(), object);
  Animation_Release(static_cast<Animation*>(object));
}

ResourceRegistryTable<1024>& AnimationTable() {
  static ResourceRegistryTable<1024> table(&AnimationDestroyEntry);
  return table;
}

// The remap cache: 1024 chained buckets keyed by the (model name hash,
// animation id) pair, so two pairs whose sum collides never share an array
// built for another model's bone count.
struct BoneRemapNode {
  BoneRemapNode* next;
  uint32_t modelHash;
  uint32_t animationId;
  IntArray remap;
};
// Must stay a power of two, since the bucket is picked by masking with this count minus one.
constexpr uint32_t kBoneRemapBuckets = 1024;
BoneRemapNode* g_boneRemapBuckets[kBoneRemapBuckets];
uint32_t g_boneRemapCount = 0;
}  // namespace

ResourceRegistry* Animations_Registry() { return &AnimationTable(); }
Animation* Animations_FindById(uint32_t id) {
  return static_cast<Animation*>(ResourceRegistry_Find(&AnimationTable(), id));
}
Animation* Animations_FindByName(const char* name) { return Animations_FindById(NameHash_Compute(name)); }

Animation* Animation_Construct() { return new (std::nothrow) Animation; }

// Frees the clip and all its arrays, so no pointer into it may be kept. Registered clips reach
// this through the table's destroy callback.
void Animation_Release(Animation* a) {
  if (!a) return;
  // The tag index is told first, while the clip and its tags are still intact.
  if (AnimationTagIndex* index = ModelServices_AnimationTagIndex()) index->RemoveAnimation(a);
  if (a->tracks) {
    // The count must match Animation_InitTracks, or the key arrays of the extra root track would
    // leak.
    const uint32_t n = a->trackCount + (a->extraRoot ? 1 : 0);
    for (uint32_t i = 0; i < n; ++i) {
      Heap_Free(a->tracks[i].rotations);
      Heap_Free(a->tracks[i].positions);
    }
    Heap_Free(a->tracks);
  }
  Heap_Free(a->referenceLengths);
  Heap_Free(a->events);
  Heap_Free(a->bounds);
  Heap_Free(a->timed);
  Array_Free(a->tags);
  Heap_Free(a->trackWords);
  Heap_Free(a->boneHashes);
  Heap_Free(a->trackHeaders);
  Heap_Free(a->compressedRotations);
  Heap_Free(a->rotationIndices);
  Heap_Free(a->compressedPositions);
  Heap_Free(a->soundEvents);
  delete a;
}

bool Animation_InitTracks(Animation* a, uint32_t trackCount, float timeValue, bool extraRoot) {
  a->trackCount = trackCount;
  a->timeValue = timeValue;
  a->extraRoot = extraRoot;
  // Added in 64 bits so that a track count of 0xFFFFFFFF plus the extra root does not wrap to 0.
  const uint64_t n = uint64_t(trackCount) + (extraRoot ? 1 : 0);
  if (n == 0) return true;
  a->tracks = ModelArray_Alloc<AnimTrack>(n);
  return a->tracks != nullptr;
}

bool AnimTrack_Init(AnimTrack* t, uint32_t keyCount, bool constantPosition) {
  t->keyCount = keyCount;
  t->constantPosition = constantPosition ? 1 : 0;
  if (keyCount == 0) return true;
  t->rotations = ModelArray_Alloc<AnimRotationKey>(keyCount);
  t->positions = ModelArray_Alloc<Vec3>(constantPosition ? 1 : keyCount);
  // If just one of the two allocations succeeds, it stays in the track and is freed along with the
  // animation's tracks.
  return t->rotations && t->positions;
}

void Animation_SetBounds(Animation* a, const Aabb* box) {
  if (!box) {
    Heap_Free(a->bounds);
    a->bounds = nullptr;
    a->boundsRadius = 0.0f;
    return;
  }
  // An existing box is reused, so repeated calls allocate once.
  if (!a->bounds) a->bounds = ModelArray_Alloc<Aabb>(1);
  if (!a->bounds) return;
  *a->bounds = *box;
  a->boundsRadius = Aabb_HalfDiagonal(*box);
}

// Divides the length of the instance's bone offset by the clip's reference length for the same
// index. An offset of (0, 3, 4) against a reference of 2.5 gives 5 / 2.5 = 2. Missing data or an
// index outside either array gives the neutral scale 1.
float Animation_ScaleFor(const Animation* a, const ModelInstanceBones* inst) {
  if (!a || !inst || !a->referenceLengths || !inst->offsets) return 1.0f;
  if (a->referenceTrack < 0 || uint32_t(a->referenceTrack) >= a->trackCount) return 1.0f;
  const float ref = a->referenceLengths[a->referenceTrack];
  // Written as a negated comparison so that a NaN reference is refused together with tiny ones
  // that would blow up the quotient.
  if (!(ref > 0.01f) || a->referenceTrack >= inst->boneCount) return 1.0f;
  const Vec3& o = inst->offsets[a->referenceTrack];
  return std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z) / ref;
}

const AnimEvent* Events_PickByKey(const AnimEvent* events, uint32_t count, int32_t key) {
  if (!events || count == 0) return nullptr;
  // Binary search for the first record whose key is not below the wanted one. For keys 1, 3, 3, 7
  // and key 3 it ends at lo = 1; the scan after it stops at end = 3, a run of two.
  uint32_t lo = 0, hi = count;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (events[mid].key < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo >= count || events[lo].key != key) return nullptr;
  uint32_t end = lo;
  while (end < count && events[end].key == key) ++end;
  const uint32_t run = end - lo;
  // A single match returns without drawing a random number, so the generator does not advance.
  if (run == 1) return &events[lo];
  return &events[lo + (Random_Next() >> 1) % run];
}

// Only forgets the chains and frees nothing; a filled cache has to go through BoneRemap_Clear
// instead.
void BoneRemap_Init() {
  for (BoneRemapNode*& b : g_boneRemapBuckets) b = nullptr;
  g_boneRemapCount = 0;
}

// Every array pointer handed out by BoneRemap_Get is dangling after this.
void BoneRemap_Clear() {
  for (BoneRemapNode*& b : g_boneRemapBuckets) {
    while (b) {
      BoneRemapNode* next = b->next;
      Array_Free(b->remap);
      delete b;
      b = next;
    }
  }
  g_boneRemapCount = 0;
}

uint32_t BoneRemap_Count() { return g_boneRemapCount; }

// The cache owns the returned array, which stays in place until BoneRemap_Clear because nodes are
// never moved. Null is also returned when memory runs out.
const IntArray* BoneRemap_Get(const SkinnedModel* model, const Animation* anim) {
  if (!model || !anim) return nullptr;
  if (model->skeletonKey == anim->skeletonKey || model->skeletonKey == 0 || anim->skeletonKey == 0) return nullptr;
  const uint32_t sum = model->nameHash + anim->id;
  // Model hash 1000 with id 30 and model hash 30 with id 1000 both sum to 1030 and land in bucket
  // 6, so the loop compares both parts of the pair.
  BoneRemapNode** bucket = &g_boneRemapBuckets[sum & (kBoneRemapBuckets - 1)];
  for (BoneRemapNode* n = *bucket; n; n = n->next)
    if (n->modelHash == model->nameHash && n->animationId == anim->id) return &n->remap;
  BoneRemapNode* node = new (std::nothrow) BoneRemapNode{};
  if (!node) return nullptr;
  node->modelHash = model->nameHash;
  node->animationId = anim->id;
  const uint32_t bones = model->boneCount > 0 ? uint32_t(model->boneCount) : 0;
  // Reserving up front lets a failure be handled before the node is linked into its chain.
  if (bones > 0 && !Array_ReserveInt(node->remap, bones)) {
    delete node;
    return nullptr;
  }
  for (uint32_t b = 0; b < bones; ++b) {
    // The first track with a matching hash wins. Model bones A, B, C against tracks C, A give 1,
    // -1, 0. If either side has no name hashes, all entries are -1.
    int32_t track = -1;
    if (model->boneNameHashes && anim->boneHashes)
      for (uint32_t t = 0; t < anim->boneHashCount; ++t)
        if (anim->boneHashes[t] == model->boneNameHashes[b]) {
          track = int32_t(t);
          break;
        }
    Array_Append(node->remap, track);
  }
  // Linked only once filled, so a lookup never finds a partial remap.
  node->next = *bucket;
  *bucket = node;
  ++g_boneRemapCount;
  return &node->remap;
}

bool ModelInstanceOverride_Set(ModelInstanceOverride** slot, float a, float b, const uint32_t source[4]) {
  if (!slot) return false;
  if (!*slot) {
    *slot = new (std::nothrow) ModelInstanceOverride{0, 0.0f, 0.0f, 0, {0.0f, 1.0f, 0.0f}, 0};
    if (!*slot) return false;
  }
  ModelInstanceOverride* o = *slot;
  o->a = a;
  o->b = b;
  o->sourceWord = source[0];
  // Copies the bits of the last three source words into the three floats, with no numeric
  // conversion.
  std::memcpy(o->source, source + 1, 12);
  o->active = 1;
  return true;
}

void ModelInstanceOverride_Free(ModelInstanceOverride** slot) {
  if (!slot) return;
  // Deleting null does nothing, and clearing the slot lets a later Set make a new record.
  delete *slot;
  *slot = nullptr;
}

namespace {
void PoseDefaults(Pose* p) {
  for (int i = 0; i < 4; ++i) {
    p->words[i] = 0;
    p->marks[i] = -1;
  }
  p->weights[0] = p->weights[1] = 1.0f;
}
}  // namespace

void Pose_Reset(Pose* p, uint32_t count) {
  // The count is one byte: 300 is limited to 255, where a bare cast would give 44. The owner's
  // bone storage must have room for the resulting count.
  p->count = uint8_t(count > kPoseMaxBones ? kPoseMaxBones : count);
  p->flags = 0;
  PoseDefaults(p);
  if (p->bones)
    for (uint32_t i = 0; i < p->count; ++i) p->bones[i] = BoneTransform{{0, 0, 0}, {0, 0, 0, 1}};
}

void Pose_Clear(Pose* p) { Pose_Reset(p, p->count); }

void Pose_Copy(Pose* dst, const Pose* src) {
  // The destination keeps its own count. With 10 bones there and 6 in the source, bones 0 to 5 are
  // copied and 6 to 9 keep their transforms.
  const uint8_t n = dst->count < src->count ? dst->count : src->count;
  dst->flags = src->flags;
  for (int i = 0; i < 4; ++i) {
    dst->words[i] = src->words[i];
    dst->marks[i] = src->marks[i];
  }
  dst->weights[0] = src->weights[0];
  dst->weights[1] = src->weights[1];
  if (dst->bones && src->bones)
    for (uint32_t i = 0; i < n; ++i) dst->bones[i] = src->bones[i];
}

namespace {
BlockPool& ModelInstanceRecordPool() {
  static BlockPool pool(32, sizeof(ModelInstanceRecord));
  return pool;
}
}  // namespace

ModelInstanceRecord* ModelInstanceRecord_Alloc() {
  void* block = BlockPool_Alloc(&ModelInstanceRecordPool());
  if (!block) return nullptr;
  ModelInstanceRecord* r = static_cast<ModelInstanceRecord*>(block);
  // The block is raw pool memory and no constructor runs, so each field is set by hand; a field
  // added to the record needs a line here too.
  r->id = -1;
  r->flags = 0;
  r->word0 = 0;
  r->word1 = 0;
  r->link = nullptr;
  return r;
}

// Accepts null; anything else must come from ModelInstanceRecord_Alloc, since the block goes back
// to that same pool.
void ModelInstanceRecord_Free(ModelInstanceRecord* r) {
  if (r) BlockPool_Free(&ModelInstanceRecordPool(), r);
}
