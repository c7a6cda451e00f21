// The game's oriented node and markup volume: the oriented node's versions
// and round trip, overlapping volumes with a preferred one, and the flags
// a volume takes from its blueprint.
#include <gtest/gtest.h>

#include <vector>

#include "entity/core/entity_set.h"
#include "game/entities/ai_markup/markup_volume.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "tools/ai_markup_writer.h"

namespace {

class MarkupVolumeTest : public GameEntitiesTest {
 protected:
  void TearDown() override {
    EntitySet_Clear(MarkupVolumeRegistry());
    GameEntitiesTest::TearDown();
  }
  template <class T>
  T* Loaded(const std::vector<uint8_t>& body, EntityGuid guid) {
    T* n = Keep(new T(guid));
    RecordStream s(body);
    n->Load(&s);
    return n;
  }
  static std::vector<uint8_t> Saved(Entity* e) {
    MemReadStream* w = MemReadStream_Create(128, true);
    e->Save(w);
    std::vector<uint8_t> out(w->data, w->data + w->position);
    delete w;
    return out;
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
