// The line renderer: a line-list queue written straight into the current of
// four rotating vertex buffers and drawn at the next flush, which every
// module that changes pipeline state makes right after the quad batch's.
// Main thread, inside a frame.
//
//   LineRenderer_AddLine(a, b, 0xFFFF0000u, false);   // pixels
//   LineRenderer_Flush();
#pragma once
#include <cstdint>

class GpuBuffer;
class GpuShader;
class GpuRasterizerState;
class GpuDepthStencilState;

// 20 bytes: position, colour as bytes B, G, R, A, and the world flag
// (nonzero: a world position; zero: x and y in pixels).
struct LineVertex {
  float x, y, z;
  uint32_t colour;
  uint32_t world;
};
static_assert(sizeof(LineVertex) == 20, "the line shaders read 20-byte vertices");

constexpr uint32_t kLineBufferCount = 4;
constexpr uint32_t kLineBufferVertices = 40000;

struct LineRenderer {
  GpuBuffer* buffers[kLineBufferCount] = {};
  uint32_t current = 0;
  uint32_t queued = 0;
  LineVertex* mapped = nullptr;
  GpuShader* vertexShader = nullptr;
  GpuShader* pixelShader = nullptr;
  GpuBuffer* layout = nullptr;
  GpuRasterizerState* rasterizer = nullptr;
  GpuDepthStencilState* depthState = nullptr;
};
LineRenderer* LineRenderer_Get();

void LineRenderer_Init();
void LineRenderer_Release();
// Queues one line (two vertices); false when the current buffer is full or
// cannot be mapped.
bool LineRenderer_AddLine(const float from[3], const float to[3], uint32_t colour, bool world);
void LineRenderer_Flush();
