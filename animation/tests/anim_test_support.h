// Shared by the animation tests: skeletons and clips made with the chunk
// writers and loaded by the resource readers, a camera double and a
// recording pose modifier.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/model/model_instance.h"
#include "animation/playback/blend_link.h"
#include "animation/services/camera_service.h"
#include "foundation/containers/string.h"
#include "resources/animation/animation_chunks.h"
#include "resources/models/model_chunks.h"
#include "resources/tests/model_test_support.h"
#include "tools/model_chunk_writer.h"

// Always reports an active camera and counts how often it is asked. It stands at the origin unless
// a test moves it.
class AnimTestCamera : public CameraService {
 public:
  // Writes through all three pointers unchecked, so callers must pass valid ones.
  bool ActiveCamera(Vec3* position, float* halfFovAngle, float* distanceScale) override {
    ++calls;
    *position = where;
    *halfFovAngle = halfAngle;
    *distanceScale = 1.0f;
    return true;
  }
  Vec3 where{0, 0, 0};
  float halfAngle = 0.5f;  // a field of view of 1 radian
  int calls = 0;
};

// Records its calls and leaves the pose untouched; lastLimit stays -1 until the first run.
class AnimTestModifier : public ModelController {
 public:
  void ModifyPose(ModelInstance*, int32_t limit) override {
    ++runs;
    lastLimit = limit;
  }
  int runs = 0;
  int32_t lastLimit = -1;
};

// An angle a gives z = sin(a/2) and w = cos(a/2), which RootAngleZ turns back into a.
inline Quat AnimTest_RotZ(float angle) {
  Quat q;
  Quat_FromAxisAngle(&q, Vec3{0, 0, 1}, angle);
  return q;
}

// Rotation is stored in the order x, y, z, w.
inline AnimKeyDesc AnimTest_Key(float time, const Quat& q, Vec3 p = Vec3{0, 0, 0}) {
  AnimKeyDesc k;
  k.rotation[0] = q.x;
  k.rotation[1] = q.y;
  k.rotation[2] = q.z;
  k.rotation[3] = q.w;
  k.time = time;
  k.position[0] = p.x;
  k.position[1] = p.y;
  k.position[2] = p.z;
  return k;
}

// The model tables are global, so they are cleared both before and after each test; one that
// stopped early cannot leave skeletons or clips for the next.
class AnimTestBase : public ::testing::Test {
 protected:
  void SetUp() override { ModelTables_ClearAll(); }
  void TearDown() override {
    // Removes any camera a test installed, so the service does not keep a pointer to a double that
    // has gone out of scope.
    CameraService_Install(nullptr);
    ModelTables_ClearAll();
  }

  // A chain skeleton: bone b at (0, 1, 0) from its parent, bind rotation identity.
  const SkinnedModel* AddSkeleton(const char* name, uint32_t bones, std::vector<std::pair<float, uint32_t>> limbs = {},
                                  uint32_t reduced = 0) {
    SkinnedModelDesc d;
    d.name = name;
    for (uint32_t b = 0; b < bones; ++b) {
      // Bone 0 gets parent -1 and is the root; each later bone hangs from the one before it.
      d.parents.push_back(int32_t(b) - 1);
      BoneDesc bone;
      // Only the root sits at the origin, so in the bind pose bone b stands at height b: bone 3 of
      // a four-bone chain is at y = 3.
      bone.position[1] = b == 0 ? 0.0f : 1.0f;
      d.locals.push_back(bone);
    }
    d.limbs = limbs;
    d.wordC = reduced;
    ChunkBuilder b;
    ModelWriter_Hskn(b, d);
    // LoadBuilt needs a yes or no answer, while this loader returns a pointer, so the lambda
    // converts it.
    const bool ok = LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; });
    // An ASSERT macro cannot be used in a function that returns a value. A failed load is
    // therefore recorded and the lookup still runs.
    EXPECT_TRUE(ok) << name;
    return SkinnedModels_FindByName(name);
  }

  // A clip of `tracks` tracks turning every bone about z from 0 to `angle`
  // over the clip (two keys at times 0 and 1).
  AnimClip* AddTurnClip(const char* name, uint32_t tracks, float angle, float duration = 1.0f,
                        std::vector<AnimMarkerDesc> markers = {}, uint32_t flags = 0) {
    AnimationDesc d;
    d.name = name;
    d.timeValue = duration;
    d.flags = flags;
    d.markers = markers;
    // The two lists are parallel, one key list per track, and must grow together. Every track uses
    // position (0, 1, 0), track 0 included, although AddSkeleton puts bone 0 at the origin.
    for (uint32_t t = 0; t < tracks; ++t) {
      d.tracks.push_back(AnimTrackDesc{});
      d.trackKeys.push_back(
          {AnimTest_Key(0.0f, Quat_Identity(), Vec3{0, 1, 0}), AnimTest_Key(1.0f, AnimTest_RotZ(angle), Vec3{0, 1, 0})});
    }
    return AddClip(d);
  }

  // Attachment points and per-bone boxes of a loaded skeleton.
  void AddLocators(const char* model, const std::vector<LocatorDesc>& points) {
    ChunkBuilder b;
    ModelWriter_Hmpt(b, model, points);
    EXPECT_TRUE(LoadBuilt(b, &LocatorChunk_Load)) << model;
  }
  void AddBoneBoxes(const char* model, const std::vector<BoneBoxDesc>& boxes) {
    ChunkBuilder b;
    ModelWriter_Hsbb(b, model, boxes);
    EXPECT_TRUE(LoadBuilt(b, &BoneBoxChunk_Load)) << model;
  }
  // Event definitions of a skeleton (or of a clip).
  void AddSoundEvents(const char* target, const std::vector<SoundEventDesc>& events, bool clip = false) {
    ChunkBuilder b;
    ModelWriter_HsndEvents(b, clip, target, events);
    EXPECT_TRUE(LoadBuilt(b, &AnimSoundChunk_Load)) << target;
  }
  static LocatorDesc Point(const char* name, int32_t bone, Vec3 p = Vec3{0, 0, 0}) {
    LocatorDesc l;
    l.name = name;
    l.bone = bone;
    l.position[0] = p.x;
    l.position[1] = p.y;
    l.position[2] = p.z;
    return l;
  }

  // The clip is looked up by name after loading and belongs to the animation table, so the pointer
  // is good only until that table is cleared.
  AnimClip* AddClip(const AnimationDesc& d) {
    ChunkBuilder b;
    ModelWriter_Hanm(b, d);
    EXPECT_TRUE(LoadBuilt(b, &AnimationChunk_Load)) << d.name;
    return Animations_FindByName(d.name.c_str());
  }

  static uint32_t Hash(const char* name) { return NameHash_Compute(name); }

  // With id 0 the clip's name hash doubles as the node id, so two plays of one clip share an id
  // unless the caller passes its own. A null link is replaced by a new default BlendLink.
  static AnimInstance* Play(ModelInstance* m, const char* clip, uint32_t sortKey, BlendLink* link = nullptr,
                            uint32_t flags = 0, uint32_t id = 0) {
    const uint32_t h = NameHash_Compute(clip);
    AnimInstance* a = AnimSet_PlayAnim(&m->animSet, id ? id : h, flags | kNodeFirstFreeId | kNodeEnabled, sortKey, h,
                                       link ? link : new BlendLink(), nullptr, m);
    // The play command is sent at once, but only if a node was made; a null result goes back to
    // the caller, so check it before use where playing may fail.
    if (a) a->HandleCommand(kAnimCmdPlay, nullptr);
    return a;
  }

  // Holds only for turns purely about z: for 0.8, z is about 0.389 and w about 0.921, and twice
  // their atan2 is 0.8 again. It reads the pose as it stands, so refresh it first. The bone index
  // is not checked.
  static float RootAngleZ(ModelInstance* m, int bone) {
    const Quat q = ModelInstance_Pose(m)->bones[bone].rotation;
    return 2.0f * std::atan2(q.z, q.w);
  }
};
