#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "audio/tests/audio_test_support.h"

namespace {
bool AmdListed() { return true; }

std::vector<float> MatrixTo(PlatAudioVoice* v, AudioBus b) { return v->OutputMatrix(AudioDevice_State()->bus[b]); }
}  // namespace

using AudioDeviceStartTest = DeviceFixture;

// What the start-up makes of each device: the mastering voice's channels
// and rate, the bus channels, the 6-to-8 matrix, the reverb buses; failures
// leave the device absent.
TEST_F(AudioDeviceStartTest, DevicesTable) {
  struct Case {
    const char* name;
    PlatAudioDeviceDetails device;
    uint32_t failAt;    // mastering fails at this rate
    uint32_t failReverbs;
    bool amd;
    bool ok;
    uint32_t masterChannels, busChannels, rate;
    bool finalMatrix;
    bool reverb0, reverb1;
  } cases[] = {
      {"stereo", {2, 0x3, 48000}, 0, 0, false, true, 2, 2, 48000, false, true, true},
      {"mask 0xFF", {8, 0xFF, 48000}, 0, 0, false, true, 6, 6, 48000, false, true, true},
      {"7.1", {8, 0x63F, 48000}, 0, 0, false, true, 8, 6, 48000, true, true, true},
      {"48 kHz failing", {2, 0x3, 44100}, 48000, 0, false, true, 2, 2, 44100, false, true, true},
      {"96 kHz", {2, 0x3, 96000}, 48000, 0, false, false, 0, 0, 0, false, false, false},
      {"one reverb failing", {2, 0x3, 48000}, 0, 1, false, true, 2, 2, 48000, false, false, true},
      {"AMD list", {2, 0x3, 48000}, 0, 0, true, true, 2, 2, 48000, false, true, true},
  };
  for (const Case& c : cases) {
    PlatAudio_SetDeviceDetails(c.device);
    PlatAudio_FailMasteringAtRate(c.failAt);
    PlatAudio_FailReverbCreations(c.failReverbs);
    AudioDevice_State()->reverbProblemCpu = c.amd ? &AmdListed : &NoProblem;
    ASSERT_EQ(AudioDevice_Init(), c.ok) << c.name;
    AudioDeviceState* d = AudioDevice_State();
    if (!c.ok) {
      EXPECT_EQ(d->engine, nullptr) << c.name;
      EXPECT_EQ(d->master, nullptr) << c.name;
      EXPECT_EQ(AudioDevice_CreateBusVoice(), -1) << c.name;
      continue;
    }
    PlatAudioVoiceDetails m;
    d->master->GetDetails(&m);
    EXPECT_EQ(m.inputChannels, c.masterChannels) << c.name;
    EXPECT_EQ(m.inputRate, c.rate) << c.name;
    EXPECT_EQ(d->busChannels, c.busChannels) << c.name;
    EXPECT_EQ(d->busRate, c.rate) << c.name;
    EXPECT_EQ(d->speakerMask, c.device.channelMask & 0x73F) << c.name;
    EXPECT_EQ(d->reverbEnabled, !c.amd) << c.name;
    const std::vector<float> fm = Bus(kFinalBus)->OutputMatrix(d->master);
    EXPECT_EQ(fm.empty(), !c.finalMatrix) << c.name;
    if (c.finalMatrix) {
      ASSERT_EQ(fm.size(), 48u);
      EXPECT_FLOAT_EQ(fm[6 * 6 + 0], 0.4f);
      EXPECT_FLOAT_EQ(fm[6 * 6 + 4], 0.25f);
      EXPECT_FLOAT_EQ(fm[7 * 6 + 1], 0.4f);
      EXPECT_FLOAT_EQ(fm[7 * 6 + 5], 0.25f);
      EXPECT_FLOAT_EQ(fm[2 * 6 + 2], 1.0f);
    }
    EXPECT_EQ(Bus(kReverbBus0) != nullptr, c.reverb0) << c.name;
    EXPECT_EQ(Bus(kReverbBus1) != nullptr, c.reverb1) << c.name;
    if (Bus(kReverbBus1)) {
      // The 1 x C matrices only when both reverb buses exist.
      const std::vector<float> rm = Bus(kReverbBus1)->OutputMatrix(Bus(kMainBus));
      EXPECT_EQ(rm.empty(), !(c.reverb0 && c.reverb1)) << c.name;
      if (!rm.empty() && c.busChannels == 6) {
        EXPECT_EQ(rm, (std::vector<float>{1, 1, 0, 0, 1, 1})) << c.name;
      }
    }
    AudioDevice_Shutdown();
  }
}

// Every voice of the graph: its stage, channels and where it sends; the
// effects on the three dynamics buses with their records.
TEST_F(AudioDeviceStartTest, GraphVoicesStagesAndSends) {
  PlatAudio_SetDeviceDetails({6, 0x3F, 48000});
  ASSERT_TRUE(AudioDevice_Init());
  AudioDeviceState* d = AudioDevice_State();
  struct Row {
    AudioBus bus;
    uint32_t stage, channels;
    std::vector<PlatAudioVoice*> sends;
    float volume;
  } rows[] = {
      {kFinalBus, 11, 6, {d->master}, 1.0f},
      {kMasterEffectBus, 10, 6, {Bus(kFinalBus)}, 1.0f},
      {kMainBus, 9, 6, {Bus(kMasterEffectBus)}, 1.0f},
      {kDuckSourceBus, 8, 6, {Bus(kMasterEffectBus)}, 1.0f},
      {kEnvironmentBus0, 7, 6, {Bus(kMainBus)}, 0.0f},
      {kEnvironmentBus1, 7, 6, {Bus(kMainBus)}, 0.0f},
      {kEnvironmentInputBus, 6, 6, {Bus(kEnvironmentBus0), Bus(kEnvironmentBus1)}, 1.0f},
      {kReverbBus0, 0, 1, {Bus(kEnvironmentInputBus)}, 1.0f},
      {kReverbBus1, 0, 1, {Bus(kMainBus)}, 1.0f},
  };
  for (const Row& r : rows) {
    PlatAudioVoice* v = Bus(r.bus);
    ASSERT_NE(v, nullptr) << r.bus;
    PlatAudioVoiceDetails det;
    v->GetDetails(&det);
    EXPECT_EQ(v->Stage(), r.stage) << r.bus;
    EXPECT_EQ(det.inputChannels, r.channels) << r.bus;
    EXPECT_EQ(v->Sends(), r.sends) << r.bus;
    EXPECT_EQ(v->Volume(), r.volume) << r.bus;
  }
  DuckingParams duck;
  ASSERT_EQ(Bus(kMainBus)->EffectCount(), 1u);
  ASSERT_TRUE(Bus(kMainBus)->Effect(0)->GetParameters(&duck, sizeof duck));
  EXPECT_EQ(duck.keyBuffer, d->sidechain);
  EXPECT_TRUE(Bus(kMainBus)->EffectEnabled(0));
  LevelMeterParams meter;
  ASSERT_TRUE(Bus(kDuckSourceBus)->Effect(0)->GetParameters(&meter, sizeof meter));
  EXPECT_EQ(meter.bufferBytes, 1920u);
  EXPECT_EQ(meter.destination, d->sidechain);
  EXPECT_EQ(meter.mode, 2u);
  EXPECT_EQ(Bus(kMasterEffectBus)->Effect(0)->ParameterBytes(), 16u);
  NativeReverbParams reverb;
  ASSERT_TRUE(Bus(kReverbBus0)->Effect(0)->GetParameters(&reverb, sizeof reverb));
  EXPECT_EQ(reverb.reflectionsDelay, 20u);
  EXPECT_EQ(reverb.reverbDelay, 40u);
  EXPECT_EQ(reverb.earlyDiffusion, 15u);
  EXPECT_FLOAT_EQ(reverb.roomFilterMain, -100.0f);
  EXPECT_EQ(reverb.highEqGain, 7u);  // decay HF ratio 0.5: index (int)(4 log10 0.5) = -1
}

// A bus after FinalBus that cannot be made fails the start-up with
// everything released; a later start succeeds.
TEST_F(AudioDeviceStartTest, ABusFailingReleasesEverything) {
  for (uint32_t ordinal : {2u, 3u, 4u, 5u, 7u}) {
    PlatAudio_FailSubmixCreation(ordinal);
    EXPECT_FALSE(AudioDevice_Init()) << ordinal;
    EXPECT_EQ(AudioDevice_State()->engine, nullptr) << ordinal;
    for (PlatAudioVoice* b : AudioDevice_State()->bus) EXPECT_EQ(b, nullptr) << ordinal;
    EXPECT_EQ(AudioDevice_State()->sidechain, nullptr);
  }
  PlatAudio_FailSubmixCreation(0);
  EXPECT_TRUE(AudioDevice_Init());
}

using DeviceVoiceTest = DeviceFixture;

// What one frame update leaves on the source voice of 1, 2, 6 and 8-channel
// waves on a 5.1 device: matrices towards the buses, the reverb sends, the
// filter of positional voices; duck-source voices go to DuckSourceBus only.
TEST_F(DeviceVoiceTest, ReadBackTable) {
  PlatAudio_SetDeviceDetails({6, 0x3F, 48000});
  ASSERT_TRUE(AudioDevice_Init());
  const float g[6] = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f};
  struct Case {
    uint16_t channels;
    bool positional, duck;
  } cases[] = {{1, true, false}, {2, false, false}, {6, true, false}, {8, false, false}, {2, false, true}};
  for (const Case& c : cases) {
    const std::string name = "w" + std::to_string(c.channels) + (c.duck ? "d" : "");
    const uint32_t wave = AddWave(name.c_str(), WavWriter_PcmFile(c.channels, 48000, 480, 0.5f));
    const int32_t h = AudioDevice_CreateVoice(wave, true, 0, 0);
    DeviceVoice* v = AudioDevice_GetVoice(h);
    ASSERT_NE(v, nullptr) << name;
    std::copy(g, g + 6, v->speakerGains);
    v->environmentSend = 0.25f;
    v->reverbSend = 0.5f;
    v->zoneGain = 0.8f;
    v->positional = c.positional;
    v->distanceAttenuation = 0.5f;
    v->behind = 0.5f;
    v->duckSource = c.duck;
    v->volume = 0.7f;
    v->Start();
    PlatAudioVoice* s = v->sourceVoice;
    EXPECT_TRUE(s->Started()) << name;
    EXPECT_FLOAT_EQ(s->Volume(), 0.7f);
    std::vector<float> m(size_t(c.channels) * 6, 0.0f);
    if (c.channels == 1) std::copy(g, g + 6, m.begin());
    if (c.channels == 2) m[0] = g[0], m[3] = g[1], m[8] = g[4], m[11] = g[5];
    if (c.channels == 6)
      for (int i = 0; i < 6; ++i) m[size_t(i) * 7] = g[i];
    auto scaled = [&](float f) {
      std::vector<float> out = m;
      for (float& x : out) x *= f;
      return out;
    };
    if (c.duck) {
      EXPECT_EQ(s->Sends(), (std::vector<PlatAudioVoice*>{Bus(kDuckSourceBus), Bus(kReverbBus0), Bus(kReverbBus1)}));
      EXPECT_EQ(MatrixTo(s, kDuckSourceBus), m) << name;
    } else {
      EXPECT_EQ(MatrixTo(s, kMainBus), scaled(0.75f)) << name;
      EXPECT_EQ(MatrixTo(s, kEnvironmentInputBus), scaled(0.25f)) << name;
    }
    if (c.channels == 2) {
      // Nothing of a stereo source reaches the centre or the low frequencies.
      const std::vector<float> main = MatrixTo(s, c.duck ? kDuckSourceBus : kMainBus);
      for (int i = 4; i < 8; ++i) EXPECT_EQ(main[i], 0.0f);
    }
    const float level = (c.positional ? 0.5f : 1.0f) * 0.5f * 0.8f;
    EXPECT_EQ(MatrixTo(s, kReverbBus0), std::vector<float>(c.channels, level * 0.25f)) << name;
    EXPECT_EQ(MatrixTo(s, kReverbBus1), std::vector<float>(c.channels, level * 0.75f)) << name;
    const PlatAudioFilter f = s->Filter();
    EXPECT_FLOAT_EQ(f.frequency, c.positional ? 0.5f * 0.95f + 0.05f : 1.0f) << name;
    EXPECT_FLOAT_EQ(f.oneOverQ, c.positional ? 1.0f + 0.5f * 0.414213f : 1.0f) << name;
    AudioDevice_StopVoice(h);
    EXPECT_EQ(AudioDevice_GetVoice(h), nullptr);
  }
}

// A time scale of 0 pitch-pauses the voice (the device voice stops, the
// playing flag stays); a time scale back resumes it at its ratio, capped by
// the creation maximum of 2.
TEST_F(DeviceVoiceTest, TimeScaleZeroPausesAndResumes) {
  ASSERT_TRUE(AudioDevice_Init());
  const int32_t h = AudioDevice_CreateVoice(AddWave("loop.wav", WavWriter_PcmFile(1, 48000, 4800, 0.5f), kWaveAssetLooping),
                                            false, 0, 0);
  DeviceVoice* v = AudioDevice_GetVoice(h);
  ASSERT_NE(v, nullptr);
  v->Start();
  AudioDevice_Mix()->timeScale = 0.0f;
  AudioDevice_Update();
  EXPECT_TRUE(v->IsPitchPaused());
  EXPECT_TRUE(v->IsPlaying());
  EXPECT_FALSE(v->sourceVoice->Started());
  AudioDevice_Mix()->timeScale = 1.0f;
  v->frequencyRatio = 3.0f;
  AudioDevice_Update();
  EXPECT_FALSE(v->IsPitchPaused());
  EXPECT_TRUE(v->sourceVoice->Started());
  EXPECT_FLOAT_EQ(v->sourceVoice->FrequencyRatio(), 2.0f);
  v->followsTimeScale = false;
  AudioDevice_Mix()->timeScale = 0.0f;
  v->frequencyRatio = 0.5f;
  AudioDevice_Update();
  EXPECT_FALSE(v->IsPitchPaused());
  EXPECT_FLOAT_EQ(v->sourceVoice->FrequencyRatio(), 0.5f);
}

// Handles: a freed handle resolves to null until its index is handed out
// again (as a fresh voice); the 17th voice opens a second chunk at base 16.
TEST_F(DeviceVoiceTest, PoolHandles) {
  ASSERT_TRUE(AudioDevice_Init());
  std::vector<int32_t> handles;
  for (int i = 0; i < 17; ++i) handles.push_back(AudioDevice_CreateBusVoice());
  for (int i = 0; i < 17; ++i) EXPECT_EQ(handles[size_t(i)], i);
  AudioDevice_GetVoice(16)->flags = 0x80;
  AudioDevice_ReleaseVoice(16);
  EXPECT_EQ(AudioDevice_GetVoice(16), nullptr);
  EXPECT_NE(AudioDevice_GetVoice(15), nullptr);
  EXPECT_EQ(AudioDevice_GetVoice(17), nullptr);
  EXPECT_EQ(AudioDevice_GetVoice(-1), nullptr);
  EXPECT_EQ(AudioDevice_CreateBusVoice(), 16);
  EXPECT_EQ(AudioDevice_GetVoice(16)->flags, 0u);
  EXPECT_EQ(AudioDevice_CreateVoice(12345, true, 0, 0), -1);  // no such wave
  AudioDevice_StopVoice(-1);
  AudioDevice_StopVoice(99);
}

// A voice being prepared is released only once it is ready; a playing music
// voice with its fade on fades out over 0.08 s (8 quanta) first.
TEST_F(DeviceVoiceTest, StopWhilePreparingAndMusicFade) {
  ASSERT_TRUE(AudioDevice_Init());
  const int32_t pending = AudioDevice_CreateBusVoice();
  DeviceVoice* p = AudioDevice_GetVoice(pending);
  p->SetState(1);
  p->Start();
  EXPECT_TRUE(p->IsPlaying());
  AudioDevice_StopVoice(pending);
  AudioDevice_Update();
  EXPECT_EQ(AudioDevice_GetVoice(pending), p);
  p->SetState(kDeviceVoiceReady);
  AudioDevice_Update();
  EXPECT_EQ(AudioDevice_GetVoice(pending), nullptr);

  const uint32_t wave = AddWave("music.wav", WavWriter_PcmFile(2, 48000, 4800, 0.5f), kWaveAssetLooping);
  const int32_t h = AudioDevice_CreateVoice(wave, false, 0, 0);
  DeviceVoice* m = AudioDevice_GetVoice(h);
  ASSERT_NE(m, nullptr);
  m->music = true;
  m->speakerGains[0] = m->speakerGains[1] = 1.0f;
  AudioDevice_AddFadeEffect(m->sourceVoice, 2);
  m->EnableEffect0();
  m->Start();
  Render(8);
  AudioDevice_StopVoice(h);
  EXPECT_TRUE(m->IsFadingOut());
  for (int q = 1; q <= 8; ++q) {
    AudioDevice_Update();
    EXPECT_EQ(AudioDevice_GetVoice(h), m) << q;
    Render(1);
  }
  EXPECT_TRUE(m->IsFadeDone());
  AudioDevice_Update();
  EXPECT_EQ(AudioDevice_GetVoice(h), nullptr);
}

// In each quantum the stage-8 meter fills the sidechain before the stage-9
// compressor reads it: a loud duck source lowers MainBus in the first
// quantum already.
TEST_F(DeviceVoiceTest, TheMeterRunsBeforeTheCompressor) {
  AudioDeviceMix* mix = AudioDevice_Mix();
  mix->ducking[0] = mix->ducking[1] = {0, 0.4f, 0.6f, 0.0f, 0.0f, 1.0f, nullptr};
  ASSERT_TRUE(AudioDevice_Init());
  auto play = [](const char* name, int16_t level, bool duck) {
    const uint32_t wave = AddWave(name, WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", WavWriter_PcmFormat(2, 48000, 16)),
                                                                WavWriter_Chunk("data", ConstantPcm(2, 4800, level))}));
    DeviceVoice* v = AudioDevice_GetVoice(AudioDevice_CreateVoice(wave, false, 0, 0));
    v->speakerGains[0] = v->speakerGains[1] = 1.0f;
    v->duckSource = duck;
    v->Start();
  };
  play("duck.wav", 29491, true);  // 0.9
  play("bed.wav", 8192, false);
  Render(1);
  auto* compressor = static_cast<DuckingCompressorEffect*>(Bus(kMainBus)->Effect(0));
  EXPECT_NEAR(compressor->Gain(), 0.705625f, 1e-3f);
  PlatAudioCaptureStats stats;
  PlatAudio_Capture(&stats);
  EXPECT_EQ(stats.frames, 480u);
  EXPECT_GT(stats.peak, 0.5f);  // through the limiter at full scale
  EXPECT_LE(stats.peak, 1.0f);
}

// A critical error loses the device for good: creations answer -1, updates
// and stops do nothing, handles stay, the output is silent.
TEST_F(DeviceVoiceTest, ALostDeviceSilencesEverything) {
  ASSERT_TRUE(AudioDevice_Init());
  const uint32_t wave = AddWave("tone.wav", WavWriter_PcmFile(2, 48000, 48000, 0.5f));
  const int32_t h = AudioDevice_CreateVoice(wave, false, 0, 0);
  DeviceVoice* v = AudioDevice_GetVoice(h);
  v->speakerGains[0] = v->speakerGains[1] = 1.0f;
  v->Start();
  PlatAudio_CriticalErrorAtQuantum(3);
  Render(2);
  PlatAudioCaptureStats before;
  PlatAudio_Capture(&before);
  EXPECT_GT(before.peak, 0.4f);
  EXPECT_FALSE(AudioDevice_Lost());
  PlatAudio_ResetCapture();
  Render(2);
  EXPECT_TRUE(AudioDevice_Lost());
  PlatAudioCaptureStats after;
  PlatAudio_Capture(&after);
  EXPECT_EQ(after.frames, 960u);
  EXPECT_EQ(after.peak, 0.0f);
  EXPECT_EQ(AudioDevice_CreateVoice(wave, false, 0, 0), -1);
  EXPECT_EQ(AudioDevice_CreateBusVoice(), -1);
  AudioDevice_StopVoice(h);
  AudioDevice_Update();
  EXPECT_EQ(AudioDevice_GetVoice(h), v);
}

// A free-running device renders on its own thread while the main thread
// sets the bus processors' records every frame (a race here is a sanitizer
// finding).
TEST_F(DeviceVoiceTest, ParametersChangeWhileTheDeviceRuns) {
  PlatAudio_SetManual(false);
  ASSERT_TRUE(AudioDevice_Init());
  const uint32_t wave = AddWave("run.wav", WavWriter_PcmFile(2, 48000, 4800, 0.5f), kWaveAssetLooping);
  DeviceVoice* v = AudioDevice_GetVoice(AudioDevice_CreateVoice(wave, true, 0, 0));
  v->speakerGains[0] = v->speakerGains[1] = 1.0f;
  v->duckSource = true;
  v->Start();
  const uint64_t start = AudioDevice_State()->engine->QuantaRendered();
  for (int i = 0; i < 200 && AudioDevice_State()->engine->QuantaRendered() < start + 5; ++i) {
    AudioDevice_Mix()->ducking[1].threshold = float(i % 10) / 10.0f;
    AudioDevice_Mix()->duckingDuration = 1.0f;
    AudioDevice_Mix()->duckingElapsed = float(i % 2);
    AudioDevice_Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_GE(AudioDevice_State()->engine->QuantaRendered(), start + 5);
}
