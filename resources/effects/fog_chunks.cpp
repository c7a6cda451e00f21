#include "resources/effects/fog_chunks.h"

#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "resources/chunk_body.h"
#include "resources/dispatch_internal.h"
#include "resources/effects/fx_templates.h"
#include "resources/services/render_service.h"

namespace {
FogState g_fog;
LightSampleNode* g_lightNodes = nullptr;
uint32_t g_lightCount = 0;
NestedIdMap g_fsfxRemap;

// A colour channel in [0, 1]; a NaN read from a file counts as 0.
float FogClamp01(float v) { return v > 0.0f ? (v > 1.0f ? 1.0f : v) : 0.0f; }

void FogUpdateRange(FogState* fog) {
  fog->inverseRange = fog->end == fog->start ? 1.0f : 1.0f / (fog->end - fog->start);
}

void FogUpload() { RenderService_Get()->FogConstantsUpdate(g_fog); }
}  // namespace

FogState* Fog_State() { return &g_fog; }

void Fog_SetStart(FogState* fog, float start) {
  fog->start = start;
  FogUpdateRange(fog);
}

void Fog_SetEnd(FogState* fog, float end) {
  fog->end = end;
  FogUpdateRange(fog);
}

uint32_t Fog_PackColour(const float* rgb) {
  uint32_t packed = 0;
  for (int i = 0; i < 3; ++i) packed = (packed << 8) | uint32_t(FogClamp01(rgb[i]) * 255.0f);
  return packed;
}

bool FogChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  g_fog.enabled = (header.Flags() & 1u) != 0;
  FogUpload();
  for (FogFeature& f : g_fog.feature) f.enabled = (header.Flags() & 2u) != 0;
  FogUpload();
  if (header.Version() != 1) return true;
  float body[10];
  if (!ChunkReader_ReadChecked(r, body, sizeof body)) return false;
  g_fog.colour[0] = body[0];
  g_fog.colour[1] = body[1];
  g_fog.colour[2] = body[2];
  g_fog.colour[3] = 0.0f;
  g_fog.packedColour = Fog_PackColour(body);
  Fog_SetStart(&g_fog, body[4]);
  Fog_SetEnd(&g_fog, body[5]);
  g_fog.third = body[6];
  FogUpload();
  g_fog.fourth = FogClamp01(body[7]);
  FogUpload();
  for (FogFeature& f : g_fog.feature) {
    f.params[0] = body[8];
    f.params[1] = body[9];
  }
  FogUpload();
  return true;
}

const LightSampleNode* LightSamples_Nodes() { return g_lightNodes; }
uint32_t LightSamples_Count() { return g_lightCount; }

void LightSamples_Clear() {
  Heap_Free(g_lightNodes);
  g_lightNodes = nullptr;
  g_lightCount = 0;
}

bool LightSampleChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t version = header.Version();
  const uint32_t count = header.Extra(0);
  if (version >= 4 || !(header.Flags() & 2u) || count == 0) return false;
  if (version == 3 && !ChunkBody_Skip(r, 4)) return false;
  // The count comes from the file: the nodes must be in the chunk.
  if (!ChunkBody_CountFits(r, count, sizeof(LightSampleNode), "node count larger than the chunk; table kept"))
    return false;
  LightSamples_Clear();
  LightSampleNode* nodes = static_cast<LightSampleNode*>(Heap_AllocArray(sizeof(LightSampleNode), count));
  if (!nodes) return false;
  if (!ChunkReader_ReadChecked(r, nodes, count * uint32_t(sizeof(LightSampleNode)))) {
    Heap_Free(nodes);
    return false;
  }
  g_lightNodes = nodes;
  g_lightCount = count;
  return true;
}

bool FSFXPresetChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  EffectService* effects = EffectService_Get();
  if (!effects->Present()) return false;
  const uint32_t begin = r->Tell();
  const bool read = effects->ReadFsfxPreset(r, header.Version());
  if (!ChunkBody_Ok(r)) return false;
  const uint32_t consumed = r->Tell() - begin;
  ChunkBody_Skip(r, (0u - consumed) & 3u);
  return read;
}

NestedIdMap* FsfxPresetRemap() { return &g_fsfxRemap; }

bool FsfxRemapChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  if (header.Version() != 0) return false;
  return NestedIdMap_Read(&g_fsfxRemap, r);
}

bool EffectAliasChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t version = header.Version();
  if (version > 2) return false;
  if (!FxAliasMap_Read(&FxTemplateTable_Get(kFxTableSpawn)->aliases, r)) return false;
  if (!FxAliasMap_Read(&FxTemplateTable_Get(kFxTableParticle)->aliases, r)) return false;
  if (version == 2 && !NestedIdMap_Read(&FxTemplateTable_Get(kFxTableTrail)->aliases, r)) return false;
  return true;
}

void FogChunks_InstallChunkHandlers() {
  static ChunkFunctionHandler fog(&FogChunk_Load);
  static ChunkFunctionHandler light(&LightSampleChunk_Load);
  static ChunkFunctionHandler preset(&FSFXPresetChunk_Load);
  static ChunkFunctionHandler remap(&FsfxRemapChunk_Load);
  static ChunkFunctionHandler alias(&EffectAliasChunk_Load);
  ChunkDispatcher_Install(ChunkTag("FOG "), &fog);
  ChunkDispatcher_Install(ChunkTag("GISN"), &light);
  ChunkDispatcher_Install(ChunkTag("FSX2"), &preset);
  ChunkDispatcher_Install(ChunkTag("AFSO"), &remap);
  ChunkDispatcher_Install(ChunkTag("APFO"), &alias);
}
