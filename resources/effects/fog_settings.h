// Distance fog: the FogSettings record (colour, the band from start to end,
// the density reached at the end, an optional density curve), its copy,
// blend and stream form, and the two process-wide records: the level's fog
// (from the level's "FOG " chunk) and the current fog that volumes and
// environment sets blend toward their own. The setters keep both records
// and the renderer's fog constants in step.
//
//   FogSettings f;
//   FogSettings_Init(&f);
//   FogSettings_Blend(CurrentFog(), &f, 0.5f);
//   FogSettings_Release(&f);            // frees an owned curve
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;
struct Curve;

constexpr uint32_t kFogSettingsVersion = 1;

struct FogSettings {
  float colour[4];
  uint32_t packedColour;  // 0xAARRGGBB of the clamped channels
  float start;
  float end;
  float maxDensity;
  float rcpRange;  // 1 / (end - start), 1 when they are equal
  float factor;
  uint8_t useCurve;
  float curveMidTime;
  float curveMidValue;
  Curve* curve;  // owned; null without a curve
};

FogSettings* FogSettings_Init(FogSettings* fog);
// Frees the curve (the record keeps its other values).
void FogSettings_Release(FogSettings* fog);
FogSettings* FogSettings_Copy(FogSettings* dst, const FogSettings* src);
void FogSettings_SetDensityCurve(FogSettings* fog, bool on);
void FogSettings_SetCurveMidKey(FogSettings* fog, float time, float value);
uint32_t FogSettings_Blend(FogSettings* fog, const FogSettings* target, float t);
// False for a version above 1 and for a record cut short (nothing changed).
bool FogSettings_Read(FogSettings* fog, ChunkReader* stream);
void FogSettings_Write(const FogSettings* fog, ChunkWriter* writer);

FogSettings* CurrentFog();
FogSettings* LevelFog();
// The level's fog switch (bit 0 of the fog chunk's flags).
bool Fog_LevelEnabled();
void Fog_SetLevelEnabled(bool enabled);

void Fog_SetColour(float r, float g, float b);
void Fog_SetCurrentEnd(float distance);
void Fog_SetStart(float distance);
void Fog_SetEnd(float distance);
// Hands the current fog to the renderer's fog constants.
void Fog_UpdateConstants();
// 0x00RRGGBB of a colour, each component clamped to 0..1 and scaled by 255
// (a NaN counts as 0).
uint32_t Fog_PackColour(const float* rgb);
