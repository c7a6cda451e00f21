// The skin vertex program's arithmetic on one vertex: the bones' rows over
// the position and normal, blended by the weights, the third basis row
// rebuilt from the first two (the blend value stored in its place ignored),
// influences of weight 0 skipped, and the world-view-projection and world
// matrices after the bones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/gpu_raster.h"
#include "render/scene/meshes/skin_programs.h"
#include "render/scene/meshes/skin_renderer.h"

namespace {

uint16_t Half(float f) {
  // Small exact values only: sign, exponent and the top mantissa bits.
  uint32_t b;
  std::memcpy(&b, &f, 4);
  if ((b & 0x7FFFFFFFu) == 0) return uint16_t(b >> 16);
  return uint16_t((b >> 16 & 0x8000u) | (((b >> 23 & 255) - 112) << 10) | (b >> 13 & 1023));
}

struct Influence {
  uint8_t bone, weight;
};

// A 36-byte skinned vertex.
void Vertex(const float p[3], const float n[3], const Influence (&in)[4], uint8_t out[36]) {
  std::memset(out, 0, 36);
  const uint16_t h[4] = {Half(p[0]), Half(p[1]), Half(p[2]), 0};
  std::memcpy(out, h, 8);
  uint32_t packed = 0;
  for (int c = 0; c < 3; ++c) packed |= uint32_t((n[c] * 0.5f + 0.5f) * 1023.0f + 0.5f) << (10 * c);
  std::memcpy(out + 16, &packed, 4);
  for (int i = 0; i < 4; ++i) out[28 + i] = in[i].weight, out[32 + i] = in[i].bone;
}

// Bone i's rows (r0, r1, then r2 with `stored` in place of its z).
void Bone(SkinConstants* k, uint32_t i, const float r0[4], const float r1[4], float stored, const float t2) {
  std::memcpy(k->bones[i], r0, 16);
  std::memcpy(k->bones[i] + 4, r1, 16);
  const float r2[4] = {0, 0, stored, t2};
  std::memcpy(k->bones[i] + 8, r2, 16);
}

void Identity(float m[16]) {
  std::memset(m, 0, 64);
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

TEST(SkinPrograms, BonesBlendThePositionAndNormalBeforeTheViewProjection) {
  const float identity0[4] = {1, 0, 0, 0}, identity1[4] = {0, 1, 0, 0};
  // A quarter turn about z: x goes to y, y to -x (rows of the skinning
  // matrix's columns), moved by (1, 2, 3).
  const float turn0[4] = {0, -1, 0, 1}, turn1[4] = {1, 0, 0, 2};
  struct Case {
    const char* what;
    Influence in[4];
    float p[3], n[3];
    float clip[4];  // with the view-projection doubling x
    float normal[3];
  } cases[] = {
      {"the identity bone", {{0, 255}, {0, 0}, {0, 0}, {0, 0}}, {1, 2, 0.5f}, {0, 0, 1}, {2, 2, 0.5f, 1}, {0, 0, 1}},
      {"the turned and moved bone; its third row rebuilt, not the stored 0.25",
       {{1, 255}, {0, 0}, {0, 0}, {0, 0}},
       {1, 0, 2},
       {1, 0, 0},
       {2, 3, 5, 1},
       {0, 1, 0}},
      {"a zero weight is skipped (bone 2 holds no numbers)",
       {{1, 255}, {2, 0}, {0, 0}, {0, 0}},
       {0, 1, 0},
       {0, 1, 0},
       {0, 2, 3, 1},
       {-1, 0, 0}},
      {"half on each", {{0, 128}, {1, 127}, {0, 0}, {0, 0}}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0, 1}, {0, 0, 1}},
  };
  SkinConstants k{};
  Identity(k.world);
  Identity(k.worldViewProj);
  k.worldViewProj[0] = 2.0f;
  Bone(&k, 0, identity0, identity1, 1.0f, 0.0f);
  Bone(&k, 1, turn0, turn1, 0.25f, 3.0f);
  const float nan4[4] = {NAN, NAN, NAN, NAN};
  Bone(&k, 2, nan4, nan4, NAN, NAN);
  for (const Case& c : cases) {
    uint8_t v[36];
    Vertex(c.p, c.n, c.in, v);
    gpu::RasterVertex out{};
    SkinPrograms_SkinVertex(reinterpret_cast<const uint8_t*>(&k), v, &out);
    if (std::string(c.what) == "half on each") {
      // (1, 0, 0) by 128/255 and (1, 3, 3) by 127/255: x = 1, then doubled.
      const float a = 128.0f / 255.0f, b = 127.0f / 255.0f;
      EXPECT_NEAR(out.pos[0], 2.0f * (a * 1 + b * 1), 1e-3f) << c.what;
      EXPECT_NEAR(out.pos[1], b * 3, 1e-3f) << c.what;
      EXPECT_NEAR(out.pos[2], b * 3, 1e-3f) << c.what;
      continue;
    }
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(out.pos[j], c.clip[j], 2e-3f) << c.what << " clip " << j;
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(out.v[3 + j], c.normal[j], 3e-3f) << c.what << " normal " << j;
    EXPECT_EQ(out.v[0], 1.0f) << c.what;  // white: the fill tints it
    EXPECT_FLOAT_EQ(out.v[6], out.pos[3]) << c.what;
  }
}

}  // namespace
