// The stance transition moves on a writer-made Actor: the key each source
// stance, movement and request choose, the AI dive, the stance an AI body
// sets and the report mark at 37.5 %, the blends and hand-over from prone,
// the crouch request cleared when no animation applies, the player-downing
// refusals and the prone edge turn's side; the weapon the downing hands
// back and the downed box of an AI body.
#include "animation/character/char_anim_ctrl.h"
#include "animation/character/look_aim_ctrl.h"
#include "animation/moves/root_blends.h"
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
#include "game/characters/moves/stance_moves.h"
#include "game/characters/tests/moves_body_support.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/char_physics.h"

namespace {

// Indices into moves_ and the move column of the case table below, so SetUp has to fill the slots
// in this same order.
constexpr uint32_t kToProne = 0x0, kToCrouch = 0x1, kToStand = 0x2;

// The six moves are built on the base's controller ctl_. The tests start them by moveId through
// StartMove and then read their fields straight from these pointers.
class MovesStanceTest : public MovesBodyTestBase {
 protected:
  // The base comes first, because the moves are constructed with its ctl_ and the table is added
  // through its AddTable.
  void SetUp() override {
    MovesBodyTestBase::SetUp();
    moves_[kToProne] = new ToProneMove(ctl_);
    moves_[kToCrouch] = new ToCrouchMove(ctl_);
    moves_[kToStand] = new ToStandMove(ctl_);
    incap_ = new ToIncapacitatedMove(ctl_);
    playerIncap_ = new ToPlayerIncapacitatedMove(ctl_);
    edge_ = new ProneEdgeTurnMove(ctl_);
    // Ties the keys the moves ask for to readable clip names, so the clip that plays tells a test
    // which key was chosen. The last row is keyed by the hash of its own name, so a request can
    // pass that hash as animKey.
    AddTable({{0x209AEBDD, "stand_prone"}, {0x4ADB6550, "stand_prone_walk"}, {0x23F47B12, "stand_prone_run"},
              {0x772AE7C1, "crouch_prone"}, {0xCC8ACC4F, "crouch_stand"}, {0xD25617FA, "crouch_stand_run"},
              {0x995C50B9, "prone_stand"}, {0xDFBAD805, "stand_crouch"}, {0x28896177, "prone_crouch"},
              {0xE76456A0, "downed"}, {0x54A31EF9, "crouch_down"}, {Hash("named"), "named"}});
  }
  StanceMove* moves_[3] = {};
  ToIncapacitatedMove* incap_ = nullptr;
  ToPlayerIncapacitatedMove* playerIncap_ = nullptr;
  ProneEdgeTurnMove* edge_ = nullptr;
};

}  // namespace

TEST_F(MovesStanceTest, SourceStanceMovementAndRequestChooseTheAnimation) {
  // One source situation and its expected result. The variant is checked besides the clip, since
  // two rows play crouch_stand_run and differ in it: 0 when still, 2 when moving.
  struct Case {
    const char* what;
    uint32_t move, stance, speed;
    bool ai;
    Vec3 velocity, facing;
    bool withPosition;
    const char* clip;
    uint32_t variant;
  };
  // Movement is judged against the request vector (0,0,1). Velocity (0,0,3) lies along it and
  // gives the run clip with variant 2; (3,0,0) is at right angles, dot product 0, and falls back
  // to the plain clip. From crouch to stand the facing decides the clip, and the velocity only the
  // variant.
  const Case cases[] = {
      {"running along the vector", kToProne, kStanceStand, 2, false, {0, 0, 3}, {0, 0, 1}, false, "stand_prone_run", 2},
      {"walking along the vector", kToProne, kStanceStand, 1, false, {0, 0, 1}, {0, 0, 1}, false, "stand_prone_walk", 1},
      {"a request position", kToProne, kStanceStand, 2, false, {0, 0, 3}, {0, 0, 1}, true, "stand_prone", 0},
      {"moving across", kToProne, kStanceStand, 2, false, {3, 0, 0}, {0, 0, 1}, false, "stand_prone", 0},
      {"crouch walking", kToProne, kStanceCrouch, 1, false, {0, 0, 1}, {0, 0, 1}, false, "crouch_prone", 0},
      {"facing but still", kToStand, kStanceCrouch, 2, false, {0, 0, 0}, {0, 0, 1}, false, "crouch_stand_run", 0},
      {"facing away", kToStand, kStanceCrouch, 2, false, {0, 0, 1}, {0, 0, -1}, false, "crouch_stand", 0},
      {"facing and moving", kToStand, kStanceCrouch, 2, false, {0, 0, 1}, {0, 0, 1}, false, "crouch_stand_run", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    actor_->stance = c.stance;
    // Both stance fields are written anew for each row, because a started move can change them, as
    // the AI test below shows.
    actor_->prevStance = 4;
    actor_->speedMode = c.speed;
    actor_->flags = c.ai ? kActorFlagAIBody : kActorFlagPlayerBody | kActorFlagPlayerControlled;
    Matrix3 facing;
    Matrix3_FromDirection(&facing, c.facing);
    actor_->SetTransform(Vec3{0, 0, 0}, facing);
    actor_->velocity = c.velocity;
    GameMoveRequest r = Request(moves_[c.move]->moveId);
    // The same for each row, so only the row's own columns can change the outcome.
    r.vector = r.direction = Vec3{0, 0, 1};
    // This row has the speed and velocity of the running one; the position alone turns
    // stand_prone_run with variant 2 into stand_prone with variant 0.
    if (c.withPosition) r.position = Vec3{1, 0, 1};
    ASSERT_TRUE(StartMove(r));
    EXPECT_EQ(PlayedClip(moves_[c.move]), Hash(c.clip));
    EXPECT_EQ(moves_[c.move]->variant, c.variant);
    MoveManager_StopCurrent(ctl_);
  }
  // No transition from a stance to itself.
  actor_->stance = kStanceStand;
  actor_->prevStance = kStanceStand;
  EXPECT_FALSE(StartMove(Request(moves_[kToStand]->moveId)));
}

// The same request runs twice, at speed mode 2 and then 1, and only the first dives. The second
// move is then carried across the report mark by writing the clip's time by hand.
TEST_F(MovesStanceTest, AnAIBodyDivesSetsItsStanceAndReportsItPastTheMark) {
  actor_->flags = kActorFlagAIBody;
  actor_->stance = kStanceStand;
  actor_->speedMode = 2;
  GameMoveRequest r = Request(moves_[kToProne]->moveId);
  ASSERT_TRUE(StartMove(r));
  // Compared with the full 0x70, so all three bits must be set; the walking case further down
  // requires that none is.
  EXPECT_EQ(moves_[kToProne]->moveAnim->extraPlayFlags & 0x70u, 0x70u);
  EXPECT_TRUE(moves_[kToProne]->options & 0x200u);
  // The stance fields change as soon as the move starts, while stanceNetSync still reads 0: taking
  // the stance and reporting it are separate steps.
  EXPECT_EQ(actor_->stance, kStanceProne);
  EXPECT_EQ(actor_->prevStance, kStanceStand);
  EXPECT_EQ(actor_->stanceNetSync, 0);
  // A walking AI body does not dive.
  MoveManager_StopCurrent(ctl_);
  // The dive left the body prone, and a transition from a stance to itself does not start, so the
  // source stance has to be put back.
  actor_->stance = kStanceStand;
  actor_->speedMode = 1;
  ASSERT_TRUE(StartMove(r));
  EXPECT_FALSE(moves_[kToProne]->options & 0x200u);
  EXPECT_EQ(moves_[kToProne]->moveAnim->extraPlayFlags & 0x70u, 0u);
  // Reported once the clip has passed 37.5 %.
  Frame();
  ASSERT_EQ(ctl_->current, moves_[kToProne]);
  EXPECT_EQ(actor_->stanceNetSync, 0);
  AnimInstance* inst = GameMoveAnim_GetInstance(moves_[kToProne]->moveAnim);
  ASSERT_NE(inst, nullptr);
  // The two times bracket the mark: at 0.37 the flag must still be 0, at 0.38, just past 0.375, it
  // must be 1.
  for (const float t : {0.37f, 0.38f}) {
    inst->time = t;
    // Writing the time field does not touch the phase, so it is recomputed before the controller's
    // update looks at the clip's progress.
    AnimInstance_UpdatePhase(inst, false);
    ctl_->Update();
    ASSERT_EQ(ctl_->current, moves_[kToProne]);
    EXPECT_EQ(actor_->stanceNetSync, t > 0.375f ? 1 : 0) << t;
  }
}

// Blend times from prone to stand depend on who chose the clip: 0.3 s in and out with the blend
// flag when the stance chooses it, 0.2 s without the flag when the request names it.
TEST_F(MovesStanceTest, FromProneTheBlendsAndHandOverFollowTheBodyAndTheRequest) {
  actor_->flags = kActorFlagAIBody;
  actor_->stance = kStanceProne;
  GameMoveRequest r = Request(moves_[kToStand]->moveId);
  ASSERT_TRUE(StartMove(r));
  // Read again after the second start, so the test counts on the move using the same moveAnim
  // object for both.
  const GameMoveAnim* a = moves_[kToStand]->moveAnim;
  EXPECT_EQ(a->controllerHandover, 0);
  EXPECT_FLOAT_EQ(a->blendIn, 0.3f);
  EXPECT_FLOAT_EQ(a->blendOut, 0.3f);
  EXPECT_TRUE(a->flags & kGameMoveAnimBlend);
  MoveManager_StopCurrent(ctl_);
  actor_->stance = kStanceProne;
  r.animKey = Hash("named");
  ASSERT_TRUE(StartMove(r));
  EXPECT_EQ(PlayedClip(moves_[kToStand]), Hash("named"));
  EXPECT_FLOAT_EQ(a->blendIn, 0.2f);
  EXPECT_FLOAT_EQ(a->blendOut, 0.2f);
  EXPECT_FALSE(a->flags & kGameMoveAnimBlend);
  MoveManager_StopCurrent(ctl_);
  // To crouch from prone always hands over.
  actor_->stance = kStanceProne;
  // Needs a request of its own: r still carries the named key, which would replace the clip chosen
  // from the stance.
  ASSERT_TRUE(StartMove(Request(moves_[kToCrouch]->moveId)));
  EXPECT_EQ(moves_[kToCrouch]->moveAnim->controllerHandover, 1);
  EXPECT_EQ(PlayedClip(moves_[kToCrouch]), Hash("prone_crouch"));
  MoveManager_StopCurrent(ctl_);
  // No animation from incapacitated here: the crouch request is dropped.
  actor_->stance = kStanceIncapacitated;
  // Set by hand to show that a refused start still has an effect: StartMove returns false, yet the
  // pending flag is cleared.
  actor_->crouchPending = 1;
  EXPECT_FALSE(StartMove(Request(moves_[kToCrouch]->moveId)));
  EXPECT_EQ(actor_->crouchPending, 0);
}

// One unchanged request is refused for an AI body, refused for a downed player body, and accepted
// once downed is 0. The stance stays incapacitated in the last two, so downed decides and not the
// stance.
TEST_F(MovesStanceTest, ThePlayerDowningRefusesAIAndDownedBodies) {
  const GameMoveRequest r = Request(playerIncap_->moveId);
  actor_->flags = kActorFlagAIBody;
  EXPECT_FALSE(StartMove(r));
  actor_->flags = kActorFlagPlayerBody;
  actor_->stance = kStanceIncapacitated;
  actor_->downed = 1;
  EXPECT_FALSE(StartMove(r));
  actor_->downed = 0;
  ASSERT_TRUE(StartMove(r));
  EXPECT_EQ(PlayedClip(playerIncap_), Hash("downed"));
  EXPECT_FALSE(playerIncap_->IsMoveInputActive(actorBody_));
}

// The sign of direction.z * vector.x - direction.x * vector.z picks the clip. Direction (0,0,1)
// with vector (1,0,0) gives 1 and plays turnHalfNeg; with (-1,0,0) it gives -1 and plays
// turnHalfPos.
TEST_F(MovesStanceTest, TheEdgeTurnPicksItsSideByTheCrossProduct) {
  GameMoveRequest r = Request(edge_->moveId);
  EXPECT_FALSE(StartMove(r));  // no animation controller
  actor_->animController = new CharAnimCtrl(actor_);
  actor_->animController->lookAim = new LookAimCtrl(actor_->animController);
  actor_->animController->lookAim->turnHalfNeg = Hash("named");
  actor_->animController->lookAim->turnHalfPos = Hash("downed");
  r.direction = Vec3{0, 0, 1};
  r.vector = Vec3{1, 0, 0};  // d.z v.x - d.x v.z = 1
  r.position = Vec3{2, 0, 0};
  ASSERT_TRUE(StartMove(r));
  EXPECT_EQ(PlayedClip(edge_), Hash("named"));
  // Position and rotation have separate blenders with their own lengths, 1 s and 0.2 s.
  ASSERT_NE(edge_->positionBlender, nullptr);
  EXPECT_FLOAT_EQ(edge_->positionBlender->duration, 1.0f);
  EXPECT_FLOAT_EQ(edge_->rotationBlender->duration, 0.2f);
  MoveManager_StopCurrent(ctl_);
  r.vector = Vec3{-1, 0, 0};
  ASSERT_TRUE(StartMove(r));
  EXPECT_EQ(PlayedClip(edge_), Hash("downed"));
  MoveManager_StopCurrent(ctl_);
  // The same request has just started, so one infinite component is enough for the refusal.
  r.position.z = INFINITY;
  EXPECT_FALSE(StartMove(r));
}

namespace {
// A weapon in hand of a chosen kind, and what the downing asks of it.
class DowningWeapons : public GameWeaponsSlots, public GameWeaponsItemState {
 public:
  uint32_t WeaponSlot_CurrentItem(WeaponHolder*, uint32_t slot) override {
    return slot == kWeaponGroupWeapon ? 7 : 0;
  }
  // The kind sits from bit 13 up in the state word: kind 2 gives 0x4000 and kind 4 gives 0x8000.
  uint32_t WeaponItem_StateWord(WeaponHolder*, uint32_t) override { return kind << 13; }
  // Only a search of the weapon slot with flags exactly 1 finds item 9, so a 9 in selected proves
  // both arguments.
  uint32_t WeaponSlot_FindItemIdByClass(WeaponHolder*, uint32_t slot, uint32_t flags) override {
    return slot == kWeaponGroupWeapon && flags == 1 ? 9 : 0;
  }
  // Packs both arguments into one number: item 7 with argument 1 is kept as 71.
  void WeaponItem_GetState(WeaponHolder*, uint32_t item, int32_t argument) override {
    readied.push_back(item * 10 + uint32_t(argument));
  }
  void WeaponSlot_Select(WeaponHolder*, uint32_t slot, uint32_t id, bool on) override {
    if (slot == kWeaponGroupWeapon && on) selected.push_back(id);
  }
  uint32_t kind = 2;
  std::vector<uint32_t> readied, selected;
};
}  // namespace

// ApplyAnimEvents is called directly, without starting the move; event bit 0x1000000 is what makes
// it act on the weapons. Kind 2 readies the item in hand, kind 4 selects the one found by class.
TEST_F(MovesStanceTest, TheDowningReadiesAThrownItemAndOtherwiseSelectsTheFirstClassWeapon) {
  DowningWeapons weapons;
  GameWeaponsSlots_Install(&weapons);
  GameWeaponsItemState_Install(&weapons);
  int holder = 0;
  // The double ignores the holder it is given, so a non-null address is enough. It points at a
  // local and must be cleared before the test returns.
  actor_->weaponHolder = reinterpret_cast<WeaponHolder*>(&holder);
  actor_->flags = kActorFlagPlayerBody;
  playerIncap_->ApplyAnimEvents(0x1000000);
  EXPECT_EQ(weapons.readied, std::vector<uint32_t>{71});
  EXPECT_TRUE(weapons.selected.empty());
  weapons.kind = 4;
  playerIncap_->ApplyAnimEvents(0x1000000);
  EXPECT_EQ(weapons.selected, std::vector<uint32_t>{9});
  // Lying downed, or without the event, nothing changes hands.
  actor_->stance = kStanceIncapacitated;
  actor_->downed = 1;
  playerIncap_->ApplyAnimEvents(0x1000000);
  actor_->downed = 0;
  playerIncap_->ApplyAnimEvents(0x800);
  // The lists are not emptied between calls: one readied and one selected from the first two calls
  // make 2, and the last two calls must add nothing.
  EXPECT_EQ(weapons.readied.size() + weapons.selected.size(), 2u);
  actor_->weaponHolder = nullptr;
  // The weapons object is a local, so the two services it was installed for must be uninstalled
  // before it goes out of scope; the rest are cleared along with them.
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
}

// One request is started twice on the same body, first as a player and then as AI. The first start
// clears flag 0x100 and leaves the stance alone; the second takes the stance at once and ends with
// the flag set.
TEST_F(MovesStanceTest, GoingDownTheBoxLeavesTheTurnFlagAndAnAIBodyTakesTheStanceThroughTheSetter) {
  ASSERT_NE(actor_->charPhysics, nullptr);
  PhysicsBody* body = actor_->charPhysics->handle->body;
  GameMoveRequest r = Request(incap_->moveId);
  r.flagB = 1;
  // The player's body: the move only animates it, on the crouched box.
  actor_->flags = kActorFlagPlayerBody | kActorFlagPlayerControlled;
  actor_->stance = kStanceCrouch;
  actor_->prevStance = kStanceCrouch;
  // Set beforehand, since otherwise the check that the move clears it could pass without the move
  // doing anything.
  body->flags |= 0x100;
  ASSERT_TRUE(StartMove(r));
  EXPECT_EQ(PlayedClip(incap_), Hash("crouch_down"));
  EXPECT_FALSE(body->flags & 0x100u);
  EXPECT_EQ(actor_->stance, kStanceCrouch);
  MoveManager_StopCurrent(ctl_);
  // An AI body sets the downed stance itself, with what the setter does:
  // facing slot 2 held, the body turning with its ground.
  actor_->flags = kActorFlagAIBody;
  ASSERT_TRUE(StartMove(r));
  EXPECT_EQ(actor_->stance, kStanceIncapacitated);
  EXPECT_EQ(actor_->prevStance, kStanceCrouch);
  EXPECT_EQ(actor_->facing[2].state, 4u);
  // The player's start left this bit cleared, so finding it set shows that the AI path set it.
  EXPECT_TRUE(body->flags & 0x100u);
  EXPECT_EQ(actor_->stanceNetSync, 0);
}
