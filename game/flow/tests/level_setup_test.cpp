// Level set-up and teardown: the level's steps around the engine's own, the
// hooks installed and removed, and the sliced animation step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "animation/services/engine_entity_service.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "animation/services/game_characters_look_aim.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "animation/services/game_player_manager.h"
#include "animation/tests/anim_test_support.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/tasks/task_system.h"
#include "foundation/time/clock.h"
#include "foundation/streams/memory_stream.h"
#include "game/flow/checkpoint.h"
#include "game/flow/game_flow.h"
#include "game/flow/level_setup.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/game_characters_level_steps.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/tests/flow_test_support.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "game/flow/services/game_multiplayer_answers.h"

// One log shared by the recording doubles, in call order.
class LevelSetupLog {
 public:
  // The test doubles append to this one list, which makes calls to different services comparable
  // in time. Tests may clear it to look at a single phase.
  std::vector<std::string> calls;
  int Count(const std::string& name) const {
    int n = 0;
    for (const std::string& c : calls) n += c == name;
    return n;
  }
  // Gives the position of the first call of that name, or -1 if there was none. Later repeats are
  // not seen, so Count is the one to use for those.
  int IndexOf(const std::string& name) const {
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i] == name) return int(i);
    return -1;
  }
};

class LevelSetupTestMp : public GameMultiplayerAnswers {
 public:
  // The log is borrowed and must outlive the double; the same goes for the other recording classes
  // below.
  explicit LevelSetupTestMp(LevelSetupLog* log) : log_(log) {}
  void CreateLocalPlayerManager() override { log_->calls.push_back("create manager"); }
  void DestroyLocalPlayerManager() override { log_->calls.push_back("destroy manager"); }
  void ResetStatsRecords() override { log_->calls.push_back("stats"); }
  void InstallSpawnHook() override { log_->calls.push_back("spawn hook"); }
  void PlayerManagers_Update() override { log_->calls.push_back("managers update"); }
  LevelSetupLog* log_;
};

class LevelSetupTestEngine : public EngineEntityService {
 public:
  explicit LevelSetupTestEngine(LevelSetupLog* log) : log_(log) {}
  void ObjectiveHooks_Install(bool (*position)(Vec3*), void (*a)(uint32_t, uint32_t),
                              void (*b)(uint32_t, uint32_t)) override {
    // Only a call with all three hooks set counts as installing; a single null one is logged as
    // off.
    log_->calls.push_back(position && a && b ? "objective hooks" : "objective hooks off");
  }
  LevelSetupLog* log_;
};

// One object answers for two services, so it has to be installed once for each.
class LevelSetupTestEntities : public GameEntitiesGhosts, public GameEntitiesPlayerInfo {
 public:
  explicit LevelSetupTestEntities(LevelSetupLog* log) : log_(log) {}
  void GhostMaterialHook_Install(bool on) override { log_->calls.push_back(on ? "ghost on" : "ghost off"); }
  // The joining player's entity: a stand-in pointer, the id logged.
  PlayerInfoEntity* PlayerInfo_CreateFromRecord(const PlayerInfoRecord& record) override {
    log_->calls.push_back("player info " + std::to_string(record.id));
    // The address of a member gives a pointer that is not null and belongs to this object. There
    // is no PlayerInfoEntity behind it, so the code under test may store or compare it but not
    // read through it.
    return reinterpret_cast<PlayerInfoEntity*>(&made_);
  }
  LevelSetupLog* log_;
  int made_ = 0;
};

class LevelSetupTestAudio : public AudioAnswers {
 public:
  explicit LevelSetupTestAudio(LevelSetupLog* log) : log_(log) {}
  void SoundWorld_Reset() override { log_->calls.push_back("sound world"); }
  void SetSubtitleHook(void (*hook)(const char16_t*)) override {
    log_->calls.push_back(hook ? "subtitles on" : "subtitles off");
  }
  LevelSetupLog* log_;
};

class LevelSetupTestCamera : public CameraService {
 public:
  explicit LevelSetupTestCamera(LevelSetupLog* log) : log_(log) {}
  void CameraShake_StopAll() override { log_->calls.push_back("shakes stopped"); }
  LevelSetupLog* log_;
};

class LevelSetupTestEffects : public RenderEffectsAnswers {
 public:
  explicit LevelSetupTestEffects(LevelSetupLog* log) : log_(log) {}
  void SetCharacterEventHook(bool (*hook)(uint32_t, uint32_t, uint32_t, float)) override {
    // Setting and removing go through the same call, and a null hook means removal; the log keeps
    // the two apart by name.
    log_->calls.push_back(hook ? "character events" : "character events off");
  }
  void Templates_Init() override { log_->calls.push_back("templates"); }
  LevelSetupLog* log_;
};

class LevelSetupTest : public GameFlowTestBase {
 protected:
  // The engine's own steps are registered first and counted. The tests then measure what the level
  // adds as a difference, so they don't depend on how many steps the engine has.
  void SetUp() override {
    GameFlowTestBase::SetUp();
    Engine_RegisterStages();
    Engine_RegisterUpdateStages();
    updateCount = Engine_StageList(kStageListUpdate)->count;
    renderCount = Engine_StageList(kStageListFirst)->count;
    GameMultiplayerAnswers_Install(&mp);
    EngineEntityService_Install(&engine);
    GameEntitiesGhosts_Install(&entities);
    GameEntitiesPlayerInfo_Install(&entities);
    AudioAnswers_Install(&audio);
    CameraService_Install(&camera);
    RenderEffectsAnswers_Install(&effects);
    GamePlayerManager_Install(&player);
    GamePlayerRecords_Install(&player);
  }
  void TearDown() override {
    PlayerInfoStore_Clear();
    GameFlowTestBase::TearDown();
    Engine_ClearStages();
  }
  static bool Has(EngineStageListId list, uint32_t id) {
    StageList* l = Engine_StageList(list);
    // A search that fails returns the list's end node and not null.
    return StageList_Find(l, id) != StageList_End(l);
  }
  // The key of the step directly after / before the step of the id.
  static uint32_t Next(EngineStageListId list, uint32_t id) { return StageList_Find(Engine_StageList(list), id)->next->key; }
  static uint32_t Prev(EngineStageListId list, uint32_t id) { return StageList_Find(Engine_StageList(list), id)->prev->key; }

  // Declared ahead of the doubles, so it is constructed before them and destroyed after them.
  LevelSetupLog log;
  LevelSetupTestMp mp{&log};
  LevelSetupTestEngine engine{&log};
  LevelSetupTestEntities entities{&log};
  LevelSetupTestAudio audio{&log};
  LevelSetupTestCamera camera{&log};
  LevelSetupTestEffects effects{&log};
  FlowTestPlayer player;
  uint32_t updateCount = 0, renderCount = 0;
};

TEST_F(LevelSetupTest, StepsGoAroundTheEngineStepsAndTeardownLeavesOnlyTheEngines) {
  Level_Setup();
  EXPECT_TRUE(Level_IsSetUp());
  // Thirteen steps go into the update list and six into the first list. The loop below accepts a
  // step in either, as the ids don't say where they belong.
  EXPECT_EQ(Engine_StageList(kStageListUpdate)->count, updateCount + 13);
  EXPECT_EQ(Engine_StageList(kStageListFirst)->count, renderCount + 6);
  for (uint32_t i = 0; i < Level_StepCount(); ++i)
    EXPECT_TRUE(Has(kStageListUpdate, Level_StepId(i)) || Has(kStageListFirst, Level_StepId(i))) << std::hex
                                                                                                   << Level_StepId(i);
  // These checks pin neighbours and not mere presence, because the lists run in order. 0x081DF5E8
  // is still there after teardown, which makes it an engine step that the step before it must
  // directly precede.
  EXPECT_EQ(Next(kStageListFirst, 0x2EEC8F29), 0x081DF5E8u);
  EXPECT_EQ(Next(kStageListUpdate, 0x39674971), 0xD607E1BFu);
  EXPECT_EQ(Prev(kStageListUpdate, 0xB42A5E06), 0xA5A30618u);
  EXPECT_EQ(Prev(kStageListFirst, 0x61207C17), 0x08BBEF9Fu);
  EXPECT_EQ(Engine_StageList(kStageListUpdate)->sentinel.prev->key, 0x1E22C129u);  // the last one appended
  EXPECT_EQ(player.startState, 1);

  // A second set-up keeps the manager and the steps; it restarts the sound world.
  const int soundResets = log.Count("sound world");
  // Without a teardown in between, a repeated set-up must not create a second manager or insert
  // the steps twice: the count stays at 13 above the engine's.
  Level_Setup();
  EXPECT_EQ(log.Count("create manager"), 1);
  EXPECT_EQ(log.Count("sound world"), soundResets + 1);
  EXPECT_EQ(Engine_StageList(kStageListUpdate)->count, updateCount + 13);

  Level_Teardown();
  EXPECT_FALSE(Level_IsSetUp());
  EXPECT_EQ(Engine_StageList(kStageListUpdate)->count, updateCount);
  EXPECT_EQ(Engine_StageList(kStageListFirst)->count, renderCount);
  // Both lists are searched for each id, so a step that had been put into the wrong list would
  // show up as well.
  for (uint32_t i = 0; i < Level_StepCount(); ++i) {
    EXPECT_FALSE(Has(kStageListUpdate, Level_StepId(i)));
    EXPECT_FALSE(Has(kStageListFirst, Level_StepId(i)));
  }
  EXPECT_TRUE(Has(kStageListUpdate, 0xC4FF27A6));
  EXPECT_TRUE(Has(kStageListFirst, 0x081DF5E8));
  EXPECT_EQ(log.Count("destroy manager"), 1);
  // One of the two calls belongs to the teardown, so the two set-ups together account for the
  // other.
  EXPECT_EQ(log.Count("shakes stopped"), 2);
}

TEST_F(LevelSetupTest, HooksAreInstalledInOrderAndTheMaterialHookIsRemoved) {
  Level_Setup();
  // Only the relative order matters; other calls may lie in between.
  const std::vector<std::string> order = {"create manager", "player info 1000", "spawn hook",  "stats",     "objective hooks",
                                          "character events", "ghost on",  "subtitles on", "sound world",
                                          "templates"};
  // Starting at -1 also catches a missing call, since IndexOf then gives -1, which is not greater.
  int last = -1;
  for (const std::string& name : order) {
    const int at = log.IndexOf(name);
    EXPECT_GT(at, last) << name;
    last = at;
  }
  // Clearing the log makes the positions below count from the first call of the teardown.
  log.calls.clear();
  Level_Teardown();
  EXPECT_EQ(log.IndexOf("shakes stopped"), 1);  // after the statistics reset, before the manager goes
  EXPECT_LT(log.IndexOf("shakes stopped"), log.IndexOf("destroy manager"));
  EXPECT_GE(log.IndexOf("ghost off"), 0);
  // Without a local player count no manager is made.
  log.calls.clear();
  // The level was torn down just before, so this is a full set-up and not a repeated one that
  // would skip the manager anyway.
  GameFlow_Vars().localPlayerCount = 0;
  Level_Setup();
  EXPECT_EQ(log.Count("create manager"), 0);
  EXPECT_EQ(log.Count("player info 1000"), 0) << "no local player joins";
}

TEST_F(LevelSetupTest, TheStepsRunFromTheEngineLists) {
  Level_Setup();
  StageList_Run(Engine_StageList(kStageListUpdate));
  EXPECT_EQ(log.Count("managers update"), 1);
  Level_Teardown();
  // The same list is run again after the teardown. The count staying at 1 shows that the step is
  // gone from it.
  StageList_Run(Engine_StageList(kStageListUpdate));
  EXPECT_EQ(log.Count("managers update"), 1);
}

// ---- the sliced animation step

// A pose modifier that counts its runs and the threads they ran on.
class SlicedTestModifier : public ModelController {
 public:
  void ModifyPose(ModelInstance*, int32_t) override {
    ++runs;
    // Compared with the thread that constructed the modifier, which is the test's own.
    if (std::this_thread::get_id() != mainThread) ++offMain;
  }
  int runs = 0;
  int offMain = 0;
  std::thread::id mainThread = std::this_thread::get_id();
};

// Stands in for an actor. SlicedTestActors casts its address to Actor* and back, so only that
// class may look inside. The defaults describe an actor that is due for evaluation once it has a
// guid and a model.
struct SlicedTestActor {
  uint32_t guid = 0;
  float health = 100.0f;
  bool enabled = true;
  bool removed = false;
  ModelInstance* model = nullptr;
};

class SlicedTestActors : public GameCharactersBodies {
 public:
  bool EntitySet_DeferredRemoval() override { return deferred; }
  // Set 0 is the actors and any other number the bodies. Removed entries are still counted, so the
  // caller has to cope with a null from ActorSet_At below this count.
  uint32_t ActorSet_Count(uint32_t set) override { return set == 0 ? uint32_t(actors.size()) : uint32_t(bodies.size()); }
  Actor* ActorSet_At(uint32_t set, uint32_t index) override {
    std::vector<SlicedTestActor>& v = set == 0 ? actors : bodies;
    if (index >= v.size() || v[index].removed) return nullptr;
    // Points into the vector, so it holds only until the vector grows. The tests add their actors
    // before they run a step.
    return reinterpret_cast<Actor*>(&v[index]);
  }
  bool Actor_IsActiveAndEnabled(Actor* a) override { return Of(a)->enabled; }
  float Actor_Health(Actor* a) override { return Of(a)->health; }
  uint32_t Actor_Guid(Actor* a) override { return Of(a)->guid; }
  ModelInstance* Actor_ModelInstance(Actor* a) override { return Of(a)->model; }
  static SlicedTestActor* Of(Actor* a) { return reinterpret_cast<SlicedTestActor*>(a); }
  std::vector<SlicedTestActor> actors, bodies;
  bool deferred = false;
};

class SlicedAnimationTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    AddSkeleton("sliced4", 4);
    AddTurnClip("slicedturn", 4, 1.0f);
    // The slice index outlives a single test. Without the reset, the first step could start at a
    // group other than 0.
    SlicedAnimation_ResetIndex();
    GameCharactersBodies_Install(&view);
  }
  void TearDown() override {
    GameCharactersBodies_Install(nullptr);
    GameCharactersBodyState_Install(nullptr);
    GameCharactersBodyMoves_Install(nullptr);
    GameCharactersBodyItems_Install(nullptr);
    GameCharactersLookAim_Install(nullptr);
    GameCharactersAnimSets_Install(nullptr);
    GameCharactersHitReactions_Install(nullptr);
    GameCharactersBodyPhysics_Install(nullptr);
    GameCharactersLevelSteps_Install(nullptr);
    SlicedAnimation_ResetIndex();
    // The models are destroyed while the modifiers attached to them still exist, and before the
    // base class takes the animation system down.
    models.clear();
    // Also runs after the tests that did not call TaskSystem_Init.
    TaskSystem_Shutdown();
    AnimTestBase::TearDown();
  }
  // A model playing a clip, its pose stale, with a counting modifier.
  ModelInstance* MakeModel(SlicedTestModifier* modifier) {
    // The vector owns the model and the caller gets a borrowed pointer. As the elements are
    // unique_ptr, that pointer stays good when the vector grows.
    models.emplace_back(ModelInstance_Construct(Hash("sliced4")));
    ModelInstance* m = models.back().get();
    ModelInstance_AddSecondaryUpdater(m, modifier);
    Play(m, "slicedturn", 1);
    return m;
  }
  // Shared by the inline and the worker test, which must give the same result. The only difference
  // is whether the task system was started beforehand.
  void SevenActorsOverSixFrames() {
    SlicedTestModifier* modifiers = mods;
    for (uint32_t i = 0; i < 7; ++i) {
      SlicedTestActor a;
      // Guids are spread over six groups by their remainder. 100 to 106 fall into groups 4, 5, 0,
      // 1, 2, 3 and 4, so the first and the last actor share a step.
      a.guid = 100 + i;
      a.model = MakeModel(&modifiers[i]);
      view.actors.push_back(a);
    }
    // The second body set: one dead body and one that answers.
    SlicedTestActor dead;
    dead.guid = 200;
    // Zero health alone must keep this body out; it has a model and is enabled like the other one.
    dead.health = 0.0f;
    dead.model = MakeModel(&modifiers[7]);
    view.bodies.push_back(dead);
    SlicedTestActor body;
    body.guid = 201;
    body.model = MakeModel(&modifiers[8]);
    view.bodies.push_back(body);
    // Six steps make one full round of the groups, which also brings the index back to 0.
    for (int frame = 0; frame < 6; ++frame) SlicedAnimation_Step();
    // Exactly one run means that no actor was passed over and none was evaluated twice in the
    // round.
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(modifiers[i].runs, 1) << i;
    EXPECT_EQ(modifiers[7].runs, 0);
    EXPECT_EQ(modifiers[8].runs, 1);
    // Modifiers have to run on the calling thread even when the task system is up.
    for (const SlicedTestModifier& m : mods) EXPECT_EQ(m.offMain, 0);
    EXPECT_EQ(SlicedAnimation_Index(), 0u);
  }
  SlicedTestActors view;
  SlicedTestModifier mods[9];  // outlive the models they are hung on
  std::vector<std::unique_ptr<ModelInstance>> models;
};

TEST_F(SlicedAnimationTest, SevenActorsAreEachEvaluatedOnceOverSixFramesInline) { SevenActorsOverSixFrames(); }

TEST_F(SlicedAnimationTest, SevenActorsAreEachEvaluatedOnceOverSixFramesOnWorkers) {
  TaskSystem_Init();
  SevenActorsOverSixFrames();
}

TEST_F(SlicedAnimationTest, DisabledRemovedAndAlreadyUpdatedActorsAreSkipped) {
  SlicedTestModifier* modifiers = mods;
  const uint32_t frame = FrameClock_Get().frameCounter;
  for (uint32_t i = 0; i < 4; ++i) {
    SlicedTestActor a;
    // The guids are 6, 12, 18 and 24, so one step reaches all four and each can be skipped only
    // for its own reason.
    a.guid = 6 * (i + 1);  // all in group 0
    a.model = MakeModel(&modifiers[i]);
    view.actors.push_back(a);
  }
  view.actors[0].enabled = false;
  view.actors[1].removed = true;
  // A model whose last update is the current frame counts as done, so the step leaves it alone.
  view.actors[2].model->lastUpdateFrame = int32_t(frame);
  SlicedAnimation_Step();
  EXPECT_EQ(modifiers[0].runs, 0);
  EXPECT_EQ(modifiers[1].runs, 0);
  EXPECT_EQ(modifiers[2].runs, 0);
  EXPECT_EQ(modifiers[3].runs, 1);
  // Under the deferred-removal flag nothing is taken, and the index still moves.
  SlicedAnimation_ResetIndex();
  view.deferred = true;
  // Marks the pose as changed, so that an up-to-date pose can't be the reason why the modifier
  // doesn't run again.
  ++view.actors[3].model->animSet.changeCounter;
  SlicedAnimation_Step();
  EXPECT_EQ(modifiers[3].runs, 1);
  EXPECT_EQ(SlicedAnimation_Index(), 1u);
}

// A save asked for in the last level is not carried into the next, which
// starts without a checkpoint; a saved checkpoint is dropped with its level.
TEST_F(LevelSetupTest, TheCheckpointFlagsStartAndEndWithTheLevel) {
  CheckpointVars& c = Checkpoint_Vars();
  // The checkpoint variables are global, so they are copied here and written back at the end of
  // the test.
  const CheckpointVars before = c;
  c.saveRequested = 1;
  c.exists = true;
  Level_Setup();
  EXPECT_EQ(c.saveRequested, 0);
  EXPECT_FALSE(c.exists);
  MemoryStream* ms = Checkpoint_Buffer();
  ASSERT_NE(ms, nullptr);
  // Puts a word into the checkpoint buffer to stand for a saved checkpoint. It makes the start of
  // the buffer non-zero, which the check after the teardown relies on.
  ms->BeginWrite(false);
  const uint32_t word = 0x1234u;
  ASSERT_TRUE(ms->Write(&word, 4));
  c.savedNotice = 1;
  Level_Teardown();
  EXPECT_EQ(c.savedNotice, 0);
  EXPECT_EQ(ms->data[0], 0u) << "the saved checkpoint went with the level";
  Checkpoint_ClearBuffer();
  c = before;
}
