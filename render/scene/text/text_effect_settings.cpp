/*
 * Decodes a text element's effect record and expands the settings into one or two draws. Reading
 * fills a local copy that replaces the caller's settings only on success. The pass split works
 * from finished settings and touches no stream.
 */
#include "render/scene/text/text_effect_settings.h"

#include <cstring>

#include "foundation/streams/chunk_stream.h"

namespace {
bool TextRead(ChunkReader* r, void* dst, uint32_t bytes) { return ChunkReader_ReadChecked(r, dst, bytes); }
bool TextReadBool(ChunkReader* r, uint8_t* out) {
  uint8_t b = 0;
  if (!TextRead(r, &b, 1)) return false;
  *out = b != 0;
  return true;
}
}  // namespace

bool TextEffectSettings_Read(TextEffectSettings* settings, ChunkReader* r) {
  // Into a copy first: a record cut short leaves the element's as it was.
  TextEffectSettings s = *settings;
  uint32_t version = 0;
  bool ok = TextRead(r, &version, 4);
  if (version > kTextEffectSettingsVersion) version = kTextEffectSettingsVersion;
  // Fields come in stream order, not struct order, and && stops at the first failed read. A
  // version 0 record takes 63 bytes, version 1 takes 96 and version 2 takes 97.
  ok = ok && TextRead(r, &s.tolerance, 4) && TextReadBool(r, &s.antiAlias) && TextRead(r, &s.antiAliasDistance, 4) &&
       TextReadBool(r, &s.outerGlow) && TextRead(r, &s.outerGlowMin, 4) && TextRead(r, &s.outerGlowMax, 4) &&
       TextRead(r, s.outerGlowColour, 16) && TextRead(r, &s.innerAlpha, 4) && TextReadBool(r, &s.outline) &&
       TextRead(r, &s.outlineHalfThickness, 4) && TextRead(r, s.outlineColour, 16);
  if (ok && version >= 1) ok = TextReadBool(r, &s.extraEnabled) && TextRead(r, s.extraValues, 32);
  if (ok && version >= 2) ok = TextReadBool(r, &s.separateGlowPass);
  if (!ok) return false;
  *settings = s;
  return true;
}

uint32_t TextEffectSettings_Passes(const TextEffectSettings& s, TextEffectSettings out[2]) {
  if (!(s.separateGlowPass && s.outerGlow)) {
    out[0] = s;
    return 1;
  }
  out[0] = s;
  out[0].outline = 0;
  out[0].tolerance = 1.0f;
  // Copied from s again, so s must not refer to out[0], already altered above.
  out[1] = s;
  out[1].outerGlow = 0;
  return 2;
}
