// The sample's loading screen: the page of "GUIMenu\Loadout.gui" with the
// level's hint and first objective, the hints the tactical difficulty
// names, the menu texts, the built-in loadout blueprints and the level's
// objective information for the loading-screen map.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/table_chunk_writer.h"

class ChunkBuilder;
struct BlueprintWriterBlueprint;

// The page's lines on the 1280 x 720 page: the objective and the hint.
constexpr float kSampleLoadingObjectiveLine[4] = {80, 120, 1200, 160};
constexpr float kSampleLoadingHintLine[4] = {80, 560, 1200, 600};

std::vector<uint8_t> SampleLoading_PageFile();
// The hints' texts of the "Menu" table (written with the HUD's prompts
// into "Text\Menu\Menu_en.ovx").
std::vector<TextWriterEntry> SampleLoading_MenuTextEntries();
// The tactical difficulty naming the hint set, and the hint set (start-up
// data).
void SampleLoading_CommonBlueprints(ChunkBuilder& b);
// The built-in sniper loadout (defaults and lists) added to a "Loadout"
// blueprint: a rifle, a pistol and two items within a budget of two.
void SampleLoading_AddLoadoutSets(BlueprintWriterBlueprint* loadout);
// The level's "oinf" chunk (version 2): the two objectives, the first
// current, and one map icon.
void SampleLoading_ObjectiveInfo(ChunkBuilder& b);
