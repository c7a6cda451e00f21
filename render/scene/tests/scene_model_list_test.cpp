// The frame's scene model list: what it keeps, what it drops once full and
// what leaves it with a destroyed model.
#include <gtest/gtest.h>

#include <cstdint>

#include "render/scene/queue/scene_model_list.h"

namespace {

ModelInstance* Model(uintptr_t n) { return reinterpret_cast<ModelInstance*>(n * 16); }

class SceneModelListTest : public ::testing::Test {
 protected:
  void SetUp() override { SceneModelList_Clear(); }
  void TearDown() override { SceneModelList_Clear(); }
};

TEST_F(SceneModelListTest, KeepsEachModelOnceWithItsKind) {
  EXPECT_FALSE(SceneModelList_Add(nullptr, 4));
  EXPECT_TRUE(SceneModelList_Add(Model(1), 4));
  EXPECT_TRUE(SceneModelList_Add(Model(2), 0));
  // The same model joined twice in a frame is drawn once, with its first kind.
  EXPECT_TRUE(SceneModelList_Add(Model(1), 0));
  ASSERT_EQ(SceneModelList_Count(), 2u);
  EXPECT_EQ(SceneModelList_Entry(0)->instance, Model(1));
  EXPECT_EQ(SceneModelList_Entry(0)->kind, 4u);
  EXPECT_EQ(SceneModelList_Entry(1)->kind, 0u);
  EXPECT_EQ(SceneModelList_Entry(2), nullptr);
}

TEST_F(SceneModelListTest, DropsModelsPastItsCapacity) {
  for (uintptr_t i = 1; i <= kSceneModelListCapacity; ++i) ASSERT_TRUE(SceneModelList_Add(Model(i), 0));
  EXPECT_FALSE(SceneModelList_Add(Model(kSceneModelListCapacity + 1), 0));
  EXPECT_EQ(SceneModelList_Count(), kSceneModelListCapacity);
  // A model listed already is still taken as it stands.
  EXPECT_TRUE(SceneModelList_Add(Model(7), 0));
  // Once one leaves, a new one has its place.
  SceneModelList_Remove(Model(3));
  EXPECT_TRUE(SceneModelList_Add(Model(kSceneModelListCapacity + 1), 0));
  EXPECT_EQ(SceneModelList_Entry(kSceneModelListCapacity - 1)->instance, Model(kSceneModelListCapacity + 1));
}

TEST_F(SceneModelListTest, DestroyedModelLeavesTheOthersInOrder) {
  for (uintptr_t i = 1; i <= 4; ++i) SceneModelList_Add(Model(i), uint32_t(i));
  SceneModelList_Remove(Model(2));
  SceneModelList_Remove(Model(9));  // never listed: nothing changes
  SceneModelList_Remove(nullptr);
  ASSERT_EQ(SceneModelList_Count(), 3u);
  EXPECT_EQ(SceneModelList_Entry(0)->instance, Model(1));
  EXPECT_EQ(SceneModelList_Entry(1)->instance, Model(3));
  EXPECT_EQ(SceneModelList_Entry(2)->instance, Model(4));
  SceneModelList_Clear();
  EXPECT_EQ(SceneModelList_Count(), 0u);
}

}  // namespace
