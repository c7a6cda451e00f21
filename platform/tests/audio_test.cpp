#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/sys_com.h"

namespace {
PlatWaveFormat Pcm16(uint16_t channels, uint32_t rate = 48000) {
  PlatWaveFormat f;
  f.tag = 1;
  f.channels = channels;
  f.rate = rate;
  f.bitsPerSample = 16;
  f.blockAlign = uint16_t(channels * 2);
  f.avgBytesPerSecond = rate * f.blockAlign;
  return f;
}

class Recorder : public PlatAudioVoiceCallback {
 public:
  void OnBufferStart(void* c) override { events += "S" + std::to_string(intptr_t(c)); }
  void OnBufferEnd(void* c) override { events += "E" + std::to_string(intptr_t(c)); }
  void OnLoopEnd(void*) override { events += "L"; }
  void OnStreamEnd() override { events += "X"; }
  std::string events;
};

class PlatAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatAudio_ResetTestControls();
    PlatAudio_SetManual(true);
    PlatAudio_ResetCapture();
    ASSERT_EQ(PlatAudio_CreateEngine(&engine), kPlatAudioOk);
    ASSERT_EQ(engine->CreateMasteringVoice(&master, 0, 0), kPlatAudioOk);
  }
  void TearDown() override {
    engine->Release();
    PlatAudio_SetManual(false);
    PlatAudio_KeepWav(false);
    PlatAudio_ResetCapture();
    PlatAudio_ResetTestControls();
  }
  PlatAudioVoice* Submix(uint32_t channels, uint32_t stage) {
    PlatAudioVoice* v = nullptr;
    EXPECT_EQ(engine->CreateSubmixVoice(&v, channels, 48000, 0, stage), kPlatAudioOk);
    return v;
  }
  PlatAudioEngine* engine = nullptr;
  PlatAudioVoice* master = nullptr;
};
}  // namespace

// Sends and matrices: dimensions must be (source output channels) x (the
// destination's input channels), towards a voice actually sent to, at a
// later stage.
TEST_F(PlatAudioTest, MatricesAndSendsAreChecked) {
  PlatAudioVoice* mono = Submix(1, 0);
  PlatAudioVoice* six = Submix(6, 5);
  PlatAudioVoice* other = Submix(2, 7);
  const float m[16] = {};
  PlatAudioSend toSix{0, six};
  ASSERT_EQ(mono->SetOutputVoices(&toSix, 1), kPlatAudioOk);
  EXPECT_EQ(mono->SetOutputMatrix(six, 1, 6, m), kPlatAudioOk);
  EXPECT_EQ(mono->SetOutputMatrix(nullptr, 1, 6, m), kPlatAudioOk);
  EXPECT_EQ(mono->SetOutputMatrix(six, 2, 6, m), kPlatAudioInvalidCall);
  EXPECT_EQ(mono->SetOutputMatrix(six, 1, 2, m), kPlatAudioInvalidCall);
  EXPECT_EQ(mono->SetOutputMatrix(other, 1, 2, m), kPlatAudioInvalidCall);  // not sent to
  PlatAudioSend back{0, mono};
  EXPECT_EQ(six->SetOutputVoices(&back, 1), kPlatAudioInvalidCall);  // an earlier stage
  EXPECT_EQ(master->SetOutputMatrix(nullptr, 2, 2, m), kPlatAudioInvalidCall);
  EXPECT_EQ(mono->OutputMatrix(six).size(), 6u);
}

// A voice that another sends to (also by default, the mastering voice) is
// not destroyed; once the sender is gone it is.
TEST_F(PlatAudioTest, DestroyWhileSentToIsRefused) {
  PlatAudioVoice* bus = Submix(2, 3);
  PlatAudioVoice* src = nullptr;
  PlatAudioSend toBus{0, bus};
  ASSERT_EQ(engine->CreateSourceVoice(&src, Pcm16(2), 0, 2.0f, nullptr, &toBus, 1), kPlatAudioOk);
  EXPECT_EQ(engine->DestroyVoice(bus), kPlatAudioInvalidCall);
  EXPECT_EQ(engine->DestroyVoice(master), kPlatAudioInvalidCall);  // bus sends there by default
  EXPECT_EQ(engine->DestroyVoice(src), kPlatAudioOk);
  EXPECT_EQ(engine->DestroyVoice(bus), kPlatAudioOk);
  EXPECT_EQ(engine->DestroyVoice(master), kPlatAudioOk);
  master = nullptr;
}

// Buffers: at most 64 queued; xWMA needs its packet table; injected
// failures; the ratio is capped by the creation maximum.
TEST_F(PlatAudioTest, SubmitsAndRatiosAreChecked) {
  PlatAudioVoice* src = nullptr;
  ASSERT_EQ(engine->CreateSourceVoice(&src, Pcm16(1), 0, 2.0f), kPlatAudioOk);
  std::vector<uint8_t> data(96, 0);
  PlatAudioBuffer b;
  b.data = data.data();
  b.bytes = 96;
  for (uint32_t i = 0; i < kPlatAudioMaxQueuedBuffers; ++i) ASSERT_EQ(src->SubmitSourceBuffer(b), kPlatAudioOk) << i;
  EXPECT_EQ(src->SubmitSourceBuffer(b), kPlatAudioInvalidCall);
  EXPECT_EQ(src->QueuedBuffers().size(), 64u);
  src->FlushSourceBuffers();
  PlatAudio_FailSubmits(1);
  EXPECT_EQ(src->SubmitSourceBuffer(b), kPlatAudioFail);
  EXPECT_EQ(src->SubmitSourceBuffer(b), kPlatAudioOk);
  b.bytes = 95;  // not whole frames
  EXPECT_EQ(src->SubmitSourceBuffer(b), kPlatAudioInvalidCall);
  EXPECT_EQ(src->SetFrequencyRatio(3.0f), kPlatAudioOk);
  EXPECT_FLOAT_EQ(src->FrequencyRatio(), 2.0f);
  EXPECT_EQ(src->SetFilter(PlatAudioFilter()), kPlatAudioInvalidCall);  // made without the filter flag

  PlatWaveFormat wma = Pcm16(2);
  wma.tag = 0x161;
  wma.blockAlign = 2230;
  PlatAudioVoice* w = nullptr;
  ASSERT_EQ(engine->CreateSourceVoice(&w, wma, 0, 2.0f), kPlatAudioOk);
  std::vector<uint8_t> packet(2230, 0);
  PlatAudioBuffer pb;
  pb.data = packet.data();
  pb.bytes = 2230;
  EXPECT_EQ(w->SubmitSourceBuffer(pb), kPlatAudioInvalidCall);
  const uint32_t table[1] = {4096};
  PlatAudioWmaBuffer t{table, 1};
  EXPECT_EQ(w->SubmitSourceBuffer(pb, &t), kPlatAudioOk);
}

// A source voice plays its buffers through the mastering voice into the
// capture: callbacks in order, loops, the end of the stream.
TEST_F(PlatAudioTest, BuffersPlayIntoTheCapture) {
  Recorder rec;
  PlatAudioVoice* src = nullptr;
  ASSERT_EQ(engine->CreateSourceVoice(&src, Pcm16(2), 0, 2.0f, &rec), kPlatAudioOk);
  std::vector<int16_t> samples(2 * 300, 16384);
  PlatAudioBuffer a;
  a.data = reinterpret_cast<const uint8_t*>(samples.data());
  a.bytes = uint32_t(samples.size() * 2);
  a.context = reinterpret_cast<void*>(intptr_t(1));
  a.loopCount = 1;
  PlatAudioBuffer b = a;
  b.loopCount = 0;
  b.flags = kPlatAudioEndOfStream;
  b.context = reinterpret_cast<void*>(intptr_t(2));
  ASSERT_EQ(src->SubmitSourceBuffer(a), kPlatAudioOk);
  ASSERT_EQ(src->SubmitSourceBuffer(b), kPlatAudioOk);
  src->Start();
  engine->RenderQuanta(3);
  EXPECT_EQ(rec.events, "S1LE1S2E2X");
  PlatAudioVoiceState st;
  src->GetState(&st);
  EXPECT_EQ(st.buffersQueued, 0u);
  EXPECT_EQ(st.samplesPlayed, 900u);
  PlatAudioCaptureStats stats;
  PlatAudio_Capture(&stats);
  EXPECT_EQ(stats.frames, 1440u);
  EXPECT_EQ(stats.channels, 2u);
  EXPECT_FLOAT_EQ(stats.peak, 0.5f);
  EXPECT_NEAR(stats.rms, 0.5f * std::sqrt(900.0f / 1440.0f), 1e-4f);
  const std::vector<float> ring = PlatAudio_CaptureRing();
  ASSERT_EQ(ring.size(), 2880u);
  EXPECT_FLOAT_EQ(ring[0], 0.5f);
  EXPECT_FLOAT_EQ(ring[2879], 0.0f);
}

// The WAV image holds what was kept, 16-bit at the mastering format; the
// fixed-step rendering carries the part of a quantum a frame leaves over.
TEST_F(PlatAudioTest, WavImageAndFrameRendering) {
  PlatAudio_KeepWav(true);
  for (int frame = 0; frame < 3; ++frame) PlatAudio_RenderFrames(800);
  EXPECT_EQ(engine->QuantaRendered(), 5u);  // 2400 frames of 480
  const std::vector<uint8_t> wav = PlatAudio_WavImage();
  ASSERT_EQ(wav.size(), 44u + 2400u * 4u);
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
  uint32_t rate = 0, dataBytes = 0;
  uint16_t channels = 0, bits = 0;
  std::memcpy(&channels, wav.data() + 22, 2);
  std::memcpy(&rate, wav.data() + 24, 4);
  std::memcpy(&bits, wav.data() + 34, 2);
  std::memcpy(&dataBytes, wav.data() + 40, 4);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 48000u);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(dataBytes, 2400u * 4u);
}

TEST(PlatAudioComTest, InitialisationsAreCounted) {
  const int32_t open = PlatSys_ComOpenCount();
  EXPECT_EQ(PlatSys_ComInitialize(), open == 0 ? 0 : 1);
  EXPECT_EQ(PlatSys_ComInitialize(), 1);
  EXPECT_EQ(PlatSys_ComOpenCount(), open + 2);
  PlatSys_ComUninitialize();
  PlatSys_ComUninitialize();
  EXPECT_EQ(PlatSys_ComOpenCount(), open);
}

namespace {
// A 10 ms burst through a one-channel bus with the built-in reverb; the
// RMS of each 10 ms quantum of the output.
std::vector<float> ReverbResponse(PlatAudioEngine* engine, float wetDryMix, float decaySeconds, uint32_t quanta) {
  XapoBase* reverb = nullptr;
  EXPECT_EQ(PlatAudio_CreateReverb(&reverb), kPlatAudioOk);
  PlatAudioEffectDesc desc{reverb, true, 1};
  PlatAudioVoice* bus = nullptr;
  EXPECT_EQ(engine->CreateSubmixVoice(&bus, 1, 48000, 0, 0, nullptr, 0, &desc, 1), kPlatAudioOk);
  reverb->Release();
  NativeReverbParams p{};
  p.wetDryMix = wetDryMix;
  p.reflectionsDelay = 10;
  p.reverbDelay = 20;
  p.lateDiffusion = p.earlyDiffusion = 15;
  p.lowEqGain = p.highEqGain = 8;
  p.roomFilterFreq = 5000.0f;
  p.reflectionsGain = -6.0f;
  p.decayTime = decaySeconds;
  p.density = 100.0f;
  p.roomSize = 100.0f;
  EXPECT_EQ(bus->SetEffectParameters(0, &p, sizeof p), kPlatAudioOk);
  PlatAudioVoice* src = nullptr;
  EXPECT_EQ(engine->CreateSourceVoice(&src, Pcm16(1), 0, 2.0f), kPlatAudioOk);
  const PlatAudioSend send{0, bus};
  EXPECT_EQ(src->SetOutputVoices(&send, 1), kPlatAudioOk);
  std::vector<int16_t> burst(480, 16384);
  PlatAudioBuffer b;
  b.data = reinterpret_cast<const uint8_t*>(burst.data());
  b.bytes = uint32_t(burst.size() * 2);
  src->SubmitSourceBuffer(b);
  src->Start();
  std::vector<float> rms;
  for (uint32_t q = 0; q < quanta; ++q) {
    engine->RenderQuanta(1);
    const std::vector<float> ring = PlatAudio_CaptureRing();
    double sum = 0.0;
    for (size_t i = ring.size() - 960; i < ring.size(); ++i) sum += double(ring[i]) * ring[i];
    rms.push_back(float(std::sqrt(sum / 960.0)));
  }
  engine->DestroyVoice(src);
  engine->DestroyVoice(bus);
  return rms;
}

double Energy(const std::vector<float>& rms, size_t from, size_t to) {
  double e = 0.0;
  for (size_t i = from; i < to; ++i) e += double(rms[i]) * rms[i];
  return e;
}
}  // namespace

// The built-in reverb: wholly wet, the burst itself is not heard, its
// reflections come after their delay and the tail decays by about 60 dB
// over the decay time, then falls silent; a longer decay rings longer; a
// dry mix passes the burst unchanged; a broken decay time takes the default.
TEST_F(PlatAudioTest, TheReverbRingsAndDiesAway) {
  const std::vector<float> room = ReverbResponse(engine, 100.0f, 1.0f, 300);
  EXPECT_LT(room[0], 1e-6f);  // nothing before the reflections delay
  EXPECT_GT(room[1], 1e-3f);
  const double early = Energy(room, 10, 20), late = Energy(room, 60, 70);
  EXPECT_GT(late, 0.0);
  // 0.5 s apart: about 30 dB of amplitude, 60 dB of energy ratio 1000.
  EXPECT_GT(early / late, 100.0);
  EXPECT_LT(early / late, 10000.0);
  EXPECT_EQ(room[299], 0.0f);  // past twice the decay time the room is silent
  const std::vector<float> hall = ReverbResponse(engine, 100.0f, 3.0f, 80);
  EXPECT_GT(Energy(hall, 60, 70), late * 10.0);
  const std::vector<float> dry = ReverbResponse(engine, 0.0f, 1.0f, 3);
  EXPECT_NEAR(dry[0], 0.5f, 1e-4f);
  EXPECT_EQ(dry[1], 0.0f);
  // A decay time that is not a number (the record comes from level data)
  // rings as the default second and dies away.
  const std::vector<float> broken = ReverbResponse(engine, 100.0f, std::nanf(""), 300);
  for (float r : broken) ASSERT_TRUE(std::isfinite(r));
  EXPECT_GT(Energy(broken, 10, 20), 0.0);
  EXPECT_EQ(broken[299], 0.0f);
}
