/*
 * Turns a trigger message into a teleport: Teleporter_HandleMessage checks the enabled bit,
 * Teleporter_FillPayload looks up the live destinations, and Teleporter_Broadcast sends the result
 * to every machine. Destinations are kept as GUIDs and looked up at each broadcast, so one that
 * has gone is simply left out. A second path moves a single object through the render service and
 * sends no broadcast from here.
 */
#include "entity/engine_classes/nodes/teleporter.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "entity/engine_classes/core/update_set.h"
#include "entity/engine_classes/nodes/start_point.h"
#include "foundation/streams/chunk_stream.h"
#include "network/base/net_message.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_teleports.h"

namespace {
// Copies the float's bit pattern unchanged, so that it can travel in a payload of 32-bit words.
uint32_t TeleporterBits(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}
}  // namespace

ClassObjectTable* Teleporter_Table() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 16);
  (void)made;
  return &table;
}

Teleporter::Teleporter(EntityGuid id) : Entity(kTeleporterClassId, id) {
  ClassObjectTable_Insert(Teleporter_Table(), this);
}

Teleporter::~Teleporter() { ClassObjectTable_Remove(Teleporter_Table(), this); }

Entity* Teleporter_Create(EntityGuid guid) { return new (std::nothrow) Teleporter(guid); }

// Other flag bits, such as the fade bit, are kept. Enabling a teleporter that is already enabled
// returns false.
bool Teleporter::SetEnabled(bool enabled) {
  const uint32_t before = flags;
  if (enabled) flags |= kTeleporterEnabled;
  else flags &= ~kTeleporterEnabled;
  return before != flags;
}

bool Teleporter::HandleMessage(NetMessage* message) { return Teleporter_HandleMessage(this, message); }

void Teleporter_FillPayload(const Teleporter* t, uint32_t* words) {
  // Clearing first means a missing destination or a switched-off fade reads as zeros.
  std::memset(words, 0, kPlayerTeleportWords * 4);
  for (uint32_t i = 0; i < 2; ++i) {
    const TeleportDestination* d = TeleportDestination_FindById(t->destinations[i]);
    if (!d) continue;
    // Bit i tells the receiver which slots are filled. Positions take words 1 to 3 and 4 to 6,
    // orientations 7 to 10 and 11 to 14. With only the second destination live, word 0 is 2 and
    // words 4 to 6 and 11 to 14 are set.
    words[0] |= 1u << i;
    words[1 + 3 * i] = TeleporterBits(d->position.x);
    words[2 + 3 * i] = TeleporterBits(d->position.y);
    words[3 + 3 * i] = TeleporterBits(d->position.z);
    words[7 + 4 * i] = TeleporterBits(d->rotation.x);
    words[8 + 4 * i] = TeleporterBits(d->rotation.y);
    words[9 + 4 * i] = TeleporterBits(d->rotation.z);
    words[10 + 4 * i] = TeleporterBits(d->rotation.w);
  }
  if (t->flags & kTeleporterFade) {
    // The order here is fade time, then extra fade time; Load and Save store them the other way
    // round.
    words[15] = TeleporterBits(t->fadeTime);
    words[16] = TeleporterBits(t->extraFadeTime);
    words[17] = t->fadeColour;
  }
}

bool Teleporter_Broadcast(Teleporter* t) {
  uint32_t words[kPlayerTeleportWords];
  Teleporter_FillPayload(t, words);
  NetMessage* m = NetMessage_Alloc(kPlayerTeleportMessage, sizeof(words), kTeleporterClassId, words);
  // False means only that no message could be allocated; the result of routing is not passed on.
  if (!m) return false;
  m->destination = kNetDestEveryone;
  m->target = t->guid;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
  return true;
}

bool Teleporter_HandleMessage(Teleporter* t, NetMessage* m) {
  // A pending teleporter, or one in a level being cleared, reports every message as handled
  // without acting on it.
  if (EntityCore_IsPending(t) || EntityLevel_IsClearing()) return true;
  if (!m) return Entity_HandleMessage(t, m);
  switch (m->type) {
    case 3:
      t->SetEnabled(true);
      return true;
    case 4:
      t->SetEnabled(false);
      return true;
    case 5:
      if (t->flags & kTeleporterEnabled) Teleporter_Broadcast(t);
      return true;
    case 83: {
      if (!(t->flags & kTeleporterEnabled)) return true;
      if (!m->payload || m->payloadLength < 4) {
        Console_PrintfNarrow("Teleporter %u: message 83 with %u payload bytes dropped", t->guid,
                             m->payload ? uint32_t(m->payloadLength) : 0u);
        return true;
      }
      uint32_t object = 0;
      // The object's GUID is copied out because the payload need not be aligned for a 32-bit read.
      std::memcpy(&object, m->payload, 4);
      RenderEffectsTeleports_Get()->PlayerTeleport_MoveObject(object, t->destinations[0]);
      return true;
    }
    default:
      return Entity_HandleMessage(t, m);
  }
}

void Teleporter::Load(ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  if (version > kTeleporterVersion) return;
  if (version == 1) Entity::Load(reader);
  ChunkReader_ReadU32(reader, &flags);
  ChunkReader_ReadF32(reader, &extraFadeTime);
  ChunkReader_ReadF32(reader, &fadeTime);
  ChunkReader_ReadU32(reader, &fadeColour);
  uint32_t count = 0;
  ChunkReader_ReadU32(reader, &count);
  // The 64-bit product keeps a large count from wrapping: 0x40000000 entries would come to 0 in 32
  // bits and pass.
  if (uint64_t(count) * 4 > ChunkReader_BytesAvailable(reader)) {
    Console_PrintfNarrow("Teleporter %u: %u destinations do not fit the data; none read", guid, count);
    count = 0;
  }
  destinations[0] = destinations[1] = kEntityGuidNone;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t g = kEntityGuidNone;
    ChunkReader_ReadU32(reader, &g);
    // Entries past the second are read and dropped to keep the stream in step. A list of one
    // leaves the second destination at none.
    if (i < 2) destinations[i] = g;
  }
  EngineClass_LeaveUpdateSet(this);
}

void Teleporter::Save(ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kTeleporterVersion);
  Entity::Save(writer);
  ChunkWriter_WriteU32(writer, flags);
  ChunkWriter_WriteF32(writer, extraFadeTime);
  ChunkWriter_WriteF32(writer, fadeTime);
  ChunkWriter_WriteU32(writer, fadeColour);
  // Two entries are written even when a destination is none, so the count is fixed.
  ChunkWriter_WriteU32(writer, 2);
  ChunkWriter_WriteU32(writer, destinations[0]);
  ChunkWriter_WriteU32(writer, destinations[1]);
}
