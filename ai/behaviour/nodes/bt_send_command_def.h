// Type 111: send a command record to the owner. Command records are made,
// read, written and sized by the command type registered under the
// definition's commandType among the AI world's objects; an unregistered
// type leaves the record absent (its stored bytes skipped by their size).
#pragma once
#include <cstdint>

#include "ai/behaviour/nodes/bt_leaf_defs.h"

class BTNode;

// A command type as the AI world holds it (game code registers them).
class BTCommandType {
 public:
  virtual ~BTCommandType() = default;
  virtual void* Create() = 0;
  virtual void Destroy(void* record) = 0;
  virtual uint32_t PayloadSize(const void* record) = 0;
  virtual void Write(const void* record, ChunkWriter* writer) = 0;
  virtual bool Read(void* record, ChunkReader* reader) = 0;
  // The bytes Write produces.
  virtual uint32_t StreamSize(const void* record) = 0;
  // The game's command types: a command-specific object of the game's
  // send-command definition, made, read, written and destroyed by its type
  // (none by default).
  virtual void* CreateGameData() { return nullptr; }
  virtual bool ReadGameData(void* /*data*/, ChunkReader* /*reader*/) { return true; }
  virtual bool HasGameData() { return false; }
  virtual void WriteGameData(const void* /*data*/, ChunkWriter* /*writer*/) {}
  virtual void DestroyGameData(void* /*data*/) {}
  // Whether the command a node sent with its record and the definition's
  // game data has been worked off (the default: at once).
  virtual bool IsComplete(BTNode* /*node*/, void* /*record*/, void* /*gameData*/) { return true; }
};

// The command type of an id among the AI world's objects, or null.
BTCommandType* BTCommandType_Find(uint32_t id);
// A new record of the type read from the stream; null (nothing kept) when
// none can be made or the read fails.
void* BTCommandType_ReadNew(BTCommandType* kind, ChunkReader* reader);

class BTSendCommandDef : public BTCategory100Def {
 public:
  BTSendCommandDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTSendCommandDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  void DropCommand();

  uint32_t commandType = 0;
  void* command = nullptr;  // owned through its type
  BTCommandType* commandOwner = nullptr;
  uint8_t interruptible = 1;
};

void BTSendCommandDef_Register();
