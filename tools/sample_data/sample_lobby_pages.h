// The front end's multiplayer pages of the sample data, kept in
// "GUIMenu\Frontend.gui": the co-op root (its buttons create a lobby and
// start a quick match; its lines show the link's state) and the co-op
// lobby (its player count, two member rows and the start countdown, filled
// each update by the lobby's data commands), on the right of the screen
// beside the main menu's column.
#pragma once
#include <vector>

struct MenuPageSpec;
struct TextWriterEntry;

std::vector<MenuPageSpec> SampleLobbyPages_Pages();
// The "Menu" texts of the quick match's status lines.
std::vector<TextWriterEntry> SampleLobbyPages_MenuTextEntries();
