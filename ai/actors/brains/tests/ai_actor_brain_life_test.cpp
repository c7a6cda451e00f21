// The actor brain on the game's AI module: its tree start, its three
// timers, the facing update that turns with the body, the profile and
// difficulty reads, bursts and the squad join.
#include <cmath>

#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/known_target.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/timer_list.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character_agent.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"

namespace {


class BodyBrain : public AIActorBrain {
 public:
  using AIActorBrain::AIActorBrain;
  Actor* RefreshActor() override { return actor; }
};

using AIActorBrainLifeTest = AIActorBrainFixture;

TEST_F(AIActorBrainLifeTest, TheEngineDefaultTreeRunsAsTheGameTree) {
  Tree(kAIActorReplacementTree, kBrainTestMarkTask);
  Character* c = Soldier(500);
  AIActorBrain* b = BrainOf(c);
  b->defaultTreeId = kAIActorDefaultTree;
  b->Init();
  Enable(b);
  ASSERT_NE(b->treeStack, nullptr);
  EXPECT_EQ(b->treeStack->GetTreeId(), kAIActorReplacementTree);
  EXPECT_EQ(b->defaultTreeId, kAIActorReplacementTree);
  Frame();
  EXPECT_NE(c->stateFlags & 0x400u, 0u);

  // A character without a tree and without a saved one runs none.
  AIActorBrain* idle = BrainOf(Soldier(501));
  idle->Init();
  Enable(idle);
  Frame();
  EXPECT_EQ(idle->treeStack, nullptr);
}

TEST_F(AIActorBrainLifeTest, TimersGoOnTheThreeListsOnceAndComeOffTogether) {
  Character* c = Soldier(500);
  AIActorBrain* b = BrainOf(c);
  b->Init();
  const uint32_t think = TimerList_Count(AITimersThink()), sense = TimerList_Count(AITimersSense()),
                 avoid = TimerList_Count(AITimersAvoid());
  Enable(b);
  b->StartUpdates();  // registered once only
  EXPECT_EQ(TimerList_Count(AITimersThink()), think + 1);
  EXPECT_EQ(TimerList_Count(AITimersSense()), sense + 1);
  EXPECT_EQ(TimerList_Count(AITimersAvoid()), avoid + 1);
  ASSERT_GE(b->targetingTimerId, 0);
  EXPECT_FLOAT_EQ(TimerList_Find(AITimersSense(), b->targetingTimerId)->interval, 0.3f);
  EXPECT_FLOAT_EQ(TimerList_Find(AITimersAvoid(), b->avoidTimerId)->interval, 0.1f);
  EXPECT_FLOAT_EQ(TimerList_Find(AITimersThink(), b->timerId)->interval, 0.0f);
  EXPECT_NE(b->flags & kBTInstanceUpdatesOn, 0);
  b->Shutdown(nullptr);
  Frame();  // removals are applied by the lists' updates
  EXPECT_EQ(b->timerId, -1);
  EXPECT_EQ(b->targetingTimerId, -1);
  EXPECT_EQ(b->avoidTimerId, -1);
  EXPECT_EQ(b->flags & kBTInstanceUpdatesOn, 0);
  EXPECT_EQ(TimerList_Count(AITimersThink()), think);
  EXPECT_EQ(TimerList_Count(AITimersSense()), sense);
  EXPECT_EQ(TimerList_Count(AITimersAvoid()), avoid);
  // A brain deleted while enabled leaves no timer behind.
  AIActorBrain* gone = BrainOf(Soldier(501));
  Enable(gone);
  brains_.pop_back();
  delete gone;
  Frame();
  EXPECT_EQ(TimerList_Count(AITimersSense()), sense);
}

TEST_F(AIActorBrainLifeTest, StartAndStopForgetTheTacticalRoute) {
  AIActorBrain* b = BrainOf(Soldier(500));
  auto give = [b] {
    b->route.nodes = static_cast<uint32_t*>(Heap_Alloc(2 * sizeof(uint32_t)));
    b->route.nodes[0] = 7;
    b->route.nodes[1] = 8;
    b->route.count = 2;
    b->route.cursor = 1;
    b->route.startNodeId = 7;
    b->route.goalNodeId = 8;
  };
  auto forgotten = [b] {
    return b->route.nodes == nullptr && b->route.count == 0 && b->route.cursor == 0 && b->route.startNodeId == 999 &&
           b->route.goalNodeId == kEntityGuidNone;
  };
  give();
  b->Init();
  EXPECT_TRUE(forgotten());
  Enable(b);
  give();
  b->Shutdown(nullptr);
  EXPECT_TRUE(forgotten());
}

TEST_F(AIActorBrainLifeTest, TheGoalTurnsWithAMovingBodyAtItsRate) {
  Character* c = Soldier(500);
  CharacterAgent agent(c);
  BodyBrain b(&agent, &agent);
  Actor body(500);
  b.actor = &body;
  // Standing (no move state): the facing takes the goal; the Character is
  // asked to face it, each component in [-1, 1].
  b.facingGoal = Vec3{0, 0, -2};
  b.UpdateFacing(0.1f);
  EXPECT_EQ(b.facing.z, -2.0f);
  EXPECT_EQ(c->facing.z, -1.0f);

  // Moving: the body faces +z and turns at 1 rad/s.
  body.facing[1].state = 1;
  body.facing[1].range = 1.0f;
  b.facingGoal = Vec3{1, 0, 0};  // a quarter turn to the right of the body
  b.UpdateFacing(0.1f);
  EXPECT_NEAR(std::atan2(b.facing.x, b.facing.z), 3.14159265f / 2 - 0.1f, 1e-4f);
  EXPECT_NEAR(std::atan2(b.facingGoal.x, b.facingGoal.z), 3.14159265f / 2 - 0.1f, 1e-4f);
  EXPECT_EQ(b.look.z, 1.0f);  // the look is the body's forward
  // The body turns a quarter to the right: the goal turns with it first.
  Matrix3 turned = Matrix3_Identity();
  turned.m[0][0] = 0, turned.m[0][2] = 1, turned.m[2][0] = -1, turned.m[2][2] = 0;  // forward +x
  body.SetTransform(Vec3{0, 0, 0}, turned);
  b.UpdateFacing(0.1f);
  EXPECT_NEAR(std::atan2(b.facing.x, b.facing.z), 3.14159265f - 0.2f, 1e-3f);
  // Another state: the previous forward is forgotten, the facing is the goal.
  body.facing[1].state = 2;
  b.UpdateFacing(0.1f);
  EXPECT_EQ(b.bodyForwardValid, 0);
  EXPECT_EQ(b.facing.x, b.facingGoal.x);
}

// A standing body's look follows its facing, pitch included, so a throw or
// a shot leaves towards what it turned to; a look a task asked for in this
// update holds, and the walking body's look is its forward.
TEST_F(AIActorBrainLifeTest, AStandingBodyLooksWhereItFacesUnlessATaskAskedForALook) {
  Character* c = Soldier(500);
  CharacterAgent agent(c);
  BodyBrain b(&agent, &agent);
  Actor body(500);
  b.actor = &body;
  b.look = Vec3{-0.06f, 0.13f, 0.99f};  // left from the last walk
  b.SetFacingGoal(Vec3{-1.08f, -0.3f, 1.68f}, BTCommandPriority{0, 4});
  b.UpdateFacing(0.1f);
  const float n = std::sqrt(1.08f * 1.08f + 0.3f * 0.3f + 1.68f * 1.68f);
  EXPECT_NEAR(b.look.x, -1.08f / n, 1e-5f);
  EXPECT_NEAR(b.look.y, -0.3f / n, 1e-5f);
  EXPECT_NEAR(b.look.z, 1.68f / n, 1e-5f);

  b.RequestLook(Vec3{0, 0, -1}, BTCommandPriority{0, 1});
  b.UpdateFacing(0.1f);
  EXPECT_EQ(b.look.z, -1.0f) << "the task's look holds for its update";
  b.lookRequested = 0;  // the next update's tasks ask for none
  b.UpdateFacing(0.1f);
  EXPECT_NEAR(b.look.x, -1.08f / n, 1e-5f);

  // Without a body the look follows the facing too; a zero facing keeps it.
  BodyBrain loose(&agent, &agent);
  loose.facingGoal = Vec3{0, 0, 0};
  loose.look = Vec3{1, 0, 0};
  loose.UpdateFacing(0.1f);
  EXPECT_EQ(loose.look.x, 1.0f);
}

// Turning nodes compare with the way the body faces now: a goal that was
// just asked for is not yet the facing.
TEST_F(AIActorBrainLifeTest, TheFacingTurnsAskedAboutIsTheBodysForwardFlattened) {
  Character* c = Soldier(500);
  CharacterAgent agent(c);
  BodyBrain b(&agent, &agent);
  b.facingGoal = Vec3{1, 0, 0};
  Vec3 f{0, 0, 0};
  b.GetFacingTarget(&f);
  EXPECT_EQ(f.x, 1.0f) << "without a body, the goal";
  Actor body(500);
  b.actor = &body;
  Matrix3 pitched = Matrix3_Identity();  // forward (0, -0.6, 0.8): pitched down
  pitched.m[1][1] = 0.8f, pitched.m[1][2] = -0.6f, pitched.m[2][1] = 0.6f, pitched.m[2][2] = 0.8f;
  body.SetTransform(Vec3{0, 0, 0}, pitched);
  const Vec3 forward = Matrix3_Column(body.GetOrientation(), 2);
  b.GetFacingTarget(&f);
  EXPECT_EQ(f.y, 0.0f);
  EXPECT_NEAR(f.x * f.x + f.z * f.z, 1.0f, 1e-5f);
  EXPECT_NEAR(f.z * std::sqrt(forward.x * forward.x + forward.z * forward.z), forward.z, 1e-5f);
  EXPECT_GT(f.z, 0.99f) << "the body still faces +z, whatever the goal";
}

// A goal above or below the eyes (a target's eyes seen from a soldier's
// own): the heading is the body's, the pitch the goal's, so a body turned
// onto the goal's heading faces it, and one turned off it does not.
TEST_F(AIActorBrainLifeTest, TheFacingTurnsAskedAboutKeepsThePitchOfTheGoal) {
  Character* c = Soldier(500);
  CharacterAgent agent(c);
  BodyBrain b(&agent, &agent);
  Actor body(500);
  b.actor = &body;
  const float s = std::sin(0.3f), k = std::cos(0.3f);
  struct Case {
    float yaw;     // the body's heading, radians from +z towards +x
    Vec3 goal;     // asked, not normalised
    float minDot;  // of the answer with the normalised goal
    float maxDot;
  } cases[] = {
      {0.0f, Vec3{0.0f, -2.0f * s, 2.0f * k}, 0.99999f, 1.00001f},  // pitched up 17 degrees, heading on it
      {0.0f, Vec3{0.0f, 0.9f, 0.1f}, 0.99999f, 1.00001f},           // steeply down, heading on it
      {0.5f, Vec3{0.0f, -s, k}, 0.0f, 0.9f},                        // 29 degrees off the heading
      {0.0f, Vec3{0.0f, 0.0f, 1.0f}, 0.99999f, 1.00001f},           // a flat goal: a flat answer
  };
  for (const Case& t : cases) {
    Matrix3 m = Matrix3_Identity();
    m.m[0][0] = std::cos(t.yaw), m.m[0][2] = std::sin(t.yaw), m.m[2][0] = -std::sin(t.yaw), m.m[2][2] = std::cos(t.yaw);
    body.SetTransform(Vec3{0, 0, 0}, m);
    b.facingGoal = t.goal;
    Vec3 f{0, 0, 0};
    b.GetFacingTarget(&f);
    const Vec3 g = Vec3_Normalized(t.goal);
    EXPECT_NEAR(f.x * f.x + f.y * f.y + f.z * f.z, 1.0f, 1e-5f) << t.yaw;
    EXPECT_NEAR(f.y, g.y, 1e-5f) << "the goal's pitch";
    const float dot = Vec3_Dot(f, g);
    EXPECT_GE(dot, t.minDot) << t.yaw << " " << t.goal.y;
    EXPECT_LE(dot, t.maxDot) << t.yaw << " " << t.goal.y;
  }
}

// A turn (requester 4) wins the facing over a walk (5) within one update
// only: in the next the walk steers again.
TEST_F(AIActorBrainLifeTest, TheFacingOwnerLastsOneUpdate) {
  Character* c = Soldier(500);
  CharacterAgent agent(c);
  BodyBrain b(&agent, &agent);
  b.flags |= kBTInstanceEnabled;
  b.SetActorFacing(Vec3{1, 0, 0}, BTCommandPriority{0, 4});
  b.SetActorFacing(Vec3{0, 0, 1}, BTCommandPriority{0, 5});
  EXPECT_EQ(b.facingGoal.x, 1.0f) << "refused within the update";
  b.Update(0.1f);
  b.SetActorFacing(Vec3{0, 0, 1}, BTCommandPriority{0, 5});
  EXPECT_EQ(b.facingGoal.z, 1.0f);
  EXPECT_EQ(b.facingOwner, 5u);
}

TEST_F(AIActorBrainLifeTest, ProfileAndDifficulty) {
  constexpr uint32_t kProfile = 0x7000u, kCharacterSet = 0x7001u, kHard = 0x7002u, kBlueprint = 0x7003u;
  BlueprintWriterBlueprint ai;
  ai.key = 3112;
  BlueprintWriterProperty& profile = ai.properties.emplace_back();
  profile.key = profile.set.key = kProfile;
  for (auto [key, value] : {std::pair{0xbf014a11u, 6}, {0xc4e4cfa3u, 2}, {0xea6e5ee0u, 1}})
    profile.set.entries.push_back(AttribWriterEntry::Make(key, AttribWriterValue::Int(value)));
  for (auto [key, value] : {std::pair{0xbaf220f1u, 1.0f}, {0xbfa5ebbbu, 10.0f}, {0xfae157ceu, 60.0f}})
    profile.set.entries.push_back(AttribWriterEntry::Make(key, AttribWriterValue::Float(value)));
  BlueprintWriterProperty& shared = ai.properties.emplace_back();
  shared.key = shared.set.key = 0x1af03d73u;
  shared.set.entries.push_back(AttribWriterEntry::Make(0x9e0c64dau, AttribWriterValue::Float(60.0f)));
  BlueprintWriterProperty& hard = ai.properties.emplace_back();
  hard.key = hard.set.key = kHard;
  hard.set.entries.push_back(AttribWriterEntry::Make(0x3531d745u, AttribWriterValue::Int(-2)));
  hard.set.entries.push_back(AttribWriterEntry::Make(0x36845fd2u, AttribWriterValue::Float(2.0f)));
  BlueprintWriterBlueprint soldier;
  soldier.key = kBlueprint;
  BlueprintWriterProperty& settings = soldier.properties.emplace_back();
  settings.key = settings.set.key = kCharacterSet;
  settings.set.entries.push_back(AttribWriterEntry::Make(0xeed4bdecu, AttribWriterValue::Hash(kProfile)));
  settings.set.entries.push_back(AttribWriterEntry::Make(0x88d3c97bu, AttribWriterValue::Float(0.0f)));
  settings.set.entries.push_back(AttribWriterEntry::Make(0x34fdaa02u, AttribWriterValue::Float(7.0f)));
  settings.set.entries.push_back(AttribWriterEntry::Make(kAIPathFilterProfileKey, AttribWriterValue::Bool(true)));
  ChunkBuilder chunk;
  BlueprintWriter_WriteChunk(chunk, 3, false, {ai, soldier});
  ASSERT_TRUE(LoadBuilt(chunk, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));

  AIActorBrain* b = BrainOf(Soldier(500));
  // Before a profile is read the constructor's values stand.
  EXPECT_EQ(b->hitChance, 50.0f);
  EXPECT_EQ(b->reactionMin, 3.0f);
  difficulty.set = Blueprint_FindProperty(3112, kHard);
  b->ApplySettings(Blueprint_FindProperty(kBlueprint, kCharacterSet));
  EXPECT_EQ(b->profileState, 2);
  // The path filter's defaults, with the profile's link-mask bit.
  EXPECT_EQ(b->pathFilter.linkMask, 3u | 0x10u);
  EXPECT_EQ(b->pathFilter.parameters[0], 0.42f);
  EXPECT_EQ(b->pathFilter.parameters[1], 2.0f);
  EXPECT_TRUE(b->pathFilter.requireFreeLink);
  EXPECT_FALSE(b->pathFilter.directionTest);
  EXPECT_TRUE(b->pathFilter.thirdFlag);
  EXPECT_EQ(b->scoring[0].first, 7.0f);
  EXPECT_EQ(b->scoring[0].last, 100.0f);  // 0 reads as 100
  EXPECT_EQ(b->burstMin, 6);
  EXPECT_EQ(b->burstMax, 2);
  EXPECT_EQ(b->warningShots, 1);          // 1 - 2 would be negative: kept
  EXPECT_FLOAT_EQ(b->hitChance, 1.0f);    // the profile's default 0.5, doubled
  EXPECT_EQ(b->reactionMin, 2.0f);        // never below 2
  EXPECT_EQ(b->reactionMax, 6.0f);
  EXPECT_NEAR(b->viewCosine, 0.5f, 1e-5f);
  EXPECT_GE(b->glintTimer, 3.0f);
  EXPECT_LE(b->glintTimer, 10.0f);
  EXPECT_NEAR(AITuning_Get()->coneSinHalfA, 0.5f, 1e-5f);
  EXPECT_NEAR(AITuning_Get()->coneSinHalfB, std::sin(5.0f * 3.14159265f / 180.0f), 1e-5f);
  EXPECT_EQ(AITuning_Get()->sharedRange, 16.0f);
  // Burst draws stay at the minimum when the maximum lies below it.
  for (int i = 0; i < 20; ++i) {
    b->OnEnable(nullptr);
    EXPECT_EQ(b->burstIndex, 6);
    b->OnDisable(nullptr);
  }
  b->burstMin = 3;
  b->burstMax = 5;
  bool seen[3] = {false, false, false};
  for (int i = 0; i < 200; ++i) {
    b->OnEnable(nullptr);
    ASSERT_GE(b->burstIndex, 3);
    ASSERT_LE(b->burstIndex, 5);
    seen[b->burstIndex - 3] = true;
    b->OnDisable(nullptr);
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
  // A set without the bool clears the bit; the defaults are set again.
  b->pathFilter.linkMask = 0xFFu;
  b->ApplySettings(Blueprint_FindProperty(3112, kProfile));
  EXPECT_EQ(b->pathFilter.linkMask, 3u);
}

TEST_F(AIActorBrainLifeTest, SquadJoin) {
  struct Row {
    const char* what;
    uint32_t squadId;
    uint32_t faction;
    bool accepts;
    uintptr_t joined;  // 0 none
  } rows[] = {
      {"own squad", 70, kFactionGerman, true, 2},
      {"faction's default", kEntityGuidNone, kFactionAllied, true, 1},
      {"another team", kEntityGuidNone, 0x1234u, true, 0},
      {"refused", kEntityGuidNone, kFactionRussian, false, 0},
  };
  EntityGuid guid = 600;
  for (const Row& r : rows) {
    squads.joins.clear();
    squads.accepts = r.accepts;
    Character* c = Soldier(guid++);
    c->squadId = r.squadId;
    c->faction = r.faction;
    AIActorBrain* b = BrainOf(c);
    b->JoinSquad();
    b->JoinSquad();  // a member joins once
    if (!r.joined) {
      EXPECT_TRUE(squads.joins.empty()) << r.what;
      continue;
    }
    ASSERT_EQ(squads.joins.size(), 1u) << r.what;
    EXPECT_EQ(squads.joins[0].squad, BrainTestSquads::Squad(r.joined)) << r.what;
    EXPECT_EQ(squads.joins[0].member, c->guid) << r.what;
  }
}

// A spawned soldier's brain is enabled before the spawner names his squad:
// the squad given then is joined at once, by a living soldier whose brain
// runs.
TEST_F(AIActorBrainLifeTest, ASquadGivenToARunningSoldierIsJoined) {
  struct Row {
    const char* what;
    bool enabled;
    float health;
    uint32_t squadId;
    uintptr_t joined;  // 0 none
  } rows[] = {
      {"running", true, 100.0f, 70, 2},
      {"not enabled yet: the enable joins", false, 100.0f, 70, 0},
      {"dead", true, 0.0f, 70, 0},
      {"no squad: the faction's default", true, 100.0f, kEntityGuidNone, 1},
  };
  EntityGuid guid = 620;
  for (const Row& r : rows) {
    squads.joins.clear();
    Character* c = Soldier(guid++);
    c->faction = kFactionGerman;
    c->health = r.health;
    AIActorBrain* b = BrainOf(c);
    if (r.enabled) b->flags |= kBTInstanceEnabled;
    c->behaviour = b;
    Character_SetSquad(c, r.squadId);
    Character_SetSquad(c, r.squadId);  // a member joins once
    c->behaviour = nullptr;
    EXPECT_EQ(c->squadId, r.squadId) << r.what;
    if (!r.joined) {
      EXPECT_TRUE(squads.joins.empty()) << r.what;
      continue;
    }
    ASSERT_EQ(squads.joins.size(), 1u) << r.what;
    EXPECT_EQ(squads.joins[0].squad, BrainTestSquads::Squad(r.joined)) << r.what;
    EXPECT_EQ(squads.joins[0].member, c->guid) << r.what;
  }
}

TEST_F(AIActorBrainLifeTest, ADisabledSoldierKeepsOnlyWhatHeKnowsOfHisTarget) {
  AIActorBrain* b = BrainOf(Soldier(640));
  b->Init();
  ASSERT_NE(b->targeting, nullptr);
  AIKnownTarget* records[2] = {};
  for (uint32_t k = 0; k < 2; ++k) {
    records[k] = AIKnowledgePool_Alloc();
    ASSERT_NE(records[k], nullptr);
    records[k]->serial = AIKnownTarget_NextSerial();
    records[k]->entityId = 650 + k;
    records[k]->sense = kAISenseHearing;
    records[k]->kind = 2;
    ASSERT_TRUE(b->targeting->hearing->Append(records[k]));
  }
  b->targeting->currentTarget = records[1];
  b->OnEnable(nullptr);
  b->OnDisable(nullptr);
  ASSERT_EQ(b->targeting->hearing->count, 1u);
  EXPECT_EQ(b->targeting->hearing->head->record, records[1]);
  EXPECT_EQ(b->GetTargetId(), 651u);
}

}  // namespace
