/*
 * Passes render model operations on to one installed scene render service, which starts as a
 * do-nothing default and returns to it when null is installed. Most calls forward their arguments
 * unchanged, leaving a null model to the service. The ray test and submission filter out missing
 * meshes first, and destruction works on the record alone without calling the service.
 */
#include "entity/objects/services/render_model.h"

#include "entity/objects/services/object_model.h"

namespace {
SceneRenderService g_renderNullService;
SceneRenderService* g_renderService = &g_renderNullService;
}  // namespace

void SceneRenderService_Install(SceneRenderService* service) {
  g_renderService = service ? service : &g_renderNullService;
}
SceneRenderService* SceneRenderService_Get() { return g_renderService; }

void RenderModel_PlayAnim(RenderModel* model, uint32_t hash, uint32_t flags, float blendSeconds) {
  g_renderService->PlayAnim(model, hash, flags, blendSeconds);
}
void RenderModel_PlayAnimBlended(RenderModel* model, uint32_t hash, uint32_t flags, float blendSeconds,
                                 float rangeStart, float rangeEnd) {
  g_renderService->PlayAnimBlended(model, hash, flags, blendSeconds, rangeStart, rangeEnd);
}
void RenderModel_SetNetAnim(RenderModel* model, uint32_t slot0Model, uint32_t animId, uint32_t flags,
                            float elapsed) {
  g_renderService->SetNetAnim(model, slot0Model, animId, flags, elapsed);
}
void RenderModel_SetAnimEnd(RenderModel* model, float end) { g_renderService->SetAnimEnd(model, end); }
RenderAnimState RenderModel_PlayingAnim(const RenderModel* model) { return g_renderService->PlayingAnim(model); }
bool RenderModel_RayTest(RenderModel* model, const Vec3& position, const Matrix3& orientation,
                         const RayQuery& query, RayHit* hit) {
  // The model itself must not be null. Without a mesh the service is not asked, and the hit record
  // stays untouched.
  return model->modelInstance && g_renderService->RayTest(model, position, orientation, query, hit);
}
void RenderModel_ApplySettings(RenderModel* model, int32_t setting) { g_renderService->ApplySettings(model, setting); }
void RenderModel_Submit(ObjectModel* mesh, uint32_t flags) {
  if (mesh) g_renderService->Submit(mesh, flags);
}

void RenderModel_Destruct(RenderModel* model) {
  if (model->modelInstance) {
    // Cleared before the delete, so nothing that runs during it can follow the pointer back to
    // this record.
    model->modelInstance->backPointer = nullptr;
    delete model->modelInstance;
    model->modelInstance = nullptr;
  }
  // The lighting parent is only let go, not deleted, because it is another model's instance. A
  // second call finds no mesh and is harmless.
  model->lightingParent = nullptr;
  model->animationId = 0;
}
