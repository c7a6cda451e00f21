// The host's map rotation: a queue of up to 64 maps, each with a game type
// and optional time and score limits, and the index of the map played next.
// Rotating to an entry applies it to the active settings. Driven by the
// "MapRotation." console commands (the host, or the server-settings menus,
// which fill their list boxes through the four populate commands).
//
//   MapRotation.AddMap "Sample level" tdm TL=15 SL=50
//   MapRotation.ListMapRotation
//   MapRotation.RotateMapIndex 1
#pragma once
#include <cstdint>

constexpr uint32_t kMapRotationMaxEntries = 64;
constexpr uint8_t kMapRotationNoType = 14;

struct MapRotationEntry {
  uint8_t gameType = 0;    // 4..10; 14 none
  int32_t timeLimit = 0;   // minutes; -1 not given
  int32_t scoreLimit = 0;  // -1 not given
  uint8_t teamCount = 0;   // 2 for a team game type, else 1
  char16_t mapName[128] = {};
};

struct MapRotation {
  MapRotationEntry entries[kMapRotationMaxEntries];
  int32_t count = 0;  // 0..64 (an int: the console variable is bound to it)
  uint32_t index = 0;
};
MapRotation& MapRotation_Get();

// What the rotation needs of the level lists and the front end. The default
// is the game's own level lists; the front-end members default to a level
// kept here as pending and nothing else. Tests and the front end install
// their own (null members: the default).
struct MapRotationEnvironment {
  // The level of the game type's map list whose display text equals the
  // name (case folded) and whose file exists; 0 when none.
  uint32_t (*findLevel)(const char16_t* name, int32_t gameType) = nullptr;
  // The level's display text (empty text when none), its own game mode.
  const char16_t* (*displayText)(uint32_t levelId) = nullptr;
  uint32_t (*gameMode)(uint32_t levelId) = nullptr;
  // The adversarial map list for "MapRotation.ListMaps": its levels, and
  // whether a game type's list holds one.
  uint32_t (*mapCount)() = nullptr;
  uint32_t (*mapAt)(uint32_t index) = nullptr;
  bool (*typeHasLevel)(uint32_t levelId, int32_t gameType) = nullptr;
  // Front end: lobby menus shown, the pending level when not, the settings
  // republished to the lobby, in game, and the flag that keeps the return
  // to the lobby from rotating again.
  bool (*lobbyMenusActive)() = nullptr;
  void (*setPendingLevel)(uint32_t levelId) = nullptr;
  void (*applySettings)() = nullptr;
  bool (*inGame)() = nullptr;
  void (*setRotationRequested)() = nullptr;
};
void MapRotation_SetEnvironment(const MapRotationEnvironment* environment);
// The level the default front-end members keep while no lobby is shown.
uint32_t MapRotation_PendingLevel();

// The twelve "MapRotation." commands and "MapRotation.NumMapsInRotation".
void MapRotation_RegisterCommands();
// Empties the queue and sets the index to 0 (tests; the queue is never saved).
void MapRotation_Reset();

// 4..10 from the start of the text (upper-cased, at most 31 characters),
// else 14.
uint8_t MapRotation_ParseGameType(const char* text);
// The "MapRotation.AddMap" argument: map name, game type, "TL=", "SL=".
bool MapRotation_AddMapCommand(const char* text);
bool MapRotation_AddEntry(const char16_t* name, uint8_t gameType, int32_t timeLimit, int32_t scoreLimit);
bool MapRotation_RotateToIndex(uint32_t index);
void MapRotation_RemoveEntry(uint32_t index);
// On to the entry after the rotation index (false: the rotation is empty).
bool MapRotation_Advance();
