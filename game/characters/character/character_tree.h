// CharacterTree: the bounding-volume tree over the motion boxes of the
// live Characters, which damage volumes, volume triggers and traps query.
// It is built on demand, refitted at most once a frame however many callers
// ask, and rebuilt after 100 refits.
//
//   const CharacterTree* t = CharacterTree_Get();   // built or refitted
//   CharacterQueryList hits;
//   CharacterTree_QueryBox(t, box, &hits);
//   for (CharacterQueryBlock* b = hits.first; b; b = b->next) ...
//   CharacterQueryList_Free(&hits);
//
// Node 0 is the root, the two children of an inner node are `firstChild`
// and `firstChild + 1`, and children always follow their parent. A tree
// over n Characters has 2n - 1 nodes.
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"

class Character;

struct CharacterTreeNode {
  Aabb bounds;
  uint32_t firstChild;   // 0: a leaf
  Character* character;  // the Character of a leaf, null for inner nodes
  uint32_t zero;
};

// The motion bounds of a Character; false when it has none.
using CharacterBoundsFn = bool (*)(Character* character, Aabb* out);
using CharacterLeafReleaseFn = void (*)(Character* character);

constexpr uint32_t kCharacterTreeRefitLimit = 100;

struct CharacterTree {
  CharacterTreeNode* nodes = nullptr;  // owned, 2n - 1
  uint32_t nodeCount = 0;
  uint32_t lastRefitFrame = 0;
  uint32_t refitsSinceBuild = 0;
  uint32_t refitLimit = kCharacterTreeRefitLimit;
  CharacterLeafReleaseFn leafRelease = nullptr;
  bool releaseRequested = false;
};

// The game's one tree.
CharacterTree* CharacterTree_Instance();

// Builds over the Characters given (those whose bounds answer false are
// left out); the old nodes are released first. No Characters give no tree
// (true). False only when memory runs out, with no tree.
bool CharacterTree_Build(CharacterTree* tree, Character* const* characters, uint32_t count, CharacterBoundsFn bounds);
// Leaves take their Character's current bounds, inner nodes the union of
// their children.
void CharacterTree_Refit(CharacterTree* tree, CharacterBoundsFn bounds);
// Calls the leaf-release callback with each leaf's Character, frees the
// nodes and sets the refit limit to 100.
void CharacterTree_ReleaseNodes(CharacterTree* tree);
// The once-a-frame step of CharacterTree_Get over the Characters given:
// build when there is no tree, else on a new frame refit, or rebuild once
// the refit limit is reached. Answers 1 built, 2 refitted, 0 unchanged.
int CharacterTree_Step(CharacterTree* tree, uint32_t frame, Character* const* characters, uint32_t count,
                       CharacterBoundsFn bounds);
// The deepest build stack any build reached.
uint32_t CharacterTree_MaxStackDepth();

// A query answer: blocks of 32 entries of three words, taken from the
// tree's block pool.
struct CharacterQueryEntry {
  Character* character;
  uint32_t node;
};
struct CharacterQueryBlock {
  CharacterQueryEntry entries[32];
  uint32_t count;
  CharacterQueryBlock* next;
};
struct CharacterQueryList {
  CharacterQueryBlock* first = nullptr;
  uint32_t count = 0;
};
// Appends every leaf whose bounds overlap the box; false when a block could
// not be had (the list keeps what was found).
bool CharacterTree_QueryBox(const CharacterTree* tree, const Aabb& box, CharacterQueryList* out);
void CharacterQueryList_Free(CharacterQueryList* list);
