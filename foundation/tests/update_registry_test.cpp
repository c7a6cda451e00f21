/*
 * Checks that two containers stay whole when they are changed in the middle of a walk: a registry
 * of updated objects and a set of ids grouped by owner. The registry queues changes that objects
 * make from their own Update and applies them later, while the id set marks nodes as removed and
 * frees them when the outermost walk ends.
 */
#include "foundation/ids/entity_ids.h"
#include "foundation/updates/update_registry.h"

#include <gtest/gtest.h>

#include "foundation/memory/block_pool.h"
#include "foundation/text/name_hash.h"
#include "foundation/updates/id_list_set.h"

namespace {

class UpdateRegTestObject final : public UpdateRegistryObject {
 public:
  UpdateRegTestObject(const char* n, UpdateRegistry* r) : reg(r) { name = n; }
  void Update(float) override {
    ++updates;
    if (removeSelf) UpdateRegistry_Remove(reg, this);
    if (add) UpdateRegistry_Register(reg, add);
  }
  void OnLeave() override { ++leaves; }
  void Notify() override { ++notified; }
  int32_t CountAnsweringParts() override { return parts; }
  UpdateRegistry* reg;
  int updates = 0, leaves = 0, notified = 0;
  int32_t parts = 1;
  bool removeSelf = false;
  UpdateRegTestObject* add = nullptr;
};

}  // namespace

class UpdateRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { UpdateRegistry_Init(&reg); }
  // Test objects are locals of the test body and are gone by the time this runs, so a test has to
  // flush the registry itself while they still live.
  void TearDown() override { UpdateRegistry_Flush(&reg); }
  UpdateRegistry reg;
};

TEST_F(UpdateRegistryTest, SelfRemovalAndAdditionsWaitForTheWalkToEnd) {
  UpdateRegTestObject a("cut\\Intro", &reg), b("later", &reg);
  ASSERT_TRUE(UpdateRegistry_Register(&reg, &a));
  a.removeSelf = true;
  a.add = &b;
  // During this walk a asks for its own removal and for b to be added. b gets no update in this
  // pass; the next one applies both changes first and then updates b alone.
  UpdateRegistry_UpdateSet(&reg, 0.1f);
  EXPECT_EQ(a.updates, 1);
  EXPECT_EQ(b.updates, 0);
  EXPECT_EQ(UpdateRegistry_Find(&reg.members, NameHash_Compute("cut/intro")), &a);  // until the next flush
  a.add = nullptr;
  UpdateRegistry_UpdateSet(&reg, 0.1f);
  EXPECT_EQ(a.updates, 1);
  EXPECT_EQ(b.updates, 1);
  EXPECT_EQ(UpdateRegistry_Find(&reg.members, NameHash_Compute("cut/intro")), nullptr);
  // Flushed while the objects still live: only the remaining member leaves.
  UpdateRegistry_Flush(&reg);
  // OnLeave comes from the flush and not from a removal, so a, which was removed earlier, gets
  // none.
  EXPECT_EQ(a.leaves, 0);
  EXPECT_EQ(b.leaves, 1);
}

TEST_F(UpdateRegistryTest, PendingAddAndRemoveCancelAndKeysFoldCase) {
  UpdateRegTestObject a("Scene\\One", &reg), twin("scene/ONE", &reg), c("c", &reg);
  ASSERT_TRUE(UpdateRegistry_Register(&reg, &a));
  EXPECT_FALSE(UpdateRegistry_Register(&reg, &twin));
  ASSERT_TRUE(UpdateRegistry_Register(&reg, &c));
  // Mark the members as walked, as inside an update.
  reg.members.iterating = 1;
  UpdateRegistry_Remove(&reg, &a);       // pending removal
  UpdateRegistry_Register(&reg, &a);     // cancels it
  UpdateRegTestObject d("d", &reg);
  UpdateRegistry_Register(&reg, &d);     // pending addition
  UpdateRegistry_Remove(&reg, &d);       // cancels it
  UpdateRegistry_Remove(&reg, &c);       // stays pending
  reg.members.iterating = 0;
  // d never became a member. The removal of c is still queued, and the update below applies it
  // before c would get its turn.
  EXPECT_EQ(reg.pendingAdd.count, 0);
  UpdateRegistry_UpdateSet(&reg, 0.1f);
  EXPECT_EQ(a.updates, 1);
  EXPECT_EQ(c.updates, 0);
  EXPECT_EQ(d.updates, 0);

  // Two ways to be passed over: a has no answering parts, and c carries the flag.
  a.parts = 0;
  c.flags = kUpdateObjectNoNotify;
  UpdateRegistry_Register(&reg, &c);
  UpdateRegistry_NotifyAll(&reg);
  EXPECT_EQ(a.notified, 0);
  EXPECT_EQ(c.notified, 0);
  UpdateRegistry_Flush(&reg);
  EXPECT_EQ(a.leaves, 1);
  EXPECT_EQ(c.leaves, 1);
}

TEST(IdListSetTest, OwnerFreedOnlyWhenTheLastWalkEnds) {
  BlockPool nodes(16, 32), owners(16, 32);
  IdListSet set;
  ASSERT_TRUE(IdListSet_Init(&set, &nodes, &owners, 16));
  IdListNode* a1 = IdListSet_Add(&set, 7, 1);
  IdListNode* a2 = IdListSet_Add(&set, 7, 2);
  IdListSet_Add(&set, 999, 3);  // the "none" owner is a valid group here
  EXPECT_NE(IdListSet_FindOwner(&set, kEntityGuidNone), nullptr);
  {
    IdListWalk outer(&set);
    {
      IdListWalk inner(&set);
      IdListSet_Remove(&set, a1);
      IdListSet_Remove(&set, a2);
    }
    EXPECT_NE(IdListSet_FindOwner(&set, 7), nullptr);  // a nested walk does not purge
    // The three nodes are still linked; a1 and a2 are just marked.
    EXPECT_EQ(set.head->removed + set.head->next->removed + set.head->next->next->removed, 2);
  }
  EXPECT_EQ(IdListSet_FindOwner(&set, 7), nullptr);
  ASSERT_NE(set.head, nullptr);
  EXPECT_EQ(set.head->id, 3u);
  EXPECT_EQ(set.head->next, nullptr);
  EXPECT_EQ(set.flags & kIdListRemovalsPending, 0u);

  // Outside a walk the owner's range is kept right at once.
  IdListNode* b1 = IdListSet_Add(&set, 9, 10);
  IdListNode* b2 = IdListSet_Add(&set, 9, 11);
  IdListNode* b3 = IdListSet_Add(&set, 9, 12);
  IdListSet_Remove(&set, b1);
  EXPECT_EQ(IdListSet_FindOwner(&set, 9)->first, b2);
  IdListSet_Remove(&set, b3);
  EXPECT_EQ(IdListSet_FindOwner(&set, 9)->last, b2);
  // The set gives back its blocks while the two pools, which are locals too, still exist.
  IdListSet_Destroy(&set);
}
