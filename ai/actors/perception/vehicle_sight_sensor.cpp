/*
 * Maintains the sight records of an AI vehicle. Each update takes the eye from the targeting
 * object, ages the records, then hands eligible characters and vehicles to Consider, which casts a
 * ray only for what lies inside a cone. Consider and AgeRecords share each record's timer: one
 * sets it, the other counts it down, and a sighting is confirmed only at 0. Cone tests load one
 * cone at a time into fields of the sensor. Bones and ranges start at 0, so nothing is sighted
 * until Configure has read a knowledge blueprint. Merge brings in sightings from outside this
 * loop.
 */
#include "ai/actors/perception/vehicle_sight_sensor.h"

#include <cmath>

#include "ai/actors/brains/ai_module.h"
#include "ai/actors/brains/ai_vehicle_brain.h"
#include "ai/actors/perception/ai_vehicle_targeting.h"
#include "animation/services/vehicle_service.h"
#include "entity/objects/services/object_model.h"
#include "foundation/containers/hash_set.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/characters/character/character.h"
#include "game/entities/base/ai_ray_mode.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_body.h"
#include "entity/placed/query_tree.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "resources/blueprint.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kCupolaHorizontal = 89.0f;
constexpr float kLostMargin = 0.1f;
constexpr int32_t kRayExcludeMask = 32776;
constexpr uint32_t kVehicleSeatSlots = 8;
// Room for the target's linked character plus one occupant per seat, 1 + 8 = 9.
constexpr uint32_t kIgnoreCapacity = kVehicleSeatSlots + 1;

// Per cone: range, then horizontal, down and up. The last three follow the column order of degrees
// and angles, which SetCone relies on. A null key means the fixed kCupolaHorizontal is used
// instead of a blueprint value.
const char* const kConeKeys[kVehicleConeCount][4] = {
    {"Body.Cone.Range", "Body.Cone.Angle.Horizontal", "Body.Cone.Angle.Vertical.Down", "Body.Cone.Angle.Vertical.Up"},
    {"Turret.Cone.Range", "Turret.Cone.Angle.Horizontal", "Turret.Cone.Angle.Vertical.Down",
     "Turret.Cone.Angle.Vertical.Up"},
    {"Cupola.Cone.Range", nullptr, "Cupola.Cone.Angle.Vertical.Down", "Cupola.Cone.Angle.Vertical.Up"}};
const uint32_t kBoneKeys[kVehicleConeCount] = {kVehicleBodyBoneKey, kVehicleTurretBoneKey, kVehicleCupolaBoneKey};

uint32_t VehicleIdOf(AIVehicleSightSensor* s) { return s->targeting ? s->targeting->VehicleId() : 999u; }

// An entity the sensor may look at: a living, running character or vehicle
// of another team whose body has a model that shows; its class, position
// and aim point (a character's body target).
struct SightEntity {
  uint32_t id = 999;
  uint32_t entityClass = 0;
  Vec3 position{0, 0, 0};
  Vec3 aim{0, 0, 0};
};

bool BodyShows(uint32_t id) {
  GameEntityBody* body = GameEntityBodyRegistry_Find(id);
  return body && body->GetModelInstance() && body->IsVisible();
}

// The record of a character or vehicle still there and alive; false when
// its record must go.
bool EntityAlive(uint32_t id) {
  if (Character* c = CharacterRegistry_Find(id)) return c->GetHealth() > 0.0f;
  if (!VehicleRegistry_Find(id)) return false;
  GameEntity* e = GameEntityRegistry_Find(id);
  return !VehicleService_Get()->Vehicle_IsDestroyed(id) && (!e || e->GetHealth() > 0.0f);
}

bool FrameOfBone(AIVehicleSightSensor* s, uint32_t bone, Vec3* position, Matrix3* rotation) {
  // A key of 0 means no bone is set, so before Configure every cone is skipped.
  if (bone == 0) return false;
  GameEntityBody* body = GameEntityBodyRegistry_Find(VehicleIdOf(s));
  ObjectModel* model = body ? body->GetModelInstance() : nullptr;
  return model && ObjectModel_FindBoneByHash(model, bone, rotation, position, 1, -1);
}

// The point in the frame whose third axis is `axis`.
Vec3 IntoFrame(const Vec3& axis, const Vec3& relative) {
  // The frame is built from the axis alone, so the bone's roll about it has no effect. For a
  // rotation the transpose is the inverse, which takes the world offset into the frame.
  Matrix3 frame;
  Matrix3_FromDirection(&frame, axis);
  return Matrix3_MulVec3(Matrix3_Transpose(frame), relative);
}

// Overwrites the sensor's current cone, so it has to run before each InCone test of a different
// cone. The values stay set afterwards.
void SetCone(AIVehicleSightSensor* s, uint32_t cone) {
  s->coneRange = s->ranges[cone];
  s->coneTanHorizontal = s->angles[cone][0];
  s->coneTanDown = s->angles[cone][1];
  s->coneTanUp = s->angles[cone][2];
}

// A new sight record of the entity in the table (the table keys on the id).
AIKnownTarget* NewRecord(AIVehicleSightSensor* s, uint32_t entityId) {
  AIKnownTarget* r = AIKnowledgePool_Alloc();
  if (!r) return nullptr;
  r->serial = AIKnownTarget_NextSerial();
  r->entityId = entityId;
  r->sense = kAISenseSight;
  r->reporterId = 999;
  if (s->Insert(r)) return r;
  // A record the table did not take still belongs to this function and goes back to the pool;
  // after a successful Insert the table holds it.
  AIKnowledgePool_Free(r);
  return nullptr;
}

// Moves one entity's record through its states. With the default 2 s and updates of 0.5 s, a new
// record starts unconfirmed with timer 2.0, and the fourth update after that finds it at 0 and
// makes it perceived. An entity then lost gets 2.1 on each unseen update, so it must stay in sight
// for five updates to be perceived again.
void Consider(AIVehicleSightSensor* s, const SightEntity& e, const Vec3& from) {
  Vec3 d = Vec3_Sub(e.aim, from);
  const float distance = Vec3_Normalize(&d);
  AIKnownTarget* r = s->FindByEntity(e.id);
  // The offset is computed afresh because Vec3_Normalize has already turned d into a unit vector.
  // The cone test comes first to spare the ray casts for entities outside.
  const bool seen = !s->IsOutsideAllCones(distance, Vec3_Sub(e.aim, from)) && !s->IsOccluded(e.id);
  if (!seen) {
    if (!r) return;
    // Only a character that was never confirmed is dropped at once. An unconfirmed vehicle is
    // remembered like a confirmed target.
    if (r->state != kAIKnownUnconfirmed || r->entityClass != kCharacterClassId) {
      r->state = kAIKnownRemembered;
      r->timer = s->detectionTime + kLostMargin;
    } else {
      s->Remove(r);
    }
    return;
  }
  if (r) {
    // While the timer runs, position and age are left alone, so the record keeps ageing and a
    // lifetime shorter than the detection time would end it before it is confirmed.
    if (r->timer != 0.0f) return;
    r->age = 0.0f;
    r->knownPos = e.aim;
    r->sourcePos = e.position;
    r->direction = d;
    r->distance = distance;
    r->state = kAIKnownPerceived;
    return;
  }
  r = NewRecord(s, e.id);
  if (!r) return;
  r->entityClass = e.entityClass;
  r->kind = 1;
  r->knownPos = e.aim;
  r->direction = d;
  r->distance = distance;
  r->state = kAIKnownUnconfirmed;
  r->timer = s->detectionTime;
  r->sourcePos = e.position;
  r->preferred = AITargetFilter_Matches(s->targeting, e.id) ? 1 : 0;
}

// Common checks of an entity in the walks: running, alive, not the vehicle
// itself nor of its team, its body showing.
bool Eligible(uint32_t id, uint32_t self, bool teamKnown, uint32_t team, uint32_t otherTeam, const EntityCore* core) {
  // Health is not tested here; both walks check it before calling.
  if (id == self || !EntityCore_IsRunning(core)) return false;
  // If either team is unknown the callers pass teamKnown as false or compare nothing, and the
  // entity stays eligible.
  if (teamKnown && otherTeam == team) return false;
  return BodyShows(id);
}

void AgeRecords(AIVehicleSightSensor* s, float dt) {
  HashSetWalk walk(&s->records);
  while (void* item = walk.Next()) {
    AIKnownTarget* r = static_cast<AIKnownTarget*>(item);
    if (!EntityAlive(r->entityId)) {
      s->Remove(r);
      continue;
    }
    r->age += dt;
    // Clamped to exactly 0, because Consider compares the timer with 0.0f: 0.1 left minus a step
    // of 0.5 gives 0, not -0.4.
    r->timer = r->timer - dt > 0.0f ? r->timer - dt : 0.0f;
    // Consider sets the age of a perceived target back to 0 on each sighting, so this limit ends
    // records that are no longer confirmed by sight.
    if (r->age >= s->lifetime) s->Remove(r);
  }
}

}  // namespace

AIVehicleSightSensor::AIVehicleSightSensor(AIVehicleTargeting* owner) : AISightSensorBase(owner), targeting(owner) {}

void AIVehicleSightSensor::Configure() {
  const uint32_t vehicle = VehicleIdOf(this);
  const AttribSet* own = VehicleService_Get()->Vehicle_BlueprintSet(vehicle);
  const uint32_t key = AttribSet_GetHash(own, NameHash_Compute("KnowledgeBlueprint"), 0);
  const AttribSet* k = key ? Blueprint_FindProperty(kKnowledgeBlueprintClass, key) : nullptr;
  // Without a knowledge blueprint the ranges, bones, degrees and times keep their present values;
  // only the tangents below are computed again. With one, a missing range or angle reads as 0.
  if (k) {
    for (uint32_t c = 0; c < kVehicleConeCount; ++c) {
      bones[c] = AttribSet_GetHash(k, kBoneKeys[c], 0);
      ranges[c] = AttribSet_GetFloat(k, NameHash_Compute(kConeKeys[c][0]), 0.0f);
      for (uint32_t a = 0; a < 3; ++a)
        degrees[c][a] = kConeKeys[c][a + 1] ? AttribSet_GetFloat(k, NameHash_Compute(kConeKeys[c][a + 1]), 0.0f)
                                            : kCupolaHorizontal;
    }
    detectionTime = AttribSet_GetFloat(k, NameHash_Compute("CanSee.Timer"), 2.0f);
    lifetime = AttribSet_GetFloat(k, NameHash_Compute("Knowledge.Lifetime"), 10.0f);
  }
  // Every angle, the horizontal ones too, as its tangent (not halved).
  for (uint32_t c = 0; c < kVehicleConeCount; ++c)
    for (uint32_t a = 0; a < 3; ++a) angles[c][a] = std::tan(degrees[c][a] * kDegreesToRadians);
}

bool AIVehicleSightSensor::Load(ChunkReader* r) {
  if (ChunkReader_BytesAvailable(r) < 4) return false;
  uint32_t version = 0;
  // Versions 0 and 1 are both accepted; 2 and above fail before the base reads anything.
  ChunkReader_ReadU32(r, &version);
  // A newer record is of an unknown layout.
  return version <= kVehicleSightVersion && AISightSensorBase::Load(r);
}

void AIVehicleSightSensor::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kVehicleSightVersion);
  AISightSensorBase::Save(w);
}

void AIVehicleSightSensor::Update(float dt) { AIVehicleSightSensor_Update(this, dt); }

bool AIVehicleSightSensor::IsOutsideAllCones(float /*distance*/, const Vec3& point) {
  // The point is relative to the vehicle; each cone stands at its bone and
  // reaches its range from there.
  Vec3 vehiclePos;
  Matrix3 basis;
  // A vehicle without a transform sees nothing: every point counts as outside.
  if (!VehicleService_Get()->Vehicle_Transform(VehicleIdOf(this), &vehiclePos, &basis)) return true;
  for (uint32_t c = 0; c < kVehicleConeCount; ++c) {
    Vec3 at;
    Matrix3 rotation;
    if (!FrameOfBone(this, bones[c], &at, &rotation)) continue;
    const Vec3 relative = Vec3_Sub(Vec3_Add(vehiclePos, point), at);
    // Squared lengths avoid a root: with a range of 60 the limit is 3600. The negated form also
    // skips the cone when the length is not a number.
    if (!(Vec3_LengthSq(relative) <= ranges[c] * ranges[c])) continue;
    SetCone(this, c);
    const Vec3 axis = Matrix3_Column(rotation, 2);
    if (InCone(IntoFrame(axis, relative))) return false;
    if (c == kVehicleConeCupola && InCone(IntoFrame(Vec3_Neg(axis), relative))) return false;
  }
  return true;
}

// Casts in two stages, first against static geometry, then against entities. A static hit blocks
// the view unless an entity is struck in front of it; an entity that is struck blocks it unless it
// is the target or lies at the aim point.
bool AIVehicleSightSensor::IsOccluded(uint32_t entityId) {
  const uint32_t vehicle = VehicleIdOf(this);
  VehicleService* vehicles = VehicleService_Get();
  uint32_t ignore[kIgnoreCapacity];
  uint32_t ignored = 0;
  Vec3 point{0, 0, 0};
  if (Character* c = CharacterRegistry_Find(entityId)) {
    if (c->postureType == 1) Character_GetEyesPosition(c, &point, true);
    else Character_GetBodyTargetPosition(c, &point, true);
    if (c->linkedCharacterId != 999) ignore[ignored++] = c->linkedCharacterId;
  } else if (GameEntity* e = GameEntityRegistry_Find(entityId)) {
    point = e->GetWorldPosition();
  } else {
    // An entity that is no longer registered counts as occluded.
    return true;
  }
  // The vehicle's own occupants must not block its view. A tank contributes the single id from
  // Tank_KeptId, any other vehicle its seats; 999 marks an empty place.
  if (targeting && targeting->VehicleClass() == kVehicleClassTank) {
    const uint32_t kept = vehicles->Tank_KeptId(vehicle);
    if (kept != 999) ignore[ignored++] = kept;
  } else {
    for (uint32_t seat = 0; seat < kVehicleSeatSlots && ignored < kIgnoreCapacity; ++seat) {
      const uint32_t id = vehicles->Vehicle_SeatOccupant(vehicle, seat);
      if (id != 999) ignore[ignored++] = id;
    }
  }
  RayQuery q{};
  q.origin = eyePos;
  Vec3 d = Vec3_Sub(point, eyePos);
  const float length = Vec3_Normalize(&d);
  q.direction = d;
  // The ray ends at the aim point, so nothing behind the target can block it.
  q.maxDistance = length;
  q.ignoreGuid = vehicle;
  q.flags = 1;
  q.excludeMask = kRayExcludeMask;
  q.includeMask = -1;
  RayHit hit;
  // A named local, so that it lives until the function returns and spans all the casts below.
  AIRayModeScope mode(true);
  RayQuery_CastStatic(q, &hit);
  bool blocked = hit.worldHit != 0;
  RayFilter filter{&hit, 0, nullptr, ignored, ignore};
  if (blocked) {
    RayQuery shortened = q;
    // Cut to the static hit, so that only entities in front of that geometry are found.
    shortened.maxDistance = hit.distance;
    if (QueryTree_RayCastExcluding(*QueryTree_Get(), shortened, &filter) && hit.ownerGuid != 0) blocked = false;
  } else {
    QueryTree_RayCastExcluding(*QueryTree_Get(), q, &filter);
  }
  if (blocked) return true;
  if (hit.ownerGuid == 0 || hit.ownerGuid == entityId) return false;
  // A different entity within 0.01 of the aim point does not block: at length 50 a hit at 49.995
  // passes, one at 40 occludes.
  const float gap = hit.distance - length;
  return (gap < 0.0f ? -gap : gap) >= 0.01f;
}

void AIVehicleSightSensor_Update(AIVehicleSightSensor* s, float dt) {
  if (!s->targeting) return;
  // IsOccluded starts its ray at eyePos, so the eye must be fetched before any call to Consider.
  s->targeting->GetEye(&s->eyePos, &s->eyeDir);
  // Done before the transform is checked, so records age out even while the vehicle has none.
  // Running before Consider also means a record made in this update starts with its full timer.
  AgeRecords(s, dt);
  const uint32_t self = VehicleIdOf(s);
  VehicleService* vehicles = VehicleService_Get();
  Vec3 from;
  Matrix3 basis;
  if (!vehicles->Vehicle_Transform(self, &from, &basis)) return;
  uint32_t team = 0;
  const bool teamKnown = vehicles->Vehicle_Team(self, &team);
  {
    EntitySetBucketWalk walk(CharacterRegistry(), true);
    while (void* entry = walk.Next()) {
      Character* c = static_cast<Character*>(static_cast<Entity*>(entry));
      // An entity skipped here does not reach Consider, so its record is not marked as lost in
      // this update and is only aged.
      if (c->GetHealth() <= 0.0f || !Eligible(c->guid, self, teamKnown, team, Character_GetTeam(c), c)) continue;
      SightEntity e;
      e.id = c->guid;
      e.entityClass = kCharacterClassId;
      e.position = c->GetWorldPosition();
      Character_GetBodyTargetPosition(c, &e.aim, true);
      Consider(s, e, from);
    }
  }
  EntitySetBucketWalk walk(VehicleRegistry(), true);
  while (void* entry = walk.Next()) {
    Entity* v = static_cast<Entity*>(entry);
    uint32_t otherTeam = 0;
    const bool otherKnown = vehicles->Vehicle_Team(v->guid, &otherTeam);
    if (!EntityAlive(v->guid) || !Eligible(v->guid, self, teamKnown && otherKnown, team, otherTeam, v)) continue;
    SightEntity e;
    e.id = v->guid;
    e.entityClass = v->classId;
    Matrix3 other;
    if (!vehicles->Vehicle_Transform(v->guid, &e.position, &other)) continue;
    // Vehicles have no separate body target; their position serves as the aim point.
    e.aim = e.position;
    Consider(s, e, from);
  }
}

bool AIVehicleSightSensor_IsInBodyCone(AIVehicleSightSensor* s, const Vec3& point) {
  Vec3 vehiclePos, at;
  Matrix3 basis, rotation;
  if (!VehicleService_Get()->Vehicle_Transform(VehicleIdOf(s), &vehiclePos, &basis)) return false;
  if (!FrameOfBone(s, s->bones[kVehicleConeBody], &at, &rotation)) return false;
  SetCone(s, kVehicleConeBody);
  // Only the bone's direction is used here; the offset is measured from the vehicle position,
  // unlike in IsOutsideAllCones, which measures from the bone.
  return s->InCone(IntoFrame(Matrix3_Column(rotation, 2), Vec3_Sub(point, vehiclePos)));
}

AIKnownTarget* AIVehicleSightSensor_Merge(AIVehicleSightSensor* s, const AIKnownTarget* record) {
  if (!record) return nullptr;
  if (s->ranges[0] == 0.0f && s->ranges[1] == 0.0f && s->ranges[2] == 0.0f) return nullptr;
  Vec3 from{0, 0, 0};
  Matrix3 basis;
  VehicleService_Get()->Vehicle_Transform(VehicleIdOf(s), &from, &basis);
  AIKnownTarget* r = s->FindByEntity(record->entityId);
  if (!r) {
    r = NewRecord(s, record->entityId);
    if (!r) return nullptr;
    // A new record takes over the reporter's direction and distance, while an existing one has
    // them computed from this vehicle's position. An existing record also keeps its state.
    r->direction = record->direction;
    r->distance = record->distance;
    r->state = kAIKnownRemembered;
  } else {
    Vec3 d = Vec3_Sub(record->knownPos, from);
    r->distance = Vec3_Normalize(&d);
    r->direction = d;
  }
  r->entityId = record->entityId;
  r->entityClass = record->entityClass;
  r->sense = record->sense;
  r->kind = record->kind;
  r->age = record->age;
  r->knownPos = record->knownPos;
  r->sourcePos = record->sourcePos;
  r->score = 0.0f;
  // With no time left to wait, the next update that sees the entity makes the record perceived at
  // once.
  r->timer = 0.0f;
  r->preferred = AITargetFilter_Matches(s->targeting, r->entityId) ? 1 : 0;
  return r;
}
