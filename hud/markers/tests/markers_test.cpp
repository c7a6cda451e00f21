// World markers on a fixed step: the states' order with and without an
// appear animation, a finished target's disappear animation, the lifetime
// running out, a target that goes away, a ping whose effect ends, removal
// inside the registry's walk, the duplicate refused, the rows of
// characters and vehicles, and the distance factor.
#include <cmath>
#include <string>
#include <vector>

#include "app/console.h"
#include "tools/testsupport/console_capture.h"
#include "game/entities/base/game_entity_body.h"
#include "hud/markers/hud_marker.h"
#include "hud/markers/marker_data.h"
#include "hud/markers/tagging.h"

namespace {

float g_appear = -1.0f, g_disappear = -1.0f;
float EventLength(MenuElement*, uint32_t id) { return id == kMarkerEventAppear ? g_appear : g_disappear; }
bool AtOrigin(Vec3* out) {
  *out = Vec3{0, 0, 0};
  return true;
}

class MarkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_appear = g_disappear = -1.0f;
    HudMarkerWorld w;
    w.eventLength = &EventLength;
    w.playerPosition = &AtOrigin;
    HudMarker_SetWorld(&w);
  }
  void TearDown() override {
    for (HudMarker* m : HudMarkerRegistry_List()) delete m;
    for (GameEntityBody* b : bodies) delete b;
    HudMarker_SetWorld(nullptr);
    HudMarker_CurrentTagDistance() = 1.0f;
  }
  GameEntityBody* Body(uint16_t cls, uint32_t id) {
    bodies.push_back(new GameEntityBody(cls, id));
    return bodies.back();
  }
  HudMarker* Vehicle(uint16_t cls, uint32_t id, float lifetime = 5.0f) {
    Body(cls, id);
    HudMarker* m = new VehicleTagMarker(id, 1, lifetime, cls);
    EXPECT_TRUE(VehicleTagMarker_Register(m));
    return m;
  }
  // The states seen over `frames` steps of dt.
  static std::vector<int> States(HudMarker* m, int frames, float dt) {
    std::vector<int> seen;
    for (int i = 0; i < frames; ++i) {
      HudMarker_Step(m, dt);
      if (seen.empty() || seen.back() != m->state) seen.push_back(m->state);
    }
    return seen;
  }
  std::vector<GameEntityBody*> bodies;
};

TEST_F(MarkerTest, NewMarkerWaitsInStateThreeWithAppearingRequested) {
  HudMarker* m = Vehicle(kTagClassTruck, 40);
  EXPECT_EQ(m->state, 3);
  EXPECT_EQ(m->requestedState, 0);
  EXPECT_EQ(m->distance, 1.0e30f);
  EXPECT_TRUE(GameEntityBodyRegistry_Find(40)->bodyFlags & kMarkerBodyHasMarker);
  delete m;
  EXPECT_FALSE(GameEntityBodyRegistry_Find(40)->bodyFlags & kMarkerBodyHasMarker);
  EXPECT_EQ(MarkerRegistry_Find(40), nullptr);
}

TEST_F(MarkerTest, AppearTimerFollowsTheAppearAnimation) {
  g_appear = 0.25f;
  HudMarker* m = Vehicle(kTagClassTruck, 40);
  HudMarker_Step(m, 0.1f);
  EXPECT_EQ(m->state, 0);
  EXPECT_NEAR(m->stateTimer, 0.15f, 1e-6f);
  HudMarker_Step(m, 0.1f);
  HudMarker_Step(m, 0.1f);  // timer out: shown requested
  EXPECT_EQ(m->requestedState, 1);
  HudMarker_Step(m, 0.1f);
  EXPECT_EQ(m->state, 1);
}

TEST_F(MarkerTest, WithoutAnAppearAnimationTheMarkerShowsAtOnce) {
  HudMarker* m = Vehicle(kTagClassTruck, 40);
  EXPECT_EQ(States(m, 3, 0.1f), (std::vector<int>{0, 1}));
}

TEST_F(MarkerTest, FinishedTargetDisappearsForItsAnimationThenEnds) {
  g_disappear = 0.5f;
  HudMarker* m = Vehicle(kTagClassTank, 41);
  States(m, 2, 0.1f);
  ASSERT_EQ(m->state, 1);
  GameEntityBodyRegistry_Find(41)->bodyFlags |= kBodyFlagDead;
  HudMarker_Step(m, 0.1f);
  HudMarker_Step(m, 0.1f);
  EXPECT_EQ(m->state, 2);
  // The animation's length, less the step that entered the state.
  EXPECT_NEAR(m->lifetime, 0.4f, 1e-6f);
  EXPECT_EQ(States(m, 3, 0.1f), (std::vector<int>{2}));
  EXPECT_EQ(States(m, 3, 0.1f), (std::vector<int>{2, 3}));
}

TEST_F(MarkerTest, DisappearingWithoutAnimationTakesOneSecond) {
  HudMarker* m = Vehicle(kTagClassTank, 41);
  States(m, 2, 0.1f);
  GameEntityBodyRegistry_Find(41)->bodyFlags |= kBodyFlagDead;
  HudMarker_Step(m, 0.1f);
  HudMarker_Step(m, 0.1f);
  EXPECT_NEAR(m->lifetime, 0.9f, 1e-6f);
}

TEST_F(MarkerTest, LifetimeOutEndsWithoutDisappearing) {
  HudMarker* m = Vehicle(kTagClassTruck, 40, 0.3f);
  EXPECT_EQ(States(m, 6, 0.1f), (std::vector<int>{0, 1, 3}));
}

TEST_F(MarkerTest, VehicleGoneEndsTheMarker) {
  HudMarker* m = Vehicle(kTagClassTruck, 40);
  States(m, 2, 0.1f);
  delete bodies.back();
  bodies.pop_back();
  // A gone vehicle counts as finished: it disappears, then ends.
  EXPECT_EQ(States(m, 14, 0.1f), (std::vector<int>{1, 2, 3}));
}

TEST_F(MarkerTest, PingEndsWhenItsEffectEnds) {
  HudMarker* p = Tagging_PlacePing(Vec3{1, 2, 3}, Vec3{0, 0, 0}, kPingKindLocal);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<PingMarker*>(p)->normal.y, 1.0f);  // a zero normal becomes up
  EXPECT_EQ(Tagging_PlacePing(Vec3{}, Vec3{0, 1, 0}, kPingKindLocal), nullptr);  // one per kind
  States(p, 2, 0.1f);
  EXPECT_EQ(p->state, 1);
  static_cast<PingMarker*>(p)->effectAlive = false;
  EXPECT_EQ(States(p, 2, 0.1f), (std::vector<int>{1, 3}));
}

TEST_F(MarkerTest, DuplicateIdIsRefusedAndLeftToItsMaker) {
  HudMarker* first = Vehicle(kTagClassTruck, 40);
  HudMarker* second = new VehicleTagMarker(40, 2, 5.0f, kTagClassTruck);
  EXPECT_FALSE(VehicleTagMarker_Register(second));
  delete second;  // must not take the first out of the registry
  EXPECT_EQ(MarkerRegistry_Find(40), first);
  EXPECT_TRUE(GameEntityBodyRegistry_Find(40)->bodyFlags & kMarkerBodyHasMarker);
}

void DeleteEveryOther(HudMarker* m, void* context) {
  int* n = static_cast<int*>(context);
  if ((*n)++ % 2 == 0) delete m;
}

TEST_F(MarkerTest, DeletingInsideTheWalkIsSafe) {
  for (uint32_t id = 40; id < 46; ++id) Vehicle(kTagClassTruck, id);
  int n = 0;
  HudMarkerRegistry_Walk(&DeleteEveryOther, &n);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(HudMarkerRegistry_Count(), 3u);
}

// The rows a marker prints for indices 0..5 (the list hook prints its
// state line, then the rows, then the count).
int PrintedRows() {
  Tagging_RegisterVariables();
  uint8_t ok = 0;
  const std::string out = ConsoleCapture_Run(u"Corvane.Test.ListTagMarkers", &ok);
  int lines = 0;
  for (char c : out) lines += c == '\n';
  return lines - 2;
}

TEST_F(MarkerTest, VehicleRowsByClass) {
  struct Case {
    uint16_t cls;
    int rows;
  };
  const Case cases[] = {{kTagClassTruck, 3}, {kTagClassCar, 3}, {kTagClassTank, 6}, {kTagClassArmouredCar, 6}};
  for (const Case& c : cases) {
    HudMarker* m = Vehicle(c.cls, 50);
    m->state = 1;
    EXPECT_EQ(static_cast<VehicleTagMarker*>(m)->rows.size(), size_t(c.rows)) << c.cls;
    // Without the "Menu" texts (none loaded here) a row prints nothing, and
    // nothing prints while the marker disappears.
    EXPECT_EQ(PrintedRows(), 0) << c.cls;
    m->state = 2;
    EXPECT_EQ(PrintedRows(), 0) << c.cls;
    delete m;
    delete bodies.back();
    bodies.pop_back();
  }
  HudMarker* truck = Vehicle(kTagClassTruck, 51);
  EXPECT_EQ(static_cast<VehicleTagMarker*>(truck)->rows, (std::vector<int32_t>{0, 1, 5}));
  // Another class takes no marker from the tagging manager.
  Body(0x7101, 52);
  TaggingManager manager;
  Tagging_Create(&manager, 3);
  EXPECT_EQ(Tagging_TagEntityById(&manager, 52, 3, false, true), nullptr);
  Tagging_Reset(&manager);
}

TEST_F(MarkerTest, DistanceFactorIsClampedToOne) {
  EXPECT_EQ(HudMarker_DistanceFactor(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(HudMarker_DistanceFactor(25.0f), 0.5f);
  EXPECT_EQ(HudMarker_DistanceFactor(50.0f), 1.0f);
  EXPECT_EQ(HudMarker_DistanceFactor(500.0f), 1.0f);
}

// Off screen the arrow sits on the border toward the target, half inside
// the frame, a quarter turn apart on each edge (the image points left).
TEST(MarkerEdge, ArrowsSitOnTheFourEdgesTurnedTowardTheTarget) {
  const float frame[4] = {0, 0, 1280, 720};
  const float kPi = 3.14159265f;
  struct Case {
    float x, y, left, top, rotation;
  } cases[] = {
      {-2000, 360, 0, 348, 0.0f},        // left
      {3000, 360, 1256, 348, kPi},       // right
      {640, -2000, 628, 0, kPi / 2},     // above
      {640, 3000, 628, 696, -kPi / 2},   // below
  };
  for (const Case& c : cases) {
    const HudMarkerEdge e = HudMarker_PlaceEdge(frame, 24, 24, c.x, c.y);
    EXPECT_NEAR(e.left, c.left, 0.01f) << c.x << " " << c.y;
    EXPECT_NEAR(e.top, c.top, 0.01f) << c.x << " " << c.y;
    const float d = e.rotation - c.rotation;
    EXPECT_NEAR(std::atan2(std::sin(d), std::cos(d)), 0.0f, 0.01f) << c.x << " " << c.y;
  }
}

}  // namespace
