/*
 * Checks a hash table that finds entities by GUID and, at the end, the class registry. The table
 * refuses a second live member of a GUID, hides members pending destruction and puts off removals
 * while a walk is open. A random run compares its finds with ChainFind, a plain search of the same
 * buckets, and keeps its own record of who is a member. The clearing flag and the registry are
 * shared by the whole program, so the tests that change them reset them at their end.
 */
#include <random>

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
  // Ignores the insert's answer: a refused entity comes back all the same, so tests about refusal
  // call the insert themselves.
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

// Creates nothing; the last test compares its address with the creator in the registered row.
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
  // The twin check of the insert is itself a find, so with finds answering null a second live 100
  // gets in.
  RecordingEntity* locked = MakeEntity(5, 100);
  EXPECT_TRUE(ClassObjectTable_Insert(&table, locked)) << "the insert finds no live twin while locked";
  EXPECT_TRUE(Walked().empty());
  EntityLevel_SetClearing(false);
}

// The slots keep the entity's pending flag: every table that holds the
// entity follows each change, grown tables and entities inserted while
// pending included, and a destroyed table is no longer told.
TEST_F(ClassObjectTableTest, EveryTableHoldingAnEntityFollowsItsPendingFlag) {
  ClassObjectTable other;
  ASSERT_TRUE(ClassObjectTable_Init(&other, 2));
  RecordingEntity* both = In(300);
  ASSERT_TRUE(ClassObjectTable_Insert(&other, both));
  // These 39 further members on a table begun at size 2 may move the entry of both, and the flag
  // has to reach it in its new place.
  for (EntityGuid g = 301; g < 340; ++g) ClassObjectTable_Insert(&other, MakeEntity(5, g));  // grows its slots
  EntityCore_SetPending(both, true);
  EXPECT_EQ(ClassObjectTable_Find(&table, 300), nullptr);
  EXPECT_EQ(ClassObjectTable_Find(&other, 300), nullptr);
  EntityCore_SetPending(both, false);
  EXPECT_EQ(ClassObjectTable_Find(&table, 300), both);
  EXPECT_EQ(ClassObjectTable_Find(&other, 300), both);

  RecordingEntity* late = MakeEntity(5, 400);
  EntityCore_SetPending(late, true);
  ASSERT_TRUE(ClassObjectTable_Insert(&table, late));
  EXPECT_EQ(ClassObjectTable_Find(&table, 400), nullptr) << "inserted while pending";
  // No second insert: clearing the flag alone has to bring the member back, so the slot must have
  // taken the flag over on insert.
  EntityCore_SetPending(late, false);
  EXPECT_EQ(ClassObjectTable_Find(&table, 400), late);

  // Destroyed before the flag changes again: both must have forgotten this table by then, or the
  // change would be written into slots that are gone.
  ClassObjectTable_Destroy(&other);
  both->RequestDestroy();
  EXPECT_EQ(ClassObjectTable_Find(&table, 300), nullptr) << "the request goes through the same flag";
  EXPECT_EQ(ClassObjectTable_Find(&other, 300), nullptr);
}

TEST_F(ClassObjectTableTest, RemovalInNestedWalksIsDeferredToTheLastWalker) {
  // With four buckets 1 & 3 and 5 & 3 are both 1, so a and b share a chain, while 2 has its own.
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
    // b is flagged and still counted, because unlinking it under the open outer walk could cut
    // that walk's path. Both a and b leave when outer goes out of scope: 3 - 2 = 1.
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

// The answer of a find as the bucket chains give it: the first live member
// of the GUID in its bucket, newest first.
Entity* ChainFind(const ClassObjectTable& t, EntityGuid guid) {
  const HashSet& h = t.hash;
  if (!h.buckets || EntityLevel_IsClearing()) return nullptr;
  if (guid == kHashSetNoneId && !h.option) return nullptr;
  // The mask stands in for a modulo and needs a power of two: with 4 buckets GUID 6 lands in 6 & 3
  // = 2.
  for (HashSetNode* n = h.buckets[guid & (h.bucketCount - 1)]; n; n = n->next) {
    auto* e = static_cast<Entity*>(n->item);
    // Passes over dead nodes instead of stopping, as a live twin may stand behind a removed or
    // pending one.
    if (!n->removed && e->guid == guid && !EntityCore_IsPending(e)) return e;
  }
  return nullptr;
}

// Random inserts (twins of one GUID among them), removals inside and outside
// nested walks, members becoming pending and live again, clears, and a table
// grown from few members to many: every find answers what the chains answer,
// and the inserts refused are those with a live twin.
TEST_F(ClassObjectTableTest, FindsAnswerWhatTheChainsAnswer) {
  std::mt19937 rng(160);
  std::vector<RecordingEntity*> pool;
  // 400 entities share the GUIDs 1 to 120, over three to a GUID, so twins are common. The fixed
  // seed makes a failing round repeatable.
  for (int i = 0; i < 400; ++i) pool.push_back(MakeEntity(5, EntityGuid(1 + rng() % 120)));
  // Membership by pool index, not by GUID, since twins share a GUID; a pending member still counts
  // as in.
  std::vector<bool> in(pool.size(), false);
  int walksOpen = 0;
  auto check = [&](int round) {
    for (EntityGuid g = 0; g <= 122; ++g)
      ASSERT_EQ(ClassObjectTable_Find(&table, g), ChainFind(table, g)) << "round " << round << " GUID " << g;
  };
  for (int round = 0; round < 3000; ++round) {
    const size_t k = rng() % pool.size();
    RecordingEntity* e = pool[k];
    switch (rng() % 10) {
      case 0: case 1: case 2: case 3: {
        const bool twin = ChainFind(table, e->guid) != nullptr;
        if (in[k]) break;  // a member is never inserted twice
        EXPECT_EQ(ClassObjectTable_Insert(&table, e), !twin) << "round " << round;
        in[k] = !twin;
        break;
      }
      case 4: case 5:
        EXPECT_EQ(ClassObjectTable_Remove(&table, e), bool(in[k])) << "round " << round;
        in[k] = false;
        break;
      // May leave a GUID with two live members: A goes pending, B gets in, A comes back. The newer
      // node, B, then answers.
      case 6: EntityCore_SetPending(e, !EntityCore_IsPending(e)); break;
      case 7: {
        // Removals while walked stay flagged until the last walk ends.
        ClassObjectTableWalk walk(&table);
        walksOpen++;
        for (int n = 0; n < 3 && walk.Next(); ++n) {
          // The victim may be the entity the walk stands on, or no member at all, and the finds
          // are checked while it is still flagged.
          const size_t r = rng() % pool.size();
          EXPECT_EQ(ClassObjectTable_Remove(&table, pool[r]), bool(in[r]));
          in[r] = false;
          check(round);
        }
        walksOpen--;
        break;
      }
      case 8:
        // About one round in 600, so the table has time to fill up between clears.
        if (rng() % 60 == 0) {
          ClassObjectTable_Clear(&table);
          in.assign(pool.size(), false);
        }
        break;
      default: break;
    }
    check(round);
  }
  EXPECT_EQ(walksOpen, 0);
  for (RecordingEntity* e : pool) EntityCore_SetPending(e, false);
  int members = 0;
  for (bool b : in) members += b;
  EXPECT_EQ(ClassObjectTable_Count(&table), members);
}

TEST_F(ClassObjectTableTest, TheRegistryMakesTheEngineClassesUnlessTheGameHidesThem) {
  EntityRegistry_Release();
  EntityRegistry_SetCapacity(kEntityRegistryEngineCapacity);
  EngineClasses_InstallClasses();
  EntityRegistry_InstallServices();
  EntityRegistry_SetGameRegistration(nullptr);
  EntityRegistry_RegisterEngineClasses();
  EntityServices* svc = EntityServices_Get();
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
  // Set before the engine classes are registered, so that the game's row for class 1 is there to
  // take precedence.
  EntityRegistry_SetGameRegistration(&RegisterGameTimeTrigger);
  EntityRegistry_RegisterEngineClasses();
  EXPECT_EQ(EntityRegistry_FindEntity(1)->create, &GameTimeTrigger) << "the game's row hides the engine's";
  EntityRegistry_SetGameRegistration(nullptr);
  EntityRegistry_Release();
  EngineEntityService_Install(nullptr);
}
