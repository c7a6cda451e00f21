// How the container entity reaches its object on this machine: the object's
// root block, its blocks and body handles by path, and the bodies of its
// block-body map; and the block velocities the entity hands to the map.
#include <cstdint>

#include "entity/containers/entity/container.h"
#include "entity/containers/object/container_object.h"
#include "foundation/containers/tree_map.h"

namespace {
class ContainerObjectLinkOfObjects final : public ContainerObjectLink {
 public:
  bool Exists(EntityGuid guid, bool liveOnly) override { return ContainerObjectTable_Find(guid, liveOnly) != nullptr; }
  ContainerBlock* RootBlock(EntityGuid guid) override {
    ContainerObject* o = ContainerObjectTable_Find(guid, true);
    return o ? o->root : nullptr;
  }
  ContainerBlock* FindBlock(EntityGuid guid, int32_t pathId) override {
    ContainerObject* o = ContainerObjectTable_Find(guid, true);
    return o ? ContainerObject_FindBlock(o, pathId) : nullptr;
  }
  PhysicsHandle* BlockBodyHandle(EntityGuid guid, int32_t pathId) override {
    ContainerObject* o = ContainerObjectTable_Find(guid, true);
    return o ? ContainerObject_GetBlockBodyHandle(o, pathId) : nullptr;
  }
  void VisitBodies(EntityGuid guid, void (*visit)(void* context, uint32_t pathCode, PhysicsHandle* body),
                   void* context) override {
    ContainerObject* o = ContainerObjectTable_Find(guid, true);
    if (!o || !visit) return;
    TreeIterator it;
    for (TreeMap_Begin(&o->bodyMap.records, &it); !TreeIterator_AtEnd(&it); TreeIterator_Advance(&it)) {
      auto* r = static_cast<BlockBodyRecord*>(TreeIterator_Node(&it)->value);
      if (r && r->body) visit(context, r->pathCode, r->body);
    }
  }
};
ContainerObjectLinkOfObjects g_containerObjectLinkOfObjects;

bool ContainerLinkBlockVelocity(EntityGuid guid, int32_t pathId, bool useStored, Vec3* linear, Vec3* angular) {
  Container* c = Container_FromGuid(guid);
  return c && Container_GetBlockVelocity(c, pathId, linear, angular, useStored);
}
bool ContainerLinkHasStored(EntityGuid guid) {
  const Container* c = Container_FromGuid(guid);
  return c && c->storedVelocities;
}
// Stored velocities are handed over once: the map has put them on the bodies.
void ContainerLinkStoredApplied(EntityGuid guid) {
  if (Container* c = Container_FromGuid(guid)) {
    delete c->storedVelocities;
    c->storedVelocities = nullptr;
  }
}
}  // namespace

void ContainerObjectLink_InstallObjects() {
  ContainerObjectLink_Install(&g_containerObjectLinkOfObjects);
  ContainerVelocitySource source;
  source.blockVelocity = &ContainerLinkBlockVelocity;
  source.hasStored = &ContainerLinkHasStored;
  source.storedApplied = &ContainerLinkStoredApplied;
  BlockBodyMap_SetVelocitySource(source);
}
