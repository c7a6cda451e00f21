// The wind affector and its field: the simulated speed with its blends,
// holds and gusts, the difficulty variants, the two messages (stamps, short
// payloads, other machines), the wind-source box, the stream and the one
// affector of a level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "entity/objects/physical/physical_services.h"
#include "foundation/environment/affectors.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/random.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/entities/world/ghost_image.h"
#include "game/entities/world/wind_affector.h"
#include "game/flow/profile/profile.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/entity_base_writer.h"
#include "tools/world_objects_writer.h"

namespace {

using WindValues = WindSettingsWriter;

// The key is the entry number that Blueprint_FindProperty later looks up, so one blueprint can
// hold several settings side by side.
BlueprintWriterProperty WindProperty(uint32_t key, const WindValues& v) { return WorldObjectsWriter_WindSettings(key, v); }

// Settings, difficulty, blueprints and affectors are global state, so SetUp gives a test a known
// start and TearDown clears up. A test normally calls Apply before Affector, since the reset in
// there already picks a speed from the settings.
class WindTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    Affectors_Init();
    // The wind draws random speeds and times; a fixed seed makes the counts the tests expect
    // repeatable.
    Random_Seed(0x1234, 0x5678);
    savedDifficulty_ = Profile_Get().progress.difficulty.id;
    Profile_Get().progress.difficulty.id = 0;
    WindAffector_Settings() = WindSettings{};
  }
  void TearDown() override {
    Profile_Get().progress.difficulty.id = savedDifficulty_;
    GameEntitiesTest::TearDown();
    Blueprints_ReleaseAll();
    Affectors_Shutdown();
  }
  // The wind blueprints: the entity's own (entry 1) and further entries.
  void LoadBlueprints(const std::vector<BlueprintWriterProperty>& properties) {
    // Some tests load more than once, so the handler is installed on a cleared dispatcher each
    // time.
    ChunkDispatcher_Reset();
    ASSERT_TRUE(Blueprint_InstallChunkHandler());
    BlueprintWriterBlueprint bp;
    bp.key = kWindBlueprintCategory;
    bp.properties = properties;
    ChunkBuilder b;
    b.FileHeader();
    BlueprintWriter_WriteChunk(b, 3, false, {bp});
    b.EndMarker();
    file_ = b.Take();
    MemReadStream s(file_.data(), uint32_t(file_.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    while (Chunk_Dispatch(&s, -1)) {
    }
  }
  // Fills the global settings by way of entry 1; an existing affector is not reset. WindValues{10,
  // 2} means 10 plus or minus 2, so the wind ranges from 8 to 12.
  void Apply(const WindValues& v) {
    LoadBlueprints({WindProperty(1, v)});
    WindAffector_ApplyBlueprint(WindAffector_SettingsSet(Blueprint_FindProperty(kWindBlueprintCategory, 1)));
  }
  WindAffector* Affector(const Vec3& direction) {
    WindAffector* a = Keep(new WindAffector(7000));
    a->baseDirection = direction;
    WindAffector_Reset(a);
    return a;
  }
  WindField* Field() { return Keep(new WindField(7000)); }

 public:
  // The length is separate from the three floats, so a test can claim fewer bytes than it fills.
  // Both makers are public because the lambdas in the refusal table call them through a WindTest
  // pointer, which protected access forbids in a derived test class.
  NetMessage* Update(const Vec3& v, float time, uint32_t length = kWindUpdateBytes, uint32_t sender = kNetMachineLocal) {
    const float f[3] = {v.x, v.y, v.z};
    NetMessage* m = Msg(152, 7000, f, length, sender, kWindAffectorClassId);
    m->time = time;
    return m;
  }
  // The payload is the gust speed at byte 0, the vector at 4 and the blueprint key at 16, 20 bytes
  // in all; a length of 19 cuts into the key.
  NetMessage* State(float gust, const Vec3& v, uint32_t key, float time, uint32_t length = kWindStateBytes) {
    uint8_t p[kWindStateBytes];
    const float f[4] = {gust, v.x, v.y, v.z};
    std::memcpy(p, f, 16);
    std::memcpy(p + 16, &key, 4);
    NetMessage* m = Msg(153, 7000, p, length, kNetMachineLocal, kWindAffectorClassId);
    m->time = time;
    return m;
  }

 protected:
  uint32_t savedDifficulty_ = 0;
  std::vector<uint8_t> file_;
};

TEST_F(WindTest, WithoutGustsTheSpeedStaysInRangeWithBlendsOfTwoToFiveAndHoldsOfOneToTen) {
  Apply(WindValues{10, 2});
  WindAffector* a = Affector(Vec3{0, 0, 2});
  float now = 0, lowest = 1e9f, highest = -1e9f, previousRemaining = 0, previousHold = 0;
  int blends = 0, holds = 0;
  // 10000 frames are about 333 s. A blend of at most 5 s and a hold of at most 10 s make rounds of
  // 15 s or less, so some 22 fit even at the slowest, above the 20 asked for below.
  for (int frame = 0; frame < 10000; ++frame) {
    now += 1.0f / 30.0f;
    WindAffector_Update(a, 1.0f / 30.0f, now);
    ASSERT_GE(a->speed, 8.0f);
    ASSERT_LE(a->speed, 12.0f);
    ASSERT_FALSE(a->gust);
    // The direction is kept; only the length follows the speed.
    ASSERT_NEAR(a->windVector.z, a->speed, 1e-3f);
    ASSERT_EQ(a->windVector.x, 0.0f);
    if (a->blendRemaining > previousRemaining) {
      ++blends;
      EXPECT_GE(a->blendDuration, 2.0f);
      EXPECT_LE(a->blendDuration, 5.0f);
      // The wind steps in tenths of a second, not in frames, and the first step is already taken
      // off when the test looks: a blend of 3 s shows 2.9.
      EXPECT_FLOAT_EQ(a->blendRemaining, a->blendDuration - 0.1f);
    }
    if (a->hold > previousHold) {
      ++holds;
      EXPECT_GE(a->hold, 1.0f);
      EXPECT_LE(a->hold, 10.0f);
    }
    previousRemaining = a->blendRemaining;
    previousHold = a->hold;
    lowest = std::fmin(lowest, a->speed);
    highest = std::fmax(highest, a->speed);
  }
  EXPECT_GT(blends, 20);
  EXPECT_GT(holds, 20);
  EXPECT_LT(lowest, 9.0f) << "the speed moves through its range";
  EXPECT_GT(highest, 11.0f);
}

TEST_F(WindTest, ChanceOneAndIntervalZeroStartAGustWheneverAHoldEnds) {
  Apply(WindValues{10, 2, 20, 0, 1, 1, 2});
  WindAffector* a = Affector(Vec3{1, 0, 0});
  float now = 0;
  int gusts = 0;
  bool wasGust = false;
  for (int frame = 0; frame < 3000; ++frame) {
    now += 1.0f / 30.0f;
    WindAffector_Update(a, 1.0f / 30.0f, now);
    // Only the frame on which the gust begins is checked: a fixed blend of 0.5 s, 0.4 after its
    // first step, towards a target between the normal maximum of 12 and the gust maximum of 20.
    if (a->gust && !wasGust) {
      ++gusts;
      EXPECT_FLOAT_EQ(a->blendDuration, 0.5f);
      EXPECT_FLOAT_EQ(a->blendRemaining, 0.4f);
      EXPECT_GE(a->targetSpeed, 12.0f);
      EXPECT_LE(a->targetSpeed, 20.0f);
    }
    if (wasGust && !a->gust) {
      EXPECT_GE(a->hold, 1.0f) << "a gust is followed by a hold of the gust bounds";
      EXPECT_LE(a->hold, 2.0f);
    }
    wasGust = a->gust;
    ASSERT_LE(a->speed, 20.0f);
  }
  EXPECT_GT(gusts, 50);
}

TEST_F(WindTest, AZeroBaseDirectionGivesNoWindWhateverTheSpeed) {
  Apply(WindValues{10, 2});
  WindAffector* a = Affector(Vec3{0, 0, 0});
  EXPECT_GE(a->speed, 8.0f);
  for (int frame = 0; frame < 300; ++frame) WindAffector_Update(a, 0.1f, 0.1f * float(frame));
  // The exact compare also fails on NaN, which dividing by the zero length of the direction would
  // give.
  EXPECT_EQ(Vec3_LengthSq(a->windVector), 0.0f);
}

// The entity updates before the level applies its settings, and a wind may
// fall to speed 0 (minimum 0, or still settings first): in both cases the
// wind must blow within its range once the settings are there.
TEST_F(WindTest, AWindStartedBeforeItsSettingsOrFallenStillBlowsAgainInRange) {
  for (bool resetAfter : {true, false}) {
    WindAffector_Settings() = WindSettings{};
    WindAffector* a = Keep(new WindAffector(resetAfter ? 7010 : 7011));
    a->baseDirection = Vec3{0, 1, 0};
    WindAffector_Reset(a);
    float now = 0;
    for (int frame = 0; frame < 30; ++frame) WindAffector_Update(a, 1.0f / 60.0f, now += 1.0f / 60.0f);
    EXPECT_EQ(Vec3_LengthSq(a->windVector), 0.0f) << "still settings: no wind";
    Apply(WindValues{10, 2});
    if (resetAfter) WindAffector_Reset(a);
    // 1200 frames are 20 s, more than the longest hold and blend together (10 s and 5 s), so even
    // the wind that was not reset has time to climb into its range.
    for (int frame = 0; frame < 1200; ++frame) WindAffector_Update(a, 1.0f / 60.0f, now += 1.0f / 60.0f);
    EXPECT_GE(a->windVector.y, 8.0f) << (resetAfter ? "reset after the settings" : "fallen to 0");
    EXPECT_LE(a->windVector.y, 12.0f);
    Blueprints_ReleaseAll();
  }
}

TEST_F(WindTest, DifficultyTwoReadsItsVariantWhenItExists) {
  for (bool variant : {true, false}) {
    std::vector<BlueprintWriterProperty> props = {WindProperty(1, WindValues{10, 2})};
    // Difficulty index 2 takes the second variant key. Without that property the settings fall
    // back to entry 1, which the call below asks for in both rounds: 30 and 1 give 29 to 31, 10
    // and 2 give 8 to 12.
    if (variant) props.push_back(WindProperty(kWindDifficultyVariants[1], WindValues{30, 1, 40}));
    LoadBlueprints(props);
    Profile_Get().progress.difficulty.id = kDifficultyMedium;
    ASSERT_EQ(WindAffector_DifficultyIndex(), 2);
    WindAffector_ApplyBlueprint(WindAffector_SettingsSet(Blueprint_FindProperty(kWindBlueprintCategory, 1)));
    const WindSettings& s = WindAffector_Settings();
    EXPECT_EQ(s.maxSpeed, variant ? 31.0f : 12.0f) << variant;
    EXPECT_EQ(s.minSpeed, variant ? 29.0f : 8.0f);
    EXPECT_EQ(s.gustMaximum, variant ? 40.0f : 0.0f);
    Blueprints_ReleaseAll();
  }
}

TEST_F(WindTest, TheFieldTakesMessagesInOrderAndDropsOlderShortAndForeignOnes) {
  StartGame();
  WindField* f = Field();
  ASSERT_EQ(WindField_Get(), f);
  EXPECT_TRUE(f->HandleMessage(Update(Vec3{1, 2, 3}, 5.0f)));
  EXPECT_EQ(f->windVector.y, 2.0f);
  // Apart from the old stamp, each row carries stamp 6, newer than the accepted 5, so only the
  // flaw it names can get it refused.
  const struct {
    NetMessage* (*make)(WindTest*);
    const char* what;
  } refused[] = {
      {[](WindTest* t) { return t->Update(Vec3{9, 9, 9}, 4.0f); }, "an older stamp"},
      {[](WindTest* t) { return t->Update(Vec3{9, 9, 9}, 6.0f, 11); }, "a short update"},
      {[](WindTest* t) { return t->State(0, Vec3{9, 9, 9}, 1, 6.0f, 19); }, "a short state"},
      {[](WindTest* t) { return t->Update(Vec3{std::numeric_limits<float>::quiet_NaN(), 0, 0}, 6.0f); }, "NaN"},
      {[](WindTest* t) { return t->Update(Vec3{9, 9, 9}, 6.0f, 12, 3); }, "another machine than the host"},
  };
  // Makes 0 the host, so that sender 3 is foreign and the sender 0 at the end is accepted.
  NetGame_Get()->hostPlayerId = 0;
  for (const auto& r : refused) {
    // A refused message still counts as handled; false is kept for types the field does not know.
    EXPECT_TRUE(f->HandleMessage(r.make(this))) << r.what;
    EXPECT_EQ(f->windVector.y, 2.0f) << r.what;
    Vec3 w;
    ASSERT_TRUE(WindField_Current(&w));
    EXPECT_EQ(w.y, 2.0f);
  }
  EXPECT_FALSE(f->HandleMessage(Msg(31000, 7000, nullptr, 0))) << "other messages are not the field's";
  // The host's newer update is taken.
  EXPECT_TRUE(f->HandleMessage(Update(Vec3{0, 4, 0}, 7.0f, 12, 0)));
  EXPECT_EQ(f->windVector.y, 4.0f);
}

TEST_F(WindTest, TheStateSpansTheSourceBoxOverEveryVectorTheWindCanTake) {
  // The state names its settings by key, so entry 0x55 must be loaded before the field is made;
  // its 15 becomes the high end of the box.
  LoadBlueprints({WindProperty(0x55, WindValues{10, 2, 15})});
  NetMessage* m = State(15, Vec3{0, 0, -3}, 0x55, 1.0f);
  RuntimeObject* made = WindField_CreateOnState(m);
  ASSERT_NE(made, nullptr);
  Keep(made);
  EXPECT_EQ(WindField_CreateOnState(m), nullptr) << "one field per level";
  WindField* f = WindField_Get();
  EXPECT_EQ(f->gustMaximum, 15.0f);
  EXPECT_EQ(f->blueprintEntry, 0x55u);
  const WindVolume* s = WindVolume_Get(f->source);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->wind[2], -3.0f);
  // Direction (0, 0, -1), high 15, low 0: z spans [-15, 0], the others 0.
  EXPECT_EQ(s->bounds.minZ, -15.0f);
  EXPECT_EQ(s->bounds.maxZ, 0.0f);
  EXPECT_EQ(s->bounds.minX, 0.0f);
  EXPECT_EQ(s->bounds.maxX, 0.0f);
  EXPECT_EQ(Affectors_Figures().volumeUnion.minZ, -15.0f);
}

TEST_F(WindTest, ASecondChunkLoadsIntoTheOneAffectorAndTheStreamKeepsTheDirection) {
  Entity* first = WindAffector_Create(7100);
  ASSERT_NE(first, nullptr);
  Keep(first);
  EXPECT_EQ(WindAffector_Create(7101), first);
  EXPECT_EQ(WindAffector_Get(), first);

  EntityBaseWriterBlock base;
  base.blueprintEntry = 1;
  base.blueprintKey = kWindBlueprintCategory;
  for (uint32_t version : {2u, 1u}) {
    WindAffectorWriterBody record;
    record.version = version;
    record.base = base;
    record.direction[0] = 0.5f;
    std::vector<uint8_t> body = WorldObjectsWriter_Wind(record);
    if (version == 1) {
      // A direction after an old record's entity block is not read.
      const uint8_t* d = reinterpret_cast<const uint8_t*>(record.direction);
      body.insert(body.end(), d, d + 12);
    }
    auto* a = static_cast<WindAffector*>(first);
    // The one affector is loaded twice; without clearing, version 1 would show the 0.5 left by
    // version 2.
    a->baseDirection = Vec3{0, 0, 0};
    RecordStream s(body);
    a->Load(&s);
    EXPECT_EQ(a->blueprintEntry, 1u);
    EXPECT_EQ(a->baseDirection.x, version == 2 ? 0.5f : 0.0f) << "version " << version;
    // Saving writes the current layout, so only the version 2 body can come back byte for byte.
    if (version == 2) {
      MemReadStream* w = MemReadStream_Create(256, true);
      a->Save(w);
      EXPECT_EQ(std::vector<uint8_t>(w->data, w->data + w->position), body);
      delete w;
    }
  }
  // Taken off the fixture's list first, or the teardown would delete it again.
  Forget(first);
  delete first;
  EXPECT_EQ(WindAffector_Get(), nullptr);
}

// Stands in for the network's descriptor service and records the calls. Only the last field's
// precision is kept, as each AddField overwrites it.
class RecordingDescriptors : public NetMsgDescService {
 public:
  NetMsgDesc* Create(uint32_t category, uint32_t, uint32_t fields, uint32_t size) override {
    created.push_back({category, fields, size});
    return reinterpret_cast<NetMsgDesc*>(this);
  }
  void AddField(NetMsgDesc*, uint32_t type, uint32_t offset, uint32_t bits, uint32_t, uint8_t flags, float a,
                float) override {
    added.push_back({type, offset, bits, flags});
    precision = a;
  }
  uint32_t Finalise(NetMsgDesc*) override { return ++finalised; }
  std::vector<std::vector<uint32_t>> created, added;
  float precision = 0;
  uint32_t finalised = 0;
};

// The wind's update and the ghost's state, as the network packs them.
TEST_F(WindTest, TheDescriptorsCarryTheWindVectorAndTheGhostState) {
  // Created is category, field count and bytes; added is type, offset, bits and flags. The ghost's
  // last field starts at 24 and has 96 bits, 12 bytes, which gives the size of 36.
  const struct {
    bool (*build)(uint32_t, uint32_t);
    uint32_t classId;
    std::vector<uint32_t> created;
    std::vector<std::vector<uint32_t>> added;
  } rows[] = {
      {&WindAffector_BuildNetDescriptor, kWindAffectorClassId, {152, 1, 12}, {{7, 0, 96, 2}}},
      {&GhostImage_BuildNetDescriptor,
       kGhostImageClassId,
       {152, 4, 36},
       {{0, 0, 8, 1}, {5, 4, 32, 1}, {15, 8, 128, 2}, {12, 24, 96, 2}}},
  };
  for (const auto& row : rows) {
    RecordingDescriptors d;
    NetMsgDescService_Install(&d);
    EXPECT_FALSE(row.build(153, row.classId));
    EXPECT_TRUE(row.build(152, row.classId));
    // The recorder is a local of this round, so the service must let go of it before it is
    // destroyed.
    NetMsgDescService_Install(nullptr);
    EXPECT_EQ(d.created, (std::vector<std::vector<uint32_t>>{row.created}));
    EXPECT_EQ(d.added, row.added);
    EXPECT_FLOAT_EQ(d.precision, 0.0001f) << "the last field's precision, stored squared";
    EXPECT_EQ(d.finalised, 1u);
  }
}

}  // namespace
