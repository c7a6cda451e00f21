// The sample's objective lines on the "hud" page, the pause page's map
// button, and the in-game map-and-objectives and mission-complete pages.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/menu_page_writer.h"
#include "tools/table_chunk_writer.h"

// The notification lines: heading and objective text, lit white.
constexpr float kSampleNoticeLines[2][4] = {{40, 140, 640, 180}, {40, 180, 640, 220}};
// The map page's two objective lines (newest first), below the HUD's.
constexpr uint32_t kSampleMapPageId = 0x694B6D1Du;
constexpr float kSampleMapLines[2][4] = {{120, 300, 720, 350}, {120, 360, 720, 410}};
constexpr float kSampleCompleteLines[3][4] = {{240, 200, 1040, 260}, {240, 280, 1040, 330}, {240, 340, 1040, 390}};
// The pause page's map button.
constexpr float kSamplePauseMapButton[4] = {440, 470, 840, 520};

std::vector<MenuDrawnSpec> SampleMapPages_HudLines();
MenuWidgetSpec SampleMapPages_PauseButton();
std::vector<MenuPageSpec> SampleMapPages_Pages();
std::vector<TextWriterEntry> SampleMapPages_MenuTexts();
