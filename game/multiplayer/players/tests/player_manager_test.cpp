#include "game/multiplayer/players/player_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/cameras/view/camera.h"
#include "game/cameras/view/entity_follow_camera.h"

namespace {
struct SentRequest {
  uint32_t guid;
  bool force;
  bool reliable;
};
std::vector<SentRequest>* g_sent = nullptr;
bool RecordSend(const PlayerManager* m, bool force, bool reliable) {
  if (g_sent) g_sent->push_back({m->Guid, force, reliable});
  return true;
}

// One manager with a dead character in an adversarial game, on a clock of
// eighth-second frames.
class PlayerManagerRespawn : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sent = &sent;
    PlayerManager_SetRespawnSender(&RecordSend);
  }
  void TearDown() override {
    PlayerManager_Destruct(&m);
    PlayerManager_SetRespawnSender(nullptr);
    PlayerManager_Display() = PlayerRespawnDisplay{};
    g_sent = nullptr;
  }
  void Start(int32_t secs) {
    w.respawnTimeSecs = secs;
    PlayerManager_Construct(&m, 1001, secs);
    PlayerManager_SetCharacter(&m, 6003);
  }
  // Steps whole seconds in eighths; the display seen at the end of each.
  std::vector<int32_t> StepSeconds(int n, std::vector<bool>* shown = nullptr) {
    std::vector<int32_t> timers;
    for (int s = 0; s < n; ++s) {
      for (int i = 0; i < 8; ++i) PlayerManager_Update(&m, w);
      timers.push_back(PlayerManager_Display().timer);
      if (shown) shown->push_back(PlayerManager_Display().displayTimer);
    }
    return timers;
  }
  PlayerManager m;
  PlayerWorldState w = [] {
    PlayerWorldState s;
    s.playStarted = true;
    s.adversarial = true;
    s.realDelta = 0.125f;
    s.scaledDelta = 0.125f;
    return s;
  }();
  std::vector<SentRequest> sent;
};

TEST_F(PlayerManagerRespawn, TenSecondsCountDownShownFromEightThenThePromptAndARequestOnAPress) {
  Start(10);
  std::vector<bool> shown;
  const std::vector<int32_t> timers = StepSeconds(10, &shown);
  EXPECT_EQ(timers, (std::vector<int32_t>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(shown, (std::vector<bool>{false, true, true, true, true, true, true, true, true, false}));
  // Run out: the prompt waits for a press; nothing sent without one.
  PlayerManager_Update(&m, w);
  EXPECT_TRUE(PlayerManager_Display().displayMessage);
  EXPECT_TRUE(sent.empty());
  w.buttonPressed = true;
  PlayerManager_Update(&m, w);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].guid, 1001u);
  EXPECT_FALSE(sent[0].force);
  EXPECT_FALSE(sent[0].reliable);
  EXPECT_FALSE(PlayerManager_Display().displayMessage);
}

TEST_F(PlayerManagerRespawn, ForcedRespawnSendsAtZeroAndRepeatsEachSecondUntilTheCharacterIsUp) {
  Start(10);
  w.forceRespawn = true;
  StepSeconds(10);
  EXPECT_EQ(sent.size(), 1u);
  StepSeconds(3);
  EXPECT_EQ(sent.size(), 4u);
  EXPECT_FALSE(PlayerManager_Display().displayMessage);
  // The new character arrives: the countdown is full again, nothing more sent.
  w.characterUp = true;
  StepSeconds(2);
  EXPECT_EQ(sent.size(), 4u);
  EXPECT_EQ(m.RespawnTimer, 10.0f);
  EXPECT_EQ(m.RespawnRequested, 0);
  EXPECT_FALSE(PlayerManager_Display().displayTimer);
}

TEST_F(PlayerManagerRespawn, TheCountdownShowsFromFiveSecondsOnlyAfterTwoHavePassed) {
  struct Case {
    int32_t secs;
    std::vector<bool> shown;
  } cases[] = {
      {5, {false, true, true, true, false}},
      {4, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secs);
    Start(c.secs);
    std::vector<bool> shown;
    StepSeconds(c.secs, &shown);
    EXPECT_EQ(shown, c.shown);
    PlayerManager_Destruct(&m);
  }
}

TEST_F(PlayerManagerRespawn, TheCommandAsksOnlyOnceTheCountdownHasRunOutAndNothingIsPending) {
  Start(5);
  StepSeconds(2);
  EXPECT_FALSE(PlayerManager_RequestRespawnNow(&m, w));
  EXPECT_TRUE(sent.empty());
  StepSeconds(4);
  EXPECT_TRUE(PlayerManager_RequestRespawnNow(&m, w));
  EXPECT_FALSE(PlayerManager_RequestRespawnNow(&m, w));
  EXPECT_EQ(sent.size(), 1u);
  // Not allowed, or no messages: nothing.
  PlayerManager_ResetForLevel(&m, 0);
  w.respawnAllowed = false;
  EXPECT_FALSE(PlayerManager_RequestRespawnNow(&m, w));
  w.respawnAllowed = true;
  w.poolExists = false;
  EXPECT_FALSE(PlayerManager_RequestRespawnNow(&m, w));
  EXPECT_EQ(sent.size(), 1u);
}

// A living player of the one-flag game whose flag was defended at 100 s:
// the display counts down the flag's 5 s away, then is the respawn's again
// (nothing shown while up). Another game type, or no notice, shows nothing.
TEST_F(PlayerManagerRespawn, ADefendedFlagsReturnIsCountedDownWhileItIsAway) {
  Start(5);
  w.characterUp = true;
  w.oneFlagGame = true;
  w.flagRespawnTime = 5.0f;
  w.oneFlagNoticeTime = 100.0f;
  struct Step {
    float gameTime;
    bool shown;
    int32_t timer;
  } steps[] = {{100.0f, true, 5}, {101.5f, true, 4}, {104.9f, true, 1}, {105.0f, false, 0}, {130.0f, false, 0}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.gameTime);
    w.gameTime = st.gameTime;
    PlayerManager_Update(&m, w);
    EXPECT_EQ(PlayerManager_Display().displayTimer, st.shown);
    if (st.shown) {
      EXPECT_EQ(PlayerManager_Display().timer, st.timer);
    }
    EXPECT_FALSE(PlayerManager_Display().displayMessage);
  }
  w.gameTime = 101.0f;
  PlayerWorldState other = w;
  other.oneFlagGame = false;
  PlayerManager_Update(&m, other);
  EXPECT_FALSE(PlayerManager_Display().displayTimer) << "another game type";
  w.oneFlagNoticeTime = -1.0f;
  PlayerManager_Update(&m, w);
  EXPECT_FALSE(PlayerManager_Display().displayTimer) << "no defence notice";
}

TEST_F(PlayerManagerRespawn, NothingRunsWithoutACharacterBeforePlayOrOutsideAdversarialGames) {
  PlayerManager_Construct(&m, 1001, 5);
  w.respawnTimeSecs = 5;
  StepSeconds(6);  // no character
  EXPECT_EQ(m.RespawnTimer, 5.0f);
  PlayerManager_SetCharacter(&m, 6003);
  w.playStarted = false;
  StepSeconds(6);
  EXPECT_EQ(m.RespawnTimer, 5.0f);
  w.playStarted = true;
  w.adversarial = false;
  StepSeconds(6);
  EXPECT_EQ(m.RespawnTimer, 5.0f);
  // A match that has ended counts the player as up.
  w.adversarial = true;
  w.matchEnded = true;
  StepSeconds(6);
  EXPECT_EQ(m.RespawnTimer, 5.0f);
  EXPECT_TRUE(sent.empty());
}

TEST(PlayerManagerShock, StrengthStartsTheFadeItsBandAsks) {
  struct Case {
    float strength, value, duration;
  } cases[] = {{600, 0.5f, 20}, {300, 0.25f, 10}, {100, 1.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strength);
    PlayerManager m;
    PlayerManager_AddShock(&m, c.strength);
    EXPECT_FLOAT_EQ(m.FadeValue, c.value);
    EXPECT_FLOAT_EQ(m.FadeDuration, c.duration);
    EXPECT_EQ(m.ShockLevel, 0.0f);  // the default scale is 0
  }
  // A second fade blends with the running one and runs on past its end.
  PlayerManager m;
  PlayerManager_AddShock(&m, 600);
  PlayerManager_ShockStep(&m, 10.0f);
  PlayerManager_AddShock(&m, 300);
  EXPECT_FLOAT_EQ(m.FadeValue, 0.25f * (0.25f * 0.5f + 0.5f));
  EXPECT_FLOAT_EQ(m.FadeDuration, 20.0f);
  PlayerManager_ShockStep(&m, 20.0f);
  EXPECT_EQ(m.FadeValue, 1.0f);
  EXPECT_EQ(m.FadeDuration, 0.0f);
}

TEST(PlayerManagerShock, ShockDecaysByAFifthEveryFiveSecondsAndStopsBelowAHundred) {
  PlayerManager m;
  m.ShockLevel = 150.0f;
  m.ShockTimer = 5.0f;
  std::vector<float> levels;
  for (int i = 0; i < 3; ++i) {
    for (int f = 0; f < 40; ++f) PlayerManager_ShockStep(&m, 0.125f);
    levels.push_back(m.ShockLevel);
  }
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_NEAR(levels[0], 120.0f, 1e-3f);
  EXPECT_EQ(levels[1], 0.0f);  // 96 is below the floor
  EXPECT_EQ(levels[2], 0.0f);
}

TEST(PlayerManagerRegistryTest, ASecondManagerOfAGuidIsRefusedAndRemovalFreesIt) {
  PlayerManager a, b, c;
  a.Guid = b.Guid = 1000;
  c.Guid = 1004;  // the same bucket
  EXPECT_TRUE(PlayerManagerRegistry_Insert(&a));
  EXPECT_FALSE(PlayerManagerRegistry_Insert(&b));
  EXPECT_TRUE(PlayerManagerRegistry_Insert(&c));
  EXPECT_EQ(PlayerManagerRegistry_Find(1000), &a);
  EXPECT_EQ(PlayerManagerRegistry_Find(1004), &c);
  EXPECT_TRUE(PlayerManagerRegistry_Remove(&a));
  EXPECT_FALSE(PlayerManagerRegistry_Remove(&a));
  EXPECT_TRUE(PlayerManagerRegistry_Insert(&b));
  EXPECT_EQ(PlayerManagerRegistry_Find(1000), &b);
  PlayerManagerRegistry_Clear();
  EXPECT_EQ(PlayerManagerRegistry_Find(1000), nullptr);
  EXPECT_EQ(PlayerManagerRegistry_Find(1004), nullptr);
}
}  // namespace

// Which camera drives the view, in the order the manager asks.
TEST(PlayerManagerCamera, TheChoiceFollowsShotDeathSettingsAndRequest) {
  struct Case {
    const char* name;
    bool shot, character, alive, adversarial, followAllowed, request;
    PlayerCameraChoice want;
  };
  const Case cases[] = {
      {"a shot without a character", true, false, false, true, true, false, kPlayerCameraDirector},
      {"a shot over a dead character, even with a request", true, true, false, true, true, true, kPlayerCameraDirector},
      {"a shot of a living character", true, true, true, true, true, false, kPlayerCameraDirector},
      {"dead in an adversarial game with the death camera", false, true, false, true, true, false, kPlayerCameraFollow},
      {"no character: spectating", false, false, false, true, true, false, kPlayerCameraFollow},
      {"dead, the respawn asked", false, true, false, true, true, true, kPlayerCameraNone},
      {"dead, death and spectator cameras off", false, true, false, true, false, false, kPlayerCameraCharacter},
      {"dead outside adversarial games", false, true, false, false, true, false, kPlayerCameraCharacter},
      {"no character, cameras off", false, false, false, true, false, false, kPlayerCameraNone},
      {"alive, a forced respawn asked", false, true, true, true, true, true, kPlayerCameraNone},
      {"alive", false, true, true, true, true, false, kPlayerCameraCharacter},
  };
  for (const Case& c : cases) {
    PlayerCameraWorld w;
    w.shotRunning = c.shot;
    w.character = c.character;
    w.characterAlive = c.alive;
    w.deathFlag = c.character && !c.alive;
    w.adversarial = c.adversarial;
    w.followAllowed = c.followAllowed;
    w.respawnPending = c.request;
    EXPECT_EQ(PlayerManager_ChooseCamera(w), c.want) << c.name;
  }
}

TEST(PlayerManagerCamera, TheFlyAndFixedCamerasCutscenesAndPhotoModeKeepTheView) {
  struct Case {
    const char* name;
    bool fly, fix, cutscene, photo, shot, character;
    bool want;
  };
  const Case cases[] = {
      {"nothing else", false, false, false, false, false, true, false},
      {"fly camera", true, false, false, false, false, true, true},
      {"fixed camera", false, true, false, false, false, true, true},
      {"cutscene, even during a shot", false, false, true, false, true, true, true},
      {"photo mode without a shot", false, false, false, true, false, true, true},
      {"photo mode during a shot of the character", false, false, false, true, true, true, false},
      {"photo mode during a shot without a character", false, false, false, true, true, false, true},
  };
  for (const Case& c : cases) {
    PlayerCameraWorld w;
    w.flyCam = c.fly;
    w.fixCam = c.fix;
    w.cutscene = c.cutscene;
    w.photoMode = c.photo;
    w.shotRunning = c.shot;
    w.character = c.character;
    EXPECT_EQ(PlayerManager_ViewLeftToOthers(w), c.want) << c.name;
  }
}

// The follow camera is a default player camera of the bound character
// (mode 3, 5 m, following nobody yet); the death camera starts from the
// same settings; a copy into the view takes the whole screen; the view
// camera is the default one again, at its usual clip distances, once the
// manager is gone.
TEST(PlayerManagerCamera, TheFollowCameraTheViewCopyAndTheDefaultCameraAtTheEnd) {
  const int32_t index = Camera_CurrentIndex();
  const Camera before0 = *Camera_Record(0), before2 = *Camera_Record(2);
  PlayerManager m;
  PlayerManager_Construct(&m, 1001, 5);
  ASSERT_NE(m.FollowCamera, nullptr);
  PlayerManager_SetCharacter(&m, 6003);
  EntityFollowCamera* c = m.FollowCamera;
  EXPECT_EQ(c->trackedGuid, 6003u);
  EXPECT_EQ(c->mode, 3);
  EXPECT_FLOAT_EQ(c->distance, 5.0f);
  EXPECT_EQ(c->followedId, 999u);
  EXPECT_EQ(c->subjectId, 999u);
  EXPECT_EQ(c->nextPressed + c->previousPressed, 0);
  EXPECT_EQ(c->killerSeenFromCamera + c->killerSeenFromDeath, 2);
  c->mode = 1, c->distance = 0.5f;
  PlayerManager_StartFollowCamera(&m, nullptr, 6004);
  EXPECT_EQ(c->mode, 3);
  EXPECT_FLOAT_EQ(c->distance, 5.0f);

  Camera* view = Camera_Current();
  view->viewportScaleX = 0.5f, view->viewportOffsetY = 0.25f;
  c->position = Vec3{1, 2, 3};
  PlayerManager_CopyView(c);
  EXPECT_FLOAT_EQ(view->viewportScaleX, 1.0f);
  EXPECT_FLOAT_EQ(view->viewportScaleY, 1.0f);
  EXPECT_FLOAT_EQ(view->viewportOffsetX, 0.0f);
  EXPECT_FLOAT_EQ(view->viewportOffsetY, 0.0f);
  EXPECT_FLOAT_EQ(view->position.z, 3.0f);

  Camera_Select(2);
  Camera_SetFarClip(500.0f);
  PlayerManager_Destruct(&m);
  EXPECT_EQ(Camera_CurrentIndex(), 0);
  EXPECT_FLOAT_EQ(Camera_Current()->farClip, 2000.0f);
  EXPECT_FLOAT_EQ(Camera_Current()->nearClip, 0.1f);
  EXPECT_EQ(m.FollowCamera, nullptr);
  *Camera_Record(0) = before0;
  *Camera_Record(2) = before2;
  Camera_Select(index);
}

// The co-op players' awareness: the highest alert state among the live,
// standing enemies aware of a player that is up; the ignored ones and the
// ones aware only of a player that is down do not count.
TEST(PlayerManagerAwareness, TheHighestAlertOfTheEnemiesAwareOfAnUpPlayer) {
  constexpr uint32_t k0 = kPlayerAwareOf1000, k1 = kPlayerAwareOf1001;
  struct Case {
    bool up0, up1;
    std::vector<PlayerAwarenessObject> objects;
    uint32_t level;
  };
  const Case cases[] = {
      {true, true, {}, 0},
      {true, false, {{true, 0, k0, 1}, {true, 0, k0, 3}, {true, 0, k0, 2}}, 3},
      {true, false, {{true, 0, k0, 2}, {true, 0, 0, 3}}, 2},                          // not aware
      {true, false, {{true, 0, k0, 1}, {false, 0, k0, 3}, {true, 3, k0, 3}}, 1},     // dead, down
      {true, false, {{true, 0, k0 | kPlayerAwarenessIgnored, 3}, {true, 0, k0, 0}}, 0},
      {true, false, {{true, 0, k1, 3}}, 0},                                           // 1001 is not up
      {false, true, {{true, 0, k1, 2}, {true, 0, k0, 3}}, 2},
      {false, false, {{true, 0, k0 | k1, 3}}, 0},
      {true, true, {{true, 0, k0, 7}, {true, 0, k1, -1}}, 0},                        // outside 1..3
  };
  for (const Case& c : cases) {
    const bool up[2] = {c.up0, c.up1};
    EXPECT_EQ(PlayerManager_AwarenessLevel(up, c.objects.data(), c.objects.size()), c.level)
        << "up " << c.up0 << c.up1 << ", " << c.objects.size() << " objects";
  }
}

// The record lives with the manager, starts at 0 and is zeroed for every
// level restart; the step keeps its second word 0.
TEST(PlayerManagerAwareness, TheRecordStartsAtZeroAndARestartZeroesIt) {
  PlayerManager m;
  PlayerManager_Construct(&m, 1000, 5);
  ASSERT_NE(m.Awareness, nullptr);
  EXPECT_EQ(m.Awareness->level, 0u);
  m.Awareness->level = 3;
  m.Awareness->spare = 1.0f;
  PlayerManager_UpdateAwareness(&m);  // no bodies: nobody is aware
  EXPECT_EQ(m.Awareness->level, 0u);
  EXPECT_EQ(m.Awareness->spare, 0.0f);
  m.Awareness->level = 2;
  PlayerManager_ResetForLevel(&m, 5);
  EXPECT_EQ(m.Awareness->level, 0u);
  PlayerManager_Destruct(&m);
  EXPECT_EQ(m.Awareness, nullptr);
}
