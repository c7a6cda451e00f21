// The fixture of the combat tasks' tests: a soldier brain whose muzzle, body
// target points and target the test sets, and a weapon double with a
// magazine, an item type and a record of the fire requests.
#pragma once
#include "ai/actors/tasks/shoot_task.h"
#include "ai/actors/tasks/tests/ai_actor_fixture.h"
#include "foundation/time/random.h"

class CombatTestBrain : public AIActorTestBrain {
 public:
  bool MuzzleTransform(bool turretGun, Vec3* position, Matrix3* rotation) override {
    turretAsked = turretGun;
    if (!hasMuzzle) return false;
    *position = muzzle;
    *rotation = Matrix3_Identity();  // forward +z, side +x, up +y
    return true;
  }
  Vec3 BodyTargetOf(Character* other) override { return other->position; }
  uint32_t GetTargetId() override { return targetId; }
  void PushActorMode(uint32_t value) override { modes.push_back(int32_t(value)); }
  void PopActorMode() override { modes.push_back(-1); }
  Vec3 muzzle{0, 0, 0};
  bool hasMuzzle = true;
  bool turretAsked = false;
  uint32_t targetId = 999;
  std::vector<int32_t> modes;
};

class CombatWeapons : public AIActorSlotWeapons {
 public:
  uint32_t WeaponItem_Type(WeaponHolder*, uint32_t) override { return itemType; }
  int32_t WeaponItem_FireMode(WeaponHolder*, uint32_t) override { return fireMode; }
  int32_t WeaponItem_MagazineCount(WeaponHolder*, uint32_t) override { return magazine; }
  bool WeaponItem_HasAltFire(WeaponHolder*, uint32_t) override { return altFire; }
  void WeaponItem_StopFiring(WeaponHolder*, uint32_t) override { ++stops; }
  uint32_t itemType = 0;
  int32_t fireMode = 0;
  int32_t magazine = 10;
  bool altFire = false;
  int stops = 0;
};

class CombatTasksTest : public AIActorTasksTest {
 protected:
  void SetUp() override {
    AIActorTasksTest::SetUp();
    WeaponService_Install(&combat);
    character->weaponHolder = reinterpret_cast<WeaponHolder*>(&combat);  // never read: the service answers
    character->health = 100.0f;
    soldier.character = character;
    soldier.actor = brain.actor;
    Random_Seed(1234, 5678);
  }
  void TearDown() override {
    for (BTNode* n : mine_) BTNode_Destroy(n);
    character->weaponHolder = nullptr;
    AIActorTasksTest::TearDown();
  }
  // A task on the soldier's brain bound to a definition of the type.
  BTNode* SoldierTask(uint32_t code, BTDefNode* def = nullptr) {
    BTDefNode* d = def ? def : BTDefNode_Create(code, code);
    MemReadStream* w = MemReadStream_Create(256, true);
    d->Save(w);
    BTNodeSpec spec = BTTreeWriter_Node(code, code);
    spec.body.assign(w->data, w->data + w->position);
    delete w;
    delete d;
    const uint32_t treeId = 700 + uint32_t(mine_.size());
    EXPECT_NE(BTTest_InsertTree(treeId, spec), nullptr);
    bool ok = true;
    BTNode* n = BTInstance_InstantiateTree(&soldier, BTDefinitionRegistry_Find(treeId)->root, treeId, &ok);
    EXPECT_TRUE(ok && n) << code;
    if (n) mine_.push_back(n);
    return n;
  }
  // A team mate of the soldier at a point.
  Character* Mate(EntityGuid guid, Vec3 at) {
    Character* m = MakeCharacter(guid);
    m->faction = character->faction;
    m->position = at;
    m->health = 100.0f;
    return m;
  }

  CombatWeapons combat;
  CombatTestBrain soldier;
  std::vector<BTNode*> mine_;
};
