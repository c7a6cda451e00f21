// Small level chunks that hand settings to the renderers and the effect
// system: "FOG " (the level's fog), "GISN" (the light-sample tree), "FSX2"
// (a full-screen effect preset), "AFSO" (the preset remap tables) and
// "APFO" (the alias maps of the effect template tables).
#pragma once
#include <cstdint>

#include "resources/effects/nested_id_map.h"

class ChunkReader;
struct ChunkHeader;

// One fog record (the current and the target record hold a second-feature
// switch and its parameters each).
struct FogFeature {
  bool enabled = false;
  float params[2] = {};
};

// The fog state the renderer uploads on every FogConstantsUpdate.
struct FogState {
  bool enabled = false;
  float colour[4] = {};    // red, green, blue, 0
  uint32_t packedColour = 0;  // 0x00RRGGBB
  float start = 0.0f;
  float end = 0.0f;
  float inverseRange = 1.0f;  // 1 / (end - start), 1 when they are equal
  float third = 0.0f;
  float fourth = 0.0f;     // clamped to 0..1
  FogFeature feature[2];   // [0] current record, [1] target record
};

FogState* Fog_State();
// Each keeps the other distance and recomputes the inverse range.
void Fog_SetStart(FogState* fog, float start);
void Fog_SetEnd(FogState* fog, float end);
// 0x00RRGGBB of a colour, each component clamped to 0..1 and scaled by 255.
uint32_t Fog_PackColour(const float* rgb);

// A light-sample node: a position and 12 sample values.
struct LightSampleNode {
  float values[15];
};
// The current light-sample table (read by the light-sample query).
const LightSampleNode* LightSamples_Nodes();
uint32_t LightSamples_Count();
void LightSamples_Clear();

// The remap tables that the full-screen effect presets are looked up through.
NestedIdMap* FsfxPresetRemap();

bool FogChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool LightSampleChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool FSFXPresetChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool FsfxRemapChunk_Load(const ChunkHeader& header, ChunkReader* r);     // "AFSO"
bool EffectAliasChunk_Load(const ChunkHeader& header, ChunkReader* r);   // "APFO"

void FogChunks_InstallChunkHandlers();
