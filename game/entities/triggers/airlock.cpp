/*
 * Fires a trigger when the characters of the players are all inside its volume, and mirrors it as
 * a runtime object with a direction in which it blocks. The entity decides and fires its event
 * links, then sends message 5; the runtime object answers a trigger by turning its direction
 * round. Untriggering clears the triggered flag but not the fired byte, which is what keeps an
 * airlock from firing twice. WriteState and ReadState must keep the same byte order, and each
 * object enters its registry when built and leaves it when destroyed.
 */
#include "game/entities/triggers/airlock.h"

#include <new>

#include "entity/core/entity_set.h"
#include "entity/engine_classes/engine_classes.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "game/characters/character/character.h"
#include "game/entities/players/player_info.h"
#include "game/entities/triggers/volume_trigger.h"
#include "network/base/net_message.h"

namespace {
constexpr uint32_t AlkMaxPlayers = 32;

struct AlRegistries {
  EntitySet entities;
  EntitySet runtimes;
  AlRegistries() {
    EntitySet_InitEntities(&entities, 3);
    EntitySet_InitRuntime(&runtimes, 3);
  }
  ~AlRegistries() {
    EntitySet_Destroy(&entities);
    EntitySet_Destroy(&runtimes);
  }
};
// Built on first use, so an airlock created during static start-up still finds its sets ready.
AlRegistries& AlRegs() {
  static AlRegistries r;
  return r;
}

void AlWriteVec3(ChunkWriter* w, const Vec3& v) {
  ChunkWriter_WriteF32(w, v.x);
  ChunkWriter_WriteF32(w, v.y);
  ChunkWriter_WriteF32(w, v.z);
}

void AlReadVec3(ChunkReader* r, Vec3* v) {
  ChunkReader_ReadF32(r, &v->x);
  ChunkReader_ReadF32(r, &v->y);
  ChunkReader_ReadF32(r, &v->z);
}
}  // namespace

EntitySet* AirlockRegistry() { return &AlRegs().entities; }
EntitySet* AirlockRuntimeRegistry() { return &AlRegs().runtimes; }

// ---- the entity

Airlock::Airlock(EntityGuid id) : VolumeTrigger(kAirlockClassId, id) {
  flags |= kVolumeTriggerReplicated;
  EntitySet_InsertEntity(AirlockRegistry(), this);
}

Airlock::~Airlock() { EntitySet_RemoveEntityBoth(AirlockRegistry(), this); }

Entity* Airlock_Create(EntityGuid guid) { return new (std::nothrow) Airlock(guid); }

// Untrigger (10) may come from any member: it never clears fired. The rest
// comes from the host.
bool Airlock::HandleMessage(NetMessage* message) {
  if (message && message->type != 10 && !TriggerMessage_FromHost(message))
    return TriggerMessage_Drop(message, "Airlock", "not from the host");
  return VolumeTrigger::HandleMessage(message);
}

void Airlock::Save(ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kAirlockVersion);
  VolumeTrigger::Save(writer);
  AlWriteVec3(writer, blockDirection);
  ChunkWriter_WriteU8(writer, locked);
  ChunkWriter_WriteU8(writer, fired);
}

void Airlock::Load(ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  VolumeTrigger::Load(reader);
  flags |= kVolumeTriggerReplicated;
  AlReadVec3(reader, &blockDirection);
  // Version 0 has no locked byte; reading it regardless would take fired for locked.
  if (version >= 1) ChunkReader_ReadU8(reader, &locked);
  ChunkReader_ReadU8(reader, &fired);
}

void Airlock::SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) {
  if (TriggerMessage_AnnouncesHere()) VolumeTrigger::SendRuntimeCreate(playerId, notInGuidTable);
}

void Airlock::WriteState(ChunkWriter* writer) {
  VolumeTrigger::WriteState(writer);
  AlWriteVec3(writer, blockDirection);
  ChunkWriter_WriteU8(writer, locked);
  ChunkWriter_WriteU8(writer, fired);
}

bool Airlock::ShouldTrigger() { return !(flags & kVolumeTriggerTriggered) && Airlock_AllPlayersInside(this); }
void Airlock::OnTrigger() { Airlock_OnTrigger(this); }
void Airlock::OnUntrigger() { Airlock_OnUntrigger(this); }

// A player without a character is passed over: with three players, one of them without, two inside
// are enough. If nobody has a character the answer is no, so an empty game never fires.
bool Airlock_AllPlayersInside(Airlock* a) {
  if (a->locked || a->fired) return false;
  PlayerInfoEntity* players[AlkMaxPlayers];
  const uint32_t n = PlayerInfoEntities_List(players, AlkMaxPlayers);
  uint32_t tested = 0;
  for (uint32_t i = 0; i < n; ++i) {
    Character* c = CharacterRegistry_Find(players[i]->playerId);
    if (!c) continue;
    ++tested;
    if (!a->ContainsPoint(c->GetWorldPosition())) return false;
  }
  return tested > 0;
}

void Airlock_OnTrigger(Airlock* a) {
  if (a->flags & kVolumeTriggerTriggered) return;
  // Set before the links run, so a ShouldTrigger asked during them already says no.
  a->fired = 1;
  EngineClass_FireEventLinks(a, kTriggerKeyTriggered);
  a->flags |= kVolumeTriggerTriggered;
  TriggerMessage_Send(a->guid, 5, nullptr, true);
}

// Leaves fired alone, so the airlock does not trigger again even without the once flag.
void Airlock_OnUntrigger(Airlock* a) {
  if (!(a->flags & kVolumeTriggerTriggered)) return;
  EngineClass_FireEventLinks(a, kTriggerKeyUntriggered);
  a->flags &= ~kVolumeTriggerTriggered;
  a->triggeringGuid = kEntityGuidNone;
  if (a->flags & kVolumeTriggerOnce) EntityCore_SetActive(a, false);
  TriggerMessage_Send(a->guid, 10, nullptr, true);
}

// ---- the runtime object

AirlockRuntime::AirlockRuntime(EntityGuid id) : VolumeTriggerRuntime(kAirlockClassId, id) {
  EntitySet_InsertRuntime(AirlockRuntimeRegistry(), this);
}

AirlockRuntime::~AirlockRuntime() { EntitySet_RemoveRuntimeBoth(AirlockRuntimeRegistry(), this); }

RuntimeObject* AirlockRuntime_Create(NetMessage* message) {
  if (!message || message->type != 153) return nullptr;
  auto* o = new (std::nothrow) AirlockRuntime(message->target);
  if (!o) return nullptr;
  o->ownState = 1;
  o->inheritedState = 1;
  o->HandleMessage(message);
  return o;
}

bool AirlockRuntime::HandleMessage(NetMessage* message) {
  if (message && !TriggerMessage_FromHost(message))
    return TriggerMessage_Drop(message, "Airlock runtime", "not from the host");
  return VolumeTriggerRuntime::HandleMessage(message);
}

// The engine block, the direction and the two bytes; a payload too short
// for them changes none of the three. A fired airlock stores the direction
// reversed.
bool AirlockRuntime::ReadState(ChunkReader* reader) {
  if (!VolumeTriggerRuntime::ReadState(reader)) return false;
  if (ChunkReader_BytesAvailable(reader) < 14) return false;
  Vec3 direction{0, 0, 0};
  AlReadVec3(reader, &direction);
  ChunkReader_ReadU8(reader, &locked);
  ChunkReader_ReadU8(reader, &fired);
  // The entity sends its direction unturned, so an object made after the firing turns it here and
  // agrees with one that saw the trigger: (0, 0, 1) becomes (0, 0, -1) on both.
  blockDirection = fired ? Vec3_Scale(direction, -1.0f) : direction;
  return true;
}

void AirlockRuntime::OnTrigger() { AirlockRuntime_OnTrigger(this); }
void AirlockRuntime::OnUntrigger() { AirlockRuntime_OnUntrigger(this); }

void AirlockRuntime_OnTrigger(AirlockRuntime* o) {
  // A repeated trigger would turn the direction back to where it started.
  if (o->fired) return;
  o->fired = 1;
  o->blockDirection = Vec3_Scale(o->blockDirection, -1.0f);
}

void AirlockRuntime_OnUntrigger(AirlockRuntime* o) {
  if (!(o->flags & kVolumeTriggerTriggered)) return;
  o->flags &= ~kVolumeTriggerTriggered;
  TriggerMessage_Send(o->guid, 10, nullptr, false);
}

uint32_t AirlockRuntime_Count() {
  uint32_t n = 0;
  EntitySetListWalk walk(AirlockRuntimeRegistry(), true);
  while (walk.Next()) ++n;
  return n;
}

// Walks the list from its start each time; an index at or past the count gives null.
AirlockRuntime* AirlockRuntime_At(uint32_t index) {
  EntitySetListWalk walk(AirlockRuntimeRegistry(), true);
  uint32_t i = 0;
  while (void* m = walk.Next()) {
    // The set holds RuntimeObject pointers as void, so the cast has to go back through that type
    // before it goes down to the airlock.
    if (i++ == index) return static_cast<AirlockRuntime*>(static_cast<RuntimeObject*>(m));
  }
  return nullptr;
}

// Returns the distance to the nearest shape hit, or 1e30 when there is no volume or no hit; normal
// is then left as it was. It may be null.
float AirlockRuntime_RayCast(const AirlockRuntime* o, const Vec3& origin, const Vec3& direction, Vec3* normal) {
  float best = 1e30f;
  const Volume* v = o->volume;
  for (uint32_t i = 0; v && i < v->shapeCount; ++i) {
    const VolumeShape* s = v->shapes[i];
    float d = 0.0f;
    Vec3 point{0, 0, 0}, n{0, 0, 0};
    uint8_t inside = 0;
    // Written as not less than, so a NaN distance is refused as well, and of two equal hits the
    // first stays.
    if (!s || !s->RayCast(origin, direction, &d, &point, &inside, &n) || !(d < best)) continue;
    best = d;
    if (normal) *normal = n;
  }
  return best;
}
