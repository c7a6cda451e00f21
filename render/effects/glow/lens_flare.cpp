/*
 * Queues lens flares and draws them once a frame, each as a sprite whose strength comes from a
 * small mask of how much of the flare the scene leaves uncovered. LensFlare_Submit culls a flare
 * and adds it to the queue; LensFlare_RenderAll draws every entry and then empties the queue. For
 * one flare, FlareDraw projects the point, renders the mask, blurs it across and down, and blends
 * the sprite into the targets that were bound before. The GPU objects live in one shared module
 * state, which LensFlare_Init must fill before anything is drawn.
 */
#include "render/effects/glow/lens_flare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/console.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_formats.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/textures/texture_table.h"
#include "render/effects/glow/glow_shaders.h"
#include "foundation/text/name_hash.h"
#include "resources/textures/texture_streaming.h"

namespace {

LensFlareModule g_flare;
// Built on first use and destroyed at exit.
std::vector<LensFlareEntry>& FlareQueue() {
  static std::vector<LensFlareEntry> queue;
  return queue;
}
bool g_flareTrace = false;
// The flare is kept here by value because queue entries hold only a pointer to their flare; static
// storage keeps that pointer valid until the queue is drawn.
struct FlareTestPoint {
  bool on = false;
  Vec3 point{0, 0, 0};
  AnamorphicFlare flare;
};
FlareTestPoint g_flareTest;

constexpr int32_t kFlareBlend = 5;
// Sixteen pixels of a 1920 by 1080 screen as fractions, about 0.0083 and 0.0148. They do not
// follow the actual render size.
constexpr float kFlareSampleX = 16.0f / 1920.0f, kFlareSampleY = 16.0f / 1080.0f;
// Centre weight first, then four outer ones. Counting the outer four on both sides of the centre,
// the sum is 0.227 + 2 x 0.386 = 1.
constexpr float kFlareWeights[5] = {0.22702703f, 0.19459459f, 0.12162162f, 0.054054055f, 0.016216217f};
// Two triangles as x, y pairs that cover clip space from -1 to 1. The sprite's vertex buffer takes
// its size from this array too, so both hold six vertices of 8 bytes.
constexpr float kFlareWindow[12] = {-1, -1, -1, 1, 1, 1, -1, -1, 1, 1, 1, -1};

bool FlareReady() {
  const RenderDevice* rd = RenderDevice_Get();
  return rd->ready && rd->context;
}

// A null object binds null for its stage or state instead of being dereferenced. The context
// itself is not checked, so FlareReady must have passed first.
void FlareBindPipeline(GpuShader* vs, GpuShader* ps, GpuDepthStencilState* depth) {
  gpu::Context* c = RenderDevice_Get()->context;
  Render_SetTopology(kGpuTriangleList);
  c->SetInputLayout(g_flare.layout ? g_flare.layout->layout : nullptr);
  c->SetShader(gpu::kStageVertex, vs ? vs->shader : nullptr);
  c->SetShader(gpu::kStagePixel, ps ? ps->shader : nullptr);
  c->SetDepthStencilState(depth ? depth->state : nullptr, 0);
}

GpuDepthStencilState* FlareDepthState(bool write) {
  GpuDepthStencilDesc d;
  d.depthTest = 1;
  d.depthWrite = write ? 1 : 0;
  d.depthComparison = 2;  // less
  d.stencilEnable = 0;
  return GpuDepthStencilState_Create(d);
}

// Turns the flare's pixel sizes into fractions of the render size: values 0 and 2 are widths, 1
// and 3 heights, all scaled by s. With s = 1, a width of 192 on a 1920 wide target becomes 0.1. A
// render size of 0 is replaced by 1 so the division stays finite.
AnamorphicConstants FlareConstants(const AnamorphicFlare& f, float sx, float sy, float depth, float s) {
  const RenderDevice* rd = RenderDevice_Get();
  const float w = rd->renderWidth > 0 ? float(rd->renderWidth) : 1.0f;
  const float h = rd->renderHeight > 0 ? float(rd->renderHeight) : 1.0f;
  AnamorphicConstants k{};
  k.screenPosition[0] = sx;
  k.screenPosition[1] = sy;
  k.screenPosition[2] = depth;
  k.screenPosition[3] = 1.0f;
  k.widthMinMax[0] = s * f.values[0] / w;
  k.widthMinMax[1] = s * f.values[2] / w;
  k.heightMinMax[0] = s * f.values[1] / h;
  k.heightMinMax[1] = s * f.values[3] / h;
  k.sampleSizes[0] = kFlareSampleX;
  k.sampleSizes[1] = kFlareSampleY;
  for (int i = 0; i < 4; ++i) k.colour[i] = f.colour[i];
  k.textureSize[0] = float(kLensFlareMaskSize);
  k.textureSize[1] = f.depthBias;
  k.alphaFallOff[0] = f.values[4];
  k.alphaFallOff[1] = f.values[5];
  return k;
}

// Needs a ready device, a current camera and the module's objects. The flare is read through the
// entry's pointer here, not at submission, so it must still exist now.
void FlareDraw(const LensFlareEntry& e) {
  gpu::Context* c = RenderDevice_Get()->context;
  const AnamorphicFlare& f = *e.flare;
  const Camera* cam = Camera_Current();
  // 1. Projection.
  const Vec3 rel = Vec3_Sub(e.point, cam->position);
  // Depth along the camera's third axis, not the straight distance; the mask compares against this
  // value, while the size factor uses the distance.
  const float z = Vec3_Dot(rel, Matrix3_Column(cam->orientation, 2));
  const float yScale = cam->cotHalfFovY;
  const float xScale = cam->aspect != 0.0f ? yScale / cam->aspect : yScale;
  // A point exactly in the camera's plane gets 0 instead of a division by zero, which puts it at
  // the screen centre.
  const float iz = z != 0.0f ? 1.0f / z : 0.0f;
  const float nx = Vec3_Dot(rel, Matrix3_Column(cam->orientation, 0)) * xScale * iz;
  const float ny = -Vec3_Dot(rel, Matrix3_Column(cam->orientation, 1)) * yScale * iz;
  // From the -1 to 1 range to 0 to 1, with y turned over: nx = 0.5, ny = 0.5 gives sx = 0.75, sy =
  // 0.25.
  const float sx = (nx + 1.0f) * 0.5f, sy = 1.0f - (ny + 1.0f) * 0.5f;
  // 2. Size.
  const float s = LensFlare_SizeFactor(Vec3_Length(rel) * cam->lodScale, f.maxDistance);
  // 3. The visibility mask into the pair's first target.
  RenderBindings* bound = RenderBindings_Get();
  // Taken before the mask passes replace the targets and viewport; the viewport is copied by value
  // because bound points at the live bindings.
  GpuRenderTarget* savedColour = bound->targets[0];
  GpuDepthTarget* savedDepth = bound->depth;
  const gpu::Viewport savedViewport = bound->viewport;
  // The flare uses targets pair and pair + 1. The index advances by two and wraps to 0, so
  // kLensFlareTargets must be even for pair + 1 to stay in range.
  const uint32_t pair = g_flare.nextPair;
  Render_SetViewport(0, 0, float(kLensFlareMaskSize), float(kLensFlareMaskSize));
  Render_SetRenderTarget(g_flare.maskTargets[pair], nullptr);
  const AnamorphicConstants k = FlareConstants(f, sx, sy, z, s);
  GpuConstantBuffer_Update(g_flare.constants, sizeof k, &k);
  Render_BindConstantBuffer(kGpuStageVertex, kLensFlareConstantsSlot, g_flare.constants);
  Render_BindConstantBuffer(kGpuStagePixel, kLensFlareConstantsSlot, g_flare.constants);
  Render_BindShaderResource(kGpuStagePixel, 0, RenderTargets_Get()->normal);
  Render_BindVertexBuffer(g_flare.windowVertices, 8, 0, 0);
  // Blending is off so the mask replaces whatever an earlier flare left in this target; no clear
  // is issued.
  c->SetBlendState(g_flare.blend ? g_flare.blend->state : nullptr, nullptr, 0xFFFFFFFFu);
  FlareBindPipeline(g_flare.visibilityVs, g_flare.visibilityPs, g_flare.depthWrite);
  c->Draw(6, 0);
  // 4. Blur across into the second target, then down back into the first.
  const BlurModifier b = LensFlare_BuildBlur(LensFlare_BlurFactor(f, float(FrameClock_Get().milliseconds)));
  GpuConstantBuffer_Update(g_flare.blurConstants, sizeof b, &b);
  Render_BindConstantBuffer(kGpuStagePixel, kLensFlareBlurSlot, g_flare.blurConstants);
  for (int pass = 0; pass < 2; ++pass) {
    // Pass 0 reads pair and writes pair + 1, pass 1 goes back: with pair = 2 that is 2 to 3, then
    // 3 to 2. The finished mask therefore ends in masks[pair].
    const uint32_t from = pair + uint32_t(pass), to = pair + uint32_t(1 - pass);
    // The texture read by the previous pass becomes this pass's target, and a texture cannot be
    // both at once, so the slot is emptied before the target changes.
    Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
    Render_SetRenderTarget(g_flare.maskTargets[to], nullptr);
    Render_BindShaderResource(kGpuStagePixel, 0, g_flare.masks[from]);
    FlareBindPipeline(g_flare.blurVs, pass == 0 ? g_flare.blurHorizontalPs : g_flare.blurVerticalPs, g_flare.depthWrite);
    c->Draw(6, 0);
  }
  Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
  // 5. Back to the scene's targets.
  Render_SetRenderTarget(savedColour, savedDepth);
  Render_SetViewport(savedViewport.x, savedViewport.y, savedViewport.width, savedViewport.height);
  // 6. The sprite.
  const GpuMapped m = GpuBuffer_Map(g_flare.spriteVertices, kGpuMapDiscard);
  // If the map fails, only the sprite is skipped; the scene's targets are already restored and the
  // pair still advances.
  if (m.data) {
    auto* v = static_cast<float*>(m.data);
    // All six vertices carry the same centre, so the corners have to be spread in the vertex
    // shader, which still has this flare's constants bound.
    for (int i = 0; i < 6; ++i) v[i * 2] = nx, v[i * 2 + 1] = ny;
    GpuBuffer_Unmap(g_flare.spriteVertices);
    Render_BindVertexBuffer(g_flare.spriteVertices, 8, 0, 0);
    // Tests against the scene's depth without writing it, so a flare does not hide what is drawn
    // later.
    FlareBindPipeline(g_flare.spriteVs, g_flare.spritePs, g_flare.depthTestOnly);
    Render_SetBlendState(kFlareBlend);
    // Valid only now that the scene's targets are back, since this mask was the last blur pass's
    // render target.
    Render_BindShaderResource(kGpuStagePixel, 0, g_flare.masks[pair]);
    Render_BindShaderResource(kGpuStagePixel, 1, Texture_GetByIndex(int32_t(f.textureHash)));
    c->Draw(6, 0);
    // Leaves the mask unbound so that a later flare can render into it again.
    Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
    Render_BindShaderResource(kGpuStagePixel, 1, nullptr);
  }
  // 7. The next pair.
  g_flare.nextPair = pair + 2 >= kLensFlareTargets ? 0 : pair + 2;
}

}  // namespace

const LensFlareModule* LensFlare_Module() { return &g_flare; }
bool* LensFlare_TraceSwitch() { return &g_flareTrace; }
uint32_t LensFlare_QueuedCount() { return uint32_t(FlareQueue().size()); }
// The pointer goes into the queue's storage: a later submission may move it and
// LensFlare_RenderAll clears it, so do not keep it. An index past the end gives null.
const LensFlareEntry* LensFlare_Queued(uint32_t index) {
  return index < FlareQueue().size() ? &FlareQueue()[index] : nullptr;
}

// ---- the arithmetic -----------------------------------------------------------------------

float LensFlare_SizeFactor(float d, float maxDistance) {
  // Written as a negated comparison so that NaN is refused along with 0 and negative distances,
  // before the division below.
  if (!(maxDistance > 0.0f)) return 0.0f;
  const float nearness = std::max(0.0f, 1.0f - d / 3.0f);
  // A linear fade to 0 at maxDistance, enlarged up to six times within 3 units. With maxDistance
  // 30, d = 0 gives 6, d = 1.5 gives 0.95 x 3.5 = 3.325, and d = 15 gives 0.5.
  return (1.0f - d / maxDistance) * (1.0f + 5.0f * nearness);
}

float LensFlare_BlurFactor(const AnamorphicFlare& f, float milliseconds) {
  // A speed of 4 has no period (it would divide by 0): drawn steady.
  if (!f.flicker || f.flickerSpeed == 4.0f) return 1.0f;
  // Swings between 1.375 and 1.625, above the steady value of 1. A speed of 3 gives 0.00333
  // radians per millisecond, a cycle of about 1.9 seconds; speeds nearer 4 flicker faster.
  return std::sin(0.0033333334f / (4.0f - f.flickerSpeed) * milliseconds) * 0.125f + 1.5f;
}

BlurModifier LensFlare_BuildBlur(float f) {
  BlurModifier b{};
  b.blurParams[0] = f;
  b.weights[0] = kFlareWeights[0];
  // Only the outer weights scale, so f changes the brightness as well as the spread: counted on
  // both sides, the sum is 1 at f = 1 and about 1.39 at f = 1.5.
  for (int i = 1; i < 5; ++i) b.weights[i] = kFlareWeights[i] * f;
  return b;
}

float LensFlare_MaskTexel(float sceneDepth, float bias, float flareDepth) {
  // Equal depths count as visible. With a scene depth of 10 and a bias of 0.5, a flare at 10.4
  // gives 1 and one at 10.6 gives 0.
  return sceneDepth + bias >= flareDepth ? 1.0f : 0.0f;
}

// 1 at the screen centre, 0.5 at the middle of an edge and 0 in the corners.
float LensFlare_CentreWeight(float ndcX, float ndcY) { return 1.0f - (std::fabs(ndcX) + std::fabs(ndcY)) * 0.5f; }

float LensFlare_SpriteAlpha(float mask, float textureAlpha, float alphaLimit) {
  return std::min(mask, std::min(textureAlpha, alphaLimit));
}

// ---- life cycle ---------------------------------------------------------------------------

void LensFlare_Init() {
  // Without a device nothing is created, and the null constants later keep LensFlare_RenderAll
  // from drawing.
  if (!RenderDevice_Get()->device) return;
  LensFlare_RegisterPrograms();
  LensFlareModule& m = g_flare;
  for (uint32_t i = 0; i < kLensFlareTargets; ++i) {
    m.masks[i] = GpuTexture_Create2D(kGpuFormatR8, kGpuBindShaderResource | kGpuBindRenderTarget, kLensFlareMaskSize,
                                     kLensFlareMaskSize, 0, 0, nullptr);
    m.maskTargets[i] = m.masks[i] ? GpuRenderTarget_Create(m.masks[i], kGpuFormatNone) : nullptr;
  }
  m.nextPair = 0;
  m.windowVertices = GpuBuffer_CreateVertex(sizeof kFlareWindow, kFlareWindow, 0, 0);
  // No initial contents: FlareDraw rewrites it for each flare with a discarding map, so draws
  // already issued keep their own centre.
  m.spriteVertices = GpuBuffer_CreateVertex(sizeof kFlareWindow, nullptr, kGpuUsageDynamic, kGpuCpuWrite);
  m.visibilityVs = GlowShader_Create(kGlowFlareVisibilityVs, true);
  static const GpuInputElement kPosition[] = {{"POSITION", 0, kGpuFormatRG32Float, 0, 0, 0, 0}};
  // Built against the visibility vertex shader, which must exist first, but bound for the blur and
  // sprite passes as well. Those vertex shaders must accept the same single two-float position.
  m.layout = GpuInputLayout_Create(GpuInputElementList{kPosition, 1}, m.visibilityVs, 0);
  m.visibilityPs = GlowShader_Create(kGlowFlareVisibilityPs, false);
  m.blurVs = GlowShader_Create(kGlowFlareBlurVs, true);
  m.blurHorizontalPs = GlowShader_Create(kGlowFlareBlurHorizontalPs, false);
  m.blurVerticalPs = GlowShader_Create(kGlowFlareBlurVerticalPs, false);
  m.spriteVs = GlowShader_Create(kGlowFlareSpriteVs, true);
  m.spritePs = GlowShader_Create(kGlowFlareSpritePs, false);
  m.blend = GpuBlendState_Create(GpuBlendDesc{});  // blending off on every target
  m.depthWrite = FlareDepthState(true);
  m.depthTestOnly = FlareDepthState(false);
  m.constants = GpuConstantBuffer_Create(sizeof(AnamorphicConstants));
  if (m.constants && m.constants->buffer) m.constants->buffer->SetName("AnamorphicConstantBuffer");
  m.blurConstants = GpuConstantBuffer_Create(sizeof(BlurModifier));
  if (m.blurConstants && m.blurConstants->buffer) m.blurConstants->buffer->SetName("BlurConstantBuffer");
}

void LensFlare_Release() {
  LensFlareModule& m = g_flare;
  for (uint32_t i = 0; i < kLensFlareTargets; ++i) {
    // The target was created from the mask, so it is dropped first.
    GpuObject_Drop(m.maskTargets[i]);
    GpuObject_Drop(m.masks[i]);
  }
  GpuObject_Drop(m.windowVertices);
  GpuObject_Drop(m.spriteVertices);
  GpuObject_Drop(m.layout);
  GpuObject_Drop(m.visibilityVs);
  GpuObject_Drop(m.visibilityPs);
  GpuObject_Drop(m.blurVs);
  GpuObject_Drop(m.blurHorizontalPs);
  GpuObject_Drop(m.blurVerticalPs);
  GpuObject_Drop(m.spriteVs);
  GpuObject_Drop(m.spritePs);
  GpuObject_Drop(m.blend);
  GpuObject_Drop(m.depthWrite);
  GpuObject_Drop(m.depthTestOnly);
  GpuObject_Drop(m.constants);
  GpuObject_Drop(m.blurConstants);
  m.nextPair = 0;
  // Entries still queued point at flares owned by the callers and must not outlive this call.
  FlareQueue().clear();
  g_flareTest.on = false;
}

// ---- the frame ----------------------------------------------------------------------------

void LensFlare_Submit(const AnamorphicFlare* flare, const Vec3& point) {
  if (!flare) return;
  std::vector<LensFlareEntry>& q = FlareQueue();
  // When the queue is full, further flares are dropped silently; the earlier ones keep their
  // places.
  if (q.size() >= kLensFlareQueueLimit) return;
  // A maximum distance of 0 or less leaves no distance at which it shows.
  if (!(flare->maxDistance > 0.0f)) return;
  if (Vec3_Length(Vec3_Sub(point, Camera_Current()->position)) > flare->maxDistance) return;
  // A small radius rather than a bare point, so a flare right at the frustum's edge is not cut off
  // too early.
  if (!Camera_SphereInFrustum(point, 0.1f)) return;
  // Stores the pointer, not a copy of the flare: the caller must keep it alive until
  // LensFlare_RenderAll has run. The point is copied.
  q.push_back(LensFlareEntry{flare, point});
}

void LensFlare_RenderAll() {
  // The test flare passes the same culling as any other and joins last, so a full queue drops it.
  if (g_flareTest.on) LensFlare_Submit(&g_flareTest.flare, g_flareTest.point);
  std::vector<LensFlareEntry>& q = FlareQueue();
  const uint32_t queued = uint32_t(q.size());
  uint32_t drawn = 0;
  if (FlareReady() && g_flare.constants) {
    for (const LensFlareEntry& e : q) {
      FlareDraw(e);
      ++drawn;
    }
  }
  // Emptied even when nothing could be drawn, so flare pointers never carry over into the next
  // frame.
  q.clear();
  g_flare.drawnLastFrame = drawn;
  if (g_flareTrace) Console_Printf(u"lens flares: %u queued, %u drawn", queued, drawn);
}

// A null point switches the test flare off and ignores the hash; the stored point and flare stay
// but are not submitted.
void LensFlare_SetTestPoint(const Vec3* point, uint32_t textureNameHash) {
  g_flareTest.on = point != nullptr;
  if (!point) return;
  g_flareTest.point = *point;
  AnamorphicFlare_Init(&g_flareTest.flare);
  g_flareTest.flare.enabled = 1;
  // The renderer reads the texture's slot in the hash field.
  g_flareTest.flare.textureHash = uint32_t(TextureStreaming_FindSlot(textureNameHash));
}

// No argument switches the test off. All three numbers are parsed before anything is stored, so
// bad input returns false and leaves the current test point unchanged.
bool LensFlare_TestPointCommand(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Queues a test flare at a point every frame: Render.LensFlares.TestPoint <x> <y> <z> (none: off)");
    return true;
  }
  if (noArgument || !value || !*value) {
    LensFlare_SetTestPoint(nullptr, 0);
    Console_PrintfNarrow("Render.LensFlares.TestPoint: off");
    return true;
  }
  float v[3];
  const char* p = value;
  for (float& f : v) {
    char* end = nullptr;
    f = std::strtof(p, &end);
    // An unmoved end pointer means no number was found. strtof also accepts "inf" and "nan", which
    // are refused here before they can reach the projection.
    if (end == p || !std::isfinite(f)) {
      Console_PrintfNarrow("Render.LensFlares.TestPoint: give three numbers, x y z");
      return false;
    }
    p = end;
  }
  while (*p == ' ') ++p;
  // Only spaces may follow the third number: "1 2 3 " is accepted, "1 2 3 4" is not.
  if (*p) {
    Console_PrintfNarrow("Render.LensFlares.TestPoint: give three numbers, x y z");
    return false;
  }
  const Vec3 point{v[0], v[1], v[2]};
  LensFlare_SetTestPoint(&point, NameHash_ComputeNoExtension("Textures\\smoke.tga"));
  Console_PrintfNarrow("Render.LensFlares.TestPoint: a flare at (%.2f %.2f %.2f), texture slot %d", double(v[0]),
                       double(v[1]), double(v[2]), int32_t(g_flareTest.flare.textureHash));
  return true;
}
