/*
 * Checks how a message finds its receiver, what happens when there is none, and which machines may
 * change an object. Messages enter through Entity_SendMessage, Entity_DeliverToEntity or
 * NetMessage_Route and end in a recording object's `handled` count, in a factory that makes a
 * runtime object, or nowhere. The fixture rebuilds the class registry, installs the factories and
 * replaces the clock with a variable. A test that needs a game calls StartGame afterwards and may
 * then set ownership rules on it.
 */
#include <string>

#include "app/console.h"
#include "entity/core/entity_registry.h"
#include "entity/tests/entity_test_support.h"
#include "foundation/ids/entity_ids.h"

namespace {

// These are globals because the handlers, factories and clock below capture nothing and have no
// other way to reach a test's state.
int g_deliveryTestNested = 0;
bool g_deliveryTestLastSend = true;
std::vector<RecordingRuntime*> g_deliveryTestMade;
uint32_t g_deliveryTestNow = 0;

RuntimeObject* DeliveryTestOn153(NetMessage* m) {
  // No GUID is passed, so that the constructor takes the pending one, which delivery sets from the
  // message's target.
  auto* r = new RecordingRuntime(m->subtype, kEntityGuidNone);
  g_deliveryTestMade.push_back(r);
  return r;
}
RuntimeObject* DeliveryTestCutscene() {
  auto* r = new RecordingRuntime(3, kEntityGuidNone);
  g_deliveryTestMade.push_back(r);
  return r;
}

class EntityDeliveryTest : public EntityFrameworkTest {
 protected:
  void SetUp() override {
    EntityFrameworkTest::SetUp();
    EntityRegistry_Release();
    EntityRegistry_SetCapacity(kEntityRegistryEngineCapacity);
    // Class 9 gets a creator for message 153 and null in the other slot; the tests below expect a
    // 152 for this class to make nothing.
    EntityRegistry_SetEngineRuntimeCreators(9, &DeliveryTestOn153, nullptr);
    EntityRegistry_RegisterEngineClasses();
    Delivery_InstallRouteHooks();
    Delivery_SetCutsceneFactory(&DeliveryTestCutscene);
    g_deliveryTestNow = 5000;
    Delivery_SetClock([] { return g_deliveryTestNow; });
    g_deliveryTestMade.clear();
  }
  void TearDown() override {
    // Objects made by the factories join the fixture's list here, before the base TearDown runs
    // and works through that list.
    for (RecordingRuntime* r : g_deliveryTestMade) made_.push_back(r);
    g_deliveryTestMade.clear();
    Delivery_SetClock(nullptr);
    Delivery_SetCutsceneFactory(nullptr);
    Delivery_SetGameHooks(nullptr, nullptr);
    NetDeliveryHooks_Install(nullptr);
    EntityRegistry_SetEngineRuntimeCreators(9, nullptr, nullptr);
    EntityRegistry_Release();
    EntityFrameworkTest::TearDown();
  }
  void StartGame(bool networked) {
    // When this assertion fails it leaves the helper, not the calling test.
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
    NetGame_Get()->networked = networked;
    NetGame_Get()->hostPlayerId = 1;
  }
  static NetMessage Msg(uint16_t type, EntityGuid target, uint16_t subtype = 0, float time = 0.0f) {
    NetMessage m{};
    m.type = type;
    m.target = target;
    m.subtype = subtype;
    m.time = time;
    // Messages count as local unless a test overwrites the sender, which keeps the rules for other
    // machines out of the simpler tests.
    m.sender = kNetMachineLocal;
    return m;
  }
};

TEST_F(EntityDeliveryTest, NestingStopsAfter21Deliveries) {
  RecordingRuntime* r = MakeRuntime(40, 100);
  r->onMessage = [](RecordingRuntime* self, NetMessage* m) {
    ++g_deliveryTestNested;
    // The handler sends a copy of its own message to the same target, so deliveries nest until a
    // send is refused. The flag is not set back to true, so that one refusal is enough.
    NetMessage again = *m;
    if (!Entity_SendMessage(&again)) g_deliveryTestLastSend = false;
    (void)self;
    return true;
  };
  g_deliveryTestNested = 0;
  g_deliveryTestLastSend = true;
  NetMessage m = Msg(5, 100);
  EXPECT_TRUE(Entity_SendMessage(&m));
  // Twenty-one handlers run and the twenty-second send fails. The outer sends still succeed
  // because the handlers return true. The depth must unwind to 0, or later messages would start
  // closer to the limit.
  EXPECT_EQ(g_deliveryTestNested, 21);
  EXPECT_FALSE(g_deliveryTestLastSend);
  EXPECT_EQ(Delivery_Depth(), 0u);
}

TEST_F(EntityDeliveryTest, PendingTargetsAnswerTrueUnhandled) {
  RecordingRuntime* r = MakeRuntime(40, 100);
  EntityCore_SetPending(r, true);
  NetMessage m = Msg(5, 100);
  // True does not mean handled: the object still exists, so the message is swallowed instead of
  // being treated as one without a receiver.
  EXPECT_TRUE(Entity_SendMessage(&m));
  EXPECT_EQ(r->handled, 0);
  EntityLevel_SetClearing(true);
  // Type 27 without a receiver is normally answered true, as the next test shows; during a clear
  // the answer is false.
  NetMessage orphan = Msg(27, 101);
  EXPECT_FALSE(Entity_SendMessage(&orphan));
}

TEST_F(EntityDeliveryTest, OrphanMessages) {
  // The answer and the effect are separate: 152 for class 9 is accepted without making anything,
  // while 153 makes an object for class 9 and is refused for class 2.
  struct Row {
    uint16_t type, subtype;
    bool result;
    size_t made;  // runtime objects made by the orphan
  } rows[] = {{2, 0, true, 0}, {27, 0, true, 0}, {5, 0, false, 0}, {153, 9, true, 1},
              {152, 9, true, 0}, {161, 0, true, 1}, {153, 2, false, 0}};
  for (bool game : {false, true}) {
    if (game) StartGame(true);
    for (const Row& r : rows) {
      g_deliveryTestMade.clear();
      // The GUIDs differ by row and by pass: 153 with subtype 9 gives 12153 without a game and
      // 112153 with one. Nothing left over from one row can answer for another.
      const EntityGuid guid = 3000 + r.type + r.subtype * 1000 + (game ? 100000 : 0);
      NetMessage m = Msg(r.type, guid, r.subtype);
      EXPECT_EQ(Entity_SendMessage(&m), r.result) << r.type << " game " << game;
      EXPECT_EQ(g_deliveryTestMade.size(), r.made) << r.type << " game " << game;
      for (RecordingRuntime* made : g_deliveryTestMade) {
        made_.push_back(made);
        EXPECT_EQ(made->guid, guid);  // the constructor took the pending GUID
      }
      if (r.type == 161) {
        ASSERT_EQ(g_deliveryTestMade.size(), 1u);
        // 161 makes the object and is then delivered to it as its first message.
        EXPECT_EQ(g_deliveryTestMade[0]->lastType, 161u);
      }
    }
    g_deliveryTestMade.clear();
    float t = 0;
    // The destroy message is accepted in both passes, but its GUID is recorded just in the
    // networked one.
    EXPECT_EQ(RecentlyDestroyed_Find(3002 + (game ? 100000 : 0), &t), game) << "orphan 2 recorded";
  }
  // The game's filter claims before the type rules.
  Delivery_SetGameHooks(nullptr, [](NetMessage* m) { return m->type == kMessageTrigger; });
  // The rows above refuse type 5 without a receiver, so this success comes from the filter.
  NetMessage five = Msg(5, 4000);
  EXPECT_TRUE(Entity_SendMessage(&five));
}

TEST_F(EntityDeliveryTest, RecentlyDestroyedGuidsDropLateMessages) {
  StartGame(true);
  RecentlyDestroyed_Add(700, 10.0f);
  // Type 5 is dropped although its time, 13, is later than the recorded 10. A creating 153 is
  // compared by time: it passes at 13 and is refused at 9.
  NetMessage late = Msg(5, 700, 0, 13.0f);
  EXPECT_FALSE(Entity_SendMessage(&late));
  NetMessage recreate = Msg(153, 700, 9, 13.0f);
  EXPECT_TRUE(Entity_SendMessage(&recreate));
  ASSERT_EQ(g_deliveryTestMade.size(), 1u);
  EXPECT_FALSE(RecentlyDestroyed_Find(700, nullptr));  // the replica is present again
  NetMessage older = Msg(153, 701, 9, 9.0f);
  RecentlyDestroyed_Add(701, 10.0f);
  EXPECT_FALSE(Entity_SendMessage(&older));
  // Records live 5 to 10 seconds of real time.
  RecentlyDestroyed_Tick(4.0f);
  EXPECT_TRUE(RecentlyDestroyed_Find(701, nullptr));
  // The total is now 5.5 seconds, past the lower bound, and the record is still found. The next
  // step makes it 11, past the upper bound.
  RecentlyDestroyed_Tick(1.5f);
  EXPECT_TRUE(RecentlyDestroyed_Find(701, nullptr));
  RecentlyDestroyed_Tick(5.5f);
  EXPECT_FALSE(RecentlyDestroyed_Find(701, nullptr));
}

TEST_F(EntityDeliveryTest, AnnounceRequestsAreWindowed) {
  StartGame(false);
  // Class 9 can only be made by 153: a 152 asks the host's entity to announce.
  RecordingEntity* host = MakeEntity(9, 5000);
  NetMessage a = Msg(152, 5000, 9);
  // This is a separate message with the same target and class: a repeat is recognised by what it
  // asks for, not by its address.
  NetMessage b = Msg(152, 5000, 9);
  EXPECT_TRUE(Entity_SendMessage(&a));
  g_deliveryTestNow += 400;
  // The clock starts at 5000. The repeats at 5400 and 7900 are swallowed but still answered true,
  // so the sender cannot tell; the one at 8900 gets through.
  EXPECT_TRUE(Entity_SendMessage(&b));
  EXPECT_EQ(host->handled, 1);
  g_deliveryTestNow += 2500;  // the window flipped, the older one still holds it
  EXPECT_TRUE(Entity_SendMessage(&a));
  EXPECT_EQ(host->handled, 1);
  g_deliveryTestNow += 1000;  // flipped again: forgotten
  EXPECT_TRUE(Entity_SendMessage(&a));
  EXPECT_EQ(host->handled, 2);
  EXPECT_EQ(NetMessagePool_FreeCount(NetGame_Get()->pool), kNetGamePoolMessages);
}

TEST_F(EntityDeliveryTest, MessagesFromOtherMachinesFollowThePeerRules) {
  StartGame(true);
  // Everything belongs to player 2 and the host is player 1, so sender 7 is neither of them.
  NetGame_Get()->ownerOf = [](uint32_t) -> uint32_t { return 2; };
  NetGame_Get()->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  RecordingRuntime* r = MakeRuntime(40, 100);
  // Type 3 is taken from the host and from the owner but not from machine 7, which is also refused
  // for 150. Type 5 gets through from machine 7. For 117 even the owner is refused and the host
  // accepted.
  struct Row {
    uint16_t type;
    uint32_t sender;
    bool delivered;
  } rows[] = {{3, 1, true}, {3, 2, true}, {3, 7, false}, {150, 7, false}, {141, 2, true},
              {5, 7, true}, {117, 2, false}, {117, 1, true}};
  for (const Row& row : rows) {
    const int before = r->handled;
    NetMessage m = Msg(row.type, 100);
    m.sender = row.sender;
    // The result is ignored because true does not prove delivery; the change in `handled` does.
    Entity_SendMessage(&m);
    EXPECT_EQ(r->handled - before, row.delivered ? 1 : 0) << row.type << " from " << row.sender;
  }
  // Orphans that create objects only from the host.
  NetMessage create = Msg(153, 900, 9);
  // Player 2 owns this GUID too, which does not help: creating an object takes the host.
  create.sender = 2;
  EXPECT_FALSE(Entity_SendMessage(&create));
  EXPECT_TRUE(g_deliveryTestMade.empty());
  create.sender = 1;
  EXPECT_TRUE(Entity_SendMessage(&create));
  EXPECT_EQ(g_deliveryTestMade.size(), 1u);
  // 156 from any member, handled on the host only.
  RecordingEntity* e = MakeEntity(9, 5000);
  NetMessage ask = Msg(156, 7, 9);
  // The receiver is chosen by the destination, 5000; the target, 7, names no entity here.
  ask.destination = 5000;
  ask.sender = 7;
  EXPECT_TRUE(Entity_DeliverToEntity(&ask));
  EXPECT_EQ(e->handled, 1);
  NetGame_Get()->host = false;
  EXPECT_FALSE(Entity_DeliverToEntity(&ask));
  EXPECT_EQ(e->handled, 1);
}

// Returns the newest console line, or an empty string if there is none. Cutting characters down to
// char is enough for finding a plain ASCII word.
std::string DeliveryTestLastLine() {
  const uint32_t n = Console_RingLineCount();
  std::string narrow;
  if (n == 0) return narrow;
  for (const char16_t* p = Console_RingLine(n - 1); p && *p; ++p) narrow += char(*p);
  return narrow;
}

// Machine 7 owns only GUID 4242, machine 9 owns nothing, the host is 1. A
// message that changes an entity's state must come from the host or from the
// owner of the entity that receives it: naming an owned GUID as the target
// while the message goes elsewhere (to a host entity, or to every
// destination object) reaches nothing.
TEST_F(EntityDeliveryTest, ForgedTargetsAndBroadcastsReachNothing) {
  if (!Console_IsInitialised()) Console_Init();
  StartGame(true);
  NetGame_Get()->ownerOf = [](uint32_t guid) -> uint32_t { return guid == 4242 ? 7u : 1u; };
  NetGame_Get()->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  RecordingEntity* hostEntity = MakeEntity(9, 5000);
  RecordingRuntime* a = MakeRuntime(40, 100);
  RecordingRuntime* b = MakeRuntime(40, 101);
  DestinationObjects_Insert(a);
  DestinationObjects_Insert(b);
  struct Row {
    uint32_t destination;  // a destination kind, or the host entity's GUID
    uint16_t type;
    uint32_t sender;
    EntityGuid target;
  };
  std::vector<Row> rows;
  // Six types, two senders and five destinations give 60 rows; two more follow the loops.
  for (uint16_t type : {2, 3, 4, 141, 142, 150}) {
    for (uint32_t sender : {7u, 9u}) {
      rows.push_back({5000, type, sender, 4242});                   // a host entity, the target owned
      rows.push_back({kNetDestBroadcast, type, sender, 4242});      // every destination object
      rows.push_back({kNetDestBroadcastOthers, type, sender, 4242});
      rows.push_back({kNetDestObjectLocal, type, sender, 100});     // the receiver is the target
      rows.push_back({kNetDestLocalObject, type, sender, 101});
    }
  }
  // The earlier test refuses 117 even from the owner, so naming an owned target cannot help here
  // either.
  rows.push_back({5000, 117, 7, 4242});
  rows.push_back({kNetDestBroadcast, 201, 7, 4242});
  const uint8_t state = hostEntity->ownState;
  const uint32_t coreFlags = hostEntity->coreFlags;
  for (const Row& row : rows) {
    // Without this marker the "refused" line of the previous row would satisfy the check below
    // even if this row logged nothing.
    Console_PrintfNarrow("-- forged row");
    NetMessage m = Msg(row.type, row.target);
    m.destination = row.destination;
    m.sender = row.sender;
    const bool delivered = NetMessage_Route(&m, false, false);
    const std::string where = std::to_string(row.type) + " to " + std::to_string(row.destination) + " from " +
                              std::to_string(row.sender);
    // For broadcasts the return value is not judged; the unchanged `handled` counts and the
    // console line have to show the refusal.
    if (row.destination >= kNetDestFirstEntity || row.destination == kNetDestObjectLocal ||
        row.destination == kNetDestLocalObject) {
      EXPECT_FALSE(delivered) << where;
    }
    EXPECT_EQ(hostEntity->handled, 0) << where;
    EXPECT_EQ(a->handled, 0) << where;
    EXPECT_EQ(b->handled, 0) << where;
    EXPECT_NE(DeliveryTestLastLine().find("refused"), std::string::npos) << where;
  }
  EXPECT_EQ(hostEntity->ownState, state);
  EXPECT_EQ(hostEntity->coreFlags, coreFlags);
  EXPECT_FALSE(EntityCore_IsPending(a->Core()));
  EXPECT_FALSE(EntityCore_IsPending(b->Core()));
  // The owner reaches its own object, in a broadcast too; the host reaches all.
  RecordingRuntime* owned = MakeRuntime(40, 4242);
  DestinationObjects_Insert(owned);
  NetMessage own = Msg(3, 4242);
  own.destination = kNetDestBroadcast;
  own.sender = 7;
  EXPECT_TRUE(NetMessage_Route(&own, false, false));
  EXPECT_EQ(owned->handled, 1);
  EXPECT_EQ(a->handled + b->handled, 0);
  // The same broadcast now comes from the host and reaches all three objects: owned goes from 1 to
  // 2, and a and b get one each.
  own.sender = 1;
  EXPECT_TRUE(NetMessage_Route(&own, false, false));
  EXPECT_EQ(owned->handled, 2);
  EXPECT_EQ(a->handled + b->handled, 2);
  NetMessage host = Msg(3, 4242);
  host.destination = 5000;
  host.sender = 1;
  EXPECT_TRUE(NetMessage_Route(&host, false, false));
  EXPECT_EQ(hostEntity->handled, 1);
  // The list is emptied while the objects in it still exist; the fixture cleans those up later.
  DestinationObjects_Clear();
}

TEST_F(EntityDeliveryTest, DestinationObjectsAndBroadcasts) {
  StartGame(false);
  RecordingRuntime* a = MakeRuntime(40, 100);
  RecordingRuntime* b = MakeRuntime(40, 101);
  DestinationObjects_Insert(a);
  DestinationObjects_Insert(b);
  NetMessage m = Msg(5, 100);
  // Destination 4 reaches the target, 6 the destination objects except the target, and 5 all of
  // them, so the counts for a and b go 1/0, 1/1 and 2/2.
  m.destination = 4;
  NetMessage_Route(&m, false, false);
  EXPECT_EQ(a->handled, 1);
  EXPECT_EQ(b->handled, 0);
  m.destination = 6;
  m.target = 100;
  NetMessage_Route(&m, false, false);
  EXPECT_EQ(a->handled, 1);
  EXPECT_EQ(b->handled, 1);
  m.destination = 5;
  EXPECT_TRUE(NetMessage_Route(&m, false, false));
  EXPECT_EQ(a->handled, 2);
  EXPECT_EQ(b->handled, 2);
  DestinationObjects_Remove(a);
  EXPECT_EQ(DestinationObject_FindByGuid(100), nullptr);
  EXPECT_EQ(DestinationObject_FindByGuid(101), b);
  DestinationObjects_Clear();
}

}  // namespace
