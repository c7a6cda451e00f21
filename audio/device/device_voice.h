// DeviceVoice: the device layer's wrapper of one source (or bus) voice of
// the audio device, pooled in chunks of 16 and addressed by handle. Its
// owner sets the fields of the positional base (volume, ratio, speaker
// gains, sends, flags) and the frame update pushes them to the device:
// volume, frequency ratio, low-pass filter and the output matrices towards
// the bus graph.
#pragma once
#include <atomic>
#include <cstdint>

#include "audio/core/positional_voice.h"
#include "platform/audio.h"

class DeviceVoice;

class DeviceVoiceCallback : public PlatAudioVoiceCallback {
 public:
  void OnBufferStart(void* context) override;
  void OnBufferEnd(void* context) override;
  DeviceVoice* owner = nullptr;
};

// Flags bits.
constexpr uint32_t kDeviceVoicePlaying = 1u << 0;
constexpr uint32_t kDeviceVoicePitchPaused = 1u << 1;
constexpr uint32_t kDeviceVoiceOwnerPaused = 1u << 2;
constexpr uint32_t kDeviceVoiceRouted = 1u << 3;
constexpr uint32_t kDeviceVoiceStartRequested = 1u << 5;
constexpr uint32_t kDeviceVoiceFadingOut = 1u << 6;
constexpr uint32_t kDeviceVoiceEffect0On = 1u << 7;

constexpr uint32_t kDeviceVoiceReady = 3;

class DeviceVoice : public DeviceVoiceBase {
 public:
  DeviceVoice();
  ~DeviceVoice() override;
  DeviceVoice(const DeviceVoice&) = delete;
  DeviceVoice& operator=(const DeviceVoice&) = delete;

  virtual void Update(bool first);
  virtual void QueueWave(uint32_t waveHash, uint32_t unused, void* context);
  virtual void Start();
  virtual bool IsPlaying();
  virtual float Position();
  virtual bool RouteToBuses(const int32_t* handles, uint32_t count);
  virtual void UseDefaultRouting();
  virtual bool IsPending();
  virtual void Pause();
  virtual void Resume();
  virtual void EnableEffect0();
  virtual void DisableEffect0();
  uint32_t ChannelCount() override;
  virtual void SubmitBuffer(const uint8_t* data, uint32_t bytes, bool endOfStream, void* context);
  virtual void SetBufferEndHook(void (*hook)(void*));
  virtual void Stop();
  virtual void UpdateFilter();
  virtual void SetStartPosition(float seconds);
  virtual bool SetDefaultOutputs();
  virtual bool HasPendingRelease();
  virtual void SetPendingRelease(int32_t handle);
  virtual void FadeOutAndRelease(int32_t handle);
  virtual bool IsFadingOut();
  virtual bool IsFadeDone();
  virtual void SetState(uint32_t state);
  virtual void SetPitchPause(bool on);
  virtual bool IsPitchPaused();
  virtual void SetOwnerPause(bool on);
  virtual bool IsOwnerPaused();
  virtual bool IsPaused();
  virtual void ApplyPauseChange(bool wasPaused);

  DeviceVoiceCallback callbackPart;
  PlatAudioVoice* sourceVoice = nullptr;
  PlatAudioVoice* submixVoice = nullptr;
  void (*bufferEndHook)(void*) = nullptr;
  // Read by the device's rendering too (buffer starts and ends).
  std::atomic<int32_t> streamSlot{-1};
  int32_t pendingRelease = -1;
  std::atomic<int64_t> playedSampleOffset{0};
  uint32_t streamRequest = 0;
  // 0 opening, 1 opened, 2 starting (a stream's jobs on the voice-prep
  // worker), 3 ready: the worker moves a streamed voice on while the main
  // thread reads it, so the worker's writes publish what it set up.
  std::atomic<uint32_t> state{kDeviceVoiceReady};
  uint32_t flags = 0;
  uint8_t fadeDone = 0;  // written by the fade effect on the rendering thread
};
