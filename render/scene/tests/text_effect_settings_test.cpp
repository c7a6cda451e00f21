/*
 * Serialised text-effect records are built byte by byte and read back, to fix which fields each
 * version carries and how bytes become booleans. One settings object goes through all the reads in
 * turn, so each check also shows what an earlier read left behind. The second test splits settings
 * into draw passes without any stream.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/streams/memory_stream.h"
#include "render/scene/text/text_effect_settings.h"

namespace {
// A record of the given version: tolerance 0.25, outline byte `outline`,
// extras 9s, separate glow pass on.
std::vector<uint8_t> TextEffectRecord(uint32_t version, uint8_t outline) {
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) { out.insert(out.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
  auto f32 = [&](float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
  };
  u32(version);
  f32(0.25f);
  out.push_back(0);  // antiAlias
  f32(0.1f);
  out.push_back(1);  // outerGlow
  f32(0.2f);
  f32(0.4f);
  for (int i = 0; i < 4; ++i) f32(0.5f);
  f32(0.75f);
  out.push_back(outline);
  f32(0.02f);
  for (int i = 0; i < 4; ++i) f32(0.6f);
  // The common part takes 63 bytes; version 1 adds a flag and eight floats for 96, and version 2
  // one more byte for 97.
  if (version >= 1) {
    out.push_back(1);
    for (int i = 0; i < 8; ++i) f32(9.0f);
  }
  if (version >= 2) out.push_back(1);
  return out;
}

TEST(TextEffectSettingsTest, VersionsAndBooleans) {
  TextEffectSettings s;
  EXPECT_EQ(s.extraValues[3], 0.6f);
  const std::vector<uint8_t> v0 = TextEffectRecord(0, 7);
  MemReadStream r0(v0.data(), uint32_t(v0.size()));
  ASSERT_TRUE(TextEffectSettings_Read(&s, &r0));
  EXPECT_EQ(s.outline, 1);  // any non-zero byte
  EXPECT_EQ(s.antiAlias, 0);
  EXPECT_EQ(s.tolerance, 0.25f);
  EXPECT_EQ(s.extraEnabled, 0);  // version 0 leaves the newer fields
  EXPECT_EQ(s.extraValues[2], 0.3f);

  // Version 5 reads as 2 and consumes exactly the version-2 bytes.
  std::vector<uint8_t> v5 = TextEffectRecord(2, 0);
  // Only the low byte of the little-endian version changes, so the layout stays that of version 2.
  // The extra 0xAB would show an over-read: the position must be 97 of 98.
  v5[0] = 5;
  v5.push_back(0xAB);
  MemReadStream r5(v5.data(), uint32_t(v5.size()));
  ASSERT_TRUE(TextEffectSettings_Read(&s, &r5));
  EXPECT_EQ(r5.Tell(), v5.size() - 1);
  EXPECT_EQ(s.extraValues[7], 9.0f);
  EXPECT_EQ(s.separateGlowPass, 1);

  // Cut short: the record stays as it was.
  const std::vector<uint8_t> v1 = TextEffectRecord(1, 0);
  // The record holds 0.25, so 0.9 survives only if a failed read writes nothing.
  s.tolerance = 0.9f;
  MemReadStream cut(v1.data(), uint32_t(v1.size() - 1));
  EXPECT_FALSE(TextEffectSettings_Read(&s, &cut));
  EXPECT_EQ(s.tolerance, 0.9f);
}

TEST(TextEffectSettingsTest, SeparateGlowPass) {
  TextEffectSettings s;
  s.outline = 1;
  s.outerGlow = 1;
  TextEffectSettings passes[2];
  EXPECT_EQ(TextEffectSettings_Passes(s, passes), 1u);  // not separate
  s.separateGlowPass = 1;
  ASSERT_EQ(TextEffectSettings_Passes(s, passes), 2u);
  // The glow goes first without the outline, then the outline without the glow.
  EXPECT_EQ(passes[0].outline, 0);
  EXPECT_EQ(passes[0].tolerance, 1.0f);
  EXPECT_EQ(passes[0].outerGlow, 1);
  EXPECT_EQ(passes[1].outerGlow, 0);
  EXPECT_EQ(passes[1].outline, 1);
  EXPECT_EQ(passes[1].tolerance, 0.5f);
}
}  // namespace
