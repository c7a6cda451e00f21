// The simple game tasks on a test brain and real Characters: the weapon
// switch, the point before a node, the turret and body tasks, the sniper
// point release, and the state record forms they share.
#include <cmath>

#include "ai/actors/tasks/tests/ai_actor_fixture.h"
#include "animation/services/engine_entity_service.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/quat.h"

namespace {

// One Node entity at a place, turned a quarter about the up axis.
class OneNode : public EngineEntityService {
 public:
  // Only id 77 is answered. For any other id the call returns false and leaves both outputs as
  // they were.
  bool Node_GetTransform(uint32_t guid, Vec3* position, uint32_t* orientation) override {
    if (guid != 77) return false;
    *position = Vec3{10, 0, 0};
    Quat q;
    // The angle is in radians. A quarter turn about y lays the Node's forward axis along x, so a
    // point moved along that axis changes x and keeps z at 0, which the test of the point before a
    // node relies on.
    Quat_FromAxisAngle(&q, Vec3{0, 1, 0}, 1.5707964f);
    *orientation = Quat_Compress32(q);
    return true;
  }
};

TEST_F(AIActorTasksTest, TasksAreBehavioursOfTheirOwnCode) {
  // Each code must answer for itself and for the two base codes 100 and 99, but not for 900. The
  // code is streamed into each check because a failure in a loop would not otherwise tell which
  // task broke.
  for (uint32_t code : {1006u, 1013u, 1015u, 1016u, 1017u, 1019u, 1020u, 1026u}) {
    BTNode* n = Task(code);
    ASSERT_NE(n, nullptr) << code;
    EXPECT_EQ(n->GetRole(), 2u) << code;
    EXPECT_TRUE(n->IsA(code) && n->IsA(100) && n->IsA(99)) << code;
    EXPECT_FALSE(n->IsA(900)) << code;
  }
  // A code that is no task of this table has size 0 and gives no node, so the null memory passed
  // here is never built in.
  EXPECT_EQ(AIActorTasks_Size(1004), 0u);
  EXPECT_EQ(AIActorTasks_CreateAt(1004, nullptr, &brain), nullptr);
}

TEST_F(AIActorTasksTest, SwitchWeaponAsksForTheClassOnlyFromAnIdleWeapon) {
  struct Case {
    uint32_t stateWord, weaponClass;
    bool switches;
    uint32_t groupKind = kWeaponGroupKind;
  };
  // Each refusing row changes one thing from the idle row. 0x60050 differs from 0x60030 in the
  // second hex digit, 5 against 3. 0x80000 is 4 << 17, so the 0x60000 of the idle word is action
  // code 3 by the same reading.
  const Case cases[] = {
      {0x60030, 1, true},      // idle
      {0x60050, 1, false},     // item state 5
      {0x80030, 1, false},     // action code 4
      {0x60030, 3, false},     // no such class
      {0x60030, 1, false, 0},  // the group is no slot group
  };
  character->weaponHolder = reinterpret_cast<WeaponHolder*>(&weapons);  // never read: the service answers
  for (const Case& c : cases) {
    weapons.stateWord = c.stateWord;
    weapons.groupKind = c.groupKind;
    // One weapon service serves all the cases, so its list is emptied first. Otherwise the count
    // below would still hold the switch of the first row.
    weapons.selected.clear();
    auto* def = static_cast<BTSwitchWeaponDef*>(BTDefNode_Create(1006, 1006));
    def->weaponClass = c.weaponClass;
    BTNode* n = Task(1006, def);
    EXPECT_EQ(n->Start(), c.switches) << c.stateWord;
    // The task never waits: it is done within Start whether it switched or not, and only the
    // failed flag and the return value tell the two apart.
    EXPECT_TRUE(Done(n));
    EXPECT_EQ(Failed(n), !c.switches);
    ASSERT_EQ(weapons.selected.size(), c.switches ? 1u : 0u) << c.stateWord;
    if (c.switches) {
      EXPECT_EQ(weapons.selected[0], 41u);
      EXPECT_FALSE(weapons.lastInstant);
    }
  }
  character->weaponHolder = nullptr;
  BTNode* none = Task(1006);
  EXPECT_FALSE(none->Start());
  EXPECT_TRUE(Failed(none));
}

TEST_F(AIActorTasksTest, PointBeforeNodeWritesOnlyWhenTheNodeExists) {
  auto make = [&](uint32_t nodeId) {
    auto* def = static_cast<BTPointBeforeNodeDef*>(BTDefNode_Create(1013, 1013));
    // A new definition comes with its parameters already built, so each is destructed before it is
    // initialised again with the test's constant.
    BTParam_Destruct(&def->node);
    BTParam_Init(&def->node);
    def->node.kind = kBTParamConstant;
    VariantPtr_SetUInt32(&def->node.value, nodeId);
    BTParam_Destruct(&def->distance);
    BTParam_InitConstFloat(&def->distance, 2.0f);
    def->outputScope = 3;
    def->outputName = 0x55;
    return Task(1013, def);
  };
  // Without the Node: success, nothing written.
  BTNode* missing = make(77);
  // A Node that cannot be found is no failure here. The variable simply keeps its old value, so
  // whoever reads it later cannot tell from the task's result that nothing was written.
  EXPECT_TRUE(missing->Start());
  EXPECT_TRUE(Done(missing) && !Failed(missing));
  EXPECT_TRUE(brain.written.empty());
  // With it: 2 m back along its forward axis, written to the instance.
  OneNode nodes;
  EngineEntityService_Install(&nodes);
  BTNode* there = make(77);
  EXPECT_TRUE(there->Start());
  ASSERT_EQ(brain.written.size(), 1u);
  EXPECT_EQ(brain.written[0].scope, 3u);
  EXPECT_EQ(brain.written[0].name, 0x55u);
  // The distance is taken without its sign, so x = 8 and x = 12 both pass. The test fixes how far
  // the point lies from the Node, not on which side.
  EXPECT_NEAR(std::fabs(brain.written[0].value.x - 10.0f), 2.0f, 0.01f);
  EXPECT_NEAR(brain.written[0].value.z, 0.0f, 0.01f);
}

TEST_F(AIActorTasksTest, MountTurretWaitsForTheMoveAndTheMountedId) {
  brain.turretId = kEntityGuidNone;
  character->postureType = 0;
  BTNode* refused = Task(1016);
  // With no turret chosen the refusal comes before any side effect: the posture stays at 0 and no
  // action is posted.
  EXPECT_FALSE(refused->Start());
  EXPECT_TRUE(Failed(refused));
  EXPECT_EQ(character->postureType, 0u);
  EXPECT_TRUE(brain.posts.empty());

  brain.turretId = 60;
  BTNode* n = Task(1016);
  EXPECT_TRUE(n->Start());
  ASSERT_EQ(brain.posts.size(), 1u);
  EXPECT_EQ(brain.posts[0].type, 20);
  EXPECT_EQ(brain.posts[0].arg, 60u);
  EXPECT_FALSE(n->CanInterrupt());
  // The character already has the turret's id while the move still runs, so only the move can hold
  // the task back. Once moving is false, the next Update finds both conditions met and ends it
  // well.
  brain.moving = true;
  character->turretId = 60;
  n->Update(0.1f);
  EXPECT_FALSE(Done(n));
  brain.moving = false;
  n->Update(0.1f);
  EXPECT_TRUE(Done(n) && !Failed(n));
  EXPECT_TRUE(n->CanInterrupt());
}

TEST_F(AIActorTasksTest, DismountFromAnotherTurretPostsNothingAndEndsOffTurret) {
  brain.turretId = 60;
  brain.turretRequested = brain.turretManned = 1;
  // The brain believes in turret 60 but the character sits on 61. Start still succeeds, posts no
  // action for the other turret, and the task waits until the character is on none.
  character->turretId = 61;
  BTNode* n = Task(1017);
  EXPECT_TRUE(n->Start());
  EXPECT_TRUE(brain.posts.empty());
  n->Update(0.1f);
  EXPECT_FALSE(Done(n));
  character->turretId = kEntityGuidNone;
  n->Update(0.1f);
  EXPECT_TRUE(Done(n) && !Failed(n));
  EXPECT_EQ(brain.turretId, kEntityGuidNone);
  // The end of the task clears the brain's turret id together with all three progress marks, and
  // one sum checks the three.
  EXPECT_EQ(brain.turretRequested + brain.turretManned + brain.turretLeaving, 0);

  // On its own turret: action 21 with 999, leaving set, manned cleared.
  brain.turretId = 62;
  brain.turretManned = 1;
  character->turretId = 62;
  BTNode* own = Task(1017);
  EXPECT_TRUE(own->Start());
  ASSERT_EQ(brain.posts.size(), 1u);
  EXPECT_EQ(brain.posts[0].type, 21);
  EXPECT_EQ(brain.posts[0].arg, kEntityGuidNone);
  // The marks change at Start, while the character is still on the turret, so leaving is visible
  // to others before the dismount is over.
  EXPECT_EQ(brain.turretLeaving, 1);
  EXPECT_EQ(brain.turretManned, 0);
}

TEST_F(AIActorTasksTest, BodyTasksNeedABodyAndEndWithTheMove) {
  brain.bodyId = kEntityGuidNone;
  BTNode* drop = Task(1020);
  EXPECT_FALSE(drop->Start());
  EXPECT_TRUE(Failed(drop));
  // An id that names no Character cannot be picked up.
  brain.bodyId = 511;
  BTNode* missing = Task(1019);
  EXPECT_FALSE(missing->Start());
  EXPECT_TRUE(Failed(missing));
  EXPECT_TRUE(brain.posts.empty());
  // A body Character: carrier and body stop colliding, action 22 with the carry flag.
  Character* body = MakeCharacter(510);
  brain.bodyId = 510;
  brain.bodyCarryFlag = 1;
  BTNode* pick = Task(1019);
  EXPECT_TRUE(pick->Start());
  ASSERT_EQ(brain.posts.size(), 1u);
  EXPECT_EQ(brain.posts[0].type, 22);
  EXPECT_EQ(brain.posts[0].arg, 510u);
  EXPECT_TRUE(brain.posts[0].flag);
  PhysicsBody* carrierBody = character->physics->handle->body;
  PhysicsBody* bodyBody = body->physics->handle->body;
  EXPECT_EQ(carrierBody->ignoredBodyId, bodyBody->id);
  // Both fields take the carried body's id, the body's own field included. The second one does not
  // hold the carrier's id.
  EXPECT_EQ(bodyBody->ignoredBodyId, bodyBody->id);
  // The posts of the pick-up are dropped so that the next count covers the carry task alone.
  brain.posts.clear();

  BTNode* carry = Task(1020);
  EXPECT_TRUE(carry->Start());
  ASSERT_EQ(brain.posts.size(), 1u);
  EXPECT_EQ(brain.posts[0].type, 26);
  EXPECT_EQ(brain.posts[0].arg, 510u);
  brain.moving = true;
  carry->Update(0.1f);
  EXPECT_FALSE(Done(carry));
  brain.moving = false;
  carry->Update(0.1f);
  EXPECT_TRUE(Done(carry) && !Failed(carry));
  // Without an actor the wait fails.
  BTNode* lost = Task(1020);
  EXPECT_TRUE(lost->Start());
  // The actor goes away only after a good Start, and moving is false by now. A wait that looked at
  // the move alone would end well here, so the failure shows that the actor is asked for first.
  brain.actor = nullptr;
  lost->Update(0.1f);
  EXPECT_TRUE(Failed(lost));
}

TEST_F(AIActorTasksTest, NoOpAndSniperReleaseFinishAtStart) {
  brain.sniperPointId = 12;
  BTNode* release = Task(1026);
  // Both tasks do their whole work in Start and are done when it returns, so no Update follows.
  EXPECT_TRUE(release->Start());
  EXPECT_EQ(brain.sniperPointId, kEntityGuidNone);
  EXPECT_TRUE(Done(release) && !Failed(release));
  BTNode* noop = Task(1015);
  EXPECT_TRUE(noop->Start());
  EXPECT_TRUE(Done(noop) && !Failed(noop));
}

TEST_F(AIActorTasksTest, StateRecordFormsReadBackWhatTheyWrite) {
  auto* def = static_cast<BTSwitchWeaponDef*>(BTDefNode_Create(1006, 1006));
  def->weaponClass = 2;
  struct Case {
    uint32_t code;
    uint32_t version;
  };
  for (const Case& c : {Case{1016, 1}, Case{1006, 0}, Case{1015, 0}}) {
    BTNode* n = Task(c.code, c.code == 1006 ? def : nullptr);
    auto* bound = static_cast<BTBoundNode*>(n);
    MemReadStream* w = MemReadStream_Create(64, true);
    n->Save(w);
    // The bytes are copied up to the write position because the stream is deleted before the
    // record is read back.
    std::vector<uint8_t> bytes(w->data, w->data + w->position);
    delete w;
    EXPECT_EQ(bytes[0], c.version) << c.code;
    // The second node gets no definition from the test, so the weapon class 2 expected below is
    // what the record carried over from the first node.
    BTNode* back = Task(c.code);
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    ASSERT_TRUE(back->Load(&s)) << c.code;
    // Load must use up exactly what Save wrote. A byte left over or read too many would shift
    // everything that follows the record in a longer stream.
    EXPECT_EQ(ChunkReader_BytesAvailable(&s), 0u) << c.code;
    EXPECT_EQ(static_cast<BTBoundNode*>(back)->treeId, bound->treeId) << c.code;
    if (c.code == 1006) {
      EXPECT_EQ(static_cast<BTSwitchWeaponNode*>(back)->weaponClass, 2u);
    }
  }
}

}  // namespace
