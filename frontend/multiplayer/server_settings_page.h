// The server settings page: the host's choice of game type, map, limits,
// players, lobby name and password and the rule switches, edited on the
// front end's copy of the settings record (the "Frontend.ServerSettings."
// variables are bound to it) before a lobby is created or for one that
// exists. The page's game-type and map rows follow the copy; every
// game-type change brings that type's score limit, its maximum and step.
//
//   ServerSettingsPage_Register();                   // once, at start-up
//   ServerSettings_Apply(ServerSettings_Active());   // load a record
//   ServerSettingsPage_ApplyIndexChanges();          // each page update
#pragma once
#include <cstdint>

struct ServerSettings;

// NameHash ids of the page and its widgets.
constexpr uint32_t kServerSettingsPageId = 0x982AD5DDu;
constexpr uint32_t kServerSettingsPlayersSlider = 0xC55503CEu;
constexpr uint32_t kServerSettingsScoreSlider = 0x3AD7D555u;
constexpr uint32_t kServerSettingsTypeLists[2] = {0x2BFF85DFu, 0x6A7A8AFDu};
constexpr uint32_t kServerSettingsMapLists[2] = {0xB3F7F5C5u, 0xCE99B5E7u};
// The "Menu" text of the popup that refuses hosting on a slow connection.
constexpr uint32_t kServerSettingsBandwidthText = 0x04492772u;

// The score-limit table of a game type (0 above 13 and below 0).
struct ScoreLimitEntry {
  int32_t maximum, defaultValue, step;
};
ScoreLimitEntry ServerSettings_ScoreLimits(int32_t gameType);

// Loads a record into the edit copy and the page.
void ServerSettings_Apply(const ServerSettings* record);
// The page update: follows changed game-type and map rows; the map index.
int32_t ServerSettingsPage_ApplyIndexChanges();
// The page's commands, the settings variables' secret and the six page
// variables.
void ServerSettingsPage_Register();

// The page variables, for the lobby pages and tests.
struct ServerSettingsPageState {
  int32_t gameTypeIndex = 0;
  int32_t mapIndex = 0;
  uint8_t gameTypeChanged = 0;
  uint8_t mapChanged = 0;
  bool isTagHarvest = false;
  bool isKtf = false;
  bool isDomination = false;
  bool isCreateGame = false;
  int32_t previousMapIndex = 0;
};
ServerSettingsPageState& ServerSettingsPage_State();
