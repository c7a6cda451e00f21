// The vehicle entity: construction with its keyframed body, parking over
// the navigation links, the per-frame seat logic, message routing (to the
// body, the brain and a wreck) and the saved record.
#include "game/vehicles/bases/vehicle.h"

#include <cmath>
#include <cstring>

#include "ai/actors/brains/ai_vehicle_brain.h"
#include "ai/behaviour/core/bt_instance.h"
#include "entity/core/entity_globals.h"
#include "entity/objects/physical/bt_owner.h"
#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "game/characters/character/character.h"
#include "game/entities/base/entity_registries.h"
#include "game/flow/game_message_kinds.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/bodies/body_integration.h"
#include "physics/contacts/body_touch.h"
#include "physics/solver/keyframed_move.h"
#include "physics/characters/box_shapes.h"
#include "physics/geometry/box_volume.h"
#include "physics/geometry/ray_query.h"
#include "physics/world/overlap_cache.h"
#include "physics/queries/ray_cast.h"
#include "physics/world/world_collision.h"
#include "resources/blueprint.h"

// The shared box of every vehicle body until its own shape is known.
BoxVolume* Vehicle_SharedBox() {
  static BoxVolume* box = [] {
    auto* b = new BoxVolume();
    BoxVolume_ConstructFromMinMax(b, -kVehicleBoxHalfWidth, kVehicleBoxHalfWidth, -kVehicleBoxHeight, 0.0f,
                                  -kVehicleBoxHalfWidth, kVehicleBoxHalfWidth);
    return b;
  }();
  return box;
}

namespace {

bool FromHost(const Vehicle* v, const NetMessage* m) { return VehicleMessage_FromHost(v->guid, m); }

// A copy of the message, marked as forwarded, on the reliable channel.
void ForwardCopy(const NetMessage* m, uint32_t destination, uint32_t target) {
  NetMessage* copy = NetMessage_Clone(m);
  if (!copy) return;
  copy->flags |= kNetMessageForwarded | kNetMessageReliable;
  copy->destination = destination;
  copy->target = target;
  NetMessage_Route(copy, true, false);
}

// Delivers a message of one type from the vehicle straight to an entity.
void DeliverDirect(Vehicle* v, Entity* to, uint16_t type) {
  NetMessage* m = NetMessage_Alloc(type, 0, 0, nullptr);
  if (!m) return;
  m->destination = to->guid;
  m->target = v->guid;
  to->HandleMessage(m);
  NetMessage_Free(m);
}

}  // namespace

bool VehicleMessage_FromHost(EntityGuid id, const NetMessage* m) {
  if (m->sender == kNetMachineLocal) return true;
  const NetGame* game = NetGame_Get();
  if (!game || m->sender == game->hostPlayerId) return true;
  Console_PrintfNarrow("Message %u for vehicle %u from machine %u refused", uint32_t(m->type), id, m->sender);
  return false;
}

Vehicle::Vehicle(uint16_t classId, EntityGuid guid) : GameEntity(classId, guid) {
  health = maxHealth = 1000.0f;
  Vehicle_CreateBody(this);
  // A second vehicle under a live id stays out of the registry.
  inVehicleRegistry = !VehicleRegistry_Find(guid) && EntityRegistry_Add(VehicleRegistry(), this);
}

Vehicle::~Vehicle() {
  if (inVehicleRegistry) EntityRegistry_Remove(VehicleRegistry(), this);
  if (handle) {
    PhysicsHandle_Destroy(handle);
    handle = nullptr;
  }
}

Vehicle* Vehicle_Find(EntityGuid id) { return static_cast<Vehicle*>(VehicleRegistry_Find(id)); }

Vehicle* Vehicle_KeepRegistered(Vehicle* v) {
  if (!v || v->inVehicleRegistry) return v;
  Console_PrintfNarrow("Vehicle %u: a vehicle of that id exists; the new one is destroyed", v->guid);
  delete v;
  return nullptr;
}

const AttribSet* Vehicle_Blueprint(const Vehicle* v) {
  return v ? Blueprint_FindProperty(v->blueprintKey, v->blueprintEntry) : nullptr;
}

void Vehicle_CreateBody(Vehicle* v) {
  if (!v->handle) v->handle = PhysicsHandle_Create(kPhysicsBodyKeyframed);
  if (!v->handle) return;
  if (v->handle->shape != Vehicle_SharedBox()) PhysicsHandle_SetShape(v->handle, Vehicle_SharedBox());
  // Out of the simulation (contacts cleared) until the activation enables it.
  PhysicsHandle_SetDisabled(v->handle, true);
  if (PhysicsBody* body = v->handle->body) Vehicle_ApplyBodySettings(v->guid, body);
  PhysicsHandle_Teleport(v->handle, v->position);
  PhysicsHandle_SetOrientation(v->handle, v->orientation);
}

void Vehicle_ApplyBodySettings(EntityGuid owner, PhysicsBody* body) {
  body->flags &= ~kVehicleBodyMotionModes;
  body->owner = owner;
  // Characters slide off it rather than stand on it.
  body->flags |= kBodyNotStoodOn;
  // The vehicles' collision group (the overlap cache is cleared when it
  // changes).
  OverlapCache_SetExcludeMask(&body->overlapCache, kVehicleCollisionGroup);
  // The game's scalar parameter a vehicle body carries (a turret's update
  // sets its own to 0).
  body->gameScalar = 5.0f;
  // Found by the sweeps of the characters (flagged), while its own moves
  // ignore the other keyframed bodies: its riders sit inside its box.
  body->flags |= kBodyFlagged;
  body->flags &= ~kBodyCollidesWithKeyframed;
  body->collisionCategories = kVehicleBodyCategory;
  body->collisionMask = kVehicleBodyMask;
  // No gravity and no free velocity: the step leaves a keyframed vehicle
  // where its entity puts it; only the entity moves it.
  body->flags &= ~kBodyGravity;
  body->freeVelocity = body->drivenVelocity = Vec4{0, 0, 0, 0};
  // Nothing it touches pushes or turns it (the contact solver meets its
  // riders and the characters beside it): no inverse mass, no inverse
  // inertia.
  body->inverseMass = 0.0f;
  PhysicsBody_UpdateInertia(body);
  body->flags |= kBodyTakesTurns | kBodyKeepTouchedList;
}

const BoxShapeEntry* Vehicle::GetBoxShape() {
  const uint32_t key = AttribSet_GetHash(Vehicle_Blueprint(this), kVehicleAttrBoxShape, 0);
  return key ? BoxShapeBlueprint_Get(key) : nullptr;
}

void Vehicle_ApplyBoxShape(Vehicle* v) {
  const BoxShapeEntry* e = v->handle ? v->GetBoxShape() : nullptr;
  if (!e || !e->shape || v->handle->shape == e->shape) return;
  PhysicsHandle_SetShape(v->handle, e->shape);
  PhysicsHandle_SetShapeKind(v->handle, e->shapeKind);
}

void Vehicle_NetSync(Vehicle* v) { v->NetUpdate(); }

void Vehicle_ReleaseBody(Vehicle* v) {
  if (!v->handle) return;
  v->position = PhysicsHandle_GetPosition(v->handle);
  v->orientation = PhysicsHandle_GetOrientation(v->handle);
  PhysicsHandle_Destroy(v->handle);
  v->handle = nullptr;
}

EntityGuid Vehicle_BrainTarget(const Vehicle* v) {
  return v->vehicleBrain ? v->vehicleBrain->target.sourceId : kEntityGuidNone;
}

bool Vehicle::IsOccupant(EntityGuid id) {
  for (EntityGuid o : occupants)
    if (o == id && id != kEntityGuidNone) return true;
  return false;
}

uint32_t Vehicle::CountOccupants() {
  uint32_t n = 0;
  for (EntityGuid o : occupants) n += o != kEntityGuidNone;
  return n;
}

BTInstance* Vehicle::CreateBehaviour() {
  PhysicalObjectBTOwner* owner = PhysicalObjectBTOwner_Create(this);
  if (!owner) return nullptr;
  auto* brain = new AIVehicleBrain(owner);
  delete behaviourOwner;
  behaviourOwner = owner;
  vehicleBrain = brain;
  return brain;
}

// A record without a behaviour stops the brain made at construction; the
// state record and the unload then find none rather than a freed one.
void Vehicle::DeleteBehaviour(BTInstance* instance) {
  if (instance && instance == vehicleBrain) vehicleBrain = nullptr;
  GameEntity::DeleteBehaviour(instance);
}

// ---- the update ---------------------------------------------------------------

void Vehicle::Update() {
  GameEntity::Update();
  if (!destroyed) {
    const bool moving = speed != 0.0f || driveState != 0;
    if (moving && parked) {
      parked = 0;
      PhysicalObject_SetLinksBlocked(this, false);
    } else if (!moving && !parked) {
      parked = 1;
      PhysicalObject_SetNetFlags(this, netFlags | kPhysNetBlocksLinks);
      PhysicalObject_BeginLinkScan();
      UpdateBlockedLinks();
      PhysicalObject_SetLinksBlocked(this, true);
      PhysicalObject_EndLinkScan();
    }
  }
  if (reseatPending && VehicleBodyRegistry_Find(guid)) {
    for (uint32_t i = 0; i < kVehicleSeatCount; ++i)
      if (occupants[i] != kEntityGuidNone) ReseatOccupant(occupants[i], i);
    reseatPending = 0;
  }
  if (!destroyed) {
    if (classId == kVehicleClassTruck) {
      Vehicle_UpdateCabDismounts(this);
      Vehicle_UpdateUnload(this);
    } else if (classId == kVehicleClassPassengerCar) {
      Vehicle_UpdateDoorDismounts(this);
    }
  }
  if (releasePending) {
    const uint8_t all[kVehicleSeatCount] = {1, 1, 1, 1, 1, 1, 1, 1};
    Vehicle_ReleaseSeats(this, all);
  }
  UpdateCrushBox();
  CrushCharacters();
  if (handle) {
    Vehicle_FollowDrivenBody(this);
    Vehicle_FaceBrainHeading(this);
    Vehicle_PlaceBody(this);
  }
  Vehicle_TracePlay(this);
}

// While the AI drives, the step moves the body by the velocity the brain
// asked for (sweeping it against the world and the characters); the entity
// takes the place its body reached.
void Vehicle_FollowDrivenBody(Vehicle* v) {
  const PhysicsBody* body = v->handle ? v->handle->body : nullptr;
  if (!body || v->destroyed || (body->flags & kBodyDisabled)) return;
  if (v->speed == 0.0f && v->driveState == 0) return;
  v->position = PhysicsHandle_GetPosition(v->handle);
}

void Vehicle_FaceBrainHeading(Vehicle* v) {
  if (!v->vehicleBrain || v->destroyed || v->driveState == 0) return;
  Vec3 heading = v->vehicleBrain->headingGoal;
  heading.y = 0.0f;
  if (Vec3_LengthSq(heading) < 1e-6f) return;
  Matrix3_FromDirection(&v->orientation, heading);
}

void Vehicle_PlaceBody(Vehicle* v) {
  PhysicsBody* body = v->handle ? v->handle->body : nullptr;
  if (!body) return;
  PhysicsHandle_SetOrientation(v->handle, v->orientation);
  PhysicsHandle_SetPosition(v->handle, v->position);
  // Nothing the step gave it (a fall, a push) is carried into the next; a
  // vehicle at rest keeps no velocity either, a driven one its brain's.
  body->freeVelocity = Vec4{0, 0, 0, 0};
  if (v->speed == 0.0f && v->driveState == 0) body->drivenVelocity = Vec4{0, 0, 0, 0};
  body->flags &= ~kBodyGravity;
}

void Vehicle::SetTransform(const Vec3& p, const Matrix3& rotation, bool send) {
  GameEntity::SetTransform(p, rotation, send);
  parked = 0;
  // The links stay listed; the next park collects them again where it
  // stands then.
  if (localFlags & kPhysLocalLinksBlocked) PhysicalObject_SetLinksBlocked(this, false);
}

// ---- messages -----------------------------------------------------------------

bool Vehicle::HandleMessage(NetMessage* m) {
  if (!m) return false;
  if (destroyed && wreckId != kEntityGuidNone) ForwardCopy(m, wreckId, guid);
  switch (m->type) {
    case 186:
    case 187:
      if (FromHost(this, m)) ForwardCopy(m, kNetDestLocalObject, guid);
      return true;
    case kGameMsgVehicleHaltNow: case kGameMsgVehicleHaltLater:
      if (!FromHost(this, m)) return true;
      dismountOnSignal = m->type == kGameMsgVehicleHaltNow;
      [[fallthrough]];
    case kGameMsgAITargetFilter: case kGameMsgVehicleDrive: case kGameMsgVehicleHalt: case kGameMsgAIShootAtMarker:
    case kGameMsgScriptOnly32800: case kGameMsgVehicleStopNode: case kGameMsgVehicleMaxSpeed:
    case kGameMsgVehiclePreferredSpline:
      if (FromHost(this, m) && behaviour) BTInstance_PostEvent(behaviour, m);
      return true;
    case kGameMsgVehicleReleaseOccupants: {
      if (!FromHost(this, m)) return true;
      if (!m->payload || m->payloadLength < 4) {
        Console_PrintfNarrow("Message 32793 for vehicle %u dropped: %u payload bytes, 4 needed", guid,
                             uint32_t(m->payloadLength));
        return true;
      }
      if (releaseDone) return true;
      uint32_t word = 0;
      std::memcpy(&word, m->payload, 4);
      uint8_t mask[kVehicleSeatCount];
      for (uint32_t i = 0; i < kVehicleSeatCount; ++i) mask[i] = (word & 1u) || (word & (2u << i)) ? 1 : 0;
      releaseDone = 1;
      Vehicle_ReleaseSeats(this, mask);
      return true;
    }
    default: return GameEntity::HandleMessage(m);
  }
}

// ---- activation, attributes, world --------------------------------------------

namespace {
// The occupants are characters; an id that names none is skipped.
Character* OccupantCharacter(EntityGuid id) { return id != kEntityGuidNone ? CharacterRegistry_Find(id) : nullptr; }
}  // namespace

void Vehicle::EnableUpdates() {
  GameEntity::EnableUpdates();
  for (EntityGuid id : occupants)
    if (Character* c = OccupantCharacter(id)) DeliverDirect(this, c, 3);
  reseatPending = 1;
}

// The occupants go to sleep with the vehicle, their bodies out of the
// simulation.
void Vehicle::DisableUpdates() {
  for (EntityGuid id : occupants)
    if (Character* c = OccupantCharacter(id)) {
      DeliverDirect(this, c, 4);
      Vehicle_SendOccupantTransform(c);
      if (c->handle) PhysicalObject_SetBodyDisabled(c, true);
    }
  GameEntity::DisableUpdates();
}

// The occupants leave the world with the vehicle.
void Vehicle::OnDestroyNotice() {
  if (handle) {
    PhysicsHandle_Destroy(handle);
    handle = nullptr;
  }
  for (EntityGuid id : occupants)
    if (Character* c = OccupantCharacter(id)) {
      Vehicle_SendOccupantTransform(c);
      c->RequestDestroy();
    }
  GameEntity::OnDestroyNotice();
}

// A destroyed vehicle tells its body and the other machines at once.
void Vehicle::InitialiseState() {
  GameEntity::InitialiseState();
  if (destroyed) Vehicle_NetSync(this);
}

void Vehicle::ApplyBlueprint(const AttribSet* set) {
  GameEntity::ApplyBlueprint(set);
  const bool flag0 = AttribSet_GetBool(set, kVehicleAttrFlag0, false);
  localFlags = flag0 ? (localFlags | kPhysLocalDamageable) : (localFlags & ~kPhysLocalDamageable);
  health = maxHealth = AttribSet_GetFloat(set, kVehicleAttrHealth, 1000.0f);
  fixedUnloadOrder = AttribSet_GetBool(set, kVehicleAttrFixedUnload, false) ? 1 : 0;
  // The vehicle's own box replaces the shared one once the blueprint is known.
  Vehicle_ApplyBoxShape(this);
}

void Vehicle::WriteState(BitWriter* w) { GameEntity::WriteState(w); }

// The state stream of message 153: the game entity's byte count and bits,
// then the destroyed byte and the preset mask.
// The armed classes append their turret and weapon state.
void Vehicle::SendRuntimeCreate(uint32_t /*playerId*/, bool /*notInGuidTable*/) {
  constexpr uint32_t kBits = 352;
  constexpr uint32_t kClassBytes = 4096 + 64;
  uint8_t* buffer = static_cast<uint8_t*>(Heap_Alloc(4 + kBits + 5 + kClassBytes));
  if (!buffer) return;
  std::memset(buffer, 0, 4 + kBits + 5);
  BitWriter w;
  BitWriter_Init(&w, buffer + 4, kBits, false);
  WriteState(&w);
  const uint32_t count = BitWriter_BytesUsed(&w);
  std::memcpy(buffer, &count, 4);
  buffer[4 + count] = destroyed ? 1 : 0;
  std::memcpy(buffer + 5 + count, &partPresetMask, 4);
  const uint32_t classBytes = WriteClassState(buffer + 9 + count, kClassBytes);
  NetMessage* m = NetMessage_Alloc(153, 4 + count + 5 + classBytes, classId, buffer);
  Heap_Free(buffer);
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = guid;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

// ---- the saved record ---------------------------------------------------------

bool Vehicle_Load(Vehicle* v, ChunkReader* r) {
  RecordReader in{r};
  const uint32_t version = in.U32();
  if (!in.ok || version > kVehicleSaveVersion) {
    Console_PrintfNarrow("Vehicle %u: record version %u not known (up to %u)", v->guid, version, kVehicleSaveVersion);
    return false;
  }
  if (!GameEntity_Load(v, r)) return false;
  uint8_t destroyed = v->destroyed, releasePending = v->releasePending, dismount = v->dismountOnSignal;
  uint32_t mask = v->partPresetMask;
  EntityGuid wreck = v->wreckId;
  if (version >= 3) destroyed = in.U8() != 0;
  if (version >= 4) releasePending = in.U8() != 0;
  if (version >= 5) mask = in.U32();
  if (version >= 6) wreck = in.U32();
  if (version >= 7) dismount = in.U8() != 0;
  if (!in.ok) {
    Console_PrintfNarrow("Vehicle %u: record of version %u cut short; its fields are kept", v->guid, version);
    return false;
  }
  v->destroyed = destroyed;
  v->releasePending = releasePending;
  v->partPresetMask = mask;
  v->wreckId = wreck;
  v->dismountOnSignal = dismount;
  v->releaseDone = 0;
  if (!v->handle && !v->destroyed) Vehicle_CreateBody(v);
  else if (v->handle && v->destroyed) Vehicle_ReleaseBody(v);
  Vehicle_ApplyBoxShape(v);
  return true;
}

void Vehicle_Save(Vehicle* v, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kVehicleSaveVersion);
  GameEntity_Save(v, w);
  ChunkWriter_WriteU8(w, v->destroyed);
  ChunkWriter_WriteU8(w, v->releaseDone);
  ChunkWriter_WriteU32(w, v->partPresetMask);
  ChunkWriter_WriteU32(w, v->wreckId);
  ChunkWriter_WriteU8(w, v->dismountOnSignal);
}

void Vehicle::Load(ChunkReader* reader) { Vehicle_Load(this, reader); }
void Vehicle::Save(ChunkWriter* writer) { Vehicle_Save(this, writer); }

// ---- the ground under the vehicle ------------------------------------------------

bool Vehicle_CastGroundRay(Vehicle* v, Vec3* point, Vec3* normal) {
  RayQuery q{};
  q.origin = Vec3{v->position.x, v->position.y - 0.5f, v->position.z};
  q.direction = Vec3{0.0f, 1.0f, 0.0f};
  q.maxDistance = 1.0f;
  q.flags = 4;
  q.includeMask = -1;
  RayHit hit;
  RayHit_Reset(&hit, q);
  const bool world = WorldCollision_RayCast(q, &hit);
  const bool scenery = Instances_RayCast(q, &hit);
  const bool any = world || scenery;
  if (point) *point = any ? Vec3_Add(q.origin, Vec3_Scale(q.direction, hit.distance)) : Vec3{0, 0, 0};
  if (normal) *normal = hit.normal;
  // The answer is the scenery cast's, as the AI driver reads it.
  return scenery;
}
