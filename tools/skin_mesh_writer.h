// Writer of skin mesh resource items (resource kind 15, format 4): the
// payload the skinned mesh renderer reads (five header words, the 24-byte
// submesh records, the 36-byte vertices, the 16-bit indices and the extra
// blocks), and the "RSCF" chunk that carries it under the mesh's name. Counts
// can be stored apart from the data so that tests can write payloads that
// claim more than they hold.
//
//   SkinMeshDesc m;
//   m.submeshes = {{0x1234, 0, 3, -1}};
//   m.vertexCount = 3;
//   m.indices = {0, 1, 2};
//   std::vector<uint8_t> payload = SkinMeshWriter_Payload(m);
#pragma once
#include <cstdint>
#include <vector>

class ChunkBuilder;

struct SkinSubmeshDesc {
  uint32_t material = 0;
  uint32_t secondMaterial = 0;
  uint32_t indexCount = 0;
  int32_t visibilitySlot = -1;
  uint32_t unused[2] = {0, 0};
};
struct SkinMeshDesc {
  std::vector<SkinSubmeshDesc> submeshes;
  uint32_t vertexCount = 0;    // vertices of a pattern, 36 bytes each
  std::vector<uint8_t> vertexBytes;  // the vertices themselves when not empty (36 bytes each)
  std::vector<uint16_t> indices;
  uint32_t unusedWord = 0;
  std::vector<uint32_t> extraBlockWords;  // one block of k words per entry
  // Stored instead of the true counts when not negative.
  int64_t storedSubmeshCount = -1, storedVertexCount = -1, storedIndexCount = -1;
};
std::vector<uint8_t> SkinMeshWriter_Payload(const SkinMeshDesc& mesh);
// The "RSCF" item of type 0, kind 15, version 4 holding the payload.
void SkinMeshWriter_Resource(ChunkBuilder& b, const char* name, const SkinMeshDesc& mesh);
// A mesh of one triangle per submesh with these materials.
SkinMeshDesc SkinMeshWriter_Triangles(const std::vector<uint32_t>& materials);
// Adds a box as one more submesh in `material` (min corner lo, max corner
// hi, model space), its faces' normals outwards, every vertex on bone `bone`
// alone.
void SkinMeshWriter_AddBox(SkinMeshDesc* mesh, uint32_t material, const float lo[3], const float hi[3], uint8_t bone);
// Adds one quad as one more submesh in `material`: corners a, b, c, d
// (model space) counter-clockwise seen from the side `normal` faces, each
// with its texture coordinates (uv, two per corner), on bone `bone` alone.
void SkinMeshWriter_AddQuad(SkinMeshDesc* mesh, uint32_t material, const float corners[4][3], const float uv[4][2],
                            const float normal[3], uint8_t bone);
// The same box with its far face (z = hi[2]) on bone `farBone`, written in
// that bone's frame (the bone at rest farBoneZ along z), and the rest on
// `nearBone`: moving the far bone stretches the box along z.
void SkinMeshWriter_AddSpan(SkinMeshDesc* mesh, uint32_t material, const float lo[3], const float hi[3], uint8_t nearBone,
                            uint8_t farBone, float farBoneZ);
// Seeds of the skin mesh fuzz target: payloads with and without extra
// blocks and an empty one.
std::vector<std::vector<uint8_t>> SkinMeshWriter_FuzzSeeds();
