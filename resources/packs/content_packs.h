// Content packs: downloadable content installed as resource files under
// "DLCData". ContentPacks_Start loads the ".rsrc" files into the packs' own
// resource context (0x184DB, texture group 3); once the common data has
// loaded, ContentPacks_LoadData loads the ".mdat" files, the packs' texts in
// the current language and the ".strm" files. Each pack announces itself
// with a "DLRU" chunk (its display text and blueprint); the game asks
// ContentPacks_Has for a blueprint key. At shutdown the reset handlers that
// game code registered run, the records are deleted and the context is
// released.
//
//   ContentPacks_RegisterCommands();          // engine's first phase
//   ContentPacks_Start();                     // the game's in-game start-up
//   ... "Misc\Common.ovx" loaded -> ContentPacks_LoadData();
//   ContentPacks_Shutdown();                  // engine shutdown
#pragma once
#include <cstdint>

#include "foundation/containers/string.h"

class ChunkReader;
class Functor;
struct ChunkHeader;

constexpr uint32_t kContentPackContextKey = 0x184DB;
constexpr uint32_t kContentPackTextureGroup = 3;
// The string attribute of a pack blueprint's root set naming its texts.
constexpr uint32_t kContentPackTextAttribute = 0xA7193E5D;
// Room for a pack text path "Text\N\N_C.ovx" and its terminator.
constexpr uint32_t kContentPackPathSize = 50;

// What the packs need of the game, the text tables and the GUI.
class ContentPackServices {
 public:
  virtual ~ContentPackServices() = default;
  // The game registers its reset handlers ("_Levels").
  virtual void RegisterResetHandlers() {}
  virtual bool IsTextTableLoaded(uint32_t /*tableId*/) { return false; }
  // The GUI keeps the language index of the loaded pack texts.
  virtual void SetPackTextLanguage(uint32_t /*languageIndex*/) {}
};
void ContentPackServices_Install(ContentPackServices* services);  // null: absent

// One pack: its display name (a text key in a text table) and blueprint.
class ContentPackRecord {
 public:
  virtual ~ContentPackRecord();
  // ContentPackRecord_Load: u32 version, u32 name key, u32 name table id,
  // u32 blueprint key. False when the body is cut short.
  virtual bool Load(ChunkReader* stream);

  uint32_t nameKey = 0;
  uint32_t nameTableId = 0;
  uint32_t blueprintKey = 0;
  bool listed = false;
};
// Unlinks the record from the pack list (destructor step).
void ContentPackRecord_Destruct(ContentPackRecord* record);
// Destructs, and frees the record when bit 0 of flags is set.
void ContentPackRecord_Delete(ContentPackRecord* record, uint32_t flags);

// Appends the record; false (the caller keeps it) when a listed record has
// the same blueprint key.
bool ContentPacks_Register(ContentPackRecord* record);
bool ContentPacks_Has(uint32_t blueprintKey);  // Game_HasContentPack
uint32_t ContentPacks_Count();
const ContentPackRecord* ContentPacks_At(uint32_t index);  // registration order
// Frees what is left of the list without deleting records.
void ContentPacks_ClearList();

// "DLRU": a record is made, loaded and registered; a refused one is deleted.
bool ContentPackChunk_Load(const ChunkHeader& header, ChunkReader* stream);

// Reset handlers: named function objects, newest first.
struct ContentResetHandler {
  ContentResetHandler* next;
  ContentResetHandler* prev;
  String name;
  Functor* function;  // owned copy
};
// ContentResetHandler_New + _Init: copies the function object and links the
// record at the head of the list; null without memory.
ContentResetHandler* ContentResetHandler_New(const char* name, const Functor& function);
void ContentResetHandler_Delete(ContentResetHandler* handler);
void ContentResetHandlers_Clear();
uint32_t ContentResetHandlers_Count();

// "Network.DLC.OpenStore" and "Network.DLC.NewContentExists" (prints "0"),
// after the game's reset handlers.
void ContentPacks_RegisterCommands();
void ContentPacks_Start();
void ContentPacks_LoadData();
void ContentPacks_LoadTexts();
// Runs the reset handlers, deletes every record, releases context 0x184DB.
void ContentPacks_Shutdown();
