#include "render/core/draw2d/pointer_quads.h"

#include "app/input/pointer.h"
#include "render/core/draw2d/quad_renderer.h"

namespace {
constexpr int32_t kHandleCells = 2048;
uint8_t g_cells[kHandleCells];

// Alpha-blended, one colour, the image's texture index. An image whose
// texture was not found draws nothing: its quad would be a plain white
// square over the frame.
class RenderPointerServices final : public PointerServices {
 public:
  void QuadRenderer_AddQuad(const PointerQuad& p) override {
    if (TextureHandle_ToIndex(p.texture) < 0) return;
    RenderQuad q{};
    for (int i = 0; i < 4; ++i) {
      q.x[i] = p.x[i];
      q.y[i] = p.y[i];
      q.u[i] = p.u[i];
      q.v[i] = p.v[i];
      q.colour[i] = p.colour;
    }
    q.texture = TextureHandle_ToIndex(p.texture);
    q.blend = 1;
    ::QuadRenderer_AddQuad(q);
  }
};
RenderPointerServices g_pointerServices;
}  // namespace

const void* TextureHandle_FromIndex(int32_t index) {
  return index >= 0 && index < kHandleCells ? &g_cells[index] : nullptr;
}

int32_t TextureHandle_ToIndex(const void* handle) {
  const uint8_t* p = static_cast<const uint8_t*>(handle);
  if (!p || p < g_cells || p >= g_cells + kHandleCells) return -1;
  return int32_t(p - g_cells);
}

void PointerQuads_Install() { PointerServices_Install(&g_pointerServices); }
