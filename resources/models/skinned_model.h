// Skinned models: the skeleton and bind pose of a character or object,
// loaded from "HSKN" chunks (resources/models/model_chunks.h) and kept in the
// skinned-model registry by the NameHash of their name. This header holds the
// record and the operations over it: default state, bone matrices, locators,
// bone bounds, bone mapping, level-of-detail choice and release.
//
//   SkinnedModel* m = SkinnedModels_FindByName("soldier");
//   Vec3 p; Matrix3 r;
//   if (m && SkinnedModel_FindLocator(m, NameHash_Compute("hand_r"), &p, &r)) ...
//   SkinnedModel* level = ModelLod_Select(m, distance);
#pragma once
#include <cstdint>
#include <cstring>

#include "foundation/containers/string.h"
#include "foundation/memory/heap.h"
#include "foundation/math/aabb.h"
#include "foundation/math/angle.h"
#include "foundation/math/mat44.h"
#include "foundation/math/quat.h"

class BoxVolume;
struct AnimSoundEvent;

// A zeroed array of count T from the engine heap (null on failure or for
// count 0); freed with Heap_Free. For plain records only.
template <class T>
T* ModelArray_Alloc(uint64_t count) {
  if (count == 0) return nullptr;
  T* p = static_cast<T*>(Heap_AllocArray(sizeof(T), count));
  if (p) std::memset(static_cast<void*>(p), 0, sizeof(T) * count);
  return p;
}

// Position and rotation of one bone relative to its parent (28 bytes).
struct BoneTransform {
  Vec3 position;
  Quat rotation;
};

// A named attachment point, relative to a bone or to the model (bone -1).
struct ModelLocator {
  Vec3 position;
  Matrix3 orientation;
  int32_t bone = -1;
  uint32_t key = 0;  // NameHash of the name
  String name;
};

constexpr uint8_t kBoneBoxUsed = 1;
struct BoneBox {
  Aabb box;
  uint32_t flags;  // bit 0 = used
};

// A collision mesh read for a bone or for the whole model
// (physics/geometry/collision_mesh.h); the loader reads it through the
// installed CollisionMeshReader (model_services.h).
class CollisionMesh;

// One of the model's three limb values (a value and its bone index).
struct ModelLimb {
  float value;
  int32_t bone;
};

// An auxiliary record every model owns (its meaning belongs to the
// animation system): a minimum, a count and a flag word.
struct ModelAux {
  int32_t minimum = 0;
  int32_t count = 0;
  int32_t other[2] = {};
};

// Bounds flags.
constexpr uint32_t kModelBoundsVolume = 1;    // the bounds object is a BoxVolume
constexpr uint32_t kModelBoundsMesh = 2;      // the bounds object is a collision mesh
constexpr uint32_t kModelBoundsReadBox = 4;   // the box came from the chunk: not recomputed

struct SkinnedModel {
  String name;
  uint32_t nameHash = 0;
  uint32_t skeletonKey = 0;  // 0 = none
  int32_t boneCount = 0;
  uint32_t* boneNameHashes = nullptr;  // boneCount entries, or null
  int32_t* parents = nullptr;          // bone 0 is the root (-1)
  BoneTransform* local = nullptr;
  Mat44* world = nullptr;
  Mat44* inverseWorld = nullptr;
  ModelLocator* locators = nullptr;
  int32_t locatorCount = 0;
  BoneBox* boneBoxes = nullptr;  // boneCount entries, or null
  Aabb bounds{};
  float boundsRadius = 0.0f;
  BoxVolume* boundsVolume = nullptr;       // with kModelBoundsVolume
  CollisionMesh* boundsMesh = nullptr;  // with kModelBoundsMesh
  uint32_t boundsFlags = 0;
  uint32_t skipRoot = 0;             // non-zero: bone 0 stays out of the bounds
  uint32_t* boneRemap = nullptr;     // boneCount entries, or null
  CollisionMesh** boneMeshes = nullptr;  // boneCount entries, or null
  uint32_t wordA = 0, wordC = 0, wordD = 0;
  ModelLimb limbs[3] = {};
  ModelAux* aux = nullptr;
  int32_t auxFlag = 0;
  AnimSoundEvent* soundEvents = nullptr;
  uint32_t soundEventCount = 0;

  // Level of detail: the first level heads the chain; every level points
  // back to it. A level other than the first shares the first level's
  // skeleton arrays (sharedSkeleton) and never frees them.
  SkinnedModel* nextLevel = nullptr;
  SkinnedModel* firstLevel = nullptr;
  float switchDistance = 0.0f;
  float secondDistance = 0.0f;
  float maxDistance = 0.0f;  // first level only; 0 = unlimited
  bool sharedSkeleton = false;
};

// Limb defaults of a new model (f32 bits 0x42EB9E95).
constexpr float kModelLimbDefault = 117.80973f;

// ---- The registry ------------------------------------------------------------

// The skinned-model registry (1024 buckets), owned per resource context.
class ResourceRegistry;
ResourceRegistry* SkinnedModels_Registry();
SkinnedModel* SkinnedModels_FindByName(const char* name);
SkinnedModel* SkinnedModels_FindByHash(uint32_t nameHash);
// Registers a built model under its name hash; false (the caller keeps and
// destroys it) for a duplicate or when no entry can be made.
bool SkinnedModels_Register(SkinnedModel* model);

// ---- Lifetime ----------------------------------------------------------------

// A new model in its default state (SkinnedModel_InitDefaults), or null.
SkinnedModel* SkinnedModel_Create();
void SkinnedModel_InitDefaults(SkinnedModel* model);
// Frees what the model owns (and its further levels of detail) and the record.
void SkinnedModel_Release(SkinnedModel* model);
// Allocates parents, local transforms and both matrix arrays for boneCount
// bones (all zero, parents -1) and clamps the limb bone indices to
// boneCount - 1. False when memory runs out.
bool SkinnedModel_AllocBones(SkinnedModel* model, int32_t locatorCount, int32_t boneCount);

// ---- Operations --------------------------------------------------------------

// True when every parent index lies in -1..boneCount-1, only bone 0 is a
// root, and no bone is its own ancestor: the condition under which the bone
// matrices can be built.
bool SkinnedModel_ParentsValid(const SkinnedModel* model);
// world[bone] = local x parentWorld, inverse[bone] its inverse, then the
// children of the bone (bones 1..count-1 in order), depth first. Runs over an
// explicit stack: the data's trees can be deep.
void SkinnedModel_UpdateBoneMatrices(SkinnedModel* model, int32_t bone, const Mat44& parentWorld);
// The overall box and radius from the used bone boxes in world space.
void SkinnedModel_UpdateBounds(SkinnedModel* model);
// The first locator with this key: its position and orientation in the
// model's frame (through its bone's world matrix). Either output may be null.
bool SkinnedModel_FindLocator(const SkinnedModel* model, uint32_t key, Vec3* position, Matrix3* orientation);
// The remap array's entry for `index` (index itself without a remap array
// or for an index outside it).
int32_t SkinnedModel_MapBone(const SkinnedModel* model, int32_t index);
// See the implementation: an ancestor mapped elsewhere, or -1 after flipping
// the rotation's second and third components and the value.
int32_t SkinnedModel_MirrorBone(const SkinnedModel* model, int32_t index, Quat* rotation, float* value);

// The current view's distance factor: a value of the current view divided
// by the renderer's reference value (1 while no renderer sets it).
void ModelLod_SetViewFactor(float viewValue, float referenceValue);
float ModelLod_ViewFactor();
// The level for a distance (scaled by the view factor), or null beyond the
// first level's maximum distance.
SkinnedModel* ModelLod_Select(SkinnedModel* firstLevel, float distance);
