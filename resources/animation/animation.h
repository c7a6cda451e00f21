// Animations: keyframed ("HANM") or compressed ("HCAN") skeletal clips kept
// in the animation registry by the NameHash of their name, with the
// operations the foundation holds over them: bounds, scale for a model
// instance, the bone-remap cache between a model and an animation, the
// random pick among equal event keys, pose buffers and release.
//
//   Animation* a = Animations_FindByName("walk");
//   const IntArray* remap = BoneRemap_Get(model, a);   // null: one to one
//   float s = Animation_ScaleFor(a, &instanceBones);
#pragma once
#include <cstdint>

#include "foundation/containers/array.h"
#include "foundation/containers/string.h"
#include "foundation/math/aabb.h"
#include "foundation/math/angle.h"
#include "foundation/math/mat44.h"
#include "foundation/math/quat.h"

struct SkinnedModel;
class ResourceRegistry;

// One rotation key: a quaternion and a fifth word (20 bytes).
struct AnimRotationKey {
  Quat rotation;
  uint32_t word;
};

struct AnimTrack {
  uint32_t keyCount;
  uint8_t constantPosition;   // one position whatever the key count
  AnimRotationKey* rotations; // keyCount
  Vec3* positions;            // keyCount, or 1 when constant
};

struct AnimEvent {
  int32_t key;  // records are sorted by it
  uint32_t words[2];
  uint32_t fourth;
};

struct AnimTimedRecord {
  uint32_t words[5];
};

// A sound event ("HSND"), nine words.
struct AnimSoundEvent {
  uint32_t words[9];
};

// Animation flags.
constexpr uint32_t kAnimFlag1 = 1, kAnimFlag2 = 2, kAnimFlag4 = 4, kAnimFlag8 = 8;

struct Animation {
  String name;
  uint32_t id = 0;            // NameHash of the name
  uint32_t skeletonKey = 0;   // 0 = any skeleton
  uint32_t trackCount = 0;
  float timeValue = 0.0f;
  bool extraRoot = false;     // one more track than trackCount
  AnimTrack* tracks = nullptr;  // trackCount (+1) tracks, keyframed clips only
  uint32_t wordA = 0, wordB = 0;
  float* referenceLengths = nullptr;  // trackCount entries, or null
  int32_t referenceTrack = 0;
  bool shortFirstReference = false;
  AnimEvent* events = nullptr;
  uint32_t eventCount = 0;
  uint32_t flags = 0;
  Aabb* bounds = nullptr;
  float boundsRadius = 0.0f;
  float clampedValue = 0.0f;
  AnimTimedRecord* timed = nullptr;
  uint32_t timedCount = 0;
  IntArray tags;
  uint32_t trackWord = 0;
  uint32_t* trackWords = nullptr;  // trackCount entries, or null
  // Bone name hash of each track (the "HANM" per-track name block), or null.
  uint32_t* boneHashes = nullptr;
  uint32_t boneHashCount = 0;
  // Compressed tracks ("HCAN"), decoded by the animation system.
  uint16_t (*trackHeaders)[4] = nullptr;  // trackCount (+1) entries
  uint32_t* compressedRotations = nullptr;
  uint16_t* rotationIndices = nullptr;
  uint32_t rotationCount = 0;
  Vec3* compressedPositions = nullptr;
  uint32_t positionCount = 0;
  AnimSoundEvent* soundEvents = nullptr;
  uint32_t soundEventCount = 0;
};

// ---- The registry ------------------------------------------------------------

ResourceRegistry* Animations_Registry();
Animation* Animations_FindByName(const char* name);
Animation* Animations_FindById(uint32_t id);

// ---- Operations --------------------------------------------------------------

Animation* Animation_Construct();
// Removes it from the tag index and frees what it owns and the record.
void Animation_Release(Animation* animation);
// Allocates trackCount (+1 with extraRoot) empty tracks. False on no memory.
bool Animation_InitTracks(Animation* animation, uint32_t trackCount, float timeValue, bool extraRoot);
// Allocates the track's keys (positions: one when constant). False on no memory.
bool AnimTrack_Init(AnimTrack* track, uint32_t keyCount, bool constantPosition);
// Stores a copy of the box and half its diagonal as radius; null frees it.
void Animation_SetBounds(Animation* animation, const Aabb* box);

// What Animation_ScaleFor reads of a model instance.
struct ModelInstanceBones {
  int32_t boneCount;
  const Vec3* offsets;  // boneCount entries
};
float Animation_ScaleFor(const Animation* animation, const ModelInstanceBones* instance);

// A record of the run of events with this key, picked at random (Random_Next)
// when several share it; null when absent. Events sorted by key.
const AnimEvent* Events_PickByKey(const AnimEvent* events, uint32_t count, int32_t key);

// ---- Bone remap cache ----------------------------------------------------------

// For each model bone the index of the animation track with the same bone
// name hash (-1 when absent); null when the skeletons match or either key is
// 0. Cached per (model name hash, animation id) pair.
const IntArray* BoneRemap_Get(const SkinnedModel* model, const Animation* animation);
void BoneRemap_Clear();
void BoneRemap_Init();
uint32_t BoneRemap_Count();

// ---- Model instance override -------------------------------------------------

struct ModelInstanceOverride {
  uint32_t word0;
  float a, b;
  uint32_t sourceWord;
  float source[3];
  uint32_t active;  // 1 after Set; its owner clears it
};
// Makes the record on first use (the owner frees it with
// ModelInstanceOverride_Free) and stores a, b and the source's four words.
bool ModelInstanceOverride_Set(ModelInstanceOverride** slot, float a, float b, const uint32_t source[4]);
void ModelInstanceOverride_Free(ModelInstanceOverride** slot);

// ---- Pose buffers -----------------------------------------------------------------

struct BoneTransform;
constexpr uint32_t kPoseMaxBones = 255;
struct Pose {
  uint8_t count;
  uint8_t flags;
  int32_t words[4];   // 0
  int32_t marks[4];   // -1
  float weights[2];   // 1.0
  BoneTransform* bones;  // count entries (the owner's storage)
};
void Pose_Reset(Pose* pose, uint32_t count);
// Flags cleared, words reset, bone transforms to identity.
void Pose_Clear(Pose* pose);
// Copies count, flags, words and the bones (at most the smaller count).
void Pose_Copy(Pose* dst, const Pose* src);

// ---- Pooled model-instance records --------------------------------------------

// The 32-byte record the animation system keeps per model instance, from a
// pool of 32-block chunks.
struct ModelInstanceRecord {
  int64_t id;         // -1 as created
  uint32_t flags;     // the low five bits start clear
  uint32_t word0;
  uint64_t word1;
  void* link;
};
static_assert(sizeof(ModelInstanceRecord) == 32);
ModelInstanceRecord* ModelInstanceRecord_Alloc();
void ModelInstanceRecord_Free(ModelInstanceRecord* record);
