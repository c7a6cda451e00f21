// The brain's task factory over every code of the soldiers' task table:
// each code has a size and builds its task in place, with the common
// header (the next serial, the owning brain, the flags word, the code).
#include <vector>

#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/actors/movement/character_move_task.h"
#include "ai/actors/tasks/actor_decorators.h"
#include "ai/actors/tasks/actor_state_tasks.h"
#include "ai/actors/tasks/brain_conditions.h"
#include "ai/actors/tasks/cover_position_tasks.h"
#include "ai/actors/tasks/grenade_reaction_task.h"
#include "ai/actors/tasks/phase_cycle.h"
#include "ai/actors/tasks/shoot_task.h"
#include "ai/actors/tasks/sniper_tasks.h"
#include "ai/actors/tasks/tactical_path_tasks.h"
#include "ai/actors/tasks/turn_to_task.h"
#include "ai/behaviour/core/bt_node.h"
#include "foundation/ids/entity_ids.h"

namespace {

// The empty subclass gives these tests their own suite name. The set-up, the soldiers and the
// brains all come from the fixture.
class AIActorBrainFactoryTest : public AIActorBrainFixture {};

TEST_F(AIActorBrainFactoryTest, EveryTaskCodeBuildsItsTaskWithTheCommonHeader) {
  Character* c = Soldier(500);
  AIActorBrain* b = BrainOf(c);
  // BrainOf leaves the brain's character unset, so each test assigns it before any task is built.
  b->character = c;
  // The list is written by hand, so a code new to the task table is covered only once it is added
  // here.
  const uint32_t codes[] = {5,    6,    104,  111,  806,  901,  905,  1002, 1003, 1006, 1009, 1010, 1011,
                            1012, 1013, 1014, 1015, 1016, 1017, 1019, 1020, 1021, 1023, 1025, 1026, 1027,
                            1028, 1029, 1030, 1031, 1032, 1034, 1035, 2000, 3000, 3001, 3002, 3003, 4002,
                            4003, 4004, 4005};
  for (uint32_t code : codes) {
    const uint32_t size = b->GetNodeSize(code);
    EXPECT_GT(size, 0u) << code;
    // A zero size has already failed the check above. Skipping the code keeps a task from being
    // built in a buffer without room for it, and the remaining codes are still tried.
    if (!size) continue;
    // The 16 spare bytes leave room to move the start up to a 16-byte boundary, which takes at
    // most 15.
    std::vector<unsigned char> buffer(size + 16);
    // An address with remainder 8 moves up by 8. One already aligned gives 16, which the outer
    // modulo turns into 0.
    void* at = buffer.data() + (16 - reinterpret_cast<uintptr_t>(buffer.data()) % 16) % 16;
    // Keep this right before CreateNodeAt: any other node that takes a serial in between would
    // break the equality below.
    const uint32_t next = BTNode_NextSerial() + 1;  // the counter plus 1
    BTNode* n = b->CreateNodeAt(code, at);
    // This is an assertion because the lines below read through the pointer.
    ASSERT_NE(n, nullptr) << code;
    EXPECT_EQ(n->type, code);
    EXPECT_EQ(n->serial, next) << code;
    EXPECT_EQ(n->instance, b) << code;
    // The condition groups as (111 or 1030), so those two codes start with 16 and the others in
    // the list with 0.
    EXPECT_EQ(n->flags, code == 111 || code == 1030 ? 16u : 0u) << code;
    // The vector releases only raw bytes, so the destructor has to be called by hand while the
    // buffer is still alive.
    n->~BTNode();
  }
}

// The comparison is exact. A float left at the 0xCD fill reads as about -4.3e8, so an unwritten
// component makes this false.
bool IsOrigin(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// The tasks' own fields as the factory leaves them, code by code.
TEST_F(AIActorBrainFactoryTest, EachTaskStartsWithItsInitialFields) {
  Character* c = Soldier(501);
  AIActorBrain* b = BrainOf(c);
  b->character = c;
  // The buffer lives outside the lambda because the returned task sits in it. Each make call
  // refills it, so the previous task must be destroyed first and only one can exist at a time.
  std::vector<unsigned char> buffer;
  auto make = [&](uint32_t code) -> BTNode* {
    buffer.assign(b->GetNodeSize(code) + 16, 0xCD);  // garbage the constructors must overwrite
    void* at = buffer.data() + (16 - reinterpret_cast<uintptr_t>(buffer.data()) % 16) % 16;
    return b->CreateNodeAt(code, at);
  };
  {
    // The cast is unchecked: code and class must be paired correctly in each block, or the fields
    // are read at the wrong offsets.
    auto* n = static_cast<BTGameTurnToNode*>(make(104));
    EXPECT_EQ(n->cachedTarget.x, 1e30f);
    EXPECT_EQ(n->cachedTolerance, 1e30f);
    EXPECT_EQ(n->finishWhenFacing, -1);
    EXPECT_TRUE(IsOrigin(n->lastTarget) && IsOrigin(n->substitute));
    EXPECT_EQ(n->adjusted, 0);
    n->~BTGameTurnToNode();
  }
  {
    auto* n = static_cast<BTShootAtTargetNode*>(make(1002));
    EXPECT_EQ(n->targetId, kEntityGuidNone);
    // The OR is zero only if all five fields are zero, so one check covers them, though a failure
    // does not tell which one was set.
    EXPECT_EQ(n->firing | n->finishWhenEmpty | n->glintDelayStarted | n->holdFireSent | n->savedWeaponRaised, 0);
    EXPECT_EQ(n->preShotDelay, 0.0f);
    // The start value is 1, so merely zeroing the task's memory would not pass.
    EXPECT_EQ(n->state, 1u);
    n->~BTShootAtTargetNode();
  }
  {
    auto* n = static_cast<BTReloadNode*>(make(1003));
    EXPECT_EQ(n->phase, 1u);
    EXPECT_EQ(n->interruptible, 0);
    n->~BTReloadNode();
  }
  {
    auto* n = static_cast<BTUseItemNode*>(make(1012));
    EXPECT_EQ(n->item, 0u);
    // Unlike the two flags checked next, this one starts set.
    EXPECT_EQ(n->finished, 1);
    EXPECT_EQ(n->releaseSent | n->timerStarted, 0);
    n->~BTUseItemNode();
  }
  {
    auto* n = static_cast<BTChooseCoverPositionNode*>(make(1014));
    EXPECT_EQ(n->coverId, kEntityGuidNone);
    EXPECT_TRUE(IsOrigin(n->threatPoint) && IsOrigin(n->position));
    EXPECT_EQ(n->orientation.w, 1.0f);
    EXPECT_EQ(n->hasThreatPoint, 1);
    n->~BTChooseCoverPositionNode();
  }
  {
    auto* n = static_cast<BTAttendBodyNode*>(make(1021));
    EXPECT_EQ(n->waitTimer, 1.5f);
    n->~BTAttendBodyNode();
  }
  {
    auto* n = static_cast<BTWatchFromSniperPointNode*>(make(1027));
    EXPECT_EQ(n->slot, 8u);
    EXPECT_EQ(n->candidateSlot, 8u);
    EXPECT_EQ(n->postureIndex, 3u);
    EXPECT_EQ(n->desiredPostureIndex, 3u);
    EXPECT_EQ(n->sniperPointId, kEntityGuidNone);
    EXPECT_TRUE(IsOrigin(n->lookDirection));
    n->~BTWatchFromSniperPointNode();
  }
  {
    auto* n = static_cast<BTGrenadeReactionNode*>(make(1031));
    EXPECT_EQ(n->phase, 8u);
    EXPECT_EQ(n->grenadeId, kEntityGuidNone);
    // Pointers left at the fill bytes would not be null, so this shows that the constructor wrote
    // them.
    EXPECT_EQ(n->fleeQuery, nullptr);
    EXPECT_EQ(n->avoidQuery, nullptr);
    n->~BTGrenadeReactionNode();
  }
  {
    auto* n = static_cast<BTPhaseCycleNode*>(make(2000));
    EXPECT_EQ(n->policy, 1);
    EXPECT_EQ(n->currentPhase, 0u);
    EXPECT_EQ(n->pendingPhase, 7u);
    EXPECT_EQ(n->subjectId, kEntityGuidNone);
    EXPECT_EQ(n->subjectClass, 56u);
    n->~BTPhaseCycleNode();
  }
  // These five codes are all viewed through BTConditionNode, as only its fields are checked.
  for (uint32_t code : {905u, 4002u, 4003u, 4004u, 4005u}) {
    auto* n = static_cast<BTConditionNode*>(make(code));
    // With this start value, the time since the last evaluation comes out near 1e30 for any
    // ordinary clock reading.
    EXPECT_EQ(n->lastEvalTime, -1e30f) << code;
    EXPECT_EQ(n->monitor | n->lastResult, 0) << code;
    n->~BTConditionNode();
  }
  for (uint32_t code : {3000u, 3001u, 806u, 1025u}) {
    BTNode* n = make(code);
    // Each class keeps its id under another name, so the code picks the cast. The last arm takes
    // whatever is left, now just 1025; a code added to the list needs an arm of its own.
    const uint32_t id = code == 3000   ? static_cast<BTWatchBodyNode*>(n)->watchedId
                        : code == 3001 ? static_cast<BTAttachToEntityNode*>(n)->parentId
                        : code == 806  ? static_cast<BTOccupyNodeNode*>(n)->nodeGuid
                                       : static_cast<BTSetSniperPointNode*>(n)->value;
    EXPECT_EQ(id, kEntityGuidNone) << code;
    n->~BTNode();
  }
  {
    auto* n = static_cast<CharacterMoveTask*>(make(5));
    EXPECT_EQ(n->detourObstacle, kEntityGuidNone);
    EXPECT_EQ(n->detourPoint, nullptr);
    n->~CharacterMoveTask();
  }
}

}  // namespace
