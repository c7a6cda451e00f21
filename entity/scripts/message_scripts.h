// Message scripts: the level's table of scripts ("SMSG" chunk), each a list
// of messages with a destination, a parameter block, a delay and a
// probability. Entities run them through their event links (key 0 on
// activation, 1 on deactivation, other keys for class events), logic graphs
// by index. Messages with a delay wait in the delayed queue
// (entity/scripts/delayed_queue.h).
//
//   "SMSG": 20-byte header {tag, size, version (9 up), flags, script count},
//   then per script {u32 trailer count, u32 entry version, u32 flags (bit 0
//   padded entries), u32 entry count, the entries (MessageScriptEntry_Read),
//   4 trailing bytes when padded and the trailer count is 1 or more}.
//
// The table is built by the level's "SMSG" chunk and freed at level unload
// (MessageScriptTable_Free, which empties the delayed queue too).
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"

class ChunkReader;
class Entity;
struct ChunkHeader;
struct DelayedQueue;
struct MessageScriptEntry;

struct MessageScript {
  uint32_t entryCount;
  MessageScriptEntry* entries;  // owned
};

struct MessageScriptTable {
  uint32_t scriptCount;
  MessageScript* scripts;  // owned
};

constexpr uint16_t kMessageScriptNone = 0xFFFF;
constexpr uint32_t kMessageScriptPaddedEntries = 0x1u;
constexpr uint32_t kMessageScriptFirstVersion = 9;

// The level's table.
MessageScriptTable* MessageScriptTable_Get();
// `count` empty scripts (an earlier array is not freed); false when out of
// memory (the table is then empty).
bool MessageScriptTable_Alloc(MessageScriptTable* table, uint32_t count);

// Reads one script of an "SMSG" body. False, with the script empty, when
// the counts do not fit what the chunk holds or the body ends early.
bool MessageScript_Load(MessageScript* script, ChunkReader* reader);
// Frees the entries' payloads and the entries.
void MessageScript_Destruct(MessageScript* script);

// Runs every entry in order: an entry with a probability other than 1 draws
// from the engine's generator and is skipped above it; delay + the entry's
// delay above 0 queues it (null queue: the global one), else it is sent at
// once with the subject as target.
void MessageScript_Run(const MessageScript* script, EntityGuid subject, float delay, DelayedQueue* queue);

struct MessageScriptIndex {
  uint16_t scriptIndex;  // kMessageScriptNone: none
};
// Runs the script of the level's table on the global queue; nothing for
// none or an index past the table.
void MessageScript_RunByIndex(const MessageScriptIndex* index, EntityGuid subject, float delay);

// Runs the entity's links of the key with its GUID as subject, then those of
// each running parent up the chain with the parent's GUID. The chain stops
// at GUID 999, a missing or not running parent, and at an entity already
// visited (level data can make a parent cycle).
void Entity_FireEventLinks(Entity* entity, uint16_t eventKey);

// Empties the delayed queue and frees every script and the table (level
// unload, and before a saved game is restored).
void MessageScriptTable_Free();
// Shutdown: the scripts, then every message-type record.
void MessageScripts_Shutdown();

// The "SMSG" handler: builds a new table from the chunk and replaces the
// level's table with it. A damaged chunk is refused with a console message
// and leaves the earlier table.
bool MessageScripts_LoadChunk(const ChunkHeader& header, ChunkReader* reader);
// Installs it in the chunk dispatcher.
bool MessageScripts_InstallChunkHandler();
