// Packed box trees as level and resource data carry them.
//
// PackedBoxTree: two-child nodes of 12 bytes whose child boxes are the
// parent's box with some of its six planes pulled in by steps of 1/128 of
// the parent's extent. n leaves have n - 1 nodes (none for a single leaf);
// node 0 is the root.
//
//   struct Hits : PackedBoxTree { ... };
//   tree.leafCallback = [](PackedBoxTree* t, uint32_t leaf) { ...; return true; };
//   PackedBoxTree_Query(&tree, box);        // every leaf whose box overlaps
//
// The stream form of the foundation's PackedAabbTree (signed-byte nodes)
// is read and written here as well.
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"

class ChunkReader;
using ChunkWriter = ChunkReader;
struct PackedAabbTree;

struct PackedBoxNode {
  uint8_t minStep[3];  // x, y, z: one child's min plane moves in by step x extent / 128
  uint8_t maxStep[3];  // one child's max plane moves in (towards min)
  uint16_t first;      // node index, or leaf index with kPackedBoxFirstLeaf
  uint16_t second;     // node index, or leaf index with kPackedBoxSecondLeaf
  uint8_t flags;       // bits 0..5: the plane (min x, y, z, max x, y, z) is the first child's
  uint8_t pad;
};
static_assert(sizeof(PackedBoxNode) == 12);

constexpr uint8_t kPackedBoxFirstLeaf = 0x40;
constexpr uint8_t kPackedBoxSecondLeaf = 0x80;
// Nodes deeper than this below the root are not walked: data-made trees
// cannot exhaust the call stack.
constexpr uint32_t kPackedBoxTreeMaxDepth = 128;

struct PackedBoxTree {
  uint32_t leafCount = 0;
  uint32_t nodeCount = 0;  // leafCount - 1, or 0
  Aabb root{};
  PackedBoxNode* nodes = nullptr;  // owned when read from a stream
  // Called for each leaf found; false stops the query.
  bool (*leafCallback)(PackedBoxTree* tree, uint32_t leaf) = nullptr;
  void* context = nullptr;  // for the callback
  Aabb query{};             // the box of the running query
};

// Reads the 12 bytes of a node; the pad byte only when the stream position
// is odd after the flags. False when the stream ran short.
bool PackedBoxNode_Read(PackedBoxNode* node, ChunkReader* stream);
void PackedBoxNode_SplitBox(const PackedBoxNode* node, const Aabb& parent, Aabb* first, Aabb* second);

// The stream form: u32 leaf count n; when n is not 0 the root box (min x,
// max x, min y, max y, min z, max z) and, when n >= 2, n - 1 nodes. Refused (tree left empty,
// reported) when the nodes do not fit the data, or when a child index
// leaves the nodes or leaves, names the root or names a node a second time
// (so every walk from the root ends). The old nodes are freed first.
bool PackedBoxTree_Read(PackedBoxTree* tree, ChunkReader* stream);
void PackedBoxTree_Free(PackedBoxTree* tree);

// Reports every leaf whose box overlaps tree->query (touching counts) below
// `node`, whose box is `box`; false when the callback stopped it. Child
// indices at or past the node count are skipped.
bool PackedBoxTree_QueryBox(PackedBoxTree* tree, uint32_t node, const Aabb& box);
// Reports every leaf below a node; false when the callback stopped it.
bool PackedBoxTree_ReportAll(PackedBoxTree* tree, uint32_t node);
// The whole query: sets tree->query and walks from the root; a single-leaf
// tree reports leaf 0 when the root box overlaps. False when stopped.
bool PackedBoxTree_Query(PackedBoxTree* tree, const Aabb& box);

// PackedAabbTree stream: u32 internal-node count m, the bounds (same order),
// (m + 1) / 2 records of 12 bytes (two 6-byte nodes each). Read allocates
// the node bytes (free them with PackedAabbTree_Free); false, and the tree
// left empty, when they do not fit the data.
bool PackedAabbTree_Read(PackedAabbTree* tree, ChunkReader* stream);
bool PackedAabbTree_Write(const PackedAabbTree* tree, ChunkWriter* stream);
void PackedAabbTree_Free(PackedAabbTree* tree);
