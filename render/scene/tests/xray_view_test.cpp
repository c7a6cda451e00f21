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
#include "render/scene/meshes/xray_view.h"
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

}  // namespace xray_view_test
