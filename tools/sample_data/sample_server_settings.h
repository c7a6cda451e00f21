// The front end's server settings page of the sample data: two game-type
// buttons, the lobby name's text box and the texts of the score limit, the
// player count and the lobby name, kept in "GUIMenu\Frontend.gui".
#pragma once
#include <cstdint>
#include <vector>

struct MenuPageSpec;

// "frontend_server_settings": its init and update run the settings page's
// commands; "DEATHMATCH" sets game-type row 5, "ONE FLAG" row 12 (rows are
// game types outside adversarial play); Down reaches the name box.
MenuPageSpec SampleServerSettings_Page();

// Seeds of the lobby filter block target: the current block followed by a
// result, the older versions, a newer one and blocks with wrong counts.
std::vector<std::vector<uint8_t>> SampleServerSettings_FilterSeeds();
