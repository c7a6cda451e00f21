// Arbitrary bytes as a chunk file of "RAGD" ragdoll definitions fed through
// the dispatcher; the definition named "seed" (the seeds' name) is walked by
// its indices, then the registry is cleared. Seeds: RagdollDefWriter_FuzzSeeds.
#include <cstddef>
#include <cstdint>

#include "foundation/text/name_hash.h"
#include "fuzz/table_chunk_fuzz.h"
#include "physics/bodies/ragdoll_defs.h"

namespace {
// Touches every record an index names, so a bad index shows up under the
// address sanitizer.
volatile float g_ragdollFuzzSink;

void RagdollFuzzWalk(const RagdollDef* def) {
  float sum = 0.0f;
  for (uint32_t i = 0; i < def->mappingCount; ++i) {
    const uint32_t b = def->mappings[i].boneIndex;
    if (b != kRagdollBoneNone && b != kRagdollBoneFollowsParent) sum += def->bones[b].inverseMass;
  }
  for (uint32_t i = 0; i < def->boneCount; ++i) sum += def->mappings[def->bones[i].skeletonBone].localOffset.x;
  for (uint32_t i = 0; i < def->jointCount; ++i) {
    const RagdollJointDef& j = def->joints[i];
    if (j.boneA != kRagdollBoneNone) sum += def->bones[j.boneA].linearDamping;
    if (j.boneB != kRagdollBoneNone) sum += def->bones[j.boneB].linearDamping;
    if (i > 0 && RagdollJointDef_CompareByBone(&def->joints[i - 1], &j) > 0) __builtin_trap();
  }
  g_ragdollFuzzSink = sum;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool installed = RagdollDefs_Install();
  (void)installed;
  TableChunkFuzz_Dispatch(data, size);
  // The seeds name their definitions "seed"; walk what any name left.
  if (const RagdollDef* def = RagdollDef_Find(NameHash_Compute("seed"))) RagdollFuzzWalk(def);
  RagdollDefs_Clear();
  return 0;
}
