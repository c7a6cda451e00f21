// The frustum and occlusion walk of a 4-wide box tree (the instanced
// scenery's tree): every leaf slot inside the current view goes to the
// caller's visible list.
//
//   uint32_t* visible = ...;                 // 4 x node count entries
//   uint32_t n = Bvh4_CollectVisible(&tree, visible, 4 * tree.nodeCount);
//
// Occlusion is re-tested per inner slot only every 10 to 20 frames: a slot
// found visible keeps its stamp (frame count + 10 + a random 0..10) and is
// walked without another occlusion test until the frame count passes it.
#pragma once
#include <cstdint>

struct Bvh4;

// Walks from the root with all five planes and writes node x 4 + slot of
// every visible leaf slot into outSlots (at most capacity entries). Returns
// the number written. Inner child indices that do not point forward into
// the tree are skipped; the
// pending stack holds kBvh4QueryStack entries.
uint32_t Bvh4_CollectVisible(Bvh4* tree, uint32_t* outSlots, uint32_t capacity);
