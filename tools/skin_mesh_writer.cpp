/*
 * Packs skinned meshes into the byte layout of a mesh resource and builds simple shapes to fill
 * it. The shape functions append vertices, indices and one submesh at a time to a shared
 * description, and the payload function then writes that description out front to back. Submeshes
 * hold only an index count, so their order must match the order of their runs in the index list.
 */
#include "tools/skin_mesh_writer.h"

#include <cstring>

#include "tools/level_chunk_writer.h"

namespace {
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  out.insert(out.end(), b, b + 4);
}
// Zero counts as an override too; only a negative value selects the true count.
uint32_t Stored(int64_t stored, size_t actual) { return stored >= 0 ? uint32_t(stored) : uint32_t(actual); }
}  // namespace

std::vector<uint8_t> SkinMeshWriter_Payload(const SkinMeshDesc& m) {
  std::vector<uint8_t> out;
  PutU32(out, Stored(m.storedSubmeshCount, m.submeshes.size()));
  PutU32(out, Stored(m.storedVertexCount, m.vertexCount));
  PutU32(out, Stored(m.storedIndexCount, m.indices.size()));
  PutU32(out, m.unusedWord);
  PutU32(out, uint32_t(m.extraBlockWords.size()));
  // Without submeshes the payload ends after the five header words, 20 bytes, even if vertices or
  // indices were given. A claimed count above zero carries on and writes that data with no submesh
  // records before it.
  if (m.submeshes.empty() && m.storedSubmeshCount <= 0) return out;
  for (const SkinSubmeshDesc& s : m.submeshes) {
    PutU32(out, s.material);
    PutU32(out, s.secondMaterial);
    PutU32(out, s.indexCount);
    PutU32(out, uint32_t(s.visibilitySlot));
    PutU32(out, s.unused[0]);
    PutU32(out, s.unused[1]);
  }
  // Given bytes are copied whole and not measured against vertexCount. Otherwise byte k of vertex
  // v is v * 7 + k, cut to 8 bits, so vertex 2 starts with 14, 15, 16.
  if (!m.vertexBytes.empty()) out.insert(out.end(), m.vertexBytes.begin(), m.vertexBytes.end());
  else
    for (uint32_t v = 0; v < m.vertexCount; ++v)
      for (uint32_t k = 0; k < 36; ++k) out.push_back(uint8_t(v * 7 + k));
  for (uint16_t i : m.indices) {
    out.push_back(uint8_t(i));
    out.push_back(uint8_t(i >> 8));
  }
  // The header holds only the number of blocks, so each block starts with its own length: a block
  // of 2 becomes 2, 0xE0E0E000, 0xE0E0E001.
  for (uint32_t words : m.extraBlockWords) {
    PutU32(out, words);
    for (uint32_t w = 0; w < words; ++w) PutU32(out, 0xE0E0E000u + w);
  }
  return out;
}

void SkinMeshWriter_Resource(ChunkBuilder& b, const char* name, const SkinMeshDesc& mesh) {
  ResourceChunkWriter_Write(b, 4, 0, 0, 15, name, SkinMeshWriter_Payload(mesh));
}

// The submeshes share the same three vertices: three materials give nine indices but still three
// vertices.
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

namespace {
// A float as a 16-bit float (normal numbers and zero; the box's corners).
uint16_t SmwHalf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  const uint32_t sign = (bits >> 16) & 0x8000u;
  // The exponent moves from a bias of 127 to one of 15, so 1.0 (127) gets 15 and comes out as
  // 0x3C00. Magnitudes must stay below 65536, since exponent 31 is kept for infinity and NaN.
  const int32_t exponent = int32_t((bits >> 23) & 255) - 127 + 15;
  // Magnitudes under 2^-14 become a zero that keeps its sign.
  if ((bits & 0x7FFFFFFFu) == 0 || exponent <= 0) return uint16_t(sign);
  const uint32_t mantissa = (bits >> 13) & 1023u;
  return uint16_t(sign | uint32_t(exponent) << 10 | mantissa);
}
}  // namespace

void SkinMeshWriter_AddBox(SkinMeshDesc* mesh, uint32_t material, const float lo[3], const float hi[3], uint8_t bone) {
  SkinMeshWriter_AddSpan(mesh, material, lo, hi, bone, bone, 0.0f);
}

// The mesh must not hold pattern vertices: those are counted without bytes, and the first bytes
// added here switch the pattern off.
void SkinMeshWriter_AddSpan(SkinMeshDesc* mesh, uint32_t material, const float lo[3], const float hi[3], uint8_t nearBone,
                            uint8_t farBone, float farBoneZ) {
  SkinMeshDesc& m = *mesh;
  const size_t firstIndex = m.indices.size();
  auto vertex = [&](float x, float y, float z, const float n[3]) {
    uint8_t v[36] = {};
    // The exact comparison works because the corners take their z unchanged from lo and hi.
    const bool far = z == hi[2];
    // With hi[2] = 5 and farBoneZ = 4 the far corners are stored at z = 1, their place as seen
    // from the far bone.
    const uint16_t h[4] = {SmwHalf(x), SmwHalf(y), SmwHalf(far ? z - farBoneZ : z), 0};
    std::memcpy(v, h, 8);
    // Each component goes from -1..1 to 10 bits, x lowest: -1 gives 0, 0 gives 512 and 1 gives
    // 1023.
    uint32_t packed = 3u << 30;
    for (int c = 0; c < 3; ++c) packed |= uint32_t((n[c] * 0.5f + 0.5f) * 1023.0f + 0.5f) << (10 * c);
    std::memcpy(v + 16, &packed, 4);
    v[28] = 255;
    v[32] = far ? farBone : nearBone;
    m.vertexBytes.insert(m.vertexBytes.end(), v, v + 36);
    ++m.vertexCount;
  };
  // Each face's corners go round counter-clockwise seen from outside.
  auto face = [&](const float a[3], const float b[3], const float c[3], const float d[3], const float n[3]) {
    // Taken before the corners are added, so it is the index of the first one. Indices have 16
    // bits, which limits a mesh to 65536 vertices.
    const uint16_t base = uint16_t(m.vertexCount);
    for (const float* p : {a, b, c, d}) vertex(p[0], p[1], p[2], n);
    // The corners come in counter-clockwise, and this order turns them into the triangles a, c, b
    // and a, d, c, which wind clockwise seen from outside.
    for (uint16_t i : {0, 2, 1, 0, 3, 2}) m.indices.push_back(uint16_t(base + i));
  };
  const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
  const float c[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                         {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
  const float nx[3] = {-1, 0, 0}, px[3] = {1, 0, 0}, ny[3] = {0, -1, 0}, py[3] = {0, 1, 0}, nz[3] = {0, 0, -1},
              pz[3] = {0, 0, 1};
  face(c[0], c[4], c[7], c[3], nx);
  face(c[1], c[2], c[6], c[5], px);
  face(c[0], c[1], c[5], c[4], ny);
  face(c[3], c[7], c[6], c[2], py);
  face(c[0], c[3], c[2], c[1], nz);
  face(c[4], c[5], c[6], c[7], pz);
  SkinSubmeshDesc s;
  s.material = material;
  // Only the indices added by this call count, 36 for six faces, whatever the mesh held before.
  s.indexCount = uint32_t(m.indices.size() - firstIndex);
  m.submeshes.push_back(s);
}

void SkinMeshWriter_AddQuad(SkinMeshDesc* mesh, uint32_t material, const float corners[4][3], const float uv[4][2],
                            const float normal[3], uint8_t bone) {
  SkinMeshDesc& m = *mesh;
  const uint16_t base = uint16_t(m.vertexCount);
  uint32_t packed = 3u << 30;
  for (int c = 0; c < 3; ++c) packed |= uint32_t((normal[c] * 0.5f + 0.5f) * 1023.0f + 0.5f) << (10 * c);
  for (int k = 0; k < 4; ++k) {
    uint8_t v[36] = {};
    const uint16_t h[4] = {SmwHalf(corners[k][0]), SmwHalf(corners[k][1]), SmwHalf(corners[k][2]), 0};
    std::memcpy(v, h, 8);
    std::memcpy(v + 16, &packed, 4);
    // Texture coordinates fill bytes 20 to 23, which the box vertices leave at zero.
    const uint16_t t[2] = {SmwHalf(uv[k][0]), SmwHalf(uv[k][1])};
    std::memcpy(v + 20, t, 4);
    v[28] = 255;
    v[32] = bone;
    m.vertexBytes.insert(m.vertexBytes.end(), v, v + 36);
    ++m.vertexCount;
  }
  for (uint16_t i : {0, 2, 1, 0, 3, 2}) m.indices.push_back(uint16_t(base + i));
  SkinSubmeshDesc s;
  s.material = material;
  s.indexCount = 6;
  m.submeshes.push_back(s);
}

std::vector<std::vector<uint8_t>> SkinMeshWriter_FuzzSeeds() {
  SkinMeshDesc extra = SkinMeshWriter_Triangles({1, 2, 3});
  extra.extraBlockWords = {0, 2, 1};
  return {SkinMeshWriter_Payload(SkinMeshWriter_Triangles({1})), SkinMeshWriter_Payload(extra),
          SkinMeshWriter_Payload(SkinMeshDesc{})};
}
