// Feeds arbitrary model collision mesh streams to the mesh reader and, for
// what it kept, casts rays through the mesh and asks for its triangles.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"
#include "physics/geometry/collision_mesh.h"
#include "physics/geometry/ray_query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  LogHook_Install([](const char*) {});
  MemReadStream s(data, uint32_t(size));
  ChunkReader_EnterBody(&s, uint32_t(size));
  CollisionMesh mesh;
  uint32_t version = 0;
  if (CollisionMesh_Load(&mesh, &s, &version)) {
    const Vec3 origins[3] = {{-5, -5, -5}, {0.5f, -3, 0.5f}, {1, 1, 1}};
    const Vec3 directions[3] = {{0.57735f, 0.57735f, 0.57735f}, {0, 1, 0}, {0, 0, -1}};
    for (int i = 0; i < 3; ++i) {
      RayQuery q{};
      q.origin = origins[i];
      q.direction = directions[i];
      q.maxDistance = kRayUnbounded;
      q.includeMask = -1;
      RayHit hit;
      RayHit_Reset(&hit, q);
      mesh.RayCast(nullptr, nullptr, q, &hit);
    }
    BoxTriangle tris[64];
    BoxTriangle* cursor = tris;
    mesh.GetTriangles(64, &cursor, Vec3{0, 0, 0}, nullptr);
  }
  return 0;
}
