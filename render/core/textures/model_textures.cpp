/*
 * Requests the textures of both materials of each part in a drawn instance's models, for an
 * instance in hand or one looked up by index.
 */
#include "render/core/textures/model_textures.h"

#include "animation/services/camera_service.h"
#include "resources/textures/texture_streaming.h"

void ModelInstance_RequestMaterialTextures(const SceneDrawnInstance& instance, uint32_t priority) {
  SceneService* scene = SceneService_Get();
  const bool remap = (instance.materialRemap & 1u) != 0;
  // The count is capped at the slot limit, so a larger modelCount does not run the loop past it.
  const uint32_t slots =
      instance.modelCount < kDrawnInstanceModelSlots ? instance.modelCount : kDrawnInstanceModelSlots;
  for (uint32_t slot = 0; slot < slots; ++slot) {
    const ModelRenderPart* parts = nullptr;
    const uint32_t n = scene->ModelRenderData_Parts(instance.modelHashes[slot], &parts);
    // A model without parts is passed over and the later slots still run.
    if (!parts) continue;
    for (uint32_t i = 0; i < n; ++i) {
      Material_RequestTextures(parts[i].material, priority, remap);
      Material_RequestTextures(parts[i].secondMaterial, priority, remap);
    }
  }
}

void ModelInstance_RequestMaterialTexturesAt(uint32_t index, uint32_t priority) {
  SceneDrawnInstance instance;
  if (SceneService_Get()->DrawnInstance_Get(index, &instance)) ModelInstance_RequestMaterialTextures(instance, priority);
}
