// The in-game kill feed: the last 8 kill and death notices, each shown for
// 8 s, and the console commands the feed's widgets read, row 0 the newest:
//
//   KillFeed_Add(&killer, &victim, icon, kKillWeaponRifle, 100.0f);
//   Corvane.Chat.KilledMessageKillerName 0     -> the killer's name
//   Corvane.Chat.KilledMessageDistance 0       -> 125.9m (100 ^ 1.05)
//
// A death without a killer (a fall, a suicide) names only the dead player.
#pragma once
#include "foundation/ids/entity_ids.h"
#include <cstdint>

constexpr uint32_t kKillFeedNotices = 8;
constexpr float kKillFeedSeconds = 8.0f;
constexpr uint32_t kKillFeedNameChars = 33;
constexpr uint32_t kKillIconDefault = 0xB9C5B2C3u;
constexpr uint32_t kKillIconNoWeapon = 0x2B6AB0F5u;
constexpr uint32_t kKillFeedTextTable = 0x0033155Fu;
constexpr uint32_t kKillFeedDistanceKey = 0x0ACF89D2u;
constexpr uint32_t kKillTeamNone = 4;
constexpr uint32_t kKillPlayerNone = kEntityGuidNone;

enum KillWeaponClass : int32_t { kKillWeaponRifle = 0, kKillWeaponPistol = 1, kKillWeaponItem = 2, kKillWeaponNone = 3 };

struct KillIcon {
  uint32_t key = kKillIconDefault;
  float uv[4] = {};
};

struct KilledMessage {
  float time = 0.0f;
  char16_t killerName[kKillFeedNameChars] = {};
  int32_t killerTeam = 0;
  int32_t killerPlayerId = 0;
  KillIcon weaponIcon;
  char16_t victimName[kKillFeedNameChars] = {};
  int32_t victimTeam = kKillTeamNone;
  int32_t victimPlayerId = kKillPlayerNone;
  KillIcon causeIcon;
  float distance = 0.0f;
  uint8_t causeFlag = 0;
  int32_t weaponClass = kKillWeaponNone;
  int32_t localTeam = 0;
};

// One side of a notice: a player's name, team and network player id, and
// where its body stands (for a distance not known by the shot).
struct KillFeedPlayer {
  const char16_t* name = u"";
  int32_t team = 0;
  int32_t playerId = 0;
  bool hasPosition = false;
  float position[3] = {};
};

// What the feed asks of the match: the time, the local player (its id and
// team), whether the game has teams and the shot-distance exponent. The
// default reads the game; tests install their own (null: the default).
struct KillFeedEnvironment {
  float (*now)() = nullptr;
  int32_t (*localPlayerId)() = nullptr;
  int32_t (*localTeam)() = nullptr;
  bool (*teamGame)() = nullptr;
  float (*distanceExponent)() = nullptr;
};
void KillFeed_SetEnvironment(const KillFeedEnvironment* environment);

// Registers the commands (once) and starts an empty feed; Free ends it.
void KillFeed_Init();
void KillFeed_Free();
void KillFeed_Clear();
// Once a game frame: notices older than 8 s leave.
void KillFeed_Update();
// A kill (killer set) or a death without killer (null killer). A distance
// that is negative or not a number is measured between the two bodies.
void KillFeed_Add(const KillFeedPlayer* killer, const KillFeedPlayer& victim, uint32_t iconKey, int32_t weaponClass,
                  float distance);
// A character died, by the damage record's source and owner (999: the
// source is the attacker itself): the killing weapon's icon and class come
// from the attacker's current weapon, a projectile's definition or the
// source entity's blueprint; the players are found by their bodies. A death
// by no player's hand, or by one's own, names only the victim.
void KillFeed_OnDeath(uint32_t sourceId, uint32_t ownerId, uint32_t victimCharacter, float distance);

// What this machine holds of a death's source and owner, as the death
// gathers it: whether each exists here, their current weapons, and what
// the source is (a live projectile with a definition, another game entity).
struct KillHeldWeapon {
  bool held = false;
  uint32_t icon = 0;        // the item's icon key
  int32_t weaponType = 0;   // the item definition's WeaponType (2: pistol)
};
struct KillSourceFacts {
  bool sourceExists = false, ownerExists = false;
  KillHeldWeapon sourceWeapon, ownerWeapon;
  // A live projectile with a definition: its owner (999: none) and, when
  // the definition's item blueprint exists, the icon it names.
  bool projectile = false;
  uint32_t projectileOwner = kKillPlayerNone;
  bool projectileBlueprint = false;
  uint32_t projectileIcon = 0;
  // Another game entity: its blueprint entry's icon, and the character of
  // the player who owns it (a trap's placer; 999: no owner player known).
  bool gameEntity = false;
  bool entityEntry = false;
  uint32_t entityIcon = 0;
  uint32_t entityOwnerCharacter = kKillPlayerNone;
};
struct KillWeapon {
  uint32_t icon = 0;
  int32_t weaponClass = kKillWeaponNone;
};
// The attacking character of a death (999: none) and the killing weapon's
// icon and class, by the source and owner ids and what is known of them.
uint32_t KillFeed_ResolveAttacker(uint32_t sourceId, uint32_t ownerId, const KillSourceFacts& facts,
                                  KillWeapon* weapon);
uint32_t KillFeed_Count();
// Row 0 is the newest; null past the count.
const KilledMessage* KillFeed_At(uint32_t row);
