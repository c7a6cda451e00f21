// The sound core: the life cycle of the audio, the paused state, the
// listener, the reverb cross-fader and the two global effect parameter sets
// with their fades. Everything runs on the main thread.
//
//   Sound_Init();                 // the engine's second initialisation
//   each frame: Sound_Update(0xFF);  // the engine's audio stage
//   Sound_Reset();                // level change
//   Sound_Shutdown();
//
// Without a device ("-nosound", the disabled setting, a failed creation) the
// core still counts as running and keeps its bookkeeping; the device layer
// answers every voice request without a voice.
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

// The update flag bits.
constexpr uint32_t kSoundUpdateVoices = 0x01;
constexpr uint32_t kSoundUpdateEvents = 0x02;
constexpr uint32_t kSoundUpdatePhonons = 0x04;
constexpr uint32_t kSoundUpdateMusic = 0x08;
constexpr uint32_t kSoundUpdateAmbience = 0x10;
constexpr uint32_t kSoundUpdateReverbZones = 0x20;
constexpr uint32_t kSoundUpdateObstruction = 0x40;
constexpr uint32_t kSoundUpdateSnapshots = 0x80;
constexpr uint32_t kSoundUpdateAll = 0xFF;
// The engine's update list key of the audio stage.
constexpr uint32_t kSoundUpdateStage = 0x5DAC58FA;

// A reverb preset: the I3DL2 values without the wet/dry mix. The defaults
// are the silent preset.
struct ReverbPreset {
  int32_t room = -10000;
  int32_t roomHf = 0;
  float roomRolloff = 0.0f;
  float decayTime = 1.0f;
  float decayHfRatio = 0.5f;
  int32_t reflections = -10000;
  float reflectionsDelay = 0.02f;
  int32_t reverb = -10000;
  float reverbDelay = 0.04f;
  float diffusion = 100.0f;
  float density = 100.0f;
  float hfReference = 5000.0f;
};
bool ReverbPreset_Equal(const ReverbPreset& a, const ReverbPreset& b);
// The preset with the name's hash, or a new silent one (existed false).
ReverbPreset* ReverbPreset_FindOrCreate(const char* name, bool* existed);
// A new preset of the name made from data: its twelve words (in field
// order, silent to begin with) for the chunk to fill; null when it exists.
uint32_t* ReverbPreset_CreateWords(const char* name);
ReverbPreset* ReverbPreset_Find(uint32_t id);
void ReverbPreset_ClearAll();

void Sound_Init();
void Sound_InitDevice();
void Sound_Update(uint32_t flags);
void Sound_UpdateMixState();
// Outside play (menus, loading): the mix step, snapshot expiry and the voices.
void Sound_UpdateOutsidePlay();
void Sound_Reset();
void Sound_Shutdown();
bool Sound_Running();

bool Sound_GetListener(Vec3* position, Matrix3* orientation, int32_t listener);
bool Sound_IsListenerValid(int32_t listener);
void Sound_UpdateListener();
// The current and previous listener positions (velocities).
Vec3 Sound_ListenerPosition();
Vec3 Sound_ListenerPreviousPosition();
void Sound_SetListenerOwner(uint32_t guid);
uint32_t Sound_ListenerOwner();

bool Sound_Paused();
bool Sound_PauseEdge();
bool Sound_ObstructionTestsOn();
uint16_t Sound_ObstructionPass();
void Sound_AddObstructionTicks(uint32_t ticks);
uint32_t Sound_ObstructionTicks();
void Sound_SetObstructionBudget(float seconds);
float Sound_ObstructionBudget();

// Cross-fades the reverb to the preset (0 or unknown: silence, wet 0).
void Sound_SetReverb(uint32_t presetId, float wet);
// The reverb heard now, its fade position (-1: no fade).
const ReverbPreset& Sound_AppliedReverb();
float Sound_AppliedReverbWet();
float Sound_ReverbFadePosition();
int32_t Reverb_InterpolateLevel(int32_t a, int32_t b, float t);
ReverbPreset Reverb_Blend(const ReverbPreset& from, const ReverbPreset& to, float t);

// Ducking: {flag, ratio, threshold, attack, release, gain}, faded in game time.
void Sound_SetDuckingParams(const float values[6], float fadeSeconds);
// The master effect (the limiter of the master effect bus): {threshold,
// look-ahead ms, release ms, output gain}, faded in game time the same way.
void Sound_SetMasterEffectParams(const float values[4], float fadeSeconds);

void Sound_SetDefaultGroupLimit(uint32_t limit);
uint32_t Sound_DefaultGroupLimit();

// Whether the core holds the thread's COM-style apartment (start-up took it
// and shutdown gives it back).
bool Sound_ComInitialised();
int32_t Sound_ComBalance();

// Hooks the later sound owners fill (voices, events, phonons, ambience,
// music, snapshots, reverb zones); null skips the step.
struct SoundFrameHooks {
  void (*snapshots)() = nullptr;
  void (*voices)() = nullptr;
  void (*events)() = nullptr;
  void (*phonons)() = nullptr;
  void (*ambience)() = nullptr;
  void (*music)() = nullptr;
  // The reverb zone holding a point: false when none.
  bool (*reverbZone)(const Vec3& point, uint32_t* presetId, float* wet) = nullptr;
  void (*reset)() = nullptr;
  void (*shutdown)() = nullptr;
  void (*init)() = nullptr;
};
SoundFrameHooks* Sound_Hooks();

// The sound trace (the console switch "Sound.Trace"): the first frame with
// it on prints the device.
bool Sound_Trace();
void Sound_SetTrace(bool on);
void Sound_RegisterTrace();
