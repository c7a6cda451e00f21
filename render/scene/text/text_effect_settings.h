// The distance-field text effects of one GUI text element: outline, outer
// glow and anti-aliased edges, with the element's stream form and the order
// in which a separate glow pass draws.
#pragma once
#include <cstdint>

class ChunkReader;

struct TextEffectSettings {
  uint8_t outline = 0;
  uint8_t antiAlias = 1;
  uint8_t outerGlow = 0;
  float antiAliasDistance = 0.05f;
  float outlineHalfThickness = 0.015f;
  float outlineColour[4] = {0, 0, 0, 1};
  float outerGlowMin = 0.3f;
  float outerGlowMax = 0.5f;
  float outerGlowColour[4] = {0, 0, 0, 1};
  float innerAlpha = 1.0f;
  float tolerance = 0.5f;
  uint8_t separateGlowPass = 0;
  uint8_t extraEnabled = 0;
  float extraValues[8] = {0, 0, 0.3f, 0.6f, 0, 0, 0, 1.0f};
};

constexpr uint32_t kTextEffectSettingsVersion = 2;

// Reads the element's record (versions above 2 read as 2; fields newer than
// the version keep their values). False, nothing changed, for a record cut
// short.
bool TextEffectSettings_Read(TextEffectSettings* settings, ChunkReader* stream);

// The draws of one element: with separateGlowPass and outerGlow set, a glow
// pass (outline off, tolerance 1) and then the text (glow off); otherwise
// the record once. Returns the number of passes written to out (1 or 2).
uint32_t TextEffectSettings_Passes(const TextEffectSettings& settings, TextEffectSettings out[2]);
