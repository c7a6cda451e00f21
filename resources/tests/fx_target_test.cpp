// The spawn volume's chunk form and network form.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/streams/memory_stream.h"
#include "resources/effects/fx_target.h"

namespace {

using Write = bool (*)(const FxTarget&, ChunkWriter*);
using Read = bool (*)(FxTarget*, ChunkReader*);

// Runs one of the write functions into a growing position of a memory stream and returns the bytes
// up to that position. They are copied out before the stream is deleted.
std::vector<uint8_t> Written(const FxTarget& t, Write write) {
  MemReadStream* w = MemReadStream_Create(256, true);
  EXPECT_TRUE(write(t, w));
  std::vector<uint8_t> bytes(w->data, w->data + w->position);
  delete w;
  return bytes;
}

// The read functions work inside a chunk body, so EnterBody first sets the body length to all the
// bytes given.
bool ReadBack(const std::vector<uint8_t>& bytes, FxTarget* t, Read read) {
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  return read(t, &s);
}

// One target for each kind tested with values. Values not listed are zero, which the comparison of
// whole structs below relies on.
const FxTarget kShapes[] = {
    {kFxTargetBox, {-1.5f, 2.0f, -3.0f, 4.0f, 0.5f, 6.0f}, kFxTargetSurface},
    {kFxTargetSphere, {2.5f}, kFxTargetOriented},
    {kFxTargetEllipsoid, {1.0f, 2.0f, 3.0f}, kFxTargetSurface | kFxTargetOriented},
    {kFxTargetRingTorus, {4.0f, 0.5f}, 0},
    {kFxTargetEllipticalTorus, {3.0f, 2.0f, 0.25f}, kFxTargetSurface},
};

TEST(FxTargetTest, ChunkFormCarriesEachKindsValues) {
  // Values per kind, in the order of kShapes. With the kind and flags words in front, a box takes
  // 8 + 4 * 6 = 32 bytes and a sphere 12.
  const uint32_t counts[] = {6, 1, 3, 2, 3};
  for (uint32_t i = 0; i < 5; ++i) {
    const FxTarget& t = kShapes[i];
    SCOPED_TRACE(t.kind);
    const std::vector<uint8_t> bytes = Written(t, &FxTarget_Write);
    EXPECT_EQ(bytes.size(), 8u + 4u * counts[i]);
    FxTarget back;
    ASSERT_TRUE(ReadBack(bytes, &back, &FxTarget_Read));
    EXPECT_EQ(0, std::memcmp(&back, &t, sizeof t));
  }
  // Any other kind is a point: its kind and flags only.
  const FxTarget point{9, {7, 7, 7, 7, 7, 7}, 1};
  EXPECT_EQ(Written(point, &FxTarget_Write).size(), 8u);
  const std::vector<uint8_t> full = Written(kShapes[0], &FxTarget_Write);
  // 20 bytes hold the kind, the flags and only three of the box's six values.
  const std::vector<uint8_t> cut(full.begin(), full.begin() + 20);
  FxTarget back;
  EXPECT_FALSE(ReadBack(cut, &back, &FxTarget_Read)) << "a record cut short";
}

TEST(FxTargetTest, PackedFormRoundTripsEveryKindWithinItsPrecision) {
  for (const FxTarget& t : kShapes) {
    SCOPED_TRACE(t.kind);
    const std::vector<uint8_t> bytes = Written(t, &FxTarget_WritePacked);
    FxTarget back;
    ASSERT_TRUE(ReadBack(bytes, &back, &FxTarget_ReadPacked));
    EXPECT_EQ(back.kind, t.kind);
    EXPECT_EQ(back.flags, t.flags);
    // Packing loses precision, so values are compared within 0.01, and only as many as the kind
    // uses.
    for (uint32_t i = 0; i < FxTarget_ValueCount(t.kind); ++i) EXPECT_NEAR(back.values[i], t.values[i], 1e-2f) << i;
  }
}

TEST(FxTargetTest, PackedFormWithAnEmptyBlockChangesOnlyTheKind) {
  // A kind word of 3, then a block length of 0. With no block to read, flags and values must stay
  // those of the box.
  const uint8_t bytes[] = {3, 0, 0, 0, 0, 0, 0, 0};
  FxTarget t = kShapes[0];
  ASSERT_TRUE(ReadBack(std::vector<uint8_t>(bytes, bytes + 8), &t, &FxTarget_ReadPacked));
  EXPECT_EQ(t.kind, 3u);
  EXPECT_EQ(t.flags, kShapes[0].flags);
  EXPECT_FLOAT_EQ(t.values[5], 6.0f);
}

// A block longer than what is left, or longer than any target needs, drops
// the whole form and leaves the target as it was.
TEST(FxTargetTest, PackedFormRefusesHostileLengths) {
  // n is the length the form claims, present the bytes that really follow. 12 against 4 and
  // 0xFFFFFFF0 against 64 run past the data; 40 against 40 is all there and is refused only for
  // being longer than a target needs.
  const struct {
    uint32_t n;
    uint32_t present;
  } cases[] = {{12, 4}, {0xFFFFFFF0u, 64}, {40, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    std::vector<uint8_t> bytes = {2, 0, 0, 0};
    // The length goes out low byte first: 12 becomes 0C 00 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(c.n >> (8 * i)));
    bytes.resize(bytes.size() + c.present, 0xFF);
    FxTarget t = kShapes[3];
    EXPECT_FALSE(ReadBack(bytes, &t, &FxTarget_ReadPacked));
    EXPECT_EQ(0, std::memcmp(&t, &kShapes[3], sizeof t));
  }
}

}  // namespace
