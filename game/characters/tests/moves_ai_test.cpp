/*
 * Sends start messages to Actors and reads back what the started move holds: its clip, pose keys,
 * flags, and the durations and targets of its blends. A test fills a request, delivers it through
 * the Actor's HandleMessage and looks at the current move through Now or Current. Variant pickers,
 * weapon services and pose grids are shared between tests, so a test that uses them releases or
 * uninstalls them at its end. Loops that reuse one guid stop the move, delete the Actor and clear
 * actors_ in each round, so the fixture does not delete it a second time.
 */
#include <cmath>
// The AI's positioned and cover moves on writer-made Actors: glide speeds
// of a player body without an animation, blends as long as the animation,
// blend modes kept to four bits, a short request read as zero beyond its
// bytes, and the cover idle leaving its spot; the turn's clip from the
// weapon's pose cell and its target.
#include <algorithm>
#include <cstring>

#include "animation/character/anim_set_grid.h"
#include "animation/character/char_anim_ctrl.h"
#include "animation/moves/root_blends.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/random.h"
#include "animation/services/game_weapons_hands.h"
#include "game/flow/services/game_weapons_module.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_pickups.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/characters/services/game_weapons_sights.h"
#include "game/characters/services/game_weapons_item_bodies.h"
#include "game/characters/services/game_weapons_projectiles.h"
#include "foundation/math/quat.h"
#include "game/characters/moves/game_move_anim.h"
#include "game/characters/tests/moves_pair_test_support.h"
#include "tools/anim_set_grid_writer.h"

namespace {

class MovesAITest : public MovesPairTest {
 protected:
  // Everything not set here is zero, so there is no animation and no loop. The rotation is the
  // identity because an all-zero matrix would be no orientation at all.
  static PositionedMoveRequest Positioned(const char* move, const Vec3& to) {
    PositionedMoveRequest r{};
    r.head.moveId = Hash(move);
    r.position = to;
    for (int i = 0; i < 3; ++i) r.rotation[i][i] = 1.0f;
    r.duration = 0.5f;
    return r;
  }
  // A shorter length delivers only the leading bytes of the request, as a truncated message would.
  bool Send(Actor* a, const PositionedMoveRequest& r, uint32_t length = sizeof(PositionedMoveRequest)) {
    return a->HandleMessage(Message(kMoveMsgStart, a->guid, &r, length));
  }
};

}  // namespace

TEST_F(MovesAITest, APlayerBodyWithoutAnimationGlidesAtItsStanceSpeed) {
  struct Case {
    bool player;
    uint32_t stance;
    float duration;
  };
  // 2.3 m: 1 s standing at 2.3 m/s, 2.3 / 1.5 s otherwise; others keep 0.5 s.
  for (const Case& c : {Case{true, 2, 1.0f}, Case{true, 0, 2.3f * 0.6666667f}, Case{false, 2, 0.5f}}) {
    Actor* a = MakeActor(kCarrier);
    if (c.player) a->flags |= kActorFlagPlayerBody;
    a->stance = c.stance;
    ASSERT_TRUE(Send(a, Positioned("Corvane_GenericMove_With_Pos_And_Ori", Vec3{2.3f, 0, 0})));
    GameMove* m = Now(a);
    ASSERT_NE(m, nullptr);
    // Only the position blend takes the duration worked out from distance and stance; the rotation
    // blend keeps the 0.5 s of the request in all three cases.
    EXPECT_NEAR(m->positionBlender->duration, c.duration, 1e-5f) << c.player << c.stance;
    EXPECT_FLOAT_EQ(m->rotationBlender->duration, 0.5f);
    EXPECT_EQ(a->facing[0].state, 1u);
    Vec3 d;
    int32_t distanceClass = 0;
    if (c.player) {
      ASSERT_TRUE(m->GetMoveRequest(&d, &distanceClass));
      // The answer is a direction and not the offset: 2.3 m along x comes back as 1.
      EXPECT_FLOAT_EQ(d.x, 1.0f);
      EXPECT_EQ(distanceClass, 1);
    }
    // Ending the move frees the facing slot it took at its start, which is checked before the
    // Actor is deleted.
    MoveController_EndCurrentFromOutside(a->moveController);
    EXPECT_EQ(a->facing[0].state, 0u);
    delete a;
    actors_.clear();
  }
}

TEST_F(MovesAITest, BlendsLastAsLongAsTheAnimationAndModesKeepFourBits) {
  Actor* a = MakeActor(kCarrier);
  a->flags |= kActorFlagPlayerBody;
  PositionedMoveRequest r = Positioned("Corvane_Move_AICover_Enter", Vec3{1, 0, 0});
  r.animId = Hash("grab");
  // The length of the "grab" clip, 1 s, replaces the request's 0.5 s in both blends.
  r.useAnimLength = 1;
  r.loop = 1;
  // Only the first pose key comes from the request; the 2 expected in the second one below is not
  // set here.
  r.poseKey0 = 7;
  r.positionMode = 17;  // kind 1
  r.rotationMode = 18;  // kind 2
  ASSERT_TRUE(Send(a, r));
  GameMove* m = Now(a);
  EXPECT_FLOAT_EQ(m->positionBlender->duration, 1.0f);
  EXPECT_FLOAT_EQ(m->rotationBlender->duration, 1.0f);
  // The position kind sits in bits 5 to 8: 17 keeps its low four bits, 1, and 1 shifted by 5 is
  // 0x20. The rotation kind sits in bits 7 to 10: 18 keeps 2, and 2 shifted by 7 is 0x100. The
  // masks overlap, but each applies to a different blender's flags.
  EXPECT_EQ(m->positionBlender->flags & 0x1E0u, 0x20u);
  EXPECT_EQ(m->rotationBlender->flags & 0x780u, 0x100u);
  // The loop field of the request is what makes the move persistent.
  EXPECT_NE(m->flags & kMovePersistent, 0u);
  EXPECT_EQ(m->moveAnim->poseKeys[0], 7u);
  EXPECT_EQ(m->moveAnim->poseKeys[1], 2u);
  EXPECT_NE(m->options & 0x10u, 0u);
  // The edges of the four bits: 16 has none of them set and gives 0, while 15 has all of them and
  // fills the whole rotation mask.
  EXPECT_EQ(PositionedMove_PositionKind(16), 0u);
  EXPECT_EQ(PositionedMove_RotationKind(15), 0x780u);
}

TEST_F(MovesAITest, ARequestWithANonFiniteValueStartsNothing) {
  Actor* a = MakeActor(kCarrier);
  PositionedMoveRequest r = Positioned("Corvane_GenericMove_With_Pos_And_Ori", Vec3{1, 0, 0});
  r.duration = std::nanf("");
  // The result of the send is not checked; what counts is that no move became current.
  Send(a, r);
  EXPECT_STREQ(Current(a), "none");
  // The duration is made finite again, so that the infinity in the last matrix element is the only
  // bad value left.
  r.duration = 1.0f;
  r.rotation[2][2] = INFINITY;
  Send(a, r);
  EXPECT_STREQ(Current(a), "none");
}

TEST_F(MovesAITest, AShortRequestReadsZeroBeyondItsBytes) {
  Actor* a = MakeActor(kCarrier);
  PositionedMoveRequest r = Positioned("Corvane_GenericMove_With_Pos_And_Ori", Vec3{1, 0, 0});
  r.animId = Hash("grab");
  r.duration = 3.0f;
  // A short request is still accepted and starts the move. The duration of 3 s also lies past the
  // cut, so the position blend below gets 0.
  ASSERT_TRUE(Send(a, r, 64));
  GameMove* m = Now(a);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->moveAnim && m->moveAnim->animId);  // animId lies beyond the 64 bytes
  EXPECT_FLOAT_EQ(m->positionBlender->duration, 0.0f);
}

TEST_F(MovesAITest, TheCoverIdleEndsOncePushedMoreThanAMetre) {
  for (const float push : {1.0f, 1.01f}) {
    Actor* a = MakeActor(kCarrier);
    a->SetTransform(Vec3{0, 0, 0}, Matrix3_Identity());
    ASSERT_TRUE(a->HandleMessage(Start(a->guid, Hash("Corvane_Move_AICover_In"))));
    ASSERT_STREQ(Current(a), "Corvane_Move_AICover_In");
    // The start carries no clip or pose, so the move itself supplies both.
    EXPECT_EQ(Now(a)->moveAnim->animId, Hash("cover_low"));
    EXPECT_EQ(Now(a)->moveAnim->poseKeys[2], 3u);
    // One update runs with the body still on its spot, before it is pushed away.
    a->moveController->Update();
    a->SetTransform(Vec3{push, 0, 0}, Matrix3_Identity());
    a->moveController->Update();
    // The limit is strict: at exactly 1 m the idle goes on, at 1.01 m it ends.
    EXPECT_STREQ(Current(a), push > 1.0f ? "none" : "Corvane_Move_AICover_In") << push;
    MoveManager_StopCurrent(a->moveController);
    delete a;
    actors_.clear();
  }
}

TEST_F(MovesAITest, ShotReactionsPlayEveryVariantBeforeARepeat) {
  // A picker left by an earlier test may have used up some variants, so the test starts without
  // one. The fixed seed then makes the order repeatable.
  Moves_ReleaseVariantPickers();
  Random_Seed(12345, 678);
  // Keys 1 to 3 and 5: three variants, the fifth never plays.
  EXPECT_EQ(AttribSet_CountNumbered(Blueprint_FindProperty(kMoveAnimTableClass, kReactionSets[kReactionShot]),
                                    "Anim.%02d"),
            3u);
  std::vector<uint32_t> played;
  for (int round = 0; round < 2; ++round) {
    for (EntityGuid g : {kCarrier, kBody, kSecondCarrier}) {
      // The second round adds 10 to each guid, which gives six separate Actors. The variants are
      // therefore dealt out across bodies and not per body.
      Actor* a = MakeActor(g + EntityGuid(round) * 10);
      a->animController = new CharAnimCtrl(a);
      ASSERT_TRUE(a->HandleMessage(Start(a->guid, Hash("Corvane_Move_ShotReaction"))));
      ASSERT_STREQ(Current(a), "Corvane_Move_ShotReaction");
      EXPECT_EQ(a->facing[0].state, 1u);
      played.push_back(Now(a)->moveAnim->animId);
    }
  }
  for (int round = 0; round < 2; ++round) {
    // Each run of three plays must hold all three clips. Both lists are sorted because the order
    // within a run is random.
    std::vector<uint32_t> three(played.begin() + round * 3, played.begin() + round * 3 + 3);
    std::sort(three.begin(), three.end());
    std::vector<uint32_t> all{Hash("shot1"), Hash("shot2"), Hash("shot3")};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(three, all) << round;
  }
  Moves_ReleaseVariantPickers();
  EXPECT_EQ(Moves_VariantPickers()[kReactionShot], nullptr);
}

TEST_F(MovesAITest, AReactionNeedsAnAnimationController) {
  Actor* a = MakeActor(kCarrier);
  // Either outcome passes: the message is refused, or it is handled and leaves no move current.
  EXPECT_FALSE(a->HandleMessage(Start(a->guid, Hash("Corvane_Move_ShotReaction"))) && a->moveController->current);
  Moves_ReleaseVariantPickers();
}

TEST_F(MovesAITest, GrenadeReactionDodgesByTheThreatOrLoopsWithout) {
  struct Case {
    // The sign of z picks front or back and the sign of x picks pos or neg: (1, 0, -1) lies behind
    // on the +x side and gives "back_pos". A zero vector counts as no threat and gives the looping
    // "duck".
    Vec3 threat;
    const char* anim;
    bool loops;
  };
  // The body faces +z with +x as its first axis.
  for (const Case& c : {Case{Vec3{0, 0, 0}, "duck", true}, Case{Vec3{1, 0, 1}, "front_pos", false},
                        Case{Vec3{-1, 0, 1}, "front_neg", false}, Case{Vec3{1, 0, -1}, "back_pos", false},
                        Case{Vec3{-1, 0, -1}, "back_neg", false}}) {
    Actor* a = MakeActor(kCarrier);
    // The bytes as the AI's grenade reaction sends them: the move's name
    // hash first, the threat in the three floats at 60 to 71.
    uint8_t r[72] = {};
    const uint32_t id = Hash("Corvane_Move_GrenadeReaction");
    std::memcpy(r, &id, 4);
    std::memcpy(r + 60, &c.threat, 12);
    ASSERT_TRUE(a->HandleMessage(Message(kMoveMsgStart, a->guid, r, sizeof r)));
    GameMove* m = Now(a);
    ASSERT_NE(m, nullptr) << c.anim;
    EXPECT_EQ(m->moveAnim->animId, Hash(c.anim)) << c.anim;
    EXPECT_EQ((m->flags & kMovePersistent) != 0, c.loops) << c.anim;
    EXPECT_EQ(m->moveAnim->poseKeys[0], c.loops ? 0u : 2u);
    EXPECT_EQ(m->options & 0x70u, 0x20u);
    // The start values match no expected answer, so an output that was left untouched would fail
    // the checks.
    Vec3 d{9, 9, 9};
    int32_t distanceClass = -1;
    const bool answered = m->GetMoveRequest(&d, &distanceClass);
    if (!c.loops) {
      EXPECT_TRUE(answered);
      EXPECT_EQ(distanceClass, 2);
      // The x part of the threat comes back unscaled, so it is not normalised with z: (1, 0, 1)
      // gives 1 and not 0.707.
      EXPECT_FLOAT_EQ(d.x, c.threat.x);
    }
    // Only another grenade reaction interrupts it.
    MoveRequest other{Hash("Corvane_Move_ShotReaction"), 0, 0};
    MoveRequest self{Hash("Corvane_Move_GrenadeReaction"), 0, 0};
    // A null request counts as permission; with a request, the move id decides.
    EXPECT_FALSE(m->CanBeInterruptedBy(&other));
    EXPECT_TRUE(m->CanBeInterruptedBy(&self));
    EXPECT_TRUE(m->CanBeInterruptedBy(nullptr));
    MoveManager_StopCurrent(a->moveController);
    delete a;
    actors_.clear();
  }
  Moves_ReleaseVariantPickers();
}

TEST_F(MovesAITest, TurnsPickTheirPairByAngle) {
  // Only the size of the angle counts, and each limit belongs to the pair above it: below 67.5
  // degrees is pair 0, from 67.5 pair 1, from 135 pair 2. So -90 gives 1 and -180 gives 2.
  struct Case {
    float degrees;
    uint32_t pair;
  };
  for (const Case& c : {Case{44.0f, 0}, Case{67.4f, 0}, Case{67.5f, 1}, Case{-90.0f, 1}, Case{134.9f, 1},
                        Case{135.0f, 2}, Case{-180.0f, 2}})
    EXPECT_EQ(AITurn_Pair(c.degrees * 0.017453292f), c.pair) << c.degrees;
}

namespace {
// A weapon in hand whose pose grid is kTurnGrid.
constexpr uint32_t kTurnGrid = 0x7E57;
class TurnWeapons : public GameWeaponsHands, public GameWeaponsSlots {
 public:
  // Only the weapon slot holds an item, and any non-zero id will do. The holder is not looked at,
  // so the tests can pass the address of a plain int.
  uint32_t WeaponSlot_CurrentItem(WeaponHolder*, uint32_t slot) override { return slot == kWeaponGroupWeapon ? 7 : 0; }
  uint32_t Item_GridId(Actor*) override { return kTurnGrid; }
};
}  // namespace

// The weapon-hold pose the body answers for a move's pose keys (state,
// posture, speed, region, entry: the seat moves' (0, 3, 0, 0, 0) reach the
// move as state 3, posture 0, speed 0) is the item pose of that cell of
// the held weapon's grid; none without the cell, a weapon or a controller.
TEST_F(MovesAITest, TheWeaponPoseIsTheItemPoseOfTheWeaponsCellForTheKeys) {
  PasdGridDesc g;
  g.gridId = kTurnGrid;
  PasdEntryDesc held;
  // The cell has both an item pose and a clip, so an answer of "hold" shows that the pose was
  // taken and not "stand".
  held.itemPoseAnim = Hash("hold");
  held.clip.animation = Hash("stand");
  g.cells.push_back({3, 0, 0, held});
  PasdEntryDesc other;
  other.itemPoseAnim = Hash("crouched hold");
  g.cells.push_back({3, 1, 0, other});
  ChunkBuilder b;
  PasdWriter_Chunk(b, g);
  // LoadBuilt needs a reader that returns bool, so the grid reader is wrapped.
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) {
    AnimSetGridChunk_Read(h, r);
    return true;
  }));
  TurnWeapons weapons;
  GameWeaponsHands_Install(&weapons);
  GameWeaponsSlots_Install(&weapons);
  int holder = 0;
  Actor* a = MakeActor(kCarrier);
  MoveBody* body = a->moveController->body;
  const uint32_t seat[5] = {3, 0, 0, 0, 0}, crouched[5] = {3, 1, 0, 0, 0}, empty[5] = {2, 0, 0, 0, 0};
  // The missing pieces are added one at a time: first neither controller nor weapon, then the
  // controller alone, then both. Each lookup that lacks something answers 0.
  EXPECT_EQ(body->WeaponPose(seat), 0u) << "no controller, no weapon";
  a->animController = new CharAnimCtrl(a);
  EXPECT_EQ(body->WeaponPose(seat), 0u) << "no weapon";
  a->weaponHolder = reinterpret_cast<WeaponHolder*>(&holder);
  EXPECT_EQ(body->WeaponPose(seat), Hash("hold"));
  EXPECT_EQ(body->WeaponPose(crouched), Hash("crouched hold"));
  // The grid has cells for state 3 only, so state 2 finds nothing.
  EXPECT_EQ(body->WeaponPose(empty), 0u) << "no cell";
  // Through a move's own key order (speed, state, posture, ...): the seat
  // moves' keys.
  GameMoveAnim anim;
  anim.body = body;
  const uint32_t keys[5] = {0, 3, 0, 0, 0};
  // The move keeps speed first, so its (0, 3, 0, 0, 0) reaches the body as (3, 0, 0, 0, 0), the
  // cell that holds "hold".
  std::copy(keys, keys + 5, anim.poseKeys);
  EXPECT_EQ(GameMoveAnim_GetWeaponPose(&anim), 0u) << "the pose not asked for";
  // Without this flag the pose is 0 even though the keys match a cell.
  anim.usePose = 1;
  EXPECT_EQ(GameMoveAnim_GetWeaponPose(&anim), Hash("hold"));
  a->weaponHolder = nullptr;
  delete a->animController;
  a->animController = nullptr;
  // The services hold pointers to the local weapons object, so they are uninstalled before it goes
  // out of scope.
  GameWeaponsHands_Install(nullptr);
  GameWeaponsSlots_Install(nullptr);
  AnimSetGrid_DestroyAll();
}

TEST_F(MovesAITest, TheTurnTakesItsClipFromTheWeaponsPoseCellAndTurnsAboutTheUpAxis) {
  // The cell of state 1, posture 2, standing still, with its six turns.
  PasdGridDesc g;
  g.gridId = kTurnGrid;
  PasdEntryDesc cell;
  // The extended kind of cell carries the extra words that hold the six turn clips.
  cell.kind = kPasdCellEx;
  const char* turns[6] = {"shot1", "shot2", "shot3", "shot5", "duck", "front_pos"};
  // The words are ordered by pair, and within a pair the negative turn comes first: index = pair *
  // 2, plus 1 for a positive angle. So 67.5 is pair 1 and positive, word 3, "shot5"; -135 is pair
  // 2 and negative, word 4, "duck".
  for (int i = 0; i < 6; ++i) cell.extraWords[i] = Hash(turns[i]);
  g.cells.push_back({1, 2, 0, cell});
  ChunkBuilder b;
  PasdWriter_Chunk(b, g);
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) {
    AnimSetGridChunk_Read(h, r);
    return true;
  }));
  TurnWeapons weapons;
  GameWeaponsHands_Install(&weapons);
  GameWeaponsSlots_Install(&weapons);
  struct Case {
    float degrees;
    uint32_t poseKey1;
    const char* clip;  // null: no turn starts
  };
  // The last two cases start nothing: pose key 3 has no cell in the grid, and an angle that is not
  // a number is refused.
  const Case cases[] = {{67.5f, 1, "shot5"},  {-67.4f, 1, "shot1"}, {-135.0f, 1, "duck"},
                        {135.0f, 1, "front_pos"}, {90.0f, 3, nullptr}, {NAN, 1, nullptr}};
  int holder = 0;
  for (const Case& c : cases) {
    Actor* a = MakeActor(kCarrier);
    a->weaponHolder = reinterpret_cast<WeaponHolder*>(&holder);
    // A non-zero mode, so that the reset to 0 by the turn can be seen.
    a->speedMode = 2;
    AITurnRequest r{};
    r.request.head.moveId = Hash("Corvane_Move_AITurn");
    r.angle = c.degrees * 0.017453292f;
    r.poseKey1 = c.poseKey1;
    r.poseKey2 = 2;
    // The same request is sent twice: first without a controller, when nothing may start, then
    // with one.
    a->HandleMessage(Message(kMoveMsgStart, a->guid, &r, sizeof r));
    EXPECT_STREQ(Current(a), "none") << "no animation controller";
    a->animController = new CharAnimCtrl(a);
    a->HandleMessage(Message(kMoveMsgStart, a->guid, &r, sizeof r));
    if (!c.clip) {
      EXPECT_STREQ(Current(a), "none") << c.degrees;
    } else {
      ASSERT_STREQ(Current(a), "Corvane_Move_AITurn") << c.degrees;
      GameMove* m = Now(a);
      EXPECT_EQ(m->moveAnim->animId, Hash(c.clip)) << c.degrees;
      EXPECT_EQ(a->speedMode, 0u);
      EXPECT_TRUE(m->options & kMoveOptCutAllowed);
      EXPECT_EQ(m->moveAnim->poseKeys[1], c.poseKey1);
      EXPECT_EQ(m->moveAnim->poseKeys[2], 2u);
      // The target faces the forward axis turned by the angle about y.
      Matrix3 target;
      Quat_ToMatrix3(m->rotationBlender->target, &target);
      // Column 2 is the body's forward axis. Turned by b about y it is (sin b, 0, cos b): 67.5
      // degrees gives x 0.924 and z 0.383.
      const Vec3 f = Matrix3_Column(target, 2);
      const float b = r.angle;
      EXPECT_NEAR(f.x, std::sin(b), 1e-4f) << c.degrees;
      EXPECT_NEAR(f.z, std::cos(b), 1e-4f) << c.degrees;
      EXPECT_FLOAT_EQ(m->rotationBlender->duration, 0.2f);
    }
    // The holder is only the address of a local int, so it is taken away before the move is
    // stopped and the Actor deleted.
    a->weaponHolder = nullptr;
    MoveManager_StopCurrent(a->moveController);
    delete a;
    actors_.clear();
  }
  // This test installed only the hands and slots services, both pointing at the local weapons
  // object; the other calls leave the remaining weapon services empty for later tests.
  GameWeaponsHands_Install(nullptr);
  GameWeaponsModule_Install(nullptr);
  GameWeaponsDamageRecords_Install(nullptr);
  GameWeaponsHolders_Install(nullptr);
  GameWeaponsSlots_Install(nullptr);
  GameWeaponsPickups_Install(nullptr);
  GameWeaponsItemState_Install(nullptr);
  GameWeaponsItemControl_Install(nullptr);
  GameWeaponsSights_Install(nullptr);
  GameWeaponsItemBodies_Install(nullptr);
  GameWeaponsProjectiles_Install(nullptr);
  AnimSetGrid_DestroyAll();
}
