// The table of message types: for every type a message script may carry,
// the size of its parameter block, the defaults of a fresh block and the
// versioned reader of the stored block. Built once at start-up
// (MessageTypes_Build); the game's extension replaces type 121 and adds its
// own types from 32769. Receivers read payloads by position, so the layouts
// are a contract between level data, this table and every receiver.
#pragma once
#include <cstdint>

class ChunkReader;
class MessageTypeDescriptor;
struct MessageScriptEntry;

class MessageTypeInfo {
 public:
  MessageTypeInfo(uint32_t id, const char* name) : id_(id), name_(name) {}
  virtual ~MessageTypeInfo() = default;
  uint32_t GetId() const { return id_; }
  const char* Name() const { return name_; }
  // Reads the stored block (layout version first) into the initialised
  // payload; nothing when the message has no payload.
  virtual void ReadParams(ChunkReader* reader, MessageScriptEntry* message) = 0;
  // Bytes of the block; the variable types answer the current length.
  virtual uint32_t ParamSize(const MessageScriptEntry* message) = 0;
  // Allocates the block when there is none (zero-filled) and writes the
  // defaults.
  virtual void InitParams(MessageScriptEntry* message) = 0;

 private:
  uint32_t id_;
  const char* name_;
};

constexpr uint32_t kMessageTypeBuckets = 128;
constexpr uint32_t kMessageTypesEngineCount = 124;

// Builds the engine's table and runs the game's extension (nothing when the
// table already holds entries).
void MessageTypes_Build();
// Inserts unless the id is present (the first registration wins; a refused
// record stays with the caller). The bucket used, or the bucket count.
uint32_t MessageTypes_Register(uint32_t id, MessageTypeInfo* info);
// Removes and deletes the record of an id; false when absent.
bool MessageTypes_Remove(uint32_t id);
MessageTypeInfo* MessageTypes_Find(uint32_t id);
uint32_t MessageTypes_Count();
// Deletes every record (shutdown).
void MessageTypes_Destroy();
// A fresh record of the engine's own row for the id (null when the engine
// has none), owned by the caller: an extension that replaces the engine's
// record of a type reads the engine's block through it.
MessageTypeInfo* MessageTypes_CreateEngineRecord(uint32_t id);

// The game's extension, run at the end of MessageTypes_Build (null: none).
using GameMessageTypesHook = void (*)();
void GameMessageTypesHook_Install(GameMessageTypesHook hook);

// The whole script-entry step for a type of the table: payload length from
// ParamSize, the block, InitParams, ReadParams when anything is stored.
// The caller skips what was left unread of the stored size.
void MessageTypes_ReadEntry(MessageTypeInfo* info, MessageScriptEntry* entry, ChunkReader* reader,
                            uint32_t storedSize);

// The table as seen by the message-script entry reader: null for a type not
// in the table.
MessageTypeDescriptor* MessageTypes_Descriptor(uint16_t type);
