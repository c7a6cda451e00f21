// The lens passes that rewrite the image: the fish-eye projections with
// their pulse and mask, and the radial zoom blur.
#include <cmath>
#include <cstring>

#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/textures/texture_table.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "render/effects/fullscreen/fsfx_frame.h"
#include "render/effects/fullscreen/fsfx_pass_kit.h"
#include "render/effects/fullscreen/fsfx_pass_modules.h"

namespace {
FishEyeModule g_fish;
RadialBlurModule g_radial;

}  // namespace

// ---- fish-eye ------------------------------------------------------------------------------
FishEyeModule* FishEye_Get() { return &g_fish; }

// An index outside 0 to 3, such as -1 or 4, becomes 0, which keeps the lookup in the four
// projection shaders within bounds.
uint32_t FishEye_Projection(int32_t index) { return index >= 0 && index <= 3 ? uint32_t(index) : 0u; }

// Maps the sine to 0..1, cuts off what lies below the threshold and stretches the rest back to
// 0..1 as the blend from pulseLow to pulseHigh. With threshold 0.5 and a sine of 0.5, the mapped
// value 0.75 leaves 0.25, times 2 gives 0.5, so low 1 and high 3 answer 2.
float FishEye_PulseFactor(const FSFXFishEye& e, float time) {
  if (e.pulseLow == e.pulseHigh) return e.pulseLow;
  const float s = std::sin(time * e.pulseFrequency);
  const float t = e.pulseThreshold;
  // A threshold of 1 would divide by zero. With divisor 1 instead, h is 0 and the answer is
  // pulseLow.
  const float divisor = t == 1.0f ? 1.0f : 1.0f / (1.0f - t);
  const float h = (std::fmax((s + 1.0f) * 0.5f, t) - t) * divisor;
  if (h >= 1.0f) return e.pulseHigh;
  if (h <= 0.0f) return e.pulseLow;
  return e.pulseLow * (1.0f - h) + e.pulseHigh * h;
}

// The scales and the angle must not be zero, since their reciprocals are taken here.
FishEyeConstants FishEye_BuildConstants(const FSFXFishEye& e, float weight) {
  FishEyeConstants k{};
  k.scale[0] = e.scaleX;
  k.scale[1] = e.scaleY;
  k.scale[2] = 1.0f / e.scaleX;
  k.scale[3] = 1.0f / e.scaleY;
  // The fov field holds half of the effect's angle, so the half-fov sine and tangent below use a
  // quarter of it: an angle of 2.0 gives fov 1.0 and sin(0.5).
  const float a = e.angle * 0.5f;
  k.fov = a;
  k.mult = e.strength * weight;
  k.oneOverTanFov = 1.0f / std::tan(a);
  k.sinHalfFov = std::sin(a * 0.5f);
  k.tanHalfFov = std::tan(a * 0.5f);
  return k;
}

// Turns a radius into a view angle. For an angle a between 0 and a quarter turn, each projection
// gives a at r = 1, so points at that radius stay where they are whichever projection is chosen.
float FishEye_Theta(uint32_t projection, float r, float a) {
  switch (projection) {
    case 1: return r * a;
    // The limit of 1 keeps asin inside its domain for large radii, where the result would
    // otherwise be NaN.
    case 2: return 2.0f * std::asin(std::fmin(r * std::sin(a * 0.5f), 1.0f));
    case 3: return 2.0f * std::atan(r * std::tan(a * 0.5f));
    default: return std::atan(r * std::tan(a));  // undisplaced
  }
}

// Finds where the image is read for a point p of the quad. With projection 1, fov 1 and r = 0.5,
// theta is 0.5 and rr is tan(0.5) / tan(1), about 0.351. The point reads nearer the centre, which
// magnifies the middle.
void FishEye_SourceUv(const FishEyeConstants& k, uint32_t projection, const float p[2], float m, float uv[2]) {
  float d[2] = {p[0] * k.scale[0], p[1] * k.scale[1]};
  const float r = std::sqrt(d[0] * d[0] + d[1] * d[1]);
  // Projection 0 is left undisplaced, and r = 0 is kept out because rr / r would divide by zero.
  if (projection >= 1 && projection <= 3 && r > 0.0f) {
    const float rr = std::tan(FishEye_Theta(projection, r, k.fov)) * k.oneOverTanFov;
    // m times mult blends between the plain point (0) and the fully projected one (1), so a weight
    // of 0 leaves the image undistorted.
    for (float& c : d) c = c + m * k.mult * (c * rr / r - c);
  }
  // The reciprocal scales undo the scaling applied at the start, so they shape the distortion
  // without resizing an undistorted image. The centre, p = 0, lands on 0.5.
  uv[0] = d[0] * k.scale[2] * kFishEyeK + 0.5f;
  uv[1] = d[1] * k.scale[3] * kFishEyeK + 0.5f;
}

void FishEye_Init() {
  // The programs are registered before the shaders that refer to them by number are created.
  FSFX_RegisterPassPrograms();
  static const char* const names[4] = {"FSFX FishEye0", "FSFX FishEye1", "FSFX FishEye2", "FSFX FishEye3"};
  for (uint32_t i = 0; i < 4; ++i)
    g_fish.projections[i] = FSFX_CreatePixelShader(names[i], uint8_t(kFsfxProgramFishEyePs0 + i));
  g_fish.vs = FSFX_CreateVertexShader("FSFX FishEyeVS", kFsfxProgramFishEyeVs);
  // Two floats of position take bytes 0 to 7 and four floats of texture coordinates follow at byte
  // 8. That makes 24 bytes a vertex, the stride bound in FishEye_Render, and 96 bytes for the four
  // corners.
  const GpuInputElement elements[2] = {{"SV_Position", 0, kGpuFormatRG32Float, 0, 0, 0, 0},
                                       {"TEXCOORD", 0, kGpuFormatRGBA32Float, 0, 8, 0, 0}};
  g_fish.layout = GpuInputLayout_Create({elements, 2}, g_fish.vs, 0);
  g_fish.vertices = GpuBuffer_CreateVertex(96, nullptr, kGpuUsageDynamic, kGpuCpuWrite);
  if (g_fish.vertices && g_fish.vertices->buffer) g_fish.vertices->buffer->SetName("FSFX FishEye VB");
  g_fish.constants = FSFX_NamedConstants(sizeof(FishEyeConstants), "FishEyeConstants");
  g_fish.constantsVs = FSFX_NamedConstants(sizeof(FsfxMaskRows), "FishEyeConstantsVS");
}

void FishEye_Release() {
  for (GpuShader*& s : g_fish.projections) GpuObject_Drop(s);
  GpuObject_Drop(g_fish.vs);
  GpuObject_Drop(g_fish.layout);
  GpuObject_Drop(g_fish.vertices);
  GpuObject_Drop(g_fish.constants);
  GpuObject_Drop(g_fish.constantsVs);
  g_fish = FishEyeModule();
}

void FishEye_Render(const FSFXFishEye& e, float weight) {
  // The weight is not tested: at 0 the image is redrawn undistorted.
  if (!FSFX_DeviceReady()) return;
  FSFX_TracePass("fish-eye");
  gpu::Context* c = RenderDevice_Get()->context;
  Render_SetTopology(kGpuTriangleStrip);
  c->SetInputLayout(g_fish.layout ? g_fish.layout->layout : nullptr);
  const Camera* cam = Camera_Current();
  const float k = kFishEyeK;
  const float sx = cam ? cam->viewportScaleX : 1.0f, sy = cam ? cam->viewportScaleY : 1.0f;
  const float ox = cam ? cam->viewportOffsetX : 0.0f, oy = cam ? cam->viewportOffsetY : 0.0f;
  // Fits the lens coordinates to the camera's viewport. Without a camera they run from -k to k. An
  // offset of 0.5 with a scale of 0.5 gives 0 to k, the right or lower half of the lens.
  const float px = (2.0f * ox - 1.0f) * k, py = (2.0f * oy - 1.0f) * k;
  const float dx = 2.0f * k * sx, dy = 2.0f * k * sy;
  // Each row is the clip position, the lens coordinates, and a plain 0..1 coordinate. The corners
  // are in strip order: top left, top right, bottom left, bottom right. The positions cover the
  // whole viewport whatever the camera's scale is.
  const float quad[4][6] = {{-1, 1, px, py, 0, 0},
                            {1, 1, px + dx, py, 1, 0},
                            {-1, -1, px, py + dy, 0, 1},
                            {1, -1, px + dx, py + dy, 1, 1}};
  if (g_fish.vertices) {
    const GpuMapped m = GpuBuffer_Map(g_fish.vertices, kGpuMapDiscard);
    if (m.data) {
      std::memcpy(m.data, quad, sizeof quad);
      GpuBuffer_Unmap(g_fish.vertices);
    }
  }
  const RenderDevice* rd = RenderDevice_Get();
  const float aspect = rd->renderHeight > 0 ? float(rd->renderWidth) / float(rd->renderHeight) : 1.0f;
  const FsfxMaskRows rows = FSFX_MaskRows(e.mask, aspect);
  FSFX_UploadAt(g_fish.constantsVs, sizeof rows, &rows, kGpuStageVertex, 3);
  // Slot 0 is a valid mask; only a negative slot means none. The blank texture then takes its
  // place at pixel slot 1.
  Render_BindShaderResource(kGpuStagePixel, 1, e.mask.slot >= 0 ? Texture_GetByIndex(e.mask.slot) : Texture_Blank());
  Render_BindVertexBuffer(g_fish.vertices, 24, 0, 0);
  float w = weight;
  // The pulse scales the weight only when bit 0 of pulseFlags is set; the other bits are ignored
  // here.
  if (e.pulseFlags & 1) w *= FishEye_PulseFactor(e, GameClock_Time());
  const FishEyeConstants kk = FishEye_BuildConstants(e, w);
  FSFX_UploadAt(g_fish.constants, kFishEyeUploadBytes, &kk, kGpuStagePixel, 2);
  FSFX_BindPixelShader(g_fish.projections[FishEye_Projection(e.projection)]);
  FSFX_BindVertexShader(g_fish.vs);
  FSFX_FlipPingPong();
  FSFX_SelectBlend(0);
  c->Draw(4, 0);
  // Undoes what this pass changed for later ones: the mask leaves pixel slot 1, and the topology
  // goes back from strip to list.
  FSFX_UnbindPixelTextures(1, 1);
  Render_SetTopology(kGpuTriangleList);
}

void FSFXFishEye::Render(float weight) { FishEye_Render(*this, weight); }

// ---- radial blur ------------------------------------------------------------------------------
RadialBlurModule* RadialBlur_Get() { return &g_radial; }

void RadialBlur_MultiplyMatrix(Mat44* out, const Mat44& a, const Mat44& b) { *out = Mat44_Mul(a, b); }

void RadialBlur_BuildTransform(Mat44* out, const float pivot[2], const float scale[2], const float offset[2]) {
  // Scale about the pivot, then shift (row vectors: p x M).
  Mat44 t = Mat44_Identity();
  // The translation keeps the pivot in place. Pivot 0.5 with scale 0.8 gives 0.1, and 0.5 x 0.8 +
  // 0.1 is 0.5 again.
  t.m[0][0] = scale[0];
  t.m[1][1] = scale[1];
  t.m[3][0] = pivot[0] - scale[0] * pivot[0] + offset[0];
  t.m[3][1] = pivot[1] - scale[1] * pivot[1] + offset[1];
  Mat44 toUv = Mat44_Identity();
  // Half scale and half offset take clip space, -1..1, to texture space, 0..1.
  toUv.m[0][0] = toUv.m[1][1] = 0.5f;
  toUv.m[3][0] = toUv.m[3][1] = 0.5f;
  RadialBlur_MultiplyMatrix(out, t, toUv);
  // Only the y scale changes sign, not the translation. With scale 1 and no offset, y = 1 gives v
  // = 0 and y = -1 gives v = 1.
  out->m[1][1] = -out->m[1][1];  // clip y up, texture v down
}

// The four weights add up to 1, so the blur keeps the image's brightness. Weight 1 and strength
// 100 give s = 0.75, hence 0.25 for the first tap, 0.28125 for the next two and 0.1875 for the
// last.
void RadialBlur_Weights(float weight, float strength, float out[4]) {
  const float s = weight * strength * 0.0075f;
  out[3] = s * 0.25f;
  out[1] = out[2] = (s - out[3]) * 0.5f;
  out[0] = 1.0f - s;
}

// Tap 0 reads the image unscaled; the others shrink towards the centre by a distance set in
// pixels. With zoom 8 and height 1080, tap 3 gives 1 - 10 / 540, about 0.981, which is 10 pixels
// at the upper and lower edges. The height must not be zero.
float RadialBlur_TapScale(uint32_t k, float zoom, float screenHeight) {
  static const float multipliers[4] = {0.0f, 1.0f, 3.0f, 5.0f};
  if (k == 0 || k > 3) return 1.0f;
  return 1.0f - zoom * multipliers[k] * 0.25f / (screenHeight * 0.5f);
}

RadialBlurConstants RadialBlur_BuildConstants(const float* v, float weight, float screenHeight, bool vertical) {
  RadialBlurConstants k{};
  const float pivot[2] = {0.0f, 0.0f};
  for (uint32_t tap = 0; tap < 4; ++tap) {
    const float s = RadialBlur_TapScale(tap, v[kRbZoom], screenHeight);
    float scale[2] = {1.0f, 1.0f}, offset[2] = {0.0f, 0.0f};
    if (tap > 0) {
      if (vertical) {
        scale[1] = s;
        offset[1] = (1.0f - s) * v[kRbOffsetY] * 0.01f;
      } else {
        scale[0] = s;
        // The offset is a percentage that moves the point the zoom leaves fixed. With s = 0.98 and
        // offset 50 the shift is 0.01, and clip x 0.5 maps to 0.49 + 0.01, itself again.
        offset[0] = (1.0f - s) * v[kRbOffsetX] * 0.01f;
      }
    }
    Mat44 m;
    RadialBlur_BuildTransform(&m, pivot, scale, offset);
    std::memcpy(k.transforms[tap], m.m, sizeof m.m);
  }
  RadialBlur_Weights(weight, v[kRbStrength], k.weights);
  return k;
}

void RadialBlur_Init() {
  FSFX_RegisterPassPrograms();
  g_radial.vs = FSFX_CreateVertexShader("FSFX RadialBlurVS", kFsfxProgramRadialVs);
  g_radial.ps = FSFX_CreatePixelShader("FSFX RadialBlur", kFsfxProgramRadialPs);
  g_radial.constants = FSFX_NamedConstants(sizeof(RadialBlurConstants), "RadialBlurConstants");
  g_radial.depthOff = FSFX_CreateDepthOff();
  g_radial.raster = FSFX_CreatePassRaster();
}

void RadialBlur_Release() {
  GpuObject_Drop(g_radial.vs);
  GpuObject_Drop(g_radial.ps);
  GpuObject_Drop(g_radial.constants);
  GpuObject_Drop(g_radial.depthOff);
  GpuObject_Drop(g_radial.raster);
  g_radial = RadialBlurModule();
}

void RadialBlur_Render(const float* v, float weight) {
  // Unlike the fish-eye, a weight of 0 skips the pass, and with it both flips and draws.
  if (weight == 0.0f || !FSFX_DeviceReady()) return;
  FSFX_TracePass("radial blur");
  const float H = float(RenderDevice_Get()->renderHeight);
  FSFX_FlipPingPong();
  FSFX_BindPassStates(g_radial.raster, g_radial.depthOff);
  FSFX_SelectBlend(0);
  Render_BindConstantBuffer(kGpuStagePixel, 2, g_radial.constants);
  Render_BindConstantBuffer(kGpuStageVertex, 2, g_radial.constants);
  Render_BeginFullscreenPass(false);
  FSFX_BindVertexShader(g_radial.vs);
  FSFX_BindPixelShader(g_radial.ps);
  for (bool vertical : {false, true}) {
    // The second flip makes the horizontal result the image that the vertical pass reads.
    if (vertical) FSFX_FlipPingPong();
    // Both directions share one constant buffer, so it must be refilled before each draw.
    const RadialBlurConstants k = RadialBlur_BuildConstants(v, weight, H, vertical);
    if (g_radial.constants) GpuConstantBuffer_Update(g_radial.constants, sizeof k, &k);
    Render_BindConstantBuffer(kGpuStagePixel, 2, g_radial.constants);
    Render_BindConstantBuffer(kGpuStageVertex, 2, g_radial.constants);
    FSFX_BindRegionRaster();
    FSFX_DrawTriangle();
  }
}
