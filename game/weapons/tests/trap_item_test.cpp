// Trap and trip-mine placements (message 32877) and the wire's length rules.
#include <gtest/gtest.h>

#include <limits>

#include "animation/services/game_entities_plane_probes.h"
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
#include "game/weapons/items/trap_item.h"
#include "game/weapons/tests/items_test_support.h"

namespace {

// Entity 5000 belongs to player 7 on machine 7, everything else to player 1, who is both host and
// local. A placement for 5000 is therefore genuine when its sender is 7.
class TrapItemTest : public ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    NetGame* game = NetGame_Get();
    game->networked = true;
    game->hostPlayerId = 1;
    game->localPlayerId = 1;
    game->ownerOf = [](uint32_t guid) { return guid == 5000 ? 7u : 1u; };
    game->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  }
  // A negative size keeps the length the writer returned; another size cuts the bytes there and
  // may not exceed the trip mine's length, the size of the buffer. The message and its payload are
  // members, so the returned pointer is good until the next call.
  NetMessage* Placement(const TrapPlacement& p, uint32_t sender, int32_t size = -1) {
    uint8_t bytes[kTripMinePlacementBytes];
    const uint32_t n = TrapPlacement_Write(bytes, p);
    payload_.assign(bytes, bytes + (size < 0 ? n : uint32_t(size)));
    message_ = NetMessage{};
    message_.type = kMsgTrapPlaced;
    // Taken after the assign, which may move the vector's storage.
    message_.payload = payload_.data();
    message_.payloadLength = uint16_t(payload_.size());
    message_.sender = sender;
    return &message_;
  }
  // A trap at (1, 2, 3), and the trip mine there with its wire to (4, 2, 3).
  static TrapPlacement Trap() {
    TrapPlacement p;
    p.point = {1, 2, 3};
    p.itemId = kTrapId;
    return p;
  }
  static TrapPlacement Mine() {
    TrapPlacement p = Trap();
    p.itemId = kMineId;
    p.wire = true;
    p.endPoint = {4, 2, 3};
    return p;
  }
};

TEST_F(TrapItemTest, PlacementsNameTheirItemKindAndComeFromThePlacersMachine) {
  const TrapPlacement trap = Trap(), mine = Mine();
  TrapPlacement out;
  ASSERT_TRUE(TrapPlacement_Accept(Placement(trap, 7), 5000, &out));
  EXPECT_FALSE(out.wire);
  EXPECT_EQ(out.itemId, kTrapId);
  ASSERT_TRUE(TrapPlacement_Accept(Placement(mine, 7), 5000, &out));
  EXPECT_TRUE(out.wire);
  EXPECT_FLOAT_EQ(out.endPoint.x, 4.0f);

  // Each rejected message differs from an accepted one in a single respect, so a refusal points at
  // one rule.
  TrapPlacement grenade = trap;
  grenade.itemId = kGrenadeId;
  TrapPlacement mineAsTrap = mine;
  // Without the flag the writer produces the short form, which then carries the trip mine's id.
  mineAsTrap.wire = false;
  TrapPlacement nan = trap;
  nan.rotation.w = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    TrapPlacement p;
    uint32_t sender;
    int32_t size;
  } cases[] = {{"another machine", trap, 3, -1},      {"a grenade", grenade, 7, -1},
               {"the mine without a wire", mineAsTrap, 7, -1}, {"not finite", nan, 7, -1},
               {"between the two sizes", mine, 7, 40}, {"short", trap, 7, 28}};
  // A size of 40 lies past the 32 bytes of a trap but short of a whole mine, and 28 ends just
  // before the item id.
  for (const Case& c : cases) EXPECT_FALSE(TrapPlacement_Accept(Placement(c.p, c.sender, c.size), 5000, &out)) << c.what;
}

// The game entities' side of the item's creation step, as it is asked.
class PlacedCharges : public GameEntitiesTraps {
 public:
  // The two constructors return different ids, 700 and 701, so the caller's result tells which one
  // was asked.
  uint32_t TrapEntity_Construct(uint32_t owner, uint32_t category, uint32_t key, const Vec3& point,
                                const Quat&) override {
    // A plain trap has no end point; the 0 fills the field so that whole records can be compared.
    made.push_back({false, owner, category, key, point.x, 0.0f});
    return 700;
  }
  uint32_t TrapEntity_ConstructVariant(uint32_t owner, uint32_t category, uint32_t key, const Vec3& point,
                                       const Quat&, const Vec3& end, const Quat&) override {
    made.push_back({true, owner, category, key, point.x, end.x});
    return 701;
  }
  struct Made {
    bool variant;
    uint32_t owner, category, key;
    float x, endX;
    bool operator==(const Made&) const = default;
  };
  std::vector<Made> made;
};

TEST_F(TrapItemTest, TheReceiverMakesATrapOrForPlacementTypeOneTheTripMine) {
  PlacedCharges charges;
  GameEntitiesTraps_Install(&charges);
  const TrapPlacement trap = Trap(), mine = Mine();
  TrapPlacement unknown = trap;
  unknown.itemId = 0xBADu;
  EXPECT_EQ(TrapItem_CreateTrapEntity(trap, 5000), 700u);
  EXPECT_EQ(TrapItem_CreateTrapEntity(mine, 5000), 701u);
  EXPECT_EQ(TrapItem_CreateTrapEntity(unknown, 5000), kEntityGuidNone) << "no definition: nothing asked";
  // Both kinds pass the same category, and the list has two entries because the unknown id never
  // reached the service.
  const std::vector<PlacedCharges::Made> expected = {{false, 5000, 0x2D6282F8u, kTrapId, 1.0f, 0.0f},
                                                     {true, 5000, 0x2D6282F8u, kMineId, 1.0f, 4.0f}};
  EXPECT_EQ(charges.made, expected);
  // The charges are installed as the trap service alone; taking that one out is what the last
  // expectation relies on.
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
  // The null service makes nothing.
  EXPECT_EQ(TrapItem_CreateTrapEntity(trap, 5000), kEntityGuidNone);
}

TEST(TripMineWire, TheMaximumIsPlaceableLongerWiresAreCancelledOnlyBeyondTheFactorAfterTheTime) {
  // The first argument is the squared length, followed by the minimum and maximum as plain
  // lengths. So 100 is exactly 10 and allowed, 104 is about 10.2 and too long, and 0.25 is 0.5,
  // below the minimum of 1.
  EXPECT_TRUE(TripMineWire_LengthPlaceable(100.0f, 0.0f, 10.0f));
  EXPECT_FALSE(TripMineWire_LengthPlaceable(104.0f, 0.0f, 10.0f));
  EXPECT_FALSE(TripMineWire_LengthPlaceable(0.25f, 1.0f, 10.0f));
  float timer = 0.0f;
  // 10.4 m: too long to place, not long enough to cancel.
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(TripMineWire_StepOverLength(&timer, 10.4f * 10.4f, 1.05f, 10.0f, 2.0f, 0.1f));
  // Exactly zero, since time below the limit is not added at all: 10.4 squared is 108.16, under
  // 10.5 squared, 110.25.
  EXPECT_EQ(timer, 0.0f);
  // At length 11 the square is 121, over 110.25, so the timer runs. The count covers the calls
  // that returned false, not the one that cancels.
  int frames = 0;
  while (!TripMineWire_StepOverLength(&timer, 11.0f * 11.0f, 1.05f, 10.0f, 2.0f, 0.25f)) ++frames;
  // Quarter seconds add up without rounding, so reaching exactly 2 s must already be enough to
  // cancel.
  EXPECT_EQ(frames, 7);  // the eighth quarter second reaches 2 s
  // Starting at 1.5, another quarter second would give 1.75 and also return false, so it is the
  // timer's value afterwards that proves the reset.
  timer = 1.5f;
  EXPECT_FALSE(TripMineWire_StepOverLength(&timer, 9.0f, 1.05f, 10.0f, 2.0f, 0.25f));
  EXPECT_EQ(timer, 0.0f);  // a shorter wire resets the timer
}

}  // namespace
