/*
 * Keeps one table of text pointers per shader stage, which Glsl_SetProgram fills and Glsl_Program
 * reads by number.
 */
#include "platform/gpu_glsl.h"

#include "platform/gpu.h"

namespace gpu {
namespace {
// Only the pointer is stored, so a text must outlive its entry; unset slots start null.
const char* g_vertex[256];
const char* g_pixel[256];
const char* g_compute[256];
}  // namespace

void Glsl_SetProgram(uint32_t stage, uint32_t number, const char* text) {
  if (number >= 256) return;
  if (stage == kStageVertex) g_vertex[number] = text;
  else if (stage == kStagePixel) g_pixel[number] = text;
  else if (stage == kStageCompute) g_compute[number] = text;
}

const char* Glsl_Program(uint32_t stage, uint32_t number) {
  if (number >= 256) return nullptr;
  if (stage == kStageCompute) return g_compute[number];
  // Any other stage answers null, like an unset number.
  return stage == kStageVertex ? g_vertex[number] : stage == kStagePixel ? g_pixel[number] : nullptr;
}

}  // namespace gpu
