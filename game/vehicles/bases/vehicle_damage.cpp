// A vehicle takes ordinary hits until one reaches its health; then it is
// destroyed in one step: its occupants die, its body and every machine
// learn it, it freezes and (with a wreck blueprint) leaves the GUID table.
// While it drives it runs over the characters touching its front and
// hurts those at its sides.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/console.h"
#include "ai/actors/brains/ai_vehicle_brain.h"
#include "ai/actors/perception/ai_vehicle_targeting.h"
#include "ai/actors/perception/perception_sensor.h"
#include "entity/core/entity_set.h"
#include "entity/core/guid_table.h"
#include "entity/objects/services/object_services.h"
#include "foundation/math/quat.h"
#include "foundation/text/name_hash.h"
#include "game/flow/game_message_kinds.h"
#include "network/base/net_game.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/streams/attrib_set.h"
#include "game/characters/character/character.h"
#include "game/entities/base/game_entity_damage.h"
#include "game/entities/containers/corvane_container.h"
#include "game/vehicles/bases/vehicle.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/bodies/touch_pools.h"
#include "physics/geometry/box_volume.h"
#include "game/flow/services/game_weapons_damage_records.h"

namespace {

constexpr uint32_t kOccupantDeathKind = 0x41B0F569u;
constexpr uint32_t kRunOverKind = 0x9528251Cu;

// Copying the bytes with memcpy reinterprets the word without breaking the aliasing rules; a cast
// of the pointer would. W is the exact reverse, so F(W(x)) gives back x.
float F(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}
uint32_t W(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// header[1] takes precedence over header[0] when it is set. Records built by Lethal leave
// header[1] at none, so for them the answer is the attacker passed in.
EntityGuid Responsible(const DamageRecord& r) { return r.header[1] != kEntityGuidNone ? r.header[1] : r.header[0]; }

// A record with the defaults every built record keeps (no hit part,
// unknown distance).
DamageRecord Lethal(uint32_t kind, EntityGuid source, EntityGuid attacker, EntityGuid victim, float amount) {
  DamageRecord r;
  r.header[0] = attacker;
  r.header[1] = kEntityGuidNone;
  r.header[2] = victim;
  r.header[3] = kind;
  // The amount is stored as the bit pattern of the float, not as a converted integer, because the
  // record's words are unsigned. Readers must go through F.
  r.header[5] = W(amount);
  r.body[11] = 0xFFFFFFFFu;
  r.body[14] = source;
  r.body[15] = victim;
  // A negative distance counts as unknown: Vehicle_TakeDamage tests for it and measures the
  // distance itself before scoring.
  r.tail = W(-1.0f);
  return r;
}

// Addresses the message to the vehicle's own guid on this machine and marks it reliable. When no
// message can be allocated the notice is dropped and the caller carries on. The routed message is
// not freed here.
void PostToBody(Vehicle* v, uint16_t type, const void* payload, uint32_t length) {
  NetMessage* m = NetMessage_Alloc(type, length, 0, payload);
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = v->guid;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

}  // namespace

bool Vehicle::ApplyDamageRecord(const DamageRecord& record, bool forced, uint32_t extra) {
  return Vehicle_TakeDamage(this, record, forced, extra);
}

// Reports the attacker to the vehicle brain's sight table, with its place, direction and distance.
// A vehicle without a brain, targeting or table simply learns nothing.
void Vehicle_PerceiveAttacker(Vehicle* v, GameEntity* attacker) {
  AIVehicleTargeting* targeting = v->vehicleBrain ? v->vehicleBrain->targeting : nullptr;
  AIKnownTargetTable* sight = targeting ? targeting->sight : nullptr;
  if (!sight) return;
  const Vec3 at = attacker->GetWorldPosition();
  const Vec3 towards = Vec3_Sub(at, v->position);
  const float distance = Vec3_Length(towards);
  // An attacker at exactly the vehicle's position gives a zero direction instead of a division by
  // zero. Otherwise the result has length one: an offset of (0, 0, 20) gives distance 20 and
  // direction (0, 0, 1).
  const Vec3 direction = distance > 0.0f ? Vec3_Scale(towards, 1.0f / distance) : Vec3{0, 0, 0};
  sight->ReportIfEnabled(attacker->guid, attacker->classId, 0, at, direction, 1, distance);
}

// Returns true when the hit was applied or destroyed the vehicle, false when it was refused. The
// forced flag destroys the vehicle whatever the amount, but it does not get past the two refusals
// at the top.
bool Vehicle_TakeDamage(Vehicle* v, const DamageRecord& r, bool forced, uint32_t extra) {
  // Makes destruction a one-time event: later hits cannot kill the occupants, create a wreck or
  // score again.
  if (v->destroyed) return false;
  GameEntity* attacker = r.header[0] != kEntityGuidNone ? GameEntityRegistry_Find(r.header[0]) : nullptr;
  // A hit from the vehicle's own faction is refused. An attacker that is none, or that the
  // registry cannot find, skips this test and its hit counts.
  if (attacker && attacker->GetFaction() == v->GetFaction()) return false;
  const float amount = F(r.header[5]);
  // The amount is compared with the health left, so at health 300 a hit of 299 is an ordinary one
  // and a hit of 300 destroys. The negated form also sends an amount that is not a number down the
  // ordinary path.
  if (!(amount >= v->GetHealth()) && !forced) {
    const bool applied = GameEntity_ApplyDamage(v, r, false, extra);
    if (applied && Vehicle_Tracing(v))
      Console_PrintfNarrow("Vehicle %u: hit on part 0x%x for %.1f by %u, health %.0f", v->guid, r.body[11], amount,
                           Responsible(r), v->health);
    // The attacker is reported even when the damage was not applied, so a hit that costs no health
    // can still be noticed.
    if (attacker) Vehicle_PerceiveAttacker(v, attacker);
    return applied;
  }
  // Destruction; the last weak point whose key is the hit part counts.
  bool weak = false;
  uint32_t weakIndex = 0;
  const uint32_t part = r.body[11];
  // A hit part of 0 skips the weak point search, so the hit cannot match a weak point whose key is
  // 0.
  if (part != 0) {
    const uint32_t n = v->GetWeakPointCount();
    for (uint32_t i = 0; i < n; ++i)
      if (v->GetWeakPointKey(i) == part) {
        weak = true;
        weakIndex = i;
      }
  }
  // Set before the occupants are killed and the hooks run, so that a hit arriving during those
  // calls returns at the top and does not start a second destruction.
  v->destroyed = 1;
  v->KillOccupants(r);
  v->AfterDestroyed();
  if (weak) {
    const uint32_t payload[3] = {weakIndex, r.header[0], r.header[1]};
    PostToBody(v, kGameMsgWeakPointDestroyed, payload, sizeof(payload));
  } else {
    // The first three body words go out as they stand, followed by both attacker words.
    // CrushCharacters fills the same three body words with a position.
    const uint32_t payload[5] = {r.body[0], r.body[1], r.body[2], r.header[0], r.header[1]};
    PostToBody(v, kGameMsgDestroyed, payload, sizeof(payload));
  }
  if (v->vehicleBrain) Vehicle_NetSync(v);
  v->SetLinearVelocity(Vec3{0, 0, 0});
  v->SetAngularVelocity(Vec3{0, 0, 0});
  Entity_FireEventLinks(v, 3);
  Entity_FireEventLinks(v, 15);
  if (Vehicle_Tracing(v)) {
    if (weak)
      Console_PrintfNarrow("Vehicle %u: destroyed by %u at weak point %u", v->guid, Responsible(r), weakIndex);
    else
      Console_PrintfNarrow("Vehicle %u: destroyed by %u", v->guid, Responsible(r));
  }
  // Without a wreck the vehicle stays where it is, scores nothing and
  // stays in the GUID table.
  const uint32_t wreckBlueprint = AttribSet_GetHash(Vehicle_Blueprint(v), kVehicleAttrWreck, 0);
  // Returns true because the vehicle was destroyed, even though scoring and removal are skipped.
  // Code that must run for vehicles without a wreck has to stand above this line.
  if (!wreckBlueprint) return true;
  PhysicalObject_SetLinksBlocked(v, false);
  v->blockedLinkCount = 0;
  Vehicle_ReleaseBody(v);
  // The wreck is made on the host; the other machines get it replicated.
  if (!NetGame_Get() || NetGame_IsHost()) {
    // This branch also runs when there is no net game at all, so single play makes its own wreck.
    ContainerService::WreckRequest wreck;
    // The id is chosen before creation, which lets the container be looked up by it afterwards and
    // lets the vehicle remember it in wreckId.
    wreck.id = EntityGuid_TakeDynamic();
    wreck.blueprint = wreckBlueprint;
    // The variant replaces the default state ("on") when there is one.
    wreck.state = v->GetWreckVariant(weak, weakIndex);
    wreck.position = v->position;
    Matrix3_ToQuat(&wreck.rotation, v->orientation);
    wreck.killer = Responsible(r);
    wreck.thirdId = r.header[2];
    wreck.damageType = r.header[3];
    // If creation fails, wreckId and the hook are left out, but the kill is still scored and the
    // vehicle still leaves the table.
    if (ContainerService_Get()->CreateWreck(wreck)) {
      // The game's container keeps who destroyed the vehicle and how.
      if (CorvaneContainer* c = CorvaneContainer_Cast(ContainerEntity_FindByGuid(wreck.id, true))) {
        c->responsible = wreck.killer;
        c->lastHeaderWord = wreck.thirdId;
        c->lastDamageKind = wreck.damageType;
        c->gameFlags &= ~(kCorvaneContainerSwitchA | kCorvaneContainerSwitchB);
      }
      v->wreckId = wreck.id;
      v->AfterWreckCreated();
      if (Vehicle_Tracing(v)) Console_PrintfNarrow("Vehicle %u: wreck %u replaces it", v->guid, v->wreckId);
    }
  }
  // Works on a copy because the incoming record is const. A distance already known is kept; an
  // unknown one becomes the length from killer to vehicle, so an offset of (3, 0, 4) gives 5. It
  // is 0 when the responsible entity is not a character.
  DamageRecord scored = r;
  if (F(r.tail) < 0.0f) {
    Character* killer = CharacterRegistry_Find(Responsible(r));
    scored.tail = W(killer ? Vec3_Length(Vec3_Sub(killer->position, v->position)) : 0.0f);
  }
  // Scoring comes before the removal, while the vehicle can still be found by its guid.
  GameEntity_ScoreKill(v, scored);
  Entity_RemoveFromGuidTable(v);
  // The destroyed vehicle no longer updates.
  if (v->regFlags & kEntityRegInUpdateSet) {
    EntitySet_RemoveEntityBoth(EntitySets_Update(), v);
    v->regFlags &= ~kEntityRegInUpdateSet;
  }
  return true;
}

void Vehicle::KillOccupants(const DamageRecord& record) {
  for (EntityGuid id : occupants) Vehicle_KillOccupant(this, id, record);
}

// Kills one occupant; an empty seat or an id with no character is passed over, which lets
// KillOccupants walk the seats without checks of its own.
void Vehicle_KillOccupant(Vehicle* v, EntityGuid id, const DamageRecord& record) {
  Character* c = id != kEntityGuidNone ? CharacterRegistry_Find(id) : nullptr;
  if (!c) return;
  c->localFlags |= kPhysLocalDamageable;
  // The notice is routed before the damage record. It carries no payload, and failing to allocate
  // it does not stop the kill below.
  NetMessage* m = NetMessage_Alloc(kGameMsgKilledInVehicle, 0, 0, nullptr);
  if (m) {
    m->destination = kNetDestLocalObject;
    m->target = id;
    NetMessage_Route(m, true, true);
  }
  // The record names the occupant as its victim: the delivery applies it to
  // the entity it names, which the incoming hit's own target (the vehicle)
  // is not.
  DamageRecord kill = Lethal(kOccupantDeathKind, v->guid, Responsible(record), id, 1000.0f);
  // Two vectors that fill body words 3 to 8: (0, 0, 1) and (0, -1, 0). CrushCharacters puts its
  // hit direction and its up vector in the same places.
  const float dir[6] = {0, 0, 1, 0, -1, 0};
  std::memcpy(&kill.body[3], dir, sizeof(dir));
  GameWeaponsDamageRecords_Get()->DamageRecord_Send(kill, v->guid, id, 0.0f);
}

// Rebuilds the oriented box from the physics shape, the position and the orientation. Without a
// shape the extents stay zero, though the added reach of drive state 4 still applies.
void Vehicle::UpdateCrushBox() {
  float minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
  if (handle && handle->shape) {
    const Aabb& box = handle->shape->box;
    minX = box.minX, maxX = box.maxX, minY = box.minY, maxY = box.maxY, minZ = box.minZ, maxZ = box.maxZ;
  }
  const float length = std::fabs(maxZ - minZ);
  // In drive state 4 the front reaches 20 further while the back stays put. A vehicle 6 long then
  // spans 23 ahead and 3 behind: half length 13, centre 10 ahead of its position. In other states
  // it is half length 3, centred on the position.
  const float frontReach = length * 0.5f + (driveState == 4 ? 20.0f : 0.0f);
  const Vec3 along = Matrix3_Column(orientation, 2);
  const Vec3 front = Vec3_Add(position, Vec3_Scale(along, frontReach));
  const Vec3 back = Vec3_Sub(position, Vec3_Scale(along, length * 0.5f));
  // Width and height are enlarged by 1.3, so a width of 2 gives a half extent of 1.3. The length
  // is not enlarged; it is the distance between front and back.
  crushHalfExtents = Vec3{1.3f * (maxX - minX) * 0.5f, 1.3f * (maxY - minY) * 0.5f,
                          Vec3_Length(Vec3_Sub(front, back)) * 0.5f};
  crushCentre = Vec3_Scale(Vec3_Add(front, back), 0.5f);
  crushAxes = orientation;
}

// Sorts the touching characters by the angle between the vehicle's forward axis and the line to
// each one: front, side or behind. Front and side contacts get a damage record; those behind get
// none.
void Vehicle::CrushCharacters() {
  // Below a speed of 0.5 contact does no harm, so characters can stand against a parked vehicle.
  // The negated comparison also rejects a speed that is not a number.
  if (!vehicleBrain || destroyed || !handle || !handle->shape || !(speed >= 0.5f)) return;
  const AttribSet* blueprint = Vehicle_Blueprint(this);
  if (!blueprint) return;
  const Aabb& box = handle->shape->box;
  // Direction from the box's middle to a front corner, seen from above. A box 2 wide and 6 long
  // has halves 1 and 3, which normalise to about (0.32, 0, 0.95).
  const Vec3 corner = Vec3_Normalized(Vec3{(box.maxX - box.minX) * 0.5f, 0.0f, (box.maxZ - box.minZ) * 0.5f});
  const Vec3 forward = Vec3_Normalized(Matrix3_Column(orientation, 2));
  // The cosine of the angle between forward and that corner. In the 2 by 6 example it is about
  // 0.95, so the front is a cone of some 18 degrees to either side; a longer, narrower box gives a
  // tighter cone.
  const float frontLimit = Vec3_Dot(forward, Matrix3_MulVec3(orientation, corner));
  // The same corner mirrored to the back gives the negative limit, about -0.95 in the example.
  // Directions between the two limits count as the sides.
  const float sideLimit = Vec3_Dot(forward, Matrix3_MulVec3(orientation, Vec3{corner.x, corner.y, -corner.z}));
  const float ref = AttribSet_GetFloat(blueprint, kVehicleAttrCrushRefSpeed, 15.0f);
  EntityGuid touched[16];
  const uint32_t n = TouchingEntities(touched, 16);
  for (uint32_t i = 0; i < n; ++i) {
    Character* c = CharacterRegistry_Find(touched[i]);
    // The vehicle's own riders are spared, and so is an occupant getting out: LeaveStep detaches
    // it but sets vehicleId to this vehicle.
    if (!c || c->parentGuid == guid || c->vehicleId == guid) continue;
    const Vec3 d = Vec3_Normalized(Vec3_Sub(c->position, position));
    const float a = Vec3_Dot(d, forward);
    float amount;
    if (a >= frontLimit) amount = 1000.0f;
    else if (a >= sideLimit) amount = std::max(speed, ref) / ref * c->maxHealth * 0.03f;
    else continue;
    DamageRecord r = Lethal(kRunOverKind, guid, kEntityGuidNone, c->guid, amount);
    std::memcpy(&r.body[0], &c->position, 12);
    std::memcpy(&r.body[3], &d, 12);
    const Vec3 up{0, 1, 0};
    std::memcpy(&r.body[6], &up, 12);
    r.body[9] = W(5.0f);
    GameWeaponsDamageRecords_Get()->DamageRecord_Send(r, guid, c->guid, 0.0f);
  }
}

// Writes at most capacity owner guids and returns how many were written; touches beyond that are
// left out. No handle or no body gives 0. The owners need not be characters, so the caller looks
// each one up.
uint32_t Vehicle::TouchingEntities(EntityGuid* out, uint32_t capacity) {
  const PhysicsBody* body = handle ? handle->body : nullptr;
  uint32_t n = 0;
  for (const TouchRecord* t = body ? body->touched : nullptr; t && n < capacity; t = t->next) out[n++] = t->owner;
  return n;
}
