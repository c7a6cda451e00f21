// The pickups a Character takes, kind by kind.
#include "game/characters/character/character_pickups.h"

#include <cstring>

#include "game/characters/services/game_entities_player_teams.h"
#include "game/characters/services/game_entities_pickups.h"
#include "game/characters/services/game_weapons_pickups.h"
#include "foundation/time/clock.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_messages.h"
#include "game/characters/character/character_update.h"
#include "game/characters/shared/message_checks.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_flags.h"
#include "game/flow/services/game_multiplayer_scores.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "network/base/net_message.h"

namespace {
constexpr uint32_t kPickupNothing = 4, kPickupServerItem = 5, kPickupFlag = 6, kPickupScoreItem = 7;

// Moves a flag back to the base of its team index, at base again.
void PickReturnFlag(uint32_t pickupId, const PickupView& p) {
  Vec3 base{0, 0, 0};
  if (GameMultiplayerFlags_Get()->Flag_BasePosition(p.teamIndex, &base))
    GameEntitiesPickups_Get()->Pickup_PlaceAtBase(pickupId, base);
}

void PickStartCarry(Character* c) { c->flagCarryStart = GameType_Current() == 12 ? GameClock_Time() : 0.0f; }

// A flag: true when the pickup is to be touched (the carry starts).
bool PickFlag(Character* c, uint32_t pickupId, const PickupView& p) {
  GameMultiplayerFlags* mp = GameMultiplayerFlags_Get();
  uint32_t team = 0;
  const bool hasTeam = GameEntitiesPlayerTeams_Get()->PlayerInfo_TeamIndex(c->playerInfoId, &team);
  const bool alive = c->health > 0.0f;
  if (c->modeFlags & kCharModeCarryingFlag) {
    if (p.atBase) {
      if (alive) {
        GameMultiplayerScores_Get()->MultiplayerScore_AddPoint(c->playerInfoId);
        c->modeFlags &= ~kCharModeCarryingFlag;
        mp->Flag_SetTimer(mp->Rules_FlagTimerReset());
      }
      PickStartCarry(c);
      return true;
    }
    if (hasTeam && p.teamIndex == team) PickReturnFlag(pickupId, p);
    return false;
  }
  if (!hasTeam) return false;
  if (p.teamIndex == team) {
    PickReturnFlag(pickupId, p);
    return false;
  }
  const bool gameType8 = GameType_Current() == 8;
  if (!alive || (!gameType8 && mp->Flag_Clock() == 0.0f)) return false;
  if (!gameType8) mp->Flag_MarkTaken();
  c->modeFlags |= kCharModeCarryingFlag;
  PickStartCarry(c);
  return true;
}

void PickServerItem(Character* c, const PickupView& p) {
  const uint32_t words[2] = {kServerItemKey, p.value};
  NetMessage* m = NetMessage_Alloc(140, sizeof words, c->classId, words);
  if (!m) return;
  m->destination = 0;
  m->target = c->guid;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

// A tag of the Tag Harvest types: its count (the tags it holds) joins the
// player's hand, which the match's rules bank by whole hands into the
// score; the player's machine is told (the tag of another player in type
// 9, a hand banked, the count, the taker and who killed the tag's owner).
void PickScoreItem(Character* c, const PickupView& p) {
  const uint32_t count = p.count > 0 ? uint32_t(p.count) : 0u;
  const uint32_t threshold = GameMultiplayerFlags_Get()->Rules_ScoreItemThreshold();
  uint32_t banked = 0;
  GameMultiplayerStats_Get()->MultiplayerScore_AddTags(c->playerInfoId, count, &banked);
  uint8_t payload[16] = {};
  payload[0] = GameType_Current() == 9 && p.ownerId != kEntityGuidNone && p.ownerId != c->playerInfoId;
  payload[1] = threshold > 1 && banked > 0;
  std::memcpy(payload + 4, &count, 4);
  std::memcpy(payload + 8, &c->playerInfoId, 4);
  std::memcpy(payload + 12, &p.extra, 4);
  NetMessage* m = NetMessage_Alloc(kScoreItemNoticeType, sizeof payload, c->classId, payload);
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = c->guid;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

// A weapon, ammunition or item into the holder (none without one): false
// when refused and not forced.
bool PickIntoHolder(Character* c, const PickupView& p) {
  if (!c->weaponHolder) return true;
  GameWeaponsPickups* weapons = GameWeaponsPickups_Get();
  const uint32_t slot = p.kind == 3 ? kWeaponGroupItem : kWeaponGroupWeapon;
  const uint32_t key = p.kind == 3 ? p.itemKey : p.kind == 1 ? p.definition : p.ammoKey;
  return weapons->WeaponSlot_TakePickup(c->weaponHolder, slot, p.kind, key, p.count, p.forced) || p.forced;
}
}  // namespace

bool Character_TakePickup(Character* c, NetMessage* m) {
  const uint32_t id = CharMsg_Word(m, 0);
  if (id == c->guid) Character_Relay(c, m, false);
  GameEntitiesPickups* entities = GameEntitiesPickups_Get();
  PickupView p;
  if (!entities->Pickup_Describe(id, &p)) return true;
  if (p.kind != kPickupNothing) {
    if (p.taken) return true;
    bool touch = true;
    switch (p.kind) {
      case kPickupFlag: touch = PickFlag(c, id, p); break;
      case kPickupServerItem: PickServerItem(c, p); break;
      case kPickupScoreItem: PickScoreItem(c, p); break;
      case 1: case 2: case 3: touch = PickIntoHolder(c, p); break;
      default: break;
    }
    if (!touch) return true;
    entities->Pickup_Touch(id, c->guid);
  }
  Character_Relay(c, m, false);
  return true;
}
