// Choosing a standing position at a cover point and the near-cover
// condition, over a cover point double and a node that holds the outputs.
#include <cstring>
#include <map>

#include "ai/actors/system/ai_tuning.h"
#include "ai/actors/tasks/cover_position_tasks.h"
#include "ai/actors/tasks/tests/ai_actor_fixture.h"
#include "animation/services/game_entities_plane_probes.h"
#include "game/cameras/services/game_entities_x_ray.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_entities_phys_objects.h"
#include "game/characters/services/game_entities_pickups.h"
#include "game/characters/services/game_entities_traps.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/player/services/game_entities_airlocks.h"
#include "game/player/services/game_entities_triggers.h"
#include "game/cameras/services/game_entities_viewpoints.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "ai/actors/tasks/services/game_entities_sniper_points.h"
#include "foundation/time/random.h"

namespace {
class CoverEntities : public GameEntitiesAiMarkup {
 public:
  bool Coverpoint_Find(uint32_t id, CoverpointView* out) override {
    if (id != 70) return false;
    *out = cover;
    return true;
  }
  uint8_t Coverpoint_RangeTowards(uint32_t, uint32_t position, const Vec3&) override { return ranges[position]; }
  CoverpointView cover;
  uint8_t ranges[3] = {0, 0, 0};
};

// The outputs' holder: variables of scope 1 by name.
class OutputNode final : public BTNode {
 public:
  OutputNode() : BTNode(nullptr, 1) {}
  bool GetVariable(const BTVarKey& key, VariantPtr* out) override {
    auto it = vars.find(key.name);
    if (key.scope != 1 || it == vars.end()) return false;
    Variant_Assign(out, &it->second);
    return true;
  }
  bool SetVariable(const BTVarKey& key, const VariantPtr* value) override {
    if (key.scope != 1 || !vars.count(key.name)) return false;
    Variant_Assign(&vars[key.name], value);
    return true;
  }
  ~OutputNode() override {
    for (auto& v : vars) VariantPtr_Release(&v.second);
  }
  std::map<uint32_t, VariantPtr> vars;
};

void Const(BTParam* p, void (*set)(BTParam*)) {
  BTParam_Destruct(p);
  BTParam_Init(p);
  p->kind = kBTParamConstant;
  set(p);
}
}  // namespace

class CoverPositionTest : public AIActorTasksTest {
 protected:
  static void SetCell(CoverMoveSlot slot, uint32_t first, uint32_t second) {
    CoverMoveTable_Get()->first[slot] = first;
    CoverMoveTable_Get()->second[slot] = second;
  }
  void SetUp() override {
    AIActorTasksTest::SetUp();
    GameEntitiesAiMarkup_Install(&entities);
    // Facing +z: the first axis is +x, so a point at -x has side value +.
    entities.cover.position = Vec3{0, 0, 0};
    Quat identity{0, 0, 0, 1};
    entities.cover.orientation = Quat_Compress32(identity);
    entities.cover.flags = 1u | (3u << 1);  // low cover, three positions
    entities.cover.points[0] = Vec3{-1, 0, 0};
    entities.cover.points[1] = Vec3{1, 0, 0};
    entities.cover.points[2] = Vec3{0.05f, 0, -1};
    SetCell(kCoverMoveLowCentre, 11, 12);
    SetCell(kCoverMoveLowPositive, 21, 22);
    SetCell(kCoverMoveLowNegative, 31, 32);
    SetCell(kCoverMoveHighPositive, 41, 42);
    SetCell(kCoverMoveHighNegative, 51, 52);
    for (uint32_t name = 3; name <= 6; ++name) VariantPtr_SetInt(&outputs.vars[name], 0);
    *Random_Global() = Random{0x1234u, 0x9876u};
  }
  void TearDown() override {
    for (BTNode* n : made_) n->parent = nullptr;
    *CoverMoveTable_Get() = CoverMoveTable{};
    GameEntitySeams_Reset();
    AIActorTasksTest::TearDown();
  }
  // A 1014 task on cover 70 (threat point when given) writing p3..p6 into
  // the outputs.
  BTNode* Choose(const Vec3* threat) {
    auto* d = static_cast<BTChooseCoverPositionDef*>(BTDefNode_Create(1014, 1014));
    Const(&d->p[0], [](BTParam* p) { VariantPtr_SetUInt32(&p->value, 70); });
    if (threat) {
      BTParam_Destruct(&d->p[1]);
      BTParam_Init(&d->p[1]);
      d->p[1].kind = kBTParamConstant;
      VariantPtr_SetVec3(&d->p[1].value, threat->x, threat->y, threat->z);
    }
    for (uint32_t i = 2; i < 6; ++i) {
      BTParam_Destruct(&d->p[i]);
      BTParam_InitVariableKey(&d->p[i], 1, i + 1, 0);
    }
    BTNode* n = Task(1014, d);
    n->parent = &outputs;
    return n;
  }
  uint32_t NextIndex(uint32_t count) {
    Random copy = *Random_Global();
    return (Random_Step(&copy) >> 1) % count;
  }
  Vec3 Position() {
    const VariantVec3Value* v = Variant_Cast<VariantVec3Value>(outputs.vars[3].value);
    return v ? Vec3{v->payload.x, v->payload.y, v->payload.z} : Vec3{99, 99, 99};
  }
  uint32_t Move(uint32_t name) {
    const VariantHashPair* v = Variant_Cast<VariantHashPair>(outputs.vars[name].value);
    EXPECT_TRUE(!v || v->payload.second == kCoverMoveSecondWord);
    return v ? v->payload.hash : 0;
  }

  CoverEntities entities;
  OutputNode outputs;
};

TEST_F(CoverPositionTest, WithoutATableTheDrawPicksAmongAllPositions) {
  bool seen[3] = {false, false, false};
  for (int i = 0; i < 24; ++i) {
    const uint32_t expected = NextIndex(3);
    BTNode* n = Choose(nullptr);
    const bool started = n->Start();
    const Vec3 at = Position();
    EXPECT_EQ(at.x, entities.cover.points[expected].x);
    EXPECT_EQ(at.z, entities.cover.points[expected].z);
    seen[expected] = true;
    // Side + (x = -1), - (x = 1), centre (|s| < 0.1) of a low cover.
    const uint32_t firsts[3] = {21, 31, 11};
    EXPECT_TRUE(started);
    EXPECT_FALSE(Failed(n));
    EXPECT_EQ(Move(5), firsts[expected]);
    EXPECT_EQ(Move(6), firsts[expected] + 1);
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST_F(CoverPositionTest, RangeTableAndHighCoverEdges) {
  // Only position 1 reaches a threat 10 m away; out of range of all, any.
  entities.cover.flags |= 8u;
  entities.ranges[0] = 5;
  entities.ranges[1] = 50;
  entities.ranges[2] = 10;  // int(d) must be below the byte: 10 does not count
  const Vec3 threat{1, 0, 10};
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(Choose(&threat)->Start());
    EXPECT_EQ(Position().x, 1.0f);
  }
  entities.ranges[1] = 0;
  const uint32_t expected = NextIndex(3);
  ASSERT_TRUE(Choose(&threat)->Start());
  EXPECT_EQ(Position().x, entities.cover.points[expected].x);

  // A high cover at its centre: position and orientation written, then failed.
  entities.cover.flags = (1u << 1);  // high cover, one position
  entities.cover.points[0] = Vec3{0.05f, 0, -1};
  VariantPtr_SetInt(&outputs.vars[5], 0);
  BTNode* low = Choose(nullptr);
  EXPECT_FALSE(low->Start());
  EXPECT_TRUE(Failed(low));
  EXPECT_EQ(Position().z, -1.0f);
  EXPECT_NE(Variant_Cast<VariantVec4Value>(outputs.vars[4].value), nullptr);
  EXPECT_EQ(Move(5), 0u);

  // No cover point: failed.
  entities.cover.flags = 0;
  BTNode* none = Choose(nullptr);
  EXPECT_FALSE(none->Start());
  EXPECT_TRUE(Failed(none));
}

TEST_F(CoverPositionTest, NearCoverKeepsTheFirstStrictlyCloserPosition) {
  auto near = [&](float radius) {
    auto* d = static_cast<BTNearCoverPositionDef*>(BTDefNode_Create(4002, 4002));
    for (BTParam& p : d->p) {
      BTParam_Destruct(&p);
      BTParam_Init(&p);
      p.kind = kBTParamConstant;
    }
    VariantPtr_SetEntityRef(&d->p[0].value, 70, 32773);
    VariantPtr_SetVec3(&d->p[1].value, 0, 0, 0);
    VariantPtr_SetFloat(&d->p[2].value, radius);
    BTParam_Destruct(&d->p[3]);
    BTParam_InitVariableKey(&d->p[3], 1, 6, 0);
    BTNode* n = Task(4002, d);
    n->parent = &outputs;
    return static_cast<BTConditionNode*>(n);
  };
  // Positions 0 and 1 lie 1 m away each: the first (side +) is kept.
  entities.cover.points[2] = Vec3{0, 0, -3};
  BTConditionNode* tie = near(2.0f);
  EXPECT_TRUE(tie->Test(0));
  EXPECT_EQ(Move(6), 0u);  // a role query writes nothing
  EXPECT_TRUE(tie->Test(1));
  EXPECT_EQ(Move(6), 22u);
  // Radius 0 never holds; nor a radius that reaches no position.
  EXPECT_FALSE(near(0.0f)->Test(1));
  EXPECT_FALSE(near(0.5f)->Test(1));
}

// ---- stepping aside ---------------------------------------------------------------------

#include "ai/actors/navigation/waypoint_query_node.h"
#include "ai/behaviour/locomotion/bt_move_node.h"
#include "tools/testsupport/game_entity_seams.h"

namespace {
// The world of the step aside: the way along +x (left of a point behind
// the actor) or -x may be blocked, snapping may move the spot, and the rays
// to the two sides are blocked as the test sets.
class StepWorld : public StepAsideWorld {
 public:
  float FreeTravel(BTInstance*, const Vec3&, const Vec3& motion) override {
    if (motion.x > 0 && leftBlocked) return 1.0f;
    if (motion.x < 0 && rightBlocked) return 1.0f;
    return Vec3_Length(motion);
  }
  bool SnapToPlane(Vec3* p, const WaypointFilter*) override {
    p->x += snapShift;
    return true;
  }
  bool OutOfRange(const Vec3&, const Vec3&, const WaypointFilter*) override { return false; }
  bool RayBlocked(const Vec3&, const Vec3& direction, float, uint32_t) override {
    return direction.x > 0 ? leftSeenBlocked : rightSeenBlocked;
  }
  bool leftBlocked = false, rightBlocked = false;
  bool leftSeenBlocked = false, rightSeenBlocked = false;
  float snapShift = 0.0f;
};

// A move child that answers its path request as told and records the goal.
class StubMove final : public BTMoveNode {
 public:
  using BTMoveNode::BTMoveNode;
  uint32_t RequestPathToPoint(const Vec3& p) override {
    goal = p;
    return answer;
  }
  uint32_t GetRequestState() override { return answer; }
  bool StartMoving() override {
    started = true;
    return true;
  }
  static uint32_t answer;
  Vec3 goal{0, 0, 0};
  bool started = false;
};
uint32_t StubMove::answer = kQueryDone;

class StepBrain : public AIActorTestBrain {
 public:
  uint32_t GetNodeSize(uint32_t type) override {
    return type == 5 ? sizeof(StubMove) : AIActorTestBrain::GetNodeSize(type);
  }
  BTNode* CreateNodeAt(uint32_t type, void* memory) override {
    if (type == 5) return new (memory) StubMove(this, 5);
    return AIActorTestBrain::CreateNodeAt(type, memory);
  }
};

void SetConstant(BTParam* p, const Vec3* v, const float* f, const bool* b) {
  BTParam_Destruct(p);
  BTParam_Init(p);
  p->kind = kBTParamConstant;
  if (v) VariantPtr_SetVec3(&p->value, v->x, v->y, v->z);
  if (f) VariantPtr_SetFloat(&p->value, *f);
  if (b) VariantPtr_SetBool(&p->value, *b);
}
}  // namespace

class StepAsideTest : public AIActorTasksTest {
 protected:
  void SetUp() override {
    AIActorTasksTest::SetUp();
    StepAside_SetWorld(&world);
    StubMove::answer = kQueryDone;
    steps.actorAt = Vec3{0, 0, 0};
  }
  void TearDown() override {
    StepAside_SetWorld(nullptr);
    for (BTNode* n : mine_) BTNode_Destroy(n);
    AIActorTasksTest::TearDown();
  }
  // A step-aside task from the danger point (0, 0, -5): 2 m aside, 3 m clear.
  BTStepAsideNode* Step(bool away) {
    auto* d = static_cast<BTStepAsideDef*>(BTDefNode_Create(1030, 1030));
    const Vec3 danger{0, 0, -5};
    const float a = 2.0f, b = 3.0f;
    SetConstant(&d->p[0], &danger, nullptr, nullptr);
    SetConstant(&d->p[1], nullptr, &a, nullptr);
    SetConstant(&d->p[2], nullptr, &b, nullptr);
    SetConstant(&d->p[3], nullptr, nullptr, &away);
    BTNode* n = TaskOn(&steps, 700 + uint32_t(mine_.size()), 1030, d);
    mine_.push_back(n);
    return static_cast<BTStepAsideNode*>(n);
  }
  static StubMove* Child(BTNode* n) { return static_cast<StubMove*>(BTNode_FindChild(n, 5, false)); }
  StepWorld world;
  StepBrain steps;
  std::vector<BTNode*> mine_;
};

TEST_F(StepAsideTest, TheFreeSideIsTakenAndAwayComesFirstWhenAllowed) {
  world.leftBlocked = true;
  BTStepAsideNode* n = Step(false);
  ASSERT_TRUE(n->Start());
  EXPECT_EQ(n->mode, 2u);
  EXPECT_FLOAT_EQ(n->destination.x, -2.0f);  // the right side
  ASSERT_NE(Child(n), nullptr);
  EXPECT_TRUE(Child(n)->started);

  BTStepAsideNode* away = Step(true);
  ASSERT_TRUE(away->Start());
  EXPECT_FLOAT_EQ(away->destination.z, 2.0f);  // straight away from the point
  EXPECT_FLOAT_EQ(away->destination.x, 0.0f);

  // Both sides blocked: refused, left to the parent.
  world.rightBlocked = true;
  BTStepAsideNode* none = Step(false);
  EXPECT_FALSE(none->Start());
  EXPECT_FALSE(Done(none));
  // A spot that snaps 0.5 m away or more is no spot.
  world.leftBlocked = world.rightBlocked = false;
  world.snapShift = 0.5f;
  EXPECT_FALSE(Step(false)->Start());
}

TEST_F(StepAsideTest, TheCheaperSideWinsAndEqualCostsTakeOneDraw) {
  world.leftSeenBlocked = true;  // the left spot is seen through something
  BTStepAsideNode* n = Step(false);
  ASSERT_TRUE(n->Start());
  EXPECT_FLOAT_EQ(n->destination.x, -2.0f);

  world.leftSeenBlocked = false;
  for (int i = 0; i < 8; ++i) {
    Random copy = *Random_Global();
    const bool right = Random_StepFloat01(&copy) >= 0.5f;
    BTStepAsideNode* tie = Step(false);
    ASSERT_TRUE(tie->Start());
    EXPECT_FLOAT_EQ(tie->destination.x, right ? -2.0f : 2.0f) << i;
  }
}

TEST_F(StepAsideTest, PlanningWaitsForThePathAndFollowsTheMove) {
  StubMove::answer = kQueryRunning;
  BTStepAsideNode* n = Step(false);
  ASSERT_TRUE(n->Start());
  EXPECT_EQ(n->mode, 1u);
  n->Update(0.1f);
  EXPECT_EQ(n->mode, 1u);
  StubMove::answer = kQueryDone;
  n->Update(0.1f);
  EXPECT_EQ(n->mode, 2u);
  Child(n)->flags |= kBTNodeDone | kBTNodeFailed;
  n->Update(0.1f);
  EXPECT_TRUE(Done(n) && Failed(n));

  StubMove::answer = kQueryFailed;
  BTStepAsideNode* failed = Step(false);
  EXPECT_TRUE(failed->Start());
  EXPECT_TRUE(Done(failed) && Failed(failed));

  // The saved state keeps the point, the goal and the mode; another version
  // is not read.
  StubMove::answer = kQueryRunning;
  BTStepAsideNode* saved = Step(false);
  ASSERT_TRUE(saved->Start());
  MemReadStream* w = MemReadStream_Create(256, true);
  saved->Save(w);
  BTStepAsideNode* loaded = Step(false);
  MemReadStream* r = MemReadStream_Create(w->position, false);
  std::memcpy(r->data, w->data, w->position);
  EXPECT_TRUE(loaded->Load(r));
  EXPECT_EQ(loaded->mode, 1u);
  EXPECT_FLOAT_EQ(loaded->destination.x, saved->destination.x);
  EXPECT_FLOAT_EQ(loaded->point.z, -5.0f);
  w->data[0] = 2;  // version 2
  MemReadStream* r2 = MemReadStream_Create(w->position, false);
  std::memcpy(r2->data, w->data, w->position);
  BTStepAsideNode* other = Step(false);
  EXPECT_TRUE(other->Load(r2));
  EXPECT_EQ(other->mode, 0u);
  delete r2;
  delete r;
  delete w;
  saved->Stop();
  EXPECT_EQ(Child(saved), nullptr);
}
