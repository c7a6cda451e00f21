// Installation of the container entity: the factory's creator of class 83,
// the entity's answers to the operations the components and bindings call,
// the runtime's pass over the entities' dirty groups, the peer rules of
// class 83's entity and the console trace switch.
#include "app/console.h"
#include "app/console_registry.h"
#include "app/engine.h"
#include "entity/containers/components/container_operations.h"
#include "entity/containers/entity/container.h"
#include "entity/containers/factory/container_factory.h"
#include "entity/containers/runtime/container_runtime.h"
#include "entity/core/entity_delivery.h"

namespace {

class ContainerEntityOperations final : public ContainerOperations {
 public:
  void SendGroupState(Entity* e, int32_t pathId, const StateVector& incoming, bool lockFlag) override {
    if (Container* c = Container_Cast(e)) Container_SendGroupState(c, pathId, incoming, lockFlag);
  }
  bool DamageBlock(Entity* e, ContainerDamageResult* result, const ContainerHit& hit, int32_t blockRef, bool replicate,
                   void* beginArg, void* applyArg, void* endArg) override {
    Container* c = Container_Cast(e);
    return c && Container_DamageBlock(c, result, hit, blockRef, replicate, beginArg, applyArg, endArg);
  }
  PhysicsHandle* GetBlockBody(Entity* e, int32_t pathId) override {
    Container* c = Container_Cast(e);
    return c ? Container_GetBlockBody(c, pathId) : nullptr;
  }
  bool GetBlockPosition(Entity* e, int32_t pathId, Vec3* out) override {
    Container* c = Container_Cast(e);
    return c && Container_GetBlockPosition(c, pathId, out);
  }
  Vec3 GetBlockWorldPosition(Entity* e, int32_t pathId) override {
    Container* c = Container_Cast(e);
    return c ? Container_GetBlockWorldPosition(c, pathId) : Vec3{0, 0, 0};
  }
  Vec3 GetPosition(Entity* e) override {
    Container* c = Container_Cast(e);
    return c ? c->position : Vec3{0, 0, 0};
  }
  bool SetNavBlocking(Entity* e, int32_t pathId, const BlockDefinition* d, bool on) override {
    Container* c = Container_Cast(e);
    return !c || Container_SetNavBlocking(c, pathId, d, on);
  }
  bool IsRunningAndActive(Entity* e) override { return e && EntityCore_IsRunning(e); }
  void FillContextTable(Entity* e) override {
    if (Container* c = Container_Cast(e)) Container_FillContextTable(c);
  }
  void DeferBindings(uint32_t guid) override { ContainerRuntime_QueueEntityBindings(guid); }
  void ApplyHit(Entity* e, const Vec3& origin, const Vec3& direction, const ContainerHitPayload& payload,
                const ExplosionDefinition& info, uint32_t targetId, int32_t bodyId) override {
    if (Container* c = Container_Cast(e)) c->ApplyHit(origin, direction, &payload, &info, int32_t(targetId), bodyId);
  }
  ContainerComponent* ComponentRoot(Entity* e) override {
    Container* c = Container_Cast(e);
    return c ? c->root : nullptr;
  }
};
ContainerEntityOperations g_containerEntityOperations;

void ContainerEntityInitSecond() {
  Console_RegisterVariable(u"Containers.EntityTrace", kConsoleVarBool, ConsoleVarDesc_Bool(ContainerEntity_TraceSwitch()));
}

// Who may send a message from another machine to the container entity (on
// the host): destruction from the host or the entity's owner; restore and
// the behaviour-tree events from the host; the full-state request and the
// hit from any member (a machine asks for the container it does not know
// yet; a client reports its hit, which only the host acts on); nothing else.
void ContainerEntityPeerRules() {
  Delivery_SetPeerRow({kContainerClassId, kContainerMsgDestroy, kDeliveryToEntity, kDeliveryPeerHostOrOwner});
  Delivery_SetPeerRow({kContainerClassId, kContainerMsgRestore, kDeliveryToEntity, kDeliveryPeerHost});
  const uint16_t treeEvents[] = {58, 66, 99, 100, 101, 103, 105, 122, 193, 194};
  for (uint16_t type : treeEvents) Delivery_SetPeerRow({kContainerClassId, type, kDeliveryToEntity, kDeliveryPeerHost});
  Delivery_SetPeerRow({kContainerClassId, kContainerMsgFullStateRequest, kDeliveryToEntity, kDeliveryPeerAnyMember});
  Delivery_SetPeerRow({kContainerClassId, kContainerMsgHit, kDeliveryToEntity, kDeliveryPeerAnyMember});
  Delivery_SetPeerRow({kContainerClassId, kDeliveryAnyType, kDeliveryToEntity, kDeliveryPeerNobody});
}

}  // namespace

namespace {
// The physics budget marks a block by its path code (the id left-justified)
// on the host's entity, which replicates the mark.
void ContainerEntityMarkBudgetBlock(EntityGuid guid, uint32_t pathCode) {
  Container* c = Container_FromGuid(guid);
  if (!c) return;
  while (pathCode != 0 && (pathCode & 0xFFu) == 0) pathCode >>= 8;
  Container_MarkBlock(c, int32_t(pathCode), true);
}
}  // namespace

void ContainerEntity_Install() {
  ContainerFactory* f = ContainerFactory_Get();
  if (!f->entityCreator) f->entityCreator = &Container_CreateDefault;
  if (!f->spawnStart) f->spawnStart = &Container_SpawnStart;
  ContainerOperations_Install(&g_containerEntityOperations);
  ContainerRuntimeLinks links = ContainerRuntime_GetLinks();
  links.runEntityBindings = &Container_RunBindings;
  links.markBlock = &ContainerEntityMarkBudgetBlock;
  ContainerRuntime_SetLinks(links);
  ContainerEntityPeerRules();
  Engine_AddStep(kEnginePhaseInitSecond, 7012, "ContainerEntity_Init", &ContainerEntityInitSecond);
}
