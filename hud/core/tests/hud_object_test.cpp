// The HUD object on doubles: its life (the shared services of a replaced
// object, what its end closes), the frame update's notices, fades,
// cutscenes and timers on a fixed clock, the tuning from a written
// blueprint, the objective hooks, and the awareness model's holder.
#include <string>
#include <vector>

#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "entity/engine_classes/objectives/objective_runtime.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor_control.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_vars.h"
#include "hud/indicators/hud_indicators.h"
#include "hud/map/hud_notifications.h"
#include "hud/pages/in_game_pages.h"
#include "hud/prompts/hud_prompts.h"
#include "render/scene/meshes/skin_gui_pass.h"
#include "render/scene/world/screen_fade.h"
#include "resources/blueprint.h"
#include "resources/models/model_chunks.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/model_chunk_writer.h"

namespace {

// Stands in for the page service. The log keeps calls in order, and the open list answers
// GUIMenu_IsPageOpen. A test can push an id straight into the open list to stage a page that is
// already up without leaving a log entry.
class PagesDouble : public GuiService {
 public:
  void GUIMenu_OpenPage(uint32_t id, int32_t, int32_t, bool) override {
    log.push_back("open " + Name(id));
    open.push_back(id);
  }
  void GUIMenu_ClosePage(uint32_t id, bool) override {
    // Logged even when the page is not in the open list, so a log without "close mp" proves that
    // the call was not made, not just that it had no effect.
    log.push_back("close " + Name(id));
    for (size_t i = 0; i < open.size(); ++i)
      if (open[i] == id) open.erase(open.begin() + long(i));
  }
  bool GUIMenu_IsPageOpen(uint32_t id) override {
    for (uint32_t o : open)
      if (o == id) return true;
    return false;
  }
  static std::string Name(uint32_t id) {
    if (id == kHudPageId) return "hud";
    if (id == NameHash_Compute("Binoculars")) return "Binoculars";
    if (id == kHudMpPageId) return "mp";
    // An id outside the three known pages is logged in decimal, so an unexpected page still shows
    // up in a failed log comparison.
    return std::to_string(id);
  }
  std::vector<std::string> log;
  std::vector<uint32_t> open;
};

// Rule answers held in plain fields. A test changes a field between two frames, and the HUD has to
// find the change by comparing with what it saw before. Every count starts at 0.
class RulesDouble : public GameMultiplayerAnswers {
 public:
  int32_t Rules_RemainingCount() override { return remaining; }
  int32_t Stats_LocalKills() override { return kills; }
  bool Stats_LocalTagScores(int32_t* h, int32_t* b) override {
    *h = hand;
    *b = banked;
    return true;
  }
  int32_t kills = 0, hand = 0, banked = 0;
  // Writes the same field that Rules_RemainingCount reads, which lets a test see the value the HUD
  // itself sets, such as the -1 of single-player.
  void Rules_SetRemainingCount(int32_t n) override { remaining = n; }
  bool WarmupConfigured() override { return warmup; }
  // A borrowed pointer into a loaded blueprint. Null, the default, means that no tactical
  // difficulty is in force.
  const AttribSet* Difficulty_GetTacticalBlueprint() override { return tactical; }
  int32_t remaining = 0;
  bool warmup = false;
  const AttribSet* tactical = nullptr;
};

class MomentDouble : public CameraService {
 public:
  bool Cutscene_Playing() override { return cutscene; }
  bool BulletCam_ShotRunning() override { return shot; }
  bool cutscene = false, shot = false;
};

// Each test creates and deletes its own HUD objects. What they work on is global (HUD state,
// clock, game type, installed services, blueprints), so SetUp starts it fresh or saves it and
// TearDown puts it back. Otherwise one test would leak into the next.
class HudObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HudState_Reset();
    InGamePages_Reset();
    // Saved before a test can call PlayType; TearDown restores both values.
    savedType = GameType_Current();
    savedSingle = GameType_IsSinglePlayer();
    // With a step of 0.1 s, frame counts in the tests read as tenths of a second: 50 frames are 5
    // s.
    ASSERT_TRUE(Time_SetFixedStep(0.1f));
    Time_Init();
    GuiService_Install(&pages);
    GameMultiplayerAnswers_Install(&rules);
    CameraService_Install(&moment);
  }
  void TearDown() override {
    // The installed doubles are members of this fixture, so the services must let go of them
    // before the fixture is destroyed.
    CameraService_Install(nullptr);
    GameMultiplayerAnswers_Install(nullptr);
    GuiService_Install(nullptr);
    Time_SetFixedStep(0.0f);
    *ScreenFade_Get() = ScreenFade();
    *Actor_HudStanceFlags() = ActorHudStanceFlags{};
    GameFlow_Vars().gameStartTime = 0.0f;
    GameType_Set(savedType);
    GameType_ApplyFlags(savedType);
    GameType_SetSinglePlayer(savedSingle);
    HudState_Reset();
    InGamePages_Reset();
    // Loaded blueprints are global. One left behind would replace the defaults that other tests
    // expect, for example the remaining-enemies threshold of 10.
    Blueprints_ReleaseAll();
  }
  // The clock moves before the update, so each update sees a full 0.1 s step. Deferred page
  // requests are not flushed here; a test that expects the "hud" page to open calls
  // HudScreen_FlushRequests itself.
  void Frames(HudObject* hud, int n) {
    for (int i = 0; i < n; ++i) {
      Time_EndFrame();
      HudObject_Update(hud);
    }
  }
  // Switches to a multiplayer game of the given type. Tests call it before creating the HUD when
  // construction should already see that type, or between frames to change the rules under a
  // living HUD.
  void PlayType(uint32_t type) {
    GameType_Set(type);
    GameType_ApplyFlags(type);
    GameType_SetSinglePlayer(false);
  }
  PagesDouble pages;
  RulesDouble rules;
  MomentDouble moment;
  uint32_t savedType = 0;
  bool savedSingle = true;
};

TEST_F(HudObjectTest, ConstructionEnablesTheHudAndOpensItsPage) {
  // Raised beforehand, so that the check below shows construction clearing a stale flag.
  Hud_Vars().isAiming = true;
  HudObject* hud = HudObject_Create(nullptr);
  EXPECT_EQ(Hud_Current(), hud);
  EXPECT_TRUE(Hud_Vars().enable);
  EXPECT_FALSE(Hud_Vars().isAiming);
  HudScreen_FlushRequests();  // the page opens at the end of the controller's update
  EXPECT_EQ(pages.log, std::vector<std::string>{"open hud"});
  // Single-player: the rules' remaining count is -1.
  EXPECT_EQ(rules.remaining, -1);
  // Without the page table loaded, the marker base alpha is 1.
  EXPECT_EQ(Hud_State().objectiveMarkerBaseAlpha, 1.0f);
  HudObject_Delete(hud);
  // A bullet-camera shot holds the HUD off.
  pages.log.clear();
  // The flush still follows in this case, so the empty log shows that no page request was queued
  // at all, not that one was still waiting.
  moment.shot = true;
  hud = HudObject_Create(nullptr);
  HudScreen_FlushRequests();
  EXPECT_FALSE(Hud_Vars().enable);
  EXPECT_TRUE(pages.log.empty());
  HudObject_Delete(hud);
}

TEST_F(HudObjectTest, ReplacementKeepsTheSharedServicesUntilTheCurrentDies) {
  HudObject* first = HudObject_Create(nullptr);
  void* tracker = Hud_State().threatTracker;
  void* prompts = Hud_State().promptQueue;
  ASSERT_NE(tracker, nullptr);
  ASSERT_NE(prompts, nullptr);
  HudObject* second = HudObject_Create(nullptr);
  // Uses up the open requests of both constructions, so they cannot appear in the log that is
  // compared after the deletions.
  HudScreen_FlushRequests();
  EXPECT_EQ(Hud_Current(), second);
  EXPECT_EQ(Hud_State().threatTracker, tracker);
  pages.open.push_back(NameHash_Compute("Binoculars"));
  pages.log.clear();
  // The first object is deleted while the second is current. If its end released the tracker or
  // the prompt queue, the second would be left with dangling services.
  HudObject_Delete(first);  // no longer current: leaves them alone
  EXPECT_EQ(Hud_State().threatTracker, tracker);
  EXPECT_EQ(Hud_State().promptQueue, prompts);
  EXPECT_TRUE(Hud_Vars().enable);
  EXPECT_TRUE(pages.log.empty());
  // The last current object does release them and closes the pages that are open. The multiplayer
  // page was not open, so no close is logged for it.
  HudObject_Delete(second);
  EXPECT_EQ(Hud_Current(), nullptr);
  EXPECT_EQ(Hud_State().threatTracker, nullptr);
  EXPECT_EQ(Hud_State().promptQueue, nullptr);
  EXPECT_FALSE(Hud_Vars().enable);
  EXPECT_EQ(pages.log, (std::vector<std::string>{"close hud", "close Binoculars"}));
}

TEST_F(HudObjectTest, SetEnabledRequestsPagesBelowSixteenAndClosesWhenOff) {
  HudObject* hud = HudObject_Create(nullptr);
  HudScreen_FlushRequests();
  Hud_SetEnabled(false, 0);
  EXPECT_FALSE(Hud_Vars().enable);
  pages.log.clear();
  // The second argument decides about the page: 16 enables the HUD without requesting it, while 0
  // below also queues the opening.
  Hud_SetEnabled(true, 16);
  HudScreen_FlushRequests();
  EXPECT_TRUE(Hud_Vars().enable);
  EXPECT_TRUE(pages.log.empty());
  Hud_SetEnabled(true, 0);
  HudScreen_FlushRequests();
  EXPECT_EQ(pages.log, std::vector<std::string>{"open hud"});
  // While a level end is pending, a request to enable is refused and the HUD stays off.
  GameFlow_Vars().levelEndPending = 1;
  Hud_SetEnabled(false, 0);
  Hud_SetEnabled(true, 0);
  EXPECT_FALSE(Hud_Vars().enable);
  // Put back by hand, because TearDown names only gameStartTime among the flow variables.
  GameFlow_Vars().levelEndPending = 0;
  HudObject_Delete(hud);
}

// One step of the remaining count, from one frame to the next, and whether the notice should
// appear for it.
struct RemainingCase {
  uint32_t type;
  int32_t from, to;
  bool shown;
};

TEST_F(HudObjectTest, RemainingNoticeFollowsTheCountByGameType) {
  // The notice answers to the count landing on certain values, not to being below them. Type 4
  // shows at 10 and 5 but not at 11 or 9; type 5 shows at 3 but not at 4.
  const RemainingCase cases[] = {
      {4, 11, 10, true}, {4, 10, 9, false}, {4, 6, 5, true}, {5, 4, 3, true}, {5, 5, 4, false}, {4, 12, 11, false},
  };
  for (const RemainingCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + ": " + std::to_string(c.from) + " -> " + std::to_string(c.to));
    HudState_Reset();
    PlayType(c.type);
    HudObject* hud = HudObject_Create(nullptr);
    // The first frame makes the starting count the one last seen. That may itself raise the
    // notice, as a start of 10 could, so the timer and the flag are cleared before the step under
    // test.
    rules.remaining = c.from;
    Frames(hud, 1);
    Hud_State().remainingTimer = 0.0f;
    Hud_Vars().displayRemainingEnemies = false;
    rules.remaining = c.to;
    Frames(hud, 1);
    EXPECT_EQ(Hud_Vars().displayRemainingEnemies, c.shown);
    if (c.shown) {
      Frames(hud, 50);  // five seconds
      EXPECT_FALSE(Hud_Vars().displayRemainingEnemies);
    }
    HudObject_Delete(hud);
  }
}

TEST_F(HudObjectTest, RemainingNoticeHoldsWhileTheHudIsOffOrInWarmup) {
  PlayType(4);
  HudObject* hud = HudObject_Create(nullptr);
  rules.remaining = 6;
  Frames(hud, 1);
  // The step from 6 to 5 arms the notice while the HUD is off. Its 5 s wait untouched instead of
  // running out unseen.
  Hud_Vars().enable = false;
  rules.remaining = 5;
  Frames(hud, 3);
  EXPECT_FALSE(Hud_Vars().displayRemainingEnemies);
  EXPECT_FLOAT_EQ(Hud_State().remainingTimer, 5.0f);
  // Warm-up (adversarial, configured, the start still ahead) holds it too.
  Hud_Vars().enable = true;
  rules.warmup = true;
  // Far beyond the test clock, so the start of the game is still ahead and the configured warm-up
  // counts as running.
  GameFlow_Vars().gameStartTime = 1e9f;
  Frames(hud, 3);
  EXPECT_FLOAT_EQ(Hud_State().remainingTimer, 5.0f);
  rules.warmup = false;
  Frames(hud, 1);
  EXPECT_TRUE(Hud_Vars().displayRemainingEnemies);
  // Only the one free frame has been taken from the 5 s; the six held frames cost nothing.
  EXPECT_NEAR(Hud_State().remainingTimer, 4.9f, 1e-4f);
  // Game type 1 shows it at the threshold and below.
  PlayType(1);
  // This type compares the level instead of waiting for a step onto a fixed value: 11 is above the
  // threshold of 10 and shows nothing, 10 shows.
  rules.remaining = 11;
  Hud_Vars().displayRemainingEnemies = false;
  Frames(hud, 1);
  EXPECT_FALSE(Hud_Vars().displayRemainingEnemies);
  rules.remaining = 10;
  Frames(hud, 1);
  EXPECT_TRUE(Hud_Vars().displayRemainingEnemies);
  HudObject_Delete(hud);
}

TEST_F(HudObjectTest, GlobalAlphaIsZeroDuringAFadeThenRisesOverThreeTenths) {
  HudObject* hud = HudObject_Create(nullptr);
  // The state is set directly, so the fade lasts exactly as long as the test wants.
  ScreenFade_Get()->state = kScreenFadeToColour;
  Frames(hud, 3);
  EXPECT_EQ(Hud_Vars().globalAlpha, 0.0f);
  ScreenFade_Get()->state = kScreenFadeNone;
  // A frame adds 0.1 / 0.3, a third of the full alpha, so the values run 1/3, 2/3, 1.
  Frames(hud, 1);
  EXPECT_NEAR(Hud_Vars().globalAlpha, 0.3333333f, 1e-4f);
  Frames(hud, 1);
  EXPECT_NEAR(Hud_Vars().globalAlpha, 0.6666667f, 1e-4f);
  // One frame more than the rise needs. The exact comparison with 1 shows that the alpha is capped
  // there.
  Frames(hud, 2);
  EXPECT_EQ(Hud_Vars().globalAlpha, 1.0f);
  HudObject_Delete(hud);
}

TEST_F(HudObjectTest, CutsceneSuppressesTheHudAndTheNextFrameRestoresIt) {
  PlayType(4);
  HudObject* hud = HudObject_Create(nullptr);
  HudScreen_FlushRequests();
  // Both pages are staged as open, because the suppression closes only what it finds open.
  pages.open.push_back(kHudMpPageId);
  pages.open.push_back(NameHash_Compute("Binoculars"));
  pages.log.clear();
  moment.cutscene = true;
  // Two frames, yet each close appears once in the log: a cutscene that goes on does not close the
  // pages again.
  Frames(hud, 2);
  EXPECT_FALSE(Hud_Vars().enable);
  EXPECT_EQ(pages.log, (std::vector<std::string>{"close hud", "close Binoculars", "close mp"}));
  pages.log.clear();
  moment.cutscene = false;
  Frames(hud, 1);
  HudScreen_FlushRequests();
  EXPECT_TRUE(Hud_Vars().enable);
  // The multiplayer page opens at once, the "hud" page at the flush.
  EXPECT_EQ(pages.log, (std::vector<std::string>{"open mp", "open hud"}));
  pages.log.clear();
  // The restoring happens once; a further normal frame requests and opens nothing.
  Frames(hud, 1);
  EXPECT_TRUE(pages.log.empty());
  HudObject_Delete(hud);
}

TEST_F(HudObjectTest, StanceIconRunsItsTimerAndPostureWaitsForIt) {
  HudObject* hud = HudObject_Create(nullptr);
  ActorHudStanceFlags* stance = Actor_HudStanceFlags();
  stance->canNot[1] = 1;
  // At 0.1 s a frame this runs 0.25, 0.15, 0.05, 0. The third frame would pass zero, and the exact
  // check below shows that it stops there.
  stance->indicatorTime = 0.25f;
  Frames(hud, 1);
  EXPECT_TRUE(Hud_Vars().showNoStanceChangeIcon);
  EXPECT_EQ(stance->canNot[1], 1);
  Frames(hud, 2);
  EXPECT_EQ(stance->indicatorTime, 0.0f);
  EXPECT_EQ(stance->canNot[1], 1);  // the icon was still on this frame
  // The posture flag is released one frame after the time runs out, when the icon is found to be
  // off. Clearing it together with the timer would fail the check just before.
  Frames(hud, 1);
  EXPECT_FALSE(Hud_Vars().showNoStanceChangeIcon);
  EXPECT_EQ(stance->canNot[1], 0);
  HudObject_Delete(hud);
}

TEST_F(HudObjectTest, TimedDisplaysClearAtTheirTimes) {
  HudObject* hud = HudObject_Create(nullptr);
  HudVars& v = Hud_Vars();
  // All three displays start together, and the checks bracket their times. The round statistics
  // are gone by 2.1 s, the part message goes between 2.1 s and 4.1 s, and the wave description
  // between 4.1 s and 5.1 s.
  v.displayWaveDescription = v.displayRoundStats = v.displayPartCollectedMessage = true;
  v.displayPlayerStats = true;
  Frames(hud, 1);
  EXPECT_FALSE(v.displayPlayerStats);  // no wave complete
  Frames(hud, 20);
  EXPECT_FALSE(v.displayRoundStats);
  EXPECT_TRUE(v.displayPartCollectedMessage);
  Frames(hud, 20);
  EXPECT_FALSE(v.displayPartCollectedMessage);
  EXPECT_TRUE(v.displayWaveDescription);
  Frames(hud, 10);
  EXPECT_FALSE(v.displayWaveDescription);
  HudObject_Delete(hud);
}

// A tuning blueprint with three values set, one of them the spread of 0.
void LoadTuning(float spread, float minimum, float halfAngleDegrees) {
  BlueprintWriterBlueprint bp;
  bp.key = 0x000194F7u;
  BlueprintWriterProperty& p = bp.properties.emplace_back();
  p.key = p.set.key = 0x94FD5E8Fu;
  p.set.entries.push_back(AttribWriterEntry::Make(0xF3F55DABu, AttribWriterValue::Float(spread)));
  p.set.entries.push_back(AttribWriterEntry::Make(0xAFE48BB9u, AttribWriterValue::Float(minimum)));
  p.set.entries.push_back(AttribWriterEntry::Make(0xB8F4F973u, AttribWriterValue::Float(halfAngleDegrees)));
  // The same for every caller: it comes back as a remainingEnemiesThreshold of 4 in place of the
  // default 10.
  p.set.entries.push_back(AttribWriterEntry::Make(0xD78104CDu, AttribWriterValue::Int(4)));
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {bp});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
}

TEST_F(HudObjectTest, TuningTakesDefaultsAndTheBlueprintsValues) {
  HudTuning t;
  HudTuning_Read(&t, false);
  EXPECT_EQ(t.weaponDisplayHold, 6.0f);
  EXPECT_EQ(t.remainingEnemiesThreshold, 10);
  EXPECT_FLOAT_EQ(t.referenceSpread, 0.3491f);
  EXPECT_EQ(t.shotScoreMinimum, 10.0f);
  EXPECT_FLOAT_EQ(t.teamNameHalfAngle, 16.0f * 3.14159265f / 180.0f);
  // The second argument forces the minimum shot score to 0. It does so here over the default of
  // 10, and at the end over the blueprint's 25.
  HudTuning_Read(&t, true);
  EXPECT_EQ(t.shotScoreMinimum, 0.0f);
  LoadTuning(0.0f, 25.0f, 60.0f);
  HudTuning_Read(&t, false);
  // A spread of 0 in the blueprint is not taken; the default stands.
  EXPECT_FLOAT_EQ(t.referenceSpread, 0.3491f);
  EXPECT_EQ(t.shotScoreMinimum, 25.0f);
  // The blueprint's angle is halved and turned into radians: 60 degrees give 30, about 0.5236.
  EXPECT_FLOAT_EQ(t.teamNameHalfAngle, 30.0f * 3.14159265f / 180.0f);
  EXPECT_EQ(t.remainingEnemiesThreshold, 4);
  EXPECT_EQ(t.awarenessMaxTilt, 10.0f);  // absent: its default
  HudTuning_Read(&t, true);
  EXPECT_EQ(t.shotScoreMinimum, 0.0f);
}

TEST_F(HudObjectTest, TacticalDifficultySetsTheLungDuration) {
  BlueprintWriterBlueprint bp;
  bp.key = NameHash_Compute("difficulty");
  BlueprintWriterProperty& p = bp.properties.emplace_back();
  p.key = p.set.key = NameHash_Compute("tactical");
  p.set.entries.push_back(AttribWriterEntry::Make(0xB794FAAEu, AttribWriterValue::Float(9.5f)));
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {bp});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  // The blueprint is already loaded here, but the rules name no tactical set, so the default of 6
  // s holds. Being loaded is not enough.
  HudObject* hud = HudObject_Create(nullptr);
  EXPECT_EQ(Hud_Vars().emptyLungSaturateAtDuration, 6.0f);
  HudObject_Delete(hud);
  rules.tactical = Blueprint_FindProperty(NameHash_Compute("difficulty"), NameHash_Compute("tactical"));
  // A new object is needed because the duration is taken during construction.
  hud = HudObject_Create(nullptr);
  EXPECT_EQ(Hud_Vars().emptyLungSaturateAtDuration, 9.5f);
  HudObject_Delete(hud);
}

TEST_F(HudObjectTest, ObjectiveEventsPostNotificationsByTheirRules) {
  HudObject* hud = HudObject_Create(nullptr);
  ObjectiveRuntime o(0x7000u);
  // A text is required: the last event below, sent with a text key of 0, posts nothing.
  o.textKey = 5;
  o.state = 1;
  HudObjective_OnObjectiveEvent(&o, false, 1, false, 0, 0);  // added
  HudObjective_OnObjectiveEvent(&o, false, 2, false, 1, 2);  // changed: kind 0, type 2 is no update
  HudObjective_OnObjectiveEvent(&o, false, 1, true, 1, 2);   // added with the flag, values differ: update
  HudObjective_OnObjectiveEvent(&o, false, 3, false, 0, 0);  // other types: nothing
  HudObjective_OnObjectiveEvent(&o, true, 2, false, 0, 0);   // from the update: new
  o.state = 2;
  HudObjective_OnObjectiveEvent(&o, true, 2, false, 0, 0);   // ... unless in run state 2
  o.textKey = 0;
  HudObjective_OnObjectiveEvent(&o, false, 1, false, 0, 0);  // no text
  ASSERT_EQ(HudObjective_PostCount(), 4u);
  // The expected posts come from the first, second, third and fifth events. Kind 1 is a new
  // objective and kind 0 a change. Only the third, added with the flag and with differing values,
  // counts as an update.
  const uint32_t kinds[4] = {1, 0, 0, 1};
  const bool updates[4] = {false, false, true, false};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(HudObjective_PostAt(i)->kind, kinds[i]);
    EXPECT_EQ(HudObjective_PostAt(i)->update, updates[i]);
  }
  // The posts armed the objective information; it holds while the queued
  // notifications wait for the "hud" page, and ends once they are done.
  EXPECT_EQ(Hud_State().infoShown, 1);
  // That is 5.2 s without the page, and the information still holds because the queue cannot
  // advance.
  Frames(hud, 52);
  EXPECT_EQ(Hud_State().infoShown, 1);
  // Staged directly, since Frames does not flush the request that would open it.
  pages.open.push_back(kHudPageId);
  // 40 s, enough for all queued notifications to run out one after another.
  Frames(hud, 400);
  EXPECT_EQ(Hud_State().infoShown, 0);
  EXPECT_EQ(HudNotification_ListCount(), 0u);
  // Hidden again: its notifications go.
  o.textKey = 5;
  HudObjective_OnObjectiveShown(&o, false);
  EXPECT_EQ(HudObjective_PostCount(), 0u);
  HudObjective_OnObjectiveShown(&o, true);
  EXPECT_EQ(HudObjective_PostCount(), 1u);
  // Posts belong to the HUD's life: the one just added goes with the object.
  HudObject_Delete(hud);
  EXPECT_EQ(HudObjective_PostCount(), 0u);
}

}  // namespace

namespace {

// The current objective is chosen in one frame and its information shown in the next, so the
// checks go frame by frame. Only an active primary qualifies; at the start a does, b is still
// pending and c is not primary.
TEST_F(HudObjectTest, CurrentObjectiveFollowsTheActivePrimariesAndShowsANewOneAgain) {
  HudObject* hud = HudObject_Create(nullptr);
  ASSERT_TRUE(Hud_Vars().enable);
  // a ready primary, b a pending primary, c a ready secondary.
  ObjectiveRuntime a(0x7100u), b(0x7101u), c(0x7102u);
  const struct {
    ObjectiveRuntime* o;
    int32_t number;
    uint32_t state;
    bool primary;
  } setup[] = {{&a, 0, 1, true}, {&b, 1, 0, true}, {&c, 2, 1, false}};
  for (const auto& s : setup) {
    s.o->number = s.number;
    s.o->state = s.state;
    s.o->flagA = s.primary;
    // The list refers to these local objects and does not copy them, which is why later changes to
    // their state and flagA reach the HUD.
    ASSERT_TRUE(ObjectiveList_Insert(s.o));
  }
  EXPECT_EQ(HudObjective_CurrentId(), 0u);
  Frames(hud, 1);
  EXPECT_EQ(HudObjective_CurrentId(), 0x7100u);
  // The next frame finds it at a new place in the sequence: its
  // information shows.
  EXPECT_EQ(Hud_State().infoShown, 0);
  Frames(hud, 1);
  EXPECT_EQ(Hud_State().infoShown, 1);
  EXPECT_EQ(Hud_State().shownSequence, 0);
  // Once it has shown, the same objective does not show again by itself.
  Frames(hud, 60);
  EXPECT_EQ(Hud_State().infoShown, 0);
  EXPECT_EQ(HudObjective_CurrentId(), 0x7100u);
  // It is done; the two primaries now active take its place in turn, the
  // last listed winning, and the new one shows.
  a.state = 2;
  b.state = 1;
  c.flagA = true;
  // Both b and c qualify now. The later one in the list wins, so c becomes current, and its number
  // 2 is the sequence shown one frame later.
  Frames(hud, 1);
  EXPECT_EQ(HudObjective_CurrentId(), 0x7102u);
  Frames(hud, 1);
  EXPECT_EQ(Hud_State().infoShown, 1);
  EXPECT_EQ(Hud_State().shownSequence, 2);
  // With the HUD off the current objective stays as it is.
  Hud_Vars().enable = false;
  // This leaves b as the only active primary. A running HUD would move on to it, so the unchanged
  // id shows that the choice rests while the HUD is off.
  c.state = 2;
  Frames(hud, 2);
  EXPECT_EQ(HudObjective_CurrentId(), 0x7102u);
  // The objectives are locals of this test, so the list must drop them before they go out of
  // scope.
  ObjectiveList_Clear();
  HudObject_Delete(hud);
}

// The metric is elapsed time over the duration of the first running action in the order. The
// elapsed time counts from the last frame in which nothing ran, not from the moment an action
// takes over.
TEST_F(HudObjectTest, TimedActionsRunInTheirOrderAndTheFlashEndsItself) {
  HudObject* hud = HudObject_Create(nullptr);
  HudState& s = Hud_State();
  Frames(hud, 1);  // nothing runs: every action starts now
  EXPECT_EQ(Hud_Vars().circularProgressMetric, 0.0f);
  // The second and fourth actions run: the second's 1.6 s count.
  s.timedAction[1] = s.timedAction[3] = 1;
  Frames(hud, 4);
  EXPECT_NEAR(Hud_Vars().circularProgressMetric, 0.4f / 1.6f, 1e-4f);
  // The fourth action takes over with the time already counted: after five frames it stands at 0.5
  // of its 1.0 s, not at 0.1.
  s.timedAction[1] = 0;
  Frames(hud, 1);
  EXPECT_NEAR(Hud_Vars().circularProgressMetric, 0.5f / 1.0f, 1e-4f);
  s.timedAction[3] = 0;
  // This idle frame is needed. Without it the next actions would start with the half second
  // already elapsed.
  Frames(hud, 1);  // nothing: all restart
  // The hit-scope flash and the fifth action: the flash first, 0.3 s, then
  // it ends itself and the fifth's 2.0 s show.
  s.timedAction[4] = s.timedAction[5] = 1;
  Frames(hud, 2);
  EXPECT_NEAR(Hud_Vars().circularProgressMetric, 0.2f / 0.3f, 1e-4f);
  // Now 0.4 s have passed, more than the flash's 0.3 s, so the HUD clears the flag itself.
  Frames(hud, 2);
  EXPECT_EQ(s.timedAction[4], 0);
  Frames(hud, 1);
  EXPECT_NEAR(Hud_Vars().circularProgressMetric, 0.5f / 2.0f, 1e-4f);
  HudObject_Delete(hud);
}

TEST_F(HudObjectTest, CoopBinocularsQueuePromptEightyTwoOnce) {
  HudObject* hud = HudObject_Create(nullptr);
  Hud_Vars().lookingThroughBins = true;
  Frames(hud, 2);
  EXPECT_FALSE(HudPrompt_IsActive(82));  // single-player
  PlayType(1);
  Frames(hud, 2);
  EXPECT_TRUE(HudPrompt_IsActive(82));
  ASSERT_NE(HudPrompt_Manager()->actionHead, nullptr);
  // Two frames ran with the binoculars up, yet a single action is queued: the prompt is not added
  // again while it is active.
  EXPECT_EQ(HudPrompt_Manager()->actionCount, 1);
  EXPECT_EQ(HudPrompt_Manager()->actionHead->value, 999);
  HudObject_Delete(hud);
  PlayType(4);  // adversarial: none
  hud = HudObject_Create(nullptr);
  Frames(hud, 2);
  EXPECT_FALSE(HudPrompt_IsActive(82));
  HudObject_Delete(hud);
}

}  // namespace

namespace {

TEST_F(HudObjectTest, KillAndTagScoresFlagTheFrameTheyChange) {
  PlayType(9);
  HudObject* hud = HudObject_Create(nullptr);
  // Kills go from 0 to 1 and the hand score from 0 to 2, while the banked score stays, so two of
  // the three flags rise.
  rules.kills = 1;
  rules.hand = 2;
  Frames(hud, 1);
  EXPECT_TRUE(Hud_Vars().localPlayerKillsChanged);
  EXPECT_TRUE(Hud_Vars().tagHarvestHandScoreChanged);
  EXPECT_FALSE(Hud_Vars().tagHarvestBankedScoreChanged);
  // Banking moves the 2 from hand to bank. A falling score counts as a change just as a rising one
  // does, while the unchanged kills drop their flag.
  rules.banked = 2;
  rules.hand = 0;
  Frames(hud, 1);
  EXPECT_FALSE(Hud_Vars().localPlayerKillsChanged);
  EXPECT_TRUE(Hud_Vars().tagHarvestHandScoreChanged);
  EXPECT_TRUE(Hud_Vars().tagHarvestBankedScoreChanged);
  Frames(hud, 1);
  EXPECT_FALSE(Hud_Vars().tagHarvestHandScoreChanged);
  EXPECT_FALSE(Hud_Vars().tagHarvestBankedScoreChanged);
  // Single-player outside game type 1 keeps no kill count.
  HudObject_Delete(hud);
  GameType_Set(14);
  GameType_ApplyFlags(14);
  GameType_SetSinglePlayer(true);
  hud = HudObject_Create(nullptr);
  // The count jumps from 1 to 5, which would raise the flag in the multiplayer game above.
  rules.kills = 5;
  Frames(hud, 1);
  EXPECT_FALSE(Hud_Vars().localPlayerKillsChanged);
  HudObject_Delete(hud);
}

}  // namespace

TEST_F(HudObjectTest, TheAwarenessModelHolderComesWithItsLoadedModel) {
  // Without the model 0x081EFD14 there is no holder.
  HudObject* hud = HudObject_Create(nullptr);
  EXPECT_EQ(hud->awarenessModel, nullptr);
  HudObject_Delete(hud);
  SkinnedModelDesc d;
  d.name = "hud awareness model aaoanovl";
  // The name matters only through its hash. Should the two stop matching, the HUD would find no
  // model, so the test ends here with a clear cause.
  ASSERT_EQ(NameHash_Compute(d.name.c_str()), kHudAwarenessModelHash);
  // The smallest usable skeleton: one bone, with -1 for no parent.
  d.parents = {-1};
  d.locals.resize(1);
  ChunkBuilder b;
  ModelWriter_Hskn(b, d);
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
  hud = HudObject_Create(nullptr);
  ModelInstance* model = static_cast<ModelInstance*>(hud->awarenessModel);
  ASSERT_NE(model, nullptr);
  ASSERT_NE(model->skeletons[0], nullptr);
  EXPECT_EQ(model->skeletons[0]->nameHash, kHudAwarenessModelHash);
  // Without a body nothing is drawn.
  HudAwarenessModel_Render(hud);
  EXPECT_EQ(SkinGuiPass_QueuedCount(), 0u);
  EXPECT_TRUE(Hud_Vars().displayAwarenessMeter);
  // A tactical difficulty that forbids the meter switches it off.
  BlueprintWriterBlueprint bp;
  bp.key = NameHash_Compute("difficulty");
  BlueprintWriterProperty& p = bp.properties.emplace_back();
  p.key = p.set.key = NameHash_Compute("tactical");
  p.set.entries.push_back(AttribWriterEntry::Make(0x58178130u, AttribWriterValue::Bool(false)));
  ChunkBuilder blueprints;
  BlueprintWriter_WriteChunk(blueprints, 3, false, {bp});
  ASSERT_TRUE(LoadBuilt(blueprints, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  rules.tactical = Blueprint_FindProperty(NameHash_Compute("difficulty"), NameHash_Compute("tactical"));
  HudAwarenessModel_Render(hud);
  EXPECT_FALSE(Hud_Vars().displayAwarenessMeter);
  EXPECT_EQ(SkinGuiPass_QueuedCount(), 0u);
  rules.tactical = nullptr;
  HudObject_Delete(hud);  // the holder goes with it
  // Done after the HUD is gone, because its holder uses the model. A model left in the registry
  // would also give later HUD objects a holder.
  ResourceRegistry_Clear(SkinnedModels_Registry());
}
