// The trap's body on every machine: its state, who sees the owner's model,
// the placement mark, the blast on the triggered Destroy, and its killer.
#include "game/entities/objects/trap.h"

#include "animation/services/game_player_local.h"
#include <cstring>

#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "game/flow/services/damage_record.h"
#include "animation/services/game_entities_contacts.h"
#include "animation/services/game_entities_phys_objects.h"
#include "app/console.h"
#include "entity/core/entity_set.h"
#include "foundation/math/matrix3.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "game/characters/actor/actor.h"
#include "game/entities/base/host_messages.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/flow/levels/game_type.h"
#include "game/weapons/projectiles/projectile_body.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/world/world_collision.h"
#include "render/effects/base/effect_instance.h"
#include "resources/blueprint.h"

namespace {

EntitySet g_trapBodies;
// Takes the result of the set's initialisation, so a failed attempt is repeated on the next
// TrapBodyRegistry call.
bool g_trapBodiesReady = false;

constexpr uint32_t kBodyAttrBlastEffect = 0x4728CC13u;
constexpr uint32_t kBodyAttrShake = 0xA8BABAC5u;
constexpr uint32_t kBodyAttrMark = 0x1BD1F072u;
constexpr uint32_t kBodyAttrArmingDelay = 0x5CE659D4u;
constexpr uint32_t kBodyAttrGroundEffect = 0x48FA4770u;
constexpr uint32_t kBodyAttrOwnerModel = 0x78D5C653u;
constexpr uint32_t kBlastEffectKind = 15;
constexpr uint32_t kMarkRayFlags = 8;
constexpr float kMarkRayLength = 0.5f;
// With this lead the 0.5 ray runs from 0.25 behind the mark's origin to 0.25 beyond it, so a
// surface lying slightly behind the origin is still met.
constexpr float kMarkRayLead = 0.25f;

// The player id of a runtime object (its id query): the actor's player.
uint32_t RuntimePlayerId(EntityGuid guid) {
  const Actor* a = ActorRegistry_Find(guid);
  // A GUID without a registered actor gives 999, the value killerPlayerId also starts with.
  return a ? Actor_GetPlayerId(a) : 999u;
}

}  // namespace

EntitySet* TrapBodyRegistry() {
  if (!g_trapBodiesReady) g_trapBodiesReady = EntitySet_InitRuntime(&g_trapBodies, 4);
  return &g_trapBodies;
}

TrapBody* TrapBodyRegistry_Find(EntityGuid guid) {
  RuntimeObject* r = EntitySet_FindRuntimeByGuid(TrapBodyRegistry(), guid);
  // The downcast relies on the set holding TrapBody objects alone; the TrapBody constructor does
  // the inserting. An unknown GUID gives null.
  return static_cast<TrapBody*>(r);
}

// EntityCore is a virtual base, so the most derived class initialises it: the initialiser here
// counts for a plain trap body, while TripMineBody supplies its own. A body that failed to
// register stays out of the trap-body set, and inBodyRegistry tells the destructor so.
TrapBody::TrapBody(uint16_t cls, EntityGuid id) : EntityCore(cls, id), GameEntityBody(cls, id) {
  inBodyRegistry = registered && EntitySet_InsertRuntime(TrapBodyRegistry(), this);
}

TrapBody::~TrapBody() {
  if (inBodyRegistry) EntitySet_RemoveRuntimeBoth(TrapBodyRegistry(), this);
}

RuntimeObject* TrapBody_Create(NetMessage* message) {
  if (!message || message->type != 153) return nullptr;
  TrapBody* b = new TrapBody(kTrapClassId, kEntityGuidNone);
  // Checked before the message is applied, so a refused body is deleted without having read any
  // state.
  if (!b->registered) {
    Console_PrintfNarrow("Trap body %u: the GUID is taken; not created", b->guid);
    delete b;
    return nullptr;
  }
  GameEntityBody_HandleMessage(b, message);
  return b;
}

// ---- state and definition ----------------------------------------------------------

void TrapBody::ReadOwnStateBits(BitReader* r) {
  // Fixed order, 64 bits in all: the owner's GUID, then the arm start time as a raw float pattern.
  // A field moved or resized here would shift everything TripMineBody reads after it.
  ownerId = BitReader_ReadBits(r, 32);
  const uint32_t f = BitReader_ReadBits(r, 32);
  std::memcpy(&armStartTime, &f, 4);
}

bool TrapBody::ReadState(ChunkReader* stream, float time) {
  uint8_t* bytes = nullptr;
  uint32_t count = 0;
  if (!GameEntityBody_ReadStateBytes(this, stream, &bytes, &count)) return false;
  // The trap's own fields follow the body's bits: a state without bytes
  // holds none of them.
  if (count == 0) {
    Console_PrintfNarrow("Trap body %u: state of 0 bytes not read", guid);
    return false;
  }
  BitReader r;
  // The length is given in bits: 20 bytes make 160.
  BitReader_Init(&r, bytes, count * 8);
  // The base part has to come first, because both calls advance the same reader and the trap's
  // fields begin where the base stops. ReadOwnStateBits is virtual, so a trip mine takes its wire
  // end from the same buffer.
  GameEntityBody_ReadStateBits(this, &r, time);
  ReadOwnStateBits(&r);
  // The reader works on this buffer, so it is released only after the last field is out.
  Heap_Free(bytes);
  return true;
}

void TrapBody::ApplyBlueprint(const AttribSet* set) {
  GameEntityBody::ApplyBlueprint(set);
  if (!set) return;
  AttribValue v{};
  // The blast effect, mark flag and arming delay keep their earlier values when the definition
  // lacks them. The ground effect and shake keys below become 0 instead, and a ground effect of 0
  // means no mark.
  if (AttribSet_Find(set, kBodyAttrBlastEffect, &v)) blastEffectKey = AttribSet_GetHash(set, kBodyAttrBlastEffect, 0);
  if (AttribSet_Find(set, kBodyAttrMark, &v)) markFlag = AttribSet_GetBool(set, kBodyAttrMark, false) ? 1 : 0;
  if (AttribSet_Find(set, kBodyAttrArmingDelay, &v)) armingDelay = AttribSet_GetFloat(set, kBodyAttrArmingDelay, 0.0f);
  AttribValue_FreeString(&v);  // a string value is a copy
  groundEffectKey = AttribSet_GetHash(set, kBodyAttrGroundEffect, 0);
  shakeKey = AttribSet_GetHash(set, kBodyAttrShake, 0);
}

// ---- activation: the owner's model and the mark ---------------------------------------

bool TrapBody_OwnerModelVisible(uint32_t local, uint32_t owner, uint32_t blueprintEntry) {
  const bool offline = !NetGame_IsNetworked();
  // Owners see their own charge at once, except for the team-rule entry offline or outside versus
  // games. That case falls through to the team test: in a team game the owner still passes, being
  // on the same team as themselves, and otherwise the answer is false.
  if (local == owner && !(blueprintEntry == kTrapTeamRuleKey && (offline || !GameType_IsAdversarial()))) return true;
  if (!GameType_IsTeamGame(14)) return false;
  // Both ids need a player info and a player record; an owner resolved to 999 because the actor is
  // gone fails here unless such entries exist.
  if (!PlayerInfo_FindById(local) || !PlayerInfo_FindById(owner)) return false;
  const PlayerRecord* a = PlayerRecordTable_Find(local);
  const PlayerRecord* b = PlayerRecordTable_Find(owner);
  return a && b && a->team == b->team;
}

void TrapBody::OnActivated() {
  GameEntityBody::OnActivated();
  const uint32_t local = GamePlayerLocal_Get()->LocalPlayerEntityId();
  // Holds the decision, not the outcome: it is true even when ShowOwnerModel finds no owner model
  // in the definition.
  ownerModelShown = TrapBody_OwnerModelVisible(local, RuntimePlayerId(ownerId), blueprintEntry);
  if (ownerModelShown) ShowOwnerModel();
  PlaceGroundEffect();
}

void TrapBody::ShowOwnerModel() {
  const AttribSet* def = Blueprint_FindProperty(blueprintKey, blueprintEntry);
  AttribValue v{};
  const bool found = def && AttribSet_Find(def, kBodyAttrOwnerModel, &v);
  AttribValue_FreeString(&v);
  // Without the attribute the body keeps the model it already has, rather than being switched to
  // key 0.
  if (!found) return;
  if (ModelInstance* model = GameEntitiesPhysObjects_Get()->ObjectTable_FindModelById(guid))
    ModelInstance_SetModel(model, AttribSet_GetHash(def, kBodyAttrOwnerModel, 0), 0);
}

void TrapBody_PlaceMarkAt(TrapBody* b, const Vec3& origin, const Vec3& axis) {
  if (!b->groundEffectKey) return;
  RayQuery q{};
  // Example: origin (0, 1, 0) and axis (0, 1, 0) start the ray at y = 0.75 and end it at y = 1.25.
  // The charge's own GUID is ignored so that the ray does not stop on it.
  q.origin = Vec3_Sub(origin, Vec3_Scale(axis, kMarkRayLead));
  q.direction = axis;
  q.ignoreGuid = b->guid;
  q.maxDistance = kMarkRayLength;
  q.flags = kMarkRayFlags;
  q.includeMask = -1;
  RayHit hit{};
  hit.distance = kMarkRayLength;
  hit.partIndex = hit.subObjectId = -1;
  const bool world = WorldCollision_RayCast(q, &hit);
  // Both casts run whatever the first one answers, and share one hit record; joining them with a
  // short-circuit would skip the scenery after a world hit.
  const bool scenery = Instances_RayCast(q, &hit);
  if (!world && !scenery) return;
  GameEntitiesContacts* s = GameEntitiesContacts_Get();
  uint32_t table = s->Material_PhysObjectValue(hit.materialId);
  // A material without a value of its own uses the default; when that is 0 too, nothing is
  // spawned.
  if (!table) table = s->DefaultPhysObjectValue();
  if (!table) return;
  // The hit distance counts from the pulled-back ray origin, not from the mark's origin, so the
  // point is rebuilt from q.origin.
  s->TimedPhysObject_SpawnAt(Vec3_Add(q.origin, Vec3_Scale(axis, hit.distance)), axis, Vec3_Scale(axis, -1.0f),
                             b->groundEffectKey, table, 0, b->guid, 0, 4, -1, false);
}

void TrapBody::PlaceGroundEffect() { TrapBody_PlaceMarkAt(this, GetPosition(), Matrix3_Column(GetOrientation(), 1)); }

// ---- the blast and the killer ------------------------------------------------------------

void TrapBody_ShowBlast(TrapBody* b) {
  if (b->blastEffectKey && Fx_CanStartEffect()) {
    Matrix3 up;
    Matrix3_FromDirection(&up, Vec3{0, -1, 0});
    auto* effect = new EffectInstance;
    EffectInstance_Construct(effect, kBlastEffectKind);
    const uint32_t id = EffectInstance_Start(effect, b->GetPosition(), up, b->blastEffectKey, nullptr, kBlastEffectKind, b->guid);
    // An effect that did not start, or ended at once, is still owned here and deleted. A running
    // one is left alive.
    if (id == 0 || effect->state == kEffectEnded) delete effect;
    else effect->optionWord = 1;
  }
  // Outside the effect test: the shake is requested even when no blast effect can be shown.
  CameraService_Get()->CameraShake_StartFor(b->shakeKey, b->guid);
}

bool TrapBody::HandleMessage(NetMessage* m) {
  if (m && m->type == 2) {
    if (!GameMessage_FromHost(m)) {
      Console_PrintfNarrow("Destroy for trap body %u from machine %u refused", guid, m->sender);
      // True reports the message as handled, so a refused Destroy never reaches the base handler
      // and the body stays.
      return true;
    }
    // The first payload byte tells a detonation from a plain removal: nonzero shows the blast,
    // zero or an empty payload does not. The blast comes before the base handler gets the Destroy,
    // while the body still supplies position and GUID.
    if (m->payload && m->payloadLength >= 1 && static_cast<const uint8_t*>(m->payload)[0] != 0) TrapBody_ShowBlast(this);
  }
  if (m && (m->type == 152 || m->type == 153) && !GameMessage_FromHost(m)) {
    Console_PrintfNarrow("State %u for trap body %u from machine %u refused", uint32_t(m->type), guid, m->sender);
    return true;
  }
  return GameEntityBody_HandleMessage(this, m);
}

void TrapBody::MarkDead() { bodyFlags |= kBodyFlagDead; }

void TrapBody::OnKilled(const DamageRecord& record) {
  // The instigator is looked up as a runtime object, then a projectile, then another trap, and the
  // first match decides. A projectile or trap is credited to its owner's player: one fired by
  // player 3's actor gives 3. With no match killerPlayerId is left alone, and the dead flag is set
  // regardless.
  const EntityGuid attacker = DamageRecord_Instigator(record);
  if (EntitySet_FindRuntimeByGuid(EntitySets_Runtime(), attacker)) {
    killerPlayerId = RuntimePlayerId(attacker);
    killedByRuntimeObject = 1;
  } else if (const GenericProjectileBody* p = GenericProjectile_FindById(attacker)) {
    killerPlayerId = RuntimePlayerId(p->ownerId);
  } else if (const TrapBody* t = TrapBodyRegistry_Find(attacker)) {
    killerPlayerId = RuntimePlayerId(t->ownerId);
  }
  bodyFlags |= kBodyFlagDead;
}
