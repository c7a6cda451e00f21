// The HUD's installation: the real HUD answers (the local player's HUD
// object, its registrations, the bodies' and triggers' HUD calls). Called
// by the program's start-up right after the GUI's.
#pragma once

void Hud_Install();
// True once Hud_Install has run (the program's start-up test).
bool Hud_Installed();
