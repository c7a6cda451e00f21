// The effect system, the audio system, the containers and the network's
// replication descriptors as game objects use them. Each is a narrow
// interface whose null default does nothing (no effect, no sound, no
// container, no descriptor); the subsystems install the real ones.
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"
#include "resources/services/audio_service.h"
#include "resources/services/render_service.h"

class AttachNode;
class Entity;
struct DamageRecord;
class ObjectModel;
class RuntimeObject;
struct IdList;

// ---- effects and audio ------------------------------------------------------
// The effect and audio systems are the resource layer's services
// (their seams in resources/services/); these are the calls game objects make.

constexpr uint32_t kFxKindObject = 15;
uint32_t Fx_SpawnEffect(const Vec3& position, const Matrix3& orientation, uint32_t templateId, uint32_t kind,
                        EntityGuid owner);
void Fx_QueueSetActive(uint32_t effectId, bool active);
// A placed effect: aimed at a target (null: none), its listener told of the
// instance before it runs; the id, 0 when none was made.
uint32_t Fx_SpawnEffect(const Vec3& position, const Matrix3& orientation, uint32_t templateId, const FxTarget* target,
                        uint32_t kind, EntityGuid owner, FxSpawnListener* listener);
bool Sound_IsPlaying(EntityGuid owner);

// ---- containers ----------------------------------------------------------------

// The container system's records as attachments see them (opaque here).
struct ContainerDefinition;
struct HeldObjectLink;
struct PhysicalTreeLink;
struct StateVector;
struct ContainerRuntime;
class ContainerBlock;
struct BlockObject;
class RenderVisitor;
// The block definition's placement of a block object: an offset (when
// hasOffset) and a rotation applied unless keepRotation (its flag 0x8).
struct BlockObjectPlacement {
  bool hasOffset = false;
  Vec3 offset{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  bool keepRotation = false;
};
struct RayQuery;
struct RayHit;
// The walker handed to a container's block walks.
class ContainerBlockVisitor {
 public:
  virtual ~ContainerBlockVisitor() = default;
  virtual void Visit(ContainerBlock* /*block*/) {}
};
// What a runtime reports of its parts.
struct ContainerPartCounts {
  uint32_t firstKind = 0;  // parts of the first kind (drawn in every pass)
  uint32_t collision = 0;  // parts with collision
};
constexpr uint32_t kContainerBlockPhysical = 1;
constexpr uint32_t kContainerBlockPhysicsOff = 0x20000;
// A container made from a block definition and shown by its host (a
// pickup's visual); deleting it removes it from the world.
class ContainerInstance {
 public:
  virtual ~ContainerInstance() = default;
  uint32_t definitionId = 0;
  EntityGuid owner = kEntityGuidNone;
};

class ContainerService {
 public:
  virtual ~ContainerService() = default;
  // The container runtime object of a GUID (liveOnly skips one pending
  // destruction), or null.
  virtual RuntimeObject* Find(EntityGuid /*guid*/, bool /*liveOnly*/) { return nullptr; }
  // The node made here belongs to the game object from then on; detaching
  // only unlinks it.
  virtual AttachNode* AttachObject(RuntimeObject* /*container*/, ObjectModel* /*mesh*/, uint32_t /*boneHash*/,
                                   float /*time*/) {
    return nullptr;
  }
  virtual bool AttachAtOffset(RuntimeObject* /*container*/, ObjectModel* /*mesh*/, const Vec3& /*offset*/,
                              const Quat& /*rotation*/, int32_t /*boneIndex*/, int32_t /*extra*/) {
    return false;
  }
  virtual bool DetachObject(RuntimeObject* /*container*/, ObjectModel* /*mesh*/) { return false; }
  virtual int32_t BonePartHandleId(RuntimeObject* /*container*/, uint32_t /*boneHash*/) { return -1; }
  virtual void WakeBodies(EntityGuid /*container*/) {}
  // The container's bullet-camera flag: set while a shot shows it.
  virtual void SetBulletCamFlag(EntityGuid /*container*/, bool /*on*/) {}
  // The bullet camera's start tells a target container the direction it is
  // seen from and the hit point (the answer is not used).
  virtual bool OrientToHit(RuntimeObject* /*container*/, const Vec3& /*viewDirection*/, const Vec3& /*hitPoint*/) {
    return false;
  }
  // Every part body of the container ignores the physics handle.
  virtual void SetPartsIgnoreHandle(EntityGuid /*container*/, int32_t /*handleId*/) {}
  // A dynamic container entity, or 999.
  virtual EntityGuid SpawnDynamic(uint32_t /*definitionId*/, const IdList& /*ids*/, const Vec3& /*position*/,
                                  const Quat& /*rotation*/, const Vec3& /*velocity*/, const Vec3& /*spin*/) {
    return kEntityGuidNone;
  }
  // The id count of a block definition, or -1 when it is missing.
  virtual int32_t BlockDefinitionIdCount(uint32_t /*definitionId*/) { return -1; }

  // Definitions: made empty with a registered id, destroyed by withdrawing
  // the id and clearing its trees; a depth-first block walk; a ray test.
  virtual ContainerDefinition* DefinitionCreate() { return nullptr; }
  virtual void DefinitionDestroy(ContainerDefinition* /*definition*/) {}
  virtual uint32_t DefinitionId(ContainerDefinition* /*definition*/) { return 0; }
  virtual void DefinitionSetRuntime(ContainerDefinition* /*definition*/, ContainerRuntime* /*runtime*/) {}
  virtual void DefinitionCollect(ContainerDefinition* /*definition*/, ContainerBlockVisitor* /*visitor*/) {}
  virtual bool DefinitionRayTest(ContainerDefinition* /*definition*/, const RayQuery& /*ray*/, RayHit* /*hit*/) {
    return false;
  }
  // Runtimes: created for a type from a definition (null: none), destroyed
  // with the teardown flag raised; the teardown flag itself.
  virtual ContainerRuntime* RuntimeCreate(uint32_t /*containerType*/, ContainerDefinition* /*definition*/) {
    return nullptr;
  }
  virtual void RuntimeDestroy(ContainerRuntime* /*runtime*/) {}
  virtual void SetTeardown(bool /*raised*/) {}
  virtual uint32_t RuntimeType(ContainerRuntime* /*runtime*/) { return 0; }
  virtual bool RuntimeSimulating(ContainerRuntime* /*runtime*/) { return false; }
  virtual void RuntimeSetBlockList(ContainerRuntime* /*runtime*/, uint32_t /*count*/, const uint32_t* /*ids*/) {}
  virtual void RuntimeBuild(ContainerRuntime* /*runtime*/) {}
  virtual ContainerPartCounts RuntimeCountParts(ContainerRuntime* /*runtime*/, uint32_t /*filter*/,
                                                EntityGuid /*owner*/) {
    return ContainerPartCounts{};
  }
  virtual void RuntimeSetTransform(ContainerRuntime* /*runtime*/, const Vec3& /*position*/,
                                   const Matrix3& /*rotation*/, bool /*force*/) {}
  virtual void RuntimeRefresh(ContainerRuntime* /*runtime*/, uint32_t /*flags*/) {}
  virtual void RuntimeRenderVisit(ContainerRuntime* /*runtime*/, RenderVisitor* /*visitor*/, int32_t /*pass*/,
                                  uint32_t /*flags*/) {}
  virtual bool RuntimeBoundingSphere(ContainerRuntime* /*runtime*/, Vec3* /*centre*/, float* /*radius*/) {
    return false;
  }
  virtual void RuntimeVisitBlocks(ContainerRuntime* /*runtime*/, ContainerBlockVisitor* /*visitor*/) {}
  // Blocks: kind, state, id, flags, the model a block shows, its physics
  // body, the registry keyed by {definition id, block id} and the push of a
  // physical block.
  virtual uint32_t BlockKind(ContainerBlock* /*block*/) { return 0; }
  virtual uint32_t BlockState(ContainerBlock* /*block*/) { return 0; }
  virtual uint32_t BlockId(ContainerBlock* /*block*/) { return 0; }
  virtual uint32_t BlockFlags(ContainerBlock* /*block*/) { return 0; }
  virtual void BlockSetFlags(ContainerBlock* /*block*/, uint32_t /*flags*/) {}
  virtual ObjectModel* BlockModel(ContainerBlock* /*block*/) { return nullptr; }
  virtual void BlockSetPhysicsDisabled(ContainerBlock* /*block*/, bool /*disabled*/) {}
  virtual bool RegistryInsert(uint32_t /*definitionId*/, uint32_t /*blockId*/, ContainerBlock* /*block*/) {
    return false;
  }
  virtual void RegistryErase(uint32_t /*definitionId*/, uint32_t /*blockId*/) {}
  // Whether pushes reach containers at all.
  virtual bool PushesEnabled() { return false; }
  virtual void BlockPush(ContainerBlock* /*block*/, const Vec3& /*point*/, float /*value*/,
                         const void* /*pushDefinition*/) {}
  // Block objects hung on models: the definition's placement and the
  // runtime target's transform (flag 1), refresh, render visit and sphere.
  virtual BlockObjectPlacement BlockObjectDefinition(BlockObject* /*object*/) { return BlockObjectPlacement{}; }
  virtual void BlockObjectSetTransform(BlockObject* /*object*/, const Vec3& /*position*/,
                                       const Matrix3& /*rotation*/) {}
  virtual void BlockObjectRefresh(BlockObject* /*object*/, uint32_t /*flags*/) {}
  virtual void BlockObjectRenderVisit(BlockObject* /*object*/, RenderVisitor* /*visitor*/, int32_t /*pass*/,
                                      uint32_t /*flags*/) {}
  virtual bool BlockObjectBoundingSphere(BlockObject* /*object*/, Vec3* /*centre*/, float* /*radius*/) {
    return false;
  }
  // The container of a block definition with a list of ids for its owner,
  // or null.
  virtual ContainerInstance* MakeInstance(uint32_t /*definitionId*/, const IdList& /*ids*/, EntityGuid /*owner*/) {
    return nullptr;
  }
  // The two context-probe marking bytes of a container (under probe flags
  // 0x400 and 0x4000 a set byte lets probes pass); zero by default.
  virtual void ContextMarkings(RuntimeObject* /*container*/, uint8_t markings[2]) { markings[0] = markings[1] = 0; }
  // Damage: the armour class of a container (property 0x81d8f709 of a kind-3
  // descriptor; 0 none) and a damage record applied to a container entity.
  virtual uint32_t ArmourClass(RuntimeObject* /*container*/) { return 0; }
  virtual void ApplyDamage(Entity* /*container*/, const DamageRecord& /*record*/) {}
  // ---- area damage (the weapons' explosions): the key of the first block
  // of a container that accepts a body id (-1: no blocks, none accepts it,
  // or its key is -1); a ray against the container's blocks (true with the
  // key of the block met); and the last attack a container took (last
  // attacker, shot id and damage type; false when it records none).
  virtual int32_t BlockKeyFor(RuntimeObject* /*container*/, int32_t /*bodyId*/) { return -1; }
  virtual bool RayTestBlock(RuntimeObject* /*container*/, const RayQuery& /*query*/, RayHit* /*hit*/,
                            int32_t* /*blockKey*/) {
    return false;
  }
  virtual bool LastAttack(Entity* /*container*/, uint32_t* /*attacker*/, uint32_t* /*shotId*/,
                          uint32_t* /*damageType*/) {
    return false;
  }
  // ---- the proxy volume: the positions of a container entity's blocks in
  // visit order (from the block's physics body when it has one, else its
  // stored position; a block with neither is left out), each handed to
  // `visit` until it answers false. False when the container has no block
  // structure; the default has one without blocks.
  virtual bool VisitBlockPositions(Entity* /*container*/, bool (*/*visit*/)(void* context, const Vec3& position),
                                   void* /*context*/) {
    return true;
  }
  // ---- vehicle wrecks: the container factory's entity creator makes the
  // wreck of a destroyed vehicle under the given id (false, the null
  // answer: no wreck was made).
  struct WreckRequest {
    EntityGuid id = kEntityGuidNone;
    uint32_t blueprint = 0;
    uint32_t state = 0;  // replaces the first entry of the default state list ("on"); 0 keeps it
    Vec3 position{0, 0, 0};
    Quat rotation{0, 0, 0, 1};
    EntityGuid killer = kEntityGuidNone;
    uint32_t thirdId = 0;
    uint32_t damageType = 0;
  };
  virtual bool CreateWreck(const WreckRequest& /*request*/) { return false; }
  // ---- Damage volumes, zones, sudden death and camera volumes: a zone's
  // marker. On the host a container entity of a kind with a block-choice
  // list at a transform, made, announced and replicated (999: none, as the
  // null default answers); a new block-choice list for a container (nothing
  // when it is unchanged); a container entity activated.
  virtual EntityGuid Container_Create(uint32_t /*kind*/, const IdList& /*choices*/, const Vec3& /*position*/,
                                      const Quat& /*rotation*/) {
    return kEntityGuidNone;
  }
  virtual void Container_SetBlockChoices(EntityGuid /*container*/, const IdList& /*choices*/) {}
  virtual void Container_Activate(EntityGuid /*container*/) {}
  // ---- physics constraints on container blocks: a container entity records
  // the GUID of a constraint that uses its blocks as bodies (999 ignored),
  // and a container runtime object's blocks are handed over in the order of
  // its block tree walk, as the constraints choose among them (the default
  // has no blocks).
  struct ConstraintBlockView {
    uint32_t definitionKind = 0;  // the block definition's kind
    uint32_t key = 0;             // the block key
    uint32_t physicsKind = 0;     // the kind of the block's physics part (0 none)
    uint32_t physicsFlags = 0;    // bit 2: the physics part is disabled
    int32_t bodyId = -1;          // the physics part's body
  };
  virtual void Container_AddConstraintUser(Entity* /*container*/, EntityGuid /*constraint*/) {}
  virtual void Container_VisitConstraintBlocks(RuntimeObject* /*container*/,
                                               void (*/*visit*/)(void* context, const ConstraintBlockView& block),
                                               void* /*context*/) {}
  // ---- physical objects built from a container definition: the component
  // tree and its main body, made when the object is set up, and the
  // per-frame sync of a held object's model blocks (the default makes no
  // tree and syncs nothing).
  virtual void AttachComponentTree(PhysicalTreeLink* /*link*/, uint32_t /*definitionId*/,
                                   const StateVector* /*initial*/) {}
  virtual void HeldObjectSync(HeldObjectLink* /*link*/) {}
};
void ContainerService_Install(ContainerService* service);
ContainerService* ContainerService_Get();
RuntimeObject* Container_FindByGuid(EntityGuid guid, bool liveOnly);
RuntimeObject* Container_FindAnyByGuid(EntityGuid guid);
// The engine's current global id list that containers shown by hosts take.
IdList* Containers_GlobalIdList();

// ---- the physical object behind a game object ------------------------------------

// Physical objects (same GUID as their game object) install this: the
// physics-handle id of the object's body, and the handle its body ignores.
class GameObjectPhysicsLink {
 public:
  virtual ~GameObjectPhysicsLink() = default;
  virtual bool Exists(EntityGuid /*guid*/) { return false; }
  virtual int32_t HandleId(EntityGuid /*guid*/) { return -1; }
  virtual void SetIgnoredHandle(EntityGuid /*guid*/, int32_t /*handleId*/) {}
};
void GameObjectPhysics_SetLink(GameObjectPhysicsLink* link);
GameObjectPhysicsLink* GameObjectPhysics_Link();

// ---- replication descriptors -----------------------------------------------------

constexpr uint8_t kNetFieldNotApplied = 4;
struct NetFieldEntry {
  uint32_t offset;
  uint8_t flags;
};
struct NetStateDescriptor {
  uint32_t baseOffset;
  uint32_t count;
  const NetFieldEntry* entries;
};
class NetDescriptorSource {
 public:
  virtual ~NetDescriptorSource() = default;
  virtual const NetStateDescriptor* Find(uint32_t /*key*/) { return nullptr; }
};
void NetDescriptors_SetSource(NetDescriptorSource* source);
const NetStateDescriptor* NetDescriptors_Find(uint32_t key);
// True when the descriptor marks the field at this record offset as not
// applied (flag byte 4); no descriptor skips nothing.
bool NetStateDescriptor_Skips(const NetStateDescriptor* descriptor, uint32_t fieldOffset);
