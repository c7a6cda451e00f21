/*
 * Tests registries that map 32-bit keys to shared resources and record, as a bit mask, which
 * contexts hold each one. An insert adds the current context, a process-wide setting, to the
 * entry's owners; releasing a context destroys the entries nobody else holds. The last part covers
 * the global list of registries, through which one call releases a context everywhere. Destroy
 * callbacks log ids, so the tests can check both what was destroyed and in which order.
 */
#include "foundation/containers/resource_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"

namespace {

struct Res {
  int id;
};

std::vector<int> g_destroyed;
// Called by the registry when it gives up an object. It logs the id before freeing it, since the
// object is gone afterwards.
void DestroyRes(void* object) {
  auto* r = static_cast<Res*>(object);
  g_destroyed.push_back(r->id);
  delete r;
}

class ResourceRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_destroyed.clear();
    // Taken before the test inserts anything, so TearDown can compare against it.
    live_ = Heap_LiveBlocks();
  }
  void TearDown() override {
    // The current context is shared by all registries, so it is put back for the next test. The
    // table has to be destroyed before the blocks are counted, as its remaining entries would look
    // like leaks.
    ResourceRegistry_SetCurrentContext(kNoResourceContext);
    table_.reset();
    EXPECT_EQ(Heap_LiveBlocks(), live_) << "entries leaked";
  }
  // The context stays current after the call, and later inserts use it until it is changed.
  ResourceInsertResult InsertIn(int32_t context, uint32_t key, Res* r, void** registered = nullptr) {
    ResourceRegistry_SetCurrentContext(context);
    return ResourceRegistry_Insert(table_.get(), key, r, registered);
  }
  std::unique_ptr<ResourceRegistryTable<16>> table_ =
      std::make_unique<ResourceRegistryTable<16>>(DestroyRes);
  int64_t live_ = 0;
};

TEST_F(ResourceRegistryTest, OneKeyHeldByTwoContextsLivesUntilBothEnd) {
  Res* first = new Res{1};
  Res* twin = new Res{2};
  ASSERT_EQ(InsertIn(3, 0xABCD, first), kResourceInserted);
  void* registered = nullptr;
  // The duplicate is reported and left to its caller, who can still use it.
  ASSERT_EQ(InsertIn(5, 0xABCD, twin, &registered), kResourceDuplicate);
  EXPECT_EQ(registered, first);
  EXPECT_TRUE(g_destroyed.empty());
  EXPECT_EQ(twin->id, 2);
  // The registry did not take the refused object, so the caller still has to free it.
  delete twin;
  // Re-inserting the registered object itself is not a duplicate.
  EXPECT_EQ(InsertIn(5, 0xABCD, first), kResourceInserted);
  // Counts entries, not owners: two contexts share this one. Its mask is 8 + 32 = 40.
  EXPECT_EQ(table_->count, 1u);
  EXPECT_EQ(ResourceRegistry_OwnerMask(table_.get(), 0xABCD), (1u << 3) | (1u << 5));

  // Context 5 still holds the entry, so this release must not destroy it.
  ResourceRegistry_ReleaseContext(table_.get(), 3);
  EXPECT_EQ(ResourceRegistry_Find(table_.get(), 0xABCD), first);
  EXPECT_TRUE(g_destroyed.empty());
  ResourceRegistry_ReleaseContext(table_.get(), 5);
  EXPECT_EQ(ResourceRegistry_Find(table_.get(), 0xABCD), nullptr);
  EXPECT_EQ(g_destroyed, std::vector<int>{1});
  EXPECT_EQ(table_->count, 0u);
}

TEST_F(ResourceRegistryTest, ReleasingOneContextLeavesTheOthersEntries) {
  // Keys 0x10, 0x20, 0x80000000 and 0 all fall in bucket 0 of 16.
  InsertIn(1, 0x20, new Res{20});
  // Inserted out of order on purpose, to show that the chain is kept sorted.
  InsertIn(2, 0x80000000, new Res{80});
  InsertIn(1, 0x10, new Res{10});
  InsertIn(2, 0, new Res{0});
  InsertIn(kNoResourceContext, 0x30, new Res{30});  // no context: bit 31
  EXPECT_EQ(ResourceRegistry_OwnerMask(table_.get(), 0x30), 1u << 31);

  std::vector<uint32_t> chain;
  for (ResourceEntry* e = table_->buckets[0]; e; e = e->next) chain.push_back(e->key);
  EXPECT_EQ(chain, (std::vector<uint32_t>{0, 0x10, 0x20, 0x30, 0x80000000}));  // unsigned order

  ResourceRegistry_ReleaseContext(table_.get(), 1);
  // Destruction follows the chain, not insertion: 10 goes first although 20 was added earlier.
  EXPECT_EQ(g_destroyed, (std::vector<int>{10, 20}));
  EXPECT_EQ(ResourceRegistry_Find(table_.get(), 0x10), nullptr);
  ASSERT_NE(ResourceRegistry_Find(table_.get(), 0x80000000), nullptr);
  EXPECT_EQ(static_cast<Res*>(ResourceRegistry_Find(table_.get(), 0))->id, 0);
  // Five entries less two leaves keys 0, 0x30 and 0x80000000.
  EXPECT_EQ(table_->count, 3u);

  ResourceRegistry_Clear(table_.get());
  EXPECT_EQ(table_->count, 0u);
  EXPECT_EQ(g_destroyed.size(), 5u);
}

TEST_F(ResourceRegistryTest, FindOrCreateByName) {
  int made = 0;
  // Counts its own calls through the context pointer and uses the count as the id, so made shows
  // how often an object was really created.
  auto create = [](void* ctx) -> void* { return new Res{++*static_cast<int*>(ctx)}; };
  bool created = false;
  void* a = ResourceRegistry_FindOrCreate(table_.get(), "Anims\\Walk", create, &made, &created);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(created);
  // Letter case and slash direction do not affect the name hash, so this finds the existing
  // object.
  void* b = ResourceRegistry_FindOrCreate(table_.get(), "anims/walk", create, &made, &created);
  EXPECT_EQ(a, b);  // same name hash
  EXPECT_FALSE(created);
  EXPECT_EQ(ResourceRegistry_Find(table_.get(), NameHash_Compute("anims/walk")), a);
  // A null name is filed under key 0.
  ResourceRegistry_FindOrCreate(table_.get(), nullptr, create, &made, &created);
  EXPECT_TRUE(created);
  EXPECT_NE(ResourceRegistry_Find(table_.get(), 0), nullptr);
  EXPECT_EQ(made, 2);
}

TEST_F(ResourceRegistryTest, DestructionDestroysWhatIsLeft) {
  InsertIn(0, 7, new Res{7});
  // Destroying the table destroys its entries even though no context was released. TearDown resets
  // the pointer again, which does nothing on null.
  table_.reset();
  EXPECT_EQ(g_destroyed, std::vector<int>{7});
}

std::vector<int> g_order;
void RecordOrder(void* object) {
  auto* r = static_cast<Res*>(object);
  g_order.push_back(r->id);
  delete r;
}

TEST(ResourceRegistryList, AtMostThirtyTwoAreListedAndReleasedInListOrder) {
  // Other code in the process may already have listed registries, so the test works from this
  // count and returns to it.
  const int32_t before = ResourceRegistries_Count();
  ASSERT_LE(before, kMaxResourceRegistries);
  std::vector<std::unique_ptr<ResourceRegistryTable<16>>> tables;
  while (ResourceRegistries_Count() < kMaxResourceRegistries) {
    tables.push_back(std::make_unique<ResourceRegistryTable<16>>(RecordOrder));
    EXPECT_TRUE(tables.back()->listed);
  }
  // One more than the list can hold: it works as a registry but is not listed.
  auto extra = std::make_unique<ResourceRegistryTable<16>>(RecordOrder);
  EXPECT_FALSE(extra->listed);
  EXPECT_EQ(ResourceRegistries_Count(), kMaxResourceRegistries);
  for (int32_t i = 0; i < kMaxResourceRegistries; ++i) EXPECT_NE(ResourceRegistries_Get(i), extra.get());

  ASSERT_GE(tables.size(), 3u);
  ResourceRegistry_SetCurrentContext(4);
  for (size_t i = 0; i < tables.size(); ++i) ResourceRegistry_Insert(tables[i].get(), 1, new Res{int(i)});
  ResourceRegistry_Insert(extra.get(), 1, new Res{-1});
  ResourceRegistry_SetCurrentContext(kNoResourceContext);

  // Removing a listed registry moves the last one into its slot.
  ResourceRegistry* last = ResourceRegistries_Get(kMaxResourceRegistries - 1);
  int32_t slot = -1;
  // Looks the slot up, because registries listed earlier may occupy the first positions.
  for (int32_t i = 0; i < kMaxResourceRegistries; ++i)
    if (ResourceRegistries_Get(i) == tables[0].get()) slot = i;
  ASSERT_GE(slot, 0);
  g_order.clear();
  tables[0].reset();
  EXPECT_EQ(g_order, std::vector<int>{0});
  EXPECT_EQ(ResourceRegistries_Count(), kMaxResourceRegistries - 1);
  EXPECT_EQ(ResourceRegistries_Get(slot), last);

  std::vector<int> expected;
  // Builds the expected order from the list itself, since the removal moved an entry. If the list
  // was empty at first, 32 tables were made and table 31 now sits in slot 0, giving 31, 1, 2, up
  // to 30.
  for (int32_t i = 0; i < ResourceRegistries_Count(); ++i) {
    for (size_t t = 1; t < tables.size(); ++t)
      if (ResourceRegistries_Get(i) == tables[t].get()) expected.push_back(int(t));
  }
  g_order.clear();
  ResourceRegistries_ReleaseContext(4);
  EXPECT_EQ(g_order, expected);  // list order; the unlisted registry keeps its entry
  EXPECT_NE(ResourceRegistry_Find(extra.get(), 1), nullptr);

  tables.clear();
  extra.reset();
  EXPECT_EQ(ResourceRegistries_Count(), before);
}

}  // namespace
