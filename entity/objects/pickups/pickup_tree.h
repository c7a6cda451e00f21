// The pickup tree: the two-child box tree (bvh_tree.h) over the live
// members of the pickup set, each leaf holding a PickupObject* and its
// GetBounds box. It is freed whenever the set changes and brought up to
// date when somebody asks for it: built when missing, refitted at most once
// per frame and rebuilt after 100 refits. The characters walk its nodes.
//
//   const BvhTree* tree = PickupTree_Get();       // null nodes: no pickups
//   for (uint32_t i = 0; i < tree->nodeCount; ++i) ...
#pragma once
#include <cstdint>

struct BvhTree;

// The tree, refreshed first.
BvhTree* PickupTree_Get();
// Marks the tree for freeing at the next PickupTree_Get (the set changed).
void PickupTree_SetDirty();
// Frees the nodes (level reset; the entity manager's pickup-tree hook).
void PickupTree_Free();
// The tree record as it stands, without refreshing (tests, statistics).
BvhTree* PickupTree_Peek();
