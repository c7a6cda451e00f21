// The front-end scene of the sample data: the level the front end loads
// (its camera moves as cutscenes with their controllers), its streaming
// companion and "GUIMenu\Frontend.gui" with the start, main and return
// pages.
#pragma once
#include <cstdint>
#include <vector>

// The level "Envs\3D_FrontEnd\3D_FrontEnd.pc" (before its container): the
// camera transition "start-mainmenu" (1 s) and the idle location
// "mainmenu", each started by a cutscene controller of its name.
std::vector<uint8_t> SampleFrontEnd_LevelFile();
// Its ".ts" companion: no textures yet.
std::vector<uint8_t> SampleFrontEnd_Companion();
// The start page ("PRESS START"; Accept runs "FrontEnd.Start.OnPressStart"),
// the main menu (two buttons, "PLAY" starting the sample level and
// "VIEW" printing the active widget) and the return page.
std::vector<uint8_t> SampleFrontEnd_GuiFile();
