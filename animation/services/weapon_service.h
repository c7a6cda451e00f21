// What animation and game flow need of the weapons: items in hand, carry
// codes, sights and the damage records. The null default has no weapon.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

struct Actor;

// A damage record as messages 32855 and 32856 carry it: six header words
// (word 1 the attacker's entity id, word 3 the victim's), one 8-byte field,
// sixteen body words, six bytes, one tail word, packed little-endian.
struct DamageRecord {
  uint32_t header[6] = {};
  uint32_t field8[2] = {};
  uint32_t body[16] = {};
  uint8_t bytes[6] = {};
  uint8_t pad[2] = {};
  uint32_t tail = 0;
};
constexpr uint32_t kDamageRecordWireSize = 6 * 4 + 8 + 16 * 4 + 6 + 4;

class WeaponService {
 public:
  virtual ~WeaponService() = default;
  // The owner's current item: held, kind and carry codes, grid id.
  virtual bool Item_InHand(Actor* /*actor*/) { return false; }
  virtual uint32_t Item_KindCode(Actor* /*actor*/) { return 0; }
  virtual uint32_t Item_CarryCode(Actor* /*actor*/) { return 0; }
  virtual uint32_t Item_GridId(Actor* /*actor*/) { return 0; }
  virtual bool Weapon_IsBusy(Actor* /*actor*/) { return false; }
  // 1 or another mode of the current item.
  virtual int32_t Weapon_Mode(Actor* /*actor*/) { return 0; }
  // The weapon's current action animation and its phase; 0 none.
  virtual uint32_t Weapon_ActionAnim(Actor* /*actor*/, float* /*phase*/) { return 0; }
  // Notice of a non-fatal hit on a player-controlled carrier.
  virtual void Weapon_HitNotice(Actor* /*actor*/) {}
  // The sight of the current weapon: kind code (0 none), own animation by
  // number, and playing the sight's animation for its kind.
  virtual int32_t Sight_Kind(Actor* /*actor*/) { return 0; }
  virtual uint32_t Sight_Animation(Actor* /*actor*/, int32_t /*number*/) { return 0; }
  virtual void Sight_PlayAnimation(Actor* /*actor*/, int32_t /*kind*/, float /*startTime*/) {}
  // The level's firearms: reset, the game's object pointer and count
  // cleared, the scope glints reset and the local player's entity id.
  virtual void Firearms_Reset() {}
  virtual void Firearms_ClearObjects() {}
  virtual void ScopeGlints_Reset() {}
  virtual void SetLocalPlayerId(uint32_t /*entityId*/) {}
  // The weapons' update step 0xC243E4F4.
  virtual void Weapons_Step() {}
  // A damage record (messages 32855, 32856): the GUID of the entity it
  // names; false when the payload is too short for the record.
  virtual bool DamageRecord_TargetGuid(const void* /*payload*/, uint32_t /*size*/, uint32_t* /*guid*/) {
    return false;
  }
  // An effect record (messages 32863, 32864), bit-packed outside a
  // single-player game: decoded and the effect started; false when the
  // payload is too short for the record.
  virtual bool EffectRecord_Start(const void* /*payload*/, uint32_t /*size*/, bool /*packed*/) { return false; }
  // The display name (wide) of a weapon or item blueprint id; null when
  // neither blueprint has the entry or its name.
  virtual const char16_t* Weapon_DisplayName(uint32_t /*id*/) { return nullptr; }
  // The bone hash of the current item's grip (0 none) and whether the item
  // suppresses the arm IK.
  virtual uint32_t Item_GripBone(Actor* /*actor*/) { return 0; }
  virtual bool Item_SuppressesIk(Actor* /*actor*/) { return false; }
};

WeaponService* WeaponService_Get();
void WeaponService_Install(WeaponService* service);
