// Writer of the dynamic light's "ENTI" body in each stored version (the
// fields tests look at; the rest zero), for tests and fuzz seeds.
//
//   DynamicLightWriterBody b; b.version = 10; b.spinRates[0] = 90.0f;  // degrees before 11
//   std::vector<uint8_t> body = DynamicLightWriter_Body(b);
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "tools/entity_base_writer.h"

struct DynamicLightWriterBody {
  uint32_t version = 18;
  EntityBaseWriterBlock base;  // versions 11 and above
  uint32_t kind = 0;
  uint32_t flags = 0x1108;
  float spinRates[3] = {0, 0, 0};  // degrees before version 11
  float projectorFov = 0.0f;       // degrees before version 11
  float radius = 10.0f;
  // The spot cone's inner and outer angles (whole cone; radians from
  // version 11, degrees before), read with the spot-cone flag.
  float spotAngles[2] = {0, 0};
  float intensity = 1.0f;
  float colour[3] = {1, 1, 1};
  // A point light's projection cubes (texture name hashes, 0: none) and the
  // distance over which the first blends into the second.
  uint32_t cubeHashes[2] = {0, 0};
  float cubeBlendDistance = 5.0f;
  // A projector's texture (name hash, 0: none), its tiling, near and far.
  uint32_t projectorTextureHash = 0;
  float projectorTiling[2] = {4.0f, 4.0f};
  float projectorNear = 0.0f, projectorFar = 0.0f;
  // Version 18: a projector's caustics (on, the alpha texture's hash, the
  // two drift speeds and the scale).
  bool causticsOn = false;
  uint32_t causticsTextureHash = 0;
  float causticsValues[3] = {0, 0, 0};
  float cyclePeriod = 10.0f;
  uint32_t lightShaftGuid = 999;
  uint32_t interactionFlags = 0;
  uint8_t hasState = 1;  // versions 12 and above
  // The switch state written when hasState is set.
  uint32_t stateFlags = 0;
  float playProgress = 0.0f;
  float currentColour[3] = {1, 1, 1};
  // ---- the light's place and its colour curve (4 floats a sample; none:
  // an empty curve).
  float position[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row by row
  std::vector<float> colourSamples;
};

std::vector<uint8_t> DynamicLightWriter_Body(const DynamicLightWriterBody& b);
// A message 85 payload (28 bytes).
std::vector<uint8_t> DynamicLightWriter_Transition(const float colour[3], float radius, float intensity,
                                                   float duration, uint32_t mask);
// {class id, body} seeds of the engine class body fuzz target.
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> DynamicLightWriter_FuzzSeeds();
