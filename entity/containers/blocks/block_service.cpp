/*
 * Answers the container service interface for the entity objects by turning its opaque definition
 * and runtime pointers into block owners and block trees, then forwarding each call to the tree,
 * the container objects or the container entities. Callers' visitors are wrapped in small adapters
 * on the stack that last for one walk. Id lists become state vectors before a container is spawned
 * or switched. One static service object is handed out or installed; the rebuilding flag and the
 * damage entry sit beside it as file globals, reached through free functions as well.
 */
#include <new>

#include "entity/containers/blocks/block_service.h"

#include "entity/containers/blocks/body_block.h"
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/definitions/block_definition.h"
#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "entity/containers/definitions/definition_table.h"
#include "entity/containers/entity/container.h"
#include "entity/containers/factory/container_factory.h"
#include "entity/containers/transform_record.h"
#include "entity/containers/object/container_object.h"
#include "entity/containers/queries/object_tree.h"
#include "entity/containers/object/object_attachments.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"
#include "network/base/net_game.h"
#include "physics/bodies/physics_handle.h"

namespace {

// Channel i takes choice i, and the channels past the list are cleared to 0. An empty list still
// gives one channel, holding 0. The list is cut first to kIdListMax, so ids is not read past its
// end, then to kStateChannels. Choices 5 and 8 give count 2 and values 5, 8, 0 and so on.
StateVector BlockServiceChoiceStates(const IdList& choices) {
  StateVector states;
  const uint32_t n = choices.count < kIdListMax ? choices.count : kIdListMax;
  states.count = n == 0 ? 1 : (n > kStateChannels ? kStateChannels : n);
  for (uint32_t i = 0; i < kStateChannels; ++i) states.values[i] = i < n ? choices.ids[i] : 0;
  return states;
}

// Compares only the channels in use: with count 2, the vectors 4, 9, 0 and 4, 9, 7 are the same.
// Different counts differ even when the shared channels agree. The second loop bound keeps a count
// above kStateChannels from reading past the array.
bool BlockServiceSameStates(const StateVector& a, const StateVector& b) {
  if (a.count != b.count) return false;
  for (uint32_t i = 0; i < a.count && i < kStateChannels; ++i)
    if (a.values[i] != b.values[i]) return false;
  return true;
}


// One on/off state, not a nesting count: the first call that lowers it ends the rebuild for
// everyone. SetTeardown and ContainerBlocks_SetRebuilding write this same flag.
bool g_rebuilding = false;
// Null until ContainerBlocks_SetDamageEntry is called; until then ApplyDamage drops its records.
ContainerDamageEntryFn g_damageEntry = nullptr;

// The service's definition and runtime types are only other names for BlockOwner and
// ContainerBlock. These casts change no address and check nothing, so a pointer passed in must
// have come from the matching cast here; null stays null.
BlockOwner* OwnerOf(ContainerDefinition* d) { return reinterpret_cast<BlockOwner*>(d); }
ContainerDefinition* DefinitionOf(BlockOwner* o) { return reinterpret_cast<ContainerDefinition*>(o); }
ContainerBlock* RootOf(ContainerRuntime* r) { return reinterpret_cast<ContainerBlock*>(r); }
ContainerRuntime* RuntimeOf(ContainerBlock* b) { return reinterpret_cast<ContainerRuntime*>(b); }

// Hands the blocks of a walk to the entity objects' visitor.
class VisitorBridge : public BlockVisitor {
 public:
  // Borrows the visitor without owning it, so the bridge must not outlive the call that made it.
  explicit VisitorBridge(ContainerBlockVisitor* v) : visitor(v) {}
  void Visit(ContainerBlock* block) override { visitor->Visit(block); }
  ContainerBlockVisitor* visitor;
};

// The type test must come before the cast, since the walk also meets blocks that are not bodies. A
// body block with both a model and a physics body adds to both counts: three body blocks, two with
// models and one with a body, give 2 and 1.
struct PartCounter : BlockVisitor {
  void Visit(ContainerBlock* block) override {
    if (block->TypeId() != kBlockType_Body) return;
    auto* b = static_cast<BodyBlock*>(block);
    if (b->model) ++counts.firstKind;
    if (b->body) ++counts.collision;
  }
  ContainerPartCounts counts;
};

// Carries the visitor's arguments through the single void pointer of ForEachModel. It lives on the
// stack of RuntimeRenderVisit and is valid only during that call.
struct RenderCall {
  RenderVisitor* visitor;
  int32_t pass;
  uint32_t flags;
};
void VisitModel(ModelInstance* model, void* argument) {
  auto* call = static_cast<RenderCall*>(argument);
  call->visitor->Visit(model, call->pass, call->flags);
}

class BlockService : public ContainerService {
 public:
  void ApplyDamage(Entity* container, const DamageRecord& record) override {
    if (g_damageEntry && container) g_damageEntry(container, record);
  }
  // The container objects.
  RuntimeObject* Find(EntityGuid guid, bool liveOnly) override { return ContainerObjectTable_Find(guid, liveOnly); }
  void SetPartsIgnoreHandle(EntityGuid guid, int32_t handleId) override {
    Container_SetPartsIgnoreHandle(guid, handleId);
  }
  // Models hung on blocks (the path id in `extra`), kept across rebuilds.
  AttachNode* AttachObject(RuntimeObject* container, ObjectModel* mesh, uint32_t boneHash, float) override {
    // Looking the guid up gives the typed object without a cast, and the comparison then refuses a
    // container whose guid the table now maps to another object or to none. The other attachment
    // calls below use the same check.
    ContainerObject* o = container ? ContainerObjectTable_Find(container->guid, false) : nullptr;
    return o == container ? ContainerObject_AttachNodeAtPoint(o, mesh, boneHash) : nullptr;
  }
  bool AttachAtOffset(RuntimeObject* container, ObjectModel* mesh, const Vec3& offset, const Quat& rotation,
                      int32_t boneIndex, int32_t extra) override {
    ContainerObject* o = container ? ContainerObjectTable_Find(container->guid, false) : nullptr;
    if (o != container) return false;
    return ContainerObject_AttachModel(o, AttachNode_AsModelInstance(mesh), offset, rotation, boneIndex, extra);
  }
  bool DetachObject(RuntimeObject* container, ObjectModel* mesh) override {
    ContainerObject* o = container ? ContainerObjectTable_Find(container->guid, false) : nullptr;
    return o == container && ContainerObject_DetachModel(o, AttachNode_AsModelInstance(mesh));
  }
  int32_t BonePartHandleId(RuntimeObject* container, uint32_t boneHash) override {
    ContainerObject* o = container ? ContainerObjectTable_Find(container->guid, false) : nullptr;
    return o == container ? ContainerObject_GetBodyId(o, boneHash) : -1;
  }
  // A failed allocation comes back as null instead of an exception. The caller owns the result
  // until it passes it to DefinitionDestroy.
  ContainerDefinition* DefinitionCreate() override { return DefinitionOf(new (std::nothrow) BlockOwner); }
  void DefinitionDestroy(ContainerDefinition* d) override { delete OwnerOf(d); }
  uint32_t DefinitionId(ContainerDefinition* d) override { return d ? uint32_t(OwnerOf(d)->ownerId) : 0; }
  // Only stores the pointer: a tree that was the root before is not released here.
  void DefinitionSetRuntime(ContainerDefinition* d, ContainerRuntime* r) override {
    if (d) OwnerOf(d)->root = RootOf(r);
  }
  void DefinitionCollect(ContainerDefinition* d, ContainerBlockVisitor* v) override {
    if (!d || !v) return;
    VisitorBridge bridge(v);
    ContainerBlockTree_Collect(OwnerOf(d), &bridge);
  }
  bool DefinitionRayTest(ContainerDefinition* d, const RayQuery& ray, RayHit* hit) override {
    return d && BlockOwner_RayTest(OwnerOf(d), ray, hit);
  }

  ContainerRuntime* RuntimeCreate(uint32_t type, ContainerDefinition* d) override {
    return d ? RuntimeOf(BlockDefinitionTable_Instantiate(type, OwnerOf(d), nullptr)) : nullptr;
  }
  void RuntimeDestroy(ContainerRuntime* r) override {
    ContainerBlock* root = RootOf(r);
    // Must run before the release, while the root can still be read. The owner's pointer is
    // cleared only if it still names this tree; if a newer tree has taken its place, destroying
    // the old one leaves the new root alone.
    if (root && root->blockOwner && root->blockOwner->root == root) root->blockOwner->root = nullptr;
    BlockDefinitionTable_ReleaseInstance(root);
  }
  void SetTeardown(bool raised) override { g_rebuilding = raised; }
  uint32_t RuntimeType(ContainerRuntime* r) override { return r ? RootOf(r)->DefinitionId() : 0; }
  bool RuntimeSimulating(ContainerRuntime* r) override {
    return r && (RootOf(r)->flags & kGroupChildDrives) != 0;
  }
  // The block list is the state vector the tree is switched to.
  void RuntimeSetBlockList(ContainerRuntime* r, uint32_t count, const uint32_t* ids) override {
    // Unused places are filled with kStateOff, not with 0 as in BlockServiceChoiceStates. Count 2
    // with ids 7 and 9 gives channels 7, 9; count 0 gives one channel that is off; a null ids
    // pointer with count 3 gives three that are off.
    if (!r) return;
    StateVector v;
    v.count = count == 0 ? 1 : (count > kStateChannels ? kStateChannels : count);
    for (uint32_t i = 0; i < v.count; ++i) v.values[i] = i < count && ids ? ids[i] : kStateOff;
    RootOf(r)->ApplyStates(&v);
  }
  void RuntimeBuild(ContainerRuntime* r) override {
    if (r) RootOf(r)->Attach(nullptr, RootOf(r)->objectGuid);
  }
  // Counts the whole tree whatever type and guid are passed. A null runtime returns the counts of
  // a fresh counter.
  ContainerPartCounts RuntimeCountParts(ContainerRuntime* r, uint32_t, EntityGuid) override {
    PartCounter counter;
    if (r) RootOf(r)->WalkAll(&counter, nullptr);
    return counter.counts;
  }
  void RuntimeSetTransform(ContainerRuntime* r, const Vec3& p, const Matrix3& m, bool) override {
    if (r) RootOf(r)->SetTransform(p, m);
  }
  void RuntimeRefresh(ContainerRuntime* r, uint32_t flags) override {
    if (r) RootOf(r)->Draw(flags, nullptr);
  }
  void RuntimeRenderVisit(ContainerRuntime* r, RenderVisitor* v, int32_t pass, uint32_t flags) override {
    if (!r || !v) return;
    RenderCall call{v, pass, flags};
    RootOf(r)->ForEachModel(&VisitModel, &call, false);
  }
  bool RuntimeBoundingSphere(ContainerRuntime* r, Vec3* centre, float* radius) override {
    // The block takes the radius first and the centre second, the reverse of this method's own
    // order.
    return r && RootOf(r)->GetBoundingSphere(radius, centre);
  }
  void RuntimeVisitBlocks(ContainerRuntime* r, ContainerBlockVisitor* v) override {
    if (!r || !v) return;
    VisitorBridge bridge(v);
    RootOf(r)->WalkAll(&bridge, nullptr);
  }

  uint32_t BlockKind(ContainerBlock* b) override {
    return b && b->TypeId() == kBlockType_Body ? kContainerBlockPhysical : 0;
  }
  uint32_t BlockId(ContainerBlock* b) override { return b ? b->DefinitionId() : 0; }
  uint32_t BlockFlags(ContainerBlock* b) override { return b ? b->flags : 0; }
  void BlockSetFlags(ContainerBlock* b, uint32_t f) override {
    if (b) b->flags = f;
  }
  ObjectModel* BlockModel(ContainerBlock* b) override { return b ? b->GetModel() : nullptr; }
  void BlockSetPhysicsDisabled(ContainerBlock* b, bool disabled) override {
    // The visitor is applied by hand to this one block; no walk is started from it.
    SetBodyDisabledVisitor set(disabled);
    if (b) set.Visit(b);
  }

  // ---- the container entity's answers
  EntityGuid SpawnDynamic(uint32_t definitionId, const IdList& ids, const Vec3& position, const Quat& rotation,
                          const Vec3& velocity, const Vec3& spin) override {
    StateVector states;
    // Here the count is limited by kStateChannels alone, while reading ids also stops at
    // kIdListMax; a channel past either end of the list carries 0.
    states.count = ids.count == 0 ? 1 : (ids.count > kStateChannels ? kStateChannels : ids.count);
    for (uint32_t i = 0; i < kStateChannels; ++i) states.values[i] = i < ids.count && i < kIdListMax ? ids.ids[i] : 0;
    const Entity* c = Container_SpawnMoving(definitionId, &states, TransformRecord{position, rotation, velocity, spin});
    return c ? c->guid : kEntityGuidNone;
  }
  // The object's bodies wake (and take their next sync), and on the host the
  // entity learns that its bodies move again.
  void WakeBodies(EntityGuid guid) override {
    ContainerObject_WakeBodies(guid);
    if (Container* c = Container_FromGuid(guid)) Container_WakeBodies(c);
  }
  void SetBulletCamFlag(EntityGuid guid, bool on) override {
    Container* c = Container_FromGuid(guid);
    if (!c) return;
    if (on) c->flags |= kContainerBulletCam;
    else c->flags &= ~kContainerBulletCam;
  }
  void AttachComponentTree(PhysicalTreeLink* link, uint32_t definitionId, const StateVector* initial) override {
    PhysicalObject_AttachComponentTree(link, definitionId, initial);
  }
  // The leading :: is needed: without it the name would find this member and the call would
  // recurse without end.
  void HeldObjectSync(HeldObjectLink* link) override { ::HeldObjectSync(link); }
  void Container_AddConstraintUser(Entity* container, EntityGuid constraint) override {
    if (Container* c = Container_Cast(container)) Container_AddConstraintEntity(c, constraint);
  }
  // A zone's marker: a spawned container of the kind whose state vector is
  // the block-choice list, made only where the game runs as host (the
  // spawn announces it to every machine).
  EntityGuid Container_Create(uint32_t kind, const IdList& choices, const Vec3& position,
                              const Quat& rotation) override {
    // A machine that is not the host gets the same kEntityGuidNone as a failed spawn, so the
    // result does not tell the two apart.
    if (!NetGame_IsHost()) return kEntityGuidNone;
    const StateVector states = BlockServiceChoiceStates(choices);
    const Entity* c = Container_Spawn(kind, &states, position, rotation);
    return c ? c->guid : kEntityGuidNone;
  }
  void Container_SetBlockChoices(EntityGuid guid, const IdList& choices) override {
    Container* c = Container_FromGuid(guid);
    if (!c) return;
    const StateVector states = BlockServiceChoiceStates(choices);
    // Choices that give the vector the container already has end here, so repeating a call does
    // not set the state again.
    if (BlockServiceSameStates(states, c->state)) return;
    Container_SetStateVector(c, states);
  }
  void Container_Activate(EntityGuid guid) override {
    if (Container* c = Container_FromGuid(guid)) EntityCore_SetActive(c, true);
  }
  // The body blocks in the tree's visit order: where the physics body is,
  // else where the block was stored; a block with neither is left out.
  bool VisitBlockPositions(Entity* container, bool (*visit)(void* context, const Vec3& position),
                           void* context) override {
    // False means there was no container or no tree to walk. True does not promise that a position
    // was visited.
    Container* c = Container_Cast(container);
    if (!c || !c->root) return false;
    struct Walk final : ComponentVisitor {
      void Visit(ContainerComponent* k) override {
        // The visitor cannot break off VisitAll, so after a stop the walk runs on and the
        // remaining components are skipped here.
        if (stopped || k->Type() != kBlockType_Body) return;
        Vec3 at;
        if (PhysicsHandle* h = Container_GetBlockBody(c, k->pathId)) at = PhysicsHandle_GetPosition(h);
        else if (!Container_GetBlockPosition(c, k->pathId, &at)) return;
        // The callback returns true to go on and false to stop.
        stopped = !visit(context, at);
      }
      // A local struct cannot capture the enclosing variables, so the container, callback and
      // context are copied into fields before the walk.
      Container* c;
      bool (*visit)(void*, const Vec3&);
      void* context;
      bool stopped = false;
    } walk;
    walk.c = c;
    walk.visit = visit;
    walk.context = context;
    c->root->VisitAll(&walk);
    return true;
  }
  // A destroyed vehicle's wreck: the factory's entity creator under the
  // given id, started (state applied, announced to every machine) as a
  // spawned container with the wreck blueprint as its definition.
  bool CreateWreck(const WreckRequest& r) override {
    const ContainerFactory* f = ContainerFactory_Get();
    // Without a creator e stays null, and the container test on the next line decides whether to
    // go on.
    Entity* e = f->entityCreator ? f->entityCreator(r.id) : nullptr;
    if (!Container_Cast(e)) return false;
    StateVector states = StateVector_Active();
    // A zero state keeps the first channel as StateVector_Active set it; the other channels are
    // left as they are in both cases.
    if (r.state) states.values[0] = r.state;
    // The two zero vectors are velocity and spin, so the wreck starts at rest.
    const TransformRecord t{r.position, r.rotation, {0, 0, 0}, {0, 0, 0}};
    (f->spawnStart ? f->spawnStart : &Container_SpawnStart)(e, r.blueprint, &states, &t, false);
    // Reports that the entity was made and handed to the start function, not how the start went.
    return true;
  }
};

BlockService g_service;

}  // namespace

ContainerService* ContainerBlocks_Service() { return &g_service; }
void ContainerBlocks_InstallService() { ContainerService_Install(&g_service); }
bool ContainerBlocks_Rebuilding() { return g_rebuilding; }
void ContainerBlocks_SetRebuilding(bool on) { g_rebuilding = on; }
// Passing null turns ApplyDamage back into a call that does nothing.
void ContainerBlocks_SetDamageEntry(ContainerDamageEntryFn entry) { g_damageEntry = entry; }
ContainerDamageEntryFn ContainerBlocks_DamageEntry() { return g_damageEntry; }
