// -shot=FILE: the run draws its frames with the render stand-in's software
// rasteriser, and at the close the last presented frame is written to FILE
// as an RGBA PNG (whole, then renamed over any old file). The name is made
// absolute before the working folder changes; an empty name or a folder
// that does not exist stops the run before it starts.
#pragma once
#include <cstdint>

// Reads the option (true when absent or good; false after its complaint).
bool AppShot_ReadOption();
// The absolute file name, or null without -shot.
const char* AppShot_Path();
// Before each frame (1 is the first): with -frames=N only the frames from
// N on are rasterised, since only the last one reaches the file (the HDR
// adaptation, the one pass that carries pixels into later frames, then
// starts from its first measured frame); without -frames every frame is.
void AppShot_BeginFrame(uint32_t frame);
// The frame just presented is the one written: later frames (those a
// blocking loop draws on its way out after the last frame) are no longer
// rasterised.
void AppShot_HoldFrame();
