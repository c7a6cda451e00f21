// Spatial conditions: sphere and cylinder bands, facing and view angles,
// and the waypoints' visibility ranges.
#include <cmath>

#include "ai/actors/navigation/tests/nav_test_graph.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "ai/behaviour/nodes/bt_spatial_conditions.h"
#include "ai/behaviour/tests/bt_world_fixture.h"
#include "foundation/navigation/waypoint_dir_table.h"

namespace {

using BTSpatialConditionsTest = BTWorldTest;

// Lays out a type 904 body: point a, shape and band as bare words, the inner radius and height,
// the outer pair, then point b. Two swapped floats would still load and only move the bounds.
std::vector<uint8_t> DistanceFields(Vec3 a, int32_t shape, int32_t band, float r, float h, float outer, float outerH,
                                    Vec3 b) {
  ChunkBuilder w;
  BTTreeWriter_Param(w, BTTreeWriter_PointParam(a.x, a.y, a.z));
  w.I32(shape).I32(band);
  for (float f : {r, h, outer, outerH}) BTTreeWriter_Param(w, BTTreeWriter_FloatParam(f));
  BTTreeWriter_Param(w, BTTreeWriter_PointParam(b.x, b.y, b.z));
  return w.Take();
}

TEST_F(BTSpatialConditionsTest, DistanceBandsInSpheresAndCylinders) {
  struct Case {
    int32_t shape, band;
    float r, h, outer, outerH;
    Vec3 b;  // a is the origin
    bool answer;
  };
  // Band 0 asks for inside the inner bound, 2 for outside it and 1 for between inner and outer. A
  // distance of exactly 2 against radius 2 is neither inside nor outside, yet it counts as
  // between. In the cylinder (1, 5, 0) is within radius 2 but past height 3, so it has left the
  // inner one and still fits the outer 4 by 6.
  const Case cases[] = {
      {0, 0, 2, 0, 0, 0, {2, 0, 0}, false},  // the inner bound is exclusive
      {0, 2, 2, 0, 0, 0, {2, 0, 0}, false},  {0, 1, 2, 0, 3, 0, {2, 0, 0}, true},
      {0, 1, 2, 0, 3, 0, {0, 3.5f, 0}, false}, {0, 0, 2, 0, 0, 0, {0, 1.9f, 0}, true},
      {1, 0, 2, 3, 0, 0, {1, 5, 0}, false},  // horizontally 1, 5 below
      {1, 2, 2, 3, 0, 0, {1, 5, 0}, true},   {1, 0, 2, 3, 0, 0, {1, 2, 0}, true},
      {1, 1, 2, 3, 4, 6, {1, 5, 0}, true},   {1, 1, 2, 3, 4, 6, {1, 2, 0}, false},
      {2, 0, 2, 3, 0, 0, {0, 0, 0}, false},  // heights 0: never inside
      {2, 2, 2, 3, 0, 0, {0, 0, 0}, false},  {0, 5, 2, 0, 0, 0, {0, 0, 0}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Make(904, DistanceFields({0, 0, 0}, c.shape, c.band, c.r, c.h, c.outer, c.outerH, c.b))->Test(0),
              c.answer)
        << "shape " << c.shape << " band " << c.band << " to " << c.b.x << "," << c.b.y;
  // A radius that is no float answers no.
  BTConditionNode* n = Make(904, DistanceFields({0, 0, 0}, 0, 0, 2, 0, 0, 0, {1, 0, 0}));
  // Swapped in the definition after the node was made, so Test has to read the binding afresh.
  // With the float radius 2, a point 1 away would have passed.
  SetPoint(&Def<BTDistanceDef>(n)->radius, Vec3{1, 1, 1});
  EXPECT_FALSE(n->Test(0));
}

TEST_F(BTSpatialConditionsTest, OldDistanceBodies) {
  ChunkBuilder v0;
  v0.U32(77).I32(2).F32(4.0f).F32(9.0f);
  auto* d0 = Def<BTDistanceDef>(Make(904, v0.Take(), 0));
  EXPECT_EQ(d0->band, 2);
  EXPECT_TRUE(BTParam_IsConstFloat(&d0->radius, 4.0f));
  EXPECT_TRUE(BTParam_IsConstFloat(&d0->outerRadius, 9.0f));
  // Measured to the owner's position.
  EXPECT_EQ(d0->pointB.kind, kBTParamSelf);
  EXPECT_EQ(d0->pointB.path[0], kBTPositionPropertyKey);
  EXPECT_EQ(d0->pointB.path[1], 0u);
  EXPECT_EQ(d0->pointA.kind, kBTParamVariable);

  // A version 2 body holds neither a shape nor heights, only the band between its point and the
  // two radii; the shape must come out as 0, the sphere.
  ChunkBuilder v2;
  BTTreeWriter_Param(v2, BTTreeWriter_PointParam(1, 2, 3));
  v2.I32(1);
  BTTreeWriter_Param(v2, BTTreeWriter_FloatParam(5));
  BTTreeWriter_Param(v2, BTTreeWriter_FloatParam(6));
  BTTreeWriter_Param(v2, BTTreeWriter_PointParam(0, 0, 0));
  auto* d2 = Def<BTDistanceDef>(Make(904, v2.Take(), 2));
  EXPECT_EQ(d2->shape, 0);
  EXPECT_EQ(d2->band, 1);
  EXPECT_TRUE(BTParam_IsConstFloat(&d2->outerRadius, 6.0f));
  // Saved in the newest form, it reads back the same.
  const std::vector<uint8_t> saved = SaveBody(d2);
  auto* again = static_cast<BTDistanceDef*>(LoadBody(904, saved));
  EXPECT_TRUE(BTParam_IsConstFloat(&again->radius, 5.0f));
  EXPECT_EQ(SaveBody(again), saved);
  delete again;
}

std::vector<uint8_t> FacingFields(uint32_t isRotation, float degrees, uint8_t horizontal) {
  ChunkBuilder b;
  b.U32(isRotation);
  BTTreeWriter_Param(b, BTTreeWriter_PointParam(0, 0, 0));
  BTTreeWriter_Param(b, BTTreeWriter_FloatParam(degrees));
  b.U8(horizontal);
  return b.Take();
}

TEST_F(BTSpatialConditionsTest, FacingWithinAnAngle) {
  // Identity orientation: forward +z, up (0, -1, 0); the actor stands at (1, 0, 1).
  world.position = Vec3{1, 0, 1};
  // Angles are measured from the actor at (1, 0, 1), not from the origin. The target (3, 0, 5)
  // gives the direction (2, 0, 4), about 27 degrees off +z and outside 10. Angles given outside 0
  // to 180 count as the nearer end.
  struct Case {
    float degrees;
    uint8_t horizontal;
    Vec3 target;
    bool answer;
  };
  const Case cases[] = {
      {200, 0, {1, 0, -4}, false},  // 180: all but straight behind
      {200, 0, {6, 0, 0.9f}, true},  {10, 0, {1, 0, 5}, true},  {10, 0, {3, 0, 5}, false},
      {10, 1, {1, -10, 2}, true},    // the height is ignored
      {10, 0, {1, -10, 2}, false},   {-5, 0, {1, 0, 5}, false}, // angle 0: the dot must exceed 1
      {90, 0, {1, 0, 1}, false},     // no direction
  };
  for (const Case& c : cases) {
    BTConditionNode* n = Make(913, FacingFields(0, c.degrees, c.horizontal));
    SetPoint(&Def<BTFacingDef>(n)->target, c.target);
    EXPECT_EQ(n->Test(0), c.answer) << c.degrees << " to " << c.target.x << "," << c.target.y << "," << c.target.z;
  }
  // A rotation's forward: turned 90 degrees about y it faces +x.
  const float s = std::sqrt(0.5f);
  // The actor keeps facing +z. The identity rotation agrees with it at 0 degrees, while the second
  // one is 90 degrees off and fails the 10 degree limit, so w == 1 marks the passing case.
  for (const Quat q : {Quat{0, 0, 0, 1}, Quat{0, s, 0, s}}) {
    BTConditionNode* n = Make(913, FacingFields(1, 10, 1));
    SetQuat(&Def<BTFacingDef>(n)->target, q);
    EXPECT_EQ(n->Test(0), q.w == 1.0f);
  }
  // A point binding where a rotation is asked for answers no.
  BTConditionNode* wrong = Make(913, FacingFields(1, 180, 1));
  // The limit of 180 degrees and a vector along the actor's own forward rule out the angle as the
  // cause of the no.
  SetPoint(&Def<BTFacingDef>(wrong)->target, Vec3{0, 0, 1});
  EXPECT_FALSE(wrong->Test(0));
}

TEST_F(BTSpatialConditionsTest, InViewFromTheEyes) {
  world.position = Vec3{0, 0, 0};
  world.eyes = Vec3{0, -2, 0};
  world.facing = Vec3{0, 0, 1};
  // The angle is allowed to each side of the facing, not in total. From the eyes at y = -2 the
  // point (0, 0, 1) lies along (0, 2, 1), about 63 degrees off: outside 30 but inside 90. A point
  // straight ahead still fails at 0, as the bound is exclusive.
  struct Case {
    float degrees;
    Vec3 point;
    bool answer;
  };
  const Case cases[] = {
      {0, {0, -2, 5}, false}, {30, {0, -2, 5}, true}, {30, {0, 0, 1}, false},  // steeply below the eyes
      {90, {0, 0, 1}, true},  {90, {0, -2, -1}, false}, {120, {0, -2, -1}, false},
  };
  for (const Case& c : cases) {
    ChunkBuilder b;
    BTTreeWriter_Param(b, BTTreeWriter_PointParam(c.point.x, c.point.y, c.point.z));
    BTTreeWriter_Param(b, BTTreeWriter_FloatParam(c.degrees));
    EXPECT_EQ(Make(918, b.Take())->Test(0), c.answer) << c.degrees << " at " << c.point.y << "," << c.point.z;
  }
}

class DirNavService : public NavTestService {
 public:
  WaypointDirTable* DirTable() override { return &table; }
  WaypointDirTable table;
};

class NavVisibleRig : public NavGraphTest {
 public:
  // Makes the borrowed fixture a concrete class that a test can hold as a local. The using lines
  // below open its set-up and tear-down, which must then be called by hand.
  void TestBody() override {}
  using NavGraphTest::nav;
  using NavGraphTest::SetUp;
  using NavGraphTest::TearDown;
};

// Two waypoints 10 apart on x; a's limits all `limitA`, b's all 255.
bool LoadPair(uint8_t limitA) {
  NavChunkSpec spec;
  spec.version = 20;
  WaypointSpec a, b;
  b.x = 10;
  a.normalIndex = b.normalIndex = 252;
  spec.waypoints = {a, b};
  // Eight limits per waypoint, a's first; resize keeps those and fills b's eight with 255. Equal
  // values within a waypoint make the result independent of the direction looked up.
  spec.dirLimits.assign(8, limitA);
  spec.dirLimits.resize(16, 255);
  ChunkBuilder w;
  w.FileHeader();
  WaypointWriter_Chunk(w, spec);
  w.EndMarker();
  const std::vector<uint8_t> bytes = w.Take();
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  if (!ChunkReader_ReadFileHeader(&s)) return false;
  Chunk_Dispatch(&s, -1);
  return WaypointTable_IsLoaded() && WaypointTable_Get()->count == 2;
}

TEST_F(BTSpatialConditionsTest, NavVisibilityFromTheDirectionTable) {
  NavVisibleRig rig;
  rig.SetUp();
  auto make = [&](bool useDirection) {
    BTConditionNode* n = Make(921, BTTreeWriter_WorldConditionFields(921));
    auto* def = Def<BTNavVisibleDef>(n);
    // The points lie 0.2 inside the waypoints at 0 and 10, so they are 9.6 apart. A limit of 10
    // therefore tells the modes apart: it exceeds 9.6 but does not exceed the 10 between the
    // waypoints.
    SetPoint(&def->positionA, Vec3{0.2f, 0, 0});
    SetPoint(&def->positionB, Vec3{9.8f, 0, 0});
    SetBool(&def->useDirection, useDirection);
    return n;
  };
  EXPECT_FALSE(make(true)->Test(0)) << "the level has no direction table";
  EXPECT_FALSE(make(false)->Test(0));

  struct Case {
    uint8_t limitA;
    bool useDirection, answer;
  };
  // With the direction: a's limit must exceed the distance (9.6); without,
  // each waypoint's limit must reach the other (10 apart).
  const Case cases[] = {{20, true, true}, {9, true, false}, {10, true, true}, {10, false, true}, {9, false, false}};
  for (const Case& c : cases) {
    WaypointTable_Release();
    DirNavService dir;
    // Must come before LoadPair: the chunk's direction limits are loaded into the table of the
    // service installed at that time.
    NavSystem_Install(&dir);
    ASSERT_TRUE(LoadPair(c.limitA));
    ASSERT_TRUE(dir.table.loaded);
    EXPECT_EQ(make(c.useDirection)->Test(0), c.answer) << int(c.limitA) << " " << c.useDirection;
    // A table with fewer entries than waypoints: an index past it answers no.
    dir.table.nodeCount = 1;
    EXPECT_FALSE(make(c.useDirection)->Test(0));
    // With the full count back, the next no can only come from the type of useDirection, not from
    // the index check.
    dir.table.nodeCount = 2;
    SetFloat(&Def<BTNavVisibleDef>(made_.back())->useDirection, 1.0f);
    EXPECT_FALSE(made_.back()->IsA(921) && static_cast<BTConditionNode*>(made_.back())->Test(0))
        << "useDirection must be a bool";
    // The service is a local of this pass, so its table is freed and the rig's service put back
    // before it goes out of scope.
    WaypointDirTable_Free(&dir.table);
    NavSystem_Install(&rig.nav);
  }
  rig.TearDown();
}

}  // namespace
