// The front end's world: the records its seams share (frontend_*.h in this
// folder gather what the front-end controller and its transitions ask of
// the rest of the game; FrontendAnswers installs one double into all of
// them) and the drawing of the frame the last update chose.
#pragma once
#include <cstdint>

struct FrontEndScreenScene;

// Draws the frame the last update chose (the real world's drawing calls
// only choose it); nothing when it chose none.
void FrontEndWorld_DrawPending();
