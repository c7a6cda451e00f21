/*
 * Produces the byte bodies of volume textures, environment geometry and material rows, and wraps
 * them in chunks for a level or prefixes them with a selector byte for fuzzing. The body writers
 * build plain vectors through PutU32 and PutF32, and RenderDataWriter_Chunks hands these to a
 * ChunkBuilder. The colour table is an ordinary volume entry whose texels are computed up front by
 * passing a grid of colours through a grade function.
 */
#include "tools/render_data_writer.h"

#include <cmath>
#include <cstring>

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/level_chunk_writer.h"

namespace {
// Shifting gives low byte first on any host: 0x01020304 is stored as 04 03 02 01.
void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  out->insert(out->end(), b, b + 4);
}
void PutF32(std::vector<uint8_t>* out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(out, v);
}
}  // namespace

std::vector<uint8_t> VolumeTextureWriter_Body(const std::vector<VolumeTextureWriterEntry>& textures) {
  std::vector<uint8_t> out;
  PutU32(&out, uint32_t(textures.size()));
  for (const VolumeTextureWriterEntry& t : textures) {
    PutU32(&out, t.id);
    PutU32(&out, t.width);
    PutU32(&out, t.height);
    PutU32(&out, t.depth);
    // Given texels are copied without a check against the dimensions, so a body can hold more or
    // fewer bytes than its sizes claim.
    if (!t.texels.empty()) {
      out.insert(out.end(), t.texels.begin(), t.texels.end());
    } else {
      // The 64-bit cast comes first so that the product is not cut to 32 bits. The pattern for id
      // 1 starts 1, 8, 15.
      const uint64_t bytes = uint64_t(t.width) * t.height * t.depth * 4u;
      for (uint64_t i = 0; i < bytes; ++i) out.push_back(uint8_t(i * 7u + t.id));
    }
  }
  return out;
}

// All counts and ranges come before any bulk data: vertex counts, index counts, ranges, then every
// vertex buffer, then every index list.
std::vector<uint8_t> EnvironmentWriter_Body(const EnvironmentWriter& e) {
  std::vector<uint8_t> out;
  PutU32(&out, uint32_t(e.vertexCounts.size()));
  for (size_t i = 0; i < e.vertexCounts.size(); ++i) {
    // The override list may be shorter than the buffer list; a missing or negative entry stores
    // the true count.
    const bool stored = i < e.storedVertexCounts.size() && e.storedVertexCounts[i] >= 0;
    PutU32(&out, stored ? uint32_t(e.storedVertexCounts[i]) : e.vertexCounts[i]);
  }
  PutU32(&out, uint32_t(e.indices.size()));
  for (size_t i = 0; i < e.indices.size(); ++i) {
    const bool stored = i < e.storedIndexCounts.size() && e.storedIndexCounts[i] >= 0;
    PutU32(&out, stored ? uint32_t(e.storedIndexCounts[i]) : uint32_t(e.indices[i].size()));
  }
  PutU32(&out, uint32_t(e.ranges.size()));
  for (const EnvironmentWriterRange& r : e.ranges) {
    PutU32(&out, r.vertexBuffer);
    PutU32(&out, r.indexBuffer);
    // A constant word of the layout with no field in the struct; with it a range takes ten words
    // and six floats, 64 bytes.
    PutU32(&out, 0);
    PutU32(&out, r.indexCount);
    PutU32(&out, r.baseVertex);
    PutU32(&out, r.startIndex);
    PutU32(&out, r.material);
    PutU32(&out, r.secondMaterial);
    PutU32(&out, r.options);
    PutU32(&out, r.itemFlag);
    for (uint32_t k = 0; k < 6; ++k) PutF32(&out, r.box[k]);
  }
  for (size_t i = 0; i < e.vertexCounts.size(); ++i) {
    const uint64_t bytes = uint64_t(e.vertexCounts[i]) * 72u;
    // Only data of the exact size is used, 288 bytes for four vertices; any other size falls
    // through to the pattern, which starts at the buffer's own number.
    if (i < e.vertexData.size() && e.vertexData[i].size() == bytes) {
      out.insert(out.end(), e.vertexData[i].begin(), e.vertexData[i].end());
      continue;
    }
    for (uint64_t b = 0; b < bytes; ++b) out.push_back(uint8_t(b + i));
  }
  for (const std::vector<uint16_t>& list : e.indices)
    for (uint16_t v : list) {
      out.push_back(uint8_t(v));
      out.push_back(uint8_t(v >> 8));
    }
  return out;
}

// Each row comes out as exactly 1,024 floats: a shorter one is filled up with zeros, and a longer
// one loses its tail.
std::vector<uint8_t> MaterialRowsWriter_Body(const std::vector<std::vector<float>>& rows, int64_t storedRows) {
  std::vector<uint8_t> out;
  PutU32(&out, storedRows >= 0 ? uint32_t(storedRows) : uint32_t(rows.size()));
  for (const std::vector<float>& row : rows)
    for (uint32_t k = 0; k < 1024; ++k) PutF32(&out, k < row.size() ? row[k] : 0.0f);
  return out;
}

VolumeTextureWriterEntry VolumeTextureWriter_ColourTable(uint32_t id, uint32_t size, VolumeTextureWriterGrade grade) {
  VolumeTextureWriterEntry e;
  e.id = id;
  e.width = e.height = e.depth = size;
  e.texels.reserve(size_t(size) * size * size * 4);
  auto code = [](float c) {
    // A grade may return values beyond 0 to 1, and clamping keeps the result within a byte. A
    // linear 0.5 becomes 188.
    c = c < 0.0f ? 0.0f : c > 1.0f ? 1.0f : c;
    const float s = c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    return uint8_t(std::lround(s * 255.0f));
  };
  // Both ends of each axis are hit exactly in principle: 16 entries are 1/15 apart. A size of 1
  // would divide by zero, so its single entry is black.
  const float step = size > 1 ? 1.0f / float(size - 1) : 0.0f;
  // Red runs fastest and blue slowest, so in a 16-wide table red 1, green 2, blue 0 is texel 33.
  for (uint32_t b = 0; b < size; ++b)
    for (uint32_t g = 0; g < size; ++g)
      for (uint32_t r = 0; r < size; ++r) {
        const float in[3] = {float(r) * step, float(g) * step, float(b) * step};
        float out[3] = {in[0], in[1], in[2]};
        // A null grade leaves the input colour, giving a neutral table.
        if (grade) grade(in, out);
        e.texels.insert(e.texels.end(), {code(out[2]), code(out[1]), code(out[0]), 255});
      }
  return e;
}

void VolumeTextureWriter_SampleGrade(const float in[3], float out[3]) {
  // Saturation 1.3 round the luminance, an S-curve of contrast about the
  // middle grey, then the warmth: red up, blue down a little.
  const float y = 0.27f * in[0] + 0.67f * in[1] + 0.06f * in[2];
  const float warmth[3] = {1.06f, 1.0f, 0.93f};
  for (int c = 0; c < 3; ++c) {
    float v = y + (in[c] - y) * 1.3f;
    // The clamp must precede the curve, whose added term is zero at 0, 0.5 and 1. For 0.75 it adds
    // about 0.028.
    v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    v += 0.6f * v * (1.0f - v) * (v - 0.5f);
    // Red can end above 1, up to 1.06; the table's encoder clamps it.
    out[c] = v * warmth[c];
  }
}

namespace {
EnvironmentWriter SampleEnvironment() {
  EnvironmentWriter e;
  e.vertexCounts = {4};
  // Two triangles share the edge 1-2; the second, empty list gives an index buffer with a count of
  // 0.
  e.indices = {{0, 1, 2, 2, 1, 3}, {}};
  e.ranges = {{0, 0, 6, 0, 0, 0}};
  return e;
}
std::vector<std::vector<float>> SampleRows() {
  return {std::vector<float>(1024, 1.0f), std::vector<float>(1024, 0.25f)};
}
}  // namespace

void RenderDataWriter_SampleChunks(ChunkBuilder& b) { RenderDataWriter_Chunks(b, SampleEnvironment(), SampleRows()); }

void RenderDataWriter_Chunks(ChunkBuilder& b, const EnvironmentWriter& environment,
                             const std::vector<std::vector<float>>& rows) {
  const std::vector<uint8_t> volumes = VolumeTextureWriter_Body(
      {{1, 4, 4, 4, {}},
       {2, 2, 2, 2, {}},
       VolumeTextureWriter_ColourTable(NameHash_Compute(kSampleColourTableName), 16, &VolumeTextureWriter_SampleGrade)});
  b.Begin("VTEX", 0, 0).Bytes(volumes.data(), uint32_t(volumes.size())).End();
  ResourceChunkWriter_Write(b, 8, 1, 0, 11, "Environment", EnvironmentWriter_Body(environment));
  ResourceChunkWriter_Write(b, 2, 0, 0, 12, "MaterialRows", MaterialRowsWriter_Body(rows));
}

std::vector<std::vector<uint8_t>> RenderDataWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  auto add = [&](uint8_t selector, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> s{selector};
    s.insert(s.end(), body.begin(), body.end());
    seeds.push_back(s);
  };
  // Two entries share id 1 but differ in size, so this seed includes a duplicate id.
  add(0, VolumeTextureWriter_Body({{1, 4, 4, 4, {}}, {1, 2, 2, 2, {}}, {3, 1, 1, 1, {}}}));
  add(1, EnvironmentWriter_Body(SampleEnvironment()));
  add(2, MaterialRowsWriter_Body(SampleRows()));
  return seeds;
}
