/*
 * Draws skinned models by four routes: whole models, one submesh per call for batched runs, depth
 * alone for shadows, and submesh by submesh through a draw context. The model-level entry points
 * capture the pose first; each route then finds the mesh by the resource's name hash, builds a
 * SkinConstants block and issues indexed draws over the submesh ranges. Objects, batch state and
 * frame state are shared by the routes without a lock. SkinRenderer_Init has to come before
 * drawing, and a context draw is closed with SkinRenderer_EndContextDraw.
 */
#include "render/scene/meshes/skin_renderer.h"

#include "render/scene/lights/light.h"
#include "render/scene/shadows/shadow_cascades.h"

#include <cmath>
#include <cstring>

#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "app/console.h"
#include "foundation/graphics/texture_anim.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/material_binding.h"
#include "render/core/materials/material_draw.h"
#include "render/core/materials/materials.h"
#include "render/core/textures/texture_table.h"
#include "render/scene/environment/world_mesh.h"
#include "render/scene/meshes/mesh_binding.h"
#include "render/scene/meshes/mesh_shaders.h"
#include "render/scene/meshes/skin_gui_pass.h"
#include "render/scene/meshes/skin_mesh.h"
#include "render/scene/queue/render_queue.h"
#include "resources/materials/material_table.h"
#include "render/scene/scene_switches.h"
#include "resources/models/skinned_model.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_world_steps.h"

using namespace mesh_binding;

namespace {

// Overlay materials use their own rasteriser state and count as opaque whatever their blend mode.
constexpr uint32_t kMaterialFlagOverlay = 0x01u;
// Translucent materials with this bit also lay down depth before the colour sub-pass.
constexpr uint32_t kMaterialFlagDepthPrePass = 0x02u;
constexpr uint32_t kMaterialFlagRefractive = 0x10u;
// First texture index that the shadow draw no longer looks up.
constexpr int32_t kTextureIndexLimit = 2048;

SkinRendererObjects g_objects;
// SkinRenderer_DrawModel reads the run's position from here; SkinRenderer_DrawLodBatched keeps the
// last mesh and its materials here between calls.
SkinBatchState g_batch;
SkinFrameState g_frame;

void BindMeshBuffers(const SkinMesh* mesh) {
  Render_BindVertexBuffer(mesh->vertexBuffer, kSkinVertexBytes, 0, 0);
  SetIndexBuffer(mesh->indexBuffer);
}

// Relies on Mat44 being sixteen packed floats.
void CopyMatrix(float out[16], const Mat44& m) { std::memcpy(out, &m, 64); }

// The mesh of a LOD, when the renderer is active and its buffers exist.
const SkinMesh* MeshOf(const SkinnedModel* lod) {
  if (!lod || !RenderDevice_Get()->ready) return nullptr;
  const SkinMesh* mesh = SkinMeshTable_Find(lod->nameHash);
  // A mesh refused after its buffers were made can pass this test, but its submesh count is 0, so
  // the draw loops do nothing.
  if (!mesh || !mesh->submeshes || !mesh->vertexBuffer || !mesh->indexBuffer) return nullptr;
  return mesh;
}

// The pose's own count limits the result just when the bones are the pose's own array. For a
// palette limit of 128, 200 bones become 128, and a pose holding 60 matrices brings that down to
// 60; a separately built array keeps the 128.
uint32_t BoneCount(const SkinnedModel* lod, const PosePalette* pose, const Mat44* bones) {
  if (!lod || !bones || lod->boneCount <= 0) return 0;
  uint32_t n = uint32_t(lod->boneCount);
  if (n > kSkinMaxBones) n = kSkinMaxBones;  // the palette's limit
  if (pose && bones == pose->matrices && n > pose->count) n = pose->count;
  return n;
}

// Just bit 0 of the field asks for remapped materials.
bool Remap(const ModelInstance* model) { return (model->materialRemap & 1u) != 0; }

// The second layer: id 0 gives the default material.
const MaterialRecord* SecondMaterial(const SkinSubmesh& s, bool remap) { return Material_Find(s.secondMaterial, remap); }

void UploadPsConstants(const ModelInstance* model) {
  uint32_t block[4] = {model->damageMaps, 0, 0, 0};
  GpuConstantBuffer_Update(g_objects.psConstants, sizeof block, block);
  Render_BindConstantBuffer(kGpuStagePixel, kSkinPSConstantsSlot, g_objects.psConstants);
}

void BuildConstants(SkinConstants* k, const ModelInstance* model, const SkinnedModel* lod, const PosePalette* pose,
                    const Mat44* bones) {
  // Zeroes the bytes between the two matrices and the bones as well as the bone entries past the
  // count, so no stack contents reach the GPU.
  std::memset(k, 0, sizeof *k);
  SkinConstants_SetTransforms(k, pose->world);
  SkinConstants_SetBones(k, bones, BoneCount(lod, pose, bones), model);
}

class ShadowVisitor final : public RenderVisitor {
 public:
  ShadowVisitor(const Mat44& vp, int32_t depth) : vp_(vp), depth_(depth) {}
  void Visit(ObjectModel* model, int32_t, uint32_t) override;

 private:
  // A reference, so the visitor must not outlive the matrix; it lives on the stack of
  // DrawShadowAt, which was handed that matrix.
  const Mat44& vp_;
  int32_t depth_;
};

// Declared early because the visitor and this function call each other, once per level of
// attachment.
void DrawShadowAt(ModelInstance* model, const Mat44& vp, int32_t depth);

void ShadowVisitor::Visit(ObjectModel* model, int32_t, uint32_t) {
  // The type id makes the downcast valid; attached objects of other types cast no shadow by this
  // route.
  if (model && model->ModelTypeId() == ModelInstance::kModelInstanceTypeId)
    DrawShadowAt(static_cast<ModelInstance*>(model), vp_, depth_ + 1);
}

constexpr uint32_t kShadowVisitFlag = 1;

void DrawShadowAt(ModelInstance* model, const Mat44& vp, int32_t depth) {
  // The root is depth 0 and the limit itself still draws. The bound also ends the recursion if
  // attachments form a loop.
  if (!model || depth > kModelAttachMaxDepth || !RenderDevice_Get()->ready) return;
  Pose_CaptureFromModel(model);
  const SkinnedModel* primary = model->skeletons[0];
  // Without a skeleton in slot 0 neither the model nor anything attached to it is drawn.
  if (!primary) return;
  const PosePalette* pose = &model->storedPose;
  // Each level of recursion holds its own array: 8 KiB of stack for 128 matrices of 64 bytes.
  Mat44 built[kSkinMaxBones];
  const Mat44* bones = pose->matrices;
  if (primary->auxFlag) {
    // Built once from slot 0's skeleton and then shared by all slots of the model.
    Pose_ToSkinningMatrices(pose, primary, built);
    bones = built;
  }
  // The slot's resource is drawn as it is; no level of detail is chosen by distance for shadows.
  for (const SkinnedModel* slot : model->skeletons)
    if (slot) SkinRenderer_DrawShadowLod(model, slot, pose, vp, bones);
  ShadowVisitor visitor(vp, depth);
  for (AttachNode* n = model->nodes; n; n = n->nextSibling) n->VisitForRender(&visitor, 0, kShadowVisitFlag);
}

}  // namespace

SkinningSwitches* SkinRenderer_Switches() {
  static SkinningSwitches switches = [] {
    SkinningSwitches s;
    s.enabled = true;
    return s;
  }();
  return &switches;
}

bool SkinRenderer_ReadMeshResource(uint32_t meshId, ChunkReader* stream) {
  bool existed = false;
  SkinMesh* mesh = SkinMeshTable_Acquire(meshId, &existed);
  // A mesh that was registered already gives false too: the current context now holds it, and the
  // payload has not been read from the stream.
  return mesh && !existed && SkinMesh_Read(mesh, stream);
}

SkinRendererObjects* SkinRenderer_Objects() { return &g_objects; }
SkinBatchState* SkinRenderer_Batch() { return &g_batch; }
SkinFrameState* SkinRenderer_FrameState() { return &g_frame; }
// The submesh filters compare a material's translucency with this answer, so a submesh is taken by
// the opaque or the translucent pass, not by both.
bool SkinRenderer_TranslucentPass() { return g_frame.translucentOverride || RenderQueue_State()->flushingTransparent; }

// ---- set-up --------------------------------------------------------------------

void SkinRenderer_Init() {
  // An existing skinVs marks the set-up as done, so a second call does not replace objects in use.
  if (!RenderDevice_Get()->ready || g_objects.skinVs) return;
  SkinRendererObjects& o = g_objects;
  o.skinVs = MeshShader_Create(kMeshShaderSkinVs);
  o.shadowVs = MeshShader_Create(kMeshShaderShadowVs);
  o.alphaShadowVs = MeshShader_Create(kMeshShaderAlphaShadowVs);
  o.alphaShadowPs = MeshShader_Create(kMeshShaderAlphaShadowPs);
  // Each offset follows on from the previous element, so the order matters: position at 0, tangent
  // 8, binormal 12, normal 16, texture coordinates 20, weights 28, indices 32, 36 bytes in all.
  // The vertex programs read these same offsets.
  static const GpuInputElement kElements[] = {
      {"POSITION", 0, kGpuFormatRGBA16Float, 0, 0xFFFFFFFFu, 0, 0},
      {"TANGENT", 0, kGpuFormatRGB10A2, 0, 0xFFFFFFFFu, 0, 0},
      {"BINORMAL", 0, kGpuFormatRGB10A2, 0, 0xFFFFFFFFu, 0, 0},
      {"NORMAL", 0, kGpuFormatRGB10A2, 0, 0xFFFFFFFFu, 0, 0},
      {"TEXCOORD", 0, kGpuFormatRGBA16Float, 0, 0xFFFFFFFFu, 0, 0},
      {"BLENDWEIGHT", 0, kGpuFormatRGBA8, 0, 0xFFFFFFFFu, 0, 0},
      {"BLENDINDICES", 0, kGpuFormatRGBA8Uint, 0, 0xFFFFFFFFu, 0, 0},
  };
  // Made against the skin vertex program, which therefore has to exist first; the shadow draws use
  // the same layout.
  o.layout = GpuInputLayout_Create(GpuInputElementList{kElements, 7}, o.skinVs, 0);
  o.depthOnly = CreateDepthOnly();
  o.noColour = CreateNoColourBlend();
  // One buffer rewritten for each model by the unbatched, shadow and context draws, so its
  // contents last just until the next of them.
  o.constants = GpuConstantBuffer_Create(kSkinConstantsBytes);
  if (o.constants) o.constants->SetName("SkinConstants");
  o.psConstants = GpuConstantBuffer_Create(16);
  if (o.psConstants) o.psConstants->SetName("SkinPSConstants");
  o.texAnimConstants = GpuConstantBuffer_Create(16);
  if (o.texAnimConstants) o.texAnimConstants->SetName("SkinTexAnimConstants");
  // Batched runs return to the same instances for each submesh, so their palettes get separate
  // buffers that survive between the passes.
  for (GpuConstantBuffer*& b : o.palettePool) {
    b = GpuConstantBuffer_Create(kSkinConstantsBytes);
    if (b) b->SetName("SkinConstants");
  }
  o.standard = CreateRasterizer(0, 0.0f);
  o.overlay = CreateRasterizer(-192, -1.3f);
  o.forwardPs = MeshShader_Create(kMeshShaderSkinForwardPs);
  o.forwardParams = GpuConstantBuffer_Create(kSkinForwardParamsBytes);
  if (o.forwardParams) o.forwardParams->SetName("SkinForwardParams");
}

void SkinRenderer_Release() {
  SkinRendererObjects& o = g_objects;
  GpuObject_Drop(o.skinVs);
  GpuObject_Drop(o.shadowVs);
  GpuObject_Drop(o.alphaShadowVs);
  GpuObject_Drop(o.alphaShadowPs);
  GpuObject_Drop(o.layout);
  GpuObject_Drop(o.depthOnly);
  GpuObject_Drop(o.noColour);
  GpuObject_Drop(o.constants);
  GpuObject_Drop(o.psConstants);
  GpuObject_Drop(o.texAnimConstants);
  for (GpuConstantBuffer*& b : o.palettePool) GpuObject_Drop(b);
  GpuObject_Drop(o.standard);
  GpuObject_Drop(o.overlay);
  GpuObject_Drop(o.forwardPs);
  GpuObject_Drop(o.forwardParams);
  // Also forgets the material pointers and the last mesh id of the previous run.
  g_batch = SkinBatchState();
  // The trace switch is a setting rather than device state, so it is carried across the reset.
  const bool trace = g_frame.trace;
  g_frame = SkinFrameState();
  g_frame.trace = trace;
}

// ---- constants -------------------------------------------------------------------

Mat44 SkinRenderer_Projection(const Camera& camera) {
  Mat44 p{};
  // The tangent of the complement is the cotangent: a half angle of 45 degrees gives 1, one of 30
  // degrees about 1.73.
  const float c = std::tan(1.5707964f - camera.halfFovY);
  const float n = camera.nearClip, f = camera.farClip;
  // Maps the near plane to 0 and the far plane to 1. With near 1 and far 101 this is 1.01: z = 1
  // gives 1.01 - 1.01 = 0, and z = 101 gives 101, which the division by w = 101 turns into 1.
  // Equal planes would divide by zero, hence the fallback.
  const float depth = f - n != 0.0f ? f / (f - n) : 1.0f;
  p.m[0][0] = camera.aspect != 0.0f ? c / camera.aspect : c;
  // The sign flips y between view space and clip space.
  p.m[1][1] = -c;
  p.m[2][2] = depth;
  // Puts view-space z into w for the perspective divide; the skin program also passes it on as the
  // view distance.
  p.m[2][3] = 1.0f;
  p.m[3][2] = -n * depth;
  return p;
}

Mat44 SkinRenderer_ViewProjection() {
  const Camera* camera = Camera_Current();
  // Without a camera, clip positions are simply the world positions.
  if (!camera) return Mat44_Identity();
  Mat44 view;
  Camera_Matrix4View(&view);
  return Mat44_Mul(view, SkinRenderer_Projection(*camera));
}

void SkinConstants_SetTransformsWith(SkinConstants* k, const Mat44& world, const Mat44& viewProjection) {
  CopyMatrix(k->world, world);
  // Vectors are rows, so the world transform comes first in the product. The separate world matrix
  // is still needed to turn the normals.
  CopyMatrix(k->worldViewProj, Mat44_Mul(world, viewProjection));
}

void SkinConstants_SetTransforms(SkinConstants* k, const Mat44& world) {
  // Takes the current camera; shadow draws call the variant above with their own matrix.
  SkinConstants_SetTransformsWith(k, world, SkinRenderer_ViewProjection());
}

void SkinConstants_SetBones(SkinConstants* k, const Mat44* bones, uint32_t boneCount, const ModelInstance* model) {
  // The entries then keep whatever the caller put there, which is zero for the blocks built here.
  if (!bones) return;
  if (boneCount > kSkinMaxBones) boneCount = kSkinMaxBones;
  const MarkedBones& blend = model->markedBones;
  for (uint32_t i = 0; i < boneCount; ++i) {
    const Mat44& m = bones[i];
    // Bones without a blend weight count as 0 and store 1; a weight of 0.25 stores 0.75.
    const float b = blend.weights && i < blend.count ? blend.weights[i] : 0.0f;
    float* e = k->bones[i];
    // Transposes the matrix: each group of four is one column of the row-vector matrix with its
    // translation last, 48 bytes per bone. The eleventh value takes the place of m[2][2], which
    // the vertex program does not miss because it rebuilds that row from the first two.
    const float rows[12] = {m.m[0][0], m.m[1][0], m.m[2][0], m.m[3][0], m.m[0][1], m.m[1][1],
                            m.m[2][1], m.m[3][1], m.m[0][2], m.m[1][2], 1.0f - b,  m.m[3][2]};
    std::memcpy(e, rows, sizeof rows);
  }
}

void SkinRenderer_UploadConstants(ModelInstance* model, const SkinnedModel* lod, const PosePalette* pose,
                                  const Mat44* bones) {
  SkinConstants k;
  BuildConstants(&k, model, lod, pose, bones);
  GpuConstantBuffer_Update(g_objects.constants, kSkinConstantsBytes, &k);
  Render_BindConstantBuffer(kGpuStageVertex, kSkinConstantsSlot, g_objects.constants);
}

// ---- materials ---------------------------------------------------------------------

bool Material_IsHiddenInColour(const MaterialRecord* m) { return m && Material_IsHidden(m); }
// A null record counts as shown, and such a submesh casts through the plain depth program.
bool Material_IsHiddenInShadow(const MaterialRecord* m) {
  return m && (Material_DrawKind(m) == 1 || Material_AnimationHides(m));
}
bool Material_IsOverlay(const MaterialRecord* m) { return m && (m->flags & kMaterialFlagOverlay) != 0; }
// An overlay with a blend mode other than 0 still belongs to the opaque pass.
bool Material_IsTranslucent(const MaterialRecord* m) { return m && m->blendMode != 0 && !Material_IsOverlay(m); }

uint64_t SkinRenderer_PairShaderKey(const MaterialRecord* first, const MaterialRecord* second) {
  const uint64_t a = first ? first->shaderKey : 0;
  const uint64_t b = second ? second->shaderKey : 0;
  // The second key's low 24 bits move to bits 1 to 24 and bit 28 is set even when there is no
  // second material. Keys 0 and 3 give 0x10000006. Swapping the materials gives a different key in
  // general.
  return a | (((b & 0xFFFFFull) | 0x8000000ull) << 1);
}

bool SkinRenderer_SubmeshVisible(const ModelInstance* model, const SkinSubmesh& s) {
  const uint32_t count = model->partMaskCount < kModelPartMaskBytes ? model->partMaskCount : kModelPartMaskBytes;
  // Submeshes that the mask does not cover are shown: with a count of 4, slot 6 is drawn, and slot
  // 2 depends on its byte.
  if (count == 0 || s.visibilitySlot < 0 || uint32_t(s.visibilitySlot) >= count) return true;
  return model->partMask[s.visibilitySlot] != 0;
}

// ---- drawing ---------------------------------------------------------------------------

void SkinRenderer_RestoreDefaults() {
  // Leaves the pixel program, rasteriser and blend state alone; whoever changed those has to set
  // them again.
  Render_SetTopology(kGpuTriangleList);
  SetShader(kGpuStageVertex, g_objects.skinVs);
}

const SkinnedModel* SkinRenderer_SelectLod(const ModelInstance* model, const SkinnedModel* resource) {
  if (!resource) return nullptr;
  const Camera* camera = Camera_Current();
  const Vec3 at = model->position;
  // With no camera the distance is 0.
  const float d = camera ? Vec3_Length(Vec3_Sub(camera->position, at)) : 0.0f;
  // The cast is there because ModelLod_Select takes a non-const pointer. Callers skip a null
  // result.
  return ModelLod_Select(const_cast<SkinnedModel*>(resource), d);
}

void SkinRenderer_DrawModel(ModelInstance* model, uint32_t viewMask) {
  if (!model || !RenderDevice_Get()->ready) return;
  Pose_CaptureFromModel(model);
  const PosePalette* pose = &model->storedPose;
  // In a batched run each call handles one instance and one submesh, both given by g_batch.
  if (g_batch.active) {
    const int32_t bit = g_batch.viewBitIndex;
    // A bit index outside 0 to 31 means no view test, and it also keeps the shift within the width
    // of the mask. Index 3 with mask 0x8 is in view.
    const bool inView = bit < 0 || bit > 31 || (viewMask >> bit) & 1u;
    if (inView) {
      // Batched runs draw skeleton slot 0 alone; the loop further down covers the other slots for
      // unbatched models.
      if (const SkinnedModel* lod = SkinRenderer_SelectLod(model, model->skeletons[0]))
        SkinRenderer_DrawLodBatched(model, lod, pose, pose->matrices);
    }
    // The defaults return after the last instance of the last submesh, even when that instance was
    // out of view: with 5 instances and 2 submeshes, at instance 4 of submesh 1.
    if (bit <= 0 && g_batch.instanceIndex + 1 >= g_batch.runLength && g_batch.submeshIndex + 1 >= g_batch.submeshCount)
      SkinRenderer_RestoreDefaults();
    return;
  }
  for (const SkinnedModel* slot : model->skeletons)
    if (const SkinnedModel* lod = SkinRenderer_SelectLod(model, slot))
      SkinRenderer_DrawLod(model, lod, pose, pose->matrices);
}

void SkinRenderer_DrawModelBound(ModelInstance* model) {
  if (!model || !RenderDevice_Get()->ready) return;
  Pose_CaptureFromModel(model);
  const PosePalette* pose = &model->storedPose;
  Mat44 built[kSkinMaxBones];
  // Converts the pose through slot 0's skeleton in every case, where SkinRenderer_DrawModel passes
  // the pose's matrices straight on.
  Pose_ToSkinningMatrices(pose, model->skeletons[0], built);
  for (const SkinnedModel* slot : model->skeletons)
    if (const SkinnedModel* lod = SkinRenderer_SelectLod(model, slot)) SkinRenderer_DrawLod(model, lod, pose, built);
}

void SkinRenderer_BeginSubmesh(const MaterialRecord*) { SkinRenderer_RestoreDefaults(); }

void SkinRenderer_BindForwardParams(const MaterialRecord* material) {
  GpuConstantBuffer* b = g_objects.forwardParams;
  if (!b) return;
  // Floats 0 to 2 hold the direction towards the sun, 3 the alpha factor and 4 to 6 the sun's
  // colour. Without an active sun, direction and colour stay zero.
  float k[8] = {};
  if (Light* sun = ShadowCascades_SunActive() ? Light_CameraLight() : nullptr) {
    const Vec3 f = Light_Forward(*sun);
    k[0] = -f.x, k[1] = -f.y, k[2] = -f.z;
    k[4] = sun->colour[0], k[5] = sun->colour[1], k[6] = sun->colour[2];
  }
  k[3] = material ? material->albedoModifier[3] : 1.0f;
  GpuConstantBuffer_Update(b, sizeof k, k);
  Render_BindConstantBuffer(kGpuStagePixel, kSkinForwardParamsSlot, b);
}

void SkinRenderer_DrawSubmesh(const SkinSubmesh& s, ModelInstance* model, uint32_t startIndex, bool depthOnly,
                              bool remap) {
  const MaterialRecord* first = Material_Find(s.material, remap);
  const MaterialRecord* second = SecondMaterial(s, remap);
  SkinRenderer_BeginSubmesh(first);
  // The depth pre-pass skips all material state, keeping the empty pixel stage and the blend and
  // depth states its caller has set.
  if (!depthOnly) {
    Material_BindWithShader(SkinRenderer_PairShaderKey(first, second), first, second, model);
    Material_ApplyBlendAndDepth(first);
    // The translucent pass lights the submesh with the plain forward
    // program (the material's own variants are not run).
    if (SkinRenderer_TranslucentPass() && g_objects.forwardPs) {
      // Has to come after the material binding, whose pixel program is replaced here.
      SkinRenderer_BindForwardParams(first);
      SetShader(kGpuStagePixel, g_objects.forwardPs);
    }
    // The opaque colour pass fills the deferred targets.
    if (!SkinRenderer_TranslucentPass() && WorldMesh_BeginSkinnedSubmesh(first)) {
      // Drawn between the begin and end calls, and the return keeps the submesh from being drawn a
      // second time below.
      DrawIndexed(s.indexCount, startIndex);
      WorldMesh_EndSkinnedSubmesh();
      return;
    }
  }
  DrawIndexed(s.indexCount, startIndex);
}

// Uploads constants alone and takes the materials found for an earlier instance. Shader, textures
// and blend state must still be in place from SkinRenderer_DrawSubmesh, so the instances of a run
// have to agree on their materials, including the remap bit.
void SkinRenderer_DrawSubmeshCached(const SkinSubmesh& s, ModelInstance* model, uint32_t startIndex) {
  Material_BindConstantBuffers(g_batch.materials[0], g_batch.materials[1]);
  Material_UploadPrimitiveConstants(g_batch.materials[0], g_batch.materials[1], model);
  DrawIndexed(s.indexCount, startIndex);
}

// Whether the level of detail belongs to the highest filled skeleton slot.
static bool IsLastSlot(const ModelInstance* model, const SkinnedModel* lod) {
  // The search stops at the highest filled slot. A lower level of detail is recognised by its link
  // to the first level, which is what the slot holds.
  for (int32_t s = 2; s >= 0; --s)
    if (const SkinnedModel* slot = model->skeletons[s]) return lod == slot || lod->firstLevel == slot;
  return false;
}

void SkinRenderer_DrawLod(ModelInstance* model, const SkinnedModel* lod, const PosePalette* pose, const Mat44* bones) {
  // Inside the GUI's pass the model is lit and drawn into the menus' target.
  if (SkinGuiPass_Active()) {
    SkinGuiPass_DrawLod(model, lod, pose, bones);
    return;
  }
  const SkinMesh* mesh = MeshOf(lod);
  if (!mesh) return;
  const bool translucent = SkinRenderer_TranslucentPass();
  const bool remap = Remap(model);
  // 2. A refractive translucent submesh reads the scene behind it.
  bool sceneBound = false;
  if (translucent) {
    for (uint32_t k = 0; k < mesh->submeshCount; ++k) {
      const MaterialRecord* m = Material_Find(mesh->submeshes[k].material, remap);
      if (!m || !(m->flags & kMaterialFlagRefractive) || !Material_IsTranslucent(m)) continue;
      const uint32_t frame = FrameClock_Get().frameCounter;
      // The scene is copied at most once per frame, for the first refractive model; later ones
      // read that same copy and do not see what was drawn in between.
      if (g_frame.lastCopyFrame != frame) {
        g_frame.lastCopyFrame = frame;
        Render_CopySceneColour();
      }
      Render_BindShaderResource(kGpuStagePixel, kSkinSceneCopySlot, RenderFrame_Get()->sceneCopy);
      const GpuDepthTarget* depth = RenderTargets_Get()->depth;
      Render_BindShaderResource(kGpuStagePixel, kSkinSceneDepthSlot, depth ? depth->texture : nullptr);
      sceneBound = true;
      // The bindings serve the whole mesh, so one such submesh is enough.
      break;
    }
  }
  // 3.-5.
  SetLayout(g_objects.layout);
  SetRasterizer(g_objects.standard);
  BindMeshBuffers(mesh);
  SkinRenderer_UploadConstants(model, lod, pose, bones);
  Render_BindShaderResource(kGpuStagePixel, 0, Materials_Get()->materialsTexture);
  UploadPsConstants(model);
  // 6.-7. The translucent pass lays the depth of its pre-pass materials first.
  for (int subPass = translucent ? 0 : 1; subPass < 2; ++subPass) {
    const bool prePass = subPass == 0;
    if (prePass) {
      if (RenderFrame_Get()->blendIndex != 0) Render_SetBlendState(0);
      // Blend and depth are set directly below, past the material code, so the remembered material
      // state no longer holds.
      g_frame.materialStateKey = kMaterialStateNone;
      SetShader(kGpuStagePixel, nullptr);
      SetDepthState(g_objects.depthOnly, 0);
      SetBlend(g_objects.noColour);
      if (RenderFrame_Get()->blendIndex != 10) RenderFrame_Get()->blendIndex = 10;
    }
    bool overlayState = false;
    uint32_t start = 0, drawn = 0;
    for (uint32_t k = 0; k < mesh->submeshCount; ++k) {
      const SkinSubmesh& s = mesh->submeshes[k];
      const MaterialRecord* m = Material_Find(s.material, remap);
      if (Material_IsOverlay(m) != overlayState) {
        overlayState = !overlayState;
        SetRasterizer(overlayState ? g_objects.overlay : g_objects.standard);
      }
      // A submesh with no material record passes as opaque and visible, but it is left out of the
      // pre-pass.
      const bool draw = SkinRenderer_SubmeshVisible(model, s) && !Material_IsHiddenInColour(m) &&
                        Material_IsTranslucent(m) == translucent &&
                        (!prePass || (m && (m->flags & kMaterialFlagDepthPrePass)));
      if (draw) SkinRenderer_DrawSubmesh(s, model, start, prePass, remap);
      drawn += draw ? 1 : 0;
      // Advances for skipped submeshes too, because the ranges lie back to back in the index
      // buffer.
      start += s.indexCount;
    }
    if (g_frame.trace && !prePass)
      Console_PrintfNarrow("SkinRenderer: mesh %08x drew %u of %u submeshes%s at %.3f %.3f %.3f", lod->nameHash, drawn,
                           mesh->submeshCount, translucent ? " (translucent pass)" : "", pose->world.m[3][0],
                           pose->world.m[3][1], pose->world.m[3][2]);
  }
  // 8.
  SkinRenderer_RestoreDefaults();
  // 9. The model's decals follow its last slot with the same bones (the
  // queue's flush draws those of the instances it draws itself).
  if (model->decalOldest && !RenderQueue_State()->flushing && IsLastSlot(model, lod)) {
    RenderEffectsWorldSteps* fx = RenderEffectsWorldSteps_Get();
    // The decals bring their own draw state, which is why the defaults are restored once more
    // after them.
    fx->ModelDecals_BindDrawState();
    if (RenderSwitches[kSwitchModelDecals] && model->skeletons[0]) fx->ModelDecals_DrawModel(model);
    SkinRenderer_RestoreDefaults();
  }
  // 10.
  if (sceneBound) {
    // Unbinds both so that they can serve as render and depth targets again; a texture cannot be
    // read by a shader and written as a target at once.
    Render_BindShaderResource(kGpuStagePixel, kSkinSceneCopySlot, nullptr);
    Render_BindShaderResource(kGpuStagePixel, kSkinSceneDepthSlot, nullptr);
  }
}

void SkinRenderer_DrawLodBatched(ModelInstance* model, const SkinnedModel* lod, const PosePalette* pose,
                                 const Mat44* bones) {
  const SkinMesh* mesh = MeshOf(lod);
  const uint32_t k = g_batch.submeshIndex;
  if (!mesh || k >= mesh->submeshCount) return;
  // Instances of a run may settle on different levels of detail, each with its own mesh. If
  // instances 0 and 1 share a level and instance 2 picks another, the buffers are bound again at
  // instance 2.
  const bool fresh = g_batch.fresh || !g_batch.haveLastMesh || g_batch.lastMeshId != lod->nameHash;
  g_batch.lastMeshId = lod->nameHash;
  g_batch.haveLastMesh = true;
  const SkinSubmesh& s = mesh->submeshes[k];
  const bool remap = Remap(model);
  const uint32_t slot = g_batch.instanceIndex < kSkinPalettePoolSize ? g_batch.instanceIndex : kSkinPalettePoolSize - 1;
  GpuConstantBuffer* palette = g_objects.palettePool[slot];
  // Each instance's palette is built once per run, in the submesh-0 pass.
  if (k == 0) {
    SkinConstants constants;
    BuildConstants(&constants, model, lod, pose, bones);
    GpuConstantBuffer_Update(palette, kSkinConstantsBytes, &constants);
  }
  if (fresh) {
    // Looked up just on a mesh change or at the start of a run, and reused by the cached draws
    // that follow.
    g_batch.materials[0] = Material_Find(s.material, remap);
    g_batch.materials[1] = SecondMaterial(s, remap);
    SetLayout(g_objects.layout);
    SetRasterizer(g_objects.standard);
    BindMeshBuffers(mesh);
  }
  Render_BindConstantBuffer(kGpuStageVertex, kSkinConstantsSlot, palette);
  if (fresh) Render_BindShaderResource(kGpuStagePixel, 0, Materials_Get()->materialsTexture);
  UploadPsConstants(model);
  // Sums the counts before this submesh: with counts 300, 120 and 60, submesh 2 starts at 420.
  const uint32_t start = SkinMesh_StartIndex(mesh, k);
  const MaterialRecord* first = g_batch.materials[0];
  if (fresh && Material_IsOverlay(first)) SetRasterizer(g_objects.overlay);
  const bool draw = SkinRenderer_SubmeshVisible(model, s) && !Material_IsHiddenInColour(first) &&
                    Material_IsTranslucent(first) == SkinRenderer_TranslucentPass();
  if (draw) fresh ? SkinRenderer_DrawSubmesh(s, model, start, false, remap) : SkinRenderer_DrawSubmeshCached(s, model, start);
  g_batch.fresh = false;
}

void SkinRenderer_DrawShadow(ModelInstance* model, const Mat44& viewProjection) { DrawShadowAt(model, viewProjection, 0); }

void SkinRenderer_DrawShadowLod(ModelInstance* model, const SkinnedModel* resource, const PosePalette* pose,
                                const Mat44& viewProjection, const Mat44* bones) {
  const SkinMesh* mesh = MeshOf(resource);
  if (!mesh) return;
  SetLayout(g_objects.layout);
  SetShader(kGpuStageVertex, g_objects.shadowVs);
  SetShader(kGpuStagePixel, nullptr);
  Render_SetTopology(kGpuTriangleList);
  BindMeshBuffers(mesh);
  SkinConstants k;
  std::memset(&k, 0, sizeof k);
  // Projects with the matrix passed in, not with the current camera's.
  SkinConstants_SetTransformsWith(&k, pose->world, viewProjection);
  SkinConstants_SetBones(&k, bones, BoneCount(resource, pose, bones), model);
  GpuConstantBuffer_Update(g_objects.constants, kSkinConstantsBytes, &k);
  Render_BindConstantBuffer(kGpuStageVertex, kSkinConstantsSlot, g_objects.constants);
  const bool remap = Remap(model);
  bool alphaTested = false;
  const MaterialRecord* previous = nullptr;
  uint32_t start = 0;
  for (uint32_t i = 0; i < mesh->submeshCount; ++i) {
    const SkinSubmesh& s = mesh->submeshes[i];
    const MaterialRecord* m = Material_Find(s.material, remap);
    // Taken before the running total moves on, so that a skipped submesh still shifts the ranges
    // after it.
    const uint32_t first = start;
    start += s.indexCount;
    if (!SkinRenderer_SubmeshVisible(model, s) || Material_IsHiddenInShadow(m)) continue;
    const int32_t transparency = m ? m->textureIndex[kSlotTransparency] : -1;
    if (transparency == -1) {
      // Goes back to the plain pair just when the alpha-tested one is bound, so runs of solid
      // submeshes change no shader.
      if (alphaTested) {
        SetShader(kGpuStagePixel, nullptr);
        SetShader(kGpuStageVertex, g_objects.shadowVs);
        alphaTested = false;
      }
    } else if (m != previous || !alphaTested) {
      // Neighbouring submeshes of the same material keep the programs, texture and offsets already
      // bound.
      SetShader(kGpuStageVertex, g_objects.alphaShadowVs);
      SetShader(kGpuStagePixel, g_objects.alphaShadowPs);
      // Just indices from 0 to 2047 are looked up.
      if (transparency >= 0 && transparency < kTextureIndexLimit)
        Render_BindShaderResource(kGpuStagePixel, kSkinAlphaTextureSlot, Texture_GetByIndex(transparency));
      // Uploaded even without an animation, so the previous material's offsets do not carry over.
      float offsets[4] = {0, 0, 0, 0};
      if (m->textureAnimHash && TextureAnim_Evaluate(m->textureAnimHash, nullptr)) {
        // The result lies in shared storage and is read straight after the evaluation that filled
        // it.
        offsets[0] = TextureAnim_Output().u;
        offsets[1] = TextureAnim_Output().v;
      }
      GpuConstantBuffer_Update(g_objects.texAnimConstants, sizeof offsets, offsets);
      Render_BindConstantBuffer(kGpuStageVertex, kSkinTexAnimConstantsSlot, g_objects.texAnimConstants);
      alphaTested = true;
    }
    previous = m;
    DrawIndexed(s.indexCount, first);
  }
  // Leaves the plain shadow pair bound. Colour draws get their vertex program back through
  // SkinRenderer_RestoreDefaults.
  if (alphaTested) {
    SetShader(kGpuStagePixel, nullptr);
    SetShader(kGpuStageVertex, g_objects.shadowVs);
  }
}

// ---- the context draw ------------------------------------------------------------------

SkinMaterialCache* SkinRenderer_GetMaterialCache() {
  // Holds plain material pointers across frames, so it has to be reset whenever the records behind
  // them are freed or moved.
  static SkinMaterialCache cache;
  static bool made = false;
  if (!made) {
    SkinMaterialCache_Reset(&cache);
    made = true;
  }
  return &cache;
}

void SkinMaterialCache_Reset(SkinMaterialCache* cache) {
  for (uint32_t r = 0; r < 2; ++r)
    for (uint32_t w = 0; w < 2; ++w) {
      cache->ids[r][w] = 0;
      cache->materials[r][w] = Material_Find(0, true);
    }
}

const MaterialRecord* SkinMaterialCache_Find(SkinMaterialCache* cache, uint32_t id, bool remap, uint32_t which) {
  const uint32_t r = remap ? 1 : 0, w = which ? 1 : 0;
  // Each pairing of remap and layer remembers one id, so alternating ids replace each other. A
  // null result is not kept as an answer: the lookup is repeated on the next call.
  if (cache->ids[r][w] != id || !cache->materials[r][w]) {
    cache->ids[r][w] = id;
    cache->materials[r][w] = Material_Find(id, remap);
  }
  return cache->materials[r][w];
}

void SkinDrawContext_Init(SkinDrawContext* context, ModelInstance* model) {
  context->model = model;
  context->lod = nullptr;
  context->matricesRequested = context->matricesBuilt = context->bonesBuilt = 0;
  context->builtSkinning = false;
  Pose_CaptureFromModel(model);
  const PosePalette* pose = &model->storedPose;
  // Points into the model, which has to outlive the context; a later pose capture shows through.
  context->world = &pose->world;
  const SkinnedModel* primary = model->skeletons[0];
  if (primary && primary->auxFlag) {
    Pose_ToSkinningMatrices(pose, primary, context->matrices);
    context->builtSkinning = true;
    // Points into the context itself, so a copied context would still refer to the original's
    // matrices.
    context->bones = context->matrices;
  } else {
    context->bones = pose->matrices;
  }
}

bool SkinDrawContext_SetTransforms(SkinConstants* staging, const Mat44& world) {
  SkinConstants_SetTransforms(staging, world);
  return true;
}

bool SkinDrawContext_SetBones(SkinDrawContext* context, SkinConstants* staging, const Mat44* bones, uint32_t boneCount,
                              const ModelInstance* model) {
  SkinConstants_SetBones(staging, bones, boneCount, model);
  // Marks rather than totals: they are set again for each submesh drawn and do not add up.
  context->matricesRequested = 1;
  context->matricesBuilt = context->builtSkinning ? 1 : 0;
  context->bonesBuilt = 1;
  return true;
}

void SkinRenderer_WalkContextLod(SkinContextDrawState* state, SkinDrawContext* context, SkinContextWalker* walker) {
  const SkinMesh* mesh = MeshOf(context->lod);
  if (!mesh || !context->model) return;
  ModelInstance* model = context->model;
  const PosePalette* pose = &model->storedPose;
  bool buffersBound = false;
  uint32_t start = 0;
  for (uint32_t k = 0; k < mesh->submeshCount; ++k) {
    const SkinSubmesh& s = mesh->submeshes[k];
    const uint32_t first = start;
    start += s.indexCount;
    if (!walker->IsDrawable(model, s)) continue;
    // The flag lives in the caller's state, so several levels and models share one Begin until
    // SkinRenderer_EndContextDraw clears it. Nothing is set up if no submesh is drawable.
    if (!state->begun) {
      walker->Begin();
      state->begun = true;
    }
    // Bound at the first drawable submesh of each mesh, and again for the next mesh.
    if (!buffersBound) {
      BindMeshBuffers(mesh);
      buffersBound = true;
    }
    ModelInstance_UpdateAmbient(model, 0);
    SkinConstants staging;
    std::memset(&staging, 0, sizeof staging);
    SkinDrawContext_SetTransforms(&staging, *context->world);
    SkinDrawContext_SetBones(context, &staging, context->bones, BoneCount(context->lod, pose, context->bones), model);
    GpuConstantBuffer_Update(g_objects.constants, kSkinConstantsBytes, &staging);
    Render_BindConstantBuffer(kGpuStageVertex, kSkinConstantsSlot, g_objects.constants);
    // Follows Begin and the constant upload, and comes last before the draw so that the walker's
    // bindings are the ones in force.
    walker->Bind(model, s);
    DrawIndexed(s.indexCount, first);
    // Three indices make a triangle, so 300 add 100.
    g_frame.triangles += s.indexCount / 3;
  }
}

namespace {
class PlainContextWalker final : public SkinContextWalker {
 public:
  // Expects the same state that is passed to SkinRenderer_WalkContextLod; otherwise the bound
  // materials and the begun flag would belong to different draws.
  explicit PlainContextWalker(SkinContextDrawState* state) : state_(state) {}
  bool IsDrawable(ModelInstance* model, const SkinSubmesh& s) override {
    return SkinRenderer_IsContextSubmeshDrawable(model, s);
  }
  void Begin() override { SkinRenderer_BeginContextDraw(state_); }
  void Bind(ModelInstance* model, const SkinSubmesh& s) override { SkinRenderer_BindContextSubmesh(state_, model, s); }

 private:
  SkinContextDrawState* state_;
};
}  // namespace

void SkinRenderer_DrawContextLod(SkinContextDrawState* state, SkinDrawContext* context) {
  PlainContextWalker walker(state);
  SkinRenderer_WalkContextLod(state, context, &walker);
}

void SkinRenderer_DrawContextSlots(SkinContextDrawState* state, SkinDrawContext* context, uint32_t slotCount) {
  if (!context->model) return;
  // A model has three skeleton slots, so larger counts are cut to 3.
  for (uint32_t i = 0; i < slotCount && i < 3; ++i) {
    const SkinnedModel* lod = SkinRenderer_SelectLod(context->model, context->model->skeletons[i]);
    if (!lod) continue;
    // The walk takes its mesh from this field, so it is set before each slot's draw.
    context->lod = lod;
    SkinRenderer_DrawContextLod(state, context);
  }
}

// The context lasts for this one model, while the state is the caller's and may carry on to the
// next.
void SkinRenderer_DrawModelThroughContext(SkinContextDrawState* state, ModelInstance* model, uint32_t slotCount) {
  if (!model || !RenderDevice_Get()->ready) return;
  SkinDrawContext context;
  SkinDrawContext_Init(&context, model);
  SkinRenderer_DrawContextSlots(state, &context, slotCount);
}

bool SkinRenderer_IsContextSubmeshDrawable(ModelInstance* model, const SkinSubmesh& s) {
  if (!SkinRenderer_SubmeshVisible(model, s)) return false;
  const MaterialRecord* m = SkinMaterialCache_Find(SkinRenderer_GetMaterialCache(), s.material, Remap(model), 0);
  // A submesh without a material record is not drawn here, whereas SkinRenderer_DrawLod lets it
  // through in the opaque pass.
  if (!m || Material_IsHidden(m)) return false;
  return Material_IsTranslucent(m) == SkinRenderer_TranslucentPass();
}

void SkinRenderer_BindContextSubmesh(SkinContextDrawState* state, ModelInstance* model, const SkinSubmesh& s) {
  SkinMaterialCache* cache = SkinRenderer_GetMaterialCache();
  const bool remap = Remap(model);
  const MaterialRecord* first = SkinMaterialCache_Find(cache, s.material, remap, 0);
  const MaterialRecord* second = SkinMaterialCache_Find(cache, s.secondMaterial, remap, 1);
  // Compares with the pair bound last, so the stored pointers may be replaced just after both
  // tests.
  if (first != state->bound[0] || second != state->bound[1]) {
    Material_SelectPixelShader(SkinRenderer_PairShaderKey(first, second), first, second);
    Material_BindConstantBuffers(first, second);
    Material_UploadPrimitiveConstants(first, second, model);
    Material_BindTextures(first, second);
  }
  // Blend and depth follow the first material alone; a change of the second layer leaves them as
  // they are.
  if (first != state->bound[0]) {
    Material_UploadPrimitiveConstants(first, nullptr, model);
    Material_ApplyBlendAndDepth(first);
    g_frame.materialStateKey = kMaterialStateNone;
  }
  state->bound[0] = first;
  state->bound[1] = second;
}

void SkinRenderer_BeginContextDraw(SkinContextDrawState*) {
  SetLayout(g_objects.layout);
  SkinRenderer_RestoreDefaults();
  // Drops the remembered material state, since other draws may have changed blend and depth in the
  // meantime.
  g_frame.materialStateKey = kMaterialStateNone;
}

void SkinRenderer_EndContextDraw(SkinContextDrawState* state) {
  // Does nothing if no submesh was drawn since the last end, so it may be called without checking.
  if (state->begun) SkinRenderer_RestoreDefaults();
  state->begun = false;
}
