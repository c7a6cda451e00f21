/*
 * Checks whether a cover point shelters from a threat position and whether it can fire at one,
 * with and without visibility grids. A writer body is loaded into a node, then its answers, its
 * saved bytes or the entity service's replies are compared with expected values. Without grids the
 * cone and the minimum range decide. With grids, the clear distance stored in a cell is held
 * against the distance of the threat, up to 250 m.
 */
#include <cmath>

#include "ai/actors/system/ai_tuning.h"
#include "animation/services/engine_entity_service.h"
#include "entity/engine_classes/nodes/coverpoint_node.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "tools/engine_class_writer.h"

namespace {
// A cover point at the origin facing +z, read from a writer body.
class CoverpointTest : public EngineClassTest {
 protected:
  // The position check makes each load prove that the whole body was consumed, including parts the
  // node does not keep. A body meant to be abandoned partway cannot go through this helper.
  CoverpointNode* Load(const EngineClassWriterCoverpoint& w, EntityGuid guid = 6000, uint32_t* readBytes = nullptr) {
    auto* c = new CoverpointNode(guid);
    made_.push_back(c);
    const std::vector<uint8_t> body = EngineClassWriter_Coverpoint(w);
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    c->Load(&s);
    EXPECT_EQ(s.position, body.size()) << "the body reads whole";
    if (readBytes) *readBytes = s.position;
    return c;
  }
  // Filling a grid with one value makes the answer independent of which cell the threat falls in.
  static EngineClassWriterCoverpoint Gridded(float clear, uint32_t sides = 0, float sideClear = 0.0f) {
    EngineClassWriterCoverpoint w;
    w.coverFlags |= kCoverFlagGrids;
    w.grid.assign(w.rows * w.cols, clear);
    w.sides.resize(sides);
    for (EngineClassWriterCoverSide& s : w.sides) s.grid.assign(s.rows * s.cols, sideClear);
    return w;
  }
  // Forward (+z) turned about the x axis by an angle.
  static Vec3 Tilted(float angle) { return Vec3{0.0f, -std::sin(angle), std::cos(angle)}; }
};
}  // namespace

TEST_F(CoverpointTest, WithoutGridsTheConeAndTheMinimumRangeDecide) {
  EngineClassWriterCoverpoint w;
  w.minRange = 2.0f;
  CoverpointNode* c = Load(w);
  EXPECT_FALSE(c->IsCoveredFrom(Vec3{0, 0, 1})) << "closer than the minimum range";
  EXPECT_TRUE(c->IsCoveredFrom(Vec3{0, 0, 10}));
  // 6 across and 10 ahead is about 31 degrees, within the 45 on either side; 12 across in the next
  // check is about 50.
  EXPECT_TRUE(c->IsCoveredFrom(Vec3{6, 3, 10})) << "inside the 90 degree cone, height ignored";
  EXPECT_FALSE(c->IsCoveredFrom(Vec3{12, 0, 10}));
  EXPECT_FALSE(c->IsCoveredFrom(Vec3{0, 0, -10}));
  EXPECT_FALSE(c->CanEngageFrom(Vec3{0, 0, 10})) << "no grids: never a firing position";
}

TEST_F(CoverpointTest, GridsSayHowFarTheLineIsClear) {
  CoverpointNode* open = Load(Gridded(255.0f), 6001);
  EXPECT_FALSE(open->IsCoveredFrom(Vec3{0, 0, 10})) << "clear beyond the threat: exposed";
  EXPECT_TRUE(open->IsCoveredFrom(Vec3{0, 0, 300})) << "beyond 250 m every threat in the cone is covered";
  EXPECT_FALSE(open->IsCoveredFrom(Vec3{0, 0, -300}));

  CoverpointNode* shut = Load(Gridded(0.0f, 2), 6002);
  for (float d : {1.0f, 5.0f, 100.0f, 249.0f}) {
    EXPECT_TRUE(shut->IsCoveredFrom(Vec3{0, 0, d})) << d;
    EXPECT_FALSE(shut->CanEngageFrom(Vec3{0, 0, d})) << "default side grids see nothing: " << d;
  }
  EXPECT_FALSE(shut->IsCoveredFrom(Vec3{0, 0, 0.5f})) << "k = 0 under a cell";
  // The side grids hold 0, yet the answer is true, so past 250 m they no longer limit it.
  EXPECT_TRUE(shut->CanEngageFrom(Vec3{0, 0, 300})) << "covered beyond 250 m";

  // The side is clear for 200, so a threat at 10 can be engaged and one at 210 cannot.
  CoverpointNode* side = Load(Gridded(0.0f, 1, 200.0f), 6003);
  EXPECT_TRUE(side->CanEngageFrom(Vec3{0, 0, 10})) << "a side sees past the threat";
  EXPECT_FALSE(side->CanEngageFrom(Vec3{0, 0, 210}));
  CoverpointNode* noSides = Load(Gridded(0.0f), 6004);
  // With grids but no sides, the engage query must give the same answer as the cover query.
  EXPECT_EQ(noSides->CanEngageFrom(Vec3{0, 0, 10}), noSides->IsCoveredFrom(Vec3{0, 0, 10}));
}

TEST_F(CoverpointTest, TheConeEdgesFallInTheOuterRows) {
  CoverpointNode* c = Load(Gridded(0.0f));
  // 45 degrees less a thousandth of a radian, so that rounding cannot push the direction outside
  // the cone.
  const float half = 0.25f * 3.14159265f - 1e-3f;
  int32_t row = 0, col = 0;
  ASSERT_TRUE(CoverpointNode_MainCell(c, Tilted(-half), &row, &col));
  const int32_t lower = row;
  ASSERT_TRUE(CoverpointNode_MainCell(c, Tilted(half), &row, &col));
  const int32_t upper = row;
  EXPECT_EQ(std::min(lower, upper), 0);
  EXPECT_EQ(std::max(lower, upper), int32_t(c->rows) - 1);
  EXPECT_FALSE(CoverpointNode_MainCell(c, Vec3{0, 0, 251}, &row, &col)) << "beyond 250";
  // A failed lookup overwrites the row with -1, so a cell left from an earlier call is not taken
  // for a hit.
  EXPECT_EQ(row, -1);
  EXPECT_FALSE(CoverpointNode_MainCell(c, Vec3{0, 0, -1}, &row, &col));
  EXPECT_FALSE(CoverpointNode_MainCell(c, Vec3{0, 0, 0}, &row, &col)) << "no direction, no cell";
  EXPECT_FALSE(CoverpointNode_SideCell(c, 0, Vec3{0, 0, 1}, &row, &col)) << "no such side";
}

TEST_F(CoverpointTest, OldFormsReadWhole) {
  EngineClassWriterCoverpoint v11 = Gridded(0.0f);
  v11.version = 11;
  v11.grid[0] = 17.9f;
  EXPECT_EQ(Load(v11, 6100)->grid[0].clear, 17) << "f32 cells are truncated";

  EngineClassWriterCoverpoint v9 = Gridded(3.0f, 1);
  v9.version = 9;
  v9.sides[0].sideByte = 0x2;
  v9.sides[0].offset[0] = 0.75f;
  const std::vector<uint8_t> body = EngineClassWriter_Coverpoint(v9);
  // hAngle, minRange, coverRange, flags, then the side byte and 3 padding bytes.
  const size_t sideByte = body.size() - 4 * 6 - 8 * (64 + 32) - 8 - 4;
  EXPECT_EQ(body[sideByte], 0x2);
  EXPECT_EQ(body[sideByte + 1] | body[sideByte + 2] | body[sideByte + 3], 0);
  CoverpointNode* c9 = Load(v9, 6101);
  EXPECT_TRUE(c9->sideFlag[0]);
  EXPECT_EQ(c9->sides[0].offset[0], 0.75f);
  EXPECT_EQ(c9->grid[5].clear, 3);

  EngineClassWriterCoverpoint v10 = Gridded(0.0f, 1);
  v10.version = 10;
  CoverpointNode* c10 = Load(v10, 6102);
  EXPECT_EQ(c10->sides[0].vAngle, 60.0f);

  EngineClassWriterCoverpoint v8 = Gridded(0.0f, 1);
  v8.version = 8;
  v8.coverFlags &= ~kCoverFlagGrids;
  v8.rows = 2;
  v8.cols = 3;
  CoverpointNode* c8 = Load(v8, 6103);
  EXPECT_EQ(c8->sides[0].rows, 2u) << "version 8 side grids take the main dimensions, whatever bit 3";
  ASSERT_NE(c8->sideGrids[0], nullptr);

  EngineClassWriterCoverpoint v7 = Gridded(0.0f);
  v7.version = 7;
  EXPECT_EQ(Load(v7, 6104)->grid, nullptr);
}

TEST_F(CoverpointTest, SavedBodiesMatchTheWriterAndAThirdSideIsReadPast) {
  EngineClassWriterCoverpoint w = Gridded(9.0f, 2, 4.0f);
  w.sides[1].sideByte = 1;
  w.sides[1].offset[2] = -1.0f;
  CoverpointNode* c = Load(w);
  EXPECT_EQ(Saved(c), EngineClassWriter_Coverpoint(w));

  EngineClassWriterCoverpoint three = Gridded(9.0f, 3, 4.0f);
  three.sides[2].offset[0] = 5.0f;
  // The node keeps two sides, but the position check in Load still requires the third side's bytes
  // to be consumed.
  CoverpointNode* t = Load(three, 6201);
  EXPECT_EQ(t->SideCount(), 2u);
  EngineClassWriterCoverpoint two = three;
  two.sides.resize(2);
  EXPECT_EQ(Saved(t), EngineClassWriter_Coverpoint(two)) << "saved with the two sides it holds";
}

TEST_F(CoverpointTest, HostileGridSizesLeaveNoGrids) {
  auto* c = new CoverpointNode(6300);
  made_.push_back(c);
  EngineClassWriterCoverpoint head;
  std::vector<uint8_t> bytes = EngineClassWriter_Coverpoint(head);
  bytes[bytes.size() - 4] |= kCoverFlagGrids;  // the flags word is last without grids
  // 0x10000 rows by 0x10000 columns is 2^32 cells, which wraps to 0 in 32 bits, so a size test on
  // a 32-bit product would accept it. The 64 bytes added below are far too few for such a grid.
  for (uint32_t v : {0x10000u, 0x10000u})
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
  bytes.resize(bytes.size() + 64, 0);
  LoadBody(c, bytes);
  EXPECT_EQ(c->grid, nullptr);
  EXPECT_FALSE(c->coverFlags & kCoverFlagGrids);
  EXPECT_TRUE(c->IsCoveredFrom(Vec3{0, 0, 1})) << "answered as a cover point without grids";
}

TEST_F(CoverpointTest, OnlyEnabledLoadedCoverPointsAreFoundAndTheServiceAnswersThem) {
  auto* unloaded = new CoverpointNode(6400);
  made_.push_back(unloaded);
  EXPECT_EQ(CoverpointNode_FindById(6400), nullptr) << "entered only at the end of Load";
  EngineClassWriterCoverpoint off;
  // This flag is the only change from a default body, and it keeps the point out of the lookup
  // although Load ran to its end.
  off.oriented.node.flags = 0x0001;
  Load(off, 6401);
  EXPECT_EQ(CoverpointNode_FindById(6401), nullptr);

  EngineClassWriterCoverpoint w = Gridded(0.0f, 1);
  w.coverFlags |= kCoverFlagLow;
  w.oriented.node.position[0] = 10.0f;
  w.sides[0].offset[0] = 1.0f;
  CoverpointNode* c = Load(w, 6402);
  EXPECT_EQ(CoverpointNode_FindById(6402), c);
  EXPECT_EQ(c->CoverHeight(), AITuning_Get()->lowCoverHeight);
  EXPECT_EQ(c->AimHeight(), 1.25f);
  // The height follows the flags at the time of the call, so clearing the bit after loading takes
  // effect at once.
  c->coverFlags &= ~kCoverFlagLow;
  EXPECT_EQ(c->CoverHeight(), 2.0f);

  EngineClasses_InstallClasses();
  EngineEntityService* s = EngineEntityService_Get();
  uint32_t flags = 0;
  ASSERT_TRUE(s->CoverpointNode_Find(6402, &flags));
  EXPECT_EQ((flags >> 1) & 3u, 1u);
  Vec3 p{};
  ASSERT_TRUE(s->CoverpointNode_GetStandingPoint(6402, 0, &p));
  // The node's x of 10 plus the side's offset of 1.
  EXPECT_EQ(p.x, 11.0f);
  EXPECT_FALSE(s->CoverpointNode_GetStandingPoint(6402, 1, &p));
  EXPECT_TRUE(s->CoverpointNode_IsSheltered(6402, Vec3{10, 0, 20}));
  EXPECT_FALSE(s->CoverpointNode_IsShelteredExtended(6402, Vec3{10, 0, 20}));
  EXPECT_FALSE(s->CoverpointNode_IsSheltered(6401, Vec3{0, 0, 20}));
  // Removes the service again so that it does not stay installed for later tests.
  EngineEntityService_Install(nullptr);
}
