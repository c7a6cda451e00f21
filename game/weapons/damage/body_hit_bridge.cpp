// A damage record and the body-hit record that carries it to the damaged
// entity's body: the entity's damage step sends one, the body's damage
// message reads the damage record back for its reaction and death.
#include <cmath>

#include "game/flow/services/damage_record.h"
#include "game/weapons/damage/damage_records.h"
#include "game/weapons/game_weapons.h"

namespace {

// The body-hit record of a damage record: its hit, target, the body's
// health after the hit, amount, kind, impulse, zones (the second is the
// first when unset), part and flags 0, 3 and 4; codes 0, range -1.
BodyHitRecord BodyHitFrom(const DamageRecord& r, uint32_t target, float health) {
  BodyHitRecord h;
  DamageInfoBase& base = h.hit.base;
  base.damageType = DamageRecord_DamageType(r);
  base.sourceDef = DamageRecord_SourceDef(r);
  base.instigator = DamageRecord_Instigator(r);
  base.owner = DamageRecord_Owner(r);
  base.shotId = DamageRecord_ShotId(r);
  base.amount = DamageRecord_Amount(r);
  const Vec3 v[3] = {DamageRecord_Position(r), DamageRecord_Direction(r), DamageRecord_Normal(r)};
  float* to[3] = {h.hit.position, h.hit.direction, h.hit.normal};
  for (int i = 0; i < 3; ++i) {
    to[i][0] = v[i].x;
    to[i][1] = v[i].y;
    to[i][2] = v[i].z;
  }
  h.hit.impactDef = DamageRecord_ImpactDef(r);
  h.target = target;
  h.health = health;
  h.amount2 = DamageRecord_Amount(r);
  h.hitKind = DamageRecord_HitKind(r);
  h.impulse = DamageRecord_Impulse(r);
  h.hitZone = DamageRecord_HitZone(r);
  h.hitZone2 = DamageRecord_HitZone2(r) == -1 ? h.hitZone : DamageRecord_HitZone2(r);
  h.partKey = DamageRecord_PartKey(r);
  h.flagA = r.bytes[0];
  h.flagB = r.bytes[3];
  h.flagC = r.bytes[4];
  h.range = -1.0f;
  return h;
}

}  // namespace

void BodyHitRecord_ToDamageRecord(const BodyHitRecord& h, DamageRecord* r) {
  DamageRecord_Clear(r);
  const DamageInfoBase& base = h.hit.base;
  DamageRecord_SetDamageType(r, base.damageType);
  DamageRecord_SetSourceDef(r, base.sourceDef);
  DamageRecord_SetInstigator(r, base.instigator);
  DamageRecord_SetOwner(r, base.owner);
  DamageRecord_SetShotId(r, base.shotId);
  DamageRecord_SetAmount(r, h.amount2);
  DamageRecord_SetTarget(r, h.target);
  DamageRecord_SetVector(r, 0, Vec3{h.hit.position[0], h.hit.position[1], h.hit.position[2]});
  DamageRecord_SetVector(r, 3, Vec3{h.hit.direction[0], h.hit.direction[1], h.hit.direction[2]});
  DamageRecord_SetVector(r, 6, Vec3{h.hit.normal[0], h.hit.normal[1], h.hit.normal[2]});
  DamageRecord_SetImpactDef(r, h.hit.impactDef);
  DamageRecord_SetImpulseStrength(r, h.impulse);
  DamageRecord_SetHitPart(r, h.partKey);
  DamageRecord_SetHitKind(r, h.hitKind);
  DamageRecord_SetHitZone(r, h.hitZone);
  DamageRecord_SetHitZone2(r, h.hitZone2);
  r->bytes[0] = h.flagA;
  r->bytes[3] = h.flagB;
  r->bytes[4] = h.flagC;
  DamageRecord_SetRange(r, h.range);
}

bool GameWeaponService::DamageRecord_SendToEntity(const DamageRecord& record, uint32_t guid, bool reliable,
                                                  float health) {
  BodyHitRecord_Send(BodyHitFrom(record, guid, health), guid, reliable);
  return true;
}

bool GameWeaponService::BodyHitRecord_ReadDamage(const void* payload, uint32_t size, bool packed, DamageRecord* out) {
  BodyHitRecord h;
  if (!out || !DamageFamily_Decode(kDamageFamilyBodyHit, &h, packed, payload, size)) return false;
  BodyHitRecord_ToDamageRecord(h, out);
  return true;
}

bool GameWeaponService::BodyHitRecord_ReadHealth(const void* payload, uint32_t size, bool packed, float* health) {
  BodyHitRecord h;
  if (!health || !DamageFamily_Decode(kDamageFamilyBodyHit, &h, packed, payload, size) || !std::isfinite(h.health))
    return false;
  *health = h.health;
  return true;
}
