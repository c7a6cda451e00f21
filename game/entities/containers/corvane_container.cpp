/*
 * Adds a flag word and a collectible index to the engine's Container and carries them through its
 * save record and body state. Loading and saving wrap the base container's data between a version
 * word and these two fields, so both sides must keep the same order. Hit information is forwarded
 * to the local container object, while other messages go to the base class. Damage runs through a
 * replaceable step that decides whether a block was struck; the outcome sets the block-hit flag,
 * may report the collectible, and ends with a result record sent to the container's own GUID.
 */
#include "game/entities/containers/corvane_container.h"

#include <cmath>
#include <cstring>
#include <new>

#include "game/flow/services/damage_record.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/streams/chunk_stream.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_handle.h"
#include "resources/chunk_body.h"

CorvaneContainer* CorvaneContainer_Cast(Entity* entity) {
  return (entity && entity->IsA(CorvaneContainer::kCorvaneContainerTypeId)) ? static_cast<CorvaneContainer*>(entity)
                                                                            : nullptr;
}

Entity* CorvaneContainer_Create(EntityGuid guid) {
  // A second live container under one GUID would shadow the first in the
  // container table: refuse it before anything is made.
  if (guid != kEntityGuidNone && ContainerEntity_FindByGuid(guid, true)) {
    Console_PrintfNarrow("Container %u: a live container already holds this GUID; not created", guid);
    return nullptr;
  }
  // Null also comes back when memory runs out, so a caller has to check the result in either case.
  return new (std::nothrow) CorvaneContainer(guid);
}

// ---- stream ----------------------------------------------------------------------

void CorvaneContainer_Load(CorvaneContainer* c, ChunkReader* reader) {
  // The first word is only peeked at: a value below the first game version belongs to the base
  // container's own data, which must still find it unread.
  if (ChunkReader_BytesAvailable(reader) < 4 || reader->PeekU32() < kCorvaneContainerFirstVersion) {
    c->Container::Load(reader);  // an engine-only body
    return;
  }
  const uint32_t version = ChunkBody_U32(reader);
  if (version > kCorvaneContainerVersion) {
    Console_PrintfNarrow("Container %u: game container version %u is newer than %u; nothing further read", c->guid,
                         version, kCorvaneContainerVersion);
    return;
  }
  c->Container::Load(reader);
  if (!ChunkBody_Ok(reader)) return;
  // The fields are read into locals and stored together at the end, so a cut record changes
  // neither. A version 1001 record brings the flags and leaves the index as it was; from 1002 on
  // both are read.
  uint32_t flags = c->gameFlags;
  int32_t index = c->collectibleIndex;
  if (version >= 1001) flags = ChunkBody_U32(reader);
  if (version >= 1002) index = int32_t(ChunkBody_U32(reader));
  if (!ChunkBody_Ok(reader)) {
    Console_PrintfNarrow("Container %u: the game container's fields are cut; kept as they were", c->guid);
    return;
  }
  c->gameFlags = flags;
  c->collectibleIndex = index;
}

void CorvaneContainer_Save(CorvaneContainer* c, ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kCorvaneContainerVersion);
  c->Container::Save(writer);
  ChunkWriter_WriteU32(writer, c->gameFlags);
  ChunkWriter_WriteI32(writer, c->collectibleIndex);
}

void CorvaneContainer::Load(ChunkReader* reader) { CorvaneContainer_Load(this, reader); }
void CorvaneContainer::Save(ChunkWriter* writer) { CorvaneContainer_Save(this, writer); }

void CorvaneContainer_WriteBodyState(const CorvaneContainer* c, ChunkWriter* writer) {
  ChunkWriter_WriteI32(writer, c->collectibleIndex);
  // The switches are written inverted: a set flag goes out as 0, a clear one as 1.
  ChunkWriter_WriteU8(writer, (c->gameFlags & kCorvaneContainerSwitchA) ? 0 : 1);
  ChunkWriter_WriteU8(writer, (c->gameFlags & kCorvaneContainerSwitchB) ? 0 : 1);
}

void CorvaneContainer::WriteBodyState(ChunkWriter* writer) { CorvaneContainer_WriteBodyState(this, writer); }

// ---- messages and links ----------------------------------------------------------

bool CorvaneContainer_HandleMessage(CorvaneContainer* c, NetMessage* message) {
  if (!message) return false;
  if (message->type == kCorvaneMsgHitInfoPacked || message->type == kCorvaneMsgHitInfoRaw) {
    // Hit information only shows effects: it goes on to the container
    // object of every machine.
    NetMessage* clone = NetMessage_Clone(message);
    // The message counts as handled even when no copy could be made; only the effect is lost.
    if (!clone) return true;
    // The clone keeps the ownership of its payload buffer (freed with it).
    clone->flags = (clone->flags & kNetMessageOwnsPayload) | kNetMessageForwarded;
    clone->destination = kNetDestLocalObject;
    if (c->guid != kEntityGuidNone) clone->target = c->guid;
    NetMessage_Route(clone, true, true);
    return true;
  }
  return c->Container::HandleMessage(message);
}

bool CorvaneContainer::HandleMessage(NetMessage* message) { return CorvaneContainer_HandleMessage(this, message); }

void CorvaneContainer_BlockLink(const BlockedLink* link, bool blocked) {
  if (link) Waypoint_SetLinkBlocked(link->waypoint, link->link, blocked);
}

void CorvaneContainer::OnNavBlockChanged(const BlockedLink* entry, int32_t, const BlockDefinition*, bool on) {
  CorvaneContainer_BlockLink(entry, on);
}

// ---- damage ----------------------------------------------------------------------

namespace {

// Never null: CorvaneContainer_SetDamageStep puts the engine's step back when it is given null, so
// the call needs no check.
CorvaneDamageStepFn g_corvaneDamageStep = &Container_DamageBlock;

void CorvaneContainerSendCollectible(CorvaneContainer* c) {
  // The profile keeps 37 collectible flags: a larger index reports nothing.
  if (c->collectibleIndex >= kCorvaneCollectibleCount) {
    Console_PrintfNarrow("Container %u: collectible index %d is beyond the profile's %d; not reported", c->guid,
                         c->collectibleIndex, kCorvaneCollectibleCount);
    return;
  }
  uint8_t payload[8];
  const uint32_t hash = kCorvaneCollectibleStatistic;
  const int32_t index = c->collectibleIndex;
  std::memcpy(payload, &hash, 4);
  std::memcpy(payload + 4, &index, 4);
  NetMessage* m = NetMessage_Alloc(kCorvaneMsgStatistic, 8, c->classId, payload);
  if (!m) return;
  m->destination = 0;  // the server
  m->target = c->guid;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

}  // namespace

void CorvaneContainer_SetDamageStep(CorvaneDamageStepFn step) {
  if (step) g_corvaneDamageStep = step;
  else g_corvaneDamageStep = &Container_DamageBlock;
}

void CorvaneContainer_ApplyDamage(Entity* entity, const DamageRecord& r) {
  CorvaneContainer* c = CorvaneContainer_Cast(entity);
  if (!c) return;
  const int32_t bone = DamageRecord_HitPart(r);
  // Without a hit part nothing happens at all: no field of the container changes and no result is
  // sent.
  if (bone == -1) return;
  const uint32_t attacker = r.header[0], instigator = r.header[1];
  // The instigator takes precedence: with attacker 5 and instigator 9 the container remembers 9,
  // and with no instigator it remembers 5.
  c->responsible = instigator != kEntityGuidNone ? instigator : attacker;
  c->lastHeaderWord = r.header[4];
  c->lastDamageKind = DamageRecord_DamageType(r);

  Vec3 direction = DamageRecord_Direction(r);
  const float length = Vec3_Length(direction);
  // Normalised so that the impulse is as long as the record's strength, whatever length the
  // direction came with. A zero direction stays zero and gives no push.
  if (length > 0.0f) direction = Vec3_Scale(direction, 1.0f / length);
  const Vec3 impulse = Vec3_Scale(direction, DamageRecord_ImpulseStrength(r));
  const Vec3 position = DamageRecord_Position(r);

  ContainerHit hit;
  hit.amount = DamageRecord_Amount(r);
  hit.position = position;
  ContainerDamageResult result;
  // Lives just for the damage step below, since it points at the caller's record.
  ComponentVisitor* listener = CorvaneContainer_NewBlockHitListener(c->guid, &r);
  const bool struck = g_corvaneDamageStep(c, &result, hit, bone, true, nullptr, listener, nullptr);
  CorvaneContainer_DeleteBlockHitListener(listener);

  if (struck) {
    c->gameFlags |= kCorvaneContainerBlockHit;
    if (c->collectibleIndex >= 0) CorvaneContainerSendCollectible(c);
  } else if (impulse.x != 0.0f || impulse.y != 0.0f || impulse.z != 0.0f) {
    // Reached only by a hit that struck no block but carries an impulse; a miss without one leaves
    // the flag from the previous hit. The push here is the plain impulse at the hit position,
    // without the random scale or cone of the listener.
    c->gameFlags &= ~kCorvaneContainerBlockHit;
    if (PhysicsHandle* body = Container_GetBlockBody(c, bone)) {
      if (std::isfinite(impulse.x) && std::isfinite(impulse.y) && std::isfinite(impulse.z))
        PhysicsHandle_AddImpulseAtPoint(body, impulse, position, false);
    }
  }

  // The result for the container object, as the game entities send theirs.
  DamageRecord out;
  out.header[0] = attacker;
  out.header[1] = instigator;
  out.header[2] = c->guid;
  out.header[3] = r.header[3];
  out.header[4] = r.header[4];
  out.header[5] = r.header[5];
  out.field8[0] = r.field8[0];
  DamageRecord_SetFloat(&out.field8[1], 100.0f);
  // Slot 10 is left out of both copy loops because it takes the sixth header word instead.
  for (uint32_t i = 0; i < 10; ++i) out.body[i] = r.body[i];
  out.body[10] = r.header[5];
  for (uint32_t i = 11; i < 15; ++i) out.body[i] = r.body[i];
  // A negative last slot falls back to the one before it: with 3 in slot 14, a slot 15 of
  // 0xFFFFFFFF is sent as 3, while 0 is sent as 0.
  out.body[15] = int32_t(r.body[15]) < 0 ? r.body[14] : r.body[15];
  out.bytes[0] = r.bytes[0];
  out.bytes[3] = r.bytes[3];
  out.bytes[4] = r.bytes[4];
  DamageRecord_SetFloat(&out.tail, -1.0f);
  // Sent whether or not a block was struck, so the container object hears of each hit that names a
  // part.
  GameWeaponsDamageRecords_Get()->DamageRecord_SendToEntity(out, c->guid, false, 100.0f);
}
