// GameEntityBody: construction and registry, the state stream reader, the
// velocity tracker, transforms and the message handler.
#include "game/entities/base/game_entity_body.h"

#include "game/flow/game_message_kinds.h"
#include "game/flow/profile/damage_filter.h"
#include "game/entities/base/game_entity_queries.h"

#include <cmath>
#include <cstring>

#include "animation/assets/entity_anim_component.h"
#include "animation/model/attach_node.h"
#include "animation/moves/move_manager.h"
#include "animation/services/game_entities_contacts.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/services/game_weapons_holders.h"
#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/objects/game_object_net_state.h"
#include "entity/objects/services/net_msg_desc.h"
#include "foundation/math/quat.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "game/entities/base/body_hit_parts.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/object_move.h"
#include "game/flow/profile/damage_filter.h"
#include "network/base/net_bits.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "resources/blueprint.h"

namespace {
// Bodies enter this set in the constructor and leave it in the destructor. It is set up on first
// use by GameEntityBodyRegistry, so reach it through that function and not directly.
EntitySet g_bodies;
bool g_bodiesReady = false;
// The two chains share the same hook objects but use separate link fields. The stack covers hooks
// whose body is being updated, while the list keeps hooks for drawing until they are removed.
BodyRenderHook* g_renderHookStack = nullptr;
BodyRenderHook* g_renderHooksListed = nullptr;

// Pushes an active hook that is not on the stack yet (listing it the first
// time); false when it was not pushed.
bool BodyRenderHookPush(BodyRenderHook* hook) {
  // The onStack test makes a repeated push report false. The caller then knows that an outer push
  // owns the entry and must not pop it.
  if (hook->onStack || !hook->IsActive()) return false;
  hook->stackNext = g_renderHookStack;
  g_renderHookStack = hook;
  hook->onStack = 1;
  // Listing outlives the stack entry: a later pop clears onStack but leaves the hook listed, so it
  // can still be drawn after the update that pushed it.
  if (!hook->listed) {
    hook->listNext = g_renderHooksListed;
    g_renderHooksListed = hook;
    hook->listed = 1;
  }
  return true;
}

// The member pointer chooses which chain is edited, so one routine serves both the stack and the
// list. Walking by the address of the link lets the head be replaced like an inner entry. A hook
// that is not in the chain leaves it unchanged.
void BodyRenderHookUnlink(BodyRenderHook** head, BodyRenderHook* hook, BodyRenderHook* BodyRenderHook::*next) {
  for (BodyRenderHook** at = head; *at; at = &((*at)->*next)) {
    if (*at != hook) continue;
    *at = hook->*next;
    hook->*next = nullptr;
    return;
  }
}

// Unlinks the hook wherever it stands in the stack, so pops need not mirror the order of the
// pushes.
void BodyRenderHookPop(BodyRenderHook* hook) {
  BodyRenderHookUnlink(&g_renderHookStack, hook, &BodyRenderHook::stackNext);
  hook->onStack = 0;
}

// Takes the hook out of both chains. The chains hold raw pointers, so this must run before the
// body that contains the hook is destroyed.
void BodyRenderHookRemove(BodyRenderHook* hook) {
  if (hook->onStack) BodyRenderHookPop(hook);
  if (hook->listed) BodyRenderHookUnlink(&g_renderHooksListed, hook, &BodyRenderHook::listNext);
  hook->listed = 0;
}

// Both writers copy bytes instead of casting the pointer, so an offset in the record needs no
// particular alignment.
void PutWord(uint8_t* record, uint32_t offset, uint32_t v) { std::memcpy(record + offset, &v, 4); }
void PutFloat(uint8_t* record, uint32_t offset, float v) { std::memcpy(record + offset, &v, 4); }

// Smallest payload for the types whose handlers copy fixed sizes without checking the length
// themselves. A respawn place is seven floats, three for position and four for rotation, hence 28
// bytes. Zero means that no minimum is enforced here, as for type 152, whose handler tests its own
// record length.
uint32_t BodyMinPayload(uint32_t type) {
  switch (type) {
    case 153: case kGameMsgScriptValue: return 4;
    case kGameMsgTagState: return kTagPayloadBytes;
    case kGameMsgRespawnPlace: return 28;
    default: return 0;
  }
}

// The body's own message types: who may send them from another machine.
bool BodyAccepts(const GameEntityBody* b, const NetMessage* m) {
  // A null payload is refused along with a short one, but just for types with a minimum. A respawn
  // place with 24 bytes is dropped here, before the handler could copy 28.
  const uint32_t need = BodyMinPayload(m->type);
  if (need && (!m->payload || m->payloadLength < need)) {
    Console_PrintfNarrow("Message %u for body %u dropped: %u payload bytes, %u needed", uint32_t(m->type), b->guid,
                         uint32_t(m->payloadLength), need);
    return false;
  }
  switch (m->type) {
    case kGameMsgHitInfoPacked: return true;  // hit information from any member
    case kGameMsgHitInfoRaw:
      // The raw form is this machine's own copy of the record.
      if (NetGame_FromThisMachine(m)) return true;
      Console_PrintfNarrow("Raw exit record for body %u from machine %u dropped", b->guid, m->sender);
      return false;
    // For these types the decision about the sender is left to the game object's shared rule.
    case 29: case 30: case 152: case 153: case kGameMsgScriptValue: case kGameMsgSlotSwitch: case kGameMsgSlotSwitchNow:
    case kGameMsgSlotSelect: case kGameMsgSlotSelectNow: case kGameMsgSlotGive: case kGameMsgItemEmptied:
    case kGameMsgBodyHitRaw: case kGameMsgBodyHitPacked: case kGameMsgTagState: case kGameMsgRespawnPlace:
      return GameObject_AcceptMessage(b, m);
    default: return true;  // the engine's types are checked by the game object
  }
}
}  // namespace

EntitySet* GameEntityBodyRegistry() {
  // The flag takes the result of the setup, so a setup that fails is tried again at the next call.
  if (!g_bodiesReady) g_bodiesReady = EntitySet_InitRuntime(&g_bodies, 5);
  return &g_bodies;
}

GameEntityBody* GameEntityBodyRegistry_Find(EntityGuid guid) {
  // The cast is unchecked and relies on the set holding nothing but GameEntityBody objects.
  return static_cast<GameEntityBody*>(EntitySet_FindRuntimeByGuid(GameEntityBodyRegistry(), guid));
}

GameEntityBody::GameEntityBody(uint16_t cls, EntityGuid id) : EntityCore(cls, id), GameObject(id) {
  // The result is kept because the destructor may remove a body from the registry only if its own
  // insertion succeeded.
  registered = EntitySet_InsertRuntimeUnique(GameEntityBodyRegistry(), this);
}

GameEntityBody::~GameEntityBody() {
  if (registered) EntitySet_RemoveRuntimeBoth(GameEntityBodyRegistry(), this);
  BodyRenderHookRemove(&renderHook);
  // moveManager may be an alias of objectMoveManager. It is cleared before the delete so that it
  // cannot dangle, while a manager that came from elsewhere is left alone and not deleted here.
  if (moveManager == objectMoveManager) moveManager = nullptr;
  delete objectMoveManager;
  objectMoveManager = nullptr;
  delete hitRecord;
  hitRecord = nullptr;
}

bool GameEntityBody::TestQuery(const RayQuery& query, RayHit* hit) { return GameEntityBody_RayTest(this, query, hit); }

BodyRenderHook* BodyRenderHook_Current() { return g_renderHookStack; }
BodyRenderHook* BodyRenderHooks_FirstListed() { return g_renderHooksListed; }

void BodyRenderHook_List(BodyRenderHook* hook) {
  // Listing a hook twice would overwrite its link, and a hook already at the head would then point
  // to itself and make the draw loop endless.
  if (!hook || hook->listed) return;
  hook->listNext = g_renderHooksListed;
  g_renderHooksListed = hook;
  hook->listed = 1;
}

void BodyRenderHook_Unlist(BodyRenderHook* hook) {
  if (hook) BodyRenderHookRemove(hook);
}

void BodyRenderHooks_DrawListed() {
  // Draws the most recently listed hook first. The link is read after Render returns, so Render
  // must leave its own hook in the list.
  for (BodyRenderHook* h = g_renderHooksListed; h; h = h->listNext)
    if (h->IsActive()) h->Render();
}

RuntimeObject* GameEntityBody_CreateFromState(NetMessage* message) {
  // The body starts without an identity and the message is then run through the normal handler.
  // The handler's result is not looked at, so the caller gets a body even when the message was
  // dropped. The caller owns it.
  GameEntityBody* body = new GameEntityBody(kPhysicalObjectClassId, kEntityGuidNone);
  if (message) GameEntityBody_HandleMessage(body, message);
  return body;
}

// ---- state ---------------------------------------------------------------------------

bool GameEntityBody_ReadStateBytes(GameEntityBody* b, ChunkReader* stream, uint8_t** bytes, uint32_t* count) {
  *bytes = nullptr;
  *count = 0;
  // The state is a four-byte count followed by that many bytes. On success with a nonzero count
  // the buffer passes to the caller, who must release it with Heap_Free. A count of zero also
  // succeeds but leaves the pointer null.
  if (ChunkReader_BytesAvailable(stream) < 4) return false;
  ChunkReader_ReadU32(stream, count);
  if (*count == 0) return true;
  // The byte count is bounded by what the message holds.
  if (ChunkReader_BytesAvailable(stream) < *count) {
    Console_PrintfNarrow("Body %u: state of %u bytes in a shorter message; not read", b->guid, *count);
    return false;
  }
  *bytes = static_cast<uint8_t*>(Heap_Alloc(*count));
  if (!*bytes) return false;
  if (!ChunkReader_ReadChecked(stream, *bytes, *count)) {
    // A failed read releases the buffer here and clears the pointer, so the caller has nothing to
    // free when the result is false.
    Heap_Free(*bytes);
    *bytes = nullptr;
    return false;
  }
  return true;
}

bool GameEntityBody_ReadState(GameEntityBody* b, ChunkReader* stream, float time) {
  uint8_t* bytes = nullptr;
  uint32_t count = 0;
  if (!GameEntityBody_ReadStateBytes(b, stream, &bytes, &count)) return false;
  // An empty state counts as read: nothing on the body changes, and the message handler still
  // marks the initial state as received.
  if (count == 0) return true;
  BitReader r;
  // The reader is sized in bits, so a state of 60 bytes gives it 480.
  BitReader_Init(&r, bytes, count * 8);
  GameEntityBody_ReadStateBits(b, &r, time);
  Heap_Free(bytes);
  return true;
}

// Fields are recognised by their order alone, so the reads must stay in this sequence, and a value
// that is not wanted must still be read. The first part is gathered in a record that the game
// object applies in one call, and the rest goes straight to the body.
void GameEntityBody_ReadStateBits(GameEntityBody* b, BitReader* reader, float time) {
  BitReader& r = *reader;
  uint8_t record[kGameObjNetStateBytes] = {};
  Quat q;
  // The rotation travels as one 32-bit word and is expanded to four floats, because the record
  // stores it uncompressed.
  Quat_Decompress32(BitReader_ReadBits(&r, 32), &q);
  const float rotation[4] = {q.x, q.y, q.z, q.w};
  std::memcpy(record + kNetStateRotation, rotation, 16);
  Vec3 p;
  NetBits_ReadQuantisedVector(&p, &r);
  std::memcpy(record + kNetStatePosition, &p, 12);
  float f = 0.0f;
  BitReader_ReadPackedFloat(&r, &f);
  PutFloat(record, kNetStateHealth, f);
  for (uint32_t i = 0; i < 3; ++i) PutWord(record, kNetStateModels + 4 * i, NetBits_ReadOptionalUInt32(&r));
  PutWord(record, kNetStateAnimId, NetBits_ReadOptionalUInt32(&r));
  PutWord(record, kNetStateAnimFlags, BitReader_ReadBits(&r, 32));
  BitReader_ReadPackedFloat(&r, &f);
  PutFloat(record, kNetStateElapsed, f);
  BitReader_ReadPackedFloat(&r, &f);
  PutFloat(record, kNetStateAnimEnd, f);
  const uint32_t stateFlags = BitReader_ReadBits(&r, 32);
  PutWord(record, kNetStateFlags, stateFlags);
  uint32_t parent = NetBits_ReadOptionalId(&r);
  // The parent is read first and replaced afterwards, so a body that ignores it still leaves the
  // reader at the next field.
  if (b->objectFlags & kGameObjIgnoreNetRender) parent = kEntityGuidNone;
  PutWord(record, kNetStateParent, parent);
  PutWord(record, kNetStateParentBone, NetBits_ReadOptionalUInt32(&r));
  PutWord(record, kNetStateBlueprint, NetBits_ReadOptionalUInt32(&r));
  const uint16_t texSpeed = uint16_t(BitReader_ReadBits(&r, 16));
  std::memcpy(record + kNetStateTexSpeed, &texSpeed, 2);
  record[kNetStateTexIndex] = uint8_t(BitReader_ReadBits(&r, 8));
  // This key goes to the body itself and is in place before the record is applied. The blueprint
  // word read earlier is a separate value and stays in the record.
  b->blueprintKey = NetBits_ReadOptionalUInt32(&r);
  GameObject_ApplyNetState(b, record, time);
  if (BitReader_ReadBit(&r)) b->bodyFlags |= kBodyFlagReplicated0;
  else b->bodyFlags &= ~kBodyFlagReplicated0;
  b->contactEffectDefinitionKey = NetBits_ReadOptionalUInt32(&r);
  b->contactEffectTableKey = NetBits_ReadOptionalUInt32(&r);
  b->faction = NetBits_ReadOptionalUInt32(&r);
  // The bit must remain the left operand. With the component test first, a body that has one would
  // skip the read and shift the fields after it by one bit.
  if (BitReader_ReadBit(&r) && !b->animComponent) b->CreateObjectMove();
  b->scriptValue = NetBits_ReadOptionalUInt32(&r);
  if (BitReader_ReadBit(&r)) b->bodyFlags |= kBodyFlagTagged;
  else b->bodyFlags &= ~kBodyFlagTagged;
  b->tagOwner = NetBits_ReadOptionalId(&r);
  // This flag has no bit of its own in the stream. It comes from the state flags read earlier, so
  // flags of 0x10001 set it and flags of 0x1 clear it.
  if (stateFlags & 0x10000u) b->bodyFlags |= kBodyFlagRecord;
  else b->bodyFlags &= ~kBodyFlagRecord;
  // Called last, so that the reaction to the flags sees the body with the new state already in
  // place.
  b->OnStateFlags(stateFlags);
}

bool GameEntityBody::ReadState(ChunkReader* stream, float time) { return GameEntityBody_ReadState(this, stream, time); }

void GameEntityBody_ApplyStateShort(GameEntityBody* b, const void* record, uint32_t length, float time) {
  // The record has the same layout that ReadStateBits builds, but arrives unpacked. One that is
  // missing or too short changes nothing.
  if (!record || length < kGameObjNetStateBytes) return;
  const uint8_t* bytes = static_cast<const uint8_t*>(record);
  uint32_t flags = 0;
  std::memcpy(&flags, bytes + kNetStateFlags, 4);
  // Here the replicated flag comes from bit 0 of the record's flags, whereas the bit stream
  // carries it as a separate bit.
  if (flags & 0x1u) b->bodyFlags |= kBodyFlagReplicated0;
  else b->bodyFlags &= ~kBodyFlagReplicated0;
  GameObject_ApplyNetState(b, record, time);
}

// Both value checks come before the first write, so a result of false means the body is untouched.
// The block holds flags at 0, rotation at 4, position at 20, health at 32, blueprint entry at 36,
// faction at 40 and script value at 44.
bool GameEntityBody_ApplyNetUpdate(GameEntityBody* b, const void* record, uint32_t length, float time, bool teleport) {
  if (!record || length < kGameEntityCreateBlockBytes) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(record);
  float v[8];  // rotation, position, health
  // Copies 32 bytes from offset 4 to 36: v[0] to v[3] are the rotation, v[4] to v[6] the position
  // and v[7] the health.
  std::memcpy(v, bytes + 4, sizeof v);
  for (float f : v)
    if (!std::isfinite(f)) {
      Console_PrintfNarrow("Body %u: creation block with values out of range; not applied", b->guid);
      return false;
    }
  Quat q{v[0], v[1], v[2], v[3]};
  // The limit applies to the squared length, so a rotation no longer than about 0.000001 is
  // refused. It would have no usable direction to normalise.
  if (!(Quat_Dot(q, q) > 1e-12f)) {
    Console_PrintfNarrow("Body %u: creation block with a rotation without length; not applied", b->guid);
    return false;
  }
  uint32_t flags, blueprint;
  std::memcpy(&flags, bytes, 4);
  std::memcpy(&blueprint, bytes + 36, 4);
  if (flags & 0x1u) b->bodyFlags |= kBodyFlagReplicated0;
  else b->bodyFlags &= ~kBodyFlagReplicated0;
  GameObject_SetHealthAt(b, v[7], time);
  // The character bodies' record carries its entry word in its low 17 bits
  // only, so a name hash arrives cut short: an entry the body's blueprint
  // does not hold is no entry, and the body keeps its own (its animation
  // sets, its ragdoll and its moves are read from it).
  if (blueprint != b->blueprintEntry) {
    if (const AttribSet* set = Blueprint_FindProperty(b->blueprintKey, blueprint)) {
      b->blueprintEntry = blueprint;
      b->ApplyBlueprint(set);
    }
  }
  std::memcpy(&b->faction, bytes + 40, 4);
  std::memcpy(&b->scriptValue, bytes + 44, 4);
  // An attached body keeps its pose even when a teleport is asked for. The other fields of the
  // block are applied either way.
  if (teleport && !b->IsAttached()) {
    Quat_Normalize(&q);
    PlacedObject_SetTransformSample(b, Vec3{v[4], v[5], v[6]}, q, time);
  }
  return true;
}

// ---- velocity and transforms ------------------------------------------------------------

void VelocityTracker_Update(VelocityTracker* t, const Vec3& position, float dt) {
  // A restart takes the position as the new baseline and reports no velocity, so a jump to a new
  // place is not measured as motion. The restart value must differ from 0 and 1, which serve as
  // sample slots below.
  if (t->state == kVelocityTrackerRestart) {
    t->samples[0] = t->samples[1] = t->velocity = Vec3{0, 0, 0};
    t->accumulated = 0.0f;
    t->state = 0;
    t->lastPosition = position;
    return;
  }
  // Without elapsed time the last velocity stands and division by zero is avoided. lastPosition is
  // kept too, so movement made meanwhile counts in the next valid step.
  if (!(dt > 0.0f)) return;
  const Vec3 raw = Vec3_Scale(Vec3_Sub(position, t->lastPosition), 1.0f / dt);
  t->lastPosition = position;
  // Averages the current velocity with two stored samples, which smooths out sudden changes. After
  // a restart, a steady 6 units per second reads as 2, then as 4 once one sample holds 6, and as 6
  // when both do.
  t->velocity = Vec3_Scale(Vec3_Add(Vec3_Add(raw, t->samples[0]), t->samples[1]), 0.33333334f);
  t->accumulated += dt;
  if (t->accumulated >= kVelocityTrackerSampleTime) {
    t->accumulated = 0.0f;
    // Samples are stored at intervals and not at each call, so the smoothing spans more than three
    // frames when frames are short. The state is the slot to overwrite next and alternates between
    // 0 and 1.
    t->samples[t->state] = raw;
    t->state = t->state + 1 < 2 ? t->state + 1 : 0;
  }
}

const Vec3& GameEntityBody::GetPosition() {
  // The physics body supplies the position just when there is no transform history and no parent.
  // The result is cached because a reference is returned, so a caller that needs the old value
  // after another call must copy it.
  if (physicsHandle && !history && !IsAttached()) {
    cachedPosition_ = PhysicsHandle_GetPosition(physicsHandle);
    return cachedPosition_;
  }
  if (!history || IgnoresTransformHistory() || !KeepsHorizontalPosition()) return GameObject::GetPosition();
  // Takes height from the history but holds x and z. With a cached (10, 2, 5) and a sample of (12,
  // 3, 6) the result is (10, 3, 5). The cached value is copied before the base getter runs, so x
  // and z survive whatever that call does to the cache.
  const Vec3 previous = cachedPosition_;
  const Vec3& sampled = GameObject::GetPosition();
  cachedPosition_ = Vec3{previous.x, sampled.y, previous.z};
  return cachedPosition_;
}

const Matrix3& GameEntityBody::GetOrientation() {
  if (physicsHandle && !history && !IsAttached()) {
    cachedOrientation_ = PhysicsHandle_GetOrientation(physicsHandle);
    return cachedOrientation_;
  }
  return GameObject::GetOrientation();
}

void GameEntityBody::GetVelocity(Vec3* out) {
  // The conditions differ from those of the position and orientation getters: attachment is not
  // considered, and a history that the body ignores does not stop the physics velocity from being
  // used.
  if (physicsHandle && (!history || IgnoresTransformHistory())) {
    *out = PhysicsHandle_GetLinearVelocity(physicsHandle);
    return;
  }
  GameObject::GetVelocity(out);
}

void GameEntityBody::SetTransform(const Vec3& position, const Matrix3& rotation) {
  if (physicsHandle) {
    PhysicsHandle_Teleport(physicsHandle, position);
    PhysicsHandle_SetOrientation(physicsHandle, rotation);
    // Both velocities are zeroed so that the body does not carry its old motion into the new
    // place. The base call then stores the same transform on the game object.
    PhysicsHandle_SetVelocities(physicsHandle, Vec3{0, 0, 0}, Vec3{0, 0, 0});
  }
  GameObject::SetTransform(position, rotation);
}

int32_t GameEntityBody_GetPhysicsBodyId(const GameEntityBody* b) {
  return b->physicsHandle ? b->physicsHandle->bodyId : -1;
}
int32_t GameEntityBody::GetPhysicsBodyId() { return GameEntityBody_GetPhysicsBodyId(this); }

PhysicsHandle* GameEntityBody_GetPhysicsHandle(GameEntityBody* b) {
  if (!b) return nullptr;
  // The body's own handle wins. Otherwise the game entity registered under the same guid is asked,
  // and the result is null if there is none.
  if (b->physicsHandle) return b->physicsHandle;
  GameEntity* e = GameEntityRegistry_Find(b->guid);
  return e ? e->handle : nullptr;
}

AnimComponentBase* GameEntityBody::CreateAnimComponent() { return GameEntityBody_CreateAnimComponent(); }

bool GameEntityBody::CreateObjectMove() { return GameEntityBody_CreateObjectMove(this); }

// ---- updates and messages ------------------------------------------------------------------

void GameEntityBody::Update() {
  // Refreshed before the push, so that code looking at the current hook during GameObject::Update
  // finds this frame's model.
  renderHook.model = AttachNode_AsModelInstance(GetModelInstance());
  const bool pushed = BodyRenderHookPush(&renderHook);
  GameObject::Update();
  // Pops just what this call pushed. If the hook was already on the stack, the outer update still
  // needs it there.
  if (pushed) BodyRenderHookPop(&renderHook);
  // The body's moves run once a frame: the object move manager's, or the
  // move controller a character's body made for itself.
  if (moveManager) moveManager->Update();
  // Runs after the base update and the moves, so the sample includes the movement they made in
  // this frame.
  VelocityTracker_Update(&velocityTracker, GetPosition(), GameClock_Step());
}

void GameEntityBody::OnActivated() {
  bodyFlags |= kBodyFlagActivated;
  if (!renderModel.modelInstance) PlacedObject_SetSuppressed(this, 0, true);
  GameEntityBody_ActivateTags(this);
  // The dead flag is worked out again from the health on activation, and a health of exactly zero
  // counts as dead.
  if (GetHealth() <= 0.0f) bodyFlags |= kBodyFlagDead;
  else bodyFlags &= ~kBodyFlagDead;
}

void GameEntityBody_StartActivated(GameEntityBody* body) {
  // OnActivated sets the flag tested here, so repeated calls do not activate the body again.
  if (!(body->bodyFlags & kBodyFlagActivated) && EntityCore_IsRunning(body)) body->OnActivated();
}

void GameEntityBody::SpawnHitEffect(const uint8_t* payload, uint32_t size, bool /*killed*/) {
  BodyHitInfo hit;
  // The body is asked first, which avoids decoding a record it has no use for. A record that
  // cannot be decoded spawns nothing.
  if (!WantsHitEffect() || !GameWeaponsDamageRecords_Get()->HitRecord_Decode(payload, size, kGameMsgBodyHitRaw, &hit))
    return;
  GameEntitiesContacts_Get()->TimedPhysObject_SpawnAt(
      Vec3{hit.position[0], hit.position[1], hit.position[2]},
      Vec3{hit.direction[0], hit.direction[1], hit.direction[2]}, Vec3{hit.normal[0], hit.normal[1], hit.normal[2]},
      hit.effectKey, hit.surfaceKey, 0, hit.attackerGuid, guid, 4, hit.boneHash, false);
}

void GameEntityBody::SpawnHitInfoEffect(const uint8_t* payload, uint32_t size) {
  BodyHitInfo hit;
  if (!WantsHitEffect() ||
      !GameWeaponsDamageRecords_Get()->HitRecord_Decode(payload, size, kGameMsgHitInfoPacked, &hit))
    return;
  // The spawn gets -1 where SpawnHitEffect passes the bone hash of its record, so this effect is
  // not given a bone.
  GameEntitiesContacts_Get()->TimedPhysObject_SpawnAt(Vec3{hit.position[0], hit.position[1], hit.position[2]},
                                                      Vec3{hit.direction[0], hit.direction[1], hit.direction[2]},
                                                      Vec3{hit.normal[0], hit.normal[1], hit.normal[2]}, hit.effectKey,
                                                      hit.surfaceKey, 0, hit.attackerGuid, guid, 4, -1, false);
}

bool GameEntityBody::HandleMessage(NetMessage* message) { return GameEntityBody_HandleMessage(this, message); }

namespace {
// One callback serves the contacts of all bodies, and null turns tracing off.
GameEntityBodyContactTrace g_contactTrace = nullptr;
}  // namespace

void GameEntityBody_SetContactTrace(GameEntityBodyContactTrace trace) { g_contactTrace = trace; }

bool GameEntityBody_OnContact(GameEntityBody* body, const ObjectContact* contact, GameObject* /*other*/) {
  if (g_contactTrace) g_contactTrace(body, contact);
  // The trace merely observes: the result is false whether or not a callback is set.
  return false;
}

bool GameEntityBody::OnContact(const ObjectContact* contact, GameObject* other) {
  return GameEntityBody_OnContact(this, contact, other);
}

Vec3* GameEntityBody_GetAimPoint(GameEntityBody* body, Vec3* out, const Vec3* reference, uint32_t /*argument*/) {
  *out = reference ? *reference : body->GetPosition();
  return out;
}

Vec3* GameEntityBody::GetAimPoint(Vec3* out, const Vec3* reference, uint32_t argument) {
  return GameEntityBody_GetAimPoint(this, out, reference, argument);
}

namespace {

// The damage record of a body-hit message (raw 32857, bit-packed 32858,
// read by the weapons) reaches the body's reaction and, for the hit that
// killed it, its death. Without the weapons an offline entity sends the
// record's own raw form. A record that cannot be read reaches neither.
void BodyDamageReaction(GameEntityBody* b, const NetMessage* m, bool lethal) {
  DamageRecord record;
  const bool packed = m->type == kGameMsgBodyHitPacked;
  // The weapons' reader gets the first try. The fallback understands the raw form alone, so a
  // packed message that the weapons cannot read stops here.
  const bool read =
      GameWeaponsDamageRecords_Get()->BodyHitRecord_ReadDamage(m->payload, m->payloadLength, packed, &record) ||
      (!packed && DamageRecord_Read(m->payload, m->payloadLength, &record));
  if (!read) return;
  // The damage reaction runs before the death reaction, and it already receives the lethal flag.
  b->OnDamaged(record, lethal);
  if (lethal) b->OnKilled(record);
}

}  // namespace

bool GameEntityBody_OrientToHit(GameEntityBody* body, const Vec3& viewDirection, const Vec3& hitPoint) {
  return body && body->OrientToHit(viewDirection, hitPoint);
}

bool GameEntityBody_HandleMessage(GameEntityBody* b, NetMessage* m) {
  if (!m) return false;
  // A dropped message is reported as handled, so the caller does not take it for one that nobody
  // recognised.
  if (!BodyAccepts(b, m)) return true;
  const uint8_t* payload = static_cast<const uint8_t*>(m->payload);
  switch (m->type) {
    case 29: case 30:
      // Type 30 disables the physics body and type 29 enables it again. Without a handle the
      // message is still consumed.
      if (b->physicsHandle) PhysicsHandle_SetDisabled(b->physicsHandle, m->type == 30);
      return true;
    case 152:
      GameEntityBody_ApplyStateShort(b, m->payload, m->payloadLength, m->time);
      return true;
    case 153: {
      // Only the first state is read.
      if (b->bodyFlags & kBodyFlagInitialState) return true;
      MemReadStream stream(m->payload, m->payloadLength);
      ChunkReader_EnterBody(&stream, m->payloadLength);
      // The flag is set after a successful read, so a state that could not be read leaves the way
      // open for a later one.
      if (b->ReadState(&stream, m->time)) b->bodyFlags |= kBodyFlagInitialState;
      return true;
    }
    // The four bytes are known to be there, because BodyAccepts has already checked this type's
    // minimum.
    case kGameMsgScriptValue: std::memcpy(&b->scriptValue, payload, 4); return true;
    case kGameMsgSlotSwitch: case kGameMsgSlotSwitchNow: case kGameMsgSlotSelect: case kGameMsgSlotSelectNow:
    case kGameMsgSlotGive: case kGameMsgItemEmptied:
      if (WeaponHolder* holder = b->GetWeaponHolder())
        return GameWeaponsHolders_Get()->WeaponHolder_HandleMessage(holder, m);
      return false;
    case kGameMsgBodyHitRaw: case kGameMsgBodyHitPacked:
      // A body that is exempt or already dead still shows the hit but gets no damage reaction, so
      // later hits cannot run OnKilled a second time.
      if (b->IsDamageExempt() || (b->bodyFlags & kBodyFlagDead)) {
        if (b->IgnoresTransformHistory()) b->OnExemptDamage();
        b->SpawnHitEffect(payload, m->payloadLength, false);
        return true;
      }
      // The machine that decided the hit sent the body's health after it:
      // a copy of the body elsewhere takes it (unless a later state came
      // first), so a death decided there is a death here too.
      if (!NetGame_FromThisMachine(m)) {
        float health = 0.0f;
        // An older message cannot overwrite newer health: with healthTime at 12.0, a hit stamped
        // 11.8 is ignored and one stamped 12.0 is taken. Negative health is stored as zero, so -15
        // becomes 0.
        if (GameWeaponsDamageRecords_Get()->BodyHitRecord_ReadHealth(payload, m->payloadLength,
                                                                     m->type == kGameMsgBodyHitPacked, &health) &&
            m->time >= b->healthTime) {
          b->healthTime = m->time;
          b->health = health > 0.0f ? health : 0.0f;
        }
      }
      // For a hit decided on this machine the handler changes no health itself, so this test
      // relies on the damage having been applied already.
      if (b->GetHealth() <= 0.0f) {
        b->SpawnHitEffect(payload, m->payloadLength, true);
        b->MarkDead();
      } else {
        b->SpawnHitEffect(payload, m->payloadLength, false);
      }
      // The flag was clear when this path was entered, so finding it set now means that this hit
      // was the lethal one. It must therefore be read after MarkDead.
      BodyDamageReaction(b, m, (b->bodyFlags & kBodyFlagDead) != 0);
      return true;
    case kGameMsgHitInfoPacked: case kGameMsgHitInfoRaw: b->SpawnHitInfoEffect(payload, m->payloadLength); return true;
    case kGameMsgTagState: {
      uint32_t flags = 0;
      std::memcpy(&flags, payload + kTagFlagsOffset, 4);
      // Just bit 0 of the flags is used, and the tag owner is left as it was.
      if (flags & 0x1u) b->bodyFlags |= kBodyFlagTagged;
      else b->bodyFlags &= ~kBodyFlagTagged;
      return true;
    }
    case kGameMsgRespawnPlace: {
      float v[7];
      std::memcpy(v, payload, 28);
      // A teleport from another machine: no non-finite value, no empty rotation.
      const float lengthSq = v[3] * v[3] + v[4] * v[4] + v[5] * v[5] + v[6] * v[6];
      // Rejected values leave the body where it is, and the message still counts as handled. NaN
      // needs this test because it would otherwise reach the physics body through SetTransform.
      for (float f : v)
        if (!std::isfinite(f)) return true;
      if (!(lengthSq > 1e-12f)) return true;
      Matrix3 r;
      Quat_ToMatrix3(Quat{v[3], v[4], v[5], v[6]}, &r);
      // Going through SetTransform moves the physics body as well and stops its motion.
      b->SetTransform(Vec3{v[0], v[1], v[2]}, r);
      return true;
    }
    default:
      // The start and stop of the body's template move.
      if (b->objectMoveManager && b->moveManager == b->objectMoveManager && b->objectMoveManager->HandleMessage(m))
        return true;
      return GameObject_HandleMessage(b, m);
  }
}

// ---- replication descriptors ---------------------------------------------------------------

namespace {

// One descriptor field: type code at a record offset, its width or packed
// parameter word, flags and the two range values.
struct BodyReplicationField {
  uint8_t typeCode;
  uint8_t offset;
  // Holds a plain width for some type codes, such as 128 for four floats, and a packed parameter
  // word for others.
  uint32_t bits;
  uint8_t flags;
  float rangeA, rangeB;
};

// Offsets must match the record being described. The rotation, for instance, takes 128 bits, or 16
// bytes, from offset 4, so the next field starts at 20.
const BodyReplicationField kBodyReplicationA[] = {
    {16, 0, 0x20010320u, 1, 257.0f, 0.0f},   {15, 4, 128, 2, 0.01f, 0.0f},
    {12, 20, 0x60026060u, 0, 0.0001f, 0.0f}, {13, 32, 0x20020820u, 0, 1.0f, 255.0f},
    {5, 36, 32, 1, 0.0f, 0.0f},              {5, 40, 32, 1, 0.0f, 0.0f},
    {4, 44, 32, 1, 0.0f, 0.0f},              {14, 48, 0x20011120u, 0, 0.0f, 0.0f},
    {18, 52, 32, 1, 0.0f, 0.0f},             {5, 56, 32, 1, 0.0f, 0.0f},
    {5, 60, 32, 1, 0.0f, 0.0f},
};

// B; C sends rotation and position finer (rows 1 and 2).
const BodyReplicationField kBodyReplicationB[] = {
    {16, 0, 0x20010220u, 0, 257.0f, 0.0f},   {15, 4, 128, 2, 0.01f, 0.0f},
    {12, 20, 0x60026060u, 0, 0.0001f, 0.0f}, {13, 32, 0x20020820u, 0, 1.0f, 511.0f},
    {14, 36, 0x20011120u, 0, 0.0f, 0.0f},    {18, 40, 32, 1, 0.0f, 0.0f},
    {5, 44, 32, 1, 0.0f, 0.0f},              {5, 48, 32, 1, 0.0f, 0.0f},
};
// These replace rangeA of 0.01 for rotation and 0.0001 for position, which makes the steps 1000
// and 100 times finer.
constexpr float kBodyReplicationFineRotation = 0.00001f;
constexpr float kBodyReplicationFinePosition = 0.000001f;

void AddBodyReplicationFields(NetMsgDesc* d, const BodyReplicationField* rows, uint32_t count, bool fine) {
  NetMsgDescService* s = NetMsgDescService_Get();
  for (uint32_t i = 0; i < count; ++i) {
    const BodyReplicationField& f = rows[i];
    float rangeA = f.rangeA;
    // The finer values are chosen by type code and not by row number, so moving rows does not
    // break them, but a new row with code 15 or 12 would get them too.
    if (fine && f.typeCode == 15) rangeA = kBodyReplicationFineRotation;
    if (fine && f.typeCode == 12) rangeA = kBodyReplicationFinePosition;
    s->AddField(d, f.typeCode, f.offset, f.bits, 1, f.flags, rangeA, f.rangeB);
  }
}

}  // namespace

void GameEntityBody_AddReplicationFields(NetMsgDesc* d) {
  // The count comes from the size of the table, so a row added to it is registered without a
  // change here.
  AddBodyReplicationFields(d, kBodyReplicationA, sizeof kBodyReplicationA / sizeof kBodyReplicationA[0], false);
}

void GameEntityBody_AddReplicationFieldsB(NetMsgDesc* d) {
  AddBodyReplicationFields(d, kBodyReplicationB, sizeof kBodyReplicationB / sizeof kBodyReplicationB[0], false);
}

void GameEntityBody_AddReplicationFieldsC(NetMsgDesc* d) {
  // Uses the same table as B, so both describe one record layout and differ in precision alone.
  AddBodyReplicationFields(d, kBodyReplicationB, sizeof kBodyReplicationB / sizeof kBodyReplicationB[0], true);
}
