// Face rigs and face clips read from writer-made "FACE" and "FAAN" chunks:
// re-reads, formats, version gate, context masks, shared buckets, extra
// animation hashes and hostile counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/face/face_data.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"
#include "tools/chunk_builder.h"
#include "tools/face_chunk_writer.h"

// Builds rig and clip chunks in memory, feeds them through the chunk dispatcher as a small file,
// and checks the records that then turn up in the two global face tables. Those tables, the
// installed handlers and the current resource context are process-wide, so every test starts from
// cleared tables with context 0 and leaves no context current. A load registers under whichever
// context is current at that moment, so a test must set the context before it loads.
class FaceDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ChunkDispatcher_Reset();
    ASSERT_TRUE(FaceChunks_Install());
    ResourceRegistry_Clear(FaceRigTable_Get());
    ResourceRegistry_Clear(FaceClipTable_Get());
    ResourceRegistry_SetCurrentContext(0);
  }
  void TearDown() override {
    ResourceRegistry_Clear(FaceRigTable_Get());
    ResourceRegistry_Clear(FaceClipTable_Get());
    ResourceRegistry_SetCurrentContext(kNoResourceContext);
    ChunkDispatcher_Reset();
  }
  // A failed header check ends this helper alone; the calling test goes on and usually stops at
  // its own null check.
  static void Load(ChunkBuilder& chunks) {
    ChunkBuilder file;
    file.FileHeader();
    file.Bytes(chunks.Bytes().data(), uint32_t(chunks.Bytes().size()));
    file.EndMarker();
    MemReadStream s(file.Bytes().data(), uint32_t(file.Bytes().size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    while (Chunk_Dispatch(&s, -1)) {
    }
  }
  // The version belongs to the chunk header and is independent of rig.format, which is stored in
  // the body.
  static void LoadRig(uint32_t id, const FaceRigDesc& rig, uint32_t version = 1) {
    ChunkBuilder b;
    FaceWriter_Rig(b, id, rig, version);
    Load(b);
  }
  static void LoadClip(uint32_t id, const FaceClipDesc& clip) {
    ChunkBuilder b;
    FaceWriter_Clip(b, id, clip);
    Load(b);
  }
  static FaceRigDesc Rig(uint32_t format, std::vector<FaceChannelDesc> channels, uint32_t rows = 0) {
    FaceRigDesc d;
    d.format = format;
    d.channels = channels;
    // Rows differ so that a mix-up shows: with rows = 2 the first fields are 2 and 3 and the flags
    // 0 and 1.
    for (uint32_t i = 0; i < rows; ++i) d.rows.push_back({i + 2, 0.1f, 0.2f, -0.5f, 0.5f, i & 1});
    return d;
  }
};

TEST_F(FaceDataTest, ReReadReplacesTablesInPlaceAndKeepsTheMask) {
  FaceRigDesc first = Rig(3, {{1, 1, {11, 12}}}, 2);
  // Differs from the default checked below, so the second read must really reset it.
  first.limits[0] = 0.3f;
  ResourceRegistry_SetCurrentContext(3);
  LoadRig(7, first);
  FaceRig* rig = FaceRig_Find(7);
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->lookRowCount, 2u);
  EXPECT_FLOAT_EQ(rig->yawLimitA, 0.3f);
  EXPECT_EQ(rig->lookRows[1].flags, 1u);

  // A later context reads format 1 into the same record: new channels, look
  // rows kept, default limits, and no new owner.
  ResourceRegistry_SetCurrentContext(5);
  LoadRig(7, Rig(1, {{1, 0, {21}}, {0, 0, {}}}));
  EXPECT_EQ(FaceRig_Find(7), rig);
  ASSERT_EQ(rig->channelCount, 2u);
  EXPECT_EQ(rig->channels[0].animIds[0], 21u);
  EXPECT_EQ(rig->channels[1].animCount, 0u);
  EXPECT_EQ(rig->lookRowCount, 2u);
  EXPECT_FLOAT_EQ(rig->yawLimitA, 0.5410520f);
  // Context 5 wrote the record last but gained no bit, so releasing context 3 removes the only
  // owner and the record goes.
  EXPECT_EQ(ResourceRegistry_OwnerMask(FaceRigTable_Get(), 7), 1u << 3);
  ResourceRegistries_ReleaseContext(3);
  EXPECT_EQ(FaceRig_Find(7), nullptr);
}

TEST_F(FaceDataTest, FormatsVersionAndExtraHashes) {
  LoadRig(1, Rig(1, {{1, 2, {5}}}));
  ASSERT_NE(FaceRig_Find(1), nullptr);
  EXPECT_EQ(FaceRig_Find(1)->lookRowCount, 0u);
  EXPECT_EQ(FaceRig_Find(1)->channels[0].kind, 2u);

  // Format 2 skips its 88 bytes and reads no rows; format 3 with K = 0.
  LoadRig(2, Rig(2, {{1, 0, {5}}, {1, 1, {6, 7}}}));
  ASSERT_NE(FaceRig_Find(2), nullptr);
  EXPECT_EQ(FaceRig_Find(2)->channels[1].animIds[1], 7u);
  LoadRig(3, Rig(3, {}, 0));
  ASSERT_NE(FaceRig_Find(3), nullptr);
  EXPECT_EQ(FaceRig_Find(3)->lookRowCount, 0u);

  // Version 2 registers nothing; an unknown body format keeps the defaults.
  LoadRig(4, Rig(3, {{1, 0, {5}}}), 2);
  EXPECT_EQ(FaceRig_Find(4), nullptr);
  // The header version is accepted here, so the record is registered although its body is not
  // read.
  LoadRig(6, Rig(9, {{1, 0, {5}}}));
  ASSERT_NE(FaceRig_Find(6), nullptr);
  EXPECT_EQ(FaceRig_Find(6)->channelCount, 0u);

  // Three hashes on one channel: two kept, the third read and dropped, and
  // the next channel still reads right.
  LoadRig(8, Rig(3, {{1, 1, {31, 32, 33}}, {1, 0, {34}}}, 1));
  const FaceRig* r = FaceRig_Find(8);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->channels[0].animCount, 2u);
  EXPECT_EQ(r->channels[0].animIds[1], 32u);
  EXPECT_EQ(r->channels[1].animIds[0], 34u);
  EXPECT_EQ(r->lookRowCount, 1u);
}

TEST_F(FaceDataTest, ContextMasksAndSharedBuckets) {
  ResourceRegistry_SetCurrentContext(3);
  LoadRig(5, Rig(1, {}));
  // 1029 is 5 + 1024 and 2053 is 5 + 2048, so all three ids leave remainder 5 modulo 1024.
  LoadRig(1029, Rig(1, {}));
  LoadRig(2053, Rig(1, {}));
  // A second context registers 5 as well (a new record offered, the held one kept).
  ResourceRegistry_SetCurrentContext(5);
  FaceRig* held = FaceRig_Find(5);
  // Unlike a chunk re-read, an explicit registration adds the current context as an owner. The
  // test keeps no pointer to the offered record, so disposing of it is up to the call.
  EXPECT_TRUE(FaceRig_Register(5, new FaceRig));
  EXPECT_EQ(FaceRig_Find(5), held);
  EXPECT_EQ(ResourceRegistry_OwnerMask(FaceRigTable_Get(), 5), (1u << 3) | (1u << 5));
  EXPECT_NE(FaceRig_Find(1029), nullptr);
  // This is id 8197, again remainder 5: a lookup has to compare the whole id, not just land in the
  // bucket.
  EXPECT_EQ(FaceRig_Find(1029 + 1024 * 7), nullptr);

  // Id 5 drops from mask 40 to 32 and stays; the other two drop from 8 to 0 and go.
  ResourceRegistries_ReleaseContext(3);
  EXPECT_EQ(FaceRig_Find(5), held);  // still held by 5
  EXPECT_EQ(FaceRig_Find(1029), nullptr);
  EXPECT_EQ(FaceRig_Find(2053), nullptr);
  ResourceRegistries_ReleaseContext(5);
  EXPECT_EQ(FaceRig_Find(5), nullptr);
}

TEST_F(FaceDataTest, ClipsWithAndWithoutLookTracks) {
  FaceClipDesc c;
  c.format = 2;
  c.duration = 2.0f;
  // The last field of a track overrides its key count; ~0u leaves the real count, here 2 and 0.
  c.tracks = {{1, {{0, 0, 0}, {2, 1, 0.5f}}, ~0u}, {0, {}, ~0u}};
  c.hasLookTracks = true;
  c.look[3].keys = {{0, 0.25f}};
  c.look[6].present = 0;
  LoadClip(40, c);
  FaceClip* clip = FaceClip_Find(40);
  ASSERT_NE(clip, nullptr);
  EXPECT_FLOAT_EQ(clip->duration, 2.0f);
  ASSERT_EQ(clip->trackCount, 2u);
  EXPECT_EQ(clip->tracks[0].keyCount, 2u);
  EXPECT_FLOAT_EQ(clip->tracks[0].keys[1].phase, 0.5f);
  EXPECT_EQ(clip->tracks[1].keyCount, 0u);
  ASSERT_NE(clip->lookTracks, nullptr);
  EXPECT_FLOAT_EQ(clip->lookTracks[3].keys[0].value, 0.25f);
  EXPECT_EQ(clip->lookTracks[6].keyCount, 0u);

  // A format-1 re-read replaces the tracks and keeps the look tracks.
  FaceClipDesc plain;
  plain.format = 1;
  plain.duration = 3.0f;
  plain.tracks = {{1, {{0, 1, 0}}, ~0u}};
  LoadClip(40, plain);
  EXPECT_EQ(FaceClip_Find(40), clip);
  EXPECT_FLOAT_EQ(clip->duration, 3.0f);
  EXPECT_EQ(clip->trackCount, 1u);
  ASSERT_NE(clip->lookTracks, nullptr);
  // New clips of format 1 and of format 2 without look tracks have none.
  LoadClip(41, plain);
  // Same format 2 as clip 40, so only the flag can account for the missing look tracks.
  FaceClipDesc noLook = c;
  noLook.hasLookTracks = false;
  LoadClip(42, noLook);
  EXPECT_EQ(FaceClip_Find(41)->lookTracks, nullptr);
  EXPECT_EQ(FaceClip_Find(42)->lookTracks, nullptr);
}

TEST_F(FaceDataTest, HostileCountsLeaveTheRecordAsItWas) {
  // The baseline each bad chunk is aimed at: one channel with hash 77 and one look row.
  LoadRig(9, Rig(3, {{1, 0, {77}}}, 1));
  const struct {
    const char* name;
    FaceRigDesc desc;
  } rigs[] = {
      {"channels", [] {
         FaceRigDesc d;
         d.channelCountOverride = 0x40000000u;
         return d;
       }()},
      {"rows", [] {
         FaceRigDesc d;
         // The product is 4294967304, which is 8 after the wrap, so a size check in 32 bits would
         // pass.
         d.rowCountOverride = 0x0AAAAAABu;  // x 24 wraps 32 bits
         return d;
       }()},
      {"anims", [] {
         FaceRigDesc d;
         d.channels = {{1, 0, {}}};
         d.channelCountOverride = 1;
         return d;
       }()},
  };
  for (const auto& k : rigs) {
    FaceRigDesc d = k.desc;
    if (std::string(k.name) == "anims") {
      // The anim count says 0xFFFFFFF0 with nothing behind it.
      ChunkBuilder b;
      // In order: id 9, format 3, one channel, that channel's two leading fields, then its anim
      // count.
      b.Begin("FACE", 1).U32(9).U32(3).U32(1).U32(1).U32(0).U32(0xFFFFFFF0u).End();
      Load(b);
    } else {
      LoadRig(9, d);
    }
    const FaceRig* r = FaceRig_Find(9);
    ASSERT_NE(r, nullptr) << k.name;
    // Fatal on purpose, since the next check indexes channel 0.
    ASSERT_EQ(r->channelCount, 1u) << k.name;
    EXPECT_EQ(r->channels[0].animIds[0], 77u) << k.name;
    EXPECT_EQ(r->lookRowCount, 1u) << k.name;
  }
  FaceClipDesc c;
  // One real key behind a huge key count. Id 50 is new, so the clip is still registered, just
  // without tracks.
  c.tracks = {{1, {{0, 1, 0}}, 0x20000000u}};
  LoadClip(50, c);
  ASSERT_NE(FaceClip_Find(50), nullptr);
  EXPECT_EQ(FaceClip_Find(50)->trackCount, 0u);
  // Gives 0xFFFFFFFE, one below the all-ones value that means no override in the track entries.
  c.trackCountOverride = 0xFFFFFFFFu - 1;
  LoadClip(51, c);
  EXPECT_EQ(FaceClip_Find(51)->trackCount, 0u);
}
