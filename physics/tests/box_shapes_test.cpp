// The box shape cache over a box-shape blueprint made by the blueprint
// writer: defaults, bounds and kinds, one build per key, the tree's balance,
// the prewarm walk and the clear at level unload.
#include "physics/characters/box_shapes.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/engine.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "physics/geometry/box_volume.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

// Builds box shapes from definitions written in memory and checks the cached entries that come
// back. A test lists its definitions with Definition, F and I, and LoadDefinitions writes them as
// a chunk file and feeds that to the handler installed in SetUp. BoxShapeBlueprint_Get then
// returns the entry for a key, building it on the first request. The cache, the blueprints and the
// dispatcher are global state, so SetUp and TearDown both empty them, and a heap block count ties
// the two together.
class BoxShapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BoxShapeCache_Clear();
    Blueprints_ReleaseAll();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(Blueprint_InstallChunkHandler());
    // Counted after the clean-up above, so blocks left by an earlier test are not part of the
    // baseline.
    live_ = Heap_LiveBlocks();
  }
  void TearDown() override {
    BoxShapeCache_Clear();
    Blueprints_ReleaseAll();
    ChunkDispatcher_Reset();
    // LevelUnloadEmptiesTheCache installs engine steps; removing them here keeps them from running
    // in later tests.
    Engine_ClearSteps();
    EXPECT_EQ(Heap_LiveBlocks(), live_) << "box shapes leaked";
  }

  // A parent of 0 is used for a definition that inherits from no other. The key goes into both the
  // property and its attribute set.
  static BlueprintWriterProperty Definition(uint32_t key, uint32_t parent,
                                            std::vector<AttribWriterEntry> entries) {
    BlueprintWriterProperty p;
    p.key = p.set.key = key;
    p.set.parentKey = parent;
    p.set.entries = std::move(entries);
    return p;
  }
  // The box-shape blueprint with the given definitions, loaded through the
  // dispatcher.
  static void LoadDefinitions(std::vector<BlueprintWriterProperty> defs) {
    BlueprintWriterBlueprint bp;
    bp.key = kBoxShapeBlueprintKey;
    bp.properties = std::move(defs);
    ChunkBuilder b;
    b.FileHeader();
    BlueprintWriter_WriteChunk(b, 3, false, {bp});
    b.EndMarker();
    const std::vector<uint8_t>& file = b.Bytes();
    // The stream is given a pointer into the builder's bytes, so the builder has to stay alive
    // until the dispatch loop ends.
    MemReadStream s(file.data(), uint32_t(file.size()));
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    while (Chunk_Dispatch(&s, -1)) {
    }
    ASSERT_TRUE(Blueprint_Exists(kBoxShapeBlueprintKey));
  }
  static AttribWriterEntry F(uint32_t key, float v) {
    return AttribWriterEntry::Make(key, AttribWriterValue::Float(v));
  }
  static AttribWriterEntry I(uint32_t key, int32_t v) {
    return AttribWriterEntry::Make(key, AttribWriterValue::Int(v));
  }

  int64_t live_ = 0;
};

namespace {

// The null checks are ASSERTs so that the reads below are not reached without a shape.
void BoxShapesExpectBox(const BoxShapeEntry* e, const Aabb& want) {
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->shape, nullptr);
  EXPECT_FLOAT_EQ(e->shape->box.minX, want.minX);
  EXPECT_FLOAT_EQ(e->shape->box.maxX, want.maxX);
  EXPECT_FLOAT_EQ(e->shape->box.minY, want.minY);
  EXPECT_FLOAT_EQ(e->shape->box.maxY, want.maxY);
  EXPECT_FLOAT_EQ(e->shape->box.minZ, want.minZ);
  EXPECT_FLOAT_EQ(e->shape->box.maxZ, want.maxZ);
}

constexpr uint32_t kBoxShapesStanding = 0xD1FC336Fu;
constexpr uint32_t kBoxShapesProne = 0xF159DCE1u;
constexpr uint32_t kBoxShapesCrouch = 0x49FB7D25u;
constexpr uint32_t kBoxShapesLoose = 0x33E5E679u;

}  // namespace

TEST_F(BoxShapesTest, KeysWithoutADefinitionGetTheDefaultBox) {
  // No blueprint at all, then a blueprint without the key, and key 0.
  const Aabb unit{-0.1f, 0.1f, -0.1f, 0.1f, -0.1f, 0.1f};
  BoxShapesExpectBox(BoxShapeBlueprint_Get(1234), unit);
  EXPECT_EQ(BoxShapeBlueprint_Get(1234)->shapeKind, 0);
  LoadDefinitions({Definition(kBoxShapesStanding, 0, {F(kBoxShapeAttrMinX, -1)})});
  BoxShapesExpectBox(BoxShapeBlueprint_Get(5678), unit);
  BoxShapesExpectBox(BoxShapeBlueprint_Get(0), unit);
  // 1234 was requested twice but counts once; with 5678 and 0 that makes three, so default boxes
  // are cached too.
  EXPECT_EQ(BoxShapeCache_Count(), 3u);
}

TEST_F(BoxShapesTest, DefinitionsGiveBoundsAndKinds) {
  LoadDefinitions({
      Definition(kBoxShapesStanding, 0,
                 {F(kBoxShapeAttrMinX, -0.3f), F(kBoxShapeAttrMaxX, 0.3f), F(kBoxShapeAttrMinY, 0.5f),
                  F(kBoxShapeAttrMaxY, 0.5f), F(kBoxShapeAttrMinZ, -0.2f), F(kBoxShapeAttrMaxZ, 0.4f),
                  I(kBoxShapeAttrKind, 3)}),
      Definition(kBoxShapesProne, 0, {F(kBoxShapeAttrMaxZ, 1.0f), I(kBoxShapeAttrKind, 4)}),
      Definition(kBoxShapesCrouch, 0, {I(kBoxShapeAttrKind, -1)}),
  });
  // A flat axis is widened by 0.001.
  const BoxShapeEntry* standing = BoxShapeBlueprint_Get(kBoxShapesStanding);
  // Only the upper bound moves: Y given as 0.5 to 0.5 becomes 0.5 to 0.501, while X and Z keep
  // their bounds.
  BoxShapesExpectBox(standing, Aabb{-0.3f, 0.3f, 0.5f, 0.501f, -0.2f, 0.4f});
  EXPECT_EQ(standing->shapeKind, 3);
  EXPECT_EQ(standing->key, kBoxShapesStanding);
  // Absent bounds keep their defaults; kinds outside 0 to 3 are ignored.
  const BoxShapeEntry* prone = BoxShapeBlueprint_Get(kBoxShapesProne);
  BoxShapesExpectBox(prone, Aabb{-0.1f, 0.1f, -0.1f, 0.1f, -0.1f, 1.0f});
  EXPECT_EQ(prone->shapeKind, 0);
  EXPECT_EQ(BoxShapeBlueprint_Get(kBoxShapesCrouch)->shapeKind, 0);
}

TEST_F(BoxShapesTest, EachKeyIsBuiltOnceAndTheTreeStaysBalanced) {
  const BoxShapeEntry* first = BoxShapeBlueprint_Get(1);
  const BoxVolume* shape = first->shape;
  EXPECT_EQ(BoxShapeBlueprint_Get(1), first);
  EXPECT_EQ(BoxShapeBlueprint_Get(1)->shape, shape);
  EXPECT_EQ(BoxShapeCache_Count(), 1u);
  BoxShapeBlueprint_Get(2);
  BoxShapeBlueprint_Get(3);
  // Inserted in the order 1, 2, 3, an unbalanced tree would still have 1 at its root.
  EXPECT_EQ(BoxShapeCache_RootKey(), 2u);
  // Keys compare unsigned: one above 2^31 sorts after the small ones.
  BoxShapeBlueprint_Get(0x80000000u);
  BoxShapeBlueprint_Get(0xFFFFFFFFu);
  // The two large keys extend the side of 3, and rebalancing below the root is enough, so 2 stays
  // on top.
  EXPECT_EQ(BoxShapeCache_RootKey(), 2u);
  EXPECT_EQ(BoxShapeCache_Count(), 5u);
}

TEST_F(BoxShapesTest, PrewarmBuildsEveryDefinitionOfTheBaseSet) {
  BoxShapeCache_Prewarm();  // no blueprint: nothing
  EXPECT_EQ(BoxShapeCache_Count(), 0u);
  LoadDefinitions({
      Definition(kBoxShapeBaseSet, 0, {F(kBoxShapeAttrMaxY, 0.2f)}),
      Definition(kBoxShapesStanding, kBoxShapeBaseSet, {F(kBoxShapeAttrMinY, -0.9f)}),
      Definition(kBoxShapesProne, kBoxShapesStanding, {I(kBoxShapeAttrKind, 2)}),  // derives through standing
      Definition(kBoxShapesLoose, 0, {F(kBoxShapeAttrMinY, -5)}),                  // not a box definition
  });
  BoxShapeCache_Prewarm();
  // The base set itself counts, along with standing and prone.
  EXPECT_EQ(BoxShapeCache_Count(), 3u);
  const BoxShapeEntry* prone = BoxShapeBlueprint_Get(kBoxShapesProne);
  EXPECT_EQ(BoxShapeCache_Count(), 3u) << "prewarm built it already";
  // minY of -0.9 comes from standing and maxY of 0.2 from the base set, two levels up; the other
  // bounds are defaults.
  BoxShapesExpectBox(prone, Aabb{-0.1f, 0.1f, -0.9f, 0.2f, -0.1f, 0.1f});  // inherited bounds
  EXPECT_EQ(prone->shapeKind, 2);
  BoxShapeCache_Prewarm();  // a second prewarm builds nothing new
  EXPECT_EQ(BoxShapeCache_Count(), 3u);
  BoxShapeBlueprint_Get(kBoxShapesLoose);
  // Only the prewarm passes over this definition; a direct request still builds it.
  EXPECT_EQ(BoxShapeCache_Count(), 4u);
}

TEST_F(BoxShapesTest, LevelUnloadEmptiesTheCache) {
  ASSERT_TRUE(BoxShapeCache_InstallEngineSteps());
  for (uint32_t k = 1; k <= 20; ++k) BoxShapeBlueprint_Get(k);
  EXPECT_EQ(BoxShapeCache_Count(), 20u);
  Engine_UnloadLevel();
  EXPECT_EQ(BoxShapeCache_Count(), 0u);
  // An empty tree reports root key 0, which is also a usable key, so the count above is what
  // proves the cache empty.
  EXPECT_EQ(BoxShapeCache_RootKey(), 0u);
  // No blueprint is loaded in this test, so the count returns to the baseline once the entries and
  // their shapes are freed.
  EXPECT_EQ(Heap_LiveBlocks(), live_);
  // The cache fills again in the next level.
  EXPECT_NE(BoxShapeBlueprint_Get(7), nullptr);
  EXPECT_EQ(BoxShapeCache_Count(), 1u);
}
