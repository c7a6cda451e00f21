// What the tasks read of a real brain's knowledge: the stimulus memory of a
// kind from the heard records, an entity's memory, the current target and
// whether a target is still good.
#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/known_target.h"
#include "ai/actors/tasks/brain_conditions.h"
#include "ai/actors/tasks/say_line.h"
#include "entity/core/entity_set.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/character/character_registry.h"
#include "game/weapons/projectiles/projectile_body.h"

namespace {

class BrainMemoriesTest : public AIActorBrainFixture {
 protected:
  void SetUp() override {
    AIActorBrainFixture::SetUp();
    brain = BrainOf(Soldier(800));
    brain->CreateTargeting();
    ASSERT_NE(brain->targeting, nullptr);
  }
  // A heard record of the source, made by the given entity, of the kind.
  AIKnownTarget* Heard(uint32_t source, uint32_t origin, uint32_t kind, float age, uint32_t state) {
    AIKnownTarget* t = AIKnowledgePool_Alloc();
    EXPECT_NE(t, nullptr);
    if (!t) return nullptr;
    t->serial = AIKnownTarget_NextSerial();
    t->entityId = source;
    t->originId = origin;
    t->kind = kind;
    t->age = age;
    t->state = state;
    t->sense = kAISenseHearing;
    EXPECT_TRUE(brain->targeting->hearing->Append(t));
    return t;
  }
  AIActorBrain* brain = nullptr;
};

TEST_F(BrainMemoriesTest, TheYoungestLiveHeardRecordOfTheKindNamesTheGrenade) {
  AIPerceptionMemory m;
  EXPECT_FALSE(brain->FindMemoryOfKind(0x10005, &m));
  Heard(900, 950, 0x10005, 3.0f, kAIKnownPerceived);
  Heard(901, 951, 0x10005, 1.0f, kAIKnownDismissed);  // dismissed: skipped
  Heard(902, 952, 0x10005, 2.0f, kAIKnownRemembered);
  Heard(903, 953, 0x10005, 2.0f, kAIKnownPerceived);  // a tie keeps the first
  Heard(904, 954, 2, 0.5f, kAIKnownPerceived);        // another kind
  ASSERT_TRUE(brain->FindMemoryOfKind(0x10005, &m));
  EXPECT_EQ(m.sourceId, 902u);
  EXPECT_EQ(m.relatedId, 952u);
  EXPECT_FLOAT_EQ(m.age, 2.0f);
  // An entity's memory by kind, and a record of its own making names none.
  Heard(905, 905, 1, 0.0f, kAIKnownPerceived);
  ASSERT_TRUE(brain->FindMemory(905, 1, &m));
  EXPECT_EQ(m.relatedId, kEntityGuidNone);
  EXPECT_FALSE(brain->FindMemory(905, 2, &m));
}

TEST_F(BrainMemoriesTest, ATargetIsGoodWhilePerceivedOrRememberedLately) {
  Heard(910, 910, 1, 4.0f, kAIKnownRemembered);
  Heard(911, 911, 1, 9.0f, kAIKnownPerceived);
  EXPECT_TRUE(brain->IsTargetValid(911, 0.0f));
  EXPECT_TRUE(brain->IsTargetValid(910, 4.0f));
  EXPECT_FALSE(brain->IsTargetValid(910, 3.9f));
  EXPECT_FALSE(brain->IsTargetValid(912, 100.0f));
  EXPECT_FALSE(brain->IsTargetValid(kEntityGuidNone, 100.0f));
  AIPerceptionMemory m;
  EXPECT_FALSE(brain->CurrentTargetMemory(&m));  // nothing chosen yet
}

// The soldier's brain never writes its own target memory: what it is
// fighting is the targeting object's current record, which the has-threat
// condition and the voice lines of its target read.
TEST_F(BrainMemoriesTest, TheThreatAndTheTargetsVoiceLinesFollowTheTargetingObjectsCurrentRecord) {
  Character* player = MakeCharacter(920);
  player->stateFlags |= kCharStatePlayer;
  BTActorHasThreatNode threat(brain, 901);
  uint32_t hash = 0, code = 0;
  EXPECT_FALSE(brain->HoldsThreat());
  EXPECT_FALSE(threat.Test(1));
  ASSERT_TRUE(AIActorVoice_LineOf(brain, 17, &hash, &code));
  EXPECT_EQ(code, 40u) << "no target: the unmarked line";
  AIKnownTarget* seen = Heard(920, 920, 1, 0.0f, kAIKnownPerceived);
  brain->targeting->currentTarget = seen;
  ASSERT_EQ(brain->target.sourceId, kEntityGuidNone);
  EXPECT_TRUE(brain->HoldsThreat());
  EXPECT_TRUE(threat.Test(1));
  EXPECT_EQ(brain->GetTargetId(), 920u);
  ASSERT_TRUE(AIActorVoice_LineOf(brain, 17, &hash, &code));
  EXPECT_EQ(code, 39u) << "the player as the current target";
  ASSERT_TRUE(AIActorVoice_LineOf(brain, 18, &hash, &code));
  EXPECT_EQ(code, 41u);
  brain->targeting->currentTarget = nullptr;
  EXPECT_FALSE(brain->HoldsThreat());
}

class ThrownThing : public Entity {
 public:
  explicit ThrownThing(EntityGuid id) : EntityCore(), Entity(32779, id) {}
};

TEST_F(BrainMemoriesTest, AGrenadeIsLiveByItsBodysFlagAndNeedsItsBody) {
  ThrownThing grenade(950);
  ASSERT_TRUE(EntitySet_Insert(ProjectileRegistry(), &grenade));
  EXPECT_FALSE(brain->GrenadeIsLive(950));  // no body object yet
  {
    GenericProjectileBody body(950);
    body.bodyFlags &= ~0x2u;
    EXPECT_FALSE(brain->GrenadeIsLive(950));
    body.bodyFlags |= 0x2u;
    EXPECT_TRUE(brain->GrenadeIsLive(950));
    EXPECT_FALSE(brain->GrenadeIsLive(951));  // not in the registry
  }
  EntitySet_RemoveBoth(ProjectileRegistry(), &grenade);
  EXPECT_FALSE(brain->GrenadeIsLive(950));
}

}  // namespace
