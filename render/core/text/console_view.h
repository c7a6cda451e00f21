// The developer console's view: its toggle key (the back-quote key,
// Input_FindConsoleKey) opens and closes it; while open, each frame ends
// with the newest lines of the console's output ring drawn over a dark
// panel across the top half of the screen, in the console's font at its
// font scale, indented by its text border.
#pragma once
#include <cstdint>

// The frame's key presses: the toggle key opens or closes the view.
void ConsoleView_Update();
bool ConsoleView_IsOpen();
// Draws the view when it is open and a font is loaded (inside a frame).
void ConsoleView_Draw();
