// The action commit and the move starts it routes.
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor_control.h"
#include "game/flow/game_message_kinds.h"
#include "game/player/tests/context_test_support.h"

namespace {

// Each test sets fields on state_ or player_, runs a commit or a code request, then reads what
// router_ collected. The second argument of ContextMove_Commit chooses the source: false commits
// activeAction, true takes requestedAction first. Its result doesn't tell whether a message went
// out, so the tests check router_.routed separately.
class ContextCommitTest : public ContextTest {
 protected:
  // The comparison adds 1 or 0, so this counts the messages of one type since the router was last
  // emptied.
  uint32_t Count(uint16_t type) const {
    uint32_t n = 0;
    for (const RoutedMessage& m : router_.routed) n += m.type == type;
    return n;
  }
  // Holds after a commit that returned true, even one that sent nothing: both action codes are
  // back to 0 and the committed flag is set.
  void ExpectSettled() {
    EXPECT_EQ(state_->activeAction, 0);
    EXPECT_EQ(state_->requestedAction, 0);
    EXPECT_NE(state_->stateFlags & kStateCommitted, 0u);
  }
};

TEST_F(ContextCommitTest, TheOfferedVaultStartsOnTheBodyAndTravelsAsTheNetworkCopy) {
  state_->activeAction = kContextVault;
  state_->actionPosition = Vec3{0, -0.2f, 1.0f};
  // The slope of 0.3 in y is there to be removed; a level direction couldn't show the flattening.
  state_->actionDirection = Vec3{0, 0.3f, -1.0f};
  EXPECT_TRUE(ContextMove_Commit(state_, false));
  ASSERT_EQ(router_.routed.size(), 1u);
  const RoutedMessage& m = router_.routed[0];
  EXPECT_EQ(m.type, 186);
  EXPECT_EQ(m.destination, kPlayerGuid);
  EXPECT_EQ(m.flags & kNetMessageReliable, 0u);
  const GameMoveRequest r = m.Request();
  EXPECT_EQ(r.head.moveId, NameHash_Compute("Corvane_Move_Vault"));
  EXPECT_EQ(r.head.flags & 1u, 1u) << "the routed copy is the network one";
  EXPECT_EQ(r.animKey, 0xccd2d71fu) << "walking, not in a posture, not the side";
  EXPECT_EQ(r.animSetKey, 0x9e788b94u);
  EXPECT_FLOAT_EQ(r.direction.y, 0.0f) << "the direction is made horizontal";
  EXPECT_FLOAT_EQ(r.position.z, 1.0f);
  ExpectSettled();
  // The message still carries z 1.0 while the state's position is zeroed, so the request must be
  // filled before the state is cleared.
  EXPECT_EQ(state_->actionPosition.z, 0.0f);
}

TEST_F(ContextCommitTest, NothingOfferedOrRequestedCommitsNothing) {
  EXPECT_FALSE(ContextMove_Commit(state_, false));
  EXPECT_TRUE(router_.routed.empty());
  // With both codes 0 the commit flag stays unset, unlike a lone request, which is used up and
  // sets it.
  EXPECT_EQ(state_->stateFlags & kStateCommitted, 0u);
}

TEST_F(ContextCommitTest, PromoteFalseWithOnlyARequestClearsThePostureAndSendsNothing) {
  player_->posture = 4;
  state_->requestedAction = kContextVault;
  // The request isn't promoted, so activeAction 0 is what gets committed: posture 4 drops to 0 and
  // the result is true with nothing routed.
  EXPECT_TRUE(ContextMove_Commit(state_, false));
  EXPECT_TRUE(router_.routed.empty()) << "code 0 is no known action";
  EXPECT_EQ(player_->posture, 0u);
  ExpectSettled();
}

TEST_F(ContextCommitTest, ExitCoverWithoutATransitionAnimationLeavesThePostureAndSendsNothing) {
  player_->posture = 4;
  state_->requestedAction = kContextExitCover;
  // False here means no move started, yet the posture has still changed from 4 to 0.
  EXPECT_FALSE(ContextMove_Commit(state_, true));
  EXPECT_TRUE(router_.routed.empty());
  EXPECT_EQ(player_->posture, 0u);
}

TEST_F(ContextCommitTest, EmergeWhileFacingAlongTheBodyHoldsThePostureInstead) {
  state_->facing = state_->bodyDirection = Vec3{0, 0, 1};
  state_->requestedAction = kContextCoverEmerge;
  EXPECT_FALSE(ContextMove_Commit(state_, true));
  EXPECT_TRUE(router_.routed.empty());
  EXPECT_EQ(player_->posture, 4u);
  // Turned well away, the emerge starts.
  state_->facing = Vec3{1, 0, 0};
  // Set anew so that the second commit doesn't depend on what the refused one left behind.
  state_->requestedAction = kContextCoverEmerge;
  EXPECT_TRUE(ContextMove_Commit(state_, true));
  // The router isn't emptied between the two commits, so a count of 1 also shows the first sent no
  // move.
  EXPECT_EQ(Count(186), 1u);
}

TEST_F(ContextCommitTest, EnterCoverFacingTheWallAlreadyTakesPosture11) {
  player_->posture = 4;
  // Equal directions mean no turn is needed, so posture 4 becomes 11 directly, without a move
  // message.
  state_->bodyDirection = state_->requestedDirection = Vec3{0, 0, 1};
  state_->requestedAction = kContextEnterCoverFromPosture;
  EXPECT_FALSE(ContextMove_Commit(state_, true));
  EXPECT_TRUE(router_.routed.empty());
  EXPECT_EQ(player_->posture, 11u);
}

TEST_F(ContextCommitTest, ATakedownTravelsOnlyAsTheReliableCopyWhichOwnsItsPayload) {
  player_->takedownVictimId = 9470;
  state_->activeAction = kContextTakedown;
  state_->actionKey = 0xABCD;
  EXPECT_TRUE(ContextMove_Commit(state_, false));
  // A size of 1 rules out an unreliable type 186 message beside the reliable copy.
  ASSERT_EQ(router_.routed.size(), 1u);
  const RoutedMessage& m = router_.routed[0];
  EXPECT_EQ(m.type, kGameMsgTakedownCopy);
  EXPECT_NE(m.flags & kNetMessageReliable, 0u);
  const GameMoveRequest r = m.Request();
  EXPECT_EQ(r.head.moveId, NameHash_Compute("Corvane_GrabBody"));
  EXPECT_EQ(r.animSetKey, 0xABCDu);
  EXPECT_EQ(r.partnerId, 9470u);
}

TEST_F(ContextCommitTest, KillsAndDropsTravelReliablyWithTheirVictims) {
  // Two different ids show where the kill's partner comes from: 9471 is pairIds[0], not
  // takedownVictimId.
  player_->pairIds[0] = 9471;
  player_->takedownVictimId = 9472;
  state_->activeAction = kContextStealthKill;
  state_->stateFlags |= kStateSide;
  ASSERT_TRUE(ContextMove_Commit(state_, false));
  state_->activeAction = kContextDropBody;
  ASSERT_TRUE(ContextMove_Commit(state_, false));
  ASSERT_EQ(router_.routed.size(), 2u);
  EXPECT_EQ(router_.routed[0].Request().animKey, 0x81ca4c69u);
  EXPECT_EQ(router_.routed[0].Request().partnerId, 9471u);
  EXPECT_EQ(router_.routed[1].Request().animKey, 0x38e5ba12u) << "the side of the last test still holds";
  for (const RoutedMessage& m : router_.routed) EXPECT_NE(m.flags & kNetMessageReliable, 0u);
}

TEST_F(ContextCommitTest, CodeAsksOnlyAIBodiesForMoves) {
  Actor* soldier = Keep(new Actor(9480));
  soldier->flags = kActorFlagAIBody;
  EXPECT_FALSE(Actor_PostActionMessage(kContextDropBody, player_, 9481, nullptr, true)) << "a player's body";
  // The same call succeeds below once carrying is 1, so carrying alone decides it.
  EXPECT_FALSE(Actor_PostActionMessage(kContextDropBody, soldier, 9481, nullptr, true)) << "carries nothing";
  EXPECT_FALSE(Actor_PostActionMessage(kContextToProne, soldier, 0, nullptr, true)) << "no transition animation";
  EXPECT_FALSE(Actor_PostActionMessage(kContextTakedown, soldier, 9999, nullptr, true)) << "no such victim";
  EXPECT_FALSE(Actor_PostActionMessage(kContextVault, soldier, 0, nullptr, true)) << "not a code request";
  soldier->carrying = 1;
  EXPECT_FALSE(Actor_PostActionMessage(kContextRevive, soldier, 0, nullptr, true)) << "revive while carrying";
  // One check covers all six refusals above: none may leave a message behind.
  EXPECT_TRUE(router_.routed.empty());
  EXPECT_TRUE(Actor_PostActionMessage(kContextDropBody, soldier, 9481, nullptr, true));
  soldier->carrying = 0;
  EXPECT_TRUE(Actor_PostActionMessage(kContextTakedown, soldier, kPlayerGuid, nullptr, false));
  ASSERT_EQ(router_.routed.size(), 2u);
  EXPECT_EQ(router_.routed[0].Request().head.moveId, NameHash_Compute("Corvane_Move_DropBody"));
  EXPECT_EQ(router_.routed[0].Request().partnerId, 9481u);
  EXPECT_EQ(router_.routed[1].Request().head.moveId, NameHash_Compute("Corvane_GrabBody"));
  // An accepted takedown request also records the victim on the soldier.
  EXPECT_EQ(soldier->takedownVictimId, kPlayerGuid);
}

}  // namespace
