#include "tools/skin_mesh_writer.h"

#include <cstring>

#include "tools/level_chunk_writer.h"

namespace {
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  out.insert(out.end(), b, b + 4);
}
uint32_t Stored(int64_t stored, size_t actual) { return stored >= 0 ? uint32_t(stored) : uint32_t(actual); }
}  // namespace

std::vector<uint8_t> SkinMeshWriter_Payload(const SkinMeshDesc& m) {
  std::vector<uint8_t> out;
  PutU32(out, Stored(m.storedSubmeshCount, m.submeshes.size()));
  PutU32(out, Stored(m.storedVertexCount, m.vertexCount));
  PutU32(out, Stored(m.storedIndexCount, m.indices.size()));
  PutU32(out, m.unusedWord);
  PutU32(out, uint32_t(m.extraBlockWords.size()));
  if (m.submeshes.empty() && m.storedSubmeshCount <= 0) return out;
  for (const SkinSubmeshDesc& s : m.submeshes) {
    PutU32(out, s.material);
    PutU32(out, s.secondMaterial);
    PutU32(out, s.indexCount);
    PutU32(out, uint32_t(s.visibilitySlot));
    PutU32(out, s.unused[0]);
    PutU32(out, s.unused[1]);
  }
  for (uint32_t v = 0; v < m.vertexCount; ++v)
    for (uint32_t k = 0; k < 36; ++k) out.push_back(uint8_t(v * 7 + k));
  for (uint16_t i : m.indices) {
    out.push_back(uint8_t(i));
    out.push_back(uint8_t(i >> 8));
  }
  for (uint32_t words : m.extraBlockWords) {
    PutU32(out, words);
    for (uint32_t w = 0; w < words; ++w) PutU32(out, 0xE0E0E000u + w);
  }
  return out;
}

void SkinMeshWriter_Resource(ChunkBuilder& b, const char* name, const SkinMeshDesc& mesh) {
  ResourceChunkWriter_Write(b, 4, 0, 0, 15, name, SkinMeshWriter_Payload(mesh));
}

SkinMeshDesc SkinMeshWriter_Triangles(const std::vector<uint32_t>& materials) {
  SkinMeshDesc m;
  m.vertexCount = 3;
  for (uint32_t material : materials) {
    SkinSubmeshDesc s;
    s.material = material;
    s.indexCount = 3;
    m.submeshes.push_back(s);
    m.indices.insert(m.indices.end(), {0, 1, 2});
  }
  return m;
}

std::vector<std::vector<uint8_t>> SkinMeshWriter_FuzzSeeds() {
  SkinMeshDesc extra = SkinMeshWriter_Triangles({1, 2, 3});
  extra.extraBlockWords = {0, 2, 1};
  return {SkinMeshWriter_Payload(SkinMeshWriter_Triangles({1})), SkinMeshWriter_Payload(extra),
          SkinMeshWriter_Payload(SkinMeshDesc{})};
}
