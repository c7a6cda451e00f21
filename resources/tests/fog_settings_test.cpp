/*
 * Exercises the fog settings record: defaults, the derived packed colour and reciprocal range,
 * blending, the optional density curve and the byte stream form. The fixture's two records own
 * their curves, so both are initialised before a test and released after it. One test also goes
 * through the setters of the shared current and level fog and puts start and end back afterwards.
 */
#include <gtest/gtest.h>

#include "foundation/streams/curve.h"
#include "foundation/streams/memory_stream.h"
#include "resources/effects/fog_settings.h"
#include "resources/services/render_service.h"

namespace {
class FogSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FogSettings_Init(&a);
    FogSettings_Init(&b);
  }
  void TearDown() override {
    FogSettings_Release(&a);
    FogSettings_Release(&b);
  }
  // Writes `fog` and reads the bytes back into `into`; `cut` bytes short.
  static bool RoundTrip(const FogSettings& fog, FogSettings* into, uint32_t cut = 0) {
    uint8_t bytes[512];
    uint8_t* cursor = bytes;
    CursorStream w(&cursor, sizeof bytes, false);
    FogSettings_Write(&fog, &w);
    // With cut = 2 the reader sees the record without its last two bytes; with 0 it sees just what
    // was written, not the whole buffer.
    MemReadStream r(bytes, w.Tell() - cut);
    return FogSettings_Read(into, &r);
  }
  FogSettings a, b;
};

TEST_F(FogSettingsTest, DefaultsAndRange) {
  // The default start is 25, so 1/225 means an end of 250.
  EXPECT_EQ(a.rcpRange, 1.0f / 225.0f);
  EXPECT_EQ(a.packedColour, 0x00FFFFFFu);
  EXPECT_EQ(a.curve, nullptr);
  FogSettings* current = CurrentFog();
  const float oldStart = current->start, oldEnd = LevelFog()->end;
  Fog_SetStart(40.0f);
  Fog_SetEnd(40.0f);
  // Start equal to end would divide by zero, so the reciprocal falls back to 1.
  EXPECT_EQ(current->rcpRange, 1.0f);
  EXPECT_EQ(LevelFog()->rcpRange, 1.0f);
  Fog_SetCurrentEnd(50.0f);
  // 1 / (50 - 40). This setter moves the current fog only; the level fog keeps its end at 40.
  EXPECT_FLOAT_EQ(current->rcpRange, 0.1f);
  EXPECT_EQ(LevelFog()->end, 40.0f);
  Fog_SetColour(2.0f, -1.0f, 0.5f);
  EXPECT_EQ(current->colour[0], 2.0f);  // stored unclamped
  // Packing clamps: 2.0 becomes FF, -1.0 becomes 00, and 0.5 * 255 = 127.5 is cut to 7F.
  EXPECT_EQ(current->packedColour, 0x00FF007Fu);
  Fog_SetStart(oldStart);
  Fog_SetEnd(oldEnd);
}

TEST_F(FogSettingsTest, BlendEnds) {
  b.colour[0] = 0.0f;
  b.colour[3] = 1.0f;
  b.start = 5.0f;
  b.end = 105.0f;
  b.factor = 0.25f;
  FogSettings_Blend(&a, &b, 0.0f);
  EXPECT_EQ(a.colour[0], 1.0f);
  EXPECT_EQ(a.start, 25.0f);
  EXPECT_EQ(a.rcpRange, 1.0f / 225.0f);
  EXPECT_EQ(FogSettings_Blend(&a, &b, 1.0f), 0xFF00FFFFu);  // alpha in the top byte
  EXPECT_EQ(a.start, 5.0f);
  EXPECT_EQ(a.end, 105.0f);
  EXPECT_EQ(a.factor, 0.25f);
  EXPECT_FLOAT_EQ(a.rcpRange, 0.01f);
  b.start = 15.0f;
  // The blend writes into its first argument, which holds start 5 after the full blend above, so
  // halfway to 15 is 10.
  FogSettings_Blend(&a, &b, 0.5f);
  EXPECT_FLOAT_EQ(a.start, 10.0f);
}

TEST_F(FogSettingsTest, DensityCurveBuiltOnceAndRebuiltForTheMiddleKey) {
  FogSettings_SetDensityCurve(&a, true);
  Curve* first = a.curve;
  ASSERT_NE(first, nullptr);
  FogSettings_SetDensityCurve(&a, true);
  EXPECT_EQ(a.curve, first);
  EXPECT_FLOAT_EQ(Curve_Evaluate(a.curve, 0.5f), 0.5f);
  FogSettings_SetCurveMidKey(&a, 0.5f, 0.9f);
  EXPECT_FLOAT_EQ(Curve_Evaluate(a.curve, 0.5f), 0.9f);
  // The copy needs a curve of its own, moved middle key included; a shared pointer would be
  // released twice in TearDown.
  FogSettings_Copy(&b, &a);
  ASSERT_NE(b.curve, nullptr);
  EXPECT_NE(b.curve, a.curve);
  EXPECT_FLOAT_EQ(Curve_Evaluate(b.curve, 0.5f), 0.9f);
  FogSettings_SetDensityCurve(&a, false);
  EXPECT_EQ(a.curve, nullptr);
  EXPECT_EQ(a.useCurve, 0);
}

TEST_F(FogSettingsTest, StreamRoundTripWithAndWithoutCurve) {
  a.start = 3.0f;
  a.useCurve = 1;  // set but no curve: written without one
  FogSettings got;
  FogSettings_Init(&got);
  ASSERT_TRUE(RoundTrip(a, &got));
  EXPECT_EQ(got.start, 3.0f);
  EXPECT_EQ(got.useCurve, 1);
  EXPECT_EQ(got.curve, nullptr);

  FogSettings_SetDensityCurve(&a, true);
  ASSERT_TRUE(RoundTrip(a, &got));
  ASSERT_NE(got.curve, nullptr);
  EXPECT_FLOAT_EQ(Curve_SampleTable(got.curve, 1.0f), Curve_SampleTable(a.curve, 1.0f));

  // Cut short (inside the curve, inside the fields) or too new: unchanged.
  Curve* kept = got.curve;
  // The 9.0 makes a partial read visible: a holds 3.0 and b its default 25.0, and either would
  // replace it.
  got.start = 9.0f;
  EXPECT_FALSE(RoundTrip(a, &got, 2));
  EXPECT_FALSE(RoundTrip(b, &got, 10));
  EXPECT_EQ(got.curve, kept);
  EXPECT_EQ(got.start, 9.0f);
  const uint8_t version2[4] = {2, 0, 0, 0};
  MemReadStream r(version2, 4);
  EXPECT_FALSE(FogSettings_Read(&got, &r));
  FogSettings_Release(&got);
}
}  // namespace
