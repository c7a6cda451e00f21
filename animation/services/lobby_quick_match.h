// The quick-match page's part of the automatch, handed over by the lobby
// pages as they set up (null: none): the search filters it fills (the
// count answered), the lobby it creates, and one line of its status
// history (false: no such line). Main thread.
//
//   LobbyQuickMatch_Hooks().create = &CreateQuickMatchLobby;
#pragma once
#include <cstdint>

struct LobbySearchFilter;

struct LobbyQuickMatchHooks {
  uint32_t (*searchFilters)(LobbySearchFilter* out, uint32_t capacity) = nullptr;
  void (*create)() = nullptr;
  bool (*statusLine)(uint32_t line) = nullptr;
};

inline LobbyQuickMatchHooks& LobbyQuickMatch_Hooks() {
  static LobbyQuickMatchHooks hooks;
  return hooks;
}
