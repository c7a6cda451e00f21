// Placed emitters on the stand-in device: their table's GUIDs, the range,
// keep range and trigger regions that start and stop their voices, and the
// shape their voices take.
#include <gtest/gtest.h>

#include <string>

#include "audio/core/sound_system.h"
#include "audio/emitters/phonons.h"
#include "audio/tests/audio_test_support.h"
#include "audio/voices/sound_def.h"
#include "audio/voices/sound_node.h"
#include "audio/voices/sound_voice.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "game/flow/game_flow.h"
#include "network/base/net_game.h"
#include "resources/services/audio_service.h"

namespace {
// Placed emitters are run here through whole sound frames, and the tests look at the voices that
// result. SetUp hooks the voice and phonon steps into the frame, after which a test places records
// in the shared phonon table, moves the listener and steps the clock. The listener is camera
// record 0, so a new position is heard from the next Frame on. Table, camera, clock and hooks
// outlive a test, which is why TearDown puts them back.
class PhononTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    Time_Init();
    // A fixed 0.1 s step turns frame counts into seconds: Frame(70) is 7 s, however fast the
    // machine runs.
    Time_SetFixedStep(0.1f);
    Time_SetScale(1.0f);
    Time_SetPaused(false);
    Time_EndFrame();
    camera_ = Camera_Record(0);
    // Record 0 is shared, so a copy is kept and written back in TearDown.
    saved_ = *camera_;
    camera_->position = {0, 0, 0};
    camera_->orientation = Matrix3_Identity();
    camera_->active = 1;
    // The hooks are filled before Sound_Init and the first Sound_Update, so the voice and phonon
    // steps are in place from the start.
    SoundFrameHooks* h = Sound_Hooks();
    h->init = &Sound_InitVoices;
    h->voices = &Sound_UpdateVoices;
    h->phonons = &Phonon_UpdateAll;
    h->reset = [] {
      // A phonon holds the id of its voice, so phonons are reset before the voices they refer to.
      Phonon_ResetAll();
      Sound_ResetVoices();
    };
    h->shutdown = [] {
      PhononTable_Clear(Phonon_Table());
      Sound_ShutdownVoices();
    };
    Sound_Init();
    Sound_Update(0xFF);
  }
  void TearDown() override {
    // Phonons are reset while the sound system still runs. The hooks are emptied after
    // Sound_Shutdown, since they carry the shutdown step.
    Phonon_ResetAll();
    Sound_Shutdown();
    *Sound_Hooks() = SoundFrameHooks();
    *camera_ = saved_;
    Time_SetFixedStep(0.0f);
    Time_Init();
    DeviceFixture::TearDown();
  }
  static void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      Sound_Update(0xFF);
      Render(10);
      Time_EndFrame();
    }
  }
  // A definition of one resident sample: looped (a second of sound) or a
  // one-shot of a tenth of a second.
  static SoundDef* Def(const std::string& name, bool looped) {
    // 48000 samples at 48000 Hz last one second; 4800 last 0.1 s, a single test frame.
    const uint32_t wave = AddWave((name + ".wav").c_str(), WavWriter_PcmFile(1, 48000, looped ? 48000 : 4800, 0.5f),
                                  looped ? kWaveAssetLooping : 0);
    bool existed = false;
    SoundSample* s = SoundSample_FindOrCreate(name.c_str(), &existed);
    s->waveId = wave;
    s->looping = looped;
    SoundDef* d = SoundDef_FindOrCreate((name + " def").c_str(), &existed, 0);
    SoundDef_AddChild(d, nullptr, s);
    SoundDef_SetKind(d, 0);
    d->looped = looped;
    // With no fade-out, a stopped voice is gone at once, and tests can check Playing right after
    // the frame that stops it.
    d->fadeOut = 0.0f;
    return d;
  }
  static PhononRecord* Place(uint32_t guid, SoundDef* def, float x, float radius, uint32_t flags = 0) {
    PhononRecord* p = Phonon_Create(Phonon_Table(), guid);
    // Creation can refuse a GUID, and the caller then gets null. Only x is set below, so the
    // distance to the listener is simply the difference in x.
    if (!p) return nullptr;
    p->definition = def;
    p->position[0] = x;
    p->minDistance = 1.0f;
    p->maxDistance = p->radius = radius;
    p->flags = flags;
    p->active = 1;
    return p;
  }
  void ListenerAt(float x) { camera_->position = {x, 0, 0}; }
  // A phonon without a voice has id -1, for which this must answer false.
  static bool Playing(const PhononRecord* p) { return Sound_IsVoicePlaying(p->voiceId); }
  Camera* camera_ = nullptr;
  Camera saved_{};
};
}  // namespace

// A request for 999 does not keep its number but takes the low counter's. Placing 100000 moves
// that counter to 100001, placing 150000 moves it to 150001, and 250000 moves the separate high
// counter to 250001.
TEST_F(PhononTest, GuidsComeFromTheCountersAndAreNeverTakenTwice) {
  PhononTable* t = Phonon_Table();
  ASSERT_NE(Phonon_Create(t, 100000), nullptr);
  PhononRecord* fresh = Phonon_Create(t, 999);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->guid, 100001u) << "the lowest free GUID from 100000";
  EXPECT_EQ(fresh->voiceId, -1);
  EXPECT_EQ(fresh->triggerPending, 1);
  EXPECT_EQ(fresh->active, 0);
  // A start time this far in the past cannot hold back the first start through a repeat interval.
  EXPECT_EQ(fresh->lastStartTime, -1e30f);
  EXPECT_NE(Phonon_Create(t, 150000), nullptr);
  EXPECT_EQ(Phonon_Create(t, 999)->guid, 150001u) << "a placed GUID raises the low counter";
  EXPECT_NE(Phonon_Create(t, 250000), nullptr);
  EXPECT_EQ(t->nextHighId, 250001u);
  EXPECT_EQ(Phonon_Create(t, 150000), nullptr) << "an existing GUID";
  t->walking = true;
  EXPECT_EQ(Phonon_Create(t, 5), nullptr) << "nothing is added while the table is walked";
  t->walking = false;
  EXPECT_EQ(Phonon_Find(t, 250000)->guid, 250000u);
  Phonon_ResetAll();
  EXPECT_EQ(Phonon_Find(t, 250000), nullptr);
  EXPECT_EQ(Phonon_Create(t, 999)->guid, 100000u) << "a reset starts the counters again";
}

// Both emitters stand at x = 10 with radius 5. A listener at 6 is 4 m away and starts both. At 3
// the distance is 7 m: beyond 5, yet within the keep range of 8. At 1 it is 9 m and the kept one
// stops too.
TEST_F(PhononTest, ALoopedSphereStartsInRangeAndStopsBeyondItsKeepRange) {
  SoundDef* hum = Def("hum", true);
  PhononRecord* plain = Place(10, hum, 10.0f, 5.0f);
  PhononRecord* kept = Place(11, hum, 10.0f, 5.0f, kPhononKeepRange);
  kept->keepRange = 8.0f;
  // Pending from the load, both start once; out of range they stop on the
  // next frame.
  Frame();
  EXPECT_TRUE(Playing(plain));
  Frame();
  EXPECT_FALSE(Playing(plain));
  EXPECT_FALSE(Playing(kept));
  ListenerAt(6.0f);
  Frame();
  ASSERT_TRUE(Playing(plain));
  EXPECT_TRUE(Playing(kept));
  SoundVoice* v = Sound_Voice(plain->voiceId);
  EXPECT_EQ(v->phonon, plain);
  EXPECT_FALSE(v->rangeManaged) << "the phonon starts and stops it";
  // The definition has one sample, so leaf 0 is the voice that reaches the device.
  DeviceVoice* leaf = AudioDevice_GetVoice(v->leaves[0]->deviceVoice);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->position.x, 10.0f);
  EXPECT_EQ(leaf->shape, 1u);
  EXPECT_EQ(leaf->maxDistance, 5.0f) << "the phonon's attenuation, not the definition's";
  // Out of range: the plain one stops, the kept one plays on within 8 m.
  ListenerAt(3.0f);
  Frame();
  EXPECT_FALSE(Playing(plain));
  EXPECT_EQ(plain->voiceId, -1);
  EXPECT_TRUE(Playing(kept));
  ListenerAt(1.0f);
  Frame();
  EXPECT_FALSE(Playing(kept));
  // Switched off while playing: the voice goes.
  ListenerAt(9.0f);
  Frame();
  ASSERT_TRUE(Playing(plain));
  plain->active = 0;
  Frame();
  EXPECT_EQ(plain->voiceId, -1);
}

// The bell at x = 2 triggers within 3 m. The first return comes about 3 s after the start, too
// early. The last comes after 104 steps, or 10.4 s, just past the interval of 10 s.
TEST_F(PhononTest, ARepeatingOneShotWaitsToLeaveItsTriggerAndForItsInterval) {
  SoundDef* bell = Def("bell", false);
  PhononRecord* p = Place(20, bell, 2.0f, 50.0f, kPhononRepeat | kPhononTriggerSphere);
  p->triggerRadius = 3.0f;
  p->repeatInterval = 10.0f;
  Frame();
  ASSERT_TRUE(Playing(p)) << "pending from its load: it plays once at once";
  const float first = p->lastStartTime;
  Frame(3);
  EXPECT_FALSE(Playing(p));
  EXPECT_EQ(p->voiceId, -1);
  Frame(20);
  EXPECT_FALSE(Playing(p)) << "still in its trigger sphere: not again";
  // At 18 m the listener is outside the trigger sphere but still inside the radius of 50.
  ListenerAt(20.0f);
  Frame(5);
  ListenerAt(2.0f);
  Frame(5);
  EXPECT_FALSE(Playing(p)) << "re-entered within 10 s";
  EXPECT_EQ(p->lastStartTime, first);
  ListenerAt(20.0f);
  Frame(70);
  ListenerAt(2.0f);
  Frame();
  EXPECT_TRUE(Playing(p)) << "left, back, and 10 s gone";
  EXPECT_GT(p->lastStartTime, first + 10.0f);
}

TEST_F(PhononTest, AOneShotWithoutRepeatPlaysOnceAndAMissingSoundNever) {
  // The start-in-region flag holds back the start that a load would otherwise give at once, even
  // out of range.
  PhononRecord* once = Place(30, Def("clack", false), 0.0f, 10.0f, kPhononStartInRegion);
  PhononRecord* missing = Place(31, nullptr, 0.0f, 10.0f);
  ListenerAt(30.0f);
  Frame(3);
  EXPECT_FALSE(Playing(once)) << "waits for the listener in its region";
  ListenerAt(1.0f);
  Frame();
  EXPECT_TRUE(Playing(once));
  Frame(5);
  ListenerAt(30.0f);
  Frame(2);
  ListenerAt(1.0f);
  Frame(5);
  EXPECT_FALSE(Playing(once));
  EXPECT_EQ(once->voiceId, -1);
  EXPECT_EQ(missing->voiceId, -1);
}

TEST_F(PhononTest, ListenerRegions) {
  ListenerAt(1.0f);
  // The frame brings the listener to the camera's new place before the regions are asked.
  Frame();
  EXPECT_TRUE(Sound_IsListenerInSphere(Vec3{0, 0, 0}, 1.5f));
  EXPECT_FALSE(Sound_IsListenerInSphere(Vec3{0, 0, 0}, 1.0f)) << "strictly inside";
  EXPECT_TRUE(Sound_IsListenerInBox(Vec3{0, 0, 0}, Vec3{1, 1, 1}, nullptr)) << "the faces count";
  // A box long in x turned a quarter about y is long in z.
  const Quat quarter{0.0f, 0.70710678f, 0.0f, 0.70710678f};
  EXPECT_FALSE(Sound_IsListenerInBox(Vec3{0, 0, 0}, Vec3{2, 1, 0.5f}, &quarter));
  // The 2 along z now lies along x and reaches the listener at x = 1; in the box before, only 0.5
  // did.
  EXPECT_TRUE(Sound_IsListenerInBox(Vec3{0, 0, 0}, Vec3{0.5f, 1, 2}, &quarter));
  const float box[6] = {1, -1, -1, 2, 1, 1};
  EXPECT_TRUE(Sound_IsListenerInAabb(box));
  const float beside[6] = {1.5f, -1, -1, 2, 1, 1};
  EXPECT_FALSE(Sound_IsListenerInAabb(beside));
}

// A networked game whose machine has no local player hears no phonon: the
// voice stops and nothing starts until a player is back.
TEST_F(PhononTest, NoLocalPlayerSilencesEveryPhonon) {
  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return false; }));
  PhononRecord* p = Place(40, Def("drone", true), 2.0f, 10.0f);
  Frame();
  ASSERT_TRUE(Playing(p));
  GameFlowVars& flow = GameFlow_Vars();
  // The player count is shared state, so it is kept and put back.
  const uint32_t players = flow.localPlayerCount;
  NetGame_Get()->networked = true;
  flow.localPlayerCount = 0;
  Frame();
  EXPECT_EQ(p->voiceId, -1);
  Frame(3);
  EXPECT_EQ(p->voiceId, -1);
  flow.localPlayerCount = players;
  // The start pending from the load is spent by now; the loop starts because the listener is 2 m
  // away, within the radius of 10.
  Frame();
  EXPECT_TRUE(Playing(p)) << "in range again once the machine has its player";
  NetGame_Get()->networked = false;
  NetGame_End();
}
