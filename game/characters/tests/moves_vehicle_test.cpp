// The vehicle moves on writer-made Actors: the seat hands over along the
// stand, walk, jump and land chain the vehicle chose, the walk to an exit
// bone 3.32 m away takes 2 s and one without its bone ends at once, the
// speed overlay drifts with the vehicle and leaves with an interrupted
// seat; the commander's hatch cycle tells the tank, and a vehicle death
// without a request hands its pose on empty; the seat keeps the animation
// controller's own layer off until the body is out, and with the
// controller its loop plays under the move-state node from a random point.
#include <cmath>

#include "animation/character/char_anim_ctrl.h"
#include "animation/moves/root_blends.h"
#include "animation/playback/anim_node.h"
#include "animation/services/vehicle_service.h"
#include "game/characters/moves/vehicle_moves.h"
#include "game/characters/tests/moves_pair_test_support.h"
#include "tools/model_chunk_writer.h"

namespace {

constexpr EntityGuid kTruck = 800, kTank = 900;

class MovesTestVehicles : public VehicleService {
 public:
  bool Tank_SetCommanderUp(uint32_t id, bool up) override {
    if (id != kTank) return false;
    commanderUp = up ? 1 : 0;
    return true;
  }
  float Vehicle_Speed(uint32_t) override { return speed; }
  ModelInstance* Vehicle_Model(uint32_t id) override { return id == kTruck ? model : nullptr; }
  bool Vehicle_Exists(uint32_t id) override { return id == kTruck; }
  ModelInstance* model = nullptr;
  float speed = 0.0f;
  int commanderUp = -1;
};

class MovesVehicleTest : public MovesPairTest {
 protected:
  void SetUp() override {
    MovesPairTest::SetUp();
    for (const char* clip : {"seat", "stand", "walk_out", "jump", "land", "hatch_idle", "emerge", "up_idle", "down",
                             "death", "dead_pose"})
      AddClip(clip, 1.0f);
    AddSkeleton("truck", 1);
    ChunkBuilder b;
    LocatorDesc exit;
    exit.name = "walk_exit";
    exit.position[0] = 3.32f;
    LocatorDesc jump;
    jump.name = "jump_exit";
    jump.position[0] = 4.0f;
    ModelWriter_Hmpt(b, "truck", {exit, jump});
    ASSERT_TRUE(LoadBuilt(b, &LocatorChunk_Load));
    vehicles_.model = ModelInstance_Construct(Hash("truck"));
    VehicleService_Install(&vehicles_);
  }
  void TearDown() override {
    MovesPairTest::TearDown();
    VehicleService_Install(nullptr);
    delete vehicles_.model;
  }
  Actor* Passenger(uint32_t walkBone) {
    Actor* a = MakeActor(kCarrier);
    a->spawnVehicleId = kTruck;
    a->netValues[kSeatStandAnim] = Hash("stand");
    a->netValues[kSeatWalkAnim] = Hash("walk_out");
    a->netValues[kSeatJumpAnim] = Hash("jump");
    a->netValues[kSeatLandAnim] = Hash("land");
    a->netValues[kSeatWalkBone] = walkBone;
    a->netValues[kSeatJumpBone] = Hash("jump_exit");
    PassengerIdleRequest r{};
    r.head.moveId = Hash("Corvane_Move_VehiclePassengerIdle");
    r.idleAnim = Hash("seat");
    r.vehicleId = kTruck;  // the body takes its vehicle from the start
    EXPECT_TRUE(a->HandleMessage(Message(kMoveMsgStart, a->guid, &r, sizeof r)));
    EXPECT_STREQ(Current(a), "Corvane_Move_VehiclePassengerIdle");
    a->moveController->Update();
    return a;
  }
  static void Finish(Actor* a) {
    GameMove* m = Now(a);
    if (m->anim) m->anim->SetState(kPartFinished);
    if (m->positionBlend) m->positionBlend->SetState(kPartFinished);
    if (m->rotationBlend) m->rotationBlend->SetState(kPartFinished);
    a->moveController->Update();
  }
  MovesTestVehicles vehicles_;
};

}  // namespace

TEST_F(MovesVehicleTest, TheStandChainRunsToTheLandingAndTheWalkTakesTwoSeconds) {
  Actor* a = Passenger(Hash("walk_exit"));
  EXPECT_NE(Now(a)->flags & kMovePersistent, 0u);
  a->netReceived[1] = 1;  // the vehicle chose the stand chain
  a->moveController->Update();
  ASSERT_STREQ(Current(a), "Corvane_Move_VehiclePassengerDismountStand");
  Finish(a);
  ASSERT_STREQ(Current(a), "Corvane_Move_VehiclePassengerDismountWalk");
  ASSERT_NE(Now(a)->positionBlender, nullptr);
  EXPECT_NEAR(Now(a)->positionBlender->duration, 2.0f, 1e-4f);
  EXPECT_NEAR(static_cast<PassengerDismountMove*>(Now(a))->walkTarget.x, 3.32f, 1e-5f);
  Finish(a);
  ASSERT_STREQ(Current(a), "Corvane_Move_VehiclePassengerDismountJump");
  Finish(a);
  ASSERT_STREQ(Current(a), "Corvane_Move_VehiclePassengerDismountLand");
  EXPECT_EQ(a->netReceived[1], 1);  // never cleared by the moves
}

TEST_F(MovesVehicleTest, AWalkWithoutItsBoneEndsAtOnce) {
  Actor* a = Passenger(Hash("no_such_bone"));
  a->netReceived[1] = 1;
  a->moveController->Update();
  auto* walk = static_cast<GameMove*>(
      MoveManager_FindMove(a->moveController, Hash("Corvane_Move_VehiclePassengerDismountWalk")));
  Finish(a);
  // The walk had nothing to reach: it ended in the same frame and the jump runs.
  EXPECT_EQ(walk->positionBlender, nullptr);
  EXPECT_STREQ(Current(a), "Corvane_Move_VehiclePassengerDismountJump");
}

TEST_F(MovesVehicleTest, TheOverlayDriftsWithTheVehiclesSpeed) {
  struct Case {
    float phase, speed, after;
  };
  for (const Case& c : {Case{0.5f, 5.0f, 0.49f}, Case{0.5f, -5.0f, 0.51f}, Case{0.3f, 0.05f, 0.31f},
                        Case{0.495f, 0.0f, 0.5f}, Case{0.7f, -0.1f, 0.69f}, Case{0.0f, 5.0f, 0.0f}})
    EXPECT_NEAR(PassengerIdle_OverlayPhase(c.phase, c.speed, 0.01f), c.after, 1e-6f) << c.phase << " " << c.speed;
}

TEST_F(MovesVehicleTest, AnInterruptedSeatRemovesItsOverlay) {
  Actor* a = Passenger(Hash("walk_exit"));
  auto* seat = static_cast<PassengerIdleMove*>(Now(a));
  ModelInstance* model = a->moveController->model;
  ASSERT_NE(AnimSet_PlayAnim(&model->animSet, Hash("up_idle"), 0x90005, 1, Hash("up_idle"), new BlendLink(), nullptr,
                             model),
            nullptr);
  seat->overlayId = Hash("up_idle");
  MoveManager_StopCurrent(a->moveController);
  EXPECT_EQ(AnimSet_FindInstance(&model->animSet, Hash("up_idle")), nullptr);
  EXPECT_EQ(seat->overlayId, 0u);
  EXPECT_EQ(a->facing[0].state, 0u);
}

TEST_F(MovesVehicleTest, TheHatchCycleTellsTheTank) {
  Actor* a = MakeActor(kCarrier);
  a->parentGuid = kTank;
  a->netValuesB[kCommanderIdleAnim] = Hash("hatch_idle");
  a->netValuesB[kCommanderEmergeAnim] = Hash("emerge");
  a->netValuesB[kCommanderEmergedAnim] = Hash("up_idle");
  a->netValuesB[kCommanderUnemergeAnim] = Hash("down");
  ASSERT_TRUE(a->HandleMessage(Start(a->guid, Hash("Corvane_Move_TankCommanderIdle"))));
  a->moveController->Update();
  EXPECT_STREQ(Current(a), "Corvane_Move_TankCommanderIdle");
  a->reqFlagA = 1;  // message 32801
  a->moveController->Update();
  ASSERT_STREQ(Current(a), "Corvane_Move_TankCommanderEmerge");
  EXPECT_EQ(a->reqFlagA, 0);
  Finish(a);
  EXPECT_EQ(vehicles_.commanderUp, 1);
  ASSERT_STREQ(Current(a), "Corvane_Move_TankCommanderEmergedIdle");
  a->moveController->Update();
  a->reqFlagB = 1;  // message 32802
  a->moveController->Update();
  ASSERT_STREQ(Current(a), "Corvane_Move_TankCommanderUnemerge");
  Finish(a);
  EXPECT_EQ(vehicles_.commanderUp, 0);
  EXPECT_STREQ(Current(a), "Corvane_Move_TankCommanderIdle");
}

TEST_F(MovesVehicleTest, AVehicleDeathHandsItsPoseOn) {
  Actor* a = MakeActor(kCarrier);
  MoveController* c = a->moveController;
  auto* pose = static_cast<VehicleDeathIdleMove*>(MoveManager_FindMove(c, Hash("Corvane_Move_VehicleDeathIdle")));
  // Without a request: no clip, nothing handed on.
  ASSERT_TRUE(MoveManager_StartMove(c, MoveManager_FindMove(c, Hash("Corvane_Move_VehicleDeath")), nullptr));
  EXPECT_FALSE(Now(a)->moveAnim && Now(a)->moveAnim->animId);
  EXPECT_EQ(pose->idleAnim, 0u);
  EXPECT_TRUE(Actor_IsAnimLocked(a));
  MoveManager_StopCurrent(c);
  // With one: the death clip, then its pose.
  VehicleDeathRequest r{};
  GameMoveRequest_Init(&r.base);
  r.base.head.moveId = Hash("Corvane_Move_VehicleDeath");
  r.anim = Hash("death");
  r.idleAnim = Hash("dead_pose");
  ASSERT_TRUE(a->HandleMessage(Message(kMoveMsgStart, a->guid, &r, sizeof r)));
  EXPECT_EQ(Now(a)->moveAnim->animId, Hash("death"));
  EXPECT_EQ(pose->idleAnim, Hash("dead_pose"));
  a->moveController->Update();
  Finish(a);
  ASSERT_STREQ(Current(a), "Corvane_Move_VehicleDeathIdle");
  EXPECT_EQ(Now(a)->moveAnim->animId, Hash("dead_pose"));
  EXPECT_TRUE(Actor_IsAnimLocked(a));
}

TEST_F(MovesVehicleTest, TheSeatSwitchesTheControllersLayerOffUntilTheLandingEnds) {
  Actor* a = Passenger(Hash("walk_exit"));
  a->animController = new CharAnimCtrl(a);
  a->netReceived[1] = 1;
  a->moveController->Update();
  ASSERT_STREQ(Current(a), "Corvane_Move_VehiclePassengerDismountStand");
  EXPECT_EQ(a->animController->upperBodyWeight, 0.0f);
  for (const char* next : {"Corvane_Move_VehiclePassengerDismountWalk", "Corvane_Move_VehiclePassengerDismountJump",
                           "Corvane_Move_VehiclePassengerDismountLand"}) {
    a->animController->upperBodyWeight = 1.0f;
    Finish(a);
    ASSERT_STREQ(Current(a), next);
    a->moveController->Update();
    EXPECT_EQ(a->animController->upperBodyWeight, 0.0f) << next;
  }
  MoveController_EndCurrentFromOutside(a->moveController);
  EXPECT_EQ(a->animController->upperBodyWeight, 1.0f);
}

// With the body's animation controller the seat's loop plays under the
// controller's move-state node, from a random point of it, and loops (it
// is in at once: nothing holds it still); the stand-up comes over it under
// a node of its own, and the seat's node leaves with its loop.
TEST_F(MovesVehicleTest, TheSeatLoopsUnderTheMoveStateNodeAndLeavesForTheWayOut) {
  Actor* a = MakeActor(kCarrier);
  ModelInstance* model = a->moveController->model;
  a->animController = new CharAnimCtrl(a);
  a->animController->model = model;
  // The controller's locomotion beneath the moves' layers.
  AnimSet_PlayAnim(&model->animSet, Hash("walk_out"), kNodeFirstFreeId, 0x30000, Hash("walk_out"), new BlendLink(),
                   nullptr, model);
  a->spawnVehicleId = kTruck;
  a->netValues[kSeatStandAnim] = Hash("stand");
  PassengerIdleRequest r{};
  r.head.moveId = Hash("Corvane_Move_VehiclePassengerIdle");
  r.idleAnim = Hash("seat");
  r.vehicleId = kTruck;
  ASSERT_TRUE(a->HandleMessage(Message(kMoveMsgStart, a->guid, &r, sizeof r)));
  a->moveController->Update();
  const AnimInstance* seat = GameMoveAnim_GetInstance(Now(a)->moveAnim);
  ASSERT_NE(seat, nullptr);
  const uint32_t seatNode = a->animController->stateNodeId;
  ASSERT_NE(seatNode, 0u);
  EXPECT_EQ(seat->parentId, seatNode);
  const uint32_t seatClip = seat->id;
  const float start = seat->time;
  EXPECT_GT(start, 0.0f);  // a random point of the loop, not its start
  ModelInstance_Update(model, 0.25f);
  EXPECT_NEAR(std::fmod(seat->time - start + 1.0f, 1.0f), 0.25f, 1e-3f);
  a->netReceived[1] = 1;  // the vehicle chose the stand chain
  a->moveController->Update();
  ASSERT_STREQ(Current(a), "Corvane_Move_VehiclePassengerDismountStand");
  const uint32_t standNode = a->animController->stateNodeId;
  EXPECT_NE(standNode, seatNode);
  for (int i = 0; i < 4; ++i) ModelInstance_Update(model, 0.05f);
  EXPECT_EQ(AnimSet_FindBlendNode(&model->animSet, seatNode), nullptr);
  EXPECT_EQ(AnimSet_FindInstance(&model->animSet, seatClip), nullptr);
  ASSERT_NE(AnimSet_FindBlendNode(&model->animSet, standNode), nullptr);
  MoveManager_StopCurrent(a->moveController);
  a->animController->model = nullptr;  // the fixture's model
  delete a->animController;
  a->animController = nullptr;
}
