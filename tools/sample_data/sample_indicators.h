// The sample's screen indicators: the objective marker of the first
// objective, ahead of the player's start, and the in-game page 8 that holds
// the indicators' template elements (the objectives' screen rectangle, the
// marker icons, the distance label and the edge arrow), with the "hud"
// page's script line that draws the markers.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/menu_page_writer.h"
#include "tools/table_chunk_writer.h"

class ChunkBuilder;

// The first objective's marker (class 9) and where it stands.
constexpr uint32_t kSampleObjectiveMarker = 5310;
constexpr float kSampleObjectiveMarkerAt[3] = {-3.0f, 1.5f, 20.0f};
// The marker icon (24 x 24, cyan) and the label's box under it.
constexpr uint32_t kSampleObjectiveIconColour = 0xFF00E0FFu;
constexpr float kSampleObjectiveIconSize = 24.0f;
constexpr float kSampleObjectiveLabelSize[2] = {80.0f, 30.0f};
void SampleIndicators_ObjectiveMarker(ChunkBuilder& b);
// In-game page 8 (id 0x205283BE): loaded with the "hud" file, never opened.
MenuPageSpec SampleIndicators_Page();
// The "hud" page's element whose draw command draws the objective markers.
std::vector<MenuDrawnSpec> SampleIndicators_HudLines();

// Seeds of the shot-score payload target: payloads of messages 32910 and
// 32911 as the shot-score display writes them (most significant bit first).
std::vector<std::vector<uint8_t>> SampleIndicators_ShotScoreSeeds();
// The "Menu" texts of the shot scores: the score line ("%d POINTS").
std::vector<TextWriterEntry> SampleIndicators_MenuTexts();
