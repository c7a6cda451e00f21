/*
 * Throws spent cases as small physics bodies and draws a model on each until its lifetime runs
 * out. An ejector owns a fixed ring of entries, each with a prop, a model and a collision box.
 * CasingEjector_Spawn launches the entry at next and advances it, so a full ring reuses its oldest
 * case. CasingEjector_Update copies each live body's pose to its model, plays impact sounds and
 * destroys the body on expiry, while the model and box stay for the next throw.
 */
#include "game/weapons/firing/casing_ejector.h"

#include "animation/model/model_instance.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/vehicle_service.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/aabb.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "resources/models/skinned_model.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"

namespace {

constexpr float kMinExtentXY = 0.05f;
constexpr float kMinExtentZ = 0.1f;
constexpr float kImpulseBelowCentre = 0.02f;
constexpr float kClatterSpeedSq = 0.25f;
constexpr uint32_t kNoOwner = kEntityGuidNone;

// Widens [lo, hi] equally on both sides to at least `least`; how much it
// lacked.
float Widen(float* lo, float* hi, float least) {
  // A span of 0 to 0.02 with a least of 0.05 lacks 0.03 and becomes -0.015 to 0.035, so the centre
  // stays put.
  const float lack = least - (*hi - *lo);
  if (!(lack > 0.0f)) return 0.0f;
  *lo -= lack * 0.5f;
  *hi += lack * 0.5f;
  return lack;
}

bool OwnerPosition(uint32_t ownerId, Vec3* out) {
  RuntimeObject* o = EntitySet_FindRuntimeByGuid(EntitySets_Runtime(), ownerId);
  float xyz[3];
  if (!o || !o->GetPosition(xyz)) return false;
  *out = Vec3{xyz[0], xyz[1], xyz[2]};
  return true;
}

// Only shooters near the local player's camera throw anything.
bool NearTheLocalCamera(uint32_t ownerId) {
  Vec3 camera, owner;
  Matrix3 unused;
  if (!GamePlayerManager_Get()->LocalPlayerManagerExists() ||
      !GamePlayerLocal_Get()->BodyCameraTransform(&camera, &unused))
    return false;
  if (!OwnerPosition(ownerId, &owner)) return false;
  // The distance is scaled by the view factor before the comparison, so the cutoff shifts with the
  // current view.
  return Vec3_Length(Vec3_Sub(owner, camera)) * ModelLod_ViewFactor() <= kCasingEjectorMaxDistance;
}

// The entry's dynamic body, boxed by its model's bounds (too thin a box is
// widened; padY keeps half of what the height lacked).
PhysicsHandle* MakeBody(CasingEjector* e, uint32_t i) {
  PhysicsHandle* h = PhysicsHandle_Create(kPhysicsBodyDynamic);
  PhysicsBody* b = h ? h->body : nullptr;
  if (!b) {
    if (h) PhysicsHandle_Destroy(h);
    return nullptr;
  }
  // The overlap cache is cleared only when the mask changes, so that no entries gathered under the
  // old mask remain.
  if (b->overlapCache.excludeMask != kCasingEjectorFilter) {
    b->overlapCache.excludeMask = kCasingEjectorFilter;
    OverlapCache_Clear(&b->overlapCache);
  }
  Aabb box{0, 0, 0, 0, 0, 0};
  if (ModelInstance* m = e->models[i]) {
    ModelBounds_Update(m);
    ModelInstance_GetBounds(m, &box);
  }
  Widen(&box.minX, &box.maxX, kMinExtentXY);
  // A model 0.02 high lacks 0.03, so padY is 0.015. CasingEjector_Spawn subtracts it from the
  // body's y and CasingEjector_Update adds it back for the model, so the widening does not show as
  // an offset.
  e->padY = Widen(&box.minY, &box.maxY, kMinExtentXY) * 0.5f;
  Widen(&box.minZ, &box.maxZ, kMinExtentZ);
  // The box outlives the body and is only refilled here, since an entry gets a new body after each
  // expiry.
  if (!e->shapes[i]) e->shapes[i] = new BoxVolume();
  BoxVolume_Construct(e->shapes[i], box);
  PhysicsHandle_SetShape(h, e->shapes[i]);
  if (e->roundShape) PhysicsHandle_SetShapeKind(h, 2);
  b->flags = (b->flags | kBodyNotInGrid | 0x10000u) & ~kBodyNoKinematicPairs;
  // Cases thrown by a turret's gun do not collide with the turret.
  VehicleService* vehicles = VehicleService_Get();
  if (TurretBody* turret = vehicles->TurretBodyRegistry_Find(e->ownerId))
    b->ignoredBodyId = vehicles->Turret_PhysicsBodyId(turret);
  return h;
}

void PlayClatter(uint32_t sound, const Vec3& at, float volume) {
  AudioVoices* audio = AudioVoices_Get();
  const AudioSoundDefinition* def = sound ? audio->FindDefinition(sound) : nullptr;
  if (!def) return;
  int32_t voice = -1;
  audio->Play(def, &voice, at, volume, kNoOwner);
  // The voice handle is local to this call, so it is given up once the sound has started; -1 means
  // no voice was taken.
  if (voice != -1) audio->DetachVoice(&voice);
}

}  // namespace

CasingEjector::~CasingEjector() {
  for (uint32_t i = 0; i < capacity; ++i) {
    if (props[i].body) PhysicsHandle_Destroy(props[i].body);  // before the shape it points at
    delete models[i];
    delete shapes[i];
  }
  delete[] props;
  delete[] models;
  delete[] shapes;
}

CasingEjector* CasingEjector_Create(uint32_t modelId, uint32_t capacity, uint32_t ownerId, bool roundShape) {
  // The ring needs at least one entry, because CasingEjector_Spawn indexes props with next before
  // wrapping it.
  if (capacity == 0) return nullptr;
  CasingEjector* e = new CasingEjector();
  e->capacity = capacity;
  e->ownerId = ownerId;
  e->roundShape = roundShape ? 1 : 0;
  e->props = new CasingProp[capacity];
  e->models = new ModelInstance*[capacity];
  e->shapes = new BoxVolume*[capacity];
  for (uint32_t i = 0; i < capacity; ++i) {
    e->models[i] = ModelInstance_Construct(modelId);
    // Boxes and bodies are made on an entry's first throw; only the models are built up front.
    e->shapes[i] = nullptr;
  }
  return e;
}

uint32_t CasingEjector_Spawn(CasingEjector* e, const Vec3& position, const Matrix3& rotation, const Vec3& impulse) {
  // A shooter out of range uses up no entry, and the index is returned unchanged.
  if (!e || !NearTheLocalCamera(e->ownerId)) return e ? e->next : 0;
  CasingProp& p = e->props[e->next];
  // An entry whose case is still alive keeps its body, which is moved to the new throw.
  if (!p.body) p.body = MakeBody(e, e->next);
  if (p.body) {
    PhysicsHandle_Teleport(p.body, Vec3{position.x, position.y - e->padY, position.z});
    PhysicsHandle_SetOrientation(p.body, rotation);
    // A reused body still carries its last motion, so it is stopped before the impulse is applied.
    PhysicsHandle_SetVelocities(p.body, Vec3{0, 0, 0}, Vec3{0, 0, 0});
    const Vec4& c = p.body->body->centre;
    // The impulse acts 0.02 off the centre along y, so a sideways throw also sets the case
    // spinning.
    PhysicsHandle_AddImpulseAtPoint(p.body, impulse, Vec3{c.x, c.y - kImpulseBelowCentre, c.z}, true);
    p.lifeLeft = e->lifetime;
    p.impactCount = 0;
    e->anyAlive = 1;
  }
  // The index advances even when no body could be made. With a capacity of 3 it runs 0, 1, 2, 0.
  e->next = e->next + 1 >= e->capacity ? 0 : e->next + 1;
  return e->next;
}

void CasingEjector_Update(CasingEjector* e, float dt) {
  if (!e) return;
  bool alive = false;
  for (uint32_t i = 0; i < e->capacity; ++i) {
    CasingProp& p = e->props[i];
    if (!(p.lifeLeft > 0.0f) || !p.body) continue;
    const PhysicsBody* b = p.body->body;
    const Vec3 at = PhysicsHandle_GetPosition(p.body);
    if (ModelInstance* m = e->models[i]) {
      ModelInstance_SetTransform(m, Vec3{at.x, at.y + e->padY, at.z}, PhysicsHandle_GetOrientation(p.body));
      ModelInstance_Update(m, -1.0f);
      ModelInstance_ProcessAnimEventsOnce(m);
    }
    const bool touching = b && ((b->flags & kBodyTouched) || b->touchPoints || b->touched);
    Vec3 velocity{0, 0, 0};
    if (touching) PhysicsHandle_GetVelocities(p.body, &velocity, nullptr);
    // The limit is a squared speed, so 0.25 means 0.5 units per second; a case resting on the
    // ground makes no sound.
    if (touching && p.impactCount < e->maxImpactSounds && Vec3_LengthSq(velocity) > kClatterSpeedSq) {
      // The first impact plays at full volume and each later one is a step quieter.
      PlayClatter(e->impactSound, at, 1.0f - float(p.impactCount) * kCasingEjectorVolumeStep);
      ++p.impactCount;
    }
    p.lifeLeft -= dt;
    if (p.lifeLeft <= 0.0f) {
      PhysicsHandle_Destroy(p.body);
      // The null pointer makes the next throw of this entry build a new body.
      p.body = nullptr;
      continue;
    }
    alive = true;
  }
  e->anyAlive = alive ? 1 : 0;
}
