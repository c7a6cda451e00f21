#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/console.h"
#include "audio/device/audio_device.h"
#include "audio/voices/sound_mix.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "resources/saves/saved_state_services.h"

namespace {

// The mixer with two top categories ("music", "sfx"), a child of "sfx"
// ("weapons"), a code category and a default snapshot that sets the music
// to full, on a fixed clock step of 0.1 s.
class MixFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Time_Init();
    Time_SetFixedStep(0.1f);
    Time_SetScale(1.0f);
    Time_SetPaused(false);
    Time_EndFrame();
    Sound_InitMixer();
    music = SoundCategory_Construct("music", 0);
    sfx = SoundCategory_Construct("sfx", 0);
    weapons = SoundCategory_Construct("weapons", 0);
    weapons->parent = sfx;
    code = SoundCategory_Construct("Code_Cutscene", 0);
    Snapshot("default", 0, {Volume(music, 1.0f)});
    Frame();
  }
  void TearDown() override {
    Sound_ShutdownMixer();
    Time_SetFixedStep(0.0f);
    AudioDeviceState* d = AudioDevice_State();
    d->activeEnvironment = 0;
    d->environmentFadeDuration = d->environmentFadeRemaining = 0.0f;
    *AudioDevice_Mix() = AudioDeviceMix();
  }
  // One frame: the clock steps, then the mix step.
  static void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      Time_EndFrame();
      SoundMix_Update();
    }
  }
  static SoundMix* Snapshot(const char* name, uint8_t priority, std::vector<SoundCategorySetting> settings) {
    SoundMix* s = SoundMix_Construct(NameHash_Compute(name));
    s->priority = priority;
    s->settingCount = uint32_t(settings.size());
    s->settings = new SoundCategorySetting[settings.size()];
    for (size_t i = 0; i < settings.size(); ++i) s->settings[i] = settings[i];
    return s;
  }
  static SoundCategorySetting Volume(const SoundCategory* c, float volume) {
    SoundCategorySetting t;
    t.categoryId = c->id;
    t.volume = volume;
    return t;
  }
  static std::vector<std::string> Exec(const char16_t* line) {
    std::vector<std::string> out;
    Console_Execute(line, 0, 0, nullptr, &Capture, kConsoleSourceProgram, &out);
    return out;
  }
  static void Capture(const char16_t* line, void* context) {
    std::string s;
    for (; *line; ++line) s += char(*line);
    static_cast<std::vector<std::string>*>(context)->push_back(s);
  }
  SoundCategory *music = nullptr, *sfx = nullptr, *weapons = nullptr, *code = nullptr;
};

TEST_F(MixFixture, PrioritiesOrderTheStackAndTheTopDecides) {
  SoundMix* a = Snapshot("A", 1, {Volume(music, 0.5f)});
  a->environmentChain = 11;
  SoundMix* b = Snapshot("B", 2, {Volume(music, 0.2f)});
  b->fadeOut = 0.5f;
  ASSERT_TRUE(SoundMix_Activate(a->id, -1.0f));
  ASSERT_TRUE(SoundMix_Activate(b->id, -1.0f));
  EXPECT_EQ(SoundMix_StackEntry(1), a->id);
  EXPECT_EQ(SoundMix_StackEntry(2), b->id);
  EXPECT_FLOAT_EQ(music->volumeTo, 0.2f);
  Frame(12);
  EXPECT_FLOAT_EQ(music->volume, 0.2f);

  // Deactivating B re-applies the default snapshot and A with B's fade-out;
  // the environment flips again.
  const uint32_t environment = AudioDevice_State()->activeEnvironment;
  ASSERT_TRUE(SoundMix_Deactivate(b->id, -1.0f));
  EXPECT_EQ(SoundMix_StackTop(), 1u);
  EXPECT_FLOAT_EQ(music->volumeTo, 0.5f);
  EXPECT_FLOAT_EQ(music->fadeTime, 0.5f);
  EXPECT_FLOAT_EQ(AudioDevice_State()->environmentFadeDuration, 0.5f);
  EXPECT_NE(AudioDevice_State()->activeEnvironment, environment);
  Frame(6);
  EXPECT_FLOAT_EQ(music->volume, 0.5f);

  // A below B goes without touching the top's settings.
  ASSERT_TRUE(SoundMix_Activate(b->id, 0.0f));
  EXPECT_FLOAT_EQ(music->volume, 0.2f);
  ASSERT_TRUE(SoundMix_Deactivate(a->id, -1.0f));
  EXPECT_EQ(SoundMix_StackEntry(1), b->id);
  EXPECT_EQ(SoundMix_StackEntry(2), 0u);
  EXPECT_FLOAT_EQ(music->volumeTo, 0.2f);
  EXPECT_FLOAT_EQ(music->fadeTime, 0.0f);
  // A lower priority arriving goes under the top.
  ASSERT_TRUE(SoundMix_Activate(a->id, -1.0f));
  EXPECT_EQ(SoundMix_StackEntry(1), a->id);
  EXPECT_EQ(SoundMix_StackEntry(2), b->id);
  EXPECT_FLOAT_EQ(music->volumeTo, 0.2f);
}

TEST_F(MixFixture, RefusalsAndRepeats) {
  SoundMix* a = Snapshot("A", 1, {Volume(music, 0.5f)});
  EXPECT_FALSE(SoundMix_Activate(kSoundMixDefault, 0.0f));
  EXPECT_FALSE(SoundMix_Deactivate(kSoundMixDefault, 0.0f));
  EXPECT_FALSE(SoundMix_Activate(NameHash_Compute("not loaded"), 0.0f));
  EXPECT_FALSE(SoundMix_Deactivate(a->id, 0.0f));
  EXPECT_FALSE(SoundMix_IsActive(NameHash_Compute("not loaded")));
  // The same untimed snapshot twice: one deactivation leaves it active.
  ASSERT_TRUE(SoundMix_Activate(a->id, 0.0f));
  ASSERT_TRUE(SoundMix_Activate(a->id, 0.0f));
  ASSERT_TRUE(SoundMix_Deactivate(a->id, 0.0f));
  EXPECT_TRUE(SoundMix_IsActive(a->id));
  EXPECT_FLOAT_EQ(music->volume, 0.5f);
  ASSERT_TRUE(SoundMix_Deactivate(a->id, 0.0f));
  EXPECT_FALSE(SoundMix_IsActive(a->id));
  EXPECT_FLOAT_EQ(music->volume, 1.0f);
  EXPECT_FALSE(SoundMix_Deactivate(a->id, 0.0f));
}

TEST_F(MixFixture, TimedSnapshotExpiresAfterDurationAndFadeIn) {
  SoundMix* t = Snapshot("timed", 1, {Volume(music, 0.25f)});
  t->duration = 3.0f;
  t->fadeIn = 1.0f;
  const float start = FrameClock_Get().gameTotal;
  ASSERT_TRUE(SoundMix_Activate(t->id, -1.0f));
  EXPECT_FLOAT_EQ(SoundMix_StackExpiry(1), start + 4.0f);
  Frame(20);
  EXPECT_FALSE(SoundMix_Deactivate(t->id, 0.0f));  // not before it expires
  EXPECT_TRUE(SoundMix_IsActive(t->id));
  Frame(19);
  EXPECT_TRUE(SoundMix_IsActive(t->id));
  Frame(2);
  EXPECT_FALSE(SoundMix_IsActive(t->id));
  EXPECT_FLOAT_EQ(music->volumeTo, 1.0f);
}

TEST_F(MixFixture, FullStackRefusesUnlessATimedEntryGivesWay) {
  SoundMix* a = Snapshot("A", 1, {});
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(SoundMix_Activate(a->id, 0.0f));
  EXPECT_FALSE(SoundMix_Activate(a->id, 0.0f));
  SoundMix* t = Snapshot("timed", 3, {});
  t->duration = 2.0f;
  EXPECT_FALSE(SoundMix_Activate(t->id, 0.0f));  // nothing timed to replace
  ASSERT_TRUE(SoundMix_Deactivate(a->id, 0.0f));
  ASSERT_TRUE(SoundMix_Activate(t->id, 0.0f));
  SoundMix* u = Snapshot("timed too", 2, {});
  u->duration = 1.0f;
  ASSERT_TRUE(SoundMix_Activate(u->id, 0.0f));  // replaces the timed entry
  EXPECT_EQ(SoundMix_StackEntry(9), u->id);
  EXPECT_FALSE(SoundMix_IsActive(t->id));
}

TEST_F(MixFixture, SoloFadesTheOthersOutAndBackIn) {
  SoundCategorySetting solo = Volume(music, 1.0f);
  solo.solo = true;
  SoundMix* s = Snapshot("solo", 1, {solo});
  s->fadeIn = s->fadeOut = 1.0f;
  ASSERT_TRUE(SoundMix_Activate(s->id, -1.0f));
  Frame(5);
  EXPECT_NEAR(sfx->effective, 0.5f, 1e-4f);
  EXPECT_NEAR(music->effective, 1.0f, 1e-4f);
  Frame(6);
  EXPECT_FLOAT_EQ(sfx->effective, 0.0f);
  EXPECT_FLOAT_EQ(weapons->effective, 0.0f);
  EXPECT_TRUE(music->soloed);
  EXPECT_NEAR(music->effective, 1.0f, 1e-4f);
  // The default snapshot lifts the solo over the solo's fade-out.
  ASSERT_TRUE(SoundMix_Deactivate(s->id, -1.0f));
  Frame(5);
  EXPECT_NEAR(sfx->effective, 0.5f, 1e-4f);
  EXPECT_FALSE(music->soloed);
  Frame(6);
  EXPECT_FLOAT_EQ(sfx->effective, 1.0f);
  EXPECT_FLOAT_EQ(weapons->effective, 1.0f);
}

TEST_F(MixFixture, EffectiveVolumes) {
  sfx->volume = 0.5f;
  weapons->volume = 0.5f;
  SoundMixer_SetMasterVolume(0.5f);
  Frame();
  // The parent's scaled value and the master again: 0.5 x (0.5 x 0.5) x 0.5.
  EXPECT_FLOAT_EQ(sfx->effective, 0.25f);
  EXPECT_FLOAT_EQ(weapons->effective, 0.0625f);
  EXPECT_FLOAT_EQ(SoundCategory_Level(nullptr), 0.5f);
  EXPECT_FLOAT_EQ(SoundCategory_Level(music), 0.5f);

  // A muted parent silences its children.
  SoundCategorySetting mute = Volume(sfx, 0.5f);
  mute.mute = true;
  SoundCategory_ApplySetting(sfx, mute, 0.0f);
  Frame();
  EXPECT_FLOAT_EQ(sfx->effective, 0.0f);
  EXPECT_FLOAT_EQ(weapons->effective, 0.0f);
  EXPECT_FLOAT_EQ(music->effective, 0.5f);

  // The master mute silences everything, categories or none.
  SoundMixer_ToggleMute();
  Frame();
  EXPECT_FLOAT_EQ(music->effective, 0.0f);
  EXPECT_FLOAT_EQ(SoundCategory_Level(nullptr), 0.0f);
  SoundMixer_ToggleMute();
  Frame();
  EXPECT_FLOAT_EQ(music->effective, 0.5f);

  // Permissions and with the parents, ignores-pause or, sends multiply.
  sfx->allowsDoppler = false;
  sfx->ignoresPause = true;
  sfx->reverbSend = 0.5f;
  weapons->reverbSend = 0.5f;
  EXPECT_FALSE(SoundCategory_AllowsDoppler(weapons));
  EXPECT_TRUE(SoundCategory_AllowsMuffling(weapons));
  EXPECT_TRUE(SoundCategory_IgnoresPause(weapons));
  EXPECT_FALSE(SoundCategory_IgnoresPause(music));
  EXPECT_FLOAT_EQ(SoundCategory_ReverbSend(weapons), 0.25f);
  EXPECT_FLOAT_EQ(SoundCategory_ReverbSend(nullptr), 0.0f);
  EXPECT_TRUE(SoundCategory_AllowsObstruction(nullptr));

  // Snapshots leave code categories alone.
  SoundMix* s = Snapshot("quiet", 1, {Volume(code, 0.1f), Volume(music, 0.1f)});
  ASSERT_TRUE(SoundMix_Activate(s->id, 0.0f));
  EXPECT_FLOAT_EQ(code->volume, 1.0f);
  EXPECT_FLOAT_EQ(music->volume, 0.1f);
}

TEST_F(MixFixture, MuteCommandAndFocus) {
  // Without "Mute" the focus mutes and unmutes.
  SoundMixer_SetFocusMuted(true);
  EXPECT_TRUE(SoundMixer_MasterMuted());
  SoundMixer_SetFocusMuted(false);
  EXPECT_FALSE(SoundMixer_MasterMuted());
  EXPECT_EQ(Exec(u"Mute"), std::vector<std::string>{"Mute on"});
  Frame();
  EXPECT_FLOAT_EQ(music->effective, 0.0f);
  // After "Mute" the focus coming back keeps the sound muted.
  SoundMixer_SetFocusMuted(true);
  SoundMixer_SetFocusMuted(false);
  EXPECT_TRUE(SoundMixer_MasterMuted());
  EXPECT_EQ(Exec(u"Mute"), std::vector<std::string>{"Mute off"});
  Frame();
  EXPECT_FLOAT_EQ(music->effective, 1.0f);
  SoundMixer_SetFocusMuted(true);
  SoundMixer_SetFocusMuted(false);
  EXPECT_FALSE(SoundMixer_MasterMuted());
}

}  // namespace

namespace {

// The services before the audio's: records what reaches them.
class RecordingSaves : public SavedStateServices {
 public:
  void StopAllMusic() override { ++musicStops; }
  int musicStops = 0;
};

// "SMXG" saves the ten entries and restores them as a reset followed by
// the activations in order, each with its own fade-in; everything else
// passes on to the services installed before.
TEST_F(MixFixture, SavedStackRestoresInOrder) {
  RecordingSaves before;
  SavedStateServices* old = SavedStateServices_Get();
  SavedStateServices_Install(&before);
  SoundMix_InstallSavedState();
  SavedStateServices* s = SavedStateServices_Get();
  SoundMix* a = Snapshot("A", 1, {Volume(music, 0.5f)});
  SoundMix* b = Snapshot("B", 2, {Volume(sfx, 0.25f)});
  a->fadeIn = 0.5f;
  b->fadeIn = 2.0f;
  ASSERT_TRUE(SoundMix_Activate(a->id, 0.0f));
  ASSERT_TRUE(SoundMix_Activate(b->id, 0.0f));
  uint32_t saved[kSoundMixStackEntries];
  for (uint32_t i = 0; i < kSoundMixStackEntries; ++i) saved[i] = s->SoundMixStackEntry(i);
  EXPECT_EQ(saved[0], kSoundMixDefault);
  EXPECT_EQ(saved[1], a->id);
  EXPECT_EQ(saved[2], b->id);
  EXPECT_EQ(saved[3], 0u);

  s->SoundMixReset();
  EXPECT_EQ(SoundMix_StackTop(), 0u);
  for (uint32_t key : saved)
    if (key != 0 && key != kSoundMixDefault) s->SoundMixActivate(key, -1.0f);
  for (uint32_t i = 0; i < kSoundMixStackEntries; ++i) EXPECT_EQ(SoundMix_StackEntry(i), saved[i]);
  EXPECT_FLOAT_EQ(music->fadeTime, 0.5f);
  EXPECT_FLOAT_EQ(sfx->fadeTime, 2.0f);
  s->StopAllMusic();
  EXPECT_EQ(before.musicStops, 1);
  SoundMix_RemoveSavedState();
  EXPECT_EQ(SavedStateServices_Get(), &before);
  SavedStateServices_Install(old);
}

}  // namespace
