// The quad renderer: screen-space quads given in pixels (menus, HUD, text,
// icons, fades) turned into six vertices each, collected in one batch and
// drawn with one draw whenever the texture or the blend changes, the batch
// is full or a caller flushes; and the seventeen blend states every module
// selects through Render_SetBlendState. Main thread, inside a frame.
//
//   RenderQuad q = RenderQuad_Rect(10, 10, 110, 60, 0xFFFFFFFFu, -1, 1);
//   QuadRenderer_AddQuad(q);
//   QuadRenderer_Flush();
#pragma once
#include <cstdint>

class GpuBuffer;
class GpuShader;
class GpuRasterizerState;
class GpuDepthStencilState;
class GpuBlendState;

// Corners top-left, top-right, bottom-right, bottom-left (clockwise on
// screen), in pixels of the render size, y downwards; colours 0xAARRGGBB.
struct RenderQuad {
  float x[4];
  float y[4];
  float u[4];
  float v[4];
  uint32_t colour[4];
  int32_t texture;  // texture index, -1 untextured
  int32_t blend;    // blend index
  uint32_t param;   // the callers' own; not read here
  uint8_t perVertexColour;
  uint8_t flag2;    // the callers' own; not read here
};

// An axis-aligned quad with texture coordinates 0..1 and one colour.
RenderQuad RenderQuad_Rect(float left, float top, float right, float bottom, uint32_t colour, int32_t texture,
                           int32_t blend);

// 20 bytes: clip position, texture coordinate, colour as bytes B, G, R, A.
struct QuadVertex {
  float x, y;
  float u, v;
  uint32_t colour;
};
static_assert(sizeof(QuadVertex) == 20, "the quad shaders read 20-byte vertices");

constexpr uint32_t kQuadBatchVertices = 24576;
constexpr uint32_t kQuadRingVertices = 4096;
constexpr uint32_t kBlendStateCount = 17;
// The blend index that leaves the device's blend state alone.
constexpr int32_t kBlendKeep = 10;

struct QuadRenderer {
  QuadVertex staging[kQuadBatchVertices];
  uint32_t batchCount = 0;
  uint32_t ringPosition = 0;
  int32_t batchTexture = -1;
  int32_t batchBlend = kBlendKeep;
  bool pointSampling = false;
  // Set by the GUI while it draws its pages: quads then write through the
  // final target's sRGB view instead of its linear one.
  bool guiDrawing = false;
  GpuBuffer* vertexBuffer = nullptr;
  GpuShader* vertexShader = nullptr;
  GpuShader* texturedShader = nullptr;
  GpuShader* pointShader = nullptr;
  GpuShader* untexturedShader = nullptr;
  GpuBuffer* layout = nullptr;
  GpuRasterizerState* rasterizer = nullptr;
  GpuDepthStencilState* depthState = nullptr;
  // The image quad's shared texture that QuadRenderer_DrawQuadNow binds.
  class GpuTexture* nowTexture = nullptr;
};
QuadRenderer* QuadRenderer_Get();

void QuadRenderer_Init();
void QuadRenderer_Release();
void QuadRenderer_AddQuad(const RenderQuad& quad);
void QuadRenderer_Flush();
void QuadRenderer_ResetPipeline();
void QuadRenderer_DrawQuadNow(const RenderQuad& quad);
// Draws `count` quads the glyph batch laid out (count x 6 vertices).
void QuadRenderer_DrawVertices(const QuadVertex* vertices, uint32_t count);
void QuadRenderer_BuildVertices(QuadVertex* destination, const RenderQuad& quad);
// Batch and ring back to their start values (start-up).
void QuadRenderer_ResetBatch();

void BlendStates_Create();
void BlendStates_Release();
GpuBlendState* BlendState_Get(int32_t index);
// Records the index; binds its row unless it is 10 or the renderer is not
// ready.
void Render_SetBlendState(int32_t index);
