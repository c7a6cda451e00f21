// The front end's installation: its console names at start-up, its step
// in the frame handler list while mode 4 runs, and the game flow's
// FrontEndService. Called by the program's start-up after the GUI's (and
// the HUD's).
#pragma once

void FrontEnd_Install();
// True once FrontEnd_Install has run (the program's start-up test).
bool FrontEnd_Installed();
