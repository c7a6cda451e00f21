// What the game asks of the damage, hit and impact records by message; the
// weapons library answers it. The null default answers "absent" (see
// docs/seams.md).
#pragma once
#include "game/flow/services/damage_record.h"

struct NetMessage;

// Where a hit landed, as a damage or hit-info record gives it.
struct BodyHitInfo {
  float position[3] = {};
  float direction[3] = {};
  float normal[3] = {};
  uint32_t effectKey = 0;
  uint32_t surfaceKey = 0;
  uint32_t attackerGuid = 999;
  int32_t boneHash = -1;
};

// What an impact record gives the impact's player: the source definition
// (its effect set), the point, direction and normal, the impact definition,
// the material, the entity credited, the camera shake and the shooter.
struct ImpactInfo {
  uint32_t sourceDef = 0;
  float position[3] = {};
  float direction[3] = {};
  float normal[3] = {};
  uint32_t impactDef = 0;
  uint32_t materialId = 0;
  uint32_t owner = 999;
  uint32_t shakeDef = 0;
  uint32_t instigator = 999;
};

class GameWeaponsDamageRecords {
 public:
  virtual ~GameWeaponsDamageRecords() = default;
  // Sends a damage record from one entity to another after a delay (s).
  virtual void DamageRecord_Send(const DamageRecord& /*record*/, uint32_t /*fromId*/, uint32_t /*toId*/,
                                 float /*delay*/) {}
  // A damage record (messages 32855, 32856): the GUID of the entity it
  // names; false when the payload is too short for the record.
  virtual bool DamageRecord_TargetGuid(const void* /*payload*/, uint32_t /*size*/, uint32_t* /*guid*/) { return false; }
  // An effect record (messages 32863, 32864), bit-packed outside a
  // single-player game: decoded and the effect started; false when the
  // payload is too short for the record.
  virtual bool EffectRecord_Start(const void* /*payload*/, uint32_t /*size*/, bool /*packed*/) { return false; }
  // ---- damage records by message: the attacker of a record (false when
  // the record cannot be read), its hit for the effect, and its delivery to
  // the entity it names.
  virtual bool DamageRecord_Attacker(const void* /*payload*/, uint32_t /*size*/, bool /*packed*/, uint32_t* /*guid*/) {
    return false;
  }
  virtual bool HitRecord_Decode(const void* /*payload*/, uint32_t /*size*/, uint32_t /*type*/, BodyHitInfo* /*out*/) {
    return false;
  }
  virtual void DamageRecord_Deliver(const void* /*payload*/, uint32_t /*size*/, bool /*packed*/) {}
  // The damage record a body-hit message (32857 raw, 32858 packed) carries;
  // false while the weapons are absent or the payload cannot be read.
  virtual bool BodyHitRecord_ReadDamage(const void* /*payload*/, uint32_t /*size*/, bool /*packed*/,
                                        DamageRecord* /*out*/) {
    return false;
  }
  // The body's health after the hit that a body-hit message carries (the
  // deciding machine's); false while the weapons are absent or the payload
  // cannot be read.
  virtual bool BodyHitRecord_ReadHealth(const void* /*payload*/, uint32_t /*size*/, bool /*packed*/,
                                        float* /*health*/) {
    return false;
  }
  // A damage step's result for an entity's body, with the body's health
  // after the hit: the body-hit record, raw 32857 offline, bit-packed 32858
  // in a network game (destination kind 2, target the GUID). False while
  // the weapons are absent: nothing was sent.
  virtual bool DamageRecord_SendToEntity(const DamageRecord& /*record*/, uint32_t /*guid*/, bool /*reliable*/,
                                         float /*health*/) {
    return false;
  }
  // ---- an impact record (messages 32859, 32860) as the game's system
  // handler plays it: the fields in the order of ImpactInfo. False when the
  // payload is not such a record; without weapons the handler reads its
  // own fixed layout.
  virtual bool ImpactRecord_Decode(const void* /*payload*/, uint32_t /*size*/, bool /*packed*/, ImpactInfo* /*out*/) {
    return false;
  }
  // The impact the handler played (the weapons' combat trace tells it).
  virtual void ImpactRecord_Played(const ImpactInfo& /*impact*/) {}
  // ---- a damage message (32855, 32856) received by a game entity: decoded,
  // passed through the damage filter and applied to its target. False when
  // it was dropped (null: taken as applied).
  virtual bool DamageMessage_Receive(NetMessage* /*message*/) { return true; }
  // ---- an area-damage request (32861 raw, 32862 packed) on the host's
  // system handler: checked and the explosion applied. False when it was
  // dropped (null: no weapons, nothing applied).
  virtual bool AreaDamage_Receive(NetMessage* /*message*/) { return false; }
  virtual void DamageRecord_ReportDeath(const DamageRecord& /*record*/, uint32_t /*victimGuid*/) {}
};

GameWeaponsDamageRecords* GameWeaponsDamageRecords_Get();
void GameWeaponsDamageRecords_Install(GameWeaponsDamageRecords* service);
