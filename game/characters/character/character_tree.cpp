// CharacterTree: top-down build on the longest axis, bottom-up refit, box
// queries into pooled blocks.
#include "game/characters/character/character_tree.h"

#include "foundation/memory/block_pool.h"
#include "foundation/memory/heap.h"

namespace {
// Keeps one bounding-box tree over the Characters and answers box queries from it.
// CharacterTree_Step decides per call whether to leave the nodes alone, refit them in place or
// build anew, and a build starts by releasing the old nodes. Nodes live in one flat array with
// both children of a node at higher indices than the node itself, which lets the refit run
// bottom-up in a single backward pass. Queries walk that array and collect hits in pooled blocks
// that stay taken until CharacterQueryList_Free.
CharacterTree g_tree;
uint32_t g_maxStackDepth = 0;

struct LeafRecord {
  Aabb bounds;
  float centre[3];
  Character* character;
};

struct BuildEntry {
  uint32_t node;
  uint32_t first;
  uint32_t end;
};

BlockPool& QueryPool() {
  static BlockPool pool(16, (sizeof(CharacterQueryBlock) + 7) & ~uint64_t(7));
  return pool;
}

float AxisMin(const Aabb& b, int axis) { return axis == 0 ? b.minX : axis == 1 ? b.minY : b.minZ; }
float AxisMax(const Aabb& b, int axis) { return axis == 0 ? b.maxX : axis == 1 ? b.maxY : b.maxZ; }

// x when its extent is greater than both others, else y when greater than
// z, else z.
int LongestAxis(const Aabb& b) {
  const float ex = b.maxX - b.minX, ey = b.maxY - b.minY, ez = b.maxZ - b.minZ;
  if (ex > ey && ex > ez) return 0;
  if (ey > ez) return 1;
  return 2;
}

Aabb UnionOf(const LeafRecord* leaves, const uint32_t* index, uint32_t first, uint32_t end) {
  Aabb b = Aabb_Empty();
  for (uint32_t i = first; i < end; ++i) Aabb_AddBox(&b, leaves[index[i]].bounds);
  return b;
}
}  // namespace

CharacterTree* CharacterTree_Instance() { return &g_tree; }
uint32_t CharacterTree_MaxStackDepth() { return g_maxStackDepth; }

void CharacterTree_ReleaseNodes(CharacterTree* tree) {
  // The callback gets its Characters out of the nodes, so it has to run before they are freed.
  if (tree->leafRelease) {
    for (uint32_t i = 0; i < tree->nodeCount; ++i)
      if (tree->nodes[i].firstChild == 0 && tree->nodes[i].character) tree->leafRelease(tree->nodes[i].character);
  }
  Heap_Free(tree->nodes);
  // The reset below wipes the callback along with the counters, so it is carried over and the next
  // release still reports its leaves.
  const CharacterLeafReleaseFn release = tree->leafRelease;
  *tree = CharacterTree();
  tree->leafRelease = release;
  tree->refitLimit = kCharacterTreeRefitLimit;
}

bool CharacterTree_Build(CharacterTree* tree, Character* const* characters, uint32_t count, CharacterBoundsFn bounds) {
  CharacterTree_ReleaseNodes(tree);
  if (count == 0 || !bounds) return true;
  LeafRecord* leaves = static_cast<LeafRecord*>(Heap_AllocArray(sizeof(LeafRecord), count));
  uint32_t* index = static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), count));
  // Every stack entry covers a non-empty range of its own, so n entries
  // always suffice however unbalanced the splits.
  BuildEntry* stack = static_cast<BuildEntry*>(Heap_AllocArray(sizeof(BuildEntry), count));
  bool ok = leaves && index && stack;
  uint32_t n = 0;
  Aabb root = Aabb_Empty();
  for (uint32_t i = 0; ok && i < count; ++i) {
    LeafRecord& l = leaves[n];
    // n moves only for an accepted Character, so a refused one's slot is overwritten by the next:
    // A, null, B fill leaves 0 and 1.
    if (!characters[i] || !bounds(characters[i], &l.bounds)) continue;
    l.centre[0] = (l.bounds.minX + l.bounds.maxX) * 0.5f;
    l.centre[1] = (l.bounds.minY + l.bounds.maxY) * 0.5f;
    l.centre[2] = (l.bounds.minZ + l.bounds.maxZ) * 0.5f;
    l.character = characters[i];
    Aabb_AddBox(&root, l.bounds);
    index[n] = n;
    ++n;
  }
  if (ok && n > 0) {
    tree->nodes = static_cast<CharacterTreeNode*>(Heap_AllocArray(sizeof(CharacterTreeNode), 2 * n - 1));
    ok = tree->nodes != nullptr;
  }
  if (ok && n > 0) {
    tree->nodeCount = 2 * n - 1;
    tree->nodes[0] = CharacterTreeNode{root, 0, nullptr, 0};
    uint32_t top = 0;
    uint32_t nextFree = 1;
    stack[top++] = BuildEntry{0, 0, n};
    while (top > 0) {
      if (top > g_maxStackDepth) g_maxStackDepth = top;
      const BuildEntry e = stack[--top];
      CharacterTreeNode& node = tree->nodes[e.node];
      const uint32_t span = e.end - e.first;
      if (span <= 1) {
        node.firstChild = 0;
        node.character = span ? leaves[index[e.first]].character : nullptr;
        continue;
      }
      const int axis = LongestAxis(node.bounds);
      const float middle = (AxisMin(node.bounds, axis) + AxisMax(node.bounds, axis)) * 0.5f;
      uint32_t front = e.first;  // leaves above the middle gather in front
      for (uint32_t i = e.first; i < e.end; ++i) {
        // Only indices are swapped. With middle 5 and centres 2, 8, 4, 9 the order becomes 8, 9,
        // 4, 2 and front ends 2 past e.first.
        if (leaves[index[i]].centre[axis] > middle) {
          const uint32_t t = index[i];
          index[i] = index[front];
          index[front++] = t;
        }
      }
      // No leaf above the middle (all at one centre), or every one (only a
      // NaN centre does that): halves, the first holding ceil(span / 2).
      if (front == e.first || front == e.end) front = e.first + (span + 1) / 2;
      // Children are taken as a pair from the end of the used nodes, so one index finds both and
      // both lie after their parent, as the refit needs.
      const uint32_t k = nextFree;
      nextFree += 2;
      node.firstChild = k;
      node.character = nullptr;
      tree->nodes[k] = CharacterTreeNode{UnionOf(leaves, index, front, e.end), 0, nullptr, 0};
      tree->nodes[k + 1] = CharacterTreeNode{UnionOf(leaves, index, e.first, front), 0, nullptr, 0};
      stack[top++] = BuildEntry{k, front, e.end};
      stack[top++] = BuildEntry{k + 1, e.first, front};
    }
  }
  if (!ok) {
    Heap_Free(tree->nodes);
    tree->nodes = nullptr;
    tree->nodeCount = 0;
  }
  Heap_Free(stack);
  Heap_Free(index);
  Heap_Free(leaves);
  return ok;
}

void CharacterTree_Refit(CharacterTree* tree, CharacterBoundsFn bounds) {
  // Going backward, both children are up to date before their parent takes their union; forward
  // order would spread last frame's boxes. The set of leaves stays as built, so a new Character
  // enters only with a rebuild.
  for (uint32_t i = tree->nodeCount; i-- > 0;) {
    CharacterTreeNode& node = tree->nodes[i];
    if (node.firstChild == 0) {
      if (node.character && bounds) bounds(node.character, &node.bounds);
      continue;
    }
    node.bounds = tree->nodes[node.firstChild].bounds;
    Aabb_AddBox(&node.bounds, tree->nodes[node.firstChild + 1].bounds);
  }
}

int CharacterTree_Step(CharacterTree* tree, uint32_t frame, Character* const* characters, uint32_t count,
                       CharacterBoundsFn bounds) {
  // Handled before the frame test, so a requested release leads to a fresh build even on a frame
  // already refitted.
  if (tree->releaseRequested) {
    CharacterTree_ReleaseNodes(tree);
    tree->releaseRequested = false;
  }
  if (tree->nodes) {
    if (frame == tree->lastRefitFrame) return 0;
    tree->lastRefitFrame = frame;
    // With the limit at 100 and a call each frame, a build on frame 0 is followed by refits on
    // frames 1 to 100 and a build on 101.
    if (tree->refitsSinceBuild < tree->refitLimit) {
      CharacterTree_Refit(tree, bounds);
      ++tree->refitsSinceBuild;
      return 2;
    }
  }
  CharacterTree_Build(tree, characters, count, bounds);
  // Set after the build, whose release step puts the whole struct back to its defaults.
  tree->refitsSinceBuild = 0;
  tree->lastRefitFrame = frame;
  return 1;
}

// ---- queries -------------------------------------------------------------------------------

namespace {
bool Append(CharacterQueryList* list, Character* character, uint32_t node) {
  CharacterQueryBlock* b = list->first;
  // New blocks go in at the head, so only the first can be partly filled: 33 hits give a first
  // block of 1 and a next one of 32.
  if (!b || b->count == 32) {
    b = static_cast<CharacterQueryBlock*>(BlockPool_Alloc(&QueryPool()));
    if (!b) return false;
    b->count = 0;
    b->next = list->first;
    list->first = b;
  }
  b->entries[b->count++] = CharacterQueryEntry{character, node};
  ++list->count;
  return true;
}
}  // namespace

bool CharacterTree_QueryBox(const CharacterTree* tree, const Aabb& box, CharacterQueryList* out) {
  if (!tree || !tree->nodes) return true;
  // A walk holds at most one pending sibling per level.
  uint32_t local[64];
  uint32_t* stack = local;
  // A node is pushed at most once, so nodeCount slots are enough for any tree shape; small trees
  // do without the heap.
  if (tree->nodeCount > 64) {
    stack = static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), tree->nodeCount));
    if (!stack) return false;
  }
  bool ok = true;
  uint32_t top = 0;
  stack[top++] = 0;
  while (top > 0 && ok) {
    const CharacterTreeNode& node = tree->nodes[stack[--top]];
    // An inner box encloses everything below it, so one miss drops the whole subtree.
    if (!Aabb_Overlaps(node.bounds, box)) continue;
    if (node.firstChild == 0) {
      if (node.character) ok = Append(out, node.character, uint32_t(&node - tree->nodes));
      continue;
    }
    stack[top++] = node.firstChild + 1;
    stack[top++] = node.firstChild;
  }
  if (stack != local) Heap_Free(stack);
  return ok;
}

void CharacterQueryList_Free(CharacterQueryList* list) {
  for (CharacterQueryBlock* b = list->first; b;) {
    CharacterQueryBlock* next = b->next;
    BlockPool_Free(&QueryPool(), b);
    b = next;
  }
  list->first = nullptr;
  list->count = 0;
}
