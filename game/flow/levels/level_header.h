// Level header entries: one per playable map, for the front end's map lists
// and the in-game map screen. Entries come from "mhdr" chunks of the files
// loaded at start-up and of four extra ".hdr" files the front end loads on
// demand; the first entry of an id is kept.
//
//   LevelHeaders_LoadExtra();
//   const LevelHeaderEntry* e = LevelHeaders_Find(Level_CurrentId());
//
// Entries are added on the loader thread and read on the main thread; both
// sides hold LoaderTablesScope.
#pragma once
#include <cstdint>

#include "foundation/containers/string.h"

class ChunkReader;
struct ChunkHeader;

// Longest stored texts, terminator included: longer ones are cut.
constexpr uint32_t kLevelHeaderDisplayBytes = 256;
constexpr uint32_t kLevelHeaderDescriptionBytes = 2000;

struct LevelHeaderEntry {
  uint32_t id = 0;  // NameHash of the level file's base name
  String name;
  char16_t* displayName = nullptr;  // current language; null when none matched
  char16_t* description = nullptr;
  uint32_t detailWord1 = 0, detailWord2 = 0, detailWord3 = 0, detailWord4 = 0;
  uint32_t detailWord5 = 0, detailWord6 = 0;
  bool detailFlag = false;
  uint32_t packNumber = 0;
  String extraName;
  String environment;
  String mission;
  uint32_t gameMode = 0;  // game-type code 0..16
  uint32_t detailWord7 = 0, detailWord8 = 0;
  // The in-game map: its bounds (left, top, right, bottom in world x and z),
  // zoom and pan steps and whether the map picture is the first map element.
  bool hasMap = false;
  bool mapFirstElement = true, mapFlagB = false;
  float mapBounds[4] = {};
  float mapZoomStep = 0, mapPanStep = 0;
  uint32_t mapWord7 = 0;

  LevelHeaderEntry() = default;
  LevelHeaderEntry(const LevelHeaderEntry&) = delete;
  LevelHeaderEntry& operator=(const LevelHeaderEntry&) = delete;
  ~LevelHeaderEntry();
};

// Reads an "mhdr" body (versions 0 to 3): u32 length, then one entry. False
// for version 4 and above, a length past the chunk, or no memory.
bool LevelHeaderChunk_Read(const ChunkHeader& header, ChunkReader* stream);
// Parses one entry of the chunk version; false only without memory.
bool LevelHeaderEntry_Read(const ChunkHeader& header, ChunkReader* stream);

const LevelHeaderEntry* LevelHeaders_Find(uint32_t id);
uint32_t LevelHeaders_Count();
// Entry at a list position counted from the head (the newest first).
const LevelHeaderEntry* LevelHeaders_At(uint32_t index);
// "envs\<environment>\<mission>.pc"; false when no entry has the id.
bool LevelHeader_GetLevelPath(uint32_t id, String* out);
bool LevelHeader_FindGameMode(uint32_t levelId, uint32_t* mode);
// Loads the four extra header files (missing ones skipped), recomputes the
// pack state and sets the headers-loaded flag.
void LevelHeaders_LoadExtra();
// Recomputes the pack mask and count from the entries.
void LevelHeaders_UpdatePacks();
uint32_t LevelHeaders_PackMask();
uint32_t LevelHeaders_PackCount();
bool LevelHeaders_Loaded();
// Destroys every entry and clears the headers-loaded flag.
void LevelHeaders_Clear();
