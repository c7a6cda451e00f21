// The light passes' programs for the software rasteriser: the sun's
// cascade volumes and its one-cascade and blended-cascades shaders, the
// point, spot and custom light volumes and the point-light shaders (their
// blobs carry these program numbers), and the projectors' box and pixel
// shaders (numbered from kProjectorProgramBase, projectors.h). Registered
// at the light passes' start-up.
#pragma once
#include <cstdint>

constexpr uint8_t kLightProgramSunOneCascadePs = 0x28;
constexpr uint8_t kLightProgramSunBlendedPs = 0x29;
constexpr uint8_t kLightProgramSphereVs = 0x2A;
constexpr uint8_t kLightProgramConeVs = 0x2B;
constexpr uint8_t kLightProgramBoxVs = 0x2C;
constexpr uint8_t kLightProgramPointPs = 0x2D;
constexpr uint8_t kLightProgramPointFiltered1Ps = 0x25;
constexpr uint8_t kLightProgramPointFiltered2Ps = 0x26;
constexpr uint8_t kLightProgramPointFiltered3Ps = 0x27;
constexpr uint8_t kLightProgramCascadeVs = 0x2E;

void LightPrograms_Register();
