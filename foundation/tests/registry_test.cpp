/*
 * Tests the tree map, then the factory registry that turns type keys into objects. The tree tests
 * use a counting allocator, a recursive structure check and a std::set as reference. The registry
 * tests share one registry, filled by static objects before any test runs, and follow a key
 * through aliases and factories to a created, cloned or deserialized object. Objects handed out by
 * the registry are deleted by the test that asked for them.
 */
#include "foundation/containers/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "foundation/memory/allocator.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/containers/tree_map.h"

namespace {

// Makes distinct pointer values to store in the map; they are compared but never dereferenced.
void* RegValue(uintptr_t v) { return reinterpret_cast<void*>(v); }

// Counts live nodes, so a test can prove that every node was returned, and records the distinct
// sizes requested. Array allocations are passed through uncounted. It must outlive the map that
// points to it.
class RegistryTestAllocator : public Allocator {
 public:
  void* AllocNode(uint64_t size) override {
    ++live;
    sizes.insert(size);
    return Heap_Alloc(size);
  }
  void FreeNode(void* node) override {
    --live;
    Heap_Free(node);
  }
  void* AllocArray(uint64_t e, uint64_t c) override { return Heap_AllocArray(e, c); }
  void FreeArray(void* items) override { Heap_Free(items); }
  int live = 0;
  std::set<uint64_t> sizes;
};

// Checks order, heights (a leaf is 0) and balances; returns the height.
int CheckTree(const TreeMapNode* n, uint64_t lo, uint64_t hi, int* nodes) {
  // An empty subtree counts as -1, so a leaf gets 1 + max(-1, -1) = 0.
  if (!n) return -1;
  ++*nodes;
  EXPECT_GE(n->key, lo);
  EXPECT_LE(n->key, hi);
  int l = CheckTree(n->left, lo, uint64_t(n->key) - 1, nodes);
  // The bound is computed in 64 bits: below key 0xFFFFFFFF it becomes 0x100000000, which no key
  // can reach, where 32 bits would wrap to 0 and accept anything.
  int r = CheckTree(n->right, uint64_t(n->key) + 1, hi, nodes);
  EXPECT_EQ(n->height, 1 + std::max(l, r));
  // Balance is right height minus left height, so a node with only a right leaf has 0 - (-1) = 1.
  EXPECT_EQ(n->balance, r - l);
  EXPECT_LE(std::abs(r - l), 1);
  return 1 + std::max(l, r);
}

std::vector<uint32_t> InOrder(TreeMap* map) {
  std::vector<uint32_t> keys;
  TreeIterator it;
  for (TreeMap_Begin(map, &it); !TreeIterator_AtEnd(&it); TreeIterator_Advance(&it))
    keys.push_back(TreeIterator_Node(&it)->key);
  return keys;
}

TEST(TreeMapTest, AscendingInsertionsStayBalancedAndWalkInOrder) {
  RegistryTestAllocator alloc;
  TreeMap map;
  map.allocator = &alloc;
  std::vector<uint32_t> expected;
  for (uint32_t k = 1; k <= 100; ++k) {
    TreeIterator it;
    ASSERT_TRUE(TreeMap_Insert(&map, k, RegValue(k), &it));
    ASSERT_FALSE(TreeIterator_AtEnd(&it));
    EXPECT_EQ(TreeIterator_Node(&it)->key, k);
    expected.push_back(k);
  }
  // A set with one element shows that all 100 nodes were requested at the same size, 40 bytes.
  EXPECT_EQ(alloc.sizes, std::set<uint64_t>{40});
  int nodes = 0;
  // With leaves at height 0, 100 nodes need at least height 6, as height 5 holds only 63. The
  // limit allows one extra level, while a tree that never rotated would reach 99 on ascending
  // keys.
  EXPECT_LE(CheckTree(map.root, 0, 0xFFFFFFFF, &nodes), 7);
  EXPECT_EQ(nodes, 100);
  EXPECT_EQ(map.count, 100u);
  EXPECT_EQ(InOrder(&map), expected);

  TreeMap_Clear(&map);
  EXPECT_EQ(alloc.live, 0);
}

TEST(TreeMapTest, TakenKeyFailsAndReleasesTheNewNode) {
  RegistryTestAllocator alloc;
  TreeMap map;
  map.allocator = &alloc;
  ASSERT_TRUE(TreeMap_Insert(&map, 5, RegValue(1)));
  TreeIterator it;
  EXPECT_FALSE(TreeMap_Insert(&map, 5, RegValue(2), &it));
  EXPECT_TRUE(TreeIterator_AtEnd(&it));
  // One live node means the refused insert left nothing allocated; the old value must survive as
  // well.
  EXPECT_EQ(alloc.live, 1);
  EXPECT_EQ(map.count, 1u);
  EXPECT_EQ(TreeMap_Find(&map, 5)->value, RegValue(1));
  TreeMap_Clear(&map);
}

TEST(TreeMapTest, FindIterAdvancesToSuccessorsInUnsignedOrder) {
  TreeMap map;
  // Includes keys on both sides of 0x80000000, which a signed comparison would sort before 1.
  for (uint32_t k : {0x80000000u, 1u, 50u, 0xFFFFFFFFu, 7u, 0x7FFFFFFFu}) TreeMap_Insert(&map, k, RegValue(k));
  EXPECT_EQ(InOrder(&map), (std::vector<uint32_t>{1, 7, 50, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF}));
  TreeIterator it;
  // The iterator starts at the found key, not at the smallest one, so the walk yields 50 and its
  // successors.
  ASSERT_TRUE(TreeMap_FindIter(&map, 50, &it));
  std::vector<uint32_t> rest;
  while (!TreeIterator_AtEnd(&it)) {
    rest.push_back(TreeIterator_Node(&it)->key);
    TreeIterator_Advance(&it);
  }
  EXPECT_EQ(rest, (std::vector<uint32_t>{50, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF}));
  EXPECT_FALSE(TreeMap_FindIter(&map, 8, &it));
  EXPECT_TRUE(TreeIterator_AtEnd(&it));
  // A failed search must also empty the iterator's path, or advancing it could resume from a stale
  // position.
  EXPECT_EQ(it.depth, 0);
  TreeMap_Clear(&map);
}

TEST(TreeMapTest, RandomRemovalsKeepTheTreeBalanced) {
  TreeMap map;
  // The fixed seed makes every run perform the same operations.
  std::mt19937 rng(3);
  std::set<uint32_t> model;
  for (int i = 0; i < 3000; ++i) {
    uint32_t k = rng() % 500;
    if (rng() % 3) {
      // About two operations in three insert. With only 500 possible keys, many hit a taken or
      // absent key, so the return values are compared with the model on both outcomes.
      EXPECT_EQ(TreeMap_Insert(&map, k, RegValue(k)), model.insert(k).second);
    } else {
      EXPECT_EQ(TreeMap_Remove(&map, k), model.erase(k) == 1);
    }
  }
  int nodes = 0;
  CheckTree(map.root, 0, 0xFFFFFFFF, &nodes);
  EXPECT_EQ(size_t(nodes), model.size());
  EXPECT_EQ(InOrder(&map), std::vector<uint32_t>(model.begin(), model.end()));
  TreeMap_Clear(&map);
}

TEST(TreeMapTest, ClearReleasesEveryNodeAndKeepsTheBalanceFlag) {
  RegistryTestAllocator alloc;
  for (uint8_t flag : {uint8_t(1), uint8_t(0)}) {
    TreeMap map;
    map.allocator = &alloc;
    map.balancing = flag;
    // The largest key, 999 * 7919 = 7911081, fits in 32 bits, so the thousand keys are distinct
    // and no insert can fail as a duplicate.
    for (uint32_t k = 0; k < 1000; ++k) ASSERT_TRUE(TreeMap_Insert(&map, k * 7919u, RegValue(k)));
    EXPECT_EQ(alloc.live, 1000);
    TreeMap_Clear(&map);
    EXPECT_EQ(alloc.live, 0);
    EXPECT_EQ(map.root, nullptr);
    EXPECT_EQ(map.count, 0u);
    // Clear empties the map but leaves this setting as the caller chose it.
    EXPECT_EQ(map.balancing, flag);
    TreeIterator it;
    TreeMap_Begin(&map, &it);
    EXPECT_TRUE(TreeIterator_AtEnd(&it));
  }
}

// ---- Registries -------------------------------------------------------------

constexpr uint32_t kWidgetKey = 0x44F3E7F8;

// Test object whose payload is a single word. Read stores the word before judging it, so a refused
// 0xDEAD is still visible in value.
class Widget : public RegistryObject {
 public:
  uint32_t TypeKey() const override { return kWidgetKey; }
  RegistryObject* Clone() const override;
  bool Read(ChunkReader* stream) override {
    ChunkReader_ReadU32(stream, &value);
    return value != 0xDEAD;
  }
  uint32_t value = 0;
};

// Its key has no factory in the test registry, which makes cloning fail.
class Stranger : public RegistryObject {
 public:
  uint32_t TypeKey() const override { return 0x1234; }
  RegistryObject* Clone() const override { return nullptr; }
  bool Read(ChunkReader*) override { return true; }
};

class WidgetFactory : public RegistryFactory {
 public:
  RegistryObject* Create() override { return new Widget; }
  // The cast is unchecked, so this factory may only be registered under a key whose objects are
  // Widgets.
  RegistryObject* CloneFrom(const RegistryObject* p) override {
    return new Widget(*static_cast<const Widget*>(p));
  }
};

// Exists to compete for a key that is already taken; its identity matters, not what it creates.
class OtherFactory : public RegistryFactory {
 public:
  RegistryObject* Create() override { return nullptr; }
  RegistryObject* CloneFrom(const RegistryObject*) override { return nullptr; }
};

// The registry is built on the first call. The static registrations below run before main, so they
// find it constructed whatever the initialization order.
Registry* TestRegistry() {
  static Registry registry;
  return &registry;
}

WidgetFactory g_widgetFactory;
OtherFactory g_otherFactory;
// Objects in one source file are initialized in order of definition, so this registration takes
// the key and the next one is refused. Both factories are defined above for the same reason.
RegistryRegistration g_widgetReg(TestRegistry, kWidgetKey, &g_widgetFactory);
RegistryRegistration g_takenReg(TestRegistry, kWidgetKey, &g_otherFactory);

// Goes through the registry, which finds the factory by type key; a failure comes back as null.
RegistryObject* Widget::Clone() const {
  RegistryObject* copy = nullptr;
  return Registry_CloneObject(TestRegistry(), this, &copy) ? copy : nullptr;
}

TEST(RegistryTest, StaticRegistrationKeepsTheFirstFactory) {
  EXPECT_TRUE(g_widgetReg.registered);
  EXPECT_FALSE(g_takenReg.registered);
  EXPECT_EQ(Registry_FindFactory(TestRegistry(), kWidgetKey), &g_widgetFactory);
}

TEST(RegistryTest, CreateAndClone) {
  RegistryObject* obj = reinterpret_cast<RegistryObject*>(RegValue(1));  // must be cleared
  // Key 0 stands for no object: the call succeeds and yields null, whereas an unknown key fails.
  EXPECT_TRUE(Registry_Create(TestRegistry(), 0, &obj));
  EXPECT_EQ(obj, nullptr);
  EXPECT_FALSE(Registry_Create(TestRegistry(), 0x999, &obj));
  EXPECT_EQ(obj, nullptr);
  ASSERT_TRUE(Registry_Create(TestRegistry(), kWidgetKey, &obj));
  auto* w = static_cast<Widget*>(obj);
  w->value = 42;

  RegistryObject* copy = w->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, obj);
  EXPECT_EQ(static_cast<Widget*>(copy)->value, 42u);
  delete copy;

  Stranger s;
  // Unlike Registry_Create, a failed clone leaves the output pointer as it was.
  RegistryObject* untouched = obj;
  EXPECT_FALSE(Registry_CloneObject(TestRegistry(), &s, &untouched));
  EXPECT_EQ(untouched, obj);
  delete obj;
}

TEST(RegistryTest, AliasesMapAKeyBeforeTheLookup) {
  Registry registry;
  Registry_Insert(&registry, nullptr, 10, &g_widgetFactory);
  ASSERT_TRUE(KeyAliasMap_Insert(&registry.aliases, 77, 10));
  EXPECT_FALSE(KeyAliasMap_Insert(&registry.aliases, 77, 11));
  RegistryObject* obj = nullptr;
  // Key 77 is mapped to 10 and then finds the factory. The object reports its own type key, which
  // is neither of these numbers.
  ASSERT_TRUE(Registry_Create(&registry, 77, &obj));
  EXPECT_EQ(obj->TypeKey(), kWidgetKey);
  delete obj;
  KeyAliasIterator it;
  EXPECT_TRUE(KeyAliasMap_FindIter(&registry.aliases, 77, &it));
  EXPECT_EQ(it.current->node->target, 10u);
}

// One serialized reference and its expected outcome. Result and object are separate because a
// failed Read returns false yet still hands out the object.
struct RefCase {
  const char* name;
  std::vector<uint32_t> words;  // the reference, then a marker word
  bool result;
  bool object;
  uint32_t widgetValue;
  uint32_t consumed;            // bytes read by the reference
};

TEST(RegistryTest, ReadReferenceVersions) {
  const uint32_t kMarker = 0xC0FFEE;
  // Version 1 holds version, key and data; version 2 puts a data size before the data. That size
  // lets an unknown type be skipped: 12 header bytes plus 8 of data give 20. Version 1 has no
  // size, so an unknown key stops after 8 bytes. Other versions stop after the version word.
  const RefCase cases[] = {
      {"v1 known", {1, kWidgetKey, 5, kMarker}, true, true, 5, 12},
      {"v1 read fails", {1, kWidgetKey, 0xDEAD, kMarker}, false, true, 0xDEAD, 12},
      {"v1 key 0", {1, 0, kMarker}, false, false, 0, 8},
      {"v1 unknown", {1, 0x999, 7, kMarker}, false, false, 0, 8},
      {"v2 known", {2, kWidgetKey, 4, 6, kMarker}, true, true, 6, 16},
      {"v2 key 0", {2, 0, 4, kMarker}, false, false, 0, 12},
      {"v2 unknown skips its data", {2, 0x999, 8, 1, 2, kMarker}, false, false, 0, 20},
      {"v3", {3, kWidgetKey, 5, kMarker}, false, false, 0, 4},
      {"v0", {0, kMarker}, false, false, 0, 4},
  };
  for (const RefCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemReadStream stream(c.words.data(), uint32_t(c.words.size() * 4));
    ChunkReader_EnterBody(&stream, uint32_t(c.words.size() * 4));
    RegistryObject* obj = nullptr;
    EXPECT_EQ(Registry_ReadReference(TestRegistry(), &stream, &obj), c.result);
    EXPECT_EQ(obj != nullptr, c.object);
    if (obj) {
      EXPECT_EQ(static_cast<Widget*>(obj)->value, c.widgetValue);
    }
    EXPECT_EQ(stream.Tell(), c.consumed);
    EXPECT_NE(stream.state, kChunkFailed);
    // The test owns the object even when reading failed; deleting null does nothing.
    delete obj;
  }
}

TEST(RegistryTest, ReadReferenceRefusesASizePastTheChunk) {
  // The size field claims 0x7FFFFFF0 bytes while only 8 follow.
  const uint32_t words[] = {2, 0x999, 0x7FFFFFF0, 1, 2};
  MemReadStream stream(words, sizeof(words));
  ChunkReader_EnterBody(&stream, sizeof(words));
  RegistryObject* obj = nullptr;
  EXPECT_FALSE(Registry_ReadReference(TestRegistry(), &stream, &obj));
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(stream.Tell(), 12u);  // nothing skipped

  // A reference cut off inside its header fails without reading past.
  const uint32_t cut[] = {2, kWidgetKey};
  // Version 2 needs a size word after the key, and this stream ends before it.
  MemReadStream shortStream(cut, sizeof(cut));
  ChunkReader_EnterBody(&shortStream, sizeof(cut));
  EXPECT_FALSE(Registry_ReadReference(TestRegistry(), &shortStream, &obj));
  EXPECT_EQ(obj, nullptr);
}

}  // namespace
