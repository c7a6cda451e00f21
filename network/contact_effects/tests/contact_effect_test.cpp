// The timed list and the handler's turn of physics contacts into impacts and
// slides, with objects that count what was done to them.
#include <gtest/gtest.h>

#include <vector>

#include "network/contact_effects/contact_effect.h"
#include "physics/contacts/impact_events.h"

namespace {

std::vector<int>* g_stopped = nullptr;

class CountingEffect : public ContactEffect {
 public:
  explicit CountingEffect(int tag) : tag(tag) {}
  void Stop(bool immediate) override {
    if (g_stopped) g_stopped->push_back(immediate ? -tag : tag);
    ContactEffect::Stop(immediate);
  }
  void Update(const ContactRecord& c) override {
    ++updates;
    ContactEffect::Update(c);
  }
  int tag;
  int updates = 0;
};

class RecordingHandler : public ContactEffectHandler {
 public:
  ContactEffect* CreateForContact(const ContactRecord& c, uint32_t kind) override {
    kinds.push_back(kind);
    contacts.push_back(c);
    auto* e = new CountingEffect(int(kinds.size()));
    e->flags = flagsForNew;
    made.push_back(e);
    return e;
  }
  std::vector<uint32_t> kinds;
  std::vector<ContactRecord> contacts;
  std::vector<CountingEffect*> made;
  uint32_t flagsForNew = kContactFinished;
};

class ContactEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_stopped = &stopped;
    ContactEffectHandler_Install(&handler);
    handler.Init();
  }
  void TearDown() override {
    TimedContacts_ClearAll();
    ImpactEvents_FreePool();
    ContactEffectHandler_Install(nullptr);
    g_stopped = nullptr;
  }
  void Push(Vec3 velocity, Vec3 normal, uint32_t a, uint32_t b) {
    ImpactEvent* e = ImpactEvent_Allocate();
    ASSERT_NE(e, nullptr);
    *e = ImpactEvent{};
    e->relativeVelocity = Vec4{velocity.x, velocity.y, velocity.z, 0};
    e->normal = Vec4{normal.x, normal.y, normal.z, 0};
    e->firstOwner = a;
    e->secondOwner = b;
    e->firstBodyId = e->secondBodyId = -1;
    ImpactEvent_Push(e);
  }
  RecordingHandler handler;
  std::vector<int> stopped;
};

// |v.n| / |v| = 0.2588 is an impact, just below it a slide.
TEST_F(ContactEffectsTest, ImpactOrSlideAtTheShareEdge) {
  const float s = 0.2588f, c = std::sqrt(1.0f - s * s);
  Push(Vec3{c * 2, s * 2, 0}, Vec3{0, 1, 0}, 1, 2);
  Push(Vec3{2, 0.5f, 0}, Vec3{0, 1, 0}, 3, 4);  // 0.5 / 2.06 = 0.2425
  handler.Update(0.016f, 1.0f);
  ASSERT_EQ(handler.kinds.size(), 2u);
  // Pushed at the head: the later event is read first.
  EXPECT_EQ(handler.kinds[0], 1u);
  EXPECT_EQ(handler.kinds[1], 0u);
  EXPECT_EQ(TimedContacts_Count(), 2u);
}

TEST_F(ContactEffectsTest, MinimumSpeedSlideSwitchAndFrameTimeZero) {
  ContactEffects_SetMinSpeed(0.01f);
  Push(Vec3{0, 0.011f, 0}, Vec3{0, 1, 0}, 1, 2);
  Push(Vec3{0, 0.009f, 0}, Vec3{0, 1, 0}, 3, 4);
  handler.Update(0.0f, 1.0f);
  EXPECT_TRUE(handler.kinds.empty()) << "frame time 0: nothing";
  handler.Update(0.016f, 1.0f);
  EXPECT_EQ(handler.kinds.size(), 1u) << "only the contact at 0.011";
  ImpactEvents_FreePool();
  ContactEffects_SetSlides(false);
  Push(Vec3{1, 0, 0}, Vec3{0, 1, 0}, 5, 6);
  handler.Update(0.016f, 1.0f);
  EXPECT_EQ(handler.kinds.size(), 1u) << "slides switched off";
}

TEST_F(ContactEffectsTest, PairsAndRepeats) {
  // A slide keeps one object per pair, whichever way round it arrives.
  Push(Vec3{1, 0, 0}, Vec3{0, 1, 0}, 7, 12);
  handler.Update(0.016f, 1.0f);
  ImpactEvents_FreePool();
  Push(Vec3{1, 0, 0}, Vec3{0, 1, 0}, 12, 7);
  handler.Update(0.016f, 1.1f);
  ASSERT_EQ(handler.made.size(), 1u);
  EXPECT_EQ(handler.made[0]->updates, 1);
  TimedContactRecord* r = TimedContacts_Find(12, 7, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->last, 1.1f);
  ImpactEvents_FreePool();

  // Impacts: flag 0x80 lets each new impact of a pair start a new object.
  Push(Vec3{0, 1, 0}, Vec3{0, 1, 0}, 3, 4);
  Push(Vec3{0, 1, 0}, Vec3{0, 1, 0}, 3, 4);
  handler.Update(0.016f, 1.2f);
  EXPECT_EQ(handler.made.size(), 3u);
  ImpactEvents_FreePool();
  handler.flagsForNew = 0;
  Push(Vec3{0, 1, 0}, Vec3{0, 1, 0}, 5, 6);
  Push(Vec3{0, 1, 0}, Vec3{0, 1, 0}, 5, 6);
  handler.Update(0.016f, 1.2f);
  EXPECT_EQ(handler.made.size(), 4u) << "without it the live object holds the pair";
}

TEST_F(ContactEffectsTest, ExpiryStopsInEndOrderAtExactlyTheLifetime) {
  EXPECT_EQ(TimedContacts_NextExpiry(), kTimedContactNoExpiry);
  ASSERT_TRUE(TimedContacts_Register(new CountingEffect(1), 1, 2, 4, 10.0f));
  ASSERT_TRUE(TimedContacts_Register(new CountingEffect(2), 3, 4, 4, 10.5f));
  EXPECT_FLOAT_EQ(TimedContacts_NextExpiry(), 12.0f);
  TimedContacts_Expire(11.999f);
  EXPECT_TRUE(stopped.empty());
  TimedContacts_Expire(12.0f);
  EXPECT_EQ(stopped, std::vector<int>{1}) << "Stop(false) at exactly 2.0 s";
  EXPECT_FLOAT_EQ(TimedContacts_NextExpiry(), 12.5f);
  TimedContacts_Expire(12.5f);
  EXPECT_EQ(stopped, (std::vector<int>{1, 2}));
  EXPECT_EQ(TimedContacts_Count(), 0u);
  EXPECT_EQ(TimedContacts_NextExpiry(), kTimedContactNoExpiry);
}

TEST_F(ContactEffectsTest, ExhaustedPoolDestroysTheNewObject) {
  for (uint32_t i = 0; i < kTimedContactPoolSize; ++i)
    ASSERT_TRUE(TimedContacts_Register(new CountingEffect(1), i, 0, 4, 0.0f));
  EXPECT_FALSE(TimedContacts_Register(new CountingEffect(9), 999, 0, 4, 0.0f));
  EXPECT_EQ(TimedContacts_Count(), kTimedContactPoolSize);
  // A record freed by its object's own destruction goes back to the pool.
  delete TimedContacts_Find(0, 0, 4)->object;
  EXPECT_TRUE(TimedContacts_Register(new CountingEffect(1), 999, 0, 4, 0.0f));
}

// A second machine inside the program keeps its copies in a table of its
// own: the machine's table neither sees nor expires them, an object of one
// table destroyed while the other is in use gives its record back to its
// own, and destroying the table stops what it holds.
TEST_F(ContactEffectsTest, ATableOfItsOwnKeepsItsRecordsApart) {
  ASSERT_TRUE(TimedContacts_Register(new CountingEffect(1), 1, 2, 4, 10.0f));
  TimedContactTable* other = TimedContactTable_Create();
  ASSERT_NE(other, nullptr);
  TimedContacts_UseTable(other);
  ASSERT_TRUE(TimedContacts_Register(new CountingEffect(2), 1, 2, 4, 20.0f));
  ASSERT_TRUE(TimedContacts_Register(new CountingEffect(3), 5, 6, 4, 20.0f));
  EXPECT_EQ(TimedContacts_Count(), 2u);
  EXPECT_FLOAT_EQ(TimedContacts_NextExpiry(), 22.0f);
  ContactEffect* mine = TimedContacts_Find(1, 2, 4)->object;
  TimedContacts_UseTable(nullptr);
  EXPECT_EQ(TimedContacts_Count(), 1u);
  EXPECT_NE(TimedContacts_Find(1, 2, 4)->object, mine);
  TimedContacts_Expire(15.0f);
  EXPECT_EQ(stopped, std::vector<int>{1});
  EXPECT_EQ(TimedContacts_Count(), 0u);
  delete mine;  // its record goes back to the other table
  TimedContacts_UseTable(other);
  EXPECT_EQ(TimedContacts_Count(), 1u);
  EXPECT_EQ(TimedContacts_Find(1, 2, 4), nullptr);
  TimedContacts_UseTable(nullptr);
  TimedContactTable_Destroy(other);
  EXPECT_EQ(stopped, (std::vector<int>{1, -3}));
  ASSERT_TRUE(TimedContacts_Register(new CountingEffect(4), 7, 8, 4, 0.0f));
  EXPECT_EQ(TimedContacts_Count(), 1u) << "the machine's own table is in use again";
}

TEST(ContactEffectBase, ConstructionDefaultsAndARefusedDecal) {
  CountingEffect e(1);
  EXPECT_TRUE(ContactEffect_Construct(&e, 5, 6, nullptr));
  EXPECT_EQ(e.flags, kContactDefaultFlags);
  EXPECT_EQ(e.lifetime, 2.0f);
  EXPECT_EQ(e.repeatDelays[1], 0.5f);
  EXPECT_EQ(e.mainEffect.kind, 15u);
  EXPECT_EQ(e.sound.volume, 1.0f);
  EXPECT_EQ(e.sound.voice, -1);
  DecalRequest decal;
  decal.set = 77;
  EXPECT_FALSE(ContactEffect_Construct(&e, 5, 6, &decal)) << "no decal system: the set is unknown";
  EXPECT_FALSE(e.decal.present);
}

}  // namespace
