/*
 * Checks the node index, a balanced tree over node positions kept in one array, along with the
 * lookup, availability, properties and saving of nodes. Slot k has its children at 2k and 2k + 1,
 * counted from 1, and the split axis goes x, y, z by depth. NodeIndex_Build takes in the nodes
 * that exist at that moment; a node that goes away later only has its alive byte cleared, so the
 * tree keeps its shape. The tests compare the real search with a plain recursive walk and with
 * brute force.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include <random>
#include <set>

#include "animation/services/engine_entity_service.h"
#include "entity/engine_classes/nodes/coverpoint_node.h"
#include "entity/engine_classes/nodes/guard_zone.h"
#include "entity/engine_classes/nodes/node.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "entity/core/entity_set.h"
#include "entity/core/guid_table.h"
#include "foundation/streams/variant.h"
#include "tools/engine_class_writer.h"

namespace {
class NodeTest : public EngineClassTest {
 protected:
  // The entries point at nodes, so the index is freed before the base class cleans up.
  void TearDown() override {
    NodeIndex_Free();
    EngineClassTest::TearDown();
  }
  // Places the node before any build. The index keeps its own copy of the coordinates, so a node
  // moved after NodeIndex_Build would still be found at its old place.
  template <class T>
  T* New(EntityGuid guid, float x = 0.0f, float y = 0.0f, float z = 0.0f) {
    T* t = new T(guid);
    t->position[0] = x;
    t->position[1] = y;
    t->position[2] = z;
    made_.push_back(t);
    return t;
  }
  static float Axis(const NodeIndexEntry& e, uint32_t axis) { return axis == 0 ? e.x : axis == 1 ? e.y : e.z; }
  // Every entry below a slot lies on its side of the slot's split.
  static void CheckSubtree(const NodeIndex* index, uint32_t slot, uint32_t below, bool left, uint32_t axis) {
    // The array has no gaps, so a slot beyond the count means that this branch has ended. The
    // split slot stays fixed while below goes down through all its descendants.
    if (below > index->count) return;
    const float split = Axis(index->entries[slot - 1], axis);
    const float v = Axis(index->entries[below - 1], axis);
    // Equal values may lie on either side, since the build can leave ties of the median in both
    // halves.
    if (left) EXPECT_LE(v, split) << "slot " << below << " under slot " << slot;
    else EXPECT_GE(v, split) << "slot " << below << " under slot " << slot;
    CheckSubtree(index, slot, 2 * below, left, axis);
    CheckSubtree(index, slot, 2 * below + 1, left, axis);
  }
  // The search the AI runs: near child first, the far one only when the
  // split plane lies within the radius.
  static void Search(const NodeIndex* index, uint32_t slot, uint32_t depth, const float q[3], float r,
                     std::set<Node*>* found) {
    if (slot > index->count) return;
    const NodeIndexEntry& e = index->entries[slot - 1];
    const float d[3] = {e.x - q[0], e.y - q[1], e.z - q[2]};
    // A dead entry is not reported, but its coordinates still split the space, so the walk goes on
    // below it.
    if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= r * r && index->alive[slot - 1]) found->insert(e.node);
    const float off = q[depth % 3] - Axis(e, depth % 3);
    const uint32_t nearChild = off <= 0.0f ? 2 * slot : 2 * slot + 1;
    Search(index, nearChild, depth + 1, q, r, found);
    // The children are an even slot and the odd one after it, so flipping the lowest bit gives the
    // sibling: 6 becomes 7 and 7 becomes 6.
    if (off * off <= r * r) Search(index, nearChild ^ 1u, depth + 1, q, r, found);
  }
  // The order the AI's walk reports in: a slot, its near child's subtree
  // (the left one when the point lies below the split), then the far one
  // when the split lies within the radius.
  static void Walk(const NodeIndex* index, uint32_t slot, uint32_t depth, const float q[3], float r2,
                   std::vector<uint32_t>* found) {
    if (slot > index->count) return;
    const NodeIndexEntry& e = index->entries[slot - 1];
    const float dx = e.x - q[0], dy = e.y - q[1], dz = e.z - q[2];
    if (dx * dx + dy * dy + dz * dz <= r2 && index->alive[slot - 1]) found->push_back(slot);
    const float diff = q[depth % 3] - Axis(e, depth % 3);
    // A point exactly on the split goes right here, while Search above sends it left. Search fills
    // a set, where order is lost; this list is compared element by element, so the tie has to
    // match the real search.
    const uint32_t nearChild = diff < 0.0f ? 2 * slot : 2 * slot + 1;
    Walk(index, nearChild, depth + 1, q, r2, found);
    if (diff * diff <= r2) Walk(index, nearChild ^ 1u, depth + 1, q, r2, found);
  }
  struct Collected {
    std::vector<uint32_t> slots;
    size_t stopAfter = SIZE_MAX;
  };
  // Records the slot before testing the limit, so with stopAfter 3 the third call is kept and
  // returns false. The default limit never stops a search.
  static bool Collect(uint32_t slot, void* context) {
    auto* c = static_cast<Collected*>(context);
    c->slots.push_back(slot);
    return c->slots.size() < c->stopAfter;
  }
};
}  // namespace

// Positions on a coarse grid put points on the split planes (ties of the
// near-child choice) and entries on the sphere; every fifth node goes
// away after the build; the last two levels hold a position that is not finite.
TEST_F(NodeTest, TheSearchReportsWhatTheWalkReportsInTheSameOrder) {
  // A fixed seed repeats the same layouts on each run, so a reported query can be reproduced.
  std::mt19937 rng(236);
  std::uniform_int_distribution<int> cell(-12, 12), height(0, 3);
  // Many sizes sit around a full tree: 15 nodes fill four levels exactly and 16 start a fifth. The
  // last two are the rounds with a position that is not finite.
  const uint32_t sizes[] = {0, 1, 2, 7, 14, 15, 16, 17, 31, 32, 100, 200, 257, 1000, 1500, 4100, 20000, 20, 300};
  for (uint32_t round = 0; round < std::size(sizes); ++round) {
    const uint32_t n = sizes[round];
    std::vector<Node*> nodes;
    for (uint32_t i = 0; i < n; ++i)
      nodes.push_back(New<Node>(10000 + 5000 * round + i, float(cell(rng)), float(height(rng)), float(cell(rng))));
    // Round 17 puts NaN in y of node 10, round 18 infinity in x of node 150. Both numbers are
    // multiples of five, so these nodes are dropped below, but their entries go on splitting the
    // space.
    if (round >= std::size(sizes) - 2) nodes[n / 2]->position[round % 2] = round % 2 ? NAN : INFINITY;
    ASSERT_TRUE(NodeIndex_Build());
    const NodeIndex* index = NodeIndex_Get();
    ASSERT_EQ(index->count, n);
    // A node that goes away keeps its entry with the alive byte cleared.
    auto drop = [this](Node* node) {
      PendingDestroy_Get()->flushing = true;
      Forget(node);
      delete node;
      PendingDestroy_Get()->flushing = false;
    };
    for (uint32_t i = 0; i < n; i += 5) drop(nodes[i]);
    // Radius 100 reaches everything, as no two points of this grid are more than about 34 apart.
    // The negative radius has to act like 3, because only its square enters the comparison.
    const float radii[] = {0.0f, 1.0f, 2.5f, 4.0f, 9.0f, 100.0f, -3.0f};
    for (int q = 0; q < 40; ++q) {
      // Even queries halve x, so a cell of 3 becomes 1.5 and may fall between the grid planes; odd
      // queries stay on them.
      const float p[3] = {float(cell(rng)) * (q % 2 ? 1.0f : 0.5f), float(height(rng)), float(cell(rng))};
      const float r = radii[q % std::size(radii)];
      std::vector<uint32_t> want;
      Walk(index, 1, 0, p, r * r, &want);
      Collected got;
      NodeIndex_Search(p, r, &Collect, &got);
      ASSERT_EQ(got.slots, want) << n << " nodes, query " << q;
      // With a single hit the halved limit would be 0, yet the visitor records a slot before it
      // can stop, so the comparison would fail.
      if (want.size() < 2) continue;
      Collected stopped;
      stopped.stopAfter = want.size() / 2;
      NodeIndex_Search(p, r, &Collect, &stopped);
      EXPECT_EQ(stopped.slots, std::vector<uint32_t>(want.begin(), want.begin() + ptrdiff_t(want.size() / 2)))
          << "a visitor's false stops the search";
    }
    // The rest has to go before the next build, which would otherwise include it. The round of
    // 20000 also uses GUIDs that the following rounds use again.
    for (uint32_t i = 0; i < n; ++i)
      if (i % 5 != 0) drop(nodes[i]);
  }
}

TEST_F(NodeTest, TheIndexIsABalancedTreeThatARadiusSearchWalksLikeABruteForceOne) {
  std::mt19937 rng(95);
  std::uniform_real_distribution<float> coord(-50.0f, 50.0f);
  // Going up to 33 passes through each fill of the lower levels, and 32 opens a sixth one.
  for (uint32_t n = 0; n <= 33; ++n) {
    std::vector<Node*> nodes;
    for (uint32_t i = 0; i < n; ++i) {
      // Repeated coordinates exercise the partition's equal keys.
      const float x = (i % 4 == 3) ? 7.0f : coord(rng);
      nodes.push_back(New<Node>(1000 + i, x, coord(rng), coord(rng)));
    }
    ASSERT_TRUE(NodeIndex_Build());
    const NodeIndex* index = NodeIndex_Get();
    ASSERT_EQ(index->count, n);
    std::set<Node*> held;
    for (uint32_t k = 1; k <= n; ++k) {
      held.insert(index->entries[k - 1].node);
      // The depth is the position of the highest set bit: slot 1 gives 0, slot 5 gives 2 and so
      // splits by z. Slot 0 must not get here, since the builtin is undefined for it.
      const uint32_t depth = 31 - __builtin_clz(k);
      CheckSubtree(index, k, 2 * k, true, depth % 3);
      CheckSubtree(index, k, 2 * k + 1, false, depth % 3);
    }
    // Together with the count this shows that each node is held exactly once.
    EXPECT_EQ(held, std::set<Node*>(nodes.begin(), nodes.end()));
    for (int q = 0; q < 6; ++q) {
      const float p[3] = {coord(rng), coord(rng), coord(rng)};
      const float r = 10.0f + 8.0f * float(q);
      std::set<Node*> brute, found;
      for (Node* node : nodes) {
        const float d[3] = {node->position[0] - p[0], node->position[1] - p[1], node->position[2] - p[2]};
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= r * r) brute.insert(node);
      }
      Search(index, 1, 0, p, r, &found);
      EXPECT_EQ(found, brute) << n << " nodes, query " << q;
    }
    PendingDestroy_Get()->flushing = true;
    for (Node* node : nodes) {
      Forget(node);
      delete node;
    }
    PendingDestroy_Get()->flushing = false;
    // The index outlives its nodes: count and alive bytes stay readable, while the node pointers
    // in the entries no longer are.
    for (uint32_t k = 0; k < index->count; ++k) EXPECT_EQ(index->alive[k], 0) << "deleted nodes are never reported";
  }
}

// Five slots filled without gaps put slots 2, 4 and 5 left of the root and only slot 3 right. The
// root is therefore the fourth smallest x, 4, and not the middle value 3.
TEST_F(NodeTest, FiveNodesPutTheMedianByXAtTheRootWithThreeOnTheLeft) {
  const float xs[5] = {5.0f, 1.0f, 4.0f, 2.0f, 3.0f};
  for (uint32_t i = 0; i < 5; ++i) New<Node>(2000 + i, xs[i], float(i), float(-i));
  ASSERT_TRUE(NodeIndex_Build());
  const NodeIndex* index = NodeIndex_Get();
  ASSERT_EQ(index->count, 5u);
  EXPECT_EQ(index->entries[0].x, 4.0f);
  for (uint32_t slot : {2u, 4u, 5u}) EXPECT_LT(index->entries[slot - 1].x, 4.0f) << slot;
  EXPECT_EQ(index->entries[2].x, 5.0f);
}

TEST_F(NodeTest, DestroyClearsOnlyThatEntryAndAPendingNodeIsLeftOutOfTheBuild) {
  EngineClasses_InstallClasses();
  Node* a = New<Node>(3000, 1, 0, 0);
  Node* b = New<Node>(3001, 2, 0, 0);
  Node* dying = New<Node>(3002, 3, 0, 0);
  // Marked before the build, so this node gets no entry at all, unlike one that goes away
  // afterwards.
  EntityCore_SetPending(dying, true);
  ASSERT_TRUE(NodeIndex_Build());
  const NodeIndex* index = NodeIndex_Get();
  ASSERT_EQ(index->count, 2u) << "the nodes collected still make an index";
  Send(a, 2);
  EngineEntityService* s = EngineEntityService_Get();
  uint32_t alive = 0;
  // Both slots are examined because the test does not rely on which one holds a.
  for (uint32_t k = 1; k <= 2; ++k) {
    Vec3 p;
    bool inUse, usable, isFree;
    uint32_t guid;
    ASSERT_TRUE(s->NodeIndex_Entry(k, &p, &inUse, &guid, &usable, &isFree));
    if (index->entries[k - 1].node == a) {
      EXPECT_FALSE(inUse);
      EXPECT_EQ(p.x, 1.0f) << "the entry keeps its place";
    } else {
      EXPECT_TRUE(inUse && usable && isFree);
      EXPECT_EQ(guid, b->guid);
      ++alive;
    }
  }
  EXPECT_EQ(alive, 1u);
  // Slot 3 lies past the count and is refused, even with null outputs.
  EXPECT_FALSE(s->NodeIndex_Entry(3, nullptr, nullptr, nullptr, nullptr, nullptr));
  EngineEntityService_Install(nullptr);
}

TEST_F(NodeTest, NoNodesBuildAnEmptyIndex) {
  // Having no nodes is not a failure: the build succeeds and leaves an index that can be read.
  EXPECT_TRUE(NodeIndex_Build());
  EXPECT_EQ(NodeIndex_Get()->count, 0u);
}

TEST_F(NodeTest, EveryNodeClassIsFoundByGuidAndLeavesTheGuidTableAndTheUpdateSet) {
  Node* n = New<Node>(4000);
  GuardZone* z = New<GuardZone>(4001);
  EXPECT_EQ(Node_FindById(4000), n);
  // The lookup for plain nodes also finds derived classes such as a guard zone.
  EXPECT_EQ(Node_FindById(4001), z);
  // Nodes live in a table of their own, so code that searches the general GUID table will not see
  // them.
  EXPECT_EQ(EntityGuidTable_Find(4000), nullptr);
  EXPECT_FALSE(n->regFlags & kEntityRegInUpdateSet);
  EXPECT_EQ(Node_FindById(999), nullptr);
  EXPECT_TRUE(z->IsA(kNodeClassId) && z->IsA(kGuardZoneClassId) && !n->IsA(kGuardZoneClassId));
}

TEST_F(NodeTest, AvailableNeedsEnabledRunningAndFree) {
  Node* n = New<Node>(4100);
  EXPECT_TRUE(n->IsAvailable());
  n->SetOccupied(true);
  EXPECT_FALSE(n->IsAvailable());
  n->SetOccupied(false);
  EXPECT_TRUE(n->IsAvailable());
  struct Case {
    uint32_t flags;
    uint8_t own, inherited;
  } cases[] = {{0x0001u, 1, 1}, {0x2001u, 0, 1}, {0x2001u, 3, 1}, {0x2001u, 1, 2}};
  for (const Case& c : cases) {
    n->flags = c.flags;
    n->ownState = c.own;
    n->inheritedState = c.inherited;
    EXPECT_FALSE(n->IsAvailable()) << c.flags << " " << int(c.own) << " " << int(c.inherited);
  }
}

TEST_F(NodeTest, PropertiesAnswerTheOccupiedBitAndThePosition) {
  Node* n = New<Node>(4200, 1.0f, 2.0f, 3.0f);
  n->SetOccupied(true);
  VariantPtr v{};
  // Starts with a float so the boolean answer has to replace it. The same variant is then reused
  // for the position and released once at the end.
  VariantPtr_SetFloat(&v, 9.0f);
  ASSERT_TRUE(n->GetProperty(kNodePropOccupied, &v, nullptr));
  const VariantBool* b = Variant_Cast<VariantBool>(v.value);
  ASSERT_NE(b, nullptr) << "a value of another type is replaced";
  EXPECT_TRUE(b->payload);
  ASSERT_TRUE(n->GetProperty(kNodePropPosition, &v, nullptr));
  const VariantVec3Value* p = Variant_Cast<VariantVec3Value>(v.value);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->payload.z, 3.0f);
  VariantPtr_Release(&v);
}

TEST_F(NodeTest, SaveAndLoadKeepFlagsPositionAndLinks) {
  EngineClassWriterNode w;
  w.flags = 0x2001u | 0x40000u;
  w.position[1] = 4.5f;
  w.links = {77, 78, 79};
  Node* n = New<Node>(4300);
  LoadBody(n, EngineClassWriter_Node(w));
  ASSERT_EQ(n->LinkCount(), 3u);
  EXPECT_EQ(n->nodeLinks[2], 79u);
  EXPECT_EQ(n->flags & 0x40000u, 0x40000u) << "unknown bits are kept";
  EXPECT_EQ(Saved(n), EngineClassWriter_Node(w)) << "version 3 with its trailing 0";

  EngineClassWriterNode none;
  Node* empty = New<Node>(4301);
  LoadBody(empty, EngineClassWriter_Node(none));
  EXPECT_EQ(empty->nodeLinks, nullptr);
  EXPECT_EQ(Saved(empty).size(), EngineClassWriter_Node(none).size());

  EngineClassWriterNode old;
  old.version = 1;
  // Bit 0 is missing, so this old body describes a node that starts inactive.
  old.flags = 0x2000u;
  Node* inactive = New<Node>(4302);
  // Set beforehand so the test can see that loading clears it.
  inactive->coreFlags |= kCoreFlagStateAnnounced;
  LoadBody(inactive, EngineClassWriter_Node(old));
  EXPECT_EQ(inactive->ownState, 0) << "versions 0 and 1 take the start state from flag bit 0";
  EXPECT_FALSE(inactive->coreFlags & kCoreFlagStateAnnounced);

  EngineClassWriterNode hostile;
  // The body claims 200 links but does not hold them. The list is refused as a whole, leaving a
  // null pointer and a count of 0 that agree with each other.
  hostile.linkCountOverride = 200;
  Node* h = New<Node>(4303);
  LoadBody(h, EngineClassWriter_Node(hostile));
  EXPECT_EQ(h->LinkCount(), 0u) << "links past the end of the body are refused";
  EXPECT_EQ(h->nodeLinks, nullptr);
}
