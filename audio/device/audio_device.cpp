/*
 * Builds the audio engine and a fixed graph of buses, then drives it once a frame from two shared
 * records: the device state and the mix handed over by the sound core. Init makes the graph from
 * the output end backwards, because a bus can only be given sends that already exist. Sound runs
 * from the voices and reverbs through the later stages to the mastering voice. Update pushes
 * fades, reverb and dynamics to the buses and finishes delayed voice releases. A critical error
 * only raises a flag that the voice and frame functions test, and the graph stays in place until
 * Shutdown releases it.
 */
#include "audio/device/audio_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/console.h"
#include "app/crash/crash_report.h"
#include "audio/data/effect_params.h"
#include "audio/device/device_pool.h"
#include "audio/device/stream_voice.h"
#include "audio/device/wave_data.h"
#include "audio/effects/chain_effects.h"
#include "audio/effects/bus_dynamics.h"
#include "foundation/memory/heap.h"

namespace {
AudioDeviceState g_device;
AudioDeviceMix g_mix;
DevicePool<DeviceVoice, 16> g_voices;

class EngineCallback : public PlatAudioEngineCallback {
 public:
  // Does nothing but set the atomic flag, so no voice or bus is touched from inside the engine's
  // callback. The flag stays up until the next Init or Shutdown clears it.
  void OnCriticalError(int32_t) override { g_device.lost.store(true); }
};
EngineCallback g_engineCallback;

// 0.5 s into a 2 s fade gives 0.25. The result passes 1 once the fade is over, which the blend
// functions clamp. The test keeps a zero duration from dividing.
float FadePosition(float elapsed, float duration) { return duration > 0.0f ? elapsed / duration : 0.0f; }

// The compressor's record: the two ducking sets blended at their fade, the
// key from the device's sidechain.
DuckingParams BlendedDucking() {
  DuckingParams out;
  // The mask keeps the index inside the two-element array, and the XOR picks the other slot. With
  // target 1 the blend runs from slot 0 to slot 1.
  const uint32_t to = g_mix.duckingTarget & 1;
  DuckingParams_Blend(g_mix.ducking[to ^ 1], g_mix.ducking[to], FadePosition(g_mix.duckingElapsed, g_mix.duckingDuration),
                      &out);
  // Set after the blend, so the pointer comes from the device and not from either parameter set.
  // It must be refreshed with each record sent, since the whole record is replaced.
  out.keyBuffer = g_device.sidechain;
  return out;
}

LimiterParams BlendedLimiter() {
  LimiterParams out;
  const uint32_t to = g_mix.limiterTarget & 1;
  MasterEffectParams_Blend(g_mix.limiter[to ^ 1], g_mix.limiter[to],
                           FadePosition(g_mix.limiterElapsed, g_mix.limiterDuration), &out);
  return out;
}

void DestroyBus(PlatAudioVoice** v) {
  // Clearing the pointer makes a second call harmless, so the graph can be released from any
  // half-built state.
  if (*v && g_device.engine) g_device.engine->DestroyVoice(*v);
  *v = nullptr;
}

// Installs one effect as the only effect of a bus, enabled.
bool InstallOn(PlatAudioVoice* bus, XapoBase* effect, const void* params, uint32_t bytes) {
  // Takes over the caller's reference to the effect on every path, failures included, so callers
  // can pass a freshly created effect, even a null one, without checking it.
  if (!bus || !effect) {
    if (effect) effect->Release();
    return false;
  }
  PlatAudioEffectDesc desc{effect, true, g_device.busChannels};
  const bool ok = bus->SetEffectChain(&desc, 1) == kPlatAudioOk;
  // From here on the bus's own chain keeps the effect alive, and it is addressed by its index 0.
  effect->Release();
  if (!ok) return false;
  bus->SetEffectParameters(0, params, bytes);
  bus->EnableEffect(0);
  return true;
}

// Everything made so far, released; the device is absent afterwards.
void ReleaseGraph() {
  // Senders before the buses they send to.
  static const AudioBus kOrder[] = {kReverbBus0, kReverbBus1, kEnvironmentInputBus, kEnvironmentBus0,
                                    kEnvironmentBus1, kDuckSourceBus, kMainBus, kMasterEffectBus, kFinalBus};
  for (AudioBus bus : kOrder) DestroyBus(&g_device.bus[bus]);
  DestroyBus(&g_device.master);
  // Freed only after the buses are gone, because the level meter on DuckSourceBus writes to this
  // memory and the compressor on MainBus reads it.
  if (g_device.sidechain) AlignedFree(g_device.sidechain);
  g_device.sidechain = nullptr;
  if (g_device.engine) {
    g_device.engine->UnregisterForCallbacks(&g_engineCallback);
    // These are the creation references that Init kept for the two reverbs, separate from the ones
    // held by the bus chains.
    for (XapoBase*& r : g_device.reverb) {
      if (r) r->Release();
      r = nullptr;
    }
    g_device.engine->Release();
  }
  g_device.engine = nullptr;
}

bool CreateBus(AudioBus which, uint32_t stage, const PlatAudioSend* sends, uint32_t count) {
  PlatAudioVoice* v = nullptr;
  // The stage sets the processing order: a bus must have a lower stage than the buses it sends to.
  // The new voice is stored only on success, so the state never holds a pointer to a bus that was
  // not made.
  if (g_device.engine->CreateSubmixVoice(&v, g_device.busChannels, g_device.busRate, 0, stage, sends, count) !=
          kPlatAudioOk ||
      !v) {
    Console_PrintfNarrow("Audio: the bus of stage %u could not be made", stage);
    return false;
  }
  g_device.bus[which] = v;
  return true;
}

// Same order as the input of AudioDevice_ReverbFromI3DL2. The twelve values after the wet/dry mix
// equal the initial preset in AudioDeviceMix, so the reverb sounds the same before and after the
// first Update.
float I3dl2Default(uint32_t i) {
  static const float kDefaults[13] = {100.0f, -10000.0f, 0.0f, 0.0f, 1.0f, 0.5f, -10000.0f,
                                      0.02f, -10000.0f, 0.04f, 100.0f, 100.0f, 5000.0f};
  return kDefaults[i];
}
}  // namespace

AudioDeviceMix* AudioDevice_Mix() { return &g_mix; }
AudioDeviceState* AudioDevice_State() { return &g_device; }
bool AudioDevice_Lost() { return g_device.lost.load(); }

// Folds channel mask bits into ten slots. Bits 6 and 9 share slot 6, bits 7 and 10 share slot 7,
// and everything from bit 11 up lands in slot 9.
uint32_t AudioDevice_SpeakerSlot(uint32_t bit) {
  switch (bit) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    case 5: return 5;
    case 6:
    case 9: return 6;
    case 7:
    case 10: return 7;
    case 8: return 8;
    default: return 9;
  }
}

NativeReverbParams AudioDevice_ReverbFromI3DL2(const float p[13]) {
  NativeReverbParams n;
  // Fields not assigned below stay zero.
  std::memset(&n, 0, sizeof n);
  n.rearDelay = 5;
  n.positionLeft = n.positionRight = 6;
  n.positionMatrixLeft = n.positionMatrixRight = 27;
  n.roomSize = 100.0f;
  n.lowEqCutoff = 4;
  n.highEqCutoff = 6;
  // I3DL2 levels are in hundredths of a decibel, so -10000 becomes -100 dB.
  n.roomFilterMain = p[1] / 100.0f;
  n.roomFilterHf = p[2] / 100.0f;
  const float ratio = p[5];
  if (ratio >= 1.0f) {
    // High frequencies outlast the low ones here, so the low band is cut and the decay time is
    // stretched to the high band's. A ratio of 2 gives -1.2, truncated to -1, so the low gain is 7
    // and the decay time doubles. Index -8 gives gain 0, the floor.
    int32_t index = std::max(int32_t(-4.0 * std::log10(double(ratio))), -8);
    n.lowEqGain = uint8_t(index < 0 ? index + 8 : 8);
    n.highEqGain = 8;
    n.decayTime = p[4] * ratio;
  } else {
    // The mirrored case cuts the high band and leaves the decay time alone: a ratio of 0.5 gives a
    // high gain of 7. A ratio of 0 or less skips the logarithm and takes the lowest gain, 0.
    int32_t index = ratio > 0.0f ? std::max(int32_t(4.0 * std::log10(double(ratio))), -8) : -8;
    n.lowEqGain = 8;
    n.highEqGain = uint8_t(index < 0 ? index + 8 : 8);
    n.decayTime = p[4];
  }
  // Seconds to milliseconds, held within 1 to 299: 0.02 s becomes 20.
  float reflections = p[7] * 1000.0f;
  if (reflections >= 300.0f) reflections = 299.0f;
  if (reflections <= 1.0f) reflections = 1.0f;
  n.reflectionsDelay = uint32_t(reflections);
  float reverb = p[9] * 1000.0f;
  // Also milliseconds, held within 0 to 84, so the value fits the byte it is stored in.
  if (reverb >= 85.0f) reverb = 84.0f;
  n.reverbDelay = uint8_t(std::max(reverb, 0.0f));
  n.reflectionsGain = p[6] / 100.0f;
  n.reverbGain = p[8] / 100.0f;
  // Maps 0 to 100 percent onto 0 to 15, rounding down: 50 percent gives 7.
  n.earlyDiffusion = n.lateDiffusion = uint8_t(15.0f * p[10] / 100.0f);
  n.density = p[11];
  n.roomFilterFreq = p[12];
  n.wetDryMix = p[0];
  return n;
}

int32_t AudioDevice_CreateEngine() {
  PlatAudioEngine* engine = nullptr;
  const int32_t hr = PlatAudio_CreateEngine(&engine);
  if (hr != kPlatAudioOk) {
    // An engine handed back along with an error is released here, so the state only receives one
    // from a successful call.
    if (engine) engine->Release();
    return hr;
  }
  g_device.engine = engine;
  return engine ? kPlatAudioOk : kPlatAudioFail;
}

bool AudioDevice_Init() {
  // A second Init on a running device returns false and leaves the device untouched.
  if (g_mix.soundDisabled || g_device.engine) return false;
  // Cleared before the callback is registered, so an error reported during the build is not wiped
  // out.
  g_device.lost.store(false);
  g_device.reverbEnabled = !(g_device.reverbProblemCpu ? g_device.reverbProblemCpu() : Cpu_IsListedAmdModel());
  if (AudioDevice_CreateEngine() != kPlatAudioOk || !g_device.engine) return false;
  g_device.engine->RegisterForCallbacks(&g_engineCallback);
  PlatAudioEngine* e = g_device.engine;

  PlatAudioDeviceDetails details;
  e->GetDeviceDetails(0, &details);
  // A device that reports all eight low mask bits is opened with 6 channels instead of its own
  // count.
  const uint32_t channels = details.channelMask == 0xFF ? 6 : details.channels;
  if (e->CreateMasteringVoice(&g_device.master, channels, 48000) != kPlatAudioOk || !g_device.master) {
    // The second attempt drops the fixed 48000 Hz rate. Its result is judged by the pointer alone,
    // so the pointer must be null beforehand.
    g_device.master = nullptr;
    e->CreateMasteringVoice(&g_device.master, channels, 0);
  }
  if (!g_device.master) {
    Console_PrintfNarrow("Audio: no mastering voice; sound is off");
    ReleaseGraph();
    return false;
  }
  PlatAudioVoiceDetails master;
  g_device.master->GetDetails(&master);
  // The sidechain has a fixed size: its 1920 bytes hold 480 floats, 10 ms of one channel at 48000
  // Hz. A higher rate would need more samples for the same span.
  if (master.inputRate > 48000) {
    Console_PrintfNarrow("Audio: the output runs at %u Hz, above 48000; sound is off", master.inputRate);
    ReleaseGraph();
    return false;
  }
  g_device.busRate = master.inputRate;
  // Keeps bits 0 to 5 and 8 to 10. A mask of 0xFF becomes 0x3F, in line with the six channels
  // requested above, and no two remaining bits share a speaker slot.
  g_device.speakerMask = details.channelMask & 0x73F;
  // The cap of 6 also bounds the matrices below, whose arrays are sized for six bus channels.
  g_device.busChannels = std::min<uint32_t>(master.inputChannels, 6);

  PlatAudioSend toMaster{0, g_device.master};
  if (!CreateBus(kFinalBus, 11, &toMaster, 1)) {
    ReleaseGraph();
    return false;
  }
  if (master.inputChannels == 8 && g_device.busChannels == 6) {
    // Indexed as output * 6 + input. The first six outputs pass straight through. Output 6 is
    // filled from inputs 0 and 4, and output 7 from inputs 1 and 5, at 0.4 and 0.25.
    float m[48] = {};
    for (uint32_t i = 0; i < 6; ++i) m[i * 6 + i] = 1.0f;
    m[6 * 6 + 0] = 0.4f;
    m[6 * 6 + 4] = 0.25f;
    m[7 * 6 + 1] = 0.4f;
    m[7 * 6 + 5] = 0.25f;
    g_device.bus[kFinalBus]->SetOutputMatrix(g_device.master, 6, 8, m);
  }
  // Every bus after FinalBus must exist: the graph's sends assume it. A
  // failure releases everything and leaves the device absent.
  PlatAudioSend toFinal{0, g_device.bus[kFinalBus]};
  bool ok = CreateBus(kMasterEffectBus, 10, &toFinal, 1);
  PlatAudioSend toEffect{0, g_device.bus[kMasterEffectBus]};
  // Stage 8 runs before MainBus at stage 9, so the meter has written the sidechain by the time the
  // compressor reads it in the same pass. The && chain stops building at the first failure.
  ok = ok && CreateBus(kDuckSourceBus, 8, &toEffect, 1);
  if (ok) {
    g_device.sidechain = static_cast<float*>(AlignedAlloc(kSidechainBytes, 16));
    ok = g_device.sidechain != nullptr;
  }
  if (ok) {
    // The compressor reads silence until the meter has written its first block.
    std::memset(g_device.sidechain, 0, kSidechainBytes);
    LevelMeterParams meter;
    meter.bufferBytes = kSidechainBytes;
    meter.destination = g_device.sidechain;
    meter.mode = 2;
    ok = InstallOn(g_device.bus[kDuckSourceBus], new LevelMeterEffect, &meter, sizeof meter);
  }
  ok = ok && CreateBus(kMainBus, 9, &toEffect, 1);
  if (ok) {
    // Must follow the sidechain allocation, because the blended record carries its address.
    const DuckingParams duck = BlendedDucking();
    ok = InstallOn(g_device.bus[kMainBus], AudioDevice_CreateEffect(4), &duck, sizeof duck);
  }
  if (ok) {
    const LimiterParams limit = BlendedLimiter();
    ok = InstallOn(g_device.bus[kMasterEffectBus], AudioDevice_CreateEffect(7), &limit, sizeof limit);
  }
  if (ok) {
    g_device.speakerSet = 0;
    g_device.speakerCount = 0;
    for (uint32_t bit = 0; bit < 32; ++bit) {
      if (!(g_device.speakerMask & (1u << bit))) continue;
      // A stereo mask of 0x3 gives the set 0x3 and a count of 2.
      g_device.speakerSet |= 1u << AudioDevice_SpeakerSlot(bit);
      ++g_device.speakerCount;
    }
    PlatAudioSend toMain{0, g_device.bus[kMainBus]};
    ok = CreateBus(kEnvironmentBus0, 7, &toMain, 1) && CreateBus(kEnvironmentBus1, 7, &toMain, 1);
    if (ok) {
      // Both start silent. Update sets their volumes from the environment fade on each frame.
      g_device.bus[kEnvironmentBus0]->SetVolume(0.0f);
      g_device.bus[kEnvironmentBus1]->SetVolume(0.0f);
      // The input bus feeds both environments equally, so switching between them is purely a
      // matter of their two volumes.
      PlatAudioSend both[2] = {{0, g_device.bus[kEnvironmentBus0]}, {0, g_device.bus[kEnvironmentBus1]}};
      ok = CreateBus(kEnvironmentInputBus, 6, both, 2);
    }
  }
  if (!ok) {
    Console_PrintfNarrow("Audio: the bus graph could not be built; sound is off");
    ReleaseGraph();
    return false;
  }
  float i3dl2[13];
  for (uint32_t i = 0; i < 13; ++i) i3dl2[i] = I3dl2Default(i);
  g_device.reverbParams = AudioDevice_ReverbFromI3DL2(i3dl2);
  for (uint32_t i = 0; i < 2; ++i) {
    XapoBase* reverb = nullptr;
    // Reverbs are optional, unlike the buses above. A failure leaves that slot null and Init still
    // succeeds, which is why users of the reverb buses test for null.
    if (PlatAudio_CreateReverb(&reverb) != kPlatAudioOk || !reverb) continue;
    PlatAudioEffectDesc desc{reverb, true, 1};
    PlatAudioVoice* v = nullptr;
    if (e->CreateSubmixVoice(&v, 1, g_device.busRate, 0, 0, nullptr, 0, &desc, 1) != kPlatAudioOk || !v) {
      reverb->Release();
      continue;
    }
    // The creation reference is kept here, not released as in InstallOn. ReleaseGraph drops it.
    g_device.reverb[i] = reverb;
    g_device.bus[kReverbBus0 + i] = v;
    v->SetEffectParameters(0, &g_device.reverbParams, sizeof g_device.reverbParams);
  }
  if (PlatAudioVoice* r0 = g_device.bus[kReverbBus0]) {
    // Reverb 0 goes through the environment buses and follows their crossfade, while reverb 1
    // joins at MainBus and bypasses it.
    PlatAudioSend s{0, g_device.bus[kEnvironmentInputBus]};
    r0->SetOutputVoices(&s, 1);
  }
  if (PlatAudioVoice* r1 = g_device.bus[kReverbBus1]) {
    PlatAudioSend s{0, g_device.bus[kMainBus]};
    r1->SetOutputVoices(&s, 1);
  }
  if (g_device.bus[kReverbBus0] && g_device.bus[kReverbBus1]) {
    float m[6] = {};
    for (uint32_t i = 0; i < g_device.busChannels && i < 9; ++i) {
      const uint32_t slot = AudioDevice_SpeakerSlot(i);
      // The mono reverb goes at full level to slots 0, 1, 4 and 5 where the output has them. Slots
      // 2 and 3 get nothing.
      const bool side = slot == 0 || slot == 1 || slot == 4 || slot == 5;
      m[i] = ((g_device.speakerSet >> slot) & 1) && side ? 1.0f : 0.0f;
    }
    g_device.bus[kReverbBus0]->SetOutputMatrix(g_device.bus[kEnvironmentInputBus], 1, g_device.busChannels, m);
    g_device.bus[kReverbBus1]->SetOutputMatrix(g_device.bus[kMainBus], 1, g_device.busChannels, m);
  }
  // Started last, once all routing and parameters are in place.
  e->StartEngine();
  return true;
}

void AudioDevice_Update() {
  if (!g_device.engine || g_device.lost.load()) return;
  // Runs before the voice loop, so the loop sees the stream state of this frame.
  StreamVoices_Update();
  g_voices.ForEach([](int32_t handle, DeviceVoice* v) {
    if (v->state == kDeviceVoiceReady) v->Update(false);
    // Finishes what StopVoice put off. A voice that is not fading goes as soon as it stops being
    // pending, and a fading one only when its fade is done.
    if (v->HasPendingRelease() && !v->IsPending() && !v->IsFadingOut()) {
      AudioDevice_ReleaseVoice(handle);
      v->pendingRelease = -1;
    } else if (v->HasPendingRelease() && v->IsFadingOut() && v->IsFadeDone()) {
      AudioDevice_ReleaseVoice(handle);
      v->pendingRelease = -1;
    }
  });
  float preset[13];
  // The reverb effect runs fully wet. The audible amount is set by the bus volume, from reverbWet.
  preset[0] = 100.0f;
  std::memcpy(preset + 1, g_mix.reverbPreset, sizeof g_mix.reverbPreset);
  const NativeReverbParams reverb = AudioDevice_ReverbFromI3DL2(preset);
  for (uint32_t i = 0; i < 2; ++i) {
    PlatAudioVoice* bus = g_device.bus[kReverbBus0 + i];
    if (!bus) continue;
    bus->SetEffectParameters(0, &reverb, sizeof reverb);
    bus->SetVolume(g_mix.reverbWet);
  }
  g_device.reverbParams = reverb;
  // The share of the fade still to run, falling from 1 to 0. With 0.5 s left of 2 s the old
  // environment plays at 0.25 and the active one at 0.75. With no fade set, the active one has
  // full volume.
  const float t = g_device.environmentFadeDuration > 0.0f
                      ? g_device.environmentFadeRemaining / g_device.environmentFadeDuration
                      : 0.0f;
  const uint32_t active = g_device.activeEnvironment & 1;
  if (PlatAudioVoice* inactive = g_device.bus[kEnvironmentBus0 + (active ^ 1)]) inactive->SetVolume(t);
  if (PlatAudioVoice* on = g_device.bus[kEnvironmentBus0 + active]) on->SetVolume(1.0f - t);
  // Reduced after use, so a new fade's first frame still plays the old environment at full volume.
  g_device.environmentFadeRemaining = std::max(g_device.environmentFadeRemaining - g_mix.realFrameSeconds, 0.0f);
  const LimiterParams limit = BlendedLimiter();
  // Needs no null test: Init fails as a whole without this bus or MainBus, so both exist while
  // there is an engine.
  g_device.bus[kMasterEffectBus]->SetEffectParameters(0, &limit, sizeof limit);
  const DuckingParams duck = BlendedDucking();
  g_device.bus[kMainBus]->SetEffectParameters(0, &duck, sizeof duck);
}

void AudioDevice_StopAll() {
  // Voices being prepared wait on their streams; resident voices are ready.
  // A streamed voice's slot lets go of the source voice before it is freed,
  // so the stream step never reads a destroyed voice.
  g_voices.ForEach([](int32_t, DeviceVoice* v) {
    if (v->sourceVoice) v->Stop();
    StreamSlot_Stop(v->streamSlot);
    v->streamSlot = -1;
  });
  g_voices.FreeAll();
}

void AudioDevice_Shutdown() {
  g_voices.ForEach([](int32_t, DeviceVoice* v) {
    StreamSlot_Stop(v->streamSlot);
    v->streamSlot = -1;
  });
  // Voices go first, then the waves they play from, then the buses and the engine beneath them.
  g_voices.FreeAll();
  WaveData_ClearTable();
  ReleaseGraph();
  g_device.lost.store(false);
  g_device.busChannels = g_device.busRate = 0;
  g_device.speakerMask = g_device.speakerSet = g_device.speakerCount = 0;
  g_device.activeEnvironment = 0;
  g_device.environmentFadeDuration = g_device.environmentFadeRemaining = 0.0f;
}

int32_t AudioDevice_AllocVoice() { return g_voices.Alloc(); }
// Gives back only the pool slot. AudioDevice_ReleaseVoice is the call that first detaches the
// stream and destroys the device voices.
void AudioDevice_FreeVoice(int32_t handle) { g_voices.Free(handle); }
DeviceVoice* AudioDevice_GetVoice(int32_t handle) { return g_voices.Get(handle); }

PlatAudioVoice* AudioDevice_CreateSourceVoice(const PlatWaveFormat& format, bool useFilter, bool music,
                                              PlatAudioVoiceCallback* callback) {
  if (!g_device.engine || g_device.lost.load()) return nullptr;
  const uint32_t flags = (useFilter ? kPlatAudioUseFilter : 0) | (music ? kPlatAudioMusic : 0);
  PlatAudioVoice* v = nullptr;
  if (g_device.engine->CreateSourceVoice(&v, format, flags, 2.0f, callback) != kPlatAudioOk) return nullptr;
  return v;
}

// Plays only waves that are ready and have sample data; anything else returns -1. The voice comes
// back queued but not started, and the third argument is ignored.
int32_t AudioDevice_CreateVoice(uint32_t waveHash, bool useFilter, uint32_t, uint32_t effectChainId) {
  if (!g_device.engine || g_device.lost.load()) return -1;
  WaveData* w = WaveData_Find(waveHash);
  if (!w || !w->IsReady() || w->format.channels == 0 || w->format.rate == 0 || !w->buffer.data) return -1;
  const int32_t handle = AudioDevice_AllocVoice();
  DeviceVoice* voice = AudioDevice_GetVoice(handle);
  // Also covers a full pool, as the handle from the allocation is not checked on its own.
  if (!voice) return -1;
  PlatAudioVoice* source = AudioDevice_CreateSourceVoice(w->format, useFilter, false, nullptr);
  if (!source) {
    AudioDevice_FreeVoice(handle);
    return -1;
  }
  // These two WMA tags need the extra WMA buffer next to the sample data; other formats pass null.
  const bool wma = w->format.tag == 0x161 || w->format.tag == 0x162;
  if (source->SubmitSourceBuffer(w->buffer, wma ? &w->wmaBuffer : nullptr) != kPlatAudioOk) {
    Console_PrintfNarrow("Audio: the wave 0x%08X could not be queued", waveHash);
  }
  voice->sourceVoice = source;
  AudioDevice_ApplyEffectChain(effectChainId, source, w->format.channels);
  return handle;
}

int32_t AudioDevice_CreateBusVoice() {
  if (!g_device.engine || g_device.lost.load()) return -1;
  const int32_t handle = AudioDevice_AllocVoice();
  DeviceVoice* voice = AudioDevice_GetVoice(handle);
  if (!voice) return -1;
  PlatAudioVoice* v = nullptr;
  // A mono bus voice at stage 0 with a filter, so it can feed any bus of a higher stage.
  if (g_device.engine->CreateSubmixVoice(&v, 1, g_device.busRate, kPlatAudioUseFilter, 0) != kPlatAudioOk || !v) {
    AudioDevice_FreeVoice(handle);
    return -1;
  }
  voice->submixVoice = v;
  AudioDevice_ApplyEffectChain(0, v, 1);
  return handle;
}

void AudioDevice_StopVoice(int32_t handle) {
  if (handle == -1 || g_device.lost.load()) return;
  DeviceVoice* v = AudioDevice_GetVoice(handle);
  if (!v) return;
  // A voice that is not ready yet cannot be released now. It remembers its handle, and Update
  // releases it later.
  if (v->state != kDeviceVoiceReady) {
    v->SetPendingRelease(handle);
    return;
  }
  // Playing music with its effect 0 switched on fades out first, and Update releases it once the
  // fade is done. Other ready voices are released at once.
  if (v->music && v->IsPlaying() && (v->flags & kDeviceVoiceEffect0On)) {
    v->FadeOutAndRelease(handle);
    return;
  }
  AudioDevice_ReleaseVoice(handle);
}

void AudioDevice_ReleaseVoice(int32_t handle) {
  // On a lost device nothing is destroyed and the handle stays allocated until StopAll or Shutdown
  // empties the pool.
  if (g_device.lost.load()) return;
  DeviceVoice* v = AudioDevice_GetVoice(handle);
  if (!v) return;
  // Streamed voices detach their slot here, under the slot's lock.
  StreamSlot_Stop(v->streamSlot);
  v->streamSlot = -1;
  if (g_device.engine) {
    if (v->sourceVoice) g_device.engine->DestroyVoice(v->sourceVoice);
    if (v->submixVoice) g_device.engine->DestroyVoice(v->submixVoice);
  }
  // Cleared before the slot returns to the pool, so no stale pointer to a destroyed voice is left
  // in it.
  v->sourceVoice = v->submixVoice = nullptr;
  AudioDevice_FreeVoice(handle);
}

// The caller owns the returned reference and must release it after installing the effect. Null is
// a normal result that callers have to handle.
XapoBase* AudioDevice_CreateEffect(int32_t type) {
  switch (type) {
    case 4: return new (std::nothrow) DuckingCompressorEffect;
    case 7: return new (std::nothrow) LimiterEffect;
    default: return ChainEffect_Create(type, g_device.busRate);
  }
}

void AudioDevice_ApplyEffectChain(uint32_t effectChainId, PlatAudioVoice* voice, uint32_t outputChannels) {
  if (!voice) return;
  // Chain 0, and an id without a chain or blocks, clears the chain.
  EffectChain* chain = effectChainId ? EffectChain_Find(effectChainId) : nullptr;
  if (!chain || chain->count == 0 || !chain->blocks) {
    voice->SetEffectChain(nullptr, 0);
    return;
  }
  constexpr uint32_t kMaxEffects = 16;
  // Blocks after the sixteenth are ignored.
  const uint32_t n = chain->count < kMaxEffects ? chain->count : kMaxEffects;
  PlatAudioEffectDesc desc[kMaxEffects];
  for (uint32_t i = 0; i < n; ++i) {
    XapoBase* effect = AudioDevice_CreateEffect(int32_t(chain->blocks[i]->TypeId()));
    if (!effect) {
      // All or nothing: if one effect cannot be made, those already made are released and the
      // voice plays without a chain.
      for (uint32_t j = 0; j < i; ++j) desc[j].effect->Release();
      voice->SetEffectChain(nullptr, 0);
      return;
    }
    desc[i] = PlatAudioEffectDesc{effect, true, outputChannels};
  }
  const bool ok = voice->SetEffectChain(desc, n) == kPlatAudioOk;
  for (uint32_t i = 0; i < n; ++i) desc[i].effect->Release();
  if (!ok) return;
  for (uint32_t i = 0; i < n; ++i) {
    EffectParams* block = chain->blocks[i];
    if (block->TypeId() == 4) {
      // The compressor's key buffer is the device's sidechain.
      DuckingParams p;
      // Works on a copy, because the chain's record is shared by all voices using that chain and
      // must not take on the device's pointer.
      std::memcpy(&p, block->Data(), sizeof p);
      p.keyBuffer = g_device.sidechain;
      voice->SetEffectParameters(i, &p, sizeof p);
    } else {
      voice->SetEffectParameters(i, block->Data(), block->Size());
    }
    voice->EnableEffect(i);
  }
}

// Replaces the voice's whole effect chain, leaving the fade at index 0.
void AudioDevice_AddFadeEffect(PlatAudioVoice* voice, uint32_t channels) {
  if (!voice) return;
  FadeEffect* fade = new (std::nothrow) FadeEffect(g_device.busRate);
  if (!fade) return;
  PlatAudioEffectDesc desc{fade, true, channels};
  const bool ok = voice->SetEffectChain(&desc, 1) == kPlatAudioOk;
  fade->Release();
  if (!ok) return;
  FadeParams p;
  p.seconds = 0.08f;
  p.direction = 1;
  p.done = nullptr;
  voice->SetEffectParameters(0, &p, sizeof p);
  // The descriptor installs the fade enabled, so it is switched off here. The voice plays
  // unaffected until a fade is wanted.
  voice->DisableEffect(0);
}
