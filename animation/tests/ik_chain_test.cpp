// Chains on a writer-made leg: reach, step limit, distance fade, joint
// limits, pass count, the dangling spring, the collision pass and the ground
// probe on writer-made static collision (flat, sloped, double-sided).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "animation/ik/ik_chain_kinds.h"
#include "animation/model/model_instance.h"
#include "animation/playback/pose_buffer.h"
#include "animation/tests/anim_test_support.h"
#include "foundation/ik/ik_template.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "foundation/streams/memory_stream.h"
#include "tools/chunk_builder.h"
#include "tools/world_collision_writer.h"

class IkTestCamera : public CameraService {
 public:
  bool ActiveCamera(Vec3* position, float* halfFov, float* scale) override {
    *position = where;
    *halfFov = vfov * 0.5f;
    *scale = 1.0f;
    return true;
  }
  bool VerticalFieldOfView(float* radians) override {
    *radians = vfov;
    return true;
  }
  Vec3 where{0, 0, 0};
  float vfov = 1.1780972f;  // 67.5 degrees
};

// A chain that counts its passes and targets a fixed point.
class IkTestFixedChain : public IkSolverChain {
 public:
  IkTestFixedChain() : IkSolverChain(0x494B5446) {}
  bool UpdateTarget(const Vec3*, IkJoint*, bool) override {
    targetPosition = fixed;
    return true;
  }
  bool SolveChain() override {
    ++passes;
    return IkChain_SolveTwoBone(this);
  }
  Vec3 fixed{0, 0, 0};
  int passes = 0;
};

// Engine up is -y: the leg hangs toward +y from a hip at y = -2, its foot at
// the model origin.
class IkChainTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    IkFrame_Override(1.0f / 30.0f, 1);
    SkinnedModelDesc d;
    d.name = "ikleg";
    d.parents = {-1, 0, 1, 2};
    const float offsets[4][3] = {{0, 0, 0}, {0, -2, 0}, {0, 1, 0.3f}, {0, 1, -0.3f}};
    for (auto& o : offsets) {
      BoneDesc b;
      b.position[0] = o[0];
      b.position[1] = o[1];
      b.position[2] = o[2];
      d.locals.push_back(b);
    }
    ChunkBuilder b;
    ModelWriter_Hskn(b, d);
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
    skeleton_ = SkinnedModels_FindByName("ikleg");
    ASSERT_NE(skeleton_, nullptr);
    model_ = ModelInstance_Construct(NameHash_Compute("ikleg"));
    ASSERT_NE(model_, nullptr);
    ResetPose();
  }
  void TearDown() override {
    delete model_;
    IkFrame_Override(0.0f, 0);
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    AnimTestBase::TearDown();
  }
  void ResetPose() {
    ASSERT_TRUE(PoseBuffer_Prepare(&pose_, 4));
    for (int i = 0; i < 4; ++i) pose_.bones[i] = skeleton_->local[i];
  }
  static void LoadLevel(const PhenWriterLevel& level) {
    const std::vector<uint8_t> file = PhenWriter_File(level);
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    while (Chunk_Dispatch(&s, -1)) {
    }
  }
  // A square of half size 5 around x = z = 0 at height y, facing up (-y),
  // or down with faceDown; raised by slope * x.
  static PhenWriterLevel Floor(float y, float slope = 0.0f, bool faceDown = false, uint16_t flags = 0) {
    PhenWriterLevel l;
    l.vertices = {{-5, y - 5 * slope, -5}, {5, y + 5 * slope, -5}, {5, y + 5 * slope, 5}, {-5, y - 5 * slope, 5}};
    l.records.push_back(faceDown ? PhenWriterRecord{0, 3, 2, 1, flags, 0, 0} : PhenWriterRecord{0, 1, 2, 3, flags, 0, 0});
    return l;
  }
  Vec3 EndPosition(const IkSolverChain* c) const { return c->joints[c->jointCount - 1].position; }

  const SkinnedModel* skeleton_ = nullptr;
  ModelInstance* model_ = nullptr;
  PoseBuffer pose_;
  const int32_t legBones_[4] = {1, 2, 3, -1};
};

TEST_F(IkChainTest, EulerPairRoundTripsAndClampsAtThePoles) {
  Quat q;
  Quat_FromEuler(&q, Vec3{0, 0, 0});
  EXPECT_FLOAT_EQ(q.w, 1.0f);
  Quat_FromEuler(&q, Vec3{0.3f, -1.0f, 2.0f});
  Vec3 e;
  Quat_ToEuler(q, &e);
  EXPECT_NEAR(e.x, 0.3f, 1e-5f);
  EXPECT_NEAR(e.y, -1.0f, 1e-5f);
  EXPECT_NEAR(e.z, 2.0f, 1e-5f);
  const float h = std::sqrt(0.5f) + 1e-4f;  // 2 (w x - z y) just above 1
  Quat_ToEuler(Quat{h, 0, 0, h}, &e);
  EXPECT_FLOAT_EQ(e.x, 1.5707964f);
  Quat_ToEuler(Quat{-h, 0, 0, h}, &e);
  EXPECT_FLOAT_EQ(e.x, -1.5707964f);
}

TEST_F(IkChainTest, CaptureReadsLengthsAndBendAxes) {
  IkTestFixedChain c;
  IkChain_Construct(&c, legBones_, nullptr);
  IkChain_ComputeJointAxes(&c, skeleton_);
  ASSERT_TRUE(IkChain_Capture(&c, model_, &pose_));
  EXPECT_NEAR(c.joints[0].lengthToNext, std::sqrt(1.09f), 1e-5f);
  EXPECT_NEAR(c.totalLength, 2.0f * std::sqrt(1.09f), 1e-5f);
  EXPECT_NEAR(EndPosition(&c).y, 0.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(c.joints[1].bendAxis.x), 1.0f, 1e-4f);  // the knee bends about x

  // A degenerate bone fails the capture and drops the weight at once.
  pose_.bones[2].position = Vec3{0, 0.001f, 0};
  EXPECT_FALSE(IkChain_Capture(&c, model_, &pose_));
  EXPECT_EQ(c.state & 1, 1);
  EXPECT_EQ(c.currentWeight, 0.0f);
}

TEST_F(IkChainTest, TwoBoneSolveReachesStepsAndStopsShort) {
  struct Case {
    Vec3 target;
    bool reached;
    float rootDistance;  // expected |end - root|, or < 0 for the target itself
  };
  const float full = 2.0f * std::sqrt(1.09f) - 0.05f;
  const Case cases[] = {
      {{0, -0.3f, 0}, true, -1.0f},             // up onto a step
      {{0.2f, -0.1f, 0.1f}, true, -1.0f},       // aside
      {{0, 0.4f, 0}, false, full},              // beyond reach: upper + lower - margin
  };
  ASSERT_GT(full, 2.0f);  // longer than the pose's reach
  for (const Case& k : cases) {
    IkTestFixedChain c;
    IkChain_Construct(&c, legBones_, nullptr);
    IkChain_ComputeJointAxes(&c, skeleton_);
    ASSERT_TRUE(IkChain_Capture(&c, model_, &pose_));
    c.fixed = k.target;
    EXPECT_EQ(IkChain_Solve(&c), k.reached) << k.target.y;
    const Vec3 end = EndPosition(&c);
    if (k.rootDistance < 0.0f) {
      EXPECT_NEAR(Vec3_Length(Vec3_Sub(end, k.target)), 0.0f, 1e-3f) << k.target.x;
    } else {
      EXPECT_NEAR(Vec3_Length(Vec3_Sub(end, c.joints[0].position)), k.rootDistance, 1e-3f);
    }
    // Bone lengths survive the solve.
    EXPECT_NEAR(Vec3_Length(Vec3_Sub(c.joints[1].position, c.joints[0].position)), c.joints[0].lengthToNext, 1e-4f);
    EXPECT_NEAR(Vec3_Length(Vec3_Sub(end, c.joints[1].position)), c.joints[1].lengthToNext, 1e-4f);
  }
  // A target 1.2 away moves the end only 0.5 toward it.
  IkTestFixedChain c;
  IkChain_Construct(&c, legBones_, nullptr);
  IkChain_ComputeJointAxes(&c, skeleton_);
  ASSERT_TRUE(IkChain_Capture(&c, model_, &pose_));
  c.fixed = Vec3{0, -1.2f, 0};
  EXPECT_TRUE(IkChain_Solve(&c));
  EXPECT_NEAR(EndPosition(&c).y, -0.5f, 1e-3f);
  EXPECT_NEAR(EndPosition(&c).x, 0.0f, 1e-3f);
}

TEST_F(IkChainTest, PassesStopEarlyAndNeverExceedFive) {
  IkTestFixedChain c;
  IkChain_Construct(&c, legBones_, nullptr);
  IkChain_ComputeJointAxes(&c, skeleton_);
  ASSERT_TRUE(IkChain_Capture(&c, model_, &pose_));
  c.fixed = Vec3{0, -0.3f, 0};
  IkChain_Solve(&c);
  EXPECT_EQ(c.passes, 1);  // nothing changed after the first pass

  // Limits that keep clamping (the end is excluded, the root turns back and
  // forth against the solve): five passes at most.
  IkTestFixedChain d;
  IkChain_Construct(&d, legBones_, nullptr);
  IkChain_ComputeJointAxes(&d, skeleton_);
  ASSERT_TRUE(IkChain_Capture(&d, model_, &pose_));
  d.flags |= kIkLimitsAndLengths;
  d.joints[0].minEuler = Vec3{0.4f, -1e30f, -1e30f};
  d.joints[0].maxEuler = Vec3{0.4f, 1e30f, 1e30f};
  d.fixed = Vec3{0.3f, -0.3f, 0};
  IkChain_Solve(&d);
  EXPECT_EQ(d.passes, 5);
}

TEST_F(IkChainTest, JointLimitClampsTheBend) {
  IkTestFixedChain c;
  IkChain_Construct(&c, legBones_, nullptr);
  c.joints[0].rotation = Quat_Identity();
  Quat bent;
  Quat_FromEuler(&bent, Vec3{0.8f, 0, 0});
  c.joints[0].position = Vec3{0, 0, 0};
  c.joints[1].position = Vec3{0, 1, 0};
  c.joints[0].rotation = bent;
  c.joints[0].minEuler.x = 0.0f;
  c.joints[0].maxEuler.x = 0.5f;
  EXPECT_TRUE(IkJoint_ApplyLimits(&c, 0));
  Vec3 e;
  Quat_ToEuler(c.joints[0].rotation, &e);
  EXPECT_NEAR(e.x, 0.5f, 1e-5f);
  // The next joint turned with it by -0.3 about x.
  EXPECT_NEAR(c.joints[1].position.z, std::sin(-0.3f), 1e-5f);
}

TEST_F(IkChainTest, DistanceFadeFollowsTheVerticalFieldOfView) {
  IkTestCamera camera;
  CameraService_Install(&camera);
  const struct {
    float distance, weight;
  } cases[] = {{10.0f, 1.0f}, {10.38f, 1.0f}, {15.567f, 0.5f}, {20.76f, 0.0f}, {25.0f, 0.0f}};
  for (const auto& k : cases) {
    IkTestFixedChain c;
    IkChain_Construct(&c, legBones_, nullptr);
    ASSERT_TRUE(IkChain_Capture(&c, model_, &pose_));
    camera.where = Vec3_Add(c.joints[0].position, Vec3{k.distance, 0, 0});
    Vec3 t;
    Quat r;
    const bool found = IkChain_UpdateTargetAndWeights(&c, &t, &r, true);
    EXPECT_NEAR(c.distanceWeight, k.weight, 2e-3f) << k.distance;
    EXPECT_EQ(found, k.weight > 0.001f) << k.distance;
  }
}

TEST_F(IkChainTest, WeightFadesOutWhenSwitchedOff) {
  IkTestFixedChain c;
  IkChain_Construct(&c, legBones_, nullptr);
  ASSERT_TRUE(IkChain_Capture(&c, model_, &pose_));
  c.state |= 4;
  IkFrame_Override(0.05f, 2);
  EXPECT_TRUE(IkChain_IsActive(&c));  // 1 - 10 x 0.05 = 0.5 left
  EXPECT_NEAR(c.currentWeight, 0.5f, 1e-5f);
  IkFrame_Override(0.05f, 3);
  EXPECT_FALSE(IkChain_IsActive(&c));
  EXPECT_FALSE(IkChain_Solve(&c));
  EXPECT_FALSE(IkPos_IsSet(c.joints[0].position));
}

TEST_F(IkChainTest, GroundProbePlantsTheFootOnFlatSlopedAndDoubleSidedFloors) {
  const struct {
    const char* name;
    PhenWriterLevel level;
    float expectY;
    bool found;
  } cases[] = {
      {"flat", Floor(-0.3f), -0.3f, true},
      {"sloped", Floor(-0.3f, 0.25f), -0.3f, true},
      {"back face", Floor(-0.3f, 0.0f, true), 0.0f, false},
      {"double-sided", Floor(-0.3f, 0.0f, true, kSurfaceDoubleSided), -0.3f, true},
  };
  for (const auto& k : cases) {
    WorldCollision_Free();
    LoadLevel(k.level);
    std::unique_ptr<IkGroundChain> c(IkGroundChain_Create(legBones_, nullptr, Vec3{0, 1, 0}));
    IkChain_ComputeJointAxes(c.get(), skeleton_);
    ResetPose();
    ASSERT_TRUE(IkChain_Capture(c.get(), model_, &pose_));
    Vec3 t;
    Quat r;
    EXPECT_EQ(IkChain_UpdateTargetAndWeights(c.get(), &t, &r, true), k.found) << k.name;
    if (!k.found) continue;
    // On a slope the normal leans and the foot target is lifted by
    // endHeight / -k (endHeight is 0 here), so it stays on the surface.
    EXPECT_NEAR(t.y, k.expectY, 1e-3f) << k.name;
    EXPECT_TRUE(IkChain_Solve(c.get())) << k.name;
    EXPECT_NEAR(EndPosition(c.get()).y, k.expectY, 2e-3f) << k.name;
    IkChain_Apply(c.get(), model_, &pose_, 1.0f);
    // The pose now carries the bent knee: recapturing gives the planted foot.
    ASSERT_TRUE(IkChain_Capture(c.get(), model_, &pose_));
    EXPECT_NEAR(EndPosition(c.get()).y, k.expectY, 2e-3f) << k.name;
  }
}

TEST_F(IkChainTest, GroundProbeExtrapolatesSmallMoves) {
  LoadLevel(Floor(-0.3f, 0.0f));
  std::unique_ptr<IkGroundChain> c(IkGroundChain_Create(legBones_, nullptr, Vec3{0, 1, 0}));
  ASSERT_TRUE(IkChain_Capture(c.get(), model_, &pose_));
  Vec3 t;
  ASSERT_TRUE(IkChain_UpdateTargetAndWeights(c.get(), &t, nullptr, true));
  // The model moves 0.02 down (toward +y): under the re-cast threshold, the
  // distance is extrapolated along the normal.
  model_->position = Vec3{0, 0.02f, 0};
  ASSERT_TRUE(IkChain_Capture(c.get(), model_, &pose_));
  WorldCollision_Free();  // a re-cast would miss now
  ASSERT_TRUE(IkChain_UpdateTargetAndWeights(c.get(), &t, nullptr, true));
  EXPECT_NEAR(t.y, -0.3f, 0.03f);
}

TEST_F(IkChainTest, CollisionPassPushesJointsOutOfAWall) {
  // Without a wall the knee bends forward to z = 0.73.
  IkTestFixedChain free;
  IkChain_Construct(&free, legBones_, nullptr);
  IkChain_ComputeJointAxes(&free, skeleton_);
  ASSERT_TRUE(IkChain_Capture(&free, model_, &pose_));
  free.flags |= kIkCollisionPass | kIkNoJointSmoothing | kIkNoEndSmoothing;
  free.fixed = Vec3{0, -0.5f, 0};
  IkChain_Solve(&free);
  const float freeZ = free.joints[1].position.z;
  EXPECT_GT(freeZ, 0.4f);
  EXPECT_EQ(free.passes, 1);

  // A wall at z = 0.4 facing -z pushes it back toward the wall.
  PhenWriterLevel l;
  l.vertices = {{-5, -5, 0.4f}, {5, -5, 0.4f}, {5, 5, 0.4f}, {-5, 5, 0.4f}};
  l.records.push_back(PhenWriterRecord{0, 3, 2, 1, 0, 0, 0});
  LoadLevel(l);
  IkTestFixedChain c;
  IkChain_Construct(&c, legBones_, nullptr);
  IkChain_ComputeJointAxes(&c, skeleton_);
  ASSERT_TRUE(IkChain_Capture(&c, model_, &pose_));
  c.flags |= kIkCollisionPass | kIkNoJointSmoothing | kIkNoEndSmoothing;
  c.fixed = Vec3{0, -0.5f, 0};
  IkChain_Solve(&c);
  // The push swings the hip toward the point in front of the wall, so the
  // knee ends near it (0.44 here, from 0.73), each pass solving again.
  EXPECT_LT(c.joints[1].position.z, 0.5f);
  EXPECT_EQ(c.passes, 5);
  EXPECT_GT(c.passes, 1);
}

TEST_F(IkChainTest, DanglingChainSwingsBackWithDampedSpring) {
  const float five[5] = {0.5f, 0.65f, 0.01f, 0.2f, 0.5f};
  std::unique_ptr<IkDanglingChain> c(IkDanglingChain_Create(legBones_, nullptr, five, 0.05f, false));
  ASSERT_TRUE(IkChain_Capture(c.get(), model_, &pose_));
  // Last frame the end hung 0.2 to the side.
  IkChain_Solve(c.get());
  IkJoint& end = c->joints[2];
  end.previousPosition = Vec3_Add(end.position, Vec3{0.2f, 0, 0});
  const Vec3 before = end.previousPosition;
  IkDanglingChain_Spring(c.get());
  // velocity = (p - prev) x 0.5 x 30 = -3 in x, damped by 0.65 to -1.05;
  // moved from prev by -0.035 (then swung onto the bone's circle).
  EXPECT_NEAR(end.velocity.x, -1.05f, 1e-4f);
  EXPECT_LT(end.position.x, before.x);
  EXPECT_GT(end.position.x, before.x - 0.035f - 0.01f);
}

TEST_F(IkChainTest, ChainSetDrivesTheKindsThroughTheFactory) {
  IkChainKinds_Install();
  LoadLevel(Floor(-0.3f));
  IkChainSet set;
  AvlMap_Init(&set.map, true);
  IkModelBinding binding(model_);
  IkGroundChain* c = IkGroundChain_Create(legBones_, nullptr, Vec3{0, 1, 0});
  ASSERT_TRUE(IkChainSet_BindChain(&set, &binding, c, 77));
  EXPECT_FALSE(IkChainSet_BindChain(&set, &binding, c, 77));
  EXPECT_NEAR(std::fabs(c->joints[1].bendAxis.x), 1.0f, 1e-4f);
  set.dropOverride = 0.0f;
  IkChainSet_UpdateWith(&set, &binding, &pose_, 1.0f / 30.0f, 1.0f);
  ASSERT_TRUE(IkChain_Capture(c, model_, &pose_));
  EXPECT_NEAR(EndPosition(c).y, -0.3f, 2e-3f);
  IkChainSet_Clear(&set);  // resets the bound chain, does not delete it
  delete c;
  IkChains_SetFactory(nullptr);
}
