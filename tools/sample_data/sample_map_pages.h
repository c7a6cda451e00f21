// The sample's objective lines on the "hud" page, the pause page's map
// button, and the in-game map-and-objectives, mission-complete and game-over
// pages.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/blueprint_writer.h"
#include "tools/menu_page_writer.h"
#include "tools/table_chunk_writer.h"

// The notification lines: heading and objective text, lit white.
constexpr float kSampleNoticeLines[2][4] = {{40, 140, 640, 180}, {40, 180, 640, 220}};
// The map page's two objective lines (newest first), below the HUD's.
constexpr uint32_t kSampleMapPageId = 0x694B6D1Du;
constexpr float kSampleMapLines[2][4] = {{120, 300, 720, 350}, {120, 360, 720, 410}};
constexpr float kSampleCompleteLines[3][4] = {{240, 200, 1040, 260}, {240, 280, 1040, 330}, {240, 340, 1040, 390}};
// The game-over page's retry: the restart, which in a campaign asks first
// and then plays the level again from its start.
constexpr const char* kSampleGameOverRetry = "Core.OnRestartPressed";
// Below it, shown only while the level has a saved checkpoint: the restart
// from the checkpoint, which asks too.
constexpr const char* kSampleGameOverFromCheckpoint = "Corvane.Checkpoint.OnCheckpointRestartPressed";
constexpr const char* kSampleGameOverCheckpointShown = "FrontEnd.InGame.Pause.DoesCheckpointSaveExist";
constexpr float kSampleGameOverCheckpoint[4] = {240, 400, 1040, 450};
// The map screen on the map page: its area (the picture fills it), the
// icons' size and colours (tagged enemies red, this machine's player
// yellow, other players magenta, objective targets cyan), drawn where the
// map places them. The sample level's map
// covers 120 m a side around the origin, 10 m a zoom or pan step.
constexpr float kSampleMapArea[4] = {760, 160, 1160, 560};
constexpr float kSampleMapIconSize = 16.0f;
constexpr uint32_t kSampleMapPictureColour = 0xFF204020u;
constexpr uint32_t kSampleMapTaggedColour = 0xFFFF2020u, kSampleMapPlayerColour = 0xFFFFE000u;
constexpr uint32_t kSampleMapObjectiveColour = 0xFF00E0FFu, kSampleMapOtherPlayerColour = 0xFFE040E0u;
// The flag games' flags: the own team's blue, another team's (or a flag of
// no team) orange.
constexpr uint32_t kSampleMapOwnFlagColour = 0xFF3060FFu, kSampleMapOtherFlagColour = 0xFFFF8000u;
constexpr float kSampleMapBounds[4] = {-60, 60, 60, -60};  // left, top, right, bottom (x, z)
constexpr float kSampleMapStep = 10.0f;
// The pause page's map button.
constexpr float kSamplePauseMapButton[4] = {440, 470, 840, 520};

std::vector<MenuDrawnSpec> SampleMapPages_HudLines();
MenuWidgetSpec SampleMapPages_PauseButton();
std::vector<MenuPageSpec> SampleMapPages_Pages();
std::vector<TextWriterEntry> SampleMapPages_MenuTexts();
// The map's record in the "HUD" blueprint, and the level settings
// blueprint naming it for the sample level.
void SampleMapPages_AddMapRecord(BlueprintWriterBlueprint* hud);
BlueprintWriterBlueprint SampleMapPages_LevelSettings();
