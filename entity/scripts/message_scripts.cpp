/*
 * Loads a level's message scripts from a chunk into one table and runs them for entities, by event
 * link or by index. A load fills a separate table and puts it in place of the old one after the
 * last script has been read, so a refused chunk changes nothing. Running a script decides entry by
 * entry between skipping, sending at once and handing over to the delayed queue. The queue holds
 * its own copies, so waiting messages outlive a replaced table, while freeing the table drops them
 * too.
 */
#include "entity/scripts/message_scripts.h"

#include <vector>

#include "app/console.h"
#include "entity/core/entity_core.h"
#include "entity/messages/message_types.h"
#include "entity/scripts/delayed_queue.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/random.h"
#include "resources/chunk_dispatcher.h"
#include "resources/entities/entity_chunk.h"

namespace {
MessageScriptTable g_messageScriptTable{};

// The four words that open a script.
constexpr uint32_t kMessageScriptHead = 16;

// The fewest bytes an entry of the version takes: the fixed fields, the
// extra word from version 6, the padding when padded.
uint32_t MessageScriptMinEntryBytes(uint32_t version, bool padded) {
  uint32_t bytes = 16;
  // A padded entry of version 9 takes at least 16 + 4 + 4 = 24 bytes, one of version 10 takes 28.
  // The result is never 0, so the loader can divide by it.
  if (version >= 6) bytes += 4;
  if (padded) bytes += version < 10 ? 4 : 8;
  return bytes;
}

// Works on a partly loaded table too: scripts not reached yet hold no entries. The table ends up
// empty, so a second release walks no scripts.
void MessageScriptTableRelease(MessageScriptTable* table) {
  for (uint32_t i = 0; i < table->scriptCount; ++i) MessageScript_Destruct(&table->scripts[i]);
  Heap_Free(table->scripts);
  table->scripts = nullptr;
  table->scriptCount = 0;
}

// The GUIDs an event-link walk has run; a few inline, the rest on the heap.
class EventLinkVisited {
 public:
  bool Contains(EntityGuid guid) const {
    for (uint32_t i = 0; i < inlineCount_; ++i)
      if (inline_[i] == guid) return true;
    for (EntityGuid g : more_)
      if (g == guid) return true;
    return false;
  }
  void Add(EntityGuid guid) {
    if (inlineCount_ < kInline) inline_[inlineCount_++] = guid;
    else more_.push_back(guid);
  }

 private:
  static constexpr uint32_t kInline = 16;
  // Not initialised; the first inlineCount_ elements are the valid ones.
  EntityGuid inline_[kInline];
  uint32_t inlineCount_ = 0;
  std::vector<EntityGuid> more_;
};

void EventLinksRunOwn(Entity* entity, uint16_t eventKey) {
  // Re-read the count each time: a script's messages may change the entity.
  for (int32_t i = 0; i < entity->linkCount && entity->links; ++i) {
    // Copied, because a script run below may change the link array while this link is still in
    // use.
    const EventLink link = entity->links[i];
    // The none value needs its own test: the script count is 32 bits wide, so 0xFFFF could pass
    // the range check in a very large table.
    if (link.eventKey != eventKey || link.scriptIndex == kMessageScriptNone) continue;
    if (link.scriptIndex >= g_messageScriptTable.scriptCount) continue;
    MessageScript_Run(&g_messageScriptTable.scripts[link.scriptIndex], entity->guid, 0.0f, nullptr);
  }
}

class MessageScriptChunkHandler : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& header, ChunkReader* stream) override {
    return MessageScripts_LoadChunk(header, stream);
  }
};
MessageScriptChunkHandler g_messageScriptChunkHandler;
}  // namespace

MessageScriptTable* MessageScriptTable_Get() { return &g_messageScriptTable; }

bool MessageScriptTable_Alloc(MessageScriptTable* table, uint32_t count) {
  table->scriptCount = 0;
  table->scripts = nullptr;
  if (count == 0) return true;
  auto* scripts = static_cast<MessageScript*>(Heap_AllocArray(sizeof(MessageScript), count));
  if (!scripts) return false;
  // The array comes as raw memory. Each script is made empty so that a load that fails halfway can
  // release the whole table.
  for (uint32_t i = 0; i < count; ++i) scripts[i] = MessageScript{0, nullptr};
  table->scripts = scripts;
  table->scriptCount = count;
  return true;
}

bool MessageScript_Load(MessageScript* script, ChunkReader* reader) {
  *script = MessageScript{0, nullptr};
  if (ChunkReader_BytesLeft(reader) < kMessageScriptHead) return false;
  uint32_t trailer = 0, version = 0, flags = 0, count = 0;
  ChunkReader_ReadU32(reader, &trailer);
  ChunkReader_ReadU32(reader, &version);
  ChunkReader_ReadU32(reader, &flags);
  ChunkReader_ReadU32(reader, &count);
  const bool padded = (flags & kMessageScriptPaddedEntries) != 0;
  const uint32_t minEntry = MessageScriptMinEntryBytes(version, padded);
  // Dividing the bytes left avoids the overflow that count * minEntry could have. With 240 bytes
  // left and 24 per entry, a count of 10 passes and 11 is refused before anything is allocated.
  if (count > ChunkReader_BytesLeft(reader) / minEntry) return false;
  if (count != 0) {
    auto* entries = static_cast<MessageScriptEntry*>(Heap_AllocArray(sizeof(MessageScriptEntry), count));
    if (!entries) return false;
    // The entries are blanked before the script takes them over, so MessageScript_Destruct can
    // free a script whose later entries were never read.
    for (uint32_t i = 0; i < count; ++i) {
      entries[i] = MessageScriptEntry{};
      entries[i].probability = 1.0f;
    }
    script->entries = entries;
    script->entryCount = count;
  }
  for (uint32_t i = 0; i < count; ++i) {
    // Payloads of earlier entries may have used up what the count promised.
    if (ChunkReader_BytesLeft(reader) < minEntry) {
      MessageScript_Destruct(script);
      return false;
    }
    MessageScriptEntry_Read(version, reader, &script->entries[i], padded);
  }
  if (padded && trailer >= 1) {
    if (ChunkReader_BytesLeft(reader) < 4) {
      MessageScript_Destruct(script);
      return false;
    }
    reader->Skip(4);
  }
  return true;
}

void MessageScript_Destruct(MessageScript* script) {
  for (uint32_t i = 0; i < script->entryCount; ++i) MessageScriptEntry_Free(&script->entries[i]);
  Heap_Free(script->entries);
  script->entries = nullptr;
  script->entryCount = 0;
}

void MessageScript_Run(const MessageScript* script, EntityGuid subject, float delay, DelayedQueue* queue) {
  if (!script) return;
  DelayedQueue* q = queue ? queue : DelayedQueue_Global();
  for (uint32_t i = 0; i < script->entryCount; ++i) {
    const MessageScriptEntry* entry = &script->entries[i];
    // A probability of exactly 1 takes no draw, so such entries leave the generator's sequence as
    // it was.
    if (entry->probability != 1.0f && Random_ToFloat01(Random_Next()) > entry->probability) continue;
    // The sum decides, but the run delay alone is passed on, since the queue adds the entry's own
    // delay itself. A run delay of 3 and an entry delay of 0.5 wait 3.5 seconds.
    if (delay + entry->delay > 0.0f) DelayedQueue_Add(q, entry, subject, i, delay);
    else MessageScriptEntry_Send(entry, subject);
  }
}

void MessageScript_RunByIndex(const MessageScriptIndex* index, EntityGuid subject, float delay) {
  if (!index || index->scriptIndex == kMessageScriptNone || index->scriptIndex >= g_messageScriptTable.scriptCount)
    return;
  MessageScript_Run(&g_messageScriptTable.scripts[index->scriptIndex], subject, delay, nullptr);
}

void Entity_FireEventLinks(Entity* entity, uint16_t eventKey) {
  EventLinkVisited visited;
  Entity* current = entity;
  while (current) {
    // Added before the parent is looked at, so an entity that is its own parent ends the walk
    // after one round.
    visited.Add(current->guid);
    EventLinksRunOwn(current, eventKey);
    // Read after the links have run: if a script gives the entity another parent, the walk follows
    // the new one.
    const EntityGuid parentGuid = current->parentGuid;
    if (parentGuid == kEntityGuidNone || visited.Contains(parentGuid)) return;
    Entity* parent = Entity_FindByGuid(parentGuid);
    if (!parent || !EntityCore_IsRunning(parent)) return;
    current = parent;
  }
}

void MessageScriptTable_Free() {
  DelayedQueue_Clear();
  MessageScriptTableRelease(&g_messageScriptTable);
}

void MessageScripts_Shutdown() {
  MessageScriptTable_Free();
  MessageTypes_Destroy();
}

bool MessageScripts_LoadChunk(const ChunkHeader& header, ChunkReader* reader) {
  // A partial reload keeps the level's scripts; so does a chunk too old.
  if (header.Version() < kMessageScriptFirstVersion || Resource_RestrictedLoad()) return true;
  const uint32_t count = header.Extra(0);
  // A script takes at least its 16-byte head, so 160 bytes left allow at most 10 scripts.
  if (count > ChunkReader_BytesLeft(reader) / kMessageScriptHead) {
    Console_PrintfNarrow("SMSG: %u scripts do not fit the chunk; chunk refused", count);
    return false;
  }
  MessageScriptTable fresh{};
  if (!MessageScriptTable_Alloc(&fresh, count)) {
    Console_PrintfNarrow("SMSG: no memory for %u scripts; chunk refused", count);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (!MessageScript_Load(&fresh.scripts[i], reader)) {
      Console_PrintfNarrow("SMSG: script %u of %u does not fit the chunk; chunk refused", i, count);
      // Frees the scripts read so far; the level's table has not been touched yet.
      MessageScriptTableRelease(&fresh);
      return false;
    }
  }
  MessageScriptTableRelease(&g_messageScriptTable);
  // Hands the arrays over by copying the pointers. From here the global table owns them, so fresh
  // must not be released.
  g_messageScriptTable = fresh;
  return true;
}

bool MessageScripts_InstallChunkHandler() {
  return ChunkDispatcher_Install(ChunkTag("SMSG"), &g_messageScriptChunkHandler);
}
