// The sample's options menu: the root page with its version line, the
// Display page, whose rows show the graphics values of the settings, the
// Audio, Game and Controls pages and the Controls page's layout list.
#pragma once
#include <vector>

#include "tools/menu_page_writer.h"
#include "tools/table_chunk_writer.h"

std::vector<MenuPageSpec> SampleOptions_Pages();
// The "Menu" texts the Display and Game pages' labels print.
std::vector<TextWriterEntry> SampleOptions_MenuTextEntries();
