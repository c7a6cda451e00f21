/*
 * Packs and unpacks the fixed-layout state and announce payloads and decides which machine may
 * send a message type about a player. Readers check the length first and leave the output alone
 * when they refuse; writers use the same offsets, so both sides must change together. An announce
 * begins with a state record, so its functions reuse the state ones. The sender check turns the
 * type into a rule and tests it against ids its caller supplies.
 */
#include "game/entities/players/player_info_wire.h"

#include <cstring>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "entity/players/player_entity.h"
#include "foundation/ids/entity_ids.h"
#include "game/flow/game_message_kinds.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

bool PlayerInfoState_Read(const void* payload, uint32_t length, PlayerInfoState* out) {
  // Longer payloads pass and their tail is ignored, which lets PlayerInfoAnnounce_Read hand over
  // its whole payload.
  if (!payload || length < kPlayerInfoStateBytes) return false;
  const uint8_t* p = static_cast<const uint8_t*>(payload);
  // Copied by bytes because the payload need not be aligned; no byte order is converted, so both
  // machines must share one.
  std::memcpy(&out->actor, p + 0, 4);
  std::memcpy(&out->flags, p + 4, 4);
  std::memcpy(&out->value, p + 8, 4);
  std::memcpy(&out->actorChangeTime, p + 12, 4);
  return true;
}

void PlayerInfoState_Write(const PlayerInfoState& s, uint8_t out[kPlayerInfoStateBytes]) {
  std::memcpy(out + 0, &s.actor, 4);
  std::memcpy(out + 4, &s.flags, 4);
  std::memcpy(out + 8, &s.value, 4);
  std::memcpy(out + 12, &s.actorChangeTime, 4);
}

void PlayerInfo_CopyName(char16_t* out, const char16_t* in, uint32_t units) {
  uint32_t n = 0;
  // The limit is tested before in[n], so nothing past it is read: 40 letters with units 32 give 32
  // letters and the terminator in out[32].
  while (n < units && in[n]) {
    out[n] = in[n];
    ++n;
  }
  out[n] = 0;
}

bool PlayerInfoAnnounce_Read(const void* payload, uint32_t length, PlayerInfoAnnounce* out) {
  if (!payload || length < kPlayerInfoAnnounceBytes) return false;
  const uint8_t* p = static_cast<const uint8_t*>(payload);
  PlayerInfoState_Read(p, length, &out->state);
  // The peer's name may lack its terminator: at most 32 units are taken.
  char16_t raw[kPlayerInfoNameUnits + 1];
  // The 33 units of 2 bytes fill offsets 16 to 81; 82 and 83 are padding before the team.
  std::memcpy(raw, p + 16, sizeof(raw));
  PlayerInfo_CopyName(out->name, raw, kPlayerInfoNameUnits);
  std::memcpy(&out->team, p + 84, 4);
  std::memcpy(&out->role, p + 88, 4);
  return true;
}

void PlayerInfoAnnounce_Write(const PlayerInfoAnnounce& a, uint8_t out[kPlayerInfoAnnounceBytes]) {
  // Gives the padding a defined value instead of whatever the caller's buffer held.
  std::memset(out, 0, kPlayerInfoAnnounceBytes);
  PlayerInfoState_Write(a.state, out);
  char16_t name[kPlayerInfoNameUnits + 1] = {};
  PlayerInfo_CopyName(name, a.name, kPlayerInfoNameUnits);
  std::memcpy(out + 16, name, sizeof(name));
  std::memcpy(out + 84, &a.team, 4);
  std::memcpy(out + 88, &a.role, 4);
}

namespace {

// The types the PLAYERINFO entity hands to the player's actor besides the
// controller base's list.
bool IsActorType(uint32_t type) {
  switch (type) {
    case 27: case 28: case 156: case 186: case 187: case 188: case kGameMsgPlayerStatePlain:
    case kGameMsgPlayerStatePacked: case kGameMsgThrowRequest: case kGameMsgProjectileLaunch:
    case kGameMsgCharacterQuiet: case kGameMsgItemSubState: case kGameMsgItemRequest: case kGameMsgItemFire:
    case kGameMsgItemUseValues: case kGameMsgDamageRaw: case kGameMsgDamagePacked: case kGameMsgTrapPlaced:
    case kGameMsgAmmoResyncA: case kGameMsgAmmoResyncB:
      return true;
    default:
      return PlayerEntity_ForwardsType(type);
  }
}

}  // namespace

PlayerInfoSenderRule PlayerInfo_SenderRuleOf(uint32_t type) {
  switch (type) {
    // State, statistics and scoring: a client could otherwise rewrite
    // another player's state or statistics.
    case 152: case 153: case 140: case kGameMsgImpactRaw: case kGameMsgImpactPacked: case kGameMsgShotSummary:
      return kPlayerSenderHost;
    // IsActorType lists 156 as well; naming it here keeps it from the owner-or-host default.
    case 156:
      return kPlayerSenderAnyMember;
    case kGameMsgRestart:
      return kPlayerSenderRequester;
    case kGameMsgCoopAnswer:
      return kPlayerSenderPartner;
    case kGameMsgStance: case kGameMsgAIControlPlayer: case kGameMsgPlayerControlReturn: case kGameMsgBlockActions:
    case kGameMsgUnblockActions: case kGameMsgLookAt: case kGameMsgClearLookAt: case kGameMsgGrantItem:
    case kGameMsgHeartRateRest: case kGameMsgStartTime:
    case kGameMsgShotScore: case kGameMsgShotScoreTotal:  // the shooter's machine or the host's relay
      return kPlayerSenderOwnerOrHost;
    // The Destroy a player's machine sends when it leaves a match: from
    // anyone else it would remove another player from the match.
    case 2:
      return kPlayerSenderOwnerOrHost;
    default:
      return IsActorType(type) ? kPlayerSenderOwnerOrHost : kPlayerSenderAnyMember;
  }
}

bool PlayerInfo_SenderAllowed(uint32_t type, uint32_t sender, uint32_t playerId, uint32_t requester,
                              uint32_t partner) {
  if (sender == kNetMachineLocal) return true;
  NetService* net = NetService_Get();
  const bool host = net->IsHostMachine(sender);
  bool allowed = true;
  // Being the host does not by itself satisfy the requester or partner rule. The partner rule also
  // needs a partner to exist, or a sender equal to kEntityGuidNone would match an absent one.
  switch (PlayerInfo_SenderRuleOf(type)) {
    case kPlayerSenderAnyMember: allowed = true; break;
    case kPlayerSenderHost: allowed = host; break;
    case kPlayerSenderOwnerOrHost: allowed = host || NetGame_SenderHostsPlayer(sender, playerId); break;
    case kPlayerSenderRequester: allowed = sender == requester; break;
    case kPlayerSenderPartner: allowed = partner != kEntityGuidNone && sender == partner; break;
  }
  if (!allowed)
    Console_PrintfNarrow("Player %u: message %u from machine %u refused", playerId, type, sender);
  return allowed;
}
