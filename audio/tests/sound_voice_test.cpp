#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/engine.h"
#include "app/settings/display_settings.h"
#include "audio/audio_install.h"
#include "audio/core/positional_voice.h"
#include "audio/core/sound_system.h"
#include "audio/tests/audio_test_support.h"
#include "audio/voices/sound_def.h"
#include "audio/voices/sound_mix.h"
#include "audio/voices/sound_node.h"
#include "audio/voices/sound_voice.h"
#include "entity/volumes/volume.h"
#include "resources/services/audio_listener_service.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/cameras/view/camera.h"
#include "resources/chunk_dispatcher.h"
#include "resources/sound/sound_chunks.h"
#include "tools/chunk_builder.h"
#include "tools/sound_chunk_writer.h"

namespace {

struct HeardCall {
  uint32_t owner;
  float x;
  uint32_t kind;
  float radius;
};
std::vector<HeardCall> g_heard;
void Heard(uint32_t owner, const Vec3& p, uint32_t kind, float radius) { g_heard.push_back({owner, p.x, kind, radius}); }

// The sound core with its voice table on the stand-in device, a listener
// at the origin looking along +z (right = +x) and a fixed step of 0.1 s.
class VoiceFixture : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    Time_Init();
    Time_SetFixedStep(0.1f);
    Time_SetScale(1.0f);
    Time_SetPaused(false);
    Time_EndFrame();
    if (!randomSaved_) savedRandom_ = *Sound_Random();
    randomSaved_ = true;
    Sound_SeedRandom(12345, 678);
    camera_ = Camera_Record(0);
    saved_ = *camera_;
    camera_->position = {0, 0, 0};
    camera_->orientation = Matrix3_Identity();
    camera_->active = 1;
    SoundFrameHooks* h = Sound_Hooks();
    h->init = &Sound_InitVoices;
    h->voices = &Sound_UpdateVoices;
    h->reset = &Sound_ResetVoices;
    h->shutdown = &Sound_ShutdownVoices;
    Sound_Init();
    Sound_Update(0xFF);
    g_heard.clear();
  }
  void TearDown() override {
    Sound_SetHeardHook(nullptr);
    Sound_SetHeardHookReportsRefused(false);
    Sound_Shutdown();
    *Sound_Hooks() = SoundFrameHooks();
    *camera_ = saved_;
    *Sound_Random() = savedRandom_;
    Time_SetPaused(false);
    Time_SetFixedStep(0.0f);
    Time_Init();
    g_heard.clear();
    DeviceFixture::TearDown();
  }
  // One frame: the audio stage, 0.1 s of output, the clock's step.
  static void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      Sound_Update(0xFF);
      Render(10);
      Time_EndFrame();
    }
  }
  // A sample of `frames` 48 kHz mono frames (4800 = one frame of play).
  static SoundSample* Sample(const std::string& name, uint32_t frames, bool loop = false) {
    const uint32_t wave = AddWave((name + ".wav").c_str(), WavWriter_PcmFile(1, 48000, frames, 0.5f),
                                  loop ? kWaveAssetLooping : 0);
    bool existed = false;
    SoundSample* s = SoundSample_FindOrCreate(name.c_str(), &existed);
    s->waveId = wave;
    s->looping = loop;
    return s;
  }
  static SoundDef* Def(const std::string& name, uint32_t kind, std::vector<SoundSample*> samples) {
    bool existed = false;
    SoundDef* d = SoundDef_FindOrCreate(name.c_str(), &existed, 0);
    for (SoundSample* s : samples) SoundDef_AddChild(d, nullptr, s);
    SoundDef_SetKind(d, kind);
    d->fadeOut = 0.0f;
    return d;
  }
  static DeviceVoice* Leaf(int32_t handle, int i = 0) {
    SoundVoice* v = Sound_Voice(handle);
    return v && v->leafCount > uint32_t(i) ? AudioDevice_GetVoice(v->leaves[i]->deviceVoice) : nullptr;
  }
  static SoundNode* Top(int32_t handle) { return Sound_Voice(handle)->top[0]; }
  Camera* camera_ = nullptr;
  Camera saved_{};
  Random savedRandom_{};
  bool randomSaved_ = false;
};

// ---- the positional base ---------------------------------------------------------

using PositionalVoiceTest = VoiceFixture;

// What one update of a placed stand-in voice reads back, case by case.
TEST_F(PositionalVoiceTest, ReadBackTable) {
  const uint32_t wave = AddWave("p.wav", WavWriter_PcmFile(1, 48000, 48000, 0.5f));
  struct Case {
    const char* name;
    uint32_t shape;
    Vec3 at;
    float attenuation;
  } cases[] = {
      {"sphere at the minimum", 1, {0, 0, 5}, 0.0f},
      {"sphere halfway", 1, {0, 0, 17.5f}, 0.5f},
      {"sphere past the maximum", 1, {0, 0, 31}, 1.0f},
      {"box inside the inner box", 2, {0, 0, 0.5f}, 0.0f},
      {"box outside on one axis", 2, {0, 0, 4.5f}, 1.0f},
  };
  for (const Case& c : cases) {
    DeviceVoice* v = AudioDevice_GetVoice(AudioDevice_CreateVoice(wave, true, 0, 0));
    ASSERT_NE(v, nullptr);
    v->placed = v->positional = true;
    v->shape = c.shape;
    v->minDistance = 5;
    v->maxDistance = 30;
    v->innerExtents = {1, 1, 1};
    v->outerExtents = {4, 4, 4};
    DeviceVoice_SetPosition(v, c.at);
    v->Voice_Update();
    EXPECT_FLOAT_EQ(v->distanceAttenuation, c.attenuation) << c.name;
    EXPECT_NEAR(v->speakerGains[0], (1.0f - c.attenuation) * (1.0f - 1.2217305f / 2.8274333f), 1e-3f) << c.name;
    EXPECT_FLOAT_EQ(v->speakerGains[0], v->speakerGains[1]) << c.name;
  }
  // Stereo straight ahead: 1 - 70 degrees / (0.9 pi) on both fronts; to the
  // right the right speaker takes it all.
  DeviceVoice* v = AudioDevice_GetVoice(AudioDevice_CreateVoice(wave, true, 0, 0));
  v->placed = v->positional = true;
  v->shape = 1;
  v->minDistance = 5;
  v->maxDistance = 30;
  DeviceVoice_SetPosition(v, {0, 0, 2});
  v->Voice_Update();
  EXPECT_NEAR(v->speakerGains[0], 0.568f, 1e-3f);
  EXPECT_NEAR(v->speakerGains[1], 0.568f, 1e-3f);
  EXPECT_EQ(v->behind, 0.0f);
  DeviceVoice_SetPosition(v, {2, 0, 0.727f});  // 70 degrees right: on the right speaker's axis
  v->Voice_Update();
  EXPECT_NEAR(v->speakerGains[1], 1.0f, 0.02f);
  EXPECT_LT(v->speakerGains[0], 0.2f);
  DeviceVoice_SetPosition(v, {0, 0, -10});  // straight behind, past the near zone
  v->Voice_Update();
  EXPECT_NEAR(v->behind, 0.4f, 1e-4f);
  // A position with NaN is ignored.
  EXPECT_EQ(DeviceVoice_SetPosition(v, {std::nanf(""), 0, 0}), 0.0f);
  EXPECT_EQ(v->position.z, -10.0f);
}

// Doppler: a jump of more than 10 units carries no velocity; a paused
// frame (0 / 0) gives exactly 1 and never NaN; a real approach shifts.
TEST_F(PositionalVoiceTest, DopplerJumpsAndPause) {
  const uint32_t wave = AddWave("d.wav", WavWriter_PcmFile(1, 48000, 48000, 0.5f));
  DeviceVoice* v = AudioDevice_GetVoice(AudioDevice_CreateVoice(wave, true, 0, 0));
  v->placed = v->positional = v->doppler = true;
  v->shape = 1;
  v->maxDistance = 100;
  DeviceVoice_SetPosition(v, {0, 0, 20});
  DeviceVoice_SetPosition(v, {0, 0, 40});  // a 20-unit jump
  EXPECT_EQ(v->lastMove.z, 0.0f);
  camera_->position = {0, 0, 15};  // the listener jumps too
  Sound_Update(0xFF);
  EXPECT_EQ(Voice_Doppler(v), 1.0f);
  DeviceVoice_SetPosition(v, {0, 0, 38});
  EXPECT_NE(Voice_Doppler(v), 1.0f);
  Time_SetPaused(true);
  Time_EndFrame();
  Sound_Update(0xFF);
  v->lastMove = {0, 0, 0};
  EXPECT_EQ(Voice_Doppler(v), 1.0f);
  v->Voice_Update();
  EXPECT_FALSE(std::isnan(v->pitchMultiplier));
  EXPECT_TRUE(v->pausedByGame);
}

// Obstruction: the first result is taken at once; later ones are approached
// at one unit per second of real time.
TEST_F(PositionalVoiceTest, ObstructionTiming) {
  const uint32_t wave = AddWave("o.wav", WavWriter_PcmFile(1, 48000, 48000, 0.5f));
  DeviceVoice* v = AudioDevice_GetVoice(AudioDevice_CreateVoice(wave, true, 0, 0));
  v->placed = v->positional = v->obstructionTests = true;
  DeviceVoice_SetPosition(v, {0, 0, 10});
  Sound_Update(0xFF);  // the device frame runs the base's update
  EXPECT_TRUE(v->obstructionTested);
  EXPECT_EQ(v->obstruction, 0.0f);  // nothing between: no obstruction, at once
  v->obstruction = 1.0f;
  Sound_Update(0xFF);
  EXPECT_NEAR(v->obstruction, 0.9f, 1e-5f);
  Sound_Update(0x3F);  // obstruction tests off: the amount stays
  EXPECT_NEAR(v->obstruction, 0.9f, 1e-5f);
}

// Zone gains by the listener's place in a sphere of radius 10 with a falloff
// depth of 2: deep inside, within the falloff, outside; plain and inverted.
TEST_F(PositionalVoiceTest, ZoneGainTable) {
  Volume zone;
  VolumeSphere* sphere = new VolumeSphere;
  sphere->radius = 10.0f;
  Volume_AddShape(&zone, sphere);
  DeviceVoiceBase v;
  v.positional = true;
  v.zone = &zone;
  v.zoneFalloff = 2.0f;
  struct Case {
    float listenerX;
    float plain, inverted;
  } cases[] = {{0.0f, 1.0f, 0.0f}, {8.5f, 0.75f, 0.25f}, {20.0f, 0.0f, 1.0f}};
  for (const Case& c : cases) {
    camera_->position = {c.listenerX, 0, 0};
    Sound_Update(0xFF);
    for (bool inverted : {false, true}) {
      v.zoneInverted = inverted;
      EXPECT_NEAR(Voice_ZoneGain(&v, 0), inverted ? c.inverted : c.plain, 1e-4f) << c.listenerX << " " << inverted;
    }
  }
  EXPECT_EQ(Voice_ZoneGain(&v, -1), 1.0f);  // no listener: no zone
}

// ---- voices ------------------------------------------------------------------------

using SoundVoiceTest = VoiceFixture;

// Group limit 2 by steal policy: the oldest goes (0), the third is refused
// (1), the farthest goes (2), the third plays beyond the limit (3).
TEST_F(SoundVoiceTest, AdmissionAndStealTable) {
  SoundSample* loop = Sample("hum", 4800, true);
  struct Case {
    uint32_t policy;
    bool thirdPlays;
    int stolen;  // 0 first, 1 second, -1 none
    uint32_t count;
  } cases[] = {{0, true, 0, 2}, {1, false, -1, 2}, {2, true, 1, 2}, {3, true, -1, 3}};
  for (const Case& c : cases) {
    SoundDef* d = Def("grp" + std::to_string(c.policy), 0, {loop});
    d->groupLimit = 2;
    d->stealPolicy = c.policy;
    int32_t h[3] = {-1, -1, -1};
    const Vec3 at[3] = {{0, 0, 3}, {0, 0, 20}, {0, 0, 4}};
    for (int i = 0; i < 3; ++i) {
      Sound_Play(d, &h[i], &at[i], 1.0f, kSoundOwnerNone);
      Frame();
    }
    const std::string name = "policy " + std::to_string(c.policy);
    EXPECT_EQ(h[2] != -1 && Sound_IsVoicePlaying(h[2]), c.thirdPlays) << name;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Sound_IsVoicePlaying(h[i]), c.stolen != i) << name << " voice " << i;
    EXPECT_EQ(Sound_GetGroupVoiceCount(d->hash), c.count) << name;
    for (int32_t& x : h) Sound_StopVoice(&x, 0.0f, 0);
    EXPECT_EQ(Sound_GetGroupVoiceCount(d->hash), 0u) << name;
    EXPECT_EQ(Sound_UsedVoiceCount(), 0) << name;
  }
}

// A null definition writes -1; a looped one without a handle starts nothing;
// a one-shot out of its audible range is refused.
TEST_F(SoundVoiceTest, RefusedStarts) {
  int32_t h = 7;
  Sound_Play(nullptr, &h, nullptr, 1.0f, kSoundOwnerNone);
  EXPECT_EQ(h, -1);
  SoundDef* looped = Def("looped", 0, {Sample("l", 4800, true)});
  looped->looped = true;
  Sound_Play(looped, nullptr, nullptr, 1.0f, kSoundOwnerNone);
  EXPECT_EQ(Sound_UsedVoiceCount(), 0);
  SoundDef* shot = Def("far", 0, {Sample("f", 4800)});
  shot->maxDistance = 50;
  const Vec3 far{0, 0, 80};
  h = 7;
  Sound_Play(shot, &h, &far, 1.0f, kSoundOwnerNone);
  EXPECT_EQ(h, -1);
  shot->chance = 0;
  const Vec3 near{0, 0, 10};
  Sound_Play(shot, &h, &near, 1.0f, kSoundOwnerNone);
  EXPECT_EQ(h, -1);
  shot->chance = 100;
  shot->retrigger = 100.0f;
  Sound_Play(shot, &h, &near, 1.0f, kSoundOwnerNone);
  EXPECT_NE(h, -1);
  int32_t again = -1;
  Sound_Play(shot, &again, &near, 1.0f, kSoundOwnerNone);
  EXPECT_EQ(again, -1);  // within the retrigger interval
  Sound_StopVoice(&h, 0.0f, 0);
}

// A looped positioned sound waits silently until the listener comes within
// range, starts, and finishes again when the listener leaves.
TEST_F(SoundVoiceTest, RangeWait) {
  SoundDef* d = Def("engine", 0, {Sample("e", 4800, true)});
  d->looped = true;
  d->maxDistance = 50;
  const Vec3 at{0, 0, 100};
  int32_t h = -1;
  Sound_Play(d, &h, &at, 1.0f, kSoundOwnerNone);
  ASSERT_NE(h, -1);
  Frame();
  EXPECT_TRUE(Sound_IsVoicePlaying(h));
  EXPECT_FALSE(Sound_Voice(h)->started);
  EXPECT_EQ(SoundNodePool_InUse(), 0u);
  camera_->position = {0, 0, 60};
  Frame();
  EXPECT_TRUE(Sound_Voice(h)->started);
  EXPECT_NE(Leaf(h), nullptr);
  camera_->position = {0, 0, -20};
  Frame(2);
  EXPECT_FALSE(Sound_Voice(h)->started);
  EXPECT_EQ(SoundNodePool_InUse(), 0u);
  Sound_StopVoice(&h, 0.0f, 0);
  EXPECT_EQ(Sound_UsedVoiceCount(), 0);
}

// A stop with a fade of 0.5 s clears the handle at once, keeps the voice
// sounding about 0.5 s of real time and releases it afterwards.
// A voice's category sets its leaves' level, permissions and sends, and a
// recomputed mix (the master mute here) reaches a voice that plays.
TEST_F(SoundVoiceTest, CategoriesShapeTheLeaves) {
  Sound_InitMixer();
  Sound_Hooks()->snapshots = &SoundMix_Update;
  SoundCategory* parent = SoundCategory_Construct("effects", 0);
  SoundCategory* c = SoundCategory_Construct("radio", 0);
  c->parent = parent;
  parent->volume = 0.5f;
  parent->allowsDoppler = false;
  parent->ignoresPause = true;
  c->reverbSend = 0.25f;
  SoundMix_Update();
  SoundDef* d = Def("radio chatter", 0, {Sample("chatter", 48000, true)});
  d->category = c;
  int32_t h = -1;
  Sound_Play(d, &h, nullptr, 1.0f, kSoundOwnerNone);
  Frame();
  DeviceVoice* dv = Leaf(h);
  ASSERT_NE(dv, nullptr);
  EXPECT_FLOAT_EQ(dv->volume, 0.5f);
  EXPECT_FALSE(dv->doppler);
  EXPECT_FALSE(dv->followsTimeScale);
  EXPECT_FLOAT_EQ(dv->reverbSend, 0.25f);
  SoundMixer_ToggleMute();
  Frame();
  EXPECT_FLOAT_EQ(Leaf(h)->volume, 0.0f);
  SoundMixer_ToggleMute();
  Sound_StopVoice(&h, 0.0f, 0);
  Frame();
  Sound_ShutdownMixer();
}

TEST_F(SoundVoiceTest, FadedStop) {
  SoundDef* d = Def("fade", 0, {Sample("fd", 4800, true)});
  int32_t h = -1;
  Sound_Play(d, &h, nullptr, 1.0f, kSoundOwnerNone);
  Frame();
  const int32_t index = h;
  Sound_StopVoice(&h, 0.5f, 0);
  EXPECT_EQ(h, -1);
  Frame(4);
  EXPECT_EQ(Sound_UsedVoiceCount(), 1);
  EXPECT_NEAR(Sound_Voice(index)->fadeLevel, 0.2f, 1e-4f);
  Frame(2);
  EXPECT_EQ(Sound_UsedVoiceCount(), 0);
  EXPECT_EQ(SoundNodePool_InUse(), 0u);
}

// Releases asked for during a walk wait for its end: no voice is skipped or
// visited twice.
std::vector<int32_t> g_visited;
void VisitAndReleaseAll(int32_t index) {
  g_visited.push_back(index);
  for (int32_t i = 0; i < 3; ++i) Sound_ReleaseVoice(i);
}

TEST_F(SoundVoiceTest, ReleaseDuringTheWalk) {
  SoundDef* d = Def("walk", 0, {Sample("w", 4800, true)});
  int32_t h[3];
  for (int32_t& x : h) Sound_Play(d, &x, nullptr, 1.0f, kSoundOwnerNone);
  g_visited.clear();
  Sound_ForEachVoice(&VisitAndReleaseAll);
  std::vector<int32_t> sorted = g_visited;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(Sound_UsedVoiceCount(), 0);
  for (int32_t x : h) SoundVoice_StopNow(Sound_Voice(x));
}

// The sound-heard hook as the AI installs it: never for owner 999, for a
// refused start too, and again after 2, 4 and 6 s of a moving voice.
TEST_F(SoundVoiceTest, HeardHook) {
  Sound_SetHeardHook(&Heard);
  Sound_SetHeardHookReportsRefused(true);
  SoundDef* d = Def("step", 0, {Sample("s", 4800, true)});
  d->stimulusKind = 6;
  const Vec3 at{1, 0, 2};
  int32_t h = -1;
  Sound_Play(d, &h, &at, 1.0f, kSoundOwnerNone);
  EXPECT_TRUE(g_heard.empty());
  Sound_StopVoice(&h, 0.0f, 0);
  d->chance = 0;
  Sound_Play(d, &h, &at, 1.0f, 42);
  ASSERT_EQ(g_heard.size(), 1u);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(g_heard[0].owner, 42u);
  EXPECT_EQ(g_heard[0].kind, 6u);
  EXPECT_EQ(g_heard[0].radius, 30.0f);
  d->chance = 100;
  Sound_Play(d, &h, &at, 1.0f, 42);
  ASSERT_EQ(g_heard.size(), 2u);
  std::vector<int> reportedAt;
  for (int f = 1; f <= 70; ++f) {
    Frame();
    const size_t before = g_heard.size();
    Sound_SetVoicePosition(h, {float(f) * 0.01f, 0, 2});
    if (g_heard.size() > before) reportedAt.push_back(f);
  }
  ASSERT_EQ(reportedAt.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(reportedAt[size_t(i)], 20 * (i + 1), 1) << i;
  // Non-finite positions are ignored, not stored.
  Sound_SetVoicePosition(h, {std::nanf(""), 0, 0});
  EXPECT_EQ(Sound_Voice(h)->position.z, 2.0f);
  Sound_StopVoice(&h, 0.0f, 0);
}

uint32_t Word(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

// Reads the one chunk of the bytes with its reader.
bool LoadChunk(const std::vector<uint8_t>& bytes, bool (*load)(const ChunkHeader&, ChunkReader*)) {
  BytesStream s(bytes);
  ChunkHeader header{};
  header.headerSize = 16;
  if (!ChunkReader_ReadTag(s.Reader()) || !ChunkReader_ReadHeader(s.Reader(), header.words, 16)) return false;
  return load(header, s.Reader());
}

// "SDSM" and "SDEV" through the audio's service fill the tables field by
// field; only the table's own definitions play, a foreign record is refused.
TEST_F(SoundVoiceTest, ChunksFillTheTables) {
  Audio_Install();
  AudioVoices* audio = AudioVoices_Get();
  ChunkBuilder sb;
  SoundSampleWriter sample;
  sample.name = "crack";
  sample.wordA = AddWave("crack.wav", WavWriter_PcmFile(1, 48000, 4800, 0.5f));
  sample.flag1 = true;
  sample.wordB = Word(0.5f);
  SoundSampleWriter_Write(sb, sample);
  EXPECT_TRUE(LoadChunk(sb.Take(), &SoundSampleChunk_Load));
  ChunkBuilder db;
  SoundDefWriter def;
  def.name = "crack def";
  def.id = 0x1234u;
  const float words[9] = {0, 0.5f, 0.8f, 0.9f, 1.1f, 0.0f, 0.2f, 0.25f, 0.75f};
  for (int i = 1; i <= 8; ++i) def.words[i] = Word(words[i]);
  def.words[12] = Word(1.5f);
  def.words[13] = Word(2.5f);
  def.words[14] = 7;
  def.words[16] = Word(0.3f);
  def.words[17] = Word(0.4f);
  def.kind = 3;
  def.flags = 0x434;
  def.rangeStart = 3.0f;
  def.rangeEnd = 40.0f;
  def.members = {{NameHash_Compute("crack"), 0}, {0xDEADu, 0}};  // the second is not loaded
  def.maxDistance = 70.0f;
  def.maxVoices = 4;
  def.byte1 = 80;
  def.stealPolicy = 2;
  def.modeWords[0] = 1;
  def.modeWords[2] = 1;
  def.minRetrigger = 0.25f;
  SoundDefWriter_Write(db, def);
  EXPECT_TRUE(LoadChunk(db.Take(), &SoundDefChunk_Load));
  SoundDef* d = SoundDef_Find(0x1234u);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(static_cast<const AudioSoundDefinition*>(d), audio->FindDefinition(0x1234u));
  EXPECT_EQ(d->volumeMin, 0.5f);
  EXPECT_EQ(d->volumeMax, 0.8f);
  EXPECT_EQ(d->pitchMin, 0.9f);
  EXPECT_EQ(d->pitchMax, 1.1f);
  EXPECT_EQ(d->delayMax, 0.2f);
  EXPECT_EQ(d->panX, 0.25f);
  EXPECT_EQ(d->panY, 0.75f);
  EXPECT_EQ(d->durationMin, 1.5f);
  EXPECT_EQ(d->durationMax, 2.5f);
  EXPECT_EQ(d->stimulusKind, 7u);
  EXPECT_EQ(d->fadeIn, 0.3f);
  EXPECT_EQ(d->fadeOut, 0.4f);
  EXPECT_EQ(d->kind, 3u);
  EXPECT_EQ(d->minDistance, 3.0f);
  EXPECT_EQ(d->maxDistance3D, 40.0f);
  EXPECT_EQ(d->maxDistance, 70.0f);
  EXPECT_EQ(d->groupLimit, 4u);
  EXPECT_EQ(d->chance, 80u);
  EXPECT_EQ(d->stealPolicy, 2u);
  EXPECT_EQ(d->twoD, 1u);
  EXPECT_EQ(d->twoDOption, 1u);
  EXPECT_EQ(d->retrigger, 0.25f);
  ASSERT_EQ(d->childCount, 1u);
  const SoundSample* leaf = d->children[0].sample;
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->waveId, sample.wordA);
  EXPECT_FLOAT_EQ(leaf->volume, 0.7f);
  EXPECT_FLOAT_EQ(leaf->pitch, 0.9f);
  EXPECT_TRUE(leaf->looping);
  EXPECT_EQ(leaf->maxPlayTime, 0.5f);
  SoundDef_AddAlias(0x5678u, 0x1234u);
  EXPECT_EQ(audio->FindDefinition(0x5678u), audio->FindDefinition(0x1234u));
  AudioSoundDefinition foreign = *d;
  int32_t h = 5;
  audio->Play(&foreign, &h, Vec3{0, 0, 1}, 1.0f, kSoundOwnerNone);
  EXPECT_EQ(h, -1);
  d->chance = 100;
  audio->Play(d, &h, Vec3{0, 0, 1}, 1.0f, kSoundOwnerNone);
  EXPECT_NE(h, -1);
  audio->StopVoice(&h, 0.0f, 0);
  EXPECT_EQ(h, -1);
  // A menu sound has no place: a listener far from the origin hears it.
  d->retrigger = 0.0f;
  camera_->position = {0, 0, 500};
  Frame();
  audio->Play(d, &h, Vec3{0, 0, 0}, 1.0f, kSoundOwnerNone);
  EXPECT_EQ(h, -1) << "out of range at the origin";
  audio->PlayUnplaced(d, &h, 1.0f, kSoundOwnerNone);
  EXPECT_NE(h, -1);
  audio->StopVoice(&h, 0.0f, 0);
  AudioAnswers_Install(nullptr);
  AudioListenerService_Install(nullptr);
  DisplayServices_Install(nullptr);
  Engine_ClearSteps();
}

// The end sound plays on a stop with flags 1 only when the fade is not 0;
// a detached looped voice stops at once, a detached one-shot plays on.
TEST_F(SoundVoiceTest, EndSoundsAndDetaching) {
  SoundDef* end = Def("tail", 0, {Sample("tl", 48000)});
  SoundDef* d = Def("body", 0, {Sample("bo", 4800, true)});
  d->endId = end->hash;
  struct Case {
    float fade;
    uint32_t flags;
    int voicesAfter;  // the tail's voice, plus the body's while it fades
  } cases[] = {{0.0f, 1, 0}, {0.5f, 1, 2}, {0.5f, 0, 1}};
  for (const Case& c : cases) {
    int32_t h = -1;
    Sound_Play(d, &h, nullptr, 1.0f, kSoundOwnerNone);
    Sound_StopVoice(&h, c.fade, c.flags);
    EXPECT_EQ(Sound_UsedVoiceCount(), c.voicesAfter) << c.fade << " " << c.flags;
    Sound_Reset();
  }
  SoundDef* looped = Def("hum2", 0, {Sample("h2", 4800, true)});
  looped->looped = true;
  int32_t h = -1;
  Sound_Play(looped, &h, nullptr, 1.0f, kSoundOwnerNone);
  Frame();
  const int32_t index = h;
  Sound_DetachVoice(&h);
  EXPECT_EQ(h, -1);
  EXPECT_FALSE(Sound_Voice(index)->started);
  SoundDef* shot = Def("one shot", 0, {Sample("os", 9600)});
  Sound_Play(shot, &h, nullptr, 1.0f, kSoundOwnerNone);
  Sound_DetachVoice(&h);
  Frame();
  EXPECT_EQ(Sound_UsedVoiceCount(), 1);  // the one-shot plays on
  Frame(4);
  EXPECT_EQ(Sound_UsedVoiceCount(), 0);  // and frees its slot after its end
}

// A definition that waits for its intro builds its nodes when the intro
// ends.
TEST_F(SoundVoiceTest, WaitsForTheIntro) {
  SoundDef* intro = Def("intro", 0, {Sample("in", 4800)});
  SoundDef* d = Def("main", 0, {Sample("mn", 4800, true)});
  d->introId = intro->hash;
  d->flags |= kSoundDefWaitForIntro;
  int32_t h = -1;
  Sound_Play(d, &h, nullptr, 1.0f, kSoundOwnerNone);
  SoundVoice* v = Sound_Voice(h);
  ASSERT_NE(v->linked, -1);
  EXPECT_EQ(v->top[0], nullptr);
  Frame();
  EXPECT_TRUE(Sound_IsVoicePlaying(h));  // waiting, not finished
  EXPECT_EQ(v->top[0], nullptr);
  Frame(2);
  EXPECT_EQ(v->linked, -1);
  EXPECT_NE(v->top[0], nullptr);
  Sound_StopVoice(&h, 0.0f, 0);
}

// A level change stops every voice, detached or held, and frees their
// nodes and device voices.
TEST_F(SoundVoiceTest, ResetStopsEverything) {
  SoundDef* d = Def("bed", 0, {Sample("bd", 4800, true)});
  int32_t held = -1;
  Sound_Play(d, &held, nullptr, 1.0f, kSoundOwnerNone);
  Sound_Play(d, nullptr, nullptr, 1.0f, kSoundOwnerNone);
  Frame();
  EXPECT_EQ(Sound_UsedVoiceCount(), 2);
  Sound_Reset();
  EXPECT_EQ(Sound_UsedVoiceCount(), 0);
  EXPECT_EQ(SoundNodePool_InUse(), 0u);
  EXPECT_EQ(Sound_GetGroupVoiceCount(d->hash), 0u);
}

// A voice to the listener's right comes out of the right channel.
TEST_F(SoundVoiceTest, PlaysPannedThroughTheDevice) {
  SoundDef* d = Def("right", 0, {Sample("r", 48000)});
  const Vec3 at{3, 0, 1};
  Sound_Play(d, nullptr, &at, 1.0f, kSoundOwnerNone);
  PlatAudio_ResetCapture();
  Frame(2);
  const std::vector<float> ring = PlatAudio_CaptureRing();
  float left = 0.0f, right = 0.0f;
  for (size_t i = 0; i + 1 < ring.size(); i += 2) {
    left = std::max(left, std::fabs(ring[i]));
    right = std::max(right, std::fabs(ring[i + 1]));
  }
  EXPECT_GT(right, 0.1f);
  EXPECT_GT(right, left * 2.0f);
}

// ---- play nodes --------------------------------------------------------------------

using SoundNodeTest = VoiceFixture;

// A sequence plays its samples one after another and ends after the last;
// with the loop flag it starts over with a fresh random volume.
TEST_F(SoundNodeTest, Sequence) {
  for (bool loop : {false, true}) {
    SoundDef* d = Def(loop ? "seq_loop" : "seq", 1, {Sample("a", 4800), Sample("b", 4800), Sample("c", 4800)});
    d->volumeMin = 0.2f;
    d->volumeMax = 1.0f;
    if (loop) d->flags |= kSoundDefLoop;
    int32_t h = -1;
    Sound_Play(d, &h, nullptr, 1.0f, kSoundOwnerNone);
    const float firstVolume = Top(h)->params.volume;
    float loopVolume = firstVolume;
    std::vector<uint32_t> order;
    for (int f = 0; f < 8 && Top(h) && order.size() < 4; ++f) {
      if (order.empty() || order.back() != Top(h)->childIndex) order.push_back(Top(h)->childIndex);
      if (order.size() == 4) loopVolume = Top(h)->params.volume;
      Frame();
    }
    if (loop) {
      EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2, 0}));
      EXPECT_NE(loopVolume, firstVolume);
      EXPECT_TRUE(Sound_IsVoicePlaying(h));
    } else {
      EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2}));
      EXPECT_FALSE(Sound_IsVoicePlaying(h));
    }
    Sound_StopVoice(&h, 0.0f, 0);
  }
  EXPECT_EQ(SoundNodePool_InUse(), 0u);
}

// A shuffle of two alternates; a shuffle of one always plays it.
TEST_F(SoundNodeTest, Shuffle) {
  SoundDef* two = Def("two", 4, {Sample("x", 4800), Sample("y", 4800)});
  SoundDef* one = Def("one", 4, {Sample("z", 4800)});
  uint32_t last = 99;
  for (int i = 0; i < 6; ++i) {
    Sound_Play(two, nullptr, nullptr, 1.0f, kSoundOwnerNone);
    EXPECT_NE(two->lastChild, last) << i;
    last = two->lastChild;
    Sound_Play(one, nullptr, nullptr, 1.0f, kSoundOwnerNone);
    EXPECT_EQ(one->lastChild, 0u);
  }
}

// A duration of 2 s over a looping sample fades out after 2 s of real time
// and does not loop again; a looping sample alone never ends.
TEST_F(SoundNodeTest, DurationAndLoopingSample) {
  SoundDef* d = Def("dur", 1, {Sample("loopy", 4800, true)});
  d->durationMin = d->durationMax = 2.0f;
  d->fadeOut = 0.3f;
  d->flags |= kSoundDefLoop;
  int32_t h = -1;
  Sound_Play(d, &h, nullptr, 1.0f, kSoundOwnerNone);
  Frame(19);
  EXPECT_EQ(Top(h)->state, kSoundNodePlaying);
  Frame(2);
  EXPECT_EQ(Top(h)->state, kSoundNodeFadingOut);
  Frame(4);
  EXPECT_FALSE(Sound_IsVoicePlaying(h));
  Sound_StopVoice(&h, 0.0f, 0);
  SoundDef* plain = Def("plain", 1, {Sample("loopy2", 4800, true)});
  Sound_Play(plain, &h, nullptr, 1.0f, kSoundOwnerNone);
  Frame(30);
  EXPECT_TRUE(Sound_IsVoicePlaying(h));
  Sound_StopVoice(&h, 0.0f, 0);
}

// A fade-in of 1 s starts at volume 0 and reaches full level after 1 s;
// while the game is paused it stands still.
TEST_F(SoundNodeTest, FadeInHaltsWhilePaused) {
  SoundDef* d = Def("fadein", 1, {Sample("fi", 48000 * 4)});
  d->fadeIn = 1.0f;
  int32_t h = -1;
  Sound_Play(d, &h, nullptr, 1.0f, kSoundOwnerNone);
  EXPECT_EQ(Leaf(h)->volume, 0.0f);
  Frame(5);
  EXPECT_NEAR(Leaf(h)->volume, 0.5f, 0.11f);
  Time_SetPaused(true);
  Time_EndFrame();
  Frame();
  const float held = Leaf(h)->volume;
  Frame(5);
  EXPECT_EQ(Leaf(h)->volume, held);
  Time_SetPaused(false);
  Time_EndFrame();
  Frame(7);
  EXPECT_EQ(Leaf(h)->volume, 1.0f);
  Sound_StopVoice(&h, 0.0f, 0);
}

// The distance-delay flag: 340 units from the listener starts 1 s late.
TEST_F(SoundNodeTest, DistanceDelay) {
  SoundDef* d = Def("thunder", 1, {Sample("t", 48000)});
  d->flags |= kSoundDefDistanceDelay;
  const Vec3 at{0, 0, 340};
  int32_t h = -1;
  Sound_Play(d, &h, &at, 1.0f, kSoundOwnerNone);
  EXPECT_NEAR(Top(h)->delayLeft, 1.0f, 1e-4f);
  Frame(9);
  EXPECT_EQ(Top(h)->state, kSoundNodeDelaying);
  Frame(3);
  EXPECT_EQ(Top(h)->state, kSoundNodePlaying);
  Sound_StopVoice(&h, 0.0f, 0);
}

// A kind 0 container of ten children plays only the first eight.
TEST_F(SoundNodeTest, TenChildren) {
  std::vector<SoundSample*> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(Sample("ten" + std::to_string(i), 4800));
  SoundDef* d = Def("ten", 0, ten);
  int32_t h = -1;
  Sound_Play(d, &h, nullptr, 1.0f, kSoundOwnerNone);
  EXPECT_EQ(SoundNodePool_InUse(), 8u);
  EXPECT_EQ(Sound_Voice(h)->leafCount, 8u);
  Sound_StopVoice(&h, 0.0f, 0);
  EXPECT_EQ(SoundNodePool_InUse(), 0u);
}

// A modulated container's sample wanders within its volume range.
TEST_F(SoundNodeTest, ModulationWandersWithinTheRange) {
  SoundDef* d = Def("wind", 5, {Sample("wd", 4800, true)});
  d->volumeMin = 0.4f;
  d->volumeMax = 0.6f;
  d->modulation[0] = 0.2f;  // a new target every 0.2 .. 0.3 s
  d->modulation[1] = 0.3f;
  d->modulation[2] = d->modulation[3] = 0.5f;  // gliding over half of it
  int32_t h = -1;
  Sound_Play(d, &h, nullptr, 1.0f, kSoundOwnerNone);
  std::vector<float> levels;
  for (int f = 0; f < 30; ++f) {
    Frame();
    levels.push_back(Leaf(h)->volume);
  }
  // Targets are draws in the range times the level before the container's
  // own draw (1 here): the level stays within the range and moves.
  const auto [lo, hi] = std::minmax_element(levels.begin() + 5, levels.end());
  EXPECT_GE(*lo, 0.4f - 1e-5f);
  EXPECT_LE(*hi, 0.6f + 1e-5f);
  EXPECT_GT(*hi - *lo, 0.01f);
  Sound_StopVoice(&h, 0.0f, 0);
}

// One seed, two runs, one capture.
TEST_F(SoundNodeTest, Determinism) {
  std::vector<float> runs[2];
  for (std::vector<float>& run : runs) {
    if (&run != &runs[0]) {
      TearDown();
      SetUp();
    }
    SoundDef* d = Def("rand", 3, {Sample("r1", 9600), Sample("r2", 4800), Sample("r3", 2400)});
    d->volumeMin = 0.3f;
    d->pitchMin = 0.8f;
    d->pitchMax = 1.2f;
    d->flags |= kSoundDefLoop;
    Sound_SeedRandom(99, 7);
    int32_t h = -1;
    const Vec3 at{2, 0, 4};
    Sound_Play(d, &h, &at, 1.0f, kSoundOwnerNone);
    PlatAudio_ResetCapture();
    Frame(6);
    run = PlatAudio_CaptureRing();
    Sound_StopVoice(&h, 0.0f, 0);
    Frame();
  }
  ASSERT_FALSE(runs[0].empty());
  EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
