// Frame shots (-shot=FILE): the last presented back buffer written as an
// RGBA PNG, whole to a temporary file and then renamed over the old one.
//
//   std::vector<uint8_t> png;
//   RenderShot_EncodePng(pixels, width, height, pitch, &png);
#pragma once
#include <cstdint>
#include <vector>

// An 8-bit RGBA PNG of `width` x `height` pixels, rows `pitch` bytes apart,
// every pixel opaque (the back buffer's alpha is not what the screen shows).
// False for an empty or over-large image (more than 16384 on a side).
bool RenderShot_EncodePng(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t pitch,
                          std::vector<uint8_t>* out);
// Reads the back buffer back and writes it to `hostPath`; false (with a
// console line) when there is no back buffer or the write fails.
bool RenderShot_Write(const char* hostPath);
// At the renderer's shutdown, before the device goes: the shot the command
// line asked for, if any.
void RenderShot_WriteIfAsked();
