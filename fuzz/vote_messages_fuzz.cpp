// The votes' lobby messages and the "Vote.Call" and "MapRotation.AddMap"
// argument texts made of any bytes. The first byte picks the machine (bit
// 0: the lobby's host) and the message (bits 1-2: 32906 to 32909, or bit
// 3: the texts), the second the sending member.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/multiplayer/rotation/map_rotation.h"
#include "game/multiplayer/votes/votes.h"

namespace {
bool g_host = false;
uint32_t g_clock = 0;
bool MemberAt(uint32_t index, VoteMember* out) {
  if (index >= 4) return false;
  out->memberId = index + 1;
  std::snprintf(out->name, sizeof out->name, "member%u", index);
  out->local = index == 1;
  out->host = index == 0;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 512) return 0;
  g_host = (data[0] & 1) != 0;
  VoteEnvironment e;
  e.joined = [] { return true; };
  e.isHost = [] { return g_host; };
  e.memberCount = [] { return uint32_t(4); };
  e.memberAt = &MemberAt;
  e.lobbyPhase = [] { return uint8_t(4); };
  e.send = [](uint32_t, const uint8_t*, uint32_t) { return true; };
  e.canStartMatch = [] { return true; };
  e.startMatch = [] {};
  e.removeMember = [](uint32_t index) {
    if (index >= 4) __builtin_trap();
  };
  e.random = [] { return g_clock * 2654435761u; };
  e.nowMs = [] { return g_clock * 1000u; };
  e.nowSeconds = [] { return float(g_clock); };
  e.chatLine = [](const char16_t*) {};
  Vote_SetEnvironment(&e);
  ++g_clock;
  if (data[0] & 8) {
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    if (data[0] & 16) MapRotation_AddMapCommand(text.c_str());
    else Vote_Call(text.c_str());
  } else {
    const uint32_t kind = 32906 + ((data[0] >> 1) & 3);
    Vote_OnLobbyMessage(kind, uint32_t(size - 2), data + 2, data[1] % 6);
    Vote_Update();
  }
  if (Vote_State().expectedVoters < 0) __builtin_trap();
  Vote_SetEnvironment(nullptr);
  return 0;
}
