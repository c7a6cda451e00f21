#include "entity/containers/damage/area_damage_query.h"

#include <cmath>

#include "entity/containers/blocks/body_block.h"
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/blocks/health_block.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/definitions/definition_types.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"

namespace {

// The group a block belongs to: its parent, past an instance holding it.
GroupBlock* AreaDamageOwningGroup(ContainerBlock* block) {
  for (ContainerBlock* p = block->parent; p; p = p->parent)
    if (p->TypeId() == kBlockType_Group) return static_cast<GroupBlock*>(p);
  return nullptr;
}

// The group takes damage only while its health block is shown and alive.
bool AreaDamageGroupHasHealth(GroupBlock* group) {
  if (!group) return false;
  auto* definition = const_cast<GroupDefinition*>(GroupBlock_Definition(group));
  if (definition->healthChild == -2) GroupDefinition_IndexChildren(definition);
  ContainerBlock* health = GroupBlock_GetFirstHealth(group, true);
  return health && static_cast<HealthBlock*>(health)->health != 0.0f;
}

}  // namespace

void AreaDamage_Collect(AreaDamageQuery* query, ContainerBlock* block) {
  if (!query || !query->centre || !block || block->TypeId() != kBlockType_Body) return;
  auto* body = static_cast<BodyBlock*>(block);
  PhysicsHandle* handle = body->body;
  if (!handle) return;
  if (query->bodyId != -1 && handle->bodyId != query->bodyId) return;
  const BodyDefinition* definition = body->Definition();
  if (!definition || (definition->bodyFlags & 0x80u)) return;
  const Vec3 at = PhysicsHandle_GetPosition(handle);
  const float dx = at.x - query->centre->x, dy = at.y - query->centre->y, dz = at.z - query->centre->z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  const float r = handle->shape ? handle->shape->radius : 0.0f;
  // Not finite (a body far off or a broken shape) never passes.
  if (!(d - r <= query->radius)) return;
  const int32_t parent = PathId_Parent(block->path);
  for (uint32_t i = 0; i < query->count; ++i) {
    if (PathId_Parent(query->pathIds[i]) != parent) continue;
    // One entry per group, the nearest of its bodies: a farther body of a
    // group already held adds nothing (the group would be damaged twice).
    if (d < query->distances[i]) {
      query->distances[i] = d;
      query->pathIds[i] = block->path;
    }
    return;
  }
  if (query->count >= kAreaDamageQueryMaxHits) return;
  if (!AreaDamageGroupHasHealth(AreaDamageOwningGroup(block))) return;
  query->distances[query->count] = d;
  query->pathIds[query->count] = block->path;
  ++query->count;
}
