// The front end's server settings page of the sample data: two game-type
// buttons, the lobby name's text box and the texts of the score limit, the
// player count and the lobby name, kept in "GUIMenu\Frontend.gui".
#pragma once

struct MenuPageSpec;

// "frontend_server_settings": its init and update run the settings page's
// commands; "DEATHMATCH" sets game-type row 5, "ONE FLAG" row 12 (rows are
// game types outside adversarial play); Down reaches the name box.
MenuPageSpec SampleServerSettings_Page();
