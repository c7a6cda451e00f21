#include <cstring>
#include <map>
#include <string>

#include "entity/engine_classes/presentation/cutscene_controller.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "foundation/text/name_hash.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "network/base/net_game.h"
#include "tools/effect_entity_writer.h"

namespace {
struct FakeCutscene {
  bool playing = false, ignoresDuration = false, autoStart = false, direct = false;
  float time = 0.0f, duration = 0.0f;
  uint32_t mask = 0xFFFFFFFFu;
  int starts = 0, stops = 0, ends = 0, steps = 0;
  std::string order;  // "t" for a one-off track pass, "e" for the end script
  float seekedTo = -1.0f;
  uint32_t selected = 0;
  struct Here {
    float time;
    uint32_t mask;
    bool statistics, settle, suppress;
  };
  std::vector<Here> here;
};

class FakeCutscenes : public CutsceneControlService {
 public:
  std::map<uint32_t, FakeCutscene> all;
  FakeCutscene& Add(const char* name) { return all[NameHash_Compute(name)]; }
  static FakeCutscene* F(void* c) { return static_cast<FakeCutscene*>(c); }
  void* Find(uint32_t hash) override {
    auto it = all.find(hash);
    return it == all.end() ? nullptr : &it->second;
  }
  bool IsPlaying(void* c) override { return F(c)->playing; }
  float Time(void* c) override { return F(c)->time; }
  float Duration(void* c) override { return F(c)->duration; }
  bool IgnoresDuration(void* c) override { return F(c)->ignoresDuration; }
  bool StartsAutomatically(void* c) override { return F(c)->autoStart; }
  bool PlaysDirectly(void* c) override { return F(c)->direct; }
  void Start(void* c, bool) override {
    F(c)->playing = true;
    ++F(c)->starts;
  }
  void Stop(void* c) override {
    F(c)->playing = false;
    ++F(c)->stops;
  }
  void Seek(void* c, float t) override { F(c)->seekedTo = t; }
  bool SelectByHash(void* c, uint32_t h) override {
    F(c)->selected = h;
    return true;
  }
  uint32_t EventMask(void* c) override { return F(c)->mask; }
  void SetEventMask(void* c, uint32_t m) override { F(c)->mask = m; }
  void RunOneOffTracks(void* c) override { F(c)->order += 't'; }
  void RunEnd(void* c) override {
    ++F(c)->ends;
    F(c)->order += 'e';
  }
  void FrameStep(void* c) override { ++F(c)->steps; }
  void StartHere(void* c, float t, uint32_t mask, bool statistics, bool settle, bool suppress) override {
    F(c)->playing = true;
    F(c)->here.push_back({t, mask, statistics, settle, suppress});
  }
};

struct StartPayload {
  uint32_t hash;
  float time;
  uint32_t mask;
  uint8_t flags;
};
StartPayload ReadStart(const std::vector<uint8_t>& p) {
  StartPayload s{};
  if (p.size() < 16) return s;
  std::memcpy(&s.hash, p.data(), 4);
  std::memcpy(&s.time, p.data() + 4, 4);
  std::memcpy(&s.mask, p.data() + 8, 4);
  s.flags = p[12];
  return s;
}

class CutsceneControllerTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    CutsceneControl_Install(&fake);
  }
  void TearDown() override {
    CutsceneControl_Install(nullptr);
    EngineClassTest::TearDown();
  }
  CutsceneController* MakeController(const char* name) {
    CutsceneController* c = Make<CutsceneController>(EntityGuid(950));
    String_Assign(&c->cutsceneName, name);
    c->flags &= ~kCutsceneCtlStartCheck;
    return c;
  }
  // The messages of one type sent since the last clear.
  std::vector<ScriptTestSent> SentOf(uint16_t type) {
    std::vector<ScriptTestSent> out;
    for (const ScriptTestSent& s : recorder.sent)
      if (s.type == type) out.push_back(s);
    return out;
  }
  static bool Word(Entity* e, uint16_t type, uint32_t v) { return Send(e, type, &v, 4); }
  CutsceneRuntime* MakeRuntime(EntityGuid guid) {
    auto* o = new CutsceneRuntime(guid);
    made_.push_back(o);
    return o;
  }
  static bool Start(CutsceneRuntime* o, uint16_t type, const char* name, float time, uint8_t flags,
                    uint32_t mask = 0xF0u) {
    uint8_t p[16] = {};
    const uint32_t hash = NameHash_Compute(name);
    std::memcpy(p, &hash, 4);
    std::memcpy(p + 4, &time, 4);
    std::memcpy(p + 8, &mask, 4);
    p[12] = flags;
    NetMessage m{};
    m.type = type;
    m.payload = p;
    m.payloadLength = 16;
    m.target = o->guid;
    return o->HandleMessage(&m);
  }
  FakeCutscenes fake;
};

// Activation of a cutscene played on every machine sends 162 to the
// controller's own GUID with the start time and the event mask, and marks it
// playing; one with physical actors is started and seeked here.
TEST_F(CutsceneControllerTest, ActivationStartsEverywhereOrDirectly) {
  fake.Add("intro");
  FakeCutscene& direct = fake.Add("crash");
  direct.direct = true;
  CutsceneController* c = MakeController("intro");
  c->eventMask = 0x5;
  recorder.sent.clear();
  EXPECT_TRUE(SendF(c, 19, 3.5f));
  const std::vector<ScriptTestSent> starts = SentOf(162);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].target, 950u);
  EXPECT_EQ(starts[0].destination, 2u);
  const StartPayload s = ReadStart(starts[0].payload);
  EXPECT_EQ(s.hash, NameHash_Compute("intro"));
  EXPECT_EQ(s.time, 3.5f);
  EXPECT_EQ(s.mask, 0x5u);
  EXPECT_NE(c->flags & kCutsceneCtlPlaying, 0u);
  EXPECT_NE(c->regFlags & kEntityRegInUpdateSet, 0u);

  CutsceneController* d = Make<CutsceneController>(EntityGuid(951));
  String_Assign(&d->cutsceneName, "crash");
  recorder.sent.clear();
  EXPECT_TRUE(SendF(d, 19, 2.0f));
  EXPECT_TRUE(SentOf(162).empty());
  EXPECT_EQ(direct.starts, 1);
  EXPECT_EQ(direct.seekedTo, 2.0f);
  EXPECT_TRUE(Send(d, 4));
  EXPECT_EQ(direct.stops, 1);
  EXPECT_EQ(d->flags & kCutsceneCtlPlaying, 0u);
}

// Events are numbered from 1 and taken modulo 32: event 33 is bit 0. The
// mask reaches the runtime objects through 164; short payloads are dropped.
TEST_F(CutsceneControllerTest, EventNumbersWrapAtThirtyTwo) {
  fake.Add("intro");
  CutsceneController* c = MakeController("intro");
  c->eventMask = 0;
  recorder.sent.clear();
  EXPECT_TRUE(Word(c, 22, 33));
  EXPECT_EQ(c->eventMask, 0x1u);
  EXPECT_TRUE(Word(c, 22, 32));
  EXPECT_EQ(c->eventMask, 0x80000001u);
  EXPECT_TRUE(Word(c, 23, 1));
  EXPECT_EQ(c->eventMask, 0x80000000u);
  const std::vector<ScriptTestSent> masks = SentOf(164);
  ASSERT_EQ(masks.size(), 3u);
  uint32_t last;
  std::memcpy(&last, masks[2].payload.data(), 4);
  EXPECT_EQ(last, 0x80000000u);
  uint8_t shortWord[2] = {1, 0};
  EXPECT_TRUE(Send(c, 22, shortWord, 2));
  EXPECT_EQ(c->eventMask, 0x80000000u);
}

// A controller saved while its cutscene played restarts it at the saved
// time on its next update.
TEST_F(CutsceneControllerTest, ResumesFromASave) {
  FakeCutscene& intro = fake.Add("intro");
  CutsceneController* c = MakeController("intro");
  EXPECT_TRUE(Send(c, 3));
  intro.playing = true;
  intro.time = 4.0f;
  const std::vector<uint8_t> body = Saved(c);

  CutsceneController* back = Make<CutsceneController>(EntityGuid(952));
  LoadBody(back, body);
  EXPECT_NE(back->flags & kCutsceneCtlResume, 0u);
  EXPECT_FLOAT_EQ(back->playTime, 4.0f);
  recorder.sent.clear();
  Frame();
  const std::vector<ScriptTestSent> starts = SentOf(162);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].target, 952u);
  EXPECT_NEAR(ReadStart(starts[0].payload).time, 4.1f, 1e-5f);
  EXPECT_EQ(back->flags & kCutsceneCtlResume, 0u);
}

// While the network game layer is down, a cutscene played through messages
// counts as finished once the kept time reaches its duration, unless it does
// not end by duration.
TEST_F(CutsceneControllerTest, OfflineFinishByDuration) {
  FakeCutscene& intro = fake.Add("intro");
  intro.duration = 5.0f;
  FakeCutscene& loop = fake.Add("loop");
  loop.duration = 5.0f;
  loop.ignoresDuration = true;
  CutsceneController* c = MakeController("intro");
  CutsceneController* l = Make<CutsceneController>(EntityGuid(953));
  String_Assign(&l->cutsceneName, "loop");
  for (CutsceneController* k : {c, l}) {
    EXPECT_TRUE(Send(k, 3));
    k->playTime = 5.0f;
  }
  NetGame_End();
  CutsceneController_RefreshState(c);
  CutsceneController_RefreshState(l);
  EXPECT_EQ(c->flags & kCutsceneCtlPlaying, 0u);
  EXPECT_EQ(c->playTime, 0.0f);
  EXPECT_NE(l->flags & kCutsceneCtlPlaying, 0u);
  EXPECT_EQ(l->playTime, 5.0f);
}

// With the skip bit a start applies the event mask, runs the one-off
// tracks and the end script, and plays nothing. A disabled controller
// starts nothing.
TEST_F(CutsceneControllerTest, SkipRunsTheEndWithoutPlaying) {
  FakeCutscene& intro = fake.Add("intro");
  CutsceneController* c = MakeController("intro");
  c->flags |= kCutsceneCtlSkip;
  c->eventMask = 0x3;
  recorder.sent.clear();
  EXPECT_TRUE(Send(c, 3));
  EXPECT_EQ(intro.ends, 1);
  EXPECT_EQ(intro.order, "te");
  EXPECT_EQ(intro.mask, 0x3u);
  EXPECT_TRUE(SentOf(162).empty());
  EXPECT_EQ(c->flags & kCutsceneCtlPlaying, 0u);

  c->flags = kCutsceneCtlDisabled;
  EXPECT_TRUE(Send(c, 3));
  EXPECT_TRUE(SentOf(162).empty());
  EXPECT_EQ(intro.ends, 1);
}

namespace {
struct CountingTrack : CutscenePlayerTrack {
  explicit CountingTrack(uint32_t type, int* runs) : CutscenePlayerTrack(type), runs(runs) {}
  void Run(CutscenePlayer* player) override {
    ++*runs;
    // A run that reaches the pass again does not repeat itself.
    CutscenePlayer_RunTracksOnce(player, kCutsceneOneOffTrack);
  }
  int* runs;
};
}  // namespace

// The cutscene player behind the installed service: its physical-actors
// flag makes the controller play it directly, and a skip runs each
// one-off track not yet done exactly once (other types and done tracks
// never; a second skip runs nothing).
TEST_F(CutsceneControllerTest, PlayerServiceRunsOneOffTracksOnceAndPlaysPhysicalCastsDirectly) {
  CutsceneControl_Install(nullptr);
  CutsceneControlService* svc = CutsceneControl_Get();
  CutscenePlayer player;
  EXPECT_FALSE(svc->PlaysDirectly(&player));
  player.physicalActors = 1;
  EXPECT_TRUE(svc->PlaysDirectly(&player));

  int oneOff = 0, done = 0, other = 0;
  ASSERT_TRUE(CutscenePlayer_AddTrack(&player, new CountingTrack(kCutsceneOneOffTrack, &oneOff)));
  auto* already = new CountingTrack(kCutsceneOneOffTrack, &done);
  already->done = 1;
  ASSERT_TRUE(CutscenePlayer_AddTrack(&player, already));
  ASSERT_TRUE(CutscenePlayer_AddTrack(&player, new CountingTrack(3, &other)));
  ASSERT_TRUE(CutscenePlayer_AddTrack(&player, new CountingTrack(kCutsceneOneOffTrack, &oneOff)));
  EXPECT_FALSE(CutscenePlayer_AddTrack(&player, nullptr));
  ASSERT_EQ(player.trackCount, 4u);

  svc->RunOneOffTracks(&player);
  EXPECT_EQ(oneOff, 2);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(player.tracks[0]->done, 1);
  EXPECT_EQ(player.tracks[2]->done, 0);
  svc->RunOneOffTracks(&player);
  EXPECT_EQ(CutscenePlayer_RunTracksOnce(&player, kCutsceneOneOffTrack), 0u);
  EXPECT_EQ(oneOff, 2);
  EXPECT_EQ(CutscenePlayer_RunTracksOnce(nullptr, kCutsceneOneOffTrack), 0u);
  CutsceneControl_Install(&fake);
}

// The stored versions: version 0 has flags 1, version 1 keeps only bit 0,
// version 2 loses bit 2, version 5's event mask is dropped; the cutscene
// takes the loaded mask.
TEST_F(CutsceneControllerTest, LoadsEveryStoredVersion) {
  FakeCutscene& intro = fake.Add("intro");
  struct Case {
    uint32_t version;
    uint32_t flags;
    uint32_t wantFlags;
    uint32_t wantMask;
    float wantTime;
  } cases[] = {
      {0, 0x0, 0x1, 0xFFFFFFFFu, 0.0f},        {1, 0x27, 0x1, 0xFFFFFFFFu, 0.0f},
      {2, 0x24, 0x20, 0xFFFFFFFFu, 0.0f},      {4, 0x0, 0x0, 0xFFFFFFFFu, 2.0f},
      {5, 0x0, 0x0, 0xFFFFFFFFu, 2.0f},        {6, 0x0, 0x0, 0x12u, 2.0f},
      {7, 0x8, 0x18, 0x12u, 2.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.version);
    CutsceneControllerWriterBody b;
    b.version = k.version;
    b.flags = k.flags;
    b.playTime = 2.0f;
    b.eventMask = 0x12;
    intro.mask = 0;
    CutsceneController* c = Make<CutsceneController>(EntityGuid(954));
    LoadBody(c, CutsceneControllerWriter_Body(b));
    EXPECT_STREQ(String_Text(&c->cutsceneName), "intro");
    EXPECT_EQ(c->flags, k.wantFlags);
    EXPECT_EQ(c->eventMask, k.wantMask);
    EXPECT_EQ(intro.mask, k.wantMask);
    EXPECT_EQ(c->playTime, k.wantTime);
    Forget(c);
    delete c;
  }
}

// The runtime object: 161 starts at 0 with statistics; 162 past the end
// with flag bit 1 starts and seeks without taking over the camera; an
// unknown cutscene stays unresolved until a later message finds it; the
// object that sees its cutscene end tells the controller (message 4 to its
// GUID) on the host.
TEST_F(CutsceneControllerTest, RuntimePlaysWhereItIs) {
  CutsceneRuntime* o = MakeRuntime(960);
  EXPECT_FALSE(Start(o, 162, "outro", 12.0f, 0x2));
  EXPECT_EQ(o->resolved, 0);
  FakeCutscene& outro = fake.Add("outro");
  outro.duration = 10.0f;
  EXPECT_TRUE(Start(o, 162, "outro", 12.0f, 0x2));
  ASSERT_EQ(outro.here.size(), 1u);
  EXPECT_EQ(outro.here[0].time, 12.0f);
  EXPECT_TRUE(outro.here[0].settle);
  EXPECT_TRUE(outro.here[0].suppress);
  EXPECT_FALSE(outro.here[0].statistics);
  EXPECT_EQ(outro.here[0].mask, 0xF0u);
  EXPECT_NE(o->runtimeFlags & kRuntimeInUpdateSet, 0u);

  Frame();
  EXPECT_EQ(outro.steps, 1);
  outro.playing = false;
  recorder.sent.clear();
  Frame();
  const std::vector<ScriptTestSent> ends = SentOf(4);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].destination, 960u);
  EXPECT_EQ(o->playing, 0);
  EXPECT_EQ(o->runtimeFlags & kRuntimeInUpdateSet, 0u);

  CutsceneRuntime* r = MakeRuntime(961);
  FakeCutscene& intro = fake.Add("intro");
  intro.duration = 10.0f;
  EXPECT_TRUE(Start(r, 161, "intro", 7.0f, 0x0));
  ASSERT_EQ(intro.here.size(), 1u);
  EXPECT_EQ(intro.here[0].time, 0.0f);
  EXPECT_TRUE(intro.here[0].statistics);
  EXPECT_FALSE(intro.here[0].suppress);
  uint8_t cut[15] = {};
  NetMessage shortStart{};
  shortStart.type = 162;
  shortStart.payload = cut;
  shortStart.payloadLength = 15;
  EXPECT_TRUE(r->HandleMessage(&shortStart));
  EXPECT_EQ(intro.here.size(), 1u);
  NetMessage stop{};
  stop.type = 4;
  EXPECT_TRUE(r->HandleMessage(&stop));
  EXPECT_FALSE(intro.playing);
}

// Message 160 announces the cutscene of the controller with 161 (its own
// event mask and start-automatically flag); without the cutscene it answers
// false.
TEST_F(CutsceneControllerTest, AnnouncementOnRequest) {
  CutsceneController* c = MakeController("intro");
  EXPECT_FALSE(Send(c, 160));
  FakeCutscene& intro = fake.Add("intro");
  intro.autoStart = true;
  intro.mask = 0x9;
  recorder.sent.clear();
  EXPECT_TRUE(Send(c, 160));
  const std::vector<ScriptTestSent> s = SentOf(161);
  ASSERT_EQ(s.size(), 1u);
  const StartPayload p = ReadStart(s[0].payload);
  EXPECT_EQ(p.mask, 0x9u);
  EXPECT_EQ(p.flags, 1u);
  EXPECT_EQ(p.time, 0.0f);
}
}  // namespace
