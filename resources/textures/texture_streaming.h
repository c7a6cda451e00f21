// Texture streaming: the table of at most 2048 texture slots that every
// texture named by the resource files is registered in (the slot is the
// texture's number for the renderer, the materials and the GUI), and the
// background loading of streamed textures by priority.
//
// "TXST" chunks list streamed textures with the file and offset of their
// data. Every frame the drawn model instances, instanced scenery and
// scenery near the view request textures (by distance and facing, weighted
// per material texture slot); the update job picks the most wanted waiting
// texture and hands it to "TextureStreamingThread", and evicts the least
// wanted loaded one through a three-frame countdown, within the renderer's
// memory budget and a limit of 1024 loaded textures. At most one texture is
// chosen and one evicted per update.
//
//   int32_t slot = TextureStreaming_AddTexture("Textures\\rock.dds", group);
//   int32_t same = TextureStreaming_FindSlot(NameHash_ComputeNoExtension("textures\\rock"));
//
// Texture groups: 1 kept over level unloads; 3 start-up and content packs;
// 5 the loading screen; 0, 2 and above and -2 (failed loads) go with the level.
#pragma once
#include <atomic>
#include <cstdint>

class ChunkReader;
struct ChunkHeader;
struct StreamingView;
struct StreamingInstance;

constexpr uint32_t kTextureSlotCount = 2048;
constexpr uint32_t kStreamedTextureMax = 2048;
constexpr uint32_t kStreamGroupMax = 6;
constexpr uint32_t kStreamingMaxLoaded = 1024;
constexpr int32_t kTextureGroupFree = -1;
constexpr int32_t kTextureGroupFailed = -2;
constexpr int32_t kTextureGroupKept = 1;
constexpr int32_t kTextureGroupStartup = 3;
constexpr int32_t kTextureGroupLoadingScreen = 5;
constexpr int32_t kStreamGroupOwnFile = -2;
constexpr uint32_t kTextureStreamingBeginStage = 0xB334F497u;
constexpr uint32_t kTextureStreamingEndStage = 0x40BA5968u;
constexpr float kTextureStreamingRadius = 30.0f;
constexpr float kTextureStreamingLoadingRadius = 3.5f;

enum StreamedTextureState : int32_t {
  kStreamedNotLoaded = 0,
  kStreamedLoading = 1,
  kStreamedLoaded = 2,
  kStreamedCountdown1 = 3,  // released at the next frame
  kStreamedCountdown2 = 4,
  kStreamedCountdown3 = 5,  // entered on eviction
};

// One streamed texture (TXST order). Requests, priorities and states are
// stored by the main thread, the update job and the streaming thread.
struct StreamedTexture {
  uint32_t nameHash;
  uint32_t secondKey;
  int32_t groupIndex;  // into the stream group names, or -2: a file of its own
  uint32_t offset;
  uint32_t dataSize;
  uint32_t wordA;
  uint32_t wordB;
  uint8_t flag;
  int32_t slot;  // -1 until resolved
  std::atomic<uint32_t> priority;
  std::atomic<uint32_t> requestFrame;
  std::atomic<uint32_t> loadedSize;  // 0 until known
  std::atomic<int32_t> state;
  int32_t spare;
};

struct TextureStreamingStats {
  uint32_t loadedCount;
  uint64_t loadedSize;
  float fill;
  uint32_t lowestLoadedPriority;
  uint32_t highestWaitingPriority;
  uint32_t cancelledUnloads;
};

// ---- The texture table ----
void TextureStreaming_Init();
void TextureStreaming_Shutdown();
// Shutdown, then every setting back to its start-up value: the current
// group, the view, the radius, the request frame and the frame counter
// source (tests call it in place of resetting each by hand).
void TextureStreaming_Reset();
// Slot of the name (registered when new, in `group`), or -1 for an empty
// name or a full table; *wasNew tells whether the name was new.
int32_t TextureStreaming_AddTexture(const char* name, int32_t group, bool* wasNew = nullptr);
int32_t TextureStreaming_FindSlot(uint32_t nameHash);
void TextureStreaming_RebuildIndex();
void TextureStreaming_ReleaseTexture(int32_t slot);
void TextureStreaming_ReleaseGroup(int32_t group);
void TextureStreaming_ReleaseLevel();
void TextureStreaming_ReleaseAll();
uint32_t TextureStreaming_TextureCount();
int32_t TextureStreaming_CurrentGroup();
void TextureStreaming_SetCurrentGroup(int32_t group);
int32_t TextureStreaming_SlotGroup(int32_t slot);
// Texture loaders record the group that loaded a slot's texture.
void TextureStreaming_SetSlotGroup(int32_t slot, int32_t group);
uint32_t TextureStreaming_SlotFlags(int32_t slot);
void TextureStreaming_OrSlotFlags(int32_t slot, uint32_t flags);
// The current file's texture list ("TEXT").
void TextureStreaming_SetFileTextureCount(uint32_t count);
uint32_t TextureStreaming_FileTextureCount();
int32_t TextureStreaming_FileTextureSlot(uint32_t index);
bool TextureStreaming_LoadFileInGroup(const char* path, int32_t group);
void TextureStreaming_SetView(uint32_t viewIndex);

// ---- Requests ----
// The priority a model instance requests from the view within radius R.
uint32_t TextureStreaming_InstancePriority(const StreamingView& view, const StreamingInstance& instance,
                                           float radius);
void ModelInstance_UpdateTextureStreaming(uint32_t instanceIndex);
// Requests the textures of a material, weighted per texture slot.
void Material_RequestTextures(uint32_t materialId, uint32_t priority, bool remap);
// Requests the streamed texture of a table slot (nothing without a record).
void TextureStreaming_RequestSlot(int32_t slot, uint32_t priority);
void TextureStreaming_CollectRequests();
void TextureStreaming_SetRadius(float radius);

// ---- Per frame ----
void TextureStreaming_BeginFrame();
void TextureStreaming_EndFrame();
void TextureStreaming_Update();
uint32_t TextureStreaming_UpdateNow();

// ---- Streamed records ----
bool TextureList_ReadChunk(const ChunkHeader& header, ChunkReader* stream, int32_t group);
bool StreamedTextures_ReadChunk(const ChunkHeader& header, ChunkReader* stream);
void TextureStreaming_ResetRecords();
uint32_t StreamedTexture_Count();
StreamedTexture* StreamedTexture_Get(uint32_t index);
uint32_t StreamGroup_Count();
const char* StreamGroup_Name(uint32_t index);
bool TextureStreaming_Started();
const TextureStreamingStats& TextureStreaming_Stats();
// Index of the record handed to the thread, -1 for none.
int32_t TextureStreaming_CurrentRequest();

// ---- The thread ----
void TextureStreaming_StartThread();
void TextureStreaming_StopThread();
bool TextureStreaming_ThreadRunning();

// ---- Wiring ----
bool TextureStreaming_InstallHandlers();
void TextureStreaming_InstallEngineSteps();

// Test control: the frame counter the updates read (the frame clock's by
// default), and one request served on the calling thread while no thread
// runs (false when none was pending).
void TextureStreaming_SetFrameCounterSource(uint32_t (*source)());
bool TextureStreaming_ServeRequestInline();
