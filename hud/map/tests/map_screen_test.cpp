#include "hud/map/map_screen.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/console.h"
#include "app/console_registry.h"
#include "entity/engine_classes/objectives/objective_marker.h"
#include "entity/engine_classes/objectives/objective_runtime.h"
#include "network/base/net_message.h"
#include "tools/objective_writer.h"
#include "tools/volume_writer.h"

namespace {

void SetBounds(MapScreen* map, float l, float t, float r, float b, float step) {
  const float v[4] = {l, t, r, b};
  for (int i = 0; i < 4; ++i) map->bounds[i] = map->view[i] = v[i];
  map->zoomStep = map->panStep = step;
}

void ExpectView(const MapScreen& map, float l, float t, float r, float b) {
  EXPECT_FLOAT_EQ(map.view[0], l);
  EXPECT_FLOAT_EQ(map.view[1], t);
  EXPECT_FLOAT_EQ(map.view[2], r);
  EXPECT_FLOAT_EQ(map.view[3], b);
}

TEST(MapScreenTest, PansStopAtTheBoundsAndZoomsKeepTheView) {
  MapScreen map;
  SetBounds(&map, -100, 50, 100, -50, 10);
  // Panning past any bound is undone.
  for (MapScreenMove m : {kMapPanUp, kMapPanDown, kMapPanLeft, kMapPanRight}) {
    SCOPED_TRACE(int(m));
    EXPECT_FALSE(MapScreen_Move(&map, m));
    ExpectView(map, -100, 50, 100, -50);
  }
  EXPECT_TRUE(MapScreen_Move(&map, kMapZoomIn));
  ExpectView(map, -90, 40, 90, -40);
  EXPECT_TRUE(MapScreen_Move(&map, kMapPanUp));
  ExpectView(map, -90, 50, 90, -30);
  EXPECT_FALSE(MapScreen_Move(&map, kMapPanUp));
  EXPECT_TRUE(MapScreen_Move(&map, kMapPanLeft));
  ExpectView(map, -100, 50, 80, -30);
  // Zooming out past the top and left bounds clamps both; the bottom edge,
  // which touched nothing, moves to keep the height the zoom asked for.
  EXPECT_TRUE(MapScreen_Move(&map, kMapZoomOut));
  ExpectView(map, -100, 50, 90, -50);
}

TEST(MapScreenTest, ClampKeepsTheRatioByTheUntouchedEdge) {
  MapScreen map;
  SetBounds(&map, 0, 100, 100, 0, 10);
  struct Case {
    float view[4], want[4];
  };
  const Case cases[] = {
      {{-10, 100, 90, 40}, {0, 100, 100, 40}},  // past the left bound: the right edge moves out
      {{10, 110, 60, 80}, {10, 100, 60, 70}},   // past the top bound: the bottom edge moves down
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) map.view[i] = c.view[i];
    MapScreen_ClampView(&map);
    ExpectView(map, c.want[0], c.want[1], c.want[2], c.want[3]);
  }
  // Equal ratios change nothing.
  const float inside[4] = {10, 90, 90, 10};
  for (int i = 0; i < 4; ++i) map.view[i] = inside[i];
  MapScreen_ClampView(&map);
  ExpectView(map, 10, 90, 90, 10);
}

TEST(MapScreenTest, ZoomThatCollapsesTheViewIsRefused) {
  MapScreen map;
  SetBounds(&map, 0, 20, 20, 0, 10);
  EXPECT_FALSE(MapScreen_Move(&map, kMapZoomIn));
  ExpectView(map, 0, 20, 20, 0);
  SetBounds(&map, 0, 30, 30, 0, 10);
  EXPECT_TRUE(MapScreen_Move(&map, kMapZoomIn));
  ExpectView(map, 10, 20, 20, 10);
  EXPECT_FALSE(MapScreen_Move(&map, kMapZoomIn));
}

TEST(MapScreenTest, IconsOnTheEdgeShowAndPlacementTurnsWithTheMap) {
  MapScreen map;
  SetBounds(&map, 0, 100, 100, 0, 10);
  EXPECT_TRUE(MapScreen_InView(&map, 0, 0));
  EXPECT_TRUE(MapScreen_InView(&map, 100, 100));
  EXPECT_FALSE(MapScreen_InView(&map, 100.01f, 50));
  EXPECT_FALSE(MapScreen_InView(&map, 50, -0.01f));
  const float container[4] = {100, 100, 300, 300};
  float at[2];
  // The top-left corner of the map is the container's; a 10 x 10 icon sits
  // centred on it.
  ASSERT_TRUE(MapScreen_PlaceIcon(&map, container, 0.0f, 0, 100, 10, 10, at));
  EXPECT_FLOAT_EQ(at[0], 95);
  EXPECT_FLOAT_EQ(at[1], 95);
  // A quarter turn about the centre (200, 200): (e, f) = (-100, -100) goes
  // to (100, -100).
  ASSERT_TRUE(MapScreen_PlaceIcon(&map, container, float(M_PI / 2), 0, 100, 10, 10, at));
  EXPECT_NEAR(at[0], 295, 1e-3);
  EXPECT_NEAR(at[1], 95, 1e-3);
  // A view without size places nothing.
  SetBounds(&map, 5, 5, 5, 0, 1);
  EXPECT_FALSE(MapScreen_PlaceIcon(&map, container, 0.0f, 5, 5, 10, 10, at));
}

TEST(MapScreenTest, IconRotationsAndFlagKinds) {
  EXPECT_FLOAT_EQ(MapScreen_IconRotation(0, 1), -0.0f);
  EXPECT_NEAR(MapScreen_IconRotation(2, 0), float(M_PI / 2), 1e-6);
  EXPECT_NEAR(MapScreen_IconRotation(-1, 0), -float(M_PI / 2), 1e-6);
  EXPECT_NEAR(MapScreen_IconRotation(0, -3), -float(M_PI), 1e-6);
  struct Case {
    uint32_t state, localTeam, kind;
  };
  const Case cases[] = {
      {(1u << 6) | 0x10u, 1, 82},  // own flag at base
      {(2u << 6) | 0x10u, 1, 83},  // the other team's, at base
      {(1u << 6), 1, 84},          // own flag away
      {(0u << 6), 1, 85},          // the other team's, away
  };
  for (const Case& c : cases) EXPECT_EQ(MapScreen_FlagIconKind(c.state, c.localTeam), c.kind) << c.state;
}

// Which players a machine's map shows: its own body (kind 4) always; the
// others (kind 5) in every game that is not adversarial, and only as team
// mates in an adversarial team game.
TEST(MapScreenTest, PlayerIconsByGameAndTeam) {
  struct Case {
    bool adversarial, teamGame, sameTeam, own;
    bool shown;
    uint32_t kind;
  };
  const Case cases[] = {
      {false, false, false, true, true, 4},   // single play or co-op: the own body
      {false, false, false, false, true, 5},  // co-op: a partner, whatever its team
      {true, true, true, true, true, 4},      // team match: the own body
      {true, true, true, false, true, 5},     // team match: a team mate
      {true, true, false, false, false, 5},   // team match: an enemy
      {true, false, false, true, true, 4},    // free for all: the own body only
      {true, false, true, false, false, 5},   // free for all: nobody else
  };
  for (const Case& c : cases) {
    uint32_t kind = 0;
    EXPECT_EQ(MapScreen_PlayerIconKind(c.adversarial, c.teamGame, c.sameTeam, c.own, &kind), c.shown)
        << c.adversarial << c.teamGame << c.sameTeam << c.own;
    EXPECT_EQ(kind, c.kind);
  }
}

TEST(MapScreenTest, LoadingMapListsAndCommandsWithoutAMap) {
  ASSERT_TRUE(MapScreen_CreateLoadingMap());
  MapScreen* map = MapScreen_Get();
  ASSERT_TRUE(map);
  // Without level data the map has no size.
  ExpectView(*map, 0, 0, 0, 0);
  EXPECT_EQ(map->mapSlot, 1u);
  const float positions[2][3] = {{1, 2, 3}, {4, 5, 6}};
  MapScreen_ShowObjective(7, positions, 2);
  ASSERT_EQ(map->objectives.count, 2u);
  EXPECT_EQ(map->objectives[1].x, 4.0f);
  EXPECT_EQ(map->objectives[1].z, 6.0f);
  EXPECT_EQ(map->objectives[1].kind, 6u);
  MapIconRecord records[2];
  records[1].flag = 1;
  records[1].direction[0] = 0.5f;
  MapScreen_ShowIcons(records, 2);
  ASSERT_EQ(map->players.count, 2u);
  EXPECT_EQ(map->players[0].kind, 4u);
  EXPECT_EQ(map->players[1].kind, 5u);
  EXPECT_EQ(map->players[1].directionX, 0.5f);
  MapScreen_Render();  // equal bounds: nothing drawn, no fault
  MapScreen_Destroy();
  EXPECT_FALSE(MapScreen_Exists());
  // The commands answer true and do nothing without a map.
  MapScreen_RegisterCommands();
  uint8_t result = 0;
  EXPECT_TRUE(Console_Execute(u"Corvane.Map.ZoomIn", 0, 0, &result, nullptr, kConsoleSourceProgram));
  EXPECT_EQ(result, 1);
}

// List B: the markers of ready objectives shown on both display flags; a
// single-target objective's area markers are alternatives, of which only
// the one its update selected shows (kind 7); plain markers show as 6.
TEST(MapScreenTest, ObjectiveIconsShowTheCurrentTargetOfASingleTargetObjective) {
  VolumeRecord area;
  VolumeShapeRecord box;
  box.fields = {-10, 10, -10, 10, -10, 10};
  area.shapes = {box};
  std::vector<RuntimeObject*> markers;
  const struct {
    EntityGuid guid;
    float x;
    bool area;
  } made[] = {{8501, 2.0f, true}, {8502, 6.0f, true}, {8503, 9.0f, false}};
  for (const auto& m : made) {
    const float at[3] = {m.x, 0.0f, 3.0f};
    std::vector<uint8_t> payload = ObjectiveMarkerWriter_State(at, 999, 0, m.area ? &area : nullptr);
    NetMessage message{};
    message.type = 153;
    message.payload = payload.data();
    message.payloadLength = uint16_t(payload.size());
    message.sender = kNetMachineLocal;
    message.target = m.guid;
    RuntimeObject* r = ObjectiveMarkerRuntime_Create(&message);
    ASSERT_NE(r, nullptr);
    markers.push_back(r);
  }
  ObjectiveRuntime o(8500u);
  o.state = 1;
  o.flagA = o.flagB = true;
  o.hasAreaMarkers = true;
  o.selectedMarker = 8502u;
  ASSERT_TRUE(Array_ReserveInt(o.markers, 3));
  for (EntityGuid m : {8501u, 8502u, 8503u}) Array_Append(o.markers, int32_t(m));
  ASSERT_TRUE(ObjectiveList_Insert(&o));
  struct Case {
    const char* what;
    bool flagA, area;
    uint32_t state;
    std::vector<std::pair<uint32_t, uint32_t>> want;  // entity, kind
  };
  const Case cases[] = {
      {"single target", true, true, 1, {{8502, 7}, {8503, 6}}},
      {"every target", true, false, 1, {{8501, 6}, {8502, 6}, {8503, 6}}},
      {"first display flag clear", false, true, 1, {}},
      {"not ready", true, true, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    o.flagA = c.flagA;
    o.hasAreaMarkers = c.area;
    o.state = c.state;
    ASSERT_TRUE(MapScreen_CreateLoadingMap());
    const MapScreen* map = MapScreen_Get();
    ASSERT_EQ(map->objectives.count, c.want.size());
    for (uint32_t i = 0; i < map->objectives.count; ++i) {
      EXPECT_EQ(map->objectives[i].entityId, c.want[i].first);
      EXPECT_EQ(map->objectives[i].kind, c.want[i].second);
      EXPECT_EQ(map->objectives[i].z, 3.0f);
    }
    MapScreen_Destroy();
  }
  ObjectiveList_Clear();
  for (RuntimeObject* r : markers) delete r;
}

}  // namespace
