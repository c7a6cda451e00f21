/*
 * Turns a "RAGD" chunk into a definition and keeps it in one map by name hash until the map is
 * cleared. The chunk handler reads the name, registers an empty definition under it and then fills
 * that definition in place; a refused body takes the entry out again. A body is read strictly in
 * stored order, mappings, bones, joints, and only then are the indices checked and the joints
 * sorted. The record readers write defaults first and then overwrite the fields that the chunk's
 * version holds.
 */
#include "physics/bodies/ragdoll_defs.h"

#include <cstdlib>
#include <new>

#include "app/console.h"
#include "app/engine.h"
#include "foundation/containers/avl_map.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "resources/chunk_body.h"
#include "resources/chunk_dispatcher.h"

namespace {

// The registry: name hash -> owned RagdollDef.
AvlMap g_ragdollDefs;

// Where the registry's clear runs: after the physics world is reset at level
// unload (ragdolls made from the definitions are gone by then), and after
// the physics shutdown at exit.
constexpr uint32_t kOrderRagdollDefsUnload = 8050;
constexpr uint32_t kOrderRagdollDefsShutdown = 17065;

// Smallest records of each kind in the stored layout (the strings count 4
// bytes each), so counts are bounded by what is left of the chunk.
uint32_t RagdollMappingBytes(uint32_t version) {
  // Has to agree with RagdollBoneMapping_Read: 52 bytes at version 10, 56 at 15, 60 from 17 on. A
  // sum larger than the real record would refuse sound chunks.
  return 36 + 12 + 4 + (version >= 15 ? 4 : 0) + (version >= 17 ? 4 : 0);
}
uint32_t RagdollBoneBytes(uint32_t version) {
  // Follows RagdollBoneDef_Read in the same way: 68 bytes at version 10, 80 at version 19.
  return 36 + 12 + 12 + 4 + 4 + (version >= 14 ? 4 : 0) + (version >= 19 ? 4 : 0) + (version >= 16 ? 4 : 0);
}
uint32_t RagdollJointBytes(uint32_t version) {
  // Follows RagdollJointDef_Read: 36 bytes at version 10, 121 at 11 (the frames, a one-byte flag
  // and three limits add 85), 197 from version 16 on.
  return (version >= 12 ? 36 : 0) + (version >= 13 ? 36 : 0) + 12 + 12 + 12 +
         (version >= 11 ? 36 + 36 + 1 + 12 : 0) + (version >= 16 ? 4 : 0);
}

void RagdollReadRows(ChunkReader* r, Matrix3* m) {
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) m->m[row][col] = ChunkBody_F32(r);
}

void RagdollReadVector(ChunkReader* r, Vec4* v) {
  v->x = ChunkBody_F32(r);
  v->y = ChunkBody_F32(r);
  v->z = ChunkBody_F32(r);
  // The stream holds three floats only, so w is set here and not read.
  v->w = 0.0f;
}

void RagdollDefaultMapping(RagdollBoneMapping* m) {
  m->localRotation = Matrix3_Identity();
  m->localOffset = Vec4{0, 0, 0, 0};
  m->boneIndex = kRagdollBoneNone;
  m->secondIndex = kRagdollBoneNone;
}

// The inverse inertia stays zero here; it depends on mass and extents, so it is worked out once
// those are read.
void RagdollDefaultBone(RagdollBoneDef* b) {
  b->rotation = Matrix3_Identity();
  b->position = Vec4{0, 0, 0, 0};
  b->halfExtents = Vec4{0, 0, 0, 0};
  b->skeletonBone = 0;
  b->boxFlag = 0;
  b->inverseMass = kRagdollDefaultInverseMass;
  b->linearDamping = kRagdollDefaultDamping;
  b->localInverseInertia = Vec4{0, 0, 0, 0};
}

void RagdollDefaultJoint(RagdollJointDef* j) {
  j->rotationA = Matrix3_Identity();
  j->rotationB = Matrix3_Identity();
  j->frameA = Matrix3_Identity();
  j->frameB = Matrix3_Identity();
  j->anchorA = Vec4{0, 0, 0, 0};
  j->anchorB = Vec4{0, 0, 0, 0};
  j->boneA = kRagdollBoneNone;
  j->boneB = kRagdollBoneNone;
  // The two bone words and this one are stored in every version, so their defaults are overwritten
  // on reading; the limits, frames and flag below keep theirs before version 11.
  j->thirdWord = kRagdollBoneNone;
  j->twistLimit = 0.0f;
  j->swingLimit1 = 0.0f;
  j->swingLimit2 = 0.0f;
  j->flag = 1;
}

// An array of count records (null for none). A failed allocation is
// reported and leaves the count 0; the caller then reads the records into a
// scratch record so the stream stays in step.
template <class T>
T* RagdollAllocRecords(uint32_t* count, const char* what) {
  if (*count == 0) return nullptr;
  // Raw storage, no constructor runs. The record readers set every field, which is what makes the
  // elements usable.
  T* records = static_cast<T*>(Heap_AllocArray(sizeof(T), *count));
  if (!records) {
    Console_PrintfNarrow("Ragdoll definition: no memory for %u %s", *count, what);
    *count = 0;
  }
  return records;
}

int RagdollCompareJointsForSort(const void* a, const void* b) {
  return RagdollJointDef_CompareByBone(static_cast<const RagdollJointDef*>(a), static_cast<const RagdollJointDef*>(b));
}

// Every index names an existing record (or is one of the special words).
bool RagdollDefIndicesValid(const RagdollDef* def) {
  for (uint32_t i = 0; i < def->mappingCount; ++i) {
    const uint32_t bone = def->mappings[i].boneIndex;
    // The special words are huge numbers, so they must be let through before the range test, which
    // would otherwise refuse them.
    if (bone != kRagdollBoneNone && bone != kRagdollBoneFollowsParent && bone >= def->boneCount) {
      Console_PrintfNarrow("Ragdoll definition %s: skeleton bone %u names physics bone %u of %u",
                           String_Text(&def->name), i, bone, def->boneCount);
      return false;
    }
  }
  for (uint32_t i = 0; i < def->boneCount; ++i) {
    // No special word is accepted here: a definition with bones needs at least one mapping, and
    // with a mapping count of 0 any bone is refused.
    if (def->bones[i].skeletonBone >= def->mappingCount) {
      Console_PrintfNarrow("Ragdoll definition %s: physics bone %u names skeleton bone %u of %u",
                           String_Text(&def->name), i, def->bones[i].skeletonBone, def->mappingCount);
      return false;
    }
  }
  for (uint32_t i = 0; i < def->jointCount; ++i) {
    const RagdollJointDef& j = def->joints[i];
    // Only kRagdollBoneNone is exempt. The follows-parent word has no meaning for a joint and is
    // caught by the range test like any other large index.
    if ((j.boneA != kRagdollBoneNone && j.boneA >= def->boneCount) ||
        (j.boneB != kRagdollBoneNone && j.boneB >= def->boneCount)) {
      Console_PrintfNarrow("Ragdoll definition %s: joint %u joins bones %u and %u of %u", String_Text(&def->name),
                           i, j.boneA, j.boneB, def->boneCount);
      return false;
    }
  }
  return true;
}

// Undoes RagdollDef_Register: the arrays go first, then the destructor runs by hand for the name
// because the object was built with placement new, and last the block itself is freed.
void RagdollDefDelete(RagdollDef* def) {
  if (!def) return;
  RagdollDef_FreeRecords(def);
  def->~RagdollDef();
  Heap_Free(def);
}

// The dispatcher is given the address of this object, so it has static lifetime.
ChunkFunctionHandler g_ragdollDefHandler(&RagdollDef_HandleChunk);

}  // namespace

// ---- reading -----------------------------------------------------------------

bool RagdollBoneMapping_Read(RagdollBoneMapping* mapping, ChunkReader* reader, uint32_t version) {
  RagdollDefaultMapping(mapping);
  RagdollReadRows(reader, &mapping->localRotation);
  RagdollReadVector(reader, &mapping->localOffset);
  mapping->boneIndex = ChunkBody_U32(reader);
  // The version tests follow the stored field order; moving one would shift every later read in
  // the chunk.
  if (version >= 15) mapping->secondIndex = ChunkBody_U32(reader);
  if (version >= 17) ChunkReader_SkipString(reader);
  return ChunkBody_Ok(reader);
}

bool RagdollBoneDef_Read(RagdollBoneDef* bone, ChunkReader* reader, uint32_t version) {
  RagdollDefaultBone(bone);
  RagdollReadRows(reader, &bone->rotation);
  RagdollReadVector(reader, &bone->position);
  RagdollReadVector(reader, &bone->halfExtents);
  bone->skeletonBone = ChunkBody_U32(reader);
  bone->boxFlag = ChunkBody_U32(reader);
  if (version >= 14) bone->inverseMass = ChunkBody_F32(reader);
  if (version >= 19) bone->linearDamping = ChunkBody_F32(reader);
  if (version >= 16) ChunkReader_SkipString(reader);
  // Must come after the extents, the box flag and the inverse mass, its three inputs. Before
  // version 14 it works with the default inverse mass of 1.
  RagdollBoneDef_UpdateInertia(bone);
  return ChunkBody_Ok(reader);
}

bool RagdollJointDef_Read(RagdollJointDef* joint, ChunkReader* reader, uint32_t version) {
  RagdollDefaultJoint(joint);
  if (version >= 12) RagdollReadRows(reader, &joint->rotationA);
  if (version >= 13) {
    RagdollReadRows(reader, &joint->rotationB);
  } else {
    // Version 12 stores one rotation that serves both bones; at versions 10 and 11 this copies the
    // identity default.
    joint->rotationB = joint->rotationA;
  }
  RagdollReadVector(reader, &joint->anchorA);
  RagdollReadVector(reader, &joint->anchorB);
  joint->boneA = ChunkBody_U32(reader);
  joint->boneB = ChunkBody_U32(reader);
  joint->thirdWord = ChunkBody_U32(reader);
  if (version >= 11) {
    RagdollReadRows(reader, &joint->frameA);
    RagdollReadRows(reader, &joint->frameB);
    joint->flag = ChunkBody_U8(reader);
    joint->twistLimit = ChunkBody_F32(reader);
    joint->swingLimit1 = ChunkBody_F32(reader);
    joint->swingLimit2 = ChunkBody_F32(reader);
  }
  if (version >= 16) ChunkReader_SkipString(reader);
  return ChunkBody_Ok(reader);
}

void RagdollBoneDef_UpdateInertia(RagdollBoneDef* bone) {
  const float m = bone->inverseMass;
  // Raising the extent keeps the divisions below away from zero: a sphere of radius 0 with inverse
  // mass 1 gets 2.5 / 0.0001 = 25000. A NaN extent fails the comparison and becomes the minimum
  // too.
  const float a = bone->halfExtents.x > kRagdollMinInertiaExtent ? bone->halfExtents.x : kRagdollMinInertiaExtent;
  if (bone->boxFlag) {
    const float b = bone->halfExtents.y > kRagdollMinInertiaExtent ? bone->halfExtents.y : kRagdollMinInertiaExtent;
    const float c = bone->halfExtents.z > kRagdollMinInertiaExtent ? bone->halfExtents.z : kRagdollMinInertiaExtent;
    // Each axis uses the two other extents. With inverse mass 1 and half extents 1, 2, 3 the
    // result is 3/13, 3/10 and 3/5. An inverse mass of 0 gives 0 on every axis.
    bone->localInverseInertia =
        Vec4{3.0f * m / (b * b + c * c), 3.0f * m / (a * a + c * c), 3.0f * m / (a * a + b * b), 0.0f};
  } else {
    const float i = 2.5f * m / (a * a);
    bone->localInverseInertia = Vec4{i, i, i, 0.0f};
  }
}

int RagdollJointDef_CompareByBone(const RagdollJointDef* a, const RagdollJointDef* b) {
  // The none word is larger than any real index, so the minimum picks the bone that exists: bones
  // 5 and 2 give key 2, none and 3 give key 3.
  const uint32_t ka = a->boneA < a->boneB ? a->boneA : a->boneB;
  const uint32_t kb = b->boneA < b->boneB ? b->boneA : b->boneB;
  // Compared and not subtracted, since the difference of two unsigned keys need not fit the int
  // result.
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

void RagdollDef_FreeRecords(RagdollDef* def) {
  Heap_Free(def->mappings);
  Heap_Free(def->bones);
  Heap_Free(def->joints);
  // Cleared pointers and counts leave a valid empty definition, so a second call or a new read
  // finds nothing stale.
  def->mappings = nullptr;
  def->bones = nullptr;
  def->joints = nullptr;
  def->mappingCount = def->boneCount = def->jointCount = 0;
}

bool RagdollDef_Read(RagdollDef* def, ChunkReader* reader, uint32_t version) {
  if (version < kRagdollDefFirstVersion) return true;
  if (version > kRagdollDefLastVersion) {
    Console_PrintfNarrow("Ragdoll definition %s: version %u is not known", String_Text(&def->name), version);
    return false;
  }
  // Drops what an earlier read left, so that reading into a filled definition does not leak its
  // arrays.
  RagdollDef_FreeRecords(def);
  bool ok = ChunkBody_ReadCount(reader, RagdollMappingBytes(version), &def->mappingCount, "ragdoll bone mappings");
  if (ok) {
    // The count as stored is kept aside because a failed allocation zeroes the one in the
    // definition, while the loop still has to consume every record.
    uint32_t stored = def->mappingCount;
    def->mappings = RagdollAllocRecords<RagdollBoneMapping>(&def->mappingCount, "bone mappings");
    RagdollBoneMapping scratch;
    for (uint32_t i = 0; ok && i < stored; ++i)
      ok = RagdollBoneMapping_Read(def->mappings ? &def->mappings[i] : &scratch, reader, version);
  }
  ok = ok && ChunkBody_ReadCount(reader, RagdollBoneBytes(version), &def->boneCount, "ragdoll bones");
  if (ok) {
    uint32_t stored = def->boneCount;
    def->bones = RagdollAllocRecords<RagdollBoneDef>(&def->boneCount, "bones");
    RagdollBoneDef scratch;
    for (uint32_t i = 0; ok && i < stored; ++i)
      ok = RagdollBoneDef_Read(def->bones ? &def->bones[i] : &scratch, reader, version);
  }
  ok = ok && ChunkBody_ReadCount(reader, RagdollJointBytes(version), &def->jointCount, "ragdoll joints");
  if (ok) {
    uint32_t stored = def->jointCount;
    def->joints = RagdollAllocRecords<RagdollJointDef>(&def->jointCount, "joints");
    RagdollJointDef scratch;
    for (uint32_t i = 0; ok && i < stored; ++i)
      ok = RagdollJointDef_Read(def->joints ? &def->joints[i] : &scratch, reader, version);
  }
  // These trailing strings are consumed so that the check below also covers a chunk that ends
  // within them.
  if (ok && version >= 17) ChunkReader_SkipString(reader);
  if (ok && version >= 18) ChunkReader_SkipString(reader);
  ok = ok && ChunkBody_Ok(reader);
  if (!ok) {
    Console_PrintfNarrow("Ragdoll definition %s: the chunk ends inside its records", String_Text(&def->name));
    RagdollDef_FreeRecords(def);
    return false;
  }
  // Possible only now: mappings name bones and bones name mappings, so both counts must be final.
  // The later sort moves joints only, and no record refers to a joint by index.
  if (!RagdollDefIndicesValid(def)) {
    RagdollDef_FreeRecords(def);
    return false;
  }
  // Ordered by the smaller bone index (the settled-joint bits of a ragdoll
  // follow this order); equal keys keep no particular order.
  if (def->jointCount > 1)
    std::qsort(def->joints, def->jointCount, sizeof(RagdollJointDef), &RagdollCompareJointsForSort);
  return true;
}

// ---- the registry --------------------------------------------------------------

RagdollDef* RagdollDef_Register(const char* name) {
  const uint32_t key = NameHash_Compute(name ? name : "");
  // The key is the hash alone, so two different names with equal hashes count as the same
  // definition.
  if (AvlMap_Find(&g_ragdollDefs, key)) return nullptr;
  void* mem = Heap_Alloc(sizeof(RagdollDef));
  if (!mem) {
    Console_PrintfNarrow("Ragdoll definition %s: out of memory", name ? name : "");
    return nullptr;
  }
  RagdollDef* def = new (mem) RagdollDef();
  // The order matters: the map gets the pointer only once the name is held, so on either failure
  // the definition can be deleted without leaving an entry behind.
  if (!String_Assign(&def->name, name ? name : "") || !AvlMap_Insert(&g_ragdollDefs, key, def)) {
    Console_PrintfNarrow("Ragdoll definition %s: out of memory", name ? name : "");
    RagdollDefDelete(def);
    return nullptr;
  }
  return def;
}

// The result points at the registry's own object and is valid until RagdollDefs_Clear.
const RagdollDef* RagdollDef_Find(uint32_t nameHash) {
  void** slot = AvlMap_Find(&g_ragdollDefs, nameHash);
  return slot ? static_cast<const RagdollDef*>(*slot) : nullptr;
}

uint32_t RagdollDefs_Count() { return uint32_t(g_ragdollDefs.count); }

void RagdollDefs_Clear() {
  AvlMap_ForEach(
      &g_ragdollDefs, g_ragdollDefs.root,
      [](uint32_t, void** value, void*) {
        // Only the values are freed during the walk; the tree's nodes stay intact until the walk
        // is over and are released afterwards.
        RagdollDefDelete(static_cast<RagdollDef*>(*value));
        *value = nullptr;
      },
      nullptr);
  AvlMap_Destroy(&g_ragdollDefs);
}

bool RagdollDef_HandleChunk(const ChunkHeader& header, ChunkReader* reader) {
  String name;
  ChunkReader_ReadStringOwned(reader, &name);
  if (!ChunkBody_Ok(reader)) {
    Console_PrintfNarrow("Ragdoll definition: the chunk ends inside its name");
    return false;
  }
  RagdollDef* def = RagdollDef_Register(String_Text(&name));
  // Null also stands for a failed allocation, which RagdollDef_Register has already reported. The
  // rest of the body is left unread.
  if (!def) return true;  // the first definition of the name stays
  // A version below 10 succeeds as well and keeps its name registered with an empty definition.
  if (RagdollDef_Read(def, reader, header.Version())) return true;
  // A refused definition leaves its name free for a sound one.
  AvlMap_Remove(&g_ragdollDefs, String_NameHash(&def->name));
  // Has to follow the removal, which computes its key from the name that is destroyed here.
  RagdollDefDelete(def);
  return false;
}

bool RagdollDefs_Install() {
  bool ok = ChunkDispatcher_Install(ChunkTag("RAGD"), &g_ragdollDefHandler);
  // The same clear runs in both phases, so at shutdown it may meet a registry that was emptied
  // before.
  Engine_AddStep(kEnginePhaseUnloadLevel, kOrderRagdollDefsUnload, "RagdollDefs_Clear", &RagdollDefs_Clear);
  Engine_AddStep(kEnginePhaseShutdown, kOrderRagdollDefsShutdown, "RagdollDefs_Clear", &RagdollDefs_Clear);
  // Reports the handler's installation only; the two steps are added either way.
  return ok;
}
