// "ENTI" chunks: one placed or saved entity each. The 24-byte header names
// the GUID and the class id; the body is what the class's Save wrote. The
// handler creates (or reloads) the entity and its runtime object through the
// class registries of the entity framework (resources/services/
// entity_services.h) and lets them read the body; the writer produces the
// same chunk for the saved-state walk.
//
//   header: tag, size, version 0, flags (bit 0 no entity, bit 1 no runtime
//           object), GUID, u16 class id, u16 0; then the body padded to 4.
//
// Also the reader of one message-script entry, the record message scripts
// and dialogue events are built from.
#pragma once
#include <cstdint>

#include "foundation/streams/chunk_stream.h"

struct ChunkHeader;
struct EntityHandle;

constexpr uint32_t kEntityChunkHeaderSize = 24;
// The version every "ENTI" is written with and the only one read.
constexpr uint32_t kEntityChunkVersion = 0;
constexpr uint32_t kEntityChunkNoEntity = 1u;
constexpr uint32_t kEntityChunkNoRuntime = 2u;
// GUIDs from here on are dynamic ones; loading one moves the counter past it.
constexpr uint32_t kEntityDynamicGuidFirst = 10000000u;
// The look-at trigger class: its runtime object is created by request.
constexpr uint32_t OrvexEntityClass_LookAtTrigger = 35;

// The class registries' index of a class id (ids from 0x8000 on are packed
// after the first 98 entries: 0x8000 -> 98). The ids 98..0x7FFF name no
// class: their index would be a game class's; they give kEntityClassNoIndex.
constexpr uint32_t kEntityClassFirstAliased = 98;
constexpr uint32_t kEntityClassNoIndex = 0xFFFFFFFFu;
uint32_t EntityClass_IndexOf(uint32_t classId);

// The "ENTI" handler: `header` is the 24-byte header already read, the
// reader stands at the body. False when the chunk was refused (restricted
// GUID, a size beyond the file, reload refused, class mismatch, nothing
// created); the caller skips the rest.
bool EntityChunk_Load(const ChunkHeader& header, ChunkReader* reader);
// The creation step on a body held in memory (bodySize bytes).
bool EntityChunk_CreateFromBody(const ChunkHeader& header, const void* body, uint32_t bodySize);
// Writes the entity's chunk; the bytes its Save operation wrote (0 when the
// entity is not saved, and then nothing is written).
uint32_t EntityChunk_Save(EntityHandle* entity, ChunkWriter* stream);
// A refused chunk is reported on the console once per class and level,
// either as a class that waits for a later subsystem (registered without a
// creator, or not registered) or with the reason of the refusal. Level
// unload forgets what was reported.
void EntityChunk_ForgetRefusals();
// Installs the "ENTI" handler in the chunk dispatcher.
bool EntityChunk_InstallHandler();

// A message-script entry (32 bytes; the payload is owned by the caller,
// freed with MessageScriptEntry_Free).
struct MessageScriptEntry {
  uint16_t type;
  uint16_t length;
  uint32_t destination;
  void* payload;
  float delay;
  float probability;
  uint32_t extra;
};
static_assert(sizeof(void*) != 8 || sizeof(MessageScriptEntry) == 32, "entry is 32 bytes");

// Reads one entry of a record of `version` (see the stream form in the .cpp);
// skipExtra skips the further 4 (version < 10) or 8 bytes. The stream stays
// aligned on the stored payload size whatever the type's reader consumed.
void MessageScriptEntry_Read(uint32_t version, ChunkReader* reader, MessageScriptEntry* entry, bool skipExtra);
void MessageScriptEntry_Free(MessageScriptEntry* entry);
// The version of the record being read, for payload readers.
uint32_t MessageScript_CurrentVersion();

// Adds the "ENTI" handler to the engine's start-up.
void EntityChunk_InstallEngineSteps();
