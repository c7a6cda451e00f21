// The render device on the graphics card through OpenGL (a core profile,
// 3.3 or later): a device backend (gpu.h) that takes the clears and draws
// of the frame while the rasteriser is on, and its dispatches on a 4.3
// context. Resources are copied to the card when their memory changed and
// the pixels drawn there come back when the memory is read (a map, a copy,
// the present). Programs with GLSL text (gpu_glsl.h) run on the card; the
// draws and dispatches of the others, and of formats, topologies or
// bindings it does not take, fall to the software rasteriser over the same
// memory, so a frame is whole either way. The stop counts the dispatches
// both ways, when there were any.
//
// The GL context belongs to a hidden window of its own; its functions are
// loaded through the window library. Start after the desktop window opened,
// on the thread that draws.
#pragma once
#include <cstdint>

// False with the reason (no GL, too old a version, a program that does not
// compile).
bool PlatGl_Start(char* why, uint32_t whySize);
void PlatGl_Stop();
bool PlatGl_On();
// The driver's version and renderer strings ("" before the start).
const char* PlatGl_Version();
const char* PlatGl_Renderer();
// Draws the card ran and those it left to the software rasteriser.
void PlatGl_DrawCounts(uint64_t* onCard, uint64_t* inSoftware);
// The reads of the card's pixels into memory (maps, copies, presents and
// the draws left to the rasteriser) and their bytes.
void PlatGl_ReadBacks(uint64_t* reads, uint64_t* bytes);
// The card's time by pixel program (0x100: the draws of depth alone) since
// the start, from timer queries, busiest first: how many were filled into
// `out` (at most `max`). Waits for the card's last results.
struct PlatGlCardTime {
  uint32_t program;
  uint32_t draws;
  double ms;
};
uint32_t PlatGl_CardTimes(PlatGlCardTime* out, uint32_t max);
