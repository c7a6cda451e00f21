// The front-end scene of the sample data: the level the front end loads
// (its camera moves as cutscenes with their controllers), its streaming
// companion and "GUIMenu\Frontend.gui" with the start, main and return
// pages.
#pragma once
#include <cstdint>
#include <vector>

// The level "Envs\3D_FrontEnd\3D_FrontEnd.pc" (before its container): the
// camera transition "start-mainmenu" (1 s), the idle location "mainmenu"
// and the location "screen" before the scene's screen (a model whose
// material shows the GUI's output texture, right of the menus' view), each
// started by a cutscene controller of its name.
std::vector<uint8_t> SampleFrontEnd_LevelFile();
// Its ".ts" companion: no textures yet.
std::vector<uint8_t> SampleFrontEnd_Companion();
// The start page ("PRESS START"; Accept runs "FrontEnd.Start.OnPressStart"),
// the main menu (three buttons, "PLAY" starting the sample level, "VIEW"
// printing the active widget and "CAMPAIGN" opening the campaign page), the
// return page, the first start's brightness page, the campaign page ("NEW
// GAME" at the first campaign level) and the difficulty page (easy, medium,
// hard, each starting the level).
// It also holds "frontend_screen", the page drawn into the GUI's output
// texture on the scene's screen: "EXTRAS" and "CREDITS" buttons (their tops
// below, 60 high from x 380 to 840), each with a lit square at x 380..410
// shown while it has the focus.
std::vector<uint8_t> SampleFrontEnd_GuiFile();
constexpr float kSampleFrontEndScreenRows[2] = {160.0f, 500.0f};
