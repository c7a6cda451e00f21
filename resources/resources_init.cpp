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
#include "resources/properties/logic_steps.h"
#include "resources/res_file.h"
#include "resources/resource_context.h"
#include "resources/entities/entity_chunk.h"
#include "resources/services/texture_service.h"
#include "resources/materials/material_table.h"
#include "resources/text/text_table.h"
#include "resources/textures/texture_streaming.h"
#include "resources/models/model_chunks.h"
#include "resources/tags/tag_chunks.h"
#include "resources/waypoints/waypoint_chunk.h"

namespace {
// Extra steps beside the engine's places: the chunk handlers right after the
// blueprint table is emptied, the shared files and the loader after the
// numbered steps of the second phase; at shutdown the loader stops before
// anything it uses is released, and the slot buffers go with the file tables.
constexpr uint32_t kOrderResourcesFirst = 10041;
constexpr uint32_t kOrderResourcesSecond = 13200;
constexpr uint32_t kOrderResourcesStop = 900;
constexpr uint32_t kOrderResourcesBuffers = 13070;
// The resource context of a level's own data, released at every unload.
constexpr uint32_t kResourceContextLevelData = 99547;

void ResourcesReleaseLevelContext() { ResourceContext_Release(kResourceContextLevelData); }

// Every context still registered, from the last table entry to the first.
void ResourcesReleaseAllContexts() {
  for (int32_t i = int32_t(kResourceContextCount) - 1; i >= 0; --i) {
    const ResourceContextEntry* e = ResourceContext_Entry(i);
    if (e && e->key) ResourceContext_Release(e->key);
  }
}

// What the level, resource and font chunks ask of the texture table.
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
  Blueprint_InstallChunkHandler();
  // Input contexts build their bindings from the blueprints.
  InputBlueprints_SetLookups(&Blueprint_FindProperty, &Blueprint_FindCurve);
  // Metadata tags, choice rules and waypoint data.
  TagChunks_Install();
  WaypointChunk_Install();
  // Files found under "DLCData" load through the resource layer.
  ContentFolder_SetLoader(&Resource_LoadFile);
  TextureStreamingService_Install(&g_streamedTextureTable);
  // Level data chunks: effects, fog, resources, sound, dialogue, music, zones.
  LevelDataChunks_Install();
}

void InitSecond() {
  int32_t shared = Resource_OpenSharedFiles();
  Console_PrintfNarrow("Resources: %d shared files open", shared);
  Loader_Init(true);
}

void ResourcesStop() {
  Loader_Shutdown();
  Resource_CloseSharedFiles();
}

void ResourcesReleaseBuffers() {
  InputBlueprints_SetLookups(nullptr, nullptr);
  LevelDataChunks_Release();
  ResFile_ReleaseBuffers();
  TextureStreamingService_Install(nullptr);
}
}  // namespace

void Resources_Install() {
  Engine_AddStep(kEnginePhaseInitFirst, 0, "ResourceContext_InitAll", &ResourceContext_InitAll);
  Engine_AddStep(kEnginePhaseInitFirst, 0, "Blueprints_ReleaseAll", &Blueprints_ReleaseAll);
  Engine_AddStep(kEnginePhaseInitFirst, kOrderResourcesFirst, "Resources", &InitFirst);
  Engine_AddStep(kEnginePhaseInitSecond, kOrderResourcesSecond, "Resources", &InitSecond);
  Engine_AddStep(kEnginePhaseShutdown, kOrderResourcesStop, "Loader_Shutdown", &ResourcesStop);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Blueprints_ReleaseAll", &Blueprints_ReleaseAll);
  Engine_AddStep(kEnginePhaseShutdown, kOrderResourcesBuffers, "ResFile_ReleaseBuffers", &ResourcesReleaseBuffers);
  Engine_AddStep(kEnginePhaseShutdown, 0, "ResourceContext_ReleaseAll", &ResourcesReleaseAllContexts);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "ResourceContext_ReleaseLevel", &ResourcesReleaseLevelContext);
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
