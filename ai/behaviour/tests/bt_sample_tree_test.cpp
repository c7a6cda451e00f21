// The sample level's tree, read from an "AXBT" chunk, runs on a physical
// object under the AI module for ten frames: its priority selector passes
// over the has-threat branch and keeps the compare branch's idle leaf
// running; the object's instance saves and restores the running tree.
#include <gtest/gtest.h>

#include <vector>

#include "ai/actors/system/ai_actors_base.h"
#include "ai/actors/system/ai_system.h"
#include "ai/behaviour/ai_behaviour.h"
#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_node.h"
#include "ai/behaviour/core/bt_registry.h"
#include "entity/core/guid_table.h"
#include "entity/objects/game_object.h"
#include "entity/objects/physical/physical_object.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "resources/saves/saved_state_services.h"
#include "resources/chunk_dispatcher.h"
#include "tools/bt_tree_writer.h"
#include "tools/chunk_builder.h"
#include "tools/testsupport/scoped_install.h"

namespace {

class BTSampleTreePresence : public GameObject {
 public:
  explicit BTSampleTreePresence(EntityGuid id) : EntityCore(2, id), GameObject(id) {}
};

class BTSampleTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Time_SetFixedStep(0.1f));
    Time_Init();
    AIActorsBase_InstallServices();
    AIBehaviour_RegisterClasses();
    AISystem_InitStep();
    ASSERT_NE(AISystem_Get(), nullptr);
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
    EntityGuidTable_Reset();
  }
  void TearDown() override {
    NetGame_End();
    AISystem_ShutdownStep();
    Time_SetFixedStep(0.0f);
  }
  static void Frame() {
    Time_EndFrame();
    AISystem_Get()->Update();
  }
  // Reads the sample level's library chunk through the chunk dispatcher.
  static void LoadSampleLibrary(uint32_t treeId) {
    ChunkBuilder b;
    b.FileHeader();
    BTTreeWriter_Chunk(b, {BTTreeSpec{3, treeId, kBTTreeWriterSampleNodeCount, BTTreeWriter_SampleTree()}});
    b.EndMarker();
    const std::vector<uint8_t> bytes = b.Take();
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    while (Chunk_Dispatch(&s, -1)) {
    }
  }
  // The AI module's own answers (AIActorsBase_InstallServices) go when the
  // test ends.
  ScopedInstall<BTCoreServices> core{&BTCoreServices_Get, &BTCoreServices_Install};
  ScopedInstall<BehaviourTreeFactory> trees{&BehaviourTrees_Factory, &BehaviourTrees_SetFactory};
  ScopedInstall<AiService> ai{&AiService_Get, &AiService_Install};
  ScopedInstall<SavedStateServices> saves{&SavedStateServices_Get, &SavedStateServices_Install};
  static bool Active(BTNode* root, uint32_t defId) {
    if (!root) return false;
    BTNode* n = root->GetDefId() == defId ? root : BTNode_FindByDefId(root, defId);
    return n && (n->flags & kBTNodeActive) && !(n->flags & kBTNodeDone);
  }
};

TEST_F(BTSampleTreeTest, RunsOnAPhysicalObjectForTenFrames) {
  const uint32_t treeId = NameHash_Compute("Sample BT");
  LoadSampleLibrary(treeId);
  ASSERT_NE(BTDefinitionRegistry_Find(treeId), nullptr);

  auto* object = new PhysicalObject(kPhysicalObjectClassId, 8300);
  auto* presence = new BTSampleTreePresence(8300);
  object->StartBehaviour();
  ASSERT_NE(object->behaviour, nullptr);
  AIActorsBase_Service()->BTInstance_SetStartTree(object->behaviour, treeId);
  PhysicalObject_NotifyBehaviour(object, true);
  ASSERT_TRUE(object->behaviour->flags & kBTInstanceEnabled);

  for (int i = 0; i < 10; ++i) Frame();
  BTInstance* in = object->behaviour;
  ASSERT_NE(in->treeStack, nullptr);
  BTNode* root = in->treeStack;
  EXPECT_EQ(root->GetDefinition(), BTDefinitionRegistry_Find(treeId)->root);
  // Nodes in pre-order: 1 selector, 2-4 the has-threat branch, 5-7 the
  // compare branch; a physical object has no threat, and 3 < 5 holds.
  EXPECT_TRUE(Active(root, 1));
  EXPECT_FALSE(Active(root, 2));
  EXPECT_FALSE(Active(root, 4));
  EXPECT_TRUE(Active(root, 5));
  EXPECT_TRUE(Active(root, 7));

  // The running tree goes into the instance's saved state and comes back.
  MemReadStream* w = MemReadStream_Create(2048, true);
  in->Save(w);
  std::vector<uint8_t> saved(w->data, w->data + w->Tell());
  delete w;
  BTInstance_PopAll(in);
  ASSERT_EQ(in->treeStack, nullptr);
  MemReadStream r(saved.data(), uint32_t(saved.size()));
  ChunkReader_EnterBody(&r, uint32_t(saved.size()));
  ASSERT_TRUE(in->Load(&r));
  ASSERT_NE(in->treeStack, nullptr);
  EXPECT_TRUE(Active(in->treeStack, 7));
  // Restored nodes find their own definitions by tree id and node id.
  BTNode* compare = BTNode_FindByDefId(in->treeStack, 6);
  ASSERT_NE(compare, nullptr);
  EXPECT_EQ(compare->GetDefinition()->typeCode, 907u);
  EXPECT_EQ(compare->GetDefinition(), BTDefNode_FindById(BTDefinitionRegistry_Find(treeId)->root, 6));
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(Active(in->treeStack, 7));

  delete object;
  delete presence;
}

}  // namespace

