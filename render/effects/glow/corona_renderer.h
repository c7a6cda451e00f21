// The corona renderer: the visible coronas of a frame, gathered into eight
// batches by texture (32 coronas each), drawn as camera-facing quads with
// additive blending. Coronas whose shape factor is positive are softened
// where they meet the scene's depth; the others draw as plain sprites.
//
//   Corona_Init();                      // the render world's start-up
//   Corona_BeginFrame();                // blend, constants, depth bound
//   Corona_Queue(corona, 1u << view);   // for each visible corona
//   for (b = 0; b < 8; ++b) Corona_FlushBatch(b);
//   Corona_Release();
//
// Main thread, inside the frame.
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"
#include "render/scene/visibility/coronas.h"

class GpuBuffer;
class GpuConstantBuffer;
class GpuDepthStencilState;
class GpuRasterizerState;
class GpuShader;

constexpr uint32_t kCoronaBatchEntries = 32;
constexpr uint32_t kCoronaVertexBuffers = 48;
constexpr uint32_t kCoronaConstantsSlot = 3;
constexpr uint32_t kCoronaDepthSlot = 1;

// One corner of a corona quad as the vertex shader reads it (52 bytes).
struct CoronaVertex {
  float position[3];
  float normal[3];    // always zero
  float colour[3];    // intensity x colour / 255
  float texcoord[4];  // u, v, 2 x size x shape factor, 0
};
static_assert(sizeof(CoronaVertex) == 52, "a corona vertex is 52 bytes");

// "CoronasConstants" (80 bytes).
struct CoronasConstants {
  float viewProjection[16];
  float oneOverScreen[2];
  float unused[2];
};
static_assert(sizeof(CoronasConstants) == 80, "CoronasConstants is 80 bytes");

struct CoronaBatchEntry {
  VisibilityObject* corona;
  uint32_t viewMask;
};
struct CoronaBatch {
  int32_t textureKey = -1;  // -1: free
  uint32_t count = 0;
  CoronaBatchEntry entries[kCoronaBatchEntries];
};

struct CoronaModule {
  CoronaBatch batches[kCoronaBatchCount];
  CoronaVertex staging[kCoronaBatchEntries * 4];
  GpuShader* vertexShader = nullptr;
  GpuBuffer* layout = nullptr;
  GpuShader* plainShader = nullptr;
  GpuShader* softShader = nullptr;
  GpuDepthStencilState* depthState = nullptr;
  GpuRasterizerState* rasterizer = nullptr;
  GpuConstantBuffer* constants = nullptr;
  GpuBuffer* vertexBuffers[kCoronaVertexBuffers] = {};
  GpuBuffer* indices = nullptr;
  uint32_t lastVertexBuffer = 0;
  float nearCornerDistance = 0.0f;
  float nearCornerFor = -1.0f;  // the camera near distance it was computed for
};
const CoronaModule* Corona_Module();

void Corona_Init();
// The coronas' raster and GLSL programs (Corona_Init registers them).
void Corona_RegisterPrograms();
void Corona_Release();
void Corona_BeginFrame();
// A corona with a negative texture key is ignored.
void Corona_Queue(VisibilityObject* corona, uint32_t viewMask);
// Draws the batch's coronas (plain ones, then soft ones) and frees it.
void Corona_FlushBatch(uint32_t batch);
// 0 to 255 (negative beyond the distance fade's end): the corona's facing,
// distance fade and near fade as seen from camera position c, the quad
// pulled towards the camera by offset o; axes are the camera's (columns:
// right, screen-down, forward).
float Corona_ComputeIntensity(const VisibilityObject& corona, const Vec3& c, const Vec3& o, const Matrix3& axes);
// The constants the frame's set-up uploads (the current camera's view
// times projection, the reciprocal render size).
CoronasConstants Corona_BuildConstants();
