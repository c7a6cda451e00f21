// Environment volumes and weather: the effect volumes that hold the camera
// are weighed and layered by priority, their parameters (fog, a full-screen
// preset, glow, a weather choice, a weather suppression, a particle switch)
// are merged by weight over the level's base values and applied; the chosen
// weather set's effect (rain, snow) follows the camera.
//
//   // the render world's update stage, after the level fog was copied:
//   EnvVolumes_Blend(camera, dt);      // detect, weigh, layer, merge
//   EnvParams_ApplyAll();
//   // its post stage:
//   Weather_UpdateEffect(); Weather_Tick();
//
// Volume weights live on the effect-volume runtimes (stepped by the entity
// manager's effect-volume pass); an entry adds the priority and whether it
// still counts. Main thread only.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct FogSettings;
struct EffectVolumeRenderInstance;

// Parameter kinds by type id.
constexpr uint32_t kEnvParamFog = 0x857FD94Bu;
constexpr uint32_t kEnvParamPreset = 0x2A7B5F72u;
constexpr uint32_t kEnvParamGlow = 0x7FB62060u;
constexpr uint32_t kEnvParamWeatherChoice = 0x16277601u;
constexpr uint32_t kEnvParamWeatherSuppression = 0x47E1FAF2u;
constexpr uint32_t kEnvParamParticleSwitch = 0x857FFDCFu;

struct EnvVolumeEntry {
  int32_t volumeId = 0;
  int32_t priority = 5;
  float weight = 0.0f;     // the volume's weight this frame
  float effective = 0.0f;  // its share after the higher priorities took theirs
  uint8_t active = 1;
};

// One environment parameter: Apply, Merge (into this) and destroy. A list
// of the frame's parameters, newest first.
class EnvParam {
 public:
  explicit EnvParam(uint32_t type) : typeId(type) {}
  EnvParam(const EnvParam&) = delete;
  EnvParam& operator=(const EnvParam&) = delete;
  virtual ~EnvParam() = default;
  virtual void Apply() {}
  // Merges `incoming` (of the same type) into this one by `weight`; true
  // when it merged and the incoming one is no longer needed.
  virtual bool Merge(EnvParam* incoming, float weight) = 0;
  uint32_t typeId;
  EnvParam* next = nullptr;
};

// A new parameter of a volume's render instance, or null for a kind that
// makes none (a fog instance without a fog set).
EnvParam* EnvParam_FromInstance(const EffectVolumeRenderInstance* instance);
// Kinds made directly (the blend's tests and tools).
EnvParam* EnvParam_MakeFog(const FogSettings& fog);
EnvParam* EnvParam_MakePreset(uint32_t presetId, float weight);
EnvParam* EnvParam_MakeGlow(const uint32_t words[24]);
// A volume's glow record (three group words, their flag, four values, the
// bloom's flag and five values) over the current camera's block.
EnvParam* EnvParam_MakeVolumeGlow(const uint32_t glow[12], const uint8_t flags[2]);
EnvParam* EnvParam_MakeWeatherChoice(uint32_t setId);
EnvParam* EnvParam_MakeSuppression();
// The parameter's payload for inspection: fog, preset (id, weight), glow.
const FogSettings* EnvParam_Fog(const EnvParam* p);
bool EnvParam_Preset(const EnvParam* p, uint32_t* presetId, float* weight);
const uint32_t* EnvParam_GlowWords(const EnvParam* p);
// The glow blend of `incoming` into `current` (24 words each).
void EnvGlow_Blend(uint32_t current[24], const uint32_t incoming[24], float weight);

// ---- entries ---------------------------------------------------------------------------
// The entry of a volume id, made (priority 5, weight 0) when absent; null
// while the map is walked.
EnvVolumeEntry* EnvVolumes_GetEntry(int32_t volumeId);
EnvVolumeEntry* EnvVolumes_FindEntry(int32_t volumeId);
uint32_t EnvVolumes_EntryCount();
// Every switched-on volume whose core or falloff volume holds the point gets
// its entry and its priority.
void EnvVolumes_Detect(const Vec3& camera);
// The entry's weight from its volume at the point: 0 and inactive when the
// volume is gone; inactive at weight 0 outside both of its volumes.
void EnvVolumeEntry_UpdateWeight(EnvVolumeEntry* entry, const Vec3& camera);
// The frame's blend: detect, weigh, layer by priority, merge each volume's
// parameters with its effective weight from the lowest priority up, remove
// the entries that no longer count, then apply the parameters.
void EnvVolumes_Blend(const Vec3& camera);
// Merges a volume's parameters into the frame's list with a weight.
void EnvVolume_ApplyParams(int32_t volumeId, float weight);
// Merges one parameter into the list (owned from then on).
void EnvParams_Merge(EnvParam* incoming, float weight);
void EnvParams_Add(EnvParam* incoming, float weight);
// Applies and destroys every parameter of the list, from the head.
void EnvParams_ApplyAll();
EnvParam* EnvParams_Head();
void EnvVolumes_Release();
void EnvParams_Clear();
// The console trace of the blend ("env_trace 1"): one line per entry and
// per applied fog and weather change.
void EnvVolumes_SetTrace(bool on);
bool* EnvVolumes_TraceSwitch();
// The effect volumes' fog sets read and written as fog settings.
void EnvVolumes_InstallFogSets();

// ---- weather ---------------------------------------------------------------------------
struct WeatherSet {
  char name[32] = "Default";
  uint32_t id = 0;
  int32_t textureKey = -1;
  float values[4] = {1.0f, 1.0f, 5.0f, 10.0f};
  int32_t count = 16;
  float values2[2] = {0.25f, 2.0f};
  int32_t count2 = 16;
  float value = 0.25f;
  float intensity = 0.0f;
  float value2 = 2.0f;
  uint32_t effectTemplate = 0;
  float effectDrop = 2.0f;
};
constexpr uint32_t kWeatherEffectCount = 4;
struct WeatherState {
  WeatherSet* sets = nullptr;
  uint32_t count = 0;
  uint32_t current = 0;
  uint8_t restarted = 0;
  uint32_t effects[kWeatherEffectCount] = {};
};
WeatherState* Weather_State();
// The level's "WTHR" sets when loaded (each zone's name hash, words and
// texture slot), else none.
bool Weather_HasSets();
void Weather_CreateDefault();
WeatherSet* Weather_Current();
void Weather_Release();
void Weather_StopEffects();
void EnvParamWeather_Select(uint32_t setId, float weight);
void Weather_UpdateEffect();
void Weather_Tick();
