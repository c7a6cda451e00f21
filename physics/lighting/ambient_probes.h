// Baked ambient light of a level: probes in an implicit k-d tree, sampled
// as the weighted mean of the six probes nearest to a position.
//
//   AmbientProbeTree tree;
//   if (!AmbientProbeTree_Set(&tree, probes, n)) ...     // refused data
//   AmbientProbes_SetLevelTree(&tree);                   // the level's tree
//   LightSh sh;
//   AmbientProbes_Sample(&sh, position);                 // x 1.5
//
// Node 0 is not used; node 1 is the root and node k has the children 2k
// and 2k + 1 while 2k < n - 1. The split axis (0 x, 1 y, 2 z) of a node is
// in the two lowest bits of the bit pattern of its position's y, the split
// value its own coordinate on that axis.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"
#include "physics/lighting/light_sh.h"

// One probe: its position and its light (60 bytes).
struct AmbientProbe {
  float x, y, z;
  LightSh sh;
};
static_assert(sizeof(AmbientProbe) == 60);

struct AmbientProbeTree {
  const AmbientProbe* nodes = nullptr;  // n entries (not owned)
  uint32_t count = 0;
};

// The split axis stored in a probe's y.
uint32_t AmbientProbe_Axis(const AmbientProbe& probe);
// Takes n probes (not copied). Refused (tree left empty, logged) when a
// node with children names split axis 3, which is no axis.
bool AmbientProbeTree_Set(AmbientProbeTree* tree, const AmbientProbe* nodes, uint32_t count);
// The weighted mean (weights 1 / (d^2 + 0.001)) of the six nearest probes.
// Without a tree (or one holding no probe): zero, except -1 in the three
// y terms.
void AmbientProbeTree_Sample(const AmbientProbeTree* tree, LightSh* out, const Vec3& position);

// The level's probe tree (null: none). Not owned.
void AmbientProbes_SetLevelTree(const AmbientProbeTree* tree);
// The level tree's sample with every term multiplied by 1.5.
void AmbientProbes_Sample(LightSh* out, const Vec3& position);
