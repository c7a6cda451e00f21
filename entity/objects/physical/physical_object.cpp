// PhysicalObject: construction, the set, the body operations, posting to
// the in-world object, flags, damage, state changes, shape, pushes,
// attachment, the behaviour instance and the per-frame update.
#include "entity/objects/physical/physical_object.h"

#include <cmath>
#include <cstring>

#include "entity/core/entity_set.h"
#include "entity/core/explosion_definition.h"
#include "entity/objects/game_object.h"
#include "entity/objects/game_object_net_state.h"
#include "entity/objects/physical/bt_owner.h"
#include "entity/objects/physical/physical_services.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/math/aabb.h"
#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/body_placement.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "physics/geometry/ray_query.h"
#include "physics/world/physics_world.h"

// ---- the set ------------------------------------------------------------------

EntitySet* EntitySets_PhysicalObjects() {
  static EntitySet set;
  // The comma expression makes the initialiser run exactly once, on the first call. Building the
  // set on demand lets constructors use it without depending on the start-up order of other files.
  static bool made = (EntitySet_InitEntities(&set, 10), true);
  (void)made;
  return &set;
}

// Callers must expect null even for an object that still exists: objects pending destruction are
// hidden, and nothing is found while the level is clearing.
PhysicalObject* PhysicalObject_FindByGuid(EntityGuid guid) {
  if (guid == kEntityGuidNone || EntityLevel_IsClearing()) return nullptr;
  Entity* e = EntitySet_FindEntityByGuid(EntitySets_PhysicalObjects(), guid);
  if (!e || EntityCore_IsPending(e)) return nullptr;
  return static_cast<PhysicalObject*>(e);
}

// ---- construction -----------------------------------------------------------

PhysicalObject::PhysicalObject(uint16_t cls, EntityGuid id) : Entity(cls, id) {
  // A second object under a GUID already held stays out of the set.
  if (!EntitySet_FindEntityByGuid(EntitySets_PhysicalObjects(), guid))
    EntitySet_InsertEntity(EntitySets_PhysicalObjects(), this);
}

// OnDestroyNotice may have released several of these members already; it nulls them, so each is
// released once. The behaviour instance goes before its owner because it was created with that
// owner.
PhysicalObject::~PhysicalObject() {
  if (handle) PhysicsHandle_Destroy(handle);
  handle = nullptr;
  if (behaviour) DeleteBehaviour(behaviour);
  behaviour = nullptr;
  delete behaviourOwner;
  behaviourOwner = nullptr;
  Heap_Free(namedLinks);
  namedLinks = nullptr;
  namedLinkCount = 0;
  Heap_Free(blockedLinks);
  blockedLinks = nullptr;
  blockedLinkCount = 0;
  if (deferredMessage) NetMessage_Free(deferredMessage);
  deferredMessage = nullptr;
  // Removed by identity: a lookup by GUID skips an entity pending
  // destruction, which would leave the set pointing at this freed object.
  EntitySet_RemoveEntityBoth(EntitySets_PhysicalObjects(), this);
}

Entity* PhysicalObject_Create(EntityGuid guid) { return new PhysicalObject(kPhysicalObjectClassId, guid); }

// Always succeeds; without a body handle the position is the origin.
bool PhysicalObject::GetPosition(float* outXyz) {
  const Vec3 p = GetWorldPosition();
  outXyz[0] = p.x;
  outXyz[1] = p.y;
  outXyz[2] = p.z;
  return true;
}

// ---- body operations --------------------------------------------------------

Vec3 PhysicalObject::GetWorldPosition() { return handle ? PhysicsHandle_GetPosition(handle) : Vec3{0, 0, 0}; }
// Without a body the identity stands in, so callers can always use the columns as axes.
Matrix3 PhysicalObject::GetOrientation() {
  return handle ? PhysicsHandle_GetOrientation(handle) : Matrix3_Identity();
}
Vec3 PhysicalObject::GetVelocity() { return handle ? PhysicsHandle_GetLinearVelocity(handle) : Vec3{0, 0, 0}; }
void PhysicalObject::AddVelocity(const Vec3& v) {
  // The last argument asks for a velocity change instead of an impulse.
  if (handle) PhysicsHandle_AddImpulse(handle, v, true);
}
void PhysicalObject::SetLinearVelocity(const Vec3& v) {
  if (handle) PhysicsHandle_SetLinearVelocity(handle, v);
}
Vec3 PhysicalObject::GetAngularVelocity() {
  if (!handle) return Vec3{0, 0, 0};
  const PhysicsBody* body = Physics_GetBody(handle->bodyId);
  const float step = Physics_World()->stepLength;
  // The body stores its rotation per step, so it is divided by the step length: 0.05 per step of
  // 0.02 gives 2.5. The negated test rejects a zero or NaN step before the division.
  if (!body || !(step > 0.0f)) return Vec3{0, 0, 0};
  return Vec3{body->angularVelocity.x / step, body->angularVelocity.y / step, body->angularVelocity.z / step};
}
void PhysicalObject::SetAngularVelocity(const Vec3& w) {
  if (handle) PhysicsHandle_SetAngularVelocity(handle, w);
}
// Kinematic bodies (flag 0x40) move there, all others are placed.
void PhysicalObject::SetWorldPosition(const Vec3& p) {
  if (handle) PhysicsHandle_SetPosition(handle, p);
}
void PhysicalObject::SetOrientation(const Matrix3& m) {
  if (handle) PhysicsHandle_SetOrientation(handle, m);
}
void PhysicalObject::AddImpulseAtPoint(const Vec3& impulse, const Vec3& point, bool asVelocityChange) {
  if (handle) PhysicsHandle_AddImpulseAtPoint(handle, impulse, point, asVelocityChange);
}
void PhysicalObject::AddImpulse(const Vec3& impulse, bool asVelocityChange) {
  if (handle) PhysicsHandle_AddImpulse(handle, impulse, asVelocityChange);
}

int32_t PhysicalObject_BodyType(const PhysicalObject* o) { return o->handle ? o->handle->type : -1; }

namespace {
// An object without a handle or body reports false, not disabled.
bool PhysObjBodyDisabled(const PhysicalObject* o) {
  const PhysicsBody* body = o->handle ? Physics_GetBody(o->handle->bodyId) : nullptr;
  return body && (body->flags & kBodyDisabled) != 0;
}
}  // namespace

// Goes further than disabling the handle: contacts are cleared when the body is switched off, and
// a static body marks the static grid for rebuilding in both directions.
void PhysicalObject_SetBodyDisabled(PhysicalObject* o, bool disabled) {
  if (!o->handle) return;
  PhysicsHandle_SetDisabled(o->handle, disabled);
  PhysicsBody* body = Physics_GetBody(o->handle->bodyId);
  if (!body) return;
  if (disabled) PhysicsBody_ClearContacts(body);
  if (o->handle->type == kPhysicsBodyStatic) Physics_World()->staticGridDirty = 1;
}

// Works without a body too: the message is still sent when asked for, with the values given rather
// than values read back.
void PhysicalObject::SetTransform(const Vec3& position, const Matrix3& rotation, bool send) {
  if (handle) {
    PhysicsHandle_Teleport(handle, position);
    PhysicsHandle_SetOrientation(handle, rotation);
  }
  if (!send) return;
  Quat q;
  Matrix3_ToQuat(&q, rotation);
  // Seven floats, 28 bytes: position at byte 0 and rotation at byte 12, which is how HandleMessage
  // reads type 184.
  float payload[7] = {position.x, position.y, position.z, q.x, q.y, q.z, q.w};
  PhysicalObject_Post(this, 184, payload, sizeof(payload), true);
}

// ---- posting --------------------------------------------------------------------

bool PhysicalObject_Post(PhysicalObject* o, uint16_t type, const void* payload, uint32_t length, bool reliable) {
  // Type 165 goes out with subtype 0 instead of the class id.
  NetMessage* m = NetMessage_Alloc(type, length, type == 165 ? 0 : o->classId, payload);
  if (!m) return false;
  // The pool decided where the payload lives (scratch or owned, flag 0x4).
  m->flags &= ~(kNetMessageReliable | kNetMessageForwarded);
  if (reliable) m->flags |= kNetMessageReliable;
  m->time = GameClock_Time();
  m->destination = kNetDestLocalObject;
  m->target = o->guid;
  m->sender = kNetMachineLocal;
  // Hands the message over; it is neither read nor freed here afterwards.
  NetMessage_Route(m, true, true);
  return true;
}

// Works on a clone, so the caller keeps the original and must still free it if it owns it. Passing
// false for reliable does not clear a reliable flag the original already had.
bool PhysicalObject_Forward(PhysicalObject* o, const NetMessage* message, uint32_t destination, bool reliable) {
  NetMessage* copy = NetMessage_Clone(message);
  if (!copy) return false;
  copy->destination = destination;
  copy->flags |= kNetMessageForwarded;
  if (reliable) copy->flags |= kNetMessageReliable;
  // An object without a GUID leaves the original target in place.
  if (o->guid != kEntityGuidNone) copy->target = o->guid;
  NetMessage_Route(copy, true, true);
  return true;
}

// ---- flags and damage ---------------------------------------------------------

void PhysicalObject_SetNetFlags(PhysicalObject* o, uint32_t flags) {
  const uint32_t old = o->netFlags;
  o->netFlags = flags;
  // Only bits that differ trigger work, so setting the same flags again has no side effects.
  const uint32_t changed = old ^ flags;
  if ((changed & kPhysNetCollisionsOff) && o->handle) {
    if (flags & kPhysNetCollisionsOff) {
      PhysicsHandle_SetDisabled(o->handle, true);
      // Clears the parked mark so that a later Unpark cannot switch the body back on against the
      // flag.
      o->localFlags &= ~kPhysLocalParked;
    } else if (!(flags & kPhysNetRayIgnored)) {
      // A body may be enabled only while the object runs. Otherwise it is marked as parked, and
      // Unpark enables it when the object starts running.
      if (EntityCore_IsRunning(o)) PhysicsHandle_SetDisabled(o->handle, false);
      else o->localFlags |= kPhysLocalParked;
    }
  }
  if (changed & kPhysNetTinted) {
    o->OnTintChanged();
    o->NetUpdate();
  }
}

// Requiring health above zero means a dead object takes no further damage, so ApplyDamage does not
// kill it twice unless its health is restored in between.
bool PhysicalObject_IsDamageable(const PhysicalObject* o) {
  return (o->localFlags & kPhysLocalDamageable) && o->health > 0.0f && !EntityCore_IsPending(o) &&
         !EntityLevel_IsClearing();
}

namespace {
// Checks everything PhysObjRunScript takes for granted: the table exists, the index is in range
// and the script has entries.
bool PhysObjScriptValid(uint16_t index) {
  if (index == kMessageScriptNone) return false;
  const MessageScriptTable* table = MessageScriptTable_Get();
  if (!table || index >= table->scriptCount || !table->scripts) return false;
  return table->scripts[index].entryCount != 0;
}

// The index must have passed PhysObjScriptValid, since the table is used here without a test.
void PhysObjRunScript(uint16_t index, EntityGuid subject) {
  MessageScript_Run(&MessageScriptTable_Get()->scripts[index], subject, 0.0f, nullptr);
}
}  // namespace

void PhysicalObject_ApplyDamage(PhysicalObject* o, float amount) {
  if (!PhysicalObject_IsDamageable(o)) return;
  const float oldHealth = o->GetHealth();
  o->health -= amount;
  // The negated test treats NaN as death too. Health is zeroed before OnKilled so that the
  // handlers there see a dead object.
  if (!(o->health > 0.0f)) {
    o->health = 0.0f;
    o->OnKilled();
  }
  const float newHealth = o->GetHealth();
  for (int32_t i = 0; i < o->linkCount; ++i) {
    const EventLink link = o->links[i];
    // Keys 15 to 114 stand for thresholds of 0 to 99 percent of maximum health; links with other
    // keys are not health events.
    if (link.eventKey < 15 || link.eventKey > 114 || !PhysObjScriptValid(link.scriptIndex)) continue;
    const float threshold = float(link.eventKey - 15) * o->maxHealth * 0.01f;
    // Fires only on the way down through the threshold. Key 65 means 50 percent: with a maximum of
    // 200, going from 120 to 90 crosses 100 and fires, while going from 90 to 80 does not.
    if (oldHealth > threshold && newHealth <= threshold) PhysObjRunScript(link.scriptIndex, o->guid);
  }
}

namespace {
void PhysObjNotifySpawners(PhysicalObject* o, bool killed) {
  SpawnerService* spawners = SpawnerService_Get();
  // The spawned set is cleaned up here only when the spawn points did not accept the notice. The
  // spawn controllers are told in either case.
  if (spawners->InSpawnedSet(o->guid) && !SpawnPoints_NotifyObjectRemoved(o->guid, killed))
    spawners->RemoveFromSpawnedSet(o->guid);
  SpawnControllers_NotifyObjectRemoved(o->guid, killed);
}
}  // namespace

// Sets health itself, so it also holds when called without ApplyDamage. The behaviour is
// deactivated before the killed event runs scripts, and the spawners hear of it last.
void PhysicalObject::OnKilled() {
  health = 0.0f;
  PhysicalObject_NotifyBehaviour(this, false);
  FireKilledEvent();
  PhysObjNotifySpawners(this, true);
}

// Called before the object is destroyed, so the linked scripts can still refer to it.
void PhysicalObject::OnDestroyRequested() { Entity_FireEventLinks(this, 119); }
void PhysicalObject::FireKilledEvent() { Entity_FireEventLinks(this, 3); }

// Runs all links with this key, not just the first; links with an invalid script are passed over.
void PhysicalObject_RunNamedLinks(PhysicalObject* o, uint32_t key) {
  for (int32_t i = 0; i < o->namedLinkCount; ++i)
    if (o->namedLinks[i].key == key && PhysObjScriptValid(o->namedLinks[i].script))
      PhysObjRunScript(o->namedLinks[i].script, o->guid);
}

// ---- state changes --------------------------------------------------------------

void PhysicalObject_Park(PhysicalObject* o) {
  // A body that is already disabled is not marked, so the parked flag means that the body is off
  // only because the object is not running. Attachment, for one, disables bodies for its own
  // reasons.
  if (!o->handle || PhysObjBodyDisabled(o) || (o->netFlags & kPhysNetCollisionsOff)) return;
  o->localFlags |= kPhysLocalParked;
  PhysicsHandle_SetDisabled(o->handle, true);
  // Must follow the disabling, because it reads the body's disabled flag to lift the link block.
  o->RefreshLinkBlock(false);
}

void PhysicalObject_Unpark(PhysicalObject* o) {
  // Without the mark, something other than Park switched the body off, and it has to stay off.
  if (!(o->localFlags & kPhysLocalParked)) return;
  o->localFlags &= ~kPhysLocalParked;
  if (o->handle) PhysicsHandle_SetDisabled(o->handle, false);
  o->RefreshLinkBlock(false);
}

// Applies a state without a previous one to compare. State 1 enables updates and the body before
// the behaviour starts; other states stop the behaviour first and then shut the rest down.
void PhysicalObject::SendInitialState(uint8_t newState) {
  if (newState == 1) {
    EnableUpdates();
    PhysicalObject_Unpark(this);
    if (behaviour && IsAlive()) PhysicalObject_NotifyBehaviour(this, true);
    return;
  }
  if (behaviour) {
    // State 3 freezes the behaviour, which can be resumed; other states deactivate it.
    if (newState == 3) PhysicalObject_PostBehaviourFreeze(this, true);
    else PhysicalObject_NotifyBehaviour(this, false);
  }
  PhysicalObject_Park(this);
  DisableUpdates();
}

// On leaving state 1 the behaviour and body stop before the core transition; on entering it the
// core goes first, so the body and behaviour start on top of it. Moves between states other than 1
// match no branch and do nothing here.
void PhysicalObject::OnStateTransition(uint8_t oldState, uint8_t newState) {
  if (oldState == 1 && newState == 3) {
    if (behaviour) PhysicalObject_PostBehaviourFreeze(this, true);
    PhysicalObject_Park(this);
    EntityCore_OnStateTransition(this, oldState, newState);
  } else if (oldState == 3 && newState == 1) {
    EntityCore_OnStateTransition(this, oldState, newState);
    PhysicalObject_Unpark(this);
    if (behaviour && IsAlive()) {
      // The instance may not have been enabled before the freeze, so it is activated first and
      // then unfrozen.
      if (!(behaviour->flags & kBTInstanceEnabled)) PhysicalObject_NotifyBehaviour(this, true);
      PhysicalObject_PostBehaviourFreeze(this, false);
    }
  } else if (newState == 1 && oldState != 1) {
    EntityCore_OnStateTransition(this, oldState, newState);
    PhysicalObject_Unpark(this);
    if (behaviour && IsAlive()) PhysicalObject_NotifyBehaviour(this, true);
  } else if (oldState == 1 && newState != 1) {
    if (behaviour) PhysicalObject_NotifyBehaviour(this, false);
    PhysicalObject_Park(this);
    EntityCore_OnStateTransition(this, oldState, newState);
  }
}

// Bit 0 of ownState decides whether the object starts active. The link block comes last, so it
// reflects the body as the earlier steps left it.
void PhysicalObject::InitialiseState() {
  EntityCore_SetActive(this, (ownState & 1) != 0);
  if (behaviour) behaviour->PostLoad();
  RefreshLinkBlock(false);
}

void PhysicalObject::OnDestroyNotice() {
  if (handle) PhysicsHandle_Destroy(handle);
  handle = nullptr;
  // The links must be unblocked while the list naming them still exists; freeing it first would
  // leave them blocked for good.
  if (localFlags & kPhysLocalLinksBlocked) PhysicalObject_SetLinksBlocked(this, false);
  Heap_Free(blockedLinks);
  blockedLinks = nullptr;
  blockedLinkCount = 0;
  StopBehaviour();
  // Passes false because this is a removal, not a kill; OnKilled passes true.
  PhysObjNotifySpawners(this, false);
  coreFlags |= kCoreFlagDestroyNoticeDone;
}

void PhysicalObject::ApplyBlueprint(const AttribSet* blueprint) {
  if (behaviour) behaviour->ApplySettings(blueprint);
}

// ---- shape ----------------------------------------------------------------------

namespace {
// A unit cube centred on the origin. All objects that fall back to it share this one instance, so
// it must not be altered or freed through them.
BoxVolume* PhysObjDefaultShape() {
  static BoxVolume shape;
  static bool made = (BoxVolume_ConstructFromMinMax(&shape, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f), true);
  (void)made;
  return &shape;
}
}  // namespace

// Tries the game's provider, then the object's first model, then the shared default, so the result
// is never null.
BoxVolume* PhysicalObject_FindCollisionShape(uint32_t shapeKey, EntityGuid guid) {
  if (GameShapeProviderFn provider = Game_ShapeProvider())
    if (BoxVolume* shape = provider(shapeKey, guid)) return shape;
  if (PhysicalObject* o = PhysicalObject_FindByGuid(guid))
    if (o->models[0] != 0)
      if (BoxVolume* shape = ModelTableService_Get()->CollisionShape(o->models[0])) return shape;
  return PhysObjDefaultShape();
}

// Only ever disables the body; clearing the flags and calling this again does not enable it. The
// new shape is set either way, ready for when the body is switched on.
void PhysicalObject_RebuildShape(PhysicalObject* o) {
  if (!o->handle) return;
  if (o->netFlags & (kPhysNetTinted | kPhysNetRayIgnored | kPhysNetCollisionsOff))
    PhysicalObject_SetBodyDisabled(o, true);
  PhysicsHandle_SetShape(o->handle, PhysicalObject_FindCollisionShape(o->shapeKey, o->guid));
}

// The hit gets its owner only after the shape reports a hit, so a miss does not change the owner
// left by an earlier object.
bool PhysicalObject::RayTest(const RayQuery& query, RayHit* hit) {
  if (query.ignoreGuid == guid) return false;
  if (netFlags & (kPhysNetRayIgnored | kPhysNetNoRayNoBlock | kPhysNetRayIgnored2)) return false;
  if (!handle || !handle->shape) return false;
  const Vec3 position = GetWorldPosition();
  const Matrix3 rotation = GetOrientation();
  if (!handle->shape->RayCast(&position, &rotation, query, hit)) return false;
  hit->ownerGuid = guid;
  return true;
}

// A game object must exist in either case. With a model instance the answer comes from its bones
// alone, and a missing bone fails without trying the model table. Without one, the table's locator
// is placed relative to the body. Either output may be null.
bool PhysicalObject_GetLocatorTransform(PhysicalObject* o, uint32_t nameHash, Vec3* outPosition,
                                        Matrix3* outRotation, bool cached) {
  (void)cached;
  if (nameHash == 0) return false;
  GameObject* g = GameObject_FindByGuid(o->guid);
  if (!g) return false;
  if (ObjectModel* mesh = g->GetModelInstance()) {
    Matrix3 rotation;
    Vec3 position;
    if (!ObjectModel_FindBoneByHash(mesh, nameHash, &rotation, &position, 1, -1)) return false;
    if (outPosition) *outPosition = position;
    if (outRotation) *outRotation = rotation;
    return true;
  }
  Vec3 local{0, 0, 0};
  Matrix3 localRotation = Matrix3_Identity();
  if (!ModelTableService_Get()->Locator(o->models[0], nameHash, &local, &localRotation)) return false;
  const Matrix3 orientation = o->GetOrientation();
  // Table locators are in the object's own space, so they are rotated and then moved. With no
  // rotation, a body at (5, 0, 0) and a locator at (0, 2, 0) give (5, 2, 0).
  if (outPosition) *outPosition = Vec3_Add(Matrix3_MulVec3(orientation, local), o->GetWorldPosition());
  if (outRotation) Matrix3_Mul(orientation, outRotation, localRotation);
  return true;
}

// ---- pushes -----------------------------------------------------------------------

bool PhysicalObject_FindEntityPosition(EntityGuid guid, Vec3* out) {
  if (guid == kEntityGuidNone) return false;
  if (PhysicalObject* o = PhysicalObject_FindByGuid(guid)) {
    *out = o->GetWorldPosition();
    return true;
  }
  // Containers are not in the physical set, so they are looked up separately.
  if (Entity* container = ContainerEntity_FindByGuid(guid, true)) {
    float xyz[3];
    if (container->GetPosition(xyz)) {
      *out = Vec3{xyz[0], xyz[1], xyz[2]};
      return true;
    }
  }
  return false;
}

void PhysicalObject::ApplyPushMessage(const NetMessage* m) {
  // Repeats the length check of the message filter, because this method can also be called
  // directly.
  if (!m || !m->payload || m->payloadLength < 28) return;
  const uint8_t* p = static_cast<const uint8_t*>(m->payload);
  Vec3 offset;
  uint32_t source = 0, key = 0;
  float yaw = 0.0f, pitch = 0.0f;
  std::memcpy(&offset, p, 12);
  std::memcpy(&source, p + 12, 4);
  std::memcpy(&key, p + 16, 4);
  std::memcpy(&yaw, p + 20, 4);
  std::memcpy(&pitch, p + 24, 4);
  Vec3 origin{0, 0, 0};
  // Without a source the origin is made up one unit from the object, from yaw and pitch. Both at
  // zero put it at (0, 0, -1) from the object, so the push runs along +z.
  if (source == kEntityGuidNone) {
    origin = Vec3_Add(GetWorldPosition(),
                      Vec3{-std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)});
  } else if (!PhysicalObject_FindEntityPosition(source, &origin) &&
             !PhysicalObject_FindEntityPosition(m->target, &origin)) {
    // Neither the source nor the message's target has a position, so there is no direction to push
    // in.
    return;
  }
  ExplosionDefinition definition{};
  if (!ExplosionDefinition_Read(&definition, key)) return;
  ApplyRadialPush(origin, offset, definition, m->target);
}

void PhysicalObject::ApplyRadialPush(const Vec3& origin, const Vec3& offset, const ExplosionDefinition& definition,
                                     EntityGuid /*source*/) {
  if (!handle) return;
  const PhysicsBody* body = Physics_GetBody(handle->bodyId);
  // Prefers the body's centre to the handle's position, so the push is aimed at the point it acts
  // on.
  const Vec3 centre = body ? Vec3{body->centre.x, body->centre.y, body->centre.z} : GetWorldPosition();
  Vec3 direction = Vec3_Sub(centre, origin);
  const float d = Vec3_Length(direction);
  // An origin exactly at the centre has no direction; +y is used and the division by zero avoided.
  direction = d > 0.0f ? Vec3_Scale(direction, 1.0f / d) : Vec3{0.0f, 1.0f, 0.0f};
  const float strength = ExplosionDefinition_Push(&definition, d);
  if (strength == 0.0f) return;
  // The offset moves the point of attack away from the centre, while the direction still comes
  // from the centre itself.
  AddImpulseAtPoint(Vec3_Scale(direction, strength), Vec3_Add(centre, offset), true);
}

// ---- attachment ---------------------------------------------------------------

namespace {
// Attach payloads are posted before any field changes, so a refused post
// leaves the object as it was.
NetMessage* PhysObjTakeMessage(PhysicalObject* o, uint16_t type, const void* payload, uint32_t length) {
  // Only prepares the message. After a successful return the caller has to pass it to
  // PhysObjSendTaken.
  NetMessage* m = NetMessage_Alloc(type, length, o->classId, payload);
  if (!m) return nullptr;
  m->flags = (m->flags & ~kNetMessageForwarded) | kNetMessageReliable;
  m->destination = kNetDestLocalObject;
  m->target = o->guid;
  m->sender = kNetMachineLocal;
  return m;
}
void PhysObjSendTaken(NetMessage* m) {
  // The time is taken at sending, after the attachment has changed the object.
  m->time = GameClock_Time();
  NetMessage_Route(m, true, true);
}
}  // namespace

// Fails when a parent is already set, so changing parents takes a Detach first. A kinematic
// attachment keeps the body active as a kinematic one; the plain kind disables it and leaves
// Update to move it.
bool PhysicalObject_AttachToParent(PhysicalObject* o, EntityGuid parent, uint32_t bone, bool kinematic) {
  if (o->parentGuid != kEntityGuidNone) return false;
  const uint32_t payload[2] = {parent, bone};
  NetMessage* m = PhysObjTakeMessage(o, kinematic ? 180 : 179, payload, sizeof(payload));
  if (!m) return false;
  o->parentGuid = parent;
  o->parentBone = bone;
  // The flag records which kind of attachment this is; Update and Detach both depend on it.
  PhysicalObject_SetNetFlags(o, kinematic ? (o->netFlags | kPhysNetKinematicAttach)
                                          : (o->netFlags & ~kPhysNetKinematicAttach));
  if (o->handle) {
    if (kinematic) {
      // Saved before the type is overwritten, since Detach restores it from here.
      o->savedBodyType = o->handle->type;
      PhysicsHandle_SetType(o->handle, kPhysicsBodyKinematic);
      if (PhysicsBody* body = Physics_GetBody(o->handle->bodyId)) {
        // The body is told to ignore the parent's body. A parent that is not a physical object
        // leaves the setting as it was.
        if (PhysicalObject* p = PhysicalObject_FindByGuid(parent))
          body->ignoredBodyId = p->handle ? p->handle->bodyId : -1;
      }
    } else {
      PhysicalObject_SetBodyDisabled(o, true);
    }
  }
  PhysObjSendTaken(m);
  return true;
}

// The offset, rotation and bone travel only in the message; the object itself keeps nothing but
// the parent.
bool PhysicalObject_AttachWithOffset(PhysicalObject* o, EntityGuid parent, const Vec3& offset, const Quat& rotation,
                                     uint32_t bone) {
  if (o->parentGuid != kEntityGuidNone) return false;
  uint8_t payload[36];
  std::memcpy(payload, &parent, 4);
  std::memcpy(payload + 4, &bone, 4);
  std::memcpy(payload + 8, &offset, 12);
  const float q[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
  std::memcpy(payload + 20, q, 16);
  NetMessage* m = PhysObjTakeMessage(o, 181, payload, sizeof(payload));
  if (!m) return false;
  o->parentGuid = parent;
  PhysicalObject_SetBodyDisabled(o, true);
  PhysObjSendTaken(m);
  return true;
}

// Like AttachWithOffset, it stores only the parent and disables the body; bone, value and point
// are left to the receiver of message 182.
bool PhysicalObject_AttachAtPoint(PhysicalObject* o, EntityGuid parent, uint32_t bone, uint32_t value,
                                  const Vec3& point) {
  if (o->parentGuid != kEntityGuidNone) return false;
  uint8_t payload[24];
  std::memcpy(payload, &parent, 4);
  std::memcpy(payload + 4, &bone, 4);
  std::memcpy(payload + 8, &value, 4);
  std::memcpy(payload + 12, &point, 12);
  NetMessage* m = PhysObjTakeMessage(o, 182, payload, sizeof(payload));
  if (!m) return false;
  o->parentGuid = parent;
  PhysicalObject_SetBodyDisabled(o, true);
  PhysObjSendTaken(m);
  return true;
}

bool PhysicalObject_Detach(PhysicalObject* o) {
  if (o->parentGuid == kEntityGuidNone) return false;
  // Taken first for the same reason as when attaching: if it fails, the object stays attached and
  // unchanged.
  NetMessage* m = PhysObjTakeMessage(o, 183, nullptr, 0);
  if (!m) return false;
  if (GameObject* g = GameObject_FindByGuid(o->guid)) {
    // Moves the body to where the model is now, so that it resumes from the visible position and
    // not from where it was last placed.
    if (ObjectModel* mesh = g->GetModelInstance()) {
      o->SetWorldPosition(mesh->position);
      o->SetOrientation(mesh->rotation);
    }
  }
  o->parentGuid = kEntityGuidNone;
  if (o->handle) {
    // Undoes the kind of attachment the flag names: restores body type and collision, or enables
    // the disabled body. The flag must not be cleared before this.
    if (o->netFlags & kPhysNetKinematicAttach) {
      PhysicsHandle_SetType(o->handle, o->savedBodyType);
      if (PhysicsBody* body = Physics_GetBody(o->handle->bodyId)) body->ignoredBodyId = -1;
    } else {
      PhysicalObject_SetBodyDisabled(o, false);
    }
  }
  PhysicalObject_SetNetFlags(o, o->netFlags & ~kPhysNetKinematicAttach);
  PhysObjSendTaken(m);
  return true;
}

// ---- sounds, animation, suppression ------------------------------------------------

void PhysicalObject_PlaySoundEvent(PhysicalObject* o, uint32_t eventHash, bool restart) {
  // Hash 0 means no sound, and nothing is posted.
  if (eventHash == 0) return;
  const uint32_t payload[2] = {eventHash, restart ? 1u : 0u};
  PhysicalObject_Post(o, 178, payload, sizeof(payload), false);
}

void PhysicalObject_PlaySound(PhysicalObject* o, uint32_t soundHash) {
  if (soundHash == 0) return;
  PhysicalObject_Post(o, 191, &soundHash, 4, false);
}

void PhysicalObject_SetSuppressed(PhysicalObject* o, bool suppressed) {
  const uint8_t byte = suppressed ? 1 : 0;
  PhysicalObject_Post(o, 165, &byte, 1, false);
  // The object reacts at once, whether or not the message could be posted.
  o->OnSuppressed(suppressed);
}

// Keeps the words needed for the replicated state and posts the first 32 bytes on unchanged.
// Shorter payloads are ignored whole.
void PhysicalObject_PlayAnimation(PhysicalObject* o, const void* payload, uint32_t length) {
  if (!payload || length < 32) return;
  uint32_t words[8];
  std::memcpy(words, payload, 32);
  o->animId = words[1];
  o->animFlags = words[3];
  o->animElapsed = 0.0f;
  // A non-zero word 6 says that word 7 holds the end value as a float. Otherwise the end is 1, or
  // 0 when flag 0x20000 is set.
  if (words[6] != 0) std::memcpy(&o->animEnd, &words[7], 4);
  else o->animEnd = (o->animFlags & 0x20000u) ? 0.0f : 1.0f;
  PhysicalObject_Post(o, 8, payload, 32, false);
}

// ---- behaviour instance -----------------------------------------------------------

BTInstance* PhysicalObject::CreateBehaviour() {
  PhysicalObjectBTOwner* owner = PhysicalObjectBTOwner_Create(this);
  if (!owner) return nullptr;
  BTInstance* instance = BehaviourTrees_Factory()->Create(owner);
  if (!instance) {
    // The new owner was never attached to the object, so it is freed here and the previous owner
    // stays in place.
    delete owner;
    return nullptr;
  }
  // The old owner goes only after the new instance exists. No instance may still be using it,
  // which holds in StartBehaviour because it calls this only when there is none.
  delete behaviourOwner;
  behaviourOwner = owner;
  return instance;
}

void PhysicalObject::DeleteBehaviour(BTInstance* instance) { delete instance; }

// Can be called again without harm: an existing instance is kept and only the flag is refreshed.
void PhysicalObject::StartBehaviour() {
  if (behaviour) {
    localFlags |= kPhysLocalHasBehaviour;
    return;
  }
  if (BTInstance* instance = CreateBehaviour()) {
    // Stored before Init, so code reached from there already finds the instance on the object.
    behaviour = instance;
    localFlags |= kPhysLocalHasBehaviour;
    instance->Init();
  } else {
    localFlags &= ~kPhysLocalHasBehaviour;
  }
}

void PhysicalObject::StopBehaviour() {
  if (behaviour) {
    // Shutdown comes before deletion, and the owner is deleted only once the instance using it has
    // gone.
    behaviour->Shutdown(nullptr);
    DeleteBehaviour(behaviour);
    behaviour = nullptr;
  }
  delete behaviourOwner;
  behaviourOwner = nullptr;
  localFlags &= ~kPhysLocalHasBehaviour;
}

void PhysicalObject_NotifyBehaviour(PhysicalObject* o, bool active) {
  if (!o->behaviour) return;
  // Built on the stack and given straight to the instance instead of being routed, so it ends with
  // this call. Type 3 activates, type 4 deactivates.
  NetMessage message{};
  message.type = active ? 3 : 4;
  message.subtype = o->classId;
  message.destination = o->guid;
  message.target = o->guid;
  message.sender = kNetMachineLocal;
  message.time = GameClock_Time();
  BTInstance_PostEvent(o->behaviour, &message);
}

void PhysicalObject_PostBehaviourFreeze(PhysicalObject* o, bool frozen) {
  if (!o->behaviour) return;
  // The flag sits in byte 4; the other seven bytes are zero.
  uint8_t payload[8] = {0, 0, 0, 0, uint8_t(frozen ? 1 : 0), 0, 0, 0};
  NetMessage message{};
  message.type = 42;
  message.subtype = o->classId;
  message.destination = o->guid;
  message.target = o->guid;
  message.payload = payload;
  message.payloadLength = sizeof(payload);
  message.sender = kNetMachineLocal;
  message.time = GameClock_Time();
  BTInstance_PostEvent(o->behaviour, &message);
}

// ---- update ---------------------------------------------------------------------------

void PhysicalObject::Update() {
  if (animId != 0) animElapsed += GameClock_Step();
  // A plainly attached body is disabled, so it is carried along here each update. Kinematic
  // attachments are left out.
  if (parentGuid != kEntityGuidNone && !(netFlags & kPhysNetKinematicAttach)) {
    GameObject* g = GameObject_FindByGuid(guid);
    // The model is followed only when the game object has the same parent. Until then the object
    // follows the parent's position instead.
    ObjectModel* mesh = g && g->parentGuid == parentGuid ? g->GetModelInstance() : nullptr;
    if (mesh) {
      Quat own, model;
      Matrix3_ToQuat(&own, GetOrientation());
      Matrix3_ToQuat(&model, mesh->rotation);
      // A quaternion and its negative are the same rotation, hence the absolute value. Tiny
      // differences are ignored so the body is not rewritten each update.
      if (std::fabs(Quat_Dot(own, model)) < 0.999999f) SetOrientation(mesh->rotation);
      // The limit is a squared distance: 1e-6 means moves of 0.001 units or more.
      if (Vec3_DistanceSq(mesh->position, GetWorldPosition()) >= 1e-6f) SetWorldPosition(mesh->position);
    } else if (PhysicalObject* parent = PhysicalObject_FindByGuid(parentGuid)) {
      // Only the position is copied; the object keeps its own orientation.
      SetWorldPosition(parent->GetWorldPosition());
    }
  }
  if (deferredMessage && GameObject_FindByGuid(guid)) {
    NetMessage* held = deferredMessage;
    // Cleared before forwarding, so anything that runs during the forward no longer finds it.
    // Forward sends a clone, so the held message still has to be freed.
    deferredMessage = nullptr;
    PhysicalObject_Forward(this, held, kNetDestLocalObject, false);
    NetMessage_Free(held);
  }
}

// ---- replicated state ------------------------------------------------------------------

void PhysicalObject_WriteNetState(PhysicalObject* o, uint8_t record[80]) {
  // Zeroing first gives bytes that no field covers a fixed value, so unset memory is never sent.
  std::memset(record, 0, 80);
  Quat q;
  Matrix3_ToQuat(&q, o->GetOrientation());
  const float rotation[4] = {q.x, q.y, q.z, q.w};
  std::memcpy(record + kNetStateRotation, rotation, 16);
  const Vec3 p = o->GetWorldPosition();
  std::memcpy(record + kNetStatePosition, &p, 12);
  const float health = o->GetHealth();
  std::memcpy(record + kNetStateHealth, &health, 4);
  std::memcpy(record + kNetStateModels, o->models, 12);
  std::memcpy(record + kNetStateAnimId, &o->animId, 4);
  // Without an animation the flags go out as zero, even if the object still holds old ones.
  const uint32_t animFlags = o->animId ? o->animFlags : 0;
  std::memcpy(record + kNetStateAnimFlags, &animFlags, 4);
  std::memcpy(record + kNetStateElapsed, &o->animElapsed, 4);
  std::memcpy(record + kNetStateAnimEnd, &o->animEnd, 4);
  std::memcpy(record + kNetStateFlags, &o->netFlags, 4);
  std::memcpy(record + kNetStateParent, &o->parentGuid, 4);
  std::memcpy(record + kNetStateParentBone, &o->parentBone, 4);
  std::memcpy(record + kNetStateBlueprint, &o->blueprintEntry, 4);  // the property key; the category travels apart
  std::memcpy(record + kNetStateTexSpeed, &o->texAnimSpeed, 2);
  record[kNetStateTexIndex] = o->texAnimIndex;
}

// Sent as unreliable: each record is built in full from the current state, so a later one makes up
// for one that was lost.
bool PhysicalObject_PostNetState(PhysicalObject* o) {
  uint8_t record[80];
  PhysicalObject_WriteNetState(o, record);
  return PhysicalObject_Post(o, 152, record, sizeof(record), false);
}
