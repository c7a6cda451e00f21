#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "foundation/streams/bit_stream.h"
#include "foundation/time/clock.h"
#include "network/base/net_bits.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "network/replication/net_msg_table.h"
#include "network/replication/net_replication.h"

namespace {

struct Sent {
  uint32_t destination, target;
  int32_t machine;
  float time;
  std::vector<uint8_t> bytes;
};

// The other machines: every bundle sent is kept.
class BundleTransport : public NetRouteHooks {
 public:
  bool HasOtherMachines() override { return true; }
  bool Send(const NetMessage* m) override { return Keep(m, -1); }
  bool SendToMachine(const NetMessage* m, int32_t machine) override { return Keep(m, machine); }
  bool Keep(const NetMessage* m, int32_t machine) {
    if (m->type != kNetMsgBundle) {
      ++whole;
      return true;
    }
    const auto* p = static_cast<const uint8_t*>(m->payload);
    sent.push_back({m->destination, m->target, machine, m->time, std::vector<uint8_t>(p, p + m->payloadLength)});
    return true;
  }
  std::vector<Sent> sent;
  int whole = 0;
};

struct Delivered {
  uint32_t target;
  float time;
  int32_t a, b;
};

class StateDelivery : public NetDeliveryHooks {
 public:
  bool SendMessage(NetMessage* m) override {
    int32_t v[2] = {};
    if (m->payloadLength >= 8) std::memcpy(v, m->payload, 8);
    got.push_back({m->target, m->time, v[0], v[1]});
    return true;
  }
  std::vector<Delivered> got;
};

// A player's character at the origin, every object 300 away along x.
class FarWorld : public NetReplicationWorld {
 public:
  bool FindObject(uint32_t guid, Vec3* position, float* scale) override {
    *scale = 1.0f;
    *position = guid == 1001 ? Vec3{0, 0, 0} : Vec3{300, 0, 0};
    return true;
  }
  bool DistanceThrottled(uint32_t, float) override { return true; }
};

class NetReplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetMsgDescTable_Install();
    NetMessage_SetRouteHooks(&transport_);
    NetDeliveryHooks_Install(&delivery_);
    GameClock_SetTime(10.0f);
  }
  void TearDown() override {
    if (NetReplication_Started()) NetReplication_Stop();
    NetReplication_SetPerPlayerRequested(false);
    NetReplication_SetWorld(nullptr);
    if (NetGame_Get()) NetGame_End();
    NetMessage_SetRouteHooks(nullptr);
    NetDeliveryHooks_Install(nullptr);
    NetMsgDescTable_Uninstall();
    NetBits_SetVectorQuantisation(saved_);
    GameClock_SetTime(time_);
  }
  void BeginHost(bool perPlayer) {
    NetGameSetup setup;
    setup.networked = true;
    setup.host = true;
    setup.capacity = 4;
    ASSERT_TRUE(NetGame_BeginWith(setup, &NoSystem));
    const uint32_t remote[1] = {1001};
    ASSERT_GT(NetGame_AddMachine(remote, 1, nullptr), 0);
    NetReplication_SetPerPlayerRequested(perPlayer);
    NetReplication_Start();
  }
  static bool NoSystem(NetMessage*) { return false; }
  // Two int32 fields sent on any change.
  NetMsgDesc* Describe(uint32_t classId = kNetReplDefaultClassId) {
    NetMsgDesc* d = NetMsgDesc_Create(152, classId, 2, 8);
    NetMsgDesc_AddField(d, kNetFieldInt32, 0, 32, 2, 1, 0.0f);
    NetMsgDesc_Finalise(d);
    return d;
  }
  bool Offer(uint32_t object, int32_t a, int32_t b, uint16_t subtype = kNetReplDefaultClassId) {
    const int32_t v[2] = {a, b};
    NetMessage* m = NetMessage_Alloc(152, 8, subtype, v);
    m->destination = kNetDestLocalObject;
    m->target = object;
    const bool taken = NetReplication_Offer(m);
    NetMessage_Free(m);
    return taken;
  }
  // One send tick with one object's state.
  void Pass(uint32_t object, int32_t a, int32_t b) {
    NetReplication_BeginFrame();
    EXPECT_TRUE(Offer(object, a, b));
    NetReplication_EndFrame();
  }
  void ApplyAll(size_t from = 0) {
    for (size_t i = from; i < transport_.sent.size(); ++i)
      NetReplication_ApplyBundle(transport_.sent[i].bytes.data(), uint32_t(transport_.sent[i].bytes.size()),
                                 transport_.sent[i].time);
  }
  static uint32_t Bits(const std::vector<uint8_t>& bytes, uint32_t at, uint32_t n) {
    BitReader r;
    BitReader_Init(&r, bytes.data(), uint32_t(bytes.size()) * 8);
    for (; at > 16; at -= 16) BitReader_ReadBits(&r, 16);
    BitReader_ReadBits(&r, at);
    return BitReader_ReadBits(&r, n);
  }
  void ForgetBaselines(NetMsgDesc* d, uint32_t first, uint32_t count) {
    for (uint32_t id = first; id < first + count; ++id) NetReplBaseline_Destroy(NetMsgDesc_FindBaseline(d, id));
  }

  BundleTransport transport_;
  StateDelivery delivery_;
  NetVectorQuantisation saved_ = NetBits_VectorQuantisation();
  float time_ = GameClock_Time();
};

// One change goes out in its pass and the next three, then nothing; the
// first message is complete, and a delta after a silent pass carries the
// resume bit, which makes the receiver deliver the old state first.
TEST_F(NetReplicationTest, ChangesRepeatThreeTimesAndResumeDeliversTheOldState) {
  BeginHost(false);
  NetMsgDesc* d = Describe();
  Pass(1005, 5, 7);
  ASSERT_EQ(transport_.sent.size(), 1u);
  const std::vector<uint8_t>& first = transport_.sent[0].bytes;
  EXPECT_EQ(first[0], 1u);
  // 152 and 32770 cost a bit each, 1005 six; then index 63, the values and
  // resume 0.
  EXPECT_EQ(Bits(first, 8, 8), 0x05u);
  EXPECT_EQ(Bits(first, 16, 6), 63u);
  EXPECT_EQ(Bits(first, 16 + 6 + 64, 1), 0u);
  EXPECT_EQ(transport_.sent[0].destination, uint32_t(kNetDestRemoteMachines));
  Pass(1005, 5, 7);
  EXPECT_EQ(transport_.sent.size(), 1u) << "nothing changed, nothing sent";
  Pass(1005, 9, 7);
  for (int i = 0; i < 4; ++i) Pass(1005, 9, 7);
  ASSERT_EQ(transport_.sent.size(), 5u) << "the change and three repeats";
  const std::vector<uint8_t>& delta = transport_.sent[1].bytes;
  EXPECT_EQ(Bits(delta, 16, 6), 0u);
  EXPECT_EQ(Bits(delta, 16 + 6 + 32, 6), 62u);
  EXPECT_EQ(Bits(delta, 16 + 6 + 32 + 6, 1), 1u) << "the previous pass wrote nothing";
  EXPECT_EQ(Bits(transport_.sent[2].bytes, 16 + 6 + 32 + 6, 1), 0u);

  GameClock_SetTime(20.0f);
  ApplyAll();
  ASSERT_EQ(delivery_.got.size(), 6u);
  EXPECT_EQ(delivery_.got[0].a, 5);
  EXPECT_EQ(delivery_.got[0].b, 7);
  // Resume: the old state 0.1 s before the new one.
  EXPECT_EQ(delivery_.got[1].a, 5);
  EXPECT_NEAR(delivery_.got[1].time, transport_.sent[1].time - 0.1f, 1e-4f);
  EXPECT_EQ(delivery_.got[2].a, 9);
  EXPECT_EQ(delivery_.got[2].b, 7);
  EXPECT_EQ(delivery_.got[2].target, 1005u);
  (void)d;
}

// Object ids 1000..1031 cost 6 bits, others a var-uint; a frame left open
// marks later entries with a time entry of the elapsed milliseconds.
TEST_F(NetReplicationTest, ObjectIdCostsAndTimeEntries) {
  BeginHost(false);
  Describe();
  struct Row {
    uint32_t object;
    uint32_t headerBits;
  } rows[] = {{1031, 8}, {1032, 17}, {999, 17}};
  for (const Row& row : rows) {
    NetReplication_BeginFrame();
    const uint32_t before = NetReplication_Writer(0)->writer.bitPosition;
    ASSERT_TRUE(Offer(row.object, 1, 2));
    EXPECT_EQ(NetReplication_Writer(0)->writer.bitPosition - before, row.headerBits + 6 + 64 + 1) << row.object;
    NetReplication_EndFrame();
  }
  // Opened at 10.0, written at 10.25: a 250 ms time entry before it.
  GameClock_SetTime(10.0f);
  NetReplication_BeginFrame();
  ASSERT_TRUE(Offer(1001, 1, 2));
  GameClock_SetTime(10.25f);
  NetReplication_BeginFrame();
  ASSERT_TRUE(Offer(1002, 1, 2));
  GameClock_SetTime(11.5f);
  NetReplication_BeginFrame();
  ASSERT_TRUE(Offer(1003, 1, 2));
  NetReplication_EndFrame();
  const std::vector<uint8_t>& b = transport_.sent.back().bytes;
  EXPECT_EQ(b[0], 5u) << "three objects and two time entries";
  const uint32_t entry = 8 + 6 + 64 + 1;
  EXPECT_EQ(Bits(b, 8 + entry, 10), 0x200u);
  EXPECT_EQ(Bits(b, 8 + entry + 10, 10), 250u);
  EXPECT_EQ(Bits(b, 8 + entry + 20 + entry + 10, 10), 1023u);
  delivery_.got.clear();
  ApplyAll(transport_.sent.size() - 1);
  ASSERT_EQ(delivery_.got.size(), 3u);
  EXPECT_NEAR(delivery_.got[1].time, 10.25f, 1e-3f);
  EXPECT_NEAR(delivery_.got[2].time, 10.0f + 1.023f, 1e-3f);
}

// Many objects in one frame: full bundles go out on the way, each count
// byte matches its entries and every object arrives.
TEST_F(NetReplicationTest, AFullFrameIsFlushedAndEveryObjectArrives) {
  BeginHost(false);
  Describe();
  NetReplication_BeginFrame();
  for (uint32_t i = 0; i < 300; ++i) ASSERT_TRUE(Offer(2000 + i, int32_t(i), 1));
  NetReplication_EndFrame();
  ASSERT_GT(transport_.sent.size(), 1u);
  uint32_t entries = 0;
  for (const Sent& s : transport_.sent) {
    EXPECT_LE(s.bytes.size(), kNetBundleBytes);
    entries += s.bytes[0];
  }
  EXPECT_EQ(entries, 300u);
  ApplyAll();
  ASSERT_EQ(delivery_.got.size(), 300u);
  for (uint32_t i = 0; i < 300; ++i) {
    EXPECT_EQ(delivery_.got[i].target, 2000 + i);
    EXPECT_EQ(delivery_.got[i].a, int32_t(i));
  }
}

// Small entries run out of count before bytes: the one-byte count never
// wraps, the bundle goes out at 255 entries and the rest follow.
TEST_F(NetReplicationTest, ABundleClosesAt255Entries) {
  BeginHost(false);
  NetMsgDesc* d = NetMsgDesc_Create(152, kNetReplDefaultClassId, 1, 1);
  NetMsgField f;
  f.typeCode = kNetFieldUnsigned;
  f.flags = 1;
  f.storageBits = 8;
  f.wireBits = 2;
  f.length = 8;
  NetMsgDesc_AddRecord(d, f);
  NetMsgDesc_Finalise(d);
  NetReplication_BeginFrame();
  for (uint32_t i = 0; i < 300; ++i) {
    const uint8_t v = uint8_t(i & 3);
    NetMessage* m = NetMessage_Alloc(152, 1, kNetReplDefaultClassId, &v);
    m->destination = kNetDestLocalObject;
    m->target = 1100 + i;
    ASSERT_TRUE(NetReplication_Offer(m));
    NetMessage_Free(m);
  }
  NetReplication_EndFrame();
  ASSERT_EQ(transport_.sent.size(), 2u);
  EXPECT_EQ(transport_.sent[0].bytes[0], 255u);
  EXPECT_LT(transport_.sent[0].bytes.size(), size_t(kNetBundleBytes) - 64) << "the count, not the room, closed it";
  EXPECT_EQ(transport_.sent[1].bytes[0], 45u);
  ApplyAll();
  ASSERT_EQ(delivery_.got.size(), 300u);
  EXPECT_EQ(delivery_.got[299].target, 1399u);
}

// A message whose length is not the structure's is taken and not sent.
TEST_F(NetReplicationTest, AWrongLengthIsTakenAndDropped) {
  BeginHost(false);
  Describe();
  NetReplication_BeginFrame();
  NetMessage* m = NetMessage_Alloc(152, 6, kNetReplDefaultClassId, nullptr);
  m->destination = kNetDestLocalObject;
  m->target = 1003;
  EXPECT_TRUE(NetReplication_Offer(m));
  NetMessage_Free(m);
  NetReplication_EndFrame();
  EXPECT_TRUE(transport_.sent.empty());
  // No frame open: declined, the router sends it whole.
  EXPECT_FALSE(Offer(1003, 1, 2));
}

// Per player: a far viewpoint (300 away, level 2) gets the object in every
// third pass; the complete update is never skipped. Bundles go to the
// player's machine (kind 11).
TEST_F(NetReplicationTest, AFarViewpointGetsEveryThirdPass) {
  FarWorld world;
  NetReplication_SetWorld(&world);
  BeginHost(true);
  ASSERT_TRUE(NetReplication_PerPlayer());
  Describe();
  std::vector<int> passes;
  for (int pass = 0; pass < 10; ++pass) {
    const size_t before = transport_.sent.size();
    Pass(1004, pass, 0);
    if (transport_.sent.size() > before) passes.push_back(pass);
  }
  EXPECT_EQ(passes, (std::vector<int>{0, 3, 6, 9}));
  ASSERT_FALSE(transport_.sent.empty());
  EXPECT_EQ(transport_.sent[0].machine, 1);
  EXPECT_EQ(transport_.sent[0].target, 1001u);
  EXPECT_EQ(Bits(transport_.sent[0].bytes, 16, 6), 63u);
}

// The complete update every 5 seconds goes to the far player in the pass
// it falls due, though the distance rhythm would skip that pass.
TEST_F(NetReplicationTest, AFarViewpointNeverMissesACompleteUpdate) {
  ASSERT_TRUE(Time_SetFixedStep(0.2f));
  Time_Init();
  FarWorld world;
  NetReplication_SetWorld(&world);
  BeginHost(true);
  Describe();
  std::vector<int> passes, complete;
  for (int pass = 0; pass < 32; ++pass) {
    const size_t before = transport_.sent.size();
    Pass(1004, pass, 0);
    if (transport_.sent.size() > before) {
      passes.push_back(pass);
      if (Bits(transport_.sent.back().bytes, 16, 6) == 63) complete.push_back(pass);
    }
    Time_EndFrame();
  }
  Time_SetFixedStep(0.0f);
  ASSERT_EQ(complete.size(), 2u);
  EXPECT_EQ(complete[0], 0);
  // Due 5 s (25 passes) after the first, give or take its spreading offset.
  EXPECT_GE(complete[1], 25);
  EXPECT_LE(complete[1], 26);
  // Between the two the far rhythm holds: every third pass.
  for (size_t i = 1; i < passes.size() && passes[i] < complete[1]; ++i) EXPECT_EQ(passes[i] - passes[i - 1], 3);
  EXPECT_NE(complete[1] % 3, 0) << "the complete update was not one the rhythm sends anyway";
}

// The reader: an object never seen complete is read and dropped, keeping
// the stream in step; an unknown descriptor or a broken field index ends
// the bundle.
TEST_F(NetReplicationTest, ReaderKeepsInStepAndStopsAtWhatItCannotRead) {
  BeginHost(false);
  NetMsgDesc* d = Describe();
  auto entry = [](BitWriter* w, uint32_t classBits, uint32_t object, bool complete, uint32_t index) {
    BitWriter_WriteBits(w, 0, 1);
    if (classBits) {
      BitWriter_WriteBits(w, 1, 1);
      BitWriter_WriteBits(w, classBits, 8);
    } else {
      BitWriter_WriteBits(w, 0, 1);
    }
    BitWriter_WriteBits(w, 0, 1);
    BitWriter_WriteBits(w, object - 1000, 5);
    if (complete) {
      BitWriter_WriteBits(w, 63, 6);
      BitWriter_WriteBits(w, 40, 32);
      BitWriter_WriteBits(w, 41, 32);
    } else {
      BitWriter_WriteBits(w, index, 6);
      BitWriter_WriteBits(w, 30, 32);
      BitWriter_WriteBits(w, 62, 6);
    }
    BitWriter_WriteBits(w, 0, 1);
  };
  struct Row {
    const char* name;
    uint32_t firstClass, firstIndex;
    bool firstComplete;
    size_t delivered;
  } rows[] = {
      {"unknown object, then a complete one", 0, 0, false, 1},
      {"unknown descriptor ends it", 50, 0, true, 0},
      {"broken field index ends it", 0, 9, false, 0},
  };
  for (const Row& row : rows) {
    uint8_t buffer[64] = {};
    BitWriter w;
    BitWriter_Init(&w, buffer, sizeof buffer, false);
    BitWriter_WriteBits(&w, 2, 8);
    entry(&w, row.firstClass, 1010, row.firstComplete, row.firstIndex);
    entry(&w, 0, 1011, true, 0);
    delivery_.got.clear();
    NetReplication_ApplyBundle(buffer, BitWriter_BytesUsed(&w), 5.0f);
    ASSERT_EQ(delivery_.got.size(), row.delivered) << row.name;
    if (row.delivered) {
      EXPECT_EQ(delivery_.got[0].target, 1011u);
      EXPECT_EQ(delivery_.got[0].a, 40);
      EXPECT_EQ(delivery_.got[0].b, 41);
    }
    EXPECT_EQ(NetMsgDesc_FindBaseline(d, 1010), nullptr) << row.name;
    ForgetBaselines(d, 1010, 2);
  }
}

// A bundle cut anywhere delivers whole entries only, each with the values
// sent; hostile bytes change nothing they cannot read whole.
TEST_F(NetReplicationTest, CutAndHostileBundlesDeliverOnlyWholeEntries) {
  BeginHost(false);
  NetMsgDesc* d = Describe();
  NetReplication_BeginFrame();
  for (uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(Offer(1020 + i, int32_t(100 + i), -int32_t(i)));
  NetReplication_EndFrame();
  ASSERT_EQ(transport_.sent.size(), 1u);
  const std::vector<uint8_t> whole = transport_.sent[0].bytes;
  for (uint32_t cut = 0; cut < whole.size(); ++cut) {
    delivery_.got.clear();
    NetReplication_ApplyBundle(whole.data(), cut, 1.0f);
    ASSERT_LT(delivery_.got.size(), 3u) << cut;
    for (size_t k = 0; k < delivery_.got.size(); ++k) {
      EXPECT_EQ(delivery_.got[k].target, 1020 + k);
      EXPECT_EQ(delivery_.got[k].a, int32_t(100 + k));
      EXPECT_EQ(delivery_.got[k].b, -int32_t(k));
    }
    for (uint32_t i = delivery_.got.size(); i < 3; ++i) EXPECT_EQ(NetMsgDesc_FindBaseline(d, 1020 + i), nullptr);
    ForgetBaselines(d, 1020, 3);
  }
  NetReplication_ApplyBundle(nullptr, 10, 1.0f);
  std::mt19937 rng(203);
  std::vector<uint8_t> noise(kNetBundleBytes + 16);
  for (int round = 0; round < 300; ++round) {
    for (uint8_t& b : noise) b = uint8_t(rng());
    NetReplication_ApplyBundle(noise.data(), uint32_t(rng() % noise.size()), 1.0f);
  }
}

// The same messages give the same bundle bytes in a second game.
TEST_F(NetReplicationTest, TheSameMessagesGiveTheSameBundles) {
  std::vector<std::vector<uint8_t>> runs[2];
  for (auto& run : runs) {
    BeginHost(false);
    Describe();
    Describe(7);
    for (int pass = 0; pass < 12; ++pass) {
      NetReplication_BeginFrame();
      for (uint32_t i = 0; i < 12; ++i) {
        Offer(1000 + i, int32_t(i * pass / 3), int32_t(i), kNetReplDefaultClassId);
        Offer(3000 + i, int32_t(pass % 2), int32_t(i * 7), 7);
      }
      NetReplication_EndFrame();
    }
    for (const Sent& s : transport_.sent) run.push_back(s.bytes);
    transport_.sent.clear();
    NetReplication_Stop();
    NetGame_End();
    EXPECT_EQ(NetMsgDesc_Count(), 0u) << "the stop destroys every descriptor";
  }
  ASSERT_FALSE(runs[0].empty());
  EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
