// The interaction moves on writer-made Actors: the corpse is searched at
// the search event, or at an end that was not cut short, never by an
// interrupted search; an AI gunner's facing slot 2 takes half the turret's
// ranges, other bodies keep theirs; a dismount without a turret plays the
// body's own animation and touches no turret.
#include "animation/playback/anim_node.h"
#include "animation/services/vehicle_service.h"
#include "game/characters/tests/moves_pair_test_support.h"

namespace {

constexpr EntityGuid kTurret = 700;

class MovesTestTurrets : public VehicleService {
 public:
  TurretBody* TurretBodyRegistry_Find(uint32_t id) override {
    return id == kTurret ? reinterpret_cast<TurretBody*>(&storage) : nullptr;
  }
  void TurretBody_SetOccupant(TurretBody*, uint32_t id) override { occupants.push_back(id); }
  float Turret_YawArc(TurretBody*) override { return 1.0471976f; }    // 60 degrees
  float Turret_PitchArc(TurretBody*) override { return 2.0943951f; }  // 120 degrees
  int storage = 0;
  std::vector<uint32_t> occupants;
};

class MovesInteractionTest : public MovesPairTest {
 protected:
  void SetUp() override {
    MovesPairTest::SetUp();
    VehicleService_Install(&turrets_);
  }
  void TearDown() override {
    MovesPairTest::TearDown();
    VehicleService_Install(nullptr);
  }
  // The searcher, with the corpse as its search target, in its search.
  Actor* StartSearch(Actor** corpse) {
    Actor* a = MakeActor(kCarrier);
    *corpse = MakeActor(kBody);
    a->searchTargetId = kBody;
    EXPECT_TRUE(a->HandleMessage(Request(kCarrier, "Corvane_Move_SearchCorpse", kBody)));
    EXPECT_STREQ(Current(a), "Corvane_Move_SearchCorpse");
    a->moveController->Update();  // the clip starts
    return a;
  }
  static void PlayTo(Actor* a, float from, float to) {
    AnimInstance* inst = GameMoveAnim_GetInstance(Now(a)->moveAnim);
    ASSERT_NE(inst, nullptr);
    inst->previousPhase = from;
    inst->phase = to;
  }
  static bool Searched(const Actor* corpse) { return (corpse->flags & kActorFlagSearched) != 0; }
  MovesTestTurrets turrets_;
};

}  // namespace

TEST_F(MovesInteractionTest, SearchAtTheEventOrAtAnEndNotCutShort) {
  Actor* corpse = nullptr;
  // Interrupted before the event: nothing.
  Actor* a = StartSearch(&corpse);
  PlayTo(a, 0.1f, 0.2f);
  a->moveController->Update();
  MoveManager_StopCurrent(a->moveController);
  EXPECT_FALSE(Searched(corpse));
  // The event searches; a cut after it keeps the result.
  ASSERT_TRUE(a->HandleMessage(Request(kCarrier, "Corvane_Move_SearchCorpse", kBody)));
  a->moveController->Update();
  PlayTo(a, 0.45f, 0.55f);
  a->moveController->Update();
  EXPECT_TRUE(Searched(corpse));
  EXPECT_EQ(static_cast<SearchCorpseMove*>(Now(a))->searched, 1);
  Now(a)->options |= kMoveOptCutShort;
  MoveController_EndCurrentFromOutside(a->moveController);
  EXPECT_TRUE(Searched(corpse));
  // Run to its end without the event: searched at the end; cut short: not.
  for (const bool cutShort : {false, true}) {
    corpse->flags &= ~kActorFlagSearched;
    ASSERT_TRUE(a->HandleMessage(Request(kCarrier, "Corvane_Move_SearchCorpse", kBody)));
    a->moveController->Update();
    PlayTo(a, 0.1f, 0.2f);
    a->moveController->Update();
    if (cutShort) Now(a)->options |= kMoveOptCutShort;
    MoveController_EndCurrentFromOutside(a->moveController);
    EXPECT_EQ(Searched(corpse), !cutShort) << cutShort;
  }
}

TEST_F(MovesInteractionTest, AnAIGunnerLooksWithinHalfTheTurretRanges) {
  for (const bool ai : {true, false}) {
    Actor* a = MakeActor(ai ? kCarrier : kBody);
    if (ai) a->flags |= kActorFlagAIBody;
    ASSERT_TRUE(a->HandleMessage(Request(a->guid, "Corvane_Move_Mount", kTurret)));
    ASSERT_STREQ(Current(a), "Corvane_Move_Mount");
    EXPECT_EQ(turrets_.occupants.back(), a->guid);
    a->moveController->Update();
    SetPhase(a, 0.6f);
    a->moveController->Update();
    EXPECT_EQ(a->turretId, kTurret);
    MoveController_EndCurrentFromOutside(a->moveController);
    const FacingSlot& slot = a->facing[2];
    if (ai) {
      EXPECT_EQ(slot.state, 4u);
      EXPECT_NEAR(slot.limits[0], 0.5235988f, 1e-6f);
      EXPECT_NEAR(slot.limits[1], 0.5235988f, 1e-6f);
      EXPECT_NEAR(slot.limits[2], 1.0471976f, 1e-6f);
      EXPECT_NEAR(slot.limits[3], 1.0471976f, 1e-6f);
      EXPECT_FLOAT_EQ(slot.direction[2], 1.0f);
    } else {
      EXPECT_EQ(slot.state, 0u);
      EXPECT_FLOAT_EQ(slot.limits[0], 3.14159265f);
    }
  }
}

TEST_F(MovesInteractionTest, DismountWithoutATurretPlaysTheBodysOwnAnimation) {
  Actor* a = MakeActor(kCarrier);
  ASSERT_TRUE(a->HandleMessage(Request(kCarrier, "Corvane_Move_Dismount", kEntityGuidNone)));
  ASSERT_STREQ(Current(a), "Corvane_Move_Dismount");
  EXPECT_EQ(Now(a)->moveAnim->animId, Hash("dismount"));
  a->moveController->Update();
  SetPhase(a, 0.6f);
  a->moveController->Update();
  MoveController_EndCurrentFromOutside(a->moveController);
  EXPECT_TRUE(turrets_.occupants.empty());
  EXPECT_EQ(a->mountId, kEntityGuidNone);
  EXPECT_EQ(a->turretId, kEntityGuidNone);
}

TEST_F(MovesInteractionTest, DismountFreesTheTurretFromHalfOn) {
  Actor* a = MakeActor(kCarrier);
  a->turretId = kTurret;
  ASSERT_TRUE(a->HandleMessage(Request(kCarrier, "Corvane_Move_Dismount", kEntityGuidNone)));
  a->moveController->Update();
  SetPhase(a, 0.6f);
  a->moveController->Update();
  EXPECT_EQ(a->turretId, kEntityGuidNone);
  EXPECT_EQ(a->mountId, kTurret);
  MoveController_EndCurrentFromOutside(a->moveController);
  ASSERT_EQ(turrets_.occupants.size(), 1u);
  EXPECT_EQ(turrets_.occupants[0], kEntityGuidNone);
  EXPECT_EQ(a->mountId, kEntityGuidNone);
}
