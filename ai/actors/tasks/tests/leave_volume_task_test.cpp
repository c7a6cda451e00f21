// The leave-volume task: the record dropped once the soldier is clear, the
// wait while he lies down, and a record whose source is gone.
#include "ai/actors/tasks/leave_volume_task.h"
#include "ai/actors/tasks/tests/combat_fixture.h"

namespace {

class LeaveVolumeTest : public CombatTasksTest {
 protected:
  void TearDown() override {
    soldier.ReleaseCombatState();
    CombatTasksTest::TearDown();
  }
  // A record of a 2 m cube round the origin from the source.
  AIAvoidRecord* AddRecord(uint32_t sourceId) {
    auto* r = new AIAvoidRecord;
    r->sourceId = sourceId;
    r->box.halfExtents = Vec4{1, 1, 1, 0};
    r->box.centre = Vec4{0, 0, 0, 0};
    r->box.axes[0] = Vec4{1, 0, 0, 0};
    r->box.axes[1] = Vec4{0, 1, 0, 0};
    r->box.axes[2] = Vec4{0, 0, 1, 0};
    r->point = Vec3{0, 0, 3};
    r->next = soldier.avoidList;
    soldier.avoidList = r;
    ++soldier.avoidCount;
    return r;
  }
};

TEST_F(LeaveVolumeTest, ClearOfTheBoxTheRecordAndTheMoveChildGoInOneUpdate) {
  AddRecord(77);
  BTNode* n = SoldierTask(1034);
  ASSERT_TRUE(n->Start());
  ASSERT_NE(BTNode_AddChild(n, 5), nullptr);  // a move still running
  soldier.avoidActive = 1;
  soldier.actorAt = Vec3{5, 0, 0};
  n->Update(0.1f);
  EXPECT_EQ(soldier.avoidList, nullptr);
  EXPECT_EQ(soldier.avoidCount, 0u);
  EXPECT_EQ(BTNode_FindChild(n, 5, false), nullptr);
  EXPECT_EQ(soldier.avoidActive, 0);
  EXPECT_FALSE(Done(n)) << "the node runs until its parent stops it";
}

TEST_F(LeaveVolumeTest, InsideTheBoxItWaitsWhileLyingAndStaysWithoutASource) {
  AddRecord(4321);  // no such entity
  BTNode* n = SoldierTask(1034);
  ASSERT_TRUE(n->Start());
  soldier.actorAt = Vec3{0.5f, 0, 0};
  character->postureType = 3;
  n->Update(0.1f);
  EXPECT_EQ(soldier.avoidCount, 1u);
  character->postureType = 2;
  n->Update(0.1f);
  EXPECT_EQ(soldier.avoidCount, 1u) << "still inside";
  EXPECT_EQ(BTNode_FindChild(n, 5, false), nullptr) << "no goal beside a box without its source";
  EXPECT_EQ(soldier.avoidActive, 0);
  EXPECT_FALSE(Done(n));
}

}  // namespace
