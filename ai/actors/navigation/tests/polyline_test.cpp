/*
 * Checks the path list and the queries that walk it. The list test installs its own node pool, so
 * it can also see that nodes are given back; the query tests build short paths from free points
 * and compare the results with positions worked out by hand. Paths lie in the plane y = 0, which
 * keeps the expected distances easy to follow. A cursor starts at the head and may be moved by a
 * query.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ai/actors/navigation/polyline_list.h"
#include "foundation/memory/block_pool.h"
#include "foundation/navigation/waypoint_table.h"

namespace {

// A failing ASSERT leaves just this helper, so the calling test would go on with a shorter list.
void Build(PolylineList* list, const std::vector<Vec3>& points) {
  for (const Vec3& p : points)
    ASSERT_NE(PolylineList_Append(list, PolylineNodeData{kWaypointNone, 255, 0, p}), nullptr);
}

std::vector<float> Xs(const PolylineList& list) {
  std::vector<float> xs;
  for (const PolylineNode* n = list.head; n; n = n->next) xs.push_back(n->position.x);
  return xs;
}

TEST(PolylineListTest, InsertAndRemoveKeepBothEndsAndTheCount) {
  // The block size has to match the 32 bytes of a PolylineNode. The pool is installed while no
  // list holds nodes, since a node must return to the pool it came from.
  BlockPool pool(500, 32);
  PolylineList_SetNodePool(&pool);
  {
    // The inner scope destroys the list before the pool is checked and uninstalled.
    PolylineList list;
    PolylineNode* b = PolylineList_Append(&list, PolylineNodeData{1, 255, 0, Vec3{2, 0, 0}});
    PolylineList_Prepend(&list, PolylineNodeData{0, 255, 0, Vec3{1, 0, 0}});
    PolylineList_InsertAfter(&list, b, PolylineNodeData{2, 255, 0, Vec3{4, 0, 0}});
    PolylineList_InsertBefore(&list, b, PolylineNodeData{3, 255, 0, Vec3{1.5f, 0, 0}});
    PolylineList_InsertAfter(&list, nullptr, PolylineNodeData{4, 255, 0, Vec3{5, 0, 0}});
    // Around b at 2, the calls put 1 in front, 4 behind and 1.5 directly before it; the null node
    // then appends 5.
    EXPECT_EQ(Xs(list), (std::vector<float>{1, 1.5f, 2, 4, 5}));
    EXPECT_EQ(list.count, 5u);
    EXPECT_TRUE(PolylineList_Remove(&list, list.head));
    EXPECT_TRUE(PolylineList_Remove(&list, list.tail));
    EXPECT_FALSE(PolylineList_Remove(&list, nullptr));
    EXPECT_EQ(Xs(list), (std::vector<float>{1.5f, 2, 4}));
    EXPECT_EQ(list.head->prev, nullptr);
    EXPECT_EQ(list.tail->next, nullptr);
    EXPECT_EQ(list.tail->prev->prev, list.head);
    // This counts chunks, not nodes: the three remaining nodes share one.
    EXPECT_EQ(BlockPool_ChunkCount(&pool), 1u);
  }
  // The list's destructor gave every node back.
  EXPECT_EQ(BlockPool_ChunkCount(&pool), 0u);
  PolylineList_SetNodePool(nullptr);
}

struct ClosestCase {
  const char* name;
  std::vector<Vec3> path;
  Vec3 position;
  float lookAhead;
  Vec3 expected;
  bool atEnd;
  uint32_t nodeIndex;  // the node whose segment the look-ahead ended on
};

TEST(PolylineQueryTest, ClosestPointAndLookAhead) {
  // Two legs of 10 m with a corner at (10, 0, 0). From (8, 0, 1) the closest point is (8, 0, 0); a
  // look-ahead of 5 uses 2 m up to the corner and 3 m beyond it, ending at (10, 0, 3) on the
  // segment of node 1.
  const std::vector<Vec3> bend = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
  const ClosestCase cases[] = {
      {"single node", {{3, 0, 4}}, {0, 0, 0}, 5.0f, {3, 0, 4}, true, 0},
      {"look-ahead 0 is the closest point", bend, {4, 0, 2}, 0.0f, {4, 0, 0}, false, 0},
      {"look-ahead turns the corner", bend, {8, 0, 1}, 5.0f, {10, 0, 3}, false, 1},
      {"second segment is closer", bend, {11, 0, 6}, 0.0f, {10, 0, 6}, false, 1},
      {"look-ahead stops at the end", bend, {9, 0, 9}, 50.0f, {10, 0, 10}, true, 2},
  };
  for (const ClosestCase& c : cases) {
    PolylineList list;
    Build(&list, c.path);
    PolylineNode* cursor = list.head;
    Vec3 out{};
    bool atEnd = false;
    PolylineNode* node = nullptr;
    Polyline_FindClosestPoint(&cursor, c.position, c.lookAhead, &out, &atEnd, &node);
    EXPECT_NEAR(out.x, c.expected.x, 1e-4f) << c.name;
    EXPECT_NEAR(out.z, c.expected.z, 1e-4f) << c.name;
    EXPECT_EQ(atEnd, c.atEnd) << c.name;
    // The expected node belongs to the look-ahead point, not to the cursor; past the corner the
    // two differ.
    const PolylineNode* want = list.head;
    for (uint32_t i = 0; i < c.nodeIndex; ++i) want = want->next;
    EXPECT_EQ(node, want) << c.name;
  }
}

TEST(PolylineQueryTest, TheWalkStopsFivePastItsLastImprovement) {
  // The path leaves the body and comes back right beside it 30 m later: the
  // walk gives up at the first worse stretch past 5 m and keeps the start.
  PolylineList list;
  Build(&list, {{0, 0, 0}, {2, 0, 0}, {2, 0, -10}, {0, 0, -10}, {0, 0, 0.9f}, {0, 0, 5}});
  PolylineNode* cursor = list.head;
  Vec3 out{};
  bool atEnd = false;
  Polyline_FindClosestPoint(&cursor, Vec3{0, 0, 1}, 0.0f, &out, &atEnd, nullptr);
  // The last segment runs straight through the body, at distance 0 against 1 for the start, yet
  // the cursor must not jump to it.
  EXPECT_EQ(cursor, list.head);
  EXPECT_NEAR(out.z, 0.0f, 1e-6f);
}

TEST(PolylineQueryTest, FacingAwayShortensTheLookAhead) {
  const std::vector<Vec3> line = {{0, 0, 0}, {0, 0, 20}};
  Matrix3 ahead = Matrix3_Identity();  // third column +z: facing along the path
  Matrix3 behind = Matrix3_Identity();
  // Flipping this element turns the forward column to -z. The factor is then 2 - (-1) = 3 instead
  // of 2 - 1 = 1, so a look-ahead of 5 reaches 5 / 3 along the path.
  behind.m[2][2] = -1.0f;
  for (auto [orientation, expectedZ] : {std::pair{ahead, 5.0f}, std::pair{behind, 5.0f / 3.0f}}) {
    PolylineList list;
    Build(&list, line);
    PolylineNode* cursor = list.head;
    Vec3 out{};
    bool atEnd = false;
    Polyline_FindClosestPointFacing(&cursor, Vec3{0, 0, 0}, orientation, 5.0f, &out, &atEnd, nullptr);
    EXPECT_NEAR(out.z, expectedZ, 1e-4f);
  }
}

TEST(PolylineQueryTest, LengthsFromANode) {
  PolylineList list;
  Build(&list, {{0, 0, 0}, {3, 0, 0}, {3, 0, 4}});
  EXPECT_FLOAT_EQ(Polyline_Length(list.head), 7.0f);
  EXPECT_FLOAT_EQ(Polyline_Length(list.tail), 0.0f);
  // From the closest point (1, 0, 0) to the next node, then the rest.
  EXPECT_FLOAT_EQ(Polyline_RemainingLength(list.head, Vec3{1, 0, 1}), 2.0f + 4.0f);
  // The tail has no next node, so the result is 0 even though the body stands 5 m away from it.
  EXPECT_FLOAT_EQ(Polyline_RemainingLength(list.tail, Vec3{0, 0, 0}), 0.0f);
}

}  // namespace
