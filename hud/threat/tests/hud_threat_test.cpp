// Threat indicators on a fixed step: the states' order and sounds, the
// vision timer and closeness, the fade-out of the saved closeness, one
// indicator per GUID, destruction inside the tracker's walk, and the scope
// page's meter switch.
#include <vector>

#include <cmath>

#include "foundation/time/clock.h"
#include "gui/elements/menu_image.h"
#include "gui/manager/gui_menu.h"
#include "hud/pages/in_game_pages.h"
#include "game/characters/actor/actor.h"
#include "hud/core/hud_vars.h"
#include "hud/pages/optics_pages.h"
#include "hud/threat/hud_threat.h"
#include "entity/core/entity_set.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/base/game_entity_body.h"

namespace {

std::vector<uint32_t> g_played;
void Played(uint32_t id) { g_played.push_back(id); }

class HudThreatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_played.clear();
    HudThreat_SetSoundHook(&Played);
    HudThreatTracker_Init(7);
    HudThreat_Tuning()->spottedSound = 11;
    HudThreat_Tuning()->detectedSound = 22;
  }
  void TearDown() override {
    HudThreatTracker_Shutdown();
    HudThreat_SetSoundHook(nullptr);
    HudAwareness_Vars() = HudAwarenessVars();
    Hud_Vars().displayAwarenessMeter = true;
  }
};

TEST_F(HudThreatTest, DetectionZeroAtTheFirstUpdateLosesSightNext) {
  HudThreatIndicator* i = HudThreatTracker_Track(100, false);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->state, 3);
  HudThreatIndicator_Step(i, 0.1f, 0.0f, 2.0f, nullptr, nullptr);
  EXPECT_EQ(i->state, 1);
  EXPECT_EQ(i->requestedState, 2);
  EXPECT_FLOAT_EQ(i->visionTimer, 0.8f);
  EXPECT_EQ(g_played, (std::vector<uint32_t>{11}));
  HudThreatIndicator_Step(i, 0.1f, 0.0f, 2.0f, nullptr, nullptr);
  EXPECT_EQ(i->state, 2);
  EXPECT_EQ(g_played.size(), 1u);  // state 2 has no sound
}

TEST_F(HudThreatTest, PassingTheThresholdWaitsForTheFadeIn) {
  HudThreatIndicator* i = HudThreatTracker_Track(100, false);
  const Vec3 player{0, 0, 0}, enemy{10, 0, 0};
  HudThreatIndicator_Step(i, 0.5f, 1.0f, 2.0f, &player, &enemy);
  EXPECT_NEAR(i->visionTimer, 0.4f, 1e-6f);
  EXPECT_NEAR(i->closeness, 1.0f - std::pow(10.0f, 1.05f) / 50.0f, 1e-5f);
  HudThreatIndicator_Step(i, 0.4f, 3.0f, 2.0f, &player, &enemy);  // past it, fade-in 0.9
  EXPECT_EQ(i->requestedState, 1);
  HudThreatIndicator_Step(i, 0.2f, 3.0f, 2.0f, &player, &enemy);  // fade-in 1
  EXPECT_EQ(i->requestedState, 3);
  HudThreatIndicator_Step(i, 0.0f, 3.0f, 2.0f, &player, &enemy);
  EXPECT_EQ(i->state, 3);
  EXPECT_EQ(g_played, (std::vector<uint32_t>{11, 22}));
}

TEST_F(HudThreatTest, TheFadeOutScalesTheSavedCloseness) {
  HudThreatIndicator* i = HudThreatTracker_Track(100, false);
  i->state = i->requestedState = 3;
  i->savedCloseness = 0.6f;
  HudThreatIndicator_Step(i, 0.5f, 0, 0, nullptr, nullptr);
  EXPECT_NEAR(i->closeness, 0.3f, 1e-6f);
  EXPECT_EQ(i->requestedState, 3);
  HudThreatIndicator_Step(i, 0.5f, 0, 0, nullptr, nullptr);
  EXPECT_EQ(i->requestedState, 0);
  HudThreatIndicator_Step(i, 0.1f, 0, 0, nullptr, nullptr);
  EXPECT_EQ(i->state, 0);
}

TEST_F(HudThreatTest, AThresholdOfZeroCountsAsReached) {
  HudThreatIndicator* i = HudThreatTracker_Track(100, false);
  HudThreatIndicator_Step(i, 0.1f, -1.0f, 0.0f, nullptr, nullptr);
  EXPECT_FLOAT_EQ(i->visionTimer, 0.0f);
}

TEST_F(HudThreatTest, OneIndicatorPerGuidAndRetiredInsideTheWalk) {
  EXPECT_NE(HudThreatTracker_Track(100, false), nullptr);
  EXPECT_EQ(HudThreatTracker_Track(100, false), nullptr);
  EXPECT_NE(HudThreatTracker_Track(132, true), nullptr);  // the same bucket
  EXPECT_EQ(HudThreatTracker_Count(), 2u);
  // No body is registered for either: the update destroys both in its walk.
  HudAwareness_UpdateMeter();
  EXPECT_EQ(HudThreatTracker_Count(), 0u);
  EXPECT_NE(HudThreatTracker_Track(100, false), nullptr);  // made again
}

// An image that records the rotation it was drawn with.
struct RecordingImage : MenuImage {
  void DrawElement(uint32_t, const float*, const RadialSector*) override { drawn.push_back(angle); }
  std::vector<float> drawn;
};

// The threat page (in-game page 1) with its frame (slot 19) holding the
// image (slot 20); `image` false puts a plain element in slot 20.
MenuPage* ThreatPage(RecordingImage** out, bool image) {
  MenuPage* page = new MenuPage;
  page->id = InGamePageTable[1];
  page->loadCount = 1;
  EXPECT_TRUE(GUIMenu_RegisterPage(page));
  MenuElement* frame = new MenuElement;
  frame->elementId = InGamePageTable_ElementId(19);
  MenuElement* slot20 = image ? new RecordingImage : new MenuElement;
  slot20->elementId = InGamePageTable_ElementId(20);
  EXPECT_TRUE(MenuElement_AddChild(frame, slot20));
  EXPECT_TRUE(MenuElement_AddChild(page, frame));
  *out = image ? static_cast<RecordingImage*>(slot20) : nullptr;
  return page;
}

// The HUD draws the page's image turned to the indicator's angle and hands
// the four values to the meter's variables; without the page, or with
// another element in the image's slot, nothing is drawn or copied.
TEST_F(HudThreatTest, TheThreatPageImageTurnsToTheIndicator) {
  HudThreatIndicator* i = HudThreatTracker_Track(100, false);
  i->fadeIn = 0.5f;
  i->angle = 1.25f;
  i->RenderHud();
  EXPECT_FLOAT_EQ(HudAwareness_Vars().fadeIn, 0.0f) << "no page";
  RecordingImage* image = nullptr;
  ThreatPage(&image, false);
  i->RenderHud();
  EXPECT_FLOAT_EQ(HudAwareness_Vars().fadeIn, 0.0f) << "slot 20 is not an image";
  GUIMenu_UnloadAllPages();
  InGamePage_ClearElementCache();
  ThreatPage(&image, true);
  HudAwareness_RenderMeter();
  EXPECT_FLOAT_EQ(HudAwareness_Vars().fadeIn, 0.5f);
  EXPECT_EQ(image->drawn, (std::vector<float>{1.25f}));
  GUIMenu_UnloadAllPages();
  InGamePage_ClearElementCache();
}

TEST_F(HudThreatTest, TheScopeDrawsNoMeterWhenItIsOff) {
  HudThreatIndicator* i = HudThreatTracker_Track(100, false);
  i->fadeIn = 0.5f;
  Hud_Vars().displayAwarenessMeter = false;
  ScopePage_RenderAwarenessMeter2D();
  EXPECT_FLOAT_EQ(HudAwareness_Vars().fadeIn, 0.0f);
}

// The scope's image turns from the player's aim toward the target: ahead
// points up the glass (-pi/2), right 0, behind pi/2, left pi; the target's
// height and the aim's pitch do not count.
TEST(HudThreatScope, TheAngleIsTheTargetAgainstTheAim) {
  const float kPi = 3.14159265f;
  struct Case {
    Vec3 aim, target;
    float angle;
  } cases[] = {
      {{0, 0, 1}, {0, 0, 10}, -kPi / 2}, {{0, 0, 1}, {10, 0, 0}, 0.0f},     {{0, 0, 1}, {0, 5, -10}, kPi / 2},
      {{0, 0, 1}, {-10, 0, 0}, kPi},     {{1, 0, 0}, {10, 0, 0}, -kPi / 2}, {{0, -0.5f, 1}, {0, -3, 10}, -kPi / 2},
  };
  for (const Case& c : cases) {
    const float d = HudThreat_ScopeAngle(c.aim, Vec3{0, 0, 0}, c.target) - c.angle;
    EXPECT_NEAR(std::atan2(std::sin(d), std::cos(d)), 0.0f, 1e-5f) << c.target.x << " " << c.target.z;
  }
}

// Soldiers of the AI by detection: 701 half way to its threshold, 702
// past it, 703 dead on the way, and 704 the player's own body.
float SoldierDetection(GameEntityBody* body) { return body->guid == 702 ? 3.0f : 1.0f; }
float SoldierThreshold(GameEntityBody*) { return 2.0f; }
bool PlayerAtOrigin(Vec3* out) {
  *out = Vec3{0, 0, 0};
  return true;
}

TEST_F(HudThreatTest, TheUpdateTracksOnlyLiveSoldiersShortOfTheirThreshold) {
  ActorSets_Init();
  const HudThreatSource source{&SoldierDetection, &SoldierThreshold, &PlayerAtOrigin};
  HudThreat_SetSource(&source);
  std::vector<Actor*> actors;
  for (uint32_t guid : {701u, 702u, 703u, 704u}) {
    Actor* a = actors.emplace_back(new Actor(guid));
    a->health = guid == 703 ? 0.0f : 100.0f;
    a->flags |= guid == 704 ? kActorFlagPlayerControlled : kActorFlagAIBody;
  }
  for (int update = 0; update < 2; ++update) {
    HudAwareness_UpdateMeter();
    EXPECT_TRUE(HudThreatTracker_Contains(701));
    EXPECT_EQ(HudThreatTracker_Count(), 1u);
  }
  EXPECT_EQ(HudThreatTracker_Find(701)->state, 1);
  // Without a local player nobody is tracked anew.
  HudThreatTracker_Shutdown();
  HudThreatTracker_Init(7);
  const HudThreatSource alone{&SoldierDetection, &SoldierThreshold, nullptr};
  HudThreat_SetSource(&alone);
  HudAwareness_UpdateMeter();
  EXPECT_EQ(HudThreatTracker_Count(), 0u);
  HudThreat_SetSource(nullptr);
  for (Actor* a : actors) delete a;
}

// Vehicles spot the player too: the tank and the armoured car get their
// indicators, a truck none, a wrecked tank none; a tank destroyed while
// spotting finishes its indicator.
TEST_F(HudThreatTest, TanksAndArmouredCarsAreTrackedUntilDestroyed) {
  const HudThreatSource source{&SoldierDetection, &SoldierThreshold, &PlayerAtOrigin};
  HudThreat_SetSource(&source);
  std::vector<GameEntityBody*> vehicles;
  for (auto [cls, guid] : {std::pair<uint16_t, uint32_t>{32791, 801}, {32798, 802}, {32790, 803}, {32791, 804}}) {
    GameEntityBody* b = vehicles.emplace_back(new GameEntityBody(cls, guid));
    ASSERT_TRUE(EntitySet_InsertRuntimeUnique(VehicleBodyRegistry(), b));
  }
  vehicles[3]->bodyFlags |= kBodyFlagDead;
  HudAwareness_UpdateMeter();
  EXPECT_TRUE(HudThreatTracker_Contains(801));
  EXPECT_TRUE(HudThreatTracker_Contains(802));
  EXPECT_EQ(HudThreatTracker_Count(), 2u);
  vehicles[0]->bodyFlags |= kBodyFlagDead;
  HudAwareness_UpdateMeter();  // requests the end
  HudAwareness_UpdateMeter();  // enters it
  HudAwareness_UpdateMeter();  // retired
  EXPECT_FALSE(HudThreatTracker_Contains(801));
  EXPECT_TRUE(HudThreatTracker_Contains(802));
  HudThreat_SetSource(nullptr);
  for (GameEntityBody* b : vehicles) {
    EntitySet_RemoveRuntimeBoth(VehicleBodyRegistry(), b);
    delete b;
  }
}

}  // namespace
