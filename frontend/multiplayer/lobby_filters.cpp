/*
 * Holds the server browser's filter choices, tests search results against them and stores them as
 * a versioned block. Console variables point straight into one live record, so an edit counts for
 * LobbyFilter_Matches at once; the page commands only snapshot, restore, reset or refresh around
 * it. LobbyFilter_Register has to run before the filters are used, because the live record starts
 * zeroed, with its switches off. ServerBrowser_UpdateFilters then keeps at least one server kind
 * selected, and LobbyFilter_Read changes its target only by a full commit or by setting the
 * defaults.
 */
#include "frontend/multiplayer/lobby_filters.h"

#include "animation/services/net_service.h"
#include "app/console_registry.h"
#include "foundation/streams/chunk_stream.h"
#include "frontend/multiplayer/server_browser.h"

namespace {

// The console variables hold addresses inside this object, so it is changed by assignment over it
// and must never be moved or replaced.
LobbyFilterRecord g_filterLive = {};
LobbyFilterRecord g_filterBackup = {};
// The two server-kind switches at the end of the previous browser update.
bool g_filterPrevDedicated = true;
bool g_filterPrevHosted = true;

const char16_t* const kFilterSwitchNames[kLobbyFilterSwitchCount] = {
    u"Frontend.Lobby.Filter.ShowDedicated",  u"Frontend.Lobby.Filter.ShowPlayerHosted",
    u"Frontend.Lobby.Filter.ShowFull",       u"Frontend.Lobby.Filter.ShowEmpty",
    u"Frontend.Lobby.Filter.ShowPassworded", u"Frontend.Lobby.Filter.UseGameFilters",
    u"Frontend.Lobby.Filter.Mode.DM",        u"Frontend.Lobby.Filter.Mode.TDM",
    u"Frontend.Lobby.Filter.Mode.DK",        u"Frontend.Lobby.Filter.Mode.TDK",
    u"Frontend.Lobby.Filter.Mode.CTF",       u"Frontend.Lobby.Filter.Mode.RVM",
    u"Frontend.Lobby.Filter.Mode.TH",        u"Frontend.Lobby.Filter.Mode.TTH",
    u"Frontend.Lobby.Filter.Mode.DMNTN",     u"Frontend.Lobby.Filter.Mode.AD",
};
const char16_t* const kFilterWordNames[kLobbyFilterWordCount] = {
    u"Frontend.Lobby.Filter.FriendlyFire",    u"Frontend.Lobby.Filter.Tagging",
    u"Frontend.Lobby.Filter.OneShotKills",    u"Frontend.Lobby.Filter.SingleBulletRld",
    u"Frontend.Lobby.Filter.ForceRespawn",    u"Frontend.Lobby.Filter.ZoomOutToReload",
    u"Frontend.Lobby.Filter.AimAssist",       u"Frontend.Lobby.Filter.SecondaryWeaps",
    u"Frontend.Lobby.Filter.Pistols",         u"Frontend.Lobby.Filter.Items",
    u"Frontend.Lobby.Filter.Glint",           u"Frontend.Lobby.Filter.ShowPlayerKiller",
    u"Frontend.Lobby.Filter.BulletCam",       u"Frontend.Lobby.Filter.BulletTrails",
    u"Frontend.Lobby.Filter.BulletDrop",      u"Frontend.Lobby.Filter.Wind",
    u"Frontend.Lobby.Filter.HeadShotsOnly",   u"Frontend.Lobby.Filter.SuddenDeath",
    u"Frontend.Lobby.Filter.NoCross",         u"Frontend.Lobby.Filter.Grenades",
    u"Frontend.Lobby.Filter.LandMines",       u"Frontend.Lobby.Filter.TripMines",
    u"Frontend.Lobby.Filter.TNT",
};
// The option bit each word tests; -1 items (no part in the test), -2 the
// wind (on when the strength is not 0).
constexpr int32_t kFilterItemsBit = -1;
constexpr int32_t kFilterWindBit = -2;
// Runs parallel to kFilterWordNames, so both tables must change together: index 2 is OneShotKills
// and tests bit 20, index 15 is Wind and takes the strength test instead of a bit.
const int32_t kFilterWordBits[kLobbyFilterWordCount] = {
    18, 24, 20, 22, 17, 25, 14, 8, 9, kFilterItemsBit, 23, 5, 4, 16, 15, kFilterWindBit, 21, 26, 27, 10, 12, 11, 13,
};
// The game-type switch of each adversarial type 4..13.
const uint32_t kFilterTypeSwitch[10] = {7, 6, 9, 8, 10, 12, 13, 14, 15, 11};

bool FilterBeginEditing(bool) {
  g_filterBackup = g_filterLive;
  return true;
}
// Restores the last snapshot taken; without a FilterBeginEditing beforehand that is an older one,
// at first the defaults from LobbyFilter_Register.
bool FiltersCancel(bool) {
  g_filterLive = g_filterBackup;
  return true;
}
// Nothing needs copying here, since the edits already sit in the live record; accepting only asks
// the browser to refresh.
bool FiltersAccept(bool) { return ServerBrowser_Refresh(false); }
bool FiltersReset(bool) {
  // The passworded choice is carried across the reset; the other 15 switches and the words go back
  // to their defaults.
  const bool passworded = g_filterLive.switches[4];
  LobbyFilter_SetDefaults(&g_filterLive);
  g_filterLive.switches[4] = passworded;
  return true;
}

// Each read checked against what is left of the stream.
uint64_t FilterLeft(ChunkReader* r) { return ChunkReader_BytesAvailable(r); }
bool FilterReadU32(ChunkReader* r, uint32_t* v) {
  *v = 0;
  if (FilterLeft(r) < 4) return false;
  ChunkReader_ReadU32(r, v);
  return true;
}
bool FilterSkip(ChunkReader* r, uint64_t bytes) {
  // A skip longer than the stream eats what is left and reports false, so a bad count cannot move
  // the reader past the end.
  if (bytes > FilterLeft(r)) {
    const uint64_t left = FilterLeft(r);
    ChunkReader_SkipChecked(r, left > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(left));
    return false;
  }
  return ChunkReader_SkipChecked(r, uint32_t(bytes));
}

}  // namespace

void LobbyFilter_SetDefaults(LobbyFilterRecord* record) {
  for (bool& s : record->switches) s = true;
  for (int32_t& w : record->words) w = 0;
}
LobbyFilterRecord* LobbyFilter_Live() { return &g_filterLive; }
LobbyFilterRecord* LobbyFilter_Backup() { return &g_filterBackup; }

void LobbyFilter_Register() {
  LobbyFilter_SetDefaults(&g_filterLive);
  g_filterBackup = g_filterLive;
  g_filterPrevDedicated = g_filterPrevHosted = true;
  for (uint32_t i = 0; i < kLobbyFilterSwitchCount; ++i)
    Console_RegisterVariable(kFilterSwitchNames[i], kConsoleVarBool, ConsoleVarDesc_Bool(&g_filterLive.switches[i]));
  for (uint32_t i = 0; i < kLobbyFilterWordCount; ++i)
    Console_RegisterVariable(kFilterWordNames[i], kConsoleVarInt, ConsoleVarDesc_Int(&g_filterLive.words[i], 0, 2));
}

void LobbyFilter_RegisterCommands() {
  Console_RegisterNewCommand(u"Frontend.Lobby.FilterBeginEditing",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Lobby.FilterBeginEditing",
                                                      &FilterBeginEditing));
  Console_RegisterNewCommand(
      u"Frontend.Lobby.FiltersCancel",
      ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Lobby.FiltersCancel", &FiltersCancel));
  Console_RegisterNewCommand(
      u"Frontend.Lobby.FiltersAccept",
      ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Lobby.FiltersAccept", &FiltersAccept));
  Console_RegisterNewCommand(
      u"Frontend.Lobby.FiltersReset",
      ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Lobby.FiltersReset", &FiltersReset));
}

bool LobbyFilter_Matches(const LobbySearchResult* r) {
  if (!r) return false;
  const LobbyFilterRecord& f = g_filterLive;
  // These lobbies are refused whatever the switches say. The type test also keeps gameType - 4
  // below from wrapping under zero.
  if (r->maxPlayers == 0 || r->gameType <= 3) return false;
  bool setAside = false;
  if (r->currentPlayers == 0 && !f.switches[3]) setAside = true;
  if (r->currentPlayers == r->maxPlayers && !f.switches[2]) setAside = true;
  if (r->hasPassword && !f.switches[4]) setAside = true;
  // With the game filters off, only the full, empty and password tests decide, and types above 13
  // can still pass.
  if (!f.switches[5]) return !setAside;
  if (setAside || r->gameType > 13) return false;
  // Type 7, for example, reads kFilterTypeSwitch[3], which is 8, the DK switch. The check against
  // 13 above keeps the index within the ten entries.
  if (!f.switches[kFilterTypeSwitch[r->gameType - 4]]) return false;
  for (uint32_t i = 0; i < kLobbyFilterWordCount; ++i) {
    const int32_t word = f.words[i];
    const int32_t bit = kFilterWordBits[i];
    if (word == 0 || bit == kFilterItemsBit) continue;
    // With the OneShotKills word at 1, a lobby whose bit 20 is clear is refused; at 2, one whose
    // bit 20 is set is refused.
    const bool on = bit == kFilterWindBit ? r->windStrength != 0 : ((r->optionBits >> bit) & 1u) != 0;
    if (word == 1 && !on) return false;
    if (word == 2 && on) return false;
  }
  return true;
}

void ServerBrowser_UpdateFilters() {
  ServerBrowser_RunPendingJoin();
  bool& dedicated = g_filterLive.switches[0];
  bool& hosted = g_filterLive.switches[1];
  // When both kinds end up off, the one on at the last update returns, with player-hosted
  // preferred. If only hosted was on and it gets switched off, it comes straight back. One
  // remembered flag is always true, so the else branch cannot leave both off.
  if (!dedicated && !hosted) {
    if (g_filterPrevHosted) hosted = true;
    else dedicated = g_filterPrevDedicated;
  }
  g_filterPrevDedicated = dedicated;
  g_filterPrevHosted = hosted;
}

// The block comes to 120 bytes: version 4, count 4, switches 16, count 4 and words 92.
// LobbyFilter_Read depends on this order.
void LobbyFilter_Write(const LobbyFilterRecord* record, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kLobbyFilterBlockVersion);
  ChunkWriter_WriteU32(w, kLobbyFilterSwitchCount);
  for (bool s : record->switches) ChunkWriter_WriteU8(w, s ? 1 : 0);
  ChunkWriter_WriteU32(w, kLobbyFilterWordCount);
  for (int32_t word : record->words) ChunkWriter_WriteU32(w, uint32_t(word));
}

void LobbyFilter_Read(LobbyFilterRecord* record, ChunkReader* r) {
  uint32_t version = 0;
  if (!FilterReadU32(r, &version)) {
    LobbyFilter_SetDefaults(record);
    return;
  }
  // A newer block leaves the record exactly as it was, not at its defaults.
  if (version > kLobbyFilterBlockVersion) return;
  // Payload sizes of versions 0 to 3, which carry no counts. Version 0 has 10 switch bytes and 15
  // words, so 70 bytes are consumed after the version word.
  static const uint32_t kOldSwitches[4] = {10, 10, 10, 15};
  static const uint32_t kOldWords[4] = {15, 17, 18, 22};
  // Values are gathered in a copy, so a stream that ends halfway never leaves the record partly
  // filled.
  LobbyFilterRecord read = *record;
  bool whole = version == kLobbyFilterBlockVersion;
  // Switches.
  uint32_t switches = version < 4 ? kOldSwitches[version] : 0;
  if (version == 4) {
    uint32_t count = 0;
    if (!FilterReadU32(r, &count)) {
      LobbyFilter_SetDefaults(record);
      return;
    }
    // An unexpected switch count is skipped as bytes and reading goes on to the words, so that the
    // stream still moves past the block; the cleared flag then forces the defaults.
    if (count != kLobbyFilterSwitchCount) {
      whole = false;
      if (!FilterSkip(r, count)) {
        LobbyFilter_SetDefaults(record);
        return;
      }
    } else {
      switches = count;
    }
  }
  if (switches > FilterLeft(r)) {
    FilterSkip(r, switches);
    LobbyFilter_SetDefaults(record);
    return;
  }
  for (uint32_t i = 0; i < switches; ++i) {
    uint8_t b = 0;
    ChunkReader_ReadU8(r, &b);
    read.switches[i] = b != 0;
  }
  // Words.
  uint32_t words = version < 4 ? kOldWords[version] : 0;
  if (version == 4) {
    uint32_t count = 0;
    if (!FilterReadU32(r, &count)) {
      LobbyFilter_SetDefaults(record);
      return;
    }
    if (count != kLobbyFilterWordCount) {
      // The 64-bit product matters: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and
      // skip nothing.
      FilterSkip(r, uint64_t(count) * 4);
      LobbyFilter_SetDefaults(record);
      return;
    }
    words = count;
  }
  if (uint64_t(words) * 4 > FilterLeft(r)) {
    FilterSkip(r, uint64_t(words) * 4);
    LobbyFilter_SetDefaults(record);
    return;
  }
  for (uint32_t i = 0; i < words; ++i) {
    uint32_t v = 0;
    ChunkReader_ReadU32(r, &v);
    // Stored values above 2 have no meaning to the match test and become 0, either.
    if (i < kLobbyFilterWordCount) read.words[i] = v <= 2 ? int32_t(v) : 0;
  }
  if (!whole) {
    LobbyFilter_SetDefaults(record);
    return;
  }
  *record = read;
}
