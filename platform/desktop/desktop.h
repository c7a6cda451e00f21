// The desktop window: with -window the program opens a real window on the
// Linux desktop beside the headless stand-ins, which stay what the engine
// talks to. Keys, text, mouse, focus, size and close reach the window
// stand-in's queue and the pad stand-in as the user's devices give them;
// every presented frame (drawn by the software rasteriser) is shown in the
// window; the mastering voice's output goes to the system's sound device.
// A scripted run (-input=FILE) pushes its events onto the window's own event
// queue, so they take the path a user's input takes. While the window is
// open, message boxes are shown over it and wait for the user's OK.
//
//   char why[256];
//   if (!PlatDesktop_Open("Quillfen", 1280, 720, why, sizeof why)) ...  // "no display: ..."
//   each frame, before the window stand-in's queue is pumped: PlatDesktop_Pump();
//   at the end: PlatDesktop_Close();
#pragma once
#include <cstdint>

// False when this build has no desktop support (built without the window
// library's development files).
bool PlatDesktop_Available();
// Opens the window with a client area of the size, the sound device and the
// pads plugged in; false with the reason (no display, no window library).
bool PlatDesktop_Open(const char* title, int32_t width, int32_t height, char* why, uint32_t whySize);
bool PlatDesktop_IsOpen();
// The events since the last pump into the stand-ins; the newest presented
// frame into the window.
void PlatDesktop_Pump();
void PlatDesktop_Close();
// Frames shown in the window, and the window's client size.
uint32_t PlatDesktop_FramesShown();
// Seconds of sound handed to the system's sound device.
double PlatDesktop_SoundSeconds();
void PlatDesktop_WindowSize(int32_t* width, int32_t* height);
// The names of the video and sound drivers in use ("" when none).
const char* PlatDesktop_VideoDriver();
const char* PlatDesktop_SoundDriver();
// The window's pixels as last shown (RGBA rows, width x 4 bytes apart, the
// block freed with delete[]); false when nothing was shown.
bool PlatDesktop_ReadShownPixels(uint8_t** rgba, uint32_t* width, uint32_t* height);
