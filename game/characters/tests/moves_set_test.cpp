// The body's move set: all 65 moves under their ids (three under their
// own), the settings and links the builder applies, the authority bit, a
// second build, a build that cannot be made whole, and the questions on
// the current move.
#include <cstring>
#include <vector>

#include "foundation/text/name_hash.h"
#include "animation/character/char_anim_ctrl.h"
#include "resources/blueprint.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_update.h"
#include "game/characters/moves/actor_move_set.h"
#include "game/characters/moves/actor_moves.h"
#include "game/characters/tests/moves_test_support.h"
#include "network/base/net_game.h"

namespace {

// Checks what the move set builder leaves on an Actor by looking moves up by hashed id and reading
// their settings, links and flags. MakeActor gives a bare body without building its moves, so each
// test chooses when to build and under which network role. Failed builds are provoked with altered
// copies of the row table, so the shared table stays as it is. The later tests start moves
// directly on the controller and follow the set through its release and through the creation of
// the animation controller. Bodies live until TearDown, including those whose build failed.
class MovesSetTest : public MovesModelTestBase {
 protected:
  void SetUp() override {
    MovesModelTestBase::SetUp();
    ActorSets_Init();
    NetGame* game = NetGame_Get();
    // One test below changes both flags, so they are set again for each test. Offline and host is
    // the role the other tests build under.
    game->networked = false;
    game->host = true;
  }
  void TearDown() override {
    for (Actor* a : actors_) delete a;
    MovesModelTestBase::TearDown();
  }
  Actor* MakeActor() {
    // Counting up from 400 keeps two bodies of one test from sharing a guid.
    actors_.push_back(new Actor(guid_++));
    return actors_.back();
  }
  static GameMove* Find(const Actor* a, const char* idName) {
    // The text is hashed as an id and is not compared with GetName. The body needs a built set,
    // since its controller is used unchecked; an unknown id gives null.
    return static_cast<GameMove*>(MoveManager_FindMove(a->moveController, NameHash_Compute(idName)));
  }
  std::vector<Actor*> actors_;
  uint32_t guid_ = 400;
};

// A row that cannot be made.
GameMove* CreateNothing(MoveController*, const ActorMoveEntry&) { return nullptr; }

}  // namespace

TEST_F(MovesSetTest, EveryMoveIsFoundByItsIdAndAnswersItsName) {
  Actor* a = MakeActor();
  ASSERT_TRUE(Actor_BuildMoveSet(a));
  MoveController* c = a->moveController;
  ASSERT_NE(c, nullptr);
  // Both fields name the same object, so building and releasing have to change them together.
  EXPECT_EQ(a->moveManager, c);
  EXPECT_EQ(c->actor, a);
  // The literal pins the size of the set. The loop below runs to kActorMoveCount and would follow
  // a changed table without complaint.
  EXPECT_EQ(c->moves.count, 65);
  const ActorMoveEntry* table = ActorMoveSet_Table();
  for (uint32_t i = 0; i < kActorMoveCount; ++i) {
    EngineMove* m = MoveManager_FindMove(c, ActorMoveEntry_Id(table[i]));
    ASSERT_NE(m, nullptr) << table[i].name;
    EXPECT_STREQ(m->GetName(), table[i].name);
    EXPECT_TRUE(m->IsA(kGameMoveTypeId)) << table[i].name;
  }
  // The three moves under ids of their own.
  EXPECT_STREQ(MoveManager_FindMove(c, kAnimTemplateMoveId)->GetName(), "Corvane_Move_AnimTemplateAnim");
  EXPECT_STREQ(Find(a, "Corvane_GrabBody")->GetName(), "Corvane_Move_GrabBody");
  EXPECT_STREQ(Find(a, "Corvane_Pickedup")->GetName(), "Corvane_Move_Pickedup");
  // These are the names the moves answer, not the ids they are filed under, so looking them up as
  // ids finds nothing.
  for (const char* full : {"Corvane_Move_AnimTemplateAnim", "Corvane_Move_GrabBody", "Corvane_Move_Pickedup"})
    EXPECT_EQ(Find(a, full), nullptr) << full;
  // A second build changes nothing.
  EXPECT_FALSE(Actor_BuildMoveSet(a));
  // The false answer above means that nothing was built, not that the set was lost: the first
  // controller is still in place.
  EXPECT_EQ(a->moveController, c);
  EXPECT_EQ(c->moves.count, 65);
}

TEST_F(MovesSetTest, RowsSetCodesOptionsSlotsAndEngineModes) {
  Actor* a = MakeActor();
  ASSERT_TRUE(Actor_BuildMoveSet(a));
  struct Row {
    const char* id;
    int32_t code;
    uint32_t options;
    int32_t slot;
    // Only the bits in flagMask are compared, so a mask of 0 leaves a row's flags unchecked. For
    // Corvane_Pickedup, mask 0x1FE40 with bits 0x4240 wants 0x4000, 0x200 and 0x40 on and the rest
    // of the mask off; Corvane_Move_Dropped, with 0x4200, wants 0x40 off.
    uint32_t flagMask, flagBits;
  };
  const Row rows[] = {
      {"Corvane_Move_VehiclePassengerIdle", 0, 0x1000, 1, 0, 0},
      {"Corvane_Move_VehiclePassengerDismountLand", 0, 0x1A00, 1, 0, 0},
      {"Corvane_Move_AITurn", 0, 0x1400, 1, 0, 0},
      {"Corvane_Move_TankCommanderEmergedIdle", 0, 0x1100, 1, 0, 0},
      {"Corvane_Move_Vault", 1, 0x1401, 1, 0x2, 0x2},
      {"Corvane_Move_AICover_In", 0, 0x1400, 1, 0x40, 0x40},
      {"Corvane_Move_Turret_Turn", 31, 0x1E10, 0, 0, 0},
      {"Corvane_Move_Mount", 20, 0x1401, 1, 0, 0},
      {"Corvane_Move_Fall", 17, 0x1401, 4, 0, 0},
      {"Corvane_GrabBody", 22, 0x1400, 1, 0, 0},
      {"Corvane_Pickedup", 25, 0x1401, 1, 0x1FE40, 0x4240},
      {"Corvane_Move_Dropped", 27, 0x1400, 1, 0x1FE40, 0x4200},
      {"Corvane_Move_StealthKilled", 28, 0x1400, 1, 0x1FE40, 0x4200},
      {"Corvane_Move_SearchCorpse", 32, 0x1401, 1, 0, 0},
  };
  for (const Row& r : rows) {
    GameMove* m = Find(a, r.id);
    ASSERT_NE(m, nullptr) << r.id;
    EXPECT_EQ(m->stateCode, r.code) << r.id;
    // The option word is compared in two parts that together cover it, so a failure shows whether
    // bit 0x1 or another bit is wrong. For 0x1401 the parts are 0x1400 and 0x1.
    EXPECT_EQ(m->options & ~0x1u, r.options & ~0x1u) << r.id;
    EXPECT_EQ(m->options & 0x1u, r.options & 0x1u) << r.id;
    EXPECT_EQ(m->attachState, r.slot) << r.id;
    EXPECT_EQ(m->flags & r.flagMask, r.flagBits) << r.id;
  }
  // The animation settings of single moves.
  GameMoveAnim* prone = Find(a, "Corvane_Move_ToProne")->moveAnim;
  ASSERT_NE(prone, nullptr);
  EXPECT_EQ(prone->controllerHandover, 1);
  EXPECT_EQ(prone->usePose, 1);
  EXPECT_EQ(prone->poseKeys[1], 2u);
  // The counterpart to ToProne above: the handover is set for single moves, not for the whole set.
  EXPECT_EQ(Find(a, "Corvane_Move_ToIncapacitated")->moveAnim->controllerHandover, 0);
  GameMoveAnim* emerge = Find(a, "Corvane_Move_CoverEmerge")->moveAnim;
  ASSERT_NE(emerge, nullptr);
  EXPECT_FLOAT_EQ(emerge->blendIn, 0.15f);
  EXPECT_FLOAT_EQ(emerge->blendOut, 0.1f);
}

TEST_F(MovesSetTest, LinksHandOnAlongTheChainsAndTheTankCycle) {
  Actor* a = MakeActor();
  ASSERT_TRUE(Actor_BuildMoveSet(a));
  auto linked = [&](const char* from, const char* to) {
    // This sees direct links in one direction only: the follow-ups of the first move are searched
    // for the id of the second.
    return MoveTree_Contains(&Find(a, from)->followUps, NameHash_Compute(to)) != nullptr;
  };
  const char* cycle[] = {"Corvane_Move_TankCommanderIdle", "Corvane_Move_TankCommanderEmerge",
                         "Corvane_Move_TankCommanderEmergedIdle", "Corvane_Move_TankCommanderUnemerge"};
  // The remainder closes the ring: for i = 3, (3 + 1) % 4 is 0, so Unemerge has to lead back to
  // Idle.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(linked(cycle[i], cycle[(i + 1) % 4])) << cycle[i];
  EXPECT_TRUE(linked("Corvane_Move_ResuscitationStart", "Corvane_Move_ResuscitationLoop"));
  EXPECT_TRUE(linked("Corvane_Move_ResuscitationStart", "Corvane_Move_ResuscitationEnd"));
  EXPECT_TRUE(linked("Corvane_Move_ResuscitationLoop", "Corvane_Move_ResuscitationEnd"));
  EXPECT_TRUE(linked("Corvane_GrabBody", "Corvane_Move_PickupBody"));
  EXPECT_TRUE(linked("Corvane_Move_Grabbed", "Corvane_Pickedup"));
  EXPECT_TRUE(linked("Corvane_Pickedup", "Corvane_Move_Carried"));
  EXPECT_TRUE(linked("Corvane_Move_VehiclePassengerIdle", "Corvane_Move_VehiclePassengerDismountJumpSide"));
  // Unemerge leads to Idle, but not the other way round, so the cycle runs in one direction.
  EXPECT_FALSE(linked("Corvane_Move_TankCommanderIdle", "Corvane_Move_TankCommanderUnemerge"));
  EXPECT_EQ(Find(a, "Corvane_Move_Vault")->followUps.count, 0);
}

TEST_F(MovesSetTest, OnlyTheAuthorityReportsSequenceEnds) {
  // The two cases are an offline host and a networked client. The role is set before the build,
  // because the builder decides the flag from it.
  for (const bool client : {false, true}) {
    NetGame* game = NetGame_Get();
    game->networked = client;
    game->host = !client;
    Actor* a = MakeActor();
    ASSERT_TRUE(Actor_BuildMoveSet(a));
    EXPECT_EQ((a->moveController->updateFlags & kMoveMgrPostSequence) != 0, !client) << client;
  }
}

TEST_F(MovesSetTest, AMoveThatCannotBeMadeLeavesTheBodyWithoutMoves) {
  std::vector<ActorMoveEntry> rows(ActorMoveSet_Table(), ActorMoveSet_Table() + kActorMoveCount);
  uint32_t linkCount = 0;
  const ActorMoveLink* links = ActorMoveSet_Links(&linkCount);
  // The first, a middle and the last of the 65 rows, so the build fails with no move made, with
  // some made, and with all but one made.
  for (const uint32_t broken : {0u, 30u, 64u}) {
    std::vector<ActorMoveEntry> table = rows;
    table[broken].create = CreateNothing;
    Actor* a = MakeActor();
    EXPECT_FALSE(ActorMoveSet_Build(a, table.data(), kActorMoveCount, links, linkCount)) << broken;
    // A failed build leaves neither pointer set, so no half-filled controller can be reached
    // through the body.
    EXPECT_EQ(a->moveController, nullptr);
    EXPECT_EQ(a->moveManager, nullptr);
  }
  // Two rows under one id: the second is not in the controller's tree.
  std::vector<ActorMoveEntry> twice = rows;
  // The count stays at 65, but rows 4 and 5 now share an id, which leaves 64 different ones.
  twice[5] = twice[4];
  Actor* a = MakeActor();
  EXPECT_FALSE(ActorMoveSet_Build(a, twice.data(), kActorMoveCount, links, linkCount));
  // The null controller also matters for the next build, since a body that already has one is
  // answered with false.
  EXPECT_EQ(a->moveController, nullptr);
  // The same body builds the whole set afterwards.
  EXPECT_TRUE(Actor_BuildMoveSet(a));
}

TEST_F(MovesSetTest, CurrentMoveQuestions) {
  Actor* a = MakeActor();
  // Without a controller the option answers are true, the others false.
  EXPECT_TRUE(Actor_CurrentMoveOption10(a));
  EXPECT_TRUE(Actor_CurrentMoveOption20(a));
  EXPECT_TRUE(Actor_CurrentMoveOption40(a));
  EXPECT_FALSE(Actor_IsAnimLocked(a));
  EXPECT_FALSE(Actor_IsCurrentMoveStealthKilled(a));
  ASSERT_TRUE(Actor_BuildMoveSet(a));
  EXPECT_TRUE(Actor_CurrentMoveOption20(a));  // no current move
  MoveController* c = a->moveController;
  // Option 0x10 on, 0x20 and 0x40 off.
  GameMove* generic = Find(a, "Corvane_GenericMove_With_Pos_And_Ori");
  // Overwrites what the builder set, so the answers below depend on this value alone: 0x1E10 is
  // 0x1000, 0x800, 0x400, 0x200 and 0x10.
  generic->options = 0x1E10;
  ASSERT_TRUE(MoveManager_StartMove(c, generic, nullptr));
  EXPECT_TRUE(Actor_CurrentMoveOption10(a));
  EXPECT_FALSE(Actor_CurrentMoveOption20(a));
  EXPECT_FALSE(Actor_CurrentMoveOption40(a));
  EXPECT_FALSE(Actor_IsAnimLocked(a));
  // Ended here so that the first death move below starts with no other move running.
  MoveController_EndCurrentFromOutside(c);
  for (const char* death : {"Corvane_Move_VehicleDeathIdleFromCheckPoint", "Corvane_Move_VehicleDeathIdle",
                            "Corvane_Move_VehicleDeathSpecial", "Corvane_Move_VehicleDeath"}) {
    ASSERT_TRUE(MoveManager_StartMove(c, Find(a, death), nullptr)) << death;
    // The lock is asked for while the death move is still the current one; the next line ends it
    // before the following move starts.
    EXPECT_TRUE(Actor_IsAnimLocked(a)) << death;
    MoveController_EndCurrentFromOutside(c);
  }
  // Releasing the set ends the running move with the manager's flag held
  // for its end only.
  ASSERT_TRUE(MoveManager_StartMove(c, Find(a, "Corvane_Move_VehicleDeath"), nullptr));
  // A vehicle death is running, so the stealth-kill question has to tell one kind of death from
  // another.
  EXPECT_FALSE(Actor_IsCurrentMoveStealthKilled(a));
  // Raised by hand beforehand, so the check after the release shows that the flag is cleared even
  // if it was already on.
  a->flags |= kActorFlagReleaseMoveSet;
  Actor_DestroyMoveSet(a);
  EXPECT_EQ(a->moveController, nullptr);
  EXPECT_EQ(a->flags & kActorFlagReleaseMoveSet, 0u);
  // A locking death was running just before, but without a controller the answer falls back to
  // false.
  EXPECT_FALSE(Actor_IsAnimLocked(a));
}

TEST_F(MovesSetTest, TheAnimationControllerComesWithItsBlueprintAndBringsTheMoves) {
  Actor* a = MakeActor();
  a->blueprintEntry = NameHash_Compute("Soldier");
  Actor_CreateAnimController(a);  // no such blueprint entry: nothing
  EXPECT_EQ(a->animController, nullptr);
  EXPECT_EQ(a->moveController, nullptr);
  BlueprintWriterBlueprint bp;
  // The lookup has two levels: the blueprint is found by the body's blueprintKey, and the property
  // within it by blueprintEntry.
  bp.key = a->blueprintKey;
  BlueprintWriterProperty& p = bp.properties.emplace_back();
  p.key = p.set.key = a->blueprintEntry;
  // One arbitrary value is enough: creation is shown to need the entry itself, not particular
  // contents.
  p.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute("Anything"), AttribWriterValue::Float(1.0f)));
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {bp});
  ASSERT_TRUE(LoadBuilt(b, &Blueprint_HandleChunk));
  Actor_CreateAnimController(a);
  EXPECT_NE(a->animController, nullptr);
  ASSERT_NE(a->moveController, nullptr);
  EXPECT_EQ(a->moveController->moves.count, 65);
  MoveController* c = a->moveController;
  Actor_CreateAnimController(a);  // a second controller keeps the moves
  EXPECT_EQ(a->moveController, c);
  // A body without a controller makes it when it starts, from its blueprint.
  Actor* started = MakeActor();
  // Only the entry is copied. The chunk was written under the first body's blueprintKey, so this
  // relies on both new Actors having the same one.
  started->blueprintEntry = a->blueprintEntry;
  Actor_Start(started);
  EXPECT_NE(started->animController, nullptr);
  ASSERT_NE(started->moveController, nullptr);
  EXPECT_EQ(started->moveController->moves.count, 65);
  // This fixture's own TearDown has no such call, so the test that loaded the blueprint releases
  // it.
  Blueprints_ReleaseAll();
}
