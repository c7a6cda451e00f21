// The sample's options menu: the root page with its version line and the
// Display page, whose rows show the graphics values of the settings.
#pragma once
#include <vector>

#include "tools/menu_page_writer.h"
#include "tools/table_chunk_writer.h"

std::vector<MenuPageSpec> SampleOptions_Pages();
// The "Menu" texts the Display page's labels print.
std::vector<TextWriterEntry> SampleOptions_MenuTextEntries();
