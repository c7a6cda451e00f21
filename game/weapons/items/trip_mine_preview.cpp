// The trip mine's wire preview: the mine, wire and end models the local
// player sees while laying the wire, the controller that stretches the
// wire, the tint that tells whether it may be laid, and the debris dropped
// where the mine is set down.
#include "game/weapons/items/trip_mine_preview.h"

#include <initializer_list>
#include <new>

#include "animation/model/model_updaters.h"
#include "animation/services/camera_service.h"
#include "animation/services/game_entities_contacts.h"
#include "foundation/streams/attrib_set.h"
#include "game/weapons/items/trap_item.h"
#include "game/weapons/items/trap_item_classes.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/world/world_collision.h"
#include "resources/models/skinned_model.h"

namespace {

constexpr uint32_t kMineSkin = 0x0035E57Du, kMineWireModel = 0xC467CB82u, kMineEndModel = 0x7C0B8283u;
constexpr uint32_t kMineDebris = 0x48FA4770u;
constexpr uint32_t kMineWireBone = 0x0037B085u;
// The debris ray: 0.5 along the anchor's up axis from 0.25 before it.
constexpr float kDebrisRayLength = 0.5f, kDebrisRayLead = 0.25f;
constexpr uint32_t kDebrisKind = 4;
// The scene-list kind of the preview models: plain models of the frame.
constexpr uint32_t kTripMinePreviewSceneKind = 0;
// Closer than this (squared) the wire keeps its direction.
constexpr float kWireTurnMinSq = 0.001f;

Matrix3 MineMatrix(const Quat& q) {
  Matrix3 m;
  Quat_ToMatrix3(q, &m);
  return m;
}

// A model's wire bone in the world, else the fallback point.
Vec3 MineWireBone(ModelInstance* m, const Vec3& fallback) {
  Vec3 p;
  Matrix3 r;
  if (m && ModelInstance_FindBoneByHash(m, kMineWireBone, &p, &r, true, -1)) return p;
  return fallback;
}

// The debris of the definition falls on the surface under the anchor when
// that surface has a material with contact effects.
void MineDropDebris(TripMineItem* t, const AttribSet* e) {
  const uint32_t debris = AttribSet_GetHash(e, kMineDebris, 0);
  if (!debris) return;
  const Vec3 axis = Matrix3_Column(MineMatrix(t->anchorRotation), 1);
  RayQuery q{};
  q.origin = Vec3_Sub(t->anchorPoint, Vec3_Scale(axis, kDebrisRayLead));
  q.direction = axis;
  q.maxDistance = kDebrisRayLength;
  q.includeMask = -1;
  RayHit hit{};
  RayHit_Reset(&hit, q);
  const bool world = WorldCollision_RayCast(q, &hit);
  const bool scenery = Instances_RayCast(q, &hit);
  if ((!world && !scenery) || hit.materialId == 0) return;
  GameEntitiesContacts* s = GameEntitiesContacts_Get();
  const uint32_t table = s->Material_PhysObjectValue(hit.materialId);
  if (!table) return;
  s->TimedPhysObject_SpawnAt(Vec3_Add(q.origin, Vec3_Scale(axis, hit.distance)), axis, Vec3_Scale(axis, -1.0f),
                             debris, table, 0, kEntityGuidNone, 0, kDebrisKind, -1, false);
}

// End model, stretch, wire and mine, in that order (the stretch leaves the
// wire's controllers before the wire goes).
void MineFreeModels(TripMineItem* t) {
  delete t->endModel;
  t->endModel = nullptr;
  delete t->wireStretch;
  t->wireStretch = nullptr;
  delete t->wireModel;
  t->wireModel = nullptr;
  delete t->anchorModel;
  t->anchorModel = nullptr;
}

}  // namespace

// ---- the stretch -------------------------------------------------------------------

TripMineWireStretch::TripMineWireStretch(ModelInstance* w) : wire(w) {
  if (wire) ModelInstance_AddSecondaryUpdater(wire, this);
}

TripMineWireStretch::~TripMineWireStretch() {
  if (wire) ModelInstance_RemoveController(wire, this);
}

void TripMineWireStretch::ModifyPose(ModelInstance* instance, int32_t /*boneLimit*/) {
  ModelUpdater_PinBoneToPoint(instance, end);
}

// ---- the preview -------------------------------------------------------------------

void TripMineItem_BuildPreview(TripMineItem* t) {
  const AttribSet* e = t->BlueprintEntry();
  if (!e) return;
  MineFreeModels(t);
  const uint32_t owner = t->slot->holder->ownerId;
  const Matrix3 anchor = MineMatrix(t->anchorRotation);
  t->anchorModel = ModelInstance_ConstructAt(AttribSet_GetHash(e, kMineSkin, 0), t->anchorPoint, anchor, owner);
  MineDropDebris(t, e);
  if (TripMineItem_Preview() != t) return;
  const Vec3 from = MineWireBone(t->anchorModel, t->anchorPoint);
  t->wireModel = ModelInstance_ConstructAt(AttribSet_GetHash(e, kMineWireModel, 0), from, anchor, owner);
  if (t->wireModel) t->wireStretch = new (std::nothrow) TripMineWireStretch(t->wireModel);
  t->endModel = ModelInstance_ConstructAt(AttribSet_GetHash(e, kMineEndModel, 0), t->placementPoint,
                                          MineMatrix(t->placementRotation), owner);
}

void TripMineItem_UpdatePreview(TripMineItem* t) {
  if (t->anchorModel) {
    ModelInstance_SetTransform(t->anchorModel, t->anchorPoint, MineMatrix(t->anchorRotation));
    ModelInstance_Update(t->anchorModel, -1.0f);
  }
  if (t->endModel) {
    ModelInstance_SetTransform(t->endModel, t->placementPoint, MineMatrix(t->placementRotation));
    ModelInstance_Update(t->endModel, -1.0f);
  }
  if (t->wireModel) {
    const Vec3 from = MineWireBone(t->anchorModel, t->anchorPoint);
    const Vec3 to = MineWireBone(t->endModel, t->placementPoint);
    const Vec3 span = Vec3_Sub(to, from);
    Matrix3 r = t->wireModel->rotation;
    if (Vec3_Dot(span, span) >= kWireTurnMinSq) Matrix3_FromDirection(&r, span);
    ModelInstance_SetTransform(t->wireModel, from, r);
    if (t->wireStretch) t->wireStretch->end = Matrix3_MulVec3(Matrix3_Transpose(r), span);
    ModelInstance_Update(t->wireModel, -1.0f);
  }
  TripMineItem_PreviewTint(t);
  // The preview joins the frame's scene as the body draws.
  SceneService* scene = SceneService_Get();
  for (ModelInstance* m : {t->anchorModel, t->wireModel, t->endModel})
    if (m) scene->SceneModelList_Add(m, kTripMinePreviewSceneKind);
}

void TripMineItem_PreviewTint(TripMineItem* t) {
  if (TripMineItem_Preview() != t || (!t->wireModel && !t->endModel)) return;
  const bool blocked = (!TrapItem_NotPlacing(t) || !WeaponItem_IsBusy(t)) && !TripMineItem_WireClear(t);
  const float r = blocked ? 1.0f : 0.4f, g = blocked ? 0.4f : 1.0f;
  if (t->wireModel) ModelInstance_SetTintColour(t->wireModel, r, g, 0.4f, true);
  if (t->endModel) ModelInstance_SetTintColour(t->endModel, r, g, 0.4f, true);
}

void TripMineItem_DeletePreview(TripMineItem* t) {
  MineFreeModels(t);
  TripMineItem_ClearPreviewItem(t);
}

bool TripMineItem_WireClear(TripMineItem* t) {
  if (!TrapItem_CheckPlacement(t)) return false;
  if (!TripMineWire_LengthPlaceable(Vec3_DistanceSq(t->anchorPoint, t->placementPoint), t->minLength, t->maxLength))
    return false;
  const Vec3 from = MineWireBone(t->anchorModel, t->anchorPoint);
  const Vec3 span = Vec3_Sub(t->placementPoint, from);
  const float length = Vec3_Length(span);
  if (!(length > 0.0f)) return true;
  RayQuery q{};
  q.origin = from;
  q.direction = Vec3_Scale(span, 1.0f / length);
  q.ignoreGuid = t->slot->holder->ownerId;
  q.maxDistance = length;
  q.includeMask = -1;
  RayHit hit{};
  RayHit_Reset(&hit, q);
  RayQuery_CastStaticAndSolids(q, &hit);
  return hit.distance >= length;
}

bool TripMineItem::TakesBodySteps() { return WeaponItem_IsBusy(this); }

void TripMineItem::BodyStep() { TripMineItem_UpdatePreview(this); }
