/*
 * Builds effect sets with the writer, loads them through a chunk reader and checks the result: the
 * weight of points, which sets are refused, and who owns what an effect holds. The small shape and
 * effect makers fill writer records, and LoadSet turns a whole writer set into bytes and back into
 * an EffectSet. The last test goes further: an entity loads a body, sends its state, and the
 * captured payload is fed back by hand to create the runtime object. Colour curve sets load only
 * while a reader is installed, so the fixture removes it after each test.
 */
#include <cmath>

#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/engine_classes/presentation/effect_volume.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "tools/effect_entity_writer.h"

namespace {
// Takes a low and high pair for each axis, not two corner points, because the record's fields are
// in that order.
VolumeShapeRecord Box(float x0, float x1, float y0, float y1, float z0, float z1) {
  VolumeShapeRecord s;
  s.type = kVolumeShapeBox;
  s.fields = {x0, x1, y0, y1, z0, z1};
  return s;
}
VolumeShapeRecord Sphere(float x, float y, float z, float r) {
  VolumeShapeRecord s;
  s.type = kVolumeShapeSphere;
  s.fields = {x, y, z, r};
  return s;
}
// The shape is not centred on y and does not rise from it: with y = 0 and h = 3 the weight cases
// count y = -1 as in range and y = 0.5 as out of range.
VolumeShapeRecord Cylinder(float x, float y, float z, float r, float h) {
  VolumeShapeRecord s;
  s.type = kVolumeShapeCylinder;
  s.fields = {x, y, z, r, h};
  return s;
}
// The words are the record's payload as raw 32-bit values, so a test can write any kind, even one
// the loader does not know.
EffectSetWriterEffect Effect(uint32_t type, std::vector<uint32_t> words = {}) {
  EffectSetWriterEffect e;
  e.typeHash = type;
  e.words = std::move(words);
  return e;
}

class EffectVolumeTest : public EngineClassTest {
 protected:
  // The installed ops are a local of the test that set them, so they are removed here, which also
  // covers a test that a failed assertion ends early.
  void TearDown() override {
    ColourCurveSet_SetOps(nullptr);
    EngineClassTest::TearDown();
  }
  // Returns the loader's verdict instead of asserting it, so that a test can also expect a
  // refusal.
  static bool LoadSet(EffectSet* set, const EffectSetWriterSet& w) {
    const std::vector<uint8_t> bytes = EffectSetWriter_Set(w);
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    return EffectSet_Load(set, &s);
  }
};

// Weights over the falloff shapes and the core volume, as the renderer
// blends towards them.
TEST_F(EffectVolumeTest, WeightsOfPoints) {
  // The last case shows that shapes do not simply combine by the larger weight. Its point is 1.5
  // from the sphere's centre, well inside the radius of 3, yet being out of the cylinder's range
  // brings the whole result to 0.
  struct Case {
    const char* what;
    std::vector<VolumeShapeRecord> falloff, core;
    Vec3 point;
    float weight;
  } cases[] = {
      {"inside a core volume alone", {}, {Box(-1, 1, -1, 1, -1, 1)}, {0, 0, 0}, 1.0f},
      {"outside a core volume alone", {}, {Box(-1, 1, -1, 1, -1, 1)}, {3, 0, 0}, 0.0f},
      {"a sphere's centre", {Sphere(0, 0, 0, 2)}, {}, {0, 0, 0}, 1.0f},
      {"on a sphere's surface", {Sphere(0, 0, 0, 2)}, {}, {0, 2, 0}, 0.0f},
      {"half way up a box along z", {Box(-1, 1, -1, 1, 0, 4)}, {}, {0, 0, 2}, 0.5f},
      {"the larger of two shapes", {Box(-1, 1, -1, 1, 0, 4), Sphere(0, 0, 2, 2)}, {}, {0, 0, 1}, 0.75f},
      {"a cylinder's axis inside its range", {Cylinder(0, 0, 0, 2, 3)}, {}, {0, -1, 0}, 1.0f},
      {"below a cylinder's range, in a sphere", {Sphere(0, 2, 0, 3), Cylinder(0, 0, 0, 2, 3)}, {}, {0, 0.5f, 0},
       0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EffectSetWriterSet w;
    w.falloff.shapes = c.falloff;
    w.core.shapes = c.core;
    EffectSet set;
    ASSERT_TRUE(LoadSet(&set, w));
    EXPECT_NEAR(EffectVolume_TargetWeight(set, c.point), c.weight, 1e-5f);
  }
}

// A box turned a quarter about y grades along its own z axis.
TEST_F(EffectVolumeTest, RotatedBoxGradesInItsFrame) {
  EffectSetWriterSet w;
  VolumeShapeRecord b = Box(-1, 1, -1, 1, -2, 2);
  // A quarter turn has a half angle of 45 degrees, whose sine and cosine are both sqrt(0.5), so y
  // and w of the quaternion get the same value.
  const float h = std::sqrt(0.5f);
  b.rotation[1] = h;
  b.rotation[3] = h;
  w.falloff.shapes = {b};
  EffectSet set;
  ASSERT_TRUE(LoadSet(&set, w));
  // World x = +1 lies along the box's local z axis at 1 (or -1): 0.75 or 0.25.
  const float weight = EffectVolume_Weight(set, Vec3{1, 0, 0});
  // Local z runs from -2 to 2, so 1 is three quarters of the way along and -1 one quarter. Both
  // are accepted, which leaves the direction of the turn open.
  EXPECT_TRUE(std::fabs(weight - 0.75f) < 1e-4f || std::fabs(weight - 0.25f) < 1e-4f) << weight;
  // World z = 1.5 falls on the box's local x axis, beyond its limit of 1. Without the rotation the
  // point would lie inside the z range.
  EXPECT_EQ(EffectVolume_Weight(set, Vec3{0, 0, 1.5f}), 0.0f);
}

// Refused sets change nothing: a later set version, an effect record of
// kind version 2, an unknown kind (whose record could not be stepped over),
// a count beyond the bytes. Of two unused records only the last is dropped.
TEST_F(EffectVolumeTest, RefusedSetsAndDroppedRecords) {
  EffectSet set;
  EffectSetWriterSet good;
  good.priority = 9;
  good.effects = {Effect(kVolumeEffectPreset, {1, 44, 3}), Effect(kVolumeEffectUnused), Effect(kVolumeEffectLayerFade),
                  Effect(kVolumeEffectUnused), Effect(kVolumeEffectBlendLayer, {7})};
  ASSERT_TRUE(LoadSet(&set, good));
  // Five records are written and four remain: the unused one at index 1 stays, the one at index 3
  // goes, and the blend layer moves up from 4 to 3.
  ASSERT_EQ(set.effects.size(), 4u);
  EXPECT_EQ(set.effects[1]->typeHash, kVolumeEffectUnused);
  EXPECT_EQ(set.effects[3]->typeHash, kVolumeEffectBlendLayer);
  // The id is the second of the three payload words.
  EXPECT_EQ(static_cast<VolumePresetEffect*>(set.effects[0])->presetId, 44u);
  EXPECT_EQ(set.effects[2]->RenderInstanceType(), 0x47E1FAF2u);

  EffectSetWriterSet later = good;
  later.version = 3;
  EffectSetWriterSet kind2 = good;
  kind2.effects[4].kindVersion = 2;
  EffectSetWriterSet unknown = good;
  // Placed after a valid first effect, so the refusal comes when part of the list has already been
  // read.
  unknown.effects.insert(unknown.effects.begin() + 1, Effect(0x12345678u, {5}));
  EffectSetWriterSet curves = good;
  // No curve reader is installed in this test, so this known kind is refused as well.
  curves.effects.push_back(Effect(kVolumeEffectColourCurves, {1}));
  for (const EffectSetWriterSet* w : {&later, &kind2, &unknown, &curves}) {
    EXPECT_FALSE(LoadSet(&set, *w));
    EXPECT_EQ(set.effects.size(), 4u);
    EXPECT_EQ(set.priority, 9u);
  }
  std::vector<uint8_t> bytes = EffectSetWriter_Set(good);
  // Only five records follow, far fewer than the count now claims.
  bytes[16] = 0xFF;  // the effect count
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  EXPECT_FALSE(EffectSet_Load(&set, &s));
  EXPECT_EQ(set.effects.size(), 4u);

  // A version 1 set has an ignored word where the falloff volume would be.
  EffectSetWriterSet v1;
  v1.version = 1;
  v1.core.shapes = {Sphere(0, 0, 0, 1)};
  ASSERT_TRUE(LoadSet(&set, v1));
  // The core shape still arrives, so the ignored word is stepped over and not taken for a shape
  // count.
  EXPECT_EQ(set.falloffVolume.shapeCount, 0u);
  EXPECT_EQ(set.coreVolume.shapeCount, 1u);
}

// The scene renderer's colour curve sets read through its installed reader.
TEST_F(EffectVolumeTest, ColourCurvesReadThroughTheRenderer) {
  // Static, so that the lambdas can reach it without a capture.
  static int live = 0;
  ColourCurveSetOps ops;
  // Reads exactly the one word the effect was written with. The returned object belongs to the
  // effect until destroy gets it back.
  ops.load = [](ChunkReader* r) -> void* {
    uint32_t w = 0;
    ChunkReader_ReadU32(r, &w);
    ++live;
    return new uint32_t(w);
  };
  ops.destroy = [](void* p) {
    --live;
    delete static_cast<uint32_t*>(p);
  };
  ColourCurveSet_SetOps(&ops);
  {
    EffectSet set;
    EffectSetWriterSet w;
    w.effects = {Effect(kVolumeEffectColourCurves, {77})};
    ASSERT_TRUE(LoadSet(&set, w));
    auto* e = static_cast<VolumeColourCurvesEffect*>(set.effects[0]);
    EXPECT_EQ(*static_cast<uint32_t*>(e->curves), 77u);
    EXPECT_EQ(live, 1);
  }
  // The set has left its scope while the ops were still installed, so its effect could hand the
  // curves to destroy.
  EXPECT_EQ(live, 0);
}

// The entity's set reaches every machine's runtime object through message
// 153; the particle-switch effects keep their GUIDs in the global list
// while they exist.
TEST_F(EffectVolumeTest, StateMakesTheRuntimeObject) {
  EffectSetWriterSet w;
  w.fadeIn = 2.0f;
  w.effects = {Effect(kVolumeEffectParticles, {55})};
  w.core.shapes = {Box(-1, 1, -1, 1, -1, 1)};
  EffectVolume* e = Make<EffectVolume>(EntityGuid(900));
  LoadBody(e, EffectVolumeWriter_Body(w));
  EXPECT_EQ(e->regFlags & kEntityRegInUpdateSet, 0u);
  ASSERT_EQ(e->set.effects.size(), 1u);
  ASSERT_EQ(VolumeEffect_ParticleGuids().size(), 1u);
  EXPECT_EQ(VolumeEffect_ParticleGuids()[0], 55u);

  recorder.sent.clear();
  ASSERT_TRUE(EffectVolume_SendState(e, kEngineClassEveryPlayer, true));
  ASSERT_EQ(recorder.sent.size(), 1u);
  std::vector<uint8_t> payload = recorder.sent.back().payload;
  NetMessage m{};
  m.type = 153;
  m.target = 900;
  // The message points into the local payload vector, which therefore has to outlive its use.
  m.payload = payload.data();
  m.payloadLength = uint16_t(payload.size());
  RuntimeObject* o = EffectVolumeRuntime_CreateFromMessage(&m);
  ASSERT_NE(o, nullptr);
  made_.push_back(o);
  EffectVolumeRuntime* r = EffectVolume_FindRuntime(900);
  ASSERT_EQ(r, o);
  EXPECT_FLOAT_EQ(r->set.fadeInTime, 2.0f);
  EXPECT_EQ(EffectVolume_TargetWeight(r->set, Vec3{0, 0, 0}), 1.0f);
  // The entity's set and the runtime object's copy each list GUID 55, so duplicates are kept and
  // each owner removes its own entry.
  EXPECT_EQ(VolumeEffect_ParticleGuids().size(), 2u);

  // A payload cut to 12 bytes still counts as handled, but the runtime object keeps the set it
  // had.
  m.payloadLength = 12;
  EXPECT_TRUE(o->HandleMessage(&m));
  EXPECT_FLOAT_EQ(r->set.fadeInTime, 2.0f);

  Forget(o);
  delete o;
  Forget(e);
  delete e;
  EXPECT_TRUE(VolumeEffect_ParticleGuids().empty());
}
}  // namespace
