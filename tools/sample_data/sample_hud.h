// The sample's in-game menu file "GUIMenu\in_game.gui": the on-screen
// "hud" page the HUD object opens once the player's body exists, with one
// static panel in the lower left corner.
#pragma once
#include <cstdint>
#include <vector>

std::vector<uint8_t> SampleHud_InGameFile();
// The panel's rectangle on the 1280 x 720 page and its colour (0xAARRGGBB).
constexpr float kSampleHudPanel[4] = {40, 600, 360, 680};
constexpr uint32_t kSampleHudPanelColour = 0xFF20C040u;
