// The brain's task factory over every code of the soldiers' task table:
// each code has a size and builds its task in place, with the common
// header (the next serial, the owning brain, the flags word, the code).
#include <vector>

#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/behaviour/core/bt_node.h"

namespace {

class AIActorBrainFactoryTest : public AIActorBrainFixture {};

TEST_F(AIActorBrainFactoryTest, EveryTaskCodeBuildsItsTaskWithTheCommonHeader) {
  Character* c = Soldier(500);
  AIActorBrain* b = BrainOf(c);
  b->character = c;
  const uint32_t codes[] = {5,    6,    104,  111,  806,  901,  905,  1002, 1003, 1006, 1009, 1010, 1011,
                            1012, 1013, 1014, 1015, 1016, 1017, 1019, 1020, 1021, 1023, 1025, 1026, 1027,
                            1028, 1029, 1030, 1031, 1032, 1034, 1035, 2000, 3000, 3001, 3002, 3003, 4002,
                            4003, 4004, 4005};
  for (uint32_t code : codes) {
    const uint32_t size = b->GetNodeSize(code);
    EXPECT_GT(size, 0u) << code;
    if (!size) continue;
    std::vector<unsigned char> buffer(size + 16);
    void* at = buffer.data() + (16 - reinterpret_cast<uintptr_t>(buffer.data()) % 16) % 16;
    const uint32_t next = BTNode_NextSerial() + 1;  // the counter plus 1
    BTNode* n = b->CreateNodeAt(code, at);
    ASSERT_NE(n, nullptr) << code;
    EXPECT_EQ(n->type, code);
    EXPECT_EQ(n->serial, next) << code;
    EXPECT_EQ(n->instance, b) << code;
    EXPECT_EQ(n->flags, code == 111 || code == 1030 ? 16u : 0u) << code;
    n->~BTNode();
  }
}

}  // namespace
