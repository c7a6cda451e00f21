// The sniper point: its sector analysis on written world collision, its
// record in every version, the marksman's queries and the service's answers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "animation/services/sniper_point_view.h"
#include "app/console.h"
#include "foundation/streams/variant.h"
#include "foundation/time/random.h"
#include "game/characters/character/character.h"
#include "game/entities/ai_markup/sniper_point.h"
#include "game/entities/base/tests/body_hit_parts_test_support.h"
#include "game/entities/tests/ai_markup_test_support.h"
#include "game/entities/game_entities.h"
#include "game/entities/game_entities_service.h"
#include "animation/model/attach_node.h"
#include "entity/objects/services/render_model.h"
#include "entity/placed/query_tree.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "tools/ai_markup_writer.h"
#include "tools/world_collision_writer.h"
#include "animation/services/game_entities_plane_probes.h"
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
#include "tools/testsupport/game_entity_seams.h"

namespace {

// Searches the console's ring of printed lines for a fragment, so a test can check a message
// without fixing its full wording. The match is a plain substring test on any line still in the
// ring, whichever load printed it.
bool SniperHasLine(const char* text) {
  for (uint32_t i = 0; i < Console_RingLineCount(); ++i) {
    std::string line;
    // Console lines are 16-bit characters, and the cast narrows each one to a byte. That is enough
    // for the ASCII fragments searched for here. A null line pointer ends the loop at once and
    // gives an empty line.
    for (const char16_t* p = Console_RingLine(i); p && *p; ++p) line += char(*p);
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// A double-sided wall across x = 3 (or none): what the point's rays meet.
void SniperInstallCollision(bool wall) {
  // Builds a collision file in memory and feeds it through the chunk reader. A point's sectors are
  // worked out while it loads, so every test calls this before it loads a point; a later call
  // would not be reflected in the sectors.
  PhenWriterLevel level = PhenWriter_Grid(4, 4, 10.0f, 0.0f);
  if (wall) {
    // The grid already has vertices, so the wall's four corners start at the current count. Taking
    // v before the pushes makes v to v + 3 name the new corners.
    const uint32_t v = uint32_t(level.vertices.size());
    level.vertices.push_back(Vec3{3, -50, -50});
    level.vertices.push_back(Vec3{3, -50, 50});
    level.vertices.push_back(Vec3{3, 50, 50});
    level.vertices.push_back(Vec3{3, 50, -50});
    PhenWriterRecord r;
    r.a = v, r.b = v + 1, r.c = v + 2, r.d = v + 3;
    r.surfaceFlags = kSurfaceDoubleSided;
    level.records.push_back(r);
  }
  const std::vector<uint8_t> file = PhenWriter_File(level);
  MemReadStream s(file.data(), uint32_t(file.size()));
  // An ASSERT in a helper leaves the helper, not the test that called it. The failure is recorded,
  // but the test goes on with whatever collision was loaded.
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  // Dispatches chunks until the stream has no more to give. The guard stops the loop after 100
  // rounds, so a file that never ends its chunks fails a test instead of hanging it.
  for (int guard = 0; Chunk_Dispatch(&s, -1) && guard < 100; ++guard) {
  }
}

// The scene renderer's ray test of a shown model: the model's own.
class SniperModelRays final : public SceneRenderService {
 public:
  bool RayTest(RenderModel* model, const Vec3& position, const Matrix3& orientation, const RayQuery& query,
               RayHit* hit) override {
    // The node may not be a model instance; then the pointer is null and the ray counts as a miss.
    ModelInstance* m = AttachNode_AsModelInstance(model->modelInstance);
    return m && ModelInstance_RayTest(m, position, orientation, query, hit);
  }
};

// Gives each test empty collision tables with their chunk handling installed, and undoes what a
// test may have switched on globally. Points are written as records and loaded, so the tests cover
// the reader and the sector analysis together.
class SniperPointTest : public AIMarkupTest {
 protected:
  void SetUp() override {
    AIMarkupTest::SetUp();
    // The console is initialised once and kept for later tests, so its ring may still hold lines
    // they did not print.
    if (!Console_IsInitialised()) Console_Init();
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    // Installed after the dispatcher reset, because SniperInstallCollision sends its chunks
    // through that dispatcher. A fatal failure here makes gtest skip the test body.
    ASSERT_TRUE(WorldCollision_Install());
  }
  void TearDown() override {
    *SniperPoint_TraceFlag() = false;
    GameEntitySeams_Reset();
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    AIMarkupTest::TearDown();
    SceneRenderService_Install(nullptr);
    ModelTables_ClearAll();
  }
  // Loading runs the analysis, so the returned point has its final sectors. A test that loads
  // several points passes a different guid for each.
  SniperPoint* Loaded(const AIMarkupWriterSniperPoint& w, EntityGuid guid = 6000) {
    return AIMarkupTest::Loaded<SniperPoint>(AIMarkupWriter_SniperPoint(w), guid);
  }
  // Edges are directions in the ground plane: y must be exactly 0, while x and z come from
  // trigonometry and get a small tolerance.
  static void ExpectEdge(const Vec3& e, float x, float z) {
    EXPECT_NEAR(e.x, x, 1e-4f);
    EXPECT_EQ(e.y, 0.0f);
    EXPECT_NEAR(e.z, z, 1e-4f);
  }
};

// Without a wall the eight sectors are 45 degrees each, counted from +z towards +x. Edge A of
// sector i lies at i * 45 degrees and edge B at the next multiple. Sector 7 therefore starts at
// 315 degrees, (-d, d), and closes the circle at +z.
TEST_F(SniperPointTest, OpenGroundKeepsEverySectorWithItsResetEdgesWhateverWasStored) {
  SniperInstallCollision(false);
  AIMarkupWriterSniperPoint w;
  for (int s = 0; s < 3; ++s)
    for (AIMarkupWriterSector r : AIMarkupWriter_ResetSectors()) {
      r.enabled = 0;  // stale data: the analysis replaces it
      r.a[0] = 0.5f;
      w.sectors.push_back(r);
    }
  SniperPoint* p = Loaded(w);
  constexpr float d = 0.70710677f;
  for (uint32_t s = 0; s < 3; ++s)
    for (uint32_t i = 0; i < 8; ++i) {
      EXPECT_TRUE(p->sectors[s][i].enabled) << s << "/" << i;
      EXPECT_EQ(p->sectors[s][i].index, int32_t(i));
    }
  ExpectEdge(p->sectors[1][0].edgeA, 0, 1);
  ExpectEdge(p->sectors[1][0].edgeB, d, d);
  ExpectEdge(p->sectors[1][2].edgeA, 1, 0);
  ExpectEdge(p->sectors[1][2].edgeB, d, -d);
  ExpectEdge(p->sectors[1][7].edgeA, -d, d);
  ExpectEdge(p->sectors[1][7].edgeB, 0, 1);
}

TEST_F(SniperPointTest, AWallDisablesTheSectorsItFillsAndNarrowsTheOnesItCuts) {
  SniperInstallCollision(true);
  SniperPoint* p = Loaded(AIMarkupWriterSniperPoint{});
  // The factor turns degrees into radians. The pair is the x and z of a unit direction 11 degrees
  // off +z. At 15 units out it reaches x = 15 * sin 11 = 2.86, short of the wall at 3, while 12
  // degrees would reach 3.12 and hit it.
  const float s11 = std::sin(11.0f * 0.017453292f), c11 = std::cos(11.0f * 0.017453292f);
  for (uint32_t s = 0; s < 3; ++s) {
    // Sectors 1 and 2 span 45 to 135 degrees, straight at the wall, and close. Sectors 0 and 3
    // each keep the narrow part that runs along it.
    const bool expected[8] = {true, false, false, true, true, true, true, true};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(p->sectors[s][i].enabled, expected[i]) << s << "/" << i;
    // Sector 0 turns its edge B towards A (+z) until the ray passes the wall
    // 15 units out (11 degrees off +z); sector 3 turns A towards -z the same.
    ExpectEdge(p->sectors[s][0].edgeA, 0, 1);
    ExpectEdge(p->sectors[s][0].edgeB, s11, c11);
    ExpectEdge(p->sectors[s][3].edgeA, s11, -c11);
    ExpectEdge(p->sectors[s][3].edgeB, 0, -1);
  }
  // A wall one unit away leaves nothing but the side facing away.
  AIMarkupWriterSniperPoint near;
  // From x = 2 the wall is one unit away, so a 15-unit ray clears it only below about 3.8 degrees
  // off +z. Sector 0 would be narrower than 10 degrees and closes. Sector 5 looks towards -x and
  // is untouched.
  near.oriented.node.position[0] = 2.0f;
  SniperPoint* close = Loaded(near, 6001);
  EXPECT_FALSE(close->sectors[0][0].enabled) << "an edge within 10 degrees of the other closes the sector";
  EXPECT_TRUE(close->sectors[0][5].enabled);
}

// Both records carry the same blocked direction 2 and the same disabled stance 1; only restrict
// differs. Direction 2 must therefore stay open in the first pass and close in the second, while
// stance 1 is closed in both.
TEST_F(SniperPointTest, DirectionFlagsCountOnlyWithRestrictAndStanceFlagsDisableAStance) {
  SniperInstallCollision(false);
  for (uint8_t restrict : {0, 1}) {
    AIMarkupWriterSniperPoint w;
    w.restrict = restrict;
    w.blocked[2] = 1;
    w.stanceDisabled[1] = 1;
    SniperPoint* p = Loaded(w, 6100 + restrict);
    for (uint32_t s = 0; s < 3; ++s)
      for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(p->sectors[s][i].enabled, s != 1 && !(restrict && i == 2)) << int(restrict) << s << i;
  }
}

// Each record is written with a penalty of 35 and a score of 55, so any other value read back is
// the default for that version. The penalty appears from version 3 and the score from version 9,
// with 0 and 20 before that.
TEST_F(SniperPointTest, OlderVersionsReadTheirFieldsAndTheBaseScoreFromNine) {
  SniperInstallCollision(false);
  struct Case {
    uint32_t version;
    float penalty, score;
  } cases[] = {{2, 0.0f, 20.0f}, {3, 35.0f, 20.0f}, {8, 35.0f, 20.0f}, {9, 35.0f, 55.0f}, {10, 35.0f, 55.0f}};
  for (const Case& c : cases) {
    AIMarkupWriterSniperPoint w;
    w.version = c.version;
    w.penalty = 35.0f;
    w.baseScore = 55.0f;
    w.links = {7001};
    SniperPoint* p = Loaded(w, 6200 + c.version);
    EXPECT_EQ(p->penaltyPercent, c.penalty) << c.version;
    EXPECT_EQ(p->baseScore, c.score) << c.version;
    // Versions 2 and 3 leave the slot at 999, the id of an empty link, even though the writer was
    // given 7001.
    EXPECT_EQ(p->links[0], c.version >= 7 ? 7001u : 999u) << c.version;
  }
}

TEST_F(SniperPointTest, LinksKeepTheFirstTenRealOnesAndARecordSavesAsItLoads) {
  SniperInstallCollision(false);
  AIMarkupWriterSniperPoint w;
  w.oriented.node.flags = 0x2001 | kNodeFlagOccupied;
  // Eleven real ids and one 999. The empty id is skipped without leaving a gap, so slot 1 holds
  // 7002, slot 9 holds 7010, and 7011 finds no room.
  w.links = {7001, 999, 7002, 7003, 7004, 7005, 7006, 7007, 7008, 7009, 7010, 7011};
  SniperPoint* p = Loaded(w);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(p->links[i], 7001 + i);
  EXPECT_FALSE(p->flags & kNodeFlagOccupied) << "a loaded point is never reserved";
  // What it saves loads to the same bytes.
  const std::vector<uint8_t> saved = Saved(p);
  // The comparison is between two saves, not with the written record, because loading already
  // dropped the empty link, the eleventh id and the occupied flag.
  EXPECT_EQ(Saved(AIMarkupTest::Loaded<SniperPoint>(saved, 6001)), saved);
}

TEST_F(SniperPointTest, CountsPastTheDataAreRefusedWithAMessage) {
  SniperInstallCollision(false);
  // One count is the largest a 32-bit field can hold, the other an ordinary number that is still
  // far more than the two links present. Both must be refused before any link is stored.
  for (int64_t count : {int64_t(0xFFFFFFFF), int64_t(1000)}) {
    AIMarkupWriterSniperPoint w;
    w.links = {7001, 7002};
    w.linkCountOverride = count;
    w.stanceDisabled[0] = 1;
    SniperPoint* p = Loaded(w, 6300 + uint32_t(count & 0xFF));
    EXPECT_EQ(p->links[0], 999u);
    EXPECT_FALSE(p->stanceDisabled[0]) << "nothing after the refused count is read";
    EXPECT_TRUE(p->sectors[0][0].enabled) << "the analysis still runs";
  }
  EXPECT_TRUE(SniperHasLine("links past the end of its data"));
  // A v5 record cut inside its sectors.
  AIMarkupWriterSniperPoint cut;
  // One set of reset sectors is written where a full record has one for each of three stances, so
  // the data ends early. The last sector of the last stance must still come out enabled, because
  // the analysis fills every sector itself.
  cut.version = 5;
  cut.sectors = AIMarkupWriter_ResetSectors();
  SniperPoint* p = Loaded(cut, 6400);
  EXPECT_TRUE(p->sectors[2][7].enabled);
  EXPECT_TRUE(SniperHasLine("sector records past the end of its data"));
}

// Checks the lookup by direction and by position side by side. The point stands at the origin, so
// a position ten times the direction must give the same sector, and its height must not matter.
// The answer 8 means no sector.
TEST_F(SniperPointTest, SectorTestsTakeTheFirstSectorWithTheEdgeAInsideAndBOutside) {
  SniperInstallCollision(false);
  SniperPoint* p = Loaded(AIMarkupWriterSniperPoint{});
  struct Case {
    Vec3 d;
    uint32_t sector;
  // Within the angle of A and B on either side of A: the test is blind to
  // the side, so the first sector in order wins.
  } cases[] = {{{0.2f, 0, 1}, 0}, {{-0.2f, 0, 1}, 0}, {{1, 5, 0.2f}, 1},
               {{-1, 0, 0.01f}, 6}, {{0, -1, 0}, 8} /* no horizontal part */};
  // Edge A accepts up to 45 degrees on either side. (-0.2, 0, 1) lies 11 degrees on the far side
  // of +z, in the span of sector 7, yet sector 0 takes it first. (-1, 0, 0.01) is 45.6 degrees
  // from the A of sector 5, just too far, so sector 6 answers.
  for (const Case& c : cases) {
    uint32_t sector = 99;
    EXPECT_EQ(SniperPoint_SectorForDirection(p, 1, c.d, &sector), c.sector != 8);
    if (c.sector != 8) {
      EXPECT_EQ(sector, c.sector);
    }
    EXPECT_EQ(SniperPoint_SectorTowards(p, 1, Vec3{c.d.x * 10, 3, c.d.z * 10}), c.sector);
  }
  EXPECT_EQ(SniperPoint_SectorTowards(p, 3, Vec3{0, 0, 5}), 8u) << "no such stance";
  // The direction is about 1 degree off +z, so sector 0 would win. With it disabled the search
  // goes on to sector 1, whose edge A is about 44 degrees away and still within reach.
  p->sectors[2][0].enabled = false;
  EXPECT_EQ(SniperPoint_SectorTowards(p, 2, Vec3{0.1f, 0, 5}), 1u) << "a disabled sector holds nothing";

  // A fixed seed makes the twenty draws repeatable. Sector 2 runs from +x to 45 degrees past it
  // towards -z, which is why x never falls below 0.7071 and z never rises above 0.
  Random_Seed(12345, 678);
  for (int k = 0; k < 20; ++k) {
    Vec3 d;
    ASSERT_TRUE(SniperPoint_RandomDirectionInSector(p, 1, 2, &d));
    EXPECT_NEAR(Vec3_LengthSq(d), 1.0f, 1e-4f);
    EXPECT_GE(d.x, 0.70710f);
    EXPECT_LE(d.z, 0.0f);
    EXPECT_EQ(d.y, 0.0f);
  }
  Vec3 unused;
  EXPECT_FALSE(SniperPoint_RandomDirectionInSector(p, 1, 8, &unused));
  // Stance 2, sector 0 was disabled above, so it is refused just as the out-of-range sector 8 is.
  EXPECT_FALSE(SniperPoint_RandomDirectionInSector(p, 2, 0, &unused));
}

TEST_F(SniperPointTest, ALookAroundKeepsTheCurrentSectorForAPickMoreThanTwoAway) {
  SniperInstallCollision(false);
  SniperPoint* p = Loaded(AIMarkupWriterSniperPoint{});
  // A seed whose first draw picks entry `want` of the eight.
  auto seedFor = [](uint32_t want) {
    // Tries seeds on a local generator, so the shared one is not advanced, then seeds the shared
    // one with the pair that worked. The next draw, made inside SniperPoint_ChooseAimSector, is
    // then the wanted entry. Any draw in between would spoil the pick, so seedFor comes right
    // before each call that depends on it.
    for (uint32_t s = 1;; ++s) {
      Random r{s, 77};
      if (Random_Step(&r) % 8 == want) {
        Random_Seed(s, 77);
        return;
      }
    }
  };
  // The facing is used as given: shorter than a unit it lies in sector 7
  // alone.
  const Vec3 inSeven{-0.6364f, 0, 0.6364f};
  seedFor(0);
  EXPECT_EQ(SniperPoint_ChooseAimSector(p, 0, inSeven), 7u) << "0 and 7 differ by 7: no wrap";
  seedFor(5);
  // Sector 5 is exactly two away from 7, the largest difference that still lets the pick through.
  EXPECT_EQ(SniperPoint_ChooseAimSector(p, 0, inSeven), 5u);
  // One enabled sector answers itself, none answers 8.
  for (uint32_t i = 0; i < 8; ++i) p->sectors[0][i].enabled = i == 4;
  // The facing lies in sector 7, now disabled, so the answer comes from the list of enabled
  // sectors and not from the facing.
  EXPECT_EQ(SniperPoint_ChooseAimSector(p, 0, inSeven), 4u);
  p->sectors[0][4].enabled = false;
  EXPECT_EQ(SniperPoint_ChooseAimSector(p, 0, inSeven), 8u);
}

// Stances are tried from 2 down, and their numbers are not the posture values: stance 2 answers 1,
// stance 1 answers 0 and stance 0 answers 2. With every stance disabled the answer is 2 as well,
// so that value alone does not prove that stance 0 is open.
TEST_F(SniperPointTest, ThePostureAnswersTheLowestStanceCoveringTheFacing) {
  SniperInstallCollision(false);
  struct Case {
    uint8_t disabled[3];
    int32_t posture;
  } cases[] = {{{0, 0, 0}, 1}, {{0, 0, 1}, 0}, {{0, 1, 1}, 2}, {{1, 1, 1}, 2}};
  uint32_t guid = 6500;
  for (const Case& c : cases) {
    AIMarkupWriterSniperPoint w;
    for (int s = 0; s < 3; ++s) w.stanceDisabled[s] = c.disabled[s];
    SniperPoint* p = Loaded(w, guid++);
    VariantPtr v{};
    ASSERT_TRUE(p->GetProperty(kSniperPropPosture, &v, nullptr));
    const VariantTaggedInt* t = Variant_Cast<VariantTaggedInt>(v.value);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->payload.value, c.posture);
    EXPECT_EQ(t->payload.tag, kSniperPostureEnum);
    VariantPtr_Release(&v);
  }
}

TEST_F(SniperPointTest, TheServiceAnswersFromTheLoadedPoint) {
  SniperInstallCollision(true);
  StartGame();
  // Plugs the separate query interfaces into the one entities service.
  // GameEntitiesSniperPoints_Get below relies on the last of these calls.
  GameEntitiesPlaneProbes_Install(GameEntities_Service());
  GameEntitiesXRay_Install(GameEntities_Service());
  GameEntitiesGhosts_Install(GameEntities_Service());
  GameEntitiesPlayerInfo_Install(GameEntities_Service());
  GameEntitiesPlayerTeams_Install(GameEntities_Service());
  GameEntitiesNetPlayers_Install(GameEntities_Service());
  GameEntitiesContacts_Install(GameEntities_Service());
  GameEntitiesDamage_Install(GameEntities_Service());
  GameEntitiesPhysObjects_Install(GameEntities_Service());
  GameEntitiesPickups_Install(GameEntities_Service());
  GameEntitiesTraps_Install(GameEntities_Service());
  GameEntitiesAreas_Install(GameEntities_Service());
  GameEntitiesAirlocks_Install(GameEntities_Service());
  GameEntitiesTriggers_Install(GameEntities_Service());
  GameEntitiesViewpoints_Install(GameEntities_Service());
  GameEntitiesSquads_Install(GameEntities_Service());
  GameEntitiesAiMarkup_Install(GameEntities_Service());
  GameEntitiesSniperPoints_Install(GameEntities_Service());
  AIMarkupWriterSniperPoint w;
  w.penalty = 12.0f;
  w.links = {7001, 7002};
  Loaded(w, 6600);
  GameEntitiesSniperPoints* service = GameEntitiesSniperPoints_Get();
  SniperPointView view;
  ASSERT_TRUE(service->SniperPoint_Find(6600, &view));
  EXPECT_TRUE(SniperPoint_IsUsable(view));
  EXPECT_EQ(view.links[1], 7002u);
  EXPECT_EQ(view.links[2], 999u);
  EXPECT_EQ(view.percentage, 12.0f);
  EXPECT_FALSE(service->SniperPoint_Find(6601, &view));
  service->SniperPoint_SetOccupied(6600, true);
  // The point is looked up again after the change, so the check covers what a new query reports.
  ASSERT_TRUE(service->SniperPoint_Find(6600, &view));
  EXPECT_TRUE(SniperPoint_IsOccupied(view));
  EXPECT_EQ(service->SniperPoint_SectorOf(6600, 0, Vec3{5, 0, 0}), 8u) << "the wall side is closed";
  // (-5, 0, -4) lies 231 degrees round from +z, 6 degrees past edge A of sector 5 and too far from
  // that of sector 4.
  EXPECT_EQ(service->SniperPoint_SectorOf(6600, 0, Vec3{-5, 0, -4}), 5u);
  uint32_t slot = 99;
  EXPECT_TRUE(service->SniperPoint_FindSlot(6600, 2, Vec3{0, 0, -1}, &slot));
  // Straight along -z is edge B of sector 3 and edge A of sector 4. A shared edge belongs to the
  // sector that starts there.
  EXPECT_EQ(slot, 4u);
  Vec3 d;
  EXPECT_FALSE(service->SniperPoint_GetLookPoint(6600, 0, 1, &d));
  EXPECT_TRUE(service->SniperPoint_GetLookPoint(6600, 0, 6, &d));
  // A character beyond 200 units is never seen.
  Character* far = Keep(static_cast<Character*>(Character_Create(6700)));
  // One unit past the limit, along +z where sector 0 is open, so the distance is what has to rule
  // the character out.
  far->SetTransform(Vec3{0, 0, 201}, Matrix3_Identity(), false);
  uint32_t stance = 9;
  EXPECT_FALSE(service->SniperPoint_CanSee(6600, 6700, 999, &slot, &stance));
  EXPECT_FALSE(service->SniperPoint_CanSee(6600, 6701, 999, &slot, &stance)) << "no such character";
}

TEST_F(SniperPointTest, TheTraceSwitchPrintsEachStancesSectors) {
  SniperInstallCollision(true);
  *SniperPoint_TraceFlag() = true;
  // The trace is printed during the analysis, so the flag must be set before this load.
  Loaded(AIMarkupWriterSniperPoint{}, 6800);
  // One character per sector: its number when open, a dash when closed. The dashes are sectors 1
  // and 2, which face the wall.
  EXPECT_TRUE(SniperHasLine("Sniper point 6800 stance 2: sectors 0--34567"));
}

}  // namespace

// A character near the point on its open side, with an in-world body the
// rays meet, is seen from the lowest stance whose ray reaches it; one behind
// the wall is not.
TEST_F(SniperPointTest, ANearCharacterWithABodyIsSeenAndOneBehindTheWallIsNot) {
  SniperInstallCollision(true);
  StartGame();
  ModelTables_ClearAll();
  AddChain("sniper_target", 3);
  // Each bone's box is half a unit wide and one unit high. Three of them on the chain make an
  // unbroken column for the rays.
  const BoneBoxDesc box{{-0.25f, 0.25f, 0, 1, -0.25f, 0.25f}, kBoneBoxUsed};
  AddBoxes("sniper_target", {box, box, box});
  GameEntitiesPlaneProbes_Install(GameEntities_Service());
  GameEntitiesXRay_Install(GameEntities_Service());
  GameEntitiesGhosts_Install(GameEntities_Service());
  GameEntitiesPlayerInfo_Install(GameEntities_Service());
  GameEntitiesPlayerTeams_Install(GameEntities_Service());
  GameEntitiesNetPlayers_Install(GameEntities_Service());
  GameEntitiesContacts_Install(GameEntities_Service());
  GameEntitiesDamage_Install(GameEntities_Service());
  GameEntitiesPhysObjects_Install(GameEntities_Service());
  GameEntitiesPickups_Install(GameEntities_Service());
  GameEntitiesTraps_Install(GameEntities_Service());
  GameEntitiesAreas_Install(GameEntities_Service());
  GameEntitiesAirlocks_Install(GameEntities_Service());
  GameEntitiesTriggers_Install(GameEntities_Service());
  GameEntitiesViewpoints_Install(GameEntities_Service());
  GameEntitiesSquads_Install(GameEntities_Service());
  GameEntitiesAiMarkup_Install(GameEntities_Service());
  GameEntitiesSniperPoints_Install(GameEntities_Service());
  // Static because TearDown uninstalls it after the test body has returned; a local object would
  // be gone while the service still pointed to it.
  static SniperModelRays rays;
  SceneRenderService_Install(&rays);
  Loaded(AIMarkupWriterSniperPoint{}, 6610);
  struct Case {
    EntityGuid guid;
    Vec3 at;
    bool seen;
  };
  // The first place lies in open sector 5, about 6.4 units away. The second is beyond the wall at
  // x = 3, in a direction whose sectors are closed.
  const Case cases[] = {{6710, Vec3{-5, 0, -4}, true}, {6711, Vec3{6, 0, 1}, false}};
  for (const Case& k : cases) {
    Character* c = Keep(static_cast<Character*>(Character_Create(k.guid)));
    c->SetTransform(k.at, Matrix3_Identity(), false);
    // The body stands round the character's eyes (1.2 above its feet; y
    // grows downwards): its bone boxes span y -2 to 1.
    const Vec3 base{k.at.x, -2.0f, k.at.z};
    ModelInstance* model = ModelInstance_Construct(NameHash_Compute("sniper_target"));
    ASSERT_NE(model, nullptr);
    HitPartsTestBody* body = Keep(new HitPartsTestBody(k.guid));
    body->model = model;
    body->renderModel.modelInstance = model;  // shown (and owned) by the body
    body->SetTransform(base, Matrix3_Identity());
    body->placedFlags |= kPlacedQueryVisible;
    body->health = 100.0f;
    // The model is placed and its pose refreshed before the query tree is, so the rays find the
    // bone boxes where the body now stands.
    ModelInstance_SetTransform(model, base, Matrix3_Identity());
    ModelInstance_Update(model, 0.0f);
    ModelInstance_RefreshPose(model, 0, nullptr);
    QueryTree_Refresh();
    uint32_t sector = 99, stance = 99;
    EXPECT_EQ(GameEntitiesSniperPoints_Get()->SniperPoint_CanSee(6610, k.guid, 999, &sector, &stance), k.seen)
        << k.guid;
    if (k.seen) {
      EXPECT_EQ(stance, 2u) << "stances are tried from 2 down";
      // The expected sector is asked for at eye height, for the same stance 2 that saw the
      // character, so this checks that both answers agree.
      EXPECT_EQ(sector, SniperPoint_SectorTowards(SniperPoint_FindById(6610), 2, Vec3{-5, -1.2f, -4}));
    }
  }
}
