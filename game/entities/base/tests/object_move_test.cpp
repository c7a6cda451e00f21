// The plain bodies' template move: made once with the body's move manager,
// started by message 186 with a template request (placement by the
// request's flags, blends to its target), stopped by 187.
#include <cstring>

#include "animation/assets/object_anim_component.h"
#include "animation/moves/engine_move.h"
#include "animation/moves/move_anim_asset.h"
#include "animation/moves/move_manager.h"
#include "animation/moves/move_request.h"
#include "game/entities/base/object_move.h"
#include "game/entities/base/tests/game_entity_test_support.h"

namespace {

class ObjectMoveTest : public GameEntitiesTest {
 protected:
  AnimTemplateStartRequest Request(uint8_t useTarget, uint8_t externalTarget) {
    AnimTemplateStartRequest r{};
    r.moveId = kAnimTemplateMoveId;
    r.assetId = 0x0BADA55Eu;  // no such template: the player has no length
    r.clipStart = 0.25f;
    r.position[0] = 3.0f;
    r.position[1] = -1.0f;
    r.position[2] = 7.0f;
    r.rotation[3] = 1.0f;
    r.flagBit2 = useTarget;
    r.flagBit0 = externalTarget;
    return r;
  }
};

}  // namespace

TEST_F(ObjectMoveTest, MadeOnceWithTheBodysManagerAndNotOverAnotherOne) {
  GameEntityBody* body = Keep(new GameEntityBody(2, 8400));
  ASSERT_TRUE(body->CreateObjectMove());
  ASSERT_NE(body->objectMoveManager, nullptr);
  EXPECT_EQ(body->moveManager, body->objectMoveManager);
  EXPECT_NE(body->animComponent, nullptr);
  EngineMove* move = MoveManager_FindMove(body->moveManager, kAnimTemplateMoveId);
  ASSERT_NE(move, nullptr);
  EXPECT_STREQ(move->GetName(), "Orvex_Move_AnimTemplateAnim");
  MoveManager* first = body->objectMoveManager;
  EXPECT_TRUE(body->CreateObjectMove());
  EXPECT_EQ(body->objectMoveManager, first) << "a second call makes nothing new";

  // A body that runs moves of its own keeps its manager.
  GameEntityBody* other = Keep(new GameEntityBody(2, 8401));
  MoveManager own(other);
  other->moveManager = &own;
  EXPECT_TRUE(other->CreateObjectMove());
  EXPECT_EQ(other->objectMoveManager, nullptr);
  EXPECT_EQ(other->moveManager, &own);
  EXPECT_EQ(MoveManager_FindMove(&own, kAnimTemplateMoveId), nullptr);
  other->moveManager = nullptr;
}

// The body's frame runs its moves once: the object move manager's, or a
// manager of the body's own (a character's move controller), whose moves
// would otherwise enter and never go on.
TEST_F(ObjectMoveTest, TheBodysFrameRunsWhicheverManagerItHas) {
  struct CountingManager : MoveManager {
    using MoveManager::MoveManager;
    void Update() override { ++updates; }
    int updates = 0;
  };
  GameEntityBody* body = Keep(new GameEntityBody(2, 8402));
  CountingManager own(body);
  body->moveManager = &own;
  body->Update();
  body->Update();
  EXPECT_EQ(own.updates, 2);
  body->moveManager = nullptr;
  body->Update();
  EXPECT_EQ(own.updates, 2);
}

TEST_F(ObjectMoveTest, StartPlacesTheBodyByTheRequestsFlagsAndStopEndsIt) {
  struct Case {
    const char* what;
    uint8_t useTarget, externalTarget;
    uint32_t kinds;  // bits 9 to 16: the rotation and position kinds
    bool blends;
  };
  const Case cases[] = {
      {"the template's own root", 0, 0, 0x2000u, false},
      {"an external target", 1, 1, 0x4200u, false},
      {"blended to the request's target", 1, 0, 0x4200u, true},
  };
  EntityGuid guid = 8410;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameEntityBody* body = Keep(new GameEntityBody(2, guid));
    ASSERT_TRUE(body->CreateObjectMove());
    const AnimTemplateStartRequest r = Request(c.useTarget, c.externalTarget);
    ASSERT_TRUE(body->HandleMessage(Msg(kMoveMsgStart, guid, &r, sizeof r)));
    auto* move = static_cast<ObjectMove*>(MoveManager_FindMove(body->moveManager, kAnimTemplateMoveId));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(body->moveManager->current, move);
    EXPECT_EQ(move->flags & 0x1FE00u, c.kinds);
    ASSERT_NE(move->player, nullptr);
    EXPECT_EQ(move->anim, static_cast<MoveAnim*>(move->player));
    EXPECT_TRUE(move->player->flags & kMoveAnimKeepInstance);
    if (c.blends) {
      EXPECT_EQ(move->positionBlend, &move->targetPositionBlend);
      EXPECT_EQ(move->rotationBlend, &move->targetRotationBlend);
      // A template of no length blends over the least time.
      EXPECT_FLOAT_EQ(move->targetPositionBlend.duration, kObjectMoveMinBlend);
      EXPECT_FLOAT_EQ(move->targetPositionBlend.target.z, 7.0f);
    } else {
      EXPECT_EQ(move->positionBlend, nullptr);
      EXPECT_EQ(move->rotationBlend, nullptr);
    }
    ASSERT_TRUE(body->HandleMessage(Msg(kMoveMsgStop, guid, &r, 8)));
    EXPECT_EQ(body->moveManager->current, nullptr);
    ++guid;
  }
}

TEST_F(ObjectMoveTest, ShortStartIsDroppedAndABodyWithoutTheMoveLeavesItToTheObject) {
  GameEntityBody* body = Keep(new GameEntityBody(2, 8420));
  ASSERT_TRUE(body->CreateObjectMove());
  const AnimTemplateStartRequest r = Request(0, 0);
  body->HandleMessage(Msg(kMoveMsgStart, 8420, &r, 20));
  EXPECT_EQ(body->moveManager->current, nullptr) << "a template start needs its 56 bytes";

  GameEntityBody* plain = Keep(new GameEntityBody(2, 8421));
  plain->HandleMessage(Msg(kMoveMsgStart, 8421, &r, sizeof r));
  EXPECT_EQ(plain->moveManager, nullptr);
}

// The send-command node of a tree waits on these two: the body's move
// manager counts a start it has not applied and the move it runs.
TEST_F(ObjectMoveTest, TheMoveManagerIsTheBodysCommandComponent) {
  GameEntityBody* body = Keep(new GameEntityBody(2, 8402));
  EXPECT_EQ(body->PendingCommandCount(), 0u) << "no manager";
  EXPECT_EQ(body->RunningCommandType(), 0u);
  ASSERT_TRUE(body->CreateObjectMove());
  EXPECT_EQ(body->PendingCommandCount(), 0u) << "nothing runs";
  EngineMove* move = MoveManager_FindMove(body->moveManager, kAnimTemplateMoveId);
  ASSERT_NE(move, nullptr);
  body->moveManager->current = move;
  EXPECT_EQ(body->PendingCommandCount(), 1u);
  EXPECT_EQ(body->RunningCommandType(), kAnimTemplateMoveId);
  move->flags |= kMoveEnded;
  EXPECT_EQ(body->PendingCommandCount(), 0u) << "an ended move is worked off";
  EXPECT_EQ(body->RunningCommandType(), 0u);
  move->flags &= ~kMoveEnded;
  body->moveManager->current = nullptr;
}
