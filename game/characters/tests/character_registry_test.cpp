// The Character registry with real Characters: one live Character per id,
// removal during a walk, the motion box of a still and of a moving body,
// and the tree over the registry.
#include <gtest/gtest.h>

#include <vector>

#include "entity/core/entity_set.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_registry.h"
#include "game/characters/character/character_tree.h"
#include "game/flow/levels/game_type.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"

namespace {

class CharacterRegistryTest : public ::testing::Test {
 protected:
  // The tree goes first because its nodes point at the Characters deleted next.
  void TearDown() override {
    CharacterTree_Release();
    for (Character* c : made) delete c;
  }
  Character* Make(uint32_t guid) {
    Character* c = new Character(guid);
    made.push_back(c);
    return c;
  }
  // In order of creation; the tree test relies on this when it takes made[1] as the Character at x
  // = 5.
  std::vector<Character*> made;
};

TEST_F(CharacterRegistryTest, ADuplicateIdIsRefusedAnd999IsAlwaysAdded) {
  // The registry is shared by the whole process, so the counts are compared with what it held
  // before.
  const int32_t before = CharacterRegistry_Count();
  Character* first = Make(501);
  Character* second = Make(501);
  EXPECT_TRUE(first->inRegistry);
  EXPECT_FALSE(second->inRegistry);
  EXPECT_FALSE(CharacterRegistry_Add(second));
  EXPECT_EQ(CharacterRegistry_Find(501), first);
  Character* none1 = Make(kEntityGuidNone);
  Character* none2 = Make(kEntityGuidNone);
  EXPECT_TRUE(none1->inRegistry);
  EXPECT_TRUE(none2->inRegistry);
  EXPECT_EQ(CharacterRegistry_Find(kEntityGuidNone), nullptr);  // never searched
  // Three were added: the first 501 and both with the id of none. The second 501 was refused.
  EXPECT_EQ(CharacterRegistry_Count(), before + 3);
  // Once the first has gone, the id is free again.
  EXPECT_TRUE(CharacterRegistry_Remove(first));
  // Add and Remove are called directly here, so the test brings the flag into line with the
  // registry itself.
  first->inRegistry = false;
  EXPECT_TRUE(CharacterRegistry_Add(second));
  second->inRegistry = true;
  EXPECT_EQ(CharacterRegistry_Find(501), second);
  // Removal goes by the Character and not by its id: 501 is registered again, but to the second
  // one.
  EXPECT_FALSE(CharacterRegistry_Remove(first));
}

TEST_F(CharacterRegistryTest, RemovalDuringAWalkWaitsForItsEnd) {
  Character* a = Make(511);
  Character* b = Make(512);
  int visited = 0;
  {
    // The inner block bounds the walk's life; its destructor runs before the checks that follow
    // the block.
    EntitySetListWalk walk(CharacterRegistry(), true);
    ASSERT_TRUE(CharacterRegistry_Remove(a));
    a->inRegistry = false;
    // The lookup stops finding a removed Character at once, though its node stays until the walk
    // ends.
    EXPECT_EQ(CharacterRegistry_Find(511), nullptr);
    while (void* m = walk.Next()) visited += static_cast<Entity*>(m) == static_cast<Entity*>(a);
  }
  EXPECT_EQ(visited, 0);
  EXPECT_EQ(CharacterRegistry_Find(512), b);
  // The node went with the walk's end: removing again finds nothing.
  EXPECT_FALSE(CharacterRegistry_Remove(a));
}

TEST_F(CharacterRegistryTest, MotionBoxOfAStillAndOfAMovingBody) {
  Character* c = Make(521);
  ASSERT_NE(c->handle, nullptr);
  ASSERT_NE(c->handle->shape, nullptr);
  const Aabb shape = c->handle->shape->box;
  const float depth = shape.maxZ - shape.minZ;
  c->SetTransform(Vec3{10, 0, 0}, Matrix3_Identity(), false);
  // No velocity selects the still case: back and front lie half a depth either side of the
  // position, along the body's own z.
  PhysicsHandle_SetLinearVelocity(c->handle, Vec3{0, 0, 0});
  Character_UpdateMotionBox(c);
  const Vec3 p = c->GetWorldPosition();
  EXPECT_NEAR(c->motionBox.back.z, p.z - 0.5f * depth, 1e-4f);
  EXPECT_NEAR(c->motionBox.front.z, p.z + 0.5f * depth, 1e-4f);
  EXPECT_EQ(c->motionBox.radiusSq, 0.0f);
  // The width is shrunk to 95 percent, while the depth keeps its full extent.
  EXPECT_NEAR(c->motionBox.box.halfExtents.x, 0.95f * (shape.maxX - shape.minX) * 0.5f, 1e-5f);
  EXPECT_NEAR(c->motionBox.box.halfExtents.z, depth * 0.5f, 1e-5f);
  // Walking along x: the front lies depth + 1 ahead of the back, running
  // depth + 2; another noise level keeps the front it had.
  CharacterMotionBox& m = c->motionBox;
  const Vec3 at{10, 0, 0};
  // Computed directly so that velocity and noise level, the last argument, are exact. With a depth
  // of 0.5, level 1 puts the back at 9.75 and the front at 11.25, a span of 1.5.
  CharacterMotionBox_Compute(&m, shape, at, Vec3{2, 0, 0}, Matrix3_Identity(), 1);
  EXPECT_NEAR(m.back.x, 10.0f - 0.5f * depth, 1e-4f);
  float span = Vec3_Length(Vec3_Sub(m.front, m.back));
  EXPECT_NEAR(span, depth + 1.0f, 1e-4f);
  // Nine times the span squared is a radius of three spans: for a span of 1.5, 4.5 squared, or
  // 20.25.
  EXPECT_NEAR(m.radiusSq, 9.0f * span * span, 1e-3f);
  EXPECT_NEAR(m.box.halfExtents.z, span * 0.5f, 1e-5f);
  EXPECT_NEAR(m.box.axes[2].x, 1.0f, 1e-5f);  // the box lies along the motion
  CharacterMotionBox_Compute(&m, shape, at, Vec3{2, 0, 0}, Matrix3_Identity(), 2);
  EXPECT_NEAR(Vec3_Length(Vec3_Sub(m.front, m.back)), depth + 2.0f, 1e-4f);
  const Vec3 front = m.front;
  // The position moves on by 1, so a front computed afresh would differ from the one kept.
  CharacterMotionBox_Compute(&m, shape, Vec3{11, 0, 0}, Vec3{2, 0, 0}, Matrix3_Identity(), 0);
  EXPECT_EQ(m.front.x, front.x);
  Aabb bounds;
  EXPECT_TRUE(Character_GetMotionBounds(c, &bounds));
  EXPECT_LE(bounds.minX, c->motionBox.back.x);
  EXPECT_GE(bounds.maxX, c->motionBox.front.x);
}

TEST_F(CharacterRegistryTest, TheTreeCoversTheRegisteredCharacters) {
  CharacterTree_Release();
  // Characters that were registered before this test also get leaves, so they enter the node
  // counts.
  const int32_t n = CharacterRegistry_Count();
  for (uint32_t i = 0; i < 3; ++i) {
    Character* c = Make(531 + i);
    c->SetTransform(Vec3{float(i) * 5.0f, 0, 0}, Matrix3_Identity(), false);
    Character_UpdateMotionBox(c);
  }
  const CharacterTree* t = CharacterTree_Get();
  ASSERT_NE(t, nullptr);
  // A binary tree with k leaves has 2k - 1 nodes: with nothing else registered, three Characters
  // make 5.
  EXPECT_EQ(t->nodeCount, uint32_t(2 * (n + 3) - 1));
  CharacterQueryList hits;
  // The three stand at x = 0, 5 and 10, and the box spans 4 to 6, so it should meet the middle one
  // alone.
  ASSERT_TRUE(CharacterTree_QueryBox(t, Aabb{4, 6, -5, 5, -5, 5}, &hits));
  ASSERT_EQ(hits.count, 1u);
  EXPECT_EQ(hits.first->entries[0].character, made[1]);
  CharacterQueryList_Free(&hits);
  // A Character that goes takes its leaf with it: the next request
  // rebuilds without it rather than refitting over it.
  Character* gone = made[1];
  delete gone;
  // Taken off the list so that TearDown does not delete it a second time.
  made.erase(made.begin() + 1);
  // The delete only marks the tree, so the old pointer can still be read here; the next
  // CharacterTree_Get replaces it.
  EXPECT_TRUE(t->releaseRequested);
  t = CharacterTree_Get();
  EXPECT_EQ(t->nodeCount, uint32_t(2 * (n + 2) - 1));
  // The pointer is compared and never followed, as its Character no longer exists.
  for (uint32_t i = 0; i < t->nodeCount; ++i) EXPECT_NE(t->nodes[i].character, gone);
}

}  // namespace

namespace {

TEST_F(CharacterRegistryTest, MarkAllLiveOnlyInGameType12AndProjectilesById) {
  Character* live = Make(541);
  Character* dead = Make(542);
  dead->health = 0.0f;
  // Called first outside game type 12, where it must leave the flag alone.
  Character_MarkAllLive();
  EXPECT_EQ(live->modeFlags & 0x800000u, 0u);
  GameType_Set(12);
  Character_MarkAllLive();
  EXPECT_NE(live->modeFlags & 0x800000u, 0u);
  EXPECT_EQ(dead->modeFlags & 0x800000u, 0u);
  // The game type is global and would otherwise carry over into later tests.
  GameType_Reset();
  EXPECT_EQ(ProjectileRegistry_Find(kEntityGuidNone), nullptr);
  EXPECT_EQ(ProjectileRegistry_Find(5), nullptr);
}

}  // namespace
