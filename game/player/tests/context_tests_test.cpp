// The vault, mantle, climb, stealth-kill and drop-body tests and the
// transition-animation check, on builder-made obstacles.
#include <cmath>

#include "animation/moves/move_manager.h"
#include "game/characters/moves/actor_moves.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_controller.h"
#include "foundation/text/name_hash.h"
#include "game/player/tests/context_test_support.h"

namespace {

// Each helper loads a level, probes along +z, runs one context test and returns activeAction,
// where 0 means nothing was offered. LoadLevel does not remove the level before it, so a test that
// needs a second level first frees and reinstalls the world collision.
class ContextObstacleTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    LoadContextClass(ContextTest_DefaultBoxes());
  }
  int32_t VaultOver(const PhenWriterLevel& level) {
    LoadLevel(level);
    // Probing follows the loading, and ProbeForward zeroes activeAction, so an action left from an
    // earlier case cannot be returned.
    ProbeForward();
    ContextMove_TestVaultMantle(state_);
    return state_->activeAction;
  }
  int32_t Climb(const PhenWriterLevel& level, bool high = false) {
    LoadLevel(level);
    ProbeForward();
    ContextMove_TestClimb(state_, high);
    return state_->activeAction;
  }
};

TEST_F(ContextObstacleTest, OnlyTopsWithinTheStepWindowAreVaulted) {
  // The probes stop 5 mm short of a surface, so a top reads 5 mm high: the
  // window's own edges are tested just inside.
  struct Case {
    float height;
    int32_t action;
  };
  // The tops read 0.855, 0.915, 1.195 and 1.215, so the window's lower edge lies between the first
  // two and its upper edge between the last two.
  for (const Case& c : {Case{0.85f, 0}, Case{0.91f, kContextVault}, Case{1.19f, kContextVault}, Case{1.21f, 0}}) {
    // All the obstacles stand at the same depth, so the previous one must go or the lower box
    // would still be inside the higher one.
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    EXPECT_EQ(VaultOver(Obstacle(0.8f, 1.2f, c.height)), c.action) << c.height;
  }
}

TEST_F(ContextObstacleTest, AThinObstacleIsVaultedToBeyondItsFace) {
  ASSERT_EQ(VaultOver(Obstacle(0.8f, 1.2f, 1.0f)), kContextVault);
  // The body looks along +z, so the face it meets points back at it along -z.
  EXPECT_NEAR(state_->actionDirection.z, -1.0f, 1e-4f) << "the face normal";
  // F + n * (landing depth - thickness) / 2, thickness 0.41: 0.8 - 0.045.
  EXPECT_NEAR(state_->actionPosition.z, 0.75f, 0.02f);
  // No height is added for a vault: the position stays on the ground although the top is 1.0 high.
  EXPECT_NEAR(state_->actionPosition.y, 0.0f, 0.02f);
}

TEST_F(ContextObstacleTest, ADeepObstacleWithAPlatformIsMantledAndOneWithoutOffersNothing) {
  EXPECT_EQ(VaultOver(Obstacle(0.8f, 3.0f, 1.1f)), kContextMantleOn);
  // Y grows downwards, so a raised position is negative: a top of 1.1 less a step height of 1.0
  // gives -0.1.
  EXPECT_NEAR(state_->actionPosition.y, -0.1f, 0.02f) << "raised by the top above the step height";
  // The vault and mantle test sets this flag itself, since no climb test is called here.
  EXPECT_NE(state_->stateFlags & kStateClimbDone, 0u);
  WorldCollision_Free();
  ChunkDispatcher_Reset();
  ASSERT_TRUE(WorldCollision_Install());
  EXPECT_EQ(VaultOver(Obstacle(0.8f, 1.5f, 1.0f)), 0) << "too deep to vault, too shallow to stand on";
}

TEST_F(ContextObstacleTest, AFaceJustBeyondReachIsNotVaulted) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  // The face is placed 1 cm past the reach taken from the tuning, so it follows a change of either
  // distance as long as the sum stays below the far side at 1.5. The height of 1.0 would otherwise
  // allow a vault.
  EXPECT_EQ(VaultOver(Obstacle(t.ObstacleNear + t.ObstacleReach + 0.01f, 1.5f, 1.0f)), 0);
}

TEST_F(ContextObstacleTest, CentringMovesTheVaultAwayFromAPostOrGivesUpWithoutRoom) {
  // A post on one side above the obstacle: the body is shifted clear of it.
  PhenWriterLevel level = Obstacle(0.8f, 1.2f, 1.0f);
  ContextCollision_AddBox(&level, {0.2f, -2.5f, 0.5f}, {0.4f, -1.0f, 1.2f});
  ASSERT_EQ(VaultOver(level), kContextVault);
  // The post's near side is at x 0.2, so a shift of 0.125 away from it leaves 0.325 between it and
  // the body's centre.
  EXPECT_NEAR(std::fabs(state_->actionPosition.x), 0.125f, 0.02f);
  // Posts on both sides closer than the body's span: no shift, and the
  // sweep where the body stands is blocked.
  WorldCollision_Free();
  ChunkDispatcher_Reset();
  ASSERT_TRUE(WorldCollision_Install());
  PhenWriterLevel narrow = Obstacle(0.8f, 1.2f, 1.0f);
  ContextCollision_AddBox(&narrow, {0.2f, -2.5f, 0.5f}, {0.4f, -1.0f, 1.2f});
  // The posts leave a gap of 0.4, from -0.2 to 0.2, while 0.325 on each side would need 0.65.
  ContextCollision_AddBox(&narrow, {-0.4f, -2.5f, 0.5f}, {-0.2f, -1.0f, 1.2f});
  EXPECT_EQ(VaultOver(narrow), 0);
}

TEST_F(ContextObstacleTest, ALedgeIsClimbedWithinItsWindowWhenItsPlatformIsWideEnough) {
  struct Case {
    float height;
    int32_t action;
  };
  for (const Case& c : {Case{1.88f, 0}, Case{1.92f, kContextClimbUp}, Case{2.08f, kContextClimbUp}, Case{2.12f, 0}}) {
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    EXPECT_EQ(Climb(Obstacle(0.8f, 3.0f, c.height, 1.5f)), c.action) << c.height;
    // The ground point moved by the top's difference from the nominal 2.0
    // (read 5 mm high).
    if (c.action) {
      // A ledge of 1.92 reads 1.925 and gives +0.075, a point below the ground; one of 2.08 reads
      // 2.085 and gives -0.085, a point above it.
      EXPECT_NEAR(state_->actionPosition.y, -(c.height + 0.005f - 2.0f), 0.01f) << c.height;
    }
  }
  WorldCollision_Free();
  ChunkDispatcher_Reset();
  ASSERT_TRUE(WorldCollision_Install());
  // The height of 2.0 is inside the window, so only the width of 0.72 can refuse this climb.
  EXPECT_EQ(Climb(Obstacle(0.8f, 3.0f, 2.0f, 0.36f)), 0) << "narrower than the two ground points";
}

TEST_F(ContextObstacleTest, AStealthKillNeedsAnEnemyFromBehindWithinReach) {
  LoadLevel(PhenWriterLevel{});
  player_->faction = 1;
  Actor* victim = Keep(new Actor(9450));
  victim->flags = kActorFlagAIBody;
  victim->faction = 2;
  victim->health = 100.0f;
  struct Case {
    Vec3 at;
    bool facingAway;
    bool found;
  };
  // The first case is the one that succeeds; the second changes only the facing and the third only
  // the distance.
  const Case cases[] = {{{0, 0, 1.0f}, true, true}, {{0, 0, 1.0f}, false, false}, {{0, 0, 1.5f}, true, false}};
  for (const Case& c : cases) {
    // The identity faces +z like the player, which turns the victim's back to him; the other
    // matrix is a half turn about y.
    const Matrix3 turned = c.facingAway ? Matrix3_Identity() : Matrix3{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
    victim->SetTransform(c.at, turned);
    ProbeForward();
    // This has to come after ProbeForward, which sets kProbeIgnoreA.
    state_->probeFlags = 0;
    ContextMove_TestStealthKill(state_);
    EXPECT_EQ(state_->activeAction, c.found ? kContextStealthKill : 0) << c.at.z << " " << c.facingAway;
    // The first case stores the victim's id, so the second also checks that it is gone again when
    // no kill is found.
    EXPECT_EQ(player_->pairIds[0], c.found ? victim->guid : kEntityGuidNone);
    // The flag is expected whether or not a victim was found.
    EXPECT_NE(state_->stateFlags & kStateStealthDone, 0u);
  }
  victim->faction = 1;
  victim->SetTransform(Vec3{0, 0, 1.0f}, Matrix3_Identity());
  ContextMove_TestStealthKill(state_);
  EXPECT_EQ(state_->activeAction, 0) << "same team";
}

TEST_F(ContextObstacleTest, AHigherVictimWithoutAPlacementSetIsKilledAtThePlayersHeight) {
  LoadLevel(PhenWriterLevel{});
  Actor* victim = Keep(new Actor(9451));
  victim->flags = kActorFlagAIBody;
  victim->faction = 2;
  victim->health = 100.0f;
  // With y growing downwards, -0.4 puts the victim 0.4 above the player; the action position must
  // still keep the player's 0.
  victim->SetTransform(Vec3{0, -0.4f, 1.0f}, Matrix3_Identity());
  ProbeForward();
  state_->probeFlags = 0;
  ContextMove_TestStealthKill(state_);
  ASSERT_EQ(state_->activeAction, kContextStealthKill);
  EXPECT_EQ(state_->actionPosition.y, 0.0f);
  EXPECT_NEAR(state_->actionDirection.z, -1.0f, 1e-5f);
}

TEST_F(ContextObstacleTest, ACarriedBodyGoesDownAheadOrBesideWhereThereIsRoom) {
  player_->carrying = 1;
  PhenWriterLevel ahead;
  ContextCollision_AddWallZ(&ahead, 0.8f, -0.3f, 0.3f, 2.0f);
  LoadLevel(ahead);
  ProbeForward();
  state_->probeFlags = 0;
  ContextMove_TestDropBody(state_);
  EXPECT_EQ(state_->activeAction, kContextDropBody);
  EXPECT_NE(state_->stateFlags & kStateSide, 0u) << "beside: the wall blocks ahead";
  player_->carrying = 0;
  // activeAction still holds the drop from the call above, so the 0 expected here also shows that
  // the test clears it when nothing is carried.
  ContextMove_TestDropBody(state_);
  EXPECT_EQ(state_->activeAction, 0);
}

// The body's view answering an animation table of its weapon.
class TableBody : public ActorMoveBody {
 public:
  explicit TableBody(Actor* a) : ActorMoveBody(a) {}
  bool WeaponAnimKeys(uint32_t* normal, uint32_t* alternate) override {
    *normal = kTable;
    *alternate = 0;
    return true;
  }
  // The view's answer and the blueprint set loaded in the test must share this key, or the lookup
  // finds no table.
  static constexpr uint32_t kTable = 0x7AB1E;
};

TEST_F(ContextObstacleTest, TransitionAnimationsAreLookedUpInTheBodysTable) {
  EXPECT_FALSE(Actor_HasTransitionAnim(11, player_, Vec3{0, 0, 0}, nullptr)) << "no move controller";
  ASSERT_TRUE(Actor_BuildMoveSet(player_));
  EXPECT_FALSE(Actor_HasTransitionAnim(11, player_, Vec3{0, 0, 0}, nullptr)) << "no animation table";
  TableBody body(player_);
  MoveBody* own = player_->moveController->body;
  // The controller only borrows this stack object, so its own body is put back at the end, before
  // the view goes out of scope.
  player_->moveController->body = &body;
  AttribWriterSet table;
  table.key = TableBody::kTable;
  table.entries = {AttribWriterEntry::Make(0x209AEBDD, AttribWriterValue::Hash(0x51))};  // stand to prone
  LoadBlueprint(kMoveAnimTableClass, {table});
  EXPECT_TRUE(Actor_HasTransitionAnim(11, player_, Vec3{0, 0, 0}, nullptr)) << "only the table's existence";
  uint32_t key = 0;
  player_->stance = 2;
  // Given a key pointer, the lookup needs a clip for the key as well as the table. The table holds
  // one entry, so the move to prone succeeds and the move to crouch fails.
  EXPECT_TRUE(Actor_HasTransitionAnim(kContextToProne, player_, Vec3{0, 0, 0}, &key));
  EXPECT_EQ(key, 0x209AEBDDu);
  EXPECT_FALSE(Actor_HasTransitionAnim(kContextToCrouch, player_, Vec3{0, 0, 0}, &key)) << "no clip for the key";
  // The key is written even when the lookup fails.
  EXPECT_EQ(key, 0xDFBAD805u);
  state_->activeAction = kContextToProne;
  EXPECT_TRUE(ContextMove_Commit(state_, false));
  // The count is asserted first because the next line indexes the list. Request() returns zeros
  // for a payload that is too short, which would then fail the move id check.
  ASSERT_EQ(router_.routed.size(), 1u);
  EXPECT_EQ(router_.routed[0].Request().head.moveId, NameHash_Compute("Corvane_Move_ToProne"));
  player_->moveController->body = own;
}

}  // namespace
