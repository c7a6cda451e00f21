// The light passes' pixel programs for the software rasteriser: the sun's
// one-cascade and blended-cascades shaders (their blobs carry these program
// numbers). Registered at the light passes' start-up.
#pragma once
#include <cstdint>

constexpr uint8_t kLightProgramSunOneCascadePs = 0x28;
constexpr uint8_t kLightProgramSunBlendedPs = 0x29;

void LightPrograms_Register();
