/*
 * Keeps a fixed array of maps to play and an index into it, and writes the chosen entry into the
 * active server settings. Console commands check their arguments and call the MapRotation_
 * functions, which change the shared g_rotation. An entry stores a display name and a game type,
 * not a level, so its level is looked up again through g_env at each use and can turn out to be
 * missing. MapRotation_RotateToIndex is the one place that applies an entry; adding the first map,
 * advancing and removing the current map all go through it. The g_env table must have no null
 * members, because its functions are called unchecked.
 */
#include "game/multiplayer/rotation/map_rotation.h"

#include <cstdio>
#include <cstring>

#include "animation/services/lobby_view.h"
#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/text/text_parse.h"
#include "foundation/text/text_util.h"
#include "foundation/text/utf8.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/level_desc.h"
#include "game/flow/levels/level_lists.h"
#include "game/flow/services/frontend_service.h"
#include "game/multiplayer/base/server_settings.h"
#include "resources/text/text_table.h"

namespace {

MapRotation g_rotation;
// Holds the last level handed to R_KeepPending. A later rotation overwrites it, and here only
// MapRotation_Reset sets it back to 0.
uint32_t g_pendingLevel = 0;

// ---- the game's level lists
uint32_t R_FindLevel(const char16_t* name, int32_t gameType) {
  const LevelDesc* d = LevelList_FindByDisplayName(name, gameType);
  // A level id here is the descriptor's name hash, and 0 means no level. A descriptor whose file
  // does not exist also gives 0, so callers need just the one test.
  return d && LevelDesc_FileExists(d) ? LevelDesc_GetNameHash(d) : 0;
}
const char16_t* R_DisplayText(uint32_t levelId) {
  const LevelDesc* d = LevelDescList_FindByLevelId(levelId);
  const char16_t* text = d ? TextTable_FindByRef(TextRef{d->textKey, d->textTable}) : nullptr;
  // Never null, so callers can convert or print the result without a check of their own.
  return text ? text : u"";
}
uint32_t R_GameMode(uint32_t levelId) {
  const LevelDesc* d = LevelDescList_FindByLevelId(levelId);
  // 16 lies above the highest mode R_ShowMap will name (13), so a level without a descriptor
  // prints an empty mode.
  return d ? LevelDesc_GetGameMode(d) : 16;
}
// Counts the same list, 7, that R_MapAt indexes; the two must stay on one list or the loop in
// R_ListMapsCommand runs over the wrong range.
uint32_t R_MapCount() { return LevelList_Count(7); }
// The first descriptor with the entry's name hash, when its file exists.
uint32_t R_MapAt(uint32_t index) {
  const uint32_t id = LevelDesc_GetNameHash(LevelList_DescAt(7, index));
  const LevelDesc* d = LevelDescList_FindByLevelId(id);
  return d && LevelDesc_FileExists(d) ? id : 0;
}
bool R_TypeHasLevel(uint32_t levelId, int32_t gameType) { return LevelList_FindByNameHash(levelId, gameType) >= 0; }
// The lobby pages are up: the rotated level is the lobby's at once.
bool R_LobbyMenus() { return NetService_Get()->LobbySystem_Record()->menusActive; }
void R_KeepPending(uint32_t levelId) { g_pendingLevel = levelId; }
// The changed settings are published again by the lobby: in the match's
// record while a match runs, else before the next one.
void R_Republish() {
  LobbySystemRecord* sys = NetService_Get()->LobbySystem_Record();
  if (GameFlow_Vars().mode.current == kTopModeInGame) sys->inMatchSettingsChanged = true;
  else sys->preGameSettingsChanged = true;
}
// The front end keeps the flag that stops the next return to the lobby
// from rotating a second time.
void R_SetRotationRequested() { FrontEndService_Get()->SetRotationRequested(); }
bool R_InGame() { return GameFlow_Vars().mode.current == kTopModeInGame; }

// Filled by position, so the order must follow the members of MapRotationEnvironment. Several
// members share a signature, for example R_LobbyMenus and R_InGame, and swapping those would still
// compile.
const MapRotationEnvironment R_kGameEnvironment{&R_FindLevel,    &R_DisplayText, &R_GameMode, &R_MapCount,
                                                &R_MapAt,        &R_TypeHasLevel, &R_LobbyMenus, &R_KeepPending,
                                                &R_Republish,    &R_InGame,      &R_SetRotationRequested};
MapRotationEnvironment g_env = R_kGameEnvironment;

bool R_AcceptedType(uint32_t type) { return type >= 4 && type <= 10; }
// The range test comes first, so kMapRotationNoType (14) and anything above it count as no team
// game and are never passed to GameType_IsTeamGame.
bool R_TeamType(uint32_t type) { return type < 14 && GameType_IsTeamGame(type); }

// UTF-8 of a wide text, for the console's lines.
struct Narrow {
  char text[512];
  // A null text becomes an empty one. The buffer lives inside the object, so Narrow(x).text may be
  // passed straight to a print call, where the temporary lasts until the call ends, but the
  // pointer must not be kept longer.
  explicit Narrow(const char16_t* w) { Wide_ToUtf8(w ? w : u"", text, sizeof text); }
};

uint32_t R_EntryLevel(const MapRotationEntry& e) { return g_env.findLevel(e.mapName, e.gameType); }

// A limit after its key: "Invalid ..." and -1 for a bad or negative value.
int32_t R_ParseLimit(const char* text, const char* key, const char* invalid) {
  uint32_t at = 0;
  // A missing key is not an error: it gives -1, "not given", without a message. A bad value prints
  // its message and gives the same -1, so the map is still added, just without that limit.
  if (!String_FindNoCase(text, key, &at)) return -1;
  int32_t value = 0;
  if (!Orvex_StringUtil::GetIntValue(text + at + std::strlen(key), &value) || value < 0) {
    Console_PrintfNarrow("%s", invalid);
    return -1;
  }
  return value;
}

void R_PrintHelp(const char* text) { Console_PrintfNarrow("%s", text); }

// ---- the commands
bool R_AddMapCommand(const char* value, bool noArgument, bool help) {
  if (help || noArgument) {
    R_PrintHelp("Adds map on specified gametype, with optional setting of time limit and score limit");
    Console_PrintfNarrow("Syntax: %s \"<map>\" <gametype> [%s<timelimit>] [%s<scorelimit>]", "MapRotation.AddMap", "TL=",
                         "SL=");
    return true;
  }
  return MapRotation_AddMapCommand(value);
}

bool R_RemoveMapCommand(int32_t value, bool noArgument, bool help) {
  if (help || noArgument) {
    R_PrintHelp("Removes map rotation entry at specified index.");
    return true;
  }
  if (value < 0 || value >= g_rotation.count) {
    Console_PrintfNarrow("Map rotation index out of range.");
    return false;
  }
  // The command refuses to empty the list. MapRotation_RemoveEntry has no such rule and handles
  // the last entry itself.
  if (g_rotation.count == 1) {
    Console_PrintfNarrow("Cannot remove the last map from rotation");
    return false;
  }
  MapRotation_RemoveEntry(uint32_t(value));
  return true;
}

bool R_RotateCommand(int32_t value, bool noArgument, bool help) {
  if (help) {
    R_PrintHelp("Sets the index in the map rotation of the next map to be played.");
    return true;
  }
  // Without an argument this is a query: it prints the index and applies nothing.
  if (noArgument) {
    Console_PrintfNarrow("Current rotation index = %u.", g_rotation.index);
    return true;
  }
  // A negative index is out of range as any index past the count.
  return MapRotation_RotateToIndex(value < 0 ? 0xFFFFFFFFu : uint32_t(value));
}

bool R_ClearCommand(bool help) {
  if (help) {
    R_PrintHelp("Removes all entries from map rotation list.");
    return true;
  }
  // Old entries stay in the array but are out of reach, since readers stop at the count and
  // MapRotation_AddEntry blanks a slot before filling it. The settings already applied are left
  // alone.
  g_rotation.count = 0;
  Console_PrintfNarrow("Map rotation list is now empty.");
  return true;
}

bool R_ListRotationCommand(bool help) {
  if (help) {
    R_PrintHelp("Displays all entries in map rotation list.");
    return true;
  }
  if (g_rotation.count <= 0) {
    Console_PrintfNarrow("Map rotation list is empty.");
    return true;
  }
  Console_PrintfNarrow("%u maps in rotation:", uint32_t(g_rotation.count));
  const ServerSettings* s = ServerSettings_Active();
  // Start values for the printed limits, used until an entry brings its own. With entries TL=15
  // and then no time limit, the second line shows 15 again, in brackets.
  int32_t time = s->TimeLimitMins;
  int32_t score = s->ScoreLimit;
  bool carried = false;
  for (int32_t i = 0; i < g_rotation.count; ++i) {
    const MapRotationEntry& e = g_rotation.entries[i];
    const uint32_t level = R_EntryLevel(e);
    // An entry whose level no longer resolves keeps its numbered line, so the indexes shown still
    // fit RemoveMap and RotateMapIndex. It is skipped before its limits are read, so they do not
    // carry on to later lines.
    if (!level) {
      char line[32];
      std::snprintf(line, sizeof line, "%2u: Error", unsigned(i));
      Console_PrintfNarrow("%s", line);
      continue;
    }
    if (e.timeLimit != -1) time = e.timeLimit;
    if (e.scoreLimit != -1) score = e.scoreLimit;
    carried = carried || e.timeLimit == -1 || e.scoreLimit == -1;
    const Narrow name(g_env.displayText(level));
    char line[640];
    std::snprintf(line, sizeof line, "%2u: %-24s %-6s %sTL=%3u%s %sSL=%3u%s", unsigned(i), name.text,
                  GameType_ShortName(e.gameType), e.timeLimit == -1 ? "(" : " ", unsigned(time),
                  e.timeLimit == -1 ? ")" : " ", e.scoreLimit == -1 ? "(" : " ", unsigned(score),
                  e.scoreLimit == -1 ? ")" : " ");
    Console_PrintfNarrow("%s", line);
  }
  if (carried) Console_PrintfNarrow("(Limits in brackets are using the settings from the previous map)");
  Console_PrintfNarrow("Current rotation index = %u.", g_rotation.index);
  return true;
}

bool R_ListMapsCommand(bool help) {
  if (help) {
    R_PrintHelp("Displays available maps and their applicable gametypes.");
    return true;
  }
  Console_PrintfNarrow("Available maps:");
  const uint32_t count = g_env.mapCount();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t level = g_env.mapAt(i);
    const char16_t* text = level ? g_env.displayText(level) : nullptr;
    // Levels without a file (id 0) or without a display text are left out, as there is no name to
    // type into AddMap.
    if (!text || !text[0]) continue;
    char types[256] = {};
    for (int32_t t = 4; t <= 10; ++t) {
      if (!g_env.typeHasLevel(level, t)) continue;
      // Appends at the current end, passing only the room that remains. The slash is written only
      // when something is already there, so two types give "A/B" with no slash at either end.
      const size_t used = std::strlen(types);
      std::snprintf(types + used, sizeof types - used, "%s%s", used ? "/" : "", GameType_ShortName(t));
    }
    // Large enough for the longest parts: one blank, 511 bytes of name, one blank and 255 of types
    // make 768, plus the terminator.
    char line[800];
    std::snprintf(line, sizeof line, " %-24s %s", Narrow(text).text, types);
    Console_PrintfNarrow("%s", line);
  }
  return true;
}

bool R_ShowMap(bool next) {
  if (g_rotation.count <= 0) return true;
  // The next index wraps: with 3 entries and index 2, (2 + 1) % 3 is 0. The count was checked
  // above, so the modulo never divides by zero.
  const uint32_t at = next ? (g_rotation.index + 1) % uint32_t(g_rotation.count) : g_rotation.index;
  if (at >= uint32_t(g_rotation.count)) return true;
  const uint32_t level = R_EntryLevel(g_rotation.entries[at]);
  if (!level) return true;
  // The mode printed is the level's own, not the game type stored in the entry.
  const uint32_t mode = g_env.gameMode(level);
  Console_PrintfNarrow(next ? "Next map is %s (%s)" : "Current map is %s (%s)", Narrow(g_env.displayText(level)).text,
                       mode <= 13 ? GameType_ShortName(int32_t(mode)) : "");
  return true;
}
bool R_CurrentMapCommand(bool help) {
  if (help) {
    R_PrintHelp("Displays the current map.");
    return true;
  }
  return R_ShowMap(false);
}
bool R_NextMapCommand(bool help) {
  if (help) {
    R_PrintHelp("Displays the next map in rotation.");
    return true;
  }
  return R_ShowMap(true);
}

// The list boxes' rows: false past the count ends the list.
const MapRotationEntry* R_Row(int32_t row) {
  return row >= 0 && row < g_rotation.count ? &g_rotation.entries[row] : nullptr;
}
bool R_PopulateName(int32_t row, bool noArgument, bool help) {
  if (help || noArgument) {
    R_PrintHelp("Populate listbox with rotation map name.");
    return true;
  }
  const MapRotationEntry* e = R_Row(row);
  if (!e) return false;
  const uint32_t level = R_EntryLevel(*e);
  // An entry without a level prints an empty row and still returns true; returning false here
  // would end the list box before the entries behind it.
  Console_PrintfNarrow("%s", level ? Narrow(g_env.displayText(level)).text : "");
  return true;
}
bool R_PopulateType(int32_t row, bool noArgument, bool help) {
  if (help || noArgument) {
    R_PrintHelp("Populate listbox with rotation map gametype.");
    return true;
  }
  const MapRotationEntry* e = R_Row(row);
  if (!e) return false;
  // Team types are prefixed with the team count, which MapRotation_AddEntry sets to 2; the others
  // show the short name alone.
  if (R_TeamType(e->gameType)) Console_PrintfNarrow("%d %s", int32_t(e->teamCount), GameType_ShortName(e->gameType));
  else Console_PrintfNarrow("%s", GameType_ShortName(e->gameType));
  return true;
}
bool R_PopulateTime(int32_t row, bool noArgument, bool help) {
  if (help || noArgument) {
    R_PrintHelp("Populate listbox with rotation map time limit.");
    return true;
  }
  const MapRotationEntry* e = R_Row(row);
  if (!e) return false;
  // Prints the stored value as it is, so a limit that was not given appears as -1.
  Console_PrintfNarrow("%d", e->timeLimit);
  return true;
}
bool R_PopulateScore(int32_t row, bool noArgument, bool help) {
  if (help || noArgument) {
    R_PrintHelp("Populate listbox with rotation map score limit.");
    return true;
  }
  const MapRotationEntry* e = R_Row(row);
  if (!e) return false;
  Console_PrintfNarrow("%d", e->scoreLimit);
  return true;
}

}  // namespace

MapRotation& MapRotation_Get() { return g_rotation; }
uint32_t MapRotation_PendingLevel() { return g_pendingLevel; }

void MapRotation_SetEnvironment(const MapRotationEnvironment* e) {
  // The table is copied, so the caller's struct need not outlive the call. Null members are then
  // filled one by one from the defaults; a member added to the struct needs its own line here, or
  // a caller that leaves it null causes a call through a null pointer.
  g_env = e ? *e : R_kGameEnvironment;
  const MapRotationEnvironment& d = R_kGameEnvironment;
  if (!g_env.findLevel) g_env.findLevel = d.findLevel;
  if (!g_env.displayText) g_env.displayText = d.displayText;
  if (!g_env.gameMode) g_env.gameMode = d.gameMode;
  if (!g_env.mapCount) g_env.mapCount = d.mapCount;
  if (!g_env.mapAt) g_env.mapAt = d.mapAt;
  if (!g_env.typeHasLevel) g_env.typeHasLevel = d.typeHasLevel;
  if (!g_env.lobbyMenusActive) g_env.lobbyMenusActive = d.lobbyMenusActive;
  if (!g_env.setPendingLevel) g_env.setPendingLevel = d.setPendingLevel;
  if (!g_env.applySettings) g_env.applySettings = d.applySettings;
  if (!g_env.inGame) g_env.inGame = d.inGame;
  if (!g_env.setRotationRequested) g_env.setRotationRequested = d.setRotationRequested;
}

void MapRotation_Reset() {
  // Assigned in place, so the address of count, which the console variable is bound to, stays
  // valid.
  g_rotation = MapRotation{};
  g_pendingLevel = 0;
}

uint8_t MapRotation_ParseGameType(const char* text) {
  char upper[32] = {};
  // Stops at 31 characters, so the zeroed buffer keeps its terminator. A null text leaves it empty
  // and ends in kMapRotationNoType.
  for (uint32_t i = 0; text && i < 31 && text[i]; ++i)
    upper[i] = text[i] >= 'a' && text[i] <= 'z' ? char(text[i] - 'a' + 'A') : text[i];
  for (int32_t t = 4; t <= 13; ++t) {
    const char* shortName = GameType_ShortName(t);
    const size_t n = std::strlen(shortName);
    // Only the short name's own length is compared, so text after it, as in "tdm TL=15", does no
    // harm. The lowest type that matches wins, so a short name that begins another one would hide
    // it if it came first. Types 11 to 13 are recognised but refused.
    if (n && std::strncmp(upper, shortName, n) == 0) return R_AcceptedType(uint32_t(t)) ? uint8_t(t) : kMapRotationNoType;
  }
  return kMapRotationNoType;
}

bool MapRotation_AddMapCommand(const char* text) {
  if (!text) text = "";
  // The map name: quoted up to the closing quote, else up to the first blank.
  char name[256] = {};
  const char* p = text;
  uint32_t n = 0;
  // Names with blanks need the quotes. Unquoted, Sample level tdm would give the name "Sample" and
  // leave "level tdm" to be read as the game type.
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') {
      // Bytes past 255 are dropped while p still moves on, so an overlong name does not spill into
      // the game type.
      if (n < 255) name[n++] = *p;
      ++p;
    }
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') {
      if (n < 255) name[n++] = *p;
      ++p;
    }
  }
  while (*p == ' ' || *p == '\t') ++p;
  const uint8_t type = *p ? MapRotation_ParseGameType(p) : kMapRotationNoType;
  if (type == kMapRotationNoType) {
    Console_PrintfNarrow("Must specify a valid gametype.");
    return false;
  }
  // The search starts behind the name, so a map name that contains "TL=" or "SL=" is not taken for
  // a limit. The two keys may come in either order.
  const int32_t timeLimit = R_ParseLimit(p, "TL=", "Invalid timelimit.");
  const int32_t scoreLimit = R_ParseLimit(p, "SL=", "Invalid scorelimit.");
  char16_t wide[128] = {};
  Utf8_ToWide(name, wide, 128);
  const uint32_t level = g_env.findLevel(wide, type);
  // An unknown map prints its line and returns true, although nothing was added; false is returned
  // for a bad game type or a failed add.
  if (!level) {
    Console_PrintfNarrow("Cannot add map %s with game type %s", name, GameType_ShortName(type));
    return true;
  }
  // Passes the level's display text, not the typed name, so the entry holds the game's own
  // spelling.
  if (!MapRotation_AddEntry(g_env.displayText(level), type, timeLimit, scoreLimit)) {
    if (g_rotation.count >= int32_t(kMapRotationMaxEntries))
      Console_PrintfNarrow("Map rotation queue is full, cannot add %s", name);
    else
      Console_PrintfNarrow("Failed to add map %s to rotation", name);
    return false;
  }
  return true;
}

bool MapRotation_AddEntry(const char16_t* name, uint8_t gameType, int32_t timeLimit, int32_t scoreLimit) {
  const uint32_t level = g_env.findLevel(name, gameType);
  if (!level || g_rotation.count < 0 || g_rotation.count >= int32_t(kMapRotationMaxEntries)) return false;
  MapRotationEntry& e = g_rotation.entries[g_rotation.count];
  // Clears whatever an earlier entry left in the slot. The name copy below relies on it: it writes
  // at most 127 characters and no terminator.
  e = MapRotationEntry{};
  e.gameType = gameType;
  e.timeLimit = timeLimit;
  e.scoreLimit = scoreLimit;
  e.teamCount = R_TeamType(gameType) ? 2 : 1;
  for (uint32_t i = 0; name && i < 127 && name[i]; ++i) e.mapName[i] = name[i];
  const uint32_t slot = uint32_t(g_rotation.count++);
  Console_PrintfNarrow("Map %s added to rotation (slot %u)", Narrow(g_env.displayText(level)).text, slot);
  // The first map in an empty list is applied at once, which also puts the index at 0. Later
  // additions change neither the index nor the settings.
  if (g_rotation.count == 1) MapRotation_RotateToIndex(0);
  return true;
}

bool MapRotation_RotateToIndex(uint32_t index) {
  if (g_rotation.count <= 0) {
    Console_PrintfNarrow("The map rotation list is empty.");
    return false;
  }
  if (index >= uint32_t(g_rotation.count)) {
    Console_PrintfNarrow("Invalid value, max is %u.", uint32_t(g_rotation.count - 1));
    return false;
  }
  // The index moves before the level is looked up. If that lookup fails, the index stays on the
  // bad entry, the settings keep their old values and the call still returns true, so a later
  // MapRotation_Advance goes on past it.
  g_rotation.index = index;
  const MapRotationEntry& e = g_rotation.entries[index];
  const uint32_t level = R_EntryLevel(e);
  if (!level) {
    Console_PrintfNarrow("There is an error with the next map");
    return true;
  }
  Console_PrintfNarrow("Next map will be %s (%s)", Narrow(g_env.displayText(level)).text, GameType_ShortName(e.gameType));
  ServerSettings* s = ServerSettings_Active();
  // The active settings take the level directly only while the lobby menus are up; otherwise it is
  // handed over as pending and LevelId keeps its value.
  if (g_env.lobbyMenusActive()) s->LevelId = level;
  else g_env.setPendingLevel(level);
  if (e.gameType < kMapRotationNoType) ServerSettings_SetGameType(s, e.gameType);
  // Both limits are written on each successful rotation, so none is left over from the entry
  // before. One that was not given becomes 10 minutes for time and 0 for score.
  s->TimeLimitMins = e.timeLimit == -1 ? 10 : e.timeLimit;
  s->ScoreLimit = e.scoreLimit == -1 ? 0 : e.scoreLimit;
  // Must follow the writes above, since it announces the settings as changed.
  g_env.applySettings();
  if (g_env.inGame()) g_env.setRotationRequested();
  return true;
}

bool MapRotation_Advance() {
  if (g_rotation.count <= 0) return false;
  // Wraps from the last entry to the first. With a single entry the result is index 0 again, and
  // that entry is applied anew.
  return MapRotation_RotateToIndex((g_rotation.index + 1) % uint32_t(g_rotation.count));
}

void MapRotation_RemoveEntry(uint32_t index) {
  if (g_rotation.count <= 0 || index >= uint32_t(g_rotation.count)) return;
  // Moves off the entry while it is still in the array, so the settings do not stay on a removed
  // map. With 3 entries and index 1, removing 1 rotates to 2; the shift below brings that entry
  // down to 1, and the index follows it. With one entry it rotates to itself before the list
  // becomes empty.
  if (index == g_rotation.index) MapRotation_RotateToIndex((index + 1) % uint32_t(g_rotation.count));
  --g_rotation.count;
  for (uint32_t i = index; i < uint32_t(g_rotation.count); ++i) g_rotation.entries[i] = g_rotation.entries[i + 1];
  g_rotation.entries[g_rotation.count] = MapRotationEntry{};
  // Entries behind the removed one moved down by one, so an index past it must follow to stay on
  // the same map.
  if (index < g_rotation.index) --g_rotation.index;
  // Keeps the index below the count, or at 0 for an empty list.
  if (g_rotation.count == 0) g_rotation.index = 0;
  else if (g_rotation.index >= uint32_t(g_rotation.count)) g_rotation.index = uint32_t(g_rotation.count - 1);
}

void MapRotation_RegisterCommands() {
  Console_RegisterNewCommand(u"MapRotation.AddMap",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"MapRotation.AddMap", &R_AddMapCommand));
  struct IntCommand {
    const char16_t* name;
    ConsoleIntArgFn fn;
  };
  const IntCommand ints[] = {{u"MapRotation.RemoveMap", &R_RemoveMapCommand},
                             {u"MapRotation.RotateMapIndex", &R_RotateCommand},
                             {u"MapRotation.PopulateMapName", &R_PopulateName},
                             {u"MapRotation.PopulateMapGametype", &R_PopulateType},
                             {u"MapRotation.PopulateMapTimeLimit", &R_PopulateTime},
                             {u"MapRotation.PopulateMapScoreLimit", &R_PopulateScore}};
  // The name is given twice, to the registry and to the command itself; taking both from one table
  // row keeps them equal.
  for (const IntCommand& c : ints) Console_RegisterNewCommand(c.name, ConsoleCommand_InitIntArg(new ConsoleCommand, c.name, c.fn));
  struct NoArgCommand {
    const char16_t* name;
    ConsoleNoArgFn fn;
  };
  const NoArgCommand plain[] = {{u"MapRotation.ClearMapRotation", &R_ClearCommand},
                                {u"MapRotation.ListMapRotation", &R_ListRotationCommand},
                                {u"MapRotation.ListMaps", &R_ListMapsCommand},
                                {u"MapRotation.CurrentMap", &R_CurrentMapCommand},
                                {u"MapRotation.NextMap", &R_NextMapCommand}};
  for (const NoArgCommand& c : plain) Console_RegisterNewCommand(c.name, ConsoleCommand_InitNoArg(new ConsoleCommand, c.name, c.fn));
  // Bound to the address of the live count, so it needs no updating when maps come and go. That is
  // why count must stay an int32_t in an object that lives as long as the console.
  ConsoleVariable* v = Console_RegisterVariable(u"MapRotation.NumMapsInRotation", kConsoleVarInt,
                                                ConsoleVarDesc_Int(&g_rotation.count, 0, int32_t(kMapRotationMaxEntries)));
  // The count has to change together with the entries; raising it alone would expose slots that
  // were never filled.
  v->readOnly = 1;
}
