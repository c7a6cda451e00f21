#include "animation/services/engine_entity_service.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/engine_classes/logic/time_trigger.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "resources/entities/entity_chunk.h"
#include "resources/services/entity_services.h"

namespace {
class ClassObjectTableTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    ASSERT_TRUE(ClassObjectTable_Init(&table, 4));
  }
  void TearDown() override {
    ClassObjectTable_Destroy(&table);
    EngineClassTest::TearDown();
  }
  RecordingEntity* In(EntityGuid guid) {
    RecordingEntity* e = MakeEntity(5, guid);
    ClassObjectTable_Insert(&table, e);
    return e;
  }
  std::vector<EntityGuid> Walked() {
    std::vector<EntityGuid> out;
    ClassObjectTableWalk walk(&table);
    while (Entity* e = walk.Next()) out.push_back(e->guid);
    return out;
  }
  ClassObjectTable table;
};

Entity* GameTimeTrigger(EntityGuid) { return nullptr; }
void RegisterGameTimeTrigger() {
  EntityRegistry_RegisterEntity(EntityClassEntry{1, "OrvexEntityClass_TimeTrigger", &GameTimeTrigger, nullptr});
}
}  // namespace

TEST_F(ClassObjectTableTest, ASecondGuidIsRefusedAndTheFirstStaysFound) {
  RecordingEntity* first = In(100);
  RecordingEntity* twin = MakeEntity(5, 100);
  EXPECT_FALSE(ClassObjectTable_Insert(&table, twin));
  EXPECT_EQ(ClassObjectTable_Find(&table, 100), first);
  first->RequestDestroy();
  EXPECT_EQ(ClassObjectTable_Find(&table, 100), nullptr) << "pending destruction is not found";
  EXPECT_TRUE(ClassObjectTable_Insert(&table, twin)) << "a pending holder does not block the GUID";
  EXPECT_EQ(ClassObjectTable_Find(&table, 100), twin);

  RecordingEntity* none = MakeEntity(5, 999);
  EXPECT_EQ(none->guid, kEntityGuidFirstDynamic) << "999 takes a dynamic GUID";
  RecordingEntity* fixed = MakeEntity(5, 200);
  fixed->guid = 999;
  EXPECT_TRUE(ClassObjectTable_Insert(&table, fixed));
  EXPECT_EQ(ClassObjectTable_Find(&table, 999), nullptr) << "999 is never found";

  EntityLevel_SetClearing(true);
  EXPECT_EQ(ClassObjectTable_Find(&table, 100), nullptr) << "nothing is found while the level is cleared";
  RecordingEntity* locked = MakeEntity(5, 100);
  EXPECT_TRUE(ClassObjectTable_Insert(&table, locked)) << "the insert finds no live twin while locked";
  EXPECT_TRUE(Walked().empty());
  EntityLevel_SetClearing(false);
}

TEST_F(ClassObjectTableTest, RemovalInNestedWalksIsDeferredToTheLastWalker) {
  RecordingEntity* a = In(1);
  RecordingEntity* b = In(5);  // the same bucket as 1
  In(2);
  {
    ClassObjectTableWalk outer(&table);
    ASSERT_NE(outer.Next(), nullptr);
    {
      ClassObjectTableWalk inner(&table);
      EXPECT_TRUE(ClassObjectTable_Remove(&table, b));
      EXPECT_EQ(ClassObjectTable_Find(&table, 5), nullptr) << "flagged nodes are not found";
      while (inner.Next()) {
      }
    }
    EXPECT_EQ(table.hash.elementCount, 3) << "an inner walk's end does not purge";
    EXPECT_FALSE(ClassObjectTable_Remove(&table, b)) << "a flagged node is removed once";
    EXPECT_TRUE(ClassObjectTable_Remove(&table, a));
    while (outer.Next()) {
    }
  }
  EXPECT_EQ(ClassObjectTable_Count(&table), 1);
  EXPECT_EQ(Walked(), std::vector<EntityGuid>{2});
  EXPECT_FALSE(ClassObjectTable_Remove(&table, a));
}

TEST_F(ClassObjectTableTest, TheRegistryMakesTheEngineClassesUnlessTheGameHidesThem) {
  EntityRegistry_Release();
  EntityRegistry_SetCapacity(kEntityRegistryEngineCapacity);
  EngineClasses_InstallClasses();
  EntityRegistry_InstallServices();
  EntityRegistry_SetGameRegistration(nullptr);
  EntityRegistry_RegisterEngineClasses();
  EntityServices* svc = Entity_Services();
  EXPECT_TRUE(svc->EntityClass_CanCreate(EntityClass_IndexOf(1)));
  EXPECT_TRUE(svc->EntityClass_CanCreate(EntityClass_IndexOf(97)));
  EXPECT_FALSE(svc->EntityClass_CanCreate(EntityClass_IndexOf(21))) << "the lift has no creator yet";
  EntityHandle* made = svc->EntityClass_Create(EntityClass_IndexOf(1), 4321);
  ASSERT_NE(made, nullptr);
  auto* timer = reinterpret_cast<Entity*>(made);
  made_.push_back(timer);
  EXPECT_TRUE(timer->IsA(kTimeTriggerClassId));
  EXPECT_EQ(Entity_FindByGuid(4321), timer);
  EXPECT_EQ(EntityGuidTable_Find(4321), nullptr) << "the constructors leave the GUID table";

  EntityRegistry_Release();
  EntityRegistry_SetCapacity(kEntityRegistryEngineCapacity);
  EntityRegistry_SetGameRegistration(&RegisterGameTimeTrigger);
  EntityRegistry_RegisterEngineClasses();
  EXPECT_EQ(EntityRegistry_FindEntity(1)->create, &GameTimeTrigger) << "the game's row hides the engine's";
  EntityRegistry_SetGameRegistration(nullptr);
  EntityRegistry_Release();
  EngineEntityService_Install(nullptr);
}
