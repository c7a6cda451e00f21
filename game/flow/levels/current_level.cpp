/*
 * Keeps a single static record of the current level and derives everything else in it from the
 * path. Level_SetCurrent copies the path in, takes the base name and directory from that copy, and
 * builds the id, the briefing path and the two picture paths with their hashes. The accessors
 * return pointers into the record, so a text obtained earlier changes with the next
 * Level_SetCurrent or Level_ClearCurrent.
 */
#include "game/flow/levels/current_level.h"

#include <cstring>

#include "foundation/text/name_hash.h"
#include "foundation/text/text_format.h"
#include "game/flow/flow_placeholders.h"
#include "game/flow/levels/level_lists.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/profile.h"

namespace {

struct CurrentLevel {
  char path[kLevelPathSize];
  uint32_t id;
  char briefing[kLevelPathSize];
  char briefingScreen[kLevelPathSize];
  uint32_t briefingScreenHash;
  char map[kLevelPathSize];
  uint32_t mapHash;
};

CurrentLevel g_currentLevel{};

const char* CurrentLevel_LastSeparator(const char* path) {
  const char* last = nullptr;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') last = p;
  return last;
}

// NameHash of the text up to its last "." (the whole text without one).
uint32_t CurrentLevel_HashNoExtension(const char* text) {
  // Texts longer than the buffer are cut (the hash of a cut name never
  // matches a level, which is the wanted answer).
  char buffer[kLevelPathSize];
  const size_t n = strnlen(text, kLevelPathSize - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
  // The picture lookups go by a name without extension: "\hud\LevelMaps\Village.tga" is hashed as
  // "\hud\LevelMaps\Village".
  char* dot = std::strrchr(buffer, '.');
  if (dot) *dot = 0;
  return NameHash_Compute(buffer);
}

}  // namespace

void LevelPath_BaseName(const char* path, char* out, uint32_t outSize) {
  if (!out || outSize == 0) return;
  out[0] = 0;
  if (!path) return;
  const char* sep = CurrentLevel_LastSeparator(path);
  const char* start = sep ? sep + 1 : path;
  // The dot is searched for only behind the separator, so a dot in a directory name does not cut
  // the path: "Envs/v1.2/Village" gives "Village".
  const char* dot = std::strrchr(start, '.');
  size_t n = dot ? size_t(dot - start) : std::strlen(start);
  if (n > outSize - 1) n = outSize - 1;
  std::memcpy(out, start, n);
  out[n] = 0;
}

void LevelPath_Directory(const char* path, char* out, uint32_t outSize) {
  if (!out || outSize == 0) return;
  out[0] = 0;
  if (!path) return;
  const char* sep = CurrentLevel_LastSeparator(path);
  if (!sep) return;
  // The separator itself is left out: "Envs/Village/Village.pc" gives "Envs/Village".
  size_t n = size_t(sep - path);
  if (n > outSize - 1) n = outSize - 1;
  std::memcpy(out, path, n);
  out[n] = 0;
}

uint32_t LevelId_FromPath(const char* path) {
  if (!path || !path[0]) return 0;
  char base[kLevelPathSize];
  LevelPath_BaseName(path, base, sizeof(base));
  return NameHash_Compute(base);
}

void Level_SetCurrent(const char* path) {
  if (!path) path = "";
  // strncpy writes no terminator when the path fills the buffer, so the last byte is set by hand.
  std::strncpy(g_currentLevel.path, path, kLevelPathSize - 1);
  g_currentLevel.path[kLevelPathSize - 1] = 0;
  // Read before the profile call below and applied last, so the flags follow the type held on
  // entry whatever the calls in between do to it.
  const uint32_t typeOnEntry = GameType_Current();
  g_currentLevel.id = LevelId_FromPath(g_currentLevel.path);

  char base[kLevelPathSize];
  char dir[kLevelPathSize];
  LevelPath_BaseName(g_currentLevel.path, base, sizeof(base));
  LevelPath_Directory(g_currentLevel.path, dir, sizeof(dir));
  String_Format(g_currentLevel.map, "\\hud\\LevelMaps\\%s.tga", kLevelPathSize, 1, base);
  g_currentLevel.mapHash = CurrentLevel_HashNoExtension(g_currentLevel.map);
  // The directory keeps its own separators and the join adds a backslash:
  // "Envs/Village\Village.brf". A path without a directory gives "\Village.brf".
  String_Format(g_currentLevel.briefing, "%s\\%s.brf", kLevelPathSize, 1, dir, base);
  String_Format(g_currentLevel.briefingScreen, "\\hud\\briefing_screens\\%s_brief.tga", kLevelPathSize, 1, base);
  g_currentLevel.briefingScreenHash = CurrentLevel_HashNoExtension(g_currentLevel.briefingScreen);

  if (LevelList_IndexOf(g_currentLevel.id, false) >= 0)
    Profile_SetCurrentLevelId(!GameType_IsSinglePlayer(), g_currentLevel.id);
  GameType_ApplyFlags(typeOnEntry);
}

const char* Level_CurrentPath() { return g_currentLevel.path; }
uint32_t Level_CurrentId() { return g_currentLevel.id; }
const char* Level_BriefingPath() { return g_currentLevel.briefing; }
const char* Level_BriefingScreenPath() { return g_currentLevel.briefingScreen; }
uint32_t Level_BriefingScreenHash() { return g_currentLevel.briefingScreenHash; }
const char* Level_MapPath() { return g_currentLevel.map; }
uint32_t Level_MapHash() { return g_currentLevel.mapHash; }
void Level_ClearCurrent() { g_currentLevel = CurrentLevel{}; }
