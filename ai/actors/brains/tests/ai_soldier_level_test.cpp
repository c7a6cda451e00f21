// A soldier in a level: its Character is made by the class's create
// callback and gets its brain through the AI service, reads its profile
// when its blueprint is applied, runs the game's default tree (a task that
// marks the Character) for ten frames, and is saved and loaded into a
// second soldier, whose brain takes up the same tree.
#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/behaviour/core/bt_node.h"
#include "foundation/streams/memory_stream.h"
#include "game/flow/services/ai_service.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"

namespace {

// The soldier's blueprint reference: a category and an entry of it, as a
// level's Characters name theirs ("actor", "soldier").
constexpr uint32_t kSoldierBlueprint = 0x5100u;
constexpr uint32_t kSoldierEntry = 0x5102u;
constexpr uint32_t kSoldierProfile = 0x5101u;

class AISoldierLevelTest : public AIActorBrainFixture {
 protected:
  void SetUp() override {
    AIActorBrainFixture::SetUp();
    BlueprintWriterBlueprint soldier;
    soldier.key = kSoldierBlueprint;
    BlueprintWriterProperty& p = soldier.properties.emplace_back();
    p.key = p.set.key = kSoldierEntry;
    p.set.entries.push_back(AttribWriterEntry::Make(kBTDefaultTreeAttribute, AttribWriterValue::Hash(kAIActorDefaultTree)));
    p.set.entries.push_back(AttribWriterEntry::Make(0xeed4bdecu, AttribWriterValue::Hash(kSoldierProfile)));
    BlueprintWriterBlueprint ai;
    ai.key = 3112;
    BlueprintWriterProperty& profile = ai.properties.emplace_back();
    profile.key = profile.set.key = kSoldierProfile;
    profile.set.entries.push_back(AttribWriterEntry::Make(0xbf014a11u, AttribWriterValue::Int(2)));
    profile.set.entries.push_back(AttribWriterEntry::Make(0xc4e4cfa3u, AttribWriterValue::Int(2)));
    ChunkBuilder chunk;
    BlueprintWriter_WriteChunk(chunk, 3, false, {soldier, ai});
    ASSERT_TRUE(LoadBuilt(chunk, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
    Tree(kAIActorReplacementTree, kBrainTestMarkTask);
  }
  // A placed soldier: made by the class's callback, its blueprint applied,
  // its body in the world, activated.
  Character* Place(EntityGuid guid) {
    Character* c = Keep(static_cast<Character*>(Character_Create(guid)));
    c->blueprintKey = kSoldierBlueprint;
    c->blueprintEntry = kSoldierEntry;
    c->health = 100.0f;
    Keep(new Actor(guid));
    EntityCore_ApplyOwnBlueprint(c);
    return c;
  }
};

TEST_F(AISoldierLevelTest, ASoldierThinksForTenFramesIsSavedAndLoaded) {
  Character* c = Place(900);
  ASSERT_NE(c->behaviour, nullptr);
  AIActorBrain* brain = static_cast<AIActorBrain*>(c->behaviour);
  EXPECT_EQ(brain->character, c);
  EXPECT_EQ(brain->profileState, 2);
  PhysicalObject_NotifyBehaviour(c, true);
  EXPECT_EQ(brain->burstIndex, 2);
  brain->facingGoal = Vec3{1, 0, 0};
  for (int frame = 0; frame < 10; ++frame) Frame();
  ASSERT_NE(brain->treeStack, nullptr);
  EXPECT_EQ(brain->treeStack->GetTreeId(), kAIActorReplacementTree);
  EXPECT_NE(c->stateFlags & 0x400u, 0u);        // the tree's task acted
  EXPECT_EQ(c->facing.x, 1.0f);                 // the body is asked to face the goal
  EXPECT_GE(brain->timerId, 0);

  MemReadStream* w = MemReadStream_Create(256, true);
  brain->Save(w);
  const std::vector<uint8_t> bytes(w->data, w->data + w->position);
  delete w;

  Character* restored = Place(901);
  AIActorBrain* again = static_cast<AIActorBrain*>(restored->behaviour);
  ASSERT_NE(again, nullptr);
  MemReadStream r(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&r, uint32_t(bytes.size()));
  ASSERT_TRUE(again->Load(&r));
  again->PostLoad();
  EXPECT_EQ(again->burstIndex, 2);
  EXPECT_EQ(again->profileState, 2);
  ASSERT_NE(again->treeStack, nullptr);
  EXPECT_EQ(again->treeStack->GetTreeId(), kAIActorReplacementTree);
  EXPECT_NE(restored->stateFlags & 0x400u, 0u);
  for (int frame = 0; frame < 3; ++frame) Frame();
  EXPECT_NE(again->treeStack, nullptr);
}

}  // namespace
