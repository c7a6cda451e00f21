// The sample's options menu: the root page with its version line, the
// Display page, whose rows show the graphics values of the settings, the
// Audio, Game and Controls pages and the Controls page's layout list.
#pragma once
#include <vector>

#include "tools/menu_page_writer.h"
#include "tools/table_chunk_writer.h"

// The root page's name (its id is the name's hash).
constexpr const char* kSampleOptionsRootPage = "frontend_options";
// Its flat variant, which the pause page's OPTIONS opens in a level.
constexpr const char* kSampleOptionsFlatRootPage = "ingame_options";
std::vector<MenuPageSpec> SampleOptions_Pages();
// "GUIMenu\Options.gui": the pages with their focus marks, the file the
// front end and every level load.
std::vector<uint8_t> SampleOptions_GuiFile();
// The "Menu" texts the Display and Game pages' labels print.
std::vector<TextWriterEntry> SampleOptions_MenuTextEntries();
