// The Character's drops, announcement, placement test and light exposure.
#include <cmath>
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
#include "foundation/time/clock.h"
#include "game/characters/character/character_methods.h"
#include "game/characters/tests/characters_test_support.h"
#include "network/base/net_message.h"
#include "physics/lighting/lighting.h"

namespace {
// Stands for a holder with one item, id 41, in the weapon group and 12 rounds loaded. It ignores
// the holder pointer, so the tests may pass a fake one.
struct DropWeapons : public GameWeaponsSlots, public GameWeaponsItemControl {
  uint32_t WeaponSlot_ItemIds(WeaponHolder*, uint32_t slot, uint32_t* out, uint32_t max) override {
    if (slot != kWeaponGroupWeapon || max < 1) return 0;
    out[0] = 41;
    return 1;
  }
  int32_t Firearm_GetLoadedRounds(WeaponHolder*, uint32_t) override { return 12; }
};

struct Drops : public CharacterMethodsService {
  uint32_t WeaponItem_PickupKey(WeaponHolder*, uint32_t) override { return 0xAB; }
  // Returning false makes the drop fall back to the attach point below; a test that wants a throw
  // from the hand overrides this.
  bool WeaponItem_HandTransform(Character*, uint32_t, Vec3*, Matrix3*, Vec3*) override { return false; }
  bool WeaponItem_AttachPoint(Character*, uint32_t, bool, Vec3* p, Matrix3* m) override {
    *p = attach;
    *m = Matrix3_Identity();
    return true;
  }
  int32_t WeaponItem_ReserveCount(WeaponHolder*, uint32_t) override { return 30; }
  uint32_t Pickup_SpawnMoving(const CharacterPickupSpawn& s) override {
    spawned.push_back(s);
    // The vector has already grown, so the first pickup gets id 601 and no id is repeated until
    // the list is cleared.
    return 600 + uint32_t(spawned.size());
  }
  void Pickup_SetKiller(uint32_t pickup, uint32_t player) override { killers.push_back({pickup, player}); }
  bool PlayerInfo_BankCarriedTags(uint32_t id, uint32_t* taken, uint32_t* team) override {
    // Any other id counts as a player without a record, and the outputs are then left as the
    // caller set them.
    if (id != record) return false;
    *taken = carried;
    *team = 2;
    return true;
  }
  bool Game_TagCarry() override { return tagCarry; }
  Vec3 attach{3, -1, 0};
  uint32_t record = 5;
  uint32_t carried = 3;
  bool tagCarry = true;
  std::vector<CharacterPickupSpawn> spawned;
  std::vector<std::pair<uint32_t, uint32_t>> killers;
};

// Records messages in place of delivering them. The three lists grow together, so one index
// describes one message, and the fields are copied because the message itself may go back to its
// pool.
struct Destinations : public NetDeliveryHooks {
  bool DeliverToDestination(NetMessage* m) override {
    types.push_back(m->type);
    targets.push_back(m->target);
    flags.push_back(m->flags);
    return true;
  }
  std::vector<uint16_t> types;
  std::vector<uint32_t> targets;
  std::vector<uint32_t> flags;
};

class CharacterMethodsTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    // One object answers two interfaces, so it is installed once for each.
    GameWeaponsSlots_Install(&weapons_);
    GameWeaponsItemControl_Install(&weapons_);
    CharacterMethodsService_Install(&drops_);
  }
  void TearDown() override {
    // The holders are really the address of an int. They are cleared before the base teardown so
    // that nothing there can handle one as a real WeaponHolder.
    for (Character* c : armed_) c->weaponHolder = nullptr;
    CharacterMethodsService_Install(nullptr);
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
    // The hooks are locals of the test bodies and are already gone here, so the pointer is dropped
    // before the base teardown runs.
    NetDeliveryHooks_Install(nullptr);
    CharactersTest::TearDown();
  }
  // A Character whose holder is answered by the weapon service double.
  Character* Armed(EntityGuid guid, bool player) {
    Character* c = MakeCharacter(guid);
    c->weaponHolder = reinterpret_cast<WeaponHolder*>(&holderTag_);
    if (player) c->stateFlags |= kCharStatePlayer;
    // Matches the default record of the Drops double, so its carried tags and team are found
    // unless a test changes the record.
    c->playerInfoId = 5;
    armed_.push_back(c);
    return c;
  }
  DropWeapons weapons_;
  Drops drops_;
  int holderTag_ = 0;
  std::vector<Character*> armed_;
};
}  // namespace

TEST_F(CharacterMethodsTest, AnItemNotHeldOrWithoutPickupIsNotDropped) {
  Character* c = Armed(9701, false);
  // The holder double lists item 41 alone, so 42 is not held. The second call asks for 41 but has
  // no holder to look in.
  Character_DropItem(c, 42, true, false);
  EXPECT_TRUE(drops_.spawned.empty());
  c->weaponHolder = nullptr;
  Character_DropItem(c, 41, true, false);
  EXPECT_TRUE(drops_.spawned.empty());
}

TEST_F(CharacterMethodsTest, ADropLeavesAtMostTwoMetresASecondWithItsQuantity) {
  Character* soldier = Armed(9702, false);
  soldier->modeFlags |= kCharModeAttrib13;
  Character_DropItem(soldier, 41, true, false);
  ASSERT_EQ(drops_.spawned.size(), 1u);
  const CharacterPickupSpawn& s = drops_.spawned[0];
  EXPECT_EQ(s.definition, 0xABu);
  // The soldier's pickup carries -1 in place of a round count; the player's drops below carry real
  // counts.
  EXPECT_EQ(s.quantity, -1);
  EXPECT_EQ(s.team, 4u);
  EXPECT_EQ(s.flag, 1u);
  EXPECT_EQ(s.kind, 1u);
  // Thrown sideways from the attach point: the unit horizontal direction,
  // and a spin about the vertical cross of it.
  EXPECT_NEAR(s.velocity.x, 1.0f, 1e-5f);
  EXPECT_NEAR(s.velocity.y, 0.0f, 1e-5f);
  EXPECT_NEAR(s.spin.z, 2.0f, 1e-5f);
  EXPECT_NEAR(s.spin.x, 0.0f, 1e-5f);

  Character* player = Armed(9703, true);
  Character_DropItem(player, 41, true, true);
  Character_DropItem(player, 41, false, true);
  ASSERT_EQ(drops_.spawned.size(), 3u);
  // The third argument decides whether the reserve goes along: 12 loaded + 30 in reserve = 42 when
  // it is true, 12 when it is false.
  EXPECT_EQ(drops_.spawned[1].quantity, 42);
  EXPECT_EQ(drops_.spawned[2].quantity, 12);
  EXPECT_NEAR(Vec3_Length(drops_.spawned[1].spin), 2.0f, 1e-5f);  // the third column, either way
  EXPECT_NEAR(std::fabs(drops_.spawned[1].spin.z), 2.0f, 1e-5f);
}

TEST_F(CharacterMethodsTest, AHandThrowOfThreeMetresASecondIsClampedToTwo) {
  // Supplies a hand transform, so the attach point is not used. The z of 0.5 proves it, since the
  // attach point has z 0. The velocity (3, 0, 0) is over the limit and comes out as (2, 0, 0),
  // with its direction kept.
  struct Hand : public Drops {
    bool WeaponItem_HandTransform(Character*, uint32_t, Vec3* p, Matrix3* m, Vec3* v) override {
      *p = Vec3{0, -1, 0.5f};
      *m = Matrix3_Identity();
      *v = Vec3{3, 0, 0};
      return true;
    }
  } hand;
  CharacterMethodsService_Install(&hand);
  Character* c = Armed(9704, false);
  Character_DropItem(c, 41, false, false);
  ASSERT_EQ(hand.spawned.size(), 1u);
  EXPECT_NEAR(hand.spawned[0].velocity.x, 2.0f, 1e-5f);
  EXPECT_NEAR(hand.spawned[0].velocity.z, 0.0f, 1e-5f);
  EXPECT_NEAR(hand.spawned[0].position.z, 0.5f, 1e-5f);
  // The service points at a local of this test, so the fixture's double is put back before that
  // local goes out of scope.
  CharacterMethodsService_Install(&drops_);
}

TEST_F(CharacterMethodsTest, DogTagsCountTheCarriedTagsOnlyWithTagCarry) {
  struct Case {
    uint32_t record;
    bool tagCarry;
    int32_t quantity;
    uint32_t team;
  };
  // Record 5 is the character's own: 3 carried tags + 1 for himself = 4 with tag carry, and 1
  // without, with team 2 from the record in both cases. Record 77 does not match, so the team
  // falls back to 4 and tag carry gives 2.
  const Case cases[] = {{5, true, 4, 2}, {5, false, 1, 2}, {77, true, 2, 4}, {77, false, 1, 4}};
  for (const Case& k : cases) {
    drops_.spawned.clear();
    drops_.record = k.record;
    drops_.tagCarry = k.tagCarry;
    // The loop variable must stay a reference into the array, because its address gives the case
    // index and so the ids 9710 to 9713.
    Character* c = Armed(9710 + uint32_t(&k - cases), false);
    EXPECT_EQ(Character_DropDogTag(c, 12345), kEntityGuidNone);  // no killer body: nothing returned
    ASSERT_EQ(drops_.spawned.size(), 1u);
    const CharacterPickupSpawn& s = drops_.spawned[0];
    EXPECT_EQ(s.definition, kDogTagDefinition);
    EXPECT_EQ(s.quantity, k.quantity) << k.record << " " << k.tagCarry;
    EXPECT_EQ(s.team, k.team);
    EXPECT_EQ(s.ownerId, 5u);
    // Up is negative y in this world, so the tag starts 0.25 above the body's position.
    EXPECT_NEAR(s.position.y, c->GetWorldPosition().y - 0.25f, 1e-5f);  // nothing hit below
  }
  // Id 12345 names no body, so the pickups are spawned without a killer being set on them.
  EXPECT_TRUE(drops_.killers.empty());
}

TEST_F(CharacterMethodsTest, ThePlayerIsAnnouncedOnce) {
  Destinations hooks;
  NetDeliveryHooks_Install(&hooks);
  // The player flag is set directly here, without Character_BecomePlayer, so no announcement has
  // gone out before the calls under test.
  Character* c = Armed(9720, true);
  c->playerInfoId = kEntityGuidNone;
  Character_AnnouncePlayer(c);
  // A call without a player id sends nothing and does not use up the one announcement, as the next
  // call shows.
  EXPECT_TRUE(hooks.types.empty());
  c->playerInfoId = 5;
  Character_AnnouncePlayer(c);
  Character_AnnouncePlayer(c);
  ASSERT_EQ(hooks.types.size(), 1u);
  EXPECT_EQ(hooks.types[0], kPlayerAnnounceType);
  EXPECT_EQ(hooks.targets[0], 5u);
  EXPECT_TRUE(hooks.flags[0] & 1u);
}

// Becoming a player's Character announces it to that player's manager, once
// for the Character's life: not again for another player, not while
// suppressed, not for no player (999), and not while the message pool is
// empty (it stays unannounced, so a later call sends it).
TEST_F(CharacterMethodsTest, BecomingThePlayersCharacterAnnouncesItOnce) {
  Destinations hooks;
  NetDeliveryHooks_Install(&hooks);
  Character* once = MakeCharacter(9721);
  Character_BecomePlayer(once, 1000);
  Character_BecomePlayer(once, 1000);  // the player's already
  Character_BecomeAI(once, kEntityGuidNone);
  Character_BecomePlayer(once, 1001);  // announced before
  ASSERT_EQ(hooks.types.size(), 1u);
  EXPECT_EQ(hooks.types[0], kPlayerAnnounceType);
  EXPECT_EQ(hooks.targets[0], 1000u);
  EXPECT_TRUE(hooks.flags[0] & 1u);
  // The same field serves as the request for silence and as the record that the message went out:
  // sending sets it to 1, and a 1 set beforehand blocks sending, as with the next character.
  EXPECT_EQ(once->suppressPlayerAnnounce, 1);

  Character* quiet = MakeCharacter(9722);
  quiet->suppressPlayerAnnounce = 1;
  Character_BecomePlayer(quiet, 1000);
  Character* nobody = MakeCharacter(9723);
  // The old id 7 is planted so that announcing to a stale player would show up as a second
  // message.
  nobody->playerInfoId = 7;
  Character_BecomePlayer(nobody, kEntityGuidNone);
  EXPECT_EQ(hooks.types.size(), 1u);
  EXPECT_EQ(nobody->suppressPlayerAnnounce, 0);

  std::vector<NetMessage*> held;
  // Takes messages until the pool has none left. The cap ends the loop even if allocation never
  // fails.
  while (held.size() < 65536)
    if (NetMessage* m = NetMessage_Alloc(1, 0, 0, nullptr)) held.push_back(m);
    else break;
  Character* starved = MakeCharacter(9724);
  Character_BecomePlayer(starved, 1002);
  // Everything goes back before the retry, which needs a free message itself.
  for (NetMessage* m : held) NetMessage_Free(m);
  EXPECT_EQ(hooks.types.size(), 1u);
  EXPECT_EQ(starved->suppressPlayerAnnounce, 0);
  Character_AnnouncePlayer(starved);
  ASSERT_EQ(hooks.types.size(), 2u);
  // The player id was kept although the first send failed, so the retry needs no new call to
  // Character_BecomePlayer.
  EXPECT_EQ(hooks.targets[1], 1002u);
}

TEST_F(CharacterMethodsTest, FacingIgnoresZeroAndIsNormalised) {
  Character* c = Armed(9730, false);
  // A zero vector has no direction and normalising it would divide by zero, so the facing stays as
  // it was.
  Character_SetFacing(c, Vec3{0, 0, 0});
  EXPECT_EQ(c->facing.z, 1.0f);
  // The length is 5, so the result is 3/5 and 4/5.
  Character_SetFacing(c, Vec3{3, 0, 4});
  EXPECT_NEAR(c->facing.x, 0.6f, 1e-6f);
  EXPECT_NEAR(c->facing.z, 0.8f, 1e-6f);
}

TEST_F(CharacterMethodsTest, PlacementWithBitTwelveNeedsNoTest) {
  Character* c = Armed(9740, false);
  c->homePosition = Vec3{NAN, 0, 0};  // never free when tested
  EXPECT_FALSE(Character_IsPlacementFree(c));
  // The position is still NAN, so a true answer here means that the flag skipped the test and not
  // that the place was found free.
  c->stateFlags |= kCharStateNoPlacementTest;
  EXPECT_TRUE(Character_IsPlacementFree(c));
  c->stateFlags &= ~kCharStateNoPlacementTest;
  c->homePosition = Vec3{0, 0, 0};
  EXPECT_TRUE(Character_IsPlacementFree(c));  // nothing in an empty world
}

TEST_F(CharacterMethodsTest, LightExposureFollowsAThreeFrameRhythm) {
  LightSystem_Init();
  Time_Init();
  Character* c = Armed(9750, false);
  c->SetTransform(Vec3{0, 0, 0}, Matrix3_Identity(), false);
  // A light reaching only the eyes, 1.2 above the body.
  Light* l = Light_Create();
  ASSERT_NE(l, nullptr);
  l->position = Vec3{0, -1.2f, 0};
  l->radius = 0.05f;
  // The light was moved and sized after its creation, so the tree is updated before the first
  // sample is taken.
  LightTree_Update();
  std::vector<float> seen;
  uint32_t pointsSeen = 0;
  for (int frame = 0; frame < 6; ++frame) {
    // Read before sampling, since the frame counter picks which of the three points is refreshed
    // in this frame. The test follows the counter and so does not depend on where it starts.
    const uint32_t point = FrameClock_Get().frameCounter % 3;
    pointsSeen |= 1u << point;
    Character_SampleLight(c);
    seen.push_back(c->lightSamples[point]);
    // The exposure is the mean of all three stored samples in every frame, including the first
    // ones, when two of them have not been refreshed yet.
    EXPECT_NEAR(c->lightExposure, (c->lightSamples[0] + c->lightSamples[1] + c->lightSamples[2]) * 0.33333334f,
                1e-6f);
    // Advances the frame counter; without it the same point would be sampled six times.
    Time_EndFrame();
  }
  LightSystem_Shutdown();
  // 7 is 1 + 2 + 4, one bit for each point.
  EXPECT_EQ(pointsSeen, 7u);
  // Six frames visit each point twice, three frames apart. Nothing moves in between, so both
  // values must be exactly equal. Writing the bound as i + 3 avoids an unsigned subtraction.
  for (size_t i = 0; i + 3 < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i + 3]);
  // Only the eyes see the light; the other two points see the ambient.
  EXPECT_GT(c->lightSamples[0], c->lightSamples[1]);
  EXPECT_EQ(c->lightSamples[1], c->lightSamples[2]);
}
