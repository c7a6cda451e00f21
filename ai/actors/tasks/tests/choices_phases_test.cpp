// The phase cycle, the actor decorators and the actor forms of the engine
// conditions, over leaves whose answers the test sets per tree.
#include <map>
#include <string>

#include "ai/actors/tasks/actor_decorators.h"
#include "ai/actors/tasks/brain_conditions.h"
#include "ai/actors/tasks/phase_cycle.h"
#include "ai/actors/tasks/tests/ai_actor_fixture.h"
#include "ai/behaviour/nodes/bt_control_defs.h"
#include "foundation/containers/list.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/memory_stream.h"
#include "game/entities/base/ai_ray_mode.h"
#include "game/entities/base/entity_registries.h"
#include "ai/behaviour/core/bt_owner.h"

namespace {
// SetUp registers the leaf under this number, so it must not be the code of a real node.
constexpr uint32_t kLeafType = 60091;

// The defaults describe a leaf that starts, keeps running and may be interrupted. failAtStart
// counts only together with doneAtStart or a false startAnswer.
struct LeafScript {
  bool startAnswer = true;
  bool doneAtStart = false;
  bool failAtStart = false;
  bool interruptible = true;
};
// Reading with the index operator adds a default script for a tree that has none, so a test only
// scripts the leaves that should behave otherwise.
std::map<uint32_t, LeafScript> g_scripts;  // by tree id
std::string g_log;
std::map<uint32_t, int> g_starts;

// A leaf that logs "S<tree> " at Start, "X<tree> " at Stop and "R<tree> "
// when asked to finish.
class PhaseLeaf final : public BTBoundNode {
 public:
  PhaseLeaf(BTInstance* instance, uint32_t type) : BTBoundNode(instance, type) {}
  bool Start() override {
    BTNode::Start();
    g_log += "S" + std::to_string(treeId) + " ";
    ++g_starts[treeId];
    const LeafScript& s = g_scripts[treeId];
    // A refused start marks the leaf done as well, but failed only if the script says so. With
    // startAnswer false alone, the leaf is done and not failed.
    if (s.doneAtStart || !s.startAnswer) flags |= kBTNodeDone | (s.failAtStart ? kBTNodeFailed : 0);
    return s.startAnswer;
  }
  void Stop() override {
    g_log += "X" + std::to_string(treeId) + " ";
    // Only the active flag goes. The done and failed flags stay, so the leaf's result can still be
    // read after its Stop.
    flags &= ~kBTNodeActive;
  }
  bool CanInterrupt() override { return g_scripts[treeId].interruptible; }
  // The request is logged and nothing more: the leaf keeps running until the test sets its flags
  // or its parent stops it.
  void RequestInterrupt() override { g_log += "R" + std::to_string(treeId) + " "; }
};
// The node is built in memory handed in by the factory, which learns the needed size from the
// registration in SetUp.
BTNode* MakeLeaf(void* m, BTInstance* instance, uint32_t type) { return new (m) PhaseLeaf(instance, type); }

// Turns a definition into a tree node by saving it and keeping the written bytes as the body. It
// deletes the definition, so the caller must be done with it.
BTNodeSpec SpecOf(BTDefNode* d, uint32_t code) {
  MemReadStream* w = MemReadStream_Create(512, true);
  d->Save(w);
  BTNodeSpec spec = BTTreeWriter_Node(code, code);
  spec.body.assign(w->data, w->data + w->position);
  delete w;
  delete d;
  return spec;
}

// Replaces whatever the parameter held with a constant entity reference. The parameter must
// already be built, because it is destructed first.
void SetEntity(BTParam* p, uint32_t id) {
  BTParam_Destruct(p);
  BTParam_Init(p);
  p->kind = kBTParamConstant;
  VariantPtr_SetEntityRef(&p->value, id, 53);
}
}  // namespace

class ChoicesPhasesTest : public AIActorTasksTest {
 protected:
  void SetUp() override {
    AIActorTasksTest::SetUp();
    BTNodeFactory_Register(kLeafType, sizeof(PhaseLeaf), &MakeLeaf);
    // The scripts, the log and the start counts are globals that outlive the fixture, so each test
    // must begin by emptying them.
    g_scripts.clear();
    g_log.clear();
    g_starts.clear();
    // The phase trees 11 to 16, one leaf each.
    for (uint32_t id = 11; id <= 16; ++id) BTTest_InsertTree(id, BTTreeWriter_Node(1, kLeafType));
  }
  void TearDown() override {
    // The ray mode is a global too. The line-of-sight test leaves it at 1 after its last round,
    // and later tests must not inherit that.
    AIRayMode = 0;
    AIActorTasksTest::TearDown();
  }
  // A phase cycle over w1..w6 (0: none); its subject is entity 42.
  BTPhaseCycleNode* Cycle(std::initializer_list<uint32_t> w) {
    auto* d = static_cast<BTPhaseCycleDef*>(BTDefNode_Create(2000, 2000));
    uint32_t i = 0;
    // The values fill w from the front, and slots not named keep the definition's default. The
    // list must not be longer than the six slots.
    for (uint32_t id : w) d->w[i++] = id;
    SetEntity(&d->param, 42);
    return static_cast<BTPhaseCycleNode*>(Task(2000, d));
  }
  // A tree of one node of the code over one leaf.
  BTNode* OverLeaf(BTDefNode* d, uint32_t code) {
    BTNodeSpec spec = SpecOf(d, code);
    spec.children.push_back(BTTreeWriter_Node(1, kLeafType));
    // The number of nodes made so far keeps the ids apart, provided each new node goes into made_.
    // Task counts in the same way from 300, so the two ranges do not meet within one test. The
    // node and its leaf share this id, which is therefore also the key of the leaf's script.
    const uint32_t treeId = 400 + uint32_t(made_.size());
    EXPECT_NE(BTTest_InsertTree(treeId, spec), nullptr);
    bool ok = true;
    BTNode* n = BTInstance_InstantiateTree(&brain, BTDefinitionRegistry_Find(treeId)->root, treeId, &ok);
    EXPECT_TRUE(ok && n);
    if (n) made_.push_back(n);
    return n;
  }
  static BTNode* Phase(BTPhaseCycleNode* n) { return n->PhaseChild(n->currentPhase); }
  // Plays the part of a leaf that ends by itself. It only sets flags, so the cycle reacts at its
  // next Tick, and a phase with a child must be current.
  static void FinishPhase(BTPhaseCycleNode* n, bool failed) {
    Phase(n)->flags |= kBTNodeDone | (failed ? kBTNodeFailed : 0);
  }
  static uint32_t Children(BTNode* n) {
    uint32_t count = 0;
    for (BTNode* c = n->firstChild; c; c = c->nextSibling) ++count;
    return count;
  }
};

TEST_F(ChoicesPhasesTest, PhasesLoopUntilAFailureLeadsThroughTheClosingPhase) {
  BTPhaseCycleNode* n = Cycle({11, 12, 13, 14, 15, 16});
  // All six phase trees are built with the node, before Start; running a phase later only picks
  // one of these children.
  ASSERT_EQ(Children(n), 6u);
  ASSERT_TRUE(n->Start());
  // Opening, then the loop 2 -> 3 -> 4 -> 5 -> 2 (trees w3, w4, w6, w5).
  for (int i = 0; i < 5; ++i) {
    FinishPhase(n, false);
    n->Tick(0.1f);
  }
  // Five finished phases give five stops and six starts. Phase 4 takes w6 and phase 5 takes w5,
  // which is why tree 16 comes before tree 15, and the last start is phase 2 again.
  EXPECT_EQ(g_log, "S11 X11 S13 X13 S14 X14 S16 X16 S15 X15 S13 ");
  EXPECT_EQ(n->currentPhase, 2u);
  // A failure in the loop goes to the closing phase (w2); the node ends failed.
  FinishPhase(n, true);
  n->Tick(0.1f);
  EXPECT_EQ(n->currentPhase, 6u);
  EXPECT_FALSE(Done(n));
  // The closing leaf ends well, yet the node must end failed: the failure from the loop is
  // remembered across the closing phase.
  FinishPhase(n, false);
  n->Tick(0.1f);
  EXPECT_TRUE(Done(n));
  EXPECT_TRUE(Failed(n));
  EXPECT_TRUE(n->CanInterrupt());
}

TEST_F(ChoicesPhasesTest, OpeningAndLoopEdges) {
  // Without w4 the loop closes after the first success of phase 2.
  BTPhaseCycleNode* noW4 = Cycle({11, 12, 13, 0, 15, 16});
  ASSERT_TRUE(noW4->Start());
  FinishPhase(noW4, false);
  noW4->Tick(0.1f);
  FinishPhase(noW4, false);
  noW4->Tick(0.1f);
  // Phase 2 has no follower when w4 is 0, so its success leads to phase 6 instead of round the
  // loop. The log shows this as tree 12 straight after tree 13, and without a failure on the way
  // the node ends well.
  EXPECT_EQ(noW4->currentPhase, 6u);
  FinishPhase(noW4, false);
  noW4->Tick(0.1f);
  EXPECT_TRUE(Done(noW4));
  EXPECT_FALSE(Failed(noW4));
  EXPECT_EQ(g_log, "S11 X11 S13 X13 S12 X12 ");

  // A failing opening ends the node failed without the closing phase.
  g_log.clear();
  BTPhaseCycleNode* opening = Cycle({11, 12, 13, 14, 15, 16});
  ASSERT_TRUE(opening->Start());
  FinishPhase(opening, true);
  opening->Tick(0.1f);
  EXPECT_TRUE(Done(opening));
  EXPECT_TRUE(Failed(opening));
  // Tree 12 is the closing phase. It must not start, because a failed opening means there is
  // nothing to close.
  EXPECT_EQ(g_log.find("S12"), std::string::npos);

  // No subject, or no phase trees at all: the node does not start.
  auto* d = static_cast<BTPhaseCycleDef*>(BTDefNode_Create(2000, 2000));
  // One valid tree is given, so only the missing subject can cause the refusal. The line after the
  // next turns this round: subject 42 is set and every tree is 0.
  d->w[0] = 11;
  EXPECT_FALSE(Task(2000, d)->Start());
  EXPECT_FALSE(Cycle({0, 0, 0, 0, 0, 0})->Start());
}

TEST_F(ChoicesPhasesTest, InterruptsWaitForTheRunningPhaseOrAbortOnAGrenade) {
  BTPhaseCycleNode* n = Cycle({11, 12, 13, 14, 15, 16});
  ASSERT_TRUE(n->Start());
  FinishPhase(n, false);
  n->Tick(0.1f);  // phase 2 runs
  g_scripts[13].interruptible = false;
  g_log.clear();
  // The request is passed on to the running leaf and phase 6 is only noted as pending. The current
  // phase stays 2 until a Tick finds the leaf ready to be interrupted.
  n->RequestInterrupt();
  EXPECT_EQ(g_log, "R13 ");
  EXPECT_EQ(n->currentPhase, 2u);
  EXPECT_EQ(n->pendingPhase, 6u);
  n->Tick(0.1f);  // still not interruptible
  EXPECT_EQ(n->currentPhase, 2u);
  g_scripts[13].interruptible = true;
  n->Tick(0.1f);
  EXPECT_EQ(n->currentPhase, 6u);
  EXPECT_EQ(g_log, "R13 X13 S12 ");
  // Leaf 12 would allow an interrupt by its default script, so this refusal is the cycle's own:
  // once the closing phase runs, it is allowed to finish.
  EXPECT_FALSE(n->CanInterrupt());

  // Reacting to a grenade: straight out, no closing phase.
  g_log.clear();
  BTPhaseCycleNode* g = Cycle({11, 12, 13, 14, 15, 16});
  ASSERT_TRUE(g->Start());
  // With this mark set, the request ends the node inside the call. The running leaf is stopped
  // without being asked first, so the log has X11 but no R11, and the current phase goes back to
  // 0.
  brain.reactingToGrenade = 1;
  g->RequestInterrupt();
  EXPECT_TRUE(Done(g));
  EXPECT_EQ(g->currentPhase, 0u);
  EXPECT_EQ(g_log, "S11 X11 ");
}

TEST_F(ChoicesPhasesTest, PhasesThatFinishAtOnceEndEachCallOnReachingPhaseTwoAgain) {
  // Every leaf of the loop finishes inside its own Start, so nothing would ever make the cycle
  // wait. One Tick must therefore stop at some point, or it would never return.
  for (uint32_t id : {13u, 14u, 15u, 16u}) g_scripts[id].doneAtStart = true;
  BTPhaseCycleNode* n = Cycle({11, 12, 13, 14, 15, 16});
  ASSERT_TRUE(n->Start());
  FinishPhase(n, false);
  n->Tick(0.1f);
  EXPECT_EQ(g_starts[13], 1);
  EXPECT_EQ(g_starts[15], 1);
  // The Tick ran phases 2, 3, 4 and 5 once and came back to phase 2 without starting it again, so
  // tree 13 has a single start although its phase is current.
  EXPECT_EQ(n->currentPhase, 2u);
  EXPECT_FALSE(Done(n));
  // The next tick takes the loop once more.
  n->Tick(0.1f);
  EXPECT_EQ(g_starts[13], 2);
  EXPECT_EQ(g_starts[16], 2);
}

TEST_F(ChoicesPhasesTest, APhaseTreeAlreadyAboveTheNodeIsRefused) {
  // Tree 20's root is a phase cycle naming tree 20 itself and the outer tree.
  const uint32_t outerTree = 300 + uint32_t(made_.size());
  auto* inner = static_cast<BTPhaseCycleDef*>(BTDefNode_Create(2000, 2000));
  // Building tree 20 inside itself, or the outer tree inside tree 20, would never come to an end.
  // Both names are dropped while the tree is built, and tree 11 is kept as a plain phase.
  inner->w[0] = 20;
  inner->w[1] = outerTree;
  inner->w[2] = 11;
  ASSERT_NE(BTTest_InsertTree(20, SpecOf(inner, 2000)), nullptr);
  BTPhaseCycleNode* outer = Cycle({20, 12});
  ASSERT_EQ(outer->treeId, outerTree);
  ASSERT_EQ(Children(outer), 2u);
  BTNode* made = outer->PhaseChild(1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->type, 2000u);
  ASSERT_EQ(Children(made), 1u);  // only tree 11
  EXPECT_EQ(made->firstChild->GetTreeId(), 11u);
}

TEST_F(ChoicesPhasesTest, ALoadedNodeRebuildsItsTreesAndResumesItsPhase) {
  BTPhaseCycleNode* n = Cycle({11, 12, 13, 14, 15, 16});
  ASSERT_TRUE(n->Start());
  FinishPhase(n, false);
  n->Tick(0.1f);
  ASSERT_EQ(n->currentPhase, 2u);
  MemReadStream* w = MemReadStream_Create(256, true);
  n->Save(w);
  // This stream reads straight from the memory of the one written to, so w may be deleted only
  // after Load.
  MemReadStream s(w->data, w->position);
  ChunkReader_EnterBody(&s, w->position);
  BTNode* loaded = BTInstance_CreateNode(&brain, 2000);
  ASSERT_NE(loaded, nullptr);
  made_.push_back(loaded);
  ASSERT_TRUE(loaded->Load(&s));
  delete w;
  auto* cycle = static_cast<BTPhaseCycleNode*>(loaded);
  EXPECT_EQ(cycle->currentPhase, 2u);
  // Load brings back the phase number but no children. PostLoad must run before the first Tick,
  // since it builds the trees that the phase number points into.
  EXPECT_EQ(Children(loaded), 0u);
  loaded->PostLoad();
  EXPECT_EQ(Children(loaded), 6u);
  g_log.clear();
  loaded->Tick(0.1f);
  // The leaf of phase 2 is new, so it gets a fresh Start. The opening is not played again.
  EXPECT_EQ(g_log, "S13 ");
}

// ---- decorators ---------------------------------------------------------------------------

TEST_F(ChoicesPhasesTest, WatchBodyEndsWellWhenTheBodyDiesAndFailsWhenItChanges) {
  Character* body = MakeCharacter(610);
  body->health = 100.0f;
  character->chancePercent = 100.0f;
  // The same body is watched twice. In the first round its health drops to 0 and the watch ends
  // well; in the second the brain's body id changes to 611 and the watch fails.
  for (bool dies : {true, false}) {
    brain.bodyId = 610;
    BTNode* watch = OverLeaf(BTDefNode_Create(3000, 3000), 3000);
    ASSERT_TRUE(watch->Start());
    EXPECT_EQ(body->engageFlags & 0x100u, 0x100u);
    EXPECT_EQ(brain.chanceFlag, 1);
    watch->Tick(0.1f);
    EXPECT_FALSE(Done(watch));
    if (dies) body->health = 0.0f;
    else brain.bodyId = 611;
    watch->Tick(0.1f);
    EXPECT_TRUE(Done(watch)) << dies;
    EXPECT_EQ(Failed(watch), !dies);
    watch->Stop();
    EXPECT_EQ(brain.bodyId, kEntityGuidNone);
    // In the second round the brain names 611 by now, yet the flag must go from 610. The node has
    // to undo its mark on the body it started with, not on the one the brain holds at Stop.
    EXPECT_EQ(body->engageFlags & 0x100u, 0u);
    // The next round uses the same Character, which must be alive when the watch starts.
    body->health = 100.0f;
  }
  // No body to watch: failed at Start.
  brain.bodyId = kEntityGuidNone;
  BTNode* none = OverLeaf(BTDefNode_Create(3000, 3000), 3000);
  EXPECT_FALSE(none->Start());
  EXPECT_TRUE(Failed(none));
}

TEST_F(ChoicesPhasesTest, TagByOutcomeSetsTheTagsOfItsChildsResult) {
  auto tagged = [&]() {
    auto* d = static_cast<BTTagByOutcomeDef*>(BTDefNode_Create(3003, 3003));
    // The slots are, in order, start, stop, success and failure. All are switched on with
    // different values from 10 to 13, so the brain's tag tells which slot was written last.
    for (int i = 0; i < 4; ++i) {
      d->flags[i] = 1;
      d->values[i] = 10 + i;
    }
    return OverLeaf(d, 3003);
  };
  // A child done within Start: the start tag, then the outcome's, in one call.
  for (bool fails : {false, true}) {
    BTNode* n = tagged();
    // The leaf has the tree id of the node above it, so the script can be set once the tree is
    // built, but it must be there before Start.
    g_scripts[n->GetTreeId()] = LeafScript{true, true, fails, true};
    // No slot holds -1, so a tag left by the round before cannot pass for a new one.
    brain.behaviourTag = -1;
    ASSERT_TRUE(n->Start());
    EXPECT_TRUE(Done(n));
    EXPECT_EQ(Failed(n), fails);
    EXPECT_EQ(brain.behaviourTag, fails ? 13 : 12);
  }
  BTNode* running = tagged();
  ASSERT_TRUE(running->Start());
  EXPECT_EQ(brain.behaviourTag, 10);
  running->firstChild->flags |= kBTNodeDone;
  running->Tick(0.1f);
  // The outcome tag is written at the Tick that sees the finished child. Stop then replaces it: 10
  // at Start, 12 on success, 11 at the end.
  EXPECT_EQ(brain.behaviourTag, 12);
  running->Stop();
  EXPECT_EQ(brain.behaviourTag, 11);
}

TEST_F(ChoicesPhasesTest, FlagGateWithoutItsBoolsStaysUnfinished) {
  auto* d = static_cast<BTFlagGateDef*>(BTDefNode_Create(3002, 3002));
  for (BTParam& p : d->p) {
    BTParam_Destruct(&p);
    BTParam_Init(&p);
    p.kind = kBTParamConstant;
    VariantPtr_SetBool(&p.value, true);
  }
  // The loop made every parameter a constant true. This puts a float into the third one while its
  // kind stays constant, so a single parameter of the wrong type is enough to refuse.
  VariantPtr_SetFloat(&d->p[2].value, 1.0f);
  BTNode* gate = OverLeaf(d, 3002);
  EXPECT_FALSE(gate->Start());
  // This refusal differs from the others: the gate stays active and is neither done nor failed,
  // and the empty log shows that its child was never started.
  EXPECT_TRUE(gate->flags & kBTNodeActive);
  EXPECT_FALSE(Done(gate));
  EXPECT_EQ(g_log, "");
}

TEST_F(ChoicesPhasesTest, ActorOccupyListsItsNodeOnlyWhileTheBrainWalks) {
  auto occupy = [&]() {
    auto* d = static_cast<BTOccupyNodeDef*>(BTDefNode_Create(806, 806));
    SetEntity(&d->node, 42);
    return OverLeaf(d, 806);
  };
  BTNode* n = occupy();
  ASSERT_TRUE(n->Start());
  // Start succeeds without a walker as well; it just adds nothing to the list.
  EXPECT_EQ(brain.occupiedNodes.count, 0u);
  // A matching entry is still removed at Stop.
  List_PushFront(&brain.occupiedNodes, 42);
  // The same id stands in the list twice, and Stop removes one entry only. Another holder's claim
  // on the node thus survives.
  List_PushFront(&brain.occupiedNodes, 42);
  n->Stop();
  EXPECT_EQ(brain.occupiedNodes.count, 1u);
  // The entry left over is cleared so that the second part counts from an empty list.
  List_Clear(&brain.occupiedNodes);

  brain.walkerCount = 1;
  BTNode* walking = occupy();
  ASSERT_TRUE(walking->Start());
  ASSERT_EQ(brain.occupiedNodes.count, 1u);
  EXPECT_EQ(List_First(&brain.occupiedNodes)->value, 42);
  walking->Stop();
  EXPECT_EQ(brain.occupiedNodes.count, 0u);
  brain.walkerCount = 0;
}

// ---- conditions ---------------------------------------------------------------------------

TEST_F(ChoicesPhasesTest, ActorConditionsAskTheBrainAndKeepTheCallersRayMode) {
  auto* threat = static_cast<BTConditionNode*>(Task(901));
  brain.target.sourceId = kEntityGuidNone;
  EXPECT_FALSE(threat->Test(1));
  brain.target.sourceId = 5;
  EXPECT_TRUE(threat->Test(1));

  for (uint8_t outer : {0, 1})
    for (uint8_t flag : {0, 1}) {
      // All four pairs of the caller's mode and the definition's flag are tried. The answer of
      // Test is ignored, as only the global matters here: whatever the condition sets for its own
      // rays must be put back.
      auto* d = static_cast<BTGameLineOfSightDef*>(BTDefNode_Create(905, 905));
      d->gameFlag = flag;
      auto* sight = static_cast<BTConditionNode*>(Task(905, d));
      AIRayMode = outer;
      sight->Test(1);
      EXPECT_EQ(AIRayMode, outer) << int(flag);
    }
}

// ---- the walker's hold message and the turret condition -----------------------------------

#include "ai/actors/tasks/actor_walker.h"
#include "animation/assets/anim_asset.h"
#include "animation/services/vehicle_service.h"
#include "network/base/net_message.h"

namespace {
class AimVehicles : public VehicleService {
 public:
  TurretBody* TurretBodyRegistry_Find(uint32_t id) override {
    // The address of marker serves as a body that is not null. Nothing here reads through it, so
    // its type does not matter.
    return id == 80 ? reinterpret_cast<TurretBody*>(&marker) : nullptr;
  }
  bool Turret_CanAimAt(TurretBody*, const Vec3& point, bool turnCheck, uint32_t userId) override {
    // Records whether the condition asked with the turn check on and with this soldier's id. The
    // answer itself depends only on the sign of x.
    asked = turnCheck && userId == 500;
    return point.x > 0.0f;
  }
  int marker = 0;
  bool asked = false;
};
}  // namespace

TEST_F(ChoicesPhasesTest, TheWalkersHoldMessageEndsTheWalkUnlessThePoseHolds) {
  BTNode* made = BTInstance_CreateNode(&brain, 6);
  ASSERT_NE(made, nullptr);
  made_.push_back(made);
  auto* walker = static_cast<BTActorWalkerNode*>(made);
  NetMessage m{};
  m.type = kAIWalkerHoldMessage;
  // No asset of the current request: handled, nothing changes.
  walker->state = kGS2WalkerEnRoute;
  // Each message in this test is answered with true, so the return value does not tell whether the
  // walk ended. The state has to be looked at.
  EXPECT_TRUE(walker->HandleMessage(&m));
  EXPECT_EQ(walker->state, uint32_t(kGS2WalkerEnRoute));
  AnimAsset* asset = new AnimAsset();
  asset->id = 0x5150u;
  ASSERT_TRUE(AnimAsset_Register(asset));
  // From here the current request names the registered asset, and what the message does depends on
  // that asset's clips.
  brain.pendingAnimation.animationId = 0x5150u;
  // A sequence without clips holds no pose: the walk finishes.
  EXPECT_TRUE(walker->HandleMessage(&m));
  EXPECT_EQ(walker->state, uint32_t(kGS2WalkerFinished));
  EXPECT_EQ(character->walkerHoldSeen, 0);
  // The last message finished the walk, so it is put back en route before the case with a clip.
  walker->state = kGS2WalkerEnRoute;
  AnimAssetClip* clip = new AnimAssetClip();
  ASSERT_TRUE(Array_Reserve(asset->clips, 1) && Array_Append(asset->clips, clip));
  EXPECT_TRUE(walker->HandleMessage(&m));
  EXPECT_EQ(walker->state, uint32_t(kGS2WalkerEnRoute));
  // With one clip the pose holds: the walk goes on, and the character is marked as having seen the
  // message.
  EXPECT_EQ(character->walkerHoldSeen, 1);
  // The asset registry is shared between tests, so id 0x5150 must not stay in it.
  AnimAsset_ClearAll();
}

TEST_F(ChoicesPhasesTest, TurretConditionAsksTheTurretForThisSoldier) {
  AimVehicles vehicles;
  VehicleService_Install(&vehicles);
  auto aim = [&](uint32_t turret, float x) {
    auto* d = static_cast<BTTurretCanAimDef*>(BTDefNode_Create(4005, 4005));
    SetEntity(&d->p[0], turret);
    BTParam_Destruct(&d->p[1]);
    BTParam_Init(&d->p[1]);
    d->p[1].kind = kBTParamConstant;
    VariantPtr_SetVec3(&d->p[1].value, x, 0, 0);
    return static_cast<BTConditionNode*>(Task(4005, d));
  };
  EXPECT_TRUE(aim(80, 1.0f)->Test(1));
  EXPECT_TRUE(vehicles.asked);
  EXPECT_FALSE(aim(80, -1.0f)->Test(1));
  EXPECT_FALSE(aim(81, 1.0f)->Test(1));  // no such turret
  // The service is a local object. It is taken out before it goes away, or the global would point
  // to a dead one.
  VehicleService_Install(nullptr);
}

// ---- perception age, the query condition and the sight's target state ---------------------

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
#include "game/characters/moves/actor_moves.h"
#include "game/characters/tests/moves_test_support.h"

namespace {
class PlayerInfos : public GameEntitiesPlayerInfo {
 public:
  bool PlayerInfo_FindByEntityOrBody(uint32_t guid, uint32_t* entityId, uint32_t* bodyId) override {
    // Id 5 is the one player known here, with body 71. For other ids the outputs stay untouched,
    // and the id asked for stands for itself.
    if (guid != 5) return false;
    *entityId = 5;
    *bodyId = 71;
    return true;
  }
};
void SetFloat(BTParam* p, float v) {
  BTParam_Destruct(p);
  BTParam_Init(p);
  p->kind = kBTParamConstant;
  VariantPtr_SetFloat(&p->value, v);
}
}  // namespace

TEST_F(ChoicesPhasesTest, PerceivedWithinReadsTheMemoryOfTheEntityAndKindOrTheCurrentOne) {
  PlayerInfos infos;
  GameEntitiesPlayerInfo_Install(&infos);
  // The condition gets at the memories through the character that the first parameter names, so
  // the brain has to be hung on it.
  character->behaviour = &brain;
  // The two memories differ in source, kind and age: 70, kind 1, 2 seconds for the target, and 71,
  // kind 0x10005, 4 seconds for the stimulus. The rows below can so tell which of them was read.
  brain.target = AIPerceptionMemory{70, 0, 1, Vec3{0, 0, 0}, 2.0f};
  brain.stimulus = AIPerceptionMemory{71, 0, 0x10005, Vec3{0, 0, 0}, 4.0f};
  auto ask = [&](uint32_t who, uint32_t id, float window, uint32_t kind) {
    auto* d = static_cast<BTPerceivedWithinDef*>(BTDefNode_Create(4003, 4003));
    SetEntity(&d->p[0], who);
    // Without an id the second parameter keeps its default, which is how a definition asks for the
    // current memory.
    if (id != kEntityGuidNone) SetEntity(&d->p[1], id);
    SetFloat(&d->p[2], window);
    BTParam_Destruct(&d->p[3]);
    BTParam_Init(&d->p[3]);
    d->p[3].kind = kBTParamConstant;
    VariantPtr_SetTaggedInt(&d->p[3].value, int32_t(kind), 0);
    return static_cast<BTConditionNode*>(Task(4003, d))->Test(1);
  };
  struct Case {
    uint32_t who, id;
    float window;
    uint32_t kind;
    bool answer;
  };
  // The window includes its end: age 2.0 passes at 2.0 and not at 1.99. In the row for entity 5,
  // the id becomes body 71, whose memory of age 4.0 just fits the window of 4.0.
  const Case cases[] = {
      {500, kEntityGuidNone, 2.0f, 0, true},         // no entity and tag 0: the current memory
      {500, kEntityGuidNone, 1.99f, 0, false},
      {500, 71, 4.0f, 0x10005, true},    // the entity's memory of the kind
      {500, 71, 3.9f, 0x10005, false},
      {500, 71, 9.0f, 1, false},         // not of that kind
      {500, 5, 4.0f, 0x10005, true},     // a player info stands for its body
      {501, kEntityGuidNone, 9.0f, 0, false},        // no such character
  };
  for (const Case& c : cases) EXPECT_EQ(ask(c.who, c.id, c.window, c.kind), c.answer) << c.id << " " << c.window;
  character->behaviour = nullptr;
  // The player info is a local object, so the installed services are reset before it goes out of
  // scope.
  GameEntitySeams_Reset();
}

TEST_F(ChoicesPhasesTest, QueryConditionNeedsAReachQueryAndGivesItBack) {
  // Without a query definition, or with a query of another kind, the
  // condition is false (and leaves no query behind).
  auto* d = static_cast<BTWaypointQueryFindsDef*>(BTDefNode_Create(4004, 4004));
  BTParam_Destruct(&d->p[0]);
  BTParam_Init(&d->p[0]);
  d->p[0].kind = kBTParamConstant;
  // A constant start point is supplied, so the refusal comes from the query that is not there.
  VariantPtr_SetVec3(&d->p[0].value, 1, 0, 1);
  EXPECT_FALSE(static_cast<BTConditionNode*>(Task(4004, d))->Test(1));
  auto* other = static_cast<BTWaypointQueryFindsDef*>(BTDefNode_Create(4004, 4004));
  other->kind = 10;  // a path query
  EXPECT_FALSE(static_cast<BTConditionNode*>(Task(4004, other))->Test(1));
}

TEST_F(ChoicesPhasesTest, SightTargetStateFollowsTheTargetsMove) {
  Character* target = MakeCharacter(620);
  // The Actor has the same id as the Character. The entity reference names the Character, while
  // the move that is read belongs to the Actor.
  Actor* body = Keep(new Actor(620));
  // The move set must exist first, because the test move is built on the Actor's move controller.
  Actor_BuildMoveSet(body);
  auto* move = new MovesTestMove(body->moveController, 0x7001);  // owned by the move set
  auto ask = [&](uint8_t rayFlags, uint32_t id, uint32_t classWord) {
    auto* d = static_cast<BTGameLineOfSightDef*>(BTDefNode_Create(905, 905));
    d->rayFlags = rayFlags;
    BTParam_Destruct(&d->target);
    BTParam_Init(&d->target);
    d->target.kind = kBTParamConstant;
    VariantPtr_SetEntityRef(&d->target.value, id, classWord);
    auto* n = static_cast<BTActorLineOfSightNode*>(Task(905, d));
    // The state answer is asked for directly instead of through Test, so no ray and no positions
    // take part.
    return n->TargetStateAnswer(static_cast<BTLineOfSightDef*>(n->GetDefinition()));
  };
  EXPECT_TRUE(ask(1, kEntityGuidNone, 0));                    // the flag byte answers
  EXPECT_FALSE(ask(0, 620, kCharacterClassId));   // no current move: state 0
  // Until now the Actor had no current move, which counts as state 0. From here the move's
  // stateCode decides, and the loops change only that number.
  body->moveController->current = move;
  for (int32_t state : {0, 4, 5, 6, 8, 9}) {
    move->stateCode = state;
    EXPECT_FALSE(ask(0, 620, kCharacterClassId)) << state;
  }
  for (int32_t state : {1, 2, 3, 7, 10, 21}) {
    move->stateCode = state;
    EXPECT_TRUE(ask(0, 620, kCharacterClassId)) << state;
  }
  // The state code is still 21 from the loop, which answered true. Only the class word differs
  // now, so it is what makes the answer false.
  EXPECT_FALSE(ask(0, 620, 53));                  // not named as a Character
  EXPECT_FALSE(ask(0, 621, kCharacterClassId));   // no such Character
  body->moveController->current = nullptr;  // the move set frees the move
  (void)target;
}

// ---- the attach decorator ------------------------------------------------------------------

namespace {
// Gives the brain an owner with a chosen id. The attach node uses it to find the entity that is to
// ride along, here the fixture's character 500.
class GuidOwner : public BTOwner {
 public:
  explicit GuidOwner(uint32_t id) : id(id) {}
  uint32_t GetGuid() override { return id; }
  uint32_t id;
};
}  // namespace

TEST_F(ChoicesPhasesTest, AttachRidesOnTheParentAndUndoesOnlyItsOwnAttachment) {
  GuidOwner owner(500);
  brain.owner = &owner;
  MakeCharacter(600);
  auto attach = [&]() {
    auto* d = static_cast<BTAttachToEntityDef*>(BTDefNode_Create(3001, 3001));
    SetEntity(&d->p1, 600);
    BTParam_Destruct(&d->p2);
    BTParam_Init(&d->p2);
    d->p2.kind = kBTParamConstant;
    VariantPtr_SetHashPair(&d->p2.value, 0xB0E5u, 0);
    return OverLeaf(d, 3001);
  };
  // The owner must be in the registry, or a failed start could have another cause than the ones
  // tested.
  ASSERT_NE(GameEntityRegistry_Find(500), nullptr);
  BTNode* n = attach();
  ASSERT_TRUE(n->Start());
  EXPECT_EQ(character->parentGuid, 600u);
  EXPECT_EQ(character->parentBone, 0xB0E5u);
  n->Stop();
  EXPECT_EQ(character->parentGuid, kEntityGuidNone);

  // An owner already riding on something: the start fails and its stop
  // leaves the other attachment alone.
  character->parentGuid = 700;
  BTNode* late = attach();
  EXPECT_FALSE(late->Start());
  EXPECT_TRUE(Done(late) && Failed(late));
  // Stop is called even after the failed start. Clearing the parent without checking who set it
  // would tear the owner off 700.
  late->Stop();
  EXPECT_EQ(character->parentGuid, 700u);
  character->parentGuid = kEntityGuidNone;
  // The owner is a local object, so the brain must not keep its address.
  brain.owner = nullptr;
}

// ---- the query condition over a waypoint row -------------------------------------------------

#include "ai/actors/brains/ai_navigation.h"
#include "ai/actors/navigation/tests/nav_test_graph.h"
#include "tools/testsupport/game_entity_seams.h"

namespace {
// A brain whose waypoint queries are the game's, each in its own block.
class QueryBrain : public AIActorTestBrain {
 public:
  WaypointQueryNode* CreateWaypointQuery(uint32_t type) override {
    // The query is built inside this block, which must be large enough for it. If the type is
    // unknown, nothing was built and the block is freed at once.
    auto* block = new std::vector<unsigned char>(168, 0);
    WaypointQueryNode* q = AINavigation_CreateQuery(type, block->data());
    if (!q) {
      delete block;
      return nullptr;
    }
    // The map leads from a query back to its memory. It also serves as the check that queries are
    // given back: it is empty exactly when none is left.
    blocks[q] = block;
    return q;
  }
  void DestroyWaypointQuery(WaypointQueryNode* q) override {
    // The query lies in the vector's memory, so it is destructed by hand and its block freed
    // afterwards. From then on the pointer is only used as a map key.
    q->~WaypointQueryNode();
    delete blocks[q];
    blocks.erase(q);
  }
  // The output variable (scope 1, name 2) exists for the write.
  bool GetVariable(const BTVarKey& key, VariantPtr* out) override {
    // Any other variable is left to the base brain.
    if (key.scope != 1 || key.name != 2) return AIActorTestBrain::GetVariable(key, out);
    VariantPtr_SetInt(out, 0);
    return true;
  }
  std::map<WaypointQueryNode*, std::vector<unsigned char>*> blocks;
};

// The graph loader of the navigation tests, over the task fixture.
class RowLoader : public NavGraphTest {
 public:
  // The test framework needs this body before the class can be made as a plain object. The using
  // lines below open the loader's protected members to the test.
  void TestBody() override {}
  using NavGraphTest::LoadRow;
  using NavGraphTest::SetUp;
  using NavGraphTest::TearDown;
};
}  // namespace

TEST_F(ChoicesPhasesTest, QueryConditionWritesTheFarthestReachableWaypoint) {
  RowLoader graph;
  // The framework runs SetUp and TearDown only for the fixture of the running test, so both are
  // called by hand for this helper.
  graph.SetUp();
  ASSERT_TRUE(graph.LoadRow(5, 2.0f));  // waypoints at x = 0, 2, 4, 6, 8
  QueryBrain b;
  auto* d = static_cast<BTWaypointQueryFindsDef*>(BTDefNode_Create(4004, 4004));
  d->kind = 2004;
  BTParam_Destruct(&d->p[0]);
  BTParam_Init(&d->p[0]);
  d->p[0].kind = kBTParamConstant;
  VariantPtr_SetVec3(&d->p[0].value, 0.1f, 0, 0);
  BTParam_Destruct(&d->p[1]);
  // Scope 1 and name 2 are the variable that QueryBrain reports as existing. Another key here
  // would go to the base brain.
  BTParam_InitVariableKey(&d->p[1], 1, 2, 0);
  BTNode* n = TaskOn(&b, 990, 4004, d);
  ASSERT_NE(n, nullptr);
  // The query is set on the definition the node really holds, taken from the node and not from the
  // pointer used to build it.
  auto* live = static_cast<BTWaypointQueryFindsDef*>(n->GetDefinition());
  auto* reach = static_cast<AIRadiusSideDef*>(AINavigation_CreateParam(1001));
  ASSERT_NE(reach, nullptr);
  // The search starts at x = 0.1, by the waypoint at 0. Waypoints 2 and 4 cost at most 5 and the
  // one at 6 costs more, so the farthest result is x = 4.
  reach->maxCost = 5.0f;  // the waypoints at 2 and 4
  reach->side = 1;
  live->query = reach;
  EXPECT_TRUE(static_cast<BTConditionNode*>(n)->Test(1));
  ASSERT_EQ(b.written.size(), 1u);
  EXPECT_EQ(b.written[0].name, 2u);
  EXPECT_FLOAT_EQ(b.written[0].value.x, 4.0f);
  EXPECT_TRUE(b.blocks.empty());  // the query was given back
  // A radius that reaches no other waypoint: no result, nothing written.
  reach->maxCost = 0.5f;
  // The nearest neighbour is 2 away, beyond 0.5, and the waypoint at the start does not count as a
  // result. The one write seen afterwards is still that of the first Test.
  EXPECT_FALSE(static_cast<BTConditionNode*>(n)->Test(1));
  EXPECT_EQ(b.written.size(), 1u);
  EXPECT_TRUE(b.blocks.empty());
  // The test owns the parameter object. It is taken off the definition before the delete, so the
  // node's teardown does not meet a freed pointer.
  live->query = nullptr;
  delete reach;
  // The node was made on the local brain b, so it is destroyed here while b still exists.
  BTNode_Destroy(n);
  graph.TearDown();
}
