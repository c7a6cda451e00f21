// What a squad hands a member: which entries are taken, into which sense's
// record, and the injections that make a record a sense lacks.
#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/actors/perception/ai_targeting.h"
#include "foundation/time/clock.h"

namespace squad_knowledge_test {

class SquadKnowledgeTest : public AIActorBrainFixture {
 protected:
  void SetUp() override {
    AIActorBrainFixture::SetUp();
    self = Soldier(970);
    brain = BrainOf(self);
    brain->CreateTargeting();
    ASSERT_NE(brain->targeting, nullptr);
    t = brain->targeting;
  }
  // What the soldier heard of the entity, remembered for `age` seconds.
  AIKnownTarget* Heard(uint32_t id, float age) {
    EXPECT_TRUE(AIActorBrain_AddHeardTarget(brain, id, Vec3{1, 2, 3}, 2, 0));
    AIKnownTarget* r = t->hearing->Find(id, 2);
    if (r) {
      r->state = kAIKnownRemembered;
      r->age = age;
    }
    return r;
  }
  AISquadKnowledgeEntry Entry(uint32_t id, int32_t sense, float age) {
    AISquadKnowledgeEntry e;
    e.entityId = id;
    e.time = FrameClock_Get().gameTotal - age;
    e.knownPos = Vec3{10, 0, 0};
    e.sourcePos = Vec3{10, 1, 0};
    e.sense = uint32_t(sense);
    e.reporterId = 971;
    return e;
  }

  Character* self = nullptr;
  AIActorBrain* brain = nullptr;
  AIActorTargeting* t = nullptr;
};

TEST_F(SquadKnowledgeTest, ASightingOfAHeardEntityBecomesASightRecord) {
  ASSERT_NE(Heard(980, 10.0f), nullptr);
  AIActorTargeting_TakeSquadKnowledge(t, Entry(980, kAISenseSight, 2.0f));
  AIKnownTarget* seen = t->sight->FindByEntity(980);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->sense, kAISenseSight);
  EXPECT_EQ(seen->kind, 1u);
  EXPECT_EQ(seen->knownPos.x, 10.0f);
  EXPECT_EQ(seen->sourcePos.y, 1.0f);
  EXPECT_FLOAT_EQ(seen->age, 2.0f);
  EXPECT_EQ(seen->reporterId, 971u);
}

TEST_F(SquadKnowledgeTest, EntriesThatTellNothingNewAreLeft) {
  AIActorTargeting_TakeSquadKnowledge(t, Entry(981, kAISenseSight, 1.0f));  // unknown entity
  EXPECT_EQ(t->sight->FindByEntity(981), nullptr);
  ASSERT_NE(Heard(982, 10.0f), nullptr);
  AIActorTargeting_TakeSquadKnowledge(t, Entry(982, kAISenseSight, 20.0f));  // older than known
  EXPECT_EQ(t->sight->FindByEntity(982), nullptr);
  AIKnownTarget* heard = Heard(983, 10.0f);
  ASSERT_NE(heard, nullptr);
  heard->state = kAIKnownPerceived;  // perceived now
  AIActorTargeting_TakeSquadKnowledge(t, Entry(983, kAISenseSight, 1.0f));
  EXPECT_EQ(t->sight->FindByEntity(983), nullptr);
}

TEST_F(SquadKnowledgeTest, AHearingEntryRefreshesOrAddsTheHeardRecord) {
  AIKnownTarget* heard = Heard(984, 10.0f);
  ASSERT_NE(heard, nullptr);
  AIActorTargeting_TakeSquadKnowledge(t, Entry(984, kAISenseHearing, 3.0f));
  EXPECT_FLOAT_EQ(heard->age, 3.0f);
  EXPECT_EQ(heard->reporterId, 971u);
  EXPECT_EQ(heard->knownPos.x, 1.0f);  // a hearing entry leaves the positions
  // A touch record of the entity, but no sniper gunfire record: one is
  // added with the entry's sequence.
  ASSERT_TRUE(AIActorBrain_AddReportedTarget(brain, 985, Vec3{0, 0, 0}, Vec3{0, 0, 0}, 1));
  t->touch->FindByEntity(985)->age = 10.0f;
  AISquadKnowledgeEntry e = Entry(985, kAISenseHearing, 1.0f);
  e.kindOrSequence = 7;
  AIActorTargeting_TakeSquadKnowledge(t, e);
  AIKnownTarget* sniper = t->hearing->Find(985, 0x10002u);
  ASSERT_NE(sniper, nullptr);
  EXPECT_EQ(sniper->sequence, 7u);
}

}  // namespace squad_knowledge_test
