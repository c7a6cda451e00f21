/*
 * Checks volume triggers through the keys they send and the state they expose. The fixture builds
 * a trigger from a serialized box, starts it and empties its key record, so each list read later
 * covers only the frames run since the last read. Most tests choose the object inside by setting a
 * field, run frames and compare keys. The others load bodies back, read properties, and feed
 * network messages to the runtime counterpart, whose update is called directly.
 */
#include "entity/engine_classes/logic/volume_trigger.h"

#include <cmath>

#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/streams/variant.h"
#include "tools/engine_class_writer.h"

namespace {
// A game-like volume trigger whose qualifying object is set by the test.
class TestVolumeTrigger : public VolumeTrigger {
 public:
  explicit TestVolumeTrigger(EntityGuid guid) : VolumeTrigger(500, guid) {}
  EntityGuid FindTriggeringObject() override { return inside; }
  // Derived from the same field as the search, so the count and the triggering object cannot
  // disagree: 999 gives 0, and any other GUID gives 1.
  int32_t QueryCount() override { return inside == 999 ? 0 : 1; }
  // 999 is the GUID that stands for no object, so a new trigger starts with nothing inside.
  EntityGuid inside = 999;
};

// A physical object with a transform and no physics body.
class MovedObject : public PhysicalObject {
 public:
  explicit MovedObject(EntityGuid guid) : PhysicalObject(kPhysicalObjectClassId, guid) {}
  Vec3 GetWorldPosition() override { return position; }
  Matrix3 GetOrientation() override { return rotation; }
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
};

class VolumeTriggerTest : public EngineClassTest {
 protected:
  // The default delay of -1 sets no retrigger: a trigger that has fired stays triggered while its
  // condition holds. A delay of 0 or more makes it let go once the deadline is reached.
  TestVolumeTrigger* Volume(EntityGuid guid, uint32_t flags, float delay = -1.0f) {
    auto* t = Make<TestVolumeTrigger>(guid);
    t->flags = flags;
    t->delay = delay;
    // The values run minX, maxX, minY, maxY, minZ, maxZ, so the box spans x 1 to 3 and y and z -1
    // to 1. It is off centre on purpose: (2, 0, 0) is inside, and a turn about the origin moves
    // the box to a different place.
    const float box[6] = {1, 3, -1, 1, -1, 1};  // a box in front of the origin
    const std::vector<uint8_t> block = EngineClassWriter_BoxVolume(box);
    MemReadStream s(block.data(), uint32_t(block.size()));
    ChunkReader_EnterBody(&s, uint32_t(block.size()));
    EXPECT_TRUE(Volume_Load(t->volume, &s));
    // Flags, delay and volume are all in place before the state is initialised.
    t->InitialiseState();
    // Reading the keys also empties the record, so anything sent during set-up is dropped here and
    // does not show up in a test's first comparison.
    Keys(guid);
    return t;
  }
};
}  // namespace

TEST_F(VolumeTriggerTest, InvertFiresWithNothingInsideAndOnceEndsWhenSomethingEnters) {
  TestVolumeTrigger* t = Volume(8100, kVolumeTriggerInvert | kVolumeTriggerOnce);
  Frame();
  EXPECT_EQ(Keys(8100), std::vector<uint16_t>{2}) << "inverted: no object qualifies, so it fires at once";
  // Firing by inversion names no object, so the GUID stays at the none value even though the
  // trigger is triggered.
  EXPECT_EQ(t->triggeringGuid, 999u);
  Frame();
  EXPECT_TRUE(Keys(8100).empty());
  // With invert set, an object entering makes the condition false. The trigger sends 4 for the
  // untrigger, and the once flag then ends it with 1.
  t->inside = 40;
  Frame();
  EXPECT_EQ(Keys(8100), (std::vector<uint16_t>{4, 1})) << "once: deactivated (key 1) after untriggering";
  EXPECT_FALSE(EntityCore_IsRunning(t));
  EXPECT_FALSE(t->IsTriggered());
}

TEST_F(VolumeTriggerTest, ADelayOfZeroRetriggersOnAlternateFramesUnlessOnce) {
  // With a delay of 0 the deadline falls due by the next frame. Object 41 never leaves, so frame 1
  // sends 2, frame 2 sends 4, frame 3 sends 2 again and frame 4 sends 4.
  TestVolumeTrigger* again = Volume(8110, 0, 0.0f);
  again->inside = 41;
  std::vector<uint16_t> keys;
  for (int i = 0; i < 4; ++i) {
    Frame();
    for (uint16_t k : Keys(8110)) keys.push_back(k);
  }
  EXPECT_EQ(keys, (std::vector<uint16_t>{2, 4, 2, 4}));
  EXPECT_TRUE(EntityCore_IsRunning(again));

  // Here the untrigger comes from the deadline and not from the object leaving, and the once flag
  // still deactivates the trigger. The third frame shows that it stays silent although object 41
  // is still inside.
  TestVolumeTrigger* once = Volume(8111, kVolumeTriggerOnce, 0.0f);
  once->inside = 41;
  Frame();
  EXPECT_EQ(Keys(8111), std::vector<uint16_t>{2});
  EXPECT_EQ(once->triggeringGuid, 41u);
  Frame();
  EXPECT_EQ(Keys(8111), (std::vector<uint16_t>{4, 1}));
  EXPECT_FALSE(EntityCore_IsRunning(once));
  Frame();
  EXPECT_TRUE(Keys(8111).empty());
}

TEST_F(VolumeTriggerTest, TheVolumeFollowsItsObjectAndTurnsWithItOnlyWithBit4) {
  auto* object = new MovedObject(8120);
  made_.push_back(object);
  TestVolumeTrigger* turning = Volume(8121, kVolumeTriggerFollowRotation);
  TestVolumeTrigger* sliding = Volume(8122, 0);
  // Both triggers share one object and one box and differ only in the rotation flag, so any
  // difference between them comes from that flag.
  turning->attachedGuid = sliding->attachedGuid = 8120;
  // A quarter turn about z in place: the box at +x swings to +y.
  Matrix3_FromEuler(Vec3{0, 0, float(M_PI / 2)}, &object->rotation);
  Frame();
  EXPECT_TRUE(turning->ContainsPoint(Vec3{0, 2, 0}));
  EXPECT_FALSE(turning->ContainsPoint(Vec3{2, 0, 0}));
  EXPECT_TRUE(sliding->ContainsPoint(Vec3{2, 0, 0})) << "without bit 4 the volume does not turn";
  // Then a move: both follow the offset.
  object->position = Vec3{0, 0, 10};
  // The volume is placed during the update, so the new position shows in ContainsPoint only after
  // a frame has run.
  Frame();
  // The turned box is centred on (0, 2, 0), and the object's offset of (0, 0, 10) carries it to
  // (0, 2, 10).
  EXPECT_TRUE(turning->ContainsPoint(Vec3{0, 2, 10}));
  EXPECT_TRUE(sliding->ContainsPoint(Vec3{2, 0, 10}));
  EXPECT_FALSE(sliding->ContainsPoint(Vec3{2, 0, 0}));
  // An attached GUID that names nothing leaves the volume where it is.
  sliding->attachedGuid = 8199;
  // The volume keeps its last placement at z 10; it does not go back to the box as it was loaded.
  Frame();
  EXPECT_TRUE(sliding->ContainsPoint(Vec3{2, 0, 10}));
}

TEST_F(VolumeTriggerTest, BodiesReadBackAndAVersion0BlockHasNoAttachedFields) {
  EngineClassWriterVolumeTrigger w;
  w.version = 0;
  w.flags = kVolumeTriggerInvert;
  w.referenceGuid = 77;
  const float box[6] = {0, 1, 0, 1, 0, 1};
  w.volume = EngineClassWriter_BoxVolume(box);
  const std::vector<uint8_t> body = EngineClassWriter_VolumeTrigger(w);
  auto* t = Make<TestVolumeTrigger>(8130);
  MemReadStream s(body.data(), uint32_t(body.size()));
  ChunkReader_EnterBody(&s, uint32_t(body.size()));
  t->Load(&s);
  EXPECT_EQ(s.position, body.size()) << "one obsolete byte, then the volume";
  EXPECT_EQ(t->flags, kVolumeTriggerInvert);
  EXPECT_EQ(t->referenceGuid, 77u);
  // A version 0 body carries neither the attached GUID nor the delay, so both keep the values the
  // constructor gave them.
  EXPECT_EQ(t->attachedGuid, 999u);
  EXPECT_EQ(t->delay, -1.0f);
  EXPECT_TRUE(t->ContainsPoint(Vec3{0.5f, 0.5f, 0.5f}));

  // Version 5 keeps the time left to the deadline.
  t->delay = 2.0f;
  // The save holds the 1.5 seconds left and not the clock value, and loading adds them to the
  // current time. That is why the check below compares the difference from the clock, with a small
  // tolerance.
  t->deadline = GameClock_Time() + 1.5f;
  t->attachedGuid = 12;
  auto* back = Make<TestVolumeTrigger>(8131);
  const std::vector<uint8_t> saved = Saved(t);
  MemReadStream r(saved.data(), uint32_t(saved.size()));
  ChunkReader_EnterBody(&r, uint32_t(saved.size()));
  back->Load(&r);
  EXPECT_EQ(r.position, saved.size());
  EXPECT_EQ(back->delay, 2.0f);
  EXPECT_NEAR(back->deadline - GameClock_Time(), 1.5f, 1e-4f);
  EXPECT_EQ(back->attachedGuid, 12u);
  EXPECT_TRUE(back->ContainsPoint(Vec3{0.5f, 0.5f, 0.5f}));
}

TEST_F(VolumeTriggerTest, PropertiesAnswerTheTriggeringObjectAndTheCount) {
  TestVolumeTrigger* t = Volume(8140, 0);
  VariantPtr value{};
  ASSERT_TRUE(t->GetProperty(kVolumeTriggerPropTriggeringObject, &value, nullptr));
  const VariantEntityRef* ref = Variant_Cast<VariantEntityRef>(value.value);
  ASSERT_NE(ref, nullptr);
  // No frame has run yet, so the property answers with a reference to no object instead of
  // failing.
  EXPECT_EQ(ref->payload.guid, 999u);
  EXPECT_EQ(ref->payload.second, 2u);
  // The value is released after each read because the same holder is filled again by the next
  // query.
  VariantPtr_Release(&value);
  t->inside = 42;
  Frame();
  ASSERT_TRUE(t->GetProperty(kVolumeTriggerPropQueryCount, &value, nullptr));
  const VariantInt* count = Variant_Cast<VariantInt>(value.value);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->payload, 1);
  VariantPtr_Release(&value);
  ASSERT_TRUE(t->GetProperty(kPolledTriggerPropTriggered, &value, nullptr));
  const VariantBool* b = Variant_Cast<VariantBool>(value.value);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->payload);
  VariantPtr_Release(&value);
}

TEST_F(VolumeTriggerTest, AReplicatedTriggerIdlesAndItsRuntimeKeepsTheFullState) {
  TestVolumeTrigger* t = Volume(8150, kVolumeTriggerReplicated | kVolumeTriggerOnce);
  // An object is inside, so the same trigger without the replicated flag would fire on this frame.
  t->inside = 43;
  Frame();
  EXPECT_TRUE(Keys(8150).empty()) << "the entity's own update does nothing when replicated";
  EXPECT_FALSE(t->IsTriggered());
  EXPECT_TRUE(t->IsReplicated());

  const float box[6] = {-2, 2, -2, 2, -2, 2};
  const std::vector<uint8_t> payload = EngineClassWriter_VolumeTriggerState(
      {{2, 0}, {4, 1}}, kVolumeTriggerReplicated | kVolumeTriggerInvert, 31, 0.5f, EngineClassWriter_BoxVolume(box));
  NetMessage m{};
  m.type = 153;
  m.subtype = kVolumeTriggerClassId;
  m.target = 8151;
  m.sender = kNetMachineLocal;
  // The message only points at the vector's bytes, so the vector must outlive every use of the
  // message. The cast is needed because the payload field is not const.
  m.payload = const_cast<uint8_t*>(payload.data());
  m.payloadLength = uint16_t(payload.size());
  RuntimeObject* made = VolumeTriggerRuntime_Create(&m);
  ASSERT_NE(made, nullptr);
  made_.push_back(made);
  auto* r = static_cast<VolumeTriggerRuntime*>(made);
  EXPECT_EQ(r->linkCount, 2);
  EXPECT_EQ(r->flags, kVolumeTriggerReplicated | kVolumeTriggerInvert);
  EXPECT_EQ(r->referenceGuid, 31u);
  EXPECT_EQ(r->delay, 0.5f);
  EXPECT_TRUE(r->ContainsPoint(Vec3{1, 1, 1}));
  EXPECT_TRUE(EntityCore_IsRunning(r->Core()));

  // Inverted with the engine's false condition it triggers; plain it never does.
  VolumeTriggerRuntime_Update(r);
  EXPECT_TRUE(r->flags & kVolumeTriggerTriggered);
  // Assigning the whole field drops the invert bit and also the triggered bit set by the update
  // above, so the next two updates start from an untriggered state.
  r->flags = kVolumeTriggerReplicated;
  VolumeTriggerRuntime_Update(r);
  VolumeTriggerRuntime_Update(r);
  EXPECT_FALSE(r->flags & kVolumeTriggerTriggered);

  NetMessage other{};
  other.type = 152;
  EXPECT_EQ(VolumeTriggerRuntime_Create(&other), nullptr);
  EXPECT_EQ(VolumeTriggerRuntime_Create(nullptr), nullptr);
  // A link count the payload cannot hold leaves the state as it was.
  std::vector<uint8_t> hostile = {0xFF, 0xFF, 0xFF, 0x3F};
  m.payload = hostile.data();
  m.payloadLength = uint16_t(hostile.size());
  // These four bytes are taken up by the link count, with no link data behind them. The message
  // still counts as handled, but the earlier two links and reference GUID 31 remain.
  EXPECT_TRUE(r->HandleMessage(&m));
  EXPECT_EQ(r->linkCount, 2);
  EXPECT_EQ(r->referenceGuid, 31u);
}
