// The AI system base on a fixed-step clock: the frame's order, the instance
// list, timed entries, and a sample tree running on a physical object.
#include <gtest/gtest.h>

#include <string>

#include "ai/actors/system/ai_actors_base.h"
#include "ai/actors/system/ai_system.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_node.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/core/bt_registry.h"
#include "animation/assets/anim_asset.h"
#include "entity/core/entity_set.h"
#include "entity/core/guid_table.h"
#include "entity/objects/game_object.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "foundation/time/timer_list.h"
#include "network/base/net_game.h"
#include "resources/chunk_dispatcher.h"
#include "tools/bt_tree_writer.h"
#include "tools/chunk_builder.h"

namespace {

std::string g_aiLog;

class AITestOwner : public BTOwner {
 public:
  explicit AITestOwner(uint32_t g) : guid(g) {}
  uint32_t GetGuid() override { return guid; }
  uint32_t guid;
};

class AITestInstance : public BTInstance {
 public:
  AITestInstance(BTOwner* owner, const char* name) : BTInstance(owner), name(name) {}
  void Update(float dt) override {
    g_aiLog += "U" + name + " ";
    BTInstance::Update(dt);
  }
  void Tick(float dt) override {
    g_aiLog += "T" + name + " ";
    BTInstance::Tick(dt);
  }
  void EndFrame() override {
    g_aiLog += "E" + name + " ";
    BTInstance::EndFrame();
  }
  std::string name;
};

// The sample tree's node: counts its frame updates.
uint32_t g_aiNodeUpdates = 0;
class AITestNode : public BTBoundNode {
 public:
  using BTBoundNode::BTBoundNode;
  void Update(float) override { ++g_aiNodeUpdates; }
};

class AISystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Time_SetFixedStep(0.1f));
    Time_Init();
    AIActorsBase_InstallServices();
    AISystem_InitStep();
    ASSERT_NE(AISystem_Get(), nullptr);
    g_aiLog.clear();
  }
  void TearDown() override {
    AISystem_ShutdownStep();
    Time_SetFixedStep(0.0f);
  }
  void Frame() {
    Time_EndFrame();
    AISystem_Get()->Update();
  }
};

TEST_F(AISystemTest, FrameOrder) {
  AITestOwner ownerA(1), ownerB(2);
  AITestInstance a(&ownerA, "A"), b(&ownerB, "B");
  a.flags |= kBTInstanceEnabled;
  a.StartUpdates();
  ASSERT_GE(a.timerId, 0);
  // B is not enabled: never updated here, but ends the frame it was
  // updated in by other means.
  b.flags |= kBTInstanceUpdatedThisFrame;
  Frame();
  EXPECT_NE(g_aiLog.find("UA "), std::string::npos);
  EXPECT_EQ(g_aiLog.find("UB "), std::string::npos);
  EXPECT_NE(g_aiLog.find("EB "), std::string::npos);
  // The tree timers run between the updates and the frame ends.
  bool ticked = false;
  for (int i = 0; i < 10 && !ticked; ++i) {
    g_aiLog.clear();
    Frame();
    ticked = g_aiLog.find("TA ") != std::string::npos;
  }
  ASSERT_TRUE(ticked);
  EXPECT_EQ(g_aiLog, "UA TA EA ");
  a.StopUpdates();
}

TEST_F(AISystemTest, InstanceListAndLookup) {
  const uint32_t before = AIInstanceList_Count();
  AITestOwner none(kEntityGuidNone), some(55);
  {
    AITestInstance a(&none, "A"), b(&some, "B");
    EXPECT_EQ(AIInstanceList_Count(), before + 2);
    EXPECT_EQ(AIInstance_FindByOwner(kEntityGuidNone), nullptr);
    EXPECT_EQ(AIInstance_FindByOwner(55), &b);
    EXPECT_EQ(AIInstance_FindByOwner(56), nullptr);
  }
  EXPECT_EQ(AIInstanceList_Count(), before);
  AITestInstance gone(&some, "C");
  EXPECT_TRUE(AIInstanceList_Remove(&gone));
  EXPECT_FALSE(AIInstanceList_Remove(&gone));
  AIInstanceList_NewNode(&gone);
  EXPECT_EQ(AIWorld_FindById(AISystem_Get()->world, 0), nullptr);
}

TEST_F(AISystemTest, TimedEntriesExpireBelowZero) {
  TimedEntryList* list = AISystem_Get()->timedEntries;
  list->Add(1, 2, Vec3{1, 2, 3}, 4, 5, 6);
  ASSERT_EQ(list->count, 1u);
  EXPECT_EQ(list->head->entry->remaining, 2.0f);
  EXPECT_EQ(list->head->entry->y, 2.0f);
  list->Update(1.9f);
  EXPECT_EQ(list->count, 1u);
  list->Update(0.1f);  // at 2.0 s: not below 0 yet
  EXPECT_EQ(list->count, 1u);
  list->Update(0.01f);
  EXPECT_EQ(list->count, 0u);
  list->Add(1, 2, Vec3{0, 0, 0}, 4, 5, 6);
  list->Add(1, 2, Vec3{0, 0, 0}, 4, 5, 6);
  AISystem_LevelReset();
  EXPECT_EQ(list->count, 0u);
}

// Both AI timer lists start at no time elapsed and a 1/30 s step, and are
// put back there by ResetTimers after frames have run.
TEST_F(AISystemTest, TimersStartAndResetAtAThirtiethOfASecond) {
  AISystem* ai = AISystem_Get();
  for (TimerList* list : {ai->treeTimers, ai->secondTimers}) {
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->lastUpdateTime, 0.0f);
    EXPECT_FLOAT_EQ(list->smoothedStep, 0.033333335f);
  }
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_GT(ai->treeTimers->lastUpdateTime, 0.0f);
  ai->ResetTimers();
  for (TimerList* list : {ai->treeTimers, ai->secondTimers}) {
    EXPECT_EQ(list->lastUpdateTime, 0.0f);
    EXPECT_FLOAT_EQ(list->smoothedStep, 0.033333335f);
    EXPECT_EQ(list->updateCount, 0);
  }
}

// Shutting the module down clears the animation library with it; a module
// started again runs on an empty library.
TEST_F(AISystemTest, ShutdownClearsTheAnimationLibrary) {
  auto* asset = new AnimAsset();
  asset->id = 0x51A7u;
  ASSERT_TRUE(AnimAsset_Register(asset));
  AISystem_ShutdownStep();
  EXPECT_EQ(AnimAsset_FindById(0x51A7u), nullptr);
  EXPECT_EQ(AnimAsset_Count(), 0u);
  AISystem_InitStep();
  ASSERT_NE(AISystem_Get(), nullptr);
  EXPECT_EQ(AISystem_Get()->timedEntries->count, 0u);
}

// The sample tree of the level data runs on a physical object for ten frames.
class AITestGameObject : public GameObject {
 public:
  explicit AITestGameObject(EntityGuid id) : EntityCore(2, id), GameObject(id) {}
};

TEST_F(AISystemTest, SampleTreeRunsOnAPhysicalObject) {
  BTNodeFactory_Register(kBTTreeWriterPlainType, sizeof(AITestNode),
                         [](void* memory, BTInstance* instance, uint32_t type) -> BTNode* {
                           return new (memory) AITestNode(instance, type);
                         });
  BTNodeSpec root = BTTreeWriter_Node(1, kBTTreeWriterPlainType);
  root.children = {BTTreeWriter_Node(1, kBTTreeWriterPlainType)};
  ChunkBuilder b;
  b.FileHeader();
  BTTreeWriter_Chunk(b, {BTTreeSpec{3, 0x5A5A, 0, root}});
  b.EndMarker();
  const std::vector<uint8_t> bytes = b.Take();
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  while (Chunk_Dispatch(&s, -1)) {
  }
  ASSERT_NE(BTDefinitionRegistry_Find(0x5A5A), nullptr);

  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  EntityGuidTable_Reset();
  auto* object = new PhysicalObject(kPhysicalObjectClassId, 8100);
  auto* presence = new AITestGameObject(8100);
  object->StartBehaviour();
  ASSERT_NE(object->behaviour, nullptr);
  AIActorsBase_Service()->BTInstance_SetStartTree(object->behaviour, 0x5A5A);
  PhysicalObject_NotifyBehaviour(object, true);
  ASSERT_TRUE(object->behaviour->flags & kBTInstanceEnabled);
  g_aiNodeUpdates = 0;
  for (int i = 0; i < 10; ++i) Frame();
  // The root starts on the first frame; its child is never started by the
  // plain root, so only the root updates.
  EXPECT_EQ(g_aiNodeUpdates, 10u);
  ASSERT_NE(object->behaviour->treeStack, nullptr);
  EXPECT_EQ(object->behaviour->treeStack->GetDefinition(), BTDefinitionRegistry_Find(0x5A5A)->root);
  delete object;
  delete presence;
  NetGame_End();
}

}  // namespace
