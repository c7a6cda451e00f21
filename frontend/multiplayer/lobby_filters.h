// The lobby search filters of the server browser: which kinds of server to
// list, whether full, empty and passworded lobbies show, which adversarial
// game types are wanted, and for 23 game options whether a lobby must have
// the option on (1), off (2) or may have either (0). The live record is
// bound to the "Frontend.Lobby.Filter." variables; a backup record holds
// the values while the filter page edits them. The record is kept in the
// profile (LobbyFilter_Write / LobbyFilter_Read).
//
//   LobbyFilter_Register();                        // 39 variables
//   if (LobbyFilter_Matches(result)) ...           // the search's result test
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;
struct LobbySearchResult;

constexpr uint32_t kLobbyFilterSwitchCount = 16;
constexpr uint32_t kLobbyFilterWordCount = 23;
constexpr uint32_t kLobbyFilterBlockVersion = 4;

struct LobbyFilterRecord {
  // 0 dedicated, 1 player-hosted, 2 full, 3 empty, 4 passworded, 5 use the
  // game filters, 6..15 the game types DM, TDM, DK, TDK, CTF, RVM, TH, TTH,
  // DOM, 1CTF.
  bool switches[kLobbyFilterSwitchCount];
  // 0 any, 1 on only, 2 off only; in the order of the variables.
  int32_t words[kLobbyFilterWordCount];
};

// All switches on, all words 0.
void LobbyFilter_SetDefaults(LobbyFilterRecord* record);
LobbyFilterRecord* LobbyFilter_Live();
LobbyFilterRecord* LobbyFilter_Backup();

// The 39 variables (the 16 switches, then the 23 words with range 0..2).
void LobbyFilter_Register();
// The four filter page commands.
void LobbyFilter_RegisterCommands();

// The test the lobby search applies to every result it receives.
bool LobbyFilter_Matches(const LobbySearchResult* result);
// The browser's per-frame step: a pending password join, and one server
// kind kept selected.
void ServerBrowser_UpdateFilters();

// The profile block: version 4, 16 switch bytes, 23 words, each with its
// count. Read: older versions are consumed and leave the defaults, a newer
// one is left after its version word; a count that does not fit what is
// left ends the read with the defaults.
void LobbyFilter_Write(const LobbyFilterRecord* record, ChunkWriter* stream);
void LobbyFilter_Read(LobbyFilterRecord* record, ChunkReader* stream);
