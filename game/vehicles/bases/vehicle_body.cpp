// The vehicle's in-world part: the mirror of the replicated driving state,
// the counted holds of the bullet camera, the co-op knowledge levels and
// the reaction to the destruction messages.
#include <cmath>
#include <cstring>
#include <new>

#include "animation/services/camera_service.h"
#include "animation/moves/engine_move.h"
#include "animation/moves/move_manager.h"
#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/objects/child_object_table.h"
#include "entity/objects/services/object_model.h"
#include "entity/placed/placed_object.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor_alert.h"
#include "game/characters/character/character.h"
#include "game/entities/base/game_entity_queries.h"
#include "game/entities/base/object_move.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/hud_service.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/box_shapes.h"
#include "physics/characters/char_physics.h"
#include "foundation/math/quat.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "game/entities/base/entity_registries.h"
#include "game/vehicles/bases/vehicle.h"
#include "physics/contacts/body_touch.h"
#include "physics/solver/keyframed_move.h"
#include "game/vehicles/classes/vehicle_parts.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {

// Messages about the vehicle's state come from the host only.
bool FromHost(const VehicleBody* b, const NetMessage* m) { return VehicleMessage_FromHost(b->guid, m); }

// Copied bytewise because a field in a record may sit at an address not aligned for a 32-bit word;
// the caller must have checked the length first.
uint32_t U32(const uint8_t* p, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, p + at, 4);
  return v;
}
float F32(const uint8_t* p, uint32_t at) {
  float v;
  std::memcpy(&v, p + at, 4);
  return v;
}

// Once the newest sample is older than this many seconds, NetFloat_Sample stops blending and takes
// it as it is.
constexpr float kNetFloatMaxAge = 5.0f;
constexpr int32_t kStatVehiclesDestroyed = 2;
constexpr uint32_t kHostileCountGameType = 1;
constexpr const char kVehicleMoveName[] = "Corvane_Move_Vehicle";

// The move every vehicle body's manager holds beside its object move; it
// starts only on request.
class VehicleMove : public EngineMove {
 public:
  // The name's hash is the move's id; VehicleBody::CreateObjectMove searches for the same hash
  // before it makes one.
  explicit VehicleMove(MoveManager* manager) { EngineMove_Construct(this, manager, NameHash_Compute(kVehicleMoveName)); }
  const char* GetName() override { return kVehicleMoveName; }
  bool CanStartUnrequested() override { return false; }
};

// Out of the update set and hidden from queries (suppression bit 0): a
// destroyed body.
void RetireDestroyed(VehicleBody* b) {
  // The flag guards the removal, so a body retired by ReadState and again by a destruction message
  // leaves the set once.
  if (b->runtimeFlags & kRuntimeInUpdateSet) {
    EntitySet_RemoveRuntimeBoth(EntitySets_RuntimeUpdate(), b);
    b->runtimeFlags &= ~kRuntimeInUpdateSet;
  }
  PlacedObject_SetSuppressed(b, 0, true);
}

// The local player, the body he controls, or a player-controlled character.
bool IsLocalKiller(EntityGuid id) {
  if (id == kEntityGuidNone) return false;
  if (Game_IsLocalPlayerEntity(id)) return true;
  const Character* c = CharacterRegistry_Find(id);
  return c && Character_IsPlayer(c);
}

// A destroyed vehicle killed by the local player raises the destroyed-
// vehicle statistic; in game type 1 a hostile one leaves one hostile enemy
// less.
void CountKill(VehicleBody* b, EntityGuid killer, EntityGuid owner) {
  // Killer and owner are alternatives: a kill where both lead to the local player still adds 1.
  // The owner counts only as the local player's own entity, while the killer may also be a
  // player-controlled character.
  if (IsLocalKiller(killer) || (owner != kEntityGuidNone && Game_IsLocalPlayerEntity(owner)))
    Stats_Add(kStatVehiclesDestroyed, 1);
  if (b->IsHostileToLocalPlayer(true) && GameType_Current() == kHostileCountGameType)
    GameEntity_SetRemainingHostileEnemies(GameEntity_RemainingHostileEnemies() - 1);
}
constexpr float kKnowledgeNone = 1e30f;

}  // namespace

// ---- NetFloat -------------------------------------------------------------------

void NetFloat_Seed(NetFloat* f, float value, float now) {
  *f = NetFloat{};
  // Slot 0 holds the one known sample, and the time of -1 marks slot 1 as empty. With nextIndex at
  // 1, the next sample fills slot 1 and slot 0 counts as the newer until then.
  f->values[0] = f->current = value;
  f->times[0] = now;
  f->times[1] = -1.0f;
  f->nextIndex = 1;
}

float NetFloat_Sample(NetFloat* f, float now, uint32_t frameCounter) {
  // Later calls in the same frame get the same value, even if `now` differs.
  if (f->frameStamp == frameCounter) return f->current;
  f->frameStamp = frameCounter;
  // nextIndex names the slot to be overwritten next, which is the older of the two; flipping its
  // low bit gives the newer.
  const uint32_t newer = f->nextIndex ^ 1u, older = f->nextIndex;
  // No blend without an older sample, with a stale newer one, or when the times do not rise. The
  // last test also keeps the span below from being zero or negative.
  if (f->times[older] < 0.0f || f->times[newer] <= f->times[older] || now - f->times[newer] > kNetFloatMaxAge) {
    f->current = f->values[newer];
    return f->current;
  }
  // The newer sample is reached one sample interval after it arrived.
  const float span = f->times[newer] - f->times[older];
  // Samples of 80 at 10.0 s and 40 at 10.5 s give t = 0.25 / 0.5 = 0.5 at 10.75 s, so 60; from
  // 11.0 s on the value is 40. If the older sample is 1e30, the result stays huge until t reaches
  // 1 and then is exactly the newer value.
  float t = (now - f->times[newer]) / span;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  // Weighted, not by the difference: 1e30 (none) would swallow the other.
  f->current = f->values[older] * (1.0f - t) + f->values[newer] * t;
  return f->current;
}

void NetFloat_AddKnowledgeSample(NetFloat* f, float field, float messageTime, float now, uint32_t frameCounter) {
  // A field of 0.4 becomes level 40. Exactly 1 becomes 1e30, so "none" compares greater than any
  // real level and losing the knowledge counts as a rise.
  float v = field * 100.0f;
  if (v == 100.0f) v = kKnowledgeNone;
  // Compared with the value blended for this frame, not with the last sample, so a sample above a
  // value still falling counts as a rise.
  const float c = NetFloat_Sample(f, now, frameCounter);
  if (v > c) {
    // A rise drops the history and leaves a single sample, as in NetFloat_Seed. The frame stamp
    // can stay, because `current` already holds the new value.
    f->values[0] = f->current = v;
    f->times[0] = now;
    f->times[1] = -1.0f;
    f->nextIndex = 1;
    return;
  }
  // A negative message time means none was given; the local time stands in for it.
  const float t = messageTime >= 0.0f ? messageTime : now;
  // A sample no later than the newest one is dropped, so late or repeated messages cannot reverse
  // the order of the two slots.
  if (!(t > f->times[f->nextIndex ^ 1u])) return;
  // The older sample is overwritten, and the flip then makes this slot the newer one.
  f->values[f->nextIndex] = v;
  f->times[f->nextIndex] = t;
  f->nextIndex ^= 1u;
  // The next evaluation takes the new pair.
  f->frameStamp = 0xFFFFFFFFu;
}

// EntityCore is a virtual base, so the most derived class constructs it; a concrete vehicle body
// has to pass it the class id and GUID itself.
VehicleBody::VehicleBody(uint16_t classId, EntityGuid guid)
    : EntityCore(classId, guid), GameEntityBody(classId, guid) {
  blueprintKey = kVehicleBlueprintClass;
  // The insertion is refused when the GUID is already registered. The result is kept for
  // VehicleBody_KeepRegistered and for the destructor.
  inVehicleRegistry = EntitySet_InsertRuntimeUnique(VehicleBodyRegistry(), this);
}

VehicleBody::~VehicleBody() {
  VehicleBody_DeleteSecondaryBody(this);
  // A refused body must not remove anything here, since the entry under its GUID belongs to the
  // other body.
  if (inVehicleRegistry) EntitySet_RemoveRuntimeBoth(VehicleBodyRegistry(), this);
}

// The cast is unchecked and relies on the registry holding nothing but VehicleBody objects.
VehicleBody* VehicleBody_Find(EntityGuid id) { return static_cast<VehicleBody*>(VehicleBodyRegistry_Find(id)); }

// The argument may be deleted here, so callers must go on with the returned pointer only. Null
// passes through.
VehicleBody* VehicleBody_KeepRegistered(VehicleBody* b) {
  if (!b || b->inVehicleRegistry) return b;
  Console_PrintfNarrow("Vehicle body %u: a body of that id exists; the new one is destroyed", b->guid);
  delete b;
  return nullptr;
}

float VehicleBody::GetPlayerKnowledge(uint32_t playerId) {
  if (playerId == 1000) return knowledge1000;
  if (playerId == 1001) return knowledge1001;
  return 1e30f;
}

void VehicleBody::AcquireHold(const Vec3& position, const Matrix3& orientation, bool force) {
  // Every call counts, including a forced one that moves a body already held, so each needs its
  // own ReleaseHold.
  ++holdCount;
  if (holdCount != 1 && !force) return;
  // While `held` is set, VehicleBody_ApplyState leaves the transform alone and the body stays
  // where the holder put it.
  held = 1;
  SetTransform(position, orientation);
}

void VehicleBody::ReleaseHold() {
  // A release without a hold is ignored; the unsigned count would otherwise wrap to its maximum
  // and the body would stay held.
  if (holdCount) --holdCount;
  if (!holdCount) held = 0;
}

bool VehicleBody::ReadState(ChunkReader* stream, float time) {
  if (!GameEntityBody_ReadState(this, stream, time)) return false;
  // The vehicle's byte and word follow the entity's bits; a stream
  // without them leaves both as they were.
  if (ChunkReader_BytesAvailable(stream) < 5) return true;
  // One byte and one word make up the five bytes tested above.
  uint8_t flag = 0;
  uint32_t mask = 0;
  ChunkReader_ReadU8(stream, &flag);
  ChunkReader_ReadU32(stream, &mask);
  destroyed = flag != 0;
  partPresetMask = mask;
  // A machine that first learns of the vehicle after its destruction gets no live body: it is
  // retired as the destruction message would do it.
  if (destroyed) RetireDestroyed(this);
  const float start = VehicleBody_StartValue(this), now = GameClock_Time();
  NetFloat_Seed(&knowledgeSmoother1000, start, now);
  NetFloat_Seed(&knowledgeSmoother1001, start, now);
  return true;
}

float VehicleBody_StartValue(VehicleBody* b) {
  return AIAlert_StateValue(VehicleBody_Blueprint(b), b->GetBodyDefinitionIndex());
}

void VehicleBody::ApplyBlueprint(const AttribSet* set) {
  GameEntityBody::ApplyBlueprint(set);
  // Without a "Shake" attribute the key is 0.
  shakeBlueprint = AttribSet_GetHash(set, NameHash_Compute("Shake"), 0);
}

bool VehicleBody::CreateObjectMove() {
  if (!GameEntityBody_CreateObjectMove(this)) return false;
  const uint32_t id = NameHash_Compute(kVehicleMoveName);
  // VehicleBody_ApplyState may call this again while there is no animation component, so the
  // search prevents a second copy. A failed allocation is tolerated and the function still answers
  // true.
  if (moveManager && !MoveManager_FindMove(moveManager, id)) (void)new (std::nothrow) VehicleMove(moveManager);
  return true;
}

void VehicleBody_UpdateEngineShake(VehicleBody* b) {
  const bool shaking = b->HasEngineShake() && b->driveState == 4 && !FrameClock_Get().paused && EntityCore_IsRunning(b);
  CameraService* camera = CameraService_Get();
  if (shaking) {
    // Called on each update, so the handle test keeps shakes from piling up; -1 means that none
    // runs.
    if (b->shakeHandle == -1) b->shakeHandle = camera->CameraShake_StartFor(b->shakeBlueprint, b->guid);
    return;
  }
  if (b->shakeHandle != -1) camera->CameraShake_Stop(b->shakeHandle);
  b->shakeHandle = -1;
}

void VehicleBody_CountDestroyed(VehicleBody* b, EntityGuid killer, EntityGuid owner) {
  b->destroyed = 1;
  // Stopped here as well, because the body is about to leave the update set and may get no further
  // Update to do it.
  if (b->HasEngineShake()) {
    if (b->shakeHandle != -1) CameraService_Get()->CameraShake_Stop(b->shakeHandle);
    b->shakeHandle = -1;
  }
  CountKill(b, killer, owner);
}

void VehicleBody_CreateSecondaryBody(VehicleBody* b) {
  if (b->secondaryBody) return;
  auto* c = new (std::nothrow) CharPhysics;
  if (!c) return;
  CharPhysics_Construct(c, b->guid, 2, Vehicle_SharedBox(), 0, kVehicleCollisionGroup);
  // Without a physics handle the object is useless; it is deleted and the vehicle goes on without
  // a second body.
  if (!c->handle) {
    delete c;
    return;
  }
  // In the simulation (unlike the entity's body), owned by the vehicle.
  PhysicsHandle_SetDisabled(c->handle, false);
  if (PhysicsBody* body = c->handle->body) {
    body->flags = (body->flags | kBodyKeepTouchedList) & ~kBodyKeepSlideLength;
    Vehicle_ApplyBodySettings(b->guid, body);
  }
  const uint32_t key = AttribSet_GetHash(VehicleBody_Blueprint(b), kVehicleAttrBoxShape, 0);
  // The shared box given at construction stays when the blueprint names no box, the key has no
  // entry or the entry has no shape.
  if (const BoxShapeEntry* e = key ? BoxShapeBlueprint_Get(key) : nullptr)
    if (e->shape) CharPhysics_SetShape(c, e->shape, e->shapeKind);
  // Stored last, so `secondaryBody` is either null or fully set up.
  b->secondaryBody = c;
}

void VehicleBody_DeleteSecondaryBody(VehicleBody* b) {
  // Deleting null does nothing and the pointer is cleared, so the destruction message, the destroy
  // notice and the destructor can each call this.
  delete b->secondaryBody;
  b->secondaryBody = nullptr;
}

// The host's vehicle collides with its own body; the other machines get a
// second body in the vehicle's place.
void VehicleBody::OnActivated() {
  GameEntityBody::OnActivated();
  const NetGame* game = NetGame_Get();
  // Without a network game there is no second body either.
  if (game && !NetGame_IsHost() && !destroyed) VehicleBody_CreateSecondaryBody(this);
}

void VehicleBody::OnDestroyNotice() {
  GameEntityBody::OnDestroyNotice();
  VehicleBody_DeleteSecondaryBody(this);
}

void VehicleBody::OnKilled(const DamageRecord& record) {
  GameEntityBody::OnKilled(record);
  // The first two header words serve as killer and owner, the pair that the destruction messages
  // also carry.
  CountKill(this, record.header[0], record.header[1]);
}

void VehicleBody_CarryRiders(VehicleBody* b) {
  ObjectModel* mesh = b->renderModel.modelInstance;
  if (!mesh) return;
  // The mesh moves first, because the bone nodes placed next are carried by it.
  ObjectModel_SetTransform(mesh, b->GetPosition(), b->GetOrientation());
  for (AttachNode* n = mesh->nodes; n; n = n->nextSibling)
    if (n->GetTypeId() == kAttachNodeBone) BoneAttachNode_PlaceCarried(static_cast<BoneAttachNode*>(n));
}

void VehicleBody::Update() {
  VehicleBody_UpdateEngineShake(this);
  if (secondaryBody) {
    Quat q;
    Matrix3_ToQuat(&q, GetOrientation());
    CharPhysics_SetTransform(secondaryBody, q, GetPosition(), true);
  }
  // A destroyed body skips only the base update. The riders come last, so they use the position
  // the body has after it.
  if (!destroyed) GameEntityBody::Update();
  VehicleBody_CarryRiders(this);
}

void VehicleBody::MarkDead() { bodyFlags |= kBodyFlagDead; }

bool VehicleBody::HandleMessage(NetMessage* m) {
  if (!m) return false;
  switch (m->type) {
    case 152:
      // A message refused by the host check or by the record's own checks still counts as handled
      // and does not reach the base class.
      if (FromHost(this, m)) VehicleBody_ApplyState(this, static_cast<const uint8_t*>(m->payload), m->payloadLength, m->time);
      return true;
    case kGameMsgWeakPointDestroyed: case kGameMsgDestroyed:
      if (FromHost(this, m)) VehicleBody_OnDestroyed(this, m);
      return true;
    default: return GameEntityBody::HandleMessage(m);
  }
}

bool VehicleBody_ApplyState(VehicleBody* b, const uint8_t* r, uint32_t length, float time) {
  // The last field read is the word at offset 72, which ends at byte 76. Longer records pass,
  // since an armed class appends its own part after the base record; those extra bytes are not
  // read here.
  if (!r || length < kVehicleStateRecordBytes) {
    Console_PrintfNarrow("Vehicle body %u: state record of %u bytes dropped, %u needed", b->guid, length,
                         kVehicleStateRecordBytes);
    return false;
  }
  Vec3 position{F32(r, 20), F32(r, 24), F32(r, 28)};
  const float q[4] = {F32(r, 4), F32(r, 8), F32(r, 12), F32(r, 16)};
  const float speed = F32(r, 52), steer = F32(r, 60);
  // All floats are tested before the first write, so a refused record leaves the body untouched.
  bool finite = std::isfinite(speed) && std::isfinite(steer);
  for (float f : q) finite = finite && std::isfinite(f);
  finite = finite && std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z);
  if (!finite) {
    Console_PrintfNarrow("Vehicle body %u: state record with values not finite dropped", b->guid);
    return false;
  }
  // A held body ignores only the transform; the rest of the record still applies.
  if (!b->held) {
    Matrix3 rotation;
    Quat_ToMatrix3(Quat{q[0], q[1], q[2], q[3]}, &rotation);
    b->SetTransform(position, rotation);
  }
  (void)time;
  const FrameClock& clock = FrameClock_Get();
  // While paused or at a time scale of 0.1 or less, speed and steering keep their last values, but
  // drive state, destruction, preset mask and occupant count are still taken.
  if (!clock.paused && clock.timeScale > 0.1f) {
    b->speed = speed;
    b->steer = steer;
  }
  b->driveState = U32(r, 56);
  b->destroyed = U32(r, 64) != 0;
  b->partPresetMask = U32(r, 68);
  b->occupantCount = U32(r, 72);
  // The first record also creates the moves if the body has no animation component yet.
  if (!b->animComponent) b->CreateObjectMove();
  return true;
}

bool VehicleBody_OnDestroyed(VehicleBody* b, NetMessage* m) {
  // The weak-point message has three words with killer and owner at 1 and 2; the other has five
  // with them at 3 and 4. The owner is the last word in both, so this length covers all that is
  // read.
  const uint32_t need = m->type == kGameMsgWeakPointDestroyed ? 12 : 20;
  if (!m->payload || m->payloadLength < need) {
    Console_PrintfNarrow("Message %u for vehicle body %u dropped: %u payload bytes, %u needed", uint32_t(m->type),
                         b->guid, uint32_t(m->payloadLength), need);
    return false;
  }
  // The body's parts hear of it first.
  if (ChildObjectTable* parts = b->GetChildTable()) ChildObjectTable_HandleMessage(parts, m);
  const uint32_t* words = static_cast<const uint32_t*>(m->payload);
  EntityGuid killer, owner;
  std::memcpy(&killer, m->type == kGameMsgWeakPointDestroyed ? &words[1] : &words[3], 4);
  std::memcpy(&owner, m->type == kGameMsgWeakPointDestroyed ? &words[2] : &words[4], 4);
  // The `destroyed` flag is set here first, so the AfterDestroyed hook sees a destroyed body that
  // is not yet retired and still has its second body.
  VehicleBody_CountDestroyed(b, killer, owner);
  b->AfterDestroyed();
  RetireDestroyed(b);
  VehicleBody_DeleteSecondaryBody(b);
  return true;
}
