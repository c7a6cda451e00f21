// Feeds arbitrary chunk files to the skinned-model, level-of-detail,
// locator, bone-box and IK template handlers (through the dispatcher), then
// queries what was kept and releases it. Input: a chunk file.
#include <cstddef>
#include <cstdint>

#include "foundation/containers/resource_registry.h"
#include "foundation/ik/ik_template.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "resources/chunk_dispatcher.h"
#include "resources/models/model_chunks.h"
#include "resources/models/model_services.h"
#include "resources/models/skinned_model.h"

namespace {
// The fixtures' collision meshes: one word.
class FuzzMeshReader : public CollisionMeshReader {
 public:
  CollisionMesh* Read(ChunkReader* r) override {
    uint32_t w = 0;
    ChunkReader_ReadU32(r, &w);
    return w == 0xBAD ? nullptr : reinterpret_cast<CollisionMesh*>(new uint32_t(w));
  }
  void Destroy(CollisionMesh* m) override { delete reinterpret_cast<uint32_t*>(m); }
};
FuzzMeshReader g_fuzzMeshes;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  ModelResources_InstallHandlers();
  ModelServices_SetCollisionMeshReader(&g_fuzzMeshes);
  MemReadStream s(data, uint32_t(size));
  if (ChunkReader_ReadFileHeader(&s))
    while (Chunk_Dispatch(&s, -1)) {
    }
  if (SkinnedModel* m = SkinnedModels_FindByName("model")) {
    SkinnedModel_FindLocator(m, NameHash_Compute("hand"), nullptr, nullptr);
    SkinnedModel_UpdateBounds(m);
    ModelLod_Select(m, 15.0f);
    for (int32_t b = -1; b <= m->boneCount; ++b) {
      Quat q{0, 0, 0, 1};
      float v = 1.0f;
      SkinnedModel_MirrorBone(m, b, &q, &v);
      SkinnedModel_MapBone(m, b);
    }
  }
  IkTemplates_Clear();
  ResourceRegistry_Clear(SkinnedModels_Registry());
  return 0;
}
