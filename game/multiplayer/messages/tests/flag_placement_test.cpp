// The flags of the flag games set out on the level's controlled zones: the
// random base, the chain of linked zones for the teams of capture the flag,
// the one flag's side in turn, the flags coming back after a capture, and
// nothing without a level or a base. The draws use a fixed seed.
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "entity/engine_classes/nodes/start_point.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/entities/objects/pickup.h"
#include "game/entities/triggers/controlled_zone.h"
#include "game/multiplayer/messages/flag_placement.h"
#include "game/multiplayer/messages/join_list.h"
#include "game/multiplayer/messages/spawn_choice.h"
#include "game/multiplayer/messages/tests/mp_messages_test_support.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "game/multiplayer/rules/multiplayer_service.h"
#include "network/base/net_game.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/game_pickup_writer.h"

namespace {

struct PlacedFlag {
  uint32_t team;
  Vec3 at;
  int32_t quantity;
  bool unowned;
};

class FlagPlacementTest : public MpMessagesTest {
 protected:
  void SetUp() override {
    MpMessagesTest::SetUp();
    saved = *Random_Global();
    Random_Seed(12345, 678);
    GamePickupWriterDefinition flag;
    flag.key = kMpFlagPickupDefinition;
    flag.kind = 6;
    ChunkBuilder chunk;
    BlueprintWriter_WriteChunk(chunk, 3, false, {GamePickupWriter_Definitions({flag})});
    ASSERT_TRUE(LoadBuilt(chunk, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
    // A level in play: one running start point.
    StartPointEntity* point = static_cast<StartPointEntity*>(StartPointEntity_Create(8700));
    ASSERT_NE(point, nullptr);
    point->ownState = point->inheritedState = 1;
    made_.push_back(point);
  }
  void TearDown() override {
    MpFlags_Reset();
    JoinStart_Get() = JoinStart{};
    Blueprints_ReleaseAll();
    *Random_Global() = saved;
    MpMessagesTest::TearDown();
  }
  ControlledZone* Zone(EntityGuid guid, float x, float z, EntityGuid linked, bool selectable = true,
                       uint8_t team = 0) {
    auto* zone = static_cast<ControlledZone*>(ControlledZone_Create(guid));
    zone->zone.position = Vec3{x, 0.5f, z};
    zone->linkedZone = linked;
    zone->selectable = selectable;
    zone->teamFlag = team;
    made_.push_back(zone);
    return zone;
  }
  // The flags spawned since the last call, in spawn order.
  std::vector<PlacedFlag> Placed() {
    std::vector<PlacedFlag> out;
    for (; next < EntityGuid_NextDynamic(); ++next) {
      CorvanePickupObject* p = CorvanePickupObjectRegistry_Find(next);
      if (!p) continue;
      made_.push_back(p);
      EXPECT_EQ(p->kind, 6);
      EXPECT_EQ(p->ownerId, kEntityGuidNone);
      out.push_back({(p->gamePickupFlags & kPickupTeamMask) >> kPickupTeamShift, p->GetWorldPosition(), p->quantity,
                     (p->gamePickupFlags & kPickupUnowned) != 0});
    }
    return out;
  }
  Random saved;
  EntityGuid next = kEntityGuidFirstDynamic;
};

void ExpectAt(const Vec3& at, float x, float z) {
  EXPECT_FLOAT_EQ(at.x, x);
  EXPECT_FLOAT_EQ(at.y, 0.5f);
  EXPECT_FLOAT_EQ(at.z, z);
}

TEST_F(FlagPlacementTest, RandomBasesAreEnabledZonesAndInCaptureTheFlagLinkedOnes) {
  Zone(7001, 1, 0, 7002);
  Zone(7002, 2, 0, 999);
  Zone(7003, 3, 0, 7001, false);  // not enabled
  Zone(7004, 4, 0, 7002);
  struct Case {
    int32_t type;
    std::set<EntityGuid> expected;
  } cases[] = {{8, {7001, 7004}}, {12, {7001, 7002, 7004}}};
  for (const Case& c : cases) {
    SetType(c.type);
    std::set<EntityGuid> seen;
    for (int i = 0; i < 64; ++i) {
      ControlledZone* z = MpFlags_PickRandomBase();
      ASSERT_NE(z, nullptr);
      seen.insert(z->guid);
    }
    EXPECT_EQ(seen, c.expected) << "game type " << c.type;
  }
  // The same seed draws the same bases.
  SetType(8);
  std::vector<EntityGuid> first, second;
  Random_Seed(5, 6);
  for (int i = 0; i < 8; ++i) first.push_back(MpFlags_PickRandomBase()->guid);
  Random_Seed(5, 6);
  for (int i = 0; i < 8; ++i) second.push_back(MpFlags_PickRandomBase()->guid);
  EXPECT_EQ(first, second);
}

TEST_F(FlagPlacementTest, NoBaseWithoutZonesOrWithoutALinkInCaptureTheFlag) {
  SetType(8);
  EXPECT_EQ(MpFlags_PickRandomBase(), nullptr);
  MpFlags_Place(true);
  Zone(7001, 1, 0, 999);
  EXPECT_EQ(MpFlags_PickRandomBase(), nullptr);
  MpFlags_Place(true);
  EXPECT_TRUE(Placed().empty());
  EXPECT_FALSE(MpFlags_GetBase(0, nullptr));
}

TEST_F(FlagPlacementTest, CaptureTheFlagPutsEachTeamsFlagAtTheChainOfLinkedZonesAndBringsThemBack) {
  SetType(8);
  MpRules_SetTracing(true);
  Zone(7001, 1, -3, 7002, true, 5);
  Zone(7002, 2, 3, 7001, true, 6);
  Zone(7003, 9, 9, 999);
  // Whichever linked zone is drawn first, the other is the second team's.
  MpFlags_Place(true);
  std::vector<PlacedFlag> flags = Placed();
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_EQ(flags[0].team, 0u);
  EXPECT_EQ(flags[0].quantity, 0);
  EXPECT_EQ(flags[1].team, 1u);
  EXPECT_EQ(flags[1].quantity, 1);
  EXPECT_TRUE(flags[0].unowned && flags[1].unowned);  // at their bases
  EXPECT_NE(flags[0].at.z, flags[1].at.z);
  Vec3 base0, base1;
  ASSERT_TRUE(MpFlags_GetBase(0, &base0));
  ASSERT_TRUE(MpFlags_GetBase(1, &base1));
  EXPECT_FLOAT_EQ(base0.z, flags[0].at.z);
  EXPECT_FLOAT_EQ(base1.z, flags[1].at.z);
  EXPECT_EQ(MpFlags_BaseTeamByte(0), base0.z < 0 ? 5 : 6);
  EXPECT_EQ(MpFlags_BaseTeamByte(1), base1.z < 0 ? 5 : 6);
  EXPECT_TRUE(Printed("flag of team 1 placed at"));
  // The characters read the bases through the service.
  MultiplayerService mp;
  Vec3 read;
  ASSERT_TRUE(mp.Flag_BasePosition(1, &read));
  EXPECT_FLOAT_EQ(read.z, base1.z);

  // After a capture the rules' countdown brings both flags back to the
  // bases they had, quantity 0, although the zones moved meanwhile.
  ControlledZone_Find(7001)->zone.position = Vec3{40, 0, 40};
  ControlledZone_Find(7002)->zone.position = Vec3{-40, 0, -40};
  mp.Flag_SetTimer(5.0f);
  MpRules_UpdateFlagRespawn();
  flags = Placed();
  ASSERT_EQ(flags.size(), 2u);
  for (uint32_t t = 0; t < 2; ++t) {
    EXPECT_EQ(flags[t].team, t);
    EXPECT_EQ(flags[t].quantity, 0);
    ExpectAt(flags[t].at, t == 0 ? base0.x : base1.x, t == 0 ? base0.z : base1.z);
  }
  EXPECT_EQ(MpRules_State().FlagRespawnCountdown, 0.0f);
  MpRules_UpdateFlagRespawn();  // nothing more without a countdown
  EXPECT_TRUE(Placed().empty());
  MpRules_SetTracing(false);
}

TEST_F(FlagPlacementTest, AChainThatComesBackPlacesNoTeamTwiceAtOneZone) {
  SetType(8);
  Zone(7001, 1, 0, 7001);  // links to itself
  MpFlags_Place(true);
  const std::vector<PlacedFlag> flags = Placed();
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0].team, 0u);
  EXPECT_FALSE(MpFlags_GetBase(1, nullptr));
}

TEST_F(FlagPlacementTest, TheOneFlagGoesToADrawnSideThenToTheNextSideInTurn) {
  SetType(12);
  Zone(7001, 1, 0, 999);
  JoinStart_Get().StartTime = 42.0f;
  EXPECT_EQ(MpFlags_PlacementSide(), kMpFlagNoSide);
  MpFlags_Place(true);
  std::vector<PlacedFlag> flags = Placed();
  ASSERT_EQ(flags.size(), 1u);
  const uint32_t side = MpFlags_PlacementSide();
  ASSERT_LT(side, 2u);
  EXPECT_EQ(flags[0].team, side);
  EXPECT_EQ(flags[0].quantity, 1);
  ExpectAt(flags[0].at, 1, 0);
  EXPECT_FLOAT_EQ(MpFlags_PlacementTime(), 42.0f);  // the start of play
  MultiplayerService mp;
  EXPECT_FLOAT_EQ(mp.Flag_Clock(), 42.0f);
  mp.Flag_MarkTaken();
  EXPECT_TRUE(MpFlags_Taken());
  for (uint32_t turn = 1; turn <= 2; ++turn) {
    Frame();
    MpFlags_Place(false);
    flags = Placed();
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_EQ(flags[0].team, (side + turn) % 2);
    EXPECT_FLOAT_EQ(MpFlags_PlacementTime(), GameClock_Time());
    EXPECT_FALSE(MpFlags_Taken());
  }
  // Without a base the side still turns, but nothing is spawned.
  ControlledZone_Find(7001)->selectable = 0;
  MpFlags_Place(false);
  EXPECT_TRUE(Placed().empty());
  EXPECT_EQ(MpFlags_PlacementSide(), (side + 3) % 2);
}

// Every flag's state carries the placement time's word: a client keeps the
// host's placement and side from it (a flag set out anew is untaken, one a
// carrier dropped is not), the host keeps its own, and a word that is no
// game time changes nothing.
TEST_F(FlagPlacementTest, AClientKeepsTheHostsPlacementFromTheFlagsState) {
  SetType(12);
  MultiplayerService mp;
  MpFlags_SetPlacementTime(42.5f);
  const uint32_t placed = mp.FlagDrop_TimeWord();
  MpFlags_SetPlacementTime(7.0f);
  const uint32_t other = mp.FlagDrop_TimeWord();
  MpFlags_SetPlacementTime(42.5f);
  mp.FlagDrop_SetTimeWord(other);
  MpFlags_TakeHostFlag(1, true);
  EXPECT_FLOAT_EQ(MpFlags_PlacementTime(), 42.5f) << "the host keeps its own";
  EXPECT_EQ(MpFlags_PlacementSide(), kMpFlagNoSide);
  NetGame_End();
  NetGameSetup client;
  client.networked = true;
  client.host = false;
  client.localPlayers = 1;
  client.capacity = 4;
  ASSERT_TRUE(NetGame_BeginWith(client, [](NetMessage*) { return true; }));
  MpFlags_Reset();
  mp.FlagDrop_SetTimeWord(placed);
  EXPECT_FLOAT_EQ(mp.Flag_Clock(), 42.5f);
  MpFlags_MarkTaken();
  MpFlags_TakeHostFlag(1, false);
  EXPECT_EQ(MpFlags_PlacementSide(), 1u);
  EXPECT_TRUE(MpFlags_Taken()) << "a dropped flag is still the taken one";
  MpFlags_TakeHostFlag(0, true);
  EXPECT_EQ(MpFlags_PlacementSide(), 0u);
  EXPECT_FALSE(MpFlags_Taken()) << "a flag set out anew";
  const float bad[] = {-1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  for (float t : bad) {
    uint32_t word = 0;
    std::memcpy(&word, &t, 4);
    EXPECT_FALSE(MpFlags_TakeHostPlacementWord(word));
    EXPECT_TRUE(Printed("not a game time"));
    EXPECT_FLOAT_EQ(MpFlags_PlacementTime(), 42.5f);
  }
  mp.FlagDrop_SetTimeWord(0);
  EXPECT_EQ(mp.Flag_Clock(), 0.0f) << "the host's defended placement is over here too";
}

TEST_F(FlagPlacementTest, NothingIsPlacedWithoutALevelInPlayAndLeavingForgetsThePlacement) {
  SetType(8);
  Zone(7001, 1, 0, 7002);
  Zone(7002, 2, 0, 999);
  StartPoint_FindNthRunning(0)->ownState = 0;
  MpFlags_Place(true);
  EXPECT_TRUE(Placed().empty());
  for (EntityCore* c : made_)
    if (c->guid == 8700) c->ownState = 1;
  MpFlags_Place(true);
  EXPECT_EQ(Placed().size(), 2u);
  MultiplayerService mp;
  mp.MP_EndOfLevel();
  EXPECT_FALSE(MpFlags_GetBase(0, nullptr));
  EXPECT_EQ(MpFlags_BaseTeamByte(0), 0);
  EXPECT_EQ(MpFlags_PlacementSide(), kMpFlagNoSide);
}

}  // namespace
