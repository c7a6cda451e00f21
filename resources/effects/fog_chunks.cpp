/*
 * Turns five kinds of small level chunk into live settings. Fog values go into the two fog records
 * and on to the renderer, light samples into one heap table owned here, a preset to the render
 * service, and id maps into the preset remap or the effect stores. The dispatcher calls the
 * loaders once FogChunks_InstallChunkHandlers has registered them. A listener hears of each change
 * to the light-sample table, so whoever holds the old pointer can let go of it.
 */
#include "resources/effects/fog_chunks.h"

#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "resources/chunk_body.h"
#include "resources/dispatch_internal.h"
#include "resources/effects/fx_templates.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_fsfx_presets.h"

namespace {
// Null exactly when g_lightCount is 0: a zero count is refused on load, and the two are set
// together.
LightSampleNode* g_lightNodes = nullptr;
uint32_t g_lightCount = 0;
LightSamplesListener g_lightListener = nullptr;
NestedIdMap g_fsfxRemap;

// A value in [0, 1]; a NaN read from a file counts as 0.
float FogClamp01(float v) { return v > 0.0f ? (v > 1.0f ? 1.0f : v) : 0.0f; }
}  // namespace

namespace {
bool FogChunkLoadLocked(const ChunkHeader& header, ChunkReader* r);
}

// The loader thread writes the level fog that the frame copies: both under
// the render mutex.
bool FogChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  RenderService* render = RenderService_Get();
  render->RenderMutex_Lock();
  // The parsing is a function of its own so that its early returns, such as for a short payload,
  // still pass through the unlock.
  const bool ok = FogChunkLoadLocked(header, r);
  render->RenderMutex_Unlock();
  return ok;
}

namespace {
bool FogChunkLoadLocked(const ChunkHeader& header, ChunkReader* r) {
  Fog_SetLevelEnabled((header.Flags() & 1u) != 0);
  Fog_UpdateConstants();
  FogSettings* level = LevelFog();
  FogSettings* current = CurrentFog();
  const bool curve = (header.Flags() & 2u) != 0;
  FogSettings_SetDensityCurve(level, curve);
  FogSettings_SetDensityCurve(current, curve);
  Fog_UpdateConstants();
  // Only version 1 has a body to read. For another version the header flags have already taken
  // effect and the load still counts as a success.
  if (header.Version() != 1) return true;
  float body[10];
  if (!ChunkReader_ReadChecked(r, body, sizeof body)) return false;
  // The level's colour is written by hand because Fog_SetColour changes only the current fog,
  // while Fog_SetStart and Fog_SetEnd change both records.
  std::memcpy(level->colour, body, 3 * sizeof(float));
  level->colour[3] = 0.0f;
  level->packedColour = Fog_PackColour(body);
  Fog_SetColour(body[0], body[1], body[2]);
  Fog_SetStart(body[4]);
  Fog_SetEnd(body[5]);
  // maxDensity must be stored before the mid keys are set: those calls rebuild an existing curve,
  // and its end value is maxDensity.
  level->maxDensity = current->maxDensity = body[6];
  level->factor = current->factor = FogClamp01(body[7]);
  FogSettings_SetCurveMidKey(level, body[8], body[9]);
  FogSettings_SetCurveMidKey(current, body[8], body[9]);
  // Density, factor and curve changed after the last setter ran, so they reach the renderer only
  // through this call.
  Fog_UpdateConstants();
  return true;
}
}  // namespace

const LightSampleNode* LightSamples_Nodes() { return g_lightNodes; }
uint32_t LightSamples_Count() { return g_lightCount; }

void LightSamples_SetListener(LightSamplesListener listener) { g_lightListener = listener; }

void LightSamples_Clear() {
  const bool had = g_lightNodes != nullptr;
  Heap_Free(g_lightNodes);
  g_lightNodes = nullptr;
  g_lightCount = 0;
  // The pointer is already null here, so a listener that asks for the table sees it empty.
  // Clearing an empty table tells nobody.
  if (had && g_lightListener) g_lightListener(nullptr, 0);
}

bool LightSampleChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t version = header.Version();
  const uint32_t count = header.Extra(0);
  if (version >= 4 || !(header.Flags() & 2u) || count == 0) return false;
  if (version == 3 && !ChunkBody_Skip(r, 4)) return false;
  // The count comes from the file: the nodes must be in the chunk.
  if (!ChunkBody_CountFits(r, count, sizeof(LightSampleNode), "node count larger than the chunk; table kept"))
    return false;
  // The old table is given up only after the checks above. From here on a failed allocation or
  // read leaves the table empty, with the listener already told.
  LightSamples_Clear();
  LightSampleNode* nodes = static_cast<LightSampleNode*>(Heap_AllocArray(sizeof(LightSampleNode), count));
  if (!nodes) return false;
  if (!ChunkReader_ReadChecked(r, nodes, count * uint32_t(sizeof(LightSampleNode)))) {
    Heap_Free(nodes);
    return false;
  }
  g_lightNodes = nodes;
  g_lightCount = count;
  if (g_lightListener) g_lightListener(nodes, count);
  return true;
}

bool FSFXPresetChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  RenderEffectsFsfxPresets* effects = RenderEffectsFsfxPresets_Get();
  if (!effects->Present()) return false;
  const uint32_t begin = r->Tell();
  const bool read = effects->ReadFsfxPreset(r, header.Version());
  if (!ChunkBody_Ok(r)) return false;
  // Skips the padding up to a multiple of 4: 10 bytes consumed give (0 - 10) & 3 = 2 more, 12 give
  // 0.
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
  // The maps lie one behind the other, so the order is fixed: emitter, particle, then trail in
  // version 2 only. A failure does not undo the maps already read.
  if (!FxAliasMap_Read(&FxAssetStore_Get(kFxStoreEmitter)->remapTables, r)) return false;
  if (!FxAliasMap_Read(&FxAssetStore_Get(kFxStoreParticle)->remapTables, r)) return false;
  if (version == 2 && !NestedIdMap_Read(&FxAssetStore_Get(kFxStoreTrail)->remapTables, r)) return false;
  return true;
}

void FogChunks_InstallChunkHandlers() {
  // Static, because the dispatcher is given their addresses and uses them after this function has
  // returned.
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
