// -shot=FILE: the run draws its frames with the render stand-in's software
// rasteriser, and at the close the last presented frame is written to FILE
// as an RGBA PNG (whole, then renamed over any old file). The name is made
// absolute before the working folder changes; an empty name or a folder
// that does not exist stops the run before it starts.
#pragma once

// Reads the option (true when absent or good; false after its complaint).
bool AppShot_ReadOption();
// The absolute file name, or null without -shot.
const char* AppShot_Path();
