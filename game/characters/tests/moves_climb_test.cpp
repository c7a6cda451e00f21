// The climb moves on a writer-made Actor: a start without a placement set,
// the postures from standing and from cover, the vault cut short once the
// body is airborne, its landing phase and its physics flag, and the weapon
// readied once, at the animation's weapon mark.
#include "animation/character/char_anim_ctrl.h"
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
#include "game/characters/actor/actor_queries.h"
#include "game/characters/moves/climb_moves.h"
#include "game/characters/tests/moves_body_support.h"

namespace {

class InHandWeapons : public GameWeaponsHands {
 public:
  bool Item_InHand(Actor*) override { return true; }
};

class MovesClimbTest : public MovesBodyTestBase {
 protected:
  void SetUp() override {
    MovesBodyTestBase::SetUp();
    vault_ = new VaultMove(ctl_);
    mantle_ = new MantleOnMove(ctl_);
    climb_ = new ClimbUpMove(ctl_);
    actor_->flags = kActorFlagPlayerBody | kActorFlagPlayerControlled;
    actor_->health = 100.0f;
    // Both clips carry the weapon mark from 30 % to 40 %.
    AddTable({{Hash("Vault_Anim"), "vault"}, {Hash("Climb_Anim"), "climb"}}, 1.0f,
             {AnimMarkerDesc{kClimbWeaponMark, 0.3f, 0.4f}});
  }
  void TearDown() override {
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
    MovesBodyTestBase::TearDown();
  }
  GameMoveRequest ClimbRequest(const GameMove* m, const char* key) {
    GameMoveRequest r = Request(m->moveId);
    r.position = Vec3{0, 0, 1};
    r.direction = Vec3{0, 0, -1};
    r.animKey = Hash(key);
    return r;
  }
  // The move's instance at phase t, and one update.
  void UpdateAt(GameMove* m, float t) {
    AnimInstance* inst = GameMoveAnim_GetInstance(m->moveAnim);
    ASSERT_NE(inst, nullptr);
    inst->time = t;
    AnimInstance_UpdatePhase(inst, false);
    ctl_->Update();
  }
  void WritePlacement(uint32_t key, float landing) {
    BlueprintWriterBlueprint bp;
    bp.key = kMovePlacementClass;
    BlueprintWriterProperty& p = bp.properties.emplace_back();
    p.key = p.set.key = key;
    p.set.entries.push_back(AttribWriterEntry::Make(kVaultLandingTimer, AttribWriterValue::Float(landing)));
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {bp});
    ASSERT_TRUE(LoadBuilt(b, &Blueprint_HandleChunk));
  }
  VaultMove* vault_ = nullptr;
  MantleOnMove* mantle_ = nullptr;
  ClimbUpMove* climb_ = nullptr;
};

}  // namespace

TEST_F(MovesClimbTest, PosturesFollowWhereTheClimbStarted) {
  EXPECT_EQ(vault_->stateCode, 1);
  EXPECT_EQ(mantle_->stateCode, 2);
  EXPECT_EQ(climb_->stateCode, 3);
  // From standing, without a placement: no blends, posture 0 throughout.
  ASSERT_TRUE(StartMove(ClimbRequest(vault_, "Vault_Anim")));
  EXPECT_EQ(vault_->positionBlender, nullptr);
  EXPECT_EQ(vault_->rotationBlender, nullptr);
  Frame();
  UpdateAt(vault_, 0.6f);
  EXPECT_EQ(Actor_GetPostureCode(actor_), 0u);
  MoveManager_StopCurrent(ctl_);
  // From cover: 7, then 8 from half the clip, 0 at the end.
  actor_->posture = 9;
  ASSERT_TRUE(StartMove(ClimbRequest(vault_, "Vault_Anim")));
  EXPECT_EQ(vault_->posture, 7);
  Frame();
  UpdateAt(vault_, 0.4f);
  EXPECT_EQ(vault_->posture, 7);
  UpdateAt(vault_, 0.5f);
  EXPECT_EQ(vault_->posture, 8);
  MoveManager_StopCurrent(ctl_);
  EXPECT_EQ(vault_->posture, 0);
  // A missing animation or placement set, or a request that is not a number, refuses the start.
  EXPECT_FALSE(StartMove(ClimbRequest(mantle_, "Missing_Anim")));
  GameMoveRequest r = ClimbRequest(mantle_, "Vault_Anim");
  r.animSetKey = Hash("NoSuchSet");
  EXPECT_FALSE(StartMove(r));
  r = ClimbRequest(mantle_, "Vault_Anim");
  r.direction.x = NAN;
  EXPECT_FALSE(StartMove(r));
}

TEST_F(MovesClimbTest, TheVaultClearsItsVelocityFlagAtTheLandingPhaseAndYieldsToFalling) {
  WritePlacement(Hash("VaultSet"), 0.0f);
  GameMoveRequest r = ClimbRequest(vault_, "Vault_Anim");
  r.animSetKey = Hash("VaultSet");
  ASSERT_TRUE(StartMove(r));
  EXPECT_NE(vault_->positionBlender, nullptr);
  EXPECT_TRUE(vault_->flags & kMoveClearVelocityAtSnap);
  Frame();
  EXPECT_FALSE(vault_->flags & kMoveClearVelocityAtSnap);  // Landing_Timer 0
  EXPECT_EQ(ctl_->current, vault_);
  // Airborne: cut at the next step.
  actor_->flags |= kActorFlagAirborne;
  vault_->Update();
  EXPECT_TRUE(vault_->options & kMoveOptCutWithoutInput);
  vault_->UpdateParts(0.1f);
  EXPECT_TRUE(vault_->IsFinished());
}

TEST_F(MovesClimbTest, TheWeaponIsReadiedOnceAtTheMark) {
  GameWeaponsHands_Install(new InHandWeapons());
  actor_->animController = new CharAnimCtrl(actor_);
  GameMoveRequest r = ClimbRequest(climb_, "Climb_Anim");
  r.flagA = 1;
  ASSERT_TRUE(StartMove(r));
  EXPECT_EQ(actor_->animController->upperBodyWeight, 0.0f);
  Frame();
  UpdateAt(climb_, 0.1f);
  EXPECT_EQ(climb_->weaponRestored, 0);
  UpdateAt(climb_, 0.35f);
  EXPECT_EQ(climb_->weaponRestored, 1);
  MoveManager_StopCurrent(ctl_);
  EXPECT_EQ(actor_->animController->upperBodyWeight, 1.0f);
  delete GameWeaponsHands_Get();
}
