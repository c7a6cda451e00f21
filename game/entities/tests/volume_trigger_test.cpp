// The game's volume trigger: what each bit of the trigger-by mask finds,
// the count query, the records and the runtime objects' trip-mine test.
#include <gtest/gtest.h>

#include <memory>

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
#include "game/weapons/services/game_weapons_combat.h"
#include "game/characters/services/game_weapons_projectiles.h"
#include "game/characters/actor/actor.h"
#include "game/entities/base/entity_registries.h"
#include "game/player/manager/local_player_manager.h"
#include "game/weapons/items/weapon_holder.h"
#include "game/characters/shared/trap_registry.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/tests/volume_trigger_test_support.h"
#include "game/entities/triggers/volume_trigger.h"

namespace {

// A vehicle's level entity as the vehicles make it: in the vehicle
// registry while it lives.
class TriggerTestVehicle final : public GameEntity {
 public:
  explicit TriggerTestVehicle(EntityGuid id) : GameEntity(kTriggerTestVehicleClass, id) {
    EntityRegistry_Add(VehicleRegistry(), this);
  }
  ~TriggerTestVehicle() override { EntityRegistry_Remove(VehicleRegistry(), this); }
  static constexpr uint16_t kTriggerTestVehicleClass = 32804;
};

// The in-world objects of items: one item id has one, at a point.
class OneItemObject final : public GameWeaponsItemState {
 public:
  bool WeaponItem_WorldPosition(WeaponHolder*, uint32_t itemId, Vec3* out) override {
    if (itemId != id) return false;
    *out = at;
    return true;
  }
  uint32_t id = 0x77;
  Vec3 at{0, 0, 0};
};

class VolumeTriggerTest : public GameTriggerTest {
 protected:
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
    GameWeaponsCombat_Install(nullptr);
    GameWeaponsProjectiles_Install(nullptr);
    GameTriggerTest::TearDown();
  }
  TriggerTestVehicle* Vehicle(Vec3 at, float health = 1.0f) {
    auto* v = Keep(new TriggerTestVehicle(7000));
    v->SetWorldPosition(at);
    v->ownState = v->inheritedState = 1;
    v->health = health;
    return v;
  }
  CorvaneVolumeTrigger* Trigger(uint32_t mask, EntityGuid reference = 999, uint32_t version = 1) {
    GameTriggerWriterVolumeTrigger w;
    w.version = version;
    w.engine.volume = Box();
    w.engine.referenceGuid = reference;
    w.triggerMask = mask;
    w.vehicleGuid = 7000;
    CorvaneVolumeTrigger* t = Loaded(new CorvaneVolumeTrigger(next_++), GameTriggerWriter_VolumeTrigger(w));
    t->ownState = t->inheritedState = 1;
    return t;
  }
  EntityGuid next_ = 9000;
};

TEST_F(VolumeTriggerTest, EachMaskBitFindsItsKindAndTheFirstBitThatFindsDecides) {
  Vehicle({0, 0, 1});
  Player(1000, Placed(5000, {0, 0, 0}, true)->guid);
  Player(1001, Placed(5001, {10, 0, 0}, true)->guid);  // outside
  Placed(6000, {1, 0, 0}, false);
  Placed(6001, {0, 1, 0}, false, 0.0f);  // a dead soldier
  struct Case {
    uint32_t mask;
    EntityGuid reference;
    EntityGuid found;
  } cases[] = {
      {0x2, 999, 5000},              // the default: a player's character
      {0x1, 6000, 6000},             // the specific character
      {0x1, 6001, 999},              // dead
      {0x8, 999, 7000},              // the vehicle
      {0x20, 999, 5000},             // player 1000
      {0x40, 999, 999},              // player 1001 is outside
      {0x200, 999, 6000},            // non-players: the living soldier
      {0x10, 999, 999},              // every player: one is outside
      {0x30, 999, 999},              // ... which ends the search: bit 5 would find 5000
      {0x400, 999, 999},             // trip mines: runtime objects only
      {0x800 | 0x1000, 999, 999},    // bits above 10 are ignored
  };
  for (const Case& c : cases) EXPECT_EQ(VolumeTrigger_FindInside(Trigger(c.mask, c.reference)), c.found) << c.mask;
  // Bit 1 before bit 4: the player is found first.
  EXPECT_EQ(VolumeTrigger_FindInside(Trigger(0x12)), 5000u);
}

TEST_F(VolumeTriggerTest, EveryPlayerBitCountsOnlyPlayersWithACharacter) {
  CorvaneVolumeTrigger* t = Trigger(0x10);
  // Nobody has a character: kept as the trigger always did, it fires at once.
  Player(1000, 999);
  EXPECT_EQ(VolumeTrigger_FindInside(t), kVolumeTriggerAllPlayers);
  // One player inside, the partner without a character.
  Placed(5000, {0, 0, 0}, true);
  Player(1001, 5000);
  EXPECT_EQ(VolumeTrigger_FindInside(t), kVolumeTriggerAllPlayers);
  EXPECT_EQ(VolumeTrigger_CountInside(t), 2);  // the number of players
  // The partner's character outside.
  Placed(5001, {0, 9, 0}, true);
  Player(1002, 5001);
  EXPECT_EQ(VolumeTrigger_FindInside(t), 999u);
  EXPECT_EQ(VolumeTrigger_CountInside(t), 0);
}

TEST_F(VolumeTriggerTest, APlayerAtNoHealthCountsADeadSoldierDoesNotAndBitsCountOnce) {
  Placed(6000, {0, 0, 0}, false, 0.0f);
  CorvaneVolumeTrigger* any = Trigger(0x4);
  EXPECT_EQ(VolumeTrigger_FindInside(any), 999u);
  Player(1000, Placed(5000, {0, 0, 0}, true, 0.0f)->guid);
  CharacterTree_Release();
  EXPECT_EQ(VolumeTrigger_FindInside(any), 5000u);
  // Bits 1 and 2 both count the one player.
  EXPECT_EQ(VolumeTrigger_CountInside(Trigger(0x6)), 2);
  // A character that is not running is not inside.
  CharacterRegistry_Find(5000)->ownState = 0;
  EXPECT_EQ(VolumeTrigger_FindInside(any), 999u);
}

TEST_F(VolumeTriggerTest, TheVehicleBitTestsTheVehiclesEntityLikeACharacter) {
  CorvaneVolumeTrigger* t = Trigger(0x8);
  EXPECT_EQ(VolumeTrigger_FindInside(t), 999u);  // no such vehicle
  // Another entity under the GUID is no vehicle.
  auto* crate = new GameEntity(2, 7000);
  crate->SetWorldPosition(Vec3{0, 0, 0});
  crate->ownState = crate->inheritedState = 1;
  crate->health = 1.0f;
  EXPECT_EQ(VolumeTrigger_FindInside(t), 999u);
  delete crate;
  TriggerTestVehicle* v = Vehicle({0, 0, 9});
  EXPECT_EQ(VolumeTrigger_FindInside(t), 999u);  // outside
  v->SetWorldPosition(Vec3{0, 0, 1});
  EXPECT_EQ(VolumeTrigger_FindInside(t), 7000u);
  EXPECT_EQ(VolumeTrigger_CountInside(t), 1);
  v->health = 0.0f;  // a wreck does not count
  EXPECT_EQ(VolumeTrigger_FindInside(t), 999u);
  v->health = 1.0f;
  v->ownState = 0;  // nor a vehicle that is not running
  EXPECT_EQ(VolumeTrigger_FindInside(t), 999u);
}

TEST_F(VolumeTriggerTest, TheLocalPlayersItemOfKindNineIsTestedByItsInWorldObject) {
  OneItemObject objects;
  GameWeaponsItemState_Install(&objects);
  std::vector<uint8_t> state = GameTriggerWriter_VolumeTriggerState(0xA, Box(), 0x400);
  auto* r = static_cast<CorvaneVolumeTriggerRuntime*>(
      Keep(CorvaneVolumeTriggerRuntime_Create(Msg(153, 9500, state.data(), uint32_t(state.size())))));
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->EvaluateCondition());  // no local player
  LocalPlayerManager_Create();
  Actor* actor = Keep(new Actor(5000));
  LocalPlayerManager_Get()->bodyId = 5000;
  EXPECT_FALSE(r->EvaluateCondition());  // no weapon holder
  WeaponHolder* holder = WeaponHolder_Create();
  actor->weaponHolder = holder;
  WeaponSlot* items = WeaponSlot_Create(holder, kWeaponGroupItem, 1, false);
  WeaponItem* mine = new WeaponItem(kVolumeTriggerItemKind, items, 0x77);
  WeaponItem* other = new WeaponItem(4, items, 0x78);
  struct Case {
    uint32_t current;
    uint32_t kind;
    Vec3 at;
    uint32_t objectOf;
    bool inside;
  } cases[] = {
      {0x77, kVolumeTriggerItemKind, {1, 0, 0}, 0x77, true},
      {0x77, kVolumeTriggerItemKind, {0, 0, 9}, 0x77, false},  // the object outside
      {0x77, kVolumeTriggerItemKind, {1, 0, 0}, 0x99, false},  // the item has no object
      {0x78, 4, {1, 0, 0}, 0x78, false},                       // another kind
      {0, kVolumeTriggerItemKind, {1, 0, 0}, 0x77, false},     // nothing in hand
  };
  for (const Case& c : cases) {
    items->currentItem = c.current;
    (c.current == 0x78 ? other : mine)->kind = c.kind;
    objects.at = c.at;
    objects.id = c.objectOf;
    EXPECT_EQ(r->EvaluateCondition(), c.inside) << c.current << " " << c.objectOf;
  }
  // Without mask bit 10 the item is not looked at.
  items->currentItem = 0x77;
  objects.id = 0x77;
  objects.at = Vec3{1, 0, 0};
  r->triggerMask = 0x2;
  EXPECT_FALSE(r->EvaluateCondition());
  actor->weaponHolder = nullptr;
  WeaponHolder_Free(holder);
  LocalPlayerManager_Destroy();
}

TEST_F(VolumeTriggerTest, RecordsKeepTheMaskAndVersionZeroHasNoVehicle) {
  CorvaneVolumeTrigger* old = Trigger(0x8, 999, 0);
  EXPECT_EQ(old->triggerMask, 0x8u);
  EXPECT_EQ(old->vehicleGuid, 999u);
  CorvaneVolumeTrigger* t = Trigger(0x21);
  EXPECT_EQ(t->vehicleGuid, 7000u);
  CorvaneVolumeTrigger* again = Loaded(new CorvaneVolumeTrigger(9100), Saved(t));
  EXPECT_EQ(again->triggerMask, 0x21u);
  EXPECT_EQ(again->vehicleGuid, 7000u);
  EXPECT_TRUE(Volume_ContainsPoint(again->volume, Vec3{1, 1, 1}));
}

TEST_F(VolumeTriggerTest, TripMinesAreTestedByTheRuntimeObjectsOfAReplicatedTrigger) {
  CorvaneVolumeTrigger* t = Trigger(0x402);
  t->InitialiseState();
  EXPECT_TRUE(t->IsReplicated());
  EXPECT_TRUE(t->DelegatesToRuntime());
  EXPECT_FALSE(Trigger(0x2)->IsReplicated());

  std::vector<uint8_t> state = GameTriggerWriter_VolumeTriggerState(0xA, Box(), 0x402);
  NetMessage* m = Msg(153, 9200, state.data(), uint32_t(state.size()));
  auto* r = static_cast<CorvaneVolumeTriggerRuntime*>(Keep(CorvaneVolumeTriggerRuntime_Create(m)));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->triggerMask, 0x402u);
  EXPECT_TRUE(r->MayFireEvents(2));
  EXPECT_FALSE(r->EvaluateCondition());  // no trip mine
  GameEntityBody* mine = Keep(new GameEntityBody(kTripMineClassId, 9300));
  mine->SetTransform(Vec3{0, 0, 10}, Matrix3_Identity());
  EXPECT_FALSE(r->EvaluateCondition());  // outside
  mine->SetTransform(Vec3{1, 0, 0}, Matrix3_Identity());
  EXPECT_TRUE(r->EvaluateCondition());
  // Without bit 10 the runtime object finds nothing, and a payload without
  // the mask word is refused.
  r->triggerMask = 0x2;
  EXPECT_FALSE(r->EvaluateCondition());
  std::vector<uint8_t> shortState = EngineClassWriter_VolumeTriggerState({}, 0xA, 999, -1.0f, Box());
  EXPECT_FALSE(r->ReadState(&*std::make_unique<RecordStream>(shortState)));
  EXPECT_EQ(r->triggerMask, 0x2u);
}

TEST_F(VolumeTriggerTest, MessagesFromOtherMachinesThanTheHostAreDropped) {
  std::vector<uint8_t> state = GameTriggerWriter_VolumeTriggerState(0x8, Box(), 0x400);
  auto* r = static_cast<CorvaneVolumeTriggerRuntime*>(
      Keep(CorvaneVolumeTriggerRuntime_Create(Msg(153, 9400, state.data(), uint32_t(state.size())))));
  ASSERT_NE(r, nullptr);
  std::vector<uint8_t> other = GameTriggerWriter_VolumeTriggerState(0x8, Box(), 0x402);
  r->HandleMessage(Msg(153, 9400, other.data(), uint32_t(other.size()), /*sender=*/7));
  EXPECT_EQ(r->triggerMask, 0x400u);
  r->HandleMessage(Msg(153, 9400, other.data(), uint32_t(other.size()), NetGame_Get()->hostPlayerId));
  EXPECT_EQ(r->triggerMask, 0x402u);
}

}  // namespace
