// The movie players and the full-screen driver on the device stand-in with
// the fake clock: the command's options, paths and their confinement, the
// pacing of the blocking loop, skips and closes, the sound voice, "-novid",
// texture slots and the player list.
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/game_hooks.h"
#include "app/input/input_device.h"
#include "app/window.h"
#include "audio/device/audio_device.h"
#include "audio/voices/sound_mix.h"
#include "gui/movies/fmv_player.h"
#include "platform/input_script.h"
#include "platform/time.h"
#include "render/core/tests/render_fixture.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "tools/ivf_writer.h"
#include "tools/testsupport/scoped_audio_answers.h"
#include "tools/testsupport/scoped_install.h"

namespace {
// Records what the movie asks of the sound.
class MovieAudio : public AudioAnswers {
 public:
  int32_t AudioDevice_CreateStreamVoice(uint32_t, bool, bool, float, uint32_t) override { return nextVoice; }
  void StartStreamVoice(int32_t voice) override {
    started = voice;
    startedAtFrame = framesShown;
    startedPreparing = StreamVoicePreparing(voice);
    pumpsAtStart = pumps;
  }
  // The stream opens on the audio side in `preparePumps` pumps of the mix
  // (never when negative).
  bool StreamVoicePreparing(int32_t) override { return preparePumps < 0 || pumps < preparePumps; }
  bool MixActive() override { return mixActive; }
  void PumpMix() override { ++pumps; }
  void StopDeviceVoice(int32_t* handle) override {
    stopped = *handle;
    *handle = -1;
  }
  void Music_Pause() override { ++pauses; }
  void Music_Resume() override { ++resumes; }
  void SoundMix_Activate(uint32_t hash, float) override { active = hash; }
  void SoundMix_Deactivate(uint32_t hash, float) override { deactivated = hash; }
  bool SoundMix_IsActive(uint32_t hash) override { return hash == active; }
  int32_t nextVoice = 5;
  int32_t started = -1, stopped = -1, pauses = 0, resumes = 0;
  uint32_t active = 0, deactivated = 0;
  uint32_t framesShown = 0, startedAtFrame = 99;
  bool mixActive = false, startedPreparing = false;
  int32_t preparePumps = 0, pumps = 0, pumpsAtStart = -1;
};

struct Seen {
  uint32_t flags = 0, fitMode = 0;
  bool seen = false;
};
Seen g_seen;
void SeeStart() {
  const FmvPlayer* p = Fmv_FullscreenPlayer();
  g_seen.seen = p != nullptr;
  if (p) g_seen.flags = p->flags, g_seen.fitMode = p->fitMode;
}

// Per shown frame: the clock moves by the frame's work, and one frame of
// the test may take long.
uint32_t g_frames = 0;
uint32_t g_slowFrame = 0;
int64_t g_workTicks = 0;
void OnFrame(uint32_t, float) {
  ++g_frames;
  PlatTime_FakeAdvance(g_frames == g_slowFrame ? 1000000 : g_workTicks);  // 100 ms, or the frame's work
}

class FmvPlayerTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    PlatTime_FakeEnable(true, 0);
    Start(320, 240);
    Fmv_ResetStats();
    Fmv_SetSubtitleHook(&OnFrame);
    g_frames = g_slowFrame = 0;
    g_workTicks = 10000;  // 1 ms
    g_seen = Seen();
    Game_HookAnswers().movieStart = &SeeStart;
    WriteMovie("FMV/intro.ivf", 10);
  }
  void TearDown() override {
    Game_HookAnswers().movieStart = nullptr;
    Fmv_SetSubtitleHook(nullptr);
    FmvPlayer_ReleaseAll();
    PlatInputScript_Clear();
    PlatTime_FakeEnable(false);
    RenderTest::TearDown();
  }
  void WriteMovie(const char* path, uint32_t frames) {
    const std::vector<uint8_t> file = IvfWriter_BarsFile(32, 18, frames, 25, 1);
    ASSERT_TRUE(roots.WriteGameFile(path, file.data(), file.size()));
  }
  static void Command(const char16_t* text) { Fmv_PlayFullscreenCommand(text, false, false); }
  MovieAudio audio;
  ScopedAudioAnswers audioInstall{&audio};
};

TEST_F(FmvPlayerTest, CommandOptionsAndNames) {
  struct Case {
    const char16_t* argument;
    uint32_t playbacks;
    const char* path;
    uint32_t flags, fitMode;
  } cases[] = {
      {u"-loop intro -letterbox", 1, "FMV/intro.ivf", kFmvFlagLoop, 1},
      {u"  other   intro\t-STRETCHTOFIT", 1, "FMV/intro.ivf", 0, 0},
      {u"-crop -loop", 0, "", 0, 0},  // options alone play nothing
      {u"Cut\\Scene1.ivf", 1, "Cut/Scene1.ivf", 0, 2},
      {u"\\intro", 1, "FMV/intro.ivf", 0, 2},
      {u"-SKIP=5 missing", 1, "FMV/missing.ivf", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path));
    Fmv_ResetStats();
    g_seen = Seen();
    Command(c.argument);
    EXPECT_EQ(Fmv_Stats().playbacks, c.playbacks);
    EXPECT_STREQ(Fmv_Stats().lastPath, c.path);
    EXPECT_EQ(g_seen.seen, c.playbacks != 0);
    EXPECT_EQ(g_seen.flags, c.flags);
    EXPECT_EQ(g_seen.fitMode, c.fitMode);
    EXPECT_EQ(FmvPlayer_Count(), 0u);  // released at the end
    EXPECT_EQ(Fmv_FullscreenPlayer(), nullptr);
  }
}

TEST_F(FmvPlayerTest, PathsAreSplitAndConfined) {
  struct Case {
    const char* name;
    bool ok;
    const char* path;
    const char* file;
  } cases[] = {
      {"Cut\\Scene1.ivf", true, "Cut/Scene1.ivf", "Scene1"},
      {"\\intro", true, "FMV/intro.ivf", "intro"},
      {"intro", true, "FMV/intro.ivf", "intro"},
      {"a/b\\c.d.e", true, "a/b/c.d.ivf", "c.d"},
      {"..\\..\\etc\\passwd", false, "", ""},
      {"/etc/passwd", false, "", ""},
      {"C:\\movie", false, "", ""},
      {"FMV\\", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    char path[300], file[300];
    EXPECT_EQ(Fmv_MoviePath(c.name, path, sizeof path, file, sizeof file), c.ok) << c.name;
    EXPECT_STREQ(path, c.path) << c.name;
    EXPECT_STREQ(file, c.file) << c.name;
  }
  const std::string longName(kFmvMovieNameChars, 'a');
  char path[600], file[600];
  EXPECT_FALSE(Fmv_MoviePath(longName.c_str(), path, sizeof path, file, sizeof file));
  // The hostile name of the command reaches no file and no sound.
  Command(u"..\\..\\secret");
  EXPECT_STREQ(Fmv_Stats().lastPath, "");
  EXPECT_EQ(audio.started, -1);
}

TEST_F(FmvPlayerTest, PacingAccumulatesDeadlinesAndCatchesUpAfterASlowFrame) {
  // 10 frames at 25 fps take 400 ms whatever each frame's work.
  for (uint32_t slow : {0u, 3u}) {
    SCOPED_TRACE(slow);
    g_frames = 0;
    g_slowFrame = slow;
    const int64_t start = PlatTime_Counter();
    EXPECT_TRUE(Fmv_PlayFullscreen("intro", -1.0f, 2, false, 0, 0));
    EXPECT_EQ(g_frames, 10u);
    EXPECT_EQ(Fmv_Stats().lastFrames, 10u);
    const int64_t elapsed = PlatTime_Counter() - start;
    EXPECT_GE(elapsed, 4000000);
    EXPECT_LT(elapsed, 4000000 + 20000);  // the driver's own steps
  }
  // The sound starts before the first frame and stops at the end; music is
  // paused around the movie.
  EXPECT_EQ(audio.started, 5);
  EXPECT_EQ(audio.startedAtFrame, 0u);
  EXPECT_EQ(audio.stopped, 5);
  EXPECT_EQ(audio.pauses, 2);
  EXPECT_EQ(audio.resumes, 2);
}

// The movie's clock starts once its sound's stream has opened: a voice
// started while it still opens would sound only from a later frame's pump,
// after a slow first frame, and the stop after the last frame would cut off
// as much of it. A stream that never opens holds the movie only so long.
TEST_F(FmvPlayerTest, TheClockStartsWithTheSoundOnceItsStreamHasOpened) {
  struct Case {
    const char* what;
    bool mixActive;
    int32_t preparePumps;
    int32_t pumpsAtStart;
    bool startedPreparing;
  } cases[] = {
      {"opens in three pumps", true, 3, 3, false},
      {"open at once", true, 0, 0, false},
      {"never opens", true, -1, int32_t(kFmvSoundWaitPumps), true},
      {"no mix to pump", false, 3, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    audio.mixActive = c.mixActive;
    audio.preparePumps = c.preparePumps;
    audio.pumps = 0;
    g_frames = 0;
    EXPECT_TRUE(Fmv_PlayFullscreen("intro", -1.0f, 2, false, 0, 0));
    EXPECT_EQ(audio.started, 5);
    EXPECT_EQ(audio.pumpsAtStart, c.pumpsAtStart);
    EXPECT_EQ(audio.startedPreparing, c.startedPreparing);
    EXPECT_EQ(g_frames, 10u);
    EXPECT_EQ(audio.stopped, 5);
  }
}

TEST_F(FmvPlayerTest, SkipAndCloseStopAtAFrameBoundaryAsFinished) {
  char why[160];
  const char script[] = "1 key down 0x1B\n";
  ASSERT_TRUE(PlatInputScript_Load(script, sizeof script - 1, why, sizeof why)) << why;
  // The press comes before the third frame is read.
  struct Injector {
    static void OnFrame(uint32_t, float) {
      if (++g_frames == 2) PlatInputScript_Feed(1);
    }
  };
  Fmv_SetSubtitleHook(&Injector::OnFrame);
  Input_CreateDevices();
  EXPECT_TRUE(Fmv_PlayFullscreen("intro", -1.0f, 2, false, 0, 0));
  EXPECT_EQ(Fmv_Stats().lastFrames, 2u);
  EXPECT_TRUE(Fmv_Stats().lastSkipped);
  EXPECT_EQ(audio.stopped, 5);
  Input_DestroyDevices();
  // A close request ends the movie the same way.
  struct Closer {
    static void OnFrame(uint32_t, float) {
      if (++g_frames == 2) Window_OnClose();
    }
  };
  g_frames = 0;
  Fmv_SetSubtitleHook(&Closer::OnFrame);
  EXPECT_TRUE(Fmv_PlayFullscreen("intro", -1.0f, 2, false, 0, 0));
  EXPECT_EQ(Fmv_Stats().lastFrames, 2u);
  EXPECT_TRUE(Fmv_Stats().lastClosed);
}

TEST_F(FmvPlayerTest, NovidMissingFileAndSnapshot) {
  // A missing movie is no failure: nothing shows and the player finishes.
  EXPECT_TRUE(Fmv_PlayFullscreen("none", -1.0f, 2, false, 0, 0));
  EXPECT_EQ(Fmv_Stats().lastFrames, 0u);
  EXPECT_EQ(audio.stopped, 5);
  // The snapshot is held while the movie plays, unless it is 0 or none.
  EXPECT_TRUE(Fmv_PlayFullscreen("intro", -1.0f, 2, false, 0, 0x1234));
  EXPECT_EQ(audio.active, 0x1234u);
  EXPECT_EQ(audio.deactivated, 0x1234u);
  audio.active = 0;
  EXPECT_TRUE(Fmv_PlayFullscreen("intro", -1.0f, 2, false, 0, kFmvNoMixSnapshot));
  EXPECT_EQ(audio.active, 0u);
  // "-nosound" only marks the player: the device layer answers for the sound.
  ASSERT_TRUE(CmdLine_Parse("-nosound"));
  Command(u"intro");
  EXPECT_EQ(g_seen.flags, kFmvFlagNoSound);
  CmdLine_Free();
  ASSERT_TRUE(CmdLine_Parse("-novid"));
  Fmv_ResetStats();
  EXPECT_FALSE(Fmv_PlayFullscreen("intro", -1.0f, 2, false, 0, 0));
  EXPECT_FALSE(Fmv_StartFullscreenChecked("intro", 32, -1.0f, 2, false, 0, 0));
  EXPECT_EQ(Fmv_Stats().playbacks, 0u);
  EXPECT_EQ(FmvPlayer_Count(), 0u);
}

// The movie's voice starts at the movie category's level, not at full.
TEST_F(FmvPlayerTest, TheSoundVoiceTakesTheMovieCategorysLevel) {
  Sound_InitMixer();
  SoundCategory* movies = SoundCategory_Construct("fmv", kFmvDefaultSoundCategory);
  ASSERT_NE(movies, nullptr);
  movies->effective = 0.25f;
  audio.nextVoice = AudioDevice_AllocVoice();
  ASSERT_NE(AudioDevice_GetVoice(audio.nextVoice), nullptr);
  AudioDevice_GetVoice(audio.nextVoice)->volume = 1.0f;
  EXPECT_EQ(FmvSound_Start("intro"), audio.nextVoice);
  EXPECT_FLOAT_EQ(AudioDevice_GetVoice(audio.nextVoice)->volume, 0.25f);
  // Without the category the voice keeps the level it was made with.
  Sound_ShutdownMixer();
  AudioDevice_GetVoice(audio.nextVoice)->volume = 1.0f;
  FmvSound_Start("intro");
  EXPECT_FLOAT_EQ(AudioDevice_GetVoice(audio.nextVoice)->volume, 1.0f);
  AudioDevice_FreeVoice(audio.nextVoice);
  audio.nextVoice = 5;
}

TEST_F(FmvPlayerTest, PlayersOnTexturesAndTheList) {
  FmvPlayer* a = FmvPlayer_Construct();
  FmvPlayer* b = FmvPlayer_Construct();
  FmvPlayer* c = FmvPlayer_Construct();
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(FmvPlayer_Count(), 3u);
  EXPECT_FALSE(FmvPlayer_Open(a, "intro", -2, 32));
  EXPECT_EQ(a->state, kFmvFailed);
  // The player keeps its own copy of the name.
  char name[16] = "intro";
  EXPECT_TRUE(FmvPlayer_Open(b, name, 3, 32));
  std::strcpy(name, "..\\gone");
  EXPECT_STREQ(b->movieName, "intro");
  EXPECT_FALSE(FmvPlayer_Open(c, "intro", 3, 32));  // b holds slot 3
  EXPECT_EQ(c->state, kFmvFailed);
  EXPECT_TRUE(FmvPlayer_Play(b));
  EXPECT_EQ(b->state, kFmvFinished);
  EXPECT_STREQ(Fmv_Stats().lastPath, "FMV/intro.ivf");
  EXPECT_FALSE(FmvPlayer_Open(c, "intro", 3, 32));  // still held while Finished
  EXPECT_FALSE(FmvPlayer_Play(c));
  // A player released while listed is deleted by the next update, the walk
  // going on past it.
  b->state = kFmvClosed;
  FmvPlayer_UpdateAll();
  EXPECT_EQ(FmvPlayer_Count(), 2u);
  FmvPlayer_Release(a);
  FmvPlayer_Release(c);
  EXPECT_EQ(FmvPlayer_Count(), 0u);
}
}  // namespace
