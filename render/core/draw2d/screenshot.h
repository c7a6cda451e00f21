// "Render.GrabScreenshot": the frame after the command is drawn (in
// software too, when the run draws none) and written as a PNG into the
// "sshots" folder of the user folder, under the first free name
// "sshots/NNNNNNNN.png", so no screenshot replaces an older one.
//
//   Render_RegisterScreenshotCommand();   // at the renderer's start
//   Screenshot_BeginFrame();              // frame begin: draws the asked frame
//   Screenshot_WriteIfAsked();            // frame end, before the present
#pragma once
#include <cstdint>

void Render_RegisterScreenshotCommand();
// The command's work: asks for the next frame and turns the software
// rasteriser on. False (with its message) when a screenshot is already
// waiting for its frame.
bool Screenshot_Request();
// Frame begin: a waiting request takes this frame (the software
// rasteriser draws from the request to the frame's end).
void Screenshot_BeginFrame();
// Frame end: the frame taken at its begin goes to the next free name, with
// a console line either way; the rasteriser is set back as it was.
void Screenshot_WriteIfAsked();
// The relative path of a screenshot number ("sshots/00000003.png").
void Screenshot_Name(uint32_t number, char* out, uint32_t outSize);
