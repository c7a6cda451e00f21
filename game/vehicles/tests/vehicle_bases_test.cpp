// The vehicle bases: parking over the navigation links, the release
// message and the seats, the truck's unload order, the one-hit
// destruction, running over, the replicated record and the saved record.
#include <cmath>
#include <limits>

#include "ai/actors/navigation/tests/nav_test_graph.h"
#include "entity/core/guid_table.h"
#include "entity/objects/services/object_services.h"
#include "foundation/text/name_hash.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/navigation/waypoint_tree.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "game/flow/game_message_kinds.h"
#include "game/vehicles/tests/vehicle_bases_test_support.h"
#include "network/base/net_game.h"
#include "resources/chunk_dispatcher.h"
#include "resources/tests/model_test_support.h"
#include "resources/waypoints/waypoint_chunk.h"
#include "tools/waypoint_writer.h"

namespace {

// Returns the saved record as an independent copy. Only the bytes up to position were written, and
// they are copied before the stream is deleted, so callers can edit, cut or reload the vector
// freely.
std::vector<uint8_t> SaveOf(Vehicle* v) {
  MemReadStream* w = MemReadStream_Create(256, true);
  Vehicle_Save(v, w);
  std::vector<uint8_t> bytes(w->data, w->data + w->position);
  delete w;
  return bytes;
}

// part is the key compared with the vehicle's weakKeys. Tests that don't care about weak points
// leave it at 0.
DamageRecord Hit(EntityGuid attacker, float amount, uint32_t part = 0) { return VehicleTestHit(attacker, amount, part); }

// ---- parking ----------------------------------------------------------------------

class CountingNav : public NavLinkService {
 public:
  // Counts instead of setting a flag, so two blocks of one link need two unblocks. The key holds
  // the node in the high 16 bits and the link in the low ones: node 3, link 1 gives 0x00030001. An
  // unblock without a block leaves -1, and the next block then only reaches 0, which does not
  // count as blocked.
  void SetLinkBlocked(uint16_t node, uint16_t link, bool blocked) override {
    count[uint32_t(node) << 16 | link] += blocked ? 1 : -1;
  }
  float Radius() override { return 1.0f; }
  // Links that were blocked and freed stay in the map with a count of 0, so the map's size would
  // be the wrong answer; only counts above 0 are blocked.
  int Blocked() const {
    int n = 0;
    for (const auto& [key, c] : count) n += c > 0;
    return n;
  }
  // Shifting the key right by 16 gives back the node, so this counts the blocked links that start
  // at one waypoint.
  int BlockedAt(uint16_t node) const {
    int n = 0;
    for (const auto& [key, c] : count) n += (key >> 16) == node && c > 0;
    return n;
  }
  std::map<uint32_t, int> count;
};

// Parking needs three globals in place: the link service that records the blocking, a dispatcher
// that can load the waypoint chunk, and the navigation service. Each test calls LoadWaypoints
// itself and then finds its waypoints by their x.
class VehicleParkingTest : public VehicleBasesTest {
 protected:
  void SetUp() override {
    VehicleBasesTest::SetUp();
    NavLinkService_Install(&nav);
    ChunkDispatcher_Reset();
    WaypointChunk_Install();
    NavSystem_Install(&navService);
  }
  // The two services are members of this fixture, so the globals must stop pointing at them before
  // the fixture is destroyed. The waypoint table and tree are global as well and would otherwise
  // carry over into the next test.
  void TearDown() override {
    WaypointTree_Release();
    WaypointTable_Release();
    NavSystem_Install(nullptr);
    ChunkDispatcher_Reset();
    NavLinkService_Install(nullptr);
    VehicleBasesTest::TearDown();
  }
  // Two linked pairs far apart: one under the start, one at x = 100.
  void LoadWaypoints() {
    NavChunkSpec spec;
    spec.version = 20;
    WaypointSpec a, b, c, d;
    a.x = -2, b.x = 2, c.x = 98, d.x = 102;
    a.linkCount = b.linkCount = c.linkCount = d.linkCount = 1;
    a.normalIndex = b.normalIndex = c.normalIndex = d.normalIndex = 252;
    spec.waypoints = {a, b, c, d};
    // Each waypoint has one link, so the list runs in waypoint order: a leads to 1 (b), b to 0
    // (a), c to 3 (d) and d to 2 (c). The 4.0 equals the spacing within a pair, from -2 to 2 and
    // from 98 to 102. No link joins the two pairs.
    spec.links = {{1, 0, 4.0f}, {0, 0, 4.0f}, {3, 0, 4.0f}, {2, 0, 4.0f}};
    ChunkBuilder w;
    w.FileHeader();
    WaypointWriter_Chunk(w, spec);
    w.EndMarker();
    std::vector<uint8_t> bytes = w.Take();
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    // The file header has to be consumed first, since the dispatch expects the stream to stand at
    // a chunk. A failed ASSERT here returns from this helper only; the calling test goes on.
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    Chunk_Dispatch(&s, -1);
    ASSERT_TRUE(WaypointTable_IsLoaded());
    ASSERT_EQ(WaypointTable_Get()->count, 4u);
  }
  // Tests name a waypoint by its x and not by its place in the spec, so they do not depend on the
  // order of the loaded table. The exact float comparison works because the x values are small
  // whole numbers. 0xFFFF means that no waypoint has this x.
  uint16_t At(float x) {
    const WaypointTable* t = WaypointTable_Get();
    for (uint16_t i = 0; i < t->count; ++i)
      if (t->waypoints[i].x == x) return i;
    return 0xFFFF;
  }
  CountingNav nav;
  NavTestService navService;
};

// Walks one truck through the parking states. It parks in an update that finds it still with drive
// state 0, and either a speed or a drive state is enough to undo that. Each change of parked is
// checked together with the links, since the two have to change together.
TEST_F(VehicleParkingTest, ParksUnparksAndParksAgainWhereItWasMoved) {
  LoadWaypoints();
  TestVehicle* v = MakeVehicle(kVehicleClassTruck, 7001);
  v->Update();
  EXPECT_TRUE(v->parked);
  EXPECT_TRUE(v->netFlags & kPhysNetBlocksLinks);
  EXPECT_GT(nav.BlockedAt(At(-2)), 0);
  EXPECT_EQ(nav.BlockedAt(At(98)), 0);

  v->speed = 2.0f;  // moving: the links are free again
  v->Update();
  EXPECT_FALSE(v->parked);
  EXPECT_EQ(nav.Blocked(), 0);
  // The speed goes back to 0 before the drive state is set, so that the next update can only be
  // kept from parking by the drive state.
  v->speed = 0.0f;
  v->driveState = 4;  // a drive state alone keeps it unparked
  v->Update();
  EXPECT_FALSE(v->parked);
  v->driveState = 0;
  v->Update();
  EXPECT_TRUE(v->parked);

  // Moved: unblocked and unparked; the next still update blocks the links
  // beneath the new place only.
  v->SetTransform(Vec3{100, 0, 0}, Matrix3_Identity(), false);
  // Checked before any Update: SetTransform itself has to free the links, or the old place would
  // stay blocked until the next update.
  EXPECT_FALSE(v->parked);
  EXPECT_EQ(nav.Blocked(), 0);
  v->Update();
  EXPECT_TRUE(v->parked);
  EXPECT_EQ(nav.BlockedAt(At(-2)), 0);
  EXPECT_GT(nav.BlockedAt(At(98)), 0);
}

// ---- registries and messages ------------------------------------------------------

TEST_F(VehicleBasesTest, ASecondVehicleOrBodyUnderALiveIdStaysUnregistered) {
  TestVehicle* v = MakeVehicle(kVehicleClassTruck, 7002);
  // MakeVehicle leaves the body it made in the fixture's body member. It is kept here under its
  // own name to compare with what the registry returns later.
  TestVehicleBody* first = body;
  EXPECT_TRUE(v->inVehicleRegistry);
  EXPECT_EQ(Vehicle_Find(7002), v);
  EXPECT_EQ(VehicleBody_Find(7002), first);
  // The create callbacks' check destroys the second of an id.
  EXPECT_EQ(VehicleBody_KeepRegistered(new TestVehicleBody(kVehicleClassTruck, 7002)), nullptr);
  EXPECT_EQ(Vehicle_KeepRegistered(new TestVehicle(kVehicleClassTruck, 7002)), nullptr);
  // Destroying the rejected second objects must not take the id out of the registries, so both
  // lookups still have to give the first ones.
  EXPECT_EQ(VehicleBody_Find(7002), first);
  EXPECT_EQ(Vehicle_Find(7002), v);
  // The registered object passes the same check unchanged, so a create callback can return the
  // result of KeepRegistered directly.
  EXPECT_EQ(VehicleBody_KeepRegistered(first), first);
  ASSERT_NE(v->handle, nullptr);  // the keyframed body with the shared box
  EXPECT_FLOAT_EQ(v->handle->shape->box.minY, -4.8f);
  EXPECT_FLOAT_EQ(v->handle->shape->box.maxX, 4.3f);
}

// The message's word is a mask: bit 0 releases every seat and bit i + 1 releases seat i. So 0x6
// (bits 1 and 2) gives seats 0 and 1, 0x100 (bit 8) gives seat 7, 0x200 lies beyond the last seat
// and gives none, and 0x3 releases all because bit 0 wins over the single seats.
TEST_F(VehicleBasesTest, ReleaseMessageSelectsSeatsOnceUntilTheNextLoad) {
  struct Case {
    uint32_t word;
    std::vector<uint32_t> released;
  } cases[] = {{1, {0, 1, 2, 3, 4, 5, 6, 7}}, {0x6, {0, 1}}, {0x100, {7}}, {0x200, {}}, {0x3, {0, 1, 2, 3, 4, 5, 6, 7}}};
  FillSeats(MakeVehicle(kVehicleClassPassengerCar, 7010));
  EntityGuid id = 7011;
  for (const Case& c : cases) {
    // A new vehicle for each case, because the first message sets releaseDone and a later one
    // would be ignored.
    TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, id++);
    for (uint32_t i = 0; i < 8; ++i) v->occupants[i] = 9000 + i;
    v->HandleMessage(Msg(kGameMsgVehicleReleaseOccupants, v->guid, &c.word, 4));
    EXPECT_EQ(Released(v), c.released) << std::hex << c.word;
    // Also true for 0x200: a message that selects no seat still uses up the one release.
    EXPECT_TRUE(v->releaseDone);
  }

  // A second message does nothing; after a save and load it is taken again.
  TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, id++);
  for (uint32_t i = 0; i < 8; ++i) v->occupants[i] = 9000 + i;
  const uint32_t seat0 = 0x2, seat1 = 0x4;
  v->HandleMessage(Msg(kGameMsgVehicleReleaseOccupants, v->guid, &seat0, 4));
  v->HandleMessage(Msg(kGameMsgVehicleReleaseOccupants, v->guid, &seat1, 4));
  // Only seat 0: the message for seat 1 came after releaseDone was set and is dropped, not queued.
  EXPECT_EQ(Released(v), (std::vector<uint32_t>{0}));
  const std::vector<uint8_t> saved = SaveOf(v);
  RecordStream in(saved);
  // The record is loaded into the same vehicle, so seat 0 still counts as released below. Loading
  // clears releaseDone, which is what lets the message for seat 1 through this time.
  ASSERT_TRUE(Vehicle_Load(v, &in));
  EXPECT_FALSE(v->releaseDone);
  EXPECT_TRUE(v->releasePending);
  v->HandleMessage(Msg(kGameMsgVehicleReleaseOccupants, v->guid, &seat1, 4));
  EXPECT_EQ(Released(v), (std::vector<uint32_t>{0, 1}));
}

TEST_F(VehicleBasesTest, ReleaseMessagesShortOrFromAClientAreDropped) {
  TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, 7020);
  FillSeats(v);
  const uint32_t all = 1;
  // Three bytes are one short of the mask word, so the message is dropped before it can set
  // releaseDone.
  v->HandleMessage(Msg(kGameMsgVehicleReleaseOccupants, v->guid, &all, 3));
  EXPECT_FALSE(v->releaseDone);
  // From here on the sender matters: player 1 is the host, and what player 2 sends must change
  // nothing.
  NetGame_Get()->networked = true;
  NetGame_Get()->hostPlayerId = 1;
  v->HandleMessage(Msg(kGameMsgVehicleReleaseOccupants, v->guid, &all, 4, /*sender=*/2));
  v->HandleMessage(Msg(kGameMsgVehicleHaltNow, v->guid, &all, 4, /*sender=*/2));
  EXPECT_FALSE(v->releaseDone);
  EXPECT_FALSE(v->dismountOnSignal);
  v->HandleMessage(Msg(kGameMsgVehicleHaltNow, v->guid, &all, 4, /*sender=*/1));
  EXPECT_TRUE(v->dismountOnSignal);
  v->HandleMessage(Msg(kGameMsgVehicleHaltLater, v->guid, nullptr, 0));
  EXPECT_FALSE(v->dismountOnSignal);
  // Works only because the refused messages above left releaseDone alone; if one of them had set
  // it, the host's release would be ignored.
  v->HandleMessage(Msg(kGameMsgVehicleReleaseOccupants, v->guid, &all, 4, /*sender=*/1));
  EXPECT_EQ(Released(v).size(), 8u);
}

TEST_F(VehicleBasesTest, MessagesReachTheBodyAndAWreck) {
  TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, 7030);
  const uint32_t word = 5;
  // The vehicle passes this message on as a local one under its own id, which is how its body,
  // registered under the same id, gets it.
  v->HandleMessage(Msg(186, v->guid, &word, 4));
  ASSERT_EQ(recorder.Of(186).size(), 1u);
  EXPECT_EQ(recorder.Of(186)[0].destination, uint32_t(kNetDestLocalObject));
  EXPECT_EQ(recorder.Of(186)[0].target, 7030u);

  recorder.routed.clear();
  v->destroyed = 1;
  v->HandleMessage(Msg(kGameMsgVehicleHaltLater, v->guid, nullptr, 0));  // no wreck: only handled here
  EXPECT_TRUE(recorder.routed.empty());
  v->wreckId = 10000001;
  // Cleared so that the flag checked at the end can only come from the message that follows.
  v->dismountOnSignal = 0;
  v->HandleMessage(Msg(kGameMsgVehicleHaltNow, v->guid, nullptr, 0));
  ASSERT_EQ(recorder.routed.size(), 1u);
  // The destination is the wreck, but the target stays the vehicle's id.
  EXPECT_EQ(recorder.routed[0].destination, 10000001u);
  EXPECT_EQ(recorder.routed[0].target, 7030u);
  EXPECT_TRUE(v->dismountOnSignal);  // and handled by the vehicle as well
}

// ---- seats --------------------------------------------------------------------------

TEST_F(VehicleBasesTest, SeatsNeedTheirBonesAndTheTruckMarksItsBackSeats) {
  // Seat 3 has no exit bone and seat 4 no seat bone. The others have both, so each refusal below
  // can be traced to one missing bone.
  LoadBlueprints(kSeatFull, {kSeatFull, kSeatFull, kSeatFull, kSeatNoExit, kSeatNoBone, kSeatFull, kSeatFull,
                             kSeatFull});
  TestVehicle* v = MakeVehicle(kVehicleClassTruck, 7040);
  // Away from the origin, so that a character moved to the vehicle can be told from one that was
  // never touched.
  v->position = Vec3{3, 0, 4};
  std::vector<Character*> c;
  for (uint32_t i = 0; i < 5; ++i) {
    c.push_back(Keep(new Character(9100 + i)));
    c.back()->health = 50.0f;
  }
  v->SeatOccupant(c[0]->guid, kSeatFull, 1);
  v->SeatOccupant(c[1]->guid, kSeatFull, 2);
  v->SeatOccupant(c[2]->guid, kSeatNoExit, 3);
  v->SeatOccupant(c[3]->guid, kSeatNoBone, 4);
  // Without the seat bone the seat stays empty, but the character was moved.
  EXPECT_EQ(v->occupants[4], 999u);
  EXPECT_FLOAT_EQ(c[3]->position.x, 3.0f);
  EXPECT_EQ(v->occupants[1], c[0]->guid);
  EXPECT_EQ(c[0]->vehicleId, 7040u);
  std::vector<RoutedMessage> sits = recorder.Of(186);
  // Four characters were seated but only three messages went out: the one for seat 4 found no bone
  // and sends none.
  ASSERT_EQ(sits.size(), 3u);
  // Byte 16 comes right after the four leading words and carries the back-seat mark; words 2 and 3
  // hold the move and the vehicle's id.
  EXPECT_EQ(sits[0].payload[16], 0);  // truck seat 1: the cab
  EXPECT_EQ(sits[1].payload[16], 1);  // seat 2: the back
  EXPECT_EQ(sits[0].Word(2), kTestSitMove);
  EXPECT_EQ(sits[0].Word(3), 7040u);

  // Put back after activation: the same marks, to the character itself.
  recorder.routed.clear();
  v->ReseatOccupant(c[0]->guid, 1);
  v->ReseatOccupant(c[1]->guid, 2);
  sits = recorder.Of(186);
  ASSERT_EQ(sits.size(), 2u);
  EXPECT_EQ(sits[0].payload[16], 0);
  EXPECT_EQ(sits[1].payload[16], 1);
  EXPECT_EQ(sits[0].target, c[0]->guid);

  // No exit bone: occupied, never released. Truck back seats are only
  // marked: their characters are untouched until the jump-off.
  c[1]->stateFlags |= 0x5;
  // All seats are asked for, yet only 1 and 2 can be released: 3 has no exit bone and the rest are
  // empty. Seat 1 is in the cab, so its character leaves at once. Seat 2 is in the back, so its
  // character keeps both state flags and waits for the unload.
  const uint8_t all[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_TRUE(Vehicle_ReleaseSeats(v, all));
  EXPECT_EQ(Released(v), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(v->left, (std::vector<EntityGuid>{c[0]->guid}));
  EXPECT_EQ(c[1]->stateFlags & 0x5, 0x5u);
}

TEST_F(VehicleBasesTest, WithoutTheVehicleDefinitionNothingIsReleased) {
  TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, 7041);
  FillSeats(v);
  // The seats are filled and all of them are asked for, so an empty result can only come from the
  // definition that this entry fails to find.
  v->blueprintEntry = 0x7E0000EEu;
  const uint8_t all[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_FALSE(Vehicle_ReleaseSeats(v, all));
  EXPECT_TRUE(Released(v).empty());
}

// ---- the truck's unload -----------------------------------------------------------------

float g_draw = 0.0f;
// Handed to Vehicle_SetRandom as a plain function pointer, which cannot carry a value of its own;
// that is why the draw sits in a global that each case sets.
float FixedDraw() { return g_draw; }

// Truck fills the seats, and Run releases them and plays the whole unload, reading the result from
// the recorded messages. Only the back seats 2 to 7 appear in the expected orders; 0 and 1 take no
// part in the unload.
class VehicleUnloadTest : public VehicleBasesTest {
 protected:
  // A truck with every seat filled and released; the seats that jumped, in
  // order, and the kinds they jumped with.
  TestVehicle* Truck(EntityGuid id) {
    TestVehicle* v = MakeVehicle(kVehicleClassTruck, id);
    for (uint32_t i = 0; i < 8; ++i) {
      // The seat is the last digit of the character's id, which lets Run get it back from a
      // message: truck 710, seat 7 is character 7107, and 7107 % 10 is 7.
      Character* c = Keep(new Character(id * 10 + i));
      c->health = 100.0f;
      Keep(new GameEntityBody(kPhysicalObjectClassId, c->guid));
      v->occupants[i] = c->guid;
    }
    return v;
  }
  // Appends to both lists, so the caller passes empty ones. Entry i of kinds belongs to entry i of
  // seats.
  void Run(TestVehicle* v, std::vector<uint32_t>* seats, std::vector<uint32_t>* kinds) {
    recorder.routed.clear();
    const uint8_t all[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    Vehicle_ReleaseSeats(v, all);
    Vehicle_UpdateUnload(v);  // chooses the order
    // Each update handles one step at most. Twelve are more than the six back seats need, so a
    // jump too many would show up in the lists as well.
    for (int i = 0; i < 12; ++i) {
      Vehicle_UpdateUnload(v);
      // Pushes a running wait just below zero instead of advancing the clock, so the next update
      // takes its step at once.
      if (v->unloadTimer > 0.0f) v->unloadTimer = -0.01f;  // the wait has passed
    }
    for (const RoutedMessage& m : recorder.routed) {
      if (m.type != kGameMsgDismountMoves && m.type != kGameMsgDismountSideJump) continue;
      seats->push_back(m.destination % 10);
      // 0 is a plain dismount, 1 a side jump from the exit bone and 2 a side jump from another
      // bone.
      kinds->push_back(m.type == kGameMsgDismountMoves ? 0 : m.Word(2) == kTestExitBone ? 1 : 2);
    }
  }
};

TEST_F(VehicleUnloadTest, OrderFollowsTheEnemysSideAndTheDraw) {
  // Seats 7 and 4 go first in every row, with kind 0. After them the target's side decides which
  // seat of a pair leads: 6 before 3 and 5 before 2 for x = -50, the reverse for x = 50. The draw
  // picks the kinds: 0.9 gives 0 then 1 within a pair, 0.2 gives 1 then 2. Without a target, or
  // with the fixed order, the seats go as in A but all with kind 0.
  struct Case {
    const char* name;
    float targetX, draw;
    bool fixed, deadOccupant, noTarget;
    std::vector<uint32_t> seats, kinds;
  } cases[] = {
      {"no target", 0, 0.9f, false, false, true, {7, 4, 6, 3, 5, 2}, {0, 0, 0, 0, 0, 0}},
      {"A", -50, 0.9f, false, false, false, {7, 4, 6, 3, 5, 2}, {0, 0, 0, 1, 0, 1}},
      {"C", -50, 0.2f, false, false, false, {7, 4, 6, 3, 5, 2}, {0, 0, 1, 2, 1, 2}},
      {"B", 50, 0.9f, false, false, false, {7, 4, 3, 6, 2, 5}, {0, 0, 0, 1, 0, 1}},
      {"D", 50, 0.2f, false, false, false, {7, 4, 3, 6, 2, 5}, {0, 0, 1, 2, 1, 2}},
      {"fixed order", -50, 0.9f, true, false, false, {7, 4, 6, 3, 5, 2}, {0, 0, 0, 0, 0, 0}},
      {"dead occupant", -50, 0.9f, false, true, false, {7, 4, 6, 3, 5}, {0, 0, 0, 0, 0}},
  };
  Vehicle_SetRandom(&FixedDraw);
  GameEntity* target = Keep(new GameEntity(kPhysicalObjectClassId, 8800));
  EntityGuid id = 710;
  for (const Case& c : cases) {
    TestVehicle* v = Truck(id++);
    target->position = Vec3{c.targetX, 0, 0};
    target->handle = nullptr;
    v->CreateBehaviour();
    // 999 is the id for no entity, here and in the seats and the wreck id.
    v->vehicleBrain->target.sourceId = c.noTarget ? 999 : 8800;
    v->fixedUnloadOrder = c.fixed;
    // Seat 2 comes last in this order, so a dead occupant there makes the expected lists one entry
    // shorter and moves nothing else.
    if (c.deadOccupant) CharacterRegistry_Find(v->occupants[2])->health = 0.0f;
    g_draw = c.draw;
    std::vector<uint32_t> seats, kinds;
    Run(v, &seats, &kinds);
    EXPECT_EQ(seats, c.seats) << c.name;
    EXPECT_EQ(kinds, c.kinds) << c.name;
    // The brain made by CreateBehaviour is freed by the test, and the pointer is cleared because
    // the vehicle itself lives on after this case.
    delete v->vehicleBrain;
    v->vehicleBrain = nullptr;
  }
}

TEST_F(VehicleUnloadTest, AnEmptySeatIsSkippedWithoutWaiting) {
  Vehicle_SetRandom(&FixedDraw);
  // A draw of 0 leaves only the fixed part of each wait, so the timer at the end has an exact
  // value.
  g_draw = 0.0f;
  TestVehicle* v = Truck(720);
  // Seat 6 is third in the order 7, 4, 6, 3, 5, 2, so there are filled seats both before and after
  // the gap.
  v->occupants[6] = 999;
  const uint8_t all[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  Vehicle_ReleaseSeats(v, all);
  // The first update only chooses the order; no seat jumps yet.
  Vehicle_UpdateUnload(v);
  Vehicle_UpdateUnload(v);  // seat 7 at once
  v->unloadTimer = -0.01f;
  Vehicle_UpdateUnload(v);  // seat 4
  EXPECT_TRUE(v->seatDismounted[4]);
  v->unloadTimer = -0.01f;
  Vehicle_UpdateUnload(v);  // steps onto the empty seat 6
  Vehicle_UpdateUnload(v);  // and past it to seat 3 with the timer still run out
  EXPECT_TRUE(v->seatDismounted[3]);
  // A zero-based place in the order: seat 3 is the fourth entry, after 7, 4 and the empty 6.
  EXPECT_EQ(v->unloadStep, 3u);
  // The next pair is (5, 0): 0.6 + 0.9 x the draw.
  EXPECT_NEAR(v->unloadTimer, 0.6f, 1e-6f);
}

// ---- damage -----------------------------------------------------------------------

TEST_F(VehicleBasesTest, OneHitAtItsHealthDestroysTheVehicle) {
  // The hit is compared with the health as a whole, and equal is enough: 1000 against 1000
  // destroys, 999 does not. A forced hit destroys whatever its amount, here with 1.
  struct Case {
    const char* name;
    float amount;
    bool forced, destroyed;
  } cases[] = {{"equal", 1000.0f, false, true}, {"smaller", 999.0f, false, false}, {"forced", 1.0f, true, true}};
  // The attacker has to exist as an entity, because its faction is looked up through the id in the
  // hit and compared with the vehicle's.
  GameEntity* attacker = Keep(new GameEntity(kPhysicalObjectClassId, 8801));
  attacker->faction = kFactionRussian;
  EntityGuid id = 7050;
  for (const Case& c : cases) {
    TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, id++);
    v->faction = kFactionGerman;
    v->health = v->maxHealth = 1000.0f;
    v->localFlags |= kPhysLocalDamageable;
    recorder.routed.clear();
    Vehicle_TakeDamage(v, Hit(8801, c.amount), c.forced, 1);
    EXPECT_EQ(bool(v->destroyed), c.destroyed) << c.name;
    EXPECT_EQ(recorder.Of(kGameMsgDestroyed).size(), c.destroyed ? 1u : 0u) << c.name;
  }
  // The same faction does nothing; a destroyed vehicle ignores every hit.
  TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, id++);
  v->faction = kFactionRussian;
  // Forced and far above the health, so that only the shared faction can be what stops it.
  Vehicle_TakeDamage(v, Hit(8801, 5000.0f), true, 1);
  EXPECT_FALSE(v->destroyed);
  v->faction = kFactionGerman;
  recorder.routed.clear();
  Vehicle_TakeDamage(v, Hit(8801, 5000.0f), false, 1);
  Vehicle_TakeDamage(v, Hit(8801, 5000.0f), false, 1);
  // Two lethal hits but one message: the second finds the vehicle already destroyed. Without that
  // check its destruction would be announced twice.
  EXPECT_EQ(recorder.Of(kGameMsgDestroyed).size(), 1u);
}

TEST_F(VehicleBasesTest, TheLastMatchingWeakPointIsReportedAndOccupantsDie) {
  TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, 7060);
  // Both weak points have the same key, so the hit matches twice. Index 1 in the message below
  // shows that the last match is the one reported.
  v->weakKeys = {0xAB, 0xAB};
  FillSeats(v, 2);
  DamageRecord r = Hit(8802, 2000.0f, 0xAB);
  r.header[1] = 8803;  // the attacker's owner
  Vehicle_TakeDamage(v, r, false, 1);
  const std::vector<RoutedMessage> weak = recorder.Of(kGameMsgWeakPointDestroyed);
  ASSERT_EQ(weak.size(), 1u);
  // Three words: the weak point's index, the attacker and the attacker's owner.
  EXPECT_EQ(weak[0].payload.size(), 12u);
  EXPECT_EQ(weak[0].Word(0), 1u);
  EXPECT_EQ(weak[0].Word(1), 8802u);
  EXPECT_EQ(weak[0].Word(2), 8803u);
  EXPECT_EQ(recorder.Of(kGameMsgKilledInVehicle).size(), 2u);
  // One lethal record for each occupant, in seat order. Both are built from the hit on the
  // vehicle, but the victim is replaced by the occupant and the killer by the attacker's owner,
  // 8803 and not 8802.
  ASSERT_EQ(damage.sent.size(), 2u);
  EXPECT_EQ(damage.sent[0].header[3], 0x41B0F569u);
  EXPECT_EQ(damage.sent[0].header[0], 8803u);  // the owner is the killer
  EXPECT_FLOAT_EQ(damage.Amount(0), 1000.0f);
  EXPECT_EQ(damage.tos[1], 9001u);
  // Each lethal record names its occupant as the victim, not the vehicle
  // the killing hit named.
  EXPECT_EQ(damage.sent[0].header[2], 9000u);
  EXPECT_EQ(damage.sent[1].header[2], 9001u);
}

TEST_F(VehicleBasesTest, WithoutAWreckBlueprintItStaysWhereItIs) {
  // Kept as the vehicle's data asks: no wreck, no kill score, still in
  // the GUID table with its body.
  TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, 7070);
  // The attacker id 999 names nobody; the vehicle is destroyed all the same.
  Vehicle_TakeDamage(v, Hit(999, 2000.0f), false, 1);
  EXPECT_TRUE(v->destroyed);
  EXPECT_NE(EntityGuidTable_Find(7070), nullptr);
  EXPECT_NE(v->handle, nullptr);
  EXPECT_TRUE(recorder.Of(kGameMsgShotSummary).empty());

  // With one: the container factory makes the wreck under the next
  // dynamic id, and the vehicle leaves the GUID table and the updates.
  struct Wrecks : public ContainerService {
    // Only notes the request and reports success, so the vehicle goes on as if the wreck had been
    // made.
    bool CreateWreck(const WreckRequest& r) override {
      made.push_back(r);
      return true;
    }
    std::vector<WreckRequest> made;
  } wrecks;
  ContainerService_Install(&wrecks);
  TestVehicle* w = MakeVehicle(kVehicleClassPassengerCar, 7071, kTestWreckVehicleEntry);
  // Moved from the origin so that the wreck's position can be seen to come from the vehicle.
  w->SetTransform(Vec3{5, 0, 6}, Matrix3_Identity(), false);
  DamageRecord r = Hit(8804, 2000.0f);
  r.header[3] = 0x1234;
  Vehicle_TakeDamage(w, r, false, 1);
  // Uninstalled before the checks, because a failed ASSERT below would leave the test early and
  // the global would then point at a local that is gone.
  ContainerService_Install(nullptr);
  EXPECT_TRUE(w->destroyed);
  EXPECT_EQ(w->handle, nullptr);
  ASSERT_EQ(wrecks.made.size(), 1u);
  EXPECT_GE(wrecks.made[0].id, 10000000u);
  // The vehicle keeps the wreck's id, which it needs later to pass messages on to the wreck.
  EXPECT_EQ(w->wreckId, wrecks.made[0].id);
  EXPECT_EQ(wrecks.made[0].blueprint, 0x7E0000AAu);
  EXPECT_EQ(wrecks.made[0].state, 0u);  // no variant: the default state
  EXPECT_EQ(wrecks.made[0].killer, 8804u);
  EXPECT_EQ(wrecks.made[0].damageType, 0x1234u);
  EXPECT_FLOAT_EQ(wrecks.made[0].position.x, 5.0f);
  EXPECT_EQ(EntityGuidTable_Find(7071), nullptr);
  EXPECT_FALSE(w->regFlags & kEntityRegInUpdateSet);
}

// ---- running over -----------------------------------------------------------------------

TEST_F(VehicleBasesTest, RunningOverKillsInFrontAndHurtsAtTheSides) {
  // The vehicle stands at the origin and faces +z, so z = 5 is in front, x = 5 at the side and z =
  // -5 behind. In front, 0.4 is too slow and 0.5 already sends 1000. At the side the damage grows
  // with speed but not in proportion: 3 at speed 10 and 6 at 30. Behind, even 30 sends nothing.
  struct Case {
    const char* name;
    float speed;
    Vec3 at;
    float amount;  // 0: nothing sent
  } cases[] = {
      {"front at 0.4", 0.4f, {0, 0, 5}, 0.0f},  {"front at 0.5", 0.5f, {0, 0, 5}, 1000.0f},
      {"side at 30", 30.0f, {5, 0, 0}, 6.0f},   {"side at 10", 10.0f, {5, 0, 0}, 3.0f},
      {"behind", 30.0f, {0, 0, -5}, 0.0f},
  };
  Character* c = Keep(new Character(9200));
  c->health = c->maxHealth = 100.0f;
  EntityGuid id = 7080;
  for (const Case& k : cases) {
    TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, id++);
    v->CreateBehaviour();
    v->speed = k.speed;
    c->position = k.at;
    // The list of touched characters is set by hand, so no physics step is needed; CrushCharacters
    // then decides by speed and position.
    v->touching = {c->guid};
    damage.sent.clear();
    v->CrushCharacters();
    // An ASSERT and not an EXPECT, because the checks below read the first record and must not run
    // when there is none.
    ASSERT_EQ(damage.sent.size(), k.amount > 0.0f ? 1u : 0u) << k.name;
    if (k.amount > 0.0f) {
      EXPECT_NEAR(damage.Amount(0), k.amount, 1e-4f) << k.name;
      EXPECT_EQ(damage.sent[0].header[3], 0x9528251Cu);
    }
    delete v->vehicleBrain;
    v->vehicleBrain = nullptr;
  }
  // Its own occupants are spared.
  TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, id++);
  v->CreateBehaviour();
  v->speed = 30.0f;
  c->position = Vec3{0, 0, 5};
  // The place in front and the speed would be lethal by the cases above, so only this link to the
  // vehicle spares the character.
  c->vehicleId = v->guid;
  v->touching = {c->guid};
  damage.sent.clear();
  v->CrushCharacters();
  EXPECT_TRUE(damage.sent.empty());
  delete v->vehicleBrain;
  v->vehicleBrain = nullptr;
}

TEST_F(VehicleBasesTest, DriveStateFourReachesTwentyFurtherAhead) {
  TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, 7090);
  v->position = Vec3{0, 0, 10};
  v->UpdateCrushBox();
  EXPECT_FLOAT_EQ(v->crushHalfExtents.z, 4.3f);
  EXPECT_FLOAT_EQ(v->crushCentre.z, 10.0f);
  EXPECT_NEAR(v->crushHalfExtents.x, 1.3f * 4.3f, 1e-5f);
  v->driveState = 4;
  v->UpdateCrushBox();
  // The box moves and grows together. At first it covers z from 10 - 4.3 = 5.7 to 14.3; in drive
  // state 4 it covers 20 - 14.3 = 5.7 to 34.3. The rear edge stays and the front one moves 20
  // ahead.
  EXPECT_FLOAT_EQ(v->crushHalfExtents.z, 14.3f);
  EXPECT_FLOAT_EQ(v->crushCentre.z, 20.0f);
}

// The brain's drive blends a heading; the vehicle it drives faces it (flat),
// a parked one or a null heading turns nothing.
TEST_F(VehicleBasesTest, ADrivenVehicleFacesItsBrainsHeading) {
  TestVehicle* v = MakeVehicle(kVehicleClassTruck, 7095);
  v->CreateBehaviour();
  struct Case {
    uint32_t driveState;
    Vec3 heading, forward;
  };
  const float s = std::sqrt(0.5f);
  // The first heading loses its y of 0.3 and is brought to unit length: (1, 0, 1) becomes (0.7071,
  // 0, 0.7071). The third is ignored because drive state 0 is a parked vehicle. The fourth points
  // straight along y, so nothing is left of it once flattened and the vehicle keeps facing +z.
  for (const Case& c : {Case{4, {1, 0.3f, 1}, {s, 0, s}}, Case{1, {-1, 0, 0}, {-1, 0, 0}}, Case{0, {-1, 0, 0}, {0, 0, 1}},
                        Case{4, {0, 2, 0}, {0, 0, 1}}}) {
    // Reset for each case, or the rows that expect no turn would still show the facing of the row
    // before.
    v->orientation = Matrix3_Identity();
    v->driveState = c.driveState;
    v->vehicleBrain->headingGoal = c.heading;
    Vehicle_FaceBrainHeading(v);
    const Vec3 f = Matrix3_Column(v->orientation, 2);
    EXPECT_NEAR(f.x, c.forward.x, 1e-5f) << c.driveState;
    EXPECT_NEAR(f.y, c.forward.y, 1e-5f) << c.driveState;
    EXPECT_NEAR(f.z, c.forward.z, 1e-5f) << c.driveState;
    EXPECT_NEAR(Matrix3_Column(v->orientation, 1).y, 1.0f, 1e-5f) << "upright";
  }
  delete v->vehicleBrain;
  v->vehicleBrain = nullptr;
}

// ---- the replicated record -----------------------------------------------------------

TEST_F(VehicleBasesTest, TheRecordCarriesTheHorizontalDriveSpeed) {
  TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, 7100);
  uint8_t record[kVehicleStateRecordBytes];
  // A fill that no field would hold by chance, so that a byte the write left alone can be
  // recognised.
  std::memset(record, 0xEE, sizeof(record));
  VehicleState_Write(record, v);  // without a brain the vehicle fields stay
  EXPECT_EQ(record[52], 0xEE);
  Vehicle_ReleaseBody(v);
  // With the body released, the speed comes from this field. Only x and z count: the square root
  // of 9 + 16 is 5, while including y would give about 7.07.
  v->velocity = Vec3{3, 5, 4};
  v->CreateBehaviour();
  v->vehicleBrain->steering = -0.5f;
  v->driveState = 4;
  v->partPresetMask = 0x5;
  v->occupants[3] = 1234;
  VehicleState_Write(record, v);
  float speed, steer;
  uint32_t words[4];
  std::memcpy(&speed, record + 52, 4);
  std::memcpy(&steer, record + 60, 4);
  // The drive state sits at 56 and the other three words at 64 to 75: destroyed, preset mask and
  // occupant count. They are copied in two parts because the steering float at 60 lies between
  // them.
  std::memcpy(words, record + 56, 4);
  std::memcpy(words + 1, record + 64, 12);
  EXPECT_FLOAT_EQ(speed, 5.0f);
  EXPECT_FLOAT_EQ(steer, -0.5f);
  EXPECT_EQ(words[0], 4u);
  EXPECT_EQ(words[1], 0u);
  EXPECT_EQ(words[2], 0x5u);
  // The number of occupied seats, not a seat index: only seat 3 is taken.
  EXPECT_EQ(words[3], 1u);
  delete v->vehicleBrain;
  v->vehicleBrain = nullptr;
}

TEST_F(VehicleBasesTest, TheBodyAppliesWholeFiniteRecordsFromTheHost) {
  MakeVehicle(kVehicleClassPassengerCar, 7110);
  uint8_t record[kVehicleStateRecordBytes] = {};
  const float one = 1.0f, speed = 12.0f, steer = 0.25f;
  // With the rest of the rotation 0, a w of 1 makes it the identity; all zeros would be no
  // rotation at all.
  std::memcpy(record + 16, &one, 4);  // the rotation's w
  std::memcpy(record + 52, &speed, 4);
  std::memcpy(record + 60, &steer, 4);
  const uint32_t state = 4, destroyed = 1, mask = 0x3, count = 2;
  std::memcpy(record + 56, &state, 4);
  std::memcpy(record + 64, &destroyed, 4);
  std::memcpy(record + 68, &mask, 4);
  std::memcpy(record + 72, &count, 4);

  // Paused: speed and steering wait, the rest is taken.
  Time_SetPaused(true);
  EXPECT_TRUE(VehicleBody_ApplyState(body, record, sizeof(record), 1.0f));
  Time_SetPaused(false);
  EXPECT_FLOAT_EQ(body->speed, 0.0f);
  EXPECT_EQ(body->driveState, 4u);
  EXPECT_TRUE(body->destroyed);
  EXPECT_EQ(body->partPresetMask, 0x3u);
  EXPECT_EQ(body->occupantCount, 2u);

  // The paused record left the speed at 0, while the records sent below carry 12 or a NaN. A speed
  // that is still 0 therefore shows that a message was refused whole.
  body->HandleMessage(Msg(152, body->guid, record, sizeof(record) - 1));  // short
  EXPECT_FLOAT_EQ(body->speed, 0.0f);
  NetGame_Get()->networked = true;
  NetGame_Get()->hostPlayerId = 1;
  body->HandleMessage(Msg(152, body->guid, record, sizeof(record), /*sender=*/2));  // not the host
  EXPECT_FLOAT_EQ(body->speed, 0.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  uint8_t bad[kVehicleStateRecordBytes];
  std::memcpy(bad, record, sizeof(bad));
  std::memcpy(bad + 52, &nan, 4);
  // Full length and from the host, so only the NaN in the speed can be the reason for the refusal.
  body->HandleMessage(Msg(152, body->guid, bad, sizeof(bad), /*sender=*/1));
  EXPECT_FLOAT_EQ(body->speed, 0.0f);
  // The same record that was refused when short and when sent by player 2 is now taken, which
  // shows that its contents were never the problem.
  body->HandleMessage(Msg(152, body->guid, record, sizeof(record), /*sender=*/1));
  EXPECT_FLOAT_EQ(body->speed, 12.0f);
  EXPECT_FLOAT_EQ(body->steer, 0.25f);

  // Destruction messages shorter than their fields change nothing.
  body->destroyed = 0;
  const uint32_t words[5] = {};
  // Each message is one byte short: the weak point message needs 12 bytes and the destruction
  // message 20.
  body->HandleMessage(Msg(kGameMsgWeakPointDestroyed, body->guid, words, 11, 1));
  body->HandleMessage(Msg(kGameMsgDestroyed, body->guid, words, 19, 1));
  EXPECT_FALSE(body->destroyed);
  body->HandleMessage(Msg(kGameMsgDestroyed, body->guid, words, 20, 1));
  EXPECT_TRUE(body->destroyed);
}

TEST_F(VehicleBasesTest, KnowledgeFieldsAndTheBodysAnswers) {
  // Player 1000 writes the first field and 1001 the second; -1 marks a field that was not written.
  // A level is divided by 100, so 40 gives 0.4, while 1e30 and a negative level both give 1. State
  // 1 gives 0 and state 3 gives 1, whatever the level. A player without an entry gives 1, and id
  // 999 sets both fields. The state is the one of the last record.
  struct Case {
    const char* name;
    std::vector<VehicleKnowledgeEntry> players;
    float first, second;
    uint32_t state;
  } cases[] = {
      {"1e30 level", {{1000, true, 0, 1e30f}}, 1.0f, -1.0f, 0},
      {"negative level", {{1000, true, 2, -3.0f}}, 1.0f, -1.0f, 2},
      {"state 1", {{1001, true, 1, 40.0f}}, -1.0f, 0.0f, 1},
      {"level", {{1000, true, 0, 40.0f}}, 0.4f, -1.0f, 0},
      {"last record wins", {{1000, true, 2, 10.0f}, {1001, true, 3, 10.0f}}, 0.1f, 1.0f, 3},
      {"no entry", {{1001, false, 0, 0.0f}}, -1.0f, 1.0f, 0},
      {"record 999", {{999, true, 0, 10.0f}}, 1.0f, 1.0f, 0},
  };
  for (const Case& c : cases) {
    uint8_t record[136];
    // The function writes only the fields of the players it is given, so both start at a value
    // that it never produces in these cases.
    const float unset = -1.0f;
    std::memcpy(record + 124, &unset, 4);
    std::memcpy(record + 128, &unset, 4);
    VehicleState_WritePlayerKnowledge(record, c.players.data(), uint32_t(c.players.size()), 124, 128, 132);
    float first, second;
    uint32_t state;
    std::memcpy(&first, record + 124, 4);
    std::memcpy(&second, record + 128, 4);
    std::memcpy(&state, record + 132, 4);
    EXPECT_FLOAT_EQ(first, c.first) << c.name;
    EXPECT_FLOAT_EQ(second, c.second) << c.name;
    EXPECT_EQ(state, c.state) << c.name;
  }
  MakeVehicle(kVehicleClassPassengerCar, 7120);
  EXPECT_FLOAT_EQ(body->GetPlayerKnowledge(1000), 100.0f);
  // 1002 is neither of the two known players and gets 1e30 as its level.
  EXPECT_FLOAT_EQ(body->GetPlayerKnowledge(1002), 1e30f);
  EXPECT_TRUE(body->IsHostileAi());

  // Holds are counted: the second does not move the body unless forced.
  body->AcquireHold(Vec3{1, 0, 0}, Matrix3_Identity(), false);
  body->AcquireHold(Vec3{2, 0, 0}, Matrix3_Identity(), false);
  EXPECT_FLOAT_EQ(body->GetPosition().x, 1.0f);
  // A forced hold moves the body and is counted like the others, so three releases are needed
  // before held becomes false.
  body->AcquireHold(Vec3{3, 0, 0}, Matrix3_Identity(), true);
  EXPECT_FLOAT_EQ(body->GetPosition().x, 3.0f);
  body->ReleaseHold();
  body->ReleaseHold();
  EXPECT_TRUE(body->held);
  body->ReleaseHold();
  EXPECT_FALSE(body->held);
}

TEST_F(VehicleBasesTest, TheStateStreamCarriesTheDestroyedByteAndThePresetMask) {
  TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, 7125);
  v->destroyed = 1;
  v->partPresetMask = 0x5;
  // Both fields were set on the vehicle only, so the body can learn of them solely from this
  // stream. The recorder catches the message, and the test hands its payload to the body itself.
  v->SendRuntimeCreate(999, false);
  const std::vector<RoutedMessage> states = recorder.Of(153);
  ASSERT_EQ(states.size(), 1u);
  body->HandleMessage(Msg(153, body->guid, states[0].payload.data(), uint32_t(states[0].payload.size())));
  EXPECT_TRUE(body->destroyed);
  EXPECT_EQ(body->partPresetMask, 0x5u);
}

// ---- the saved record ---------------------------------------------------------------------

TEST_F(VehicleBasesTest, SavedRecordVersions) {
  TestVehicle* v = MakeVehicle(kVehicleClassPassengerCar, 7130);
  v->destroyed = 1;
  v->partPresetMask = 0x9;
  v->wreckId = 10000005;
  v->dismountOnSignal = 1;
  const std::vector<uint8_t> saved = SaveOf(v);
  // Another vehicle with its own id, so that each value checked below must have come from the
  // record.
  TestVehicle* loaded = MakeVehicle(kVehicleClassPassengerCar, 7131);
  RecordStream in(saved);
  ASSERT_TRUE(Vehicle_Load(loaded, &in));
  EXPECT_TRUE(loaded->destroyed);
  EXPECT_EQ(loaded->partPresetMask, 0x9u);
  EXPECT_EQ(loaded->wreckId, 10000005u);
  EXPECT_TRUE(loaded->dismountOnSignal);
  EXPECT_EQ(loaded->handle, nullptr);  // a destroyed vehicle has no body

  // Version 2: only the game entity's record; the vehicle fields stay.
  std::vector<uint8_t> old = saved;
  old[0] = 2;
  // The vehicle's own fields are the last 11 bytes, which a version 2 record does not have. The
  // version stands at the start of the record, so changing its first byte is enough here and for
  // version 8 below.
  old.resize(old.size() - 11);
  TestVehicle* two = MakeVehicle(kVehicleClassPassengerCar, 7132);
  RecordStream oldIn(old);
  ASSERT_TRUE(Vehicle_Load(two, &oldIn));
  EXPECT_FALSE(two->destroyed);
  // The values of a fresh vehicle: no wreck, an empty mask and, unlike the destroyed one above,
  // still a body.
  EXPECT_EQ(two->wreckId, 999u);
  EXPECT_EQ(two->partPresetMask, 0u);
  EXPECT_NE(two->handle, nullptr);

  std::vector<uint8_t> future = saved;
  future[0] = 8;
  RecordStream futureIn(future);
  // A version newer than the code knows is refused, because the layout behind it cannot be known.
  EXPECT_FALSE(Vehicle_Load(two, &futureIn));
  std::vector<uint8_t> cut = saved;
  cut.resize(cut.size() - 2);
  RecordStream cutIn(cut);
  EXPECT_FALSE(Vehicle_Load(two, &cutIn));
  // The cut record says destroyed, but the vehicle is unchanged: a record that ends too early must
  // not be applied in part.
  EXPECT_FALSE(two->destroyed);
}

}  // namespace
