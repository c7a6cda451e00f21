// The cutscene player's clock (ends, loops, seeks, skips, the start frame),
// its wait for the audio stream, the statistics line, the playing registry,
// and the actors on it: frozen clocks, hidden linked entities, big jumps
// and where model and animation files are looked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/model/model_instance.h"
#include "app/console.h"
#include "foundation/streams/memory_stream.h"
#include "game/cameras/cutscene/cutscene_actor.h"
#include "game/cameras/cutscene/cutscene_loader.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/cameras/cutscene/transform_track.h"
#include "game/cameras/game_cameras.h"
#include "platform/time.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "resources/services/renderer_services.h"
#include "tools/cutscene_chunk_writer.h"
#include "game/cameras/tests/cutscene_test_support.h"

namespace {

std::vector<std::string> g_loads;
// Logs each path in call order and answers that the load failed, so a search over several places
// goes on to its last candidate and g_loads shows the whole list.
bool RecordLoad(const char* path) {
  g_loads.push_back(path);
  return false;
}

// Linked entities: GUIDs listed in `present` exist; hides are recorded.
std::vector<uint32_t> g_present;
// Pairs of GUID and hide flag in call order: a normal run leaves true (hidden) first and false
// (shown again) second, which the tests read by index.
std::vector<std::pair<uint32_t, bool>> g_hides;
bool RecordHide(uint32_t guid, bool hide) {
  for (uint32_t g : g_present)
    if (g == guid) {
      g_hides.push_back({guid, hide});
      return true;
    }
  // An absent entity gives false and no record, so failed tries don't count in g_hides and the
  // actor's hidePending stays set.
  return false;
}

// A stream voice that prepares for `preparePumps` pumps of the mix (never
// when negative) and exists while `exists`.
struct StreamAudio : AudioAnswers {
  int32_t preparePumps = 0;
  int32_t pumps = 0;
  bool exists = true;
  bool started = false;
  int32_t AudioDevice_CreateStreamVoice(uint32_t, bool, bool, float, uint32_t) override { return 5; }
  // A negative count short-circuits to "still preparing" for good. With 3, the voice prepares at
  // pumps 0, 1 and 2 and is ready once pumps reaches 3.
  bool StreamVoicePreparing(int32_t) override { return preparePumps < 0 || pumps < preparePumps; }
  void StartStreamVoice(int32_t) override { started = true; }
  void StopDeviceVoice(int32_t* voice) override {
    // The handle is saved before the caller's variable is overwritten with -1; the other way round
    // the record would always read -1.
    stopped = *voice;
    *voice = -1;
  }
  int32_t stopped = -1;
  bool MixActive() override { return true; }
  void PumpMix() override { ++pumps; }
  bool VoiceExists(int32_t) override { return exists; }
};

struct Triangles : RendererServices {
  // The same count for whatever pass is asked keeps the totals exact: the 110 expected by the
  // statistics test is eleven counts of 10.
  uint32_t PassTriangleCount(uint32_t) override { return 10; }
};

// Searches the whole console ring and keeps the match with the highest index; an empty result
// means no line matched. Characters are narrowed to char, which is enough for the ASCII text
// searched for here.
std::string LastLineWith(const char* text) {
  std::string found;
  for (uint32_t i = 0; i < Console_RingLineCount(); ++i) {
    std::string line;
    for (const char16_t* p = Console_RingLine(i); p && *p; ++p) line += char(*p);
    if (line.find(text) != std::string::npos) found = line;
  }
  return found;
}

class CutscenePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The console is not shut down in TearDown, so it is set up by the first test that needs it
    // and its ring can still hold lines from earlier tests.
    if (!Console_IsInitialised()) Console_Init();
    ChunkDispatcher_Reset();
    CutsceneLoader_Install();
    CutsceneActor_SetResourceLoader(&RecordLoad);
    CutsceneActor_SetEntityHider(&RecordHide);
    g_loads.clear();
    g_present.clear();
    g_hides.clear();
  }
  void TearDown() override {
    // The cutscenes go first, while the loader and hider doubles are still installed, so anything
    // their destruction triggers still reaches the recorders.
    CutsceneRegistry_Clear();
    ChunkDispatcher_Reset();
    CutsceneActor_SetResourceLoader(nullptr);
    CutsceneActor_SetEntityHider(nullptr);
    // The audio and renderer doubles are locals of the test bodies, so the installed pointers must
    // be cleared before another test can reach them.
    AudioAnswers_Install(nullptr);
    RendererServices_Install(nullptr);
    Cutscene_SetStatisticsHook(false);
    PlatTime_FakeEnable(false);
  }
  // One object actor sliding from x 0 to x 10 over 10 s.
  static CutsceneDesc Desc(float length, uint32_t flags) {
    // The slide covers one unit per second, so an actor's x equals its local time and tests can
    // check the clock through the position. GUID 42 is the one tests put in g_present when the
    // linked entity should exist.
    CutsceneDesc c;
    c.name = "clock";
    c.length = length;
    c.flags = flags;
    CutsceneActorDesc& a = c.actors.emplace_back();
    a.version = 14;
    a.linkedGuid = 42;
    const float from[3] = {0, 0, 0}, to[3] = {10, 0, 0};
    a.tracks.push_back(CutsceneWriter_StraightTrack(from, to, 0.0f, 10.0f));
    return c;
  }
  static CutscenePlayer* Load(const CutsceneDesc& c) { return CutsceneTest_Load(c); }
};

TEST_F(CutscenePlayerTest, LengthZeroNeverEndsByTime) {
  CutscenePlayer* p = Load(Desc(0.0f, 0));
  ASSERT_NE(p, nullptr);
  CutscenePlayer_Start(p, false);
  // Three steps of 1000 s run far past the 10 s track, so only a length of 0 meaning "no end"
  // keeps this playing.
  for (int i = 0; i < 3; ++i) CutscenePlayer_Update(p, 1000.0f);
  EXPECT_TRUE(p->playing);
  CutscenePlayer_Skip(p);
  EXPECT_FALSE(p->playing);
}

TEST_F(CutscenePlayerTest, EndsExactlyAtItsLengthAndStopsOnTheNextStep) {
  CutscenePlayer* p = Load(Desc(4.0f, 0));
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 3.0f);
  // 3 + 3 would be 6, so this step is cut to 1 s and lands on 4. The cutscene still counts as
  // playing there; the end is acted on by the next update.
  CutscenePlayer_Update(p, 3.0f);
  EXPECT_FLOAT_EQ(p->time, 4.0f);
  EXPECT_FLOAT_EQ(p->actors[0]->localTime, 4.0f);  // the step was shortened
  EXPECT_TRUE(p->playing);
  CutscenePlayer_Update(p, 0.1f);
  EXPECT_FALSE(p->playing);
}

TEST_F(CutscenePlayerTest, LoopsRestartAtZeroOrTheStartOffset) {
  struct Case {
    uint32_t flags;
    float expected;
  };
  // From offset 2, a step of 9 reaches 11, which is 1 past the length of 10. That overshoot is
  // kept and added to the restart point: 2 + 1 = 3 with the offset flag, 0 + 1 = 1 without it.
  for (const Case& k : {Case{kCutsceneLooping | kCutsceneLoopToStartOffset, 3.0f}, Case{kCutsceneLooping, 1.0f}}) {
    SCOPED_TRACE(k.flags);
    CutsceneDesc d = Desc(10.0f, k.flags);
    d.startOffset = 2.0f;
    CutscenePlayer* p = Load(d);
    CutscenePlayer_Start(p, false);
    EXPECT_FLOAT_EQ(p->time, 2.0f);  // the start offset was sought
    CutscenePlayer_Update(p, 9.0f);
    EXPECT_TRUE(p->playing);
    EXPECT_FLOAT_EQ(p->time, k.expected);
    // The actors started again and stepped to the new time.
    EXPECT_FLOAT_EQ(p->actors[0]->localTime, k.expected);
    EXPECT_NEAR(p->actors[0]->position.x, k.expected, 1e-4f);
    // Each case loads a cutscene with the same name, so the last one is removed before the next is
    // loaded.
    CutsceneRegistry_Clear();
  }
}

TEST_F(CutscenePlayerTest, SeekingBackwardsReplaysFromTheStart) {
  CutscenePlayer* p = Load(Desc(10.0f, 0));
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 5.0f);
  // Going from 5 back to 1 must rewind the actors too: their local time and position have to match
  // the new time, not keep the 5 s already played.
  CutscenePlayer_Seek(p, 1.0f);
  EXPECT_FLOAT_EQ(p->time, 1.0f);
  EXPECT_FLOAT_EQ(p->actors[0]->localTime, 1.0f);
  EXPECT_NEAR(p->actors[0]->position.x, 1.0f, 1e-4f);
  CutscenePlayer_Seek(p, 6.0f);
  EXPECT_FLOAT_EQ(p->actors[0]->localTime, 6.0f);
}

TEST_F(CutscenePlayerTest, SkipRunsToTheEndAndStops) {
  // The entity must exist before Start, otherwise the hide stays pending and no hide/show pair is
  // recorded.
  g_present = {42};
  CutscenePlayer* p = Load(Desc(8.0f, 0));
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 1.0f);
  CutscenePlayer_Skip(p);
  EXPECT_FALSE(p->playing);
  EXPECT_FLOAT_EQ(p->time, 8.0f);
  ASSERT_EQ(g_hides.size(), 2u);
  EXPECT_TRUE(g_hides[0].second);
  EXPECT_FALSE(g_hides[1].second);  // the linked entity shows again
}

TEST_F(CutscenePlayerTest, TheStartFrameIgnoresTheSecondUpdate) {
  CutscenePlayer* p = Load(Desc(10.0f, 0));
  CutscenePlayer_Start(p, true);
  const float atStart = p->time;
  // The first update after a start with true is swallowed whatever its step; only the one after it
  // moves the clock, by its own 0.5 s.
  CutscenePlayer_Update(p, 0.5f);  // the per-frame caller in the same frame
  EXPECT_FLOAT_EQ(p->time, atStart);
  CutscenePlayer_Update(p, 0.5f);
  EXPECT_FLOAT_EQ(p->time, atStart + 0.5f);
}

TEST_F(CutscenePlayerTest, WaitsForItsAudioStream) {
  StreamAudio audio;
  AudioAnswers_Install(&audio);
  PlatTime_FakeEnable(true, 1000);  // real time stands still: only the pump count ends a wait
  struct Case {
    const char* what;
    int32_t preparePumps;
    bool exists;
    int32_t expectedPumps;
  };
  // The first case ends its wait inside Start as soon as the voice is ready; the other two use up
  // the full pump limit, since a voice with a negative count never stops preparing, even when it
  // no longer exists.
  for (const Case& k : {Case{"ready after 3 pumps", 3, true, 3},
                        Case{"never ready", -1, true, int32_t(kCutsceneAudioWaitPumps)},
                        Case{"gone", -1, false, int32_t(kCutsceneAudioWaitPumps)}}) {
    SCOPED_TRACE(k.what);
    audio.preparePumps = k.preparePumps;
    audio.pumps = 0;
    audio.exists = k.exists;
    audio.started = false;
    CutsceneDesc d = Desc(10.0f, 0);
    d.audio = "music";
    CutscenePlayer* p = Load(d);
    CutscenePlayer_Start(p, false);
    EXPECT_EQ(audio.pumps, k.expectedPumps);
    // Start leaves the audio pending even if the voice became ready during the wait; it takes an
    // update to start the voice, and that update does not advance time.
    EXPECT_TRUE(p->audioPending);
    CutscenePlayer_Update(p, 0.5f);
    EXPECT_FLOAT_EQ(p->time, 0.0f);  // the gate holds the clock
    if (k.preparePumps >= 0) {
      EXPECT_TRUE(audio.started);
      CutscenePlayer_Update(p, 0.5f);
      EXPECT_FLOAT_EQ(p->time, 0.5f);
      // The stream voice is the device's: stopped there, its file given back.
      audio.stopped = -1;
      // The record was reset to -1 just before, so the 5 seen afterwards can only come from this
      // Stop.
      p->Stop();
      EXPECT_EQ(audio.stopped, 5);
    } else if (!k.exists) {
      CutscenePlayer_Update(p, 0.5f);  // the voice is found gone after the first update
      EXPECT_EQ(p->voice, -1);
      // A vanished voice costs two updates: the first holds the clock, the second drops the handle
      // to -1. This third one moves time to 0.5, so a lost stream cannot block the cutscene for
      // ever.
      CutscenePlayer_Update(p, 0.5f);
      EXPECT_FLOAT_EQ(p->time, 0.5f);
    } else {
      // A voice that exists but never becomes ready keeps the clock at 0 on every update tried
      // here.
      CutscenePlayer_Update(p, 0.5f);
      EXPECT_FLOAT_EQ(p->time, 0.0f);
    }
    CutsceneRegistry_Clear();
  }
}

TEST_F(CutscenePlayerTest, StatisticsLine) {
  Triangles tris;
  RendererServices_Install(&tris);
  Cutscene_SetStatisticsHook(true);
  CutscenePlayer* p = Load(Desc(10.0f, 0));
  CutscenePlayer_Start(p, false);
  CutscenePlayer_SetStatistics(p, true);
  // Stopped without a single update, so the averages have no frames to divide by and must print as
  // 0.
  CutscenePlayer_Stop(p);
  EXPECT_NE(LastLineWith("Cutscene 'clock' finished. Average FPS: 0.0. Min FPS: "), "");
  EXPECT_NE(LastLineWith("Max tris: 0. Avg tris: 0."), "");
  CutscenePlayer_Start(p, false);
  CutscenePlayer_SetStatistics(p, true);
  // Two frames with equal counts make the maximum and the average the same, 110.
  CutscenePlayer_Update(p, 0.1f);
  CutscenePlayer_Update(p, 0.1f);
  CutscenePlayer_Stop(p);
  EXPECT_NE(LastLineWith("Max tris: 110. Avg tris: 110."), "");
  // Without the game's hook no record is made.
  Cutscene_SetStatisticsHook(false);
  CutsceneRegistry_Clear();
  p = Load(Desc(10.0f, 0));
  // Asking for statistics with the hook off must leave stats null, so code that uses it has to
  // allow for that.
  CutscenePlayer_SetStatistics(p, true);
  EXPECT_EQ(p->stats, nullptr);
}

TEST_F(CutscenePlayerTest, PlayingCutscenesAreTheUpdateRegistrysMembers) {
  CutscenePlayer* p = Load(Desc(10.0f, 0));
  GameCameraService cameras;
  // Loading alone does not make a cutscene count as playing; it joins the registry, keyed by the
  // hash of its name, at Start and leaves it at Stop.
  EXPECT_FALSE(cameras.Cutscene_Playing());
  CutscenePlayer_Start(p, false);
  UpdateRegistry* reg = UpdateRegistry_Get();
  EXPECT_EQ(UpdateRegistry_Find(&reg->members, NameHash_Compute("clock")), p);
  EXPECT_TRUE(cameras.Cutscene_Playing());
  CutscenePlayer_Stop(p);
  EXPECT_EQ(UpdateRegistry_Find(&reg->members, NameHash_Compute("clock")), nullptr);
  EXPECT_FALSE(cameras.Cutscene_Playing());
}

TEST_F(CutscenePlayerTest, AStartMessageSeeksQuietlyAndStartsNoAudioPastTheEnd) {
  StreamAudio audio;
  AudioAnswers_Install(&audio);
  CutsceneDesc d = Desc(4.0f, 0);
  d.audio = "music";
  CutscenePlayer* p = Load(d);
  // The two fives checked below are unrelated: optionMask is the 5 passed here, while voice is the
  // handle StreamAudio hands out. quietSeek must be back at 0 once the call returns.
  CutscenePlayer_StartFromMessage(p, 2.0f, 5, 0x2, false);
  EXPECT_TRUE(p->playing);
  EXPECT_FLOAT_EQ(p->time, 2.0f);
  EXPECT_EQ(p->optionMask, 5);
  EXPECT_EQ(p->quietSeek, 0);
  EXPECT_EQ(p->voice, 5);
  CutscenePlayer_Stop(p);
  // 9 s lies past the length of 4, so the time is held at 4 and no voice is made, although
  // HasAudio still reports that the cutscene has audio.
  CutscenePlayer_StartFromMessage(p, 9.0f, -1, 0x2, false);
  EXPECT_EQ(p->voice, -1);  // past the end: no stream
  EXPECT_TRUE(p->HasAudio());
  EXPECT_FLOAT_EQ(p->time, 4.0f);
}

TEST_F(CutscenePlayerTest, SubtitleAlphaRisesAndFallsAtItsEdges) {
  CutscenePlayer p;
  p.subtitleFrom = 1.0f;
  p.subtitleUntil = 3.0f;
  struct Case {
    float time, alpha;
  };
  // The expected values fit a ramp of 0.25 s at each edge: 0.1 / 0.25 = 0.4 after the start, 0.05
  // / 0.25 = 0.2 before the end, and 1 in between.
  for (const Case& k : {Case{1.1f, 0.4f}, Case{2.0f, 1.0f}, Case{2.95f, 0.2f}}) {
    p.time = k.time;
    EXPECT_NEAR(CutscenePlayer_SubtitleAlpha(&p), k.alpha, 1e-4f) << k.time;
  }
}

// ---- actors ------------------------------------------------------------------------------

TEST_F(CutscenePlayerTest, AFrozenActorKeepsItsFirstPosition) {
  CutsceneDesc d = Desc(10.0f, 0);
  d.actors[0].flags = kCutsceneActorFrozen;
  // Moving the first key to x 3 makes the frozen position differ from a zero default, so the check
  // proves that the key was read.
  d.actors[0].tracks[0].keys[0].position[0] = 3.0f;
  CutscenePlayer* p = Load(d);
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 4.0f);
  EXPECT_FLOAT_EQ(p->actors[0]->localTime, 0.0f);
  EXPECT_FLOAT_EQ(p->actors[0]->position.x, 3.0f);
}

TEST_F(CutscenePlayerTest, AMissingLinkedEntityIsHiddenOnceItAppears) {
  CutscenePlayer* p = Load(Desc(10.0f, 0));
  CutscenePlayer_Start(p, false);
  CutsceneActor* a = p->actors[0];
  EXPECT_TRUE(a->hidePending);
  // With its entity missing, the actor stands at the "nowhere" position after Start; other tests
  // that leave 42 absent read the track's position only after an update.
  EXPECT_FLOAT_EQ(a->position.x, kCutsceneActorNowhere);
  CutscenePlayer_Update(p, 0.5f);
  EXPECT_TRUE(a->hidePending);
  g_present = {42};
  // Updates retry the pending hide. Once it succeeds the flag clears, and Stop then adds the
  // matching show.
  CutscenePlayer_Update(p, 0.5f);
  EXPECT_FALSE(a->hidePending);
  ASSERT_EQ(g_hides.size(), 1u);
  EXPECT_TRUE(g_hides[0].second);
  CutscenePlayer_Stop(p);
  ASSERT_EQ(g_hides.size(), 2u);
  EXPECT_FALSE(g_hides[1].second);
}

TEST_F(CutscenePlayerTest, AJumpOfMoreThanASecondSkipsAnimationEvents) {
  CutsceneDesc d = Desc(10.0f, 0);
  d.actors[0].type = 2;
  d.actors[0].version = 26;
  CutscenePlayer* p = Load(d);
  // This check guards the static_cast below, which is valid only if type 2 really produced a
  // character actor.
  ASSERT_TRUE(p->actors[0]->IsCharacter());
  CutsceneCharacterActor* a = static_cast<CutsceneCharacterActor*>(p->actors[0]);
  CutscenePlayer_Start(p, false);
  a->model = ModelInstance_Construct(0);  // no body model name: the test gives it one
  CutscenePlayer_Update(p, 0.5f);
  EXPECT_FALSE(a->bigJump);
  // The 3 s step is over the one second limit, while the 0.5 s step before it was not. The model
  // update time still follows the clock, 0.5 + 3 = 3.5, and FrameStep then uses up the flag.
  CutscenePlayer_Update(p, 3.0f);
  EXPECT_TRUE(a->bigJump);
  EXPECT_FLOAT_EQ(a->lastModelUpdate, 3.5f);
  p->FrameStep();
  EXPECT_FALSE(a->bigJump);
}

TEST(CutsceneActorTest, PoseFlagsFromRenderFlags) {
  struct Case {
    uint32_t render, flags;
  };
  // Every result holds 0x1000000, and each single render bit adds one bit of its own: 0x8 adds
  // 0x2000000, 0x4 adds 0x4000000, 0x20 adds 0x20000000 and 0x1 adds 0x40000000. Combined render
  // bits are not covered.
  for (const Case& k : {Case{0, 0x1000000}, Case{0x8, 0x3000000}, Case{0x4, 0x5000000}, Case{0x20, 0x21000000},
                        Case{0x1, 0x41000000}}) {
    EXPECT_EQ(CutsceneModelActor_PoseFlags(k.render), k.flags) << k.render;
  }
}

TEST_F(CutscenePlayerTest, ModelAndAnimationFilesAreTriedInOrder) {
  CutsceneDesc d = Desc(10.0f, 0);
  d.folder = "Cuts\\Intro";
  // The numbers are ids that tie the tables to the actor's models and baseAnim. Model 0 has no
  // path entry, so it is looked for by name, ending in the cutscene's folder; model 1 has one and
  // is tried only there. The animation is looked for under the first model's name.
  d.modelNames.items = {{0, "soldier"}, {1, "crate"}};
  d.modelPaths.items = {{1, "Props\\crate.ovx"}};
  d.animNames.items = {{0, "walk"}};
  d.actors[0].type = 2;
  d.actors[0].version = 26;
  d.actors[0].models = {0, 1};
  d.actors[0].baseAnim = 0;
  CutscenePlayer* p = Load(d);
  // Called directly rather than through Start; since each load fails, the exact comparison checks
  // the order and that nothing is tried twice.
  p->actors[0]->LoadResources();
  const std::vector<std::string> expected = {
      "Characters\\soldier\\soldier.ovx",      "Characters\\soldier\\soldier.skin", "Cuts\\Intro\\soldier.ovx",
      "Props\\crate.ovx",                      "Characters\\soldier\\Anims\\walk.ovx",
      "Characters\\soldier\\Anims\\walk.anim", "Cuts\\Intro\\walk.ovx"};
  EXPECT_EQ(g_loads, expected);
}

// A level unload stops what plays: the linked entity comes back, the
// cutscene leaves the playing registry and the camera count.
TEST_F(CutscenePlayerTest, StopAllEndsEveryPlayingCutscene) {
  g_present = {42};
  CutscenePlayer* p = Load(Desc(10.0f, 0));
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 1.0f);
  ASSERT_TRUE(Cutscene_AnyPlaying());
  Cutscene_StopAll();
  EXPECT_FALSE(p->playing);
  EXPECT_FALSE(Cutscene_AnyPlaying());
  ASSERT_FALSE(g_hides.empty());
  EXPECT_FALSE(g_hides.back().second);
  // The count is taken after the first stop, so a second show of the same entity by the repeated
  // call would be noticed.
  const size_t hides = g_hides.size();
  Cutscene_StopAll();  // nothing plays: nothing more happens
  EXPECT_EQ(g_hides.size(), hides);
}

// The first start loads the actors' files; later starts do not again.
TEST_F(CutscenePlayerTest, TheFirstStartLoadsTheActorsFiles) {
  CutsceneDesc d = Desc(10.0f, 0);
  d.modelNames.items = {{0, "soldier"}};
  d.actors[0].type = 2;
  d.actors[0].version = 26;
  d.actors[0].models = {0};
  CutscenePlayer* p = Load(d);
  CutscenePlayer_Start(p, false);
  EXPECT_EQ(g_loads.size(), 2u);  // the two "Characters" places (no folder)
  CutscenePlayer_Stop(p);
  CutscenePlayer_Start(p, false);
  // Both tries failed, yet the second start adds none: loading is attempted once, not repeated
  // until it succeeds.
  EXPECT_EQ(g_loads.size(), 2u);
}

}  // namespace

// A shake at an entity a playing cutscene's actor stands in for follows the
// actor (the entity itself is hidden meanwhile).
TEST_F(CutscenePlayerTest, APlayingActorAnswersForItsLinkedEntitysPosition) {
  CutscenePlayer* p = Load(Desc(10.0f, 0));
  ASSERT_NE(p, nullptr);
  Vec3 at{0, 0, 0};
  EXPECT_FALSE(Cutscene_ActorPositionByGuid(42, &at)) << "not playing";
  CutscenePlayer_Start(p, false);
  // g_present is empty here, so the entity itself is missing and the answer of x 5 after 5 s can
  // only come from the actor.
  CutscenePlayer_Update(p, 5.0f);
  ASSERT_TRUE(Cutscene_ActorPositionByGuid(42, &at));
  EXPECT_NEAR(at.x, 5.0f, 1e-3f);
  // GUIDs that no actor is linked to must give false, even while a cutscene plays.
  EXPECT_FALSE(Cutscene_ActorPositionByGuid(43, &at));
  EXPECT_FALSE(Cutscene_ActorPositionByGuid(999, &at));
  CutscenePlayer_Stop(p);
  EXPECT_FALSE(Cutscene_ActorPositionByGuid(42, &at));
}
