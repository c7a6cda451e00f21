// The cover-wall search, the cover-spot test, the cover target and the
// airlock path test, on builder-made walls.
#include <cmath>

#include "animation/services/game_entities_plane_probes.h"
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
#include "game/characters/services/game_entities_squads.h"
#include "game/player/tests/context_test_support.h"

namespace {

// Airlocks as the path test reads them.
class AirlockWorld : public GameEntitiesAirlocks {
 public:
  struct Lock {
    AirlockView view;
    bool contains = false;      // of every point
    float signedDistance = 1e30f;
    bool intersects = false;
  };
  uint32_t Airlock_Count() override { return uint32_t(locks.size()); }
  bool Airlock_Get(uint32_t i, AirlockView* out) override {
    if (i >= locks.size()) return false;
    *out = locks[i].view;
    return true;
  }
  float Airlock_SignedDistance(uint32_t i, const Vec3&) override { return locks[i].signedDistance; }
  bool Airlock_Contains(uint32_t i, const Vec3&) override { return locks[i].contains; }
  bool Airlock_IntersectsBox(uint32_t i, const Vec3&, const Vec3&) override { return locks[i].intersects; }
  std::vector<Lock> locks;
};

class CoverSearchTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    ContextMoveState_Refresh(state_);
    state_->probeFlags = kProbeIgnoreB;
  }
  void TearDown() override {
    GameEntitiesPlaneProbes_Install(nullptr);
    GameEntitiesGhosts_Install(nullptr);
    GameEntitiesPlayerInfo_Install(nullptr);
    GameEntitiesPlayerTeams_Install(nullptr);
    GameEntitiesNetPlayers_Install(nullptr);
    GameEntitiesContacts_Install(nullptr);
    GameEntitiesDamage_Install(nullptr);
    GameEntitiesPhysObjects_Install(nullptr);
    GameEntitiesPickups_Install(nullptr);
    GameEntitiesTraps_Install(nullptr);
    GameEntitiesAreas_Install(nullptr);
    GameEntitiesAirlocks_Install(nullptr);
    GameEntitiesTriggers_Install(nullptr);
    GameEntitiesSquads_Install(nullptr);
    ContextTest::TearDown();
  }
  // The tuning with flat ground under a wall accepted by the main case (the
  // value a tuning set without the key stores) and the given step count.
  static void Tune(int32_t steps, bool flatGroundAccepted = true) {
    ContextMoveTuning t = ContextMove_Tuning();
    t.CoverSearchSteps = steps;
    if (flatGroundAccepted) t.CoverWallCos = 0.258819f;
    ContextMoveTuning_Set(t);
  }
  bool Find() {
    state_->secondaryPrompt = 0;
    return ContextMove_FindCoverWall(state_);
  }
  // A solid wall before the body from depth z to z + 0.3.
  static void AddWall(PhenWriterLevel* level, float z, float x0 = -3.0f, float x1 = 3.0f, float height = 2.0f) {
    ContextCollision_AddBox(level, {x0, -height, z}, {x1, 0.0f, z + 0.3f});
  }
  static Vec3 Side(const Vec3& n) { return ContextMove_TurnY(n, -3.14159265f / 2); }
};

TEST_F(CoverSearchTest, AWallAlongTheFacingIsTakenWithTheSecondPrompt) {
  Tune(8);
  PhenWriterLevel level;
  AddWall(&level, 1.0f);
  LoadLevel(level);
  ASSERT_TRUE(Find());
  EXPECT_EQ(state_->requestedAction, kContextEnterCover);
  EXPECT_EQ(state_->secondaryPrompt, kContextEnterCover);
  EXPECT_NEAR(state_->requestedDirection.z, -1.0f, 1e-4f);
  const ContextMoveTuning& t = ContextMove_Tuning();
  // W out of the wall, on the ground, shifted to the probe box's centre.
  EXPECT_NEAR(state_->requestedPosition.z, 1.0f - t.BodyDepth, 0.02f);
  EXPECT_NEAR(state_->requestedPosition.y, 0.0f, 0.02f);
  EXPECT_NEAR(state_->requestedPosition.x, Side(state_->requestedDirection).x * 0.075f, 0.01f);
}

TEST_F(CoverSearchTest, DirectionsFanOutMinusSideFirstAndStepsZeroTriesTheFacingOnly) {
  // Walls on both sides, none ahead: the -67.5 degree direction meets its
  // wall before the +67.5 one is tried.
  PhenWriterLevel level;
  ContextCollision_AddBox(&level, {1.0f, -2.0f, -3.0f}, {1.3f, 0.0f, 3.0f});
  ContextCollision_AddBox(&level, {-1.3f, -2.0f, -3.0f}, {-1.0f, 0.0f, 3.0f});
  LoadLevel(level);
  Tune(8);
  ASSERT_TRUE(Find());
  EXPECT_EQ(state_->secondaryPrompt, 0) << "not along the facing";
  const Vec3 minusSide = ContextMove_TurnY(state_->facing, -3 * 3.14159265f / 8);
  EXPECT_NEAR(state_->requestedDirection.x, minusSide.x > 0 ? -1.0f : 1.0f, 1e-4f);
  for (int32_t steps : {0, -5}) {
    Tune(steps);
    EXPECT_FALSE(Find()) << steps;
    EXPECT_EQ(state_->requestedAction, 0);
  }
  // A step count from bad data is clamped rather than fanning out further.
  Tune(100000);
  EXPECT_TRUE(Find());
}

TEST_F(CoverSearchTest, GroundAtTheWallFootMustLieAQuarterToThreeQuartersDown) {
  // The ground ray starts H/2 up; the probes stop 6 mm short of a surface,
  // so the window's edges are tested just inside and outside.
  struct Case {
    float groundY;
    bool found;
  };
  for (const Case& c : {Case{-0.30f, false}, Case{-0.23f, true}, Case{0.22f, true}, Case{0.29f, false}}) {
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    PhenWriterLevel level;
    ContextCollision_AddBox(&level, {-3.0f, -3.0f, 1.0f}, {3.0f, c.groundY > 0.0f ? c.groundY : 0.0f, 1.3f});
    ContextCollision_AddFloor(&level, 20.0f, c.groundY);
    LoadLevel(level, false);
    Tune(0);
    EXPECT_EQ(Find(), c.found) << c.groundY;
  }
}

TEST_F(CoverSearchTest, OnlyAGlancingApproachIsRetriedWhenTheMainCaseFails) {
  // The compiled-in wall cos refuses flat ground: head-on has no retry.
  PhenWriterLevel level;
  AddWall(&level, 0.6f);
  LoadLevel(level);
  Tune(0, false);
  EXPECT_FALSE(Find());
  // 60 degrees off the wall's normal: the retry turned 22.5 degrees finds it.
  state_->facing = Vec3{std::sin(1.0471976f), 0.0f, std::cos(1.0471976f)};
  ASSERT_TRUE(Find());
  EXPECT_NEAR(state_->requestedDirection.z, -1.0f, 1e-4f);
  EXPECT_EQ(state_->secondaryPrompt, kContextEnterCover);
}

TEST_F(CoverSearchTest, AShortWallSlidesTheSpotOnceAndANarrowOneIsRefused) {
  Tune(0);
  PhenWriterLevel level;
  AddWall(&level, 1.0f, -0.3f, 3.0f);
  LoadLevel(level);
  ASSERT_TRUE(Find());
  // The free end at x -0.5 is pulled back to the wall's end face at -0.3.
  const float expected = 0.194f + Side(state_->requestedDirection).x * 0.075f;
  EXPECT_NEAR(state_->requestedPosition.x, expected, 0.02f);

  WorldCollision_Free();
  ChunkDispatcher_Reset();
  ASSERT_TRUE(WorldCollision_Install());
  PhenWriterLevel narrow;
  AddWall(&narrow, 1.0f, -0.3f, 0.3f);
  LoadLevel(narrow);
  EXPECT_FALSE(Find());
  EXPECT_EQ(state_->requestedAction, 0);
}

TEST_F(CoverSearchTest, ACoverMarkedWallIsPassedThrough) {
  Tune(0);
  PhenWriterLevel level;
  ContextCollision_AddBox(&level, {-3.0f, -2.0f, 1.0f}, {3.0f, 0.0f, 1.3f}, kProbeIgnoreB);
  LoadLevel(level);
  EXPECT_FALSE(Find());
}

TEST_F(CoverSearchTest, TheTargetMustTouchUnflaggedGroundWithinHalfTheHeight) {
  struct Case {
    const char* what;
    bool floor;
    uint16_t floorFlags;
    float pointY;
    bool kept;
  };
  for (const Case& c : {Case{"on the floor", true, 0, -0.01f, true}, Case{"over a drop", false, 0, -0.01f, false},
                        Case{"on prone-excluded ground", true, kProbeIgnoreC, -0.01f, false}}) {
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    PhenWriterLevel level;
    if (c.floor) ContextCollision_AddFloor(&level, 20.0f, 0.0f, c.floorFlags);
    LoadLevel(level, false);
    state_->probeFlags = 0;
    state_->requestedAction = kContextEnterCover;
    Vec3 p{0.0f, c.pointY, 0.0f};
    ContextMove_SetCoverTarget(state_, &p, Vec3{0, 0, -1});
    EXPECT_EQ(state_->requestedAction == kContextEnterCover, c.kept) << c.what;
    if (c.kept) {
      EXPECT_NEAR(p.y, 0.0f, 0.01f) << "put on the ground";
    }
  }
}

TEST_F(CoverSearchTest, AirlocksForbidMovesInwardAndKeepOutVolumes) {
  AirlockWorld world;
  GameEntitiesAirlocks_Install(&world);
  const Vec3 from{0, 0, 0}, to{0, 0, 1}, dir{0, 0, -1};
  AirlockWorld::Lock inside;
  inside.contains = true;
  inside.signedDistance = -0.2f;
  inside.view.inward = Vec3{0, 0, 1};
  world.locks = {inside};
  EXPECT_FALSE(ContextMove_TestTransitionPath(from, to, dir, true)) << "inward, near the edge";
  EXPECT_TRUE(ContextMove_TestTransitionPath(from, Vec3{0, 0, -1}, dir, true)) << "outward";
  world.locks[0].signedDistance = -0.6f;
  EXPECT_TRUE(ContextMove_TestTransitionPath(from, to, dir, true)) << "deep inside";
  world.locks[0].signedDistance = -0.2f;
  world.locks[0].view.disabled = true;
  EXPECT_TRUE(ContextMove_TestTransitionPath(from, to, dir, true)) << "not running";

  AirlockWorld::Lock keepOut;
  keepOut.view.keepOut = true;
  keepOut.view.hasVolume = true;
  keepOut.intersects = true;
  world.locks = {keepOut};
  EXPECT_FALSE(ContextMove_TestTransitionPath(from, to, dir, true));
  EXPECT_TRUE(ContextMove_TestTransitionPath(from, to, Vec3{0, 0, 0}, true)) << "a zero direction passes";
  world.locks[0].contains = true;
  EXPECT_TRUE(ContextMove_TestTransitionPath(from, to, dir, true)) << "already inside";

  // The search skips a wall beyond a keep-out airlock.
  world.locks[0].contains = false;
  Tune(0);
  PhenWriterLevel level;
  AddWall(&level, 1.0f);
  LoadLevel(level);
  EXPECT_FALSE(Find());
  world.locks.clear();
  EXPECT_TRUE(Find());
}

}  // namespace

namespace {

// In cover with its back to a wall whose face lies at z = 1: the body
// 0.56 out, sliding along +x with the probe basis facing into the wall.
class CoverEdgeTest : public CoverSearchTest {
 protected:
  void InCover(uint32_t extraBodyFlags = 0) {
    ContextMoveState_Refresh(state_);
    Tune(8);
    state_->probeOrigin = Vec3{0.0f, 0.0f, 1.0f - ContextMove_Tuning().BodyDepth};
    state_->bodyDirection = Vec3{0, 0, -1};
    Matrix3_FromDirection(&state_->probeBasis, Vec3{0, 0, 1});
    state_->probeDirection = Vec3{1, 0, 0};
    state_->probeFlags = kProbeIgnoreB;
    state_->bodyFlags |= extraBodyFlags;
    state_->requestedAction = 0;
    state_->activeAction = 0;
  }
};

TEST_F(CoverEdgeTest, AnUprightWallAcrossThePathIsTurnedOntoAndALeaningOneOnlyStops) {
  PhenWriterLevel level;
  AddWall(&level, 1.0f);
  ContextCollision_AddBox(&level, {0.6f, -2.0f, -2.0f}, {0.9f, 0.0f, 1.0f});
  LoadLevel(level);
  InCover();
  Vec3 input{1, 0, 0};
  ContextMove_TestCornerTurn(state_, &input);
  EXPECT_EQ(state_->requestedAction, kContextCornerTurn);
  EXPECT_EQ(Vec3_LengthSq(input), 0.0f);
  EXPECT_NEAR(state_->requestedDirection.x, -1.0f, 1e-4f);
  EXPECT_NEAR(state_->requestedPosition.x, 0.6f - ContextMove_Tuning().BodyDepth, 0.02f);
  EXPECT_NEAR(state_->requestedPosition.y, 0.0f, 0.02f);
  // Turning the other way the spot lies only |minX| = 0.3 < 0.375 q along
  // the new wall: the slide stops without a turn.
  InCover();
  input = Vec3{-1, 0, 0};
  ContextMove_TestCornerTurn(state_, &input);
  EXPECT_EQ(state_->requestedAction, 0);
  EXPECT_EQ(Vec3_LengthSq(input), 0.0f);

  WorldCollision_Free();
  ChunkDispatcher_Reset();
  ASSERT_TRUE(WorldCollision_Install());
  PhenWriterLevel leaning;
  AddWall(&leaning, 1.0f);
  ContextCollision_AddQuad(&leaning, {0.6f, 0.0f, -2.0f}, {0.6f, 0.0f, 1.0f}, {0.9f, -2.0f, 1.0f}, {0.9f, -2.0f, -2.0f},
                           {-1.0f, -0.15f, 0.0f});
  LoadLevel(leaning);
  InCover();
  input = Vec3{1, 0, 0};
  ContextMove_TestCornerTurn(state_, &input);
  EXPECT_EQ(state_->requestedAction, 0);
  EXPECT_EQ(Vec3_LengthSq(input), 0.0f) << "blocked, no turn";
  // Nothing across the path: the body keeps moving.
  WorldCollision_Free();
  ChunkDispatcher_Reset();
  ASSERT_TRUE(WorldCollision_Install());
  PhenWriterLevel open;
  AddWall(&open, 1.0f);
  LoadLevel(open);
  InCover();
  input = Vec3{1, 0, 0};
  ContextMove_TestCornerTurn(state_, &input);
  EXPECT_EQ(input.x, 1.0f);
}

TEST_F(CoverEdgeTest, TheEndCastsFindTheWallsEndOrLeaveItAlone) {
  PhenWriterLevel level;
  AddWall(&level, 1.0f, -3.0f, 0.5f);
  LoadLevel(level);
  InCover();
  // All casts missing: nothing.
  ContextMove_TestCoverEnd(state_, false, false, false, true);
  EXPECT_EQ(state_->stateFlags & kStateCommitted, 0u);
  EXPECT_EQ(state_->probeOrigin.x, 0.0f);
  // The upper and lower casts meet the end face at x 0.5: the body stops
  // |minX| short of it, commits the stop and prepares the emerge there.
  ContextMove_TestCoverEnd(state_, false, true, true, true);
  EXPECT_NE(state_->stateFlags & kStateCommitted, 0u);
  EXPECT_NEAR(state_->probeOrigin.x, 0.5f - 0.3f, 0.02f);
  EXPECT_NE(state_->bodyFlags & (1u << 6), 0u);
  EXPECT_EQ(state_->requestedAction, kContextCoverEmerge);
  // Standing there already: the end is nearer than the margin.
  state_->stateFlags &= ~kStateCommitted;
  ContextMove_TestCoverEnd(state_, false, true, true, true);
  EXPECT_EQ(state_->stateFlags & kStateCommitted, 0u);
  EXPECT_NEAR(state_->probeOrigin.x, 0.5f - 0.3f, 0.02f);
}

TEST_F(CoverEdgeTest, ASidewaysEmergeNeedsGroundBesideTheEdge) {
  for (bool ground : {true, false}) {
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    PhenWriterLevel level;
    AddWall(&level, 1.0f, -3.0f, 0.2f);
    ContextCollision_AddBox(&level, {-5.0f, 0.0f, -5.0f}, {ground ? 5.0f : 0.05f, 1.0f, 5.0f});
    LoadLevel(level, false);
    InCover(1u << 6);
    ContextMove_TestCoverEmerge(state_);
    if (ground) {
      EXPECT_EQ(state_->requestedAction, kContextCoverEmerge);
      EXPECT_NE(state_->stateFlags & kStateEmergeSideways, 0u);
      EXPECT_NEAR(state_->requestedPosition.x, ContextMove_Tuning().EmergeSideReachA, 0.01f);
      EXPECT_NEAR(state_->requestedDirection.z, 1.0f, 1e-4f);
    } else {
      EXPECT_EQ(state_->requestedAction, 0) << "no ground, and the wall is too high to rise over";
      EXPECT_EQ(state_->stateFlags & kStateEmergeSideways, 0u);
    }
  }
}

TEST_F(CoverEdgeTest, OverLowCoverTheBodyEmergesStraightUp) {
  PhenWriterLevel level;
  AddWall(&level, 1.0f, -3.0f, 3.0f, 1.0f);
  LoadLevel(level);
  InCover();
  ContextMove_TestCoverEmerge(state_);
  EXPECT_EQ(state_->requestedAction, kContextCoverEmerge);
  EXPECT_EQ(state_->stateFlags & kStateEmergeSideways, 0u);
  EXPECT_NEAR(state_->requestedDirection.z, 1.0f, 1e-4f);
  InCover(1u << 7);
  EXPECT_FALSE(ContextMove_TestCoverBox(state_, false)) << "moving in cover";
}

}  // namespace
