// Character damage and death: the damage step of the Character (the
// situation filter, the outcome's voice lines, death notices and the flag
// drop), the friendly-fire decision GameEntity_ApplyDamage asks first, and
// what runs after a hit has landed.
//
//   if (Character_CanBeDamagedBy(c, record)) { ...apply...; Character_OnHit(c, record); }
//
// What the later subsystems answer (teams of player-info records and
// vehicles, tank hatches, squads, pickups, voice lines) comes through
// CharacterDamageRules, whose null default has none of them.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"
#include "game/flow/game_message_kinds.h"

class Character;
class BTInstance;
struct DamageRecord;

// Damage types and weapon keys with rules of their own.
constexpr uint32_t kDamageTypeCategory = 0x9643CB29u;     // "damagetype"
constexpr uint32_t kDamageTypeIsBullet = 0x078D451Bu;     // "isbulletdamage"
constexpr uint32_t kDamageTypeIsExplosive = 0xE2AF55FBu;  // "isexplosive"
constexpr uint32_t kDamageTypeStealthKill = 0xD2C22890u;  // "stealthkilldamage"
constexpr uint32_t kDamageTypeCollision = 0x9528251Cu;    // "collision_damage"
constexpr uint32_t kDamageTypeVehicleExplosion = 0x41B0F569u;
constexpr uint32_t kDamageTypeFromBelowAllowed = 0xEE9A8F4Cu;
constexpr uint32_t kWeaponCategory = 0x9372777Fu;
constexpr uint32_t kItemCategory = 0x2D6282F8u;
constexpr uint32_t kWeaponTypeKey = 0x51DDE356u;  // "weapontype"
constexpr uint32_t kFlagPickupDefinition = 0x002FFF6Cu;  // "Flag"
constexpr uint32_t kCharModeCarriesFlag = 0x200000u;     // modeFlags bit 21
constexpr uint16_t kCharDeathNoticeType = kGameMsgDeathNotice;

// What the Character's damage rules ask of later subsystems.
class CharacterDamageRules {
 public:
  virtual ~CharacterDamageRules() = default;
  // The game's friendly-fire switch and its always-report switch.
  virtual bool FriendlyFire() { return false; }
  virtual bool AlwaysReportKills() { return false; }
  // The team index of the player-info entity of a Character (false when it
  // has none).
  virtual bool PlayerInfo_Team(uint32_t /*characterId*/, uint32_t* /*team*/) { return false; }
  // The team answer of a vehicle of the vehicle registry (false: no vehicle).
  virtual bool Vehicle_Team(uint32_t /*vehicleId*/, uint32_t* /*team*/) { return false; }
  // A tank entity of this id: its open-hatch byte (false: no tank).
  // The default asks the vehicle service.
  virtual bool Tank_HatchOpen(uint32_t entityId, bool* open);
  // The brain's knowledge holds the id as a target; it has a revive
  // target; its alert flag. The game's rules answer the knowledge and the
  // alert state of a soldier's brain; no brain keeps a revive target, so
  // that answer stays false.
  virtual bool Brain_KnowsTarget(BTInstance* /*brain*/, uint32_t /*id*/) { return false; }
  virtual bool Brain_HasReviveTarget(BTInstance* /*brain*/) { return false; }
  virtual uint32_t Brain_AlertFlag(BTInstance* /*brain*/) { return 0; }
  // The squad member whose recorded position is nearest to a point, the
  // member `self` left out (the hit soldier's mates): its id and squared
  // distance; false without such a member.
  virtual bool Squad_NearestMember(uint32_t /*squadId*/, uint32_t /*self*/, const Vec3& /*point*/, uint32_t* /*id*/,
                                   float* /*distanceSquared*/) {
    return false;
  }
  // A dialogue line played on the Character (as an interrupt or not); true
  // when the line is to be kept as its last. The default speaks from the
  // Character's dialogue set (character_dialogue.h), which keeps the line
  // itself and decides which lines interrupt, and answers false.
  virtual bool Character_PlayDialogueLine(Character* c, uint32_t line, bool interrupt);
  // The flag clock and default flag team of capture modes.
  virtual void FlagClock_Add(float /*seconds*/) {}
  virtual uint32_t Flag_DefaultTeam() { return 4; }
  // A pickup spawned with a fresh dynamic id (CorvanePickupObject_Spawn);
  // the default takes the next id of the entities' dynamic range.
  virtual uint32_t Entity_FreshDynamicId();
  virtual void Pickup_Spawn(uint32_t /*id*/, const Vec3& /*position*/, uint32_t /*definition*/, int32_t /*quantity*/,
                            uint32_t /*team*/, uint32_t /*ownerId*/) {}
  // The dog tag a Character drops in game types 9 and 10.
  virtual void Character_DropDogTag(Character* c, uint32_t attackerId);  // character_methods.h
  // The weapon state poll of the current weapon after a hit.
  virtual void Weapon_PollHit(Character* /*c*/) {}
};
CharacterDamageRules* CharacterDamageRules_Get();
void CharacterDamageRules_Install(CharacterDamageRules* rules);  // null: the default

// Primary slot 0: the damage step. a and b go on to the entity's damage
// step. A record with a non-finite amount, point or direction is dropped.
void Character_ApplyDamage(Character* c, const DamageRecord& record, int32_t a, int32_t b);
// Primary slot 5: false for friendly fire.
bool Character_CanBeDamagedBy(Character* c, const DamageRecord& record);
// After a hit was applied: the weapon's hit poll, the attacker's events,
// the dog tag.
void Character_OnHit(Character* c, const DamageRecord& record);
bool Character_AllowsVehicleDamage(Character* c, const DamageRecord& record, bool explosive);
// True when the caller voices line 38; else the notices it sent.
bool Character_CheckDeathEvents(Character* c, const DamageRecord& record);
void Character_SendDeathNotice(Character* c);
// The carried flag goes back into the world as a "Flag" pickup.
void Character_DropCarriedFlag(Character* c, bool sameTeam);
// The damage type's bool attribute (false without type or entry), and the
// weapon key's int attribute, looked up in the weapon category, then the
// item category (false when neither has it).
bool DamageType_Bool(uint32_t damageType, uint32_t key);
bool WeaponEntry_Int(uint32_t weaponKey, uint32_t key, int32_t* out);
