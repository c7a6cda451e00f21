// The audio device stand-in: an engine of mastering, submix and source
// voices that mixes in quanta of R/100 frames into a buffer. Each quantum
// renders the source voices, then the submix voices by ascending processing
// stage, then the mastering voice, whose output goes into a capture ring
// (frames, peak, RMS) and, when asked, into a 16-bit PCM WAV image.
//
// Two ways to run: free-running (a thread paced to real time renders quanta
// and runs the callbacks) and manual (`RenderQuanta(n)` renders inline; the
// fixed-step program and the tests run so, and their sound repeats exactly).
//
//   PlatAudioEngine* engine = nullptr;
//   PlatAudio_SetManual(true);
//   PlatAudio_CreateEngine(&engine);
//   PlatAudioVoice* master = nullptr;
//   engine->CreateMasteringVoice(&master, 0, 48000);
//   ... create submix and source voices, submit buffers, Start() ...
//   engine->RenderQuanta(10);
//   PlatAudio_Capture(&stats);
//   engine->DestroyVoice(master); engine->Release();
//
// Every call answers a result code: 0 success, a negative code on failure
// (the values below). Tests read each voice's last-set state back (volume,
// ratio, filter, sends, matrices, effects, parameters, queued buffers).
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

constexpr int32_t kPlatAudioOk = 0;
constexpr int32_t kPlatAudioFail = int32_t(0x80004005u);
constexpr int32_t kPlatAudioInvalidCall = int32_t(0x88960001u);
constexpr int32_t kPlatAudioDeviceInvalidated = int32_t(0x88960004u);
constexpr int32_t kPlatAudioOutOfMemory = int32_t(0x8007000Eu);

// Voice creation flags.
constexpr uint32_t kPlatAudioNoPitch = 0x2;
constexpr uint32_t kPlatAudioUseFilter = 0x8;
constexpr uint32_t kPlatAudioMusic = 0x10;
// Buffer flags: the last buffer of a stream.
constexpr uint32_t kPlatAudioEndOfStream = 0x40;
constexpr uint32_t kPlatAudioLoopInfinite = 255;
constexpr uint32_t kPlatAudioMaxQueuedBuffers = 64;
constexpr float kPlatAudioMaxRatioLimit = 1024.0f;

// A wave format: the 18 bytes of the classic header and up to 34 bytes of
// extra data (ADPCM coefficients, the extensible sub-format, XMA2 fields).
#pragma pack(push, 1)
struct PlatWaveFormat {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint32_t avgBytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;
  uint8_t extra[34] = {};
};
#pragma pack(pop)
static_assert(sizeof(PlatWaveFormat) == 52, "a wave format is 52 bytes");

struct PlatAudioBuffer {
  uint32_t flags = 0;
  uint32_t bytes = 0;
  const uint8_t* data = nullptr;
  uint32_t playBegin = 0;
  uint32_t playLength = 0;
  uint32_t loopBegin = 0;
  uint32_t loopLength = 0;
  uint32_t loopCount = 0;
  void* context = nullptr;
};

// The packet table of an xWMA buffer.
struct PlatAudioWmaBuffer {
  const uint32_t* packets = nullptr;
  uint32_t count = 0;
};

class PlatAudioVoice;
class XapoBase;

struct PlatAudioSend {
  uint32_t flags = 0;
  PlatAudioVoice* voice = nullptr;
};

struct PlatAudioEffectDesc {
  XapoBase* effect = nullptr;
  bool initiallyEnabled = true;
  uint32_t outputChannels = 0;
};

// Callbacks of a source voice, run on the rendering thread (or inline in
// manual mode).
class PlatAudioVoiceCallback {
 public:
  virtual ~PlatAudioVoiceCallback() = default;
  virtual void OnPassStart(uint32_t /*bytesRequired*/) {}
  virtual void OnPassEnd() {}
  virtual void OnStreamEnd() {}
  virtual void OnBufferStart(void* /*context*/) {}
  virtual void OnBufferEnd(void* /*context*/) {}
  virtual void OnLoopEnd(void* /*context*/) {}
  virtual void OnVoiceError(void* /*context*/, int32_t /*error*/) {}
};

class PlatAudioEngineCallback {
 public:
  virtual ~PlatAudioEngineCallback() = default;
  virtual void OnPassStart() {}
  virtual void OnPassEnd() {}
  virtual void OnCriticalError(int32_t /*error*/) {}
};

enum PlatAudioVoiceKind : uint32_t { kPlatAudioMaster = 0, kPlatAudioSubmix = 1, kPlatAudioSource = 2 };

struct PlatAudioVoiceDetails {
  uint32_t flags = 0;
  uint32_t inputChannels = 0;
  uint32_t inputRate = 0;
};

struct PlatAudioDeviceDetails {
  uint32_t channels = 2;
  uint32_t channelMask = 0x3;
  uint32_t rate = 48000;
};

struct PlatAudioFilter {
  uint32_t type = 0;  // 0 low-pass (state-variable)
  float frequency = 1.0f;
  float oneOverQ = 1.0f;
};

struct PlatAudioVoiceState {
  uint32_t buffersQueued = 0;
  uint64_t samplesPlayed = 0;
  void* currentContext = nullptr;
};

// An effect processor: processes 32-bit float frames in place. Parameters
// pass from the setting thread to the rendering thread through a ring of
// three records. Registration flags 0x3F: channels, rate, bits per sample
// and buffer count must match, in-place processing supported and required.
class XapoBase {
 public:
  static constexpr uint32_t kRegistrationFlags = 0x3F;

  // paramBytes: the size of the parameter record (0 = none).
  explicit XapoBase(uint32_t paramBytes);
  virtual ~XapoBase();
  XapoBase(const XapoBase&) = delete;
  XapoBase& operator=(const XapoBase&) = delete;

  uint32_t AddRef();
  // Deletes the object when the count reaches 0; answers the new count.
  uint32_t Release();
  uint32_t RefCount() const;

  // Locks the format and the largest frame count of a quantum. The base
  // stores both; effects allocate their state here. False refuses the chain.
  virtual bool LockForProcess(const PlatWaveFormat& format, uint32_t maxFrames);
  virtual void UnlockForProcess();
  bool Locked() const { return locked_; }
  const PlatWaveFormat& LockedFormat() const { return format_; }
  uint32_t MaxFrames() const { return maxFrames_; }

  // One pass over `frames` interleaved frames of the locked channel count;
  // `valid` is false for a silent buffer.
  virtual void Process(float* samples, uint32_t frames, bool valid, bool enabled) = 0;

  // The caller's thread: exactly the record size, else kPlatAudioInvalidCall.
  int32_t SetParameters(const void* record, uint32_t bytes);
  // The last record set (the caller's view).
  bool GetParameters(void* record, uint32_t bytes) const;
  uint32_t ParameterBytes() const { return paramBytes_; }
  // Rendering thread: the effect still sounds from earlier input (a
  // reverb's tail), so a silent quantum is processed and sent on.
  virtual bool Rings() const { return false; }

 protected:
  // Called on the setting thread before the record is queued.
  virtual void OnSetParameters(const void* /*record*/, uint32_t /*bytes*/) {}
  // Rendering thread: the newest record (null without parameters), and
  // whether it differs from the one of the last pass.
  const uint8_t* BeginProcess();
  void EndProcess();
  bool ParametersChanged() const { return changed_; }

 private:
  struct Ring;
  Ring* ring_;
  uint32_t paramBytes_;
  PlatWaveFormat format_{};
  uint32_t maxFrames_ = 0;
  bool locked_ = false;
  bool changed_ = false;
  std::atomic<uint32_t> refs_{1};
};

class PlatAudioEngine;

class PlatAudioVoice {
 public:
  PlatAudioVoiceKind Kind() const { return kind_; }
  void GetDetails(PlatAudioVoiceDetails* out) const;
  uint32_t Stage() const { return stage_; }

  int32_t SetVolume(float volume);
  float Volume() const;
  int32_t SetFrequencyRatio(float ratio);  // source voices; min(ratio, creation maximum)
  float FrequencyRatio() const;
  int32_t SetFilter(const PlatAudioFilter& filter);  // needs kPlatAudioUseFilter
  PlatAudioFilter Filter() const;

  int32_t SetOutputVoices(const PlatAudioSend* sends, uint32_t count);
  std::vector<PlatAudioVoice*> Sends() const;
  // dest null: the single destination. Rows = dest channels, columns = ours.
  int32_t SetOutputMatrix(PlatAudioVoice* dest, uint32_t sourceChannels, uint32_t destChannels,
                          const float* matrix);
  // The matrix last set towards dest (empty when none).
  std::vector<float> OutputMatrix(PlatAudioVoice* dest) const;

  int32_t SetEffectChain(const PlatAudioEffectDesc* effects, uint32_t count);
  uint32_t EffectCount() const;
  XapoBase* Effect(uint32_t index) const;
  int32_t EnableEffect(uint32_t index);
  int32_t DisableEffect(uint32_t index);
  bool EffectEnabled(uint32_t index) const;
  int32_t SetEffectParameters(uint32_t index, const void* record, uint32_t bytes);

  // Source voices.
  int32_t Start(uint32_t flags = 0);
  int32_t Stop(uint32_t flags = 0);
  bool Started() const;
  int32_t SubmitSourceBuffer(const PlatAudioBuffer& buffer, const PlatAudioWmaBuffer* wma = nullptr);
  int32_t FlushSourceBuffers();
  void GetState(PlatAudioVoiceState* out) const;
  // The buffers queued now (read-back for tests).
  std::vector<PlatAudioBuffer> QueuedBuffers() const;

 private:
  friend class PlatAudioEngine;
  friend struct PlatAudioMixer;
  PlatAudioVoice() = default;
  ~PlatAudioVoice();

 public:
  // The stand-in's own state (platform/audio.cpp only).
  struct Impl;
  Impl* impl_ = nullptr;

 private:
  PlatAudioEngine* engine_ = nullptr;
  PlatAudioVoiceKind kind_ = kPlatAudioSource;
  uint32_t stage_ = 0;
};

class PlatAudioEngine {
 public:
  uint32_t AddRef();
  uint32_t Release();  // destroys every voice left and the engine at 0

  int32_t RegisterForCallbacks(PlatAudioEngineCallback* callback);
  void UnregisterForCallbacks(PlatAudioEngineCallback* callback);
  int32_t GetDeviceDetails(uint32_t index, PlatAudioDeviceDetails* out) const;

  // channels 0: the device's; rate 0: the device's default rate.
  int32_t CreateMasteringVoice(PlatAudioVoice** out, uint32_t channels, uint32_t rate, uint32_t flags = 0,
                               uint32_t device = 0, const PlatAudioEffectDesc* effects = nullptr,
                               uint32_t effectCount = 0);
  int32_t CreateSubmixVoice(PlatAudioVoice** out, uint32_t channels, uint32_t rate, uint32_t flags, uint32_t stage,
                            const PlatAudioSend* sends = nullptr, uint32_t sendCount = 0,
                            const PlatAudioEffectDesc* effects = nullptr, uint32_t effectCount = 0);
  // maxRatio: the largest frequency ratio the voice accepts (at most 1024).
  int32_t CreateSourceVoice(PlatAudioVoice** out, const PlatWaveFormat& format, uint32_t flags, float maxRatio,
                            PlatAudioVoiceCallback* callback = nullptr, const PlatAudioSend* sends = nullptr,
                            uint32_t sendCount = 0, const PlatAudioEffectDesc* effects = nullptr,
                            uint32_t effectCount = 0);
  // Refused (kPlatAudioInvalidCall) while another voice sends to it; returns
  // once no callback of the voice runs.
  int32_t DestroyVoice(PlatAudioVoice* voice);

  // Free-running engines start their rendering thread here.
  int32_t StartEngine();
  void StopEngine();
  // Manual mode: renders n quanta inline (nothing in free-running mode).
  void RenderQuanta(uint32_t n);
  uint32_t QuantumFrames() const;
  uint64_t QuantaRendered() const;
  bool Lost() const;

 private:
  friend int32_t PlatAudio_CreateEngine(PlatAudioEngine** out);
  friend class PlatAudioVoice;
  friend struct PlatAudioMixer;
  PlatAudioEngine() = default;
  ~PlatAudioEngine();

 public:
  // The stand-in's own state (platform/audio.cpp only).
  struct Impl;
  Impl* impl_ = nullptr;
};

// The engine (one reference).
int32_t PlatAudio_CreateEngine(PlatAudioEngine** out);
// The built-in reverb's parameters (the native form of the I3DL2 values).
#pragma pack(push, 1)
struct NativeReverbParams {
  float wetDryMix;            // percent
  uint32_t reflectionsDelay;  // ms
  uint8_t reverbDelay, rearDelay, positionLeft, positionRight, positionMatrixLeft, positionMatrixRight;
  uint8_t earlyDiffusion, lateDiffusion, lowEqGain, lowEqCutoff, highEqGain, highEqCutoff;
  // Hz; the five levels in dB; seconds; percent; feet.
  float roomFilterFreq, roomFilterMain, roomFilterHf, reflectionsGain, reverbGain, decayTime, density, roomSize;
};
#pragma pack(pop)
constexpr uint32_t kPlatAudioReverbParamBytes = 52;
static_assert(sizeof(NativeReverbParams) == kPlatAudioReverbParamBytes, "the reverb's parameters are 52 bytes");
// The built-in reverb (one reference), an I3DL2-style room (audio_reverb.h).
int32_t PlatAudio_CreateReverb(XapoBase** out);

// Every quantum of the mastering voice's output (interleaved, clamped to
// [-1, 1], as the capture keeps it) is also handed to the sink, on the
// rendering thread under the audio lock; null: none (the default).
using PlatAudioOutputSink = void (*)(const float* samples, uint32_t frames, uint32_t channels, uint32_t rate);
void PlatAudio_SetOutputSink(PlatAudioOutputSink sink);

// Manual mode for engines created from now on.
void PlatAudio_SetManual(bool manual);
bool PlatAudio_Manual();
// The newest live engine's manual rendering for `frames` frames of its
// rate: whole quanta, the remainder carried to the next call.
void PlatAudio_RenderFrames(uint64_t frames);
// The rate of the newest mastering voice (0 without one).
uint32_t PlatAudio_MasterRate();

// The capture of the mastering voice's output.
struct PlatAudioCaptureStats {
  uint64_t frames = 0;
  uint32_t channels = 0;
  uint32_t rate = 0;
  float peak = 0.0f;
  float rms = 0.0f;
};
void PlatAudio_Capture(PlatAudioCaptureStats* out);
// The last frames of the ring (at most 1 s), interleaved.
std::vector<float> PlatAudio_CaptureRing();
void PlatAudio_ResetCapture();
// Keep every frame for a WAV image (off by default).
void PlatAudio_KeepWav(bool keep);
// A 16-bit PCM RIFF/WAVE image of what was kept, at the mastering voice's
// rate and channel count (2 channels at 48000 Hz when no mastering voice
// was made).
std::vector<uint8_t> PlatAudio_WavImage();

// ---- test controls (PlatAudio_ResetTestControls restores the defaults)
void PlatAudio_SetDeviceDetails(const PlatAudioDeviceDetails& details);
void PlatAudio_FailMasteringAtRate(uint32_t rate);  // 0: none
void PlatAudio_FailEngineCreation(bool fail);
void PlatAudio_FailReverbCreations(uint32_t count);   // the next count creations fail
void PlatAudio_FailSubmixCreation(uint32_t ordinal);  // the ordinal-th (1-based) from now fails; 0 none
void PlatAudio_FailSubmits(uint32_t count);           // the next count submits fail
void PlatAudio_CriticalErrorAtQuantum(uint64_t quantum);  // 0: none
void PlatAudio_ResetTestControls();
