// PhysicsObject (class 7): the body from saved parameters and the announce
// of its replicated state.
#include "entity/objects/physical/physics_object.h"

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "foundation/streams/chunk_stream.h"
#include "network/base/net_game.h"
#include "physics/bodies/body_integration.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"

namespace {
// Function-local statics make the set on first use, so it is initialised before any object can be
// inserted, whichever caller comes first.
EntitySet* PhysicsObjectRegistrySet() {
  static EntitySet set;
  static bool made = (EntitySet_InitEntities(&set, 8), true);
  (void)made;
  return &set;
}

PhysicsBody* PhysicsObjectBody(const PhysicalObject* o) {
  return o->handle ? Physics_GetBody(o->handle->bodyId) : nullptr;
}

// Gives the handle the type (making it when missing) and the owner GUID.
void PhysicsObjectTakeType(PhysicalObject* o, int32_t type) {
  // Both branches leave a handle of the wanted type. The owner GUID is written afterwards because
  // a newly made body does not have it yet.
  if (!o->handle) o->handle = PhysicsHandle_Create(type);
  else PhysicsHandle_SetType(o->handle, type);
  if (PhysicsBody* body = PhysicsObjectBody(o)) body->owner = o->guid;
}
}  // namespace

// Hides objects that are pending and everything while the level is being cleared, although they
// may still be in the set.
PhysicsObject* PhysicsObjectRegistry_Find(EntityGuid guid) {
  if (guid == kEntityGuidNone || EntityLevel_IsClearing()) return nullptr;
  Entity* e = EntitySet_FindEntityByGuid(PhysicsObjectRegistrySet(), guid);
  if (!e || EntityCore_IsPending(e)) return nullptr;
  return static_cast<PhysicsObject*>(e);
}

PhysicsObject::PhysicsObject(uint16_t cls, EntityGuid id) : PhysicalObject(cls, id) {
  netFlags |= kPhysNetRender2 | kPhysNetRender4;
  // A live object with the same GUID keeps its place and the new one stays unregistered. A pending
  // one is not found, so its successor is inserted beside it.
  if (!PhysicsObjectRegistry_Find(guid)) EntitySet_InsertEntity(PhysicsObjectRegistrySet(), this);
}

PhysicsObject::~PhysicsObject() {
  // By identity, as the physical object's set: a pending one is still in it.
  EntitySet_RemoveEntityBoth(PhysicsObjectRegistrySet(), this);
}

void PhysicsObject_SetBodyType(PhysicsObject* o, int32_t type, bool setBlocker) {
  PhysicsObject_SetBodyTypeOf(o, &o->announced, type, setBlocker);
}

// The type part runs when the handle is missing or its type differs; the blocker part follows
// setBlocker alone, so it also takes effect when the type stays the same.
void PhysicsObject_SetBodyTypeOf(PhysicalObject* o, uint8_t* announced, int32_t type, bool setBlocker) {
  if (!o->handle || o->handle->type != type) {
    PhysicsObjectTakeType(o, type);
    if (type == kPhysicsBodyStatic) {
      // Set directly before the call below, which builds its argument from the updated flags.
      // Clearing the mark makes PhysicsObject_Announce post the newly static state again.
      o->netFlags |= kPhysNetStatic;
      *announced = 0;
      PhysicalObject_SetNetFlags(o, o->netFlags | kPhysNetStaticBody);
    } else {
      o->netFlags &= ~kPhysNetStatic;
      PhysicalObject_SetNetFlags(o, o->netFlags & ~kPhysNetStaticBody);
    }
  }
  if (setBlocker)
    PhysicalObject_SetNetFlags(o, type == kPhysicsBodyStatic ? (o->netFlags | kPhysNetBlocksLinks)
                                                             : (o->netFlags & ~kPhysNetBlocksLinks));
}

void PhysicsObject_Save(PhysicsObject* o, ChunkWriter* w) { PhysicsObject_SavePhysics(o, w); }

void PhysicsObject_SavePhysics(PhysicalObject* o, ChunkWriter* w) {
  const PhysicsBody* body = PhysicsObjectBody(o);
  ChunkWriter_WriteU32(w, kPhysicsObjectBlockVersion);
  if (!body) {
    // Without a body the block keeps its full size of eight words after the version, as the loader
    // demands 32 bytes. The numbers are the same defaults that PhysicsObject_LoadPhysics starts
    // from.
    ChunkWriter_WriteU32(w, (o->netFlags & kPhysNetStatic) ? 0u : 2u);
    ChunkWriter_WriteU32(w, 0);
    ChunkWriter_WriteF32(w, 1.0f);
    ChunkWriter_WriteF32(w, 1.0f);
    ChunkWriter_WriteF32(w, 0.2f);
    ChunkWriter_WriteF32(w, 0.001f);
    ChunkWriter_WriteF32(w, 1.0f);
    ChunkWriter_WriteF32(w, 0.01f);
    return;
  }
  ChunkWriter_WriteU32(w, uint32_t(o->handle->type));
  ChunkWriter_WriteU32(w, uint32_t(body->shapeKind));
  ChunkWriter_WriteF32(w, body->gravityScale);
  ChunkWriter_WriteF32(w, body->restitution);
  ChunkWriter_WriteF32(w, body->friction);
  // Damping is stored as the amount lost, not the factor kept: a base of 0.999 is written as
  // 0.001. The loader hands the stored form to the damping setters.
  ChunkWriter_WriteF32(w, 1.0f - body->linearDampingBase);
  ChunkWriter_WriteF32(w, body->inverseMass);
  ChunkWriter_WriteF32(w, 1.0f - body->angularDampingBase);
}

bool PhysicsObject_Load(PhysicsObject* o, ChunkReader* r) { return PhysicsObject_LoadPhysics(o, &o->announced, r); }

// The version and the length are checked before anything on the object changes. The body type is
// applied before the parameters, since that step may create the body they are written to.
bool PhysicsObject_LoadPhysics(PhysicalObject* o, uint8_t* announced, ChunkReader* r) {
  if (ChunkReader_BytesAvailable(r) < 4) {
    Console_PrintfNarrow("Physics object %u: block missing", o->guid);
    return false;
  }
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  if (version > kPhysicsObjectBlockVersion) {
    Console_PrintfNarrow("Physics object %u: block version %u not known (up to %u)", o->guid, version,
                         kPhysicsObjectBlockVersion);
    return false;
  }
  // Bytes after the version word: none for 0 and 1, the type word for 2, seven words (28) for 3,
  // and eight (32) once angular damping was added in 4.
  const uint64_t need = version < 2 ? 0 : version == 2 ? 4 : version == 3 ? 28 : 32;
  if (ChunkReader_BytesAvailable(r) < need) {
    Console_PrintfNarrow("Physics object %u: block version %u too short", o->guid, version);
    return false;
  }
  // These versions carry no data and always mean a static body; version 0 also blocks its links.
  if (version <= 1) {
    PhysicsObject_SetBodyTypeOf(o, announced, kPhysicsBodyStatic, false);
    if (version == 0) PhysicalObject_SetNetFlags(o, o->netFlags | kPhysNetBlocksLinks);
    return true;
  }
  uint32_t word = 0;
  ChunkReader_ReadU32(r, &word);
  // Versions 2 to 4 store a yes or no, where nonzero means static; version 5 stores the type
  // itself. The signed cast turns 0xFFFFFFFF into -1, which the range test refuses.
  const int32_t type = version == 5 ? int32_t(word) : (word != 0 ? kPhysicsBodyStatic : kPhysicsBodyDynamic);
  if (type < kPhysicsBodyStatic || type > kPhysicsBodyKinematic) {
    Console_PrintfNarrow("Physics object %u: body type %d refused", o->guid, type);
    return false;
  }
  PhysicsObject_SetBodyTypeOf(o, announced, type, false);
  if (version < 3) return true;
  uint32_t shapeKind = 0;
  float gravity = 1.0f, restitution = 1.0f, friction = 0.2f, linear = 0.001f, inverseMass = 1.0f, angular = 0.01f;
  ChunkReader_ReadU32(r, &shapeKind);
  ChunkReader_ReadF32(r, &gravity);
  ChunkReader_ReadF32(r, &restitution);
  ChunkReader_ReadF32(r, &friction);
  ChunkReader_ReadF32(r, &linear);
  ChunkReader_ReadF32(r, &inverseMass);
  if (version >= 4) ChunkReader_ReadF32(r, &angular);
  // The negated comparisons also catch NaN, which fails every ordered comparison: restitution NaN
  // or -0.5 becomes 0, and 1.7 becomes 1. An inverse mass that is zero, negative or NaN becomes 1.
  if (!(restitution >= 0.0f)) restitution = 0.0f;
  if (restitution > 1.0f) restitution = 1.0f;
  if (!(friction >= 0.0f)) friction = 0.0f;
  if (!(inverseMass > 0.0f)) inverseMass = 1.0f;
  PhysicsBody* body = PhysicsObjectBody(o);
  if (!body) return true;
  if (int32_t(shapeKind) != body->shapeKind) PhysicsHandle_SetShapeKind(o->handle, int32_t(shapeKind));
  body->gravityScale = gravity;
  body->restitution = restitution;
  body->friction = friction;
  PhysicsHandle_SetLinearDamping(o->handle, linear);
  body->inverseMass = inverseMass;
  // Comes after the shape kind and the inverse mass are in place, so that the inertia is worked
  // out from the loaded values.
  PhysicsBody_UpdateInertia(body);
  if (version >= 4) PhysicsHandle_SetAngularDamping(o->handle, angular);
  return true;
}

void PhysicsObject::Load(ChunkReader* reader) {
  // The physical-object block comes first; the body its own block makes
  // then takes the loaded transform.
  PhysicalObjectLoadedState state;
  // When this block is refused the physics block behind it is not read either, since the stream
  // position is no longer known to be at its start.
  if (!PhysicalObject_ReadBlock(this, reader, &state)) return;
  // The result is not tested: the transform is applied even when the physics block is refused.
  PhysicsObject_Load(this, reader);
  PhysicalObject_FinishLoad(this, state);
}

void PhysicsObject::Save(ChunkWriter* writer) {
  PhysicalObject_Save(this, writer);
  PhysicsObject_Save(this, writer);
}

void PhysicsObject_Announce(PhysicsObject* o) {
  // Skips the post when all four hold: static, health not zero, no network game, and already
  // announced. A moving, destroyed or networked object posts on each call.
  if ((o->netFlags & kPhysNetStatic) && o->GetHealth() != 0.0f && !NetGame_IsNetworked() && o->announced) return;
  // The mark is set when the post succeeds, so a failed one is tried again at the next update.
  if (PhysicalObject_PostNetState(o)) o->announced = 1;
}

void PhysicsObject::NetUpdate() { PhysicsObject_Announce(this); }
