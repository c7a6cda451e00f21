// Music players and states on a fake device whose voices advance with a
// fixed frame time: bar lines, loops, the request queue, transitions,
// pause depth, saved music and the state records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/music/music.h"
#include "audio/music/music_state_node.h"
#include "audio/voices/sound_mix.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "resources/chunk_body.h"
#include "tools/chunk_builder.h"
#include "tools/logic_graph_writer.h"

namespace {

// A voice starts out pending and needs one Frame before it is ready. It does not play until
// FStart, and playing is false again after FStop, which also sets stopped.
struct FakeVoice {
  float position = 0.0f;
  float volume = 1.0f;
  int pendingFrames = 1;
  bool playing = false;
  bool stopped = false;
};
// Voices are only added while a test runs, so a handle is simply an index. It stays valid after a
// stop and is never given to a second voice.
std::vector<FakeVoice> g_voices;
float g_dt = 0.1f;

// The start time becomes the position at once, so a voice opened at a loop start of 2.0 reports
// 2.0 before it has played.
int32_t FOpen(uint32_t, float start) {
  FakeVoice v;
  v.position = start;
  g_voices.push_back(v);
  return int32_t(g_voices.size() - 1);
}
void FStop(int32_t v) {
  g_voices[v].stopped = true;
  g_voices[v].playing = false;
}
bool FPending(int32_t v) { return g_voices[v].pendingFrames > 0; }
bool FPlaying(int32_t v) { return g_voices[v].playing; }
float FPosition(int32_t v) { return g_voices[v].position; }
void FStart(int32_t v) { g_voices[v].playing = true; }
void FVolume(int32_t v, float volume) { g_voices[v].volume = volume; }
void FEffect(int32_t, bool) {}
// The music code gets the same step that Frame adds to the voices, which keeps its clock and their
// positions together.
float FFrame() { return g_dt; }
// The members are filled by position, so the order here must follow the one in MusicDevice.
const MusicDevice kFake = {&FOpen, &FStop, &FPending, &FPlaying, &FPosition, &FStart, &FVolume, &FEffect, &FFrame};

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_voices.clear();
    g_dt = 0.1f;
    // The device is set before Music_Init and taken away after Music_Shutdown. The fake voices are
    // cleared last of all, because a stop call made during shutdown would index into them.
    Music_SetDevice(&kFake);
    Music_Init();
  }
  void TearDown() override {
    Music_Shutdown();
    Music_SetDevice(nullptr);
    g_voices.clear();
  }
  // One device frame: pending voices count down, playing ones advance.
  void Frame() {
    // Voices move before the music update, so the update sees this frame's positions. A pending
    // voice spends the frame counting down and does not advance, and one opened inside the update
    // begins its countdown in the next Frame.
    for (FakeVoice& v : g_voices) {
      if (v.pendingFrames > 0) {
        --v.pendingFrames;
        continue;
      }
      if (v.playing) v.position += g_dt;
    }
    Music_Update();
  }
  // The track has one named layer, called like the track itself, and starts at 0. The name is
  // copied without a length check and must fit the layer's slot. Beats per bar keep their default;
  // the tests count on bars of two seconds at tempo 120.
  MusicTrack* Track(const char* name, float loopStart, float loopEnd, float tempo = 120.0f) {
    MusicTrack* t = Music_CreateTrack(name);
    std::strcpy(t->layers[0], name);
    t->loopStart = loopStart;
    t->loopEnd = loopEnd;
    t->start = 0.0f;
    t->tempo = tempo;
    return t;
  }
  // Tests use the name's hash as the id to request the state by. A track of 0 is passed for states
  // that only fade, and everything not set here keeps its default until a test changes it.
  MusicState* State(const char* name, int32_t kind, uint32_t track) {
    MusicState* s = Music_CreateState();
    s->id = NameHash_Compute(name);
    s->kind = kind;
    s->newTrack = track;
    return s;
  }
};

TEST_F(MusicTest, SnapsToTheNearestBarFromTheLoopStart) {
  MusicTrack t;
  t.tempo = 120.0f;
  t.beatsPerBar = 4;
  t.loopStart = 1.0f;
  struct Case {
    float in, out;
  } cases[] = {{3.9f, 3.0f}, {4.1f, 5.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}, {-0.2f, -1.0f}};
  for (const Case& c : cases) EXPECT_NEAR(MusicTrack_SnapToBar(&t, c.in), c.out, 1e-3f) << c.in;
  EXPECT_FLOAT_EQ(MusicTrack_BarLength(&t), 2.0f);
  // A tempo of zero gives a bar length of 0 instead of a division by zero. Opening a player on
  // this track fails and leaves the player without a track.
  t.tempo = 0.0f;
  EXPECT_EQ(MusicTrack_BarLength(&t), 0.0f);
  MusicPlayer p;
  EXPECT_FALSE(MusicPlayer_Open(&p, &t));
  EXPECT_EQ(p.track, nullptr);
}

TEST_F(MusicTest, LoopPreparesThreeSecondsAheadAndSwapsAtTheLoopEnd) {
  MusicTrack* t = Track("Loop", 2.0f, 8.0f);
  MusicState* s = State("Play", kMusicSwitch, t->id);
  ASSERT_TRUE(Music_RequestState(s->id));
  float preparedAt = -1.0f, swappedAt = -1.0f;
  // At 0.1 s a frame, 100 frames are 10 s, enough to reach the loop end at 8 s. State is noted
  // before each Frame and compared afterwards, so an event is dated by the position just before
  // it.
  for (int i = 0; i < 100 && swappedAt < 0.0f; ++i) {
    MusicPlayer* p = Music_Player(0);
    const float before = p ? MusicPlayer_Position(p) : 0.0f;
    const int32_t voice = p ? p->voices[0] : -1;
    const int32_t stateBefore = p ? p->nextState : 0;
    Frame();
    p = Music_Player(0);
    ASSERT_NE(p, nullptr);
    // nextState going from 0 to 1 marks the next voice as prepared. With the loop end at 8 that is
    // expected at 8 - 3 = 5 s.
    if (stateBefore == 0 && p->nextState == 1 && preparedAt < 0.0f) preparedAt = before;
    // Handles are not reused, so a different one in voices[0] means the swap has happened. Asking
    // for an old handle of 0 or more leaves out the first opening.
    if (voice >= 0 && p->voices[0] != voice && p->voices[0] >= 0) swappedAt = before;
  }
  EXPECT_NEAR(preparedAt, 5.0f, 0.11f);
  EXPECT_NEAR(swappedAt, 8.0f, 0.11f);
  // The new voice was opened at the loop start, so the player is back at 2.0 and goes on playing.
  EXPECT_NEAR(MusicPlayer_Position(Music_Player(0)), 2.0f, 0.11f);
  EXPECT_TRUE(Music_Player(0)->playing);
}

TEST_F(MusicTest, QueueHoldsTenAndAStateWithoutQueueingEmptiesIt) {
  MusicTrack* t = Track("Q", 0.0f, 60.0f);
  MusicState* a = State("A", kMusicSwitch, t->id);
  MusicState* lone = State("Lone", kMusicSwitch, t->id);
  lone->queueing = false;
  // No frame runs in this test, so nothing takes requests out of the queue. Ten fit, even for the
  // same state, and the eleventh is refused.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(Music_RequestState(a->id)) << i;
  EXPECT_FALSE(Music_RequestState(a->id));
  EXPECT_EQ(Music_QueueCount(), 10u);
  EXPECT_FALSE(Music_RequestState(NameHash_Compute("NoSuchState")));
  Music_StopAll();
  for (int i = 0; i < 3; ++i) Music_RequestState(a->id);
  // The three waiting requests are thrown out and the lone one takes their place, so the count is
  // 1 and not 4.
  EXPECT_TRUE(Music_RequestState(lone->id));
  EXPECT_EQ(Music_QueueCount(), 1u);
  EXPECT_EQ(Music_QueuedState(0), lone->id);
}

TEST_F(MusicTest, LoneQuickFadeOutCutsTheMusic) {
  MusicTrack* t = Track("Cut", 0.0f, 60.0f);
  MusicState* play = State("Play", kMusicSwitch, t->id);
  ASSERT_TRUE(Music_RequestState(play->id));
  for (int i = 0; i < 5; ++i) Frame();
  ASSERT_NE(Music_Player(0), nullptr);
  MusicState* cut = State("Cut", kMusicFadeOut, 0);
  cut->queueing = false;
  // The default fade-out curve is emptied first, because MusicCurve_Add would otherwise add to its
  // points. The new curve falls from 1 to 0 in 0.01 s, far less than one frame.
  cut->fadeOut.count = 0;
  MusicCurve_Add(&cut->fadeOut, 0.0f, 1.0f);
  MusicCurve_Add(&cut->fadeOut, 0.01f, 0.0f);
  // No Frame follows, so the player has to be gone by the time the request returns. The queue
  // stays empty because the cut is carried out on the spot.
  EXPECT_TRUE(Music_RequestState(cut->id));
  EXPECT_EQ(Music_Player(0), nullptr);
  EXPECT_EQ(Music_QueueCount(), 0u);
  // A slow fade does not cut: it waits its turn.
  ASSERT_TRUE(Music_RequestState(play->id));
  for (int i = 0; i < 5; ++i) Frame();
  // This state keeps the default fade-out curve. It is also set not to queue, so the curve is what
  // makes the difference: the player is still there after the request.
  MusicState* slow = State("Slow", kMusicFadeOut, 0);
  slow->queueing = false;
  EXPECT_TRUE(Music_RequestState(slow->id));
  EXPECT_NE(Music_Player(0), nullptr);
}

TEST_F(MusicTest, CrossfadeBeginsOnTheNextBarAndTheOldLayersOnlyFall) {
  MusicTrack* a = Track("Old", 0.0f, 60.0f);
  MusicTrack* b = Track("New", 0.0f, 60.0f);
  ASSERT_TRUE(Music_RequestState(State("PlayOld", kMusicSwitch, a->id)->id));
  for (int i = 0; i < 8; ++i) Frame();  // position about 0.6, bars of 2 s
  MusicState* x = State("ToNew", kMusicCrossfade, b->id);
  x->intro = false;
  x->startTime = 1.0f;
  x->outroTime = 0.0f;
  ASSERT_TRUE(Music_RequestState(x->id));
  float last = 1.0f;
  float beganAt = -1.0f;
  bool done = false;
  // The limit of 200 frames is 20 s. The position is taken before the Frame that may begin the
  // fade, and the tolerance of 0.21 around the bar line at 2 s allows for about two frames.
  for (int i = 0; i < 200 && !done; ++i) {
    MusicPlayer* p0 = Music_Player(0);
    const float pos = p0 ? MusicPlayer_Position(p0) : 0.0f;
    const bool oldPlays = p0 && p0->track == a;
    Frame();
    const MusicRequest* r = Music_CurrentRequest();
    if (beganAt < 0.0f && r && r->started) beganAt = pos;
    // The volume is compared only when slot 0 held the old track both before and after the frame.
    // Once the new track has moved into that slot, its volume says nothing about the old one.
    if (oldPlays && Music_Player(0) && Music_Player(0)->track == a) {
      EXPECT_LE(Music_Player(0)->layerVolumes[0], last + 1e-6f);
      last = Music_Player(0)->layerVolumes[0];
    }
    done = Music_Player(0) && Music_Player(0)->track == b && !Music_CurrentRequest();
  }
  EXPECT_TRUE(done);
  EXPECT_NEAR(beganAt, 2.0f, 0.21f);
  // The old layer must really have faded: a volume that stayed at 1 until the end would pass the
  // check in the loop.
  EXPECT_LT(last, 0.5f);
  // The new track ends up in slot 0, so the second slot has to be free again.
  EXPECT_EQ(Music_Player(1), nullptr);
}

TEST_F(MusicTest, PauseCountsDepth) {
  MusicTrack* t = Track("P", 0.0f, 60.0f);
  ASSERT_TRUE(Music_RequestState(State("Play", kMusicSwitch, t->id)->id));
  for (int i = 0; i < 4; ++i) Frame();
  MusicPlayer* p = Music_Player(0);
  ASSERT_NE(p, nullptr);
  // Each call returns the depth after it. Two pauses and one resume leave a depth of 1, so the
  // music is still paused in the checks that follow.
  EXPECT_EQ(Music_Pause(), 1);
  EXPECT_EQ(Music_Pause(), 2);
  EXPECT_EQ(Music_Resume(), 1);
  const float pos = MusicPlayer_Position(p);
  const int32_t bar = int32_t(p->nextBarLine * 10);
  // Music_Update is called directly, so the fake voices stand still and only the music code itself
  // could move anything. Thirty updates of 0.1 s make 3 s, longer than a bar, so a bar line
  // counted on during the pause would show.
  for (int i = 0; i < 30; ++i) Music_Update();
  EXPECT_EQ(g_voices[p->voices[0]].volume, 0.0f);
  EXPECT_EQ(MusicPlayer_Position(p), pos);
  EXPECT_EQ(int32_t(p->nextBarLine * 10), bar);
  EXPECT_EQ(Music_Resume(), 0);
  // A resume too many stays at 0 and does not go below it, so the next pause would count from 0
  // again.
  EXPECT_EQ(Music_Resume(), 0);
  // The volume comes back with the next update, not within the resume call.
  Frame();
  EXPECT_GT(g_voices[p->voices[0]].volume, 0.0f);
}

TEST_F(MusicTest, SavedMusicRestoresTheQueueInOrder) {
  MusicTrack* t = Track("S", 0.0f, 60.0f);
  MusicState* a = State("A", kMusicSwitch, t->id);
  MusicState* b = State("B", kMusicLayerFade, 0);
  ASSERT_TRUE(Music_RequestState(State("Play", kMusicSwitch, t->id)->id));
  // These frames let the first switch finish, so the two later requests are still waiting when the
  // music is saved.
  for (int i = 0; i < 4; ++i) Frame();
  ASSERT_TRUE(Music_RequestState(a->id));
  ASSERT_TRUE(Music_RequestState(b->id));
  MemoryStream* ms = MemoryStream_Create(1024);
  MemoryStreamWriter w(ms);
  Music_Save(&w);
  // The stream is turned round to read what was just written, and the body is limited to exactly
  // that number of bytes.
  ms->BeginRead();
  MemoryStreamReader r(ms);
  ChunkReader_EnterBody(&r, ms->BytesWritten());
  ASSERT_TRUE(Music_Load(&r));
  // After loading, the restore step is 2, and it falls to 0 over the next frames. The queue and
  // the track are there at once, but playing is checked only when the step has reached 0.
  EXPECT_EQ(Music_RestoreStep(), 2);
  ASSERT_EQ(Music_QueueCount(), 2u);
  EXPECT_EQ(Music_QueuedState(0), a->id);
  EXPECT_EQ(Music_QueuedState(1), b->id);
  ASSERT_NE(Music_Player(0), nullptr);
  EXPECT_EQ(Music_Player(0)->track, t);
  for (int i = 0; i < 6 && Music_RestoreStep() != 0; ++i) Frame();
  EXPECT_EQ(Music_RestoreStep(), 0);
  EXPECT_TRUE(Music_Player(0)->playing);
  EXPECT_NEAR(MusicPlayer_Position(Music_Player(0)), 0.3f, 0.21f);
  MemoryStream_Destroy(ms);
}
}  // namespace

namespace {
// A state record of kind 0 in record version v, its cross-fade data in
// kind version kv (curves as pairs below 4, else curve records).
std::vector<uint8_t> CrossfadeRecord(uint32_t v, uint32_t kv, uint32_t id, const std::vector<float>& outPts,
                                     const std::vector<float>& inPts, uint8_t queueing = 1) {
  // Fields come and go with the record version. Versions 4 to 7 have a byte before the name,
  // versions 5 to 8 one after it. Version 9 has neither: it goes version, kind, id, name, queueing
  // byte, 0x51, 1.5 and 0x52.
  ChunkBuilder b;
  b.U32(v);
  if (v == 1) b.String("old");
  b.U32(0).U32(id);
  if (v >= 4) {
    if (v < 8) b.U8(0);
    b.String("name");
  }
  if (v >= 5 && v <= 8) b.U8(0);
  if (v >= 6) b.U8(queueing);
  if (v >= 7) b.U32(0x51).F32(1.5f);
  if (v >= 9) b.U32(0x52);
  // After the kind version come the track 0x77, an outro time of 4, a float of 0, a lead time of 6
  // and a start time of 8. The test looks for these numbers in the loaded state.
  b.U32(kv).U32(0x77).F32(4.0f).F32(0.0f).F32(6.0f).F32(8.0f);
  // Points are given as x and y in turn, so the count written is half the vector's length. Each
  // point takes 13 bytes: a word, two floats and a byte.
  auto curve = [&](const std::vector<float>& pts) {
    b.U32(0).U32(uint32_t(pts.size() / 2));
    for (size_t i = 0; i + 1 < pts.size(); i += 2) b.U32(0).F32(pts[i]).F32(pts[i + 1]).U8(0);
  };
  if (kv >= 4) {
    curve(outPts);
    curve(inPts);
  } else {
    // This older layout has no counts. It is always three points, one of the outgoing curve
    // followed by one of the incoming, so both vectors need at least six floats here.
    for (size_t i = 0; i < 6; i += 2) b.F32(outPts[i]).F32(outPts[i + 1]).F32(inPts[i]).F32(inPts[i + 1]);
  }
  // The second byte is the only 1 among the flags, and the test finds it again as silent[0].
  if (kv >= 2) b.U8(0).U8(1).U8(0).U8(0);
  if (kv >= 3) b.U8(0);
  return b.Take();
}

bool LoadRecords(const std::vector<uint8_t>& bytes, uint32_t records) {
  // The stream has 16 bytes to spare, but the body is entered with the exact size, so they do not
  // count as record data.
  MemoryStream* ms = MemoryStream_Create(uint32_t(bytes.size()) + 16);
  ms->Write(bytes.data(), uint32_t(bytes.size()));
  ms->BeginRead();
  MemoryStreamReader r(ms);
  ChunkReader_EnterBody(&r, uint32_t(bytes.size()));
  bool ok = true;
  // Records are read back to back from one reader, so a record that takes too few or too many
  // bytes upsets the one behind it. Loading stops at the first failure.
  for (uint32_t i = 0; i < records && ok; ++i) ok = MusicState_Load(&r);
  MemoryStream_Destroy(ms);
  return ok;
}
}  // namespace

TEST_F(MusicTest, StateRecordsOfEachVersionAndTheirCurveRepairs) {
  const std::vector<float> out = {0, 1, 2, 0.5f, 4, 0}, in = {1, 0, 3, 0.5f, 5, 1};
  for (uint32_t v = 1; v <= 9; ++v) {
    SCOPED_TRACE(v);
    // Each version gets its own id, so the lookup cannot find a state left by an earlier round.
    const uint32_t id = 100 + v;
    ASSERT_TRUE(LoadRecords(CrossfadeRecord(v, v >= 4 ? 4 : 3, id, out, in), 1));
    const MusicState* s = Music_FindState(id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, kMusicCrossfade);
    EXPECT_EQ(s->newTrack, 0x77u);
    EXPECT_FLOAT_EQ(s->outroTime, 4.0f);
    EXPECT_FLOAT_EQ(s->leadTime, 6.0f);
    EXPECT_FLOAT_EQ(s->startTime, 8.0f);
    EXPECT_FALSE(s->intro);
    EXPECT_TRUE(s->silent[0]);
    EXPECT_FALSE(s->loop);
    EXPECT_EQ(s->inSnapshot, v >= 7 ? 0x51u : 0u);
    EXPECT_EQ(s->outSnapshot, v >= 9 ? 0x52u : 0u);
    if (v >= 4) {
      EXPECT_EQ(s->fadeOut.count, 3u);
      EXPECT_EQ(s->fadeIn.count, 3u);
    } else {
      // Pairs: x raised by i x 0.0001, ends added out to 60.
      ASSERT_EQ(s->fadeOut.count, 4u);
      // The third x was 4 and has index 2, so it becomes 4 + 2 x 0.0001 = 4.0002. The outgoing
      // curve already starts at 0 and gains only the point at 60, which makes four. The incoming
      // one starts at 1 and gains a point at each end, which makes five; these repeat the nearest
      // values, 0 and 1.
      EXPECT_NEAR(s->fadeOut.x[2], 4.0002f, 1e-5f);
      EXPECT_EQ(s->fadeOut.x[3], 60.0f);
      ASSERT_EQ(s->fadeIn.count, 5u);
      EXPECT_EQ(s->fadeIn.x[0], 0.0f);
      EXPECT_EQ(s->fadeIn.y[0], 0.0f);
      EXPECT_EQ(s->fadeIn.y[4], 1.0f);
    }
  }
  // A fade-out curve whose value at 0 lies outside [-1, 10]: both curves
  // become the defaults.
  ASSERT_TRUE(LoadRecords(CrossfadeRecord(9, 4, 200, {0, 20, 5, 0}, in), 1));
  // The incoming curve in this record was valid with three points. That it now has four shows that
  // it was replaced along with the bad one.
  const MusicState* s = Music_FindState(200);
  ASSERT_EQ(s->fadeOut.count, 3u);
  EXPECT_EQ(s->fadeOut.x[1], 5.0f);
  ASSERT_EQ(s->fadeIn.count, 4u);
  EXPECT_EQ(s->fadeIn.y[2], 1.0f);
  // Version 6 reads the queueing byte.
  ASSERT_TRUE(LoadRecords(CrossfadeRecord(6, 4, 201, out, in, 0), 1));
  EXPECT_FALSE(Music_FindState(201)->queueing);
}

TEST_F(MusicTest, CurvePointsPastTheirSlotsAreReadAndDropped) {
  // Twenty points are more than a curve has slots for, so the count is expected to stop at
  // kMusicCurvePoints.
  std::vector<float> many;
  for (int i = 0; i < 20; ++i) {
    many.push_back(float(i));
    many.push_back(1.0f);
  }
  std::vector<uint8_t> bytes = CrossfadeRecord(9, 4, 300, many, {0, 0, 1, 1});
  const std::vector<uint8_t> next = CrossfadeRecord(9, 4, 301, {0, 1, 1, 0}, {0, 0, 1, 1});
  // The second record follows without a gap. It can be found only if the surplus points of the
  // first were read past and not left in the stream.
  bytes.insert(bytes.end(), next.begin(), next.end());
  ASSERT_TRUE(LoadRecords(bytes, 2));
  EXPECT_EQ(Music_FindState(300)->fadeOut.count, kMusicCurvePoints);
  ASSERT_NE(Music_FindState(301), nullptr);
  // A count larger than the bytes left is refused, not read.
  std::vector<uint8_t> cut = CrossfadeRecord(9, 4, 302, {0, 1, 1, 0}, {0, 0, 1, 1});
  // The incoming curve promises two points of 13 bytes, 26 in all, with five flag bytes behind
  // them. Cutting 20 bytes leaves 31 - 20 = 11, too few for the count.
  cut.resize(cut.size() - 20);
  EXPECT_FALSE(LoadRecords(cut, 1));
  // The failed record leaves no state behind under its id.
  EXPECT_EQ(Music_FindState(302), nullptr);
}

// ---- snapshots and music graphs ---------------------------------------------------------

namespace {
// The music tests with a mixer holding three snapshots.
class MusicSnapshotTest : public MusicTest {
 protected:
  // The mixer comes up after the music and goes down before it. The snapshots are filed by name
  // hash, the same ids that the states carry.
  void SetUp() override {
    MusicTest::SetUp();
    Sound_InitMixer();
    for (const char* n : {"calm", "tense", "switched"}) SoundMix_Construct(NameHash_Compute(n));
  }
  void TearDown() override {
    Sound_ShutdownMixer();
    MusicTest::TearDown();
  }
  static bool Active(const char* name) { return SoundMix_IsActive(NameHash_Compute(name)); }
};
}  // namespace

// A layer fade lets its outgoing snapshot go as it begins (on a bar line)
// and brings its incoming one in when its time is reached; a switch brings
// its own in once it is done.
TEST_F(MusicSnapshotTest, StatesBringTheirSnapshotsInAndOut) {
  MusicTrack* t = Track("Theme", 0.0f, 60.0f);
  MusicState* play = State("Play", kMusicSwitch, t->id);
  play->inSnapshot = NameHash_Compute("switched");
  ASSERT_TRUE(Music_RequestState(play->id));
  // The request alone does not bring the snapshot in; it takes the frames in which the switch is
  // carried out.
  EXPECT_FALSE(Active("switched"));
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(Active("switched")) << "the switch is done";
  // This snapshot is switched on by hand so that the fade has something to let go.
  ASSERT_TRUE(SoundMix_Activate(NameHash_Compute("calm"), 0.0f));
  MusicState* tense = State("Tense", kMusicLayerFade, 0);
  tense->waitForBar = true;
  tense->layerModes[0] = 2;
  MusicCurve_Add(&tense->layerCurves[0], 0.0f, 1.0f);
  MusicCurve_Add(&tense->layerCurves[0], 2.0f, 0.5f);
  tense->outSnapshot = NameHash_Compute("calm");
  tense->inSnapshot = NameHash_Compute("tense");
  // The time counts from the beginning of the fade, not from the request, so the snapshot is due
  // about 1 s after the bar line.
  tense->inSnapshotTime = 1.0f;
  ASSERT_TRUE(Music_RequestState(tense->id));
  float begunAt = -1.0f, inAt = -1.0f;
  // Sixty frames are 6 s, enough for the bar line at 2 s and the snapshot a second later. An event
  // that does not happen leaves its time at -1, and the checks below then fail.
  for (int i = 0; i < 60; ++i) {
    const float pos = MusicPlayer_Position(Music_Player(0));
    Frame();
    const MusicRequest* r = Music_CurrentRequest();
    if (begunAt < 0.0f && r && r->started) {
      begunAt = pos;
      EXPECT_FALSE(Active("calm")) << "the outgoing snapshot goes as the fade begins";
      EXPECT_FALSE(Active("tense"));
    }
    if (inAt < 0.0f && Active("tense")) inAt = pos;
  }
  EXPECT_NEAR(begunAt, 2.0f, 0.21f) << "on the next bar line";
  EXPECT_NEAR(inAt - begunAt, 1.0f, 0.21f);
}

// A music graph's state node asks for its state as the graph passes it;
// the music factory offers the state node in place of the message-script
// node, and a record of a later node version is refused.
TEST_F(MusicTest, MusicGraphsAskForTheirStates) {
  MusicState* s = State("FromGraph", kMusicSwitch, Track("G", 0.0f, 60.0f)->id);
  LogicGraph* g = MusicGraph_Construct();
  ASSERT_NE(g, nullptr);
  LogicNodeFactory* f = g->Factory();
  // The graph uses the same factory object that the register call returns, so the list walked
  // below is the one its own nodes are made from.
  EXPECT_EQ(f, MusicStateNode_RegisterFactory());
  bool offersScript = false, offersState = false;
  for (ListNode* n = List_First(&f->offered); n != List_End(&f->offered); n = List_Next(n)) {
    offersScript = offersScript || uint32_t(n->value) == kLogicNodeTypeMessageScript;
    offersState = offersState || uint32_t(n->value) == kMusicStateNodeType;
  }
  EXPECT_FALSE(offersScript);
  EXPECT_TRUE(offersState);
  // A node made straight from the factory belongs to the caller, who deletes it.
  LogicNode* plain = f->Create(kMusicPlainNodeType);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetTypeHash(), kMusicPlainNodeType);
  delete plain;
  // start -> state node 5 -> end, loaded from its record.
  auto record = [&](uint32_t nodeVersion) {
    std::vector<uint8_t> data;
    // The node's data is two words, lowest byte first: the node version, then the id of the state
    // to ask for.
    for (uint32_t w : {nodeVersion, s->id})
      for (int i = 0; i < 4; ++i) data.push_back(uint8_t(w >> (8 * i)));
    LogicGraphWriterGraph w;
    w.nodes.push_back(LogicGraphWriter_Node(kLogicNodeTypeStart, 0, {5}));
    w.nodes.push_back(LogicGraphWriter_Node(kMusicStateNodeType, 5, {1}, data));
    w.nodes.push_back(LogicGraphWriter_Node(kLogicNodeTypeEnd, 1, {}));
    return LogicGraphWriter_Record(w);
  };
  std::vector<uint8_t> bytes = record(0);
  {
    MemReadStream r(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&r, uint32_t(bytes.size()));
    ASSERT_TRUE(g->Load(&r));
  }
  LogicGraph_Start(g);
  // Four updates are enough to pass all three nodes. No music frame runs, so the request is still
  // in the queue to be counted.
  for (int i = 0; i < 4 && LogicGraph_IsRunning(g); ++i) LogicGraph_Update(g, nullptr);
  EXPECT_EQ(Music_QueueCount(), 1u);
  EXPECT_EQ(Music_QueuedState(0), s->id);
  // Node version 1 is refused.
  bytes = record(1);
  // The first reader ended with its block, before the bytes it pointed to were replaced. This one
  // reads the same graph again with only the node version changed.
  MemReadStream r(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&r, uint32_t(bytes.size()));
  EXPECT_FALSE(g->Load(&r));
  delete g;
}
