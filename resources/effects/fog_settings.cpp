/*
 * Holds the level fog and the current fog as two global records and hands the current one to the
 * renderer whenever its colour, start or end is set through a Fog_ setter. The FogSettings_
 * functions work on any record and do not reach the renderer, so a caller that changes the current
 * fog with them must call Fog_UpdateConstants afterwards. Each record owns its optional curve, and
 * replacing the curve frees the old one. A record must therefore go through FogSettings_Init
 * before any other call, or a stray pointer would be freed.
 */
#include "resources/effects/fog_settings.h"

#include <cstring>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/curve.h"
#include "resources/services/render_service.h"

namespace {
FogSettings g_currentFog;
FogSettings g_levelFog;
bool g_levelFogEnabled = false;

// Both records hold their defaults before the program's main code runs;
// their curves go at exit.
struct FogRecordsLifetime {
  // FogSettings has no constructor, so without this both records would start as all zeros.
  FogRecordsLifetime() {
    FogSettings_Init(&g_currentFog);
    FogSettings_Init(&g_levelFog);
  }
  ~FogRecordsLifetime() {
    FogSettings_Release(&g_currentFog);
    FogSettings_Release(&g_levelFog);
  }
};
FogRecordsLifetime g_fogRecordsLifetime;

// Written as v > 0 so that a NaN, which fails the test, ends up as 0.
float FogSettingsClamp01(float v) { return v > 0.0f ? (v > 1.0f ? 1.0f : v) : 0.0f; }
// Truncates instead of rounding: 0.5 gives 127.5 and so 127.
uint32_t FogSettingsByte(float v) { return uint32_t(FogSettingsClamp01(v) * 255.0f); }

// The equality test avoids a division by zero. A band from 25 to 250 gives 1 / 225; an end below
// the start gives a negative value.
void FogSettingsUpdateRange(FogSettings* fog) { fog->rcpRange = fog->end == fog->start ? 1.0f : 1.0f / (fog->end - fog->start); }

// Linear 0 .. maxDensity with two samples, plus the middle key.
void FogBuildCurve(FogSettings* fog) {
  // The caller must have freed the old curve, as the pointer is simply overwritten. On failure it
  // stays null while useCurve may be 1, so users of the curve have to test the pointer too.
  Curve* c = Curve_New();
  if (!c) return;
  if (!Curve_InitLinear(c, 2, 0.0f, fog->maxDensity) || !Curve_AddKey(c, fog->curveMidValue, fog->curveMidTime)) {
    Curve_Delete(c);
    return;
  }
  Curve_UpdateEndKeys(c);
  fog->curve = c;
}

float FogBlendValue(float value, float target, float t) {
  // A t of 0 or less, or NaN, changes nothing, and a t of 1 or more gives exactly the target. In
  // between, 25 toward 125 at 0.25 gives 18.75 + 31.25 = 50.
  if (value == target || !(t > 0.0f)) return value;
  if (t >= 1.0f) return target;
  return (1.0f - t) * value + t * target;
}

// Fixed-size fields of the stream form after the version.
struct FogStreamFields {
  float colour[4];
  float start, end, maxDensity, factor, rcpRange;
  uint32_t packedColour;
  uint8_t useCurve;
  float midTime, midValue;
  uint8_t hasCurve;
};
}  // namespace

// Overwrites the curve pointer without freeing it, so release a record that is already in use
// first.
FogSettings* FogSettings_Init(FogSettings* fog) {
  fog->colour[0] = fog->colour[1] = fog->colour[2] = 1.0f;
  fog->colour[3] = 0.0f;
  fog->packedColour = 0x00FFFFFFu;
  fog->start = 25.0f;
  fog->end = 250.0f;
  fog->maxDensity = 1.0f;
  fog->rcpRange = 1.0f / 225.0f;
  fog->factor = 1.0f;
  fog->useCurve = 0;
  fog->curveMidTime = 0.5f;
  fog->curveMidValue = 0.5f;
  fog->curve = nullptr;
  return fog;
}

void FogSettings_Release(FogSettings* fog) {
  Curve_Delete(fog->curve);
  fog->curve = nullptr;
}

FogSettings* FogSettings_Copy(FogSettings* dst, const FogSettings* src) {
  // Copying a record onto itself must stop here, or the release below would free the very curve to
  // be copied.
  if (dst == src) return dst;
  std::memcpy(dst->colour, src->colour, sizeof dst->colour);
  dst->packedColour = src->packedColour;
  dst->start = src->start;
  dst->end = src->end;
  dst->maxDensity = src->maxDensity;
  dst->rcpRange = src->rcpRange;
  dst->factor = src->factor;
  dst->useCurve = src->useCurve;
  dst->curveMidTime = src->curveMidTime;
  dst->curveMidValue = src->curveMidValue;
  FogSettings_Release(dst);
  if (src->curve) {
    Curve* c = Curve_New();
    // The copy gets a curve of its own, never a shared pointer. If that fails, dst has no curve
    // although useCurve was copied.
    if (c && Curve_InitLinear(c, 2, 0.0f, dst->maxDensity) && Curve_Assign(c, src->curve))
      dst->curve = c;
    else
      Curve_Delete(c);
  }
  return dst;
}

void FogSettings_SetDensityCurve(FogSettings* fog, bool on) {
  fog->useCurve = on ? 1 : 0;
  // A curve that already exists is kept as it is; only FogSettings_SetCurveMidKey rebuilds it from
  // the present maxDensity.
  if ((fog->curve != nullptr) == on) return;
  FogSettings_Release(fog);
  if (on) FogBuildCurve(fog);
}

void FogSettings_SetCurveMidKey(FogSettings* fog, float time, float value) {
  fog->curveMidTime = time;
  fog->curveMidValue = value;
  // Without a curve the key is just remembered, and a later FogSettings_SetDensityCurve builds
  // from it.
  if (!fog->curve) return;
  FogSettings_Release(fog);
  FogBuildCurve(fog);
}

uint32_t FogSettings_Blend(FogSettings* fog, const FogSettings* target, float t) {
  // Keep t within 0..1: the colour runs past the target beyond that range, while the other values
  // stop at the ends. The curve, its mid key and useCurve are not blended.
  for (int i = 0; i < 4; ++i) fog->colour[i] += (target->colour[i] - fog->colour[i]) * t;
  fog->packedColour = (FogSettingsByte(fog->colour[3]) << 24) | Fog_PackColour(fog->colour);
  fog->start = FogBlendValue(fog->start, target->start, t);
  fog->end = FogBlendValue(fog->end, target->end, t);
  fog->maxDensity = FogBlendValue(fog->maxDensity, target->maxDensity, t);
  fog->rcpRange = FogBlendValue(fog->rcpRange, target->rcpRange, t);
  fog->factor = FogBlendValue(fog->factor, target->factor, t);
  // The reciprocal of a blended range is not the blend of the reciprocals: halfway between ranges
  // of 100 and 300 it must be 1 / 200 = 0.005, not 0.0067.
  FogSettingsUpdateRange(fog);
  return fog->packedColour;
}

bool FogSettings_Read(FogSettings* fog, ChunkReader* r) {
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(r, &version, 4) || version > kFogSettingsVersion) return false;
  // Every fixed field first, then the curve into a record of its own: a
  // stream cut short anywhere leaves the settings as they were.
  FogStreamFields f{};
  bool ok = ChunkReader_ReadChecked(r, f.colour, 16);
  // Read field by field because the stream has no padding: the float after the one-byte useCurve
  // follows it directly, unlike in the struct.
  ok = ok && ChunkReader_ReadChecked(r, &f.start, 4) && ChunkReader_ReadChecked(r, &f.end, 4) &&
       ChunkReader_ReadChecked(r, &f.maxDensity, 4) && ChunkReader_ReadChecked(r, &f.factor, 4) &&
       ChunkReader_ReadChecked(r, &f.rcpRange, 4) && ChunkReader_ReadChecked(r, &f.packedColour, 4) &&
       ChunkReader_ReadChecked(r, &f.useCurve, 1) && ChunkReader_ReadChecked(r, &f.midTime, 4) &&
       ChunkReader_ReadChecked(r, &f.midValue, 4) && ChunkReader_ReadChecked(r, &f.hasCurve, 1);
  if (!ok) return false;
  Curve* curve = nullptr;
  if (f.hasCurve) {
    curve = Curve_New();
    if (!curve || !Curve_Load(curve, r)) {
      Curve_Delete(curve);
      return false;
    }
  }
  std::memcpy(fog->colour, f.colour, sizeof fog->colour);
  fog->start = f.start;
  fog->end = f.end;
  fog->maxDensity = f.maxDensity;
  fog->factor = f.factor;
  fog->rcpRange = f.rcpRange;
  fog->packedColour = f.packedColour;
  fog->useCurve = f.useCurve ? 1 : 0;
  fog->curveMidTime = f.midTime;
  fog->curveMidValue = f.midValue;
  // The old curve goes only now, when nothing can fail any more.
  FogSettings_Release(fog);
  fog->curve = curve;
  return true;
}

void FogSettings_Write(const FogSettings* fog, ChunkWriter* w) {
  // The order and sizes here must match FogSettings_Read.
  ChunkWriter_WriteU32(w, kFogSettingsVersion);
  for (float c : fog->colour) ChunkWriter_WriteF32(w, c);
  ChunkWriter_WriteF32(w, fog->start);
  ChunkWriter_WriteF32(w, fog->end);
  ChunkWriter_WriteF32(w, fog->maxDensity);
  ChunkWriter_WriteF32(w, fog->factor);
  ChunkWriter_WriteF32(w, fog->rcpRange);
  ChunkWriter_WriteU32(w, fog->packedColour);
  ChunkWriter_WriteU8(w, fog->useCurve);
  ChunkWriter_WriteF32(w, fog->curveMidTime);
  ChunkWriter_WriteF32(w, fog->curveMidValue);
  // The flag byte promises curve data, so it needs a real curve and not just useCurve.
  const bool hasCurve = fog->useCurve && fog->curve;
  ChunkWriter_WriteU8(w, hasCurve ? 1 : 0);
  if (hasCurve) Curve_SaveKeys(fog->curve, w);
}

FogSettings* CurrentFog() { return &g_currentFog; }
FogSettings* LevelFog() { return &g_levelFog; }
bool Fog_LevelEnabled() { return g_levelFogEnabled; }
void Fog_SetLevelEnabled(bool enabled) { g_levelFogEnabled = enabled; }

uint32_t Fog_PackColour(const float* rgb) {
  // The top byte stays 0, which lets FogSettings_Blend put alpha there. (1, 0.5, 0) gives
  // 0x00FF7F00.
  return (FogSettingsByte(rgb[0]) << 16) | (FogSettingsByte(rgb[1]) << 8) | FogSettingsByte(rgb[2]);
}

// The renderer gets the current record; of the level's fog it sees only the switch.
void Fog_UpdateConstants() { RenderService_Get()->FogConstantsUpdate(g_currentFog, g_levelFogEnabled); }

void Fog_SetColour(float r, float g, float b) {
  g_currentFog.colour[0] = r;
  g_currentFog.colour[1] = g;
  g_currentFog.colour[2] = b;
  g_currentFog.colour[3] = 0.0f;
  g_currentFog.packedColour = Fog_PackColour(g_currentFog.colour);
  Fog_UpdateConstants();
}

void Fog_SetCurrentEnd(float distance) {
  // The level's end is left alone, so it remains available to return to.
  g_currentFog.end = distance;
  FogSettingsUpdateRange(&g_currentFog);
  Fog_UpdateConstants();
}

void Fog_SetStart(float distance) {
  g_levelFog.start = g_currentFog.start = distance;
  FogSettingsUpdateRange(&g_levelFog);
  FogSettingsUpdateRange(&g_currentFog);
  Fog_UpdateConstants();
}

void Fog_SetEnd(float distance) {
  g_levelFog.end = g_currentFog.end = distance;
  FogSettingsUpdateRange(&g_levelFog);
  FogSettingsUpdateRange(&g_currentFog);
  Fog_UpdateConstants();
}
