// The chunk handlers of texture streaming ("TEXT", "TXST", "WKXT", and the
// dispatcher's "TXFL" through TextureFlagTarget) and its place in the
// engine's phases and frame stages.
#include "app/engine.h"
#include "foundation/tasks/stage_list.h"
#include "resources/chunk_dispatcher.h"
#include "resources/resource_context.h"
#include "resources/textures/texture_loader_services.h"
#include "resources/textures/texture_streaming.h"
#include "resources/textures/wkxt_table.h"

namespace {

// The frame stages are bound after the engine's numbered steps.
constexpr uint32_t kTextureStreamingStagesOrder = 13210;

// Adding the names fills both the texture table and the list of slots in file order that
// TextureFlagsFromChunks looks up afterwards.
class TextureListHandler : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& header, ChunkReader* stream) override {
    // The names belong to the texture group of the resource context loading.
    return TextureList_ReadChunk(header, stream, int32_t(ResourceContext_TextureGroup()));
  }
};
class StreamedTexturesHandler : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& header, ChunkReader* stream) override {
    return StreamedTextures_ReadChunk(header, stream);
  }
};
class WkxtHandler : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& header, ChunkReader* stream) override { return Wkxt_ReadChunk(header, stream); }
};
// Lets flag data address textures by their position in the texture list last read. A position past
// the list, or one whose name got no slot, yields -1, and TextureStreaming_OrSlotFlags ignores
// that slot, so flags for it have no effect.
class TextureFlagsFromChunks : public TextureFlagTarget {
 public:
  uint32_t FileTextureCount() override { return TextureStreaming_FileTextureCount(); }
  int32_t FileTextureSlot(uint32_t index) override { return TextureStreaming_FileTextureSlot(index); }
  void OrTextureFlags(int32_t slot, uint32_t flags) override { TextureStreaming_OrSlotFlags(slot, flags); }
};

// The dispatcher is given the addresses of these objects, so they have static storage and live
// until the program ends.
TextureListHandler g_textureListHandler;
StreamedTexturesHandler g_streamedTexturesHandler;
WkxtHandler g_wkxtHandler;
TextureFlagsFromChunks g_textureFlagTarget;

// The table is set up before the handlers are installed, since a texture list chunk adds to it at
// once.
void TextureStreaming_InitFirstStep() {
  TextureStreaming_Init();
  WkxtTable_Init();
  TextureStreaming_InstallHandlers();
}

void TextureStreaming_InitSecondStep() {
  StageList* first = Engine_StageList(kStageListFirst);
  // BeginFrame submits the update job and EndFrame waits for it, so the update of a frame stays
  // between these two stages.
  StageList_SetFunctor(first, kTextureStreamingBeginStage, FunctionFunctor(&TextureStreaming_BeginFrame));
  StageList_SetFunctor(first, kTextureStreamingEndStage, FunctionFunctor(&TextureStreaming_EndFrame));
}

void TextureStreaming_ReleaseLevelGroupsStep() { WkxtTable_ReleaseGroups(2); }
void TextureStreaming_ReleaseLevelStep() { TextureStreaming_ReleaseLevel(); }
void TextureStreaming_ReleaseAllGroupsStep() { WkxtTable_ReleaseGroups(0); }
void TextureStreaming_ShutdownStep() { TextureStreaming_Shutdown(); }

}  // namespace

void TextureLoaderServices::RebuildTextureIndex() { TextureStreaming_RebuildIndex(); }
void TextureLoaderServices::ReleaseTextureGroup(uint32_t group) { TextureStreaming_ReleaseGroup(int32_t(group)); }

// The chain stops at the first tag the dispatcher refuses: if "TXST" fails, "WKXT" is not tried,
// while the "TEXT" handler and the flag target stay set.
bool TextureStreaming_InstallHandlers() {
  ChunkDispatcher_SetTextureFlagTarget(&g_textureFlagTarget);
  return ChunkDispatcher_Install(ChunkTag("TEXT"), &g_textureListHandler) &&
         ChunkDispatcher_Install(ChunkTag("TXST"), &g_streamedTexturesHandler) &&
         ChunkDispatcher_Install(ChunkTag("WKXT"), &g_wkxtHandler);
}

void TextureStreaming_InstallEngineSteps() {
  Engine_AddStep(kEnginePhaseInitFirst, 0, "TextureStreaming_Init", &TextureStreaming_InitFirstStep);
  Engine_AddStep(kEnginePhaseInitSecond, kTextureStreamingStagesOrder, "Texture streaming",
                 &TextureStreaming_InitSecondStep);
  // Level unload and shutdown differ in reach: the first passes 2 to WkxtTable_ReleaseGroups and
  // keeps the texture table, the second passes 0 and destroys the table after stopping the thread.
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "WkxtTable_ReleaseGroups", &TextureStreaming_ReleaseLevelGroupsStep);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "TextureStreaming_ReleaseLevel", &TextureStreaming_ReleaseLevelStep);
  Engine_AddStep(kEnginePhaseShutdown, 0, "WkxtTable_ReleaseGroups", &TextureStreaming_ReleaseAllGroupsStep);
  Engine_AddStep(kEnginePhaseShutdown, 0, "TextureStreaming_Shutdown", &TextureStreaming_ShutdownStep);
}
