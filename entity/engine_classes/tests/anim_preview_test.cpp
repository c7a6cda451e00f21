/*
 * Tests the animation preview's saved bodies, its stepping through names, its on-screen label and
 * its submission for rendering. The fixture installs a fake screen and a text recorder for each
 * test, while the fake scene is installed only by the test that needs it. Bodies come from the
 * engine class writer and are loaded either into a level object, to compare its data, or into a
 * runtime object, which Update and SubmitForRender then drive. The fixture owns the runtimes and
 * deletes them in TearDown.
 */
#include "entity/engine_classes/presentation/anim_preview.h"

#include <string>

#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "foundation/containers/string.h"
#include "foundation/math/screen_vector.h"
#include "resources/services/render_service.h"
#include "tools/engine_class_writer.h"

namespace {

// A camera at the origin that sees every point in front of it at the
// screen's centre.
class PreviewScreen : public ScreenServices {
 public:
  bool ProjectToScreen(Vec3* point, bool) override {
    // Points in the camera's plane or behind it, with z of 0 or less, are refused.
    if (point->z <= 0.0f) return false;
    *point = Vec3{0.5f, 0.5f, point->z};
    return true;
  }
};

class PreviewTextRecorder : public RenderService {
 public:
  void DebugText_Print(float, float y, float, uint32_t colour, uint32_t flags, const char* text) override {
    lines.push_back(text);
    ys.push_back(y);
    // Checked on each print, so a wrong colour or flag fails whichever test drew the label.
    EXPECT_EQ(colour, kAnimPreviewLabelColour);
    EXPECT_EQ(flags, kAnimPreviewLabelFlags);
  }
  // The label test computes its line spacing from these numbers: 1.1 * 20 / 720, about 0.031 of
  // the screen height.
  bool DebugFont_Metrics(float* lineHeight, float* scale, float* screenHeight) override {
    *lineHeight = 20.0f;
    *scale = 1.0f;
    *screenHeight = 720.0f;
    return true;
  }
  std::vector<std::string> lines;
  std::vector<float> ys;
};

class PreviewScene : public SceneService {
 public:
  void SceneModelList_Add(ModelInstance* m, uint32_t kind) override { models.push_back({m, kind}); }
  void ShadowCasterList_Add(ModelInstance* m) override { casters.push_back(m); }
  bool ShadowCasters_Collecting() override { return collecting; }
  std::vector<std::pair<ModelInstance*, uint32_t>> models;
  std::vector<ModelInstance*> casters;
  bool collecting = false;
};

class AnimPreviewTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    ScreenServices_Install(&screen_);
    RenderService_Install(&text_);
  }
  void TearDown() override {
    // The runtimes go first, while the services they may call are still installed.
    for (AnimPreviewRuntime* p : runtimes_) delete p;
    runtimes_.clear();
    SceneService_Install(nullptr);
    RenderService_Install(nullptr);
    ScreenServices_Install(nullptr);
    EngineClassTest::TearDown();
  }
  AnimPreviewRuntime* Runtime(EntityGuid guid, const EngineClassWriterAnimPreview& w) {
    const std::vector<uint8_t> body = EngineClassWriter_AnimPreview(w);
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    auto* p = static_cast<AnimPreviewRuntime*>(AnimPreviewRuntime_CreateFromChunk(guid, &s));
    // Catches a loader that stops short of the body's end even if the fields it read look right.
    EXPECT_EQ(s.position, body.size());
    runtimes_.push_back(p);
    return p;
  }
  static std::vector<std::string> Names(const AnimPreviewData& d) {
    std::vector<std::string> out;
    // Only animCount entries are read, and an empty String becomes an empty text without being
    // asked for its characters.
    for (uint32_t i = 0; i < d.animCount; ++i)
      out.push_back(String_IsEmpty(&d.animNames[i]) ? "" : String_Text(&d.animNames[i]));
    return out;
  }
  // Loads a written body into the entity, read whole unless told otherwise.
  static void LoadPreview(Entity* e, const std::vector<uint8_t>& body, bool whole = true) {
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    e->Load(&s);
    // A refused body may stop anywhere, so a caller testing one passes false.
    if (whole) {
      EXPECT_EQ(s.position, body.size());
    }
  }
  static std::vector<int32_t> Models(const AnimPreviewData& d) { return {d.modelHashes.begin(), d.modelHashes.end()}; }
  PreviewScreen screen_;
  PreviewTextRecorder text_;
  PreviewScene scene_;
  std::vector<AnimPreviewRuntime*> runtimes_;
};

TEST_F(AnimPreviewTest, BodiesOfEachVersionLoadAndSaveBackAsVersionThree) {
  EngineClassWriterAnimPreview v2;
  v2.version = 2;
  v2.modelHash = 0x77;
  v2.position[0] = 4.0f;
  v2.rotation[1] = 0.5f;
  v2.animNames = {"idle", "walk"};
  auto* old = Make<AnimPreviewObject>(EntityGuid(8400));
  LoadPreview(old, EngineClassWriter_AnimPreview(v2));
  // The single hash of version 2 fills the first of three slots, while the version 3 list below
  // keeps its own length of two.
  EXPECT_EQ(Models(old->data), (std::vector<int32_t>{0x77, 0, 0}));
  EXPECT_EQ(Names(old->data), (std::vector<std::string>{"idle", "walk"}));
  EXPECT_FLOAT_EQ(old->data.position.x, 4.0f);
  EXPECT_FLOAT_EQ(old->data.rotation.m[0][1], 0.5f);

  EngineClassWriterAnimPreview v3 = v2;
  v3.version = 3;
  v3.modelHashes = {0x11, 0x22};
  auto* current = Make<AnimPreviewObject>(EntityGuid(8401));
  LoadPreview(current, EngineClassWriter_AnimPreview(v3));
  EXPECT_EQ(Models(current->data), (std::vector<int32_t>{0x11, 0x22}));

  // What a version 2 body saves reads back the same, as version 3.
  const std::vector<uint8_t> saved = Saved(old);
  auto* again = Make<AnimPreviewObject>(EntityGuid(8402));
  LoadPreview(again, saved);
  EXPECT_EQ(Models(again->data), Models(old->data));
  EXPECT_EQ(Names(again->data), Names(old->data));
  // Comparing the bytes too shows that a second load and save changes nothing, including fields
  // not checked one by one above.
  EXPECT_EQ(Saved(again), saved);
}

TEST_F(AnimPreviewTest, ADamagedBodyIsRefusedWholeAndAnOtherNameBlockVersionEndsTheBlock) {
  EngineClassWriterAnimPreview hostile;
  hostile.animNames = {"idle"};
  // Claims 0x40000000 names where the body holds one. The load must reject the count and leave the
  // model hashes at their defaults as well.
  hostile.nameCountOverride = 0x40000000;
  auto* p = Make<AnimPreviewObject>(EntityGuid(8410));
  LoadPreview(p, EngineClassWriter_AnimPreview(hostile), false);
  EXPECT_EQ(p->data.animCount, 0u);
  EXPECT_EQ(Models(p->data), (std::vector<int32_t>{0, 0, 0}));

  // Each cut of a good body leaves the defaults.
  EngineClassWriterAnimPreview good;
  good.animNames = {"idle", "run"};
  good.modelHashes = {5};
  const std::vector<uint8_t> body = EngineClassWriter_AnimPreview(good);
  // Runs from an empty body to one byte short of the whole, with a new object each time so that no
  // earlier load can hide a partial one.
  for (size_t cut = 0; cut < body.size(); ++cut) {
    AnimPreviewObject o(8411);
    MemReadStream s(body.data(), uint32_t(cut));
    ChunkReader_EnterBody(&s, uint32_t(cut));
    o.Load(&s);
    EXPECT_EQ(o.data.animCount, 0u) << cut;
    EXPECT_EQ(Models(o.data), (std::vector<int32_t>{0, 0, 0})) << cut;
  }

  EngineClassWriterAnimPreview other;
  other.version = 2;
  // A name block of another version gives no names, yet the body is still read to its end, which
  // LoadPreview checks.
  other.nameBlockVersion = 2;
  other.animNames = {};
  auto* q = Make<AnimPreviewObject>(EntityGuid(8412));
  LoadPreview(q, EngineClassWriter_AnimPreview(other));
  EXPECT_EQ(q->data.animCount, 0u);
}

TEST_F(AnimPreviewTest, StepsWrapAndDoNothingOnAnEmptyList) {
  EngineClassWriterAnimPreview w;
  w.animNames = {"a", "b", "c"};
  AnimPreviewRuntime* p = Runtime(8420, w);
  // With three names, stepping back from index 0 wraps to 2, and stepping forward from 2 wraps to
  // 0.
  AnimPreview_PrevAnim(p);
  EXPECT_EQ(p->animIndex, 2u);
  AnimPreview_NextAnim(p);
  EXPECT_EQ(p->animIndex, 0u);
  AnimPreview_NextAnim(p);
  EXPECT_EQ(p->animIndex, 1u);

  EngineClassWriterAnimPreview empty;
  AnimPreviewRuntime* e = Runtime(8421, empty);
  // With a count of 0 there is no index to wrap to, so both steps must leave it at 0.
  AnimPreview_NextAnim(e);
  AnimPreview_PrevAnim(e);
  EXPECT_EQ(e->animIndex, 0u);
}

TEST_F(AnimPreviewTest, OnlyTheNearestWithinEightUnitsPrintsItsLabel) {
  EngineClassWriterAnimPreview near;
  near.position[2] = 3.0f;
  near.animNames = {"walk"};
  EngineClassWriterAnimPreview far = near;
  far.position[2] = 5.0f;
  // The farther one is made first and updated first, so that order cannot pass for nearness.
  AnimPreviewRuntime* farther = Runtime(8431, far);
  AnimPreviewRuntime* nearer = Runtime(8430, near);
  EXPECT_EQ(AnimPreview_FindNearest(), nearer);

  // The first update makes the model instance; the next ones draw.
  for (AnimPreviewRuntime* p : {farther, nearer}) p->Update();
  ASSERT_NE(nearer->modelInstance, nullptr);
  text_.lines.clear();
  for (AnimPreviewRuntime* p : {farther, nearer}) p->Update();
  // Two lines are a single label, name and timer, although both runtimes were updated.
  ASSERT_EQ(text_.lines.size(), 2u);
  EXPECT_EQ(text_.lines[0], "Anim: walk");
  EXPECT_EQ(text_.lines[1].rfind("Timer: ", 0), 0u) << text_.lines[1];
  EXPECT_NEAR(text_.ys[1] - text_.ys[0], 1.1f * 20.0f / 720.0f, 1e-6f);

  // Out of range: no label, and no pick at 8 units.
  nearer->animIndex = 7;
  text_.lines.clear();
  nearer->Update();
  ASSERT_FALSE(text_.lines.empty());
  EXPECT_EQ(text_.lines[0], "Anim: *UNKNOWN*");
  // A distance of exactly 8 units is already out of range: the limit is exclusive.
  nearer->data.position.z = 8.0f;
  farther->data.position.z = 9.0f;
  EXPECT_EQ(AnimPreview_FindNearest(), nullptr);
  text_.lines.clear();
  nearer->Update();
  EXPECT_TRUE(text_.lines.empty());
}

TEST_F(AnimPreviewTest, AShownModelGoesToTheModelListAndToTheCastersWhileTheyAreCollected) {
  // The fixture's scene: it outlives the runtime, whose end may reach it.
  PreviewScene& scene = scene_;
  SceneService_Install(&scene);
  EngineClassWriterAnimPreview w;
  w.modelHashes = {0};
  AnimPreviewRuntime* p = Runtime(8440, w);
  p->SubmitForRender();
  EXPECT_TRUE(scene.models.empty());  // no instance yet
  p->Update();
  ASSERT_NE(p->modelInstance, nullptr);
  // An instance without a bound model has nothing to draw.
  p->SubmitForRender();
  EXPECT_TRUE(scene.models.empty());
  // One bound slot is enough for SubmitForRender to treat the instance as drawable; the test loads
  // no real model.
  p->modelInstance->boundSlotCount = 1;
  scene.collecting = true;
  p->SubmitForRender();
  ASSERT_EQ(scene.models.size(), 1u);
  EXPECT_EQ(scene.models[0].second, kSceneModelKindPreview);
  EXPECT_EQ(scene.casters.size(), 1u);
  // Set back before teardown, so that the instance does not end its life claiming a slot that was
  // never really bound.
  p->modelInstance->boundSlotCount = 0;
}

}  // namespace
