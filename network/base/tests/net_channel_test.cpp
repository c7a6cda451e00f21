#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "app/tests/console_test_support.h"
#include "network/base/net_channel.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "foundation/tasks/thread.h"
#include "resources/async_loader.h"
#include "resources/resource_context.h"
#include "tools/net_packet_writer.h"

namespace {

struct WireRecord {
  uint32_t machine;
  NetWireHeader header;
  std::vector<uint8_t> payload;
  bool reliable;
};

// Records what leaves by wire; a loop can hand it back as received.
class RecordingWire : public NetWireSink {
 public:
  bool SendWire(uint32_t machine, const NetWireHeader& h, const uint8_t* payload, bool reliable) override {
    WireRecord r{machine, h, {}, reliable};
    if (h.length) r.payload.assign(payload, payload + (h.length & 0x7FFFFFFFu));
    sent.push_back(r);
    return true;
  }
  std::vector<WireRecord> sent;
};

class NetDeliveryRecorder : public NetDeliveryHooks {
 public:
  bool SendMessage(NetMessage* m) override { return Note('S', m); }
  bool DeliverToDestination(NetMessage* m) override { return Note('D', m); }
  bool BroadcastToDestinations(NetMessage* m) override { return Note('B', m); }
  bool BroadcastToOthers(NetMessage* m) override { return Note('O', m); }
  bool DeliverToEntity(NetMessage* m) override { return Note('E', m); }
  bool Note(char c, NetMessage* m) {
    calls += c;
    senders.push_back(m->sender);
    return true;
  }
  std::string calls;
  std::vector<uint32_t> senders;
};

std::string g_systemCalls;
bool RecordSystem(NetMessage* m) {
  g_systemCalls += std::to_string(m->type) + ";";
  return true;
}
std::string g_serverCalls;
std::vector<std::pair<uint32_t, uint32_t>> g_serverWords;  // two-word payloads
bool RecordServer(NetMessage* m) {
  g_serverCalls += std::to_string(m->type) + ";";
  if (m->payloadLength == 8) {
    uint32_t w[2];
    std::memcpy(w, m->payload, 8);
    g_serverWords.push_back({w[0], w[1]});
  }
  return true;
}

uint32_t RingCount() { return Console_RingLineCount(); }
std::string RingLast() {
  const uint32_t n = Console_RingLineCount();
  return n ? U8(Console_RingLine(n - 1)) : std::string();
}

class NetChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Console_Init();
    Console_Execute(u"Clear", 0, 0, nullptr, nullptr, kConsoleSourceProgram);
    NetWireSink_Install(&wire);
    NetDeliveryHooks_Install(&delivery);
    g_systemCalls.clear();
    g_serverCalls.clear();
    g_serverWords.clear();
  }
  void TearDown() override {
    if (NetGame_Get()) {
      EXPECT_EQ(NetMessagePool_FreeCount(NetGame_Get()->pool), kNetGamePoolMessages);
    }
    NetGame_End();
    NetWireSink_Install(nullptr);
    NetDeliveryHooks_Install(nullptr);
    Console_Shutdown();
  }
  // A host with one local player and `clients` machines of one player each.
  void BeginHost(uint32_t clients) {
    NetGameSetup s;
    s.networked = true;
    s.host = true;
    s.localPlayers = 1;
    s.capacity = 8;
    ASSERT_TRUE(NetGame_BeginWith(s, &RecordSystem));
    NetGame_SetServerHandlers(&RecordServer, nullptr);
    for (uint32_t i = 0; i < clients; ++i) {
      const uint32_t id = NetGame_AllocatePlayerId(true);
      ASSERT_EQ(NetGame_AddMachine(&id, 1, nullptr), int32_t(i + 1));
    }
  }
  void BeginClient() {
    NetGameSetup s;
    s.networked = true;
    s.host = false;
    ASSERT_TRUE(NetGame_BeginWith(s, &RecordSystem));
    NetGame_Get()->machines[0].connection = &wire;  // connected to its server
  }
  NetMessage* Make(uint16_t type, uint32_t destination, uint32_t target, uint32_t length = 0) {
    std::vector<uint8_t> bytes(length);
    for (uint32_t i = 0; i < length; ++i) bytes[i] = uint8_t(i * 7 + 1);
    NetMessage* m = NetMessage_Alloc(type, length, 0, length ? bytes.data() : nullptr);
    EXPECT_TRUE(m);
    m->destination = destination;
    m->target = target;
    return m;
  }
  RecordingWire wire;
  NetDeliveryRecorder delivery;
};

TEST_F(NetChannelTest, PackedHeadersRoundTrip) {
  ASSERT_TRUE(NetGame_Begin(&RecordSystem));
  struct Row {
    uint16_t type, subtype;
    uint32_t destination, target, length;
  } rows[] = {
      {0, 0, 999, 999, 0},       {214, 97, 3, 2047, 4},      {32768, 32779, 2048, 3, 0},
      {33064, 0, 999, 2048, 1148}, {32768, 32925, 0x3FFFF, 0x40000, 1}, {2, 1, 12345, 999, 1149},
  };
  for (const Row& r : rows) {
    NetMessage* m = Make(r.type, r.destination, r.target, r.length);
    m->subtype = r.subtype;
    m->time = 12.5f;
    std::vector<uint8_t> buffer(2400);
    const uint32_t size = NetMessage_Pack(buffer.data(), uint32_t(buffer.size()), m);
    EXPECT_EQ(size, NetMessage_PackedSize(r.subtype != 0, r.destination, r.target, r.length));
    NetWireHeader h;
    uint32_t packed = 7;
    const uint32_t at = NetMessage_UnpackHeader(buffer.data(), size, true, &h, &packed);
    ASSERT_NE(at, 0u) << r.type;
    EXPECT_EQ(h.type, r.type);
    EXPECT_EQ(h.subtype, r.subtype);
    EXPECT_EQ(h.destination, r.destination);
    EXPECT_EQ(h.target, r.target);
    EXPECT_EQ(h.length, r.length | 0x80000000u);
    EXPECT_EQ(h.time, 12.5f);
    EXPECT_EQ(packed, 0u);
    EXPECT_EQ(at + r.length, size);
    if (r.length) {
      EXPECT_EQ(std::memcmp(buffer.data() + at, m->payload, r.length), 0);
    }
    // One byte short of the header does not unpack.
    EXPECT_EQ(NetMessage_UnpackHeader(buffer.data(), at - 1, false, &h, &packed), 0u) << r.type;
    // Nor fits a buffer one byte short.
    EXPECT_EQ(NetMessage_Pack(buffer.data(), size - 1, m), 0u);
    NetMessage_Free(m);
  }
  // The sizes the format gives: 54 bits with a subtype, 46 without.
  EXPECT_EQ(NetMessage_PackedSize(true, 999, 999, 0), 7u);
  EXPECT_EQ(NetMessage_PackedSize(false, 999, 999, 0), 6u);
  EXPECT_EQ(NetMessage_PackedSize(false, 3, 999, 0), 7u);          // 46 + 4 bits
  EXPECT_EQ(NetMessage_PackedSize(false, 2048, 2047, 10), 12u + 10u);  // 46 + 20 + 14 + 12
}

TEST_F(NetChannelTest, ChannelsBatchAndTheBatchUnpacksInOrder) {
  BeginHost(2);
  // Two messages for machine 1 go as one batch, one for machine 2 as itself.
  NetMessage* a = Make(32833, kNetDestServer, 0, 8);
  NetMessage* b = Make(3, 5000, 5000, 3);
  NetMessage* c = Make(40, 77, 999, 0);
  NetMessage_SendToMachine(a, 1);
  NetMessage_SendToMachine(b, 1);
  NetMessage_SendToMachine(c, 2);
  // A message for a machine slot nobody uses is dropped at its channel.
  NetMessage_SendToMachine(c, 5);
  NetGame_FlushChannels();
  ASSERT_EQ(wire.sent.size(), 2u);
  EXPECT_EQ(wire.sent[0].machine, 1u);
  EXPECT_EQ(wire.sent[0].header.type, kNetBatchType);
  EXPECT_EQ(wire.sent[0].header.target, 0u);  // from the authority
  EXPECT_EQ(wire.sent[1].machine, 2u);
  EXPECT_EQ(wire.sent[1].header.type, 40);
  EXPECT_EQ(wire.sent[1].header.destination, 77u);

  // The batch arrives back from machine 1: its members are routed in
  // order, stamped with that machine.
  const WireRecord batch = wire.sent[0];
  NetMessage_ReceiveWire(1, batch.header, batch.payload.data(), uint32_t(batch.payload.size()), batch.reliable);
  NetMessage* first = NetReceiveQueue_Pop();
  NetMessage* second = NetReceiveQueue_Pop();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(NetReceiveQueue_Pop(), nullptr);
  EXPECT_EQ(first->type, 32833);
  EXPECT_EQ(first->payloadLength, 8u);
  EXPECT_EQ(std::memcmp(first->payload, a->payload, 8), 0);
  EXPECT_EQ(second->type, 3);
  EXPECT_EQ(second->destination, 5000u);
  EXPECT_EQ(first->sender, 1u);
  EXPECT_EQ(second->sender, 1u);
  for (NetMessage* m : {a, b, c, first, second}) NetMessage_Free(m);
}

TEST_F(NetChannelTest, LargePayloadsGoAloneAndTooLargeOnesNotAtAll) {
  BeginHost(1);
  NetMessage* batched = Make(7, 1, 999, 1148);
  NetMessage* alone = Make(8, 1, 999, 1149);
  NetMessage* huge = Make(9, 1, 999, 2028);
  for (NetMessage* m : {batched, alone, huge}) NetMessage_SendToMachine(m, 1);
  ASSERT_EQ(wire.sent.size(), 1u);  // the 1149 bytes left at once
  EXPECT_EQ(wire.sent[0].header.type, 8);
  NetGame_FlushChannels();
  ASSERT_EQ(wire.sent.size(), 2u);
  EXPECT_EQ(wire.sent[1].header.type, 7);
  EXPECT_EQ(wire.sent[1].payload.size(), 1148u);
  for (NetMessage* m : {batched, alone, huge}) NetMessage_Free(m);
}

TEST_F(NetChannelTest, HostileBatchesReadNothingOutsideAndLeakNothing) {
  BeginHost(1);
  // A well-formed member, to build the hostile ones from.
  NetMessage* m = Make(40, 1, 999, 6);
  uint8_t member[64];
  const uint32_t size = NetMessage_Pack(member, sizeof member, m);
  NetMessage_Free(m);
  NetMessage* inner = Make(kNetBatchType, 1, 0, 0);
  uint8_t nested[16];
  const uint32_t nestedSize = NetMessage_Pack(nested, sizeof nested, inner);
  NetMessage_Free(inner);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t expected;
  };
  std::vector<uint8_t> good(member, member + size);
  std::vector<uint8_t> cut = good;
  cut.pop_back();  // the length says one byte more than is left
  std::vector<uint8_t> goodThenCut = good;
  goodThenCut.insert(goodThenCut.end(), cut.begin(), cut.end());
  std::vector<uint8_t> goodThenNested = good;
  goodThenNested.insert(goodThenNested.end(), nested, nested + nestedSize);
  goodThenNested.insert(goodThenNested.end(), good.begin(), good.end());
  std::vector<uint8_t> goodThenHalfHeader = good;
  goodThenHalfHeader.push_back(0xFF);
  const Case cases[] = {
      {"empty", {}, 0},
      {"cut short", cut, 0},
      {"good then cut short", goodThenCut, 1},
      {"a batch inside", goodThenNested, 1},
      {"a header that does not fit", goodThenHalfHeader, 1},
  };
  for (const Case& c : cases) {
    NetWireHeader h;
    h.type = kNetBatchType;
    h.destination = 999;
    h.target = 0;
    h.length = uint32_t(c.bytes.size());
    // Exactly the bytes given, on the heap, so that a read past them shows.
    std::vector<uint8_t> exact(c.bytes);
    NetMessage_ReceiveWire(1, h, exact.empty() ? nullptr : exact.data(), uint32_t(exact.size()), false);
    uint32_t got = 0;
    while (NetMessage* r = NetReceiveQueue_Pop()) {
      EXPECT_EQ(r->type, 40) << c.what;
      EXPECT_EQ(r->sender, 1u);
      NetMessage_Free(r);
      ++got;
    }
    EXPECT_EQ(got, c.expected) << c.what;
  }
  // A wire header claiming more than arrived is dropped whole.
  NetWireHeader h;
  h.type = 40;
  h.length = 100;
  const uint32_t before = RingCount();
  NetMessage_ReceiveWire(1, h, member, size, false);
  EXPECT_EQ(NetReceiveQueue_Pop(), nullptr);
  EXPECT_GT(RingCount(), before);
}

TEST_F(NetChannelTest, RoutingOnTheHostByKind) {
  BeginHost(2);
  const uint32_t p1 = NetGame_Get()->machines[1].players[0];
  const uint32_t p2 = NetGame_Get()->machines[2].players[0];
  struct Row {
    uint32_t destination, target;
    const char* delivery;
    const char* system;
    const char* server;
    const char* machines;  // the machines that got it, in order
  } rows[] = {
      {0, 0, "", "", "60;", ""},
      {1, 0, "", "60;", "", ""},
      {2, 33, "S", "", "", "12"},
      {3, 1000, "D", "", "", ""},   // the host's own player
      {3, p2, "", "", "", "2"},     // a client's player: as kind 4 to its machine
      {5, 0, "B", "", "", "12"},
      {7, 0, "", "60;", "60;", "12"},
      {8, 0, "", "60;", "", "12"},
      {9, 0, "", "", "", "12"},
      {10, p1, "", "60;", "", "2"},
      {10, 1000, "", "", "", "12"},
      {11, p2, "", "", "", "2"},
      {11, 1000, "", "60;", "", ""},
      {5000, 5000, "E", "", "", ""},
  };
  for (const Row& r : rows) {
    delivery.calls.clear();
    g_systemCalls.clear();
    g_serverCalls.clear();
    wire.sent.clear();
    NetMessage* m = Make(60, r.destination, r.target);
    NetMessage_Route(m, true, true);
    NetGame_FlushChannels();
    std::string machines;
    for (const WireRecord& w : wire.sent) machines += std::to_string(w.machine);
    EXPECT_EQ(delivery.calls, r.delivery) << r.destination << "/" << r.target;
    EXPECT_EQ(g_systemCalls, r.system) << r.destination << "/" << r.target;
    EXPECT_EQ(g_serverCalls, r.server) << r.destination << "/" << r.target;
    EXPECT_EQ(machines, r.machines) << r.destination << "/" << r.target;
    if (r.destination == 3 && !wire.sent.empty()) {
      EXPECT_EQ(wire.sent[0].header.destination, 4u);
    }
  }
  // While a joiner is sent the world, whatever is routed reaches its
  // machine alone, as a system message when it was one for everybody.
  NetGame_Get()->redirectPlayer = p2;
  g_systemCalls.clear();
  wire.sent.clear();
  NetMessage_Route(Make(60, kNetDestEveryone, 0), true, true);
  NetGame_Get()->redirectPlayer = kNetNoPlayer;
  NetGame_FlushChannels();
  ASSERT_EQ(wire.sent.size(), 1u);
  EXPECT_EQ(wire.sent[0].machine, 2u);
  EXPECT_EQ(wire.sent[0].header.destination, uint32_t(kNetDestSystem));
  EXPECT_EQ(g_systemCalls, "");
}

TEST_F(NetChannelTest, UnknownPlayersMachineIsReportedOncePerFiveMinutes) {
  BeginHost(1);
  const uint32_t p1 = NetGame_Get()->machines[1].players[0];
  const uint32_t before = RingCount();
  NetMessage_Route(Make(60, 11, 4321), true, true);
  // The frame clock has not passed 300000 ms since the last report (0).
  EXPECT_EQ(RingCount(), before);
  // The last report lies more than five minutes back: the report names the
  // machines in use with their first players, last to first.
  NetGame_Get()->lastUnknownReportMs = uint32_t(FrameClock_Get().milliseconds) - 300001u;
  NetMessage_Route(Make(60, 11, 4321), true, true);
  ASSERT_EQ(RingCount(), before + 4);
  EXPECT_EQ(U8(Console_RingLine(before)), "client machine with Guid 4321 does not exist. Known machines (2) have players:-");
  EXPECT_EQ(U8(Console_RingLine(before + 1)), "1: " + std::to_string(p1));
  EXPECT_EQ(U8(Console_RingLine(before + 2)), "0: 1000");
  EXPECT_EQ(RingLast(), "This message will not be displayed again for at least 5 minutes");
  NetMessage_Route(Make(60, 11, 4321), true, true);
  EXPECT_EQ(RingCount(), before + 4);
}

TEST_F(NetChannelTest, AClientSendsToItsServerAndTakesOnlyWhatItSent) {
  BeginClient();
  // Kinds 0 and 12 up go to the server, kind 8 goes there and is handled here.
  NetMessage_Route(Make(1, kNetDestServer, 999), true, true);
  NetMessage_Route(Make(2, 7777, 7777), true, true);
  NetMessage_Route(Make(3, kNetDestEveryone, 999), true, true);
  NetGame_FlushChannels();
  ASSERT_EQ(wire.sent.size(), 1u);
  EXPECT_EQ(wire.sent[0].machine, 0u);
  EXPECT_EQ(wire.sent[0].header.type, kNetBatchType);
  EXPECT_EQ(wire.sent[0].header.target, 1u);  // a client's batch
  EXPECT_EQ(g_systemCalls, "3;");
  EXPECT_EQ(delivery.calls, "");
  // Received: the server's messages are routed, others refused.
  NetWireHeader h;
  h.type = 50;
  h.destination = kNetDestSystem;
  NetMessage_ReceiveWire(0, h, nullptr, 0, true);
  NetMessage_ReceiveWire(3, h, nullptr, 0, true);
  g_systemCalls.clear();
  const uint32_t before = RingCount();
  NetGame_DrainReceived();
  EXPECT_EQ(g_systemCalls, "50;");
  EXPECT_EQ(RingCount(), before + 1);
}

// A client's synchronised clock follows what the host sends: each drain
// gives it the earliest stamp among the unreliable messages (a reliable one
// may be a late resend), and the client reads the host's time from it; the
// host feeds nothing, and the game's end stops the following.
TEST_F(NetChannelTest, AClientsDrainFeedsTheEarliestUnreliableStampToItsClock) {
  const SyncClock saved = SyncClock_Get();
  BeginClient();
  NetGame_Get()->clockSynchronised = true;
  SyncClock_AddSample(100.0f, true);
  NetWireHeader h;
  h.type = 50;
  h.destination = kNetDestSystem;
  const float stamps[] = {99.8f, 50.0f, 99.5f, 99.9f};
  const bool reliable[] = {false, true, false, false};
  for (int i = 0; i < 4; ++i) {
    h.time = stamps[i];
    NetMessage_ReceiveWire(0, h, nullptr, 0, reliable[i]);
  }
  NetGame_DrainReceived();
  auto count = [](float x) {
    int n = 0;
    for (float w : SyncClock_Get().window) n += w == x ? 1 : 0;
    return n;
  };
  EXPECT_EQ(count(99.5f), 1);
  EXPECT_EQ(count(50.0f), 0);
  EXPECT_EQ(count(99.8f), 0);
  EXPECT_FLOAT_EQ(GameClock_HostTime(), SyncClock_Get().value);
  NetGame_End();
  EXPECT_FLOAT_EQ(GameClock_HostTime(), FrameClock_Get().gameTotal);

  BeginHost(1);
  SyncClock_AddSample(100.0f, true);
  h.time = 10.0f;
  h.destination = kNetDestServer;
  NetMessage_ReceiveWire(1, h, nullptr, 0, false);
  NetGame_DrainReceived();
  EXPECT_EQ(count(10.0f), 0);
  SyncClock_Restore(saved);
}

// While a load runs on the loader thread (filling the entity tables that
// delivery touches), what a machine sent waits; the first drain after the
// load's end routes it all, in the order it came.
TEST_F(NetChannelTest, MessagesReceivedDuringALoadOnTheLoaderThreadWaitForItsEnd) {
  BeginClient();
  static std::atomic<bool> release;
  static std::atomic<bool> entered;
  release = false;
  entered = false;
  struct Hold : LoadStep {
    void Load() override {
      entered = true;
      while (!release.load()) Thread_SleepSeconds(0.001f);
    }
  };
  ResourceContext_InitAll();
  Loader_Init();
  ASSERT_TRUE(Loader_AddCustom(new Hold));
  Loader_Start(kResourceContextDefault, 1);
  for (int i = 0; i < 5000 && !entered.load(); ++i) Thread_SleepSeconds(0.001f);
  ASSERT_TRUE(entered.load());
  g_systemCalls.clear();
  NetWireHeader h;
  h.destination = kNetDestSystem;
  for (uint16_t type : {51, 52, 53}) {
    h.type = type;
    NetMessage_ReceiveWire(0, h, nullptr, 0, true);
    NetGame_DrainReceived();
  }
  EXPECT_EQ(g_systemCalls, "") << "nothing routed while the loader thread loads";
  release = true;
  for (int i = 0; i < 2000 && Loader_GetState() == kLoaderLoading; ++i) Loader_Update();
  ASSERT_NE(Loader_GetState(), kLoaderLoading);
  NetGame_DrainReceived();
  EXPECT_EQ(g_systemCalls, "51;52;53;");
  Loader_Reset();
}

// What a load routes on the loader thread is delivered locally at once, but
// never touches the pool, the channels or the wire there: its sends wait,
// in order, for the main thread (its pump, or the load's end).
TEST_F(NetChannelTest, TheLoaderThreadsSendsWaitForTheMainThreadInOrder) {
  BeginHost(2);
  const uint32_t p2 = NetGame_Get()->machines[2].players[0];
  static std::atomic<int> step;
  static std::atomic<bool> ownRecords;
  static uint32_t target;
  step = 0;
  ownRecords = true;
  target = p2;
  // Routes a batch of sends, then waits for the main thread's word.
  struct Sends : LoadStep {
    void Route() {
      const uint8_t state[6] = {1, 2, 3, 4, 5, 6};
      NetMessage* a = NetMessage_Alloc(153, sizeof(state), 7, state);  // the state, replicated
      NetMessage* b = NetMessage_Alloc(61, 0, 0, nullptr);              // for a client's player
      if (!a || !b) return;
      if (!(a->flags & kNetMessageOwnsRecord) || !(b->flags & kNetMessageOwnsRecord)) ownRecords = false;
      a->destination = kNetDestLocalObject;
      a->target = 6000;
      a->flags |= kNetMessageReliable;
      b->destination = kNetDestObject;
      b->target = target;
      b->flags |= kNetMessageReliable;
      NetMessage_Route(a, true, true);
      NetMessage_Route(b, true, true);
    }
    void Load() override {
      Route();
      step = 1;
      while (step.load() == 1) Thread_SleepSeconds(0.001f);
      Route();
    }
  };
  ResourceContext_InitAll();
  Loader_Init();
  const int64_t blocks = Heap_LiveBlocks();
  NetGame_FlushChannels();  // the frame before the load: the pump sees both clients
  ASSERT_TRUE(Loader_AddCustom(new Sends));
  Loader_Start(kResourceContextDefault, 1);
  for (int i = 0; i < 5000 && step.load() != 1; ++i) Thread_SleepSeconds(0.001f);
  ASSERT_EQ(step.load(), 1);
  EXPECT_TRUE(ownRecords.load()) << "the loader thread's messages are not the pool's";
  EXPECT_EQ(NetMessagePool_FreeCount(NetGame_Get()->pool), kNetGamePoolMessages);
  EXPECT_EQ(delivery.calls, "S") << "the local delivery happens at once";
  EXPECT_EQ(NetChannel_Of(1, true)->count + NetChannel_Of(2, true)->count, 0u) << "nothing queued off the main thread";
  EXPECT_TRUE(wire.sent.empty());

  // The pump sends them: machine 1 the state, machine 2 the state and then
  // the message for its player, in one batch.
  NetGame_FlushChannels();
  ASSERT_EQ(wire.sent.size(), 2u);
  EXPECT_EQ(wire.sent[0].machine, 1u);
  EXPECT_EQ(wire.sent[0].header.type, 153);
  EXPECT_EQ(wire.sent[0].payload, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(wire.sent[1].machine, 2u);
  ASSERT_EQ(wire.sent[1].header.type, kNetBatchType);
  NetMessage* batch = NetMessage_Alloc(kNetBatchType, uint32_t(wire.sent[1].payload.size()), 0,
                                       wire.sent[1].payload.data());
  ASSERT_TRUE(batch);
  std::vector<std::pair<uint16_t, uint32_t>> members;
  NetBatch_Unpack(
      batch,
      [](NetMessage* m, void* list) {
        static_cast<std::vector<std::pair<uint16_t, uint32_t>>*>(list)->push_back({m->type, m->destination});
        NetMessage_Free(m);
      },
      &members);
  NetMessage_Free(batch);
  EXPECT_EQ(members, (std::vector<std::pair<uint16_t, uint32_t>>{{153, kNetDestLocalObject}, {61, kNetDestObjectLocal}}));

  // The second round waits for nobody's pump: the load's end queues it on
  // the channels before anything uses what was loaded.
  wire.sent.clear();
  step = 2;
  for (int i = 0; i < 2000 && Loader_GetState() == kLoaderLoading; ++i) Loader_Update();
  ASSERT_NE(Loader_GetState(), kLoaderLoading);
  EXPECT_EQ(NetChannel_Of(1, true)->count, 1u);
  EXPECT_EQ(NetChannel_Of(2, true)->count, 2u);
  NetGame_FlushChannels();
  EXPECT_EQ(wire.sent.size(), 2u);
  EXPECT_EQ(delivery.calls, "SS");
  Loader_Reset();
  EXPECT_EQ(Heap_LiveBlocks(), blocks) << "every copy given back";
}

// The loader thread routes a message for a player by the machine table as
// the main thread's last pump found it, never by the table itself, which
// the main thread changes as machines join and leave: a machine added since
// is not known to it until the next pump, and machines coming and going
// while it routes (as a player's Character is announced by a level load
// while a client joins) leave it unharmed.
TEST_F(NetChannelTest, TheLoaderThreadRoutesByTheMachinesTheLastPumpFound) {
  BeginHost(1);
  static std::atomic<int> step;
  static uint32_t late;
  step = 0;
  late = 0;
  struct Routes : LoadStep {
    static void ForLate() {
      NetMessage* m = NetMessage_Alloc(61, 0, 0, nullptr);
      if (!m) return;
      m->destination = kNetDestObject;
      m->target = late;
      m->flags |= kNetMessageReliable;
      NetMessage_Route(m, true, true);
    }
    void Load() override {
      ForLate();  // not known here yet
      step = 1;
      while (step.load() == 1) Thread_SleepSeconds(0.001f);
      ForLate();  // known since the pump
      for (int i = 0; i < 300; ++i) {
        NetMessage* m = NetMessage_Alloc(62, 0, 0, nullptr);
        if (!m) continue;
        m->destination = i % 2 ? kNetDestPlayerMachine : kNetDestAllButPlayer;
        m->target = late + uint32_t(i % 3);
        NetMessage_Route(m, true, true);
        ForLate();
      }
      step = 3;
    }
  };
  ResourceContext_InitAll();
  Loader_Init();
  NetGame_FlushChannels();
  late = NetGame_AllocatePlayerId(true);
  ASSERT_EQ(NetGame_AddMachine(&late, 1, nullptr), 2);
  ASSERT_TRUE(Loader_AddCustom(new Routes));
  Loader_Start(kResourceContextDefault, 1);
  for (int i = 0; i < 5000 && step.load() != 1; ++i) Thread_SleepSeconds(0.001f);
  ASSERT_EQ(step.load(), 1);
  NetGame_FlushChannels();
  EXPECT_TRUE(wire.sent.empty()) << "the joiner was not in the table the loader thread routed by";
  step = 2;
  // Machines come and go on this thread while the loader thread routes.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (step.load() != 3 && std::chrono::steady_clock::now() < giveUp) {
    const uint32_t id = NetGame_AllocatePlayerId(true);
    const int32_t machine = NetGame_AddMachine(&id, 1, nullptr);
    if (machine > 0) NetGame_ReleaseMachine(machine);
    Thread_SleepSeconds(0.0002f);
  }
  ASSERT_EQ(step.load(), 3);
  for (int i = 0; i < 2000 && Loader_GetState() == kLoaderLoading; ++i) Loader_Update();
  ASSERT_NE(Loader_GetState(), kLoaderLoading);
  NetGame_FlushChannels();
  uint32_t toJoiner = 0;
  for (const WireRecord& r : wire.sent) toJoiner += r.machine == 2u ? 1u : 0u;
  EXPECT_GE(toJoiner, 1u) << "routed to the joiner once the pump had seen it";
  Loader_Reset();
}

TEST_F(NetChannelTest, TheHostRoutesFromClientsOnlyToServerObjectsAndEntities) {
  BeginHost(1);
  struct Row {
    uint32_t destination;
    bool routed;
  } rows[] = {{0, true}, {1, false}, {2, false}, {3, true}, {5, false}, {8, false}, {9, false}, {11, false}, {6000, true}};
  for (const Row& r : rows) {
    g_serverCalls.clear();
    g_systemCalls.clear();
    delivery.calls.clear();
    wire.sent.clear();
    NetWireHeader h;
    h.type = 61;
    h.destination = r.destination;
    h.target = 1000;
    NetMessage_ReceiveWire(1, h, nullptr, 0, false);
    NetGame_DrainReceived();
    NetGame_FlushChannels();
    const bool anything = !g_serverCalls.empty() || !g_systemCalls.empty() || !delivery.calls.empty() || !wire.sent.empty();
    EXPECT_EQ(anything, r.routed) << r.destination;
    if (r.routed && !delivery.calls.empty()) {
      EXPECT_EQ(delivery.senders.back(), 1u);
    }
  }
}

// A destination-object message passed on reaches its machine as the host's
// own: what a client sent (or what the host relays for it, keeping its
// sender) goes back only to that client's machine.
TEST_F(NetChannelTest, TheHostPassesOnAClientsDestinationObjectMessageOnlyToItsOwnMachine) {
  BeginHost(2);
  const uint32_t p1 = NetGame_Get()->machines[1].players[0];
  const uint32_t p2 = NetGame_Get()->machines[2].players[0];
  struct Row {
    const char* what;
    uint32_t sender, target;
    bool received;  // over the wire, else routed on the host
    const char* delivery;
    const char* machines;
    bool refused;
  } rows[] = {
      {"a client's, for a player on a third machine", 1, p2, true, "", "", true},
      {"a client's, for the host's own player", 1, 1000, true, "D", "", false},
      {"a client's, for its own player", 1, p1, true, "", "1", false},
      {"the host's relay keeping a client's sender, for another's player", 2, p1, false, "", "", true},
      {"the host's relay keeping a client's sender, for its own player", 2, p2, false, "", "2", false},
      {"the host's own, for a client's player", kNetMachineLocal, p2, false, "", "2", false},
  };
  for (const Row& r : rows) {
    delivery.calls.clear();
    delivery.senders.clear();
    wire.sent.clear();
    const uint32_t before = RingCount();
    if (r.received) {
      NetWireHeader h;
      h.type = 32870;
      h.destination = kNetDestObject;
      h.target = r.target;
      NetMessage_ReceiveWire(r.sender, h, nullptr, 0, true);
      NetGame_DrainReceived();
    } else {
      NetMessage* m = Make(32870, kNetDestObject, r.target);
      m->sender = r.sender;
      m->flags |= kNetMessageForwarded | kNetMessageReliable;
      NetMessage_Route(m, true, true);
    }
    NetGame_FlushChannels();
    std::string machines;
    for (const WireRecord& w : wire.sent) {
      machines += std::to_string(w.machine);
      EXPECT_EQ(w.header.destination, uint32_t(kNetDestObjectLocal)) << r.what;
    }
    EXPECT_EQ(delivery.calls, r.delivery) << r.what;
    EXPECT_EQ(machines, r.machines) << r.what;
    if (!delivery.senders.empty()) {
      EXPECT_EQ(delivery.senders.back(), r.sender) << r.what;  // the host's manager still sees the client
    }
    if (r.refused) {
      ASSERT_EQ(RingCount(), before + 1) << r.what;
      EXPECT_EQ(RingLast(), "Network: message 32870 for player " + std::to_string(r.target) + " from machine " +
                                std::to_string(r.sender) + " refused: that player is on machine " +
                                std::to_string(r.target == p1 ? 1 : 2))
          << r.what;
    } else {
      EXPECT_EQ(RingCount(), before) << r.what;
    }
  }
}

TEST_F(NetChannelTest, TheServerPassesOnSystemMessagesOnlyFromItself) {
  BeginHost(2);
  // 140 sent to the server: every machine and this one get it as a system
  // message; from a client it goes no further than the server handler.
  NetMessage_Route(Make(140, kNetDestServer, 0), true, true);
  NetGame_FlushChannels();
  EXPECT_EQ(g_systemCalls, "140;");
  EXPECT_EQ(wire.sent.size(), 2u);
  g_systemCalls.clear();
  wire.sent.clear();
  NetWireHeader h;
  h.type = 140;
  h.destination = kNetDestServer;
  NetMessage_ReceiveWire(2, h, nullptr, 0, true);
  NetGame_DrainReceived();
  NetGame_FlushChannels();
  EXPECT_EQ(g_systemCalls, "");
  EXPECT_TRUE(wire.sent.empty());
}

TEST_F(NetChannelTest, SendersThroughTheRules) {
  BeginHost(2);
  const uint32_t p1 = NetGame_Get()->machines[1].players[0];
  const uint32_t p2 = NetGame_Get()->machines[2].players[0];
  struct Row {
    uint32_t sender, player;
    bool hosts;
  } rows[] = {
      {kNetMachineLocal, 1000, true}, {kNetMachineLocal, p1, false}, {1, p1, true},
      {2, p1, false},                 {1, 1000, false},             {2, p2, true},
      {0, 1000, false},               {9, p1, false},
  };
  for (const Row& r : rows) EXPECT_EQ(NetGame_SenderHostsPlayer(r.sender, r.player), r.hosts) << r.sender << "/" << r.player;
  // A joiner's machine without players yet hosts nobody and gets nothing.
  const int32_t joiner = NetGame_AddMachine(nullptr, 0, nullptr);
  ASSERT_EQ(joiner, 3);
  EXPECT_FALSE(NetGame_SenderHostsPlayer(3, p1));
  NetMessage* m = Make(60, 1, 0);
  NetMessage_SendToMachine(m, joiner);
  NetGame_FlushChannels();
  EXPECT_TRUE(wire.sent.empty());
  NetMessage_Free(m);
  EXPECT_EQ(NetGame_MachineOfPlayer(p2), 2);
  EXPECT_EQ(NetGame_MachineOfPlayer(1000), 0);
  EXPECT_EQ(NetGame_MachineOfPlayer(4444), -1);
}

TEST_F(NetChannelTest, PlayerIdsAreRecycledOnlyLateAndSlowly) {
  BeginHost(0);
  // The host's one player took 1000; remote ids follow from 1001.
  std::vector<uint32_t> ids;
  for (int i = 0; i < 31; ++i) ids.push_back(NetGame_AllocatePlayerId(true));
  EXPECT_EQ(ids.front(), 1001u);
  EXPECT_EQ(ids.back(), 1031u);
  const int32_t machine = NetGame_AddMachine(&ids[4], 1, nullptr);
  ASSERT_GT(machine, 0);
  NetGame_Get()->machines[machine].resendLoad = 0.0f;
  ASSERT_TRUE(NetGame_ReleaseMachine(machine));
  EXPECT_EQ(NetGame_Get()->recycledCount, 1u);
  // Released just now: not yet given out again.
  EXPECT_EQ(NetGame_AllocatePlayerId(true), 1032u);
  NetGame_Get()->recycled[0].releasedMs -= 30000;
  EXPECT_EQ(NetGame_AllocatePlayerId(true), ids[4]);
  EXPECT_EQ(NetGame_AllocatePlayerId(true), 1033u);
  // A client is given its ids; it makes none.
  NetGame_End();
  BeginClient();
  EXPECT_EQ(NetGame_AllocatePlayerId(true), kNetNoPlayer);
  EXPECT_EQ(NetGame_LocalPlayerId(), kNetNoPlayer);
}

std::vector<std::pair<uint32_t, uint32_t>> g_announced;
std::vector<uint32_t> g_synced;
uint32_t CollectTen(uint32_t* guids, uint32_t capacity) {
  for (uint32_t i = 0; i < 10 && i < capacity; ++i) guids[i] = 100 + i;
  return 10;
}
void Announce(uint32_t player, uint32_t guid) { g_announced.push_back({player, guid}); }
void Synced(uint32_t player) { g_synced.push_back(player); }

TEST_F(NetChannelTest, JoinersGetTheWorldFourAtATime) {
  BeginHost(5);
  NetGame* game = NetGame_Get();
  game->collectEntities = &CollectTen;
  game->announceEntity = &Announce;
  NetGame_SetServerHandlers(&RecordServer, &Synced);
  g_announced.clear();
  g_synced.clear();
  uint32_t players[5];
  for (uint32_t i = 0; i < 5; ++i) {
    players[i] = game->machines[i + 1].players[0];
    NetGame_AddJoiningPlayer(players[i]);
    NetGame_HoldBundlesForPlayer(players[i]);
  }
  // The second joiner's machine is busy resending: its transfer waits.
  game->machines[2].resendLoad = 0.6f;
  NetGame_UpdateStateTransfers();
  EXPECT_EQ(game->transferCount, 1u);
  EXPECT_EQ(game->joinPendingCount, 1u);  // the fifth waits for a free transfer
  EXPECT_EQ(g_announced.size(), 30u);
  EXPECT_EQ(g_synced.size(), 3u);
  // Bundles are held while every player of a machine awaits state.
  NetMessage* bundle = Make(kNetBundleType, kNetDestSystem, 0);
  NetMessage_SendToMachine(bundle, 1);
  NetGame_FlushChannels();
  EXPECT_TRUE(wire.sent.empty());
  NetGame_ForgetJoiningPlayer(players[0]);
  NetMessage_SendToMachine(bundle, 1);
  NetGame_FlushChannels();
  EXPECT_EQ(wire.sent.size(), 1u);
  NetMessage_Free(bundle);
  game->machines[2].resendLoad = 0.0f;
  NetGame_UpdateStateTransfers();
  EXPECT_EQ(g_announced.size(), 50u);
  EXPECT_EQ(game->transferCount, 0u);
  EXPECT_EQ(g_synced.size(), 5u);
  // Leaving while the transfer runs ends it and tells the rules.
  NetGame_AddJoiningPlayer(players[3]);
  game->machines[4].resendLoad = 0.9f;
  NetGame_UpdateStateTransfers();
  EXPECT_EQ(game->transferCount, 1u);
  EXPECT_TRUE(NetGame_ReleaseMachine(4));
  EXPECT_EQ(game->transferCount, 0u);
  EXPECT_EQ(g_synced.size(), 6u);
}

// A machine that goes takes its players with it: the server handler hears
// of each (159 {player, 1}), nothing leaves for the other machines, and no
// record is kept.
TEST_F(NetChannelTest, AReleasedMachinesPlayersAreAnnouncedToTheServer) {
  BeginHost(1);
  uint32_t ids[2] = {NetGame_AllocatePlayerId(true), NetGame_AllocatePlayerId(true)};
  const int32_t machine = NetGame_AddMachine(ids, 2, nullptr);
  ASSERT_EQ(machine, 2);
  g_serverCalls.clear();
  g_serverWords.clear();
  ASSERT_TRUE(NetGame_ReleaseMachine(machine));
  EXPECT_EQ(g_serverCalls, "159;159;");
  const std::vector<std::pair<uint32_t, uint32_t>> left = {{ids[0], 1u}, {ids[1], 1u}};
  EXPECT_EQ(g_serverWords, left);
  EXPECT_EQ(NetGame_MachineOfPlayer(ids[0]), -1);
  NetGame_FlushChannels();
  EXPECT_TRUE(wire.sent.empty());
  // A released slot announces nothing again.
  g_serverCalls.clear();
  EXPECT_FALSE(NetGame_ReleaseMachine(machine));
  EXPECT_EQ(g_serverCalls, "");
}

TEST_F(NetChannelTest, KickReachesThePlayersMachineAndTheServer) {
  BeginHost(1);
  const uint32_t p1 = NetGame_Get()->machines[1].players[0];
  EXPECT_FALSE(NetGame_KickPlayer(1000, 3));  // this machine's own player
  EXPECT_FALSE(NetGame_KickPlayer(4444, 3));
  EXPECT_TRUE(NetGame_KickPlayer(p1, 3));
  EXPECT_EQ(g_serverCalls, "159;");
  NetGame_FlushChannels();
  ASSERT_EQ(wire.sent.size(), 1u);
  EXPECT_EQ(wire.sent[0].header.type, 159);
  EXPECT_TRUE(wire.sent[0].reliable);
  uint32_t payload[2];
  std::memcpy(payload, wire.sent[0].payload.data(), 8);
  EXPECT_EQ(payload[0], p1);
  EXPECT_EQ(payload[1], 3u);
}

TEST_F(NetChannelTest, StatsSummaryWithAndWithoutAGame) {
  for (int withGame = 0; withGame < 2; ++withGame) {
    if (withGame) BeginHost(2);
    const uint32_t before = RingCount();
    EXPECT_TRUE(NetStats_PrintSummary(false));
    ASSERT_EQ(RingCount(), before + 9);
    const std::string players = U8(Console_RingLine(before + 3));
    EXPECT_EQ(players, withGame ? "- Players       : 3" : "- Players       : 0");
    EXPECT_EQ(U8(Console_RingLine(before + 5)), "- Loss          : 0.0 %.");
    EXPECT_EQ(RingLast(), "-");
  }
}

}  // namespace

namespace {

// The tools' writer packs on its own, bit by bit: both forms agree, and the
// writer's batches unpack member by member.
TEST_F(NetChannelTest, TheToolsWriterPacksAsTheRouterDoes) {
  BeginHost(1);
  const NetPacketMessage rows[] = {
      {0, 0, 999, 999, 0.0f, {}},
      {32768, 32779, 3, 2048, 1.5f, {1, 2, 3}},
      {214, 97, 0x40000, 2047, -4.0f, std::vector<uint8_t>(300, 9)},
  };
  std::vector<uint8_t> batch;
  for (const NetPacketMessage& r : rows) {
    NetMessage* m = NetMessage_Alloc(r.type, uint32_t(r.payload.size()), r.subtype,
                                     r.payload.empty() ? nullptr : r.payload.data());
    ASSERT_TRUE(m);
    m->destination = r.destination;
    m->target = r.target;
    m->time = r.time;
    std::vector<uint8_t> ours(NetMessage_PackedSize(r.subtype != 0, r.destination, r.target, m->payloadLength));
    ASSERT_EQ(NetMessage_Pack(ours.data(), uint32_t(ours.size()), m), ours.size());
    EXPECT_EQ(ours, NetPacketWriter_Pack(r)) << r.type;
    NetMessage_Free(m);
    const std::vector<uint8_t> packed = NetPacketWriter_Pack(r);
    batch.insert(batch.end(), packed.begin(), packed.end());
  }
  NetWireHeader h;
  h.type = kNetBatchType;
  h.length = uint32_t(batch.size());
  NetMessage_ReceiveWire(1, h, batch.data(), uint32_t(batch.size()), true);
  for (const NetPacketMessage& r : rows) {
    NetMessage* m = NetReceiveQueue_Pop();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->type, r.type);
    EXPECT_EQ(m->target, r.target);
    EXPECT_EQ(m->payloadLength, r.payload.size());
    EXPECT_TRUE(m->flags & kNetMessageReliable);
    NetMessage_Free(m);
  }
  EXPECT_EQ(NetReceiveQueue_Pop(), nullptr);
}

}  // namespace
