// The sample's career statistics page: the heading, the first rows of the
// page shown (statistic name and the profile's value each) and a NEXT
// button that pages through the four pages.
#pragma once
#include <vector>

#include "tools/menu_page_writer.h"
#include "tools/table_chunk_writer.h"

std::vector<MenuPageSpec> SampleCareer_Pages();
// The "Menu" texts of the four headings.
std::vector<TextWriterEntry> SampleCareer_MenuTextEntries();
