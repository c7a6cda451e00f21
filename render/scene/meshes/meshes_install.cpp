// The skinned mesh renderer, the X-ray view and the skin effect in the
// program: the trace switch, the skin effect's start-up step, the shutdown
// step that releases the renderers' objects and the mesh table, and the
// model resources' material queries answered from the mesh table.
#include "app/console.h"
#include "app/console_registry.h"
#include "app/engine.h"
#include "render/scene/lighting/shadow_maps.h"
#include "render/scene/meshes/instancing.h"
#include "render/scene/meshes/skin_effect.h"
#include "render/scene/meshes/skin_gui_pass.h"
#include "render/scene/meshes/skin_mesh.h"
#include "render/scene/meshes/skin_programs.h"
#include "render/scene/meshes/skin_effect_programs.h"
#include "render/scene/meshes/xray_programs.h"
#include "render/scene/meshes/skin_renderer.h"
#include "render/scene/meshes/xray_view.h"
#include "resources/materials/material_table.h"
#include "resources/models/model_services.h"

namespace {

// The model resources ask which materials their render mesh uses.
class SkinMeshMaterials final : public ModelMaterialSource {
 public:
  int32_t MeshEntryCount(uint32_t modelNameHash) override {
    const SkinMesh* mesh = SkinMeshTable_Find(modelNameHash);
    return mesh ? int32_t(mesh->submeshes ? mesh->submeshCount : 0) : -1;
  }
  void MeshEntryMaterials(uint32_t modelNameHash, int32_t entry, uint32_t out[2]) override {
    const SkinMesh* mesh = SkinMeshTable_Find(modelNameHash);
    out[0] = out[1] = 0;
    if (!mesh || !mesh->submeshes || entry < 0 || uint32_t(entry) >= mesh->submeshCount) return;
    out[0] = mesh->submeshes[entry].material;
    out[1] = mesh->submeshes[entry].secondMaterial;
  }
  const ModelMaterialInfo* FindRemapped(uint32_t id) override { return Info(Material_Find(id, true)); }
  const ModelMaterialInfo* Find(uint32_t id) override { return Info(Material_Find(id, false)); }

 private:
  // The answer stays valid until the next query (main thread only).
  const ModelMaterialInfo* Info(const MaterialRecord* m) {
    if (!m) return nullptr;
    info_ = ModelMaterialInfo{m->textureAnimHash, m->wordI, m->flags};
    return &info_;
  }
  ModelMaterialInfo info_{};
};
SkinMeshMaterials g_materials;

// Model shadow casters of point-light cubes, projectors and the cascades
// draw through the skinned renderer's shadow path, instanced scenery
// through the instanced draw's.
class SkinShadowCasters final : public ShadowCasterDrawer {
 public:
  void DrawModel(ModelInstance* model, const Mat44& viewProjection) override {
    SkinRenderer_DrawShadow(model, viewProjection);
  }
  // Instanced scenery: one record at a time with the single shaders.
  void BeginInstanced(uint32_t mode, const Mat44& viewProjection) override {
    Instancing_BeginPass(mode, &viewProjection);
  }
  void DrawInstanced(uint32_t record) override { Instancing_DrawShadowRecord(record); }
};
SkinShadowCasters g_shadowCasters;

void SkinnedMeshShutdown() {
  SkinEffect_Release();
  XRay_Release();
  SkinGuiPass_Release();
  SkinRenderer_Release();
  SkinMeshTable_Clear();
}

void SkinnedMeshVariables() {
  ConsoleScope scope(kConsoleDefaultContextMask);
  Console_RegisterVariable(u"Render.Skin.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(&SkinRenderer_FrameState()->trace));
}

}  // namespace

void RenderSceneMeshes_Install() {
  Engine_AddStep(kEnginePhaseInitSecond, 1040, "Skinned mesh variables", &SkinnedMeshVariables);
  Engine_AddStep(kEnginePhaseShutdown, 0, "SkinnedMesh_Release", &SkinnedMeshShutdown);
  // The skin effect's shaders, states and constants: made with the game's
  // other start-up (the renderer runs by then), released with the skinned
  // renderer.
  Engine_AddStep(kEnginePhaseInitSecond, 0, "SkinEffect_Init", &SkinEffect_Init);
  ModelServices_SetMaterialSource(&g_materials);
  ShadowMaps_SetCasterDrawer(&g_shadowCasters);
  SkinPrograms_Register();
  XRayPrograms_Register();
  SkinEffectPrograms_Register();
  SkinGuiPass_RegisterPrograms();
}
