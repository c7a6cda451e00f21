// What the resource chunks hand to the renderers (core, scene and fog): fog
// constants, textures, render data blocks in the renderers' own formats,
// compiled blobs and the environment parameter sets. The renderer installs
// its implementation at start-up; the default takes nothing (a block in a
// renderer's own format is then refused and skipped). Tests install
// recording doubles.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

class ChunkReader;
class GpuTexture;
class ObjectModel;
class ModelInstance;
class Spline;
struct Matrix3;
struct Vec3;
struct FogSettings;
struct NetMessage;
struct VisRecord;
struct LightShaftObject;
struct AnamorphicFlare;

// The renderer's world settings, copied in by the game flow every frame.
struct RenderWorldSettings {
  float values[11];  // floats 1..11
  bool flag12;
  bool flag13;
  float float14, float15, float16;
  int32_t int17;
  float float18;
};

// The renderer's current graphics settings as the benchmark report lists
// them: detail levels 0..4, draw distance and anti-aliasing 1..5 (others
// print OFF), the supersampling factor and the switches.
struct RenderQualitySettings {
  int32_t width = 0, height = 0;
  int32_t textureDetail = -1, shadowDetail = -1;
  float drawDistance = 0.0f;
  int32_t antiAliasing = 0;
  float supersampling = 1.0f;
  int32_t anisotropy = 0;
  bool computeShaders = false, ambientOcclusion = false, motionBlur = false, verticalSync = false;
  bool stereo3d = false;
};

class RenderService {
 public:
  virtual ~RenderService() = default;
  virtual bool Present() { return false; }

  // Fog: uploads the fog constants of the current fog with the level's fog
  // switch (under the render mutex).
  virtual void FogConstantsUpdate(const FogSettings& /*fog*/, bool /*levelEnabled*/) {}
  // The render mutex (recursive) around fog writes made off the main thread
  // and the frame's copy of the level fog.
  virtual void RenderMutex_Lock() {}
  virtual void RenderMutex_Unlock() {}

  // Creates a texture from a resource-file slot holding a ".dds" file of
  // `bytes` bytes (texture flags 0x80 added when the chunk's word asked).
  virtual void CreateTextureFromFile(int32_t /*fileSlot*/, uint32_t /*bytes*/, int32_t /*streamSlot*/,
                                     uint32_t /*textureFlags*/, const char* /*name*/, uint32_t /*variant*/) {}
  // Creates a texture from `bytes` bytes of the chunk at the stream's position.
  virtual void CreateTextureFromData(ChunkReader* /*r*/, uint32_t /*bytes*/, int32_t /*streamSlot*/,
                                     uint32_t /*textureFlags*/, const char* /*name*/, uint32_t /*variant*/) {}

  // Render data of "RSCF" type 0 in a renderer's own format (kinds 11
  // environment geometry, 12 render data, 16 and 18 instanced meshes): the
  // block is `bytes` bytes at the stream's position. False: refused.
  virtual bool ReadRenderData(uint32_t /*kind*/, uint32_t /*version*/, uint32_t /*flags*/, const char* /*name*/,
                              ChunkReader* /*r*/, uint32_t /*bytes*/) {
    return false;
  }
  // Skinned models (kind 15): false when the model of the hash exists (or
  // the renderer is absent), else the new model reads itself.
  virtual bool ReadSkinnedModel(uint32_t /*nameHash*/, ChunkReader* /*r*/, uint32_t /*bytes*/) { return false; }
  // One cached compiled blob of the blob cache block.
  virtual void AddCachedBlob(uint64_t /*key*/, const uint8_t* /*data*/, uint32_t /*size*/) {}

  // Weather: the environment parameter sets.
  virtual void ResetEnvironmentSets() {}
  virtual void ApplyDefaultEnvironmentSet() {}

  // Frames of the game flow: begin, fill the screen, flush the quads and
  // lines, end.
  virtual void BeginFrame() {}
  virtual void FillScreen(uint32_t /*colour*/) {}
  virtual void FlushQuadsAndLines() {}
  virtual void EndFrame() {}
  // The view aspect used for letterboxing.
  virtual void SetViewAspect(float /*aspect*/) {}
  // The world settings of the level (values 1-12 always, 13-18 when
  // `secondGroup` is set).
  virtual void ApplyWorldSettings(const RenderWorldSettings& /*settings*/, bool /*secondGroup*/) {}
  // Texture streaming around the warm-up frame: the distance scale (the
  // previous one is returned), one streaming step and the requests still
  // outstanding.
  virtual float SetStreamingDistanceScale(float /*scale*/) { return 1.0f; }
  virtual void StreamingStep() {}
  virtual uint32_t StreamingOutstandingRequests() { return 0; }
  // A texture found by the name hash of its path without extension; null
  // when absent.
  virtual const void* FindTexture(uint32_t /*nameHash*/) { return nullptr; }
  // The graphics settings the benchmark report lists; false (all zero)
  // without a renderer.
  virtual bool QualitySettings(RenderQualitySettings* /*out*/) { return false; }
  // The renderer's reduce-mouse-lag switch.
  virtual void SetReduceMouseLag(bool /*on*/) {}
  // The per-frame counters and the photo-capture byte (start-up frames).
  virtual void ResetFrameCounters() {}
  virtual void ClearPhotoCapture() {}
  // The view state the camera projects into pixels with: the render
  // target's size in pixels and the pixel offset (1280 x 720, no offset
  // without a renderer).
  virtual void RenderTargetSize(int32_t* width, int32_t* height) {
    *width = 1280;
    *height = 720;
  }
  virtual void PixelOffset(float* x, float* y) { *x = *y = 0.0f; }
  // ---- fonts: the start-up load of the font files (a load-list step).
  virtual void LoadFonts() {}
  // ---- debug text: one line at (x, y) in 0..1 of the screen when debug
  // text is enabled (null: nothing printed), and the current debug font's
  // line height and scale with the screen height in pixels (false: none).
  virtual void DebugText_Print(float /*x*/, float /*y*/, float /*scale*/, uint32_t /*colour*/, uint32_t /*flags*/,
                               const char* /*text*/) {}
  virtual bool DebugFont_Metrics(float* /*lineHeight*/, float* /*scale*/, float* /*screenHeight*/) { return false; }
  // ---- the model-marking stencil states of the HUD's marked-model passes:
  // made at the game's initialisation, released at its shutdown.
  virtual void ModelMarking_CreateStates() {}
  virtual void ModelMarking_ReleaseStates() {}
};

void RenderService_Install(RenderService* service);
RenderService* RenderService_Get();

// What the resource chunks hand to the effect system: full-screen effect
// presets in its own format and particle shaders to precompile.
// A decal set as the footprints place prints from it, and a placement.
struct DecalSetInfo {
  bool randomRoll = false;
  uint32_t variantCount = 1;  // the set's decal variants
};
// A request for a decal: the set, the variant (read as a signed index: out
// of range or negative picks one at random), the scale, the roll angle
// (radians) about the projection axis, and the collision group a decal of a
// restricting material may land on (0: any). The direction points into the
// surface (a footprint's is straight down); the decal projects along its
// opposite, the surface's outward side.
struct DecalRequest {
  uint32_t set = 0;
  uint32_t variant = 0;
  float size = 1.0f;  // the scale
  Vec3 position{0, 0, 0};  // relative to the decal system's origin
  Vec3 direction{0, 1, 0};
  float yaw = 0.0f;  // the roll angle
  int32_t group = 0;
  uint8_t placed = 0;  // set by callers once a decal was spawned from it
};

class EffectInstance;
struct FxTarget;
// Told of an effect instance the moment it is made, before its first update.
class FxSpawnListener {
 public:
  virtual ~FxSpawnListener() = default;
  virtual void OnEffectSpawned(EffectInstance* instance) = 0;
};

// The HDR bloom's two settings records as the render world hands them over
// each frame, read from the current camera's glow block; `enabled` is the
// render world's decision.
struct HdrBloomSettings {
  uint8_t enabled = 0;
  float threshold = 0.0f;  // luminance threshold of the bright pass
  float scale = 0.0f;      // bright-pass scale
  float spread = 0.0f;     // blur tap spacing in bloom-target texels
  int32_t iterations = 0;  // blur iterations
  float fourth = 0.0f;     // the shaders' fourth bloom parameter
};
struct HdrRadialSettings {
  uint8_t enabled = 0;
  float threshold = 0.0f;
  float intensity = 0.0f;
  float centreX = 0.0f;  // screen-space centre of the glow, 0..1
  float centreY = 0.0f;
  float brightness = 0.0f;
};

constexpr int32_t kEffectStateGone = 3;
class EffectService {
 public:
  virtual ~EffectService() = default;
  virtual bool Present() { return false; }
  // Reads one preset of the chunk's version; a duplicate id keeps the
  // loaded preset. False: refused (the default).
  virtual bool ReadFsfxPreset(ChunkReader* /*r*/, uint32_t /*version*/) { return false; }
  // ---- a full-screen effect preset carried by other data (a cutscene's
  // event): read from the stream in the layout of the version (null: not
  // read, the rest of that body is not read either), whether it has
  // parameters, written as the blend of two at t, and destroyed; and the
  // override the full-screen effect renderer draws (preset and weight; a
  // null preset clears it) with the preset it holds (null: none).
  virtual void* FsfxPreset_Load(ChunkReader* /*r*/, uint32_t /*version*/) { return nullptr; }
  virtual bool FsfxPreset_HasParameters(void* /*preset*/) { return false; }
  virtual void FsfxPreset_Blend(void* /*a*/, void* /*b*/, float /*t*/, void* /*into*/) {}
  virtual void FsfxPreset_Destroy(void* /*preset*/) {}
  virtual void Fsfx_SetOverride(void* /*preset*/, float /*weight*/) {}
  virtual void* Fsfx_Override() { return nullptr; }
  virtual void PrecompileParticleShader(uint64_t /*key*/, const uint8_t* /*data*/, uint32_t /*size*/) {}

  // Effects started by objects: the effect id, or 0 (effects switched off,
  // 1024 alive, no template). `owner` is the owning entity GUID.
  virtual uint32_t Spawn(const Vec3& /*position*/, const Matrix3& /*orientation*/, uint32_t /*templateId*/,
                         uint32_t /*kind*/, uint32_t /*owner*/) {
    return 0;
  }
  virtual void QueueSetActive(uint32_t /*effectId*/, bool /*active*/) {}
  // Effects hung on models: whether a new one may start (effects on, fewer
  // than 1024 alive), an instance of kind 271 started at the origin (its
  // id, 0 when it failed), whether an id is alive (directly updated or
  // queued), the transform (moved at once or queued), hide, stop emitting
  // and removal.
  virtual bool CanStartEffect() { return false; }
  virtual uint32_t StartAttached(uint32_t /*templateId*/, uint32_t /*kind*/, uint32_t /*startFlags*/) { return 0; }
  virtual bool FindEffect(uint32_t /*effectId*/) { return false; }
  virtual void SetEffectTransform(uint32_t /*effectId*/, const Vec3& /*position*/, const Matrix3& /*rotation*/,
                                  uint32_t /*flags*/) {}
  virtual void QueueSetHidden(uint32_t /*effectId*/, bool /*hidden*/) {}
  virtual void QueueStop(uint32_t /*effectId*/) {}
  virtual void QueueRemove(uint32_t* effectId) { *effectId = 0; }
  // Decals: the set of a key (false: none), the decal system's origin, and
  // a placement (its definition picked, turned and placed on the world or a
  // model); false when nothing was placed.
  virtual bool Decal_FindSet(uint32_t /*key*/, DecalSetInfo* /*out*/) { return false; }
  virtual Vec3 Decal_Origin() { return Vec3{0, 0, 0}; }
  virtual bool Decal_Place(const DecalRequest& /*request*/) { return false; }
  // The game flow's frame end: clears the photo-capture request and waits
  // for the effect worker.
  virtual void ClearCaptureRequest() {}
  // ---- photo mode: entered and left (the player's key, the bullet camera,
  // cutscenes), whether it is on, its per-frame update, the factor the
  // game's time scale multiplies in (1 without photo mode), the look's
  // hide switches, the free camera that hides the cursor, and the picture
  // the renderer's frame end saves after the final composite.
  virtual void PhotoMode_Enter() {}
  virtual void PhotoMode_Exit() {}
  virtual bool PhotoMode_IsActive() { return false; }
  virtual void PhotoMode_Update() {}
  virtual float PhotoMode_TimeFactor() { return 1.0f; }
  virtual bool PhotoMode_HidesPlayer() { return false; }
  virtual bool PhotoMode_HidesEnemies() { return false; }
  virtual bool PhotoMode_FreeCamera() { return false; }
  virtual void PhotoCapture_SaveIfRequested() {}
  virtual void WaitForWorker() {}
  // The level's effect templates, the enable byte and the reset.
  virtual void Templates_Init() {}
  virtual void SetEnabled(bool /*enabled*/) {}
  virtual void ResetEffects() {}
  // A non-empty entry of the key in the effect registry of a category.
  virtual bool RegistryHasEntry(uint32_t /*category*/, uint32_t /*key*/) { return false; }
  // The game's full-screen effect mix: whether it exists, removing a
  // preset and adding one (or updating its weight) with a fade time.
  virtual bool FSFXPresetMix_Exists() { return false; }
  virtual void FSFXPresetMix_Remove(uint32_t /*presetId*/) {}
  virtual void FSFXPresetMix_Activate(uint32_t /*presetId*/, float /*weight*/, float /*fadeSeconds*/) {}
  // The preset mix of a key made (false: the key is taken, or no effects)
  // and destroyed: the game's initialisation and shutdown make and destroy
  // the game mix (key 999).
  virtual bool FSFXPresetMix_Create(int32_t /*key*/) { return false; }
  virtual void FSFXPresetMix_Destroy(int32_t /*key*/) {}
  // The entries of every preset mix freed (the game-state reset before a
  // checkpoint restore).
  virtual void FSFXPresetMix_ClearAllEntries() {}
  // The global kill-camera marker (a full-screen preset name hash; 0 clear).
  virtual void KillCamMarker_Set(uint32_t /*presetKey*/) {}
  // The effect layer override hook (the global object whose wanted effect
  // instances draw in layer 3) deleted and its global pointer cleared, when
  // one exists; the end of a bullet-camera shot asks for it.
  virtual void EffectLayerOverride_Destroy() {}
  // The effect events' character hook (entity id, two values, a float);
  // null removes it.
  virtual void SetCharacterEventHook(bool (*/*hook*/)(uint32_t, uint32_t, uint32_t, float)) {}
  // ---- wounds on a body's model: a decal placed on the model a ray hit
  // (false: not placed), and a part of the model broken off by its index
  // (-1: every part).
  virtual bool Decal_PlaceOnModel(const DecalRequest& /*request*/, ObjectModel* /*model*/) { return false; }
  virtual void Model_BreakOffPart(ObjectModel* /*model*/, int32_t /*part*/) {}
  // ---- bullet trails: an effect given a path to run along (its flag 0x200
  // cleared and its bounds recomputed over the path), placed at a point,
  // whether it is already ending, and a command on the non-blocking effect
  // ring (2 end, 4 stop; false when the ring is full and nothing was queued).
  virtual void SetEffectPath(uint32_t /*effectId*/, const Spline* /*path*/) {}
  virtual void SetEffectPosition(uint32_t /*effectId*/, const Vec3& /*position*/) {}
  virtual bool EffectEnding(uint32_t /*effectId*/) { return false; }
  virtual bool QueueCommand(uint32_t /*effectId*/, uint32_t /*command*/) { return true; }
  // ---- ribbons (a thrown item's predicted arc): the points an effect's
  // ribbon runs through, and the fade value written into every element of
  // its first emitter.
  virtual void SetRibbonPoints(uint32_t /*effectId*/, const Vec3* /*points*/, uint32_t /*count*/, float /*fade*/) {}
  // ---- the renderer's resize: the effect module's size-dependent targets
  // are rebuilt.
  virtual void FSFX_RecreateTargets() {}
  // ---- the renderer's scene copy: the effect module copies the scene into
  // its ping-pong target and answers it (null: no copy).
  virtual GpuTexture* FSFX_CopySceneToPingPong() { return nullptr; }
  // ---- teleports: the player-teleport handler of system message 185 (the
  // destinations of the local players and the fade) and the move of one game
  // object to a teleport destination by its GUID (false: nothing moved).
  virtual void PlayerTeleport_HandleMessage(const NetMessage* /*message*/) {}
  virtual bool PlayerTeleport_MoveObject(uint32_t /*objectId*/, uint32_t /*destinationGuid*/) { return false; }
  // The entity a teleport slot moves (slot 0 the local player, set at level
  // start; 999 none).
  virtual void TeleportFade_SetSlotEntity(uint32_t /*slot*/, uint32_t /*entity*/) {}
  // ---- placed particle effects: a spawn aimed at a target (null: none)
  // that hands the new instance to the listener before it runs (its id, 0
  // when none was made), and the live instance of an id (null: gone).
  virtual uint32_t SpawnPlaced(const Vec3& /*position*/, const Matrix3& /*orientation*/, uint32_t /*templateId*/,
                               const FxTarget* /*target*/, uint32_t /*kind*/, uint32_t /*owner*/,
                               FxSpawnListener* /*listener*/) {
    return 0;
  }
  virtual EffectInstance* FindInstance(uint32_t /*effectId*/) { return nullptr; }
  // The state of an effect by id for the weather: 0 running, 1 stopping, 2
  // idle, kEffectStateGone when no such effect lives.
  virtual int32_t EffectState(uint32_t /*effectId*/) { return 3; }
  // The environment's preset: activated in the engine's preset mix with a
  // weight and no fade when the preset is loaded and the mix exists.
  virtual bool EnvironmentMix_Activate(uint32_t /*presetId*/, float /*weight*/) { return false; }
  // ---- the scene's visible coronas and light shafts handed to their
  // renderers: the corona batcher's frame start, a visible corona queued for
  // the views of the mask, a batch drawn (0..7) and the module's release;
  // the light-shaft renderer's frame start and one visible shaft; an
  // anamorphic flare submitted at a world position.
  virtual void Corona_BeginFrame() {}
  virtual void Corona_Queue(VisRecord* /*entry*/, uint32_t /*viewMask*/) {}
  virtual void Corona_FlushBatch(uint32_t /*batch*/) {}
  virtual void Corona_Release() {}
  virtual void LightShaft_BeginFrame() {}
  virtual void LightShaft_Draw(LightShaftObject* /*entry*/) {}
  // After the visible shafts: the renderer's closing rasterizer state.
  virtual void LightShaft_EndFrame() {}
  virtual void LensFlare_Submit(const AnamorphicFlare* /*flare*/, const Vec3& /*position*/) {}
  // ---- the render world's calls into the post effects. Start-up: the
  // decals' GPU objects and nodes, the static-decal renderer object (when
  // none exists), the model-decal worker, coronas, lens flares and the
  // effects module.
  virtual void Decals_InitGpu() {}
  virtual void DecalNodes_Init() {}
  virtual void DecalRenderer_Create() {}
  virtual void ModelDecalWorker_Init() {}
  virtual void Corona_Init() {}
  virtual void LensFlare_Init() {}
  virtual void Fx_Init() {}
  // Shutdown: the decal definitions, the lens flares, the model-decal
  // worker (drained, its finished decals deleted, stopped), the decal
  // renderer, the effects module and the effect limit groups.
  virtual void DecalDefs_Release() {}
  virtual void LensFlare_Release() {}
  virtual void ModelDecalWorker_Drain() {}
  virtual void ModelDecals_DeleteReady() {}
  virtual void ModelDecalWorker_Release() {}
  virtual void Decals_Release() {}
  virtual void Fx_Release() {}
  virtual void FxGroups_Release() {}
  // Between levels: the static decals deleted, every effect reset and the
  // effect asset stores cleared.
  virtual void StaticDecals_DeleteAll() {}
  virtual void Fx_ResetAll() {}
  virtual void Fx_ClearAssets() {}
  // The frame: the preset mixes advanced and the model decals updated (the
  // update stage); the static decals, the effect layers (0 glows, 1 overlay,
  // 2 after the sky), the HDR bloom with the render world's two decisions,
  // the lens flares, the cutscene's preset and the preset mixes drawn.
  virtual void FSFXPresetMix_AdvanceAll() {}
  virtual void ModelDecals_Update() {}
  // The model decals' share of the scene renderer's model draws: the draw
  // state bound once before a batch of models, then each drawn model's
  // decals (with its current bones); and a model going away or rebuilt
  // detaches its decals.
  virtual void ModelDecals_BindDrawState() {}
  virtual void ModelDecals_DrawModel(ModelInstance* /*model*/) {}
  virtual void ModelDecals_DetachModel(ModelInstance* /*model*/) {}
  virtual void DecalRenderer_Draw() {}
  virtual void Fx_DrawLayer(int32_t /*layer*/) {}
  virtual void HdrBloom_Render(const HdrBloomSettings& /*bloom*/, const HdrRadialSettings& /*radial*/) {}
  virtual void LensFlare_RenderAll() {}
  virtual void FSFX_RenderCutscenePreset() {}
  virtual void FSFX_RenderMixes() {}
  // The frame counter of the camera motion blur's last run; false when it
  // never ran.
  virtual bool MotionBlur_LastFrame(uint32_t* /*frame*/) { return false; }
};

void EffectService_Install(EffectService* service);
EffectService* EffectService_Get();
