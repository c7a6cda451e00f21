/*
 * Serialises occluder meshes: the add functions fill a mesh description, and one shared body
 * writer turns it into bytes for the bare payload, the chunk and the seeds. The version must be
 * set before the first shape is added, because it picks the index form then and the index width
 * later, when the body is written.
 */
#include "tools/occluder_writer.h"

#include "tools/chunk_builder.h"

namespace {
uint32_t AddPoint(OccluderMeshDesc* m, OccluderPoint p) {
  m->positions.push_back(p);
  return uint32_t(m->positions.size() - 1);
}

// An override changes the stored count alone; the loops still write the real lists.
void WriteBody(ChunkBuilder& b, const OccluderMeshDesc& m) {
  const int64_t v = m.vertexCountOverride >= 0 ? m.vertexCountOverride : int64_t(m.positions.size());
  const int64_t n = m.indexCountOverride >= 0 ? m.indexCountOverride : int64_t(m.indices.size());
  b.U32(uint32_t(v)).U32(uint32_t(n));
  for (const OccluderPoint& p : m.positions) b.F32(p.x).F32(p.y).F32(p.z);
  for (uint32_t i : m.indices) {
    if (m.version == 0) b.U32(i);
    else b.U16(uint16_t(i));
  }
}
}  // namespace

void OccluderWriter_AddQuad(OccluderMeshDesc* m, OccluderPoint a, OccluderPoint b, OccluderPoint c, OccluderPoint d) {
  // Points are not shared between shapes. On a mesh of 4 points the new ones are 4 to 7, stored as
  // 4,5,6,6,7,4 in version 0 and 4,5,6,7 in version 1.
  const uint32_t ia = AddPoint(m, a), ib = AddPoint(m, b), ic = AddPoint(m, c), id = AddPoint(m, d);
  if (m->version == 0) m->indices.insert(m->indices.end(), {ia, ib, ic, ic, id, ia});
  else m->indices.insert(m->indices.end(), {ia, ib, ic, id});
}

void OccluderWriter_AddTriangle(OccluderMeshDesc* m, OccluderPoint a, OccluderPoint b, OccluderPoint c) {
  const uint32_t ia = AddPoint(m, a), ib = AddPoint(m, b), ic = AddPoint(m, c);
  if (m->version == 0) m->indices.insert(m->indices.end(), {ia, ib, ic});
  else m->indices.insert(m->indices.end(), {ia, ib, ic, 0xFFFFu});
}

std::vector<uint8_t> OccluderWriter_Body(const OccluderMeshDesc& m) {
  ChunkBuilder b;
  WriteBody(b, m);
  return b.Take();
}

void OccluderWriter_Chunk(ChunkBuilder& b, const OccluderMeshDesc& m) {
  b.Begin("OCMH", m.version, 0);
  WriteBody(b, m);
  b.End();
}

void OccluderWriter_SampleChunk(ChunkBuilder& b) {
  OccluderMeshDesc m;
  const OccluderPoint p0{0.9f, -2.0f, -3.0f}, p1{0.9f, 0.0f, -3.0f}, p2{0.9f, 0.0f, 3.0f}, p3{0.9f, -2.0f, 3.0f};
  OccluderWriter_AddQuad(&m, p0, p1, p2, p3);
  // The reversed order flips the winding, so this quad faces the other way.
  OccluderWriter_AddQuad(&m, p3, p2, p1, p0);
  OccluderWriter_Chunk(b, m);
}

std::vector<std::vector<uint8_t>> OccluderWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t v = 0; v <= 1; ++v) {
    OccluderMeshDesc m;
    m.version = v;
    OccluderWriter_AddQuad(&m, {0, -2, -3}, {0, 0, -3}, {0, 0, 3}, {0, -2, 3});
    OccluderWriter_AddTriangle(&m, {-2, -2, 4}, {-2, 0, 4}, {2, 0, 4});
    // The body does not hold its version, so this byte has to.
    std::vector<uint8_t> s{uint8_t(v)};
    const std::vector<uint8_t> body = OccluderWriter_Body(m);
    s.insert(s.end(), body.begin(), body.end());
    seeds.push_back(s);
  }
  return seeds;
}
