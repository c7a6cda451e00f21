// The front end's installation: its console names at start-up, its step
// in the frame handler list while mode 4 runs, and the game flow's
// FrontEndService. Called by the program's start-up after the GUI's (and
// the HUD's).
#pragma once

class FrontEndService;
class GuiService;

void FrontEnd_Install();
// True once FrontEnd_Install has run (the program's start-up test).
bool FrontEnd_Installed();
// The game flow's services FrontEnd_Install puts in (the GUI's answers
// with the front end's notice box); tests call their answers directly.
FrontEndService* FrontEnd_ControllerService();
GuiService* FrontEnd_GuiService();
