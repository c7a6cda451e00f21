// The level's environment geometry: its vertex buffers (72-byte vertices),
// its 16-bit index buffers and the 64-byte range records that draw indexed
// ranges of them. Loaded from the typed render resource of kind 11; the
// environment passes draw the ranges.
#pragma once
#include <cstdint>

class ChunkReader;
class GpuBuffer;

constexpr uint32_t kEnvironmentVertexBytes = 72;
constexpr uint32_t kEnvironmentRangeBytes = 64;
constexpr uint32_t kEnvironmentVersion = 8;

// One range record as stored (the fields the loader checks; the rest
// belongs to the environment passes).
struct EnvironmentRange {
  uint32_t vertexBuffer;
  uint32_t indexBuffer;
  uint32_t unused8;
  uint32_t indexCount;
  uint32_t baseVertex;
  uint32_t startIndex;
  uint32_t material;
  uint32_t secondMaterial;
  uint32_t options;
  uint32_t itemFlag;
  float box[6];
};
static_assert(sizeof(EnvironmentRange) == kEnvironmentRangeBytes, "range records are 64 bytes");

struct EnvironmentGeometry {
  GpuBuffer** vertexBuffers = nullptr;  // null where the count was 0
  uint32_t* vertexCounts = nullptr;
  uint32_t vertexBufferCount = 0;
  GpuBuffer** indexBuffers = nullptr;
  uint32_t* indexCounts = nullptr;
  uint32_t indexBufferCount = 0;
  EnvironmentRange* ranges = nullptr;
  uint32_t rangeCount = 0;
};
const EnvironmentGeometry* EnvironmentGeometry_Get();

// What the water module learns of environment loads: every accepted load
// sets the changed flag, and each vertex buffer it makes clears the second
// flag. The water module reads and resets both.
struct WaterEnvironmentFlags {
  bool environmentChanged = false;
  bool secondFlag = false;
};
WaterEnvironmentFlags* WaterEnvironmentFlags_Get();

// False unless the version is 8 and flag bit 0 is set, and when the body
// (bounded by `bytes`) is short or a range names a buffer, count, base or
// index outside the loaded buffers: then the geometry held stays.
bool EnvironmentGeometry_Load(uint32_t version, uint32_t flags, ChunkReader* r, uint32_t bytes);
// Releases the buffers and the ranges (level unload, shutdown).
void EnvironmentGeometry_Release();

// The environment passes' own state over the ranges (their visibility, tree
// and categories): made after every load that took new ranges, and released
// before the ranges go, on every path (level unload, shutdown, a load that
// replaces them). Null: none.
struct EnvironmentGeometryListener {
  void (*loaded)();
  void (*releasing)();
};
void EnvironmentGeometry_SetListener(const EnvironmentGeometryListener* listener);
