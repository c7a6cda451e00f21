/*
 * Reads a level's environment buffers and range records from a stream and keeps them as immutable
 * GPU buffers in one module-wide geometry. A load has two phases: everything is first read and
 * checked in local vectors, and only then is the held geometry released and replaced, so a refused
 * resource costs nothing already loaded. The budget `left` passes through the read helpers and
 * shrinks with every read, which lets each count be tested before it sizes an allocation. The
 * listener hears of a release before the old arrays go and of a load once the new ones are
 * complete.
 */
#include "render/core/resources/environment_geometry.h"

#include <cstring>
#include <vector>

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "render/core/gpu/gpu_formats.h"
#include "render/core/gpu/gpu_object.h"

namespace {

EnvironmentGeometry g_geometry;
WaterEnvironmentFlags g_waterFlags;
const EnvironmentGeometryListener* g_environmentListener = nullptr;

bool ReadCounts(ChunkReader* r, uint64_t* left, std::vector<uint32_t>* counts, const char* what) {
  uint32_t n = 0;
  if (*left < 4 || !ChunkReader_ReadChecked(r, &n, 4)) return false;
  *left -= 4;
  // The product is taken in 64 bits: a count of 0x40000001 times 4 would wrap to 4 in 32 bits and
  // pass. Testing before the resize keeps a bad count from asking for gigabytes.
  if (uint64_t(n) * 4u > *left) {
    Console_PrintfNarrow("Environment geometry: %u %s counts do not fit the resource; refused", n, what);
    return false;
  }
  counts->resize(n);
  if (n && !ChunkReader_ReadChecked(r, counts->data(), n * 4u)) return false;
  *left -= uint64_t(n) * 4u;
  return true;
}

// Reads the data of every non-empty buffer (count x elementBytes each).
bool ReadBlocks(ChunkReader* r, uint64_t* left, const std::vector<uint32_t>& counts, uint32_t elementBytes,
                std::vector<std::vector<uint8_t>>* blocks, const char* what) {
  blocks->resize(counts.size());
  for (size_t i = 0; i < counts.size(); ++i) {
    const uint64_t bytes = uint64_t(counts[i]) * elementBytes;
    if (bytes > *left) {
      Console_PrintfNarrow("Environment geometry: %s buffer %u of %u elements does not fit the resource; refused",
                           what, uint32_t(i), counts[i]);
      return false;
    }
    // An empty buffer keeps its slot with no bytes, so blocks[i] still matches counts[i].
    if (bytes == 0) continue;
    (*blocks)[i].resize(size_t(bytes));
    if (!ChunkReader_ReadChecked(r, (*blocks)[i].data(), uint32_t(bytes))) return false;
    *left -= bytes;
  }
  return true;
}

// Every range must draw inside the buffers it names: the index range
// inside its index buffer and every index, moved by the base vertex,
// inside its vertex buffer.
bool RangeFits(const EnvironmentRange& g, const std::vector<uint32_t>& vertexCounts,
               const std::vector<uint32_t>& indexCounts, const std::vector<std::vector<uint8_t>>& indices) {
  if (g.vertexBuffer >= vertexCounts.size() || g.indexBuffer >= indexCounts.size()) return false;
  // Widened because the sum can wrap: start 0xFFFFFFFF plus 2 indices would come out as 1. An
  // empty range still has to name existing buffers and a start no further than the end.
  if (uint64_t(g.startIndex) + g.indexCount > indexCounts[g.indexBuffer]) return false;
  const uint32_t vertices = vertexCounts[g.vertexBuffer];
  const uint8_t* data = indices[g.indexBuffer].data();
  for (uint32_t k = 0; k < g.indexCount; ++k) {
    uint16_t index;
    std::memcpy(&index, data + (size_t(g.startIndex) + k) * 2u, 2);
    // With base vertex 100, index 20 reads vertex 120, so the buffer must hold at least 121
    // vertices.
    if (uint64_t(g.baseVertex) + index >= vertices) return false;
  }
  return true;
}

// The caller owns the array and frees it with delete[]. T must be trivially copyable, as the bytes
// are copied raw; an empty vector gives null, the same as the struct's default.
template <class T>
T* CopyOut(const std::vector<T>& v) {
  if (v.empty()) return nullptr;
  T* out = new T[v.size()];
  std::memcpy(out, v.data(), v.size() * sizeof(T));
  return out;
}

}  // namespace

// The address stays the same for the whole run, but the arrays behind it are replaced by each
// accepted load, so pointers taken from them must not be kept across one.
const EnvironmentGeometry* EnvironmentGeometry_Get() { return &g_geometry; }
WaterEnvironmentFlags* WaterEnvironmentFlags_Get() { return &g_waterFlags; }

bool EnvironmentGeometry_Load(uint32_t version, uint32_t flags, ChunkReader* r, uint32_t bytes) {
  if (version != kEnvironmentVersion || !(flags & 1u)) return false;
  uint64_t left = bytes;
  std::vector<uint32_t> vertexCounts, indexCounts;
  if (!ReadCounts(r, &left, &vertexCounts, "vertex buffer") || !ReadCounts(r, &left, &indexCounts, "index buffer"))
    return false;
  uint32_t rangeCount = 0;
  if (left < 4 || !ChunkReader_ReadChecked(r, &rangeCount, 4)) return false;
  left -= 4;
  if (uint64_t(rangeCount) * kEnvironmentRangeBytes > left) {
    Console_PrintfNarrow("Environment geometry: %u ranges do not fit the resource; refused", rangeCount);
    return false;
  }
  std::vector<EnvironmentRange> ranges(rangeCount);
  // Records land directly in the structs, which works because their size is asserted to equal the
  // stored one. The 32-bit byte count cannot wrap here, having just been checked against `left`.
  if (rangeCount && !ChunkReader_ReadChecked(r, ranges.data(), rangeCount * kEnvironmentRangeBytes)) return false;
  left -= uint64_t(rangeCount) * kEnvironmentRangeBytes;
  std::vector<std::vector<uint8_t>> vertices, indices;
  if (!ReadBlocks(r, &left, vertexCounts, kEnvironmentVertexBytes, &vertices, "vertex") ||
      !ReadBlocks(r, &left, indexCounts, 2, &indices, "index"))
    return false;
  for (uint32_t i = 0; i < rangeCount; ++i) {
    if (!RangeFits(ranges[i], vertexCounts, indexCounts, indices)) {
      Console_PrintfNarrow("Environment geometry: range %u draws outside its buffers; refused", i);
      return false;
    }
  }

  // Nothing held has changed up to this point; from here on the load no longer refuses.
  EnvironmentGeometry_Release();
  EnvironmentGeometry& g = g_geometry;
  g.vertexBufferCount = uint32_t(vertexCounts.size());
  // The trailing () nulls every entry, so buffers skipped for a zero count read as null.
  g.vertexBuffers = g.vertexBufferCount ? new GpuBuffer*[g.vertexBufferCount]() : nullptr;
  g.vertexCounts = CopyOut(vertexCounts);
  g_waterFlags.environmentChanged = true;
  for (uint32_t i = 0; i < g.vertexBufferCount; ++i) {
    if (vertexCounts[i] == 0) continue;
    g.vertexBuffers[i] = GpuBuffer_CreateVertex(vertexCounts[i] * kEnvironmentVertexBytes, vertices[i].data(),
                                                 kGpuUsageImmutable, 0);
    if (g.vertexBuffers[i]) g.vertexBuffers[i]->SetName("Environment VB");
    // Reached only for a non-empty buffer: a load whose vertex counts are all zero sets the
    // changed flag but leaves this one as it was.
    g_waterFlags.secondFlag = false;
  }
  g.indexBufferCount = uint32_t(indexCounts.size());
  g.indexBuffers = g.indexBufferCount ? new GpuBuffer*[g.indexBufferCount]() : nullptr;
  g.indexCounts = CopyOut(indexCounts);
  for (uint32_t i = 0; i < g.indexBufferCount; ++i)
    if (indexCounts[i]) g.indexBuffers[i] = GpuBuffer_CreateIndex(indexCounts[i] * 2u, indices[i].data(), kGpuUsageImmutable, 0);
  g.ranges = CopyOut(ranges);
  g.rangeCount = rangeCount;
  // Called last, so that the listener finds the counts, buffers and ranges all in place.
  if (g_environmentListener && g_environmentListener->loaded) g_environmentListener->loaded();
  return true;
}

void EnvironmentGeometry_Release() {
  // Runs while the old ranges can still be read. It is also called when nothing is held, as before
  // the first load, so the listener must cope with empty geometry.
  if (g_environmentListener && g_environmentListener->releasing) g_environmentListener->releasing();
  EnvironmentGeometry& g = g_geometry;
  for (uint32_t i = 0; i < g.vertexBufferCount; ++i) GpuObject_Release(g.vertexBuffers[i]);
  for (uint32_t i = 0; i < g.indexBufferCount; ++i) GpuObject_Release(g.indexBuffers[i]);
  delete[] g.vertexBuffers;
  delete[] g.vertexCounts;
  delete[] g.indexBuffers;
  delete[] g.indexCounts;
  delete[] g.ranges;
  // Back to null arrays and zero counts, so a repeated release has nothing left to free.
  g = EnvironmentGeometry();
}

// Only the pointer is kept, so the listener must outlive its registration. Geometry already held
// does not trigger `loaded`.
void EnvironmentGeometry_SetListener(const EnvironmentGeometryListener* listener) { g_environmentListener = listener; }
