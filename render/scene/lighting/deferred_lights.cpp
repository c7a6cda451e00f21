/*
 * Makes the GPU objects for the light passes and shades the scene by drawing a volume around what
 * each light can reach. All of them live in one module state, which the init step fills and the
 * release step empties. Starting the point light pass binds the surface textures and picks the
 * pixel shader, so it has to precede the point light draws. Each of those draws renders its
 * shadow, fills its constants and shades its volume before the next begins. The sun instead lets
 * three cascade boxes claim pixels through the stencil and gives the rest to a full-screen pass.
 */
#include "render/scene/lighting/deferred_lights.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/cameras/view/camera.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/materials.h"
#include "render/core/options/graphics_options.h"
#include "render/core/textures/texture_table.h"
#include "render/scene/lighting/deferred_lighting.h"
#include "render/scene/lighting/light_draw_entry.h"
#include "render/scene/lighting/scene_passes.h"
#include "render/scene/lighting/shadow_maps.h"
#include "render/scene/lights/light_volume.h"
#include "render/scene/shadows/shadow_cascades.h"

namespace {

constexpr uint32_t kDlIndexFormat16 = 57;
// The clean-up loops below run from one of these slots up to the depth slot, so the numbers must
// stay consecutive.
constexpr uint32_t kDlNormalSlot = 24, kDlAlbedoSlot = 25, kDlCubeSlot0 = 26, kDlCubeSlot1 = 27, kDlDepthSlot = 28;
constexpr uint32_t kDlParamsSlot = 4, kDlCascadeSlot = 5;
constexpr uint32_t kDlAdditiveBlend = 5;
// The inner box covers 0.85 of a cascade in x and y. In a range from -1 to 1 that leaves a band of
// 0.15 on each side, which is 0.075 of the full width of 2, the blend area below.
constexpr float kDlInnerCascadeShare = 0.85f;
constexpr float kDlBlendArea = 0.075f;

// The programs the passes bind; the device knows each by its bytes.
const char* const kDlProgramText[kDeferredShaderCount] = {
    "OVSH\x2A sphere light volume vs",   "OVSH\x2B spot cone volume vs",     "OVSH\x2C custom volume box vs",
    "OVSH\x2E sun cascade volume vs",   "OVSH\x2D point light basic ps",    "OVSH\x25 point light filtered 1 ps",
    "OVSH\x26 point light filtered 2 ps", "OVSH\x27 point light filtered 3 ps", "OVSH\x28 sun one cascade ps",
    "OVSH\x29 sun blended cascades ps",
};

DeferredLightsModule g_dlDl;

bool DlReady() { return RenderDevice_Get()->ready && RenderDevice_Get()->context; }
gpu::Context* DlCtx() { return RenderDevice_Get()->context; }

// The camera facts the passes read; a plain 90-degree view at the origin
// when there is no camera.
struct DlCameraFacts {
  Vec3 position{0, 0, 0};
  float tanX = 1.0f, tanY = 1.0f;
  float nearClip = 0.1f, farClip = 2000.0f;
  float halfFovY = 0.785398f;
  float aspect = 1.0f;
};
// A camera aspect of zero or less is replaced by 1, because the projection divides by it.
DlCameraFacts DlFacts() {
  DlCameraFacts f;
  if (const Camera* c = Camera_Current()) {
    f.position = c->position;
    f.tanX = c->tanHalfFovX;
    f.tanY = c->tanHalfFovY;
    f.nearClip = c->nearClip;
    f.farClip = c->farClip;
    f.halfFovY = c->halfFovY;
    f.aspect = c->aspect > 0.0f ? c->aspect : 1.0f;
  }
  return f;
}

float DlSaturate(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// May return null. The name is set only when the buffer exists, and the init step leaves an empty
// place that a later call fills.
GpuBuffer* DlImmutableBuffer(bool vertex, uint32_t bytes, const void* data, const char* name) {
  GpuBuffer* b = vertex ? GpuBuffer_CreateVertex(bytes, data, 1, 0) : GpuBuffer_CreateIndex(bytes, data, 1, 0);
  if (b && b->buffer && name) b->buffer->SetName(name);
  return b;
}

// Describes a vertex with a single attribute. The layout is made against a vertex shader, which is
// why the init step creates the shaders first.
GpuBuffer* DlLayout(const char* semantic, int32_t format, GpuShader* vs) {
  const GpuInputElement e{semantic, 0, format, 0, 0, 0, 0};
  return GpuInputLayout_Create(GpuInputElementList{&e, 1}, vs, 0);
}

GpuConstantBuffer* DlConstants(uint32_t bytes, const char* name) {
  GpuConstantBuffer* c = GpuConstantBuffer_Create(bytes);
  if (c && c->buffer) c->buffer->SetName(name);
  return c;
}

GpuStencilFaceDesc DlFace(uint32_t fail, uint32_t depthFail, uint32_t pass, uint32_t func) {
  GpuStencilFaceDesc f;
  f.failOp = fail;
  f.depthFailOp = depthFail;
  f.passOp = pass;
  f.comparison = func;
  return f;
}

// Depth functions and stencil operations in the device's numbering.
enum : uint32_t { kDlLess = 2, kDlEqual = 3, kDlLessEqual = 4, kDlGreater = 5, kDlNotEqual = 6, kDlAlways = 8 };
enum : uint32_t { kDlKeep = 1, kDlZero = 2, kDlReplace = 3 };

// Front and back faces share one stencil description, so a state behaves the same under either
// cull mode.
GpuDepthStencilState* DlDepthState(uint32_t test, uint32_t write, uint32_t func, uint8_t stencil, uint8_t read,
                                 uint8_t writeMask, GpuStencilFaceDesc face) {
  GpuDepthStencilDesc d;
  d.depthTest = test;
  d.depthWrite = write;
  d.depthComparison = func;
  d.stencilEnable = stencil;
  d.stencilReadMask = read;
  d.stencilWriteMask = writeMask;
  d.front = d.back = face;
  return GpuDepthStencilState_Create(d);
}

GpuRasterizerState* DlCull(uint32_t mode) { return DeferredLights_CreateCullState(mode); }
void DlSetShader(uint32_t stage, GpuShader* s) { DeferredLights_SetShader(stage, s); }
void DlSetDepth(DeferredDepthState which, uint32_t reference) {
  DeferredLights_SetDepthState(g_dlDl.depthStates[which], reference);
}
void DlSetRasterizer(GpuRasterizerState* s) { DeferredLights_SetRasterizer(s); }
// Skips the call when the frame already records this blend index, so it depends on blend changes
// going through the code that keeps that record.
void DlUseBlend(int32_t index) {
  if (RenderFrame_Get()->blendIndex != index) Render_SetBlendState(index);
}
// The caller's stride must match the layout: 8 bytes for the sphere's two floats, 12 for the three
// floats of the cone and the box. A null index buffer or layout clears that binding.
void DlBindGeometry(GpuBuffer* vb, uint32_t stride, GpuBuffer* ib, GpuBuffer* layout) {
  Render_BindVertexBuffer(vb, stride, 0, 0);
  DlCtx()->SetIndexBuffer(ib ? ib->buffer : nullptr, kDlIndexFormat16, 0);
  DlCtx()->SetInputLayout(layout ? layout->layout : nullptr);
}
void DlUpload(GpuConstantBuffer* buffer, uint32_t bytes, const void* data) { GpuConstantBuffer_Update(buffer, bytes, data); }

GpuTexture* DlDepthTexture(GpuDepthTarget* d) { return d ? d->texture : nullptr; }

void DlCopyMatrix(const Mat44& m, float out[16]) { std::memcpy(out, m.m, 64); }

bool DlCastsShadows(const Light* l) { return (l->interaction.flags & (kLightShadowDynamic | kLightShadowStatic)) != 0; }

}  // namespace

const DeferredLightsModule* DeferredLights_Get() { return &g_dlDl; }

GpuRasterizerState* DeferredLights_CreateCullState(uint32_t cullMode) {
  GpuRasterizerDesc d;
  d.solid = 1;
  d.cullMode = cullMode;
  d.depthClip = 1;
  return GpuRasterizerState_Create(d);
}
void DeferredLights_SetShader(uint32_t stage, GpuShader* s) { DlCtx()->SetShader(stage, s ? s->shader : nullptr); }
void DeferredLights_SetDepthState(GpuDepthStencilState* s, uint32_t reference) {
  DlCtx()->SetDepthStencilState(s ? s->state : nullptr, reference);
}
void DeferredLights_SetRasterizer(GpuRasterizerState* s) { DlCtx()->SetRasterizerState(s ? s->state : nullptr); }

// ---- life ------------------------------------------------------------------------------

// Without a device nothing is made (a later init on a device makes it all).
void DeferredLights_Init() {
  // Recorded before the device test, here and in the draw steps, so the sequence of passes can be
  // followed without a device.
  ScenePasses_Record("DeferredLights_Init");
  if (!DlReady()) return;
  for (uint32_t i = 0; i < kDeferredShaderCount; ++i) {
    // Each object is made only if its place is empty, so a repeated init adds what is missing and
    // keeps the rest.
    if (g_dlDl.shaders[i]) continue;
    const char* text = kDlProgramText[i];
    const uint32_t size = uint32_t(std::strlen(text));
    // The choice goes by position: the vertex programs must fill the first places of the text
    // table, up to kShaderCascadeVs, in the order of the shader enum.
    g_dlDl.shaders[i] = i <= kShaderCascadeVs ? GpuShader_CreateVertex(text, size) : GpuShader_CreatePixel(text, size);
  }
  for (uint32_t l = 0; l < kLightMeshLods; ++l) {
    const uint32_t s = kLightMeshSegments[l], n = kLightMeshRings[l];
    const float c = std::cos(3.14159265f / float(s));
    // The flat faces of a mesh cut inside the round shape, so the radius is enlarged to enclose
    // it. Eight segments would give 1 / cos²(22.5°), about 1.17. The vertex constants and the
    // camera-inside test both use this scale and therefore agree on the volume.
    g_dlDl.radiusScale[l] = 1.0f / (c * c);
    std::vector<float> v;
    std::vector<uint16_t> idx;
    if (!g_dlDl.sphereVertices[l]) {
      LightVolume_BuildSphereMesh(&v, &idx, s, n);
      g_dlDl.sphereVertices[l] = DlImmutableBuffer(true, uint32_t(v.size() * 4), v.data(), "Deferred Shading Sphere LOD");
      g_dlDl.sphereIndices[l] = DlImmutableBuffer(false, uint32_t(idx.size() * 2), idx.data(), "Deferred Shading Sphere LOD");
      g_dlDl.sphereIndexCount[l] = uint32_t(idx.size());
    }
    if (!g_dlDl.coneVertices[l]) {
      LightVolume_BuildConeMesh(&v, &idx, s, n);
      g_dlDl.coneVertices[l] = DlImmutableBuffer(true, uint32_t(v.size() * 4), v.data(), nullptr);
      g_dlDl.coneIndices[l] = DlImmutableBuffer(false, uint32_t(idx.size() * 2), idx.data(), nullptr);
      g_dlDl.coneIndexCount[l] = uint32_t(idx.size());
    }
  }
  if (!g_dlDl.cubeVertices) {
    // This cube serves the clip-box lights and the sun's cascade boxes alike; the matrix sent with
    // each draw gives it its size and place.
    const float h = kCustomVolumeHalfSize;
    const float corners[24] = {-h, -h, -h, h, -h, -h, h, h, -h, -h, h, -h,
                               -h, -h, h,  h, -h, h,  h, h, h,  -h, h, h};
    // Twelve triangles as a plain list; the draws that use the cube pass the count 36 as a
    // literal.
    static const uint16_t kCubeIndices[36] = {0, 1, 2, 2, 3, 0, 1, 5, 6, 6, 2, 1, 7, 6, 5, 5, 4, 7,
                                              0, 3, 7, 7, 4, 0, 4, 5, 1, 1, 0, 4, 7, 3, 2, 2, 6, 7};
    g_dlDl.cubeVertices = DlImmutableBuffer(true, sizeof corners, corners, "Deferred Shading Custom VB");
    g_dlDl.cubeIndices = DlImmutableBuffer(false, sizeof kCubeIndices, kCubeIndices, "Deferred Shading Custom IB");
  }
  if (!g_dlDl.sphereLayout) g_dlDl.sphereLayout = DlLayout("Data", kGpuFormatRG32Float, g_dlDl.shaders[kShaderSphereVs]);
  if (!g_dlDl.coneLayout) g_dlDl.coneLayout = DlLayout("Data", kGpuFormatRGB32Float, g_dlDl.shaders[kShaderConeVs]);
  // Made against the box shader but also bound with the cascade shader, so both must take the same
  // position input.
  if (!g_dlDl.cubeLayout) g_dlDl.cubeLayout = DlLayout("Position", kGpuFormatRGB32Float, g_dlDl.shaders[kShaderBoxVs]);
  if (!g_dlDl.pointParams) g_dlDl.pointParams = DlConstants(sizeof(PointParams), "PointParams");
  if (!g_dlDl.sunParams) g_dlDl.sunParams = DlConstants(sizeof(SunlightParams), "SunlightParams");
  // 64 bytes hold exactly one 4x4 float matrix, the size of each upload to it.
  if (!g_dlDl.cascadeParamsVs) g_dlDl.cascadeParamsVs = DlConstants(64, "SunlightCascadeParamsVS");
  if (!g_dlDl.cascadeParamsPs) g_dlDl.cascadeParamsPs = DlConstants(sizeof(SunlightCascadeParamsPS), "SunlightCascadeParamsPS");
  // The states are filled together, so the first one stands for all of them.
  if (!g_dlDl.depthStates[0]) {
    const GpuStencilFaceDesc none = DlFace(kDlKeep, kDlKeep, kDlKeep, kDlAlways);
    GpuDepthStencilState** d = g_dlDl.depthStates;
    d[kDepthSceneDefault] = DlDepthState(1, 1, kDlLess, 0, 0xFF, 0xFF, none);
    // Seen from outside, the near faces are drawn and pass where they lie at or in front of the
    // surface. From inside, the far faces are drawn instead and pass where they lie behind it.
    d[kDepthVolumeOutside] = DlDepthState(1, 0, kDlLessEqual, 0, 0xFF, 0xFF, none);
    d[kDepthVolumeInside] = DlDepthState(1, 0, kDlGreater, 0, 0xFF, 0xFF, none);
    // Writes 1 where the volume's face is behind the surface and 0 where it is not. Every covered
    // pixel is rewritten, so marks left by the previous light need no clearing.
    d[kDepthStencilMark] = DlDepthState(1, 0, kDlGreater, 1, 1, 1, DlFace(kDlKeep, kDlZero, kDlReplace, kDlAlways));
    // The test states write no stencil, so the marks stay as they are while the volume is shaded.
    d[kDepthStencilTestInside] = DlDepthState(1, 0, kDlGreater, 1, 1, 0, DlFace(kDlKeep, kDlKeep, kDlKeep, kDlEqual));
    d[kDepthStencilTestOutside] = DlDepthState(1, 0, kDlLessEqual, 1, 1, 0, DlFace(kDlKeep, kDlKeep, kDlKeep, kDlEqual));
    // Used with reference 2. A pixel with both tested bits clear passes and gets bit 2; the next
    // box then compares 2 with 2 and is refused, so the first box to reach such a pixel keeps it.
    // The point lights use bit 1 alone and do not disturb this.
    d[kDepthCascadeClaim] = DlDepthState(1, 0, kDlGreater, 1, 6, 2, DlFace(kDlKeep, kDlKeep, kDlReplace, kDlNotEqual));
    // Used with reference 0 and no depth test: only pixels with both tested bits clear pass, so
    // what a box has claimed is left alone.
    d[kDepthLastCascade] = DlDepthState(0, 0, kDlLessEqual, 1, 6, 0, DlFace(kDlKeep, kDlKeep, kDlKeep, kDlEqual));
  }
  if (!g_dlDl.cullFront) g_dlDl.cullFront = DlCull(2);
  if (!g_dlDl.cullBack) g_dlDl.cullBack = DlCull(3);
}

void DeferredLights_Release() {
  ScenePasses_Record("DeferredLights_Release");
  for (GpuShader*& s : g_dlDl.shaders) GpuObject_Drop(s);
  DeferredLights_ReleaseArray4(reinterpret_cast<GpuObject**>(g_dlDl.sphereVertices));
  DeferredLights_ReleaseArray4(reinterpret_cast<GpuObject**>(g_dlDl.sphereIndices));
  DeferredLights_ReleaseArray4(reinterpret_cast<GpuObject**>(g_dlDl.coneVertices));
  DeferredLights_ReleaseArray4(reinterpret_cast<GpuObject**>(g_dlDl.coneIndices));
  GpuObject_Drop(g_dlDl.cubeVertices);
  GpuObject_Drop(g_dlDl.cubeIndices);
  GpuObject_Drop(g_dlDl.sphereLayout);
  GpuObject_Drop(g_dlDl.coneLayout);
  GpuObject_Drop(g_dlDl.cubeLayout);
  GpuObject_Drop(g_dlDl.pointParams);
  GpuObject_Drop(g_dlDl.sunParams);
  GpuObject_Drop(g_dlDl.cascadeParamsVs);
  GpuObject_Drop(g_dlDl.cascadeParamsPs);
  for (GpuDepthStencilState*& s : g_dlDl.depthStates) GpuObject_Drop(s);
  GpuObject_Drop(g_dlDl.cullFront);
  GpuObject_Drop(g_dlDl.cullBack);
  // This pointer only borrows one of the shaders dropped above, so it is cleared and not dropped a
  // second time.
  g_dlDl.pointShader = nullptr;
}

void DeferredLights_ReleaseArray4(GpuObject* objects[4]) {
  for (int i = 0; i < 4; ++i) GpuObject_Drop(objects[i]);
}

// ---- the CPU side of the constants ---------------------------------------------------------

DeferredShader DeferredLights_PointShaderFor(int32_t filtering) {
  // Any value outside 1 to 3, negative ones included, gives the basic shader.
  switch (filtering) {
    case 1: return kShaderPointFiltered1Ps;
    case 2: return kShaderPointFiltered2Ps;
    case 3: return kShaderPointFiltered3Ps;
    default: return kShaderPointBasicPs;
  }
}

float DeferredLights_WidenedConeAngle(float storedOuterTerm, uint32_t lod) {
  // The stored term is the negated cosine of the outer angle. The clamp keeps rounding from
  // pushing it outside the domain of acos, which would give NaN.
  const float a = std::acos(std::clamp(-storedOuterTerm, -1.0f, 1.0f));
  // Near 90 degrees the tangent grows without bound, so such wide cones are returned as they are.
  if (!(a < 1.5607964f)) return a;
  const float segments = float(kLightMeshSegments[std::min(lod, kLightMeshLods - 1)]);
  // Widens the cone so that its flat sides still enclose the round one. A term of -0.866 is 30
  // degrees; with 8 segments the tangent 0.577 is divided by 0.924, giving about 32 degrees.
  return std::atan2(std::tan(a), std::cos(3.14159265f / segments));
}

float DeferredLights_NearCornerDistance() {
  const DlCameraFacts f = DlFacts();
  if (f.nearClip != g_dlDl.nearCornerFor) {
    const float n = f.nearClip;
    // The straight distance from the eye to a corner of the near plane. A near distance of 0.1
    // with both tangents at 1 gives sqrt(0.03), about 0.173.
    g_dlDl.nearCornerDistance = std::sqrt(n * n + (n * f.tanX) * (n * f.tanX) + (n * f.tanY) * (n * f.tanY));
    g_dlDl.nearCornerFor = n;
    ++g_dlDl.nearCornerComputations;
  }
  return g_dlDl.nearCornerDistance;
}

void DeferredLights_FillPointParams(const LightDrawEntry& e, uint32_t lod, bool shadowRendered, float width,
                                    float height, PointParams* p) {
  // Fields that are not set below, such as the box matrix of a light without a box or the depth
  // terms of one without a shadow, reach the shader as 0.
  std::memset(p, 0, sizeof *p);
  const Light& l = *e.light;
  const DlCameraFacts f = DlFacts();
  const bool custom = (l.flags & kLightBitClipBox) != 0;
  if (custom) lod = 0;
  // The level indexes the segment and radius tables, so it is held inside them whatever the caller
  // passes.
  lod = std::min(lod, kLightMeshLods - 1);
  p->cameraTanHalfFov[0] = f.tanX;
  p->cameraTanHalfFov[1] = f.tanY;
  p->twoOverScreenDims[0] = width > 0.0f ? 2.0f / width : 0.0f;
  p->twoOverScreenDims[1] = height > 0.0f ? 2.0f / height : 0.0f;
  p->lightPos[0] = l.position.x;
  p->lightPos[1] = l.position.y;
  p->lightPos[2] = l.position.z;
  p->lightRadius = l.radius;
  for (int r = 0; r < 3; ++r) {
    const Vec3 axis = Matrix3_Column(l.orientation, r);
    p->lightOrientation[r][0] = axis.x;
    p->lightOrientation[r][1] = axis.y;
    p->lightOrientation[r][2] = axis.z;
  }
  p->lightOrientation[3][3] = 1.0f;
  if (custom) {
    const Aabb& b = l.clipBox;
    const float half[3] = {(b.maxX - b.minX) * 0.5f, (b.maxY - b.minY) * 0.5f, (b.maxZ - b.minZ) * 0.5f};
    const Vec3 units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r) {
      // Each row is a box axis, rotated and scaled by its half extent: a box 4 units wide in x
      // gives a first row of length 2. The centre goes into the last row as the translation.
      const Vec3 row = Vec3_Scale(Quat_Rotated(l.clipBoxRotation, units[r]), half[r]);
      p->customVolumeMatrix[r][0] = row.x;
      p->customVolumeMatrix[r][1] = row.y;
      p->customVolumeMatrix[r][2] = row.z;
    }
    const Vec3 c = Aabb_Centre(b);
    p->customVolumeMatrix[3][0] = c.x;
    p->customVolumeMatrix[3][1] = c.y;
    p->customVolumeMatrix[3][2] = c.z;
    p->customVolumeMatrix[3][3] = 1.0f;
  }
  const Vec3 forward = Light_Forward(l);
  // Negated, so the shader gets the direction against the light's travel.
  p->lightDir[0] = -forward.x;
  p->lightDir[1] = -forward.y;
  p->lightDir[2] = -forward.z;
  p->rcpLightRadius = l.radius != 0.0f ? 1.0f / l.radius : 0.0f;
  p->lightFalloffScale = l.falloffScale;
  p->lightFalloffPower = l.falloffExponent;
  p->lightAngleOuter = l.spotCosOuter;
  p->rcpLightAngleRange = l.spotScale;
  // Doubled and then faded: a channel of 0.5 at fade 0.25 is sent as 0.25.
  for (int i = 0; i < 3; ++i) p->lightColour[i] = l.colour[i] * 2.0f * e.distanceFade;
  p->useLimitAngles = (l.flags & kLightBitSpot) ? 1u : 0u;
  p->arcCosLimitAngle = DeferredLights_WidenedConeAngle(l.spotCosOuter, lod);
  p->rcpProjCubeLerpDist = l.pointTextureScale != 0.0f ? 1.0f / l.pointTextureScale : 0.0f;
  // An index of -1 means no texture. The flag tells the shader so, since the slot is bound in
  // either case.
  p->useProjCube = l.pointTexture0 != -1 ? 1u : 0u;
  p->useDualProjCube = l.pointTexture1 != -1 ? 1u : 0u;
  if (shadowRendered && e.farDistance != e.nearDistance) {
    // These two terms turn a distance z into stored depth as k - k * near / z, which is 0 at the
    // near distance and 1 at the far one. Equal distances are excluded above because they would
    // divide by zero.
    const float k = e.farDistance / (e.farDistance - e.nearDistance);
    p->depthProjection[0] = k;
    p->depthProjection[1] = -k * e.nearDistance;
  }
  p->lightMeshRadius = l.radius * g_dlDl.radiusScale[lod];
  // Without a rendered cube the strength is 0, matching the null shadow texture that
  // DeferredLights_DrawPointLight binds in that case.
  p->shadowStrength = shadowRendered ? DlSaturate(e.shadowFactor) : 0.0f;
}

// Built for row vectors, view first and projection second. Without a camera the view stays the
// identity and the plain default facts are used.
Mat44 DeferredLights_CameraViewProjection() {
  const DlCameraFacts f = DlFacts();
  Mat44 view = Mat44_Identity();
  if (Camera_Current()) Camera_Matrix4View(&view);
  const float cot = 1.0f / std::tan(f.halfFovY);
  const float k = f.farClip / (f.farClip - f.nearClip);
  Mat44 proj{};
  proj.m[0][0] = cot / f.aspect;
  // Negative because the camera's second axis points down; DeferredLighting_PrepareLights negates
  // the same axis to get its up vector.
  proj.m[1][1] = -cot;
  proj.m[2][2] = k;
  // Copies the view depth into w for the perspective divide. With the two k terms, depth runs from
  // 0 at the near plane to 1 at the far plane.
  proj.m[2][3] = 1.0f;
  proj.m[3][2] = -k * f.nearClip;
  return Mat44_Mul(view, proj);
}

// The inverse takes the cascade's box from shadow space back to the world, and the camera matrix
// then takes it to the screen, so the drawn cube covers what the shadow map covers.
Mat44 DeferredLights_CascadeVolumeMatrix(const Mat44& shadow, const Mat44& camera, bool inner) {
  Mat44 inverse = Mat44_Identity();
  Mat44_Inverse(shadow, &inverse);
  Mat44 m = Mat44_Mul(inverse, camera);
  if (inner) {
    for (int c = 0; c < 4; ++c) {
      // Scaling the first two rows shrinks the cube in x and y before anything else is applied,
      // while its depth range stays whole.
      m.m[0][c] *= kDlInnerCascadeShare;
      m.m[1][c] *= kDlInnerCascadeShare;
    }
  }
  return m;
}

float DeferredLights_Split(uint32_t cascade) { return ShadowCascade_SplitDistance(std::min(cascade, 3u)); }

// ---- the point lights -------------------------------------------------------------------------

void DeferredLights_BeginPointLights() {
  ScenePasses_Record("DeferredLights_BeginPointLights");
  if (!DlReady()) return;
  DlUseBlend(kDlAdditiveBlend);
  RenderTargets* t = RenderTargets_Get();
  Render_BindShaderResource(kGpuStagePixel, kDlNormalSlot, t->normal);
  Render_BindShaderResource(kGpuStagePixel, kDlAlbedoSlot, t->albedo);
  Render_BindShaderResource(kGpuStagePixel, 0, Materials_Get()->materialsTexture);
  // Chosen once here, so all the point lights drawn after this call use the same filtering.
  g_dlDl.pointShader = g_dlDl.shaders[DeferredLights_PointShaderFor(GraphicsOptions_Get()->shadowFiltering)];
}

void DeferredLights_DrawPointLight(LightDrawEntry* e) {
  ScenePasses_Record("DeferredLights_DrawPointLight");
  if (!DlReady() || !e || !e->light) return;
  Light* l = e->light;
  // The shadow first: it binds its own targets and comes back to the scene's.
  const uint32_t shadowLod = LightDrawItem_SelectShadowLod(e);
  // Shadow rendering and the shading below use the same level, so it is chosen once and passed to
  // both.
  Shadows_BindReadConstants(shadowLod);
  // Lights without a shadow flag never reach the cube rendering. The cube belongs to the level and
  // not to the light, so lights of one level overwrite each other's: each must be shaded before
  // the next renders its shadow.
  const bool shadowed = DlCastsShadows(l) && LightDrawItem_RenderShadowCube(e, shadowLod);
  GpuTexture* shadowTexture = shadowed ? DlDepthTexture(ShadowMaps_Get()->cube[shadowLod]) : nullptr;
  g_dlDl.shadowCubesRendered += shadowed ? 1 : 0;

  const bool custom = (l->flags & kLightBitClipBox) != 0;
  // A clip box always takes level 0, as there is only one cube mesh; the other shapes are capped
  // at the last mesh.
  const uint32_t lod = custom ? 0 : std::min(Light_SelectSphereLod(l), kLightMeshLods - 1);
  uint32_t indexCount = 36;
  if (custom) {
    Render_SetTopology(kGpuTriangleList);
    DlBindGeometry(g_dlDl.cubeVertices, 12, g_dlDl.cubeIndices, g_dlDl.cubeLayout);
    DlSetShader(gpu::kStageVertex, g_dlDl.shaders[kShaderBoxVs]);
  } else if (l->flags & kLightBitSpot) {
    // The cone and sphere meshes are strips while the cube is a list, so topology, buffers and
    // index count have to change together.
    Render_SetTopology(kGpuTriangleStrip);
    DlBindGeometry(g_dlDl.coneVertices[lod], 12, g_dlDl.coneIndices[lod], g_dlDl.coneLayout);
    DlSetShader(gpu::kStageVertex, g_dlDl.shaders[kShaderConeVs]);
    indexCount = g_dlDl.coneIndexCount[lod];
  } else {
    Render_SetTopology(kGpuTriangleStrip);
    DlBindGeometry(g_dlDl.sphereVertices[lod], 8, g_dlDl.sphereIndices[lod], g_dlDl.sphereLayout);
    DlSetShader(gpu::kStageVertex, g_dlDl.shaders[kShaderSphereVs]);
    indexCount = g_dlDl.sphereIndexCount[lod];
  }

  const Vec3 eye = DlFacts().position;
  const float corner = DeferredLights_NearCornerDistance();
  // Decides which faces can be drawn. The box test allows for the distance to the near plane's
  // corners, and the other test uses the enlarged mesh radius, so it fits the volume really drawn.
  const bool inside = custom ? Light_ClipBoxContainsPoint(l, eye, corner)
                             : Light_VolumeContainsPoint(l, eye, g_dlDl.radiusScale[lod]);

  PointParams params;
  const RenderDevice* dev = RenderDevice_Get();
  DeferredLights_FillPointParams(*e, lod, shadowed, float(dev->renderWidth), float(dev->renderHeight), &params);
  DlUpload(g_dlDl.pointParams, sizeof params, &params);
  Render_BindConstantBuffer(kGpuStageVertex, kDlParamsSlot, g_dlDl.pointParams);
  Render_BindConstantBuffer(kGpuStagePixel, kDlParamsSlot, g_dlDl.pointParams);

  if (DeferredLighting_Vars()->useStencilBuffer) {
    // Mark the pixels whose surface lies inside the volume, then shade them.
    DlSetShader(gpu::kStagePixel, nullptr);
    // The first pass has no pixel shader and only leaves stencil marks. It draws the far faces, so
    // it also marks surfaces in front of the volume; from outside, the depth test of the second
    // pass removes those.
    DlSetDepth(kDepthStencilMark, 1);
    DlSetRasterizer(g_dlDl.cullFront);
    DlCtx()->DrawIndexed(indexCount, 0, 0);
    // With the camera inside, the near faces are behind it or cut by the near plane, so the far
    // faces are shaded instead.
    DlSetRasterizer(inside ? g_dlDl.cullFront : g_dlDl.cullBack);
    DlSetDepth(inside ? kDepthStencilTestInside : kDepthStencilTestOutside, 1);
  } else {
    DlSetRasterizer(inside ? g_dlDl.cullFront : g_dlDl.cullBack);
    DlSetDepth(inside ? kDepthVolumeInside : kDepthVolumeOutside, 0);
  }
  Render_BindShaderResource(kGpuStagePixel, kDlCubeSlot0, Texture_GetByIndex(l->pointTexture0));
  Render_BindShaderResource(kGpuStagePixel, kDlCubeSlot1, Texture_GetByIndex(l->pointTexture1));
  Render_BindShaderResource(kGpuStagePixel, kDlDepthSlot, shadowTexture);
  DlSetShader(gpu::kStagePixel, g_dlDl.pointShader);
  DlCtx()->DrawIndexed(indexCount, 0, 0);
  ++g_dlDl.volumesDrawn;
  // The shadow cube must be unbound here because the next light may render into the same one.
  for (uint32_t slot = kDlCubeSlot0; slot <= kDlDepthSlot; ++slot) Render_BindShaderResource(kGpuStagePixel, slot, nullptr);
  // Later code gets the list topology back; the clip box path never left it.
  if (!custom) Render_SetTopology(kGpuTriangleList);
}

// ---- the sun ---------------------------------------------------------------------------------------

void DeferredLights_DrawSun(Light* sun) {
  ScenePasses_Record("DeferredLights_DrawSun");
  if (!DlReady() || !sun) return;
  const ShadowMapResources* maps = ShadowMaps_Get();
  RenderTargets* t = RenderTargets_Get();
  Render_BindShaderResource(kGpuStagePixel, 0, Materials_Get()->materialsTexture);
  Shadows_BindReadConstants(0);
  DlUseBlend(kDlAdditiveBlend);

  const DlCameraFacts f = DlFacts();
  const RenderDevice* dev = RenderDevice_Get();
  const float mapSize = float(ShadowCascades_MapSize());
  SunlightParams sp{};
  const Vec3 forward = Light_Forward(*sun);
  sp.lightDir[0] = -forward.x;
  sp.lightDir[1] = -forward.y;
  sp.lightDir[2] = -forward.z;
  for (int i = 0; i < 3; ++i) sp.lightColour[i] = sun->colour[i] * 2.0f;
  // The fourth component is the plain mean of the colour, without the doubling: (0.9, 0.6, 0.3)
  // sends 1.8, 1.2, 0.6 and 0.6.
  sp.lightColour[3] = (sun->colour[0] + sun->colour[1] + sun->colour[2]) * 0.33333334f;
  // Three points 120 degrees apart at the same distance from the centre, about 1.414 texels.
  // Dividing by the map size makes them texture offsets, so the blur spans the same number of
  // texels at any resolution.
  const float kernel[3][2] = {{-1.0f, -1.0f}, {1.366f, -0.366f}, {-0.366f, 1.366f}};
  for (int i = 0; i < 3; ++i) {
    sp.csmBlurKernel[i][0] = kernel[i][0] / mapSize;
    sp.csmBlurKernel[i][1] = kernel[i][1] / mapSize;
  }
  sp.cameraTanHalfFov[0] = f.tanX;
  sp.cameraTanHalfFov[1] = f.tanY;
  sp.twoOverScreenDims[0] = dev->renderWidth > 0 ? 2.0f / float(dev->renderWidth) : 0.0f;
  sp.twoOverScreenDims[1] = dev->renderHeight > 0 ? 2.0f / float(dev->renderHeight) : 0.0f;
  sp.csmStrength = ShadowCascades_GetLightParams()[3];
  sp.csmSize = mapSize;
  // Sends the first kSunlightParamsWritten bytes, not the size of the struct.
  DlUpload(g_dlDl.sunParams, kSunlightParamsWritten, &sp);
  Render_BindConstantBuffer(kGpuStagePixel, kDlParamsSlot, g_dlDl.sunParams);

  RenderBindings* b = RenderBindings_Get();
  GpuRenderTarget* targets[8];
  // The bindings are changed below, so the current targets and depth are copied first and put back
  // at the end.
  std::copy(b->targets, b->targets + 8, targets);
  GpuDepthTarget* depth = b->depth;
  // The depth is sampled while it limits the volumes: its read-only view.
  Render_SetRenderTarget(targets[0], t->depthReadOnly ? t->depthReadOnly : t->depth);
  Render_BindShaderResource(kGpuStagePixel, kDlDepthSlot, DlDepthTexture(t->depth));
  Render_BindShaderResource(kGpuStagePixel, kDlNormalSlot, t->normal);
  Render_BindShaderResource(kGpuStagePixel, kDlAlbedoSlot, t->albedo);

  Render_SetTopology(kGpuTriangleList);
  DlBindGeometry(g_dlDl.cubeVertices, 12, g_dlDl.cubeIndices, g_dlDl.cubeLayout);
  DlSetRasterizer(g_dlDl.cullBack);
  DlSetShader(gpu::kStageVertex, g_dlDl.shaders[kShaderCascadeVs]);
  // The reference 2 is the bit a box leaves on the pixels it shades; the state stays set for all
  // three cascades.
  DlSetDepth(kDepthCascadeClaim, 2);
  Render_BindConstantBuffer(kGpuStageVertex, kDlCascadeSlot, g_dlDl.cascadeParamsVs);
  Render_BindConstantBuffer(kGpuStagePixel, kDlCascadeSlot, g_dlDl.cascadeParamsPs);

  const Mat44 camera = DeferredLights_CameraViewProjection();
  const bool blended = GraphicsOptions_Get()->shadowDetail >= 2;
  const float split0 = DeferredLights_Split(0);
  // The order matters: a pixel inside several boxes is shaded by the first, so the lower cascade
  // wins. Only three boxes are drawn, and the blended path's i + 1 reaches 3 at most, the last
  // cascade.
  for (uint32_t i = 0; i < 3; ++i) {
    Render_BindShaderResource(kGpuStagePixel, kDlCubeSlot0, DlDepthTexture(maps->cascade[i]));
    const Mat44 shadow = Cascades_ViewProjection(i);
    SunlightCascadeParamsPS ps{};
    DlCopyMatrix(shadow, ps.shadowViewProj[0]);
    // Scales the blur down for cascades that reach further: splits of 10, 20 and 40 would give 1,
    // 0.5 and 0.25.
    ps.csmBlurKernelWeights[0] = split0 / DeferredLights_Split(i);
    ps.mapIndex = float(i);
    if (blended) {
      DlCopyMatrix(Cascades_ViewProjection(i + 1), ps.shadowViewProj[1]);
      ps.csmBlurKernelWeights[1] = split0 / DeferredLights_Split(i + 1);
      ps.blendArea = kDlBlendArea;
      // The inner box goes first and claims the middle. The full box drawn after it then passes
      // only in the band around it, where the blended shader mixes two cascades. Swapped, the full
      // box would take everything and the inner draw nothing.
      const Mat44 innerBox = DeferredLights_CascadeVolumeMatrix(shadow, camera, true);
      DlUpload(g_dlDl.cascadeParamsVs, 64, innerBox.m);
      // Uploaded once for both draws, since the constants already hold the matrices of both
      // cascades; only the box matrix changes between them.
      DlUpload(g_dlDl.cascadeParamsPs, sizeof ps, &ps);
      DlSetShader(gpu::kStagePixel, g_dlDl.shaders[kShaderSunCascadePs]);
      DlCtx()->DrawIndexed(36, 0, 0);
      // The outer band of this cascade blends into the next one.
      Render_BindShaderResource(kGpuStagePixel, kDlCubeSlot1, DlDepthTexture(maps->cascade[i + 1]));
      const Mat44 box = DeferredLights_CascadeVolumeMatrix(shadow, camera, false);
      DlUpload(g_dlDl.cascadeParamsVs, 64, box.m);
      DlSetShader(gpu::kStagePixel, g_dlDl.shaders[kShaderSunBlendedPs]);
      DlCtx()->DrawIndexed(36, 0, 0);
    } else {
      const Mat44 box = DeferredLights_CascadeVolumeMatrix(shadow, camera, false);
      DlUpload(g_dlDl.cascadeParamsVs, 64, box.m);
      DlUpload(g_dlDl.cascadeParamsPs, sizeof ps, &ps);
      DlSetShader(gpu::kStagePixel, g_dlDl.shaders[kShaderSunCascadePs]);
      DlCtx()->DrawIndexed(36, 0, 0);
    }
  }

  // Whatever no volume claimed takes the last cascade.
  Render_BindShaderResource(kGpuStagePixel, kDlCubeSlot0, DlDepthTexture(maps->cascade[3]));
  SunlightCascadeParamsPS last{};
  DlCopyMatrix(Cascades_ViewProjection(3), last.shadowViewProj[0]);
  last.csmBlurKernelWeights[0] = split0 / DeferredLights_Split(3);
  last.mapIndex = 3.0f;
  DlUpload(g_dlDl.cascadeParamsPs, sizeof last, &last);
  // The reference 0 selects the pixels that no box has claimed.
  DlSetDepth(kDepthLastCascade, 0);
  DlSetShader(gpu::kStagePixel, g_dlDl.shaders[kShaderSunCascadePs]);
  Render_BeginFullscreenPass(true);
  // Three vertices without an index buffer are enough to cover the screen.
  DlCtx()->Draw(3, 0);
  // Two draws for each of three cascades and the final pass make 7; one draw each makes 4.
  g_dlDl.sunDraws += blended ? 7 : 4;

  // The views go first: the depth comes back as a target.
  for (uint32_t slot = kDlNormalSlot; slot <= kDlDepthSlot; ++slot) Render_BindShaderResource(kGpuStagePixel, slot, nullptr);
  Render_SetRenderTargets(targets, 8, depth);
  // Puts back the scene's usual depth test with writes on and the stencil off.
  DlSetDepth(kDepthSceneDefault, 0);
}
