// The kept eye places of the sight passes: the answer of the bone query for
// the model as it is now, however the model moved or posed since the last
// ask; and the poses built ahead of the passes on the workers.
#include <gtest/gtest.h>

#include "ai/actors/perception/sight_poses.h"
#include "animation/model/model_instance.h"
#include "animation/tests/anim_test_support.h"

namespace {

class SightEyesTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    AddSkeleton("eyed", 4);
    AddTurnClip("eyed_turn", 4, 1.0f);
    AddLocators("eyed", {Point("Eyes", 3, Vec3{0, 0.2f, 0.1f})});
    model = ModelInstance_Construct(Hash("eyed"));
    ASSERT_NE(model, nullptr);
    ModelInstance_SetTransform(model, Vec3{5, 1, -2}, Matrix3_Identity());
    Play(model, "eyed_turn", 10);
    ModelInstance_Update(model, 0.25f);
  }
  void TearDown() override {
    delete model;
    AnimTestBase::TearDown();
  }
  // The bone query's own answer, asked afresh.
  Vec3 Fresh() {
    Vec3 p{0, 0, 0};
    Matrix3 r;
    EXPECT_TRUE(ObjectModel_FindBoneByHash(model, Hash("Eyes"), &r, &p, 1, -1));
    return p;
  }
  void ExpectKeptIsFresh(const char* when) {
    Vec3 kept{0, 0, 0};
    ASSERT_TRUE(AISight_FindEyes(model, &kept)) << when;
    const Vec3 fresh = Fresh();
    EXPECT_EQ(kept.x, fresh.x) << when;
    EXPECT_EQ(kept.y, fresh.y) << when;
    EXPECT_EQ(kept.z, fresh.z) << when;
  }
  ModelInstance* model = nullptr;
};

TEST_F(SightEyesTest, TheKeptPlaceFollowsThePoseAndThePlace) {
  ExpectKeptIsFresh("first ask, the pose built by it");
  ExpectKeptIsFresh("asked again");
  Matrix3 turn;
  Matrix3_FromEuler(Vec3{0, 0.9f, 0}, &turn);
  ModelInstance_SetTransform(model, Vec3{6, 1, -2}, Matrix3_Identity());
  ExpectKeptIsFresh("moved");
  ModelInstance_SetTransform(model, Vec3{6, 1, -2}, turn);
  ExpectKeptIsFresh("turned");
  ModelInstance_Update(model, 0.3f);
  ExpectKeptIsFresh("posed on");
  Vec3 none;
  EXPECT_FALSE(AISight_FindEyes(nullptr, &none));
}

}  // namespace
