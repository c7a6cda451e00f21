#include "resources/resources_init.h"

#include "app/console.h"
#include "app/input/input_context.h"
#include "app/engine.h"
#include "app/user_files.h"
#include "resources/assets/asset_chunks_init.h"
#include "resources/async_loader.h"
#include "resources/blueprint.h"
#include "resources/resource_load.h"
#include "resources/shared_files.h"
#include "resources/level/level_data_install.h"
#include "resources/patch_file.h"
#include "resources/properties/logic_steps.h"
#include "resources/res_file.h"
#include "resources/resource_context.h"
#include "resources/entities/entity_chunk.h"
#include "resources/fonts/font_chunks.h"
#include "resources/services/texture_service.h"
#include "resources/materials/material_table.h"
#include "resources/text/text_table.h"
#include "resources/textures/texture_streaming.h"
#include "resources/models/model_chunks.h"
#include "resources/tags/tag_chunks.h"
#include "resources/waypoints/waypoint_chunk.h"

namespace {
// Order keys inside each phase; later subsystems slot their steps between.
constexpr uint32_t kOrderResources = 300;

// Font pages name their textures in the streaming table.
class StreamedFontTextures final : public FontTextureServices {
 public:
  int32_t FindSlot(uint32_t nameHash) override { return TextureStreaming_FindSlot(nameHash); }
  int32_t AddTexture(const char* name, uint32_t group) override {
    return TextureStreaming_AddTexture(name, int32_t(group));
  }
};
StreamedFontTextures g_streamedFontTextures;

// What the level and resource chunks ask of the texture table.
class StreamedTextureTable final : public TextureStreamingService {
 public:
  bool Present() override { return true; }
  int32_t AddTexture(const char* name, uint32_t group) override {
    return TextureStreaming_AddTexture(name, int32_t(group));
  }
  int32_t FindSlot(uint32_t nameHash) override { return TextureStreaming_FindSlot(nameHash); }
  uint32_t CurrentGroup() override { return uint32_t(TextureStreaming_CurrentGroup()); }
  void OrSlotFlags(int32_t slot, uint32_t flags) override { TextureStreaming_OrSlotFlags(slot, flags); }
  int32_t SlotGroup(int32_t slot) override { return TextureStreaming_SlotGroup(slot); }
  void SetSlotGroup(int32_t slot, uint32_t group) override { TextureStreaming_SetSlotGroup(slot, int32_t(group)); }
};
StreamedTextureTable g_streamedTextureTable;

void InitFirst() {
  ResourceContext_InitAll();
  Blueprints_ReleaseAll();
  Blueprint_InstallChunkHandler();
  // Input contexts build their bindings from the blueprints.
  InputBlueprints_SetLookups(&Blueprint_FindProperty, &Blueprint_FindCurve);
  // Metadata tags, choice rules and waypoint data.
  TagChunks_Install();
  WaypointChunk_Install();
  // Files found under "DLCData" load through the resource layer.
  ContentFolder_SetLoader(&Resource_LoadFile);
  Fonts_SetTextureServices(&g_streamedFontTextures);
  // Level data chunks: effects, fog, resources, sound, dialogue, music, zones.
  LevelDataChunks_Install();
}

void InitSecond() {
  int32_t shared = Resource_OpenSharedFiles();
  Console_PrintfNarrow("Resources: %d shared files open", shared);
  Loader_Init(true);
}

void Shutdown() {
  Loader_Shutdown();
  Resource_CloseSharedFiles();
  Blueprints_ReleaseAll();
  InputBlueprints_SetLookups(nullptr, nullptr);
  LevelDataChunks_Release();
  ResFile_ReleaseBuffers();
  Fonts_SetTextureServices(nullptr);
  TextureStreamingService_Set(nullptr);
}
}  // namespace

void Resources_Install() {
  Engine_AddStep(kEnginePhaseInitFirst, kOrderResources, "Resources", &InitFirst);
  Engine_AddStep(kEnginePhaseInitSecond, kOrderResources, "Resources", &InitSecond);
  Engine_AddStep(kEnginePhaseShutdown, kOrderResources, "Resources", &Shutdown);
  AssetChunks_Install();
  // Entity chunks, texture streaming, text tables and materials add their own steps.
  EntityChunk_InstallEngineSteps();
  TextureStreaming_InstallEngineSteps();
  TextTables_InstallEngineSteps();
  Materials_InstallEngineSteps();
  ModelResources_Install();
  // Action scheduler and update registry stages.
  LogicSteps_InstallEngineSteps();
}
