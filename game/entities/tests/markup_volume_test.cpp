// The game's oriented node and markup volume: the oriented node's versions
// and round trip, overlapping volumes with a preferred one, and the flags
// a volume takes from its blueprint.
#include <gtest/gtest.h>

#include <vector>

#include "entity/core/entity_set.h"
#include "game/entities/ai_markup/markup_volume.h"
#include "game/entities/tests/ai_markup_test_support.h"
#include "tools/ai_markup_writer.h"

namespace {

class MarkupVolumeTest : public AIMarkupTest {
 protected:
  void TearDown() override {
    EntitySet_Clear(MarkupVolumeRegistry());
    AIMarkupTest::TearDown();
  }
  // A box volume over x in [lo, hi].
  static std::vector<uint8_t> Box(float lo, float hi) {
    AIMarkupWriterMarkupVolume v;
    VolumeShapeRecord box;
    box.type = 1;
    box.fields = {lo, hi, -5, 5, -5, 5};
    v.volume.shapes = {box};
    v.setting = 4;
    v.position[0] = lo;
    return AIMarkupWriter_MarkupVolume(v);
  }
};

TEST_F(MarkupVolumeTest, AnOrientedNodeOfVersionOneSkipsTheWordBeforeE) {
  AIMarkupWriterOrientedNode w;
  w.a = 2, w.b = 3, w.c = 4.5f, w.d = 6.5f, w.flagWord = 1, w.droppedWord = 77, w.e = 9;
  for (uint32_t version : {1u, 2u}) {
    w.version = version;
    CorvaneOrientedNode* n = Loaded<CorvaneOrientedNode>(AIMarkupWriter_OrientedNode(w), 9500 + version);
    EXPECT_EQ(n->settingE, 9) << version;
    EXPECT_EQ(n->flagWord, 1u);
    EXPECT_EQ(n->settingD, 6.5f);
    w.version = 2;
    EXPECT_EQ(Saved(n), AIMarkupWriter_OrientedNode(w)) << "saved as version 2";
  }
  w.version = 3;
  CorvaneOrientedNode* other = Loaded<CorvaneOrientedNode>(AIMarkupWriter_OrientedNode(w), 9503);
  EXPECT_EQ(other->settingA, 1) << "an unknown version keeps the defaults";
  EXPECT_EQ(other->settingC, 10.0f);
  EXPECT_TRUE(other->IsA(kOrientedNodeClassId));
}

TEST_F(MarkupVolumeTest, TheVolumeACharacterIsInIsKeptWhileItHoldsIt) {
  const std::vector<uint8_t> first = Box(0, 10), second = Box(5, 15);
  MarkupVolume* a = Loaded<MarkupVolume>(first, 9600);
  MarkupVolume* b = Loaded<MarkupVolume>(second, 9601);
  EXPECT_EQ(Saved(a), first);
  EXPECT_EQ(a->setting, 4);
  EXPECT_EQ(MarkupVolume_FindContaining(Vec3{7, 0, 0}, 9600), a);
  EXPECT_EQ(MarkupVolume_FindContaining(Vec3{7, 0, 0}, 9601), b);
  EXPECT_EQ(MarkupVolume_FindContaining(Vec3{12, 0, 0}, 9600), b) << "left the preferred one";
  EXPECT_EQ(MarkupVolume_FindContaining(Vec3{2, 0, 0}, 999), a);
  EXPECT_EQ(MarkupVolume_FindContaining(Vec3{20, 0, 0}, 9600), nullptr);
  EXPECT_FALSE(a->flag1 || a->flag2) << "no blueprint: both flags false";
  EXPECT_FALSE(a->IsA(0x35));
}

}  // namespace

// Every fuzz seed of the markup classes loads, saves and reads back whole.
#include "game/entities/ai_markup/shoot_at_node.h"
#include "game/entities/ai_markup/sniper_point.h"
#include "game/entities/ai_markup/sound_masker.h"
#include "game/entities/ai_markup/tactical_node.h"
#include "game/entities/ai_markup/viewpoint.h"

namespace {

Entity* MarkupSeedEntity(uint16_t cls, EntityGuid guid) {
  switch (cls) {
    case kTacticalNodeClassId: return new TacticalNode(guid);
    case kShootAtClassId: return new ShootAtNode(guid);
    case kSoundMaskerClassId: return new SoundMasker(guid);
    case kViewPointClassId: return new ViewPoint(guid);
    case kCorvaneOrientedNodeClassId: return new CorvaneOrientedNode(guid);
    case kMarkupVolumeClassId: return new MarkupVolume(guid);
    default: return new SniperPoint(guid);
  }
}

TEST_F(MarkupVolumeTest, EveryFuzzSeedReadsBackWholeFromWhatItSaved) {
  EntityGuid guid = 9700;
  for (const std::vector<uint8_t>& seed : AIMarkupWriter_FuzzSeeds()) {
    ASSERT_GE(seed.size(), 2u);
    const uint16_t cls = uint16_t(seed[0] | (seed[1] << 8));
    const std::vector<uint8_t> body(seed.begin() + 2, seed.end());
    Entity* first = Keep(MarkupSeedEntity(cls, guid++));
    Entity* second = Keep(MarkupSeedEntity(cls, guid++));
    RecordStream in(body);
    first->Load(&in);
    const std::vector<uint8_t> saved = Saved(first);
    RecordStream again(saved);
    second->Load(&again);
    EXPECT_EQ(again.position, saved.size()) << cls;
    EXPECT_EQ(Saved(second), saved) << cls;
  }
}

}  // namespace
