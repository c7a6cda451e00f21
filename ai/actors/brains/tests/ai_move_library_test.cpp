// The AI module's move library: made by the module, kinds found by their
// move hash (never for 0), the first kind of a hash kept, and every kind
// deleted with the library.
#include <gtest/gtest.h>

#include "ai/actors/brains/ai_actors.h"
#include "ai/actors/brains/ai_module.h"
#include "ai/actors/brains/ai_move_library.h"
#include "ai/behaviour/nodes/bt_send_command_def.h"

namespace {

int g_kindsAlive = 0;

class CountedKind : public BTCommandType {
 public:
  CountedKind() { ++g_kindsAlive; }
  ~CountedKind() override { --g_kindsAlive; }
  void* Create() override { return nullptr; }
  void Destroy(void*) override {}
  uint32_t PayloadSize(const void*) override { return 8; }
  void Write(const void*, ChunkWriter*) override {}
  bool Read(void*, ChunkReader*) override { return true; }
  uint32_t StreamSize(const void*) override { return 12; }
};

TEST(AIMoveLibraryTest, TheModuleMakesTheLibraryThatOwnsItsKinds) {
  AIActorsBase_InstallServices();
  AIActors_Install();
  AISystem_InitStep();
  ASSERT_NE(AIModule_Get(), nullptr);
  AIMoveLibrary* library = static_cast<AIMoveLibrary*>(AISystem_Get()->world);
  ASSERT_NE(library, nullptr);
  CountedKind* look = new CountedKind;
  CountedKind* second = new CountedKind;
  CountedKind* zero = new CountedKind;
  EXPECT_TRUE(AIMoveLibrary_Insert(library, 0x1111u, look));
  EXPECT_FALSE(AIMoveLibrary_Insert(library, 0x1111u, second));  // taken: the caller keeps it
  EXPECT_FALSE(AIMoveLibrary_Insert(library, 0, zero));
  delete second;
  delete zero;
  EXPECT_EQ(MoveLibrary_Find(library, 0x1111u), look);
  EXPECT_EQ(BTCommandType_Find(0x1111u), look);  // the send-command nodes read the same map
  EXPECT_EQ(MoveLibrary_Find(library, 0), nullptr);
  EXPECT_EQ(MoveLibrary_Find(library, 0x2222u), nullptr);
  // Register empties the map, deleting what it held.
  library->Register();
  EXPECT_EQ(g_kindsAlive, 0);
  EXPECT_TRUE(AIMoveLibrary_Insert(library, 0x1111u, new CountedKind));
  AISystem_ShutdownStep();
  AISystem_SetFactory(nullptr);
  EXPECT_EQ(g_kindsAlive, 0);
}

}  // namespace
