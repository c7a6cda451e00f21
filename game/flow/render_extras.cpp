/*
 * Manages the extra drawing attached to a model: a custom visual and a plane effect, both owned by
 * the extras object and released when replaced or destroyed. Rendering gives an enabled visual
 * priority over the plane effect. The free functions accept a null extras object, and a separate
 * test reads an actor's cover code.
 */
#include "game/flow/render_extras.h"

#include <new>

#include "animation/services/camera_service.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_entities_plane_probes.h"
#include "resources/services/render_service.h"

void XRayObject::Draw(ModelInstance* model, uint32_t, uint32_t) { SceneService_Get()->XRayObject_Draw(this, model); }

// Returns null when memory runs out.
XRayObject* XRayObject_Create() { return new (std::nothrow) XRayObject; }

ModelRenderExtras::~ModelRenderExtras() { ModelRenderExtras_Destroy(this); }

bool ModelRenderExtras::IsActive() {
  if (visual && visual->enabled) return true;
  return planeEffect && GameEntitiesPlaneProbes_Get()->PlaneProbe_Check(planeEffect);
}

void ModelRenderExtras::Render() {
  if (!visual || !visual->enabled) {
    if (planeEffect && GameEntitiesPlaneProbes_Get()->PlaneProbe_Check(planeEffect))
      GameEntitiesPlaneProbes_Get()->PlaneProbe_QueueDraw(planeEffect, model);
    return;
  }
  // An enabled visual that is not drawn now still keeps the plane effect from being queued.
  if (visual->drawNow && SceneService_Get()->SkinningAllowsCustomDraw()) visual->Draw(model, 0, 0);
}

namespace {

// Detaches the pointer first, then stops the effect before destroying its record.
void RenderExtrasReleasePlaneEffect(ModelRenderExtras* extras) {
  PlaneProbe* record = extras->planeEffect;
  if (!record) return;
  extras->planeEffect = nullptr;
  GameEntitiesPlaneProbes_Get()->PlaneEffect_Stop(record);
  GameEntitiesPlaneProbes_Get()->PlaneProbe_Destroy(record);
}

}  // namespace

// Releases the contents but not the object itself. Both pointers are cleared, so the destructor
// can run after an explicit call without releasing anything twice.
void ModelRenderExtras_Destroy(ModelRenderExtras* extras) {
  if (!extras) return;
  ModelCustomVisual* visual = extras->visual;
  extras->visual = nullptr;
  delete visual;
  RenderExtrasReleasePlaneEffect(extras);
}

void ModelRenderExtras_SetVisual(ModelRenderExtras* extras, ModelCustomVisual* visual) {
  if (!extras) return;
  // Setting the same visual again must not delete it, as the pointer is stored again below.
  if (extras->visual != visual) delete extras->visual;
  extras->visual = visual;
}

void ModelRenderExtras_SetPlaneEffect(ModelRenderExtras* extras, PlaneProbe* record) {
  if (!extras) return;
  if (extras->planeEffect != record) RenderExtrasReleasePlaneEffect(extras);
  extras->planeEffect = record;
}

bool ModelRenderExtras_IsActive(ModelRenderExtras* extras) { return extras && extras->IsActive(); }

void ModelRenderExtras_Render(ModelRenderExtras* extras) {
  if (extras) extras->Render();
}

// The current move's code takes precedence; the actor's own code counts only when there is no move
// or its code is 0. A move code of 3 gives false even if the actor's code is 6.
bool Actor_HasCoverCode6(Actor* actor) {
  int32_t code = 0;
  if (GameCharactersBodyMoves_Get()->Actor_HasCurrentMove(actor))
    code = GameCharactersBodyMoves_Get()->Actor_MoveCoverCode(actor);
  if (code == 0) code = GameCharactersBodyMoves_Get()->Actor_CoverCode(actor);
  return code == 6;
}
