/*
 * Turns model chunks into skinned models, levels of detail, locators, bone boxes and IK templates.
 * The skinned-model loader checks name, version and bone count, allocates, then hands the rest to
 * ModelChunkReadBody, which takes the fields strictly in stream order. The level, locator and box
 * loaders attach to a model found by name, so that model's own chunk has to be loaded first.
 * Counts are tested against the bytes left before arrays are sized from them. Failures come back
 * as false or null, with a console line where the data is refused as malformed.
 */
#include "resources/models/model_chunks.h"

#include <climits>
#include <new>

#include "app/console.h"
#include "foundation/ik/ik_template.h"
#include "physics/geometry/box_volume.h"
#include "resources/chunk_dispatcher.h"
#include "resources/models/model_services.h"
#include "resources/models/skinned_model.h"

namespace {
constexpr uint32_t kModelNameBytes = 100;
constexpr uint32_t kOldLocatorBytes = 72;

// True when count records of `size` bytes fit in what is left of the chunk.
bool ModelChunkFits(ChunkReader* r, uint64_t count, uint64_t size) {
  // Both factors are 64-bit, so a 32-bit count from the stream times a small record size can't
  // wrap round and pass.
  return count * size <= ChunkReader_BytesLeft(r);
}

bool ModelChunkSkip(ChunkReader* r, uint64_t bytes) {
  // The bound is tested before the cast to 32 bits: 0x10000000 old locators of 72 bytes make
  // 0x480000000, which the cast alone would cut to 0x80000000.
  if (bytes > ChunkReader_BytesLeft(r)) return false;
  return r->Skip(uint32_t(bytes)) == bytes;
}

// Answers false so that a caller can report and refuse in one return statement.
bool ModelChunkFail(const char* tag, const char* name, const char* why) {
  Console_PrintfNarrow("%s \"%s\": %s, chunk refused", tag, name, why);
  return false;
}

CollisionMesh* ModelChunkReadMesh(ChunkReader* r) {
  CollisionMeshReader* reader = ModelServices_CollisionMeshReader();
  // Null means either no reader or refused data; callers that want separate messages test for the
  // reader first.
  return reader ? reader->Read(r) : nullptr;
}

void ModelChunkReadTransform(ChunkReader* r, BoneTransform* t) {
  ChunkReader_ReadVec3(r, &t->position.x);
  ChunkReader_ReadVec4(r, &t->rotation.x);
}

// Fills a model whose bone arrays are already allocated. On false the model is left partly filled,
// and SkinnedModelChunk_Load releases it.
bool ModelChunkReadBody(const ChunkHeader& h, ChunkReader* r, SkinnedModel* m, const char* name) {
  const uint32_t v = h.Version(), flags = h.Flags();
  const uint32_t L = h.Extra(0);
  const int32_t B = m->boneCount;
  // Flag 0x40 means the old locator records are not in the stream, even if the header still gives
  // a count.
  if (L > 0 && !(flags & 0x40) && !ModelChunkSkip(r, uint64_t(L) * kOldLocatorBytes))
    return ModelChunkFail("HSKN", name, "locator records beyond the chunk");
  // 4 bytes of parent index plus 28 of transform (three position and four rotation floats), so 50
  // bones need 1600 bytes. The loader's earlier test ran before the old locators were skipped, so
  // it is repeated on what remains.
  if (!ModelChunkFits(r, uint64_t(B), 4 + 28)) return ModelChunkFail("HSKN", name, "bone count beyond the chunk");
  for (int32_t i = 0; i < B; ++i) ChunkReader_ReadI32(r, &m->parents[i]);
  for (int32_t i = 0; i < B; ++i) ModelChunkReadTransform(r, &m->local[i]);
  uint8_t unused8 = 0;
  if (v >= 10) ChunkReader_ReadU8(r, &unused8);
  if (flags & 1) {
    m->boneMeshes = ModelArray_Alloc<CollisionMesh*>(uint64_t(B));
    if (B > 0 && !m->boneMeshes) return ModelChunkFail("HSKN", name, "out of memory");
    for (int32_t i = 0; i < B; ++i) {
      // Leaves the loop only; the state test after the block reports the truncation.
      if (r->state == kChunkFailed) break;
      ChunkReader_SkipString(r);
      if (v >= 10) ChunkReader_ReadU8(r, &unused8);
      uint32_t hasMesh = 0;
      ChunkReader_ReadU32(r, &hasMesh);
      if (hasMesh != 0) {
        if (!ModelServices_CollisionMeshReader()) return ModelChunkFail("HSKN", name, "no collision mesh reader");
        m->boneMeshes[i] = ModelChunkReadMesh(r);
        if (!m->boneMeshes[i]) return ModelChunkFail("HSKN", name, "bad bone collision mesh");
      }
    }
  }
  if (r->state == kChunkFailed) return ModelChunkFail("HSKN", name, "truncated bone block");
  // Parents come from the stream, so they are checked before the matrix update is given the model.
  if (!SkinnedModel_ParentsValid(m)) return ModelChunkFail("HSKN", name, "bad parent indexes");
  SkinnedModel_UpdateBoneMatrices(m, 0, Mat44_Identity());
  if (v >= 5 && (flags & 2)) {
    Aabb box;
    ChunkReader_ReadWords6(r, &box);
    m->boundsVolume = new (std::nothrow) BoxVolume;
    if (!m->boundsVolume) return ModelChunkFail("HSKN", name, "out of memory");
    BoxVolume_Construct(m->boundsVolume, box);
    m->bounds = box;
    m->boundsRadius = Aabb_HalfDiagonal(box);
    // Box volume and mesh exclude each other: setting one kind of bounds clears the flags of the
    // other.
    m->boundsFlags = (m->boundsFlags | kModelBoundsVolume | kModelBoundsReadBox) & ~kModelBoundsMesh;
  }
  if (v >= 6 && (flags & 4)) {
    uint32_t unused = 0;
    ChunkReader_ReadU32(r, &unused);
    if (!ModelServices_CollisionMeshReader()) return ModelChunkFail("HSKN", name, "no collision mesh reader");
    // Read before the old bounds are dropped, so a refused mesh leaves the model's volume and
    // flags consistent for the release. When the chunk has both a box and a mesh, the mesh
    // replaces the volume, while bounds and boundsRadius keep the box's values.
    CollisionMesh* mesh = ModelChunkReadMesh(r);
    if (!mesh) return ModelChunkFail("HSKN", name, "bad bounds collision mesh");
    delete m->boundsVolume;
    m->boundsVolume = nullptr;
    if (m->boundsMesh) ModelServices_CollisionMeshReader()->Destroy(m->boundsMesh);
    m->boundsMesh = mesh;
    m->boundsFlags = (m->boundsFlags | kModelBoundsMesh) & ~(kModelBoundsVolume | kModelBoundsReadBox);
  }
  if (v >= 7) {
    if (!ModelChunkFits(r, uint64_t(B), 4)) return ModelChunkFail("HSKN", name, "bone hashes beyond the chunk");
    m->boneNameHashes = ModelArray_Alloc<uint32_t>(uint64_t(B));
    if (B > 0 && !m->boneNameHashes) return ModelChunkFail("HSKN", name, "out of memory");
    for (int32_t i = 0; i < B; ++i) ChunkReader_ReadU32(r, &m->boneNameHashes[i]);
  }
  // This block and the next are stepped over without being stored, 28 and 4 bytes per bone; the
  // skips keep the later fields aligned.
  if (v >= 8 && (flags & 0x10) && !ModelChunkSkip(r, uint64_t(B) * 28))
    return ModelChunkFail("HSKN", name, "bone block beyond the chunk");
  if (v >= 9 && (flags & 0x20) && !ModelChunkSkip(r, uint64_t(B) * 4))
    return ModelChunkFail("HSKN", name, "bone block beyond the chunk");
  if (v >= 11) {
    ChunkReader_ReadU32(r, &m->wordA);
    // Bit 0 of word A says whether the model is drawn through skinning
    // matrices (inverse bind x pose); older models keep the default.
    m->auxFlag = int32_t(m->wordA & 1);
  }
  // Compares the whole flag word, so a higher bit such as 0x100 also selects the remap, while 0x7F
  // does not.
  if (v >= 12 && flags >= 0x80) {
    ChunkReader_ReadU32(r, &m->skeletonKey);
    if (!ModelChunkFits(r, uint64_t(B), 4)) return ModelChunkFail("HSKN", name, "bone remap beyond the chunk");
    m->boneRemap = ModelArray_Alloc<uint32_t>(uint64_t(B));
    if (B > 0 && !m->boneRemap) return ModelChunkFail("HSKN", name, "out of memory");
    for (int32_t i = 0; i < B; ++i) {
      ChunkReader_ReadU32(r, &m->boneRemap[i]);
      // The unsigned comparison also refuses words that would be negative as signed indexes.
      if (m->boneRemap[i] >= uint32_t(B)) return ModelChunkFail("HSKN", name, "bone remap index out of range");
    }
  }
  if (v >= 13) ChunkReader_ReadU32(r, &m->wordC);
  m->wordD = m->wordC;
  if (v >= 17) {
    uint32_t readD = 0;  // read, but word C is kept
    ChunkReader_ReadU32(r, &readD);
  }
  if (v >= 14) {
    uint32_t n = 0;
    ChunkReader_ReadU32(r, &n);
    if (!ModelChunkFits(r, n, 8)) return ModelChunkFail("HSKN", name, "limb list beyond the chunk");
    for (uint32_t i = 0; i < n; ++i) {
      float value = 0.0f;
      uint32_t bone = 0;
      ChunkReader_ReadF32(r, &value);
      ChunkReader_ReadU32(r, &bone);
      // Only the first three limbs are kept, but the others are still read to move the stream on.
      // A bone index past the end is clamped, not refused: with 40 bones, 57 becomes 39.
      if (i < 3) m->limbs[i] = {value, bone > uint32_t(B - 1) ? B - 1 : int32_t(bone)};
    }
  }
  // Only version 16 has this extra word, and no field receives it.
  if (v == 16) ModelChunkSkip(r, 4);
  // One test covers the single-value reads since the bone block, which are not checked one by one.
  if (r->state == kChunkFailed) return ModelChunkFail("HSKN", name, "truncated chunk");
  return true;
}
}  // namespace

SkinnedModel* SkinnedModelChunk_Load(const ChunkHeader& h, ChunkReader* r) {
  char name[kModelNameBytes];
  ChunkReader_ReadString(r, name, sizeof name);
  if (h.Version() > 17) {
    ModelChunkFail("HSKN", name, "version above 17");
    return nullptr;
  }
  const uint32_t key = NameHash_Compute(name);
  // A name already registered is ignored without a console line, before anything is allocated.
  if (SkinnedModels_FindByHash(key)) return nullptr;
  const uint32_t B = h.Extra(1);
  // The model keeps its bone count as a signed int, hence the INT_MAX limit.
  if (B > uint32_t(INT_MAX) || !ModelChunkFits(r, B, 4 + 28)) {
    ModelChunkFail("HSKN", name, "bone count beyond the chunk");
    return nullptr;
  }
  SkinnedModel* m = SkinnedModel_Create();
  if (!m) return nullptr;
  String_Assign(&m->name, name);
  m->nameHash = key;
  if (!SkinnedModel_AllocBones(m, int32_t(h.Extra(0)), int32_t(B))) {
    ModelChunkFail("HSKN", name, "out of memory");
    SkinnedModel_Release(m);
    return nullptr;
  }
  // Published only once the whole body was read and checked.
  if (!ModelChunkReadBody(h, r, m, name) || !SkinnedModels_Register(m)) {
    SkinnedModel_Release(m);
    return nullptr;
  }
  return m;
}

// Builds a level that borrows the base model's skeleton and hangs it on the base's chain. The
// level is not registered under its own name here.
bool SkinnedModelLodChunk_Load(const ChunkHeader& h, ChunkReader* r) {
  char baseName[kModelNameBytes], levelName[kModelNameBytes];
  ChunkReader_ReadString(r, baseName, sizeof baseName);
  ChunkReader_ReadString(r, levelName, sizeof levelName);
  SkinnedModel* base = SkinnedModels_FindByName(baseName);
  if (!base) return false;
  uint32_t oldLocators = 0;
  ChunkReader_ReadU32(r, &oldLocators);
  // The count word is present either way; flag bit 0 says that the records themselves are left
  // out.
  if (!(h.Flags() & 1) && !ModelChunkSkip(r, uint64_t(oldLocators) * kOldLocatorBytes))
    return ModelChunkFail("HSKL", levelName, "locator records beyond the chunk");
  float switchDistance = 0.0f, second = 0.0f;
  ChunkReader_ReadF32(r, &switchDistance);
  // Version 1 has this value in the stream but does not use it: distances 20 and 35 give 20 and 20
  // in version 1, 20 and 35 in version 2.
  if (h.Version() >= 1) ChunkReader_ReadF32(r, &second);
  if (r->state == kChunkFailed) return ModelChunkFail("HSKL", levelName, "truncated chunk");
  SkinnedModel* level = new (std::nothrow) SkinnedModel;
  if (!level) return false;
  String_Assign(&level->name, levelName);
  level->nameHash = NameHash_Compute(levelName);
  // The assignments below copy pointers, not arrays, so level and base see the same bones, poses
  // and collision meshes, which the base must keep alive.
  level->sharedSkeleton = true;
  level->boneCount = base->boneCount;
  level->parents = base->parents;
  level->local = base->local;
  level->world = base->world;
  level->inverseWorld = base->inverseWorld;
  level->boneNameHashes = base->boneNameHashes;
  // Taken as they stand now: locators attached to the base afterwards do not reach this level.
  level->locators = base->locators;
  level->locatorCount = base->locatorCount;
  level->boneMeshes = base->boneMeshes;
  level->wordC = base->wordC;
  level->wordD = base->wordD;
  level->wordA = base->wordA & 1;
  level->auxFlag = base->auxFlag;
  level->switchDistance = switchDistance;
  // Versions 0 and 1 use the switch distance for both.
  level->secondDistance = h.Version() >= 2 ? second : switchDistance;
  level->firstLevel = base;
  // Levels are appended in load order, not sorted by distance, so the chunks must come in the
  // wanted order.
  SkinnedModel* tail = base;
  while (tail->nextLevel) tail = tail->nextLevel;
  tail->nextLevel = level;
  return true;
}

// Sets name and key together, so the key stays the hash of the current name.
void Locator_SetName(ModelLocator* l, const char* name) {
  String_Assign(&l->name, name);
  l->key = NameHash_Compute(name);
}

bool LocatorChunk_Load(const ChunkHeader& h, ChunkReader* r) {
  char name[kChunkMaxStringBytes];
  ChunkReader_ReadString(r, name, sizeof name);
  SkinnedModel* m = SkinnedModels_FindByName(name);
  // Locators can be attached only once per model; a second chunk is refused.
  if (!m || m->locators) return false;
  const uint32_t n = h.Extra(0);
  // Position, orientation, bone and at least one word of name each.
  if (n > uint32_t(INT_MAX) || !ModelChunkFits(r, n, 12 + 36 + 4 + 4))
    return ModelChunkFail("HMPT", name, "locator count beyond the chunk");
  // An empty list still gets one element, so the pointer is non-null and marks the model as having
  // had its locators.
  ModelLocator* locators = new (std::nothrow) ModelLocator[n ? n : 1];
  if (!locators) return false;
  char locatorName[kChunkMaxStringBytes];
  for (uint32_t i = 0; i < n; ++i) {
    ModelLocator& l = locators[i];
    ChunkReader_ReadVec3(r, &l.position.x);
    for (int row = 0; row < 3; ++row) ChunkReader_ReadVec3(r, l.orientation.m[row]);
    ChunkReader_ReadI32(r, &l.bone);
    ChunkReader_ReadString(r, locatorName, sizeof locatorName);
    Locator_SetName(&l, locatorName);
    // Bone -1 is accepted as well as real indexes: with 40 bones the range is -1 to 39. A failed
    // read ends in the same refusal, before the array reaches the model.
    if (l.bone < -1 || l.bone >= m->boneCount || r->state == kChunkFailed) {
      delete[] locators;
      return ModelChunkFail("HMPT", name, "locator bone out of range");
    }
  }
  m->locators = locators;
  m->locatorCount = int32_t(n);
  return true;
}

bool BoneBoxChunk_Load(const ChunkHeader&, ChunkReader* r) {
  char name[kModelNameBytes];
  ChunkReader_ReadString(r, name, sizeof name);
  SkinnedModel* m = SkinnedModels_FindByName(name);
  if (!m || m->boneBoxes) return false;
  uint32_t count = 0;
  ChunkReader_ReadU32(r, &count);
  // Boxes are matched to bones by position, so the count must be exact.
  if (count != uint32_t(m->boneCount)) return ModelChunkFail("HSBB", name, "box count is not the bone count");
  if (!ModelChunkFits(r, count, 28)) return ModelChunkFail("HSBB", name, "boxes beyond the chunk");
  BoneBox* boxes = ModelArray_Alloc<BoneBox>(count);
  if (count > 0 && !boxes) return false;
  for (uint32_t i = 0; i < count; ++i) {
    boxes[i].box = Aabb_Empty();
    ChunkReader_ReadWords6(r, &boxes[i].box);
    ChunkReader_ReadU32(r, &boxes[i].flags);
  }
  if (r->state == kChunkFailed) {
    Heap_Free(boxes);
    return ModelChunkFail("HSBB", name, "truncated chunk");
  }
  m->boneBoxes = boxes;
  // The update is handed only the model, so the boxes must be attached first.
  SkinnedModel_UpdateBounds(m);
  return true;
}

bool IkTemplateChunk_Load(const ChunkHeader& h, ChunkReader* r) {
  if (h.Version() > 0) return false;
  char name[128];
  ChunkReader_ReadString(r, name, sizeof name);
  const uint32_t key = NameHash_Compute(name);
  if (IkTemplates_Find(key)) return false;
  IkTemplate* t = IkTemplate_Create(key, name);
  if (!t) return false;
  if (!IkTemplate_Register(t)) {
    IkTemplate_Destroy(t);
    return false;
  }
  // The template is already registered under its key when its body is read.
  if (!IkTemplate_Read(t, r)) {
    Console_PrintfNarrow("IKTM \"%s\": bad template, refused", name);
    IkTemplate_Destroy(t);
    return false;
  }
  return true;
}
