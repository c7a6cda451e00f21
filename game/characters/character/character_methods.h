// The Character's smaller methods: dropping an item or a dog tag as a
// pickup, facing, the one-shot announcement to the player-info entity, the
// markup volume it stands in, its light exposure and the placement test at
// its home transform.
//
//   Character_DropItem(c, itemId, true, false);  // the item leaves as a pickup
//   Character_SampleLight(c);                    // once a frame, by the game flow
//   if (!Character_IsPlacementFree(c)) ...       // the home box is blocked
//
// What the pickups, the player-info records, the weapon items and the
// markup volumes answer comes through CharacterMethodsService; its null
// default spawns nothing and finds nothing.
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"
#include "game/flow/game_message_kinds.h"

class Character;
struct WeaponHolder;

constexpr uint32_t kDogTagDefinition = 0xB0F160DEu;  // NameHash("DogTag")
constexpr float kDropMaxSpeed = 2.0f;
constexpr float kDogTagRaise = 0.25f;
constexpr float kDogTagGroundRay = 20.0f;
constexpr uint32_t kPlayerAnnounceType = kGameMsgPlayerAnnounce;
constexpr uint16_t kPlacementExcludeGroup = 4;
constexpr float kPlacementRaise = 0.1f;
// The modeFlags bits that hold the two flags of the markup volume the
// Character stands in.
constexpr uint32_t kModeMarkupFirst = 1u << 11;
constexpr uint32_t kModeMarkupSecond = 1u << 22;

// One moving pickup to spawn.
struct CharacterPickupSpawn {
  uint32_t id = 999;
  Vec3 position{0, 0, 0};
  Matrix3 orientation = Matrix3_Identity();
  Vec3 velocity{0, 0, 0};
  Vec3 spin{0, 0, 0};
  uint32_t definition = 0;
  int32_t quantity = 1;
  uint32_t team = 4;
  uint32_t flag = 0;  // modeFlags bit 13 for a dropped weapon
  uint32_t kind = 0;  // 1 a dropped weapon, 0 a dog tag
  uint32_t ownerId = 999;
};

class CharacterMethodsService {
 public:
  virtual ~CharacterMethodsService() = default;
  // The pickup definition key of an item of the holder's weapon group; 0
  // when the item has none.
  virtual uint32_t WeaponItem_PickupKey(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  // The holder of the Character's body has this item as its current one:
  // the transform and velocity it keeps for it.
  virtual bool WeaponItem_HandTransform(Character* /*c*/, uint32_t /*itemId*/, Vec3* /*position*/,
                                        Matrix3* /*orientation*/, Vec3* /*velocity*/) {
    return false;
  }
  // The transform of the item's attach point (one per spin variant) on the
  // Character's object.
  virtual bool WeaponItem_AttachPoint(Character* /*c*/, uint32_t /*itemId*/, bool /*randomSpin*/, Vec3* /*position*/,
                                      Matrix3* /*orientation*/) {
    return false;
  }
  // The reserve count of the item's magazine record.
  virtual int32_t WeaponItem_ReserveCount(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  // Spawns the pickup; its id (999 when none was made).
  virtual uint32_t Pickup_SpawnMoving(const CharacterPickupSpawn& /*spawn*/) { return 999; }
  virtual void Pickup_SetKiller(uint32_t /*pickupId*/, uint32_t /*killerPlayerId*/) {}
  // Banks the record's carried tags (marking it for replication when that
  // changes it): the count taken and the record's team; false without a
  // record.
  virtual bool PlayerInfo_BankCarriedTags(uint32_t /*playerInfoId*/, uint32_t* /*taken*/, uint32_t* /*team*/) {
    return false;
  }
  // The game's tag-carry setting.
  virtual bool Game_TagCarry() { return false; }
  // The markup volume containing the position, trying currentId first: its
  // id and its two flags.
  virtual bool MarkupVolume_FindContaining(const Vec3& /*position*/, uint32_t /*currentId*/, uint32_t* /*id*/,
                                           bool /*flags*/[2]) {
    return false;
  }
};
CharacterMethodsService* CharacterMethodsService_Get();
void CharacterMethodsService_Install(CharacterMethodsService* service);  // null: the default

// The item of the holder's weapon group leaves as a pickup (nothing when
// it is absent or has no pickup definition), thrown at most 2 m/s.
void Character_DropItem(Character* c, uint32_t itemId, bool withReserve, bool randomSpin);
// A dog tag on the ground below the body; its id when the killer's body
// exists (the pickup then keeps the killer's player id), else 999.
uint32_t Character_DropDogTag(Character* c, uint32_t killerId);
// Ignores the zero vector; normalises a direction that is not of unit length.
void Character_SetFacing(Character* c, const Vec3& direction);
// Message 32824 to the player-info entity, once.
void Character_AnnouncePlayer(Character* c);
// Fires the entity's event links of key 3 once (modeFlags bit 14).
void Character_FireDeathEventOnce(Character* c);
// One of the three light sample points by the frame counter, and their average.
void Character_SampleLight(Character* c);
