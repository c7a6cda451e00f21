#include "resources/resources_init.h"

#include "app/console.h"
#include "app/engine.h"
#include "app/user_files.h"
#include "resources/async_loader.h"
#include "resources/blueprint.h"
#include "resources/patch_file.h"
#include "resources/res_file.h"
#include "resources/resource_context.h"
#include "resources/tags/tag_chunks.h"
#include "resources/waypoints/waypoint_chunk.h"

namespace {
// Order keys inside each phase; later subsystems slot their steps between.
constexpr uint32_t kOrderResources = 300;

void InitFirst() {
  ResourceContext_InitAll();
  Blueprints_ReleaseAll();
  Blueprint_InstallChunkHandler();
  // Metadata tags, choice rules and waypoint data.
  TagChunks_Install();
  WaypointChunk_Install();
  // Files found under "DLCData" load through the resource layer.
  ContentFolder_SetLoader(&Resource_LoadFile);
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
  ResFile_ReleaseBuffers();
}
}  // namespace

void Resources_Install() {
  Engine_AddStep(kEnginePhaseInitFirst, kOrderResources, "Resources", &InitFirst);
  Engine_AddStep(kEnginePhaseInitSecond, kOrderResources, "Resources", &InitSecond);
  Engine_AddStep(kEnginePhaseShutdown, kOrderResources, "Resources", &Shutdown);
}
