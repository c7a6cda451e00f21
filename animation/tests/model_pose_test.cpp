// The products derived from a pose: palette, skinning matrices, the point
// cache and the bounds, on writer-made chain skeletons.
#include "animation/model/attach_node.h"
#include "animation/model/ragdoll_placement.h"
#include "animation/tests/anim_test_support.h"
#include "physics/geometry/ray_query.h"

namespace {
Vec3 ModelPoseTest_Origin(const Mat44& m) { return Mat44_TransformPoint(m, Vec3{0, 0, 0}); }
}  // namespace

class ModelPoseTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    AddSkeleton("pal", 4);
    AddTurnClip("pal_turn", 4, 1.0f);
    model = ModelInstance_Construct(Hash("pal"));
    ASSERT_NE(model, nullptr);
    Matrix3 r;
    Matrix3_FromEuler(Vec3{0, 0.7f, 0}, &r);
    ModelInstance_SetTransform(model, Vec3{5, 1, -2}, r);
  }
  void TearDown() override {
    delete model;
    AnimTestBase::TearDown();
  }
  void Pose(float dt) {
    ModelInstance_Update(model, dt);
    ModelInstance_SyncAnimSet(model);
  }
  ModelInstance* model = nullptr;
};

// Palette x world carries each bone's origin to the bone's world position as
// the bone query composes it, for a local pose and for a world-space pose.
TEST_F(ModelPoseTest, PaletteFollowsTheBonesInBothPoseSpaces) {
  Play(model, "pal_turn", 10);
  Pose(0.5f);
  Pose_CaptureFromModel(model);
  const PosePalette& pal = model->storedPose;
  ASSERT_EQ(pal.count, 4u);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(pal.matrices[0].m[r][c], r == c ? 1.0f : 0.0f);
  Vec3 expect[4];
  for (int b = 0; b < 4; ++b) {
    ASSERT_TRUE(ModelInstance_GetBoneTransformByIndex(model, b, &expect[b], nullptr, true));
    const Vec3 got = ModelPoseTest_Origin(Mat44_Mul(pal.matrices[b], pal.world));
    EXPECT_NEAR(got.x, expect[b].x, 1e-4f) << b;
    EXPECT_NEAR(got.y, expect[b].y, 1e-4f) << b;
    EXPECT_NEAR(got.z, expect[b].z, 1e-4f) << b;
  }
  // The same bones handed over in world space.
  PoseBuffer* pose = ModelInstance_Pose(model);
  BoneTransform world[4];
  for (int b = 0; b < 4; ++b) {
    Matrix3 r;
    ASSERT_TRUE(ModelInstance_GetBoneTransformByIndex(model, b, &world[b].position, &r, true));
    Matrix3_ToQuat(&world[b].rotation, r);
  }
  for (int b = 0; b < 4; ++b) pose->bones[b] = world[b];
  pose->header |= kPoseWorldSpace;
  model->storedPose.revision = 0;
  Pose_CaptureFromModel(model);
  for (int b = 0; b < 4; ++b) {
    const Vec3 got = ModelPoseTest_Origin(Mat44_Mul(pal.matrices[b], pal.world));
    EXPECT_NEAR(got.x, expect[b].x, 1e-4f) << b;
    EXPECT_NEAR(got.y, expect[b].y, 1e-4f) << b;
    EXPECT_NEAR(got.z, expect[b].z, 1e-4f) << b;
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(pal.matrices[0].m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
}

// In the bind pose the skinning matrices (inverse bind x palette) are the
// identity; a turned pose moves a bind-space point of bone 3 with the bone.
TEST_F(ModelPoseTest, SkinningMatricesUndoTheBindPose) {
  Pose(0.0f);
  Pose_CaptureFromModel(model);
  Mat44 skin[4];
  Pose_ToSkinningMatrices(&model->storedPose, model->skeletons[0], skin);
  for (int b = 0; b < 4; ++b)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(skin[b].m[r][c], r == c ? 1.0f : 0.0f, 1e-5f) << b;

  Play(model, "pal_turn", 10);
  Pose(0.5f);
  Pose_CaptureFromModel(model);
  Pose_ToSkinningMatrices(&model->storedPose, model->skeletons[0], skin);
  // The bind-space point on bone 3's origin, (0, 3, 0), lands on bone 3.
  Vec3 bone3;
  ASSERT_TRUE(ModelInstance_GetBoneTransformByIndex(model, 3, &bone3, nullptr, true));
  const Vec3 got = Mat44_TransformPoint(Mat44_Mul(skin[3], model->storedPose.world), Vec3{0, 3, 0});
  EXPECT_NEAR(got.x, bone3.x, 1e-4f);
  EXPECT_NEAR(got.y, bone3.y, 1e-4f);
  EXPECT_NEAR(got.z, bone3.z, 1e-4f);
}

// A point is computed once per pose counter; a point on the model root is
// its own transform (moved into world space when asked).
TEST_F(ModelPoseTest, PointCacheComputesOncePerPose) {
  AddLocators("pal", {Point("tip", 3, Vec3{0, 0.5f, 0}), Point("base", -1, Vec3{1, 0, 0})});
  ModelInstance_SetModel(model, Hash("pal"), 0);
  Play(model, "pal_turn", 10);
  Pose(0.5f);
  Vec3 p1, p2;
  ASSERT_TRUE(ModelInstance_FindBoneByHash(model, Hash("tip"), &p1, nullptr, true, -1));
  auto* e = static_cast<BoneCacheEntry*>(HashTable_Find(&model->boneCache, Hash("tip")));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->revision, model->animSet.poseCounter);
  e->position.x += 100.0f;  // a second query in the same pose reads the entry
  ASSERT_TRUE(ModelInstance_FindBoneByHash(model, Hash("tip"), &p2, nullptr, true, -1));
  EXPECT_NEAR(p2.x - p1.x, 100.0f * model->rotation.m[0][0], 1e-3f);
  Pose(0.1f);  // a new pose recomputes it
  ASSERT_TRUE(ModelInstance_FindBoneByHash(model, Hash("tip"), &p2, nullptr, true, -1));
  EXPECT_LT(std::fabs(p2.x - p1.x), 5.0f);

  Vec3 base;
  ASSERT_TRUE(ModelInstance_FindBoneByHash(model, Hash("base"), &base, nullptr, false, -1));
  EXPECT_NEAR(base.x, 1.0f, 1e-6f);
  ASSERT_TRUE(ModelInstance_FindBoneByHash(model, Hash("base"), &base, nullptr, true, -1));
  const Vec3 expect = Vec3_Add(model->position, Matrix3_MulVec3(model->rotation, Vec3{1, 0, 0}));
  EXPECT_NEAR(base.x, expect.x, 1e-5f);
  EXPECT_NEAR(base.z, expect.z, 1e-5f);
}

class ModelPoseTestIk : public ModelIkController {
 public:
  void Apply(ModelInstance*, PoseBuffer*) override {}
  float Weight() const override { return weight; }
  Vec3 BodyOffset() const override { return Vec3{0, 0, 2}; }
  float weight = 0.0f;
};

// The box follows the root-bone offset, clip boxes of playing clips only
// enlarge it, and the IK body offset moves it while the weight is positive.
TEST_F(ModelPoseTest, BoundsTakeClipBoxesAndTheIkOffset) {
  std::vector<BoneBoxDesc> boxes(4, BoneBoxDesc{{-0.25f, 0.25f, 0, 1, -0.25f, 0.25f}, kBoneBoxUsed});
  AddBoneBoxes("pal", boxes);
  Pose(0.0f);
  ModelBounds_Update(model);
  const Aabb skel = model->skeletons[0]->bounds;
  EXPECT_FLOAT_EQ(model->bounds.box.minY, skel.minY);
  EXPECT_FLOAT_EQ(model->bounds.box.maxY, skel.maxY);
  EXPECT_GT(model->bounds.radius, 0.0f);
  const Vec3 centre = Vec3_Add(model->position, Matrix3_MulVec3(model->rotation, Aabb_Centre(skel)));
  EXPECT_NEAR(model->bounds.centre.x, centre.x, 1e-4f);

  AnimationDesc big;
  big.name = "pal_big";
  big.flags = 8;  // the clip carries a box
  const float box[6] = {-10, -9, 0, 0.5f, 0, 0.5f};  // away to the side, inside in y
  std::copy(box, box + 6, big.box);
  for (int t = 0; t < 4; ++t) {
    big.tracks.push_back(AnimTrackDesc{});
    big.trackKeys.push_back({AnimTest_Key(0, Quat_Identity(), Vec3{0, 1, 0}), AnimTest_Key(1, Quat_Identity(), Vec3{0, 1, 0})});
  }
  AnimClip* clip = AddClip(big);
  ASSERT_NE(clip, nullptr);
  ASSERT_NE(clip->bounds, nullptr);
  Play(model, "pal_big", 10);
  Pose(0.1f);
  ModelBounds_Update(model);
  // The skeleton box rides on the root bone (raised by 1 from the bind
  // pose); the clip box only enlarges it.
  EXPECT_FLOAT_EQ(ModelInstance_Pose(model)->bones[0].position.y, 1.0f);
  EXPECT_FLOAT_EQ(model->bounds.box.minX, clip->bounds->minX);
  EXPECT_FLOAT_EQ(model->bounds.box.maxY, skel.maxY + 1.0f);
  EXPECT_FLOAT_EQ(model->bounds.box.minY, std::min(skel.minY + 1.0f, clip->bounds->minY));

  ModelPoseTestIk ik;
  model->ikController = &ik;
  ik.weight = 1.0f;
  Pose(0.1f);
  ModelBounds_Update(model);
  EXPECT_FLOAT_EQ(model->bounds.box.maxZ, std::max(skel.maxZ, clip->bounds->maxZ) + 2.0f);
  ik.weight = 0.0f;
  Pose(0.1f);
  ModelBounds_Update(model);
  EXPECT_FLOAT_EQ(model->bounds.box.maxZ, std::max(skel.maxZ, clip->bounds->maxZ));
  model->ikController = nullptr;
}

class ModelPoseTestScene : public SceneService {
 public:
  bool InstancesRayCast(const RayQuery&, RayHit* hit) override {
    if (!(0.4f < hit->distance)) return false;
    hit->distance = 0.4f;
    return true;
  }
};

// A captured ragdoll pose is placed at its root, lifted to the surface the
// probe finds; only world-space poses are placed.
TEST_F(ModelPoseTest, RagdollPlacementNeedsAWorldPoseAndProbes) {
  Pose(0.0f);
  PoseBuffer* pose = ModelInstance_Pose(model);
  RagdollPlacement place;
  Vec3 p;
  Quat q;
  EXPECT_FALSE(place.Place(pose, &p, &q));
  pose->header |= kPoseWorldSpace;
  pose->bones[0].position = Vec3{3, 1, 4};
  Quat_FromAxisAngle(&pose->bones[0].rotation, Vec3{1, 0, 0}, 1.5707964f);  // lying: y axis along z
  ModelPoseTestScene scene;
  SceneService_Install(&scene);
  ASSERT_TRUE(place.Place(pose, &p, &q));
  SceneService_Install(nullptr);
  EXPECT_NEAR(p.x, 3.0f, 1e-6f);
  EXPECT_NEAR(p.y, 1.4f, 1e-6f);
  EXPECT_NEAR(std::sqrt(Quat_Dot(q, q)), 1.0f, 1e-5f);
  // The frame's column 0 is perpendicular to the heading (+z).
  Matrix3 frame;
  Quat_ToMatrix3(q, &frame);
  EXPECT_NEAR(Vec3_Dot(Matrix3_Column(frame, 0), Vec3{0, 0, 1}), 0.0f, 1e-4f);
}

// The game objects' factory makes model instances behind ObjectModel.
TEST_F(ModelPoseTest, FactoryMakesModelInstances) {
  ModelInstance_InstallFactory();
  ObjectModel* mesh = ObjectModel_Construct(Hash("pal"));
  AnimationService_Install(nullptr);
  ASSERT_NE(mesh, nullptr);
  ModelInstance* m = AttachNode_AsModelInstance(mesh);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->skeletons[0], model->skeletons[0]);
  EXPECT_EQ(mesh->modelHashes[0], Hash("pal"));
  ObjectModel_SetTransform(mesh, Vec3{1, 2, 3}, Matrix3_Identity());
  EXPECT_EQ(m->transformRevision, 1u);
  delete mesh;
}

// The bone query's world transforms, asked for again and again, follow every
// change of the pose entries (written directly too), of the model's place
// and of which model is asked for: each answer matches the bone composed on
// its own.
TEST_F(ModelPoseTest, RepeatedBoneWorldTransformsFollowThePoseAndThePlace) {
  ModelInstance* other = ModelInstance_Construct(Hash("pal"));
  ASSERT_NE(other, nullptr);
  ModelInstance_SetTransform(other, Vec3{-3, 0, 4}, Matrix3_Identity());
  Play(model, "pal_turn", 10);
  Play(other, "pal_turn", 10);
  Pose(0.25f);
  ModelInstance_Update(other, 0.75f);
  ModelInstance_SyncAnimSet(other);
  auto expectMatches = [](ModelInstance* m, const char* step) {
    ModelInstance_ComputeBoneWorldTransforms(m, ModelInstance_Pose(m), m->position, m->rotation);
    for (int32_t b = 0; b < 4; ++b) {
      Vec3 p, q;
      Matrix3 r, s;
      ASSERT_TRUE(ModelInstance_GetBoneTransformByIndex(m, b, &p, &r, true)) << step;
      ASSERT_TRUE(ModelInstance_BoneQueryTransform(b, &q, &s)) << step;
      EXPECT_NEAR(q.x, p.x, 1e-4f) << step << " bone " << b;
      EXPECT_NEAR(q.y, p.y, 1e-4f) << step << " bone " << b;
      EXPECT_NEAR(q.z, p.z, 1e-4f) << step << " bone " << b;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(s.m[i][j], r.m[i][j], 1e-4f) << step << " bone " << b;
    }
  };
  expectMatches(model, "first");
  expectMatches(model, "again");
  expectMatches(other, "the other model");
  expectMatches(model, "back to the first");
  ModelInstance_Pose(model)->bones[2].position.x += 0.5f;  // no counter moves
  ModelInstance_Pose(model)->bones[1].rotation = AnimTest_RotZ(0.3f);
  expectMatches(model, "pose written");
  Matrix3 turned;
  Matrix3_FromEuler(Vec3{0.2f, -0.4f, 0}, &turned);
  ModelInstance_SetTransform(model, Vec3{1, 2, 3}, turned);
  expectMatches(model, "moved");
  Pose(0.25f);
  expectMatches(model, "advanced");
  expectMatches(other, "the other again");
  delete other;
}
