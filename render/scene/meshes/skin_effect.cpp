/*
 * Draws a skinned model in its transition look by running the shared skin walk with its own
 * submesh test, state set-up and shader choice. SkinEffect_DrawModel sets up a SkinEffectDrawState
 * for a walk and goes from slots to LODs; SkinEffectWalker then passes the shared walk's callbacks
 * back to the functions here. For a submesh, the parameters and the object-space camera go into
 * one staging block, which SkinEffect_BindSubmesh uploads. SkinEffect_Init must have made the
 * shaders before a draw, and a walk that has begun must be closed by EffectFinishWalk before its
 * state is set up again.
 */
#include "render/scene/meshes/skin_effect.h"

#include <cmath>
#include <cstring>

#include "animation/model/model_instance.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "game/entities/effects/plane_probe.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/material_binding.h"
#include "render/core/materials/material_draw.h"
#include "render/core/materials/materials.h"
#include "render/core/textures/texture_table.h"
#include "render/scene/environment/world_mesh.h"
#include "render/scene/meshes/mesh_attachments.h"
#include "render/scene/meshes/mesh_binding.h"
#include "render/scene/meshes/mesh_shaders.h"
#include "render/scene/meshes/skin_mesh.h"
#include "resources/materials/material_table.h"

using mesh_binding::SetBlend;
using mesh_binding::SetShader;

namespace {

SkinEffectObjects g_effectObjects;
SkinEffectStaging g_effectStaging;
// Copied into the draw state by SkinEffectDrawState_Init, so changing it in the middle of a walk
// does not alter the pass that walk belongs to.
bool g_sceneCopyPass = false;

// The noise offsets of the eight random rows.
constexpr float kOffsetRows[8][4] = {
    {0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f, 0.0f},
    {0.5f, 0.5f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f, 0.0f},
};

float EffectClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Only the lowest bit selects the remapped material lookup; the field's other bits are ignored
// here.
bool EffectRemap(const ModelInstance* model) { return (model->materialRemap & 1u) != 0; }

// The translucent colour draw: the translucent pass outside its pre-pass.
bool TranslucentColour(const SkinEffectDrawState* s) { return s->translucent && !s->prePass; }

// After a walk that drew: the scene copy and the noise unbound, the skin
// renderer's defaults back.
// The opaque colour draw: it fills the geometry buffers.
bool DeferredColour(const SkinEffectDrawState* s) { return !s->sceneCopyPass && !s->translucent && !s->prePass; }

void EffectFinishWalk(SkinEffectDrawState* state) {
  if (!state->walk.begun) return;
  // Closes what WorldMesh_OpenSkinnedTargets opened in SkinEffect_BeginDraw. Both calls depend on
  // DeferredColour, so the state's pass flags must not change between the begin and the finish, or
  // the pair comes apart.
  if (DeferredColour(state)) WorldMesh_EndSkinnedSubmesh();
  Render_BindShaderResource(kGpuStagePixel, kSkinEffectSceneCopySlot, nullptr);
  Render_BindShaderResource(kGpuStagePixel, kSkinEffectNoiseSlot, nullptr);
  SkinRenderer_EndContextDraw(&state->walk);
}

// The walk's per-submesh operations of the effect: the parameters, the
// object-space camera and the submesh's materials and shaders after the
// shared walk's palette upload.
class SkinEffectWalker final : public SkinContextWalker {
 public:
  SkinEffectWalker(SkinEffectDrawState* state, SkinDrawContext* context) : state_(state), context_(context) {}
  bool IsDrawable(ModelInstance* model, const SkinSubmesh& s) override {
    return SkinEffect_IsSubmeshDrawable(state_, model, s);
  }
  void Begin() override { SkinEffect_BeginDraw(state_); }
  void Bind(ModelInstance* model, const SkinSubmesh& s) override {
    // The three steps share the staging block, so their order matters: SetParams fills everything
    // but the camera and sets the filled flag, SetTransforms adds the camera, and BindSubmesh
    // uploads the block and clears the flag. Were the camera written after the upload, the submesh
    // would be drawn with the camera of the one before it.
    SkinEffect_SetParams(state_, model);
    SkinEffect_SetTransforms(context_, &g_effectStaging, *context_->world);
    SkinEffect_BindSubmesh(state_, model, s);
  }

 private:
  // Both pointers are borrowed; the walker lives on the stack of SkinEffect_DrawContextLod for a
  // single walk.
  SkinEffectDrawState* state_;
  SkinDrawContext* context_;
};

void DrawAttachment(void* state, ModelInstance* model, int32_t depth) {
  SkinEffect_AttachmentVisit(static_cast<SkinEffectDrawState*>(state), model, depth);
}

// Recurses by way of DrawAttachment and SkinEffect_AttachmentVisit, which comes back here with
// depth + 1. The depth test ends a chain of models attached to one another; depth 0 is the model's
// own attachments, and kMeshAttachMaxDepth itself is still walked.
void VisitAttachmentsAt(SkinEffectDrawState* state, ModelInstance* model, int32_t depth) {
  if (!model || depth > kMeshAttachMaxDepth) return;
  MeshAttachmentVisitor visitor(&DrawAttachment, state, depth);
  for (AttachNode* n = model->nodes; n; n = n->nextSibling) n->VisitForRender(&visitor, 0, 0);
}

// Carries the object alone, because an attached model in this walk gets a draw state of its own
// and shares none with its siblings.
struct TranslucentVisit {
  const PlaneProbe* object;
};
void DrawTranslucentAttachment(void* visit, ModelInstance* model, int32_t) {
  SkinEffect_TranslucentAttachmentVisit(static_cast<TranslucentVisit*>(visit)->object, model);
}

}  // namespace

SkinEffectObjects* SkinEffect_Objects() { return &g_effectObjects; }
SkinEffectStaging* SkinEffect_Staging() { return &g_effectStaging; }
void SkinEffect_SetSceneCopyPass(bool on) { g_sceneCopyPass = on; }
bool SkinEffect_SceneCopyPass() { return g_sceneCopyPass; }

// ---- set-up -------------------------------------------------------------------------

void SkinEffect_Init() {
  // litVs doubles as the mark that the objects exist, so a repeated call returns here instead of
  // creating them a second time.
  if (!RenderDevice_Get()->ready || g_effectObjects.litVs) return;
  RenderMutex_Lock();
  SkinEffectObjects& o = g_effectObjects;
  o.litVs = MeshShader_Create(kMeshShaderSkinEffectLitVs);
  o.refractionVs = MeshShader_Create(kMeshShaderSkinEffectRefractionVs);
  o.deferredPs = MeshShader_Create(kMeshShaderSkinEffectDeferredPs);
  o.forwardPs = MeshShader_Create(kMeshShaderSkinEffectForwardPs);
  o.noisyRefractionPs = MeshShader_Create(kMeshShaderSkinEffectNoisyRefractionPs);
  o.refractionPs = MeshShader_Create(kMeshShaderSkinEffectRefractionPs);
  o.constants = GpuConstantBuffer_Create(kSkinEffectParamsBytes);
  if (o.constants) o.constants->SetName("Corvane_Platform_SkinEffect_ConstantBuffer");
  o.rasterizer = mesh_binding::CreateRasterizer(0, 0.0f);
  o.depthOnly = mesh_binding::CreateDepthOnly();
  o.alpha = mesh_binding::CreateAlphaBlend(1);
  o.noColour = mesh_binding::CreateNoColourBlend();
  RenderMutex_Unlock();
}

void SkinEffect_Release() {
  SkinEffectObjects& o = g_effectObjects;
  GpuObject_Drop(o.litVs);
  GpuObject_Drop(o.refractionVs);
  GpuObject_Drop(o.deferredPs);
  GpuObject_Drop(o.forwardPs);
  GpuObject_Drop(o.noisyRefractionPs);
  GpuObject_Drop(o.refractionPs);
  GpuObject_Drop(o.constants);
  GpuObject_Drop(o.rasterizer);
  GpuObject_Drop(o.depthOnly);
  GpuObject_Drop(o.alpha);
  GpuObject_Drop(o.noColour);
  // Clears the filled flag too, so parameters staged before the release cannot be uploaded by a
  // later bind.
  g_effectStaging = SkinEffectStaging();
  g_sceneCopyPass = false;
}

// ---- constants --------------------------------------------------------------------------

void SkinEffectParams_Fill(SkinEffectParams* out, const PlaneProbe* object, float time, uint8_t damageMaps) {
  SkinEffectValues v;
  PlaneProbe_GetShaderValues(object, time, &v);
  // The mask keeps the row index within the table's eight rows: variant 9 takes row 1, which moves
  // the first noise sample by 0.5 in both texture directions.
  const float* o = kOffsetRows[v.variant & 7u];
  // The threshold runs over [-(w + 1.0001), w + 1.0001]; the shader's
  // offset takes it through the clamped ramp.
  const float w = object->thresholdMargin;
  out->offset[0] = v.waves[0] + o[0];
  out->offset[1] = v.waves[1] + o[1];
  out->offset[2] = v.waves[2] + o[2];
  // The ramp turns a threshold of -1 to 0 into -1 to 1, and values outside are clamped. With a
  // margin of 0.1 the offset is -1.1001 at -1, 0 at -0.5 and 1.1001 at 0. The extra 0.0001 puts
  // the ends just past the band, so for noise in 0 to 1 the edge value is below -0.1 everywhere at
  // one end and above 0.1 at the other.
  out->offset[3] = (w + 1.0001f) * EffectClamp(2.0f * v.threshold + 1.0f, -1.0f, 1.0f) + o[3];
  out->plane[0] = v.planeNormal.x;
  out->plane[1] = v.planeNormal.y;
  out->plane[2] = v.planeNormal.z;
  out->plane[3] = v.planeDistance;
  // The size comes from the source, so v.colour must not outgrow the four floats of
  // transitionColour; a larger one would run over the fields behind it.
  std::memcpy(out->transitionColour, v.colour, sizeof v.colour);
  out->params[0] = v.shaderScale;
  out->params[1] = v.marginReciprocal;  // 0 for a band width of 0
  out->currentTime = time;
  out->distortionType = v.shaderOption;
  out->useNoise = v.mode1 ? 1u : 0u;
  out->usePlane = v.mode2 ? 1u : 0u;
  out->useSecondary = v.shaderFlag;
  out->useDamageMaps = damageMaps;
}

Vec3 SkinEffect_ObjectSpaceCamera(const Mat44& world, const Vec3& camera) {
  const Vec3 d{camera.x - world.m[3][0], camera.y - world.m[3][1], camera.z - world.m[3][2]};
  float r[3];
  // The dot products with the matrix rows apply the transposed rotation, which is the inverse only
  // while the rows are perpendicular and of unit length. With an unrotated world at (10, 0, 0), a
  // camera at (12, 0, 0) gives (2, 0, 0).
  for (int i = 0; i < 3; ++i) r[i] = world.m[i][0] * d.x + world.m[i][1] * d.y + world.m[i][2] * d.z;
  return Vec3{r[0], r[1], r[2]};
}

// Maps noise 0 to 1 onto -1 to 1 and shifts it by the threshold's offset. Noise 0.5 gives the
// offset itself: at an offset of 0.2 the edge value is 0.2, and the lit draw drops that pixel.
float SkinEffect_NoiseEdge(float noise, const SkinEffectParams& p) { return 2.0f * noise + p.offset[3] - 1.0f; }

bool SkinEffect_PlaneDiscards(const Vec3& world, const SkinEffectParams& p) {
  // The comparison is strict, so a point on the plane stays. For the plane (0, 1, 0) at distance
  // 2, a height of 1.5 gives -0.5 and is cut, while a height of 2 gives 0 and is kept.
  return world.x * p.plane[0] + world.y * p.plane[1] + world.z * p.plane[2] - p.plane[3] < 0.0f;
}

float SkinEffect_BandFade(float distance, const SkinEffectParams& p) {
  // For a band 0.1 wide the reciprocal is 10, so at distance 0.05 the base is 0.5 and the result
  // 0.03125; from 0.1 outwards it is 0. A reciprocal of 0 gives 1 at every distance.
  const float f = 1.0f - std::fmin(std::fabs(distance) * p.params[1], 1.0f);
  return f * f * f * f * f;
}

// ---- drawing ------------------------------------------------------------------------------

void SkinEffect_DrawModel(const PlaneProbe* object, ModelInstance* model) {
  if (!object || !model || !g_effectObjects.litVs || !RenderDevice_Get()->ready) return;
  const uint32_t n = MeshAttachment_Slots(model);
  const bool translucentPass = SkinRenderer_TranslucentPass();
  SkinEffectDrawState state;
  // 1. The translucent pass lays the dissolved shape's depth first.
  if (translucentPass) {
    SkinEffectDrawState_Init(&state, object);
    // Has to follow the init, which clears the flag. This walk draws the model's own slots and
    // leaves its attachments out.
    state.prePass = true;
    if (model->skeletons[0]) SkinEffect_DrawSlots(&state, model, n);
    EffectFinishWalk(&state);
  }
  // 2.
  SkinEffectDrawState_Init(&state, object);
  // Without a primary slot neither the model's slots nor its attachments are drawn by this walk.
  if (model->skeletons[0]) {
    SkinEffect_DrawSlots(&state, model, n);
    SkinEffect_VisitAttachments(&state, model);
  }
  // Model and attachments share one state, so a single finish closes them together.
  EffectFinishWalk(&state);
  // 3.
  if (translucentPass) {
    TranslucentVisit visit{object};
    MeshAttachmentVisitor visitor(&DrawTranslucentAttachment, &visit, 0);
    for (AttachNode* a = model->nodes; a; a = a->nextSibling) a->VisitForRender(&visitor, 0, 0);
  }
}

void SkinEffectDrawState_Init(SkinEffectDrawState* state, const PlaneProbe* object) {
  state->object = object;
  state->sceneCopyPass = g_sceneCopyPass;
  state->translucent = SkinRenderer_TranslucentPass();
  state->prePass = false;
  SkinMaterialCache_Reset(&state->cache);
  // Drops the begun flag, which is why an earlier walk on the same state must be finished first.
  state->walk = SkinContextDrawState();
  // Remains null outside the scene-copy pass or when the copy fails; SkinEffect_BeginDraw then has
  // no copy to bind.
  state->sceneCopy = nullptr;
  // The refraction reads the scene as it stands, the models drawn before it
  // included (a resource copy, or the post effects' ping-pong).
  if (state->sceneCopyPass && Render_CopySceneColour()) state->sceneCopy = RenderFrame_Get()->sceneCopy;
}

void SkinEffect_BeginDraw(SkinEffectDrawState* state) {
  if (DeferredColour(state)) WorldMesh_OpenSkinnedTargets();
  mesh_binding::SetLayout(SkinRenderer_Objects()->layout);
  mesh_binding::SetRasterizer(g_effectObjects.rasterizer);
  Render_BindShaderResource(kGpuStagePixel, 0, Materials_Get()->materialsTexture);
  if (state->sceneCopyPass) {
    Render_BindShaderResource(kGpuStagePixel, kSkinEffectSceneCopySlot, state->sceneCopy);
    SetBlend(g_effectObjects.alpha);
  } else if (!TranslucentColour(state) && RenderFrame_Get()->blendIndex != 0) {
    // Leaves the blend state alone in the translucent colour draw, where SkinEffect_BindSubmesh
    // sets it from the submesh's material.
    Render_SetBlendState(0);
  }
  // Comes last because it overrides the blend state chosen above: the pre-pass writes depth and no
  // colour.
  if (state->prePass) {
    SetShader(kGpuStagePixel, nullptr);
    mesh_binding::SetDepthState(g_effectObjects.depthOnly, 0);
    SetBlend(g_effectObjects.noColour);
  }
}

bool SkinEffect_IsSubmeshDrawable(SkinEffectDrawState* state, ModelInstance* model, const SkinSubmesh& s) {
  if (!SkinRenderer_SubmeshVisible(model, s)) return false;
  const MaterialRecord* m = SkinMaterialCache_Find(&state->cache, s.material, EffectRemap(model), 0);
  // Shares the submeshes out between the passes: opaque materials are drawn while translucent is
  // false, translucent ones while it is true. A material that is not found is not drawn.
  return m && !Material_IsHidden(m) && Material_IsTranslucent(m) == state->translucent;
}

// (The shared walk refreshes the model's ambient light before every submesh.)
bool SkinEffect_SetParams(SkinEffectDrawState* state, ModelInstance* model) {
  // The game clock drives the animation, so the waves and the ripple follow game time.
  SkinEffectParams_Fill(&g_effectStaging.params, state->object, GameClock_Time(), model->damageMaps);
  g_effectStaging.filled = true;
  Render_BindShaderResource(kGpuStagePixel, kSkinEffectNoiseSlot, Texture_GetByIndex(state->object->textureSlot));
  return true;
}

// The skin transforms are the shared walk's; the effect adds the camera in
// object space for the noise and the refraction's view direction.
bool SkinEffect_SetTransforms(SkinDrawContext*, SkinEffectStaging* staging, const Mat44& world) {
  const Camera* camera = Camera_Current();
  // With no current camera the world origin takes its place.
  const Vec3 c = SkinEffect_ObjectSpaceCamera(world, camera ? camera->position : Vec3{0, 0, 0});
  float* out = staging->params.objectSpaceCamera;
  out[0] = c.x;
  out[1] = c.y;
  out[2] = c.z;
  out[3] = 1.0f;
  return true;
}

void SkinEffect_BindSubmesh(SkinEffectDrawState* state, ModelInstance* model, const SkinSubmesh& s) {
  const bool remap = EffectRemap(model);
  const MaterialRecord* first = SkinMaterialCache_Find(&state->cache, s.material, remap, 0);
  const MaterialRecord* second = SkinMaterialCache_Find(&state->cache, s.secondMaterial, remap, 1);
  if (TranslucentColour(state)) Material_ApplyBlendAndDepth(first);
  Material_Bind(first, second, model);
  const bool transformed = state->object->state == kSkinEffectTransformed;
  // This pair serves the opaque colour draw and the pre-pass as well. In the pre-pass the deferred
  // shader's colours are masked off, but its discards still count, so the depth laid down has the
  // holes of the dissolved shape.
  GpuShader* vs = g_effectObjects.litVs;
  GpuShader* ps = g_effectObjects.deferredPs;
  if (state->sceneCopyPass && !state->prePass) {
    vs = g_effectObjects.refractionVs;
    // A model still in transition needs the noise or plane test to fade the refraction in; a fully
    // transformed one refracts all over.
    ps = transformed ? g_effectObjects.refractionPs : g_effectObjects.noisyRefractionPs;
  } else if (TranslucentColour(state)) {
    vs = transformed ? g_effectObjects.refractionVs : g_effectObjects.litVs;
    ps = transformed ? g_effectObjects.refractionPs : g_effectObjects.forwardPs;
  }
  SetShader(kGpuStageVertex, vs);
  SetShader(kGpuStagePixel, ps);
  // The other pixel shaders here do not read the sun and opacity block.
  if (ps == g_effectObjects.forwardPs) SkinRenderer_BindForwardParams(first);
  // Uploads a filled block once. A bind without a new SkinEffect_SetParams keeps the constants
  // that are already bound.
  if (g_effectStaging.filled) {
    GpuConstantBuffer_Update(g_effectObjects.constants, kSkinEffectParamsBytes, &g_effectStaging.params);
    Render_BindConstantBuffer(kGpuStageVertex, kSkinEffectParamsSlot, g_effectObjects.constants);
    Render_BindConstantBuffer(kGpuStagePixel, kSkinEffectParamsSlot, g_effectObjects.constants);
    g_effectStaging.filled = false;
  }
}

void SkinEffect_DrawSlots(SkinEffectDrawState* state, ModelInstance* model, uint32_t slotCount) {
  if (!model) return;
  SkinDrawContext context;
  SkinDrawContext_Init(&context, model);
  SkinEffect_DrawContextSlots(state, &context, slotCount);
}

void SkinEffect_DrawContextSlots(SkinEffectDrawState* state, SkinDrawContext* context, uint32_t slotCount) {
  if (!context->model) return;
  // Three slots are drawn at most, whatever the count: a slotCount of 5 still stops after slot 2.
  for (uint32_t i = 0; i < slotCount && i < 3; ++i) {
    const SkinnedModel* lod = SkinRenderer_SelectLod(context->model, context->model->skeletons[i]);
    // An empty slot is passed over without ending the loop, so later slots are still drawn.
    if (!lod) continue;
    context->lod = lod;
    SkinEffect_DrawContextLod(state, context);
  }
}

void SkinEffect_DrawContextLod(SkinEffectDrawState* state, SkinDrawContext* context) {
  // The walker is new for each LOD, but the begun flag lives in state->walk and carries over
  // slots, LODs and attached models.
  SkinEffectWalker walker(state, context);
  SkinRenderer_WalkContextLod(&state->walk, context, &walker);
}

void SkinEffect_VisitAttachments(SkinEffectDrawState* state, ModelInstance* model) { VisitAttachmentsAt(state, model, 0); }

void SkinEffect_AttachmentVisit(SkinEffectDrawState* state, ModelInstance* attached, int32_t depth) {
  SkinEffect_DrawSlots(state, attached, MeshAttachment_Slots(attached));
  VisitAttachmentsAt(state, attached, depth + 1);
}

void SkinEffect_TranslucentAttachmentVisit(const PlaneProbe* object, ModelInstance* attached) {
  SkinEffectDrawState state;
  // DrawModel has finished its own state by now, so this walk begins afresh and must be finished
  // here.
  SkinEffectDrawState_Init(&state, object);
  SkinEffect_VisitAttachments(&state, attached);
  EffectFinishWalk(&state);
}
