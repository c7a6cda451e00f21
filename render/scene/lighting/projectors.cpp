/*
 * Lights the scene with projector lights, one closed eight-corner volume at a time.
 * Projectors_Init fills the single module state g_pj, Projectors_Begin sets up what the projectors
 * of a frame share, and Projector_Draw handles one light: its shadow map first, then its corners
 * and constants, then the draw. Begin must come before the draws, because it binds the surface
 * textures and the constant buffer and stores the shadow filtering choice they use. The other
 * functions work out matrices, constants and shader choice on the CPU, and some repeat the pixel
 * shaders' arithmetic there.
 */
#include "render/scene/lighting/projectors.h"

#include "render/scene/lighting/light_shading.h"

#include <cmath>
#include <cstring>

#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/shader_blobs.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/materials.h"
#include "render/core/options/graphics_options.h"
#include "render/core/textures/texture_table.h"
#include "render/scene/lighting/deferred_lighting.h"
#include "render/scene/lighting/deferred_lights.h"
#include "render/scene/lighting/light_draw_entry.h"
#include "render/scene/lighting/scene_passes.h"
#include "render/scene/lighting/shadow_maps.h"
#include "render/scene/lights/light.h"
#include "render/scene/lights/light_volume.h"

// The first two triangles close corners 0 to 3, the last two corners 4 to 7, and the eight between
// them the four sides. The winding is the same all round (0, 1, 3 meets 0, 4, 1 along an edge run
// in opposite directions), which the culling in Projector_Draw depends on.
const uint16_t kProjectorBoxIndices[kProjectorIndexCount] = {0, 1, 3, 1, 2, 3, 0, 4, 1, 1, 4, 5, 1, 5, 6, 1, 6, 2,
                                                             3, 2, 7, 2, 6, 7, 0, 3, 7, 0, 7, 4, 4, 7, 5, 5, 7, 6};

namespace {

// Must agree with the uint16_t elements of kProjectorBoxIndices.
constexpr uint32_t kPjIndexFormat16 = 57;
constexpr uint32_t kPjNormalSlot = 24, kPjAlbedoSlot = 25;
constexpr uint32_t kPjTextureSlot = 1, kPjDetailSlot = 2, kPjShadowSlot = 3, kPjCausticsSlot = 4;
constexpr int32_t kPjAdditiveBlend = 5;

// Program numbers from kProjectorProgramBase, one per shader of the module.
template <uint32_t N>
constexpr ShaderBlobBytes<N> PjBlob(uint8_t id) {
  // The ids run from 0 to 9, so the programs are 0xC0 to 0xC9 and the cast to a byte loses
  // nothing.
  return ShaderBlob_Make<N>("OVSH", uint8_t(kProjectorProgramBase + id));
}
constexpr ShaderBlobBytes<1516> kPjVs = PjBlob<1516>(kProjectorVs);
constexpr ShaderBlobBytes<7412> kPjTextured0 = PjBlob<7412>(kProjectorTexturedPs0);
constexpr ShaderBlobBytes<17272> kPjTextured1 = PjBlob<17272>(kProjectorTexturedPs1);
constexpr ShaderBlobBytes<24252> kPjTextured2 = PjBlob<24252>(kProjectorTexturedPs2);
constexpr ShaderBlobBytes<36160> kPjTextured3 = PjBlob<36160>(kProjectorTexturedPs3);
constexpr ShaderBlobBytes<7028> kPjUntextured0 = PjBlob<7028>(kProjectorUntexturedPs0);
constexpr ShaderBlobBytes<16872> kPjUntextured1 = PjBlob<16872>(kProjectorUntexturedPs1);
constexpr ShaderBlobBytes<23860> kPjUntextured2 = PjBlob<23860>(kProjectorUntexturedPs2);
constexpr ShaderBlobBytes<35760> kPjUntextured3 = PjBlob<35760>(kProjectorUntexturedPs3);
constexpr ShaderBlobBytes<8432> kPjCaustics = PjBlob<8432>(kProjectorCausticsPs);

// Each blob is a type of its own because its size is a template argument; this pair lets one table
// hold them all.
struct PjCode {
  const uint8_t* bytes;
  uint32_t size;
};
// In the order of ProjectorShader: Projectors_Init uses the same index for this table and for
// g_pj.shaders.
const PjCode kPjCode[kProjectorShaderCount] = {
    {kPjVs.bytes, sizeof kPjVs.bytes},
    {kPjTextured0.bytes, sizeof kPjTextured0.bytes},
    {kPjTextured1.bytes, sizeof kPjTextured1.bytes},
    {kPjTextured2.bytes, sizeof kPjTextured2.bytes},
    {kPjTextured3.bytes, sizeof kPjTextured3.bytes},
    {kPjUntextured0.bytes, sizeof kPjUntextured0.bytes},
    {kPjUntextured1.bytes, sizeof kPjUntextured1.bytes},
    {kPjUntextured2.bytes, sizeof kPjUntextured2.bytes},
    {kPjUntextured3.bytes, sizeof kPjUntextured3.bytes},
    {kPjCaustics.bytes, sizeof kPjCaustics.bytes},
};

// The 12 offsets of the filtering-0 shadow samples (in filter-size units).
constexpr float kPjShadowTaps[12][2] = {
    {-0.326212f, -0.405805f}, {-0.840144f, -0.07358f}, {-0.695914f, 0.457137f}, {-0.203345f, 0.620716f},
    {0.96234f, -0.194983f},   {0.473434f, -0.480026f}, {0.519456f, 0.767022f},  {0.185461f, -0.893124f},
    {0.507431f, 0.064425f},   {0.89642f, 0.412458f},   {-0.32194f, -0.932615f}, {-0.791559f, -0.597705f},
};

// Depth functions and stencil operations in the device's numbering.
enum : uint32_t { kPjEqual = 3, kPjLessEqual = 4, kPjGreater = 5, kPjAlways = 8 };
enum : uint32_t { kPjKeep = 1, kPjZero = 2, kPjReplace = 3 };

ProjectorsModule g_pj;

// PjCtx hands out the context unchecked, so code that uses it tests this first.
bool PjReady() { return RenderDevice_Get()->ready && RenderDevice_Get()->context; }
gpu::Context* PjCtx() { return RenderDevice_Get()->context; }

bool PjCastsShadows(const Light* l) { return (l->interaction.flags & (kLightShadowDynamic | kLightShadowStatic)) != 0; }
bool PjIsBox(const Light* l) { return (l->flags & kLightBitClipBox) != 0; }

// No depth writes; `func` the depth test; with `stencil` read mask 1, the
// write mask and both faces' operations given.
GpuDepthStencilState* PjDepthState(uint32_t func, bool stencil, uint8_t writeMask, uint32_t depthFail, uint32_t pass,
                                   uint32_t comparison) {
  GpuDepthStencilDesc d;
  DepthStencilDesc_SetDefaults(&d);
  // The volume only tests against the scene's depth. If it wrote its own faces, the next projector
  // would be tested against them and not against the surfaces.
  d.depthWrite = 0;
  d.depthComparison = func;
  if (stencil) {
    d.stencilEnable = 1;
    // Only bit 0 takes part in the comparison, so other bits in the stencil do not disturb the
    // mark.
    d.stencilReadMask = 1;
    d.stencilWriteMask = writeMask;
    d.front.failOp = kPjKeep;
    d.front.depthFailOp = depthFail;
    d.front.passOp = pass;
    d.front.comparison = comparison;
    // Both faces act alike, so the stencil result does not hang on which side of a triangle is
    // seen.
    d.back = d.front;
  }
  return GpuDepthStencilState_Create(d);
}

void PjSetDepth(ProjectorDepthState which, uint32_t reference) {
  DeferredLights_SetDepthState(g_pj.depthStates[which], reference);
}

float PjSaturate(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

const ProjectorsModule* Projectors_Get() { return &g_pj; }

void DepthStencilDesc_SetDefaults(GpuDepthStencilDesc* d) {
  d->depthTest = 1;
  d->depthWrite = 1;
  d->depthComparison = 2;
  d->stencilEnable = 0;
  d->stencilReadMask = 0xFF;
  d->stencilWriteMask = 0xFF;
  d->front.failOp = d->front.depthFailOp = d->front.passOp = kPjKeep;
  d->front.comparison = kPjAlways;
  d->back = d->front;
}

// ---- life --------------------------------------------------------------------------------

void Projectors_Init() {
  ScenePasses_Record("Projectors_Init");
  if (!PjReady()) return;
  for (uint32_t i = 0; i < kProjectorShaderCount; ++i) {
    // Everything below is made only where its slot is still empty, so a repeated call fills the
    // gaps and keeps what exists.
    if (g_pj.shaders[i]) continue;
    const PjCode& c = kPjCode[i];
    g_pj.shaders[i] = i == kProjectorVs ? GpuShader_CreateVertex(c.bytes, c.size) : GpuShader_CreatePixel(c.bytes, c.size);
  }
  if (!g_pj.vertices) {
    // Eight corners of three floats, 96 bytes. It is dynamic and writable by the CPU because
    // Projector_Draw refills it for each light.
    g_pj.vertices = GpuBuffer_CreateVertex(8 * 12, nullptr, kGpuUsageDynamic, kGpuCpuWrite);
    if (g_pj.vertices && g_pj.vertices->buffer) g_pj.vertices->buffer->SetName("Projector System");
  }
  if (!g_pj.indices) {
    g_pj.indices = GpuBuffer_CreateIndex(sizeof kProjectorBoxIndices, kProjectorBoxIndices, 1, 0);
    if (g_pj.indices && g_pj.indices->buffer) g_pj.indices->buffer->SetName("Projector System");
  }
  if (!g_pj.layout) {
    const GpuInputElement e{"Position", 0, kGpuFormatRGB32Float, 0, 0, 0, 0};
    // The layout is created against the vertex shader, so the shader loop has to run first.
    g_pj.layout = GpuInputLayout_Create(GpuInputElementList{&e, 1}, g_pj.shaders[kProjectorVs], 0);
  }
  if (!g_pj.params) {
    g_pj.params = GpuConstantBuffer_Create(sizeof(ProjectorParams));
    if (g_pj.params && g_pj.params->buffer) g_pj.params->buffer->SetName("ProjectorParams");
  }
  GpuDepthStencilState** s = g_pj.depthStates;
  // Used with the near faces, seen from outside: a pixel passes where the volume begins in front
  // of the surface or on it.
  if (!s[kProjectorDepthOutside]) s[kProjectorDepthOutside] = PjDepthState(kPjLessEqual, false, 0, 0, 0, 0);
  // Used with the far faces, seen from inside: a pixel passes where the volume ends behind the
  // surface.
  if (!s[kProjectorDepthInside]) s[kProjectorDepthInside] = PjDepthState(kPjGreater, false, 0, 0, 0, 0);
  // Compares the stencil with the reference 1 that the marking pass left. The write mask of 0
  // keeps the lighting draw from changing the marks.
  if (!s[kProjectorDepthStencilOutside])
    s[kProjectorDepthStencilOutside] = PjDepthState(kPjLessEqual, true, 0, kPjKeep, kPjKeep, kPjEqual);
  if (!s[kProjectorDepthStencilInside])
    s[kProjectorDepthStencilInside] = PjDepthState(kPjGreater, true, 0, kPjKeep, kPjKeep, kPjEqual);
  // Drawn with the far faces: where they lie behind the surface the pixel gets the reference
  // value, and where they lie in front of it the pixel is set to 0. The zero also wipes a mark
  // that an earlier projector left on a pixel this one covers.
  if (!s[kProjectorDepthStencilMark])
    s[kProjectorDepthStencilMark] = PjDepthState(kPjGreater, true, 1, kPjZero, kPjReplace, kPjAlways);
  if (!g_pj.cullBack) g_pj.cullBack = DeferredLights_CreateCullState(3);
  if (!g_pj.cullFront) g_pj.cullFront = DeferredLights_CreateCullState(2);
}

void Projectors_Release() {
  ScenePasses_Record("Projectors_Release");
  // There is no device check here, unlike in Projectors_Init. The counters drawn and shadowMaps
  // run on across a release; only pair goes back to 0.
  for (GpuShader*& s : g_pj.shaders) GpuObject_Drop(s);
  GpuObject_Drop(g_pj.vertices);
  GpuObject_Drop(g_pj.indices);
  GpuObject_Drop(g_pj.layout);
  GpuObject_Drop(g_pj.params);
  for (GpuDepthStencilState*& s : g_pj.depthStates) GpuObject_Drop(s);
  GpuObject_Drop(g_pj.cullBack);
  GpuObject_Drop(g_pj.cullFront);
  g_pj.pair = 0;
}

// ---- the CPU side -------------------------------------------------------------------------

void Projector_BuildMatrix(const Light* l, Mat44* out) {
  // The chain starts in view space, since the shaders rebuild surfaces there; the camera's world
  // matrix takes them to the world. Without a camera, view space is taken as world space.
  Mat44 camera = Mat44_Identity();
  if (Camera_Current()) Camera_GetWorldMatrix(&camera);
  Mat44 toLight = Mat44_Identity();
  // Vectors are rows here, so a translation sits in row 3.
  toLight.m[3][0] = -l->position.x;
  toLight.m[3][1] = -l->position.y;
  toLight.m[3][2] = -l->position.z;
  Mat44 rotation = Mat44_Identity();
  // Copied without a transpose: a row vector times this matrix gives its dot products with the
  // columns, so the orientation's columns serve as the light's axes.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) rotation.m[r][c] = l->orientation.m[r][c];
  const float n = l->nearDistance, f = l->radius;
  // A frustum of no depth maps everything to depth 0 rather than to infinity.
  const float rcpDepth = f > n ? 1.0f / (f - n) : 0.0f;
  Mat44 projection{};
  if (l->flags & kLightBitOrthographic) {
    // Parallel projection: w stays 1 and depth is linear. With orthoHalfSize 4 and aspect 2, x = 8
    // maps to 1 and y = 4 to -1.
    projection.m[0][0] = 1.0f / (l->orthoHalfSize * l->aspect);
    projection.m[1][1] = -1.0f / l->orthoHalfSize;
    projection.m[2][2] = rcpDepth;
    projection.m[3][2] = -n * rcpDepth;
    projection.m[3][3] = 1.0f;
  } else {
    // fieldOfView is the full vertical angle in radians, and neither it nor aspect may be 0. Depth
    // is 0 at the near distance and 1 at the radius: with n = 1 and f = 5, z = 5 gives 1.25 * 5 -
    // 1.25 = 5, and dividing by w = 5 gives 1.
    const float cot = 1.0f / std::tan(l->fieldOfView * 0.5f);
    projection.m[0][0] = cot / l->aspect;
    projection.m[1][1] = -cot;
    projection.m[2][2] = f * rcpDepth;
    projection.m[2][3] = 1.0f;
    projection.m[3][2] = -n * f * rcpDepth;
  }
  // u = 0.5 x' + 0.5 w', v = -0.5 y' + 0.5 w'.
  Mat44 bias = Mat44_Identity();
  // The bias is applied before the divide, so its 0.5 is scaled by w'. Its negative y factor
  // cancels the one in the projection, which makes v grow along the light's own y axis.
  bias.m[0][0] = 0.5f;
  bias.m[1][1] = -0.5f;
  bias.m[3][0] = 0.5f;
  bias.m[3][1] = 0.5f;
  *out = Mat44_Mul(Mat44_Mul(Mat44_Mul(Mat44_Mul(camera, toLight), rotation), projection), bias);
}

uint32_t Projectors_PairFor(int32_t filtering) { return filtering >= 1 && filtering <= 3 ? uint32_t(filtering) : 0u; }

ProjectorShader Projector_ShaderFor(const Light* l, int32_t filtering) {
  // Volumetric wins over the round flag, and the filtering is ignored because there is a single
  // caustics shader.
  if (l->volumetric) return kProjectorCausticsPs;
  const uint32_t pair = Projectors_PairFor(filtering);
  // Relies on the four shaders of a group being consecutive in the enum: filtering 2 on a round
  // projector gives kProjectorUntexturedPs0 + 2. Projectors_PairFor keeps the sum from running
  // into the next group.
  if (l->flags & kLightBitRoundProjector) return ProjectorShader(kProjectorUntexturedPs0 + pair);
  return ProjectorShader(kProjectorTexturedPs0 + pair);
}

bool Projector_CameraInside(const Light* l, const Vec3& c, float margin) {
  // Only this branch uses the margin; a frustum has a fixed allowance of 1.
  if (PjIsBox(l)) return Light_ClipBoxContainsPoint(l, c, margin);
  // Positive values lie outside a plane. A camera at 0.5 beyond one still counts as inside, so the
  // far faces are drawn; the near faces could be cut away by the camera's near plane at that
  // range.
  for (int p = 0; p < 6; ++p)
    if (Vec3_Dot(l->frustumPlaneNormals[p], c) + l->frustumPlaneDistances[p] > 1.0f) return false;
  return true;
}

void Projector_VolumeCorners(const Light* l, Vec3 out[8]) {
  // Both sources have to list the corners in the order kProjectorBoxIndices expects, near face
  // first.
  if (PjIsBox(l)) {
    Light_GetClipBoxCorners(l, out);
    return;
  }
  for (int i = 0; i < 8; ++i) out[i] = l->frustumCorners[i];
}

void Projector_FillParams(const LightDrawEntry& e, bool shadowBound, float width, float height, float now,
                          ProjectorParams* p) {
  // The elements not set below, such as projectionDirection[3] and causticOffsets2[1], stay 0, and
  // so does cameraTanHalfFov when there is no camera.
  std::memset(p, 0, sizeof *p);
  const Light& l = *e.light;
  if (const Camera* c = Camera_Current()) {
    p->cameraTanHalfFov[0] = c->tanHalfFovX;
    p->cameraTanHalfFov[1] = c->tanHalfFovY;
  }
  // Turns a pixel into a -1 to 1 coordinate: at width 1920, pixel 960 gives 960 * 2 / 1920 - 1 =
  // 0. An empty screen gives 0 and no division by zero.
  p->twoOverScreenDims[0] = width > 0.0f ? 2.0f / width : 0.0f;
  p->twoOverScreenDims[1] = height > 0.0f ? 2.0f / height : 0.0f;
  Mat44 m;
  Projector_BuildMatrix(&l, &m);
  std::memcpy(p->projectorMatrix, m.m, sizeof p->projectorMatrix);
  const Vec3 axis = Light_Forward(l);
  p->projectionDirection[0] = axis.x;
  p->projectionDirection[1] = axis.y;
  p->projectionDirection[2] = axis.z;
  p->detailOffsetScale[0] = l.offsetU;
  p->detailOffsetScale[1] = -l.offsetV;
  p->detailOffsetScale[2] = l.textureTilingU;
  p->detailOffsetScale[3] = l.textureTilingV;
  // The offsets grow with the game time and are not wrapped here; the lookups wrap them. A rate of
  // 0.05 at time 30 gives 1.5, which reads like 0.5.
  p->causticOffsets[0] = now * l.noiseRateU;
  p->causticOffsets[1] = now * l.noiseRateV;
  p->causticOffsets[2] = l.noiseScale;
  p->causticOffsets[3] = now;
  // Floor and gain of the caustics: with alphas from 0 to 1 the factor runs from 0.1 to 1.1, so
  // the light does not go fully dark between the ripples.
  p->causticOffsets2[0] = 0.1f;
  p->causticOffsets2[2] = 1.0f;
  p->projectorPos[0] = l.position.x;
  p->projectorPos[1] = l.position.y;
  p->projectorPos[2] = l.position.z;
  // Index -1 stands for no texture.
  p->useTexture = l.projectorTexture != -1 ? 1u : 0u;
  for (int i = 0; i < 3; ++i) p->lightColour[i] = l.colour[i] * l.projectorIntensity;
  p->distanceFade = 2.0f * e.distanceFade;
  p->lightFalloffScale = l.falloffScale;
  p->lightFalloffPower = l.falloffExponent;
  p->angularFalloffOfs = l.spotCosOuter;
  p->angularFalloffScale = l.spotScale;
  p->minRange = l.nearDistance;
  // An empty range gives 0, as it does for the depth scale in Projector_BuildMatrix.
  p->rcpRange = l.radius > l.nearDistance ? 1.0f / (l.radius - l.nearDistance) : 0.0f;
  // Without a map the strength is 0, for which the shadow functions below return 1, fully lit.
  p->shadowStrength = shadowBound ? PjSaturate(e.shadowFactor) : 0.0f;
  p->useDetailTexture = l.projectorTexture2 != -1 ? 1u : 0u;
}

bool Projector_ProjectPixel(const ProjectorParams& p, float px, float py, float d, float out[3]) {
  // ndcY rises with py, so py = 0 is the edge at negative view y.
  const float ndcX = px * p.twoOverScreenDims[0] - 1.0f, ndcY = py * p.twoOverScreenDims[1] - 1.0f;
  // The ray through the pixel, stretched to the view depth: ndcX = 0.5 with a half-angle tangent
  // of 1 and d = 10 puts the point at x = 5.
  const float v[4] = {ndcX * p.cameraTanHalfFov[0] * d, ndcY * p.cameraTanHalfFov[1] * d, d, 1.0f};
  float r[4];
  for (int c = 0; c < 4; ++c) {
    r[c] = 0.0f;
    for (int k = 0; k < 4; ++k) r[c] += v[k] * p.projectorMatrix[k * 4 + c];
  }
  // A negative z' lies nearer than the near distance. This exit leaves out untouched, while a miss
  // in u or v below still fills it. Points beyond the radius are not rejected here.
  if (r[2] < 0.0f || r[3] == 0.0f) return false;
  out[0] = r[0] / r[3];
  out[1] = r[1] / r[3];
  out[2] = r[2] / r[3];
  return out[0] >= 0.0f && out[0] <= 1.0f && out[1] >= 0.0f && out[1] <= 1.0f;
}

float Projector_ShadowAlphaBasic(float u, float v, float size, float strength,
                                 float (*compare)(float u, float v, void* context), void* context) {
  // Written as a negation so that a NaN strength also counts as no shadow.
  if (!(strength > 0.0f)) return 1.0f;
  float sum = 0.0f;
  // compare returns the blocked share of a sample, since the sum darkens the result: with 3 of 12
  // blocked and strength 0.8 the alpha is 1 - 3 * 0.8 / 12 = 0.8.
  for (const auto& t : kPjShadowTaps) sum += compare(u + t[0] * size, v + t[1] * size, context);
  return 1.0f - sum * strength / 12.0f;
}

float Projector_CausticsFactor(const ProjectorParams& p, float u, float v,
                               float (*alpha)(float u, float v, void* context), void* context) {
  const float scale = p.causticOffsets[2];
  // A scale of 0.25 gives 4 tiles; a scale near 0 falls back to one tile, which avoids a huge or
  // infinite count.
  const float tiles = scale > 1e-4f ? 1.0f / scale : 1.0f;
  // Flooring makes negative coordinates wrap too: -0.25 becomes 0.75. The second layer needs this
  // because it subtracts the offsets.
  const auto wrap = [](float f) { return f - std::floor(f); };
  const float a = alpha(wrap(u * tiles + p.causticOffsets[0]), wrap(v * tiles + p.causticOffsets[1]), context);
  const float b = alpha(wrap(v * tiles - p.causticOffsets[1]), wrap((1.0f - u) * tiles - p.causticOffsets[0]), context);
  // Two alphas of 0.5 with the floor 0.1 and gain 1 give 0.1 + 0.25 = 0.35.
  return p.causticOffsets2[0] + p.causticOffsets2[2] * a * b;
}

float Projector_ShadowAlphaFiltered(ProjectorMapTexel texel, void* context, uint32_t size, float u, float v, float z,
                                    uint32_t quality, float strength, float sunWidth) {
  if (!(strength > 0.0f)) return 1.0f;
  // The whole map is the face: no clamp width.
  const float lit = CubeShadow_FilteredLitWith(texel, context, size, u, v, z, quality, 0.0f, sunWidth);
  // Half lit at strength 0.75 gives 1 - 0.75 * 0.5 = 0.625.
  return 1.0f - strength * (1.0f - lit);
}

// ---- the frame -----------------------------------------------------------------------------

void Projectors_BindGeometry() {
  if (!PjReady()) return;
  // Everything a shadow render replaces for drawing the box is set here, so Projector_Draw can
  // call this again after one.
  Render_SetTopology(kGpuTriangleList);
  PjCtx()->SetInputLayout(g_pj.layout ? g_pj.layout->layout : nullptr);
  PjCtx()->SetIndexBuffer(g_pj.indices ? g_pj.indices->buffer : nullptr, kPjIndexFormat16, 0);
  // The stride of 12 bytes matches the single three-float element of the layout.
  Render_BindVertexBuffer(g_pj.vertices, 12, 0, 0);
  DeferredLights_SetRasterizer(g_pj.cullFront);
  DeferredLights_SetShader(gpu::kStageVertex, g_pj.shaders[kProjectorVs]);
}

void Projectors_Begin() {
  ScenePasses_Record("Projectors_Begin");
  if (!PjReady()) return;
  if (RenderFrame_Get()->blendIndex != kPjAdditiveBlend) Render_SetBlendState(kPjAdditiveBlend);
  Projectors_BindGeometry();
  Render_BindConstantBuffer(kGpuStagePixel, kProjectorParamsSlot, g_pj.params);
  RenderTargets* t = RenderTargets_Get();
  Render_BindShaderResource(kGpuStagePixel, kPjNormalSlot, t->normal);
  Render_BindShaderResource(kGpuStagePixel, kPjAlbedoSlot, t->albedo);
  Render_BindShaderResource(kGpuStagePixel, 0, Materials_Get()->materialsTexture);
  // Read once here, so the projectors of one frame share a filtering even if the option changes
  // meanwhile.
  g_pj.pair = Projectors_PairFor(GraphicsOptions_Get()->shadowFiltering);
}

void Projector_Draw(LightDrawEntry* e) {
  ScenePasses_Record("Projector_Draw");
  if (!PjReady() || !e || !e->light) return;
  Light* l = e->light;
  // The shadow first: it renders into its own map and comes back to the scene.
  const uint32_t lod = LightDrawItem_SelectShadowLod(e);
  Shadows_BindReadConstants(lod);
  GpuTexture* shadow = nullptr;
  // Without casters no map is rendered and shadow stays null, which also sets the strength to 0 in
  // Projector_FillParams.
  if (PjCastsShadows(l) && LightDrawItem_RenderProjectorShadow(e, lod)) {
    // Clamped as in LightDrawItem_RenderProjectorShadow, so the map read is the one just drawn.
    const GpuDepthTarget* map = ShadowMaps_Get()->projector[lod < kShadowLodCount ? lod : kShadowLodCount - 1];
    shadow = map ? map->texture : nullptr;
    ++g_pj.shadowMaps;
    Projectors_BindGeometry();  // the shadow render changed the pipeline
  }

  Vec3 corners[8];
  Projector_VolumeCorners(l, corners);
  if (g_pj.vertices && g_pj.vertices->buffer) {
    // Discarding gives the buffer fresh memory, so projectors already queued in this frame keep
    // their own corners.
    const GpuMapped m = GpuBuffer_Map(g_pj.vertices, kGpuMapDiscard);
    if (m.data) {
      float* v = static_cast<float*>(m.data);
      for (int i = 0; i < 8; ++i) {
        v[i * 3 + 0] = corners[i].x;
        v[i * 3 + 1] = corners[i].y;
        v[i * 3 + 2] = corners[i].z;
      }
      GpuBuffer_Unmap(g_pj.vertices);
    }
  }

  GpuTexture* caustics = Texture_GetByIndex(l->noiseTexture);
  // The caustics shader, chosen for volumetric lights, reads this slot, so it gets a blank texture
  // in place of none.
  if (!caustics && l->volumetric) caustics = Texture_Blank();
  Render_BindShaderResource(kGpuStagePixel, kPjTextureSlot, Texture_GetByIndex(l->projectorTexture));
  Render_BindShaderResource(kGpuStagePixel, kPjDetailSlot, Texture_GetByIndex(l->projectorTexture2));
  Render_BindShaderResource(kGpuStagePixel, kPjShadowSlot, shadow);
  Render_BindShaderResource(kGpuStagePixel, kPjCausticsSlot, caustics);

  const Camera* camera = Camera_Current();
  const Vec3 eye = camera ? camera->position : Vec3{0, 0, 0};
  // The margin only matters to box volumes; it is cached by the near distance.
  const float margin = PjIsBox(l) ? DeferredLights_NearCornerDistance() : 0.0f;
  const bool inside = Projector_CameraInside(l, eye, margin);

  ProjectorParams params;
  const RenderDevice* dev = RenderDevice_Get();
  Projector_FillParams(*e, shadow != nullptr, float(dev->renderWidth), float(dev->renderHeight), GameClock_Time(),
                       &params);
  GpuConstantBuffer_Update(g_pj.params, sizeof params, &params);

  if (DeferredLighting_Vars()->useStencilBuffer) {
    // Mark the pixels whose surface lies inside the volume, then light them.
    PjSetDepth(kProjectorDepthStencilMark, 1);
    DeferredLights_SetRasterizer(g_pj.cullFront);
    // No pixel shader: this pass writes stencil marks and no colour.
    DeferredLights_SetShader(gpu::kStagePixel, nullptr);
    PjCtx()->DrawIndexed(kProjectorIndexCount, 0, 0);
    // The marks already settle the far side of the volume; this draw adds the test on the near
    // side when the camera is outside.
    DeferredLights_SetRasterizer(inside ? g_pj.cullFront : g_pj.cullBack);
    PjSetDepth(inside ? kProjectorDepthStencilInside : kProjectorDepthStencilOutside, 1);
  } else {
    // One draw has one depth test, so from outside, surfaces behind the volume pass as well; the
    // shader's own projection test has to drop those.
    PjSetDepth(inside ? kProjectorDepthInside : kProjectorDepthOutside, 0);
    DeferredLights_SetRasterizer(inside ? g_pj.cullFront : g_pj.cullBack);
  }
  // pair is already 0 to 3, and Projectors_PairFor maps those values to themselves.
  DeferredLights_SetShader(gpu::kStagePixel, g_pj.shaders[Projector_ShaderFor(l, int32_t(g_pj.pair))]);
  PjCtx()->DrawIndexed(kProjectorIndexCount, 0, 0);
  ++g_pj.drawn;
  // The next projector may render into the same shadow map, which must not still be bound for
  // reading then. Slot 4 is left bound.
  for (uint32_t slot = kPjTextureSlot; slot <= kPjShadowSlot; ++slot)
    Render_BindShaderResource(kGpuStagePixel, slot, nullptr);
}
