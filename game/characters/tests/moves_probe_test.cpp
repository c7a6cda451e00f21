// The shared steps of the game moves that reach past the body: the probe
// 1 cm ahead of an Actor with its own physics body and box (a body in the
// way along the turned forward axis, one off to the side, an AI body that
// does not probe), the cover entry's end passing through the body behind
// the cover, and the weapon stop of a busy item in hand by its mode.
#include <gtest/gtest.h>

#include <vector>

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
#include "animation/moves/move_manager.h"
#include "foundation/math/aabb.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/moves/actor_moves.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/characters/tests/moves_test_support.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"

namespace {

// One weapon in hand: its busy answer and second state word; every stop is
// recorded with its arguments.
class StopRecordingWeapons : public GameWeaponsSlots, public GameWeaponsItemState {
 public:
  uint32_t WeaponSlot_CurrentItem(WeaponHolder*, uint32_t slot) override {
    return slot == kWeaponGroupWeapon ? kItem : 0;
  }
  bool WeaponItem_IsBusy(WeaponHolder*, uint32_t id, bool strict) override {
    strictAsked = strict;
    return id == kItem && busy;
  }
  uint32_t WeaponItem_ModeWord(WeaponHolder*, uint32_t id) override { return id == kItem ? modeWord : 0; }
  void WeaponItem_Stop(WeaponHolder*, uint32_t id, int32_t mode, int32_t argument) override {
    stops.push_back({id, mode, argument});
  }
  struct Stop {
    uint32_t id;
    int32_t mode, argument;
  };
  static constexpr uint32_t kItem = 41;
  bool busy = false, strictAsked = true;
  uint32_t modeWord = 0;
  std::vector<Stop> stops;
};

class MovesProbeTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    actor_ = Keep(new Actor(9300));
    ASSERT_NE(actor_->physicsHandle, nullptr);
    ASSERT_NE(actor_->physicsHandle->shape, nullptr);
    ASSERT_TRUE(Actor_BuildMoveSet(actor_));
    move_ = new MovesTestMove(actor_->moveController, 0x5E0B0001);
    actor_->flags = kActorFlagPlayerBody | kActorFlagPlayerControlled;
    // Facing +x: the forward (third) axis is turned a quarter about y.
    actor_->SetTransform(Vec3{2, 0, 3}, Matrix3{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}});
    ASSERT_EQ(Matrix3_Column(actor_->GetOrientation(), 2).x, 1.0f);
  }
  void TearDown() override {
    for (PhysicsHandle* h : others_) PhysicsHandle_Destroy(h);
    for (BoxVolume* v : shapes_) delete v;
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
    actor_->weaponHolder = nullptr;
    CharactersTest::TearDown();
  }
  // A static 1 m cube whose near face is `gap` past the Actor's box along
  // world direction `dir` (x or z), centred on the box's centre otherwise.
  int32_t CubeAt(Vec3 dir, float gap) {
    const Aabb& b = actor_->physicsHandle->shape->box;
    const Matrix3 r = actor_->GetOrientation();
    const Vec3 centre = Vec3_Add(actor_->GetPosition(), Matrix3_MulVec3(r, Aabb_Centre(b)));
    // Half the box's depth along its local axis that points along dir.
    const float depth = dir.x != 0.0f ? (b.maxZ - b.minZ) * 0.5f : (b.maxX - b.minX) * 0.5f;
    const Vec3 at = Vec3_Add(centre, Vec3_Scale(dir, depth + gap + 0.5f));
    PhysicsHandle* h = PhysicsHandle_Create(kPhysicsBodyStatic);
    EXPECT_TRUE(h && h->body);
    if (!h || !h->body) return -2;
    BoxVolume* shape = new BoxVolume;
    BoxVolume_ConstructFromMinMax(shape, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    shapes_.push_back(shape);
    others_.push_back(h);
    PhysicsHandle_SetShape(h, shape);
    PhysicsHandle_Teleport(h, at);
    h->body->box = Aabb{at.x - 0.5f, at.x + 0.5f, at.y - 0.5f, at.y + 0.5f, at.z - 0.5f, at.z + 0.5f};
    return h->body->id;
  }
  Actor* actor_ = nullptr;
  MovesTestMove* move_ = nullptr;  // owned by the controller
  std::vector<PhysicsHandle*> others_;
  std::vector<BoxVolume*> shapes_;
};

}  // namespace

TEST_F(MovesProbeTest, TheProbeFindsTheBodyJustAheadAlongTheTurnedForwardAxis) {
  const int32_t ahead = CubeAt(Vec3{1, 0, 0}, 0.004f);
  ASSERT_GE(ahead, 0);
  int32_t id = 77;
  EXPECT_TRUE(GameMove_ProbeAhead(move_, &id));
  EXPECT_EQ(id, ahead) << "the Actor's own body is passed through";
}

TEST_F(MovesProbeTest, NothingWithinACentimetreAheadAnswersMinusOne) {
  // Beyond the sweep ahead, and just beside the body along its unturned
  // forward: neither is in the way.
  ASSERT_GE(CubeAt(Vec3{1, 0, 0}, 0.05f), 0);
  ASSERT_GE(CubeAt(Vec3{0, 0, 1}, 0.004f), 0);
  int32_t id = 77;
  EXPECT_FALSE(GameMove_ProbeAhead(move_, &id));
  EXPECT_EQ(id, -1);
}

TEST_F(MovesProbeTest, AnAIBodyOrABodyWithoutShapeDoesNotProbe) {
  ASSERT_GE(CubeAt(Vec3{1, 0, 0}, 0.004f), 0);
  actor_->flags = kActorFlagAIBody;
  int32_t id = 77;
  EXPECT_FALSE(GameMove_ProbeAhead(move_, &id));
  EXPECT_EQ(id, 77);
  actor_->flags = kActorFlagPlayerBody | kActorFlagPlayerControlled;
  BoxVolume* shape = actor_->physicsHandle->shape;
  actor_->physicsHandle->shape = nullptr;
  EXPECT_FALSE(GameMove_ProbeAhead(move_, &id));
  EXPECT_EQ(id, 77);
  actor_->physicsHandle->shape = shape;
}

TEST_F(MovesProbeTest, TheCoverEntryPassesThroughTheBodyBehindTheCover) {
  const int32_t behind = CubeAt(Vec3{1, 0, 0}, 0.004f);
  ASSERT_GE(behind, 0);
  ContextMoveState context;
  actor_->contextMove = &context;
  EngineMove* entry = MoveManager_FindMove(actor_->moveController, NameHash_Compute("Corvane_Move_EnterCover"));
  ASSERT_NE(entry, nullptr);
  entry->End();
  EXPECT_EQ(actor_->ignoreBodyId, behind);
  EXPECT_EQ(context.ignoreBodyId, behind);
  actor_->contextMove = nullptr;
}

TEST_F(MovesProbeTest, OnlyABusyWeaponInModeOneIsStopped) {
  StopRecordingWeapons weapons;
  GameWeaponsSlots_Install(&weapons);
  GameWeaponsItemState_Install(&weapons);
  int holderStandIn = 0;
  actor_->weaponHolder = reinterpret_cast<WeaponHolder*>(&holderStandIn);
  struct Case {
    bool busy;
    uint32_t modeWord;
    size_t stops;
  } cases[] = {{true, 0x31, 1}, {true, 0x2, 0}, {false, 0x1, 0}, {true, 0xF0, 0}};
  for (const Case& c : cases) {
    weapons.busy = c.busy;
    weapons.modeWord = c.modeWord;
    weapons.stops.clear();
    GameMove_StopBusyWeapon(move_);
    ASSERT_EQ(weapons.stops.size(), c.stops) << "busy " << c.busy << " word " << c.modeWord;
    if (c.stops) {
      EXPECT_EQ(weapons.stops[0].id, StopRecordingWeapons::kItem);
      EXPECT_EQ(weapons.stops[0].mode, 1);
      EXPECT_EQ(weapons.stops[0].argument, 0);
    }
    EXPECT_FALSE(weapons.strictAsked) << "the busy test is the lenient one";
  }
  // No weapon in hand while the body mans a turret.
  weapons.busy = true;
  weapons.modeWord = 1;
  weapons.stops.clear();
  actor_->turretId = 55;
  GameMove_StopBusyWeapon(move_);
  EXPECT_TRUE(weapons.stops.empty());
  actor_->turretId = kEntityGuidNone;
}
