/*
 * Packs mesh vertices into half floats and 10-bit normals and writes them with their indices as a
 * resource payload. Vertices are appended one at a time to the byte list of the mesh description,
 * whose format decides the stride, so the format must be set before the first vertex and left
 * alone afterwards. The payload writer then derives the vertex count from the byte length.
 */
#include "tools/instanced_mesh_writer.h"

#include <cmath>
#include <cstring>

#include "tools/chunk_builder.h"
#include "tools/level_chunk_writer.h"

namespace {

// Rebiases the exponent from 127 to 15 and cuts the mantissa to 10 bits without rounding: 0.5 has
// exponent 126, which becomes 14, giving 0x3800. Values too small for a normal half become signed
// zero; values too large, and NaN, become infinity.
uint16_t ImwHalf(float f) {
  uint32_t x;
  std::memcpy(&x, &f, 4);
  const uint32_t sign = (x >> 16) & 0x8000u;
  const int32_t e = int32_t((x >> 23) & 0xFF) - 127 + 15;
  const uint32_t mant = x & 0x7FFFFFu;
  if (e <= 0) return uint16_t(sign);
  if (e >= 31) return uint16_t(sign | 0x7C00u);
  return uint16_t(sign | (uint32_t(e) << 10) | (mant >> 13));
}

// Maps -1..1 to 0..1023 per channel, clamping first so that no channel spills into the next. Zero
// gives 511.5, which rounds to 512, so (0, 0, -1) packs to 0x80200. The top two bits stay clear.
uint32_t ImwPack(const float v[3]) {
  auto q = [](float f) { return uint32_t(std::lround((std::fmin(std::fmax(f, -1.0f), 1.0f) * 0.5f + 0.5f) * 1023.0f)); };
  return q(v[0]) | (q(v[1]) << 10) | (q(v[2]) << 20);
}

void ImwPut(std::vector<uint8_t>* out, const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  out->insert(out->end(), b, b + n);
}

}  // namespace

// Four position halves, two uv halves and the normal make 16 bytes; the packed tangent and
// binormal add 8.
uint32_t InstancedMeshWriter_VertexBytes(uint32_t format) { return format == 0 ? 24u : 16u; }

void InstancedMeshWriter_AddVertex(InstancedMeshDesc* m, const float position[4], const float uv[2],
                                   const float normal[3]) {
  for (int i = 0; i < 4; ++i) {
    const uint16_t h = ImwHalf(position[i]);
    ImwPut(&m->vertexBytes, &h, 2);
  }
  for (int i = 0; i < 2; ++i) {
    const uint16_t h = ImwHalf(uv[i]);
    ImwPut(&m->vertexBytes, &h, 2);
  }
  const uint32_t n = ImwPack(normal);
  ImwPut(&m->vertexBytes, &n, 4);
  if (m->format == 0) {
    const float tangent[3] = {1, 0, 0}, binormal[3] = {0, 1, 0};
    const uint32_t t = ImwPack(tangent), b = ImwPack(binormal);
    ImwPut(&m->vertexBytes, &t, 4);
    ImwPut(&m->vertexBytes, &b, 4);
  }
}

std::vector<uint8_t> InstancedMeshWriter_Payload(const InstancedMeshDesc& m) {
  ChunkBuilder b;
  const uint32_t stride = InstancedMeshWriter_VertexBytes(m.format);
  // Rounds down, so trailing bytes that do not fill a vertex are neither counted nor written.
  const uint32_t v = uint32_t(m.vertexBytes.size() / stride);
  // The override changes the stored number alone; the data below is written as it is.
  b.U32(m.storedVertexCount >= 0 ? uint32_t(m.storedVertexCount) : v);
  b.U32(m.storedIndexCount >= 0 ? uint32_t(m.storedIndexCount) : uint32_t(m.indices.size()));
  b.U32(m.capacity);
  if (!m.vertexBytes.empty()) b.Bytes(m.vertexBytes.data(), uint32_t(v * stride));
  for (uint16_t i : m.indices) b.U16(i);
  return b.Take();
}

void InstancedMeshWriter_Resource(ChunkBuilder& b, const char* name, const InstancedMeshDesc& m, uint32_t itemFormat) {
  ResourceChunkWriter_Write(b, itemFormat, 0, 0, m.format == 0 ? 16 : 18, name, InstancedMeshWriter_Payload(m));
}

InstancedMeshDesc InstancedMeshWriter_Quad(uint32_t format, uint32_t capacity) {
  InstancedMeshDesc m;
  m.format = format;
  m.capacity = capacity;
  const float n[3] = {0, 0, -1};
  // The quad (part 0: indices 0..5), then the cross (part 1: indices 6..17);
  // up is -y, the sway weight grows with the height.
  const float quad[4][2] = {{-0.5f, 0}, {0.5f, 0}, {0.5f, 1}, {-0.5f, 1}};
  for (const auto& q : quad) {
    const float p[4] = {q[0], -q[1], 0, q[1]};
    const float uv[2] = {q[0] + 0.5f, 1 - q[1]};
    InstancedMeshWriter_AddVertex(&m, p, uv, n);
  }
  m.indices = {0, 2, 1, 0, 3, 2};
  for (uint32_t axis = 0; axis < 2; ++axis) {
    // Taken before this quad's vertices are added: 4 for the first, 8 for the second, since the
    // upright quad holds 0 to 3.
    const uint16_t base = uint16_t(m.vertexBytes.size() / InstancedMeshWriter_VertexBytes(format));
    for (const auto& q : quad) {
      // Size is scaled by 1.5 but the sway weight is not, so it still runs from 0 at the foot to 1
      // at the top.
      const float p[4] = {axis ? 0.0f : q[0] * 1.5f, -q[1] * 1.5f, axis ? q[0] * 1.5f : 0.0f, q[1]};
      const float uv[2] = {q[0] + 0.5f, 1 - q[1]};
      InstancedMeshWriter_AddVertex(&m, p, uv, n);
    }
    for (uint16_t i : {0, 2, 1, 0, 3, 2}) m.indices.push_back(uint16_t(base + i));
  }
  return m;
}

std::vector<std::vector<uint8_t>> InstancedMeshWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t format = 0; format < 2; ++format) {
    InstancedMeshDesc m = InstancedMeshWriter_Quad(format, 16);
    std::vector<uint8_t> s{uint8_t(format)};
    const std::vector<uint8_t> p = InstancedMeshWriter_Payload(m);
    s.insert(s.end(), p.begin(), p.end());
    seeds.push_back(s);
    m.storedIndexCount = 0x7FFFFFFF;  // claims more than it holds
    std::vector<uint8_t> t{uint8_t(format)};
    const std::vector<uint8_t> q = InstancedMeshWriter_Payload(m);
    t.insert(t.end(), q.begin(), q.end());
    seeds.push_back(t);
  }
  // Bit 1 of the first byte is set, then come zero vertices, zero indices and a capacity of 1.
  seeds.push_back({2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});  // item format 1: refused
  return seeds;
}
