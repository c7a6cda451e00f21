#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/console.h"
#include "app/engine.h"
#include "app/files.h"
#include "app/settings/display_settings.h"
#include "audio/audio_install.h"
#include "audio/core/sound_system.h"
#include "audio/tests/audio_test_support.h"
#include "audio/voices/sound_mix.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "resources/async_loader.h"
#include "resources/chunk_dispatcher.h"
#include "resources/resource_context.h"
#include "resources/services/audio_listener_service.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "resources/sound/sound_chunks.h"
#include "tools/chunk_builder.h"
#include "tools/sound_chunk_writer.h"
#include "tools/testsupport/test_roots.h"

namespace {
std::vector<std::string> g_calls;

void Snapshots() { g_calls.push_back("snapshots"); }
void Voices() { g_calls.push_back("voices"); }
void Events() { g_calls.push_back("events"); }
void Phonons() { g_calls.push_back("phonons"); }
void Ambience() { g_calls.push_back("ambience"); }
void Music() { g_calls.push_back("music"); }
void Reset() { g_calls.push_back("reset"); }
void Shutdown() { g_calls.push_back("shutdown"); }
bool Zone(const Vec3&, uint32_t* id, float* wet) {
  g_calls.push_back("zone");
  *id = 0;
  *wet = 0.0f;
  return false;
}

class SoundCoreTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    g_calls.clear();
    Time_Init();
    Time_SetFixedStep(0.1f);
    Time_SetScale(1.0f);
    Time_SetPaused(false);
    Time_EndFrame();
  }
  void TearDown() override {
    Sound_Shutdown();
    *Sound_Hooks() = SoundFrameHooks();
    CmdLine_Free();
    Time_SetScale(1.0f);
    Time_SetPaused(false);
    Time_SetFixedStep(0.0f);
    Time_Init();
    g_calls.clear();
    DeviceFixture::TearDown();
  }
  static void HookEverything() {
    SoundFrameHooks* h = Sound_Hooks();
    h->snapshots = &Snapshots;
    h->voices = &Voices;
    h->events = &Events;
    h->phonons = &Phonons;
    h->ambience = &Ambience;
    h->music = &Music;
    h->reverbZone = &Zone;
    h->reset = &Reset;
    h->shutdown = &Shutdown;
  }
  static ReverbPreset Preset(const char* name, int32_t room) {
    ReverbPreset* p = ReverbPreset_FindOrCreate(name, nullptr);
    p->room = room;
    p->decayTime = float(room) / -1000.0f;
    return *p;
  }
  // Mix steps of 0.1 s real time (the reverb moves 0.05 each).
  static void Steps(int n) {
    for (int i = 0; i < n; i++) Sound_UpdateMixState();
  }
};

// The frame's work runs in its fixed order and each bit selects its step;
// flags 0 still run the mix step and switch the obstruction tests off.
TEST_F(SoundCoreTest, FrameTable) {
  Sound_Init();
  HookEverything();
  Sound_Update(kSoundUpdateAll);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"snapshots", "voices", "events", "phonons", "ambience", "music", "zone"}));
  EXPECT_TRUE(Sound_ObstructionTestsOn());

  struct Case {
    uint32_t flags;
    const char* step;
  } cases[] = {{0x80, "snapshots"}, {0x01, "voices"}, {0x02, "events"},  {0x04, "phonons"},
               {0x10, "ambience"},  {0x08, "music"},  {0x20, "zone"},    {0x40, nullptr},
               {0x00, nullptr}};
  for (const Case& c : cases) {
    g_calls.clear();
    const uint16_t pass = Sound_ObstructionPass();
    Sound_Update(c.flags);
    EXPECT_EQ(g_calls, c.step ? std::vector<std::string>{c.step} : std::vector<std::string>{}) << c.flags;
    EXPECT_EQ(Sound_ObstructionTestsOn(), c.flags == 0x40) << c.flags;
    EXPECT_EQ(uint16_t(pass + 1), Sound_ObstructionPass()) << "the mix step ran for " << c.flags;
  }
  // Not running: nothing at all.
  Sound_Shutdown();
  g_calls.clear();
  const uint16_t pass = Sound_ObstructionPass();
  Sound_Update(kSoundUpdateAll);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(pass, Sound_ObstructionPass());
}

// A time scale of 0 pauses with one edge; the way back gives none.
TEST_F(SoundCoreTest, PauseEdge) {
  Sound_Init();
  Sound_Update(0xFF);
  EXPECT_FALSE(Sound_Paused());
  Time_SetScale(0.0f);
  Sound_Update(0xFF);
  EXPECT_TRUE(Sound_Paused());
  EXPECT_TRUE(Sound_PauseEdge());
  Sound_Update(0xFF);
  EXPECT_TRUE(Sound_Paused());
  EXPECT_FALSE(Sound_PauseEdge());
  Time_SetScale(1.0f);
  Sound_Update(0xFF);
  EXPECT_FALSE(Sound_Paused());
  EXPECT_FALSE(Sound_PauseEdge());
  Time_SetPaused(true);
  Sound_Update(0xFF);
  EXPECT_TRUE(Sound_PauseEdge());
}

TEST(ReverbLevelTest, LogSpaceTable) {
  struct Case {
    int32_t a, b;
    float t;
    int32_t want;
  } cases[] = {
      {-10000, -1000, 0.25f, -5624}, {-10000, 0, 0.5f, -99}, {-100, 100, 0.5f, 0}, {-300, -300, 0.7f, -300},
      {-10000, -1000, 0.0f, -10000}, {-10000, -1000, 1.0f, -1000}, {0, 1000, 0.5f, 30},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.want, Reverb_InterpolateLevel(c.a, c.b, c.t)) << c.a << " " << c.b << " " << c.t;
}

// The cross-fader: a full fade in 2 s, reversal, a third preset from what
// is heard, id 0 as silence with wet 0, and the same target twice.
TEST_F(SoundCoreTest, ReverbFades) {
  Sound_Init();
  const ReverbPreset hall = Preset("hall", -1000);
  Preset("cave", -2000);
  const uint32_t hallId = NameHash_Compute("hall"), caveId = NameHash_Compute("cave");

  Sound_SetReverb(hallId, 0.8f);
  Steps(19);
  EXPECT_NEAR(0.95f, Sound_ReverbFadePosition(), 1e-4f);
  Steps(1);
  EXPECT_EQ(-1.0f, Sound_ReverbFadePosition());
  EXPECT_TRUE(ReverbPreset_Equal(hall, Sound_AppliedReverb()));
  EXPECT_EQ(0.8f, Sound_AppliedReverbWet());
  Sound_SetReverb(hallId, 0.8f);  // the same again starts nothing
  EXPECT_EQ(-1.0f, Sound_ReverbFadePosition());

  // Reversal: at 0.3 toward the cave, back toward the hall from 0.7.
  Sound_SetReverb(caveId, 0.5f);
  Steps(6);
  EXPECT_NEAR(0.3f, Sound_ReverbFadePosition(), 1e-4f);
  Sound_SetReverb(hallId, 0.8f);
  EXPECT_NEAR(0.7f, Sound_ReverbFadePosition(), 1e-4f);
  Steps(1);
  EXPECT_EQ(Reverb_InterpolateLevel(-2000, -1000, 0.75f), Sound_AppliedReverb().room);

  // A third preset restarts from the heard blend.
  Sound_SetReverb(caveId, 0.5f);  // reverses again: toward the cave from 0.25
  Steps(1);
  const ReverbPreset heard = Sound_AppliedReverb();
  const float heardWet = Sound_AppliedReverbWet();
  Preset("crypt", -3000);
  Sound_SetReverb(NameHash_Compute("crypt"), 0.2f);
  EXPECT_EQ(0.0f, Sound_ReverbFadePosition());
  Steps(1);
  EXPECT_EQ(Reverb_InterpolateLevel(heard.room, -3000, 0.05f), Sound_AppliedReverb().room);
  EXPECT_NEAR(heardWet * 0.95f + 0.2f * 0.05f, Sound_AppliedReverbWet(), 1e-5f);

  // Id 0 (and unknown ids) fade to silence with wet 0, whatever was asked.
  Steps(40);
  Sound_SetReverb(0, 0.5f);
  Steps(40);
  EXPECT_TRUE(ReverbPreset_Equal(ReverbPreset(), Sound_AppliedReverb()));
  EXPECT_EQ(0.0f, Sound_AppliedReverbWet());
  Sound_SetReverb(0x1234, 0.5f);
  EXPECT_EQ(-1.0f, Sound_ReverbFadePosition());
  // The device receives the applied preset.
  EXPECT_EQ(-10000.0f, AudioDevice_Mix()->reverbPreset[0]);
}

// The two global effect sets fade in game time toward their target slot,
// and the device's bus processors receive the blend: a new value during a
// fade starts from what is heard at that moment.
TEST_F(SoundCoreTest, GlobalEffectSetsFadeIntoTheBusProcessors) {
  Sound_Init();
  ASSERT_NE(Bus(kMasterEffectBus), nullptr);
  auto limiter = [] {
    LimiterParams p;
    Bus(kMasterEffectBus)->Effect(0)->GetParameters(&p, sizeof p);
    return p;
  };
  auto ducking = [] {
    DuckingParams p;
    Bus(kMainBus)->Effect(0)->GetParameters(&p, sizeof p);
    return p;
  };
  Steps(1);
  EXPECT_FLOAT_EQ(limiter().threshold, 2.0f);  // the start-up values
  EXPECT_FLOAT_EQ(ducking().threshold, 1.0f);
  const float a[4] = {1.0f, 0.5f, 50.0f, 0.8f};
  Sound_SetMasterEffectParams(a, 1.0f);
  const float duck[6] = {1.0f, 0.4f, 0.6f, 2.0f, 200.0f, 1.5f};
  Sound_SetDuckingParams(duck, 1.0f);
  Steps(5);  // half of the second
  EXPECT_NEAR(limiter().threshold, 1.5f, 1e-5f);
  EXPECT_NEAR(limiter().outputGain, 0.9f, 1e-5f);
  EXPECT_NEAR(ducking().threshold, 0.7f, 1e-5f);
  EXPECT_EQ(ducking().mode, 1);  // the flag switches from half way
  EXPECT_EQ(ducking().keyBuffer, AudioDevice_State()->sidechain);
  // Toward a third value from the heard 1.5.
  const float b[4] = {0.5f, 0.5f, 50.0f, 0.8f};
  Sound_SetMasterEffectParams(b, 1.0f);
  Steps(1);
  EXPECT_NEAR(limiter().threshold, 1.5f - 0.1f, 1e-5f);
  Steps(10);
  EXPECT_FLOAT_EQ(limiter().threshold, 0.5f);
  EXPECT_FLOAT_EQ(ducking().threshold, 0.4f);
  // Paused, game time stands: a fade waits.
  Sound_SetMasterEffectParams(a, 1.0f);
  Time_SetPaused(true);
  Time_EndFrame();
  Steps(5);
  EXPECT_FLOAT_EQ(limiter().threshold, 0.5f);
  Time_SetPaused(false);
  Time_EndFrame();
  Steps(10);
  EXPECT_FLOAT_EQ(limiter().threshold, 1.0f);
}

// Start-up with and without a device; the apartment is taken once and given
// back once; reset and shutdown reach their owners in order.
TEST_F(SoundCoreTest, LifeCycle) {
  struct Case {
    const char* name;
    const char* commandLine;
    bool disabled, failEngine;
    bool device, com;
  } cases[] = {
      {"device", "", false, false, true, true},
      {"-nosound", "-nosound", false, false, false, false},
      {"disabled setting", "", true, false, false, true},
      {"device failure", "", false, true, false, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(CmdLine_Parse(c.commandLine));
    AudioDevice_Mix()->soundDisabled = c.disabled;
    PlatAudio_FailEngineCreation(c.failEngine);
    Sound_Init();
    EXPECT_TRUE(Sound_Running()) << c.name;
    EXPECT_EQ(c.device, AudioDevice_State()->engine != nullptr) << c.name;
    EXPECT_EQ(c.com, Sound_ComInitialised()) << c.name;
    EXPECT_EQ(c.com ? 1 : 0, Sound_ComBalance()) << c.name;
    PlatAudioEngine* engine = AudioDevice_State()->engine;
    Sound_Init();  // a second start changes nothing
    EXPECT_EQ(engine, AudioDevice_State()->engine) << c.name;
    EXPECT_EQ(c.com ? 1 : 0, Sound_ComBalance()) << c.name;
    Sound_Update(0xFF);
    Sound_Shutdown();
    EXPECT_FALSE(Sound_Running()) << c.name;
    EXPECT_EQ(nullptr, AudioDevice_State()->engine) << c.name;
    EXPECT_EQ(0, Sound_ComBalance()) << c.name;
    CmdLine_Free();
    AudioDevice_Mix()->soundDisabled = false;
    PlatAudio_FailEngineCreation(false);
  }
  // Again after a shutdown, with the owners' steps.
  HookEverything();
  Sound_Reset();
  Sound_Shutdown();
  EXPECT_TRUE(g_calls.empty()) << "nothing runs before the start";
  Sound_Init();
  ASSERT_NE(nullptr, AudioDevice_State()->engine);
  Sound_Reset();
  EXPECT_NE(nullptr, AudioDevice_State()->engine) << "a reset keeps the device";
  Sound_Shutdown();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"reset", "shutdown"}));
}

// The listener follows camera 0; a jump of more than 10 units carries no
// velocity; only listener 0 answers.
TEST_F(SoundCoreTest, Listener) {
  Sound_Init();
  Camera* camera = Camera_Record(0);
  ASSERT_NE(nullptr, camera);
  const Camera saved = *camera;
  camera->position = {1, 2, 3};
  Sound_Update(0xFF);
  camera->position = {4, 2, 3};
  Sound_Update(0xFF);
  EXPECT_EQ(1.0f, Sound_ListenerPreviousPosition().x);
  EXPECT_EQ(4.0f, Sound_ListenerPosition().x);
  camera->position = {40, 2, 3};
  Sound_Update(0xFF);
  EXPECT_EQ(40.0f, Sound_ListenerPreviousPosition().x);
  Vec3 p{7, 7, 7};
  EXPECT_FALSE(Sound_GetListener(&p, nullptr, 1));
  EXPECT_EQ(7.0f, p.x);
  EXPECT_TRUE(Sound_GetListener(&p, nullptr, 0));
  EXPECT_EQ(40.0f, p.x);
  *camera = saved;
}

// The display settings' services stay whole under the audio's wrapper: the
// disabled flag reaches the device and the renderer's still hears it.
class DisplayRecorder : public DisplayServices {
 public:
  float brightness = 0.0f;
  int disabled = -1;
  void Render_SetBrightness(float b) override { brightness = b; }
  void Sound_SetDisabled(bool d) override { disabled = d ? 1 : 0; }
  bool OptionsPage_Unchanged() override { return false; }
};

TEST_F(SoundCoreTest, DisplayServicesForward) {
  DisplayRecorder recorder;
  DisplayServices_Install(&recorder);
  Audio_Install();
  ASSERT_NE(&recorder, &DisplayServices_Get());
  DisplayServices_Get().Sound_SetDisabled(true);
  EXPECT_TRUE(AudioDevice_Mix()->soundDisabled);
  EXPECT_EQ(1, recorder.disabled);
  DisplayServices_Get().Render_SetBrightness(0.5f);
  EXPECT_EQ(0.5f, recorder.brightness);
  EXPECT_FALSE(DisplayServices_Get().OptionsPage_Unchanged());
  DisplayServices_Install(nullptr);
  AudioAnswers_Install(nullptr);
  AudioListenerService_Install(nullptr);
  Engine_ClearSteps();
}

// A level's mixer chunk is read on the loader thread while the main
// thread's sound frames walk the categories: its forty categories (the list
// grows, and is replaced, twice on the way) are built in by the main
// thread, by the load's end at the latest. A frame reading a list the
// loader has freed is what the thread checker reports otherwise.
TEST_F(SoundCoreTest, AMixerReadOnTheLoaderThreadIsBuiltInByTheMainThread) {
  TestRoots roots;
  ASSERT_TRUE(Files_SetWorkingFolder());
  Console_Init();
  ChunkDispatcher_Reset();
  ResourceContext_InitAll();
  Audio_Install();
  SoundChunks_InstallChunkHandlers();
  Sound_Init();
  ASSERT_TRUE(SoundMixer_Exists());
  SoundMixerWriter mixer;
  mixer.version = 10;  // with the master effect and the ducking set
  mixer.effectBlocks = true;
  const float master[4] = {0.5f, 1.0f, 100.0f, 0.9f};
  std::memcpy(mixer.master, master, sizeof master);
  mixer.ducking[1] = 0.3f;
  const float one = 1.0f;
  std::memcpy(&mixer.word, &one, 4);
  for (int i = 0; i < 40; ++i) {
    SoundMixerWriterCategory c;
    c.name = "level cat " + std::to_string(i);
    if (i) c.parent = "level cat " + std::to_string(i - 1);
    std::memcpy(&c.words[0], &one, 4);
    mixer.categories.push_back(c);
  }
  ChunkBuilder b;
  b.FileHeader();
  SoundMixerWriter_Write(b, mixer);
  b.EndMarker();
  const std::vector<uint8_t> file = b.Take();
  ASSERT_TRUE(roots.WriteGameFile("Envs/Mixer.pc", file.data(), file.size()));
  Loader_Init();
  ASSERT_TRUE(Loader_AddFile("Envs\\Mixer.pc", nullptr));
  Loader_Start(kResourceContextDefault, 1);
  for (int i = 0; i < 2000 && Loader_GetState() == kLoaderLoading; ++i) {
    for (int k = 0; k < 20; ++k) Sound_Update(kSoundUpdateAll);
    Loader_Update();
  }
  EXPECT_EQ(Loader_GetState(), kLoaderWaitingForUser);
  EXPECT_EQ(Loader_Request(0)->result, 1);
  EXPECT_EQ(SoundCategory_Count(), 40u);
  const SoundCategory* last = SoundCategory_Find(NameHash_Compute("level cat 39"));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->parent, SoundCategory_Find(NameHash_Compute("level cat 38")));
  // The mixer's master effect and ducking set reach the bus processors
  // once their second's fade has run.
  for (int i = 0; i < 12; ++i) Sound_Update(kSoundUpdateAll);
  LimiterParams limit;
  ASSERT_TRUE(Bus(kMasterEffectBus)->Effect(0)->GetParameters(&limit, sizeof limit));
  EXPECT_FLOAT_EQ(limit.threshold, 0.5f);
  EXPECT_FLOAT_EQ(limit.lookAheadMs, 1.0f);
  EXPECT_FLOAT_EQ(limit.releaseMs, 100.0f);
  EXPECT_FLOAT_EQ(limit.outputGain, 0.9f);
  DuckingParams duck;
  ASSERT_TRUE(Bus(kMainBus)->Effect(0)->GetParameters(&duck, sizeof duck));
  EXPECT_FLOAT_EQ(duck.threshold, 0.3f);
  Loader_Reset();
  Sound_Shutdown();
  ChunkDispatcher_Reset();
  DisplayServices_Install(nullptr);
  AudioAnswers_Install(nullptr);
  AudioListenerService_Install(nullptr);
  Engine_ClearSteps();
  Console_Shutdown();
}
}  // namespace

namespace {
// "SDGS": version 0 sets the default group limit from its u32; a later
// version leaves it; a body too short is refused.
TEST(GroupLimitChunkTest, VersionsAndShortBody) {
  struct Case {
    uint32_t version;
    std::vector<uint8_t> body;
    bool ok;
    uint32_t limit;
  } cases[] = {
      {0, {5, 0, 0, 0}, true, 5},
      {1, {9, 0, 0, 0}, true, 3},
      {0, {9, 0}, false, 3},
  };
  for (const Case& c : cases) {
    Sound_SetDefaultGroupLimit(3);
    ChunkHeader header{};
    header.headerSize = 16;
    const uint32_t words[4] = {ChunkTag("SDGS"), 16 + uint32_t(c.body.size()), c.version, 0};
    std::vector<uint8_t> file;
    for (uint32_t w : words)
      for (int b = 0; b < 4; b++) file.push_back(uint8_t(w >> (8 * b)));
    file.insert(file.end(), c.body.begin(), c.body.end());
    file.insert(file.end(), {0xEE, 0xEE, 0xEE, 0xEE});  // the next chunk's bytes
    BytesStream s(file);
    ASSERT_TRUE(ChunkReader_ReadTag(s.Reader()));
    ASSERT_TRUE(ChunkReader_ReadHeader(s.Reader(), header.words, 16));
    EXPECT_EQ(c.ok, GroupLimitChunk_Load(header, s.Reader())) << c.version;
    EXPECT_EQ(c.limit, Sound_DefaultGroupLimit()) << c.version;
  }
  Sound_SetDefaultGroupLimit(0);
}
}  // namespace
