// The GUI's installation: the menu manager's places in the engine's
// sequences, its update and draw stages, the page chunks and the GUI
// service. Called by the program's start-up right after the audio's.
#pragma once

void Gui_Install();
// True once Gui_Install has run (the program's start-up test).
bool Gui_Installed();

// The "GUIMenu." console commands and variables (start-up registers them
// once); the second takes them away again.
void GUIMenu_RegisterConsole();
void GUIMenu_UnregisterConsole();
