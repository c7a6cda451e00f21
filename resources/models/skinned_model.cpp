/*
 * Keeps skinned models in a registry keyed by name hash and does the work on each one: default
 * state, bone storage, matrices, bounds, locators, bone mapping, level choice, material queries
 * and release. Parent indices should pass SkinnedModel_ParentsValid before posing, and
 * SkinnedModel_UpdateBoneMatrices has to run before bounds and locators are asked for, because
 * both read the world matrices it writes. Further levels of detail hang off the first one and may
 * borrow its skeleton, which decides what release frees. The mesh reader, material source, tag
 * index and view factor are global and shared by all models.
 */
#include "resources/models/skinned_model.h"

#include <climits>
#include <cmath>
#include <new>

#include "foundation/containers/resource_registry.h"
#include "physics/geometry/box_volume.h"
#include "physics/geometry/collision_mesh.h"
#include "resources/animation/animation.h"
#include "resources/models/model_services.h"

namespace {
// Adapts the typed release to the registry's untyped callback, so an entry destroyed by the table
// takes its further levels with it.
void SkinnedModelDestroyEntry(void* object) { SkinnedModel_Release(static_cast<SkinnedModel*>(object)); }

// The function-local static is built on the first call, so code running during static
// initialisation can use the table too.
ResourceRegistryTable<1024>& SkinnedModelTable() {
  static ResourceRegistryTable<1024> table(&SkinnedModelDestroyEntry);
  return table;
}

class SkinnedModelStreamMeshReader : public CollisionMeshReader {
 public:
  CollisionMesh* Read(ChunkReader* stream) override {
    CollisionMesh* mesh = new (std::nothrow) CollisionMesh;
    if (!mesh) return nullptr;
    uint32_t version = 0;
    // A mesh that fails to load is deleted here, so the caller gets either a fully loaded mesh or
    // null.
    if (!CollisionMesh_Load(mesh, stream, &version)) {
      delete mesh;
      return nullptr;
    }
    return mesh;
  }
  void Destroy(CollisionMesh* mesh) override { delete mesh; }
};
SkinnedModelStreamMeshReader g_modelStreamMeshReader;

CollisionMeshReader* g_modelMeshReader = &g_modelStreamMeshReader;
ModelMaterialSource* g_modelMaterials = nullptr;
AnimationTagIndex* g_modelTagIndex = nullptr;
float g_modelLodViewFactor = 1.0f;

// Hands the mesh to the reader installed at this moment, not the one that made it. A newly
// installed reader must therefore be able to destroy meshes that are still alive from the previous
// one.
void SkinnedModelDestroyMesh(CollisionMesh* mesh) {
  if (mesh && g_modelMeshReader) g_modelMeshReader->Destroy(mesh);
}

// Frees what a single level owns (not the levels after it).
void SkinnedModelFreeLevel(SkinnedModel* m) {
  // A level with a shared skeleton points at the first level's arrays; freeing them here as well
  // would free the same memory twice.
  if (!m->sharedSkeleton) {
    Heap_Free(m->boneNameHashes);
    Heap_Free(m->parents);
    Heap_Free(m->local);
    Heap_Free(m->world);
    Heap_Free(m->inverseWorld);
    delete[] m->locators;
    if (m->boneMeshes) {
      // Relies on boneCount still being the length of boneMeshes; entries without a mesh are null
      // and are skipped.
      for (int32_t i = 0; i < m->boneCount; ++i) SkinnedModelDestroyMesh(m->boneMeshes[i]);
      Heap_Free(m->boneMeshes);
    }
  }
  Heap_Free(m->boneBoxes);
  Heap_Free(m->boneRemap);
  delete m->boundsVolume;
  SkinnedModelDestroyMesh(m->boundsMesh);
  delete m->aux;
  Heap_Free(m->soundEvents);
  delete m;
}
}  // namespace

void ModelServices_SetCollisionMeshReader(CollisionMeshReader* reader) { g_modelMeshReader = reader; }
CollisionMeshReader* ModelServices_CollisionMeshReader() { return g_modelMeshReader; }
CollisionMeshReader* ModelServices_StreamMeshReader() { return &g_modelStreamMeshReader; }
void ModelServices_SetMaterialSource(ModelMaterialSource* source) { g_modelMaterials = source; }
void ModelServices_SetAnimationTagIndex(AnimationTagIndex* index) { g_modelTagIndex = index; }
AnimationTagIndex* ModelServices_AnimationTagIndex() { return g_modelTagIndex; }

ResourceRegistry* SkinnedModels_Registry() { return &SkinnedModelTable(); }

SkinnedModel* SkinnedModels_FindByHash(uint32_t hash) {
  return static_cast<SkinnedModel*>(ResourceRegistry_Find(&SkinnedModelTable(), hash));
}

SkinnedModel* SkinnedModels_FindByName(const char* name) { return SkinnedModels_FindByHash(NameHash_Compute(name)); }

bool SkinnedModels_Register(SkinnedModel* model) {
  void* held = nullptr;
  // The model is filed under nameHash, so that field must be set before this call.
  return ResourceRegistry_Insert(&SkinnedModelTable(), model->nameHash, model, &held) == kResourceInserted &&
         held == model;
}

// Overwrites the pointers without freeing what they held, so it belongs on a fresh record only.
// The aux allocation can fail; the caller has to test aux afterwards.
void SkinnedModel_InitDefaults(SkinnedModel* m) {
  m->boneNameHashes = nullptr;
  m->parents = nullptr;
  m->local = nullptr;
  m->world = m->inverseWorld = nullptr;
  m->locators = nullptr;
  m->locatorCount = 0;
  m->boneBoxes = nullptr;
  m->boneRemap = nullptr;
  m->boneMeshes = nullptr;
  m->boneCount = 0;
  m->boundsRadius = 0.0f;
  // Clears the three bounds flags (1 + 2 + 4 = 7) and keeps any higher bits.
  m->boundsFlags &= ~7u;
  m->aux = new (std::nothrow) ModelAux;
  if (m->aux) {
    m->aux->minimum = INT_MAX;
    m->aux->count = 1;
  }
  m->auxFlag = 1;
}

SkinnedModel* SkinnedModel_Create() {
  SkinnedModel* m = new (std::nothrow) SkinnedModel;
  if (!m) return nullptr;
  SkinnedModel_InitDefaults(m);
  if (!m->aux) {
    delete m;
    return nullptr;
  }
  // INT_MAX stands for a bone not chosen yet; SkinnedModel_AllocBones later pulls it down to the
  // last bone.
  for (ModelLimb& l : m->limbs) l = {kModelLimbDefault, INT_MAX};
  m->firstLevel = m;
  return m;
}

void SkinnedModel_Release(SkinnedModel* m) {
  if (!m) return;
  // Read before the level is freed, since the link lives inside the record. The loop below does
  // the same for each later level.
  SkinnedModel* next = m->nextLevel;
  SkinnedModelFreeLevel(m);
  // Only the first level owns the chain after it.
  while (next) {
    SkinnedModel* after = next->nextLevel;
    SkinnedModelFreeLevel(next);
    next = after;
  }
}

// Expects the skeleton arrays to be unset, as it replaces the pointers. On failure the arrays
// already allocated stay attached to the model, so releasing the model frees them. A negative
// count is refused before anything changes.
bool SkinnedModel_AllocBones(SkinnedModel* m, int32_t locatorCount, int32_t boneCount) {
  (void)locatorCount;  // old locator records are skipped, never kept
  if (boneCount < 0) return false;
  m->boneCount = boneCount;
  if (boneCount > 0) {
    m->parents = ModelArray_Alloc<int32_t>(boneCount);
    m->local = ModelArray_Alloc<BoneTransform>(boneCount);
    m->world = ModelArray_Alloc<Mat44>(boneCount);
    m->inverseWorld = ModelArray_Alloc<Mat44>(boneCount);
    if (!m->parents || !m->local || !m->world || !m->inverseWorld) return false;
    for (int32_t i = 0; i < boneCount; ++i) {
      m->parents[i] = -1;
      // The arrays come back zeroed, and a zero quaternion is no rotation at all; w = 1 makes it
      // the identity.
      m->local[i].rotation.w = 1.0f;
    }
  }
  // With 20 bones a default limb bone of INT_MAX becomes 19; with no bones it becomes -1.
  for (ModelLimb& l : m->limbs)
    if (l.bone > boneCount - 1) l.bone = boneCount - 1;
  return true;
}

bool SkinnedModel_ParentsValid(const SkinnedModel* m) {
  const int32_t n = m->boneCount;
  if (n == 0) return true;
  // Only bone 0 may have parent -1; the loop below rejects a negative parent on any other bone.
  if (!m->parents || m->parents[0] != -1) return false;
  for (int32_t i = 1; i < n; ++i) {
    const int32_t p = m->parents[i];
    if (p < 0 || p >= n) return false;
  }
  // Every bone must reach the root within n steps, else there is a cycle.
  for (int32_t i = 1; i < n; ++i) {
    // With parents {-1, 2, 1}, bone 1 goes to 2, back to 1 and so on; the step limit ends the walk
    // with b still non-zero, so the skeleton is rejected.
    int32_t b = i;
    int32_t steps = 0;
    while (b > 0 && steps <= n) {
      b = m->parents[b];
      ++steps;
    }
    if (b != 0) return false;
  }
  return true;
}

namespace {
// Composes the bone's local transform with its parent's world matrix. Vectors are rows here:
// translation sits in row 3 and the local matrix is the left factor.
void SkinnedModelBuildBone(SkinnedModel* m, int32_t bone, const Mat44& parentWorld) {
  const BoneTransform& t = m->local[bone];
  const Matrix3 r = Quat_ToRowMatrix3(t.rotation);
  Mat44 local = Mat44_Identity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) local.m[i][j] = r.m[i][j];
  local.m[3][0] = t.position.x;
  local.m[3][1] = t.position.y;
  local.m[3][2] = t.position.z;
  const Mat44 w = Mat44_Mul(local, parentWorld);
  m->world[bone] = w;
  Mat44 inv = Mat44_Identity();
  // The inverse of a pure rotation is its transpose, so this holds only while the parent matrix
  // carries no scale or shear.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) inv.m[i][j] = w.m[j][i];
  // The inverse translation is the negated world translation turned by the inverse rotation. With
  // no rotation, (1, 2, 3) simply becomes (-1, -2, -3).
  for (int j = 0; j < 3; ++j)
    inv.m[3][j] = -(w.m[3][0] * inv.m[0][j] + w.m[3][1] * inv.m[1][j] + w.m[3][2] * inv.m[2][j]);
  m->inverseWorld[bone] = inv;
}
}  // namespace

void SkinnedModel_UpdateBoneMatrices(SkinnedModel* m, int32_t bone, const Mat44& parentWorld) {
  if (!m || bone < 0 || bone >= m->boneCount || !m->world) return;
  SkinnedModelBuildBone(m, bone, parentWorld);
  // Depth-first over the children in bone order. Each bone is visited at
  // most once (a bone is pushed only by its one parent), so the stack never
  // holds more than boneCount entries.
  int32_t* stack = ModelArray_Alloc<int32_t>(uint64_t(m->boneCount) * 2);
  if (!stack) return;
  int32_t depth = 0;
  stack[depth++] = bone;
  stack[depth++] = 1;  // next child candidate to test
  int32_t visited = 1;
  while (depth > 0) {
    const int32_t parent = stack[depth - 2];
    // A reference into the stack, so advancing it saves where the scan resumes once the child's
    // subtree is done. Candidates start at 1 because the root is nobody's child.
    int32_t& next = stack[depth - 1];
    int32_t child = -1;
    for (; next < m->boneCount; ++next)
      if (m->parents[next] == parent && next != parent) {
        child = next++;
        break;
      }
    if (child < 0) {
      depth -= 2;
      continue;
    }
    if (visited >= m->boneCount || depth + 2 > m->boneCount * 2) break;  // a cycle: never follow it
    ++visited;
    // The parent's world matrix is already final here, because a bone is built before it is
    // pushed.
    SkinnedModelBuildBone(m, child, m->world[parent]);
    stack[depth++] = child;
    stack[depth++] = 1;
  }
  Heap_Free(stack);
}

void SkinnedModel_UpdateBounds(SkinnedModel* m) {
  Aabb box = Aabb_Empty();
  bool any = false;
  if (m->boneBoxes && m->world) {
    for (int32_t i = m->skipRoot != 0 ? 1 : 0; i < m->boneCount; ++i) {
      const BoneBox& bb = m->boneBoxes[i];
      // A box the file left empty or inverted bounds nothing.
      if (!(bb.flags & kBoneBoxUsed) || !Aabb_IsValid(bb.box)) continue;
      // Row-vector rotation: the box transform takes the column form.
      Aabb b;
      Aabb_Transform(&b, bb.box, Matrix3_Transpose(Mat44_Rotation(m->world[i])), false);
      const float* t = m->world[i].m[3];
      b.minX += t[0];
      b.maxX += t[0];
      b.minY += t[1];
      b.maxY += t[1];
      b.minZ += t[2];
      b.maxZ += t[2];
      Aabb_AddBox(&box, b);
      any = true;
    }
  }
  // Without a usable box the empty box would remain, so a zero box at the origin with radius 0 is
  // stored instead.
  if (!any) box = Aabb{0, 0, 0, 0, 0, 0};
  m->bounds = box;
  m->boundsRadius = Aabb_HalfDiagonal(box);
  // A volume is made only when the model has no bounds object yet. One whose box was read from the
  // chunk keeps that box, although bounds and boundsRadius above are still recomputed.
  if (!m->boundsVolume && !m->boundsMesh) {
    m->boundsVolume = new (std::nothrow) BoxVolume;
    if (m->boundsVolume) {
      BoxVolume_Construct(m->boundsVolume, box);
      m->boundsFlags |= kModelBoundsVolume;
    }
  } else if (m->boundsVolume && (m->boundsFlags & kModelBoundsVolume) && !(m->boundsFlags & kModelBoundsReadBox)) {
    BoxVolume_SetBox(m->boundsVolume, box);
  }
}

bool SkinnedModel_FindLocator(const SkinnedModel* m, uint32_t key, Vec3* position, Matrix3* orientation) {
  if (!m || !m->locators) return false;
  for (int32_t i = 0; i < m->locatorCount; ++i) {
    const ModelLocator& l = m->locators[i];
    if (l.key != key) continue;
    // A locator on bone -1, or one whose bone has no matrix, is already in the model's frame and
    // is returned unchanged.
    if (l.bone < 0 || l.bone >= m->boneCount || !m->world) {
      if (position) *position = l.position;
      if (orientation) *orientation = l.orientation;
    } else {
      const Mat44& w = m->world[l.bone];
      if (position) *position = Mat44_TransformPoint(w, l.position);
      if (orientation) Matrix3_Mul(Mat44_Rotation(w), orientation, l.orientation);
    }
    return true;
  }
  return false;
}

int32_t SkinnedModel_MapBone(const SkinnedModel* m, int32_t index) {
  if (!m->boneRemap || index < 0 || index >= m->boneCount) return index;
  return int32_t(m->boneRemap[index]);
}

// Only a bone that maps to itself starts the walk. If remap[4] = 4, its parent is 2 and remap[2] =
// 5, the result is 2, the ancestor itself and not its partner, and the outputs stay untouched. In
// all other cases the rotation and value are flipped in place and -1 is returned.
int32_t SkinnedModel_MirrorBone(const SkinnedModel* m, int32_t index, Quat* rotation, float* value) {
  if (m->boneRemap && index >= 0 && index < m->boneCount && int32_t(m->boneRemap[index]) == index && m->parents) {
    // Walk up (bounded by the bone count) to the first ancestor mapped
    // elsewhere.
    int32_t b = index;
    for (int32_t steps = 0; steps < m->boneCount; ++steps) {
      const int32_t p = m->parents[b];
      // Stops at the root without testing it, so bone 0 is never returned.
      if (p <= 0 || p >= m->boneCount) break;
      if (int32_t(m->boneRemap[p]) != p) return p;
      b = p;
    }
  }
  if (rotation) {
    rotation->y = -rotation->y;
    rotation->z = -rotation->z;
  }
  if (value) *value = -*value;
  return -1;
}

void ModelLod_SetViewFactor(float viewValue, float referenceValue) {
  g_modelLodViewFactor = referenceValue != 0.0f ? viewValue / referenceValue : 1.0f;
}
float ModelLod_ViewFactor() { return g_modelLodViewFactor; }

SkinnedModel* ModelLod_Select(SkinnedModel* first, float distance) {
  if (!first) return nullptr;
  const float d = distance * g_modelLodViewFactor;
  if (first->maxDistance > 0.0f && d > first->maxDistance) return nullptr;
  // Stops at the first level that is still too far off, so switch distances must rise along the
  // chain. With switches at 20 and 50 and a view factor of 0.5, distance 60 scales to 30 and picks
  // the second level.
  SkinnedModel* level = first;
  while (level->nextLevel && d >= level->nextLevel->switchDistance) level = level->nextLevel;
  return level;
}

bool ModelMaterials_Any(const SkinnedModel* model, bool remap, ModelMaterialProperty property) {
  if (!model || !g_modelMaterials) return false;
  const int32_t entries = g_modelMaterials->MeshEntryCount(model->nameHash);
  for (int32_t e = 0; e < entries; ++e) {
    uint32_t ids[2] = {0, 0};
    g_modelMaterials->MeshEntryMaterials(model->nameHash, e, ids);
    for (uint32_t id : ids) {
      // Id 0 marks an unused material slot.
      if (id == 0) continue;
      const ModelMaterialInfo* mat = nullptr;
      if (remap) {
        // A remapped lookup has no default to fall back on; a miss is skipped, whereas a direct
        // miss is judged by the default material.
        mat = g_modelMaterials->FindRemapped(id);
      } else {
        mat = g_modelMaterials->Find(id);
        if (!mat) mat = g_modelMaterials->Find(kDefaultMaterialId);
      }
      if (!mat) continue;
      const bool has = property == kMaterialAnimated ? mat->textureAnimationHash != 0
                                                     : (mat->wordI != 0 && (mat->optionFlags & 1) == 0);
      if (has) return true;
    }
  }
  return false;
}
