// Animation-event sounds against a recording audio double: which sound an
// event picks, and how the servicing pass keeps, moves and releases records.
#include <cstring>
#include <set>

#include "animation/model/attach_node.h"
#include "animation/model/event_sounds.h"
#include "animation/services/game_flow_view.h"
#include "animation/tests/anim_test_support.h"
#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"

// Keeps a small voice model: handles count up from 1 and `playing` holds the voices still
// sounding. A test ends a voice by erasing it from that set, and the next servicing pass learns of
// it through VoicePlaying. The other vectors log calls in order, so tests can tell a stop from a
// release.
class EventSoundsTestAudio : public AudioAnswers {
 public:
  const AudioSoundDefinition* FindDefinition(uint32_t hash) override {
    // The result points into the vector's storage, so defs must not grow while a caller may still
    // hold it.
    for (const AudioSoundDefinition& d : defs)
      if (d.hash == hash) return &d;
    return nullptr;
  }
  bool DefinitionDisabled(const AudioSoundDefinition* d) override { return disabled.count(d->hash) != 0; }
  void Play(const AudioSoundDefinition* d, int32_t* handle, const Vec3&, float, uint32_t owner) override {
    played.push_back(d->hash);
    lastOwner = owner;
    *handle = nextVoice++;
    playing.insert(*handle);
  }
  void StopVoice(int32_t* handle, float, uint32_t) override {
    // Logged before the handle is overwritten with -1, after which the voice number would be lost.
    stopped.push_back(*handle);
    playing.erase(*handle);
    *handle = -1;
  }
  // Neither logged nor taken out of `playing`: the voice sounds on without its handle.
  void DetachVoice(int32_t* handle) override { *handle = -1; }
  // Unlike StopVoice this leaves `playing` alone, so the log shows that a handle was given up
  // without the voice being cut off.
  void ReleaseVoice(int32_t* handle) override {
    released.push_back(*handle);
    *handle = -1;
  }
  bool VoicePlaying(int32_t voice) override { return playing.count(voice) != 0; }
  void SetVoicePosition(int32_t voice, const Vec3&) override { moved.push_back(voice); }
  int32_t PlayWave(uint32_t wave, uint32_t eventId) override {
    waves.push_back(wave);
    waveEventIds.push_back(eventId);
    // A fixed handle that is not entered in `playing`, so waves stay apart from the voices
    // numbered by nextVoice.
    return 1;
  }
  bool SoundOutputOff() override { return false; }

  std::vector<AudioSoundDefinition> defs{{100, false}, {200, false}, {300, true}, {301, false}, {302, false}};
  std::set<uint32_t> disabled;
  std::vector<uint32_t> played, waves, waveEventIds;
  std::vector<int32_t> stopped, released, moved;
  std::set<int32_t> playing;
  int32_t nextVoice = 1;
  uint32_t lastOwner = 0;
};

// The game's owner predicate: every owner but 999 and the local player (1).
class EventSoundsTestFlow : public GameFlowView {
 public:
  bool HasEventSoundOwnerPredicate() override { return true; }
  // False for the two excluded owners, which therefore get the plain sound even where an
  // alternative exists.
  bool EventSoundOwnerPredicate(uint32_t owner) override { return owner != 999 && owner != 1; }
};

class EventSoundsTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    AudioAnswers_Install(&audio);
    AddSkeleton("snd", 2);
    AddSkeleton("snd_child", 2);
    // Event 1 has an alternative sound, event 2 plays sound 300, and event 4 names a wave instead
    // of a sound. Two entries share id 3 on purpose, to give the random pick something to choose
    // from.
    SoundEventDesc alt, loop, v1, v2, wave;
    alt.id = 1, alt.sound = 100, alt.altSound = 200;
    loop.id = 2, loop.sound = 300;
    v1.id = 3, v1.sound = 301;
    v2.id = 3, v2.sound = 302;
    wave.id = 4, wave.wave = "step";
    AddSoundEvents("snd", {alt, loop, v1, v2, wave});
    // The child skeleton knows event 2 alone, so a lookup of event 1 on it can succeed only by
    // reaching the owner.
    AddSoundEvents("snd_child", {loop});
    clip = AddTurnClip("snd_walk", 2, 1.0f, 4.0f);
    model = ModelInstance_Construct(Hash("snd"));
  }
  void TearDown() override {
    delete model;
    // The clip may still point at the fixture's own `timed` record, which dies with the fixture.
    // The link is cut before the base class tears down. The test for null covers a SetUp that
    // stopped before the clip was made.
    if (clip) {
      clip->timed = nullptr;
      clip->timedCount = 0;
    }
    AudioAnswers_Install(nullptr);
    GameFlowView_Install(nullptr);
    AnimTestBase::TearDown();
  }
  // A ranged event over the whole clip: the animation renews it every frame.
  void HoldEvent(uint32_t id, uint32_t flags) {
    // Words 0 and 1 hold the start and end times as raw float bits, hence memcpy: a plain
    // assignment would turn 1.0 into the integer 1. Words 2 and 3 are the event id and its flags.
    AnimTimedRecord r{};
    const float s = 0.0f, e = 1.0f;
    std::memcpy(&r.words[0], &s, 4);
    std::memcpy(&r.words[1], &e, 4);
    r.words[2] = id;
    r.words[3] = flags;
    // Copied to the member because the clip keeps a pointer, and the local ends with this
    // function.
    timed = r;
    clip->timed = &timed;
    clip->timedCount = 1;
  }
  void Frame(ModelInstance* m) {
    // The update comes first because it lets the animation fire and renew events. The pass after
    // it then keeps the renewed records and drops the rest.
    ModelInstance_Update(m, 0.1f);
    ModelInstance_ProcessAnimEvents(m);
  }
  EventSoundsTestAudio audio;
  EventSoundsTestFlow flow;
  AnimClip* clip = nullptr;
  AnimTimedRecord timed{};
  ModelInstance* model = nullptr;
};

TEST_F(EventSoundsTest, AltSoundOnlyForOtherOwners) {
  struct Case {
    bool predicate;
    uint32_t owner;
    uint32_t sound;
  } cases[] = {{false, 5, 100}, {true, 5, 200}, {true, 1, 100}, {true, 999, 100}};
  for (const Case& c : cases) {
    // Passing null removes the view from the previous case, so the first case runs with no
    // predicate at all.
    GameFlowView_Install(c.predicate ? &flow : nullptr);
    model->ownerGuid = c.owner;
    audio.played.clear();
    model->TriggerEvent(1, nullptr, nullptr, 0);
    ASSERT_EQ(audio.played.size(), 1u) << c.owner;
    EXPECT_EQ(audio.played[0], c.sound) << c.owner;
    EXPECT_EQ(model->eventSounds, nullptr);  // untracked
  }
  // A disabled sound plays nothing; a wave of a skeleton event starts
  // without the event id.
  audio.disabled.insert(100);
  audio.played.clear();
  // The last case left owner 999 with the predicate installed, which picks sound 100, so disabling
  // 100 is enough for silence.
  model->TriggerEvent(1, nullptr, nullptr, 0);
  EXPECT_TRUE(audio.played.empty());
  model->TriggerEvent(4, nullptr, nullptr, 0);
  ASSERT_EQ(audio.waves.size(), 1u);
  EXPECT_EQ(audio.waves[0], Hash("step"));
  EXPECT_EQ(audio.waveEventIds[0], 0u);
}

TEST_F(EventSoundsTest, EqualIdsPickAVariantAtRandom) {
  // A fixed seed makes the 32 picks the same in every run, so the check for both variants cannot
  // fail by chance.
  Random_Seed(12345, 678);
  std::set<uint32_t> seen;
  for (int i = 0; i < 32; ++i) {
    audio.played.clear();
    model->TriggerEvent(3, nullptr, nullptr, 0);
    // Sharing an id means one of the entries plays, not both.
    ASSERT_EQ(audio.played.size(), 1u);
    seen.insert(audio.played[0]);
  }
  EXPECT_EQ(seen, (std::set<uint32_t>{301, 302}));
}

TEST_F(EventSoundsTest, ContinuingSoundLivesWhileRenewed) {
  HoldEvent(2, 6);
  AnimInstance* a = Play(model, "snd_walk", 10);
  ASSERT_NE(a, nullptr);
  Frame(model);  // the record is made and its sound started
  ASSERT_NE(model->eventSounds, nullptr);
  EXPECT_EQ(audio.played, (std::vector<uint32_t>{300}));
  // Saved now, because the record takes a new handle once this voice ends and is started again.
  const int32_t voice = model->eventSounds->handle;
  Frame(model);  // renewed: the voice moves with the model
  EXPECT_EQ(audio.played.size(), 1u);
  EXPECT_EQ(audio.moved.back(), voice);
  audio.playing.erase(voice);  // the voice ended: released and started again
  Frame(model);
  EXPECT_EQ(audio.released.back(), voice);
  EXPECT_EQ(audio.played.size(), 2u);
  // Not renewed for one frame (paused animation): released in that frame.
  a->HandleCommand(kAnimCmdPause, nullptr);
  Frame(model);
  EXPECT_EQ(model->eventSounds, nullptr);
  // One stop in all: the first voice had ended and went through ReleaseVoice, and the second was
  // still sounding when its record was dropped.
  EXPECT_EQ(audio.stopped.size(), 1u);
}

TEST_F(EventSoundsTest, TiedRecordEndsWithItsAnimation) {
  AnimInstance* a = Play(model, "snd_walk", 10);
  ASSERT_NE(a, nullptr);
  // No timed event is set on the clip here, so nothing renews the record. The tie to the animation
  // is what keeps it alive, and the follow flag is what makes its voice move.
  model->TriggerEvent(1, a, nullptr, kEventFireTie | kEventFireFollow);
  ASSERT_NE(model->eventSounds, nullptr);
  EXPECT_TRUE(model->eventSounds->flags & kEventSoundTied);
  Frame(model);  // playing: kept and followed
  ASSERT_NE(model->eventSounds, nullptr);
  EXPECT_EQ(audio.moved.size(), 1u);
  a->HandleCommand(kAnimCmdPause, nullptr);
  Frame(model);
  EXPECT_EQ(model->eventSounds, nullptr);
  EXPECT_EQ(audio.stopped.size(), 1u);
  EXPECT_EQ(EventSoundPool_LiveRecords(), 0);
}

TEST_F(EventSoundsTest, ChildRecordsServicedOncePerFrame) {
  Time_Init();
  // Servicing once per frame depends on the engine's frame count, so this test drives the clock
  // itself with Time_EndFrame instead of only calling Frame.
  ASSERT_TRUE(Time_SetFixedStep(0.1f));
  ModelInstance* child = ModelInstance_Construct(Hash("snd_child"));
  ASSERT_NE(Play(child, "snd_walk", 10), nullptr);
  // The child plays the fixture's shared clip, so the event set on it here is fired by the child.
  HoldEvent(2, 6);
  auto* node = new OffsetChildAttach(child, true);
  ASSERT_TRUE(node->AttachAtOffset(model, Vec3{0, 0, 0}, Quat_Identity(), 0, true));
  Time_EndFrame();
  // The owner's update runs the node, which updates the child and services
  // the child's records once this frame.
  ModelInstance_Update(model, 0.1f);
  ASSERT_NE(child->eventSounds, nullptr);
  EXPECT_EQ(audio.played, (std::vector<uint32_t>{300}));
  // A serviced record with a live voice moves it once, so this count shows whether another pass
  // reached the child.
  const size_t moves = audio.moved.size();
  ModelInstance_ProcessAnimEvents(model);  // the child is not serviced again
  EXPECT_EQ(audio.moved.size(), moves);
  EXPECT_NE(child->eventSounds, nullptr);
  Time_EndFrame();
  ModelInstance_ProcessAnimEvents(model);  // a new frame: the owner's pass reaches it
  EXPECT_EQ(audio.moved.size(), moves + 1);
  // Definitions are found through hung instances; the child does not see
  // its owner's.
  EXPECT_NE(ModelInstance_FindEventDef(model, 2), nullptr);
  EXPECT_EQ(ModelInstance_FindEventDef(child, 1), nullptr);
  // The fixed step is global state and would carry over into later tests.
  Time_SetFixedStep(0.0f);
}

TEST_F(EventSoundsTest, ExhaustedPoolSkipsTheSound) {
  ASSERT_EQ(EventSoundPool_LiveRecords(), 0);
  Heap_FailAfter(0);
  // The record cannot be allocated, so the sound is not started either. A playing voice without a
  // record could not be followed or stopped.
  model->TriggerEvent(1, nullptr, nullptr, kEventFireFollow);
  // Lifted before the second trigger, which is the same call and must now succeed, showing that
  // the failure left nothing behind.
  Heap_FailAfter(-1);
  EXPECT_EQ(model->eventSounds, nullptr);
  EXPECT_TRUE(audio.played.empty());
  model->TriggerEvent(1, nullptr, nullptr, kEventFireFollow);
  EXPECT_NE(model->eventSounds, nullptr);
  ModelInstance_StopEventSounds(model);
  EXPECT_EQ(model->eventSounds, nullptr);
  EXPECT_EQ(EventSoundPool_LiveRecords(), 0);
}
