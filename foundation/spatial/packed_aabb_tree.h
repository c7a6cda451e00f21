// PackedAabbTree: a pointer-free box hierarchy read from data. An implicit
// complete binary tree: node 0 is the root, the children of node i are 2i + 1
// and 2i + 2; an index below the internal node count n is an internal node,
// an index k of n or more is leaf k - n. Each internal node is six signed
// bytes that move the sides of the parent's box inward in steps of 1/127 of
// the parent's extent (b0..b2 for the first child's x, y, z, b3..b5 for the
// second's; a negative byte moves max in, any other moves min in).
//
//   struct Hits : PackedAabbTreeVisitor { std::vector<uint32_t> leaves; };
//   Hits hits; hits.visit = [](PackedAabbTreeVisitor* v, uint32_t leaf) {...};
//   PackedAabbTree_QueryBox(&tree, query, &hits);
//
// Queries keep their traversal stack and leaf buffer on the caller's stack,
// so a visitor may run another query.
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/angle.h"
#include "foundation/math/mat44.h"
#include "foundation/math/quat.h"

struct PackedAabbTree {
  uint32_t nodeCount = 0;  // internal nodes; 0 = one leaf whose box is the root box
  Aabb root{};
  const int8_t* nodes = nullptr;  // nodeCount x 6 bytes (the owner keeps them)
};

// Called with the number of every leaf found; a null function is skipped.
struct PackedAabbTreeVisitor {
  void (*visit)(PackedAabbTreeVisitor* self, uint32_t leaf) = nullptr;
};

// Leaves are reported in batches of this many, each batch last found first.
constexpr uint32_t kPackedTreeLeafBatch = 1024;

// `box` holds the parent on entry and the first child on return; `second`
// receives the second child.
void PackedAabbNode_ChildBoxes(const int8_t* record, Aabb* box, Aabb* second);
// Calls the visitor for every leaf whose box overlaps the query box.
void PackedAabbTree_QueryBox(const PackedAabbTree* tree, const Aabb& query, PackedAabbTreeVisitor* visitor);
