// The animation-set grid and its entries read from writer-made "pasd" chunks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "animation/character/anim_set_entry.h"
#include "animation/character/anim_set_grid.h"
#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"
#include "tools/anim_set_grid_writer.h"
#include "tools/chunk_builder.h"

class AnimSetGridTest : public ::testing::Test {
 protected:
  // Grids are kept outside the fixture. One left by another test would change the counts or make a
  // new grid with its id a duplicate, so the table is emptied on both sides of a test.
  void SetUp() override { AnimSetGrid_DestroyAll(); }
  void TearDown() override { AnimSetGrid_DestroyAll(); }

  // Reads the built chunk; returns the bytes the reader left in the chunk.
  static uint32_t ReadGrid(const PasdGridDesc& g) {
    ChunkBuilder b;
    PasdWriter_Chunk(b, g);
    MemReadStream s(b.Bytes().data(), b.Size());
    EXPECT_TRUE(ChunkReader_ReadTag(&s));
    ChunkHeader h{};
    h.headerSize = 16;
    EXPECT_TRUE(ChunkReader_ReadHeader(&s, h.words, 16));
    AnimSetGridChunk_Read(h, &s);
    EXPECT_NE(s.state, kChunkFailed);
    // Measured before SkipToEnd, which consumes the very bytes to be reported.
    const uint32_t left = ChunkReader_BytesLeft(&s);
    EXPECT_TRUE(ChunkReader_SkipToEnd(&s));
    return left;
  }

  // Reads one entry reference from a bare body; `left` receives what it left.
  static bool ReadEntry(const PasdEntryDesc& e, AnimSetEntry** out, uint32_t* left, uint32_t tail = 0) {
    ChunkBuilder b;
    PasdWriter_EntryReference(b, e);
    // The tail words lie behind the entry. Each one left unread adds 4 to `left`, so a reader that
    // goes too far or stops too early shows up in the count.
    for (uint32_t i = 0; i < tail; ++i) b.U32(0x7A11u);
    MemReadStream s(b.Bytes().data(), b.Size());
    // A bare body has no chunk header to set its bounds, so the start and the end are set by hand.
    ChunkReader_EnterBody(&s, b.Size());
    s.chunkEnd = b.Size();
    const bool ok = AnimSetEntry_ReadReference(AnimSetEntryRegistry_Get(), &s, out);
    *left = ChunkReader_BytesLeft(&s);
    return ok;
  }
};

TEST_F(AnimSetGridTest, SampleGridAnswersCellsAndClampsIndices) {
  PasdGridDesc g = PasdWriter_Sample(42, 3, 10);
  g.cells[3].entry.kind = kPasdCellEx;
  // Index 5 is read back below as GetExtraWord6, since the accessors count from 1.
  g.cells[3].entry.extraWords[5] = 66;
  EXPECT_EQ(ReadGrid(g), 0u);
  EXPECT_EQ(AnimSetGrid_Count(), 1);
  AnimSetEntry* c0 = AnimSetGrid_GetCell(42, 3, 10, 0);
  ASSERT_NE(c0, nullptr);
  EXPECT_EQ(c0->GetClassHash(), kAnimSetCellClass);
  EXPECT_EQ(c0->GetAnimation(), 0xA0000000u);
  EXPECT_FLOAT_EQ(c0->GetSpeedFactor(), 1.0f);
  // Indices beyond the axes read the last cell of each.
  AnimSetEntry* last = AnimSetGrid_GetCell(42, 7, 20, 9);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last, AnimSetGrid_GetCell(42, 3, 10, 3));
  EXPECT_EQ(last->GetClassHash(), kAnimSetCellExClass);
  EXPECT_EQ(last->GetExtraWord6(), 66u);
  // Indices are clamped only from above. A lower one is used as it is, and a cell that the chunk
  // did not store gives null.
  EXPECT_EQ(AnimSetGrid_GetCell(42, 0, 0, 0), nullptr);
  EXPECT_EQ(AnimSetGrid_GetCell(43, 3, 10, 0), nullptr);

  AnimSetEntry* set = AnimSetGrid_GetCell(42, 3, 10, 2);
  ASSERT_NE(set, nullptr);
  ASSERT_TRUE(set->HasRegions());
  EXPECT_EQ(set->GetRegionCount(), 2u);
  // A region set has no clip of its own, so its animation is 0; the animations are found in the
  // items of its regions.
  EXPECT_EQ(set->GetAnimation(), 0u);
  EXPECT_FLOAT_EQ(set->GetPoseMax(), 1.0f);
  const AnimSetRegion* r1 = set->GetRegion(1);
  ASSERT_NE(r1, nullptr);
  EXPECT_EQ(r1->itemCount, 3u);
  EXPECT_EQ(set->GetRegion(2), nullptr);
  const AnimSetRegionItem* item = r1->items[2];
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetAnimation(), 0xD0000012u);
  EXPECT_EQ(item->GetHoldingAnim(), 0xB0000001u);
  EXPECT_EQ(item->GetLeanAnimA(), 0xC0000001u);
  EXPECT_EQ(item->GetTag(), 2);  // the set's tag
}

TEST_F(AnimSetGridTest, ChunkHeaderAndCountRules) {
  PasdGridDesc v1 = PasdWriter_Sample(5, 0, 0);
  v1.chunkVersion = 1;
  ReadGrid(v1);
  EXPECT_EQ(AnimSetGrid_Count(), 0);

  PasdGridDesc absent = PasdWriter_Sample(5, 0, 0);
  absent.present = false;
  ReadGrid(absent);
  EXPECT_EQ(AnimSetGrid_Count(), 0);

  // Six states stored: four are read, the rest is left to the dispatcher.
  PasdGridDesc six = PasdWriter_Sample(6, 3, 0);
  six.stateCount = 6;
  // A cell in state 5 lies behind the four states that are read, so its bytes are among those left
  // in the chunk.
  PasdCellDesc extra{5, 0, 0, {}};
  six.cells.push_back(extra);
  EXPECT_GT(ReadGrid(six), 0u);
  EXPECT_NE(AnimSetGrid_GetCell(6, 3, 0, 0), nullptr);

  // A state count of 0 makes an empty grid.
  PasdGridDesc none = PasdWriter_Sample(7, 0, 0);
  none.stateCount = 0;
  ReadGrid(none);
  // These are grids 6 and 7: the two rejected chunks added nothing, and the empty grid counts
  // although its lookups give null.
  EXPECT_EQ(AnimSetGrid_Count(), 2);
  EXPECT_EQ(AnimSetGrid_GetCell(7, 0, 0, 0), nullptr);
}

TEST_F(AnimSetGridTest, DuplicateGridIsReadAndDropped) {
  ReadGrid(PasdWriter_Sample(9, 1, 1));
  AnimSetEntry* before = AnimSetGrid_GetCell(9, 1, 1, 0);
  ASSERT_NE(before, nullptr);
  PasdGridDesc again = PasdWriter_Sample(9, 1, 1);
  // Every animation is changed, so that a duplicate which replaced or altered the first grid's
  // cells would show in GetAnimation below.
  for (PasdCellDesc& c : again.cells) c.entry.clip.animation = 0x1234;
  EXPECT_EQ(ReadGrid(again), 0u);  // every reference consumed
  EXPECT_EQ(AnimSetGrid_Count(), 1);
  EXPECT_EQ(AnimSetGrid_GetCell(9, 1, 1, 0), before);
  EXPECT_EQ(before->GetAnimation(), 0xA0000000u);
  EXPECT_EQ(AnimSetGrid_Create(9), nullptr);
}

TEST_F(AnimSetGridTest, EntryReferenceForms) {
  AnimSetEntry* e = nullptr;
  uint32_t left = 0;
  // Unknown class of format 2: exactly byteSize bytes skipped.
  PasdEntryDesc unknown;
  unknown.kind = kPasdRaw;
  unknown.raw.assign(12, 0xEE);
  EXPECT_FALSE(ReadEntry(unknown, &e, &left, 2));
  EXPECT_EQ(e, nullptr);
  // The two tail words, 8 bytes, are untouched, so the skip covered the 12 raw bytes and no more.
  EXPECT_EQ(left, 8u);
  // Format 1 of an unknown class cannot be skipped; format 3 reads nothing more.
  PasdEntryDesc f3;
  f3.format = 3;
  EXPECT_FALSE(ReadEntry(f3, &e, &left, 1));
  EXPECT_EQ(left, 8u);  // the class word and the tail
  // Class 0 of format 2 has no size word.
  PasdEntryDesc zero;
  zero.classHash = 0;
  zero.kind = kPasdRaw;
  ChunkBuilder b;
  // Format 2, class 0, then a marker. If a size word were expected here, the marker would be taken
  // for it and no bytes would be left, instead of 4.
  b.U32(2).U32(0).U32(0x7A11);
  MemReadStream s(b.Bytes().data(), b.Size());
  ChunkReader_EnterBody(&s, b.Size());
  s.chunkEnd = b.Size();
  EXPECT_FALSE(AnimSetEntry_ReadReference(AnimSetEntryRegistry_Get(), &s, &e));
  EXPECT_EQ(ChunkReader_BytesLeft(&s), 4u);
  // The region item class is not registered.
  PasdEntryDesc item;
  item.classHash = kAnimSetRegionItemClass;
  EXPECT_FALSE(ReadEntry(item, &e, &left));
  EXPECT_EQ(e, nullptr);
  // The class is refused, but the default format stores a byte size, so the reader can still step
  // over the whole entry.
  EXPECT_EQ(left, 0u);
  // Format 1 of a known class.
  PasdEntryDesc cell;
  cell.format = 1;
  cell.clip.animation = 77;
  EXPECT_TRUE(ReadEntry(cell, &e, &left));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetAnimation(), 77u);
  // An entry read outside a grid belongs to the caller, who has to destroy it.
  AnimSetEntry_Destroy(e);
}

TEST_F(AnimSetGridTest, AliasAppliesBeforeFactoryLookup) {
  Registry* reg = AnimSetEntryRegistry_Get();
  // The alias maps a made-up class word to the cell class, so the entry can be created only if the
  // alias is applied before the factory is looked up.
  KeyAliasMap_Insert(&reg->aliases, 0x11112222u, kAnimSetCellClass);
  PasdEntryDesc cell;
  cell.classHash = 0x11112222u;
  cell.clip.animation = 5;
  AnimSetEntry* e = nullptr;
  uint32_t left = 0;
  const bool ok = ReadEntry(cell, &e, &left);
  // Cleared before the assertion, because a failing ASSERT leaves the test at once and the alias
  // would stay in the shared registry for later tests.
  KeyAliasMap_Clear(&reg->aliases);
  ASSERT_TRUE(ok);
  // The entry reports the class that was created, not the alias found in the chunk.
  EXPECT_EQ(e->GetClassHash(), kAnimSetCellClass);
  AnimSetEntry_Destroy(e);
}

TEST_F(AnimSetGridTest, RecordVersions) {
  AnimSetEntry* e = nullptr;
  uint32_t left = 0;
  // Clip version 0: no flags, both angles pi/2.
  PasdEntryDesc v0;
  v0.clip.version = 0;
  // The flags 9 here and the tag 5 below must not come through: version 0 records carry neither,
  // so the reader supplies 0 and -1.
  v0.clip.flags = 9;
  v0.cellVersion = 0;
  v0.tag = 5;
  EXPECT_TRUE(ReadEntry(v0, &e, &left));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetClipFlags(), 0u);
  EXPECT_FLOAT_EQ(e->GetAngleA(), kAnimSetHalfPi);
  EXPECT_FLOAT_EQ(e->GetAngleB(), kAnimSetHalfPi);
  EXPECT_EQ(e->GetTag(), -1);
  EXPECT_EQ(left, 0u);
  AnimSetEntry_Destroy(e);
  // Clip version 3 fails; the entry is still handed back.
  PasdEntryDesc v3;
  v3.clip.version = 3;
  EXPECT_FALSE(ReadEntry(v3, &e, &left));
  EXPECT_NE(e, nullptr);
  // A false result does not mean that there is nothing to free.
  AnimSetEntry_Destroy(e);
  // Extended cell version 0 takes six words and drops a seventh.
  PasdEntryDesc ex;
  ex.kind = kPasdCellEx;
  ex.cellExVersion = 0;
  ex.extraWords[0] = 11;
  ex.extraWords[5] = 16;
  EXPECT_TRUE(ReadEntry(ex, &e, &left, 1));
  ASSERT_NE(e, nullptr);
  // The 4 bytes left are the tail word, which shows that the seventh word was consumed as part of
  // the entry.
  EXPECT_EQ(left, 4u);
  EXPECT_EQ(e->GetExtraWord1(), 11u);
  EXPECT_EQ(e->GetExtraWord6(), 16u);
  AnimSetEntry_Destroy(e);
}

TEST_F(AnimSetGridTest, RegionAndItemLimits) {
  PasdEntryDesc set;
  set.kind = kPasdRegionSet;
  set.tag = 3;
  for (uint32_t r = 0; r < 6; ++r) {
    PasdRegionDesc region;
    region.holdingAnim = 100 + r;
    // Region 0 gets seven items and the others one each. An animation is 1000 + region x 10 +
    // item, so 1004 can only be item 4 of region 0.
    for (uint32_t i = 0; i < (r == 0 ? 7u : 1u); ++i) {
      PasdItemDesc item;
      item.keyAngle = float(i);
      item.clip.animation = 1000 + r * 10 + i;
      region.items.push_back(item);
    }
    set.regions.push_back(region);
  }
  AnimSetEntry* e = nullptr;
  uint32_t left = 0;
  EXPECT_TRUE(ReadEntry(set, &e, &left, 1));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(left, 4u);  // all six consumed
  // Four regions and five items per region are kept. Regions 4 and 5, and items 5 and 6 of region
  // 0, are read through to keep the stream in step and then dropped.
  EXPECT_EQ(e->GetRegionCount(), 4u);
  EXPECT_EQ(e->GetRegion(4), nullptr);
  EXPECT_EQ(e->GetRegion(3)->holdingAnim, 103u);
  EXPECT_EQ(e->GetRegion(0)->itemCount, 5u);
  EXPECT_EQ(e->GetRegion(0)->items[4]->GetAnimation(), 1004u);
  EXPECT_EQ(e->GetTag(), 3);

  // A clone owns its own regions: destroying both frees each once.
  RegistryObject* copy = nullptr;
  ASSERT_TRUE(Registry_CloneObject(AnimSetEntryRegistry_Get(), e, &copy));
  AnimSetEntry* c = static_cast<AnimSetEntry*>(copy);
  EXPECT_NE(c->GetRegion(0), e->GetRegion(0));
  EXPECT_EQ(c->GetRegion(0)->items[4]->GetAnimation(), 1004u);
  EXPECT_EQ(c->GetRegion(0)->items[0]->GetTag(), 3);
  AnimSetEntry_Destroy(e);
  // Read after the original is gone: regions shared between the two would be dangling by now.
  EXPECT_EQ(c->GetRegion(3)->holdingAnim, 103u);
  AnimSetEntry_Destroy(c);
}

TEST_F(AnimSetGridTest, NewEntriesAndWriteReadRoundTrip) {
  // The defaults differ by type: a plain cell starts with a pose maximum of 0, a region set with
  // 1.
  AnimSetCell fresh;
  EXPECT_EQ(fresh.GetTag(), -1);
  EXPECT_FLOAT_EQ(fresh.GetPoseMax(), 0.0f);
  AnimSetRegionSet set;
  EXPECT_FLOAT_EQ(set.GetPoseMax(), 1.0f);
  EXPECT_FLOAT_EQ(set.GetSpeedFactor(), 1.0f);

  AnimSetCellEx ex;
  ex.animation = 3;
  ex.clipFlags = 0x1E98;
  ex.tag = 8;
  ex.extraWords[2] = 33;
  ChunkBuilder room;
  room.Zeros(512);
  std::vector<uint8_t> buffer = room.Take();
  uint8_t* cursor = buffer.data();
  CursorStream w(&cursor, uint32_t(buffer.size()), false);
  ASSERT_TRUE(ex.Write(&w));
  // Only the bytes written are given to the reader. With the whole 512-byte buffer, unused zeros
  // would remain and the check for 0 bytes left could not compare Read with Write.
  const uint32_t size = w.Tell();
  MemReadStream r(buffer.data(), size);
  ChunkReader_EnterBody(&r, size);
  r.chunkEnd = size;
  AnimSetCellEx back;
  EXPECT_TRUE(back.Read(&r));
  EXPECT_EQ(ChunkReader_BytesLeft(&r), 0u);
  EXPECT_EQ(back.clipFlags, 0x1E98u);
  EXPECT_EQ(back.tag, 8);
  EXPECT_EQ(back.GetExtraWord3(), 33u);
}

TEST_F(AnimSetGridTest, HostileCountsStayInsideTheChunk) {
  // A region count far beyond the bytes left.
  PasdGridDesc g;
  g.gridId = 11;
  PasdCellDesc c{0, 0, 0, {}};
  c.entry.kind = kPasdRegionSet;
  // No regions are supplied behind this count, so it has to be checked against the bytes left in
  // the chunk.
  c.entry.regionCount = 0x40000000;
  g.cells.push_back(c);
  PasdCellDesc c2{0, 0, 1, {}};
  c2.entry.kind = kPasdRegionSet;
  c2.entry.regions.resize(1);
  c2.entry.regions[0].itemCount = 0x7FFFFFFF;
  g.cells.push_back(c2);
  // An unknown class whose byte size passes the chunk's end.
  PasdCellDesc c3{0, 0, 2, {}};
  c3.entry.kind = kPasdRaw;
  // In 32 bits, position 0x40 plus this size wraps round to 0x30, short of the chunk's end, so
  // this case tests more than a merely large size would.
  c3.entry.byteSize = 0xFFFFFFF0u;
  g.cells.push_back(c3);
  g.stateCount = 0xFFFFFFFF;
  g.cellLimit = 4;
  ReadGrid(g);
  // Bad counts cost only the contents: the grid and both region sets exist with counts of 0, and
  // the cell of unknown class is null.
  EXPECT_EQ(AnimSetGrid_Count(), 1);
  AnimSetEntry* e = AnimSetGrid_GetCell(11, 0, 0, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetRegionCount(), 0u);
  AnimSetEntry* e2 = AnimSetGrid_GetCell(11, 0, 0, 1);
  ASSERT_NE(e2, nullptr);
  ASSERT_NE(e2->GetRegion(0), nullptr);
  EXPECT_EQ(e2->GetRegion(0)->itemCount, 0u);
  EXPECT_EQ(AnimSetGrid_GetCell(11, 0, 0, 2), nullptr);
}

TEST_F(AnimSetGridTest, StateNames) {
  struct Case {
    uint32_t state, posture, speed;
    const char* text;
  };
  // Names run posture, speed, state, joined by dots, and a posture or speed of 0 adds nothing.
  // State 2 has no word of its own: it reads "Idle" when nothing else is there and "Move.Slow"
  // with speed 1. The last row is beyond every range and gets the last name of each.
  const Case cases[] = {
      {0, 0, 0, "Aim"},
      {2, 0, 0, "Idle"},
      {3, 1, 2, "Crouch.Move.Neutral"},
      {0, 4, 3, "Cover.FaceLeft.Move.Fast.Aim"},
      {2, 0, 1, "Move.Slow"},
      {9, 99, 9, "CrouchHigh.Move.Fast.Neutral"},
  };
  for (const Case& c : cases) {
    char text[64];
    EXPECT_TRUE(AnimSetGrid_FormatStateName(text, sizeof text, c.state, c.posture, c.speed));
    EXPECT_STREQ(text, c.text);
  }
  // Four bytes hold "Aim" and its terminator exactly. A longer name is not cut short: the call
  // returns false and empties the buffer, overwriting the x's.
  char small[4] = {'x', 'x', 'x', 0};
  EXPECT_FALSE(AnimSetGrid_FormatStateName(small, 4, 0, 1, 0));
  EXPECT_STREQ(small, "");
  EXPECT_TRUE(AnimSetGrid_FormatStateName(small, 4, 0, 0, 0));
  EXPECT_STREQ(small, "Aim");
}
