/*
 * Keeps the zone entities and their runtime objects in two registries, which the constructors
 * enter and the destructors leave. Loading a zone reads its record and the versioned flags, makes
 * the marker container on the host, sizes the shape from the blueprint and leaves the zone
 * inactive until it is started. Starting and stopping change the marker's block choices. An
 * announcement saves the record into message 153, and the runtime object reads it back with the
 * loader used for saved zones, so a change to the record's layout affects both the stored data and
 * the network.
 */
#include "game/entities/triggers/controlled_zone.h"

#include <new>

#include "app/console.h"
#include "entity/core/entity_globals.h"
#include "entity/core/entity_set.h"
#include "entity/objects/physical/physical_services.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"
#include "foundation/containers/string.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "game/entities/base/host_messages.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_notices.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_game_settings.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {
struct ZoneSets {
  EntitySet zones, runtimes;
  ZoneSets() {
    EntitySet_InitEntities(&zones, 4);
    EntitySet_InitRuntime(&runtimes, 4);
  }
  ~ZoneSets() {
    EntitySet_Destroy(&zones);
    EntitySet_Destroy(&runtimes);
  }
};
// Built on first use, so a zone made during static initialisation still finds its registries
// ready.
ZoneSets& Sets() {
  static ZoneSets s;
  return s;
}

constexpr uint32_t kZoneLive = 0x002E06D1u;
constexpr uint32_t kZoneChoiceB = 0x06BDCC29u;
constexpr uint32_t kZoneIdle = 0x0001AD6Fu;

IdList Choices(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  IdList l;
  l.count = 4;
  l.ids[0] = a;
  l.ids[1] = b;
  l.ids[2] = c;
  l.ids[3] = d;
  return l;
}

const AttribSet* ZoneBlueprint() { return Blueprint_FindProperty(kZoneBlueprintCategory, kZoneBlueprintEntry); }

void SkipWords(ChunkReader* reader, uint32_t count) {
  uint32_t word = 0;
  for (uint32_t i = 0; i < count; ++i) ChunkReader_ReadU32(reader, &word);
}

// Seven words and a string of the old format, kept nowhere.
void SkipLegacyBlock(ChunkReader* reader) {
  SkipWords(reader, 7);
  String text{};
  // The string's length is known only from the stream, so it is read in full and freed at once.
  // Without this the fields after it would be read from the wrong place.
  ChunkReader_ReadStringOwned(reader, &text);
  String_Free(&text);
}
}  // namespace

// ---- ZoneRecord

void ZoneRecord_Load(ZoneRecord* z, ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  // The stream can't be interpreted past this point, so the record keeps the values it already
  // had.
  if (version > kZoneRecordVersion) return;
  // Versions below 5 have no kind word and go straight to the position; kind then keeps its
  // earlier value, 0 in a new record.
  if (version >= 5) ChunkReader_ReadU32(reader, &z->kind);
  ChunkReader_ReadF32(reader, &z->position.x);
  ChunkReader_ReadF32(reader, &z->position.y);
  ChunkReader_ReadF32(reader, &z->position.z);
  // The amount dropped depends on the version. Version 2 has two words and one block, twice, then
  // two words. Version 3 has two blocks, then two words. Version 4 has four blocks, then four
  // words, and version 6 has four blocks, then six words. Each test must stay exact, as one wrong
  // count shifts everything read afterwards.
  if (version <= 6) {
    for (int twice = 0; twice < 2; ++twice) {
      if (version <= 2) SkipWords(reader, 2);
      SkipLegacyBlock(reader);
      if (version >= 4) SkipLegacyBlock(reader);
    }
    SkipWords(reader, 2);
    if (version >= 4) SkipWords(reader, 2);
    if (version >= 6) SkipWords(reader, 2);
  }
  // Version 7 has neither the legacy blocks nor this word, so it goes from the position straight
  // to lastWord. A version 1 record ends before lastWord, which stays 4 in a new record.
  if (version == 8) ChunkReader_ReadU32(reader, &z->word);
  if (version >= 2) ChunkReader_ReadU32(reader, &z->lastWord);
}

// Writes seven 4-byte values, 28 bytes in all, which is kZoneRecordBytes. The order must match the
// version 8 path of ZoneRecord_Load; a new field needs a higher version and a matching test there.
void ZoneRecord_Save(const ZoneRecord& z, ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kZoneRecordVersion);
  ChunkWriter_WriteU32(writer, z.kind);
  ChunkWriter_WriteF32(writer, z.position.x);
  ChunkWriter_WriteF32(writer, z.position.y);
  ChunkWriter_WriteF32(writer, z.position.z);
  ChunkWriter_WriteU32(writer, z.word);
  ChunkWriter_WriteU32(writer, z.lastWord);
}

// ---- the zone entity

ControlledZone::ControlledZone(EntityGuid id) : Entity(kControlledZoneClassId, id) {
  // At this point the record holds its default position, so ControlledZone_Load sets the top again
  // once the real one is read.
  zoneShape.top = zone.position;
  EntitySet_InsertEntity(&Sets().zones, this);
}

ControlledZone::~ControlledZone() { EntitySet_RemoveEntityBoth(&Sets().zones, this); }

void ControlledZone::EnableUpdates() { ControlledZone_Start(this); }
void ControlledZone::DisableUpdates() { ControlledZone_Stop(this); }
void ControlledZone::Load(ChunkReader* reader) { ControlledZone_Load(this, reader); }
void ControlledZone::Save(ChunkWriter* writer) { ControlledZone_Save(this, writer); }
void ControlledZone::SendRuntimeCreate(uint32_t playerId, bool) { ControlledZone_SendState(this, playerId, 1); }

bool ControlledZone::HandleMessage(NetMessage* message) {
  // A refused message is reported as handled, so it goes no further than this line.
  if (!HostMessage_Accepted(message, "zone", guid)) return true;
  return Entity_HandleMessage(this, message);
}

Entity* ControlledZone_Create(EntityGuid guid) { return new (std::nothrow) ControlledZone(guid); }

ControlledZone* ControlledZone_Find(EntityGuid guid) {
  return static_cast<ControlledZone*>(EntitySet_FindEntityByGuid(&Sets().zones, guid));
}

// Returns the number written, not the number alive: with five zones and max 3 the answer is 3, and
// the walk still runs to its end.
uint32_t ControlledZones_List(ControlledZone** out, uint32_t max) {
  uint32_t n = 0;
  if (EntityLevel_IsClearing()) return 0;
  EntitySetListWalk walk(&Sets().zones, true);
  while (void* member = walk.Next())
    if (n < max) out[n++] = static_cast<ControlledZone*>(static_cast<Entity*>(member));
  return n;
}

void ControlledZone_Load(ControlledZone* z, ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  if (version > kControlledZoneVersion) return;
  z->Entity::Load(reader);
  ZoneRecord_Load(&z->zone, reader);
  // Fields were added version by version. An older zone keeps the member defaults for those it
  // lacks: selectable and flagB 1, teamFlag 0 and no linked zone.
  if (version >= 2) {
    ChunkReader_ReadU8(reader, &z->selectable);
    ChunkReader_ReadU8(reader, &z->flagB);
  }
  if (version >= 3) ChunkReader_ReadU8(reader, &z->teamFlag);
  if (version >= 4) ChunkReader_ReadU32(reader, &z->linkedZone);

  const AttribSet* blueprint = ZoneBlueprint();
  // Kind 0, from a missing blueprint or a missing property, means that no marker is made.
  const uint32_t kind = blueprint ? AttribSet_GetHash(blueprint, kZoneBlueprintContainerKind, 0) : 0;
  // The marker: once, and only where containers are made (the host).
  if (z->marker == kEntityGuidNone && kind != 0 && NetGame_IsHost()) {
    const IdList* global = Containers_GlobalIdList();
    // The container is placed at the zone's position, so this has to come after ZoneRecord_Load.
    // The stored guid keeps a second load from making another one.
    z->marker = ContainerService_Get()->Container_Create(kind, global ? *global : IdList{}, z->zone.position,
                                                       Quat{0, 0, 0, 1});
  }
  z->settingWord = GameMultiplayerGameSettings_Get()->GameSettings_ZoneWord();
  z->zoneShape.rotation = Quat{0, 0, 0, 1};
  z->zoneShape.top = z->zone.position;
  if (blueprint) {
    // The current value is passed as the fallback, so a property missing from the blueprint leaves
    // the shape's size unchanged.
    z->zoneShape.radius = AttribSet_GetFloat(blueprint, kZoneBlueprintRadius, z->zoneShape.radius);
    z->zoneShape.height = AttribSet_GetFloat(blueprint, kZoneBlueprintHeight, z->zoneShape.height);
  }
  // It runs only once activated.
  EntityCore_SetActive(z, false);
}

void ControlledZone_Save(ControlledZone* z, ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kControlledZoneVersion);
  z->Entity::Save(writer);
  ZoneRecord_Save(z->zone, writer);
  ChunkWriter_WriteU8(writer, z->selectable);
  ChunkWriter_WriteU8(writer, z->flagB);
  ChunkWriter_WriteU8(writer, z->teamFlag);
  ChunkWriter_WriteU32(writer, z->linkedZone);
}

void ControlledZone_Start(ControlledZone* z) {
  z->Entity::EnableUpdates();
  // Zones on machines other than the host, or without a container kind, have no marker; for them
  // starting changes only the entity itself.
  if (z->marker == kEntityGuidNone) return;
  ContainerService* c = ContainerService_Get();
  c->Container_Activate(z->marker);
  c->Container_SetBlockChoices(z->marker, Choices(kZoneLive, kZoneChoiceB, kZoneIdle, kZoneIdle));
}

void ControlledZone_Stop(ControlledZone* z) {
  z->Entity::DisableUpdates();
  if (z->marker == kEntityGuidNone) return;
  // Only the choices go back to idle here; this function makes no call to deactivate the
  // container.
  ContainerService_Get()->Container_SetBlockChoices(z->marker, Choices(kZoneIdle, kZoneIdle, kZoneIdle, kZoneIdle));
}

void ControlledZone_SendState(ControlledZone* z, uint32_t destinationPlayer, uint32_t flags) {
  if (GameType_Current() != kControlledZoneGameType) return;
  // The stream starts at the size of one saved record, and its position after the save is used as
  // the payload length.
  MemReadStream* w = MemReadStream_Create(kZoneRecordBytes, true);
  if (!w) return;
  ZoneRecord_Save(z->zone, w);
  NetMessage* m = NetMessage_Alloc(153, w->position, kControlledZoneClassId, w->data);
  // The stream is deleted before the null test, so a failed message allocation doesn't leak it.
  delete w;
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = z->guid;
  if (flags & 1u) m->flags |= kNetMessageReliable;
  GameMessage_SendToPlayer(m, destinationPlayer);
}

bool ControlledZone_BuildDescriptor(uint32_t messageType, uint32_t classId) {
  if (messageType != 152) return false;
  NetMsgDescService* s = NetMsgDescService_Get();
  NetMsgDesc* d = s->Create(152, classId, 6, kZoneStateBytes);
  if (!d) return false;
  // The offsets follow the state's layout: three 32-bit fields at 0, 4 and 8, two bytes at 12 and
  // 13, then a 32-bit field at 16. Bytes 14 and 15 are a gap that keeps the last field aligned,
  // and it ends at 20, which is kZoneStateBytes.
  s->AddField(d, 4, 0, 32, 1, 1, 0.0f, 0.0f);
  s->AddField(d, 6, 4, 32, 1, 1, 0.0f, 0.0f);
  s->AddField(d, 5, 8, 32, 1, 1, 0.0f, 0.0f);
  s->AddField(d, 1, 12, 8, 1, 1, 0.0f, 0.0f);
  s->AddField(d, 1, 13, 8, 1, 1, 0.0f, 0.0f);
  s->AddField(d, 18, 16, 32, 1, 1, 0.0f, 0.0f);
  s->Finalise(d);
  return true;
}

// ---- the runtime object

namespace {
// The ZoneRecord of a 153's payload.
void ReadAnnounce(ZoneRecord* z, const NetMessage* m) {
  // Fewer than 4 bytes can't hold even the version word, so the record is left as it was.
  if (!m->payload || m->payloadLength < 4) return;
  MemReadStream s(static_cast<const uint8_t*>(m->payload), m->payloadLength);
  ChunkReader_EnterBody(&s, m->payloadLength);
  ZoneRecord_Load(z, &s);
}
}  // namespace

ControlledZoneRuntime::ControlledZoneRuntime(EntityGuid id) : EntityCore(kControlledZoneClassId, id), RuntimeObject(id) {
  EntitySet_InsertRuntime(&Sets().runtimes, this);
}

ControlledZoneRuntime::~ControlledZoneRuntime() { EntitySet_RemoveRuntimeBoth(&Sets().runtimes, this); }

bool ControlledZoneRuntime::HandleMessage(NetMessage* message) {
  return ControlledZoneRuntime_HandleMessage(this, message);
}

ControlledZoneRuntime* ControlledZoneRuntime_Find(EntityGuid guid) {
  return static_cast<ControlledZoneRuntime*>(EntitySet_FindRuntimeByGuid(&Sets().runtimes, guid));
}

RuntimeObject* ControlledZoneRuntime_CreateFrom153(NetMessage* m) {
  if (!m || m->type != 153) return nullptr;
  if (!HostMessage_Accepted(m, "zone", m->target)) return nullptr;
  // A repeated announcement makes no second object for the same guid; the caller gets null.
  if (ControlledZoneRuntime_Find(m->target)) return nullptr;
  auto* r = new (std::nothrow) ControlledZoneRuntime(m->target);
  // The creating message goes through the ordinary handler, so a new object fills its record and
  // posts its notice just as an existing one does when announced again.
  if (r) ControlledZoneRuntime_HandleMessage(r, m);
  return r;
}

bool ControlledZoneRuntime_HandleMessage(ControlledZoneRuntime* r, NetMessage* m) {
  // Message 152 is taken and dropped without reading its payload; only 153 changes the record.
  if (m && (m->type == 152 || m->type == 153)) {
    if (!HostMessage_Accepted(m, "zone", r->guid)) return true;
    if (m->type == 153) {
      ReadAnnounce(&r->zone, m);
      HudNotices_Get()->Hud_PostZoneNotice(r->guid);
    }
    return true;
  }
  return RuntimeObject_HandleMessage(r, m);
}
