#include "resources/entities/entity_chunk.h"

#include <atomic>

#include "app/console.h"
#include "app/engine.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/text_format.h"
#include "resources/async_loader.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/entity_services.h"

namespace {

EntityServices g_entityAbsent;
EntityServices* g_entityServices = &g_entityAbsent;
std::atomic<uint32_t> g_messageScriptVersion{0};

uint32_t EntityChunkGuid(const ChunkHeader& h) { return h.words[4]; }
uint32_t EntityChunkClassId(const ChunkHeader& h) { return h.words[5] & 0xFFFFu; }

// The classes whose refusal the level has reported: one bit per 16-bit
// class id, set by whichever thread loads, cleared at every level unload.
std::atomic<uint32_t> g_refusedClasses[0x10000 / 32];

// Reports a refused "ENTI" chunk once per class and level. A class that is
// registered without a creator, or not registered, waits for the subsystem
// that will build it; every other refusal is a fault of the data.
void EntityChunkRefuse(const ChunkHeader& h, const char* why) {
  // Said here, or said before for this class: the dispatcher adds nothing.
  ChunkDispatcher_NoteRefusalReported();
  const uint32_t classId = EntityChunkClassId(h);
  const uint32_t bit = 1u << (classId & 31);
  if (g_refusedClasses[classId >> 5].fetch_or(bit, std::memory_order_relaxed) & bit) return;
  const char* file = Loader_CurrentBaseName();
  if (!file) file = "?";
  const uint32_t index = EntityClass_IndexOf(classId);
  EntityServices* svc = g_entityServices;
  const char* name = index < svc->EntityClass_Count() ? svc->EntityClass_Name(index) : nullptr;
  if (!name) name = "unregistered";
  // Engine class names all carry the same prefix; the line keeps the rest.
  const char* prefix = "OrvexEntityClass_";
  uint32_t n = 0;
  while (prefix[n] && name[n] == prefix[n]) ++n;
  if (!prefix[n]) name += n;
  if (!why) {
    Console_PrintfNarrow("Entities: class %u (%s) waits for a later subsystem: \"ENTI\" GUID %u, %s", classId, name,
                         EntityChunkGuid(h), file);
    return;
  }
  Console_PrintfNarrow("Entities: \"ENTI\" GUID %u of class %u (%s) in %s refused: %s", EntityChunkGuid(h), classId,
                       name, file, why);
}

// A read-only stream over the body, bounded to it: the entity's Load sees
// the body as one chunk and a read past it fails instead of running on.
class EntityBodyStream : public MemReadStream {
 public:
  EntityBodyStream(const void* body, uint32_t size) : MemReadStream(body, size) {
    ChunkReader_EnterBody(this, size);
  }
};

class EntityChunkHandler : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& header, ChunkReader* stream) override {
    // A partial reload takes only its own GUID range; the others are left
    // out by design, not refused.
    if (!EntityRestrictedLoad_AllowsGuid(EntityChunkGuid(header))) return true;
    return EntityChunk_Load(header, stream);
  }
};
EntityChunkHandler g_entityChunkHandler;

}  // namespace

void EntityChunk_ForgetRefusals() {
  for (std::atomic<uint32_t>& word : g_refusedClasses) word.store(0, std::memory_order_relaxed);
}

void EntityServices_Install(EntityServices* services) { g_entityServices = services ? services : &g_entityAbsent; }
EntityServices* EntityServices_Get() { return g_entityServices; }

uint32_t EntityClass_IndexOf(uint32_t classId) {
  if (classId >= 0x8000u) return classId - 32670u;
  // Ids 98..0x7FFF would share the slots of the game classes (98 is 32768's).
  return classId < kEntityClassFirstAliased ? classId : kEntityClassNoIndex;
}

bool EntityChunk_Load(const ChunkHeader& header, ChunkReader* reader) {
  if (header.headerSize < kEntityChunkHeaderSize || header.Size() < kEntityChunkHeaderSize) {
    EntityChunkRefuse(header, "header under 24 bytes");
    return false;
  }
  // Every "ENTI" is written as version 0, the only header layout there is.
  if (header.Version() != kEntityChunkVersion) {
    char why[64];
    String_Format(why, "version %u is not read (only version 0 is)", sizeof why, 1, header.Version());
    EntityChunkRefuse(header, why);
    return false;
  }
  // A GUID outside the restricted range is refused before its body is read
  // (a partial reload takes only its own range: nothing to report).
  if (!EntityRestrictedLoad_AllowsGuid(EntityChunkGuid(header))) return false;
  const uint32_t bodySize = header.Size() - kEntityChunkHeaderSize;
  // A stored size beyond what the file holds is refused before anything is
  // allocated for it.
  if (bodySize > ChunkReader_BytesLeft(reader)) {
    EntityChunkRefuse(header, "size past the file");
    return false;
  }
  void* body = Heap_Alloc(bodySize);
  if (!body) {
    EntityChunkRefuse(header, "no memory for the body");
    return false;
  }
  bool ok = bodySize == 0 || ChunkReader_ReadChecked(reader, body, bodySize);
  if (!ok) EntityChunkRefuse(header, "body unreadable");
  if (ok) ok = EntityChunk_CreateFromBody(header, body, bodySize);
  Heap_Free(body);
  return ok;
}

bool EntityChunk_CreateFromBody(const ChunkHeader& header, const void* body, uint32_t bodySize) {
  EntityServices* svc = g_entityServices;
  const uint32_t guid = EntityChunkGuid(header);
  const uint32_t classId = EntityChunkClassId(header);
  const uint32_t flags = header.Flags();
  const uint32_t classIndex = EntityClass_IndexOf(classId);
  bool result = true;

  // Later dynamic GUIDs must not collide with loaded ones. The last GUID
  // would wrap the counter to 0, so it leaves the counter alone.
  if (guid >= kEntityDynamicGuidFirst && guid != 0xFFFFFFFFu && guid >= svc->DynamicGuidCounter())
    svc->SetDynamicGuidCounter(guid + 1);

  // The host's own entities are none of a client's: nothing is refused,
  // the runtime part below still runs.
  if (!(flags & kEntityChunkNoEntity) && svc->NetGameMakesEntity(classIndex)) {
    if (EntityHandle* existing = svc->Entity_FindByGuid(guid)) {
      if (svc->Entity_ClassId(existing) != classId) {
        EntityChunkRefuse(header, "GUID held by another class");
        return false;
      }
      if (!svc->EntityCore_AcceptsReload(existing)) {
        EntityChunkRefuse(header, "its entity may not reload");
        return false;
      }
    }
    EntityBodyStream stream(body, bodySize);
    const bool known = classIndex < svc->EntityClass_Count();
    if (!known || !svc->EntityClass_CanCreate(classIndex)) {
      EntityChunkRefuse(header, nullptr);
      return false;
    }
    EntityHandle* created = svc->EntityClass_Create(classIndex, guid);
    if (!created) {
      EntityChunkRefuse(header, "class created nothing");
      return false;
    }
    svc->Entity_Load(created, &stream);
  }

  if (svc->NetGameHasMessageHook() && !(flags & kEntityChunkNoRuntime)) {
    RuntimeObjectHandle* object = svc->ObjectTable_FindById(guid);
    if (object && (!svc->RuntimeObject_AcceptsReload(object) || svc->RuntimeObject_ClassId(object) != classId)) {
      EntityChunkRefuse(header, "runtime object may not reload");
      result = false;
    } else if (classId == OrvexEntityClass_LookAtTrigger) {
      svc->RuntimeObject_PostCreateRequest(guid, classId);
    } else {
      EntityBodyStream stream(body, bodySize);
      // A class without a runtime creator is not a failure.
      if (classIndex < svc->RuntimeClass_Count()) svc->RuntimeClass_Create(classIndex, guid, &stream);
    }
  }
  return result;
}

uint32_t EntityChunk_Save(EntityHandle* entity, ChunkWriter* stream) {
  EntityServices* svc = g_entityServices;
  if (!entity || !svc->Entity_IsSaved(entity)) return 0;
  const uint32_t flags = svc->Entity_SavesWithoutRuntime(entity) ? kEntityChunkNoRuntime : 0;
  // GUID, then the u16 class id and its two zero bytes of padding.
  const uint32_t extra[2] = {svc->Entity_Guid(entity), svc->Entity_ClassId(entity) & 0xFFFFu};
  if (!ChunkWriter_BeginChunk(stream, ChunkTag("ENTI"), kEntityChunkVersion, flags, extra, 2)) return 0;
  const uint32_t before = stream->Tell();
  svc->Entity_Save(entity, stream);
  const uint32_t written = stream->Tell() - before;
  ChunkWriter_PadTo4(stream);
  ChunkWriter_EndChunk(stream);
  return written;
}

bool EntityChunk_InstallHandler() { return ChunkDispatcher_Install(ChunkTag("ENTI"), &g_entityChunkHandler); }

// Stream form of an entry of record version v:
//   u16 type, u16 length, u32 destination, f32 delay, f32 probability;
//   u32 extra (v >= 6); 4 (v < 10) or 8 bytes skipped when asked;
//   u32 stored size S (v >= 11 and length != 0; S = 0 for v >= 11 and length
//   0; S = length rounded up to 4 and not stored for v < 11); S bytes.
void MessageScriptEntry_Read(uint32_t version, ChunkReader* reader, MessageScriptEntry* entry, bool skipExtra) {
  g_messageScriptVersion.store(version, std::memory_order_relaxed);
  *entry = MessageScriptEntry{};
  entry->probability = 1.0f;
  ChunkReader_ReadU16(reader, &entry->type);
  ChunkReader_ReadU16(reader, &entry->length);
  ChunkReader_ReadU32(reader, &entry->destination);
  ChunkReader_ReadF32(reader, &entry->delay);
  ChunkReader_ReadF32(reader, &entry->probability);
  if (version >= 6) ChunkReader_ReadU32(reader, &entry->extra);
  if (skipExtra) reader->Skip(version < 10 ? 4 : 8);
  uint32_t stored = 0;
  if (version >= 11) {
    if (entry->length != 0) ChunkReader_ReadU32(reader, &stored);
  } else {
    stored = (uint32_t(entry->length) + 3u) & ~3u;
  }
  // Never more than the enclosing chunk still holds.
  const uint64_t available = ChunkReader_BytesAvailable(reader);
  if (stored > available) stored = uint32_t(available);
  const uint32_t start = reader->Tell();
  entry->payload = nullptr;

  MessageTypeDescriptor* type = g_entityServices->MessageType_Find(entry->type);
  if (type && type->ReadEntry(entry, reader, stored)) {
    const uint32_t used = reader->Tell() - start;
    if (used < stored) reader->Skip(stored - used);
    return;
  }
  if (type) {
    const uint32_t size = type->PayloadSize();
    entry->length = uint16_t(size);
    if (size != 0) {
      entry->payload = Heap_Alloc(size);
      if (entry->payload) type->InitPayload(entry->payload);
    }
    if (stored != 0 && entry->payload) type->ReadPayload(entry->payload, reader, stored);
    const uint32_t used = reader->Tell() - start;
    if (used < stored) reader->Skip(stored - used);
    return;
  }
  if (entry->length != 0) {
    entry->type = 0;
    entry->length = 0;
  }
  reader->Skip(stored);
}

void MessageScriptEntry_Free(MessageScriptEntry* entry) {
  Heap_Free(entry->payload);
  entry->payload = nullptr;
}

uint32_t MessageScript_CurrentVersion() { return g_messageScriptVersion.load(std::memory_order_relaxed); }

namespace {
void EntityChunk_InitFirstStep() { EntityChunk_InstallHandler(); }
}  // namespace

void EntityChunk_InstallEngineSteps() {
  // With the other chunk handlers, after the blueprint table is emptied.
  Engine_AddStep(kEnginePhaseInitFirst, 10042, "Entity chunks", &EntityChunk_InitFirstStep);
  // Each level reports its refused classes anew.
  Engine_AddStep(kEnginePhaseUnloadLevel, 4045, "EntityChunk refusals", &EntityChunk_ForgetRefusals);
}
