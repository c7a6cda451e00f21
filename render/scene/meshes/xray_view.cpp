/*
 * Draws a model with a see-through window cut into it, as a fixed sequence of stencil, depth and
 * blend passes. The GPU objects sit in one shared set, g_xray, which XRay_Init must fill before
 * the translucent pass can draw. Slot and attachment draws both come down to XRay_DrawContextLod,
 * whose walker calls back into the submesh functions for visibility, shaders and materials. An
 * XRayDrawState on the stack carries the material cache and the bound pair between those calls,
 * and is reset after an ended walk before it is used again.
 */
#include "render/scene/meshes/xray_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "app/console.h"
#include "game/cameras/view/camera.h"
#include "game/flow/render_extras.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/scene/scene_switches.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_world_steps.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/material_draw.h"
#include "render/core/materials/materials.h"
#include "render/scene/meshes/mesh_attachments.h"
#include "render/scene/meshes/mesh_binding.h"
#include "render/scene/meshes/mesh_shaders.h"
#include "render/scene/meshes/skin_mesh.h"
#include "resources/materials/material_table.h"

using mesh_binding::Context;
using mesh_binding::SetBlend;
using mesh_binding::SetRasterizer;
using mesh_binding::SetShader;

namespace {

// The drawn mesh is this much wider than the object's radius, and the pixel shader gets the same
// factor in fadeParams, so both uses must stay on this one constant.
constexpr float kCapsuleScale = 1.45f;

XRayObjects g_xray;

// The reference is the same bit as the states' read and write masks, so a replace sets that bit
// and an equal test passes just where it is set. Other stencil bits are neither read nor changed.
void SetDepthState(GpuDepthStencilState* s) { mesh_binding::SetDepthState(s, kXRayStencilReference); }

// Stencil read and write masks 8; back faces keep on everything and always pass.
GpuDepthStencilState* CreateDepthState(uint32_t depthFunction, uint32_t depthWrite, uint32_t stencilFunction,
                                       uint32_t passOp) {
  GpuDepthStencilDesc d;
  d.depthTest = 1;
  d.depthWrite = depthWrite;
  d.depthComparison = depthFunction;
  d.stencilEnable = 1;
  d.stencilReadMask = d.stencilWriteMask = 8;
  // The stencil and depth failure operations are fixed to keep, so a pixel hidden by the depth
  // test never gets the mark; passOp applies when both tests pass.
  d.front = GpuStencilFaceDesc{1, 1, passOp, stencilFunction};
  d.back = GpuStencilFaceDesc{1, 1, 1, 8};
  return GpuDepthStencilState_Create(d);
}
enum : uint32_t { kCmpLess = 2, kCmpEqual = 3, kCmpLessEqual = 4, kCmpGreater = 5, kCmpAlways = 8 };
enum : uint32_t { kOpKeep = 1, kOpReplace = 3 };

// The depth bias clamp of 0 leaves the bias unlimited. The mark state passes a negative slope,
// which lowers the depth of steep faces before the test.
GpuRasterizerState* CreateXRayRasterizer(bool counterClockwise, int32_t bias, float slope) {
  GpuRasterizerDesc d;
  GpuRasterizerDesc_Init(&d);
  d.solid = 1;
  d.cullMode = 3;
  d.frontCounterClockwise = counterClockwise ? 1 : 0;
  d.depthBias = bias;
  d.depthBiasClamp = 0.0f;
  d.slopeScaledDepthBias = slope;
  d.depthClip = 1;
  return GpuRasterizerState_Create(d);
}

// The mark state's bias: the stored setting's bits read as a float (the
// float -0.00001) before the usual float-to-integer conversion, which gives
// 0; the bits read as an integer would give an absurd -1222130304.
int32_t MarkDepthBias() {
  float f;
  const uint32_t bits = kXRayMarkDepthBiasBits;
  // Copying the bytes reinterprets the bits without breaking the aliasing rules. As the result is
  // 0, the mark state's whole offset comes from its slope term.
  std::memcpy(&f, &bits, 4);
  return int32_t(f);
}

float Saturate(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

void Set4(float out[4], float a, float b, float c, float d) {
  out[0] = a;
  out[1] = b;
  out[2] = c;
  out[3] = d;
}

// The walk's per-submesh operations of the X-ray shading.
class XRayWalker final : public SkinContextWalker {
 public:
  explicit XRayWalker(XRayDrawState* state) : state_(state) {}
  bool IsDrawable(ModelInstance* model, const SkinSubmesh& s) override {
    return XRay_IsSubmeshDrawable(state_, model, s);
  }
  void Begin() override { XRay_BeginDraw(state_); }
  void Bind(ModelInstance* model, const SkinSubmesh& s) override { XRay_BindSubmesh(state_, model, s); }

 private:
  XRayDrawState* state_;
};

// Attachment visits: every model hung on a model, drawn with its slots and
// its own attachments. The X-ray visit draws with the X-ray shading, the
// plain one through the context draw.
enum class AttachmentFilter { kAll, kSkipXRay, kOnlyXRay };

// Declared ahead because the visit and its callback call each other, one level deeper each time.
void XRay_AttachmentVisit(XRayDrawState* state, ModelInstance* model, AttachmentFilter filter, int32_t depth);

void DrawXRayAttachment(void* state, ModelInstance* model, int32_t depth) {
  XRayDrawState* s = static_cast<XRayDrawState*>(state);
  XRay_DrawSlots(s, model, MeshAttachment_Slots(model));
  // The filter applies to the top level alone: whatever hangs on an accepted attachment is drawn
  // with it, and whatever hangs on a rejected one is left out with it, since this callback never
  // runs for that node.
  XRay_AttachmentVisit(s, model, AttachmentFilter::kAll, depth + 1);
}

void XRay_AttachmentVisit(XRayDrawState* state, ModelInstance* model, AttachmentFilter filter, int32_t depth) {
  // The depth limit ends the mutual recursion, so a long or circular chain of attachments cannot
  // run on without end.
  if (!model || depth > kMeshAttachMaxDepth) return;
  // Read once for the whole level, because it decides whether nodes are recognised by type or by
  // id.
  const bool cutscene = CameraService_Get()->Cutscene_Playing();
  MeshAttachmentVisitor visitor(&DrawXRayAttachment, state, depth);
  for (AttachNode* n = model->nodes; n; n = n->nextSibling) {
    const bool xray = XRay_IsXRayAttachment(model, n, cutscene);
    if ((filter == AttachmentFilter::kSkipXRay && xray) || (filter == AttachmentFilter::kOnlyXRay && !xray)) continue;
    n->VisitForRender(&visitor, 0, 0);
  }
}

void XRay_PlainAttachmentVisit(SkinContextDrawState* state, ModelInstance* model, int32_t depth);

// Draws the attachment, then its own attachments, then its wounds. The void pointer must be the
// SkinContextDrawState given to the visitor.
void DrawPlainAttachment(void* state, ModelInstance* model, int32_t depth) {
  SkinContextDrawState* s = static_cast<SkinContextDrawState*>(state);
  SkinRenderer_DrawModelThroughContext(s, model, MeshAttachment_Slots(model));
  XRay_PlainAttachmentVisit(s, model, depth + 1);
  // The attachment's wounds, after it and with its bones.
  if (model && model->decalOldest) {
    // The context draw is ended before the decal step binds its own state, so the two sets of
    // bindings do not mix.
    SkinRenderer_EndContextDraw(s);
    RenderEffectsWorldSteps_Get()->ModelDecals_BindDrawState();
    if (RenderSwitches[kSwitchModelDecals] && model->skeletons[0])
      RenderEffectsWorldSteps_Get()->ModelDecals_DrawModel(model);
  }
}

void XRay_PlainAttachmentVisit(SkinContextDrawState* state, ModelInstance* model, int32_t depth) {
  if (!model || depth > kMeshAttachMaxDepth) return;
  MeshAttachmentVisitor visitor(&DrawPlainAttachment, state, depth);
  for (AttachNode* n = model->nodes; n; n = n->nextSibling) n->VisitForRender(&visitor, 0, 0);
}

// The ordinary look of the model in the opaque pass. It also lays down the depth that the mark
// pass of the translucent pass is later tested against.
void DrawOpaque(ModelInstance* model) {
  SkinContextDrawState state;
  SkinMaterialCache_Reset(SkinRenderer_GetMaterialCache());
  Render_BindShaderResource(kGpuStagePixel, 0, Materials_Get()->materialsTexture);
  // At most slots 0 and 1 are outer meshes; the inner slot is held back here, as it would
  // otherwise be drawn solid. With slots 0 and 2 filled the count is 2, so slot 0 is drawn and
  // slot 1 is empty.
  SkinRenderer_DrawModelThroughContext(&state, model, std::min(XRay_FilledSlots(model), 2u));
  XRay_PlainAttachmentVisit(&state, model, 0);
  SkinRenderer_EndContextDraw(&state);
}

// The numbered steps depend on their order: the mark selects the pixels, the window replaces their
// depth, and the inner meshes are then tested against that new depth.
void DrawTranslucent(XRayObject* object, ModelInstance* model, const Camera& camera) {
  const Vec3 a = object->capsuleEnd, b = object->capsuleStart;
  Vec3 axis = Vec3_Sub(a, b);
  const float length = Vec3_Length(axis);
  // With both ends at one point the axis stays the zero vector; XRay_SphereWorld checks the length
  // and does not use the axis then.
  if (length != 0.0f) axis = Vec3_Scale(axis, 1.0f / length);
  SkinRenderer_RestoreDefaults();
  // The end comes first and the start second, and the halo's ends below keep the same order.
  const Vec3 ends[2] = {a, b};
  Vec3 view[2];
  float radii[2], nearDepths[2];
  // When an end is too close to the camera the X-ray is dropped for this pass, before a mark has
  // been written.
  if (!XRay_ProjectCapsule(camera, ends, view, radii, nearDepths, object->radius)) return;
  if (SkinRenderer_FrameState()->trace)
    Console_PrintfNarrow("SkinRenderer: X-ray window over model %08x, radius %.3f",
                         model->skeletons[0] ? model->skeletons[0]->nameHash : 0u, object->radius);
  // Splits the slots: 0 to n - 1 are outer and n to 2 are inner. Three filled slots give n = 2 and
  // one inner slot, slot 2; one filled slot gives n = 1, and the two inner slots are empty.
  const uint32_t n = std::min(XRay_FilledSlots(model), 2u);
  // 4. Mark: the outer meshes set stencil bit 8.
  XRayDrawState state;
  XRayDrawState_Reset(&state);
  // Colour writes are off and the mark state does not write depth, so this pass changes nothing
  // but the stencil.
  SetBlend(g_xray.noColour);
  SetDepthState(g_xray.mark);
  // The outer meshes are already in the depth buffer from the opaque pass. The negative slope bias
  // keeps the less-or-equal test from failing through small depth differences on the same surface.
  SetRasterizer(g_xray.markRaster);
  XRay_DrawSlots(&state, model, n);
  // The X-ray pieces are left out because a mark shows where the outer surface may be opened; they
  // are drawn in step 9.
  XRay_AttachmentVisit(&state, model, AttachmentFilter::kSkipXRay, 0);
  // 5.
  if (RenderFrame_Get()->blendIndex != 1) Render_SetBlendState(1);
  XRay_EndDraw(&state);
  // 6. The darkened window.
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  // The window state passes at any depth and writes its own, which takes the place of the outer
  // meshes' depth on marked pixels. Without this the inner meshes would fail the depth test
  // against the skin in front of them.
  XRay_DrawSphere(object, true, radii, view, axis, length, 0.4f, 3.0f, black);
  // 7. The inner slots: depth first, then their colour.
  SetDepthState(g_xray.inside);
  // The sphere pass has bound other shaders and constants, so the record of bound materials must
  // be forgotten before meshes are drawn again.
  XRayDrawState_Reset(&state);
  SkinDrawContext context;
  SkinDrawContext_Init(&context, model);
  SetRasterizer(g_xray.insideRaster);
  SetBlend(g_xray.noColour);
  // This pass fills depth without colour, so that in the next one just the nearest surface passes
  // the less-or-equal test. Blending in a single pass would let hidden layers of the same mesh
  // show through one another.
  XRay_DrawContextSlots(&state, &context, n, 3 - n);
  SetBlend(g_xray.alpha);
  XRay_DrawContextSlots(&state, &context, n, 3 - n);
  XRay_EndDraw(&state);
  // 8. The halo, placed and scaled as the window.
  if (object->haloEnabled) {
    const Vec3 haloEnds[2] = {object->haloEnd, object->haloStart};
    Vec3 haloView[2];
    float haloRadii[2], haloNear[2];
    // The halo's ends get their own projection, as they can differ from the window's. If one is
    // too near, the function ends here and steps 9 to 11 are not drawn.
    if (!XRay_ProjectCapsule(camera, haloEnds, haloView, haloRadii, haloNear, object->haloRadius)) return;
    const float halo[4] = {0.0f, 0.0f, 0.0f, 9.0f};
    // The mesh keeps the window's axis, length, start and radius; the halo's own points and radius
    // reach the pixel constants alone. Its depth state passes where the mesh lies behind the
    // stored depth.
    XRay_DrawSphere(object, false, haloRadii, haloView, axis, length, 0.7f, 3.1f, halo);
  }
  // 9. The X-ray pieces hung on the model show whole.
  XRayDrawState_Reset(&state);
  // Set after the reset, which clears it. The reset also empties the record of bound materials, so
  // the first submesh uploads constants that carry the new value.
  state.ignoreFade = 1;
  SetBlend(g_xray.alpha);
  // This state still tests the stencil, so the pieces appear on marked pixels only, though without
  // the fade.
  SetDepthState(g_xray.inside);
  SetRasterizer(g_xray.insideRaster);
  XRay_AttachmentVisit(&state, model, AttachmentFilter::kOnlyXRay, 0);
  // 10.
  SetRasterizer(g_xray.plain);
  // The extra model inherits ignoreFade, the blend and the depth state from step 9; just the
  // rasterizer changes, to the one with the opposite front-face winding. It is skipped when its
  // slot 0 is empty.
  if (ModelInstance* extra = object->extraModel; extra && extra->skeletons[0])
    XRay_DrawSlots(&state, extra, MeshAttachment_Slots(extra));
  // 11.
  XRay_EndDraw(&state);
}

}  // namespace

XRayObjects* XRay_Objects() { return &g_xray; }

// Forgets materials and bindings as well as the flags, so a caller that wants ignoreFade must set
// it afterwards.
void XRayDrawState_Reset(XRayDrawState* state) {
  state->walk = SkinContextDrawState();
  SkinMaterialCache_Reset(&state->cache);
  state->ignoreFade = 0;
  state->shaderChoice = 0;
}

// ---- set-up ------------------------------------------------------------------------

void XRay_BuildSphereVertices(float out[kXRaySphereVertexCount * 4]) {
  constexpr float kPi = 3.14159265358979f;
  float* v = out;
  Set4(v, 0.0f, 0.0f, -1.0f, 0.0f);
  v += 4;
  for (uint32_t i = 0; i < 32; ++i) {
    const float a = float(i) * 2.0f * kPi / 32.0f;
    for (uint32_t j = 1; j <= 8; ++j, v += 4) {
      // Runs from pi/16 to pi/2, so the eighth vertex lies on the equator and belongs to the first
      // half.
      const float b = float(j) * kPi / 16.0f;
      Set4(v, std::sin(b) * std::sin(a), std::sin(b) * std::cos(a), -std::cos(b), 0.0f);
    }
    for (uint32_t j = 1; j <= 8; ++j, v += 4) {
      // Continues from 7 pi/16 down to 0. The equator is not repeated, and the eighth vertex of
      // each segment lands on the +z pole.
      const float b = kPi / 2.0f - float(j) * kPi / 16.0f;
      Set4(v, std::sin(b) * std::sin(a), std::sin(b) * std::cos(a), std::cos(b), 1.0f);
    }
  }
  Set4(v, 0.0f, 0.0f, 1.0f, 1.0f);
}

// Relies on the vertex order of XRay_BuildSphereVertices: segment i holds vertices 16i + 1 to 16i
// + 16. Each segment gives 1 + 30 + 1 triangles, so 32 * 32 * 3 = 3072 indices.
void XRay_BuildSphereIndices(uint16_t out[kXRaySphereIndexCount]) {
  uint32_t w = 0;
  auto tri = [&](uint32_t x, uint32_t y, uint32_t z) {
    out[w++] = uint16_t(x);
    out[w++] = uint16_t(y);
    out[w++] = uint16_t(z);
  };
  for (uint32_t i = 0; i < 32; ++i) {
    // The modulo joins the last segment to the first: for i = 31, a is 496 and n is 0.
    const uint32_t a = 16 * i, n = 16 * ((i + 1) % 32);
    tri(0, a + 1, n + 1);
    for (uint32_t j = 0; j <= 14; ++j) {
      // Two triangles close the quad between neighbouring segments, in the same winding. For i = 0
      // and j = 0 they are (17, 1, 2) and (2, 18, 17).
      tri(n + j + 1, a + j + 1, a + j + 2);
      tri(a + j + 2, n + j + 2, n + j + 1);
    }
    // All three vertices lie on the +z pole, so this triangle has no area; it keeps the index
    // count at its fixed size.
    tri(n + 16, a + 16, 513);
  }
}

// Makes what the mesh shading needs, apart from the capsule's own objects.
void XRay_InitPrimitive() {
  g_xray.xrayPs = MeshShader_Create(kMeshShaderXRayPs);
  g_xray.primitiveConstants = GpuConstantBuffer_Create(sizeof(XRayPrimitiveConstants));
  if (g_xray.primitiveConstants) g_xray.primitiveConstants->SetName("XRayPrimitiveConstants");
}

void XRay_Init() {
  // A non-null sphereVs stands for the whole set being built, so a second call does nothing.
  if (!RenderDevice_Get()->ready || g_xray.sphereVs) return;
  RenderMutex_Lock();
  XRayObjects& o = g_xray;
  o.sphereVs = MeshShader_Create(kMeshShaderXRaySphereVs);
  o.spherePs = MeshShader_Create(kMeshShaderXRaySpherePs);
  // One attribute of four floats, which matches the 16-byte stride used when the vertex buffer is
  // bound.
  static const GpuInputElement kPosition[] = {{"Position", 0, kGpuFormatRGBA32Float, 0, 0xFFFFFFFFu, 0, 0}};
  o.sphereLayout = GpuInputLayout_Create(GpuInputElementList{kPosition, 1}, o.sphereVs, 0);
  XRay_InitPrimitive();
  o.sphereVsConstants = GpuConstantBuffer_Create(sizeof(XRaySphereConstantsVS));
  if (o.sphereVsConstants) o.sphereVsConstants->SetName("XRaySphereConstantsVS");
  o.spherePsConstants = GpuConstantBuffer_Create(sizeof(XRaySphereConstantsPS));
  if (o.spherePsConstants) o.spherePsConstants->SetName("XRaySphereConstantsPS");
  float vertices[kXRaySphereVertexCount * 4];
  uint16_t indices[kXRaySphereIndexCount];
  XRay_BuildSphereVertices(vertices);
  XRay_BuildSphereIndices(indices);
  o.sphereVertices = GpuBuffer_CreateVertex(sizeof vertices, vertices, kGpuUsageImmutable, kGpuCpuNone);
  if (o.sphereVertices) o.sphereVertices->SetName("XRay Sphere");
  o.sphereIndices = GpuBuffer_CreateIndex(sizeof indices, indices, kGpuUsageImmutable, kGpuCpuNone);
  // The four states differ in when they pass and what they write: mark alone sets the stencil bit
  // and leaves depth untouched, while the other three need the bit and write depth.
  o.halo = CreateDepthState(kCmpGreater, 1, kCmpEqual, kOpKeep);
  o.window = CreateDepthState(kCmpAlways, 1, kCmpEqual, kOpKeep);
  o.mark = CreateDepthState(kCmpLessEqual, 0, kCmpAlways, kOpReplace);
  o.inside = CreateDepthState(kCmpLessEqual, 1, kCmpEqual, kOpKeep);
  o.plain = CreateXRayRasterizer(false, 0, 0.0f);
  o.sphere = CreateXRayRasterizer(false, 0, 0.0f);
  // The mark and inside states treat counter-clockwise faces as front, unlike the plain and sphere
  // states. Winding matters twice here, for culling and because the stencil rules apply to front
  // faces.
  o.markRaster = CreateXRayRasterizer(true, MarkDepthBias(), -0.15f);
  o.insideRaster = CreateXRayRasterizer(true, 0, 0.0f);
  o.noColour = mesh_binding::CreateNoColourBlend();
  o.alpha = mesh_binding::CreateAlphaBlend(3);
  RenderMutex_Unlock();
}

// Drops the objects of both XRay_Init and XRay_InitPrimitive. A field added to XRayObjects needs
// its own line here.
void XRay_Release() {
  XRayObjects& o = g_xray;
  GpuObject_Drop(o.sphereVs);
  GpuObject_Drop(o.spherePs);
  GpuObject_Drop(o.sphereLayout);
  GpuObject_Drop(o.xrayPs);
  GpuObject_Drop(o.primitiveConstants);
  GpuObject_Drop(o.sphereVsConstants);
  GpuObject_Drop(o.spherePsConstants);
  GpuObject_Drop(o.sphereVertices);
  GpuObject_Drop(o.sphereIndices);
  GpuObject_Drop(o.halo);
  GpuObject_Drop(o.window);
  GpuObject_Drop(o.mark);
  GpuObject_Drop(o.inside);
  GpuObject_Drop(o.plain);
  GpuObject_Drop(o.sphere);
  GpuObject_Drop(o.markRaster);
  GpuObject_Drop(o.insideRaster);
  GpuObject_Drop(o.noColour);
  GpuObject_Drop(o.alpha);
}

// ---- constants and geometry ------------------------------------------------------------

Vec3 XRay_ViewPoint(const Camera& camera, const Vec3& point) {
  return Vec3_MulMatrix3(Vec3_Sub(point, camera.position), camera.orientation);
}

// Treats each end as a sphere seen from the camera and measures the circle where the lines of
// sight touch it, which is nearer and smaller than the sphere's middle.
bool XRay_ProjectCapsule(const Camera& camera, const Vec3 ends[2], Vec3 viewPoints[2], float screenRadii[2],
                         float nearDepths[2], float radius) {
  const float k = camera.cotHalfFovX;
  for (int i = 0; i < 2; ++i) {
    const Vec3 v = XRay_ViewPoint(camera, ends[i]);
    viewPoints[i] = v;
    // Keeps the whole sphere beyond the near plane, which also keeps the divisors below positive.
    // On false the outputs may be partly written and must not be used.
    if (camera.nearClip + radius > v.z) return false;
    // For radius 1 at depth 2, q is 0.5: the touching circle lies at depth 1.5 with radius
    // sqrt(0.75) = 0.866, so the screen radius is 0.577 k.
    const float q = radius * radius / v.z;
    nearDepths[i] = v.z - q;
    screenRadii[i] = k * std::sqrt(std::max(radius * radius - q * q, 0.0f)) / (v.z - q);
  }
  return true;
}

void XRayPrimitiveConstants_Fill(XRayPrimitiveConstants* out, const Vec3& f, const MaterialRecord* first,
                                 uint8_t ignoreFade, uint8_t damageMaps) {
  std::memset(out, 0, sizeof *out);
  float* sh[3] = {out->redSH, out->greenSH, out->blueSH};
  for (float* s : sh) Set4(s, -0.45f * f.x, -0.45f * f.y, -0.45f * f.z, -0.05f);
  Vec3 sum{0, 0, 0};
  for (float* s : sh) sum = Vec3_Add(sum, Vec3{s[0], s[1], s[2]});
  Vec3 l = sum;
  // Keeps the normalisation away from a near-zero vector when the forward axis has no length.
  if (Vec3_Length(sum) <= 1e-3f) l.y = -1.0f;
  const float len = Vec3_Length(l);
  if (len > 0.0f) l = Vec3_Scale(l, 1.0f / len);
  float c[3];
  for (int i = 0; i < 3; ++i) c[i] = std::max(0.0f, sh[i][0] * l.x + sh[i][1] * l.y + sh[i][2] * l.z + sh[i][3]);
  Set4(out->lightColour, c[0], c[1], c[2], (c[0] + c[1] + c[2]) / 3.0f);
  Set4(out->lightDirection, l.x, l.y, l.z, 0.0f);
  // Without a first material the modifier stays at the zeros from the memset.
  if (first) std::memcpy(out->albedoModifier, first->albedoModifier, 16);
  out->ignoreFade = ignoreFade;
  out->damageMaps = damageMaps;
}

void XRaySphereConstantsPS_Fill(XRaySphereConstantsPS* out, const Camera& camera, const Vec3 viewPoints[2],
                                const float screenRadii[2], float p, float e, const float colour[4], float w,
                                float h) {
  std::memset(out, 0, sizeof *out);
  const float k = camera.cotHalfFovX;
  // Turns the horizontal projection scale into the vertical one, with a fallback that avoids
  // dividing by zero.
  const float s = camera.cotHalfFovX != 0.0f ? camera.cotHalfFovY / camera.cotHalfFovX : 1.0f;
  // The smaller end first; equal radii put the second end first.
  const int firstEnd = screenRadii[0] < screenRadii[1] ? 0 : 1;
  float* ends[2] = {out->capsule1, out->capsule2};
  for (int i = 0; i < 2; ++i) {
    const int end = i == 0 ? firstEnd : 1 - firstEnd;
    const Vec3& v = viewPoints[end];
    // Stores the projected centre, the view depth and the screen radius. The radius is in
    // horizontal units, which is why the aspect factor is also passed on below.
    Set4(ends[i], k * v.x / v.z, k * v.y * s / v.z, v.z, screenRadii[end]);
  }
  // The fade reaches full strength at distance p: for p = 0.4 the factor is 2.5.
  Set4(out->fadeParams, 1.0f / p, 0.0f, e, kCapsuleScale);
  const float vx = camera.viewportScaleX, vy = camera.viewportScaleY;
  const float ox = camera.viewportOffsetX, oy = camera.viewportOffsetY;
  // Scale and offset from back-buffer pixels to -1..1 inside the viewport. With width 1920, scale
  // 0.5 and offset 0.5, they are 2/960 and 3: pixel 960 gives 2 - 3 = -1, the viewport's left
  // edge.
  Set4(out->twoOverScreen, 2.0f / (w * vx), 2.0f / (h * vy), 2.0f * ox / vx + 1.0f, 2.0f * oy / vy + 1.0f);
  Set4(out->cameraTanHalfFov, camera.tanHalfFovX, camera.tanHalfFovY, s, k);
  std::memcpy(out->sphereColour, colour, 16);
}

Mat44 XRay_SphereWorld(const Vec3& start, const Vec3& axis, float length) {
  Matrix3 frame = Matrix3_Identity();
  // A zero length comes with a zero axis, from which no frame can be built. The matrix carries no
  // scale, as the radius goes to the vertex shader separately.
  if (length != 0.0f) Matrix3_FromDirection(&frame, axis);
  // Row-vector convention: the mesh's x, y and z map to the frame's columns.
  Mat44 world = Mat44_Identity();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) world.m[r][c] = frame.m[c][r];
  world.m[3][0] = start.x;
  world.m[3][1] = start.y;
  world.m[3][2] = start.z;
  return world;
}

float XRay_FadeAlpha(float t, const float fade[4]) {
  // With fade (2.5, 0, 3), t = 0.2 gives 1 - 0.5^3 = 0.875, and from t = 0.4 on the result is 1.
  // The clamp keeps the base of the power between 0 and 1.
  return 1.0f - std::pow(1.0f - Saturate(t * fade[0] + fade[1]), fade[2]);
}

float XRay_InnerAlpha(float t, const float fade[4], bool ignoreFade) {
  const float a = ignoreFade ? 0.7f : XRay_FadeAlpha(t, fade);
  // Squaring lowers the partial values most: 0.875 becomes about 0.77, and the fixed 0.7 becomes
  // 0.49.
  return a * a;
}

// ---- drawing -------------------------------------------------------------------------------

uint32_t XRay_FilledSlots(const ModelInstance* model) {
  uint32_t n = 0;
  for (const SkinnedModel* s : model->skeletons) n += s ? 1 : 0;
  return n;
}

bool XRay_IsXRayAttachment(const ModelInstance* model, const AttachNode* node, bool cutscenePlaying) {
  if (cutscenePlaying) return node->GetTypeId() == kXRayCutsceneAttachmentType;
  for (uint32_t i = 0; i < kXRayAttachmentCount; ++i)
    if (ModelInstance_FindAttachment(const_cast<ModelInstance*>(model), int32_t(i - kXRayAttachmentIdBase)) == node)
      return true;
  return false;
}

// Called once per model pass, and the current pass decides the path. The plain draw needs none of
// the objects in g_xray, so it works without XRay_Init.
void XRayObject_Draw(XRayObject* object, ModelInstance* model) {
  if (!object || !model || !RenderDevice_Get()->ready) return;
  const Camera* camera = Camera_Current();
  if (!camera) return;
  if (!SkinRenderer_TranslucentPass()) {
    DrawOpaque(model);
    return;
  }
  // The X-ray's own objects exist while a level is set up.
  if (g_xray.sphereVs) DrawTranslucent(object, model, *camera);
}

// Serves both the window and the halo, which differ in depth state and pixel constants. It leaves
// its own shaders, blend, depth and rasterizer states bound, so callers must set theirs again
// afterwards.
void XRay_DrawSphere(XRayObject* object, bool window, const float screenRadii[2], const Vec3 viewPoints[2],
                     const Vec3& axis, float length, float p, float e, const float colour[4]) {
  const Camera* camera = Camera_Current();
  gpu::Context* c = Context();
  if (!camera || !c) return;
  mesh_binding::SetLayout(g_xray.sphereLayout);
  SetShader(kGpuStageVertex, g_xray.sphereVs);
  SetShader(kGpuStagePixel, g_xray.spherePs);
  const RenderDevice* rd = RenderDevice_Get();
  XRaySphereConstantsPS ps;
  XRaySphereConstantsPS_Fill(&ps, *camera, viewPoints, screenRadii, p, e, colour, float(rd->backBufferWidth),
                             float(rd->backBufferHeight));
  GpuConstantBuffer_Update(g_xray.spherePsConstants, sizeof ps, &ps);
  Render_BindConstantBuffer(kGpuStagePixel, kXRaySpherePsSlot, g_xray.spherePsConstants);
  XRaySphereConstantsVS vs;
  const Mat44 world = XRay_SphereWorld(object->capsuleStart, axis, length);
  // Row vectors: the world matrix comes first, then view and projection.
  const Mat44 wvp = Mat44_Mul(world, SkinRenderer_ViewProjection());
  std::memcpy(vs.worldViewProj, &wvp, 64);
  const float r = kCapsuleScale * object->radius;
  // The mesh is a unit capsule, so its radius and length are supplied here and not by the matrix.
  Set4(vs.sphereCentre, r, r, r, length);
  GpuConstantBuffer_Update(g_xray.sphereVsConstants, sizeof vs, &vs);
  Render_BindConstantBuffer(kGpuStageVertex, kXRaySphereVsSlot, g_xray.sphereVsConstants);
  Render_BindVertexBuffer(g_xray.sphereVertices, 16, 0, 0);
  mesh_binding::SetIndexBuffer(g_xray.sphereIndices);
  SetBlend(g_xray.alpha);
  SetDepthState(window ? g_xray.window : g_xray.halo);
  SetRasterizer(g_xray.sphere);
  Render_SetTopology(kGpuTriangleList);
  c->DrawIndexed(kXRaySphereIndexCount, 0, 0);
}

// Starts a new context for the model, whereas XRay_DrawContextSlots lets a caller share one
// context over several passes.
void XRay_DrawSlots(XRayDrawState* state, ModelInstance* model, uint32_t slotCount) {
  if (!model) return;
  SkinDrawContext context;
  SkinDrawContext_Init(&context, model);
  XRay_DrawContextSlots(state, &context, 0, slotCount);
}

void XRay_DrawContextSlots(XRayDrawState* state, SkinDrawContext* context, uint32_t firstSlot, uint32_t slotCount) {
  if (!context->model) return;
  // Bounded by the three slots, so a range running past the end is cut short; empty slots are
  // passed over.
  for (uint32_t i = firstSlot; i < firstSlot + slotCount && i < 3; ++i) {
    const SkinnedModel* lod = SkinRenderer_SelectLod(context->model, context->model->skeletons[i]);
    if (!lod) continue;
    // The walk reads the mesh from the context, so the chosen level of detail must be stored
    // before it starts.
    context->lod = lod;
    XRay_DrawContextLod(state, context);
  }
}

void XRay_DrawContextLod(XRayDrawState* state, SkinDrawContext* context) {
  XRayWalker walker(state);
  SkinRenderer_WalkContextLod(&state->walk, context, &walker);
}

// Rejects submeshes whose material is missing or hidden. It uses the same cache and remap bit as
// XRay_BindSubmesh, so both see the same record.
bool XRay_IsSubmeshDrawable(XRayDrawState* state, ModelInstance* model, const SkinSubmesh& s) {
  if (!SkinRenderer_SubmeshVisible(model, s)) return false;
  const MaterialRecord* m = SkinMaterialCache_Find(&state->cache, s.material, (model->materialRemap & 1u) != 0, 0);
  return m && !Material_IsHidden(m);
}

void XRay_BindSubmesh(XRayDrawState* state, ModelInstance* model, const SkinSubmesh& s) {
  const bool remap = (model->materialRemap & 1u) != 0;
  const MaterialRecord* first = SkinMaterialCache_Find(&state->cache, s.material, remap, 0);
  const MaterialRecord* second = SkinMaterialCache_Find(&state->cache, s.secondMaterial, remap, 1);
  // A new first material means a new pair too.
  if (first == state->walk.bound[0]) return;
  const Camera* camera = Camera_Current();
  // The forward axis drives the camera light; without a camera, world z stands in.
  const Vec3 forward = camera ? Matrix3_Column(camera->orientation, 2) : Vec3{0, 0, 1};
  XRayPrimitiveConstants k;
  XRayPrimitiveConstants_Fill(&k, forward, first, state->ignoreFade, model->damageMaps);
  // The buffer is 112 bytes, a multiple of 16, but its last two words are unused and are not sent.
  GpuConstantBuffer_Update(g_xray.primitiveConstants, kXRayPrimitiveBytesWritten, &k);
  Render_BindConstantBuffer(kGpuStagePixel, kXRayPrimitiveSlot, g_xray.primitiveConstants);
  Material_Bind(first, second, model);
  // Recorded after the binding, for the comparison at the next submesh.
  state->walk.bound[0] = first;
  state->walk.bound[1] = second;
}

// Sets what stays the same over a walk: the materials texture, the skinning vertex shader with its
// layout, and the X-ray pixel shader. Materials follow per submesh.
void XRay_BeginDraw(XRayDrawState* state) {
  Render_BindShaderResource(kGpuStagePixel, 0, Materials_Get()->materialsTexture);
  SetShader(kGpuStageVertex, SkinRenderer_Objects()->skinVs);
  SetShader(kGpuStagePixel, g_xray.xrayPs);
  mesh_binding::SetLayout(SkinRenderer_Objects()->layout);
  state->shaderChoice = 0;
}

// Ends the walk part alone; the material cache stays until XRayDrawState_Reset.
void XRay_EndDraw(XRayDrawState* state) { SkinRenderer_EndContextDraw(&state->walk); }
