// The wire records of a player's objects and who may send what.
//
// - PlayerInfoState (16 bytes, message 152): actor GUID, the five flag bits,
//   the value word and the actor-change time.
// - PlayerInfoAnnounce (92 bytes, message 153): the state, at 16 the name
//   (32 UTF-16 units and a terminator), at 84 the team, at 88 the role.
// A payload shorter than its record is refused whole; a name without its
// terminator is cut at 32 units.
//
//   PlayerInfoState s;
//   if (!PlayerInfoState_Read(m->payload, m->payloadLength, &s)) return;  // dropped
//   if (!PlayerInfo_SenderAllowed(m->type, m->sender, info)) return;      // wrong machine
#pragma once
#include <cstdint>
#include "foundation/ids/entity_ids.h"

constexpr uint32_t kPlayerInfoClassId = 32778;
constexpr uint32_t kPlayerInfoStateBytes = 16;
constexpr uint32_t kPlayerInfoAnnounceBytes = 92;
constexpr uint32_t kPlayerInfoNameUnits = 32;

// Bits of the state's flag word.
constexpr uint32_t kPlayerStateFlag0 = 1u << 0;
constexpr uint32_t kPlayerStatePause = 1u << 1;
constexpr uint32_t kPlayerStateGameWide = 1u << 2;
constexpr uint32_t kPlayerStateFlag3 = 1u << 3;
constexpr uint32_t kPlayerStateResume = 1u << 4;

struct PlayerInfoState {
  uint32_t actor = kEntityGuidNone;
  uint32_t flags = 0;
  uint32_t value = 0;
  float actorChangeTime = 0.0f;
};

struct PlayerInfoAnnounce {
  PlayerInfoState state;
  char16_t name[kPlayerInfoNameUnits + 1] = {};
  uint32_t team = 4;
  uint32_t role = 2;
};

bool PlayerInfoState_Read(const void* payload, uint32_t length, PlayerInfoState* out);
void PlayerInfoState_Write(const PlayerInfoState& state, uint8_t out[kPlayerInfoStateBytes]);
bool PlayerInfoAnnounce_Read(const void* payload, uint32_t length, PlayerInfoAnnounce* out);
void PlayerInfoAnnounce_Write(const PlayerInfoAnnounce& announce, uint8_t out[kPlayerInfoAnnounceBytes]);
// Copies at most `units` units of a possibly unterminated name and
// terminates it (out holds units + 1).
void PlayerInfo_CopyName(char16_t* out, const char16_t* in, uint32_t units);

// Who may send a message type to a player's objects from another machine.
enum PlayerInfoSenderRule : uint8_t {
  kPlayerSenderAnyMember,    // any member of the game
  kPlayerSenderHost,         // the host only
  kPlayerSenderOwnerOrHost,  // the machine of this player, or the host
  kPlayerSenderRequester,    // the machine named as the requester
  kPlayerSenderPartner,      // the co-operative partner's machine
};
PlayerInfoSenderRule PlayerInfo_SenderRuleOf(uint32_t type);
// True for messages made here, else by the type's rule: `sender` is the
// machine (player id) it came from, `playerId` the player the objects stand
// for, `requester` the player a partner request names and `partner` the
// partner's player id. A refusal is printed.
bool PlayerInfo_SenderAllowed(uint32_t type, uint32_t sender, uint32_t playerId, uint32_t requester,
                              uint32_t partner);
