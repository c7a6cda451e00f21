// -window: the run opens a real window on the desktop (keys, mouse, pads,
// sound, every frame drawn through OpenGL, or by the software rasteriser
// where no GL can be had or -gpu=software asks for it, and shown). The
// program hands the app its desktop layer; without one (the tests' builds)
// -window is refused. Every other run stays headless.
#pragma once
#include <cstdint>

struct AppDesktopBackend {
  bool (*open)(const char* title, int32_t width, int32_t height, char* why, uint32_t whySize);
  void (*pump)();
  void (*close)();
  uint32_t (*framesShown)();
  double (*soundSeconds)();
  const char* (*videoDriver)();
  const char* (*soundDriver)();
  // Writes what the window shows as a PNG (-windowshot=FILE); false when it
  // could not.
  bool (*writeShot)(const char* hostPath);
  // The render device on the graphics card (-gpu=gl): started after the
  // window opened, false with the reason; its driver version and the draws
  // it ran and left to the software rasteriser.
  bool (*startGpu)(char* why, uint32_t whySize);
  void (*stopGpu)();
  const char* (*gpuVersion)();
  void (*gpuDraws)(uint64_t* onCard, uint64_t* inSoftware);
  // The card's time by pixel program, busiest first (0x100: depth alone):
  // how many of `max` it filled.
  uint32_t (*gpuTimes)(uint32_t* program, uint32_t* draws, double* ms, uint32_t max);
  // The reads of the card's pixels into memory and their bytes.
  void (*gpuReadBacks)(uint64_t* reads, uint64_t* bytes);
};
void App_SetDesktopBackend(const AppDesktopBackend* backend);

// Reads -window (and -windowshot=FILE: the window's pixels as a PNG at the
// close; -gpu=gl, the default of a window: the frames drawn through
// OpenGL, -gpu=software: by the software rasteriser); opens the window (true when absent or opened; false after
// its complaint: no desktop layer, no display).
bool AppDesktop_ReadOptionAndOpen();
bool AppDesktop_Open();
// Each frame, after the script's events were fed and before the window
// stand-in's queue is pumped: the desktop's events in, the newest frame
// out; every frame is rasterised while the window is open.
void AppDesktop_Pump();
// Closes the window and says how many frames it showed.
void AppDesktop_Close();
