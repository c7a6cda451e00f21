// The sudden-death entity: one per level however many chunks name it (the
// second loads into the first, and the one entity goes once), its record,
// and messages from machines other than the host's dropped.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "entity/core/entity_set.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/entities/game_entities.h"
#include "game/entities/world/sudden_death.h"
#include "resources/chunk_dispatcher.h"
#include "resources/entities/entity_chunk.h"
#include "tools/chunk_builder.h"
#include "tools/entity_base_writer.h"
#include "tools/table_chunk_writer.h"

namespace {

class SuddenDeathTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    CorvaneEntityClasses_AddRows(&GameEntities_RegisterClasses);
    StartGame();
    EntityRegistry_InstallServices();
  }
  void TearDown() override {
    delete SuddenDeathEntity_Get();
    GameEntitiesTest::TearDown();
  }
  static std::vector<uint8_t> Record(uint32_t version, std::vector<std::pair<uint16_t, uint16_t>> links) {
    ChunkBuilder b;
    b.U32(version);
    EntityBaseWriterBlock base;
    base.links = links;
    const std::vector<uint8_t> block = EntityBaseWriter_Block(base);
    b.Bytes(block.data(), uint32_t(block.size()));
    return b.Take();
  }
  static bool LoadChunk(uint32_t guid, const std::vector<uint8_t>& body) {
    ChunkBuilder b;
    b.FileHeader();
    TableChunkWriter_Entity(b, 0, guid, kSuddenDeathClassId, body);
    b.EndMarker();
    std::vector<uint8_t> file = b.Take();
    MemReadStream s(file.data(), uint32_t(file.size()));
    EXPECT_TRUE(ChunkReader_ReadFileHeader(&s));
    uint32_t hdr[6] = {};
    EXPECT_TRUE(ChunkReader_ReadTag(&s));
    EXPECT_TRUE(ChunkReader_ReadHeader(&s, hdr, 24));
    ChunkHeader h{};
    std::memcpy(h.words, hdr, sizeof hdr);
    h.headerSize = 24;
    return EntityChunk_Load(h, &s);
  }
};

TEST_F(SuddenDeathTest, TwoChunksMakeOneEntityThatGoesOnce) {
  const int32_t before = EntitySet_Count(EntitySets_All());
  ASSERT_TRUE(LoadChunk(8200, Record(1, {{kSuddenDeathBegins, 0}})));
  SuddenDeathEntity* first = SuddenDeathEntity_Get();
  ASSERT_NE(first, nullptr);
  // Any version is read; the second chunk's links load into the first.
  ASSERT_TRUE(LoadChunk(8201, Record(7, {{kSuddenDeathBegins, 0}, {kSuddenDeathStateOne, 1}})));
  EXPECT_EQ(SuddenDeathEntity_Get(), first);
  EXPECT_EQ(first->linkCount, 2);
  EXPECT_EQ(EntitySet_Count(EntitySets_All()), before + 1);
  EXPECT_EQ(SuddenDeathRegistry_Find(8200), first);
  EXPECT_FALSE(first->IsReplicated());
  // Saved as version 1 with its Entity block.
  MemReadStream* w = MemReadStream_Create(128, true);
  first->Save(w);
  uint32_t version = 0;
  std::memcpy(&version, w->data, 4);
  EXPECT_EQ(version, 1u);
  delete w;
  // Gone once: nothing is left pointing at it.
  delete first;
  EXPECT_EQ(SuddenDeathEntity_Get(), nullptr);
  EXPECT_EQ(SuddenDeathRegistry_Find(8200), nullptr);
  EXPECT_EQ(EntitySet_Count(EntitySets_All()), before);
}

TEST_F(SuddenDeathTest, OnlyTheHostMessagesIt) {
  Entity* e = SuddenDeathEntity_Create(8300);
  EXPECT_TRUE(e->HandleMessage(Msg(4, 8300, nullptr, 0, 55)));  // dropped
  EXPECT_TRUE(EntityCore_IsRunning(e));
  e->HandleMessage(Msg(4, 8300, nullptr, 0));  // the host's Deactivate
  EXPECT_FALSE(EntityCore_IsRunning(e));
}

}  // namespace
