// The game's AI module on a fixed-step clock: how stimuli are posted (source
// substitution, side effects, the reasons to drop one), their lifetime, the
// wake-up timer, the level reset and the known-target pool.
#include <gtest/gtest.h>

#include "network/base/net_game.h"

#include <vector>

#include "ai/actors/brains/ai_actors.h"
#include "ai/actors/brains/ai_module.h"
#include "ai/actors/perception/known_target.h"
#include "ai/actors/system/ai_tuning.h"
#include "animation/services/game_entities_plane_probes.h"
#include "foundation/ids/entity_ids.h"
#include "game/cameras/services/game_entities_x_ray.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_entities_phys_objects.h"
#include "game/characters/services/game_entities_pickups.h"
#include "game/characters/services/game_entities_traps.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/player/services/game_entities_airlocks.h"
#include "game/player/services/game_entities_triggers.h"
#include "game/cameras/services/game_entities_viewpoints.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "ai/actors/tasks/services/game_entities_sniper_points.h"
#include "animation/services/vehicle_service.h"
#include "app/console_registry.h"
#include "entity/tests/entity_test_support.h"
#include "foundation/time/clock.h"
#include "foundation/time/timer_list.h"
#include "game/entities/base/game_entity.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "tools/testsupport/game_entity_seams.h"

namespace {

constexpr uint32_t kTurretGuid = 500, kUserGuid = 600, kProjectileGuid = 700, kCharacterClass = 32769;

// Knows a single turret and lets a row say whether it is found and who uses it.
class TestVehicles : public VehicleService {
 public:
  // The returned pointer is just a non-null token made from a member's address. It must not be
  // read as a turret body, and Turret_UserId below ignores it.
  TurretBody* TurretBodyRegistry_Find(uint32_t id) override {
    return id == kTurretGuid && turretFound ? reinterpret_cast<TurretBody*>(&turretFound) : nullptr;
  }
  uint32_t Turret_UserId(TurretBody*) override { return user; }
  void SeatOrderTables_Fill() override { ++seatFills; }
  bool turretFound = true;
  uint32_t user = kUserGuid;
  int seatFills = 0;
};

class TestHud : public HudAnswers {
 public:
  bool HudExists() override { return exists; }
  bool exists = true;
};

class TestGameEntities : public GameEntitiesSquads, public GameEntitiesAiMarkup {
 public:
  // Masks kind 1 at points beyond 100 m along x, so one row can be masked and another left alone
  // with the same switch on.
  bool SoundMasker_IsMasked(const Vec3& p, uint32_t kind) override { return masking && p.x > 100.0f && kind == 1; }
  void SquadPools_Create() override { ++pools; }
  void SquadPools_Free() override { --pools; }
  bool masking = false;
  // Created minus freed: 1 while the module is up and 0 after it has shut down.
  int pools = 0;
};

class TestAudio : public AudioAnswers {
 public:
  void SetStimulusCallback(StimulusCallback c) override { callback = c; }
  void SetStimulusOnCulledEvents(bool on) override { culled = on; }
  StimulusCallback callback = nullptr;
  bool culled = false;
};

class AIModuleTest : public EntityFrameworkTest {
 protected:
  // The doubles have to be installed before the init step, because that step already calls them:
  // it hooks the audio callback, creates the squad pools and fills the seat tables.
  void SetUp() override {
    EntityFrameworkTest::SetUp();
    // Each frame lasts exactly 0.1 s, so the timer tests can count frames without depending on
    // real time.
    ASSERT_TRUE(Time_SetFixedStep(0.1f));
    Time_Init();
    Time_SetScale(1.0f);
    AITuning_Restore();
    VehicleService_Install(&vehicles_);
    HudAnswers_Install(&hud_);
    GameEntitiesSquads_Install(&entities_);
    GameEntitiesAiMarkup_Install(&entities_);
    AudioAnswers_Install(&audio_);
    noise_ = 0;
    // The variable is bound to the fixture's own field, which lets a test read the noise pulse
    // directly. It has to be unregistered before the fixture goes away.
    Console_RegisterVariable(u"Qel.HUD.PulseCurrentNoise", kConsoleVarInt, ConsoleVarDesc_Int(&noise_, 0, 1), 0, false);
    AIActorsBase_InstallServices();
    AIActors_Install();
    AISystem_InitStep();
    ASSERT_NE(AIModule_Get(), nullptr);
    list_ = AIStimuli_List();
    ASSERT_NE(list_, nullptr);
    for (auto [guid, cls] : {std::pair{kTurretGuid, 32792u}, {kUserGuid, kCharacterClass}, {kProjectileGuid, 32779u}})
      made_.push_back(new GameEntity(uint16_t(cls), guid));
  }
  // The AI shuts down first, while the doubles are still installed, because shutting down frees
  // the squad pools and clears the audio callback through them. The tuning and the clock are
  // shared by all tests and are put back here.
  void TearDown() override {
    AISystem_ShutdownStep();
    AISystem_SetFactory(nullptr);
    Console_UnregisterVariable(u"Qel.HUD.PulseCurrentNoise");
    VehicleService_Install(nullptr);
    HudAnswers_Install(nullptr);
    GameEntitySeams_Reset();
    AudioAnswers_Install(nullptr);
    AITuning_Restore();
    Time_SetScale(1.0f);
    Time_SetFixedStep(0.0f);
    EntityFrameworkTest::TearDown();
    EntitySet_Clear(GameEntityRegistry());
  }
  // The clock moves first, so the update works with the step of the frame that just ended.
  void Frame() {
    Time_EndFrame();
    AISystem_Get()->Update();
  }
  // The list links nodes, and At turns a node into its record. An empty list gives null.
  const AIStimulus* Head() { return list_->head ? list_->At(list_->head) : nullptr; }

  TestVehicles vehicles_;
  TestHud hud_;
  TestGameEntities entities_;
  TestAudio audio_;
  int32_t noise_ = 0;
  AIStimulusList* list_ = nullptr;
};

// Init and shutdown must mirror each other. This test shuts the module down itself, and TearDown
// then does so a second time, which has to be harmless.
TEST_F(AIModuleTest, InitHooksTheSoundSystemAndTheGameServices) {
  EXPECT_EQ(audio_.callback, &AIStimulus_Post);
  EXPECT_TRUE(audio_.culled);
  EXPECT_EQ(entities_.pools, 1);
  EXPECT_EQ(vehicles_.seatFills, 1);
  EXPECT_EQ(list_->lifetime, 0.5f);
  EXPECT_NE(AITimersThink(), nullptr);
  EXPECT_NE(AITimersSense(), nullptr);
  EXPECT_NE(AITimersAvoid(), nullptr);
  EXPECT_EQ(AiService_Get(), AIActors_Service());
  AISystem_ShutdownStep();
  EXPECT_EQ(entities_.pools, 0);
  EXPECT_EQ(audio_.callback, nullptr);
  EXPECT_EQ(AIModule_Get(), nullptr);
}

// Two results are checked for each row: whether a stimulus was queued, and whether the HUD noise
// was pulsed. They are independent, since a footstep can pulse the HUD and still be dropped.
TEST_F(AIModuleTest, PostTable) {
  struct Row {
    const char* what;
    uint32_t given;
    uint32_t kind;
    // The wake timer's value before the post. 60 is well awake, while 0.2 and 0.1 still count as
    // asleep.
    float wake;
    bool masking, turretFound;
    uint32_t turretUser;
    Vec3 at;
    bool queued;
    uint32_t source, sourceClass;
    int32_t noise;
  } rows[] = {
      {"plain footstep of an unknown guid", 42, 1, 60, false, true, kUserGuid, {0, 0, 0}, true, 42, 0, 1},
      {"kind 0", 42, 0, 60, false, true, kUserGuid, {0, 0, 0}, false, 0, 0, 0},
      {"asleep, footsteps still pulse", 42, 0x10000, 0.2f, false, true, kUserGuid, {0, 0, 0}, false, 0, 0, 1},
      {"asleep, gunfire", 42, 2, 0.1f, false, true, kUserGuid, {0, 0, 0}, false, 0, 0, 0},
      {"masked at the point", 42, 1, 60, true, true, kUserGuid, {200, 0, 0}, false, 0, 0, 1},
      {"masker elsewhere", 42, 1, 60, true, true, kUserGuid, {0, 0, 0}, true, 42, 0, 1},
      {"turret counts as its user", kTurretGuid, 2, 60, false, true, kUserGuid, {0, 0, 0}, true, kUserGuid,
       kCharacterClass, 0},
      {"turret without a user", kTurretGuid, 1, 60, false, true, kEntityGuidNone, {0, 0, 0}, false, 0, 0, 1},
      {"turret not found", kTurretGuid, 2, 60, false, false, kUserGuid, {0, 0, 0}, false, 0, 0, 0},
      {"projectile without its body keeps its guid", kProjectileGuid, 2, 60, false, true, kUserGuid, {0, 0, 0},
       true, kProjectileGuid, 32779, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The list and the pulse are emptied for each row, so the count can be just 0 or 1 and belongs
    // to this post.
    list_->Clear();
    noise_ = 0;
    AITuning_Get()->wakeTimer = r.wake;
    entities_.masking = r.masking;
    vehicles_.turretFound = r.turretFound;
    vehicles_.user = r.turretUser;
    AIStimulus_Post(r.given, r.at, r.kind, 7.0f);
    EXPECT_EQ(noise_, r.noise);
    ASSERT_EQ(list_->count, r.queued ? 1u : 0u);
    // A dropped stimulus leaves the list empty, so there is no head record to look at.
    if (!r.queued) continue;
    EXPECT_EQ(Head()->sourceId, r.source);
    EXPECT_EQ(Head()->sourceClass, r.sourceClass);
    // The id as posted is kept beside the substituted one. For the turret in use, givenId stays
    // 500 while sourceId becomes its user, 600, with the class of that user.
    EXPECT_EQ(Head()->givenId, r.given);
    EXPECT_EQ(Head()->kind, r.kind);
    EXPECT_EQ(Head()->value, 7.0f);
    // The lifetime is taken from the list's setting and is not an argument of the post.
    EXPECT_EQ(Head()->lifetime, 0.5f);
  }
  // Without the HUD object a footstep pulses nothing.
  hud_.exists = false;
  noise_ = 0;
  AIStimulus_Post(42, Vec3{0, 0, 0}, 1, 1.0f);
  EXPECT_EQ(noise_, 0);
}

// The sniper shots, kind 0x10002, take the numbers 1 and 2. The kind 2 stimulus between them gets
// 0 and uses up no number, so the counter ends at 3, the next one to give out.
TEST_F(AIModuleTest, NewestFirstAndSniperShotsNumbered) {
  AIStimulus_Post(1, Vec3{0, 0, 0}, 0x10002, 1.0f);
  AIStimulus_Post(2, Vec3{0, 0, 0}, 2, 1.0f);
  AIStimulus_Post(3, Vec3{0, 0, 0}, 0x10002, 1.0f);
  ASSERT_EQ(list_->count, 3u);
  const AIStimulus* newest = list_->At(list_->head);
  // Newer records go in at the head, so following next walks back in time.
  const AIStimulus* middle = list_->At(list_->head->next);
  const AIStimulus* oldest = list_->At(list_->tail);
  EXPECT_EQ(newest->sourceId, 3u);
  EXPECT_EQ(newest->sequence, 2u);
  EXPECT_EQ(middle->sequence, 0u);
  EXPECT_EQ(oldest->sequence, 1u);
  EXPECT_EQ(AITuning_Get()->sniperShotCount, 3);
}

TEST_F(AIModuleTest, ARecordLivesWhileItsLifetimeIsNotBelowZero) {
  AIStimulus_Post(1, Vec3{0, 0, 0}, 1, 1.0f);
  // 0.5 and 0.25 are exact in binary, so two steps leave precisely 0 and not a rounding remainder.
  // The next small step takes the lifetime below zero and the record goes.
  list_->Update(0.25f);
  list_->Update(0.25f);  // exactly 0 left
  EXPECT_EQ(list_->count, 1u);
  list_->Update(0.001f);
  EXPECT_EQ(list_->count, 0u);
  EXPECT_EQ(list_->head, nullptr);
  AIStimulus_Post(1, Vec3{0, 0, 0}, 1, 1.0f);
  AIStimulus_Post(1, Vec3{0, 0, 0}, 1, 1.0f);
  AISystem_LevelReset();  // ClearStimuli
  EXPECT_EQ(list_->count, 0u);
}

TEST_F(AIModuleTest, WakeUpSilencesStimuliForTheThresholdScaledTwice) {
  Time_SetScale(0.5f);
  Time_EndFrame();
  // A stimulus of kind 0x10004 puts the wake timer back to 0 and is not queued itself.
  AIStimulus_Post(1, Vec3{0, 0, 0}, 0x10004, 1.0f);
  EXPECT_EQ(AITuning_Get()->wakeTimer, 0.0f);
  EXPECT_EQ(list_->count, 0u);
  // 0.1 s frames at scale 0.5: 0.05 s of game time, 0.025 on the timer.
  int frames = 0;
  // A timer equal to the threshold still counts as asleep. The limit of 100 frames keeps a timer
  // that never moves from hanging the test.
  while (AITuning_Get()->wakeTimer <= AITuning_Get()->wakeThreshold && frames < 100) {
    AIStimulus_Post(1, Vec3{0, 0, 0}, 2, 1.0f);
    EXPECT_EQ(list_->count, 0u) << frames;
    Frame();
    ++frames;
  }
  // At 0.025 per frame, eight frames add up to about 0.2. Rounding decides whether that sum is
  // already above the threshold, so a ninth frame is allowed.
  EXPECT_GE(frames, 8);
  EXPECT_LE(frames, 9);
  AIStimulus_Post(1, Vec3{0, 0, 0}, 2, 1.0f);
  EXPECT_EQ(list_->count, 1u);
  // Awake, the timer stays capped.
  AITuning_Get()->wakeTimer = 59.99f;
  // With the threshold at 70 the timer is still below it. The 0.1 s frame would take 59.99 to
  // 60.09, so the 60 comes from the cap.
  AITuning_Get()->wakeThreshold = 70.0f;
  Time_SetScale(1.0f);
  Frame();
  EXPECT_EQ(AITuning_Get()->wakeTimer, 60.0f);
}

TEST_F(AIModuleTest, PausedGameDoesNotWake) {
  AITuning_Get()->wakeTimer = 0.0f;
  Time_SetPaused(true);
  // Calls the update directly, without a frame, so that the pause alone decides whether the 0.1 s
  // is counted.
  AIModule_UpdateWakeTimer(0.1f);
  EXPECT_EQ(AITuning_Get()->wakeTimer, 0.0f);
  Time_SetPaused(false);
  AIModule_UpdateWakeTimer(0.1f);
  EXPECT_FLOAT_EQ(AITuning_Get()->wakeTimer, 0.1f);
}

// Spoils each timer list's budget and statistics first, so every value checked afterwards must
// have been written by the reset.
TEST_F(AIModuleTest, ResetRestoresTimerStatsAndBudgets) {
  TimerList* lists[] = {AITimersThink(), AITimersSense(), AITimersAvoid()};
  for (TimerList* l : lists) {
    l->budget = 1.0f;
    l->lastUpdateTime = 5.0f;
    l->smoothedStep = 2.0f;
    l->updateCount = 9;
  }
  AiService_Get()->AIModule_Reset();  // as game flow's level start calls it
  const float budgets[] = {0.0015f, 0.0015f, 0.00025f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lists[i]->budget, budgets[i]) << i;
    EXPECT_EQ(lists[i]->lastUpdateTime, 0.0f) << i;
    EXPECT_FLOAT_EQ(lists[i]->smoothedStep, 1.0f / 30.0f) << i;
    EXPECT_EQ(lists[i]->updateCount, 0) << i;
  }
}

// The avoidance list runs after the base frame.
int g_avoidCalls = 0;
TEST_F(AIModuleTest, TheAvoidanceListTicksEveryFrame) {
  g_avoidCalls = 0;
  TimerList_Add(AITimersAvoid(), 0.1f, FunctionTimerCallback([](void*, float) { ++g_avoidCalls; }, nullptr));
  for (int i = 0; i < 5; ++i) Frame();
  // Five frames at an interval of 0.1 s could give five calls. The bound is lower so that the
  // phase of the first call and rounding do not matter.
  EXPECT_GE(g_avoidCalls, 3);
}

// The soldiers think on the host: on a client of a networked game the
// brains' think and sense timers stand still; on the host they run.
TEST_F(AIModuleTest, BrainsThinkOnTheHostOnly) {
  // Remembers whether this test started the network game, so it ends just the one it began and
  // leaves an existing one running.
  const bool begun = NetGame_Get() == nullptr;
  if (begun) {
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  }
  NetGame* game = NetGame_Get();
  // Both flags are saved and put back at the end because the network game can outlive this test.
  const bool networked = game->networked, host = game->host;
  game->networked = true;
  static int thinks = 0;
  thinks = 0;
  // The callback captures nothing, so the counter has to be static. Both lists count into it: 0
  // proves that neither ran on the client.
  TimerList_Add(AITimersThink(), 0.1f, FunctionTimerCallback([](void*, float) { ++thinks; }, nullptr));
  TimerList_Add(AITimersSense(), 0.1f, FunctionTimerCallback([](void*, float) { ++thinks; }, nullptr));
  game->host = false;
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(thinks, 0) << "a client's copies of the soldiers";
  game->host = true;
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_GT(thinks, 0) << "the host's soldiers";
  game->networked = networked;
  game->host = host;
  if (begun) NetGame_End();
}

TEST_F(AIModuleTest, KnowledgePoolGivesEmptyRecordsAndSurvivesNoShutdown) {
  AIKnownTarget* t = AIKnowledgePool_Alloc();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->entityId, kEntityGuidNone);
  EXPECT_EQ(t->sense, -1);
  EXPECT_EQ(t->timer, 1e30f);
  AIKnowledgePool_Free(t);
  AISystem_ShutdownStep();
  // After shutdown the pool hands out null, so a caller cannot rely on getting a record once the
  // module is gone.
  EXPECT_EQ(AIKnowledgePool_Alloc(), nullptr);
}

// A low cover has a centre slot and a high one does not. An offset of 0.1 at high cover finds
// nothing, while -0.11 already picks the negative side.
TEST(CoverMoveTable, SlotByHeightAndOffset) {
  struct Row {
    bool low;
    float offset;
    bool found;
    CoverMoveSlot slot;
  } rows[] = {
      {true, 0.05f, true, kCoverMoveLowCentre},   {true, 0.5f, true, kCoverMoveLowPositive},
      {true, -0.5f, true, kCoverMoveLowNegative}, {false, 0.1f, false, kCoverMoveLowCentre},
      {false, 0.5f, true, kCoverMoveHighPositive}, {false, -0.11f, true, kCoverMoveHighNegative},
  };
  for (const Row& r : rows) {
    // Starts at the end marker, which is no real slot, so a lookup that reports success without
    // setting the slot fails the comparison.
    CoverMoveSlot slot = kCoverMoveSlots;
    EXPECT_EQ(CoverMoveTable_Slot(r.low, r.offset, &slot), r.found) << r.low << " " << r.offset;
    if (r.found) {
      EXPECT_EQ(slot, r.slot) << r.low << " " << r.offset;
    }
  }
}

}  // namespace
