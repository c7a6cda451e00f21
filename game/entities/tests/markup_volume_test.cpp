// The game's oriented node and markup volume: the oriented node's versions
// and round trip, overlapping volumes with a preferred one, and the flags
// a volume takes from its blueprint.
#include <gtest/gtest.h>

#include <vector>

#include "entity/core/entity_set.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_frame_steps.h"
#include "game/characters/character/character_methods.h"
#include "game/entities/ai_markup/markup_volume.h"
#include "game/entities/game_character_methods.h"
#include "game/entities/tests/ai_markup_test_support.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/ai_markup_writer.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {

class MarkupVolumeTest : public AIMarkupTest {
 protected:
  // The methods service, the blueprints and the volume registry are shared by all tests, so they
  // are emptied here; otherwise volumes or flags of one test could show up in the next.
  void TearDown() override {
    CharacterMethodsService_Install(nullptr);
    Blueprints_ReleaseAll();
    EntitySet_Clear(MarkupVolumeRegistry());
    AIMarkupTest::TearDown();
  }
  // Blueprint 0x3A00 with one entry per volume (0x3A01, 0x3A02, ...): flag 1
  // and flag 2 as given.
  static void LoadFlags(const std::vector<std::pair<bool, bool>>& entries) {
    BlueprintWriterBlueprint bp;
    bp.key = 0x3A00u;
    bp.name = "Markup";
    for (size_t i = 0; i < entries.size(); ++i) {
      BlueprintWriterProperty& p = bp.properties.emplace_back();
      // The property and its attribute set carry the same key, and that key is the one a volume
      // names as its blueprint entry.
      p.key = p.set.key = 0x3A01u + uint32_t(i);
      p.set.name = "volume";
      p.set.entries.push_back(AttribWriterEntry::Make(kMarkupVolumeFlag1Key, AttribWriterValue::Bool(entries[i].first)));
      p.set.entries.push_back(AttribWriterEntry::Make(kMarkupVolumeFlag2Key, AttribWriterValue::Bool(entries[i].second)));
    }
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, true, {bp});
    // A failed ASSERT leaves this helper but not the test that called it, and it compiles here
    // because the helper returns void.
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  }
  // A box volume over x in [lo, hi], with a blueprint entry when given.
  static std::vector<uint8_t> Box(float lo, float hi, uint32_t entry = 0) {
    AIMarkupWriterMarkupVolume v;
    // Entry 0 stands for no blueprint: the key stays unset as well, and the volume's two flags
    // stay false.
    if (entry) {
      v.base.blueprintKey = 0x3A00u;
      v.base.blueprintEntry = entry;
    }
    VolumeShapeRecord box;
    box.type = 1;
    // Pairs of low and high for x, y and z, in world space. The position set below does not shift
    // them: the box from 5 to 15 has position 5 and must still contain x = 7.
    box.fields = {lo, hi, -5, 5, -5, 5};
    v.volume.shapes = {box};
    v.setting = 4;
    v.position[0] = lo;
    return AIMarkupWriter_MarkupVolume(v);
  }
};

TEST_F(MarkupVolumeTest, AnOrientedNodeOfVersionOneSkipsTheWordBeforeE) {
  AIMarkupWriterOrientedNode w;
  // The dropped word and E differ on purpose. A loader that failed to skip the word in version 1
  // would give 77 for settingE instead of 9.
  w.a = 2, w.b = 3, w.c = 4.5f, w.d = 6.5f, w.flagWord = 1, w.droppedWord = 77, w.e = 9;
  for (uint32_t version : {1u, 2u}) {
    w.version = version;
    CorvaneOrientedNode* n = Loaded<CorvaneOrientedNode>(AIMarkupWriter_OrientedNode(w), 9500 + version);
    EXPECT_EQ(n->settingE, 9) << version;
    EXPECT_EQ(n->flagWord, 1u);
    EXPECT_EQ(n->settingD, 6.5f);
    // The expected bytes are built as version 2 in both passes, since saving writes that version
    // whatever was loaded. The loop sets the version afresh at its start.
    w.version = 2;
    EXPECT_EQ(Saved(n), AIMarkupWriter_OrientedNode(w)) << "saved as version 2";
  }
  // The record still carries A = 2 and C = 4.5, so finding 1 and 10 below shows that nothing of it
  // was taken over.
  w.version = 3;
  CorvaneOrientedNode* other = Loaded<CorvaneOrientedNode>(AIMarkupWriter_OrientedNode(w), 9503);
  EXPECT_EQ(other->settingA, 1) << "an unknown version keeps the defaults";
  EXPECT_EQ(other->settingC, 10.0f);
  EXPECT_TRUE(other->IsA(kOrientedNodeClassId));
}

TEST_F(MarkupVolumeTest, TheVolumeACharacterIsInIsKeptWhileItHoldsIt) {
  // The boxes overlap from x = 5 to 10. At x = 7 both hold the point, and the preferred GUID
  // decides.
  const std::vector<uint8_t> first = Box(0, 10), second = Box(5, 15);
  MarkupVolume* a = Loaded<MarkupVolume>(first, 9600);
  MarkupVolume* b = Loaded<MarkupVolume>(second, 9601);
  EXPECT_EQ(Saved(a), first);
  EXPECT_EQ(a->setting, 4);
  EXPECT_EQ(MarkupVolume_FindContaining(Vec3{7, 0, 0}, 9600), a);
  EXPECT_EQ(MarkupVolume_FindContaining(Vec3{7, 0, 0}, 9601), b);
  EXPECT_EQ(MarkupVolume_FindContaining(Vec3{12, 0, 0}, 9600), b) << "left the preferred one";
  // GUID 999 belongs to no volume here, so the search falls back to whichever volume holds the
  // point.
  EXPECT_EQ(MarkupVolume_FindContaining(Vec3{2, 0, 0}, 999), a);
  EXPECT_EQ(MarkupVolume_FindContaining(Vec3{20, 0, 0}, 9600), nullptr);
  EXPECT_FALSE(a->flag1 || a->flag2) << "no blueprint: both flags false";
  EXPECT_FALSE(a->IsA(0x35));
}

// A character walking through two overlapping volumes takes the flags of
// the one it stands in (the first while it still holds it) and loses both
// outside; a changed blueprint reaches the characters once the volumes
// re-apply their state.
TEST_F(MarkupVolumeTest, ACharacterTakesTheFlagsOfTheVolumeItStandsIn) {
  // The blueprint is loaded before the volumes because they take their flags from it while
  // loading. Each volume gets a different flag, so the character's mode bits tell which volume it
  // used.
  LoadFlags({{true, false}, {false, true}});
  MarkupVolume* a = Loaded<MarkupVolume>(Box(0, 10, 0x3A01u), 9610);
  MarkupVolume* b = Loaded<MarkupVolume>(Box(5, 15, 0x3A02u), 9611);
  ASSERT_TRUE(a->flag1 && !a->flag2 && !b->flag1 && b->flag2);
  CharacterMethodsService_Install(GameEntities_CharacterMethods());
  Character* c = Keep(new Character(9612));
  const uint32_t both = kModeMarkupFirst | kModeMarkupSecond;
  struct Step {
    float x;
    uint32_t volume;
    uint32_t flags;
  };
  // The order of the steps matters, since each starts from the volume id the one before left on
  // the character. That is why x = 7 appears twice with different results. In the last step the id
  // stays at 9611 although no volume holds the character; only the flags are cleared.
  const Step walk[] = {
      {2, 9610, kModeMarkupFirst},
      {7, 9610, kModeMarkupFirst},    // in both: keeps the first
      {12, 9611, kModeMarkupSecond},  // left the first
      {7, 9611, kModeMarkupSecond},   // in both: keeps the second
      {20, 9611, 0},                  // in none: both cleared
  };
  for (const Step& s : walk) {
    c->SetWorldPosition(Vec3{s.x, 0, 0});
    Character_UpdateMarkupVolume(c);
    EXPECT_EQ(c->markupVolumeId, s.volume) << s.x;
    EXPECT_EQ(c->modeFlags & both, s.flags) << s.x;
  }
  Blueprints_ReleaseAll();
  // The new blueprint has the single entry 0x3A01, now with both flags set. The entry 0x3A02 that
  // the second volume names no longer exists.
  LoadFlags({{true, true}});
  EXPECT_TRUE(a->flag1 && !a->flag2) << "the flags stay until the volume re-applies";
  a->InitialiseState();
  b->InitialiseState();
  EXPECT_TRUE(a->flag1 && a->flag2);
  EXPECT_FALSE(b->flag1 || b->flag2) << "its entry is gone";
  EXPECT_TRUE(EntityCore_IsRunning(a));
  // At x = 2 only the first volume holds the character, so its id goes back from 9611 to 9610 and
  // both of the new flags arrive together.
  c->SetWorldPosition(Vec3{2, 0, 0});
  Character_UpdateMarkupVolume(c);
  EXPECT_EQ(c->markupVolumeId, 9610u);
  EXPECT_EQ(c->modeFlags & both, both);
}

}  // namespace

// Every fuzz seed of the markup classes loads, saves and reads back whole.
#include "game/entities/ai_markup/shoot_at_node.h"
#include "game/entities/ai_markup/sniper_point.h"
#include "game/entities/ai_markup/sound_masker.h"
#include "game/entities/ai_markup/tactical_node.h"
#include "game/entities/ai_markup/viewpoint.h"

namespace {

// Makes an empty entity for the class id of a seed and passes ownership to the caller. Any id
// without a case becomes a SniperPoint, so a new markup class needs its own case before its seeds
// are added.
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
    // The first two bytes are the class id, low byte first: 0x34, 0x12 would give 0x1234. The
    // record proper starts after them.
    const uint16_t cls = uint16_t(seed[0] | (seed[1] << 8));
    const std::vector<uint8_t> body(seed.begin() + 2, seed.end());
    Entity* first = Keep(MarkupSeedEntity(cls, guid++));
    Entity* second = Keep(MarkupSeedEntity(cls, guid++));
    RecordStream in(body);
    // The result of this load is not checked. The seed only brings the entity into some state;
    // what must hold is that the saved form of that state reads back whole.
    first->Load(&in);
    const std::vector<uint8_t> saved = Saved(first);
    RecordStream again(saved);
    second->Load(&again);
    // The reader must end exactly at the end of the saved bytes, so that a field saved but not
    // loaded is noticed even when its value is a default.
    EXPECT_EQ(again.position, saved.size()) << cls;
    EXPECT_EQ(Saved(second), saved) << cls;
  }
}

}  // namespace
