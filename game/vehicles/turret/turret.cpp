/*
 * Runs a gun turret that a character can man, as two objects under one guid: Turret, the entity
 * that is set up from a blueprint and saved, and TurretBody, the runtime body that aims.
 * Turret_WriteState packs the arcs, mount position, gun and handle id into message 153, and
 * TurretBody_ReadTurretState unpacks them in the same order, so the two must change together. The
 * user travels the other way: TurretBody_SetUser stores it in the body, and Turret::Update copies
 * it to the entity and raises the manned or left event. Each half keeps its own WeaponHolder and
 * checks the sender of gun messages against its own copy of the user.
 */
#include "game/vehicles/turret/turret.h"
#include "game/flow/game_message_kinds.h"
#include "game/vehicles/turret/turret_user.h"

#include <cstring>
#include <new>

#include "animation/character/turret_anim_ctrl.h"
#include "app/console.h"
#include "entity/core/entity_registry.h"
#include "entity/core/guid_table.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/math/quat.h"
#include "foundation/memory/heap.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/character/character.h"
#include "game/entities/base/entity_registries.h"
#include "game/vehicles/classes/armed_vehicles.h"
#include "game/vehicles/classes/wheeled_vehicles.h"
#include "game/flow/services/ai_service.h"
#include "game/weapons/items/weapon_base.h"
#include "game/weapons/items/weapon_holder.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/box_shapes.h"
#include "resources/blueprint.h"

namespace {

// The game-entity bits of the state stream stay within this many bytes.
constexpr uint32_t kTurretStateBitBytes = 352;
// The holder's state is measured first; a larger one is not sent.
constexpr uint32_t kTurretHolderStateBytes = 4096;
constexpr uint32_t kTurretStateCapacity = 4 + kTurretStateBitBytes + kTurretStateFixedBytes +
                                          kTurretHolderStateBytes + 4;

// While null, Turret::Update fires the entity's own event links instead.
TurretEventHook g_eventHook = nullptr;

bool FromThisMachineOrHost(const NetMessage* m) {
  if (m->sender == kNetMachineLocal) return true;
  const NetGame* game = NetGame_Get();
  // Without a net game there is no host to compare with, and every sender is accepted.
  return !game || m->sender == game->hostPlayerId;
}

// The gun's messages come from the host or from the machine whose
// character mans the turret.
bool FromHostOrUsersMachine(const NetMessage* m, EntityGuid user) {
  if (FromThisMachineOrHost(m)) return true;
  return user != kEntityGuidNone && NetGame_SenderOwns(m, user);
}

void RefuseFrom(const char* half, EntityGuid id, const NetMessage* m) {
  Console_PrintfNarrow("Turret %s %u: message %u from machine %u refused", half, id, uint32_t(m->type), m->sender);
}

// Null for no id, for an id not in the registry and for an entity of another class; the cast
// depends on the IsA test before it.
Character* CharacterOf(EntityGuid id) {
  if (id == kEntityGuidNone) return nullptr;
  GameEntity* e = GameEntityRegistry_Find(id);
  return e && e->IsA(kCharacterClassId) ? static_cast<Character*>(e) : nullptr;
}

// The user lets go: a soldier's brain looks at its turret again.
void ReleaseUser(Turret* t) {
  // The brain is told while the user is still set; the field is cleared after. Only the entity's
  // copy is cleared: as long as the body names a user, the next Turret::Update copies that one
  // back.
  if (t->user != kEntityGuidNone) {
    Character* c = CharacterOf(t->user);
    if (c && c->behaviour) AiService_Get()->AIActorBrain_ValidateTurret(c->behaviour);
  }
  t->user = kEntityGuidNone;
}

// The physics body of the turret ignores its user's body.
void UpdateBodyIgnore(Turret* t) {
  // -1 stands for no body to ignore. It is written on each call, so the entry of a user who has
  // left does not linger. A user's runtime body is asked first, and its entity's handle only when
  // that gives a negative id.
  int32_t ignore = -1;
  if (t->user != kEntityGuidNone) {
    if (GameEntityBody* body = GameEntityBodyRegistry_Find(t->user)) {
      ignore = body->GetPhysicsBodyId();
      if (ignore < 0) {
        if (GameEntity* e = GameEntityRegistry_Find(t->user))
          ignore = e->handle ? e->handle->bodyId : -1;
      }
    }
  }
  if (t->handle && t->handle->body) t->handle->body->ignoredBodyId = ignore;
}

// Takes the address of the pointer so that it can null it: a second call, or one for a holder that
// was not made, does nothing. The slots get their event before the holder is freed.
void FreeHolder(WeaponHolder** holder) {
  if (!*holder) return;
  WeaponHolder_CallSlotsEvent4(*holder, false);
  WeaponHolder_Free(*holder);
  *holder = nullptr;
}

}  // namespace

// There is one hook: a later call replaces the earlier one, and null brings the event links back.
void TurretEventHook_Install(TurretEventHook hook) { g_eventHook = hook; }

// ---- the entity ------------------------------------------------------------------------

Turret::Turret(EntityGuid id) : GameEntity(kTurretClassId, id) {
  blueprintKey = kTurretBlueprintClass;
  blueprintEntry = kTurretBlueprintEntry;
  // Stays out of the registry when the guid is already taken there. Turret_Create reads the flag
  // to reject the duplicate, and the destructor reads it so that deleting the duplicate does not
  // touch the live turret's entry.
  if (!EntitySet_FindEntityByGuid(TurretRegistry(), guid)) inTurretRegistry = EntityRegistry_Add(TurretRegistry(), this);
  localFlags &= ~kPhysLocalDamageable;
  Entity_RemoveFromGuidTable(this);
  if (!handle) handle = PhysicsHandle_Create(0);
  if (handle && handle->body) {
    handle->body->owner = guid;
    // The shape table may have no entry yet; ApplyBlueprint looks again.
    if (const BoxShapeEntry* box = BoxShapeBlueprint_Get(kTurretBlueprintClass)) {
      if (box->shape) PhysicsHandle_SetShape(handle, box->shape);
      PhysicsHandle_SetShapeKind(handle, box->shapeKind);
    }
  }
}

Turret::~Turret() {
  FreeHolder(&weaponHolder);
  if (inTurretRegistry) EntityRegistry_Remove(TurretRegistry(), this);
}

Turret* Turret_Find(EntityGuid id) { return static_cast<Turret*>(TurretRegistry_Find(id)); }

Entity* Turret_Create(EntityGuid guid) {
  Turret* t = new (std::nothrow) Turret(guid);
  if (!t) return nullptr;
  // A second turret under a live id would stay alive but unregistered.
  if (!t->inTurretRegistry || !t->registered) {
    Console_PrintfNarrow("Turret %u: the id is already a live turret; the second one is not made", guid);
    delete t;
    return nullptr;
  }
  return t;
}

// Must run before Turret_SetupWeapon, which builds the gun from weaponDefinition. The arcs are
// given in degrees and kept in radians: the defaults of 90 and 30 become about 1.571 and 0.524.
void Turret::ApplyBlueprint(const AttribSet* blueprint) {
  GameEntity::ApplyBlueprint(blueprint);
  weaponDefinition = AttribSet_GetHash(blueprint, kTurretWeaponSlotId, 0);
  yawArc = AttribSet_GetFloat(blueprint, kTurretYawArcAttr, 90.0f) * kDegreesToRadians;
  pitchArc = AttribSet_GetFloat(blueprint, kTurretPitchArcAttr, 30.0f) * kDegreesToRadians;
  // The skin: the model of the physical object's first skeleton slot, whose
  // collision shape the object takes. A blueprint naming no other skin
  // keeps the construction's box.
  // A turret made before the level's box shapes were read takes its own
  // box now.
  if (handle && handle->body)
    if (const BoxShapeEntry* box = BoxShapeBlueprint_Get(kTurretBlueprintClass))
      if (box->shape && handle->shape != box->shape) {
        PhysicsHandle_SetShape(handle, box->shape);
        PhysicsHandle_SetShapeKind(handle, box->shapeKind);
      }
  // The current model is the default, so a blueprint without the attribute compares equal and
  // skips the rebuild. This comes after the box step, so that a new skin decides the final shape.
  const uint32_t skin = AttribSet_GetHash(blueprint, Turret_SkinAttribute(), models[0]);
  if (skin != models[0]) {
    models[0] = skin;
    PhysicalObject_RebuildShape(this);
  }
}

uint32_t Turret_SkinAttribute() {
  // Hashed on the first call only; later calls return the stored key.
  static const uint32_t key = NameHash_Compute("Skin");
  return key;
}

void Turret::InitialiseState() {
  GameEntity::InitialiseState();
  // The mount position and the gun both have to be in place before the state is sent at the end,
  // because Turret_WriteState reads them from this object.
  mountPosition = GetWorldPosition();
  Turret_SetupWeapon(this);
  netFlags |= kTurretNetUntargetable;
  // The body was made from the state sent when the turret was activated,
  // before its blueprint gave it a gun and before it was placed: it reads
  // the gun and the mount position again.
  if (TurretBody_Find(guid)) SendRuntimeCreate(kEntityGuidNone, false);
}

// Can be called again: an existing holder is kept and its slots are deleted, so the gun is rebuilt
// and not doubled. Without a weapon definition the slot is made but left empty, and no item is
// selected.
void Turret_SetupWeapon(Turret* t) {
  if (!t->weaponHolder) {
    t->weaponHolder = WeaponHolder_Create();
    if (!t->weaponHolder) return;
    WeaponHolder_ConstructForEntity(t->weaponHolder, t);
  }
  WeaponHolder* h = t->weaponHolder;
  WeaponHolder_DeleteAllSlots(h);
  WeaponSlot* slot = WeaponSlot_Create(h, kTurretWeaponSlotId, 0, true);
  if (!slot) return;
  slot->state = 0;
  if (t->weaponDefinition) Weapon_Create(t->weaponDefinition, slot);
  // Item classes are tried in the order 0, 2, 1, and the first one present wins: a slot with items
  // of classes 1 and 2 selects the one of class 2.
  uint32_t item = WeaponSlot_FindItemIdByClass(slot, 0);
  if (!item) item = WeaponSlot_FindItemIdByClass(slot, 2);
  if (!item) item = WeaponSlot_FindItemIdByClass(slot, 1);
  if (!item) return;
  WeaponSlot_Select(slot, item, true);
  if (WeaponItem* gun = WeaponHolder_FindItem(h, item)) {
    // An item without an ammunition key of its own falls back to the weapon definition's key. The
    // unlimited flag is set on that entry of this holder's definitions, and only for the selected
    // item.
    const uint32_t key = gun->AmmunitionKey() ? gun->AmmunitionKey() : t->weaponDefinition;
    if (h->definitions)
      if (WeaponDef* def = WeaponDefTable_Get(h->definitions, key)) def->unlimited = 1;
  }
}

void Turret::Update() {
  if (handle && handle->body) handle->body->gameScalar = 0.0f;
  UpdateBodyIgnore(this);
  if (weaponHolder) WeaponHolder_CallSlotsEvent11(weaponHolder);
  // A user who is dead or cannot be found pushes the reuse time ahead on each update: with a delay
  // of 5, an update at time 100 sets 105 and one at 101 sets 106. This stands before the copy of
  // the body's user below, so a dead user still counts in the update that sees him gone. A living
  // user who leaves sets no delay.
  if (user != kEntityGuidNone) {
    Character* c = CharacterOf(user);
    if (!c || c->GetHealth() <= 0.0f) reuseTime = GameClock_Time() + reuseDelay;
  }
  if (TurretBody* body = TurretBody_Find(guid)) {
    // Acts only on a change, so an event fires once per change and not on each update. A direct
    // change from one user to another gives a manned event and no left event.
    if (body->user != user) {
      // Who mans the turret is a rider's line: either vehicle trace shows it.
      if (ArmedVehicles_Trace() || WheeledVehicles_Trace()) {
        if (body->user != kEntityGuidNone) Console_PrintfNarrow("Turret %u: manned by %u", guid, body->user);
        else Console_PrintfNarrow("Turret %u: left by %u", guid, user);
      }
      user = body->user;
      const uint16_t key = user != kEntityGuidNone ? kEventTurretManned : kEventTurretLeft;
      // The hook replaces the event links; it does not run in addition to them.
      if (g_eventHook) g_eventHook(this, key);
      else Entity_FireEventLinks(this, key);
    }
  }
  GameEntity::Update();
}

// True means the message is used up. Refused and malformed messages also return true, which keeps
// them from the base class.
bool Turret::HandleMessage(NetMessage* m) {
  if (!m) return false;
  if (m->type == kMsgTurretRelease) {
    if (!FromThisMachineOrHost(m)) {
      RefuseFrom("entity", guid, m);
      return true;
    }
    if (!m->payload || m->payloadLength < 4) {
      Console_PrintfNarrow("Turret %u: message %u of %u bytes dropped (4 needed)", guid, uint32_t(m->type),
                           uint32_t(m->payloadLength));
      return true;
    }
    ReleaseUser(this);
    return true;
  }
  // A range test: it relies on the item message kinds being numbered without a foreign kind
  // between the first and the last. TurretBody::HandleMessage names its kinds one by one, so a new
  // kind has to be added there too.
  if (m->type >= kGameMsgItemSubState && m->type <= kGameMsgItemUse) {
    if (!FromHostOrUsersMachine(m, user)) {
      RefuseFrom("entity", guid, m);
      return true;
    }
    if (weaponHolder) WeaponHolder_HandleMessage(weaponHolder, m);
    return true;
  }
  return GameEntity::HandleMessage(m);
}

void Turret::OnDeactivated() {
  ReleaseUser(this);
  GameEntity::OnDeactivated();
}

// Reads what Save writes, in the same order: version, game-entity part, reuse delay, reuse time. A
// version above the known one is rejected before anything else is read.
void Turret::Load(ChunkReader* r) {
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(r, &version, 4)) return;
  if (version > kTurretVersion) {
    Console_PrintfNarrow("Turret %u: record version %u not known; not read", guid, version);
    return;
  }
  if (!GameEntity_Load(this, r)) return;
  // Other accepted versions, such as 0, leave both reuse values as they were. The test is for
  // equality, so raising kTurretVersion to 2 would skip these two floats unless it is widened.
  if (version == 1) {
    // Read into a local pair first, so a record that ends here changes neither field.
    float values[2];
    if (!ChunkReader_ReadChecked(r, values, sizeof(values))) {
      Console_PrintfNarrow("Turret %u: record cut short", guid);
      return;
    }
    reuseDelay = values[0];
    reuseTime = values[1];
  }
}

void Turret::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kTurretVersion);
  GameEntity_Save(this, w);
  ChunkWriter_WriteF32(w, reuseDelay);
  ChunkWriter_WriteF32(w, reuseTime);
}

// Returns the bytes written, or 0 when the capacity is too small. The layout is a 4-byte length,
// the bit stream, five floats, a 4-byte weapon length, the weapon state and the 4-byte handle id.
// With 100 bytes of bits and no holder, the floats start at 104, the weapon length at 124 and the
// handle id at 128, and 132 is returned.
uint32_t Turret_WriteState(Turret* t, uint8_t* out, uint32_t capacity) {
  if (capacity < 4 + kTurretStateBitBytes + kTurretStateFixedBytes + 4) return 0;
  BitWriter bits;
  BitWriter_Init(&bits, out + 4, kTurretStateBitBytes, false);
  t->WriteState(&bits);
  // Only the bytes used count, so the floats follow directly after them and not after the whole
  // reserved area.
  const uint32_t bitBytes = BitWriter_BytesUsed(&bits);
  std::memcpy(out, &bitBytes, 4);
  uint32_t at = 4 + bitBytes;
  const float fixed[5] = {t->yawArc, t->pitchArc, t->mountPosition.x, t->mountPosition.y, t->mountPosition.z};
  std::memcpy(out + at, fixed, sizeof(fixed));
  at += sizeof(fixed);
  uint32_t holderBytes = 0;
  if (WeaponHolder* h = t->GetWeaponHolder()) {
    // The weapon state goes through a stream of its own, because its length has to be known before
    // it can be placed. If it does not fit, the length stays 0 and the rest of the state is still
    // sent.
    if (MemoryStream* ms = MemoryStream_Create(kTurretHolderStateBytes)) {
      MemoryStreamWriter writer(ms);
      WeaponHolder_WriteState(h, &writer);
      const uint32_t room = capacity - at - 8;
      if (!ms->overflowed && ms->BytesWritten() <= room) {
        holderBytes = ms->BytesWritten();
        std::memcpy(out + at + 4, ms->Data(), holderBytes);
      } else {
        Console_PrintfNarrow("Turret %u: weapon state too large to send", t->guid);
      }
      MemoryStream_Destroy(ms);
    }
  }
  std::memcpy(out + at, &holderBytes, 4);
  at += 4 + holderBytes;
  // -1 tells the body that the entity has no handle.
  const int32_t handleId = t->handle ? t->handle->handleId : -1;
  std::memcpy(out + at, &handleId, 4);
  return at + 4;
}

// Sends the whole current state, so it can be repeated: a first message 153 makes the body through
// TurretBody_CreateFromState, and one to a body that has its initial state is read as a later
// state. If the state could not be written, nothing is sent.
void Turret::SendRuntimeCreate(uint32_t /*playerId*/, bool /*notInGuidTable*/) {
  uint8_t* buffer = static_cast<uint8_t*>(Heap_Alloc(kTurretStateCapacity));
  if (!buffer) return;
  std::memset(buffer, 0, kTurretStateCapacity);
  const uint32_t bytes = Turret_WriteState(this, buffer, kTurretStateCapacity);
  NetMessage* m = bytes ? NetMessage_Alloc(153, bytes, classId, buffer) : nullptr;
  Heap_Free(buffer);
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = guid;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

// ---- the body --------------------------------------------------------------------------

TurretBody::TurretBody(EntityGuid id) : EntityCore(kTurretClassId, id), GameEntityBody(kTurretClassId, id) {
  blueprintKey = kTurretBlueprintEntry;
  // False when the guid already has a turret body; TurretBody_CreateFromState then deletes this
  // one, and the destructor leaves the registry alone.
  inTurretRegistry = EntitySet_InsertRuntimeUnique(TurretBodyRegistry(), this);
}

// The aim controller was built on this body, so it goes first, while the holder and the base parts
// still exist.
TurretBody::~TurretBody() {
  delete aimController;
  FreeHolder(&weaponHolder);
  if (inTurretRegistry) EntitySet_RemoveRuntimeBoth(TurretBodyRegistry(), this);
}

TurretBody* TurretBody_Find(EntityGuid id) {
  return static_cast<TurretBody*>(EntitySet_FindRuntimeByGuid(TurretBodyRegistry(), id));
}

// Returns null for another message type, a refused sender or a guid that already has a body. The
// same message is then handed to HandleMessage, which reads the state out of it.
RuntimeObject* TurretBody_CreateFromState(NetMessage* m) {
  if (!m || m->type != 153) return nullptr;
  if (!FromThisMachineOrHost(m)) {
    RefuseFrom("body", m->target, m);
    return nullptr;
  }
  TurretBody* body = new (std::nothrow) TurretBody(m->target);
  if (!body) return nullptr;
  if (!body->inTurretRegistry || !body->registered) {
    delete body;
    return nullptr;
  }
  body->HandleMessage(m);
  return body;
}

// A body without a physics handle answers with the entity's handle id, which came last in the
// state; it can be -1.
int32_t TurretBody::GetPhysicsBodyId() { return physicsHandle ? physicsHandle->handleId : entityHandleId; }

bool TurretBody::ReadState(ChunkReader* stream, float time) { return TurretBody_ReadState(this, stream, time); }

bool TurretBody_ReadState(TurretBody* b, ChunkReader* stream, float time) {
  if (!GameEntityBody_ReadState(b, stream, time)) return false;
  return TurretBody_ReadTurretState(b, stream);
}

// Takes the game-entity bits off the stream only to get past them to the turret's part. The buffer
// they come in belongs to this function and is freed unread.
bool TurretBody_ReadLaterState(TurretBody* b, ChunkReader* stream) {
  uint8_t* bits = nullptr;
  uint32_t count = 0;
  if (!GameEntityBody_ReadStateBytes(b, stream, &bits, &count)) return false;
  Heap_Free(bits);
  return TurretBody_ReadTurretState(b, stream);
}

bool TurretBody_ReadTurretState(TurretBody* b, ChunkReader* stream) {
  float fixed[5];
  uint32_t holderBytes = 0;
  if (ChunkReader_BytesAvailable(stream) < kTurretStateFixedBytes + 4 || !ChunkReader_ReadChecked(stream, fixed, 20) ||
      !ChunkReader_ReadChecked(stream, &holderBytes, 4)) {
    Console_PrintfNarrow("Turret body %u: state cut short; arcs not read", b->guid);
    return false;
  }
  // The sum is made in 64 bits because the length comes from the message: in 32 bits a length of
  // 0xFFFFFFFE plus 4 would wrap to 2 and pass. Nothing is stored before this test, so a short
  // message leaves the old arcs and mount position.
  if (ChunkReader_BytesAvailable(stream) < uint64_t(holderBytes) + 4) {
    Console_PrintfNarrow("Turret body %u: weapon state of %u bytes in a shorter message; not read", b->guid,
                         holderBytes);
    return false;
  }
  b->yawArc = fixed[0];
  b->pitchArc = fixed[1];
  b->mountPosition = Vec3{fixed[2], fixed[3], fixed[4]};
  // Only the first state makes the holder; later ones read into the same one. If the user is
  // already known, the gun starts with the authority of the user's own holder, as in
  // TurretBody_SetUser.
  if (!b->weaponHolder) {
    b->weaponHolder = WeaponHolder_Create();
    if (b->weaponHolder) {
      WeaponHolder_ConstructForBody(b->weaponHolder, b);
      GameEntityBody* userBody = GameEntityBodyRegistry_Find(b->user);
      WeaponHolder* userHolder = userBody ? userBody->GetWeaponHolder() : nullptr;
      if (userHolder) WeaponHolder_SetAuthority(b->weaponHolder, WeaponHolder_HasAuthority(userHolder));
    }
  }
  b->stateOrientation = b->GetOrientation();
  bool ok = true;
  if (holderBytes) {
    uint8_t* bytes = static_cast<uint8_t*>(Heap_Alloc(holderBytes));
    // The bytes are taken off the stream even when there is no holder to read them, because the
    // handle id comes after them.
    ok = bytes && ChunkReader_ReadChecked(stream, bytes, holderBytes);
    if (ok && b->weaponHolder) {
      // The holder reads from a stream of its own. Weapon state it cannot read makes the result
      // false but does not shift the position of the handle id.
      MemReadStream holderStream(bytes, holderBytes);
      ChunkReader_EnterBody(&holderStream, holderBytes);
      if (!WeaponHolder_ReadState(b->weaponHolder, &holderStream)) ok = false;
    }
    Heap_Free(bytes);
  }
  int32_t handleId = -1;
  if (!ChunkReader_ReadChecked(stream, &handleId, 4)) return false;
  b->entityHandleId = handleId;
  // With authority, the item that the state made current is selected again; this has to follow the
  // holder's read.
  if (b->weaponHolder && WeaponHolder_HasAuthority(b->weaponHolder))
    if (WeaponSlot* slot = WeaponHolder_FindSlot(b->weaponHolder, kTurretWeaponSlotId))
      if (slot->currentItem) WeaponSlot_Select(slot, slot->currentItem, true);
  return ok;
}

// Stores the id first; with no user, or one without a runtime body, it stops there. Otherwise it
// wakes the body, whose Update switches itself off when idle, and gives the gun the authority of
// the user's holder, or none if the user has no holder. The entity learns of the change in its
// next Turret::Update.
void TurretBody_SetUser(TurretBody* b, EntityGuid id) {
  if (!b) return;
  b->user = id;
  GameEntityBody* userBody = id != kEntityGuidNone ? GameEntityBodyRegistry_Find(id) : nullptr;
  if (!userBody) return;
  b->EnableUpdates();
  WeaponHolder* mine = b->weaponHolder;
  WeaponHolder* theirs = userBody->GetWeaponHolder();
  if (mine) WeaponHolder_SetAuthority(mine, theirs && WeaponHolder_HasAuthority(theirs));
}

bool TurretBody::HandleMessage(NetMessage* m) {
  if (!m) return false;
  switch (m->type) {
    case 152: case 153:
      if (!FromThisMachineOrHost(m)) {
        RefuseFrom("body", guid, m);
        return true;
      }
      // A later state of the turret (its enabling gives it its gun and its
      // mount position): the turret's own part is read again; the body keeps
      // what it took of the game-entity part from the first.
      if (m->type == 153 && (bodyFlags & kBodyFlagInitialState)) {
        MemReadStream stream(m->payload, m->payloadLength);
        ChunkReader_EnterBody(&stream, m->payloadLength);
        if (!TurretBody_ReadLaterState(this, &stream))
          Console_PrintfNarrow("Turret body %u: a later state was not read whole", guid);
        return true;
      }
      break;
    case 2: case 4:
      // The user's actor lets go of the turret before the base class handles the message. The IsA
      // test is needed for the cast.
      if (user != kEntityGuidNone) {
        GameEntityBody* userBody = GameEntityBodyRegistry_Find(user);
        if (userBody && userBody->IsA(kActorClassId)) Actor_ReleaseTurret(static_cast<Actor*>(userBody));
      }
      break;
    case kGameMsgItemSubState: case kGameMsgItemRequest: case kGameMsgItemAction: case kGameMsgItemUse:
      if (!FromHostOrUsersMachine(m, user)) {
        RefuseFrom("body", guid, m);
        return true;
      }
      if (weaponHolder) WeaponHolder_HandleMessage(weaponHolder, m);
      return true;
    default: break;
  }
  return GameEntityBody::HandleMessage(m);
}

// Makes at most one controller. If the allocation fails the pointer stays null, which the callers
// test for.
void TurretBody_CreateAimController(TurretBody* b) {
  if (!b->aimController) b->aimController = new (std::nothrow) TurretAnimCtrl(b);
}

// A turret without a controller or without a model has nothing to move and counts as at rest;
// otherwise its updates would never stop.
bool TurretBody_AimAtRest(TurretBody* b) {
  return !b->aimController || !b->aimController->model || TurretAnimCtrl_IsIdle(b->aimController);
}

void TurretBody::OnActivated() {
  GameEntityBody::OnActivated();
  const AttribSet* set = Blueprint_FindProperty(kTurretBlueprintClass, blueprintKey);
  // Without a blueprint no controller is made, and the turret counts as at rest.
  if (!aimController && set) TurretBody_CreateAimController(this);
  if (weaponHolder) WeaponHolder_Update(weaponHolder);
  if (aimController) TurretAnimCtrl_SetUp(aimController);
  static constexpr uint32_t kKeys[4] = {0xADCE645Cu, 0x0C548867u, 0x538A3D4Fu, 0xBC4C4B55u};
  for (int i = 0; i < 4; ++i) blueprintHashes[i] = AttribSet_GetHash(set, kKeys[i], 0);
  // The body starts asleep; TurretBody_SetUser wakes it when someone mans the turret.
  DisableUpdates();
}

void TurretBody::Update() {
  GameEntityBody::Update();
  // The user's part comes before the aim and the aim before the gun's slots. The test for
  // switching off comes last, so it sees the user and the aim as this frame left them, and a
  // turret just left keeps updating until its aim is idle.
  TurretBody_UpdatePlayerUser(this, FrameClock_Get().gameDelta);
  if (aimController) TurretAnimCtrl_Update(aimController, FrameClock_Get().gameDelta);
  if (weaponHolder) WeaponHolder_CallSlotsEvent11(weaponHolder);
  // Without a user and with the gun at rest the body has nothing to do.
  if (user == kEntityGuidNone && TurretBody_AimAtRest(this)) DisableUpdates();
}

// Both halves are registered under the same class id, the entity with a function that takes a guid
// and the body with one that takes a state message.
void Turret_RegisterClasses() {
  EntityRegistry_RegisterEntity(EntityClassEntry{kTurretClassId, kTurretClassName, &Turret_Create, nullptr});
  EntityRegistry_RegisterRuntime(
      RuntimeClassEntry{kTurretClassId, kTurretClassName, nullptr, &TurretBody_CreateFromState, nullptr});
}
