// The sample's network items of the main menu: the MULTIPLAYER page that
// chooses the connection (the local network for adversarial play or for
// co-op, or the internet), the extras page of LEADERBOARDS (the career
// statistics and the leaderboards) and the leaderboards page.
#pragma once
#include <vector>

#include "tools/menu_page_writer.h"

// The MULTIPLAYER page's name, which the main menu's item opens.
constexpr const char* kSampleConnectionPage = "frontend_connection";

std::vector<MenuPageSpec> SampleNetMenu_Pages();
