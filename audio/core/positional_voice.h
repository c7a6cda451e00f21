// The positional base of every device voice: it turns a sound's place in
// the world into what the device layer sends to the output, nine speaker
// gains, a zone gain, a doppler pitch multiplier, an obstruction amount and
// a behind-the-listener amount for the low-pass filter. The device layer's
// frame runs Voice_Update first, then pushes the fields to the device.
//
//   voice->placed = true;              // the play nodes drive this voice
//   voice->positionMode = 0;           // 3D panning
//   voice->shape = 1; voice->minDistance = 5; voice->maxDistance = 30;
//   DeviceVoice_SetPosition(voice, where);
//
// A voice that no play node placed keeps the gains its owner sets.
#pragma once
#include <cstdint>

#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

struct RayHit;
struct SoundCurve;
struct Volume;

class DeviceVoiceBase {
 public:
  virtual ~DeviceVoiceBase() = default;
  // The per-frame step (placed voices only).
  virtual void Voice_Update();
  // 0 .. 1: none within 50 units of the listener, full past 150.
  virtual float Voice_DistanceMuffling();
  // The source's channels (the device voice's wave).
  virtual uint32_t ChannelCount() { return 1; }

  // Sphere shape (1) and box shape (2).
  float minDistance = 0.0f, maxDistance = 0.0f;
  Vec3 innerExtents{0, 0, 0}, outerExtents{0, 0, 0};
  Quat boxRotation{0, 0, 0, 1};
  float speakerGains[9] = {};
  float fixedPanGains[9] = {};
  Vec3 position{0, 0, 0};
  Vec3 lastMove{0, 0, 0};  // previous minus new position
  Vec3 listenerOffset{0, 0, 0};
  float volume = 1.0f;
  float frequencyRatio = 1.0f;
  const Volume* zone = nullptr;
  float zoneGain = 1.0f;
  float zoneFalloff = 0.0f;
  uint32_t shape = 0;         // 0 none, 1 sphere, 2 box
  uint32_t positionMode = 0;  // 0 positional (3D panning), 1 two-dimensional
  uint32_t panMode = 0;       // 0 toward the position, 1 fixed pan, 2 listener + offset
  float obstruction = -1.0f;  // current; -1 = not tested
  float obstructionTarget = -1.0f;
  uint16_t obstructionStamp = 0;
  float pitchMultiplier = 1.0f;
  float behind = 0.0f;
  float rearLevel = 0.0f;
  float environmentSend = 0.0f;
  float reverbSend = 0.0f;
  // The attenuation of the last update (0 full .. 1 silent), read by the
  // reverb sends.
  float distanceAttenuation = 0.0f;
  float distanceMufflingAmount = 0.0f;
  bool distanceMuffling = false;
  bool doppler = false;
  bool music = false;
  bool duckSource = false;
  bool followsTimeScale = true;
  bool zoneInverted = false;
  bool positional = false;  // a 3D source in the world
  bool moved = false;
  bool areaSource = false;
  bool obstructionTests = false;
  bool obstructionTested = false;
  bool pausedByGame = false;
  // Set by the play node that made the voice: Voice_Update runs.
  bool placed = false;
  const SoundCurve* distanceCurve = nullptr;  // x in distance units
  float curveRange = 0.0f;  // the distance the curve's last point stands for
};

// Ignores a position with a NaN or infinite coordinate (answers 0); else
// the distance moved.
float DeviceVoice_SetPosition(DeviceVoiceBase* voice, const Vec3& position);
void Voice_SetPanDirection(DeviceVoiceBase* voice, float x, float y);
void Voice_SetRearFill(DeviceVoiceBase* voice, bool on, bool playing);
// 0 (full) .. 1 (silent); *listener 0 when listener 0 is valid and in range,
// else -1.
float Voice_DistanceAttenuation(const DeviceVoiceBase* voice, int32_t* listener);
void Voice_Pan(DeviceVoiceBase* voice, float gain, const Vec3& target, int32_t listener, float minimumGain);
float Voice_ZoneGain(const DeviceVoiceBase* voice, int32_t listener);
float Voice_BehindAmount(const DeviceVoiceBase* voice, float limit);
float Voice_Doppler(const DeviceVoiceBase* voice);

// The game's obstruction weights of ray hits (1 stops everything; 2 or
// more, and hits the hook leaves out, are not counted). Null: weight 0.
using SoundObstructionHook = float (*)(const RayHit& hit);
void Sound_SetObstructionHook(SoundObstructionHook hook);
float Voice_TestObstruction(const DeviceVoiceBase* voice);

// A voice heard on the front pair at its own level and in real time, as
// music and a movie's sound are: placed, not positional, two-dimensional,
// off the game's time scale, both front gains full.
void Voice_PlayOnFrontPair(DeviceVoiceBase* voice);
