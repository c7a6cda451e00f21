// PhysicalObject: the level entity (class 2) behind every object of the
// world that has a rigid body. It owns the PhysicsHandle, the health, the
// model and animation state, the parent attachment and the behaviour-tree
// instance, loads and saves them, and drives the in-world GameObject that
// shares its GUID only by posting messages to that GUID (destination kind 2).
//
// Classes built on it (physics objects, lifts, pickups, the game's
// classes) derive from it in a single chain and share its one Entity part;
// the Entity core below is the virtual base that a class which is also a
// runtime object shares.
//
//   class Crate : public PhysicalObject {
//    public:
//     explicit Crate(EntityGuid id) : PhysicalObject(2, id) {}
//   };
//   PhysicalObject* p = PhysicalObject_FindByGuid(guid);
//   PhysicalObject_ApplyDamage(p, 10.0f);
//
// Every body operation does nothing (or answers the origin, the identity or
// zero) while `handle` is null.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class BoxVolume;
class BTInstance;
class PhysicalObjectBTOwner;
struct EntitySet;
struct ExplosionDefinition;
struct PhysicsHandle;
struct RayHit;
struct RayQuery;

constexpr uint16_t kPhysicalObjectClassId = 2;
constexpr const char* kPhysicalObjectClassName = "OrvexEntityClass_PhysicalObject";

// netFlags (also the state flags of the replicated record).
constexpr uint32_t kPhysNetRender2 = 0x1u;
constexpr uint32_t kPhysNetStatic = 0x2u;
constexpr uint32_t kPhysNetCollisionsOff = 0x4u;
constexpr uint32_t kPhysNetNeverBlocks = 0x8u;
constexpr uint32_t kPhysNetRayIgnored = 0x10u;
constexpr uint32_t kPhysNetRender4 = 0x20u;
constexpr uint32_t kPhysNetHidden = 0x40u;
constexpr uint32_t kPhysNetTinted = 0x80u;
constexpr uint32_t kPhysNetBlocksLinks = 0x200u;
constexpr uint32_t kPhysNetNoRayNoBlock = 0x400u;
constexpr uint32_t kPhysNetRayIgnored2 = 0x1000u;
constexpr uint32_t kPhysNetStaticBody = 0x2000u;
constexpr uint32_t kPhysNetKinematicAttach = 0x4000u;

// localFlags.
constexpr uint32_t kPhysLocalDamageable = 0x1u;
constexpr uint32_t kPhysLocalLinksBlocked = 0x2u;
constexpr uint32_t kPhysLocalParked = 0x4u;
constexpr uint32_t kPhysLocalHasBehaviour = 0x8u;

// One link of the navigation graph: waypoint index and link slot.
struct WaypointLinkRef {
  uint16_t node;
  uint16_t link;
};

struct NamedLink {
  uint32_t key;     // name hash
  uint16_t script;  // message-script index, 0xFFFF none
};

struct NetMessage;

// What a spawner tells the object it spawned: the GS2 node to start at,
// bit 4 "placed at that node" and the request's flags.
struct PhysicalSpawnSettings {
  EntityGuid gs2Node = kEntityGuidNone;
  uint32_t flags = 0;
  uint32_t requestFlags = 0;
};

class PhysicalObject : public Entity {
 public:
  // The Entity part with the class id and GUID (999: a new dynamic GUID),
  // the defaults, and the PhysicalObject set.
  PhysicalObject(uint16_t classId, EntityGuid guid);
  ~PhysicalObject() override;

  // ---- Entity interface ----
  void OnDestroyNotice() override;  // PhysicalObject_LeaveWorld
  void InitialiseState() override;  // PhysicalObject_Restart
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  bool IsA(uint32_t id) override { return id == kPhysicalObjectClassId || id == classId; }
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  bool SetProperty(uint32_t nameHash, const VariantPtr* value) override;
  bool GetPosition(float* outXyz) override;
  void ApplyBlueprint(const AttribSet* blueprint) override;  // to the behaviour instance
  void SendInitialState(uint8_t newState) override;
  void OnStateTransition(uint8_t oldState, uint8_t newState) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsSavedInState() override { return true; }

  // ---- the PhysicalObject interface ----
  virtual float GetHealth() { return health; }
  virtual bool UpdateBlockedLinks();
  virtual void RefreshLinkBlock(bool release);
  virtual Vec3 GetWorldPosition();
  virtual Matrix3 GetOrientation();
  virtual Vec3 GetVelocity();
  virtual void AddVelocity(const Vec3& v);
  virtual void SetLinearVelocity(const Vec3& v);
  virtual Vec3 GetAngularVelocity();
  virtual void SetAngularVelocity(const Vec3& w);
  virtual void SetWorldPosition(const Vec3& p);
  virtual void SetOrientation(const Matrix3& m);
  virtual void SetTransform(const Vec3& position, const Matrix3& rotation, bool send);
  virtual void StartBehaviour();
  virtual void StopBehaviour();
  virtual void OnKilled();
  virtual bool RayTest(const RayQuery& query, RayHit* hit);
  // Called when bit 0x80 of netFlags changes (the physics object clears
  // its announced mark here).
  virtual void OnTintChanged() {}
  virtual void ApplyRadialPush(const Vec3& origin, const Vec3& offset, const ExplosionDefinition& definition,
                               EntityGuid source);
  virtual void AddImpulseAtPoint(const Vec3& impulse, const Vec3& point, bool asVelocityChange);
  virtual void AddImpulse(const Vec3& impulse, bool asVelocityChange);
  virtual void OnDestroyRequested();
  virtual void FireKilledEvent();
  // Receives the flag of message 165.
  virtual void OnSuppressed(bool /*suppressed*/) {}
  virtual BTInstance* CreateBehaviour();
  virtual void DeleteBehaviour(BTInstance* instance);
  virtual bool IsAlive() { return health > 0.0f; }
  virtual void ApplyPushMessage(const NetMessage* message);

  // ---- fields ----
  PhysicsHandle* handle = nullptr;
  uint32_t netFlags = 0;
  int32_t namedLinkCount = 0;
  NamedLink* namedLinks = nullptr;
  uint32_t models[3] = {0, 0, 0};
  uint32_t animId = 0;
  uint32_t animFlags = 0x10000u;
  float animElapsed = 0.0f;
  float animEnd = 1.0f;
  float health = 1.0f;
  float maxHealth = 1.0f;
  uint32_t shapeKey = 0xFFFFFFFFu;
  // The attachment parent (999: none); hides Entity::parentGuid inside this class.
  EntityGuid parentGuid = kEntityGuidNone;
  uint32_t parentBone = 0;
  int32_t savedBodyType = 2;
  uint16_t texAnimSpeed = 100;
  uint8_t texAnimIndex = 0;
  uint32_t blockedLinkCount = 0;
  WaypointLinkRef* blockedLinks = nullptr;
  uint32_t localFlags = 0;
  PhysicalObjectBTOwner* behaviourOwner = nullptr;
  BTInstance* behaviour = nullptr;
  NetMessage* deferredMessage = nullptr;

  // ---- spawners: the record a spawner fills (null: the object has none)
  // and the notice that it was spawned (owner and point GUIDs, 999 none).
  virtual PhysicalSpawnSettings* SpawnSettings() { return nullptr; }
  virtual void OnSpawnedBy(EntityGuid /*owner*/, EntityGuid /*spawnPoint*/) {}
};

// The set of every PhysicalObject by GUID (1024 buckets).
EntitySet* EntitySets_PhysicalObjects();
// Skips objects pending destruction; nothing while the level is cleared.
PhysicalObject* PhysicalObject_FindByGuid(EntityGuid guid);

// The class-2 creator.
Entity* PhysicalObject_Create(EntityGuid guid);

// Wrappers with the operation names of the interface.
inline float PhysicalObject_GetHealth(PhysicalObject* o) { return o->GetHealth(); }
inline Vec3 PhysicalObject_GetPosition(PhysicalObject* o) { return o->GetWorldPosition(); }
inline Matrix3 PhysicalObject_GetOrientation(PhysicalObject* o) { return o->GetOrientation(); }
inline Vec3 PhysicalObject_GetVelocity(PhysicalObject* o) { return o->GetVelocity(); }
inline void PhysicalObject_SetPosition(PhysicalObject* o, const Vec3& p) { o->SetWorldPosition(p); }
inline void PhysicalObject_SetOrientation(PhysicalObject* o, const Matrix3& m) { o->SetOrientation(m); }
inline bool PhysicalObject_IsAlive(PhysicalObject* o) { return o->IsAlive(); }
inline bool PhysicalObject_UpdateBlockedLinks(PhysicalObject* o) { return o->UpdateBlockedLinks(); }
inline void PhysicalObject_RefreshLinkBlock(PhysicalObject* o, bool release) { o->RefreshLinkBlock(release); }

void PhysicalObject_SetNetFlags(PhysicalObject* object, uint32_t flags);
void PhysicalObject_ApplyDamage(PhysicalObject* object, float amount);
bool PhysicalObject_IsDamageable(const PhysicalObject* object);
void PhysicalObject_RebuildShape(PhysicalObject* object);
// The shape for a body: the game's shape provider, then the collision shape
// of models[0] of the PhysicalObject with that GUID, then a shared default.
BoxVolume* PhysicalObject_FindCollisionShape(uint32_t shapeKey, EntityGuid guid);
bool PhysicalObject_GetLocatorTransform(PhysicalObject* object, uint32_t nameHash, Vec3* outPosition,
                                        Matrix3* outRotation, bool cached);
void PhysicalObject_PlaySoundEvent(PhysicalObject* object, uint32_t eventHash, bool restart);
void PhysicalObject_PlaySound(PhysicalObject* object, uint32_t soundHash);
void PhysicalObject_SetSuppressed(PhysicalObject* object, bool suppressed);
// payload: the 32-byte block of message 8 (null: nothing happens).
void PhysicalObject_PlayAnimation(PhysicalObject* object, const void* payload, uint32_t length);
bool PhysicalObject_AttachToParent(PhysicalObject* object, EntityGuid parent, uint32_t parentBone, bool kinematic);
bool PhysicalObject_AttachWithOffset(PhysicalObject* object, EntityGuid parent, const Vec3& offset,
                                     const Quat& rotation, uint32_t parentBone);
bool PhysicalObject_AttachAtPoint(PhysicalObject* object, EntityGuid parent, uint32_t bone, uint32_t value,
                                  const Vec3& point);
bool PhysicalObject_Detach(PhysicalObject* object);
void PhysicalObject_NotifyBehaviour(PhysicalObject* object, bool active);
void PhysicalObject_PostBehaviourFreeze(PhysicalObject* object, bool frozen);
void PhysicalObject_RunNamedLinks(PhysicalObject* object, uint32_t key);
bool PhysicalObject_FindEntityPosition(EntityGuid guid, Vec3* out);
// Park: disable the body while the entity does not run; unpark undoes it.
void PhysicalObject_Park(PhysicalObject* object);
void PhysicalObject_Unpark(PhysicalObject* object);
// The body's type, or -1 without a body.
int32_t PhysicalObject_BodyType(const PhysicalObject* object);
// The body is disabled (with its contacts cleared) or enabled again.
void PhysicalObject_SetBodyDisabled(PhysicalObject* object, bool disabled);

// Posting to the in-world object (own GUID, destination kind 2). False when
// nothing could be posted (no pool, no free message, no payload buffer).
bool PhysicalObject_Post(PhysicalObject* object, uint16_t type, const void* payload, uint32_t length,
                         bool reliable);
// Forwards a copy of a received message (flag 0x2 set) to the given
// destination kind with the own GUID as target.
bool PhysicalObject_Forward(PhysicalObject* object, const NetMessage* message, uint32_t destination,
                            bool reliable);
// Who may send a message type from another machine: the host only, the host
// or the owning machine, or nobody checked (local messages always pass).
// A refused message is printed.
bool PhysicalObject_AcceptMessage(const PhysicalObject* object, const NetMessage* message);

// The 80-byte record of message 152 filled from this object.
void PhysicalObject_WriteNetState(PhysicalObject* object, uint8_t record[80]);
// Posts message 152 with that record; false when nothing was posted.
bool PhysicalObject_PostNetState(PhysicalObject* object);
// The descriptor builder of message 152 for classes 7 and 21.
bool PhysicalObject_BuildNetDescriptor(uint32_t messageType, uint32_t classId);
// The physical object's 14 fields of that descriptor, for classes whose
// record extends the 80 bytes.
struct NetMsgDesc;
void PhysicalObject_AddNetFields(NetMsgDesc* descriptor);

// ---- the saved block ----
constexpr uint32_t kPhysicalObjectBlockVersion = 30;
constexpr uint32_t kPhysicalObjectBlockOldest = 16;
void PhysicalObject_Save(PhysicalObject* object, ChunkWriter* writer);
// False when the block was refused (unknown version, impossible count,
// truncated): the fields after the Entity block are then unchanged.
bool PhysicalObject_Load(PhysicalObject* object, ChunkReader* reader);
// The two halves of the load, for classes whose own block (read between
// them) makes the body: the fields, then the shape, the transform, the
// velocities and the flag fix-ups.
struct PhysicalObjectLoadedState {
  bool read = false;  // false: nothing to apply (an old or refused block)
  uint32_t version = 0;
  Vec3 position{0, 0, 0};
  Quat rotation{0, 0, 0, 1};
  Vec3 velocity{0, 0, 0};
  Vec3 spin{0, 0, 0};
  bool asleep = true;
};
bool PhysicalObject_ReadBlock(PhysicalObject* object, ChunkReader* reader, PhysicalObjectLoadedState* out);
void PhysicalObject_FinishLoad(PhysicalObject* object, const PhysicalObjectLoadedState& state);

// ---- waypoint link blocking ----
void PhysicalObject_BeginLinkScan();
void PhysicalObject_EndLinkScan();
void PhysicalObject_SetLinksBlocked(PhysicalObject* object, bool blocked);

// Installs class 2's creator, the descriptor builder, the ray passes, the
// game objects' physics link and the area-effect receiver.
void PhysicalObjects_Install();
