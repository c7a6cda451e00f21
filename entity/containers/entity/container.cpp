/*
 * Runs a container entity: builds a component tree from its definition, applies a state vector to
 * it, counts the physics bodies of its live object, sends its state as messages and stores or
 * loads it. Blocks and bodies are looked up by GUID through the installed ContainerObjectLink, and
 * path ids match them to components. The flags word ties the parts together: body counts set the
 * wish for the GUID table, Update carries it out, and the announced bit keeps the create message
 * from being repeated on activation. The definition id and the state must be set before the tree
 * is built, and the context table has to outlive the tree.
 */
#include "entity/containers/entity/container.h"
#include "entity/containers/navigation/container_nav.h"

#include <new>

#include "ai/behaviour/core/bt_instance.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "app/console.h"
#include "entity/containers/bindings/binding_context.h"
#include "entity/containers/blocks/body_block.h"
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/components/container_operations.h"
#include "entity/containers/components/leaf_components.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/definitions/definition_table.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/containers/entity/container_bt_owner.h"
#include "entity/containers/factory/container_factory.h"
#include "entity/containers/replication/container_records.h"
#include "entity/containers/state/component_state.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/entity_set.h"
#include "entity/core/guid_table.h"
#include "entity/engine_classes/misc/physics_constraint.h"
#include "entity/objects/services/object_services.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/containers/hash_table.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/streams/variant.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"

// ---- the object link ------------------------------------------------------------

namespace {
ContainerObjectLink g_containerNullObjectLink;
ContainerObjectLink* g_containerObjectLink = &g_containerNullObjectLink;
bool g_containerEntityTrace = false;

// The registration bit mirrors membership in the update set, so repeated joins do not insert twice
// and a leave without a join removes nothing.
void ContainerJoinUpdateSet(Container* c) {
  if (c->regFlags & kEntityRegInUpdateSet) return;
  EntitySet_InsertEntity(EntitySets_Update(), c);
  c->regFlags |= kEntityRegInUpdateSet;
}

void ContainerLeaveUpdateSet(Container* c) {
  if (!(c->regFlags & kEntityRegInUpdateSet)) return;
  EntitySet_RemoveEntityBoth(EntitySets_Update(), c);
  c->regFlags &= ~kEntityRegInUpdateSet;
}

void ContainerFreeVelocities(Container* c) {
  delete c->storedVelocities;
  c->storedVelocities = nullptr;
}

// A behaviour-tree event about the container itself (Activate 3,
// Deactivate 4), handled at once or queued by the tree.
void ContainerPostTreeEvent(Container* c, uint16_t type) {
  // Without a tree the event is dropped; it is not kept for a tree that starts later.
  if (!c->behaviour) return;
  NetMessage message{};
  message.type = type;
  message.subtype = c->classId;
  message.destination = c->guid;
  message.target = c->guid;
  message.sender = kNetMachineLocal;
  message.time = GameClock_Time();
  BTInstance_PostEvent(c->behaviour, &message);
}

// Passed as the untyped context of VisitBodies; both body callbacks below cast it back to reach
// the container.
struct ContainerBodyCount {
  Container* container;
};

// Called for a body the link visits. The path code leads from the handle to the component at the
// same place in the tree; when that component captures the transform it counts as a moving part,
// even if the body is then found to be disabled.
void ContainerCountOneBody(void* context, uint32_t pathCode, PhysicsHandle* handle) {
  Container* c = static_cast<ContainerBodyCount*>(context)->container;
  if (!handle) return;
  if (c->root) {
    ContainerComponent* component = c->root->FindChild(pathCode);
    if (component && component->CaptureTransform(handle)) ++c->movingParts;
  }
  const PhysicsBody* body = handle->body;
  if (!body || (body->flags & kBodyDisabled)) return;
  // A sleeping body still counts in awakeBodies and so keeps the container in the update set; only
  // one that is not asleep asks for the GUID table. One sleeping, one awake and one disabled body
  // give awakeBodies 2 with the wish set.
  if (!(body->flags & kBodyAsleep)) c->flags |= kContainerWantsGuidTable;
  ++c->awakeBodies;
}

// Skips everything but enabled dynamic bodies. The wish set here lasts until the next count, which
// clears it and decides again from the bodies.
void ContainerWakeOneBody(void* context, uint32_t, PhysicsHandle* handle) {
  Container* c = static_cast<ContainerBodyCount*>(context)->container;
  if (!handle || handle->type != kPhysicsBodyDynamic || !handle->body || (handle->body->flags & kBodyDisabled))
    return;
  PhysicsHandle_Wake(handle);
  c->flags |= kContainerWantsGuidTable;
}

// Joint components rebind to the joint blocks at their paths.
class ContainerJointBinder final : public ComponentVisitor {
 public:
  explicit ContainerJointBinder(EntityGuid g) : guid(g) {}
  void Visit(ContainerComponent* component) override {
    const uint32_t type = component->Type();
    // This test is what permits the cast to JointComponentBase below. The block must be a joint
    // too, but the two need not be of the same joint type.
    if (type != kBlockType_Joint && type != kBlockType_SimpleJoint) return;
    ContainerBlock* block = ContainerObjectLink_Get()->FindBlock(guid, component->pathId);
    if (!block || (block->TypeId() != kBlockType_Joint && block->TypeId() != kBlockType_SimpleJoint)) return;
    static_cast<JointComponentBase*>(component)->Bind(block);
  }
  EntityGuid guid;
};

// Needs the live object: without it the joint components keep whatever binding they have. The
// count is tested first so that containers without joints skip the lookup.
void ContainerBindJoints(Container* c) {
  if (c->componentOwner.joints.count == 0) return;
  if (!ContainerObjectLink_Get()->Exists(c->guid, true)) return;
  ContainerJointBinder binder(c->guid);
  ComponentOwner_VisitJoints(&c->componentOwner, &binder);
}

// Body components that keep their model's animation value take it from
// the body block at the same path.
class ContainerScalarCapture final : public ComponentVisitor {
 public:
  // The caller asks once whether the live object exists, and the answer serves the whole walk
  // instead of being looked up for each component.
  ContainerScalarCapture(EntityGuid g, bool e) : guid(g), exists(e) {}
  void Visit(ContainerComponent* component) override {
    if (component->Type() != kBlockType_Body || !BodyComponent_KeepsValue(component->definition)) return;
    auto* body = static_cast<BodyComponent*>(component);
    // Reset before the lookup, so a missing object, block, model or animation leaves 0 and not the
    // value of an earlier capture.
    body->keptValue = 0.0f;
    ContainerBlock* block = exists ? ContainerObjectLink_Get()->FindBlock(guid, component->pathId) : nullptr;
    if (!block || block->TypeId() != kBlockType_Body) return;
    auto* b = static_cast<BodyBlock*>(block);
    if (!b->model) return;
    if (AnimInstance* anim = ModelInstance_FindAnimInstance(b->model, uint32_t(b->animationId)))
      body->keptValue = anim->time;
  }
  EntityGuid guid;
  bool exists;
};

}  // namespace

// Sends a message about this container, addressed by its GUID. A null payload goes with length 0,
// as in Container_SetHeld. The message is not touched again after NetMessage_Route; where it is
// sent without routing, as to a single player in Container_SendFullState, the sender frees it.
void Container_Post(Container* c, uint16_t type, const void* payload, uint32_t length, bool reliable) {
  NetMessage* m = NetMessage_Alloc(type, length, c->classId, payload);
  if (!m) return;  // no free message: the local change stays
  if (reliable) m->flags |= kNetMessageReliable;
  m->destination = kNetDestLocalObject;
  m->target = c->guid;
  NetMessage_Route(m, true, true);
}

bool ContainerObjectLink::Exists(EntityGuid guid, bool liveOnly) { return Container_FindByGuid(guid, liveOnly) != nullptr; }
ContainerBlock* ContainerObjectLink::FindBlock(EntityGuid guid, int32_t pathId) {
  // A path id of -1 names no block, so it ends here before a root is asked for.
  ContainerBlock* root = pathId == -1 ? nullptr : RootBlock(guid);
  return root ? root->FindByPath(PathId_ToCode(pathId)) : nullptr;
}
PhysicsHandle* ContainerObjectLink::BlockBodyHandle(EntityGuid guid, int32_t pathId) {
  ContainerBlock* block = FindBlock(guid, pathId);
  // The type test guards the cast: a path that leads to another kind of block gives null.
  return block && block->TypeId() == kBlockType_Body ? static_cast<BodyBlock*>(block)->body : nullptr;
}
// Null puts the built-in link back, so ContainerObjectLink_Get never returns null and its callers
// use the result unchecked. The link is not owned here and must stay alive while it is installed.
void ContainerObjectLink_Install(ContainerObjectLink* link) {
  g_containerObjectLink = link ? link : &g_containerNullObjectLink;
}
ContainerObjectLink* ContainerObjectLink_Get() { return g_containerObjectLink; }
bool ContainerEntity_Tracing() { return g_containerEntityTrace; }
void ContainerEntity_SetTracing(bool on) { g_containerEntityTrace = on; }
bool* ContainerEntity_TraceSwitch() { return &g_containerEntityTrace; }

// ---- construction -----------------------------------------------------------------

Container::Container(EntityGuid id) : Entity(83, id) {
  // A state vector has at least one channel. Container_SpawnStart, Container_SetStateVector,
  // Container_ClampStateCount and Load keep the same lower bound.
  state.count = 1;
  for (uint32_t& v : state.values) v = 0;
  // The container owns this table; componentOwner only borrows the pointer, and the destructor
  // clears both.
  contextTable = ContextTable_Copy(nullptr);
  componentOwner.context = contextTable;
  componentOwner.entity = this;
  ContainerTable_Add(this);
  // Out of the GUID table until a moving body asks for it.
  Entity_RemoveFromGuidTable(this);
  flags &= ~kContainerInGuidTable;
}

// Leaves the container table before anything is torn down. The behaviour tree and the components
// go before the context table, because componentOwner still points to that table while they are
// being deleted.
Container::~Container() {
  ContainerTable_Remove(this);
  if (behaviour || ownerAdapter) StopBehaviour();
  Container_DeleteComponents(this);
  AvlMap_Destroy(&componentOwner.dirty);
  AvlMap_Destroy(&componentOwner.joints);
  constraintEntities.Release();
  if (contextTable) ContextTable_Delete(contextTable);
  contextTable = nullptr;
  componentOwner.context = nullptr;
  navBlocks.Release();
}

Entity* Container_CreateDefault(EntityGuid guid) { return new (std::nothrow) Container(guid); }

// Null for a null entity as well as for one of another class, so callers such as
// Container_FromGuid can pass a lookup result straight in.
Container* Container_Cast(Entity* entity) {
  return (entity && entity->IsA(kContainerClassId)) ? static_cast<Container*>(entity) : nullptr;
}

Container* Container_FromGuid(EntityGuid guid) { return Container_Cast(ContainerEntity_FindByGuid(guid, true)); }

void Container_SpawnStart(Entity* entity, uint32_t definitionId, const StateVector* states,
                          const TransformRecord* transform, bool moving) {
  Container* c = Container_Cast(entity);
  if (!c) return;
  // The id, state and transform are all set before InitialiseState, which builds the tree from the
  // id and applies the state to it. Set later, they would miss the tree.
  c->definitionId = definitionId;
  if (states) {
    c->state = *states;
    if (c->state.count < 1) c->state.count = 1;
    if (c->state.count > kStateChannels) c->state.count = kStateChannels;
  }
  if (transform) {
    c->position = transform->position;
    c->rotation = transform->rotation;
    if (moving) Container_SetStoredVelocities(c, transform->linearVelocity, transform->angularVelocity);
  }
  c->InitialiseState();
  // The activation inside InitialiseState may already have announced the container and set the
  // flag. This sends the create message for a running container only when that did not happen.
  if (EntityCore_IsRunning(c) && !(c->flags & kContainerAnnounced)) {
    c->SendRuntimeCreate(kEntityGuidNone, true);
    c->flags |= kContainerAnnounced;
  }
}

// ---- the entity operations ---------------------------------------------------------------

void Container::OnDestroyNotice() {
  // Both parts are taken down before the base handles the notice. The destructor repeats these
  // steps; that works because each one clears the pointers it has deleted.
  StopBehaviour();
  Container_DeleteComponents(this);
  EntityCore::OnDestroyNotice();
}

// The entity framework starts level entities through this: the tree is
// built with the state applied before the own-active bit takes effect, so
// that the announcement the activation sends carries the tree's parts.
void Container::InitialiseState() {
  Container_BuildComponents(this, true);
  EntityCore_SetActive(this, (ownState & 1) != 0);
  if (behaviour) behaviour->PostLoad();
}

// A container running from the start is announced as one activated later:
// the first activation of the level start reaches only this.
void Container::SendInitialState(uint8_t newState) {
  EntityCore_SendInitialState(this, newState);
  // Shares the announced flag with OnActivated and Container_SpawnStart: whichever comes first
  // sends the create message, and the others find the bit set.
  if (newState == 1 && !(flags & kContainerAnnounced)) {
    SendRuntimeCreate(kEntityGuidNone, false);
    flags |= kContainerAnnounced;
  }
}

bool Container::HandleMessage(NetMessage* message) {
  if (!message) return false;
  switch (message->type) {
    case kContainerMsgDestroy:
      // The links fire first, while the container still exists for whatever they reach.
      Entity_FireEventLinks(this, kContainerEventDestroyed);
      Entity_DestroyAndReplicate(this);
      return true;
    // These types are meant for the behaviour tree alone. They count as handled even when no tree
    // exists, so they do not go on to the base handler.
    case 58: case 66: case 99: case 100: case 101: case 103: case 105: case 122: case 193: case 194:
      if (behaviour) BTInstance_PostEvent(behaviour, message);
      return true;
    case kContainerMsgRestore:
      Container_Restore(this, message);
      return true;
    case kContainerMsgHit:
      return HandleHitMessage(message);
    default: return Entity_HandleMessage(this, message);
  }
}

void Container::Update() {
  // Forced, because a sync may already have counted in this frame and the table decision below
  // needs the wish as it stands now.
  Container_CountBodies(this, true);
  if (flags & kContainerReleaseVelocities) {
    flags &= ~kContainerReleaseVelocities;
    ContainerFreeVelocities(this);
  }
  // Table membership follows the wish and changes only when the two differ. When the last awake
  // body falls asleep the wish is cleared and the container leaves the table, but awakeBodies is
  // still 1, so it stays in the update set.
  if ((flags & kContainerWantsGuidTable) && !(flags & kContainerInGuidTable)) {
    EntityGuidTable_Add(this, false);
    flags |= kContainerInGuidTable;
  } else if (!(flags & kContainerWantsGuidTable) && (flags & kContainerInGuidTable)) {
    Entity_RemoveFromGuidTable(this);
    flags &= ~kContainerInGuidTable;
  }
  // Once: the links fire and the destruction is asked for a single time,
  // not again in each frame until the manager deletes the container.
  if (destroyTime > 0.0f && destroyTime < GameClock_Time() && !EntityCore_IsPending(this)) {
    Entity_FireEventLinks(this, kContainerEventDestroyed);
    Entity_DestroyAndReplicate(this);
  }
  // Last, because it reads the table flag, the release flag and the body count that the steps
  // above have just changed.
  RefreshUpdateNeed();
}

// Decides membership in the update set from current values. A destroyTime above 0 needs updates
// even with no bodies, since only Update compares it with the clock. A container taken out here
// can return through Container_CountBodies, which calls this again for containers outside the set.
void Container::RefreshUpdateNeed() {
  const bool need = awakeBodies != 0 || (flags & (kContainerInGuidTable | kContainerReleaseVelocities)) != 0 ||
                    destroyTime > 0.0f;
  if (need) ContainerJoinUpdateSet(this);
  else ContainerLeaveUpdateSet(this);
}

bool Container::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  // The tree is asked first, so it can answer a built-in name in place of the values below.
  if (behaviour && behaviour->GetProperty(nameHash, out, argument)) return true;
  Matrix3 r;
  // The axes are the columns of the rotation matrix, the middle one negated. With no rotation they
  // are (1, 0, 0), (0, -1, 0) and (0, 0, 1).
  Quat_ToMatrix3(rotation, &r);
  switch (nameHash) {
    case kContainerPropPosition: VariantPtr_SetVec3(out, position.x, position.y, position.z); return true;
    case kContainerPropRotation: VariantPtr_SetVec4(out, rotation.x, rotation.y, rotation.z, rotation.w); return true;
    case kContainerPropAxisX: VariantPtr_SetVec3(out, r.m[0][0], r.m[1][0], r.m[2][0]); return true;
    case kContainerPropAxisUpNeg: VariantPtr_SetVec3(out, -r.m[0][1], -r.m[1][1], -r.m[2][1]); return true;
    case kContainerPropAxisZ: VariantPtr_SetVec3(out, r.m[0][2], r.m[1][2], r.m[2][2]); return true;
    default: return EntityCore_GetProperty(this, nameHash, out, argument);
  }
}

bool Container::GetPosition(float* outXyz) {
  outXyz[0] = position.x;
  outXyz[1] = position.y;
  outXyz[2] = position.z;
  return true;
}

void Container::ApplyBlueprint(const AttribSet* blueprint) {
  if (behaviour) behaviour->ApplySettings(blueprint);
}

// The tree is told after the base has enabled updates, and in DisableUpdates before the base turns
// them off, so both events are posted while updates are enabled.
void Container::EnableUpdates() {
  Entity::EnableUpdates();
  ContainerPostTreeEvent(this, 3);
}

void Container::DisableUpdates() {
  ContainerPostTreeEvent(this, 4);
  Entity::DisableUpdates();
}

void Container::OnActivated() {
  if (!(flags & kContainerAnnounced)) {
    SendRuntimeCreate(kEntityGuidNone, false);
    flags |= kContainerAnnounced;
  }
  Container_SwitchNavBlocks(this, true);
  // The links of key 0 only: the announcement above is the container's
  // replication, sent once.
  Entity_FireEventLinks(this, 0);
}

void Container::OnDeactivated() {
  ContainerBindJoints(this);
  Container_SwitchNavBlocks(this, false);
  // The links of key 1 only: the container object stays, it follows the
  // entity's state messages (the base would destroy it).
  Entity_FireEventLinks(this, 1);
}

void Container::SendRuntimeCreate(uint32_t toPlayer, bool reliable) { Container_SendFullState(this, toPlayer, reliable); }
void Container::NetUpdate() { Container_SendSync(this); }

// ---- behaviour tree ------------------------------------------------------------------

BTInstance* Container::CreateBehaviour() {
  ContainerBTOwner* adapter = new (std::nothrow) ContainerBTOwner(this);
  if (!adapter) return nullptr;
  BTInstance* instance = new (std::nothrow) BTInstance(adapter);
  if (!instance) {
    delete adapter;
    return nullptr;
  }
  // The old adapter is replaced only once both allocations have succeeded; a failure leaves
  // ownerAdapter as it was. The new tree is built on the adapter, which therefore has to outlive
  // it.
  delete ownerAdapter;
  ownerAdapter = adapter;
  return instance;
}

void Container::DestroyBehaviour(BTInstance* instance) { delete instance; }

// With a tree already present this only sets the running flag; it does not restart the tree. When
// none can be made the flag is cleared, and Save then records that no tree follows.
void Container::StartBehaviour() {
  if (behaviour) {
    flags |= kContainerBehaviourRunning;
    return;
  }
  if (BTInstance* instance = CreateBehaviour()) {
    // Stored before Init, so that anything Init calls back on the container finds the tree.
    behaviour = instance;
    flags |= kContainerBehaviourRunning;
    instance->Init();
  } else {
    flags &= ~kContainerBehaviourRunning;
  }
}

// Shutdown runs while the tree and its adapter are still whole; then the tree goes, and the
// adapter it was built on goes last. A second call finds null pointers and only clears the flag.
void Container::StopBehaviour() {
  if (behaviour) {
    behaviour->Shutdown(nullptr);
    DestroyBehaviour(behaviour);
    behaviour = nullptr;
  }
  delete ownerAdapter;
  ownerAdapter = nullptr;
  flags &= ~kContainerBehaviourRunning;
}

// Runs at the end of Container_SetStateVector, after the new state has reached the tree, so that
// the physics constraints registered with this container attach against the changed parts.
void Container::AfterChange() { Container_NotifyConstraintEntities(this); }

// ---- point damage -------------------------------------------------------------------

bool Container::ApplyPointDamage(int32_t groupRef, float amount, const Vec3& position, uint32_t) {
  // Zero and negative amounts are dropped, so they cannot act as healing, yet the result is still
  // true.
  if (amount <= 0.0f) return true;
  ContainerDamageResult result;
  ContainerHit hit;
  hit.amount = amount;
  // The parameter, not the container's own position: it hides the member of the same name.
  hit.position = position;
  Container_DamageBlock(this, &result, hit, groupRef, true, nullptr, nullptr, nullptr);
  return true;
}


// ---- state vector and component tree ------------------------------------------------------

void Container_SetStateVector(Container* c, const StateVector& vector) {
  // An equal vector ends here, without change notices, a table entry or a walk of the tree. The
  // first difference in the count or in a value stops the comparison.
  bool same = vector.count == c->state.count;
  for (uint32_t i = 0; same && i < vector.count && i < kStateChannels; ++i) same = vector.values[i] == c->state.values[i];
  if (same) return;
  c->BeforeChange();
  // A new state can change what intact means, so the cached answer is dropped. Without health
  // blocks it stays valid, because Container_BuildComponents has settled it.
  if (c->flags & kContainerHasHealth) c->flags &= ~kContainerIntactHealthValid;
  // The count is held between 1 and kStateChannels, so a vector with count 0 is stored with 1. All
  // channel values are copied, including those beyond the count.
  c->state.count = vector.count < 1 ? 1 : (vector.count > kStateChannels ? kStateChannels : vector.count);
  for (uint32_t i = 0; i < kStateChannels; ++i) c->state.values[i] = vector.values[i];
  EntityGuidTable_AddActive(c);
  if (c->root) c->root->ApplyState(c->state, nullptr, 0);
  c->AfterChange();
}

// Works without a tree too. The moving part count and the stored velocities belong to the tree's
// parts, so they are dropped with it.
void Container_DeleteComponents(Container* c) {
  if (c->root) ContainerComponent_Delete(c->root);
  c->root = nullptr;
  // Groups queued for their bindings went with the tree.
  AvlMap_Destroy(&c->componentOwner.dirty);
  c->movingParts = 0;
  ContainerFreeVelocities(c);
}

// Fits the vector to the channel count of a group definition; other kinds keep theirs. With 3
// channels and a count of 1, values 1 and 2 are set to 0 and the count becomes 3. Shrinking lowers
// only the count, and a group with no channels still leaves one.
void Container_ClampStateCount(Container* c) {
  const BlockDefinition* d = BlockDefinitionTable_Find(c->definitionId);
  if (!d || d->typeId != kBlockType_Group) return;
  const uint32_t s = d->GetChannelCount();
  if (s == c->state.count) return;
  if (c->state.count < s)
    for (uint32_t i = c->state.count; i < s && i < kStateChannels; ++i) c->state.values[i] = 0;
  c->state.count = s < 1 ? 1 : (s > kStateChannels ? kStateChannels : s);
}

void Container_BuildComponents(Container* c, bool applyState) {
  // A tree made from another definition is replaced; one that matches is kept, and the next line
  // then returns without attaching it or applying the state again.
  if (c->root && c->root->definition && c->root->definition->id != c->definitionId) Container_DeleteComponents(c);
  if (c->root) return;
  if (c->definitionId != 0) {
    if (BlockDefinition* d = BlockDefinitionTable_Find(c->definitionId)) {
      // An instance is created through the table by its id, other kinds directly from the
      // definition found.
      c->root = d->typeId == kBlockType_Instance
                    ? BlockDefinitionTable_CreateComponent(c->definitionId, &c->componentOwner, 0)
                    : BlockDefinition_CreateComponent(d, &c->componentOwner, 0);
    }
  }
  ComponentAttachContext context;
  context.entity = c;
  context.guid = c->guid;
  if (c->root) {
    c->root->pathId = 0;
    c->root->Attach(nullptr, &context);
    // After Attach and before ApplyState, so that the tree is given a vector of the length its
    // definition asks for. With applyState false the caller applies the state itself, as Load does
    // once the stored component state is in place.
    Container_ClampStateCount(c);
    if (applyState) c->root->ApplyState(c->state, nullptr, 0);
  }
  c->attachCount = context.savedValueCount;
  // Attach has filled these counts in the context. With no health blocks the intact flag is
  // cleared and marked valid, an answer that state changes leave alone.
  if (context.healthCount != 0) {
    c->flags |= kContainerHasHealth;
  } else {
    c->flags &= ~(kContainerHasHealth | kContainerIntactHealth);
    c->flags |= kContainerIntactHealthValid;
  }
}

// ---- bodies ----------------------------------------------------------------------------

void Container_CountBodies(Container* c, bool force) {
  const uint32_t frame = FrameClock_Get().frameCounter;
  // Unforced callers such as Container_SendSync share one count per frame; Update always counts
  // again.
  if (!force && c->bodyCountFrame == frame) return;
  c->flags &= ~kContainerWantsGuidTable;
  c->bodyCountFrame = frame;
  c->awakeBodies = 0;
  ContainerObjectLink* link = ContainerObjectLink_Get();
  // Without a live object the wish stays cleared and the body count 0, so the next
  // RefreshUpdateNeed can drop the container from the set if nothing else holds it.
  if (!link->Exists(c->guid, true)) return;
  ContainerBodyCount count{c};
  link->VisitBodies(c->guid, &ContainerCountOneBody, &count);
  // Update refreshes the need itself after its count. A container outside the set gets no Update,
  // so this is where one with active bodies gets back in.
  if (!(c->regFlags & kEntityRegInUpdateSet)) c->RefreshUpdateNeed();
}

void Container_WakeBodies(Container* c) {
  ContainerObjectLink* link = ContainerObjectLink_Get();
  if (!link->Exists(c->guid, true)) return;
  ContainerBodyCount count{c};
  link->VisitBodies(c->guid, &ContainerWakeOneBody, &count);
}

void Container_CaptureBodyScalars(Container* c) {
  if (!c->root) return;
  ContainerScalarCapture capture(c->guid, ContainerObjectLink_Get()->Exists(c->guid, true));
  c->root->VisitAll(&capture);
}

// ---- messages ---------------------------------------------------------------------------

void Container_SendFullState(Container* c, uint32_t toPlayer, bool reliable) {
  // Sends a complete description of a running container, either to everyone through routing or,
  // with a player given, to that player's machine alone.
  if (!EntityCore_IsRunning(c)) return;
  MemReadStream* stream = MemReadStream_Create(kContainerFullStateBuffer, true);
  if (!stream) return;
  ChunkReader_EnterBody(stream, 0);
  stream->state = kChunkWriting;
  ContainerSnapshot snapshot{};
  // A blank snapshot reserves its room at the front. The capture then appends the variable data
  // behind it and fills in the fields, and the finished snapshot is written over the blank at
  // offset 0.
  stream->Write(sizeof snapshot, &snapshot);
  ContainerSnapshot_Capture(&snapshot, stream, c);
  stream->WriteAt(sizeof snapshot, &snapshot, 0);
  const uint32_t length = stream->position;
  NetMessage* m = nullptr;
  // The largest payload is 65535 bytes; at 65536 the state is printed as too long and not sent.
  // The constraints are still notified below, as they are when no message is free.
  if (length > 0xFFFFu) {
    Console_PrintfNarrow("Container %u: full state of %u bytes does not fit a message; not sent", c->guid, length);
  } else {
    m = NetMessage_Alloc(kContainerMsgFullState, length, c->classId, stream->data);
  }
  delete stream;
  if (m) {
    m->destination = kNetDestLocalObject;
    m->target = c->guid;
    if (reliable) m->flags |= kNetMessageReliable;
    if (g_containerEntityTrace)
      Console_PrintfNarrow("Containers.EntityTrace: container %u announced (153, %u bytes, definition %u, %u channels)",
                           c->guid, length, c->definitionId, c->state.count);
    if (toPlayer == kEntityGuidNone) {
      NetMessage_Route(m, true, true);
    } else {
      const int32_t machine = NetGame_MachineOfPlayer(toPlayer);
      // A negative number means the player has no machine, and nothing is sent. Machine 0 is
      // served by Entity_SendMessage without the network. In all three cases the message is freed
      // here, because it was not routed.
      if (machine >= 0) {
        m->time = GameClock_Time();
        if (machine == 0) Entity_SendMessage(m);
        else NetMessage_SendToMachine(m, machine);
      }
      NetMessage_Free(m);
    }
  }
  Container_NotifyConstraintEntities(c);
}

void Container_SendSync(Container* c) {
  if (NetGame_IsNetworked()) {
    const GuidTableNode* node = EntityGuidTable_Find(c->guid);
    // In a networked game a table node in state 2 makes the container give up its place in the
    // table and send nothing this time.
    if (node && node->state == 2) {
      Entity_RemoveFromGuidTable(c);
      c->flags &= ~kContainerInGuidTable;
      return;
    }
  }
  Container_CountBodies(c, false);
  union {
    uint8_t channels[kContainerChannelBytes];
    ContainerStateUpdate one;
    ContainerMultiUpdate many;
  } payload{};
  uint16_t type = kContainerMsgState;
  uint32_t length = kContainerChannelBytes;
  // The number of moving parts picks the form: none sends only the channels, one sends a single
  // update, and two or more send the multi update. The length is always that of the whole
  // structure, however many parts it holds.
  if (c->movingParts == 0) {
    ContainerState_EncodeChannels(payload.channels, c);
  } else if (c->movingParts == 1) {
    type = kContainerMsgStateOne;
    length = sizeof(ContainerStateUpdate);
    ContainerStateUpdate_Capture(&payload.one, c);
  } else {
    type = kContainerMsgStateMany;
    length = sizeof(ContainerMultiUpdate);
    ContainerMultiUpdate_Capture(&payload.many, c);
  }
  // Not reliable: the next sync carries the state again, so a lost one is made up for.
  Container_Post(c, type, &payload, length, false);
}

// A message goes out only when the value changes. Nothing would repeat it if it were lost, hence
// the reliable flag.
void Container_SetHeld(Container* c, bool held) {
  if (held == ((c->flags & kContainerHeld) != 0)) return;
  Container_Post(c, held ? kContainerMsgHold : kContainerMsgRelease, nullptr, 0, true);
  if (held) c->flags |= kContainerHeld;
  else c->flags &= ~kContainerHeld;
}

// Keeps the list free of duplicates and of the empty GUID. The storage grows from 0 to 8, 16, 32
// and so on; when it cannot grow, the new entry is left out.
void Container_AddConstraintEntity(Container* c, EntityGuid guid) {
  if (guid == kEntityGuidNone) return;
  for (EntityGuid g : c->constraintEntities)
    if (g == guid) return;
  if (c->constraintEntities.count == c->constraintEntities.capacity &&
      !Array_Reserve(c->constraintEntities, c->constraintEntities.capacity ? c->constraintEntities.capacity * 2 : 8))
    return;
  Array_Append(c->constraintEntities, guid);
}

void Container_NotifyConstraintEntities(Container* c) {
  if (c->constraintEntities.count == 0) return;
  PhysicsConstraints_AttachUsers(c->constraintEntities.items, c->constraintEntities.count);
}

void Container_FillContextTable(Container* c) {
  // Only an empty table is filled, so values that are already there are not overwritten.
  if (!c->contextTable || c->contextTable->entryCount != 0) return;
  ContextTable* t = c->contextTable;
  RegistryObject* guidEntry = nullptr;
  RegistryObject* rootEntry = nullptr;
  if (ContainerContext_CreateOwnerEntry(t, &guidEntry)) BindingContext_SetValue(t, kEntityGuidKey, c->guid);
  if (ContainerContext_CreateRootEntry(t, &rootEntry))
    BindingContext_SetValue(t, kComponentRootKey, uint64_t(reinterpret_cast<uintptr_t>(c->root)));
  // These two get a 0 only when they are absent, so that lookups of the keys find an entry. The
  // root above is stored as its address widened to 64 bits.
  if (!ContextTable_Get(t, kGroupPathKey)) BindingContext_SetValue(t, kGroupPathKey, 0);
  if (!ContextTable_Get(t, kEventSourceKey)) BindingContext_SetValue(t, kEventSourceKey, 0);
  BindingContext_SetValue(t, kBindingTreeKey, kBindingTreeComponents);
}

void Container_RunBindings(EntityGuid guid) {
  Container* c = Container_FromGuid(guid);
  if (!c) return;
  // Filled on first use, and before the evaluation, because the groups waiting for evaluation are
  // given this table to read from.
  if (BindingContext_IsEmpty(c->contextTable)) Container_FillContextTable(c);
  ComponentOwner_EvaluateDirty(&c->componentOwner, c->contextTable);
}

// ---- queries ------------------------------------------------------------------------------

Vec3 Container_GetCentre(Container* c) {
  // The mean position of the moving parts, of which at most kContainerMultiUpdateMax are taken.
  // Two parts at x 1 and x 3 give x 2. If the tree delivers fewer than wanted, the container's own
  // position is returned instead of the mean of an incomplete set.
  if (c->movingParts == 0 || !c->root) return c->position;
  const uint32_t want = c->movingParts < kContainerMultiUpdateMax ? c->movingParts : kContainerMultiUpdateMax;
  TransformSnapshot snapshots[kContainerMultiUpdateMax];
  for (TransformSnapshot& s : snapshots) TransformSnapshot_Clear(&s);
  TransformSnapshot* cursor = snapshots;
  uint32_t remaining = want;
  c->root->CollectTransforms(&cursor, &remaining);
  const uint32_t got = uint32_t(cursor - snapshots);
  if (got != want) return c->position;
  Vec3 sum{0, 0, 0};
  for (uint32_t i = 0; i < got; ++i) {
    sum.x += snapshots[i].position.x;
    sum.y += snapshots[i].position.y;
    sum.z += snapshots[i].position.z;
  }
  return Vec3{sum.x / float(got), sum.y / float(got), sum.z / float(got)};
}

PhysicsHandle* Container_GetBlockBody(Container* c, int32_t pathId) {
  // A state at rest gives null before the link is asked, so Container_GetBlockWorldPosition goes
  // on to the recorded positions.
  if (pathId == -1 || StateVector_AtRest(c->state)) return nullptr;
  ContainerObjectLink* link = ContainerObjectLink_Get();
  return link->Exists(c->guid, true) ? link->BlockBodyHandle(c->guid, pathId) : nullptr;
}

bool Container_GetBlockPosition(Container* c, int32_t pathId, Vec3* out) {
  ContainerComponent* component = Component_FindByPathId(c->root, pathId);
  if (!component) return false;
  if (TransformRecord* r = component->GetTransformRecord()) {
    *out = r->position;
    return true;
  }
  if (component->Type() != kBlockType_Body) return false;
  const auto* body = static_cast<const BodyDefinition*>(component->definition);
  // A body without a record of its own may take its parent group's, but only with bit 0x40 set and
  // both 0x10 and 0x100 clear: flags 0x40 pass, 0x50 and 0x140 do not.
  if ((body->bodyFlags & 0x40u) && !(body->bodyFlags & 0x110u)) {
    ContainerComponent* group = Component_FindByPathId(c->root, PathId_Parent(pathId));
    TransformRecord* r = group ? group->GetTransformRecord() : nullptr;
    if (r) {
      *out = r->position;
      return true;
    }
  }
  return false;
}

// Tries the live body first, then the recorded position, then the container's own position, so a
// path that leads nowhere still gives a result.
Vec3 Container_GetBlockWorldPosition(Container* c, int32_t pathId) {
  if (PhysicsHandle* body = Container_GetBlockBody(c, pathId)) return PhysicsHandle_GetPosition(body);
  Vec3 p;
  if (Container_GetBlockPosition(c, pathId, &p)) return p;
  return c->position;
}

bool Container_GetBlockVelocity(Container* c, int32_t pathId, Vec3* linear, Vec3* angular, bool useStored) {
  // The stored pair belongs to the container as a whole: when asked for, it answers for any path,
  // even one without a component.
  if (useStored && c->storedVelocities) {
    *linear = c->storedVelocities->linear;
    *angular = c->storedVelocities->angular;
    return true;
  }
  if (!c->root) return false;
  ContainerComponent* component = Component_FindByPathId(c->root, pathId);
  return component && component->GetVelocities(linear, angular);
}

const BlockDefinition* Container_FindBlueprintLink(Container* c, uint32_t key) {
  if (StateVector_AtRest(c->state)) return nullptr;
  ContainerObjectLink* link = ContainerObjectLink_Get();
  ContainerBlock* root = link->Exists(c->guid, true) ? link->RootBlock(c->guid) : nullptr;
  if (!root || root->TypeId() != kBlockType_Group) return nullptr;
  return GroupBlock_FindBlueprintLink(static_cast<GroupBlock*>(root), key);
}

const StateTable* Container_GetRootStateTable(Container* c) {
  // A built tree answers through its root at path 0; before that the definition table is asked by
  // id. The result points into the definition, so it is not the caller's to free.
  const BlockDefinition* d = nullptr;
  if (c->root) {
    ContainerComponent* top = Component_FindByPathId(c->root, 0);
    d = top ? top->definition : nullptr;
  } else {
    d = BlockDefinitionTable_Find(c->definitionId);
  }
  if (!d || d->typeId != kBlockType_Group) return nullptr;
  return &static_cast<const GroupDefinition*>(d)->states;
}

void Container_SetStoredVelocities(Container* c, const Vec3& linear, const Vec3& angular) {
  if (!c->storedVelocities) c->storedVelocities = new (std::nothrow) ContainerVelocities;
  if (!c->storedVelocities) return;
  c->storedVelocities->linear = linear;
  c->storedVelocities->angular = angular;
  // Cancels a release that is still pending; otherwise the next Update would free the velocities
  // just set.
  c->flags &= ~kContainerReleaseVelocities;
}

// Changes the container's own transform and does not move its bodies. The message carries 7
// floats, 28 bytes: the position, then the rotation as the quaternion just converted, so receivers
// get the same values that are stored here.
void Container_SetTransform(Container* c, const Vec3& position, const Matrix3& rotation, bool replicate) {
  c->position = position;
  Matrix3_ToQuat(&c->rotation, rotation);
  if (!replicate) return;
  const float payload[7] = {position.x,    position.y,    position.z,   c->rotation.x,
                            c->rotation.y, c->rotation.z, c->rotation.w};
  Container_Post(c, kContainerMsgTransform, payload, sizeof payload, true);
}

// ---- the stored body ------------------------------------------------------------------------

namespace {

// Checked reads over the body: each count is bounded by the bytes left
// before anything is reserved or read for it.
struct ContainerBodyReader {
  ChunkReader* r;
  EntityGuid guid;
  // Stays false after the first failure: later reads take nothing from the stream and return 0,
  // and only the first cause is printed. Callers can therefore read several fields and test once.
  bool ok = true;

  bool Bytes(void* dst, uint32_t n) {
    if (ok && !ChunkReader_ReadChecked(r, dst, n)) Fail("the body ends early");
    return ok;
  }
  uint32_t U32() {
    uint32_t v = 0;
    Bytes(&v, 4);
    return v;
  }
  float F32() {
    float v = 0;
    Bytes(&v, 4);
    return v;
  }
  uint8_t U8() {
    uint8_t v = 0;
    Bytes(&v, 1);
    return v;
  }
  Vec3 V3() {
    Vec3 v{0, 0, 0};
    v.x = F32();
    v.y = F32();
    v.z = F32();
    return v;
  }
  // False (and the load stops) when `count` records of `size` bytes do not
  // fit in what is left.
  bool Fits(uint32_t count, uint32_t size, const char* what) {
    if (!ok) return false;
    // Multiplied in 64 bits so that a large count cannot wrap: 0x40000000 records of 4 bytes make
    // 4294967296, which is refused, where 32 bits would give 0 and pass.
    if (uint64_t(count) * size > ChunkReader_BytesAvailable(r)) {
      Console_PrintfNarrow("Container %u: %u %s past the end of the stored body; the rest is not read", guid, count,
                           what);
      ok = false;
    }
    return ok;
  }
  void Fail(const char* why) {
    if (ok) Console_PrintfNarrow("Container %u: %s; the rest of the stored body is not read", guid, why);
    ok = false;
  }
};

// Totals the health of a component tree's health blocks, for the trace.
class ContainerTraceHealthSum final : public ComponentVisitor {
 public:
  void Visit(ContainerComponent* component) override {
    if (component->Type() != kBlockType_Health) return;
    total += static_cast<HealthComponent*>(component)->health;
    ++blocks;
  }
  float total = 0.0f;
  uint32_t blocks = 0;
};

void ContainerTraceComponentState(Container* c, const char* verb) {
  if (!g_containerEntityTrace) return;
  ContainerTraceHealthSum sum;
  if (c->root) c->root->VisitAll(&sum);
  Console_PrintfNarrow(
      "Containers.EntityTrace: container %u %s its component state: health %.1f in %u blocks, %u moving parts, "
      "%d locked groups, %u driver poses",
      c->guid, verb, double(sum.total), sum.blocks, c->movingParts, c->lockedGroups, c->driverPoseCount);
}

}  // namespace

// Accepts the current body version and older ones, in the order that Save writes. If the head
// fails, only the base entity's part has been taken. After a later failure the head and what was
// read before it stay, and the remaining fields keep their values.
void Container::Load(ChunkReader* reader) {
  ContainerBodyReader in{reader, guid};
  const uint32_t version = in.U32();
  if (!in.ok) return;
  if (version > kContainerBodyVersion) {
    Console_PrintfNarrow("Container %u: stored body version %u is newer than %u; nothing read", guid, version,
                         kContainerBodyVersion);
    return;
  }
  Entity::Load(reader);
  if (reader->state < 0) {
    in.Fail("the entity block is cut");
    return;
  }
  // The head is read into locals and taken only when it is whole.
  const uint32_t definition = in.U32();
  const Vec3 where = in.V3();
  Quat turn{0, 0, 0, 1};
  turn.x = in.F32();
  turn.y = in.F32();
  turn.z = in.F32();
  turn.w = in.F32();
  StateVector vector;
  vector.count = 1;
  for (uint32_t& v : vector.values) v = 0;
  // From version 6 on there is a count and that many values; versions 1 to 5 hold a single value,
  // and version 0 none, which leaves one channel at 0. Values beyond kStateChannels are read to
  // keep the stream in step, then dropped.
  if (version >= 6) {
    const uint32_t n = in.U32();
    if (in.Fits(n, 4, "state values")) {
      for (uint32_t i = 0; i < n && in.ok; ++i) {
        const uint32_t v = in.U32();
        if (i < kStateChannels) vector.values[i] = v;
      }
      vector.count = n < 1 ? 1 : (n > kStateChannels ? kStateChannels : n);
    }
  } else if (version >= 1) {
    vector.values[0] = in.U32();
  }
  if (version == 2 || version == 3) {
    const uint32_t m = in.U32();
    // Fits has already held the product to the bytes left, so the 32-bit multiplication is only
    // reached with a checked count. Three records skip 84 bytes.
    if (in.Fits(m, 28, "legacy records")) in.ok = ChunkReader_SkipChecked(reader, m * 28u) && in.ok;
  }
  BlockedLinkSet links;
  if (version >= 10 && in.ok) {
    // A record of another version would leave the rest out of step.
    if (ChunkReader_BytesAvailable(reader) < 4) {
      in.Fail("the body ends early");
    } else if (reader->PeekU32() != kBlockedLinkSetVersion) {
      in.Fail("the navigation-block record has an unknown version");
    } else if (!BlockedLinkSet_Load(&links, reader)) {
      in.Fail("the navigation-block record is cut");
    }
  }
  if (!in.ok) return;
  definitionId = definition;
  position = where;
  rotation = turn;
  state = vector;
  if (version >= 10) Array_AssignPtr(navBlocks, links);

  if (version >= 3) {
    // Built without the state, because the stored component state has to go in first; the state
    // vector is applied after it. That happens even when the component state is malformed, so the
    // tree still matches the vector.
    Container_BuildComponents(this, false);
    movingParts = 0;
    lockedGroups = 0;
    ComponentStateCounts counts;
    if (!ComponentState_Load(reader, root, &counts)) {
      in.Fail("the component state is malformed");
    } else {
      movingParts = counts.movingParts;
      lockedGroups = int32_t(counts.lockedGroups);
      driverPoseCount = counts.driverPoses;
      ContainerTraceComponentState(this, "loaded");
    }
    if (root) root->ApplyState(state, nullptr, 0);
  }
  // Marks this frame as counted, so an unforced Container_CountBodies in the same frame returns at
  // once.
  bodyCountFrame = FrameClock_Get().frameCounter;
  if (!in.ok) return;

  if (version >= 5) {
    const uint32_t k = in.U32();
    if (in.Fits(k, 4, "value pairs")) in.ok = ChunkReader_SkipChecked(reader, k * 4u) && in.ok;
  }
  // Start from the present values, so a body older than version 7 leaves the movement unchanged.
  Vec3 direction = moveDirection, velocity = moveVelocity;
  if (version >= 7) {
    direction = in.V3();
    velocity = in.V3();
  }
  const uint8_t hasBehaviour = version >= 8 ? in.U8() : 0;
  if (!in.ok) return;
  moveDirection = direction;
  moveVelocity = velocity;
  if (version >= 8) {
    if (hasBehaviour) {
      // An existing tree is reused and loads its state over what it has. A stored 0 stops a
      // running tree, while a body older than version 8 leaves the tree alone.
      if (!behaviour) StartBehaviour();
      if (behaviour && !behaviour->Load(reader)) in.Fail("the behaviour tree's state is cut");
    } else {
      StopBehaviour();
    }
  }
  const uint8_t held = version >= 9 ? in.U8() : 0;
  const uint8_t flag9 = version >= 11 ? in.U8() : 0;
  const uint8_t flag10 = version >= 11 ? in.U8() : 0;
  if (!in.ok) return;
  // All three are cleared first, so versions that do not store them end with them off. The held
  // bit is set directly and not through Container_SetHeld, so loading sends no hold message.
  flags &= ~(kContainerHeld | kContainerStoredFlag9 | kContainerStoredFlag10);
  if (held) flags |= kContainerHeld;
  if (flag9) flags |= kContainerStoredFlag9;
  if (flag10) flags |= kContainerStoredFlag10;
}

void Container::Save(ChunkWriter* w) {
  // The animation values and joint bindings are taken from the live blocks first, so that
  // ComponentState_Save finds them up to date in the components.
  Container_CaptureBodyScalars(this);
  ContainerBindJoints(this);
  ChunkWriter_WriteU32(w, kContainerBodyVersion);
  Entity::Save(w);
  ChunkWriter_WriteU32(w, definitionId);
  ChunkWriter_WriteF32(w, position.x);
  ChunkWriter_WriteF32(w, position.y);
  ChunkWriter_WriteF32(w, position.z);
  ChunkWriter_WriteF32(w, rotation.x);
  ChunkWriter_WriteF32(w, rotation.y);
  ChunkWriter_WriteF32(w, rotation.z);
  ChunkWriter_WriteF32(w, rotation.w);
  // Load reads back as many values as this count says, so it relies on the count staying within
  // kStateChannels, the bound that the functions setting the state here keep.
  ChunkWriter_WriteU32(w, state.count);
  for (uint32_t i = 0; i < state.count && i < kStateChannels; ++i) ChunkWriter_WriteU32(w, state.values[i]);
  BlockedLinkSet_Save(&navBlocks, w);
  ComponentState_Save(w, root, guid);
  ContainerTraceComponentState(this, "saved");
  // The count of value pairs, with none following. Load expects this word from version 5 on;
  // without it the movement vectors would be read four bytes out of step.
  ChunkWriter_WriteU32(w, 0);
  const float move[6] = {moveDirection.x, moveDirection.y, moveDirection.z,
                         moveVelocity.x,  moveVelocity.y,  moveVelocity.z};
  for (float f : move) ChunkWriter_WriteF32(w, f);
  const bool running = (flags & kContainerBehaviourRunning) != 0;
  ChunkWriter_WriteU8(w, running ? 1 : 0);
  if (running && behaviour) behaviour->Save(w);
  ChunkWriter_WriteU8(w, (flags & kContainerHeld) ? 1 : 0);
  ChunkWriter_WriteU8(w, (flags & kContainerStoredFlag9) ? 1 : 0);
  ChunkWriter_WriteU8(w, (flags & kContainerStoredFlag10) ? 1 : 0);
}
