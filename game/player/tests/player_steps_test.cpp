/*
 * Checks the controller's smaller steps: view mode, zoom, posture, weapon and item choice, and
 * revive. The weapon system is replaced by doubles that hold a few numbered items and record what
 * the controller selects or uses. The fixture installs them and points the body's holder at them,
 * and a case then presses a slot, runs one step and looks at the recorded calls. Many steps act on
 * a fresh press or after a delay, so the order of press, step and release matters.
 */
#include <vector>

#include "animation/services/game_entities_plane_probes.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_entities_phys_objects.h"
#include "game/characters/services/game_entities_pickups.h"
#include "game/characters/services/game_entities_traps.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/player/services/game_entities_airlocks.h"
#include "game/player/services/game_entities_triggers.h"
#include "game/characters/services/game_entities_squads.h"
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
#include "entity/core/entity_core.h"
#include "game/characters/actor/actor_queries.h"
#include "game/player/tests/player_test_support.h"
#include "network/base/net_message.h"

namespace {

// A holder with a scoped rifle (class 1), a pistol (class 1 too, as its
// second weapon) and binoculars of class 11 under ids 1..3.
struct TestWeapons : public GameWeaponsSlots,
                     public GameWeaponsItemState,
                     public GameWeaponsItemControl,
                     public GameWeaponsSights {
  uint32_t WeaponSlot_CurrentItem(WeaponHolder*, uint32_t slot) override {
    return slot == kWeaponGroupWeapon ? current : 0;
  }
  // Item 1 has a class that a case can change, to stand for a weapon without a scope; 2 is always
  // of class 1 and other ids of class 11.
  uint32_t WeaponItem_Class(WeaponHolder*, uint32_t id) override { return id == 1 ? weaponClass : id == 2 ? 1 : 11; }
  // Goes round the ids 1 to 3: forward from 3 gives 1, and back from 1 gives (1 + 1) % 3 + 1 = 3.
  uint32_t WeaponSlot_StepSelectable(WeaponHolder*, uint32_t, uint32_t from, bool forward, bool) override {
    return forward ? from % 3 + 1 : (from + 1) % 3 + 1;
  }
  // Makes the choice current at once, and the list still shows how many selections were made.
  void WeaponSlot_Select(WeaponHolder*, uint32_t, uint32_t id, bool) override {
    selected.push_back(id);
    current = id;
  }
  // The zoom has no limits here; the result says whether it changed, so a call with neither
  // direction returns false.
  bool Firearm_ZoomStep(WeaponHolder*, uint32_t, bool in, bool out) override {
    const float before = zoom;
    zoom += in ? 1.0f : out ? -1.0f : 0.0f;
    return zoom != before;
  }
  bool Firearm_ZoomBy(WeaponHolder*, uint32_t, float v) override {
    zoom += v;
    return true;
  }
  float Firearm_CurrentZoom(WeaponHolder*, uint32_t) override { return zoom; }
  float Firearm_ResetZoom(WeaponHolder*, uint32_t) override { return zoom = 2.0f; }
  float Firearm_ScopeFov(WeaponHolder*, uint32_t) override { return 0.5f; }
  uint32_t current = 1;
  uint32_t weaponClass = 1;
  float zoom = 2.0f;
  std::vector<uint32_t> selected;
};

// An "Item" group of four items (ids 10..13: a grenade of class 7, an empty
// one, a trip mine of class 9 and a rock of class 12); 10 is held and ready.
struct TestItems : public TestWeapons {
  uint32_t WeaponSlot_CurrentItem(WeaponHolder*, uint32_t slot) override {
    return slot == kWeaponGroupItem ? held : 0;
  }
  uint32_t WeaponItem_Class(WeaponHolder*, uint32_t id) override {
    return id == 10 || id == 11 ? 7 : id == 12 ? 9 : id == 13 ? 12 : 0;
  }
  // Never writes more than max entries and returns the number written.
  uint32_t WeaponSlot_ItemIds(WeaponHolder*, uint32_t, uint32_t* out, uint32_t max) override {
    uint32_t n = 0;
    for (uint32_t id = 10; id < 14 && n < max; ++id) out[n++] = id;
    return n;
  }
  // Goes round 10 to 13 without looking at whether an item can be used, so passing over 11 is left
  // to the controller.
  uint32_t WeaponSlot_StepSelectable(WeaponHolder*, uint32_t, uint32_t from, bool forward, bool) override {
    return forward ? (from >= 13 ? 10 : from + 1) : (from <= 10 ? 13 : from - 1);
  }
  // Item 11 fails this test and is also the empty one, so it serves both the next key and the
  // grenade key.
  bool WeaponItem_CanUse(WeaponHolder*, uint32_t id) override { return id != 11; }
  bool WeaponItem_IsEmpty(WeaponHolder*, uint32_t id) override { return id == 11; }
  uint32_t WeaponItem_StateWord(WeaponHolder*, uint32_t id) override { return id == held ? heldWord : 0x60030u; }
  void WeaponSlot_Select(WeaponHolder*, uint32_t, uint32_t id, bool) override {
    selected.push_back(id);
    held = id;
  }
  void WeaponItem_RequestAction(WeaponHolder*, uint32_t id) override { actions.push_back(id); }
  uint32_t held = 10;
  uint32_t heldWord = 0x60030u;  // ready: state 3, transition 0x60000
  std::vector<uint32_t> actions;
};

struct PartnerRecords : public GameEntitiesPlayerInfo {
  uint32_t Game_GetPartnerPlayerId() override { return 9600; }
  // Answers with the same pair for whatever id is asked: 9600 is the player entity, 9601 the body
  // that the revive case creates.
  bool PlayerInfo_FindByEntityOrBody(uint32_t, uint32_t* entity, uint32_t* body) override {
    *entity = 9600;
    *body = 9601;
    return true;
  }
};

struct MessageLog : public NetDeliveryHooks {
  bool SendMessage(NetMessage* m) override { return Keep(m); }
  bool DeliverToEntity(NetMessage* m) override { return Keep(m); }
  // Both ways of sending end up here, so the counts do not depend on which one the controller
  // takes.
  bool Keep(NetMessage* m) {
    types.push_back(m->type);
    return true;
  }
  std::vector<uint16_t> types;
};

class PlayerStepsTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // The base set-up has to come first, since it provides the body that receives the holder
    // below.
    GameWeaponsSlots_Install(&weapons);
    GameWeaponsItemState_Install(&weapons);
    GameWeaponsItemControl_Install(&weapons);
    GameWeaponsSights_Install(&weapons);
    body->weaponHolder = reinterpret_cast<WeaponHolder*>(&weapons);  // only the double reads it
  }
  void TearDown() override {
    // The holder is really the test double, so the pointer is dropped before the base tears the
    // body down.
    body->weaponHolder = nullptr;
    // Clears services that single cases install as well. A failed ASSERT leaves a case early, and
    // this keeps its local doubles from staying installed.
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
    GameEntitiesPlaneProbes_Install(nullptr);
    GameEntitiesGhosts_Install(nullptr);
    GameEntitiesPlayerInfo_Install(nullptr);
    GameEntitiesPlayerTeams_Install(nullptr);
    GameEntitiesNetPlayers_Install(nullptr);
    GameEntitiesContacts_Install(nullptr);
    GameEntitiesDamage_Install(nullptr);
    GameEntitiesPhysObjects_Install(nullptr);
    GameEntitiesPickups_Install(nullptr);
    GameEntitiesTraps_Install(nullptr);
    GameEntitiesAreas_Install(nullptr);
    GameEntitiesAirlocks_Install(nullptr);
    GameEntitiesTriggers_Install(nullptr);
    GameEntitiesSquads_Install(nullptr);
    NetDeliveryHooks_Install(nullptr);
    PlayerTest::TearDown();
  }
  // Moves the clock before each view step. 15 frames are 0.25 s, enough to get past the 0.2 s wait
  // between two view changes.
  void View(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      Frame(1.0f / 60.0f);
      PlayerController_UpdateViewMode(pc, body);
    }
  }
  TestWeapons weapons;
};

TEST_F(PlayerStepsTest, TheAimToggleTakesOverALatchedScope) {
  Set(kActScopeToggle, 1.0f);
  View();
  // Released after a single step; from here on the latch alone has to bring up the scope.
  Set(kActScopeToggle, 0.0f);
  EXPECT_TRUE(pc->scopeToggle);
  View(15);
  EXPECT_EQ(pc->viewMode, 3u);
  Set(kActAdsToggle, 1.0f);
  View();
  Set(kActAdsToggle, 0.0f);
  EXPECT_FALSE(pc->scopeToggle);
  EXPECT_TRUE(pc->aimToggle);
  View(15);
  EXPECT_EQ(pc->viewMode, 2u);
}

TEST_F(PlayerStepsTest, AScopelessWeaponAims) {
  weapons.weaponClass = 0;
  Set(kActScopeToggle, 1.0f);
  View();
  EXPECT_FALSE(pc->scopeToggle);
  EXPECT_TRUE(pc->aimToggle);
  Set(kActScopeToggle, 0.0f);
  // Without this the latched aim would give view 2 by itself, and the scope hold would prove
  // nothing.
  pc->aimToggle = 0;
  Set(kActAdsOrScope, 1.0f);  // the scope hold gives the aim view
  View(15);
  EXPECT_EQ(pc->viewMode, 2u);
}

TEST_F(PlayerStepsTest, ASecondChangeWithinPointTwoSecondsWaits) {
  Set(kActAdsOnly, 1.0f);
  View(15);
  ASSERT_EQ(pc->viewMode, 2u);
  Set(kActAdsOnly, 0.0f);
  Set(kActAdsOrScope, 1.0f);
  View();
  EXPECT_EQ(pc->viewMode, 3u);  // 0.25 s after the first: at once
  Set(kActAdsOrScope, 0.0f);
  View();
  EXPECT_EQ(pc->viewMode, 3u);  // held off
  // With the held-off step before it this makes 13 frames, about 0.217 s since the last change,
  // just past the wait.
  View(12);
  EXPECT_EQ(pc->viewMode, 1u);
}

TEST_F(PlayerStepsTest, SprintingClearsTheTogglesAndLeavingTheScopeReleasesTheBreath) {
  // The latch is set directly, without a key press, because only what clears it matters here.
  pc->scopeToggle = 1;
  View(15);
  ASSERT_EQ(pc->viewMode, 3u);
  HeartRateModel* h = Heart();
  h->holdAllowed = h->holdLimit = h->steadyLimit = 200.0f;
  HeartRate_SetBreathHeld(h, true);
  body->speedMode = 3;
  View(15);
  // The three latches are zero or positive, so a sum of zero means that none is left on.
  EXPECT_EQ(pc->scopeToggle + pc->aimToggle + pc->binocularToggle, 0);
  EXPECT_EQ(pc->viewMode, 1u);
  EXPECT_FALSE(h->breathHeld);
}

TEST_F(PlayerStepsTest, TheScopeZoomsAndPublishesItsScale) {
  pc->zoomReference = 0.0f;  // no binoculars' reference: the scale stays 0.3
  pc->scopeToggle = 1;
  View(15);
  ASSERT_EQ(pc->viewMode, 3u);
  world.camera.mode = 1;
  Set(kActZoomInTap, 1.0f);
  View();
  Set(kActZoomInTap, 0.0f);
  // One tap adds the double's step of 1 to the starting zoom of 2.
  EXPECT_EQ(pc->zoomLevel, 3.0f);
  EXPECT_EQ(PlayerController_Variables().zoomScale, 0.3f);
  pc->zoomReference = 4.0f;
  View();
  // Scope field of view over the reference, times the zoom: 0.5 / 4 * 3 = 0.375.
  EXPECT_NEAR(PlayerController_Variables().zoomScale, 0.5f / 4.0f * 3.0f, 1e-6f);
  // Back to normal: the zoom returns to its default.
  pc->scopeToggle = 0;
  View(15);
  EXPECT_EQ(pc->viewMode, 1u);
  // 2 is what the double's reset returns, so the level follows the weapon's answer.
  EXPECT_EQ(pc->zoomLevel, 2.0f);
}

TEST_F(PlayerStepsTest, CrouchInCoverIsQueuedAndProneTogglesOncePerPress) {
  body->posture = 4;
  Set(kActCrouch, 1.0f);
  PlayerController_UpdatePosture(pc, body);
  EXPECT_EQ(body->moveMode, 2u);
  body->posture = 0;
  Set(kActCrouch, 0.0f);

  Set(kActProne, 1.0f);
  // Five steps with the key held count as one press.
  for (int i = 0; i < 5; ++i) PlayerController_UpdatePosture(pc, body);
  EXPECT_EQ(keys.Count(0x6e0c16c4), 1);  // on_prone once while held
  Set(kActProne, 0.0f);
  // A step with the key up is needed in between; without it the controller would see one long
  // press.
  PlayerController_UpdatePosture(pc, body);
  Set(kActProne, 1.0f);
  PlayerController_UpdatePosture(pc, body);
  // The first press accounts for one, so the second must add exactly one more, under either of the
  // two prone keys.
  EXPECT_EQ(keys.Count(0x6e0c16c4) + keys.Count(0x6e371176), 2);
}

TEST_F(PlayerStepsTest, TwoNextPressesWithinPointThreeSecondsSelectOnce) {
  // Far enough in the past that the 0.25 s without weapon choice after creation is over.
  body->createTime = -10.0f;
  Set(kActWeaponNext, 1.0f);
  PlayerController_UpdateWeaponGroup(pc, body);
  Set(kActWeaponNext, 0.0f);
  Frame(1.0f / 60.0f);
  // Six steps are 0.1 s, so the second press falls inside the 0.3 s delay.
  for (int i = 0; i < 6; ++i) PlayerController_UpdateWeaponGroup(pc, body);
  Set(kActWeaponNext, 1.0f);
  PlayerController_UpdateWeaponGroup(pc, body);
  Set(kActWeaponNext, 0.0f);
  EXPECT_EQ(pc->pendingWeaponId, 3u);  // moved twice from 1
  EXPECT_TRUE(weapons.selected.empty());
  // 17 steps are about 0.283 s after the second press, but some 0.4 s after the first, so the
  // second press must have restarted the delay.
  for (int i = 0; i < 17; ++i) PlayerController_UpdateWeaponGroup(pc, body);
  EXPECT_TRUE(weapons.selected.empty());
  // Three more steps bring the wait to about 0.333 s, and only the last of the two choices is
  // selected.
  for (int i = 0; i < 3; ++i) PlayerController_UpdateWeaponGroup(pc, body);
  ASSERT_EQ(weapons.selected.size(), 1u);
  EXPECT_EQ(weapons.selected[0], 3u);
  // No weapon choice within 0.25 s of the body's creation.
  body->createTime = GameClock_Time();
  // The body is now brand new, so this press must not even leave a pending weapon.
  Set(kActWeaponRifle, 1.0f);
  PlayerController_UpdateWeaponGroup(pc, body);
  EXPECT_EQ(pc->pendingWeaponId, 0u);
}

TEST_F(PlayerStepsTest, AReviveStartsOnceAndStopsOnce) {
  PartnerRecords records;
  GameEntitiesPlayerInfo_Install(&records);
  MessageLog log;
  NetDeliveryHooks_Install(&log);
  ContextMoveState move;
  body->contextMove = &move;
  Character* self = MakeCharacter(kBodyId);
  (void)self;
  // Has the body id that the partner record gives out, which is how the controller's lookup leads
  // to this actor.
  Actor* partner = Keep(new Actor(9601));
  partner->stance = 3;
  partner->health = 50.0f;
  Set(kActInteract, 1.0f);
  // Held for four steps and then released for four, so a message sent on each step instead of on
  // the change would be counted four times.
  for (int i = 0; i < 4; ++i) PlayerController_UpdateInteraction(pc, body);
  Set(kActInteract, 0.0f);
  for (int i = 0; i < 4; ++i) PlayerController_UpdateInteraction(pc, body);
  int starts = 0, stops = 0;
  // A comparison adds 1 when it is true, which counts both message types in one pass.
  for (uint16_t t : log.types) starts += t == kGameMsgReviveStart, stops += t == kGameMsgReviveStop;
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(stops, 1);
  // The move state is a local of this case, so the body must not keep pointing at it.
  body->contextMove = nullptr;
}

TEST_F(PlayerStepsTest, TheItemKeysChooseAndUseTheHeldItem) {
  TestItems items;
  // Replaces the fixture's weapon double in all four services and in the holder; mixing the two
  // would give answers from different sets of items.
  GameWeaponsSlots_Install(&items);
  GameWeaponsItemState_Install(&items);
  GameWeaponsItemControl_Install(&items);
  GameWeaponsSights_Install(&items);
  body->weaponHolder = reinterpret_cast<WeaponHolder*>(&items);
  // Next skips the item whose use test fails and fires the trip mine's key.
  Set(kActItemNext, 1.0f);
  PlayerController_UpdateItemSelection(pc, body);
  Set(kActItemNext, 0.0f);
  ASSERT_EQ(items.selected.size(), 1u);
  // From 10 the next is 11, which can't be used, so the step goes on to 12.
  EXPECT_EQ(items.selected[0], 12u);
  EXPECT_EQ(keys.Count(0xee59ba56), 1);
  // The rock key leaves the trip class.
  Set(kActSelectRock, 1.0f);
  PlayerController_UpdateItemSelection(pc, body);
  Set(kActSelectRock, 0.0f);
  EXPECT_EQ(items.held, 13u);
  EXPECT_EQ(keys.Count(0x76a4c3af), 1);
  // The grenade key takes the first class-7 item that is not empty.
  Set(kActSelectGrenade, 1.0f);
  PlayerController_UpdateItemSelection(pc, body);
  Set(kActSelectGrenade, 0.0f);
  // 10 comes first in the list, is of class 7 and is not empty, so 11 is not reached.
  EXPECT_EQ(items.held, 10u);
  // Using it asks for its action; not while sprinting or in another view.
  Set(kActUseItemBegin, 1.0f);
  body->speedMode = 3;
  PlayerController_UpdateItemSelection(pc, body);
  EXPECT_TRUE(items.actions.empty());
  body->speedMode = 0;
  // The key has been down since the sprint, and the use goes through as soon as the sprint is
  // over.
  PlayerController_UpdateItemSelection(pc, body);
  EXPECT_EQ(items.actions.size(), 1u);
  // Back to the fixture's double before the local items end, so that neither the holder nor a
  // service points at a dead object.
  body->weaponHolder = reinterpret_cast<WeaponHolder*>(&weapons);
  GameWeaponsSlots_Install(&weapons);
  GameWeaponsItemState_Install(&weapons);
  GameWeaponsItemControl_Install(&weapons);
  GameWeaponsSights_Install(&weapons);
}

}  // namespace
