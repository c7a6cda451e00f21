// The light shaders' arithmetic against hand values: the normal decode, the
// material response (diffuse through the graph, specular colour, rim), point
// and spot attenuation, the cube-face atlas lookup for each face, the soft
// shadow's kernels and its unlit, lit and penumbra cases, and the sun's band
// between cascades.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/scene/lighting/light_shading.h"

namespace light_shading_test {

TEST(LightShadingTest, NormalsDecodeFromTheirTwoChannelForm) {
  // The encoding the decode inverts: e = n.xy / |n.xy| x sqrt((n.z + 1) / 2).
  const Vec3 normals[] = {Vec3_Normalized(Vec3{1, 2, 2}), Vec3_Normalized(Vec3{-3, 1, -1}), Vec3{0, 1, 0},
                          Vec3_Normalized(Vec3{0.2f, -0.1f, 0.9f})};
  for (const Vec3& n : normals) {
    const float xy = std::sqrt(n.x * n.x + n.y * n.y);
    const float l = std::sqrt((n.z + 1.0f) * 0.5f);
    const Vec3 d = Deferred_DecodeNormal(n.x / xy * l, n.y / xy * l);
    EXPECT_NEAR(d.x, n.x, 1e-5f);
    EXPECT_NEAR(d.y, n.y, 1e-5f);
    EXPECT_NEAR(d.z, n.z, 1e-5f);
  }
  EXPECT_FLOAT_EQ(GraphXToTexel(-1.0f), 0.5f / 256.0f);
  EXPECT_FLOAT_EQ(GraphXToTexel(1.0f), 251.5f / 256.0f);
}

MaterialRow FlatRow(float graph, float colourise, float power, float rim) {
  MaterialRow r{};
  for (float& g : r.graph) g = graph;
  r.colourise = colourise;
  r.powerTerm = power;
  r.rimIntensity = rim;
  return r;
}

TEST(LightShadingTest, AFlatGraphGivesTheFullRowsResponseBitForBit) {
  // The programs read the graph once and pass its value: every lookup of
  // a row holding that value everywhere, across NdotL and the row's ends.
  const struct {
    Vec3 normal, toCamera, light;
    float graph, colourise, power, rim, k;
  } cases[] = {
      {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, 0.5f, 0, 0, 0, 1},
      {{0.6f, 0, 0.8f}, {0, 0.6f, 0.8f}, {0.48f, 0.6f, 0.64f}, 0.37f, 0.25f, 0.11f, 0.3f, 0.7f},
      {{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, 0.9f, 0.5f, 0.02f, 0.2f, 3.0f},
      {{0.28f, 0.96f, 0}, {0, 0, 1}, {0.96f, 0.28f, 0}, 0.123f, 1.0f, 0.5f, 1.0f, 0.333f},
  };
  for (const auto& c : cases) {
    const ShadedSurface s{c.normal, c.toCamera, Vec3{0.5f, 0.25f, 0.75f}, 0.8f};
    const Vec3 C{1.5f, 0.75f, 2.0f};
    const Vec3 row = MaterialResponse_DynamicLight(s, FlatRow(c.graph, c.colourise, c.power, c.rim), c.light, C, c.k);
    const Vec3 flat = MaterialResponse_DynamicLightFlat(s, MaterialTerms{c.graph, c.colourise, c.power, c.rim},
                                                        c.light, C, c.k);
    EXPECT_EQ(row.x, flat.x);
    EXPECT_EQ(row.y, flat.y);
    EXPECT_EQ(row.z, flat.z);
  }
}

TEST(LightShadingTest, MaterialResponseTakesDoubledGraphColouriseAndRim) {
  ShadedSurface s{Vec3{0, 0, 1}, Vec3{0, 0, 1}, Vec3{0.5f, 0.25f, 1.0f}, 1.0f};
  const Vec3 C{2, 2, 2};
  // Graph 0.5 is a diffuse of 1; no power and no rim: no specular.
  Vec3 out = MaterialResponse_DynamicLight(s, FlatRow(0.5f, 0, 0, 0), Vec3{0, 0, 1}, C, 1.0f);
  EXPECT_NEAR(out.x, 1.0f, 1e-5f);
  EXPECT_NEAR(out.y, 0.5f, 1e-5f);
  EXPECT_NEAR(out.z, 2.0f, 1e-5f);
  // The rim seen edge-on (n . V = 0) with the light along n: (1 + 0.5) x 1 x
  // (2 x 0.2) x 2.5 = 1.5, in the light's colour when colourise is 0 and in
  // albedo x k when it is 0.5 (doubled to 1).
  s.toCamera = Vec3{1, 0, 0};
  out = MaterialResponse_DynamicLight(s, FlatRow(0.0f, 0, 0, 0.2f), Vec3{0, 0, 1}, C, 1.0f);
  EXPECT_NEAR(out.x, 2.0f * 1.5f, 1e-4f);
  out = MaterialResponse_DynamicLight(s, FlatRow(0.0f, 0.5f, 0, 0.2f), Vec3{0, 0, 1}, C, 4.0f);
  EXPECT_NEAR(out.x, 0.5f * 4.0f * 1.5f, 1e-4f);
  EXPECT_NEAR(out.y, 0.25f * 4.0f * 1.5f, 1e-4f);
  // The specular mask turns it all off.
  s.specularMask = 0.0f;
  out = MaterialResponse_DynamicLight(s, FlatRow(0.0f, 0, 0, 0.2f), Vec3{0, 0, 1}, C, 1.0f);
  EXPECT_EQ(out.x, 0.0f);
}

TEST(LightShadingTest, AttenuationFallsToTheDiscardAtTheRadiusAndOutsideTheCone) {
  const PointLightTerms point{0.1f, 1.0f, 2.0f, false, 0, 0};
  struct Row {
    float r, cosine, expected;
  };
  for (const Row& row : {Row{0, 1, 1.0f}, Row{5, 1, 0.25f}, Row{10, 1, 0.0f}, Row{12, 1, 0.0f}})
    EXPECT_NEAR(PointLight_Attenuation(point, row.r, row.cosine), row.expected, 1e-6f) << row.r;
  EXPECT_LT(PointLight_Attenuation(point, 9.999f, 1.0f), kPointLightDiscard);
  // A spot of outer cosine 0.5 and inner 0.9: full inside, none outside.
  PointLightTerms spot{0.1f, 1.0f, 1.0f, true, -0.5f, 1.0f / 0.4f};
  EXPECT_NEAR(PointLight_Attenuation(spot, 0, 0.95f), 1.0f, 1e-6f);
  EXPECT_NEAR(PointLight_Attenuation(spot, 0, 0.7f), 0.5f, 1e-5f);
  EXPECT_EQ(PointLight_Attenuation(spot, 0, 0.3f), 0.0f);
  const Vec3 c = PointLight_ClampColour(Vec3{40, 3, 31.875f});
  EXPECT_EQ(c.x, 31.875f);
  EXPECT_EQ(c.y, 3.0f);
}

TEST(LightShadingTest, EachCubeDirectionFindsItsFaceInTheAtlas) {
  struct Row {
    Vec3 d;
    uint32_t row, column;
    float u, v;
  };
  // d = (P.x - light.x, light.y - P.y, P.z - light.z); faces in two columns
  // and three rows: face = 2 row + column.
  const Row rows[] = {
      {{2, 0, 1}, 0, 0, 0.25f, 0.5f},   {{-2, 0, 1}, 0, 1, 0.75f, 0.5f}, {{1, 2, 0}, 1, 0, 0.75f, 0.5f},
      {{0, -2, 1}, 1, 1, 0.5f, 0.25f},  {{1, 0, 2}, 2, 0, 0.75f, 0.5f},  {{1, 1, -2}, 2, 1, 0.25f, 0.25f},
  };
  for (const Row& r : rows) {
    const CubeShadowLookup l = CubeShadow_Lookup(r.d, 0.01f);
    EXPECT_EQ(l.row, r.row);
    EXPECT_EQ(l.column, r.column);
    EXPECT_NEAR(l.faceU, r.u, 1e-6f);
    EXPECT_NEAR(l.faceV, r.v, 1e-6f);
    EXPECT_NEAR(l.atlasU, (float(r.column) + r.u) * 0.5f, 1e-6f);
    EXPECT_NEAR(l.atlasV, (float(r.row) + r.v) / 3.0f, 1e-6f);
    EXPECT_EQ(l.majorLength, 2.0f);
  }
  // Edges are held off the neighbouring face by the clamp width.
  EXPECT_FLOAT_EQ(CubeShadow_Lookup(Vec3{1, 0, -1}, 0.05f).faceU, 0.95f);
  const float projection[2] = {1.25f, -0.5f};
  EXPECT_FLOAT_EQ(CubeShadow_CompareDepth(2.0f, projection), 1.0f);
  EXPECT_EQ(CubeShadow_BasicAlpha(0.0f, 0.0f), 1.0f) << "no strength, no shadow";
  EXPECT_FLOAT_EQ(CubeShadow_BasicAlpha(0.6f, 1.0f), 0.4f);
}

TEST(LightShadingTest, KernelsGoFromTheCentreToTheWidestWithThePenumbra) {
  // s = 0: the centre kernels; s = 1: the widest ones.
  EXPECT_EQ(CubeShadow_KernelWeight(1, 0.0f, 0, 0), 1.0f);
  EXPECT_EQ(CubeShadow_KernelWeight(1, 0.0f, 1, 0), 0.0f);
  EXPECT_EQ(CubeShadow_KernelWeight(2, 0.0f, 1, 1), 0.8f);
  EXPECT_EQ(CubeShadow_KernelWeight(3, 0.0f, 2, 0), 0.0f);
  EXPECT_EQ(CubeShadow_KernelWeight(1, 1.0f, 3, -3), 1.0f);
  EXPECT_EQ(CubeShadow_KernelWeight(2, 1.0f, -5, 5), 1.0f);
  EXPECT_EQ(CubeShadow_KernelWeight(2, 1.0f, 6, 0), 0.0f);
  EXPECT_FLOAT_EQ(CubeShadow_KernelWeight(3, 1.0f, 7, 0), 9.9f);
  EXPECT_FLOAT_EQ(CubeShadow_KernelWeight(3, 1.0f, 0, -1), 0.2f);
  // s = 0.5 on quality 1 at (1, 2): 1/8 + 3/8 x A + 3/8 x F.
  const float w = CubeShadow_KernelWeight(1, 0.5f, 1, 2);
  EXPECT_NEAR(w, 0.125f + 0.375f * 0.28f + 0.375f * 0.75f * 0.25f, 1e-6f);
}

TEST(LightShadingTest, SoftShadowsAreLitUnblockedDarkFullyBlockedAndSoftenWithDistance) {
  const uint32_t n = 32;
  std::vector<float> face(n * n, 1.0f);
  for (uint32_t q = 1; q <= 3; ++q) {
    EXPECT_EQ(CubeShadow_FilteredLit(face.data(), n, 0.5f, 0.5f, 0.9f, q, 0.5f / n, 3.0f), 1.0f) << q;
    std::vector<float> blocked(n * n, 0.2f);
    EXPECT_EQ(CubeShadow_FilteredLit(blocked.data(), n, 0.5f, 0.5f, 0.9f, q, 0.5f / n, 3.0f), 0.0f) << q;
  }
  // The left half blocks at depth b; a receiver at z looks at the edge from
  // two texels inside the lit half.
  auto edge = [&](float b, float z) {
    std::vector<float> f(n * n, 1.0f);
    for (uint32_t y = 0; y < n; ++y)
      for (uint32_t x = 0; x < n / 2; ++x) f[y * n + x] = b;
    return CubeShadow_FilteredLit(f.data(), n, (16.0f + 2.5f) / n, 0.5f, z, 2, 0.5f / n, 3.0f);
  };
  const float hard = edge(0.8999f, 0.9f);  // just behind its blocker: the centre kernel
  const float soft = edge(0.2f, 0.9f);     // far behind: the widest
  EXPECT_NEAR(hard, 1.0f, 1e-3f);
  EXPECT_LT(soft, 0.9f);
  EXPECT_GT(soft, 0.3f);
}

TEST(LightShadingTest, TheSunBandBlendsFromTheNextCascadeAtTheEdgeToThisOneInside) {
  EXPECT_FLOAT_EQ(CascadeShadow_Blend(0.2f, 0.8f, 0.0f, 0.075f), 0.2f);
  EXPECT_FLOAT_EQ(CascadeShadow_Blend(0.2f, 0.8f, 0.075f, 0.075f), 0.8f);
  EXPECT_FLOAT_EQ(CascadeShadow_Blend(0.2f, 0.8f, 0.0375f, 0.075f), 0.5f);
  EXPECT_FLOAT_EQ(CascadeShadow_EdgeDistance(0.03f, 0.5f), 0.03f);
  EXPECT_NEAR(CascadeShadow_EdgeDistance(0.5f, 0.96f), 0.04f, 1e-6f);
  const CascadeLookup in = CascadeShadow_Lookup(Vec3{0.5f, 0.5f, 0.3f});
  EXPECT_FLOAT_EQ(in.u, 0.75f);
  EXPECT_FLOAT_EQ(in.v, 0.25f);
  EXPECT_TRUE(in.inside);
  const CascadeLookup out = CascadeShadow_Lookup(Vec3{0.5f, 1.2f, 1.3f});
  EXPECT_FALSE(out.inside);
  EXPECT_EQ(out.depth, 1.0f);
}

// The sun's shadow from its maps: a map shadowed left of u = 0.5.
float ShadowedLeft(float u, float, float, void*) { return u < 0.5f ? 1.0f : 0.0f; }
float Lit(float, float, float, void*) { return 0.0f; }
float Shadowed(float, float, float, void*) { return 1.0f; }

TEST(LightShadingTest, SunShadowsTakeTheirCascadesSamplesAndTheBandTheNextOnes) {
  CascadeLookup deep{0.2f, 0.5f, 0.5f, true};
  EXPECT_FLOAT_EQ(CascadeShadow_OneCascadeAlpha(deep, 0.8f, 1.0f, 1024, &ShadowedLeft, nullptr), 1.0f - 0.8f);
  CascadeLookup outside = deep;
  outside.inside = false;
  EXPECT_EQ(CascadeShadow_OneCascadeAlpha(outside, 0.8f, 1.0f, 1024, &ShadowedLeft, nullptr), 1.0f);
  // On the edge of the shadow the disk splits: some samples each side.
  CascadeLookup edge{0.5f, 0.5f, 0.5f, true};
  const float a = CascadeShadow_OneCascadeAlpha(edge, 1.0f, 200.0f, 1024, &ShadowedLeft, nullptr);
  EXPECT_GT(a, 0.0f);
  EXPECT_LT(a, 1.0f);

  const float kernel[3][2] = {{-1.0f / 1024, -1.0f / 1024}, {1.366f / 1024, -0.366f / 1024}, {-0.366f / 1024, 1.366f / 1024}};
  const float weights[2] = {1.0f, 0.5f};
  // At the map's edge only the next cascade counts; at the inner box only this one.
  CascadeLookup atEdge{0.0f, 0.5f, 0.5f, true}, inner{0.075f, 0.5f, 0.5f, true};
  EXPECT_FLOAT_EQ(CascadeShadow_BlendedAlpha(atEdge, atEdge, 0.5f, 0.5f, kernel, weights, 0.075f, 1.0f, &Lit,
                                             &Shadowed, nullptr),
                  0.0f);
  EXPECT_FLOAT_EQ(CascadeShadow_BlendedAlpha(inner, inner, 0.5f, 0.5f, kernel, weights, 0.075f, 1.0f, &Lit,
                                             &Shadowed, nullptr),
                  1.0f);
}

}  // namespace light_shading_test
