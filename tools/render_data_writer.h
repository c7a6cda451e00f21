// Writers of the level render data: the "VTEX" volume-texture chunk body,
// the environment-geometry resource body (typed render resource kind 11)
// and the material-row resource body (kind 12), for tests, fuzz seeds and
// the sample level. Counts can be given apart from the data so that tests
// can write bodies that claim more than they hold.
#pragma once
#include <cstdint>
#include <vector>

struct VolumeTextureWriterEntry {
  uint32_t id = 0;
  uint32_t width = 1, height = 1, depth = 1;
  std::vector<uint8_t> texels;  // empty: width x height x depth x 4 bytes of a pattern
};
std::vector<uint8_t> VolumeTextureWriter_Body(const std::vector<VolumeTextureWriterEntry>& textures);
// A colour table of size^3 texels (B, G, R, A bytes, sRGB coded, red along
// the width, green down the height, blue through the slices): each entry
// holds grade(its colour), colours and results as linear values in 0..1.
using VolumeTextureWriterGrade = void (*)(const float in[3], float out[3]);
VolumeTextureWriterEntry VolumeTextureWriter_ColourTable(uint32_t id, uint32_t size, VolumeTextureWriterGrade grade);
// The sample level's colour table ("sample colour table", 16 per axis, filed
// under its name hash): a little more saturation and contrast, warmer light.
constexpr const char* kSampleColourTableName = "sample colour table";
void VolumeTextureWriter_SampleGrade(const float in[3], float out[3]);

// An environment range's option bit 0: the item casts no sun-cascade shadow.
constexpr uint32_t kEnvironmentRangeNoSunShadow = 1u;
struct EnvironmentWriterRange {
  uint32_t vertexBuffer = 0, indexBuffer = 0;
  uint32_t indexCount = 0, baseVertex = 0, startIndex = 0;
  uint32_t material = 0;
  // ---- environment geometry passes: the second material, the option and
  // flag words and the box (minX, maxX, minY, maxY, minZ, maxZ).
  uint32_t secondMaterial = 0, options = 0, itemFlag = 0;
  float box[6] = {0, 1, 0, 1, 0, 1};
};
struct EnvironmentWriter {
  std::vector<uint32_t> vertexCounts;  // 72-byte vertices each
  std::vector<std::vector<uint16_t>> indices;  // one list per index buffer
  std::vector<EnvironmentWriterRange> ranges;
  // Set: the stored index count of buffer i instead of its list's size, and
  // the stored vertex count of buffer i (its vertices are still written for
  // vertexCounts).
  std::vector<int64_t> storedIndexCounts;
  std::vector<int64_t> storedVertexCounts;
  // Set: the 72-byte vertices of buffer i as they are (vertexCounts[i] x 72
  // bytes), instead of the pattern.
  std::vector<std::vector<uint8_t>> vertexData;
};
std::vector<uint8_t> EnvironmentWriter_Body(const EnvironmentWriter& e);

// rows x 1,024 floats; storedRows < 0 stores the true count.
std::vector<uint8_t> MaterialRowsWriter_Body(const std::vector<std::vector<float>>& rows, int64_t storedRows = -1);

class ChunkBuilder;
// The sample level's render data: a "VTEX" chunk of two small volumes, an
// environment resource of one quad and two material rows.
void RenderDataWriter_SampleChunks(ChunkBuilder& b);
// The same chunks with the environment and the material rows given.
void RenderDataWriter_Chunks(ChunkBuilder& b, const EnvironmentWriter& environment,
                             const std::vector<std::vector<float>>& rows);
// Seeds of the render resource fuzz target: a selector byte (0 volume
// textures, 1 environment geometry, 2 material rows) and a body.
std::vector<std::vector<uint8_t>> RenderDataWriter_FuzzSeeds();
