// The game's physics object and its body: registries, the saved record,
// the state stream and record, the owner and broken rules and the proxy
// body of network clients.
#include "game/entities/objects/physics_object.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/engine.h"
#include "entity/core/entity_registry.h"
#include "entity/core/entity_set.h"
#include "entity/objects/physical/physical_services.h"
#include "entity/objects/physical/physics_object.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "game/characters/character/character.h"
#include "animation/services/net_service.h"
#include "entity/placed/transform_history.h"
#include "network/base/net_bits.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/body_integration.h"
#include "physics/bodies/body_placement.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/world/overlap_cache.h"

namespace {
// Trace reads this on each creation, and the console variable is given its address. The pickups
// ask for it through PhysicsObjects_IsTracing.
bool g_traceObjects = false;

void Trace(const char* what, EntityGuid guid) {
  if (g_traceObjects) Console_PrintfNarrow("Corvane.TraceObjects: %s %u created (class 7)", what, guid);
}

void PhysicsObjectsInitSecond() {
  Console_RegisterVariable(u"Corvane.TraceObjects", kConsoleVarBool, ConsoleVarDesc_Bool(&g_traceObjects));
}

// Function-local statics are set up by the first call, so the set is ready whoever asks first. The
// comma expression runs the set's initialiser once and gives true; 5 stands for 2^5 = 32 buckets.
EntitySet* Objects() {
  static EntitySet set;
  static bool made = (EntitySet_InitEntities(&set, 5), true);
  (void)made;
  return &set;
}
EntitySet* Bodies() {
  static EntitySet set;
  static bool made = (EntitySet_InitRuntime(&set, 5), true);
  (void)made;
  return &set;
}

// A missing handle and a handle without a body both come out as null, so callers need only one
// test.
PhysicsBody* BodyOf(PhysicsHandle* h) { return h ? h->body : nullptr; }

// The state of the in-world halves comes only from the host (this
// machine's own messages included).
bool FromHost(const NetMessage* m) {
  return NetGame_FromThisMachine(m) || NetService_Get()->IsHostMachine(m->sender);
}

// The first model of a state stream, read ahead on a copy of the reader
// (rotation, position, health come first).
uint32_t PeekModel(BitReader r) {
  BitReader_ReadBits(&r, 32);
  Vec3 p;
  NetBits_ReadQuantisedVector(&p, &r);
  float f = 0.0f;
  BitReader_ReadPackedFloat(&r, &f);
  // The reader was passed by value, so these reads leave the caller's position alone. They must
  // follow the order in which the stream is written; one field too few and the bits taken here
  // would belong to something else.
  return NetBits_ReadOptionalUInt32(&r);
}

// Collision group 0x200 in the body's overlap cache; the cache is gathered
// anew when the word changes.
void JoinCollisionGroup(PhysicsHandle* h) {
  PhysicsBody* body = BodyOf(h);
  if (!body) return;
  const uint16_t word = uint16_t(body->overlapCache.excludeMask | kPhysicsObjectCollisionGroup);
  // A mask of 0x0001 becomes 0x0201 and the cache is cleared. A second call finds the bit there
  // and returns, so joining again costs no new gathering.
  if (word == body->overlapCache.excludeMask) return;
  body->overlapCache.excludeMask = word;
  OverlapCache_Clear(&body->overlapCache);
}

// A changed shape kind: inertia, bounds and contacts follow.
void TakeShapeKind(PhysicsBody* body, int32_t kind) {
  // The kind comes with every state stream, so an unchanged one must stop here; otherwise each
  // stream would throw away the body's contacts.
  if (!body || body->shapeKind == kind) return;
  body->shapeKind = kind;
  PhysicsBody_UpdateInertia(body);
  PhysicsBody_UpdateBounds(body, 0);
  PhysicsBody_ClearContacts(body);
}
}  // namespace

// ---- registries ----------------------------------------------------------------------------

CorvanePhysicsObject* CorvanePhysicsObjectRegistry_Find(EntityGuid guid) {
  if (guid == kEntityGuidNone || EntityLevel_IsClearing()) return nullptr;
  Entity* e = EntitySet_FindEntityByGuid(Objects(), guid);
  // An object stays in the set until its destructor takes it out, so one that is pending can still
  // be found and has to be turned away here. The cast below holds because the constructor inserts
  // objects of this class.
  if (!e || EntityCore_IsPending(e)) return nullptr;
  return static_cast<CorvanePhysicsObject*>(e);
}

CorvanePhysicsObjectBody* CorvanePhysicsObjectBodyRegistry_Find(EntityGuid guid) {
  if (guid == kEntityGuidNone || EntityLevel_IsClearing()) return nullptr;
  RuntimeObject* o = EntitySet_FindRuntimeByGuid(Bodies(), guid);
  if (!o || EntityCore_IsPending(o)) return nullptr;
  return static_cast<CorvanePhysicsObjectBody*>(o);
}

void CorvanePhysicsObjectRegistry_Clear() {
  EntitySet_Clear(Objects());
  EntitySet_Clear(Bodies());
}

// ---- the entity ----------------------------------------------------------------------------

CorvanePhysicsObject::CorvanePhysicsObject(EntityGuid id) : GameEntity(kCorvanePhysicsObjectClassId, id) {
  netFlags |= kPhysNetRender2 | kPhysNetRender4;
  JoinCollisionGroup(handle);
  // The lookup comes first so that a second object under a live GUID is left out of the set. Its
  // inRegistry then stays false, which is how CorvanePhysicsObject_Create learns of the duplicate.
  if (!EntitySet_FindEntityByGuid(Objects(), guid)) inRegistry = EntitySet_InsertEntity(Objects(), this);
}

CorvanePhysicsObject::~CorvanePhysicsObject() {
  // A refused duplicate was never inserted. Without the test, its destruction would reach into a
  // set where the live object holds the same GUID.
  if (inRegistry) EntitySet_RemoveEntityBoth(Objects(), this);
}

Entity* CorvanePhysicsObject_Create(EntityGuid guid) {
  CorvanePhysicsObject* o = new (std::nothrow) CorvanePhysicsObject(guid);
  if (!o) return nullptr;
  // A second object under a live GUID would stay alive but unfound.
  if (!o->inRegistry || !o->registered) {
    Console_PrintfNarrow("Physics object %u: a live object has this GUID; not made", guid);
    delete o;
    return nullptr;
  }
  Trace("physics object", guid);
  return o;
}

void CorvanePhysicsObject_Save(CorvanePhysicsObject* o, ChunkWriter* w) {
  // CorvanePhysicsObject_Load reads the parts in this same order: version, physics part, game
  // entity record, then the five bytes. A new field belongs at the end, with a higher version.
  ChunkWriter_WriteU32(w, kCorvanePhysicsObjectVersion);
  PhysicsObject_SavePhysics(o, w);
  GameEntity_Save(o, w);
  // The third override stands last, after the two switches, because records of version 5 end
  // before it.
  const uint8_t bytes[5] = {o->surfaceOverrideA, o->surfaceOverrideB, o->destroyWhenBroken, o->aiPointOfInterest,
                            o->surfaceOverrideC};
  for (uint8_t b : bytes) ChunkWriter_WriteU8(w, b);
}

bool CorvanePhysicsObject_Load(CorvanePhysicsObject* o, ChunkReader* r) {
  RecordReader in{r};
  const uint32_t version = in.U32();
  if (!in.ok) {
    Console_PrintfNarrow("Physics object %u: record missing", o->guid);
    return false;
  }
  // Both blocks are applied to the object as they are read. Only the class's own flags below are
  // held back until the whole record has proved readable.
  if (!PhysicsObject_LoadPhysics(o, &o->announced, r) || !GameEntity_Load(o, r)) return false;
  // The locals start from the object's present values, so a field that an older version lacks
  // keeps what it has. A version 0 record holds none of the five and changes nothing here.
  uint8_t a = o->surfaceOverrideA, b = o->surfaceOverrideB, c = o->surfaceOverrideC;
  uint8_t destroy = o->destroyWhenBroken, poi = o->aiPointOfInterest;
  if (version >= 5) {
    a = in.U8();
    b = in.U8();
    destroy = in.U8();
    poi = in.U8();
    if (version >= 6) c = in.U8();
  } else if (version >= 1) {
    // Versions 1 to 4 store the overrides as 32-bit words and the switches as bytes. Version 4 is
    // word a, word b, byte destroy, byte poi; version 3 has no word b; version 1 is word a alone,
    // with destroy set to 1.
    a = in.U32() != 0;
    if (version == 4) b = in.U32() != 0;
    if (version >= 2) destroy = in.U8();
    else destroy = 1;
    if (version >= 3) poi = in.U8();
  }
  if (!in.ok) {
    Console_PrintfNarrow("Physics object %u: record of version %u cut short; its flags are kept", o->guid, version);
    return false;
  }
  o->surfaceOverrideA = a != 0;
  o->surfaceOverrideB = b != 0;
  o->surfaceOverrideC = c != 0;
  o->destroyWhenBroken = destroy != 0;
  o->aiPointOfInterest = poi != 0;
  // The body type follows the static flag.
  const bool wantStatic = (o->netFlags & kPhysNetStatic) != 0;
  const bool isStatic = o->handle && o->handle->type == kPhysicsBodyStatic;
  // The type is set only when it differs from the flag. An object without a handle counts as not
  // static.
  if (wantStatic != isStatic)
    PhysicsObject_SetBodyTypeOf(o, &o->announced, wantStatic ? kPhysicsBodyStatic : kPhysicsBodyDynamic, true);
  JoinCollisionGroup(o->handle);
  return true;
}

void CorvanePhysicsObject::Load(ChunkReader* reader) { CorvanePhysicsObject_Load(this, reader); }
void CorvanePhysicsObject::Save(ChunkWriter* writer) { CorvanePhysicsObject_Save(this, writer); }

// CorvanePhysicsObjectBody::ReadState takes the same fields in the same widths: the game entity's
// bits, the shape kind, then the overrides A, B and C. Change both together.
void CorvanePhysicsObject::WriteState(BitWriter* w) {
  GameEntity_WriteStateBits(this, w);
  const PhysicsBody* body = BodyOf(handle);
  // Only the low 8 bits travel, so a shape kind must lie in 0 to 255; 300 would arrive as 44.
  // Without a body the kind is sent as 0.
  BitWriter_WriteBits(w, body ? uint32_t(body->shapeKind) & 0xFFu : 0u, 8);
  BitWriter_WriteBits(w, surfaceOverrideA, 8);
  BitWriter_WriteBits(w, surfaceOverrideB, 8);
  BitWriter_WriteBits(w, surfaceOverrideC, 8);
}

void CorvanePhysicsObject::InitialiseState() {
  GameEntity::InitialiseState();
  if (PhysicsBody* body = BodyOf(handle)) {
    // The base step has run by now; the impact flag and the collision group are put on the body
    // after it, each time the enabled state is applied.
    body->flags |= kBodyReportImpacts;
    JoinCollisionGroup(handle);
  }
}

void CorvanePhysicsObject::Update() {
  // An owner id of 999 means the prop has no owner, and the rule is skipped. Otherwise the owner
  // is looked up every frame, so the prop goes in the first update after the character can no
  // longer be found.
  if (ownerCharacterId != kEntityGuidNone && !CharacterRegistry_Find(ownerCharacterId)) {
    Entity_DestroyAndReplicate(this);
  }
  GameEntity::Update();
}

void CorvanePhysicsObject::OnKilled() {
  // With the switch at 0 the broken prop stays in the level. The game entity's own handling of the
  // kill runs in both cases.
  if (destroyWhenBroken) Entity_DestroyAndReplicate(this);
  GameEntity::OnKilled();
}

void CorvanePhysicsObject::NetUpdate() {
  // A static prop whose record went out once is not sent again offline
  // while it stands.
  if ((netFlags & kPhysNetStatic) && GetHealth() != 0.0f && !NetGame_IsNetworked() && announced) return;
  // The record starts as zeros because the overrides fill only three of the four bytes after the
  // game object's part; the fourth is padding and goes out as 0.
  uint8_t record[kCorvanePhysicsObjectRecordBytes] = {};
  PhysicalObject_WriteNetState(this, record);
  record[kCorvanePhysicsObjectOverridesAt + 0] = surfaceOverrideA;
  record[kCorvanePhysicsObjectOverridesAt + 1] = surfaceOverrideB;
  record[kCorvanePhysicsObjectOverridesAt + 2] = surfaceOverrideC;
  // The mark is set only when the post succeeds, so a static prop whose record could not be posted
  // tries again at the next call. OnTintChanged clears the mark, which lets a changed tint go out.
  if (PhysicalObject_Post(this, 152, record, sizeof(record), false)) announced = 1;
}

bool CorvanePhysicsObject_BuildStateRecordDescriptor(uint32_t messageType, uint32_t classId) {
  if (messageType != 152) return false;
  NetMsgDescService* s = NetMsgDescService_Get();
  // The physical object's 16 fields and the three surface overrides.
  NetMsgDesc* d = s->Create(152, classId, 19, kCorvanePhysicsObjectRecordBytes);
  if (!d) return false;
  PhysicalObject_AddNetFields(d);
  // One 8-bit field for each override, at consecutive byte offsets. With the 16 shared fields this
  // makes the 19 that Create was told to expect, so a further field must raise that count as well.
  for (uint32_t i = 0; i < 3; ++i) s->AddField(d, 0, kCorvanePhysicsObjectOverridesAt + i, 8, 1, 1, 0.0f, 0.0f);
  s->Finalise(d);
  return true;
}

bool CorvanePhysicsObject_IsPointOfInterest(EntityGuid guid) {
  CorvanePhysicsObject* o = CorvanePhysicsObjectRegistry_Find(guid);
  return o && o->aiPointOfInterest;
}

// ---- the body ------------------------------------------------------------------------------

CorvanePhysicsObjectBody::CorvanePhysicsObjectBody()
    : EntityCore(kCorvanePhysicsObjectClassId, kEntityGuidNone),
      GameEntityBody(kCorvanePhysicsObjectClassId, kEntityGuidNone) {
  inRegistry = EntitySet_InsertRuntimeUnique(Bodies(), this);
}

CorvanePhysicsObjectBody::~CorvanePhysicsObjectBody() {
  // The proxy is owned by this body alone and is destroyed with it.
  if (proxyHandle) PhysicsHandle_Destroy(proxyHandle);
  proxyHandle = nullptr;
  if (inRegistry) EntitySet_RemoveRuntimeBoth(Bodies(), this);
}

RuntimeObject* CorvanePhysicsObjectBody_Create(NetMessage* message) {
  CorvanePhysicsObjectBody* b = new (std::nothrow) CorvanePhysicsObjectBody();
  if (!b) return nullptr;
  // The constructor cannot report failure, so the two marks are tested here before the body is
  // handed out.
  if (!b->inRegistry || !b->registered) {
    Console_PrintfNarrow("Physics object body %u: a live body has this GUID; not made", b->guid);
    delete b;
    return nullptr;
  }
  Trace("physics object body", b->guid);
  // The message that caused the creation is applied only once the body is registered. The body is
  // returned whether or not the message was accepted.
  if (message) b->HandleMessage(message);
  return b;
}

bool CorvanePhysicsObjectBody::ReadState(ChunkReader* stream, float time) {
  uint8_t* bytes = nullptr;
  uint32_t count = 0;
  // On success the bytes are a heap block that this function frees at its end, so a new early
  // return below must free them too.
  if (!GameEntityBody_ReadStateBytes(this, stream, &bytes, &count)) return false;
  BitReader r;
  BitReader_Init(&r, bytes, count * 8);
  // The hash is taken ahead of the base part because OnStateFlags picks the proxy's collision
  // shape by it.
  modelHash = PeekModel(r);
  GameEntityBody_ReadStateBits(this, &r, time);
  // The kind is read even when there is no proxy to use it, since the three overrides lie behind
  // it in the stream.
  const int32_t shapeKind = int32_t(BitReader_ReadBits(&r, 8));
  if (proxyHandle) TakeShapeKind(BodyOf(proxyHandle), shapeKind);
  surfaceOverrideA = BitReader_ReadBits(&r, 8) != 0;
  surfaceOverrideB = BitReader_ReadBits(&r, 8) != 0;
  surfaceOverrideC = BitReader_ReadBits(&r, 8) != 0;
  Heap_Free(bytes);
  return true;
}

void CorvanePhysicsObjectBody::OnStateFlags(uint32_t flags) {
  // Only a network client makes a proxy; the host and an offline game return here.
  if (!NetGame_IsNetworked() || NetGame_IsHost()) return;
  if (proxyHandle) return;
  // Flags 0x2 give a static proxy, and 0x0 gives a kinematic one if there is an animation
  // component. Flags 0x6 are static and frozen, so the next test leaves the object without a
  // proxy.
  if (!(flags & kStateFlagStatic) && !animComponent) return;
  if (flags & (kStateFlagFrozen | kStateFlagDisabled)) return;
  proxyHandle = PhysicsHandle_Create((flags & kStateFlagStatic) ? kPhysicsBodyStatic : kPhysicsBodyKinematic);
  if (!proxyHandle) return;
  PhysicsHandle_SetPosition(proxyHandle, GetPosition());
  PhysicsHandle_SetOrientation(proxyHandle, GetOrientation());
  // The body carries the object's GUID, so what touches the proxy can be traced back to the prop.
  if (PhysicsBody* body = BodyOf(proxyHandle)) body->owner = guid;
  if (modelHash)
    if (BoxVolume* shape = ModelTableService_Get()->CollisionShape(modelHash))
      PhysicsHandle_SetShape(proxyHandle, shape);
}

bool CorvanePhysicsObjectBody_ApplyStateRecord(CorvanePhysicsObjectBody* b, const void* record, uint32_t length,
                                               float time) {
  // The length is checked before any byte is read, because the overrides lie at the very end of
  // the record. A longer record is accepted.
  if (!record || length < kCorvanePhysicsObjectRecordBytes) {
    Console_PrintfNarrow("Physics object body %u: state record of %u bytes dropped (%u needed)", b->guid, length,
                         kCorvanePhysicsObjectRecordBytes);
    return false;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(record);
  // Copied byte by byte, since a message payload need not be aligned for a 32-bit read.
  std::memcpy(&b->modelHash, bytes + kNetStateModels, 4);
  GameEntityBody_ApplyStateShort(b, record, length, time);
  // This comes after the base part has taken the record, so the proxy follows the placement the
  // body then reports. A static proxy is left where OnStateFlags put it.
  if (b->proxyHandle && b->proxyHandle->type == kPhysicsBodyKinematic) {
    if (PhysicsBody* body = BodyOf(b->proxyHandle)) {
      const Vec3 p = b->GetPosition();
      const Vec4 origin{p.x, p.y, p.z, 0.0f};
      if (body->flags & kBodyKinematic) PhysicsBody_MoveTo(body, origin);
      else PhysicsBody_SetPosition(body, origin);
      PhysicsHandle_SetOrientation(b->proxyHandle, b->GetOrientation());
    }
  }
  b->surfaceOverrideA = bytes[kCorvanePhysicsObjectOverridesAt + 0] != 0;
  b->surfaceOverrideB = bytes[kCorvanePhysicsObjectOverridesAt + 1] != 0;
  b->surfaceOverrideC = bytes[kCorvanePhysicsObjectOverridesAt + 2] != 0;
  return true;
}

bool CorvanePhysicsObjectBody::HandleMessage(NetMessage* m) {
  if (!m) return false;
  // The sender is checked before anything is applied. Returning true marks the refused message as
  // handled, so it does not go on to the base handler; a 153 from the host does.
  if ((m->type == 152 || m->type == 153) && !FromHost(m)) {
    Console_PrintfNarrow("Message %u for physics object body %u from machine %u dropped: only the host sends it",
                         uint32_t(m->type), guid, m->sender);
    return true;
  }
  if (m->type == 152) {
    CorvanePhysicsObjectBody_ApplyStateRecord(this, m->payload, m->payloadLength, m->time);
    return true;
  }
  return GameEntityBody_HandleMessage(this, m);
}

void CorvanePhysicsObjectBody::OnActivated() {
  // A static proxy needs no interpolation.
  if (proxyHandle && proxyHandle->type == kPhysicsBodyStatic && history) {
    // The history's contents are released first, then its own block. The pointer is cleared before
    // the base activation runs, which then sees a body without a history.
    TransformHistory_Free(history);
    Heap_Free(history);
    history = nullptr;
  }
  GameEntityBody::OnActivated();
}

bool CorvanePhysicsObject_ContextMarkings(EntityGuid guid, uint8_t markings[3]) {
  // Zeroed before the lookup, so a caller that ignores the result still reads three plain zeros.
  markings[0] = markings[1] = markings[2] = 0;
  CorvanePhysicsObjectBody* b = CorvanePhysicsObjectBodyRegistry_Find(guid);
  if (!b) return false;
  markings[0] = b->surfaceOverrideA;
  markings[1] = b->surfaceOverrideB;
  markings[2] = b->surfaceOverrideC;
  return true;
}

void PhysicsObjects_RegisterClasses() {
  // The state record's descriptor is registered with the entity half; the body's entry below has
  // none of its own.
  EntityRegistry_RegisterEntity(EntityClassEntry{kCorvanePhysicsObjectClassId, kPhysicsObjectClassName,
                                                 &CorvanePhysicsObject_Create,
                                                 &CorvanePhysicsObject_BuildStateRecordDescriptor});
  EntityRegistry_RegisterRuntime(RuntimeClassEntry{kCorvanePhysicsObjectClassId, kPhysicsObjectClassName, nullptr,
                                                   &CorvanePhysicsObjectBody_Create, nullptr});
}

// After the characters' second initialisation (12060).
void PhysicsObjects_Install() {
  Engine_AddStep(kEnginePhaseInitSecond, 12066, "PhysicsObjects_Init", &PhysicsObjectsInitSecond);
}
void PhysicsObjects_SetTracing(bool on) { g_traceObjects = on; }
bool PhysicsObjects_IsTracing() { return g_traceObjects; }
