// The X-ray view: the capsule mesh against its construction, the capsule
// projection and the three constant blocks at their byte offsets against
// hand values, the fade arithmetic the shaders share, and on the device
// stand-in the draws of a model in the opaque pass and of the X-ray in the
// translucent pass (outer slots marked, the window, the inner slots twice,
// the halo and the extra model).
#include <cmath>
#include <cstddef>
#include <cstring>
#include <set>
#include <vector>

#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "animation/services/game_entities_plane_probes.h"
#include "entity/objects/services/object_model.h"
#include "foundation/streams/memory_stream.h"
#include "game/cameras/view/camera.h"
#include "game/entities/base/game_entity_body.h"
#include "game/flow/render_extras.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/scene/tests/mesh_test_support.h"
#include "render/scene/meshes/skin_mesh.h"
#include "render/scene/meshes/skin_renderer.h"
#include "render/scene/meshes/mesh_shaders.h"
#include "render/scene/meshes/skin_programs.h"
#include "render/scene/meshes/xray_programs.h"
#include "render/scene/meshes/xray_view.h"
#include "platform/gpu_raster.h"
#include "render/scene/render_scene.h"
#include "resources/materials/material_table.h"
#include "resources/models/skinned_model.h"
#include "tools/skin_mesh_writer.h"
#include "game/cameras/tests/camera_snapshot.h"

namespace xray_view_test {

constexpr float kPi = 3.14159265358979f;

TEST(XRayCapsuleMesh, VerticesRunPoleToPoleAlongThirtyTwoMeridians) {
  std::vector<float> v(kXRaySphereVertexCount * 4);
  XRay_BuildSphereVertices(v.data());
  auto vertex = [&](uint32_t i) { return &v[i * 4]; };
  const float south[4] = {0, 0, -1, 0}, north[4] = {0, 0, 1, 1};
  for (int c = 0; c < 4; ++c) {
    EXPECT_FLOAT_EQ(vertex(0)[c], south[c]);
    EXPECT_FLOAT_EQ(vertex(513)[c], north[c]);
  }
  // Meridian 8 (a = pi/2): its lower j = 1 vertex, then its upper j = 1 one.
  const float b = kPi / 16.0f, up = kPi / 2.0f - kPi / 16.0f;
  const float* lower = vertex(1 + 16 * 8);
  EXPECT_NEAR(lower[0], std::sin(b), 1e-6f);
  EXPECT_NEAR(lower[1], 0.0f, 1e-6f);
  EXPECT_NEAR(lower[2], -std::cos(b), 1e-6f);
  EXPECT_EQ(lower[3], 0.0f);
  const float* upper = vertex(1 + 16 * 8 + 8);
  EXPECT_NEAR(upper[0], std::sin(up), 1e-6f);
  EXPECT_NEAR(upper[2], std::cos(up), 1e-6f);
  EXPECT_EQ(upper[3], 1.0f) << "the upper half is stretched along the axis";

  std::vector<uint16_t> idx(kXRaySphereIndexCount);
  XRay_BuildSphereIndices(idx.data());
  std::set<uint16_t> used(idx.begin(), idx.end());
  EXPECT_EQ(used.size(), kXRaySphereVertexCount) << "every vertex is used";
  EXPECT_EQ(*used.rbegin(), 513u);
  EXPECT_EQ(std::vector<uint16_t>(idx.begin(), idx.begin() + 6), (std::vector<uint16_t>{0, 1, 17, 17, 1, 2}));
  // The last meridian closes onto the first and onto the north pole.
  EXPECT_EQ(std::vector<uint16_t>(idx.end() - 3, idx.end()), (std::vector<uint16_t>{16, 512, 513}));
}

Camera FrontCamera() {
  Camera c{};
  c.orientation = Matrix3_Identity();
  c.nearClip = 0.1f;
  c.farClip = 1000.0f;
  c.cotHalfFovX = 2.0f;
  c.cotHalfFovY = 3.0f;
  c.tanHalfFovX = 0.5f;
  c.tanHalfFovY = 1.0f / 3.0f;
  c.viewportScaleX = c.viewportScaleY = 1.0f;
  return c;
}

TEST(XRayProjection, CapsuleEndsProjectOrFailAtTheNearPlane) {
  const Camera camera = FrontCamera();
  const Vec3 ends[2] = {{0, 0, 10}, {1, 0, 5}};
  Vec3 view[2];
  float radii[2], nearDepths[2];
  ASSERT_TRUE(XRay_ProjectCapsule(camera, ends, view, radii, nearDepths, 1.0f));
  EXPECT_FLOAT_EQ(nearDepths[0], 9.9f);
  EXPECT_FLOAT_EQ(radii[0], 2.0f * std::sqrt(1.0f - 0.01f) / 9.9f);
  EXPECT_FLOAT_EQ(view[1].x, 1.0f);
  EXPECT_FLOAT_EQ(nearDepths[1], 4.8f);
  const Vec3 close[2] = {{0, 0, 10}, {0, 0, 1.05f}};
  EXPECT_FALSE(XRay_ProjectCapsule(camera, close, view, radii, nearDepths, 1.0f)) << "within the radius of near";

  // The smaller screen circle goes first; equal ones put the second end first.
  XRaySphereConstantsPS ps;
  const float colour[4] = {0, 0, 0, 9};
  const Vec3 points[2] = {{1, 2, 4}, {2, 0, 8}};
  const float unequal[2] = {0.3f, 0.2f};
  XRaySphereConstantsPS_Fill(&ps, camera, points, unequal, 0.4f, 3.0f, colour, 1280, 720);
  EXPECT_FLOAT_EQ(ps.capsule1[0], 2.0f * 2.0f / 8.0f);
  EXPECT_FLOAT_EQ(ps.capsule1[3], 0.2f);
  EXPECT_FLOAT_EQ(ps.capsule2[1], 2.0f * 2.0f * 1.5f / 4.0f) << "k y s / z with s the vertical scale";
  const float equal[2] = {0.2f, 0.2f};
  XRaySphereConstantsPS_Fill(&ps, camera, points, equal, 0.4f, 3.0f, colour, 1280, 720);
  EXPECT_FLOAT_EQ(ps.capsule1[2], 8.0f);
  const float fade[4] = {2.5f, 0.0f, 3.0f, 1.45f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(ps.fadeParams[i], fade[i]);
  EXPECT_FLOAT_EQ(ps.twoOverScreen[0], 2.0f / 1280.0f);
  EXPECT_FLOAT_EQ(ps.twoOverScreen[2], 1.0f);
  EXPECT_EQ(ps.sphereColour[3], 9.0f);
  EXPECT_EQ(offsetof(XRaySphereConstantsPS, cameraTanHalfFov), 64u);
  EXPECT_FLOAT_EQ(ps.cameraTanHalfFov[2], 1.5f);
}

TEST(XRayConstants, PrimitiveLightingComesFromBehindTheCamera) {
  MaterialRecord m{};
  m.albedoModifier[0] = 0.5f;
  m.albedoModifier[3] = 2.0f;
  XRayPrimitiveConstants k;
  XRayPrimitiveConstants_Fill(&k, Vec3{0, 0, 1}, &m, 1, 7);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&k);
  auto f = [&](uint32_t offset) {
    float v;
    std::memcpy(&v, bytes + offset, 4);
    return v;
  };
  for (uint32_t sh = 0; sh < 48; sh += 16) {
    EXPECT_FLOAT_EQ(f(sh + 8), -0.45f);
    EXPECT_FLOAT_EQ(f(sh + 12), -0.05f);
  }
  EXPECT_FLOAT_EQ(f(48), 0.4f) << "max(0, SH . (L, 1)) with L = -forward";
  EXPECT_FLOAT_EQ(f(60), 0.4f);
  EXPECT_FLOAT_EQ(f(72), -1.0f);
  EXPECT_FLOAT_EQ(f(80), 0.5f);
  EXPECT_FLOAT_EQ(f(92), 2.0f);
  uint32_t words[2];
  std::memcpy(words, bytes + 96, 8);
  EXPECT_EQ(words[0], 1u);
  EXPECT_EQ(words[1], 7u);
}

TEST(XRayConstants, SphereWorldTurnsTheMeshAxisOntoTheCapsule) {
  const Vec3 start{1, 2, 3};
  Mat44 w = XRay_SphereWorld(start, Vec3{0, 0, 0}, 0.0f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(w.m[r][c], r == c ? 1.0f : 0.0f) << "a sphere is drawn unrotated";
  EXPECT_EQ(w.m[3][0], 1.0f);
  EXPECT_EQ(w.m[3][2], 3.0f);
  w = XRay_SphereWorld(start, Vec3{1, 0, 0}, 2.0f);
  const Vec3 tip = Mat44_TransformPoint(w, Vec3{0, 0, 2});
  EXPECT_NEAR(tip.x, 3.0f, 1e-5f);
  EXPECT_NEAR(tip.y, 2.0f, 1e-5f);
  EXPECT_NEAR(tip.z, 3.0f, 1e-5f);
}

TEST(XRayConstants, FadeAndInnerAlpha) {
  const float fade[4] = {1.0f / 0.4f, 0.0f, 3.0f, 1.45f};
  EXPECT_FLOAT_EQ(XRay_FadeAlpha(0.0f, fade), 0.0f) << "nothing at the rim";
  EXPECT_FLOAT_EQ(XRay_FadeAlpha(0.2f, fade), 1.0f - 0.125f);
  EXPECT_FLOAT_EQ(XRay_FadeAlpha(5.0f, fade), 1.0f);
  EXPECT_FLOAT_EQ(XRay_InnerAlpha(0.0f, fade, true), 0.49f);
  EXPECT_FLOAT_EQ(XRay_InnerAlpha(0.2f, fade, false), 0.875f * 0.875f);
}

// The window's screen test: a capsule on a 200 x 100 screen whose ends
// project to (-0.2, 0) and (0.2, 0) with screen radii 0.1 (the vertical
// scale s = 2 halves the y offsets), and the same ends with unequal radii.
TEST(XRayConstants, CapsuleInsideDistanceAcrossTheScreen) {
  XRaySphereConstantsPS k{};
  const float two[4] = {2.0f / 200.0f, 2.0f / 100.0f, 1.0f, 1.0f};
  std::memcpy(k.twoOverScreen, two, sizeof two);
  k.cameraTanHalfFov[2] = 2.0f;
  auto set = [&](float r1, float r2) {
    const float a[4] = {-0.2f, 0.0f, 5.0f, r1}, b[4] = {0.2f, 0.0f, 5.0f, r2};
    std::memcpy(k.capsule1, a, sizeof a);
    std::memcpy(k.capsule2, b, sizeof b);
  };
  // Pixel (x, y) of NDC (u, v): x = (u + 1) 100, y = (v + 1) 50.
  auto px = [](float u) { return (u + 1.0f) * 100.0f; };
  auto py = [](float v) { return (v + 1.0f) * 50.0f; };
  struct Case {
    const char* what;
    float r1, r2, u, v, scale, t;
    bool answers;
  };
  const Case cases[] = {
      {"on the axis between the ends", 0.1f, 0.1f, 0.0f, 0.0f, 1.0f, 1.0f, true},
      {"half way to the side (y over s)", 0.1f, 0.1f, 0.0f, 0.1f, 1.0f, 0.5f, true},
      {"on the rim", 0.1f, 0.1f, 0.0f, 0.2f, 1.0f, 0.0f, true},
      {"outside, past an end", 0.1f, 0.1f, 0.5f, 0.0f, 1.0f, 0.0f, true},
      {"inside the end's round cap", 0.1f, 0.1f, 0.25f, 0.0f, 1.0f, 0.5f, true},
      {"the radii scaled by 1.45", 0.1f, 0.1f, 0.0f, 0.1f, 1.45f, 1.0f - 0.05f / 0.145f, true},
      {"the wider end's centre", 0.05f, 0.15f, 0.2f, 0.0f, 1.0f, 1.0f, true},
      {"the narrower end's centre", 0.05f, 0.15f, -0.2f, 0.0f, 1.0f, 1.0f, true},
      {"no radius", 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, false},
  };
  for (const Case& c : cases) {
    set(c.r1, c.r2);
    float t = -1.0f;
    EXPECT_EQ(XRay_CapsuleInside(k, px(c.u), py(c.v), c.scale, &t), c.answers) << c.what;
    if (c.answers) {
      EXPECT_NEAR(t, c.t, 1e-4f) << c.what;
    }
  }
  // Ends closer than 0.0001 leave the larger circle alone.
  const float a[4] = {0.0f, 0.0f, 5.0f, 0.1f}, b[4] = {0.00001f, 0.0f, 5.0f, 0.2f};
  std::memcpy(k.capsule1, a, sizeof a);
  std::memcpy(k.capsule2, b, sizeof b);
  float t = 0.0f;
  ASSERT_TRUE(XRay_CapsuleInside(k, px(0.0f), py(0.1f), 1.0f, &t));
  EXPECT_NEAR(t, 0.75f, 1e-3f);

  // The window's colour: black whatever the ring, opaque from 0.4 of the
  // way in; the halo's ring peaks half way in.
  const float fade[4] = {1.0f / 0.4f, 0.0f, 3.0f, 1.45f};
  std::memcpy(k.fadeParams, fade, sizeof fade);
  const float halo[4] = {1.0f, 0.5f, 0.25f, 2.0f};
  std::memcpy(k.sphereColour, halo, sizeof halo);
  float colour[4];
  XRay_SphereColour(k, 0.5f, colour);
  EXPECT_FLOAT_EQ(colour[0], 1.0f);
  EXPECT_FLOAT_EQ(colour[2], 0.25f);
  EXPECT_FLOAT_EQ(colour[3], 1.0f);
  XRay_SphereColour(k, 0.25f, colour);
  EXPECT_FLOAT_EQ(colour[1], 0.5f * 0.25f) << "ring 0.5 squared";
  EXPECT_FLOAT_EQ(colour[3], 1.0f - 0.375f * 0.375f * 0.375f);
  XRay_SphereColour(k, 0.0f, colour);
  EXPECT_FLOAT_EQ(colour[3], 0.0f) << "nothing at the rim";
}

// ---- draws on the device stand-in --------------------------------------------------

enum : uint32_t { kSkin = 301, kBodyMesh = 0x100, kArmMesh = 0x101, kInnerMesh = 0x102, kBulletMesh = 0x103 };

class XRayDrawTest : public RenderTest {
 protected:
  CameraSnapshot cameras_;  // put back after TearDown
  void SetUp() override {
    RenderTest::SetUp();
    Start();
    SkinRenderer_Init();
    XRay_Init();
    MaterialRecord* existing = nullptr;
    if (!Material_GetOrCreate(kSkin, &existing)) {
      ASSERT_NE(existing, nullptr);
    }
    Camera_Reset();
    Camera_SetPosition(Vec3{0, 0, 0}, true);
    Camera_SetOrientation(Matrix3_Identity());
    Load(kBodyMesh, 1);
    Load(kArmMesh, 2);
    Load(kInnerMesh, 3);
    Load(kBulletMesh, 4);
    body.nameHash = kBodyMesh;
    arm.nameHash = kArmMesh;
    inner.nameHash = kInnerMesh;
    bullet.nameHash = kBulletMesh;
    for (SkinnedModel* s : {&body, &arm, &inner, &bullet}) s->boneCount = 1;
    model.skeletons[0] = &body;
    model.skeletons[2] = &inner;
    model.position = Vec3{0, 0, 10};
    extra.skeletons[0] = &bullet;
    extra.position = Vec3{0, 0, 9};
    object.enabled = 1;
    object.capsuleStart = Vec3{0, 0, 10};
    object.capsuleEnd = Vec3{0, 0.5f, 10};
    object.haloStart = Vec3{0, 0, 10};
    object.haloEnd = Vec3{0, 0.2f, 10};
    object.extraModel = &extra;
  }
  void TearDown() override {
    model.skeletons[0] = model.skeletons[1] = model.skeletons[2] = nullptr;
    extra.skeletons[0] = nullptr;
    SkinRenderer_FrameState()->translucentOverride = false;
    SkinMeshTable_Clear();
    XRay_Release();
    SkinRenderer_Release();
    Materials_Release(true);
    RenderTest::TearDown();
  }
  // A mesh of `submeshes` triangles, each its own submesh.
  void Load(uint32_t id, uint32_t submeshes) { SkinMeshTest_LoadTriangles(id, std::vector<uint32_t>(submeshes, kSkin)); }
  // The index count of every indexed draw (3 per mesh triangle, 3072 per
  // capsule) and the draws' depth-stencil-free fingerprint: the pixel shader.
  std::vector<uint32_t> Counts() {
    std::vector<uint32_t> out;
    for (const gpu::DrawRecord& r : Draws()) out.push_back(r.count);
    return out;
  }
  SkinnedModel body, arm, inner, bullet;
  ModelInstance model, extra;
  XRayObject object;
};

TEST_F(XRayDrawTest, TheOpaquePassDrawsTheBodyPlainly) {
  XRayObject_Draw(&object, &model);
  EXPECT_EQ(Counts(), (std::vector<uint32_t>{3})) << "slots 0 and 1 of the body; the inner slot stays hidden";
}

TEST_F(XRayDrawTest, TheTranslucentPassMarksOpensAWindowAndShowsTheInside) {
  SkinRenderer_FrameState()->translucentOverride = true;
  // Slots 0 and 2 filled: slots 0 and 1 are outer, slot 2 (three
  // submeshes) inner, drawn for depth and then for colour.
  XRayObject_Draw(&object, &model);
  const std::vector<uint32_t> all = {3, 3072, 3, 3, 3, 3, 3, 3, 3072, 3, 3, 3, 3};
  EXPECT_EQ(Counts(), all);
  const std::vector<gpu::DrawRecord> draws = Draws();
  EXPECT_EQ(draws[1].shaders[0], XRay_Objects()->spherePs->shader->Hash());
  EXPECT_EQ(draws[2].shaders[0], XRay_Objects()->xrayPs->shader->Hash());
  EXPECT_EQ(draws[2].blend, XRay_Objects()->noColour->state) << "the first inner walk lays depth only";
  EXPECT_EQ(draws[5].blend, XRay_Objects()->alpha->state);
  // The window's vertex constants: the capsule's scale and length.
  gpu::Resource* vs = XRay_Objects()->sphereVsConstants->buffer;
  float centre[4];
  std::memcpy(centre, vs->SubresourceMemory(0) + 64, 16);
  EXPECT_FLOAT_EQ(centre[0], 1.45f * 0.25f);
  EXPECT_FLOAT_EQ(centre[3], 0.5f);
}

TEST_F(XRayDrawTest, WithoutTheHaloTheBulletStillDraws) {
  SkinRenderer_FrameState()->translucentOverride = true;
  object.haloEnabled = 0;
  XRayObject_Draw(&object, &model);
  EXPECT_EQ(Counts(), (std::vector<uint32_t>{3, 3072, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}));
  // Three filled slots: slots 0 and 1 outer, slot 2 inner; a capsule end at
  // the near plane stops the X-ray before anything is drawn.
  model.skeletons[1] = &arm;
  const size_t before = Draws().size();
  XRayObject_Draw(&object, &model);
  EXPECT_EQ(Draws().size() - before, 3u + 1 + 6 + 4);
  object.capsuleStart = Vec3{0, 0, 0.2f};
  const size_t later = Draws().size();
  XRayObject_Draw(&object, &model);
  EXPECT_EQ(Draws().size(), later);
}

TEST_F(XRayDrawTest, XRayPiecesDrawAfterTheHaloAndOtherAttachmentsWithTheBody) {
  ModelInstance gear, piece;
  gear.skeletons[0] = &bullet;  // four submeshes
  piece.skeletons[0] = &arm;    // two submeshes
  HungModel gearNode(&gear, 5);
  HungModel pieceNode(&piece, int32_t(0u - kXRayAttachmentIdBase));  // X-ray piece 0
  gearNode.nextSibling = &pieceNode;
  model.nodes = &gearNode;
  object.haloEnabled = 0;
  object.extraModel = nullptr;
  XRayObject_Draw(&object, &model);
  EXPECT_EQ(Counts().size(), 1u + 4 + 2) << "the opaque pass draws every attachment plainly";
  SkinRenderer_FrameState()->translucentOverride = true;
  const size_t before = Draws().size();
  XRayObject_Draw(&object, &model);
  std::vector<uint32_t> translucent = Counts();
  translucent.erase(translucent.begin(), translucent.begin() + long(before));
  // Mark: the body and the gear; the window; the inner slot twice; the piece.
  EXPECT_EQ(translucent, (std::vector<uint32_t>{3, 3, 3, 3, 3, 3072, 3, 3, 3, 3, 3, 3, 3, 3}));
  model.nodes = nullptr;
  gear.skeletons[0] = piece.skeletons[0] = nullptr;
}

// The window on the rasteriser: over a grey 128 x 64 frame whose left half
// is marked in the stencil (as the mark pass leaves a body's pixels), the
// capsule darkens the marked pixels near its axis to black and leaves the
// unmarked ones and those far from it as they were.
TEST_F(XRayDrawTest, TheWindowDarkensOnlyTheMarkedPixelsInsideTheCapsule) {
  constexpr uint32_t kW = 128, kH = 64;
  RenderDevice* rd = RenderDevice_Get();
  rd->backBufferWidth = kW;
  rd->backBufferHeight = kH;
  gpu::Device* dev = rd->device;
  gpu::Context* ctx = rd->context;
  gpu::TextureDesc ct{kW, kH, 1, 1, 1, gpu::kFmtR8G8B8A8Unorm, 1, 0, gpu::kUsageDefault, gpu::kBindRenderTarget, 0, 0};
  gpu::Resource* colour = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, ct, nullptr, &colour), gpu::kOk);
  gpu::View* cv = nullptr;
  ASSERT_EQ(dev->CreateTargetView(colour, nullptr, &cv), gpu::kOk);
  gpu::TextureDesc dt{kW, kH, 1, 1, 1, gpu::kFmtR32G8X24Typeless, 1, 0, gpu::kUsageDefault, gpu::kBindDepthStencil,
                      0, 0};
  gpu::Resource* depth = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, dt, nullptr, &depth), gpu::kOk);
  gpu::ViewDesc dd{};
  dd.format = gpu::kFmtD32FloatS8X24Uint;
  dd.dimension = gpu::kViewTexture2D;
  dd.mipLevels = 1;
  gpu::View* dv = nullptr;
  ASSERT_EQ(dev->CreateDepthView(depth, &dd, &dv), gpu::kOk);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  ctx->ClearRenderTarget(cv, grey);
  ctx->ClearDepthStencil(dv, 3, 1.0f, 0);
  uint8_t* d = depth->SubresourceMemory(0);
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x = 0; x < kW / 2; ++x) d[y * depth->SubresourceRowPitch(0) + x * 8 + 4] = 8;
  const gpu::RasterVertexProgram savedVs = gpu::Raster_VertexProgram(kMeshProgramBase + kMeshShaderXRaySphereVs);
  const gpu::RasterPixelProgram savedPs = gpu::Raster_PixelProgram(kMeshProgramBase + kMeshShaderXRaySpherePs);
  const gpu::RasterPixelProgram savedInner = gpu::Raster_PixelProgram(kMeshProgramBase + kMeshShaderXRayPs);
  XRayPrograms_Register();
  gpu::Raster_Enable(true);
  ctx->SetRenderTargets(1, &cv, dv);
  const gpu::Viewport port{0, 0, float(kW), float(kH), 0, 1};
  ctx->SetViewports(1, &port);
  // A capsule across the middle of the view, 10 m ahead: from 0.6 m left
  // to 0.6 m right of the centre, radius 0.25.
  object.capsuleStart = Vec3{-0.6f, 0, 10};
  object.capsuleEnd = Vec3{0.6f, 0, 10};
  const Camera* camera = Camera_Current();
  ASSERT_NE(camera, nullptr);
  const Vec3 ends[2] = {object.capsuleEnd, object.capsuleStart};
  Vec3 view[2];
  float radii[2], nearDepths[2];
  ASSERT_TRUE(XRay_ProjectCapsule(*camera, ends, view, radii, nearDepths, object.radius));
  const float black[4] = {0, 0, 0, 1};
  XRay_DrawSphere(&object, true, radii, view, Vec3{1, 0, 0}, 1.2f, 0.4f, 3.0f, black);
  gpu::Raster_Enable(false);
  // The pixel of a view-space point (x right, y down, z ahead).
  const float k = camera->cotHalfFovX, ky = camera->cotHalfFovY;
  auto red = [&](float vx, float vy, float vz) {
    const uint32_t x = uint32_t((k * vx / vz + 1.0f) * 0.5f * kW), y = uint32_t((ky * vy / vz + 1.0f) * 0.5f * kH);
    return colour->SubresourceMemory(0)[y * colour->SubresourceRowPitch(0) + x * 4];
  };
  EXPECT_LE(red(-0.3f, 0, 10), 2) << "marked, on the capsule's axis: black";
  EXPECT_GE(red(0.3f, 0, 10), 126) << "unmarked, on the axis: untouched";
  EXPECT_LE(red(0.3f, 0, 10), 129);
  EXPECT_GE(red(-0.3f, 2.0f, 10), 126) << "marked, far below the capsule: untouched";
  const uint8_t rim = red(-0.3f, 0.34f, 10);
  EXPECT_GT(rim, 2) << "towards the rim (1.45 times the radius) the window fades";
  EXPECT_LT(rim, 128);
  ctx->ClearState();
  gpu::Raster_SetVertexProgram(kMeshProgramBase + kMeshShaderXRaySphereVs, nullptr);
  gpu::Raster_SetVertexProgram(kMeshProgramBase + kMeshShaderXRaySphereVs, savedVs);
  gpu::Raster_SetPixelProgram(kMeshProgramBase + kMeshShaderXRaySpherePs, nullptr);
  gpu::Raster_SetPixelProgram(kMeshProgramBase + kMeshShaderXRaySpherePs, savedPs);
  gpu::Raster_SetPixelProgram(kMeshProgramBase + kMeshShaderXRayPs, nullptr);
  gpu::Raster_SetPixelProgram(kMeshProgramBase + kMeshShaderXRayPs, savedInner);
  cv->Release();
  dv->Release();
  colour->Release();
  depth->Release();
}

// The scene service's answer the X-ray object's Draw reaches.
class XRayScene : public SceneService {
 public:
  void XRayObject_Draw(XRayObject* o, ModelInstance* m) override { ::XRayObject_Draw(o, m); }
};

TEST_F(XRayDrawTest, TheModelPassesRunTheBodiesHooksIntoTheXRayView) {
  XRayScene scene;
  SceneService* before = SceneService_Get();
  SceneService_Install(&scene);
  GameEntityBody* body = new GameEntityBody(2, 8400);
  body->renderModel.modelInstance = &model;
  XRayObject* x = new XRayObject;
  x->enabled = 1;
  x->capsuleStart = object.capsuleStart;
  x->capsuleEnd = object.capsuleEnd;
  x->haloStart = object.haloStart;
  x->haloEnd = object.haloEnd;
  x->extraModel = &extra;
  ModelRenderExtras_SetVisual(&body->renderHook, x);
  body->Update();  // an active hook is listed by its body's update
  RenderScene_RunBodyRenderHooks(false);
  EXPECT_EQ(Counts(), (std::vector<uint32_t>{3})) << "the opaque pass draws the body plainly";
  RenderScene_RunBodyRenderHooks(true);
  const std::vector<uint32_t> all = {3, 3, 3072, 3, 3, 3, 3, 3, 3, 3072, 3, 3, 3, 3};
  EXPECT_EQ(Counts(), all) << "the translucent pass marks, opens the capsule window and shows the inside";
  EXPECT_FALSE(SkinRenderer_FrameState()->translucentOverride) << "the pass flag is put back";
  body->renderModel.modelInstance = nullptr;
  delete body;
  SceneService_Install(before);
}

// The dissolve controller's queue as the model passes reach it through a
// body's hook: each pass queues the model once, with the pass flag the skin
// effect reads.
class QueueingProbes : public GameEntitiesPlaneProbes {
 public:
  bool PlaneProbe_Check(PlaneProbe*) override { return true; }
  void PlaneProbe_QueueDraw(PlaneProbe* probe, ModelInstance* m) override {
    queued.push_back({m, SkinRenderer_FrameState()->translucentOverride});
    EXPECT_EQ(probe, expected);
  }
  std::vector<std::pair<ModelInstance*, bool>> queued;
  PlaneProbe* expected = nullptr;
};

TEST_F(XRayDrawTest, TheModelPassesRunTheBodiesHooksIntoTheDissolveQueue) {
  QueueingProbes probes;
  GameEntitiesPlaneProbes* before = GameEntitiesPlaneProbes_Get();
  GameEntitiesPlaneProbes_Install(&probes);
  alignas(8) static unsigned char record[64];
  probes.expected = reinterpret_cast<PlaneProbe*>(record);
  GameEntityBody* body = new GameEntityBody(2, 8401);
  body->renderModel.modelInstance = &model;
  ModelRenderExtras_SetPlaneEffect(&body->renderHook, probes.expected);
  body->Update();
  RenderScene_RunBodyRenderHooks(false);
  RenderScene_RunBodyRenderHooks(true);
  ASSERT_EQ(probes.queued.size(), 2u) << "one queued draw in each model pass";
  EXPECT_FALSE(probes.queued[0].second) << "the opaque pass first";
  EXPECT_TRUE(probes.queued[1].second) << "then the translucent pass";
  EXPECT_EQ(probes.queued[0].first, probes.queued[1].first);
  EXPECT_EQ(Counts(), std::vector<uint32_t>{}) << "the dissolve draws from its queue, not in the pass";
  body->renderModel.modelInstance = nullptr;
  delete body;
  probes.queued.clear();
  RenderScene_RunBodyRenderHooks(false);
  EXPECT_TRUE(probes.queued.empty()) << "a destroyed body leaves the listed hooks";
  GameEntitiesPlaneProbes_Install(before);
}

}  // namespace xray_view_test
