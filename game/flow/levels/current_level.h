// The current level: its path as handed in by whoever starts it, the level
// id every other part identifies it by (the name hash of the file's base
// name), and the presentation files derived from the path (briefing file,
// briefing screen and level map pictures with the hashes they are looked up
// by).
//
//   Level_SetCurrent("Envs/Village/Village.pc");
//   Level_CurrentId() == NameHash_Compute("Village")
#pragma once
#include <cstdint>

// Every path of this record is held in a 96-byte buffer (95 characters).
constexpr uint32_t kLevelPathSize = 96;

// NameHash of the base name (text after the last "\" or "/", without
// everything from its last "." on); 0 for an empty or null path.
uint32_t LevelId_FromPath(const char* path);
// The base name and the directory of a path into `out` (cut to outSize -
// 1); the directory is empty when the path has no separator.
void LevelPath_BaseName(const char* path, char* out, uint32_t outSize);
void LevelPath_Directory(const char* path, char* out, uint32_t outSize);

// Makes `path` the current level (cut to 95 characters), derives the id and
// the presentation paths, records the level as the profile's current one
// when it is in the campaign list, and applies the flags of the game type
// noted on entry.
void Level_SetCurrent(const char* path);

const char* Level_CurrentPath();
uint32_t Level_CurrentId();
const char* Level_BriefingPath();
const char* Level_BriefingScreenPath();
uint32_t Level_BriefingScreenHash();
const char* Level_MapPath();
uint32_t Level_MapHash();
// No current level (tests and the game's shutdown).
void Level_ClearCurrent();
