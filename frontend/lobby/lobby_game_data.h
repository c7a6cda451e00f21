// The lobby game data: the 52-byte record by which the host publishes the
// match settings in the lobby (protocol and flags, game type, the
// quick-match keys, maximum players, level, the packed settings' last 32
// bytes with the automatch-lobby and launched bits), its application on
// the members, and the per-frame lobby step.
#pragma once
#include <cstdint>

constexpr uint32_t kLobbyGameDataSize = 52;
struct LobbyGameData {
  uint8_t bytes[kLobbyGameDataSize] = {};
};

void LobbyMenus_BuildGameData(LobbyGameData* out);
// False, with a console line and nothing changed, for another protocol, a
// game type above 14, a player count outside 2..16 or packed settings the
// settings refuse; a level this machine does not know leaves the lobby.
bool LobbyMenus_ApplyGameData(const LobbyGameData& record);
void LobbyMenus_PublishGameData();
void LobbyMenus_SyncSettings();
// The countdown's seconds left (0: none or reached), as lobby data message
// 14 carries them; the receiver's start time from such a body (false for a
// short body or a value that is not finite).
float LobbyMenus_RemainingCountdown();
bool LobbyMenus_ReceiveStartTime(const uint8_t* body, uint32_t size);
// The match's set-up from the lobby before its launch.
void LobbyMenus_PrepareLaunch();
// The host's hosting bandwidth check: false (the lobby left with a popup)
// when a measured bandwidth is below the hosting minimum.
bool LobbyMenus_CheckHostBandwidth();
