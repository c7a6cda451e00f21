/*
 * Tests how contact effect snapshots and decal impacts are packed into bits, read back and applied
 * on a client. The plain event tests write an event, count its bits and read it again. The
 * fixture's tests build network messages from such events and hand them to the world state
 * functions, then look at the timed contact records or at the decals a fake effects service kept.
 * Records, the latest snapshot time and the game clock are global, so each fixture test starts
 * from a reset state and puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "foundation/streams/bit_stream.h"
#include "foundation/time/clock.h"
#include "network/base/net_bits.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "network/contact_effects/contact_effect.h"
#include "network/contact_effects/contact_snapshot.h"
#include "network/replication/world_state.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"

namespace {

// Decal set 77 exists; every placement is kept.
class DecalEffects : public RenderEffectsAnswers {
 public:
  bool Decal_FindSet(uint32_t key, DecalSetInfo* out) override {
    if (key != 77) return false;
    *out = DecalSetInfo{};
    // Impacts below ask for variant 2, which lies inside these four.
    out->variantCount = 4;
    return true;
  }
  bool Decal_Place(const DecalRequest& request) override {
    placed.push_back(request);
    return true;
  }
  // Effect templates 5 and 8 exist here.
  uint32_t Spawn(const Vec3&, const Matrix3&, uint32_t templateId, uint32_t, uint32_t) override {
    // A non-zero handle stands for a spawned effect. Any other template gives 0, which is how the
    // tests make an effect that does not exist on this machine.
    return templateId == 5 || templateId == 8 ? ++spawned : 0;
  }
  std::vector<DecalRequest> placed;
  uint32_t spawned = 0;
};

class WorldStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RenderEffectsAnswers_Install(&effects_);
    NetGameSetup setup;
    setup.networked = true;
    setup.host = false;
    ASSERT_TRUE(NetGame_BeginWith(setup, &NoSystem));
    ContactEffectHandler_Current()->Init();
    // Snapshots stamped before the latest one are dropped, so a time left by an earlier test would
    // make this one's messages look late.
    ContactSnapshot_SetLatestTime(0.0f);
    GameClock_SetTime(10.0f);
  }
  void TearDown() override {
    // Contacts go first, while the game and the fake effects service they were started with are
    // still in place.
    TimedContacts_ClearAll();
    ContactSnapshot_SetLatestTime(0.0f);
    NetGame_End();
    RenderEffectsAnswers_Install(nullptr);
    GameClock_SetTime(time_);
  }
  static bool NoSystem(NetMessage*) { return false; }
  // The event is keyed by `a` with `b` 0, matching the lookup in Running. The normal is set
  // because the default one points down.
  static ContactEvent Started(uint32_t a, uint32_t effect) {
    ContactEvent e;
    e.a = a;
    e.b = 0;
    e.flags = kContactEffectStarted;
    e.effectId = effect;
    e.position = Vec3{1, 2, 3};
    e.normal = Vec3{0, 1, 0};
    return e;
  }
  // Message 204 with these events (none: no payload) stamped `time`.
  bool Apply(const std::vector<ContactEvent>& events, float time) {
    uint8_t buffer[kContactSnapshotBufferSize] = {};
    BitWriter w;
    BitWriter_Init(&w, buffer, sizeof buffer, false);
    if (!events.empty()) {
      // Five bits hold the count minus one: 1 to 32 events, three events being written as 2. Zero
      // events has no code here and would wrap the subtraction, hence the message without a
      // payload.
      BitWriter_WriteBits(&w, uint32_t(events.size() - 1), 5);
      for (const ContactEvent& e : events) ContactEvent_Write(e, &w);
    }
    NetMessage m{};
    m.type = kNetMsgContactSnapshot;
    m.payload = events.empty() ? nullptr : buffer;
    m.payloadLength = events.empty() ? 0 : BitWriter_BytesUsed(&w);
    m.time = time;
    return WorldState_ApplySnapshot(&m);
  }
  // A record alone is not enough: after a soft stop it is still found, but its object has lost the
  // started flag.
  static bool Running(uint32_t a) {
    const TimedContactRecord* r = TimedContacts_Find(a, 0, 0);
    return r && r->object && (r->object->flags & kContactStarted);
  }
  DecalEffects effects_;
  // Read when the fixture is constructed, before SetUp sets the clock, so TearDown restores the
  // time from outside the test.
  float time_ = GameClock_Time();
};

uint32_t WrittenBits(const ContactEvent& e, std::vector<uint8_t>* bytes = nullptr) {
  static uint8_t buffer[256];
  // The buffer is shared by all calls; clearing it keeps bits of a longer earlier event out of the
  // bytes handed back.
  std::fill(std::begin(buffer), std::end(buffer), 0);
  BitWriter w;
  BitWriter_Init(&w, buffer, sizeof buffer, false);
  ContactEvent_Write(e, &w);
  if (bytes) bytes->assign(buffer, buffer + BitWriter_BytesUsed(&w));
  return w.bitPosition;
}

// The event codes: the compact form, the kind clamp, the parameter's one
// bit or eight, and what a reader makes of them.
TEST(ContactEventTest, CodesAndRoundTrips) {
  ContactEvent compact;
  compact.a = 100123;
  compact.kind = 1;
  std::vector<uint8_t> bytes;
  // 21 bits in all. The id 100123 goes out as a one-bit mark and its offset 123 from 100000 in 14
  // bits.
  EXPECT_EQ(WrittenBits(compact, &bytes), 1u + 14 + 1 + 2 + 3);
  BitReader r;
  BitReader_Init(&r, bytes.data(), uint32_t(bytes.size()) * 8);
  EXPECT_EQ(BitReader_ReadBits(&r, 1), 1u);
  EXPECT_EQ(BitReader_ReadBits(&r, 14), 123u);
  EXPECT_EQ(BitReader_ReadBits(&r, 1), 1u);

  ContactEvent full;
  full.a = 5;
  full.b = 9;
  // Kind 9 does not fit in three bits and is read back as 7, the largest that does, rather than as
  // a wrapped 1. The ids 5 and 9 lie below 100000, so they have no offset form.
  full.kind = 9;
  WrittenBits(full, &bytes);
  BitReader_Init(&r, bytes.data(), uint32_t(bytes.size()) * 8);
  ContactEvent back;
  ASSERT_TRUE(ContactEvent_Read(&back, &r));
  EXPECT_EQ(back.kind, 7u);
  EXPECT_EQ(back.a, 5u);
  EXPECT_EQ(back.b, 9u);
  EXPECT_FLOAT_EQ(back.normal.y, -1.0f) << "what an event does not carry keeps its default";

  // A parameter close to 1 costs a single bit and comes back as exactly 1. Others take eight and
  // come back in steps: 0.5 returns as about 64/127 = 0.504. Negative values are clamped to 0.
  struct Row {
    float parameter;
    uint32_t bits;
    float read;
  } rows[] = {{0.995f, 1, 1.0f}, {0.5f, 8, 0.504f}, {-1.0f, 8, 0.0f}, {0.0f, 8, 0.0f}};
  for (const Row& row : rows) {
    ContactEvent e;
    e.a = 100000;
    e.flags = kContactParameterChanged;
    e.parameter = row.parameter;
    // 16 bits for the compact ids as above, then 5 more, so the rows cost 22 bits or 29.
    EXPECT_EQ(WrittenBits(e, &bytes), 16u + 2 + 3 + row.bits) << row.parameter;
    BitReader_Init(&r, bytes.data(), uint32_t(bytes.size()) * 8);
    ASSERT_TRUE(ContactEvent_Read(&back, &r));
    EXPECT_NEAR(back.parameter, row.read, 0.001f) << row.parameter;
  }
  // A started effect brings its id, position and normal; started bits
  // leave the change bits out.
  ContactEvent started;
  started.a = 4000;
  started.b = 12;
  started.flags = kContactEffectStarted | kContactSoundStarted | kContactMoved;
  started.soundId = 0xABCDEF01u;
  started.effectId = 0x12345678u;
  started.variant = 3;
  started.parameter = 0.25f;
  started.position = Vec3{10.5f, -2.25f, 7.0f};
  started.normal = Vec3{0, 0, 1};
  WrittenBits(started, &bytes);
  BitReader_Init(&r, bytes.data(), uint32_t(bytes.size()) * 8);
  ASSERT_TRUE(ContactEvent_Read(&back, &r));
  // kContactMoved was set before writing but does not come back: the start already carries the
  // position.
  EXPECT_EQ(back.flags, kContactEffectStarted | kContactSoundStarted);
  EXPECT_EQ(back.soundId, started.soundId);
  EXPECT_EQ(back.effectId, started.effectId);
  EXPECT_EQ(back.variant, 3u);
  EXPECT_NEAR(back.parameter, 0.25f, 0.005f);
  EXPECT_NEAR(back.position.x, 10.5f, 0.02f);
  EXPECT_NEAR(back.position.y, -2.25f, 0.02f);
  EXPECT_NEAR(back.normal.z, 1.0f, 1e-5f);
}

// A snapshot 1.5 s old is dropped whole; 0.5 s old is applied.
TEST_F(WorldStateTest, OldSnapshotsAreDropped) {
  // The same event is sent twice, so only the stamp can explain the different outcome.
  Apply({Started(100001, 5)}, 8.5f);
  EXPECT_EQ(TimedContacts_Count(), 0u);
  Apply({Started(100001, 5)}, 9.5f);
  EXPECT_EQ(TimedContacts_Count(), 1u);
  EXPECT_TRUE(Running(100001));
}

// Out of order: the older one starts nothing and stops nothing that the
// newer one keeps; an empty snapshot fades out everything.
TEST_F(WorldStateTest, OutOfOrderAndEmptySnapshots) {
  Apply({Started(100001, 5)}, 9.8f);
  // Both stamps are recent enough by age; only the order differs. Were this one applied, it would
  // start 100002 and, by not naming 100001, stop it.
  Apply({Started(100002, 5)}, 9.6f);
  EXPECT_TRUE(Running(100001));
  EXPECT_EQ(TimedContacts_Find(100002, 0, 0), nullptr);
  GameClock_SetTime(10.5f);
  // Newer than 9.8 and only 0.1 s old, so neither the order nor the age check drops it.
  Apply({}, 10.4f);
  EXPECT_FALSE(Running(100001)) << "no longer named: a soft stop";
  ASSERT_NE(TimedContacts_Find(100001, 0, 0), nullptr) << "the record expires later";
}

// A start of an effect and a sound unknown here makes no record.
TEST_F(WorldStateTest, UnknownEffectsMakeNothing) {
  ContactEvent unknown = Started(100004, 6);
  unknown.flags |= kContactSoundStarted;
  unknown.soundId = 0x5151;
  // The known effect comes second in the same snapshot, which shows that skipping the first event
  // does not end the reading.
  Apply({unknown, Started(100005, 5)}, 10.0f);
  EXPECT_EQ(TimedContacts_Find(100004, 0, 0), nullptr);
  EXPECT_TRUE(Running(100005));
  EXPECT_EQ(TimedContacts_Count(), 1u);
}

// A moving event moves a running copy; cut and hostile snapshots are safe.
TEST_F(WorldStateTest, MovesAndHostileSnapshots) {
  Apply({Started(100003, 5)}, 10.0f);
  ContactEvent moved;
  moved.a = 100003;
  moved.flags = kContactMoved;
  moved.position = Vec3{4, 5, 6};
  GameClock_SetTime(10.2f);
  // The event carries no start bit, yet naming the contact is enough to keep it running.
  Apply({moved}, 10.2f);
  const TimedContactRecord* r = TimedContacts_Find(100003, 0, 0);
  ASSERT_NE(r, nullptr);
  // The effect started at y = 2; the tolerance leaves room for the quantised position.
  EXPECT_NEAR(r->object->mainEffect.position.y, 5.0f, 0.02f);
  EXPECT_TRUE(Running(100003));
  // A fixed seed gives the same noise in each run.
  std::mt19937 rng(204);
  std::vector<uint8_t> noise(200);
  for (int i = 0; i < 500; ++i) {
    for (uint8_t& b : noise) b = uint8_t(rng());
    NetMessage m{};
    m.type = kNetMsgContactSnapshot;
    m.payload = noise.data();
    m.payloadLength = uint32_t(rng() % noise.size());
    // Rising stamps, from 10.2 to just under 10.7, keep the noise from being dropped merely for
    // arriving out of order.
    m.time = 10.2f + float(i) * 0.001f;
    WorldState_ApplySnapshot(&m);
    // The same bytes go through the impact reader too.
    m.type = kNetMsgDecalImpact;
    WorldState_ApplyImpact(&m);
  }
  EXPECT_LE(TimedContacts_Count(), kTimedContactPoolSize);
}

// The authority's side: running effects are written with their change
// bits, which are cleared after the snapshot.
TEST_F(WorldStateTest, WriterTakesRunningEffectsAndClearsTheirChanges) {
  ContactEffect* fx = ContactEffectManager_CreateEffect(Started(100009, 8));
  ASSERT_TRUE(TimedContacts_Register(fx, 100009, 0, 0, 10.0f));
  // Two different flags: kContactStarted says the effect is running, kContactEffectStarted is the
  // change still to be sent. The writer needs the first and clears the second.
  fx->flags |= kContactStarted | uint32_t(kContactEffectStarted);
  ContactEffect* local = ContactEffectManager_CreateEffect(Started(100010, 8));
  ASSERT_TRUE(TimedContacts_Register(local, 100010, 0, 0, 10.0f));
  // Running as well, so the local flag is the only thing that can keep it out of the snapshot.
  local->flags |= kContactStarted | uint32_t(kContactLocalDecal);
  uint8_t buffer[64] = {};
  BitWriter w;
  BitWriter_Init(&w, buffer, sizeof buffer, false);
  bool wrote = false;
  ContactEffectManager_WriteSnapshot(&w, &wrote);
  ASSERT_TRUE(wrote);
  BitReader r;
  BitReader_Init(&r, buffer, w.bitPosition);
  EXPECT_EQ(BitReader_ReadBits(&r, 5), 0u) << "one event: the local one stays here";
  ContactEvent e;
  ASSERT_TRUE(ContactEvent_Read(&e, &r));
  EXPECT_EQ(e.a, 100009u);
  EXPECT_EQ(e.effectId, 8u);
  EXPECT_EQ(fx->flags & kContactEffectStarted, 0u);
  fx->Stop(false);
  local->Stop(false);
  BitWriter_Init(&w, buffer, sizeof buffer, false);
  // `wrote` is still true from the first call, so the check below also proves that the writer
  // resets it. With nothing running not even the count is written.
  ContactEffectManager_WriteSnapshot(&w, &wrote);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(w.bitPosition, 0u);
}

// The impact record: a decal of scale 1.005 and no rotation costs 41 bits
// before its position; a client places what it reads, unknown decals not.
TEST_F(WorldStateTest, ImpactsRoundTripAndPlace) {
  DecalImpact impact;
  impact.decalId = 77;
  impact.variant = 2;
  impact.scale = 1.005f;
  impact.position = Vec3{12.0f, 3.0f, -8.0f};
  impact.normal = Vec3{0, 1, 0};
  uint8_t buffer[kNetImpactBytes] = {};
  BitWriter w;
  BitWriter_Init(&w, buffer, sizeof buffer, false);
  ImpactEvent_Write(impact, &w);
  // The position's cost is measured with a second writer instead of being fixed here, so the sum
  // holds whatever the vector quantisation is.
  BitWriter probe;
  uint8_t scratch[kNetImpactBytes] = {};
  BitWriter_Init(&probe, scratch, sizeof scratch, false);
  NetBits_WriteQuantisedVector(impact.position, &probe);
  EXPECT_EQ(w.bitPosition, 41u + probe.bitPosition + 16 + 1);
  NetMessage m{};
  m.type = kNetMsgDecalImpact;
  m.payload = buffer;
  m.payloadLength = BitWriter_BytesUsed(&w);
  ASSERT_TRUE(WorldState_ApplyImpact(&m));
  ASSERT_EQ(effects_.placed.size(), 1u);
  EXPECT_EQ(effects_.placed[0].set, 77u);
  EXPECT_EQ(effects_.placed[0].variant, 2u);
  // 1.005 was sent and exactly 1 arrives: a scale this close to 1 is not kept precisely.
  EXPECT_FLOAT_EQ(effects_.placed[0].size, 1.0f);
  EXPECT_NEAR(effects_.placed[0].position.x, 12.0f, 0.02f);
  // The decal is projected against the surface, so the direction is the normal negated: (0, 1, 0)
  // gives y = -1.
  EXPECT_NEAR(effects_.placed[0].direction.y, -1.0f, 1e-5f) << "placed on the normal";
  // Cut short, or an unknown decal: nothing placed.
  m.payloadLength = 3;
  // Three bytes are 24 bits, fewer than the 41 that precede the position.
  EXPECT_FALSE(WorldState_ApplyImpact(&m));
  // Set 78 is refused by Decal_FindSet above, so this complete record fails on the lookup and not
  // on its length.
  impact.decalId = 78;
  BitWriter_Init(&w, buffer, sizeof buffer, false);
  std::fill(std::begin(buffer), std::end(buffer), 0);
  ImpactEvent_Write(impact, &w);
  m.payloadLength = BitWriter_BytesUsed(&w);
  EXPECT_FALSE(WorldState_ApplyImpact(&m));
  // Still the one decal from the first message; neither failed call placed another.
  EXPECT_EQ(effects_.placed.size(), 1u);
}

}  // namespace
