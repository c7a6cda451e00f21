// Puts the player's control options into the engine's phases: the program
// calls ControlOptions_Install once before the shell starts.
//
//   second init: the key-binding page's commands and variables, the
//                held-input tracker's names and description
//   shutdown:    the held-input tracker, the menu and photo-mode contexts
#pragma once

void ControlOptions_Install();
