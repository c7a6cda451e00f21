// The scene's light records and the process-wide pool they live in.
//
//   LightSystem_Init();                 // empty pool and tree
//   Light* l = Light_Create();          // null while the set is locked
//   l->position = ...; l->radius = 8;   // owners write fields directly
//   l->boundsValid = 0;                 // after a change of shape or place
//   LightTree_Update();                 // once a frame: locks the set
//   ...draw...
//   LightSystem_Unlock();               // after the scene: releases deferred
//   Light_Release(l);
//
// Records are allocated in chunks of 16 and never move: a pointer stays
// valid until its release. Handle = chunk base + local index, -1 none.
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class ChunkReader;
using ChunkWriter = ChunkReader;

// Light::flags.
enum LightFlagBits : uint32_t {
  kLightBitEnabled = 0x01,
  kLightBitClipBox = 0x04,
  kLightBitOrthographic = 0x08,
  kLightBitSpot = 0x10,
  kLightBitCameraBox = 0x20,  // the ambient light that follows the camera
  kLightBitProjector = 0x40,
  kLightBitRoundProjector = 0x80,
};

// Light::shadowFlags.
constexpr uint32_t kLightShadowDynamic = 0x02;
constexpr uint32_t kLightShadowStatic = 0x10;

struct Light;
// The object that owns a light: updated with it before each draw; its light
// stays in the tree even when black.
class LightOwner {
 public:
  virtual ~LightOwner() = default;
  virtual void UpdateLight(Light* light) = 0;
};

// The record owners load from their data in one piece (shadowFlags,
// shadowStrength, shadowParam0, shadowParam1 of the light): the flags, the
// values A and B the owner gives meaning to, and the scale (1.0 for records
// stored before it). Stored as 20 bytes: version 1, flags, A, B, scale.
constexpr uint32_t kLightInteractionVersion = 1;
struct LightInteraction {
  uint32_t flags = 0;
  float values[3] = {1.0f, 0.0f, 1.0f};  // A, B, scale
};
bool LightInteraction_Read(LightInteraction* out, ChunkReader* reader);
void LightInteraction_Write(const LightInteraction& in, ChunkWriter* writer);

struct alignas(16) Light {
  Vec3 position;
  float nearDistance;
  float radius;
  float colour[3];
  int32_t handle;
  uint32_t flags;
  LightInteraction interaction;  // shadowFlags, shadowStrength, shadowParam0, shadowParam1
  float falloffScale;
  float falloffExponent;
  Aabb clipBox;
  Quat clipBoxRotation;
  float fadeStart;
  float fadeLength;
  uint8_t fadeEnabled;
  float fieldOfView;
  float spotCosOuter;
  float spotScale;
  int32_t pointTexture0;
  int32_t pointTexture1;
  float pointTextureScale;
  Matrix3 orientation;  // columns: the light's x, y, z (forward) axes
  int32_t nextVisibilityCheck;
  LightOwner* owner;
  Aabb bounds;
  uint8_t boundsValid;
  float aspect;
  float orthoHalfSize;
  float textureTilingU, textureTilingV;
  float projectorIntensity;
  int32_t projectorTexture;
  int32_t reserved;
  int32_t projectorTexture2;
  float scrollRateU, scrollRateV;
  float waveAmplitudeU, waveAmplitudeV;
  float offsetU, offsetV;
  Vec3 frustumCorners[8];
  Vec3 frustumPlaneNormals[6];
  float frustumPlaneDistances[6];
  uint8_t volumetric;
  int32_t noiseTexture;
  float noiseRateU, noiseRateV;
  float noiseScale;
  // Set by a release while the set is locked: the slot returns at unlock.
  uint8_t releasePending;
};

inline Vec3 Light_Forward(const Light& l) { return Matrix3_Column(l.orientation, 2); }

constexpr uint32_t kLightChunkSize = 16;

// One chunk of the pool: 16 records, the free list of local indices (the
// first `used` entries are the used ones), its base handle.
struct LightChunk {
  Light records[kLightChunkSize];
  uint8_t freeList[kLightChunkSize];
  uint32_t used;
  int32_t base;
  LightChunk* next;
};

struct LightPool {
  LightChunk* first = nullptr;  // newest first
  uint32_t chunkSize = kLightChunkSize;
  int32_t firstHandle = 0;
};

// The pool; null before LightSystem_Init and after LightSystem_Shutdown.
LightPool* Light_Pool();

Light* Light_Create();
void Light_InitDefaults(Light* light);
void Light_Release(Light* light);
int32_t Light_Allocate();
Light* Light_Get(int32_t handle);
LightChunk* LightPool_AddChunk(uint32_t count, int32_t base);
bool Light_IsBlack(const Light* light);
// Animates the offsets of projectorTexture2: T the game time, D the scaled
// frame time (0 while paused), both in seconds.
void Light_AnimateTextures(Light* light, float gameTime, float frameTime);

// The set flags: LightSetChanged asks the tree update for a rebuild;
// LightSetLocked forbids creating and releasing lights while a frame draws.
bool LightSetChanged();
bool LightSetLocked();
void LightSet_MarkChanged();
void LightSet_ClearChanged();
// Sets LightSetLocked (the tree update, before the scene is drawn).
void LightSystem_Lock();
// Clears LightSetLocked after the frame's scene, releases the lights whose
// release waited for it and counts the frame.
void LightSystem_Unlock();
// The frame counter the tree update compares with.
uint32_t LightSystem_Frame();

// Walks the accepted records (Enabled, not black unless owned, no
// CameraBox) from the newest chunk, each chunk's used entries last first.
struct LightIterator {
  LightChunk* chunk;
  uint32_t entry;  // position in the chunk's used part, counting down
  Light* light;    // the current record, null at the end
  bool recordCamera;
};
void LightIterator_Reset(LightIterator* it);
void LightIterator_First(LightIterator* it, bool recordCamera);
void LightIterator_Next(LightIterator* it);
bool LightIterator_AtEnd(const LightIterator* it);
// The first CameraBox record a recording iterator met (null: none).
Light* Light_CameraLight();

void LightSystem_Init();
void LightSystem_Clear();
void LightSystem_Shutdown();
