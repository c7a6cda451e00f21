/*
 * Draws the sky as one triangle and keeps its settings and GPU objects in a single module record.
 * Each render call first takes over the settings block of the sky state, if there is one, then
 * turns the settings and the camera's matrices into a constant block, uploads it and draws three
 * vertices. Skybox_Init has to run on a ready device first, since the draw takes its buffers,
 * shaders and states from the record. Skybox_Shade works out the colour for one direction on the
 * CPU and takes no part in the draw.
 */
#include "render/scene/atmosphere/skybox.h"

#include <cmath>
#include <cstring>

#include "foundation/math/mat44.h"
#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/scene/atmosphere/atmosphere_shaders.h"
#include "render/scene/lighting/viewport_depth.h"
#include "resources/sky/sky_chunks.h"

namespace {

struct SkyboxModule {
  SkySettings settings;
  GpuBuffer* triangle = nullptr;
  GpuShader* vertexShader = nullptr;
  GpuShader* pixelShader = nullptr;
  GpuInputLayout* layout = nullptr;
  GpuConstantBuffer* constants = nullptr;  // "SkyboxConstants"
  GpuRasterizerState* rasterizer = nullptr;
  GpuDepthStencilState* depthState = nullptr;
};
SkyboxModule g_sky;

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// The words hold float bit patterns, so the bytes are copied unchanged; a numeric conversion would
// turn 0x3F800000 into about a billion instead of 1.0.
void Copy3(const uint32_t* words, float* out) { std::memcpy(out, words, 12); }
void Put3(float* out4, const float* in3) {
  out4[0] = in3[0];
  out4[1] = in3[1];
  out4[2] = in3[2];
  out4[3] = 0.0f;
}
float WordFloat(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

}  // namespace

// Hands out the live record. Skybox_Render applies the sky state's block on each call, so edits
// made here last only while that state has no block.
SkySettings* Sky_Settings() { return &g_sky.settings; }
void SkySettings_Reset() { g_sky.settings = SkySettings(); }

bool SkySettings_Apply(const SkyState& state) {
  if (!state.hasSettings) return false;
  const SkySettingsBlock& b = state.settings;
  SkySettings& s = g_sky.settings;
  Copy3(b.group1, s.baseColour);
  Copy3(b.group2, s.hazeColour1);
  Copy3(b.group2 + 3, s.hazeColour2);
  s.disableHaze = b.group3[0] != 0;
  s.disableHaze2 = b.group3[1] != 0;
  s.mirrorHaze1 = b.group3[2] != 0;
  s.mirrorHaze2 = b.group3[3] != 0;
  Copy3(b.group4, s.sunColour1);
  Copy3(b.group4 + 3, s.sunColour2);
  s.disableSuns = b.group5[0] != 0;
  s.disableSun2 = b.group5[1] != 0;
  s.hazePower1 = WordFloat(b.group6[0]);
  s.hazePower2 = WordFloat(b.group6[1]);
  s.sunPower1 = WordFloat(b.group7[0]);
  s.sunPower2 = WordFloat(b.group7[1]);
  Copy3(b.group8, s.sunDirection1);
  Copy3(b.group8 + 3, s.sunDirection2);
  s.enabled = state.skySwitch != 0;
  return true;
}

bool Skybox_FrustumToCamDir(const Mat44& view, const Mat44& projection, Mat44* out) {
  Mat44 rotation = view;
  // The translation sits in row 3. With it cleared, the result depends on the camera's rotation
  // and projection alone, so the sky does not shift when the camera moves.
  rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
  rotation.m[3][3] = 1.0f;
  if (Mat44_Inverse(Mat44_Mul(rotation, projection), out)) return true;
  *out = Mat44_Identity();
  return false;
}

SkyboxConstants Skybox_BuildConstants(const SkySettings& sky, const Mat44& frustumToCamDir, float farDistance) {
  // Zeroed first, so the trailing pad word has a defined value.
  SkyboxConstants k{};
  std::memcpy(k.frustumToCamDir, frustumToCamDir.m, sizeof k.frustumToCamDir);
  Put3(k.skyColour, sky.baseColour);
  Put3(k.hazeColour1, sky.hazeColour1);
  Put3(k.hazeColour2, sky.hazeColour2);
  Put3(k.sunDir1, sky.sunDirection1);
  Put3(k.sunColour1, sky.sunColour1);
  Put3(k.sunDir2, sky.sunDirection2);
  Put3(k.sunColour2, sky.sunColour2);
  k.hazePower1 = sky.hazePower1;
  k.hazePower2 = sky.hazePower2;
  k.sunPower1 = sky.sunPower1;
  k.sunPower2 = sky.sunPower2;
  // A far distance of 1000 gives 1500. Skybox_Render passes 0 when there is no camera, which gives
  // 500.
  k.distance = farDistance + 500.0f;
  k.disableHaze = sky.disableHaze;
  k.disable2Haze = sky.disableHaze2;
  k.mirrorBelowHorizon = sky.mirrorHaze1;
  k.mirror2BelowHorizon = sky.mirrorHaze2;
  k.disableSun = sky.disableSuns;
  k.disable2Sun = sky.disableSun2;
  return k;
}

// The layers go on in a fixed order, each blending over the result so far: base, haze 1, haze 2,
// sun 1, sun 2. The second haze and second sun are nested in the first, so disabling the first
// switches off both.
void Skybox_Shade(const SkyboxConstants& k, const float d[3], float out[3]) {
  float c[3] = {k.skyColour[0], k.skyColour[1], k.skyColour[2]};
  if (!k.disableHaze) {
    auto height = [&](bool mirror) {
      // The value is 1 at the horizon and 0 straight up. Below the horizon it stays at 1 unless
      // mirrored, when straight down gives 0 again. For d[1] = 0.5 and a power of 2 the blend is
      // 0.5 * 0.5 = 0.25.
      const float h = 1.0f - (mirror ? std::fabs(d[1]) : std::fmax(d[1], 0.0f));
      // The small floor keeps the base of the power above zero, so a zero or negative haze power
      // still gives a finite, defined result.
      return std::fmax(h, 0.00001f);
    };
    const float t1 = std::pow(height(k.mirrorBelowHorizon != 0), k.hazePower1);
    for (int i = 0; i < 3; ++i) c[i] = Lerp(c[i], k.hazeColour1[i], t1);
    if (!k.disable2Haze) {
      const float t2 = std::pow(height(k.mirror2BelowHorizon != 0), k.hazePower2);
      for (int i = 0; i < 3; ++i) c[i] = Lerp(c[i], k.hazeColour2[i], t2);
    }
  }
  auto glow = [&](const float* dir, float power) {
    // The sun direction need not be normalised, as its length is divided out. A zero direction,
    // the default, gives cosine 0 and so a base of 0.5, which a power of 98 reduces to practically
    // nothing.
    const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    const float cosine = len > 0.0f ? (d[0] * dir[0] + d[1] * dir[1] + d[2] * dir[2]) / len : 0.0f;
    // Maps the cosine from -1..1 to 0..1 before the power narrows the glow. Ten degrees off the
    // sun the base is about 0.992, and a power of 98 leaves about 0.47.
    return std::pow(Shader_Saturate(cosine * 0.5f + 0.5f), power);
  };
  if (!k.disableSun) {
    const float s1 = glow(k.sunDir1, k.sunPower1);
    for (int i = 0; i < 3; ++i) c[i] = Lerp(c[i], k.sunColour1[i], s1);
    if (!k.disable2Sun) {
      const float s2 = glow(k.sunDir2, k.sunPower2);
      for (int i = 0; i < 3; ++i) c[i] = Lerp(c[i], k.sunColour2[i], s2);
    }
  }
  // Settings may lie far above the limit: the default base blue of 76.5 comes out as 31.875. Only
  // the upper end is limited.
  for (int i = 0; i < 3; ++i) out[i] = std::fmin(c[i], kSkyboxColourLimit);
}

void Skybox_Init() {
  if (!RenderDevice_Get()->ready) return;
  RenderMutex_Lock();
  const float z = kSkyboxDepth;
  // The corners (-1, 1), (3, 1) and (-1, -3) enclose the whole -1..1 square, so one triangle
  // covers the screen. Each vertex is four floats, which is the stride of 16 given in
  // Skybox_Render.
  const float triangle[12] = {-1.0f, 1.0f, z, 1.0f, 3.0f, 1.0f, z, 1.0f, -1.0f, -3.0f, z, 1.0f};
  g_sky.triangle = GpuBuffer_CreateVertex(sizeof triangle, triangle, kGpuUsageImmutable, kGpuCpuNone);
  g_sky.vertexShader = AtmosphereShader_Create(kShaderSkyVs);
  g_sky.pixelShader = AtmosphereShader_Create(kShaderSkyPs);
  const GpuInputElement position{"SV_Position", 0, kGpuFormatRGBA32Float, 0, 0, 0, 0};
  // Made after the vertex shader, because the layout is created against it.
  g_sky.layout = GpuInputLayout_Create(GpuInputElementList{&position, 1}, g_sky.vertexShader, 0);
  g_sky.constants = GpuConstantBuffer_Create(kSkyboxConstantsBytes);
  GpuRasterizerDesc r;
  GpuRasterizerDesc_Init(&r);
  g_sky.rasterizer = GpuRasterizerState_Create(r);
  // Depth test less-equal without writes; stencil bit 4 replaced wherever
  // the sky draws.
  GpuDepthStencilDesc d;
  d.depthTest = 1;
  d.depthWrite = 0;
  d.depthComparison = 4;
  d.stencilEnable = 1;
  d.stencilReadMask = kSkyboxStencilRef;
  // Both masks hold just the sky's bit, so the other stencil bits of a pixel keep their values.
  d.stencilWriteMask = kSkyboxStencilRef;
  d.front = GpuStencilFaceDesc{1, 1, 3, 8};
  d.back = d.front;
  g_sky.depthState = GpuDepthStencilState_Create(d);
  RenderMutex_Unlock();
}

void Skybox_Release() {
  RenderMutex_Lock();
  GpuObject_Drop(g_sky.triangle);
  GpuObject_Drop(g_sky.vertexShader);
  GpuObject_Drop(g_sky.pixelShader);
  GpuObject_Drop(g_sky.layout);
  GpuObject_Drop(g_sky.constants);
  GpuObject_Drop(g_sky.rasterizer);
  GpuObject_Drop(g_sky.depthState);
  RenderMutex_Unlock();
}

void Skybox_Render() {
  RenderDevice* rd = RenderDevice_Get();
  if (!rd->ready || !rd->context) return;
  // Paired with Viewport_Restore at the end, which runs even when the sky is disabled. An early
  // return between the two would leave the changed depth range for later draws.
  Viewport_ClampFarDepth();
  SkySettings_Apply(*Sky_State());
  if (g_sky.settings.enabled) {
    RenderSizes* sizes = RenderSizes_Get();
    // Refreshes the shared view constants if the camera moved or the view was marked dirty, then
    // clears both flags so that the same change is not handled twice.
    if (Camera_Changed() || sizes->viewDirty) {
      Render_UpdateViewConstants();
      Camera_ClearChanged();
      sizes->viewDirty = false;
    }
    Mat44 view, projection, toCamDir;
    Camera_Matrix4View(&view);
    Camera_GetProjectionMatrix(&projection);
    // The result is not checked: for a singular product the matrix holds the identity and the draw
    // goes on with it.
    Skybox_FrustumToCamDir(view, projection, &toCamDir);
    const Camera* cam = Camera_Current();
    const SkyboxConstants k = Skybox_BuildConstants(g_sky.settings, toCamDir, cam ? cam->farClip : 0.0f);
    GpuConstantBuffer_Update(g_sky.constants, kSkyboxConstantsWritten, &k);
    Render_BindConstantBuffer(kGpuStageVertex, kSkyboxConstantSlot, g_sky.constants);
    Render_BindConstantBuffer(kGpuStagePixel, kSkyboxConstantSlot, g_sky.constants);
    gpu::Context* c = rd->context;
    Render_BindVertexBuffer(g_sky.triangle, 16, 0, 0);
    Render_SetTopology(kGpuTriangleList);
    c->SetInputLayout(g_sky.layout ? g_sky.layout->layout : nullptr);
    c->SetShader(gpu::kStageVertex, g_sky.vertexShader ? g_sky.vertexShader->shader : nullptr);
    c->SetShader(gpu::kStagePixel, g_sky.pixelShader ? g_sky.pixelShader->shader : nullptr);
    c->SetRasterizerState(g_sky.rasterizer ? g_sky.rasterizer->state : nullptr);
    c->SetDepthStencilState(g_sky.depthState ? g_sky.depthState->state : nullptr, kSkyboxStencilRef);
    if (RenderFrame_Get()->blendIndex != 0) Render_SetBlendState(0);
    c->Draw(3, 0);
  }
  Viewport_Restore();
}
