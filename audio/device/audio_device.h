// The device layer: the only code that talks to the audio device. It makes
// the engine, builds the fixed bus graph (mastering voice, FinalBus,
// MasterEffectBus with the limiter, DuckSourceBus with the level meter,
// MainBus with the ducking compressor, two environment buses and their input
// bus, two reverb buses), keeps the pool of device voices addressed by
// handle and pushes every voice's state to the device once a frame.
//
//   if (AudioDevice_Init()) {
//     int32_t v = AudioDevice_CreateVoice(NameHash_Compute("shot.wav"), true, 0, 0);
//     if (DeviceVoice* voice = AudioDevice_GetVoice(v)) voice->Start();
//     ... each frame: AudioDevice_Update();
//     AudioDevice_StopVoice(v);
//   }
//   AudioDevice_Shutdown();
//
// While the device is absent or lost every operation returns at once (-1 or
// null for creations) and callers go on without sound.
#pragma once
#include <atomic>
#include <cstdint>

#include "audio/device/device_voice.h"
#include "audio/effects/bus_dynamics.h"
#include "platform/audio.h"

// What the sound core hands the device layer each frame: the settings, the
// two parameter sets of each bus processor with their fade, the clocks and
// the applied reverb. Defaults: no ducking, a limiter at full scale.
struct AudioDeviceMix {
  bool soundDisabled = false;
  DuckingParams ducking[2] = {{0, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, nullptr}, {0, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, nullptr}};
  uint32_t duckingTarget = 0;  // the slot faded toward
  float duckingElapsed = 0.0f, duckingDuration = 0.0f;
  LimiterParams limiter[2] = {{1.0f, 1.0f, 100.0f, 1.0f}, {1.0f, 1.0f, 100.0f, 1.0f}};
  uint32_t limiterTarget = 0;
  float limiterElapsed = 0.0f, limiterDuration = 0.0f;
  bool gamePausesSound = false;
  float timeScale = 1.0f;
  // The applied reverb: the preset's twelve I3DL2 values (room .. HF
  // reference) and the wet level.
  float reverbPreset[12] = {-10000.0f, 0.0f, 0.0f, 1.0f, 0.5f, -10000.0f, 0.02f, -10000.0f, 0.04f, 100.0f, 100.0f, 5000.0f};
  float reverbWet = 0.0f;
  float realFrameSeconds = 1.0f / 60.0f;
};
AudioDeviceMix* AudioDevice_Mix();

// I3DL2 values in order: wet/dry mix, room, room HF, room rolloff, decay
// time, decay HF ratio, reflections, reflections delay, reverb, reverb delay,
// diffusion, density, HF reference.
NativeReverbParams AudioDevice_ReverbFromI3DL2(const float i3dl2[13]);

enum AudioBus : uint32_t {
  kFinalBus,
  kMasterEffectBus,
  kDuckSourceBus,
  kMainBus,
  kEnvironmentBus0,
  kEnvironmentBus1,
  kEnvironmentInputBus,
  kReverbBus0,
  kReverbBus1,
  kAudioBusCount
};

struct AudioDeviceState {
  PlatAudioEngine* engine = nullptr;
  std::atomic<bool> lost{false};
  bool reverbEnabled = true;
  uint32_t busChannels = 0;  // C
  uint32_t busRate = 0;      // R
  uint32_t speakerMask = 0;
  uint32_t speakerSet = 0;  // bit s: SpeakerSlot s occurs
  uint32_t speakerCount = 0;
  PlatAudioVoice* master = nullptr;
  PlatAudioVoice* bus[kAudioBusCount] = {};
  XapoBase* reverb[2] = {};
  float* sidechain = nullptr;  // 1920 bytes
  NativeReverbParams reverbParams{};
  uint32_t activeEnvironment = 0;
  float environmentFadeDuration = 0.0f;
  float environmentFadeRemaining = 0.0f;
  // Processors whose reverb misbehaves (System_IsReverbProblemCpu); tests
  // replace it.
  bool (*reverbProblemCpu)() = nullptr;
};
// The device layer's state (read by tests and the audio's own owners).
AudioDeviceState* AudioDevice_State();

int32_t AudioDevice_CreateEngine();
bool AudioDevice_Init();
void AudioDevice_Update();
void AudioDevice_StopAll();
void AudioDevice_Shutdown();
bool AudioDevice_Lost();

int32_t AudioDevice_AllocVoice();
void AudioDevice_FreeVoice(int32_t handle);
DeviceVoice* AudioDevice_GetVoice(int32_t handle);

PlatAudioVoice* AudioDevice_CreateSourceVoice(const PlatWaveFormat& format, bool useFilter, bool music,
                                              PlatAudioVoiceCallback* callback);
int32_t AudioDevice_CreateVoice(uint32_t waveHash, bool useFilter, uint32_t unused, uint32_t effectChainId);
int32_t AudioDevice_CreateBusVoice();
void AudioDevice_StopVoice(int32_t handle);
void AudioDevice_ReleaseVoice(int32_t handle);
// Types 4 (ducking compressor) and 7 (limiter); null for the others until
// their processors exist.
XapoBase* AudioDevice_CreateEffect(int32_t type);
void AudioDevice_ApplyEffectChain(uint32_t effectChainId, PlatAudioVoice* voice, uint32_t outputChannels);
void AudioDevice_AddFadeEffect(PlatAudioVoice* voice, uint32_t channels);
uint32_t AudioDevice_SpeakerSlot(uint32_t bit);
