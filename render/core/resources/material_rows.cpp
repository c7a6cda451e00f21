/*
 * Appends rows of float material values to the materials texture, converted to 16-bit texels. The
 * module's next free row is both where an upload starts and what a successful load advances, so
 * the order of loads decides which rows each resource gets. The render mutex is held from reading
 * the count to moving that row on.
 */
#include "render/core/resources/material_rows.h"

#include <vector>

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/materials.h"

// The fraction is cut off, not rounded: 1.0 gives 32767.5 and is stored as 32767, while 2.0 and
// above give 65535.
uint16_t MaterialRows_Quantise(float v) {
  float x = v * 65535.0f * 0.5f;
  x = x > 0.0f ? x : 0.0f;  // NaN too
  x = x > 65535.0f ? 65535.0f : x;
  return uint16_t(x);
}

bool MaterialRows_Load(uint32_t version, ChunkReader* r, uint32_t bytes) {
  MaterialModule* m = Materials_Get();
  if (version != kMaterialRowsVersion || !RenderDevice_Get()->ready || !m->materialsTexture) return false;
  // The upload uses the immediate context: never inside another thread's
  // frame.
  RenderMutex_Lock();
  bool ok = false;
  uint32_t n = 0;
  const uint64_t rowBytes = uint64_t(kMaterialRowValues) * 4u;
  // A short resource falls through to the unlock with `ok` still false; it also keeps `bytes - 4u`
  // below from wrapping.
  if (bytes < 4 || !ChunkReader_ReadChecked(r, &n, 4)) {
  } else if (uint64_t(n) * rowBytes > bytes - 4u) {
    Console_PrintfNarrow("Material rows: %u rows do not fit the resource; refused", n);
  } else if (uint64_t(m->nextRow) + n > kMaterialsTextureRows) {
    // The texture has 1,024 rows: rows past the last would write outside it.
    Console_PrintfNarrow("Material rows: rows %u to %u pass the materials texture's %u rows; refused", m->nextRow,
                         m->nextRow + n - 1, kMaterialsTextureRows);
  } else {
    std::vector<float> values(size_t(n) * kMaterialRowValues);
    std::vector<uint16_t> texels(values.size());
    // Zero rows count as success, with nothing uploaded.
    if (n == 0 || ChunkReader_ReadChecked(r, values.data(), uint32_t(uint64_t(n) * rowBytes))) {
      for (size_t i = 0; i < values.size(); ++i) texels[i] = MaterialRows_Quantise(values[i]);
      if (n) {
        // The bottom edge is exclusive: 3 rows at next row 10 fill rows 10 to 12.
        const gpu::Box box{0, m->nextRow, 0, kMaterialsTextureWidth, m->nextRow + n, 1};
        RenderDevice_Get()->context->UpdateSubresource(m->materialsTexture->resource, 0, &box, texels.data(),
                                                       kMaterialRowValues * 2u, 0);
      }
      m->nextRow += n;
      ok = true;
    }
  }
  RenderMutex_Unlock();
  return ok;
}
