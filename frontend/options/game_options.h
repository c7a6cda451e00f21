// The Game page of the options menu: a working copy of the profile's whole
// game block (the campaign progress and the game options: subtitles,
// tutorials, objective markers, the bullet camera) edited through the
// page's variables and written back into the profile when the page closes,
// whatever the answer to the save question was (a No leaves it unsaved;
// the options root saves it).
//
//   GameOptions_Register(); GameOptions_RegisterVariables();
//
// Main thread only.
#pragma once
#include <cstdint>

#include "game/flow/profile/profile.h"

constexpr uint32_t kGameOptionsPage = 0xE49B21D2u;
constexpr uint32_t kGameOptionsPage2D = 0x2A59FBC4u;
constexpr uint32_t kGameOptionsFrequencyWidget = 0xC2E8506Fu;
// The "menu" texts of the bullet-camera frequencies 0..3.
constexpr uint32_t kGameOptionsFrequencyTexts[4] = {0x48AFC26Cu, 0x49D3EC89u, 0xE35B42BCu, 0x5B23786Du};
// The menu language whose subtitles are on by default ("jp").
constexpr uint32_t kGameOptionsSubtitleLanguage = 7;

struct GameOptionsState {
  ProfileProgress working{};
  // Bool views of the copy's option bytes (the console's bools).
  bool subtitles = false, dialogueSubtitles = false, tutorials = false;
  bool adversarialBulletCam = false, objectiveMarkers = false, keepScopeZoom = false;
};
GameOptionsState& GameOptions_State();
void GameOptions_Reset();

void GameOptions_OnInit();
void GameOptions_OnDeInit();
void GameOptions_ApplyDefaults();
// The working copy (the bool views folded in) against the profile's block.
bool GameOptions_Changed();

void GameOptions_Register();
void GameOptions_RegisterVariables();
void GameOptions_UnregisterConsole();
