// The sample's turns on the spot, read back through the engine's own
// readers: the standing-still cell offers the six turns in the order the
// look controller takes its turn words, and each names a clip whose root
// turns the body, on the spot, by the very angle the controller starts that
// turn for.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/character/anim_set_entry.h"
#include "animation/character/anim_set_grid.h"
#include "animation/playback/anim_clip.h"
#include "resources/chunk_dispatcher.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "resources/animation/animation_chunks.h"
#include "resources/tests/model_test_support.h"
#include "tools/anim_set_grid_writer.h"
#include "tools/chunk_builder.h"
#include "tools/model_chunk_writer.h"
#include "tools/sample_data/sample_turns.h"

namespace {

class SampleTurnsTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelTables_ClearAll(); }
  void TearDown() override {
    AnimSetGrid_DestroyAll();
    ModelTables_ClearAll();
  }

  // The still cell (standing, neutral) as the grid reader makes it.
  const AnimSetEntry* StillCell() {
    PasdClipDesc idle;
    idle.animation = NameHash_Compute("idle");
    idle.angleA = kSampleStandYawRange;
    PasdGridDesc g;
    g.gridId = 0x7E57;
    g.cells.push_back({0, 0, 0, {}});
    SampleTurns_StillEntry(idle, &g.cells.back().entry);
    ChunkBuilder b;
    PasdWriter_Chunk(b, g);
    MemReadStream s(b.Bytes().data(), b.Size());
    EXPECT_TRUE(ChunkReader_ReadTag(&s));
    ChunkHeader h{};
    h.headerSize = 16;
    EXPECT_TRUE(ChunkReader_ReadHeader(&s, h.words, 16));
    AnimSetGridChunk_Read(h, &s);
    return AnimSetGrid_GetCell(g.gridId, 0, 0, 0);
  }

  // Loads every clip chunk the builder holds; the count loaded.
  static int LoadClips(ChunkBuilder& b) {
    MemReadStream s(b.Bytes().data(), b.Size());
    int loaded = 0;
    while (s.Tell() < s.Length()) {
      if (!ChunkReader_ReadTag(&s)) break;
      ChunkHeader h{};
      h.headerSize = ChunkDispatcher_HeaderSize(s.lastTag);
      if (!ChunkReader_ReadHeader(&s, h.words, h.headerSize) || !AnimationChunk_Load(h, &s)) break;
      ++loaded;
      if (!ChunkReader_SkipToEnd(&s)) break;
    }
    return loaded;
  }

  // The yaw a clip's root turns the body by over the whole clip (radians
  // about the up axis), summed over its two halves.
  static float RootYaw(const Animation* clip) {
    float yaw = 0.0f;
    for (float phase : {0.25f, 0.75f}) {
      Vec3 axis{0, 0, 0};
      float rate = 0.0f;
      EXPECT_TRUE(AnimClip_RootTurn(clip, phase, clip->timeValue, &axis, &rate, false, false));
      EXPECT_NEAR(std::fabs(axis.y), 1.0f, 1e-4f) << "the body turns about its up axis only";
      yaw += rate * axis.y * 0.5f * clip->timeValue;
    }
    return yaw;
  }
};

TEST_F(SampleTurnsTest, StillCellTurnsTheBodyByTheLooksAngles) {
  const AnimSetEntry* cell = StillCell();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->GetAnimation(), NameHash_Compute("idle"));
  EXPECT_FLOAT_EQ(cell->GetAngleA(), kSampleStandYawRange);
  const uint32_t words[kSampleTurnCount] = {cell->GetExtraWord1(), cell->GetExtraWord2(), cell->GetExtraWord3(),
                                            cell->GetExtraWord4(), cell->GetExtraWord5(), cell->GetExtraWord6()};
  // The angles the look controller turns by with the turn words in its
  // order (half, whole and about turn; negative first): the clip must turn
  // the body that far, or the body ends short of the view or past it.
  const float range = cell->GetAngleA(), half = 3.14159265f;
  const float angles[kSampleTurnCount] = {-range / 2, range / 2, -range, range, -half, half};
  ChunkBuilder b;
  SkinnedModelDesc skeleton;
  skeleton.parents = {-1, 0};
  skeleton.locals.resize(2);
  skeleton.locals[1].position[1] = 0.9f;
  SampleTurns_Clips(b, skeleton);
  ASSERT_EQ(LoadClips(b), kSampleTurnCount);
  for (int i = 0; i < kSampleTurnCount; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(words[i], 0u) << "the still cell offers no turn in this slot";
    // The clip the word names (a clip is named by the hash of its name).
    const Animation* clip = nullptr;
    for (int k = 0; k < kSampleTurnCount; ++k)
      if (NameHash_Compute(SampleTurns_List()[k].name) == words[i]) clip = Animations_FindByName(SampleTurns_List()[k].name);
    ASSERT_NE(clip, nullptr) << "the turn word names no clip the sample writes";
    EXPECT_NEAR(RootYaw(clip), angles[i], 1e-3f);
    // On the spot: the root does not travel.
    Vec3 v{1, 1, 1};
    if (AnimClip_RootVelocity(clip, nullptr, 0.5f, clip->timeValue, &v, false, false)) {
      EXPECT_LT(Vec3_Length(v), 1e-4f);
    }
  }
}

}  // namespace
