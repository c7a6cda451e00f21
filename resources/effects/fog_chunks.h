// Small level chunks that hand settings to the renderers and the effect
// system: "FOG " (the level's fog), "GISN" (the light-sample tree), "FSX2"
// (a full-screen effect preset), "AFSO" (the preset remap tables) and
// "APFO" (the alias maps of the effect template tables).
#pragma once
#include <cstdint>

#include "resources/effects/fog_settings.h"
#include "resources/effects/nested_id_map.h"

class ChunkReader;
struct ChunkHeader;

// The fog records the "FOG " chunk fills live in fog_settings.h.
// A light-sample node: a position and 12 sample values.
struct LightSampleNode {
  float values[15];
};
// The current light-sample table (read by the light-sample query).
const LightSampleNode* LightSamples_Nodes();
uint32_t LightSamples_Count();
void LightSamples_Clear();
// Told of every table the "GISN" chunk takes and of every clear (null, 0),
// on the thread that made the change. Null: nobody.
using LightSamplesListener = void (*)(const LightSampleNode* nodes, uint32_t count);
void LightSamples_SetListener(LightSamplesListener listener);

// The remap tables that the full-screen effect presets are looked up through.
NestedIdMap* FsfxPresetRemap();

bool FogChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool LightSampleChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool FSFXPresetChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool FsfxRemapChunk_Load(const ChunkHeader& header, ChunkReader* r);     // "AFSO"
bool EffectAliasChunk_Load(const ChunkHeader& header, ChunkReader* r);   // "APFO"

void FogChunks_InstallChunkHandlers();
