// Area damage over a container object's block tree: the body blocks within
// the query radius of a centre, the nearest one of each group whose health
// block is intact, at most 32 of them. The container damages the group of
// each collected block.
//
//   AreaDamageQuery q;
//   q.centre = &origin; q.radius = info.outerRadius;
//   AreaDamage_CollectVisitor visitor(&q);
//   root->WalkAll(&visitor, nullptr);
//   for (uint32_t i = 0; i < q.count; ++i) ... q.pathIds[i], q.distances[i]
#pragma once
#include <cstdint>

#include "entity/containers/blocks/container_block.h"
#include "foundation/math/vec.h"

constexpr uint32_t kAreaDamageQueryMaxHits = 32;

struct AreaDamageQuery {
  const Vec3* centre = nullptr;
  int32_t bodyId = -1;  // -1: any body
  float radius = 0.0f;
  uint32_t count = 0;
  float distances[kAreaDamageQueryMaxHits] = {};
  int32_t pathIds[kAreaDamageQueryMaxHits] = {};
};

// Considers one block (body blocks only; others are ignored).
void AreaDamage_Collect(AreaDamageQuery* query, ContainerBlock* block);

class AreaDamage_CollectVisitor final : public BlockVisitor {
 public:
  explicit AreaDamage_CollectVisitor(AreaDamageQuery* q) : query(q) {}
  void Visit(ContainerBlock* block) override { AreaDamage_Collect(query, block); }
  AreaDamageQuery* query;
};
