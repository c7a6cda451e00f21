// The records a dynamic light shares with its runtime object: LightParams
// (what the light is: kind, motion, colour, curves, parent, textures) and
// LightSwitchState (the on/off playback and the timed transitions of colour,
// intensity and radius), with their stream forms (under the version of the
// body that holds them), the network form of message 153 and the 16-byte
// update of message 152.
//
//   LightParams p;                       // defaults, curves built
//   LightSwitchState s;
//   LightSwitchState_Reset(&s, p);
//   LightSwitchState_Update(&s, p);      // each frame; false: deactivate
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/streams/curve.h"
#include "render/scene/lights/light.h"  // LightInteraction

class ChunkReader;
using ChunkWriter = ChunkReader;
struct BitReader;
struct BitWriter;

constexpr uint32_t kLightParamsVersion = 18;

enum : uint32_t { kLightPoint = 0, kLightProjector = 1, kLightSpot = 2, kLightBox = 3, kLightSun = 4 };

constexpr uint32_t kLightFlagsDefault = 0x1108u;
constexpr uint32_t kLightFlagMotion = 0x2u;
constexpr uint32_t kLightFlagOrthographic = 0x4u;
constexpr uint32_t kLightFlagFreePhase = 0x8u;
constexpr uint32_t kLightFlagTint = 0x10u;
constexpr uint32_t kLightFlagScale = 0x20u;
constexpr uint32_t kLightFlagFlicker = 0x40u;
constexpr uint32_t kLightFlagPulse = 0x80u;
constexpr uint32_t kLightFlagAnimation = 0xF0u;  // bits 4 to 7
constexpr uint32_t kLightFlagVisRecord = 0x200u;
constexpr uint32_t kLightFlagVisRecordFlag = 0x400u;
constexpr uint32_t kLightFlagClipBox = 0x800u;
constexpr uint32_t kLightFlagSpotCone = 0x4000u;
constexpr uint32_t kLightFlagClipInWorld = 0x10000u;
constexpr uint32_t kLightFlagsNet = 0x1FFFFu;  // bits 0 to 16 travel

// Switch-state flags.
constexpr uint32_t kLightStateLit = 0x1u;
constexpr uint32_t kLightStateTransition = 0x2u;
constexpr uint32_t kLightStateAttached = 0x4u;
constexpr uint32_t kLightStateParentMissing = 0x8u;
constexpr uint32_t kLightStatePlaying = 0x10u;

// Transition mask bits.
constexpr uint32_t kLightMaskColour = 0x1u;
constexpr uint32_t kLightMaskRadius = 0x2u;
constexpr uint32_t kLightMaskIntensity = 0x4u;
constexpr uint32_t kLightMaskActivate = 0x8u;
constexpr uint32_t kLightMaskDeactivateAtEnd = 0x10u;

constexpr uint32_t kLightTransitionBytes = 28;  // message 85
constexpr uint32_t kLightPackedBytes = 16;      // message 152


struct LightParams {
  LightParams();
  ~LightParams();
  LightParams(const LightParams&) = delete;
  LightParams& operator=(const LightParams&) = delete;

  uint32_t kind = kLightPoint;
  uint32_t flags = kLightFlagsDefault;
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  float distanceA = 100.0f, distanceB = 10.0f;
  uint8_t swingAxes[3] = {0, 0, 0};
  float spinRates[3] = {0.1745329f, 0.1745329f, 0.1745329f};
  float swingAmplitudes[3] = {0.1745329f, 0.1745329f, 0.1745329f};
  float motionTimeOffset = 0.0f;
  float radius = 10.0f;
  Aabb clipBox{0, 0, 0, 0, 0, 0};
  Quat clipRotation{0, 0, 0, 1};
  float spotInnerAngle = 3.1415927f, spotOuterAngle = 3.4906585f;
  uint32_t textureHashA = 0, textureHashB = 0;
  float textureValue = 5.0f;
  uint32_t projectorTextureHashA = 0, projectorTextureHashB = 0;
  float projectorValueA = 4.0f, projectorValueB = 4.0f;
  float projectorNear = 0.0f, projectorFar = 15.0f;
  float projectorFov = 0.7853982f, projectorInnerAngle = 0.3926991f;
  float projectorValueC = 1.0f, projectorValueD = 1.0f;
  float animRateA = 0, animRateB = 0, animOffsetA = 0, animOffsetB = 0;
  float falloffStart = 0.0f, falloffShape = 1.0f;
  float intensity = 1.0f;
  float colour[3] = {1, 1, 1};
  float cyclePeriod = 10.0f;
  float cycleOffset = 0.0f;
  Vec4Curve colourCurve;
  Curve flickerCurve;
  float darkTimeMin = 1.0f, darkTimeMax = 1.0f, litTimeMin = 1.0f, litTimeMax = 1.0f;
  uint32_t parentGuid = 999;
  Vec3 parentOffset{0, 0, 0};
  uint32_t parentBoneHash = 0;
  uint32_t lightShaftGuid = 999;
  LightInteraction interaction;
  float visRecordScale = 1.0f;
  uint32_t visRecordTextureHash = 0;
  float visRecordValue = 0.0f;
  bool extraLayerEnabled = false;
  uint32_t extraLayerTextureHash = 0;
  float extraLayerValues[3] = {0.2f, -0.3f, 0.2f};
};

// Every field to its default, the curves rebuilt as their default ramps.
void LightParams_Init(LightParams* p);
// Frees both curves' keys and tables.
void LightParams_Release(LightParams* p);
// Every field and both curves; flag bits 0 and 13 cleared.
void LightParams_Copy(LightParams* dst, const LightParams& src);
// The block of body version v (nothing for 0 or above 18). False when the
// stream failed or a curve was refused.
bool LightParams_Load(LightParams* p, ChunkReader* reader, uint32_t v);
void LightParams_Save(const LightParams& p, ChunkWriter* writer);
// The bit block of message 153 (u32 n, n bytes) and the two curves.
bool LightParams_WriteNet(const LightParams& p, ChunkWriter* writer);
bool LightParams_ReadNet(LightParams* p, ChunkReader* reader);

struct LightSwitchState {
  uint32_t flags = 0;
  float playDirection = 1.0f;
  float playProgress = 0.0f;
  float transitionStart = 0.0f;
  float transitionDuration = 0.0f;
  uint32_t transitionMask = 0;
  float phase = 0.0f;  // this frame's curve phase (not saved)
  float startColour[3] = {1, 1, 1};
  float startIntensity = 1.0f, startRadius = 10.0f;
  float targetColour[3] = {1, 1, 1};
  float targetIntensity = 1.0f, targetRadius = 10.0f;
  float currentColour[3] = {1, 1, 1};
  float currentIntensity = 1.0f, currentRadius = 10.0f;
  // Held by the runtime object only.
  float outputColour[3] = {1, 1, 1};
  float outputScale = 1.0f;
  Vec3 worldPosition{0, 0, 0};
  Matrix3 worldRotation = Matrix3_Identity();
  float nextPulseTime = 0.0f;
};

void LightSwitchState_Reset(LightSwitchState* s, const LightParams& p);
bool LightSwitchState_Load(LightSwitchState* s, ChunkReader* reader, uint32_t v);
void LightSwitchState_Save(const LightSwitchState& s, ChunkWriter* writer);
// One frame of playback and transition; false when a transition with mask
// bit 4 has just ended (the light deactivates).
bool LightSwitchState_Update(LightSwitchState* s, const LightParams& p);
// Message 85's 28 bytes.
void LightSwitchState_SetTransition(LightSwitchState* s, const uint8_t* payload);
// "Trigger" and "Untrigger": the playback forward (from 0 unless inside
// (0, 1)) or backward from where it stands.
void LightSwitchState_PlayForward(LightSwitchState* s);
void LightSwitchState_PlayBackward(LightSwitchState* s);
void LightSwitchState_Pack(uint8_t* out, const LightSwitchState& s);
void LightSwitchState_ApplyPacked(const uint8_t* payload, LightSwitchState* s);
void LightSwitchState_Copy(LightSwitchState* dst, const LightSwitchState& src);
// A colour channel of message 152: round(v x 255) clamped to 0..255.
uint8_t LightColour_Pack(float v);
