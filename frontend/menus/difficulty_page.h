// The difficulty page, the last page before a campaign level or challenge
// map starts: three presets and a custom difficulty of three aspects (AI,
// weapon, tactical), stored in the profile for the current mode; its start
// button asks the tutorial question when it is due, then starts the level
// (single player) or moves on to the co-op session pages.
//
// Main thread only.
#pragma once
#include <cstdint>

// The page's buttons 0..4 (easy, medium, hard, custom single player, custom
// co-op), the custom page and its list boxes (AI, weapon, tactical).
constexpr uint32_t kDifficultyButtons[5] = {0x4C39F923u, 0xD2CBDB50u, 0x4C64395Au, 0xB424AEAAu, 0x11C1C7B9u};
constexpr uint32_t kCustomDifficultyPage = 0xCD1A6A9Cu;
constexpr uint32_t kCustomStartButton = 0x4FA75A87u;
constexpr uint32_t kDifficultyListBoxes[3] = {0x2F165D3Au, 0x82F166F5u, 0x644E2AF5u};
constexpr uint32_t kTutorialQuestion = 0x045F4763u;

// The preset sub-blueprint of a level (0 easy, 1 medium, 2 hard) and an
// aspect (0 AI, 1 weapon, 2 tactical); 0 for anything else.
uint32_t Difficulty_GetPresetId(int32_t level, int32_t aspect);
// List entry 0, 1, 2 <-> easy, medium, hard (other ids: entry 0, other
// entries: id 0).
uint32_t Difficulty_IdOfEntry(int32_t entry);
int32_t Difficulty_EntryOfId(uint32_t id);

struct DifficultyPageState {
  int32_t selectedButton = 0;
  int32_t selectedListBox = 0;
  int32_t selectedListIndex = 0;
  uint8_t tutorialAnswer = 0;  // 1: the player declined the tutorials
};
DifficultyPageState& DifficultyPage_State();
void DifficultyPage_Reset();

void DifficultyPage_SetDifficulty(const char* name);
void DifficultyPage_OnCustomDiffPressed();
void DifficultyPage_OnDifficultyPressed();
void DifficultyPage_OnUpdate();
void DifficultyPage_OnTutorialAnswerYes();
void DifficultyPage_OnTutorialAnswerNo();
// Prints the preset's name; false for no preset.
bool DifficultyPage_PrintPresetName(int32_t level, int32_t aspect);
int32_t DifficultyPage_GetFocusedButton();
uint32_t DifficultyPage_GetFocusedListBox();
void DifficultyPage_FocusButtonFor(uint32_t id);

// Starts the selected campaign level or the chosen challenge map; false
// when nothing started.
bool SinglePlayer_StartSelectedLevel();

void DifficultyPage_Register();
void DifficultyPage_RegisterVariables();
void DifficultyPage_UnregisterConsole();
