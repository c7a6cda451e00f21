/*
 * Tests the light pool through its public calls: handle reuse and chunk growth, default values,
 * the lock that postpones releases, the black-light test, iteration order and texture scrolling.
 * The pool tests share a fixture that starts and shuts down the light system around each one, so
 * handles can be expected to start at 0. The interaction record tests need no pool and work on a
 * byte buffer in memory.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <vector>

#include "foundation/streams/memory_stream.h"
#include "render/scene/lights/light.h"
#include "render/scene/lights/light_tree.h"

namespace {
class LightPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { LightSystem_Init(); }
  void TearDown() override { LightSystem_Shutdown(); }
};

TEST_F(LightPoolTest, HandlesChunksAndFreedSlots) {
  EXPECT_EQ(Light_Create()->radius, 20.0f);
  for (int i = 1; i < 5; ++i) ASSERT_NE(Light_Create(), nullptr);
  Light_Release(Light_Get(3));
  EXPECT_EQ(Light_Get(3), nullptr);
  EXPECT_EQ(Light_Create()->handle, 3);  // the freed index comes next
  // Handles 0 to 4 are in use, so these twelve take 5 to 16. The seventeenth light no longer fits
  // the first chunk of 16 and opens a second one.
  for (int i = 5; i < 17; ++i) ASSERT_NE(Light_Create(), nullptr);
  const LightChunk* head = Light_Pool()->first;
  ASSERT_NE(head->next, nullptr);
  EXPECT_EQ(head->base, 16);  // the newest chunk sits at the head
  EXPECT_EQ(head->used, 1u);
  EXPECT_EQ(Light_Get(16)->handle, 16);

  EXPECT_EQ(Light_Get(-1), nullptr);
  // Beyond both chunks, which together cover 0 to 31.
  EXPECT_EQ(Light_Get(40), nullptr);
  EXPECT_EQ(Light_Get(17), nullptr);  // inside a chunk, not handed out

  // Every chunk freed: a new chunk takes the first free multiple again.
  LightSystem_Clear();
  EXPECT_EQ(Light_Create()->handle, 0);
}

TEST_F(LightPoolTest, DefaultsAndFreshChunkValues) {
  Light* l = Light_Create();
  EXPECT_EQ(l->flags, uint32_t(kLightBitEnabled));
  EXPECT_FLOAT_EQ(l->fieldOfView, 0.7853982f);
  EXPECT_EQ(l->textureTilingU, 4.0f);
  EXPECT_EQ(l->projectorTexture2, -1);
  EXPECT_EQ(l->noiseRateV, -0.3f);
  EXPECT_EQ(l->interaction.values[0], 1.0f);  // shadowStrength
  EXPECT_EQ(l->interaction.values[2], 1.0f);  // shadowParam1
  EXPECT_EQ(l->boundsValid, 0);
  // A slot never handed out holds the fresh-chunk values.
  const Light& fresh = Light_Pool()->first->records[5];
  EXPECT_EQ(fresh.noiseTexture, -1);
  EXPECT_EQ(fresh.noiseRateU, 0.2f);
  EXPECT_EQ(fresh.interaction.values[0], 1.0f);
}

TEST_F(LightPoolTest, LockedSetRefusesCreateAndDefersRelease) {
  Light* kept = Light_Create();
  Light* dropped = Light_Create();
  struct Owner : LightOwner {
    void UpdateLight(Light*) override {}
  } owner;
  // An owner is set so that the test can see the release detach it at once, before the slot is
  // freed.
  dropped->owner = &owner;
  // Used here for its lock: the update locks the set before it touches the tree.
  LightTree_Update();
  ASSERT_TRUE(LightSetLocked());
  EXPECT_EQ(Light_Create(), nullptr);
  EXPECT_EQ(Light_Pool()->first->used, 2u);

  // The release waits for the unlock, but the light leaves the passes now.
  Light_Release(dropped);
  // The handle must still resolve, because the tree built above holds a pointer to this record
  // until the unlock.
  EXPECT_EQ(Light_Get(1), dropped);
  EXPECT_EQ(dropped->owner, nullptr);
  EXPECT_FALSE(dropped->flags & kLightBitEnabled);
  LightSystem_Unlock();
  EXPECT_EQ(Light_Get(1), nullptr);
  EXPECT_EQ(Light_Get(0), kept);
  EXPECT_TRUE(LightSetChanged());
  EXPECT_EQ(Light_Create()->handle, 1);
}

TEST_F(LightPoolTest, BlackLights) {
  struct Case {
    uint32_t flags;
    float r, g, b, intensity;
    bool black;
  } cases[] = {
      {kLightBitProjector, 0.003f, 0.003f, 0.003f, 1.0f, true},
      {kLightBitProjector, 0.01f, 0.0f, 0.0f, 1.0f, false},
      {kLightBitProjector, 1.0f, 1.0f, 1.0f, 0.0f, true},
      {0, 1.0f, 1.0f, 1.0f, 0.0f, false},  // the intensity counts for projectors only
  };
  Light* l = Light_Create();
  for (const Case& c : cases) {
    // One light serves all cases, so the flags are assigned whole and nothing carries over from
    // the case before.
    l->flags = kLightBitEnabled | c.flags;
    l->colour[0] = c.r;
    l->colour[1] = c.g;
    l->colour[2] = c.b;
    l->projectorIntensity = c.intensity;
    EXPECT_EQ(Light_IsBlack(l), c.black) << c.r << " " << c.intensity;
  }
}

TEST_F(LightPoolTest, IteratorSkipsDisabledBlackAndCameraLights) {
  Light* a = Light_Create();
  Light* off = Light_Create();
  off->flags = 0;
  Light* black = Light_Create();
  black->colour[0] = black->colour[1] = black->colour[2] = 0.0f;
  Light* camera = Light_Create();
  camera->flags |= kLightBitCameraBox;
  Light* b = Light_Create();
  LightIterator it;
  std::vector<Light*> seen;
  // Passing true makes the walk record the camera light, which is checked below although the walk
  // itself never yields it.
  for (LightIterator_First(&it, true); !LightIterator_AtEnd(&it); LightIterator_Next(&it)) seen.push_back(it.light);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], b);  // last used entry first
  EXPECT_EQ(seen[1], a);
  EXPECT_EQ(Light_CameraLight(), camera);
}

TEST_F(LightPoolTest, TextureScrollingWrapsAndWaits) {
  Light* l = Light_Create();
  l->scrollRateU = 0.5f;
  Light_AnimateTextures(l, 0.0f, 1.0f);
  EXPECT_EQ(l->offsetU, 0.0f);  // no second texture: nothing moves
  l->projectorTexture2 = 7;
  Light_AnimateTextures(l, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(l->offsetU, 0.5f);
  // The offset goes from 0.5 to 1.0 here, and the next call adds 0.5 * 0.2 = 0.1.
  Light_AnimateTextures(l, 0.0f, 1.0f);
  Light_AnimateTextures(l, 0.0f, 0.2f);
  EXPECT_NEAR(l->offsetU, 0.1f, 1e-6f);  // 1.1 wrapped
  l->waveAmplitudeU = 2.0f;
  Light_AnimateTextures(l, 1.0f, 0.1f);
  // With a wave amplitude the offset is computed from the time, sin(1.0 * 0.5) * 2, and the 0.1
  // scrolled so far plays no part.
  EXPECT_FLOAT_EQ(l->offsetU, std::sin(0.5f) * 2.0f);
  l->scrollRateU = 0.0f;
  Light_AnimateTextures(l, 1.0f, 0.1f);
  // A zero rate puts the offset back to 0 instead of freezing it at the last value.
  EXPECT_EQ(l->offsetU, 0.0f);
}

// Stored as version 1 with the scale; version 0 records carry no scale and
// read as 1.0; a short record or a later version changes nothing.
TEST(LightInteractionTest, VersionedRecordRoundTripsAndOldRecordsGetScaleOne) {
  LightInteraction in;
  in.flags = 0x12;
  in.values[0] = 0.5f;
  in.values[1] = 0.25f;
  in.values[2] = 3.0f;
  uint8_t bytes[32];
  uint8_t* cursor = bytes;
  CursorStream w(&cursor, sizeof bytes, false);
  LightInteraction_Write(in, &w);
  // Version, flags and three floats, four bytes each.
  ASSERT_EQ(w.Tell(), 20u);
  uint32_t version = 0;
  std::memcpy(&version, bytes, 4);
  EXPECT_EQ(version, 1u);
  LightInteraction out;
  MemReadStream r(bytes, 20);
  ASSERT_TRUE(LightInteraction_Read(&out, &r));
  EXPECT_EQ(out.flags, 0x12u);
  EXPECT_EQ(out.values[0], 0.5f);
  EXPECT_EQ(out.values[1], 0.25f);
  EXPECT_EQ(out.values[2], 3.0f);

  // Reuses the bytes just written, with the version set to 0 and the length cut to 16, so the
  // stored 3.0 is out of reach and the third value must come out as 1.0.
  const uint32_t zero = 0;
  std::memcpy(bytes, &zero, 4);
  MemReadStream old(bytes, 16);
  LightInteraction fromOld;
  ASSERT_TRUE(LightInteraction_Read(&fromOld, &old));
  EXPECT_EQ(fromOld.flags, 0x12u);
  EXPECT_EQ(fromOld.values[1], 0.25f);
  EXPECT_EQ(fromOld.values[2], 1.0f);

  struct Bad {
    uint32_t version;
    size_t length;
  };
  // 18 bytes end inside the last value and 10 inside the first, while version 2 has its full
  // length and must be refused for its number alone.
  for (const Bad& b : {Bad{1, 18}, Bad{1, 10}, Bad{2, 20}}) {
    std::memcpy(bytes, &b.version, 4);
    MemReadStream bad(bytes, b.length);
    LightInteraction kept;
    EXPECT_FALSE(LightInteraction_Read(&kept, &bad)) << b.version << " " << b.length;
    // The buffer holds flags 0x12 and a first value of 0.5, so a read that stored fields before
    // failing would show up here.
    EXPECT_EQ(kept.flags, 0u);
    EXPECT_EQ(kept.values[0], 1.0f);
    EXPECT_EQ(kept.values[2], 1.0f);
  }
}
}  // namespace
