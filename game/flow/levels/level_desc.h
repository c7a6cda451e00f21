// Level descriptors: one per level the game can start, read from enciphered
// "dlcl" chunks and kept in one list for the life of the program. A
// descriptor names the display text of the level and the blueprint
// attribute set that holds its mission and environment names, its game mode
// and its challenge and demo flags.
//
//   LevelDesc* d = LevelDescList_FindByLevelId(NameHash_Compute("Village"));
//   String mission;
//   if (d) LevelDesc_GetMission(d, &mission);
//
// Descriptors are registered on the loader thread and read on the main
// thread; both sides hold LoaderTablesScope.
#pragma once
#include <cstdint>

class ChunkReader;
struct String;
struct TeaKey;

// The record every descriptor holds; the list identifies it by textKey.
class LevelDesc {
 public:
  uint32_t textKey = 0;       // display-name text key (with textTable a text reference)
  uint32_t textTable = 0;     // 0: search all tables
  uint32_t blueprintKey = 0;  // blueprint of the level settings
  uint32_t levelKey = 0;      // attribute set of this level; equals the level id
  bool flagged = false;       // read from record version 2 on

  virtual ~LevelDesc();
  // Reads a "dlcl" body (LevelDescChunk_Read).
  virtual bool ReadChunk(ChunkReader* stream);
  // Reads the record: version, the four keys, the flag from version 2 on.
  virtual void Load(ChunkReader* stream);
};

// The class the "dlcl" hook creates: its record is preceded by one ignored
// word.
class ChunkLevelDesc : public LevelDesc {
 public:
  void Load(ChunkReader* stream) override;
};

// Attribute names of a level's settings.
constexpr uint32_t kLevelPropMission = 0x3FBE818C;
constexpr uint32_t kLevelPropEnvironment = 0xFAE13213;
constexpr uint32_t kLevelPropGameMode = 0x96983C95;
constexpr uint32_t kLevelPropChallenge = 0x539A7C63;
constexpr uint32_t kLevelPropDemo = 0x002EFDE3;

// The level-descriptor key (a setting; default "_ZIG4KORBLUNTEX_"). It must
// equal the key the level files were enciphered with. Never printed.
void LevelDesc_SetKey(const TeaKey& key);
const TeaKey& LevelDesc_Key();
// The key of 16 characters of text (bytes read as little-endian words).
TeaKey LevelDesc_KeyFromText(const char* text16);

// Reads check, length and the enciphered payload, deciphers it under the
// level-descriptor key and, when the check matches, loads the descriptor
// from it. False (with a console message) when the payload does not fit
// the chunk, cannot be allocated or fails its check; the descriptor is then
// untouched.
bool LevelDescChunk_Read(LevelDesc* desc, ChunkReader* stream);
void LevelDesc_Load(LevelDesc* desc, ChunkReader* stream);

// Removes the descriptor from the list, clears the pending flagged
// descriptor when it is this one, and deletes it.
void LevelDesc_Destroy(LevelDesc* desc);
// Appends the descriptor; false (and the descriptor destroyed) for a text
// key already listed or while a flagged descriptor is pending.
bool LevelDescList_Register(LevelDesc* desc);
LevelDesc* LevelDescList_FindByLevelId(uint32_t levelId);
LevelDesc* LevelDescList_FindByLevelKey(uint32_t levelKey);
uint32_t LevelDescList_Count();
LevelDesc* LevelDescList_At(uint32_t index);
// Forgets every descriptor without deleting them.
void LevelDescList_Clear();
// Destroys every listed descriptor, then clears the list (the content
// cleanup at shutdown, and tests).
void LevelDescList_DestroyAll();

void LevelDesc_GetMission(const LevelDesc* desc, String* out);
void LevelDesc_GetEnvironment(const LevelDesc* desc, String* out);
// NameHash of the mission name; 0 without one.
uint32_t LevelDesc_GetNameHash(const LevelDesc* desc);
// 0 without attribute set; a name hash gives its game-type code (16 when
// unknown); any other value is taken as an integer.
uint32_t LevelDesc_GetGameMode(const LevelDesc* desc);
bool LevelDesc_IsChallenge(const LevelDesc* desc);
bool LevelDesc_IsDemo(const LevelDesc* desc);
// Whether "Envs/<environment>/<mission>.pc" exists below the game root.
bool LevelDesc_FileExists(const LevelDesc* desc);

// Whether a file exists at the data path (the file layer, below the game
// root).
bool GameData_FileExists(const char* dataPath);

// "envs\<environment>\<mission>.pc" of the level; false (out unchanged) when
// no descriptor has the id.
bool LevelPath_FromLevelId(uint32_t levelId, String* out);
// The game mode of the level's descriptor; false when none has the id.
bool LevelDesc_FindGameMode(uint32_t levelId, uint32_t* mode);
