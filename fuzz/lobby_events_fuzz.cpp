// The lobby pages' side of what other machines send: the host's 52-byte
// game data record, lobby data messages through the host and member hooks
// (type, size, body, sending member) and member events with a member of
// any content. Byte 0 picks the message type, bytes 1..3 the sender and
// the size; then the record, then the body.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "animation/services/lobby_view.h"
#include "frontend/lobby/lobby_game_data.h"
#include "frontend/lobby/lobby_menus.h"
#include "game/multiplayer/base/server_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 + sizeof(LobbyGameData::bytes)) return 0;
  static const uint32_t kTypes[] = {0, 5, 12, 13, 14, 15, 32906, 32907, 32908, 32909, 32912, 65535};
  const uint32_t type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
  const uint32_t sender = data[1];
  LobbyGameData record;
  std::memcpy(record.bytes, data + 4, sizeof record.bytes);
  LobbyMenus_ApplyGameData(record);
  const ServerSettings* s = ServerSettings_Active();
  if (s->GameType < 0 || s->GameType > 14) __builtin_trap();
  const uint8_t* body = data + 4 + sizeof record.bytes;
  const size_t left = size - 4 - sizeof record.bytes;
  const uint32_t n = uint32_t(left < data[2] ? left : data[2]);
  LobbyMenus_OnHostMessage(sender, type, n ? body : nullptr, n);
  LobbyMenus_OnPeerMessage(sender, type, n ? body : nullptr, n);
  if (!std::isfinite(LobbyMenus_State().matchStartTime)) __builtin_trap();
  LobbyMemberView member;
  std::memcpy(&member, body, left < sizeof member ? left : sizeof member);
  member.name[kLobbyViewNameLength - 1] = 0;  // the network layer ends every name
  LobbyMenus_OnLobbyEvent(3 + (data[3] & 1), sender, &member);
  LobbyMenus_OnAutomatchEvent(data[3] >> 1 & 3, uint32_t(n) << 16 | data[3]);
  return 0;
}
