// Runs the skin mesh payload reader over arbitrary bytes on the render
// device stand-in, then follows every index of a read mesh into its vertex
// copy and lists its materials, as the decal projector and the model
// queries do. Every count, range and index meets its check.
// Seeds: the skin mesh writer's payloads.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "fuzz/fuzz_render_device.h"
#include "render/scene/meshes/skin_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool made = FuzzRenderDevice_Create(true);
  if (!made || size > (8u << 20)) return 0;
  MemReadStream s(data, uint32_t(size));
  ChunkReader_EnterBody(&s, uint32_t(size));
  SkinMesh mesh;
  if (SkinMesh_Read(&mesh, &s) && mesh.submeshes) {
    uint32_t sum = 0;
    for (uint32_t k = 0; k < mesh.submeshCount; ++k) {
      const uint32_t start = SkinMesh_StartIndex(&mesh, k);
      for (uint32_t i = 0; i < mesh.submeshes[k].indexCount; ++i)
        sum += mesh.vertexBytes[uint64_t(mesh.indices[start + i]) * kSkinVertexBytes];
    }
    (void)sum;
  }
  SkinMesh_Release(&mesh);
  return 0;
}
