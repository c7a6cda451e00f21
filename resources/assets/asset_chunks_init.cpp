/*
 * Connects resource loaders and clean-up functions to the engine by registering them, without
 * parsing anything itself. AssetChunks_Install adds steps to the engine's phases; the
 * first-initialisation step then gives the dispatcher one handler object per chunk tag, and each
 * handler forwards its chunk to a plain load function. Other steps clear the registry and free the
 * tables.
 */
#include "resources/assets/asset_chunks_init.h"

#include "app/engine.h"
#include "resources/assets/asset_registry.h"
#include "resources/assets/decal_chunks.h"
#include "resources/chunk_dispatcher.h"
#include "resources/fonts/font_chunks.h"
#include "resources/interface/interface_anim_chunk.h"
#include "resources/packs/content_packs.h"
#include "resources/sky/sky_chunks.h"

namespace {

// After the resource layer's own steps (order 300) in every phase.
// The handlers go in with the other chunk handlers, after the blueprint
// table is emptied; fonts and decals go with the asset registry.
constexpr uint32_t kOrderAssetChunks = 10043;
// Higher than the order 0 of the other shutdown steps added here, which puts the fonts and decal
// tables after them.
constexpr uint32_t kOrderAssetTables = 13041;

using AssetChunkFn = bool (*)(const ChunkHeader&, ChunkReader*);

// Adapts a plain load function to the dispatcher's virtual interface, so one class serves every
// tag below. The loader's result is passed on unchanged.
class AssetChunkHandler final : public ChunkHandler {
 public:
  explicit AssetChunkHandler(AssetChunkFn fn) : fn_(fn) {}
  bool HandleChunk(const ChunkHeader& header, ChunkReader* stream) override { return fn_(header, stream); }

 private:
  AssetChunkFn fn_;
};

// The dispatcher receives pointers to these objects, so they have static storage and not the
// lifetime of the installing call.
AssetChunkHandler g_emodHandler(&AssetModelChunk_Load);
AssetChunkHandler g_stpsHandler(&StartPointChunk_Load);
AssetChunkHandler g_dcalHandler(&DecalChunk_Load);
AssetChunkHandler g_fontHandler(&FontChunk_Load);
AssetChunkHandler g_fntkHandler(&FontKerningChunk_Load);
AssetChunkHandler g_skybHandler(&SkyChunk_Load);
AssetChunkHandler g_skysHandler(&SkySettingsChunk_Load);
AssetChunkHandler g_uianHandler(&InterfaceAnimChunk_Load);
AssetChunkHandler g_dlruHandler(&ContentPackChunk_Load);

void AssetChunksInitFirst() { AssetChunks_InstallHandlers(); }

void AssetChunksFreeTables() {
  Fonts_ReleaseAll();
  Decals_FreeTables();
}

}  // namespace

void AssetChunks_InstallHandlers() {
  ChunkDispatcher_Install(ChunkTag("EMOD"), &g_emodHandler);
  ChunkDispatcher_Install(ChunkTag("STPS"), &g_stpsHandler);
  ChunkDispatcher_Install(ChunkTag("DCAL"), &g_dcalHandler);
  ChunkDispatcher_Install(ChunkTag("FONT"), &g_fontHandler);
  ChunkDispatcher_Install(ChunkTag("FNTK"), &g_fntkHandler);
  ChunkDispatcher_Install(ChunkTag("SKYB"), &g_skybHandler);
  ChunkDispatcher_Install(ChunkTag("SKYS"), &g_skysHandler);
  ChunkDispatcher_Install(ChunkTag("UIAN"), &g_uianHandler);
  ChunkDispatcher_Install(ChunkTag("DLRU"), &g_dlruHandler);
}

void AssetChunks_Install() {
  Engine_AddStep(kEnginePhaseInitFirst, kOrderAssetChunks, "AssetChunks", &AssetChunksInitFirst);
  Engine_AddStep(kEnginePhaseInitFirst, 0, "ContentPacks_RegisterCommands", &ContentPacks_RegisterCommands);
  // The same clear is also a shutdown step, which covers entries still present when the engine
  // closes.
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "AssetRegistry_Clear", &AssetRegistry_Clear);
  Engine_AddStep(kEnginePhaseShutdown, 0, "ContentPacks_Shutdown", &ContentPacks_Shutdown);
  Engine_AddStep(kEnginePhaseShutdown, 0, "AssetRegistry_Clear", &AssetRegistry_Clear);
  Engine_AddStep(kEnginePhaseShutdown, kOrderAssetTables, "AssetTables", &AssetChunksFreeTables);
}
