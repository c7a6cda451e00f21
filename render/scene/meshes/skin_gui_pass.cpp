/*
 * Draws posed skinned models straight into the GUI's colour target, lit by a small forward light
 * and written as display colours. Begin chooses the target and a depth buffer, saves the bindings
 * it replaces and works out the light from the camera; DrawLod then draws submeshes only while the
 * pass is active, and End puts the bindings back. Models posed too early wait in a fixed queue
 * stamped with the frame number, and DrawQueued gives each its own Begin and End. All of this
 * shares one global state, whose GPU objects are made on first use and kept until Release.
 */
#include "render/scene/meshes/skin_gui_pass.h"

#include <cmath>
#include <cstring>

#include "animation/model/model_instance.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/render_scale.h"
#include "render/core/gpu/gpu_object.h"
#include "render/scene/meshes/mesh_binding.h"
#include "render/scene/meshes/mesh_shaders.h"
#include "render/scene/meshes/skin_mesh.h"
#include "render/scene/meshes/skin_programs.h"
#include "render/scene/meshes/skin_renderer.h"
#include "resources/materials/material_table.h"
#include "resources/models/skinned_model.h"

using namespace mesh_binding;

namespace {

// The menus' light: a soft ambient and a warm key light.
constexpr float kGuiAmbient[3] = {0.28f, 0.29f, 0.32f};
// Together with the ambient this passes 1 in each channel at full light (0.28 + 0.95 = 1.23 in
// red), so a white albedo facing the light ends at the display's clamp.
constexpr float kGuiLightColour[3] = {0.95f, 0.92f, 0.86f};
// A surface without a material shows in a neutral grey.
constexpr float kGuiNoMaterialAlbedo[3] = {0.6f, 0.6f, 0.6f};

// The model is not owned. The frame is the clock's counter at the latest queueing, which decides
// whether the entry is still drawn.
struct QueuedModel {
  ModelInstance* model = nullptr;
  uint32_t frame = 0;
};

struct SkinGuiPassState {
  GpuShader* ps = nullptr;
  GpuConstantBuffer* params = nullptr;
  GpuDepthStencilState* depthState = nullptr;
  GpuRasterizerState* rasterizer = nullptr;
  GpuDepthTarget* depth = nullptr;
  // The size the depth buffer was last made for; a target of another size makes GpDepthFor replace
  // it.
  uint32_t depthWidth = 0, depthHeight = 0;
  bool active = false;
  uint32_t modelsDrawn = 0;
  // World space, set by Begin from the current camera. Without a camera it keeps its last value,
  // at first the y axis.
  float lightDirection[3] = {0, 1, 0};
  // What Begin found bound, put back by End.
  GpuRenderTarget* savedTargets[8] = {};
  GpuDepthTarget* savedDepth = nullptr;
  gpu::Viewport savedViewport{};
  // Only the first `queued` entries are live, in no promised order, since Forget fills a gap with
  // the last one.
  QueuedModel queue[kSkinGuiQueueSize];
  uint32_t queued = 0;
};
SkinGuiPassState g_guiPass;

float GpDot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A zero vector stays zero instead of dividing by zero; in the shading it then gives N.L = 0, so
// only the ambient term lights the surface.
void GpNormalise(float v[3]) {
  const float l = std::sqrt(GpDot(v, v));
  if (l > 0.0f)
    for (int i = 0; i < 3; ++i) v[i] /= l;
}

// Varyings as the skin vertex program writes them: 0-2 white, 3-5 the world
// normal.
bool SkinGuiPs(const gpu::RasterEnv& env, const gpu::RasterPixel& in, float out[]) {
  // Without a constant block of the full size the program returns false and writes no colour.
  const uint8_t* k = env.Constants(gpu::kStagePixel, kSkinGuiParamsSlot, sizeof(SkinGuiParams));
  if (!k) return false;
  SkinGuiParams p;
  std::memcpy(&p, k, sizeof p);
  const float n[3] = {in.v[3], in.v[4], in.v[5]};
  SkinGuiPass_Shade(p, n, out);
  // Shading is done in linear light, so the encoding comes last and covers only the three colour
  // channels; alpha stays as it is.
  for (int c = 0; c < 3; ++c) out[c] = SkinGuiPass_ToDisplay(out[c]);
  return true;
}

// The GLSL twin of SkinGuiPs and SkinGuiPass_Shade, to be changed together with them. Its literals
// mirror the C++ side: slot 7 and 64 bytes are kSkinGuiParamsSlot and sizeof(SkinGuiParams), the
// offsets 0, 16, 32 and 48 are the four fields in order, and v0.w with v1.xy are varyings 3 to 5.
const char kSkinGuiPsText[] = R"(
float toDisplay(float c) { return linearToSrgb(clamp01(c)); }
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!cbHas(7, 64)) return false;
  vec4 albedo = cbVec4(7, 0);
  vec3 l = cbVec4(7, 16).xyz, lightColour = cbVec4(7, 32).xyz, ambient = cbVec4(7, 48).xyz;
  vec3 n = vec3(v0.w, v1.xy);
  float len = sqrt(dot(n, n));
  if (len > 0.0) n /= len;
  float nDotL = max(dot(n, l), 0.0);
  vec3 c = albedo.rgb * (ambient + lightColour * nDotL);
  o0 = vec4(toDisplay(c.r), toDisplay(c.g), toDisplay(c.b), albedo.a);
  return true;
}
)";

gpu::Context* GpContext() { return Context(); }

// Each object is made only while its pointer is null, so repeated calls are cheap and one that
// could not be made is tried again at the next Begin.
void GpMake() {
  SkinGuiPassState& s = g_guiPass;
  if (!s.ps) s.ps = MeshShader_Create(kMeshShaderGuiLitPs);
  if (!s.params) {
    s.params = GpuConstantBuffer_Create(sizeof(SkinGuiParams));
    if (s.params) s.params->SetName("SkinGuiParams");
  }
  if (!s.depthState) s.depthState = CreateDepthOnly();  // test and write, less
  if (!s.rasterizer) {
    // Both faces: the pass's depth buffer keeps the nearest, whichever way
    // a mesh winds its triangles.
    GpuRasterizerDesc d;
    GpuRasterizerDesc_Init(&d);
    d.solid = 1;
    d.cullMode = 1;
    d.depthClip = 1;
    s.rasterizer = GpuRasterizerState_Create(d);
  }
}

void GpDropDepth() {
  SkinGuiPassState& s = g_guiPass;
  if (!s.depth) return;
  // Read before the target is dropped, because the pointer is a field of the target.
  GpuTexture* texture = s.depth->texture;  // the target does not own its texture
  GpuObject_Drop(s.depth);
  GpuObject_Release(texture);
}

// The pass's depth buffer at the colour target's size.
GpuDepthTarget* GpDepthFor(uint32_t width, uint32_t height) {
  SkinGuiPassState& s = g_guiPass;
  if (s.depth && (s.depthWidth != width || s.depthHeight != height)) GpDropDepth();
  if (!s.depth) {
    s.depth = GpuDepthTarget_Create(0, false, 0, width, height);
    // If creation gives null, the null is returned and Begin refuses the pass; the next call tries
    // again.
    if (s.depth) s.depth->SetName("GUI Model Depth");
    s.depthWidth = width;
    s.depthHeight = height;
  }
  return s.depth;
}

// The part of the scene's depth the scene drew into this frame: all of it,
// or its top left by the render scale (0 when no preset answers: all).
void GpSceneArea(const gpu::Resource* scene, float* w, float* h) {
  // A 1920 x 1080 scene with a scale pair of 0.5 gives an area of 960 x 540.
  const RenderScalePair s = RenderScale_GetPair();
  *w = float(scene->Texture().width) * (s.x > 0.0f ? s.x : 1.0f);
  *h = float(scene->Texture().height) * (s.y > 0.0f ? s.y : 1.0f);
}

}  // namespace

bool SkinGuiPass_SceneDepthFits(const GpuDepthTarget* scene, uint32_t w, uint32_t h) {
  if (!scene || !scene->texture || !scene->texture->resource) return false;
  float aw = 0.0f, ah = 0.0f;
  GpSceneArea(scene->texture->resource, &aw, &ah);
  // The exact float comparison is intended: a scale of 1 leaves the size unchanged, while any
  // other scale that alters the product sends Begin to the scaled copy.
  return scene->texture->resource->Texture().width == w && scene->texture->resource->Texture().height == h &&
         aw == float(w) && ah == float(h);
}

// All checks come before the first write, so on false `own` is untouched and Begin clears it
// instead.
bool SkinGuiPass_CopyScaledDepth(GpuDepthTarget* scene, GpuDepthTarget* own) {
  if (!scene || !own || !scene->texture || !own->texture) return false;
  gpu::Resource* from = scene->texture->resource;
  gpu::Resource* to = own->texture->resource;
  if (!from || !to || from->Texture().format != to->Texture().format) return false;
  const uint32_t sw = from->Texture().width, sh = from->Texture().height;
  const uint32_t w = to->Texture().width, h = to->Texture().height;
  const uint32_t fromPitch = from->SubresourceRowPitch(0), toPitch = to->SubresourceRowPitch(0);
  // Bytes per pixel are derived as pitch over width, for instance 7680 / 1920 = 4. Both pitches
  // must divide evenly and give the same value, as whole pixels are copied as raw bytes.
  if (!sw || !sh || !w || !h || fromPitch % sw || fromPitch / sw != toPitch / w || toPitch % w) return false;
  const uint32_t bytes = fromPitch / sw;
  float aw = 0.0f, ah = 0.0f;
  GpSceneArea(from, &aw, &ah);
  const uint8_t* src = from->SubresourceMemory(0);
  uint8_t* dst = to->SubresourceMemory(0);
  if (!src || !dst) return false;
  // Each pixel takes the scene's depth at its centre's place in the area:
  // the nearest sample, so an edge stays where the scene put it.
  for (uint32_t y = 0; y < h; ++y) {
    // The half samples at pixel centres. From a fully drawn 2160-row scene to 1080 rows, y = 0
    // reads row 1 and y = 1 reads row 3; with half of a 1080-row scene drawn, y = 1079 reads row
    // 539.
    uint32_t fy = uint32_t((float(y) + 0.5f) * ah / float(h));
    // A render scale above 1 makes the area larger than the texture, so the row is held at the
    // last one; the column below is treated alike.
    if (fy >= sh) fy = sh - 1;
    const uint8_t* row = src + size_t(fy) * fromPitch;
    uint8_t* out = dst + size_t(y) * toPitch;
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t fx = uint32_t((float(x) + 0.5f) * aw / float(w));
      if (fx >= sw) fx = sw - 1;
      std::memcpy(out + size_t(x) * bytes, row + size_t(fx) * bytes, bytes);
    }
  }
  return true;
}

namespace {

void GpTargetSize(const GpuRenderTarget* target, uint32_t* w, uint32_t* h) {
  const RenderDevice* rd = RenderDevice_Get();
  *w = target && target->texture && target->texture->width ? target->texture->width : uint32_t(rd->backBufferWidth);
  *h = target && target->texture && target->texture->height ? target->texture->height : uint32_t(rd->backBufferHeight);
}

// Called for each submesh drawn, since the albedo changes with the material while the light stays
// that of the pass. The fourth values of the light fields stay zero from the initialiser.
void GpUploadParams(const MaterialRecord* material) {
  SkinGuiParams p{};
  const float* albedo = material ? material->albedoModifier : kGuiNoMaterialAlbedo;
  for (int c = 0; c < 3; ++c) {
    p.albedo[c] = albedo[c];
    p.lightDirection[c] = g_guiPass.lightDirection[c];
    p.lightColour[c] = kGuiLightColour[c];
    p.ambient[c] = kGuiAmbient[c];
  }
  // Alpha is 1 whatever the material's opacity, in line with the pass drawing without blending.
  p.albedo[3] = 1.0f;
  GpuConstantBuffer_Update(g_guiPass.params, sizeof p, &p);
  Render_BindConstantBuffer(kGpuStagePixel, kSkinGuiParamsSlot, g_guiPass.params);
}

}  // namespace

// The normal is normalised here, but the light direction must already be unit length. With an
// albedo of 0.6, red is 0.6 x (0.28 + 0.95) = 0.738 facing the light and 0.6 x 0.28 = 0.168 facing
// away. Results above 1 are left for the display conversion.
void SkinGuiPass_Shade(const SkinGuiParams& p, const float normal[3], float out[4]) {
  float n[3] = {normal[0], normal[1], normal[2]};
  GpNormalise(n);
  float nDotL = GpDot(n, p.lightDirection);
  if (nDotL < 0.0f) nDotL = 0.0f;
  for (int c = 0; c < 3; ++c) out[c] = p.albedo[c] * (p.ambient[c] + p.lightColour[c] * nDotL);
  out[3] = p.albedo[3];
}

float SkinGuiPass_ToDisplay(float c) { return gpu::Raster_LinearToSrgb(c); }

void SkinGuiPass_LightDirection(const float right[3], const float up[3], const float forward[3], float out[3]) {
  // For perpendicular unit axes the weighted sum has a length of about 0.992, so the normalising
  // below only corrects it slightly.
  for (int i = 0; i < 3; ++i) out[i] = -0.45f * right[i] + 0.6f * up[i] - 0.65f * forward[i];
  GpNormalise(out);
}

bool SkinGuiPass_Begin(bool overScene) {
  SkinGuiPassState& s = g_guiPass;
  gpu::Context* c = GpContext();
  // Passes do not nest: a second Begin before End fails and leaves the saved bindings of the first
  // intact.
  if (!c || s.active) return false;
  RenderBindings* b = RenderBindings_Get();
  GpuRenderTarget* target = b->targets[0] ? b->targets[0] : Render_GetFinalTarget();
  // The program writes display colours: on the final target through its
  // linear view, unconverted, as the 2D batches land.
  if (target && target == Render_GetFinalTarget() && Render_GetFinalLinearTarget())
    target = Render_GetFinalLinearTarget();
  if (!target || !target->view) return false;
  GpMake();
  uint32_t w = 0, h = 0;
  GpTargetSize(target, &w, &h);
  // A model in the world is hidden where the scene lies in front of it: on
  // the scene's depth when it matches the target, else on the pass's own
  // depth filled with the scene's read at the scaled place (supersampling,
  // a render scale); a model over the menus on its own depth, cleared.
  GpuDepthTarget* scene = overScene ? RenderTargets_Get()->depth : nullptr;
  const bool sceneDepth = scene && scene->depthView && SkinGuiPass_SceneDepthFits(scene, w, h);
  // The scene's own depth is used in place when it fits, and the model's depth is then written
  // into it. A target of zero width or height gets no depth and ends the pass here.
  GpuDepthTarget* depth = sceneDepth ? scene : w && h ? GpDepthFor(w, h) : nullptr;
  if (!s.ps || !s.params || !depth || !depth->depthView) return false;
  const bool scaled = !sceneDepth && scene && scene->depthView && SkinGuiPass_CopyScaledDepth(scene, depth);
  // The 2D batches drawn so far lie under the model.
  QuadRenderer_Flush();
  // Saved before the pass binds its own target, otherwise End would restore the pass's bindings.
  // The early returns above come before this, so a failed Begin has nothing to put back.
  std::memcpy(s.savedTargets, b->targets, sizeof s.savedTargets);
  s.savedDepth = b->depth;
  s.savedViewport = b->viewport;
  Render_SetRenderTarget(target, depth);
  // Depth 1 is the far end, so the first surface passes the less test. This also covers a scene
  // copy that failed: the model is then drawn without being hidden by the scene.
  if (!sceneDepth && !scaled) c->ClearDepthStencil(depth->depthView, 3, 1.0f, 0);
  // The camera's viewport in pixels of the target.
  const Camera* camera = Camera_Current();
  float vx = 0, vy = 0, vw = float(w), vh = float(h);
  if (camera) {
    // Camera offsets and scales are fractions of the target: an offset of 0.25 and a scale of 0.5
    // on a width of 1600 give x = 400 and a width of 800. Without a camera the whole target is
    // used.
    vx = camera->viewportOffsetX * float(w);
    vy = camera->viewportOffsetY * float(h);
    vw = camera->viewportScaleX * float(w);
    vh = camera->viewportScaleY * float(h);
    const Matrix3& o = camera->orientation;
    // The camera's axes are the columns of the orientation matrix, hence the changing first index.
    const float right[3] = {o.m[0][0], o.m[1][0], o.m[2][0]};
    // The view's second axis points down the screen (the world's y is down).
    const float up[3] = {-o.m[0][1], -o.m[1][1], -o.m[2][1]};
    const float forward[3] = {o.m[0][2], o.m[1][2], o.m[2][2]};
    SkinGuiPass_LightDirection(right, up, forward, s.lightDirection);
  }
  Render_SetViewport(vx, vy, vw, vh);
  Render_SetBlendState(0);
  SetDepthState(s.depthState, 0);
  s.active = true;
  s.modelsDrawn = 0;
  return true;
}

void SkinGuiPass_End() {
  SkinGuiPassState& s = g_guiPass;
  // End after a Begin that returned false does nothing, so it cannot restore stale bindings.
  if (!s.active) return;
  s.active = false;
  // All eight slots are put back, although Begin bound a single target.
  Render_SetRenderTargets(s.savedTargets, 8, s.savedDepth);
  Render_SetViewport(s.savedViewport.x, s.savedViewport.y, s.savedViewport.width, s.savedViewport.height);
  SkinRenderer_RestoreDefaults();
  SetShader(kGpuStagePixel, nullptr);
  // The next 2D flush binds its own pipeline.
  QuadRenderer_ResetPipeline();
}

bool SkinGuiPass_Active() { return g_guiPass.active; }
uint32_t SkinGuiPass_ModelsDrawn() { return g_guiPass.modelsDrawn; }

void SkinGuiPass_DrawLod(ModelInstance* model, const SkinnedModel* lod, const PosePalette* pose, const Mat44* bones) {
  SkinGuiPassState& s = g_guiPass;
  if (!s.active || !model || !lod || !RenderDevice_Get()->ready) return;
  const SkinMesh* mesh = SkinMeshTable_Find(lod->nameHash);
  if (!mesh || !mesh->submeshes || !mesh->vertexBuffer || !mesh->indexBuffer) return;
  const SkinRendererObjects* o = SkinRenderer_Objects();
  // The lowest bit of materialRemap is handed to the material lookup, so the whole model uses one
  // choice for all its submeshes.
  const bool remap = (model->materialRemap & 1u) != 0;
  SetLayout(o->layout);
  SetRasterizer(s.rasterizer);
  Render_BindVertexBuffer(mesh->vertexBuffer, kSkinVertexBytes, 0, 0);
  SetIndexBuffer(mesh->indexBuffer);
  SkinRenderer_UploadConstants(model, lod, pose, bones);
  Render_SetTopology(kGpuTriangleList);
  SetShader(kGpuStageVertex, o->skinVs);
  SetShader(kGpuStagePixel, s.ps);
  uint32_t start = 0;
  bool drew = false;
  for (uint32_t k = 0; k < mesh->submeshCount; ++k) {
    const SkinSubmesh& sub = mesh->submeshes[k];
    const MaterialRecord* m = Material_Find(sub.material, remap);
    if (SkinRenderer_SubmeshVisible(model, sub) && !Material_IsHiddenInColour(m)) {
      GpUploadParams(m);
      DrawIndexed(sub.indexCount, start);
      drew = true;
    }
    // Submeshes lie one after another in the index buffer, so skipped ones must advance the start
    // too. With counts 300, 120 and 60 the third starts at 420 even if the second is hidden.
    start += sub.indexCount;
  }
  // Counts once per call that drew at least one submesh, however many it drew.
  if (drew) ++s.modelsDrawn;
}

bool SkinGuiPass_Queue(ModelInstance* model) {
  SkinGuiPassState& s = g_guiPass;
  if (!model) return false;
  const uint32_t frame = FrameClock_Get().frameCounter;
  for (uint32_t i = 0; i < s.queued; ++i)
    if (s.queue[i].model == model) {
      // Queueing again only renews the stamp, so an entry left from an earlier frame becomes
      // current without taking a second place.
      s.queue[i].frame = frame;
      return true;
    }
  // Entries of earlier frames still hold their places until DrawQueued or Forget removes them.
  if (s.queued >= kSkinGuiQueueSize) return false;
  s.queue[s.queued++] = QueuedModel{model, frame};
  return true;
}

void SkinGuiPass_Forget(ModelInstance* model) {
  SkinGuiPassState& s = g_guiPass;
  for (uint32_t i = 0; i < s.queued;) {
    // The last entry moves into the gap and the index stays put, so the moved entry is examined as
    // well.
    if (s.queue[i].model == model) s.queue[i] = s.queue[--s.queued];
    else ++i;
  }
}

uint32_t SkinGuiPass_QueuedCount() { return g_guiPass.queued; }

void SkinGuiPass_DrawQueued() {
  SkinGuiPassState& s = g_guiPass;
  const uint32_t frame = FrameClock_Get().frameCounter;
  // The current entries are copied out and the queue emptied before any drawing, so a model queued
  // during a draw cannot disturb this loop.
  QueuedModel now[kSkinGuiQueueSize];
  uint32_t count = 0;
  for (uint32_t i = 0; i < s.queued; ++i)
    if (s.queue[i].frame == frame) now[count++] = s.queue[i];
  s.queued = 0;
  for (uint32_t i = 0; i < count; ++i) {
    ModelInstance* m = now[i].model;
    // A model without a first skeleton, or one whose Begin fails, is skipped and not kept for
    // later, as the queue is already empty.
    if (!m->skeletons[0] || !SkinGuiPass_Begin(true)) continue;
    if (m->skeletons[0]->auxFlag) SkinRenderer_DrawModelBound(m);
    else SkinRenderer_DrawModel(m, 0xFFFFFFFFu);
    SkinGuiPass_End();
  }
}

// Both forms of the program are registered under the same number, built from the shader index that
// GpMake passes to MeshShader_Create.
void SkinGuiPass_RegisterPrograms() {
  gpu::Raster_SetPixelProgram(kMeshProgramBase + kMeshShaderGuiLitPs, SkinGuiPs);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kMeshProgramBase + kMeshShaderGuiLitPs, kSkinGuiPsText);
}

// Restores no bindings, so an open pass should be ended first. A later Begin makes the objects
// again through GpMake and GpDepthFor.
void SkinGuiPass_Release() {
  SkinGuiPassState& s = g_guiPass;
  GpuObject_Drop(s.ps);
  GpuObject_Drop(s.params);
  GpuObject_Drop(s.depthState);
  GpuObject_Drop(s.rasterizer);
  GpDropDepth();
  s.depthWidth = s.depthHeight = 0;
  s.active = false;
  s.queued = 0;
}
