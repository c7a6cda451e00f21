// The effects' answers of the game entities' service.
#include "game/entities/effects/plane_probe.h"
#include "game/entities/effects/timed_phys_object.h"
#include "game/entities/game_entities_service.h"
#include "animation/model/attach_node.h"
#include "game/entities/base/game_entity_body.h"
#include "game/flow/render_extras.h"

// The leading :: matters throughout these forwarders: unqualified, the name would find this member
// function again and recurse without end. A null probe answers false.
bool GameEntitiesService::PlaneProbe_Check(PlaneProbe* probe) { return probe && ::PlaneProbe_Check(probe); }

void GameEntitiesService::PlaneEffect_Stop(PlaneProbe* probe) { ::PlaneEffect_Stop(probe); }

// The free function dereferences both pointers unchecked, so both tests have to stay here.
void GameEntitiesService::PlaneProbe_QueueDraw(PlaneProbe* probe, ModelInstance* model) {
  if (probe && model) ::PlaneProbe_QueueDraw(probe, model);
}

// A null probe is accepted. After the call the caller's pointer is dead, so it must be dropped.
void GameEntitiesService::PlaneProbe_Destroy(PlaneProbe* probe) { ::PlaneProbe_Destroy(probe); }

// The cutscene's X-ray state: a probe of the default definition.
PlaneProbe* GameEntitiesService::PlaneProbe_CreateForModel(ModelInstance* model) {
  // Null comes back for a null model or a failed allocation. The probe belongs to the caller and
  // is released through PlaneProbe_Destroy.
  return ::PlaneProbe_Create(nullptr, model);
}
// The setters down to PlaneProbe_SetModel only store a value and ignore a null probe, so the
// result of a failed create may be passed on unchecked.
void GameEntitiesService::PlaneProbe_SetFirstPoint(PlaneProbe* probe, const Vec3& point) {
  if (probe) probe->firstPoint = point;
}
void GameEntitiesService::PlaneProbe_SetSecondPoint(PlaneProbe* probe, const Vec3& point) {
  if (probe) probe->secondPoint = point;
}
void GameEntitiesService::PlaneProbe_SetSecondValue(PlaneProbe* probe, float value) {
  if (probe) probe->secondValue = value;
}
// The flag is independent of secondValue here; a caller that changes the strength has to set both.
void GameEntitiesService::PlaneProbe_SetActive(PlaneProbe* probe, bool active) {
  if (probe) probe->active = active ? 1 : 0;
}
void GameEntitiesService::PlaneProbe_SetOrigin(PlaneProbe* probe, const Vec3& point) {
  if (probe) probe->origin = point;
}
void GameEntitiesService::PlaneProbe_SetDirectionPoint(PlaneProbe* probe, const Vec3& point) {
  if (probe) probe->directionPoint = point;
}
void GameEntitiesService::PlaneProbe_SetRotation(PlaneProbe* probe, const Matrix3& rotation) {
  if (probe) probe->rotation = rotation;
}
void GameEntitiesService::PlaneProbe_SetFirstValue(PlaneProbe* probe, float value) {
  if (probe) probe->firstValue = value;
}
// Only the pointer changes: the bone effect is not attached again and the new model's render value
// is not written. With a null model the probe's update functions return false without advancing.
void GameEntitiesService::PlaneProbe_SetModel(PlaneProbe* probe, ModelInstance* model) {
  if (probe) probe->model = model;
}

// Several neighbouring arguments are plain uint32_t, so the compiler will not notice two of them
// swapped; the order must match the free function's.
void GameEntitiesService::TimedPhysObject_SpawnAt(const Vec3& position, const Vec3& velocity, const Vec3& normal,
                                                  uint32_t effectKey, uint32_t tableKey, uint32_t decalSurface,
                                                  uint32_t sourceGuid, uint32_t targetGuid, uint32_t kind,
                                                  int32_t boneHash, bool alternativeSound) {
  ::TimedPhysObject_SpawnAt(position, velocity, normal, effectKey, tableKey, decalSurface, sourceGuid, targetGuid,
                            kind, boneHash, alternativeSound);
}

uint32_t GameEntitiesService::Material_PhysObjectValue(uint32_t materialId) {
  return ::Material_ContactEffectTableKey(materialId);
}

uint32_t GameEntitiesService::DefaultPhysObjectValue() { return ::ContactEffects_DefaultTableKey(); }

// ---- the bullet camera's X-ray render state ---------------------------------------

namespace {
// The body's X-ray object (made on demand when `create`), or null.
XRayObject* BodyXRay(uint32_t guid, bool create) {
  GameEntityBody* body = guid != kEntityGuidNone ? GameEntityBodyRegistry_Find(guid) : nullptr;
  if (!body) return nullptr;
  BodyRenderHook& hook = body->renderHook;
  // The hook has one visual slot shared by several kinds, so the kind is checked before the cast.
  // A visual of another kind gives null here, or is replaced when create is set.
  if (hook.visual && hook.visual->GetKind() == XRayObject::kKind) return static_cast<XRayObject*>(hook.visual);
  if (!create) return nullptr;
  XRayObject* object = XRayObject_Create();
  if (!object) return nullptr;
  ModelRenderExtras_SetVisual(&hook, object);
  // Written only on creation; later calls find the existing object and leave the hook's model as
  // it is.
  hook.model = AttachNode_AsModelInstance(body->GetModelInstance());
  return object;
}
}  // namespace

uint32_t GameEntitiesService::Character_XRayModel(uint32_t guid) {
  GameEntityBody* body = guid != kEntityGuidNone ? GameEntityBodyRegistry_Find(guid) : nullptr;
  return body ? body->XRayModelKey() : 0;
}

bool GameEntitiesService::Body_XRayCapable(uint32_t guid) {
  GameEntityBody* body = guid != kEntityGuidNone ? GameEntityBodyRegistry_Find(guid) : nullptr;
  return body && body->XRayCapable();
}

// The only X-ray call that creates the object, so it has to come before XRayState_SetView and
// XRayState_SetPiece, which do nothing without one.
void GameEntitiesService::XRayState_Enable(uint32_t guid, const Vec3& point, bool showsPiece) {
  XRayObject* x = BodyXRay(guid, true);
  if (!x) return;
  x->enabled = 1;
  x->capsuleEnd = x->haloEnd = point;
  // With showsPiece set, the halo's radius and flag keep their values until XRayState_SetPiece
  // writes them.
  if (!showsPiece) {
    x->haloRadius = 0.0f;
    x->haloEnabled = 0;
  }
}

// This also overwrites the halo's points and orientation, so a piece must be set after the view,
// or its placement is lost. The strength is stored as the radius.
void GameEntitiesService::XRayState_SetView(uint32_t guid, ObjectModel* referenceModel, const Vec3& reference,
                                            const Vec3& focus, const Matrix3& frame, float strength) {
  XRayObject* x = BodyXRay(guid, false);
  if (!x) return;
  x->extraModel = AttachNode_AsModelInstance(referenceModel);
  x->capsuleEnd = x->haloEnd = reference;
  x->capsuleStart = x->haloStart = focus;
  x->orientation = x->haloOrientation = frame;
  x->radius = strength;
}

void GameEntitiesService::XRayState_SetPiece(uint32_t guid, const Vec3& point, const Matrix3& frame, float weight) {
  XRayObject* x = BodyXRay(guid, false);
  if (!x) return;
  x->haloStart = x->haloEnd = point;
  x->haloOrientation = frame;
  x->haloRadius = weight;
  x->haloEnabled = weight > 0.0f ? 1 : 0;
}

void GameEntitiesService::XRayState_Clear(uint32_t guid) {
  GameEntityBody* body = guid != kEntityGuidNone ? GameEntityBodyRegistry_Find(guid) : nullptr;
  // The lookup without create makes sure that only an X-ray visual is taken off; a visual of
  // another kind stays on the hook.
  if (body && BodyXRay(guid, false)) ModelRenderExtras_SetVisual(&body->renderHook, nullptr);
}
