// What the resource chunks hand to the renderers (core, scene and fog): fog
// constants, textures, render data blocks in the renderers' own formats,
// compiled blobs and the environment parameter sets. The renderer installs
// its implementation at start-up; the default takes nothing (a block in a
// renderer's own format is then refused and skipped). Tests install
// recording doubles. The effect module's seams are the render_effects_*.h
// headers beside this one; its answers object (render_effects_answers.h)
// installs into all of them at once.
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
