/*
 * Sorts the registered level descriptors into lists by game mode and answers queries by position,
 * level id or display text. LevelLists_Build empties the lists and refills them from the
 * descriptor list, so it must run again after descriptors change. Entries copy the mission name
 * but only borrow the descriptor, so the lists must be cleared or rebuilt before descriptors are
 * destroyed. Level ids are not stored: lookups hash the mission name through the descriptor each
 * time. Nothing here takes a lock.
 */
#include "game/flow/levels/level_lists.h"

#include <vector>

#include "foundation/containers/string.h"
#include "foundation/text/text_util.h"
#include "game/flow/levels/level_desc.h"
#include "resources/text/text_table.h"

namespace {

struct LevelListEntry {
  String name;
  const LevelDesc* desc = nullptr;
};

struct LevelListStore {
  std::vector<LevelListEntry> lists[kLevelListCount];
  // The capacities only spare early reallocations; a list may grow past them.
  LevelListStore() {
    static const uint32_t kCapacity[kLevelListCount] = {15, 32, 15, 96, 32, 32, 32, 96, 32,
                                                        32, 32, 32, 32, 32, 32, 32, 32};
    for (uint32_t i = 0; i < kLevelListCount; ++i) lists[i].reserve(kCapacity[i]);
  }
};

LevelListStore g_levelLists;

// Finds the first name not below the new one by halving the range. With Depot, Farm, Village
// listed, Harbor passes Farm (lo = 2), stops at Village (hi = 2) and goes in at 2.
void LevelList_Insert(uint32_t list, const String& name, const LevelDesc* desc) {
  std::vector<LevelListEntry>& l = g_levelLists.lists[list];
  uint32_t lo = 0, hi = uint32_t(l.size());
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (String_CompareNoCase(String_Text(&l[mid].name), String_Text(&name)) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // An equal name can only stand at lo. The descriptor listed first stays and the later one is
  // left out.
  if (lo < l.size() && String_CompareNoCase(String_Text(&l[lo].name), String_Text(&name)) == 0) return;
  LevelListEntry e;
  e.name = name;
  e.desc = desc;
  l.insert(l.begin() + long(lo), static_cast<LevelListEntry&&>(e));
}

// Scans in order, because the lists are sorted by name and not by id. The list number is not
// checked here: LevelList_PositionIn checks it, and the other callers pass fixed numbers.
int32_t LevelList_Position(uint32_t list, uint32_t levelId) {
  const std::vector<LevelListEntry>& l = g_levelLists.lists[list];
  for (uint32_t i = 0; i < l.size(); ++i) {
    if (l[i].desc && LevelDesc_GetNameHash(l[i].desc) == levelId) return int32_t(i);
  }
  return -1;
}

uint32_t LevelList_IdAtIn(uint32_t list, uint32_t index) {
  const std::vector<LevelListEntry>& l = g_levelLists.lists[list];
  if (index >= l.size() || !l[index].desc) return 0;
  return LevelDesc_GetNameHash(l[index].desc);
}

// Kinds 0 to 3 are the game modes of the same number, so these list numbers must match the switch
// in LevelLists_Build. Any other kind gets list 3, the whole co-op group.
uint32_t LevelList_CoopList(int32_t kind) {
  switch (kind) {
    case 0: return 2;
    case 1: return 5;
    case 2: return 6;
    case 3: return 4;
    default: return 3;
  }
}

uint32_t LevelList_AdversarialList(int32_t kind) {
  if (kind == 4) return 9;
  if (kind == 5) return 8;
  return 7;
}

}  // namespace

void LevelLists_Build() {
  for (std::vector<LevelListEntry>& l : g_levelLists.lists) l.clear();
  const uint32_t count = LevelDescList_Count();
  for (uint32_t i = 0; i < count; ++i) {
    const LevelDesc* d = LevelDescList_At(i);
    if (!d) continue;
    String name;
    LevelDesc_GetMission(d, &name);
    const uint32_t mode = LevelDesc_GetGameMode(d);
    // Campaign levels are listed without looking for their file, and demo levels are left out.
    if (mode == 14) {
      if (!LevelDesc_IsDemo(d)) LevelList_Insert(0, name, d);
      continue;
    }
    if (!LevelDesc_FileExists(d)) continue;
    const bool challenge = LevelDesc_IsChallenge(d);
    int32_t list = -1;
    int32_t group = -1;  // 3 co-op, 7 adversarial
    switch (mode) {
      case 0: list = 2; group = 3; break;
      // A challenge level of mode 1 goes into list 1 alone; an ordinary one goes into list 5 and
      // the co-op group.
      case 1: list = challenge ? 1 : 5; group = challenge ? -1 : 3; break;
      case 2: list = 6; group = 3; break;
      case 3: list = 4; group = 3; break;
      case 4: list = 9; group = 7; break;
      case 5: list = 8; group = 7; break;
      case 6: list = 11; group = 7; break;
      case 7: list = 10; group = 7; break;
      case 8:
      case 12: list = 12; group = 7; break;
      case 9: list = 14; group = 7; break;
      case 10: list = 15; group = 7; break;
      // Modes without a case keep list -1 and are not listed, so lists 13 and 16 stay empty.
      default: break;
    }
    if (list < 0) continue;
    LevelList_Insert(uint32_t(list), name, d);
    // The group list repeats the level beside its own mode's list: mode 4 lands in 9 and 7, but a
    // challenge level of mode 4 only in 9.
    if (!challenge && group >= 0) LevelList_Insert(uint32_t(group), name, d);
  }
}

void LevelLists_ClearAtShutdown() {
  for (std::vector<LevelListEntry>& l : g_levelLists.lists) l.clear();
}

uint32_t LevelList_Count(uint32_t list) {
  return list < kLevelListCount ? uint32_t(g_levelLists.lists[list].size()) : 0;
}

// The text belongs to the entry and is gone after the next build or clear.
const char* LevelList_NameAt(uint32_t list, uint32_t index) {
  if (list >= kLevelListCount || index >= g_levelLists.lists[list].size()) return nullptr;
  return String_Text(&g_levelLists.lists[list][index].name);
}

const LevelDesc* LevelList_DescAt(uint32_t list, uint32_t index) {
  if (list >= kLevelListCount || index >= g_levelLists.lists[list].size()) return nullptr;
  return g_levelLists.lists[list][index].desc;
}

uint32_t LevelList_CampaignCount() { return LevelList_Count(0); }

int32_t LevelList_IndexOf(uint32_t levelId, bool coop) { return LevelList_Position(coop ? 2 : 0, levelId); }

int32_t LevelList_PositionIn(uint32_t list, uint32_t levelId) {
  return list < kLevelListCount ? LevelList_Position(list, levelId) : -1;
}

uint32_t LevelList_CampaignIdAt(uint32_t index) { return LevelList_IdAtIn(0, index); }

int32_t LevelList_FindCoopByNameHash(uint32_t levelId, int32_t kind) {
  return LevelList_Position(LevelList_CoopList(kind), levelId);
}

uint32_t LevelList_CoopIdAt(uint32_t index, int32_t kind) { return LevelList_IdAtIn(LevelList_CoopList(kind), index); }

int32_t LevelList_FindByNameHash(uint32_t levelId, int32_t kind) {
  return LevelList_Position(LevelList_AdversarialList(kind), levelId);
}

uint32_t LevelList_IdAt(uint32_t index, int32_t kind) {
  return LevelList_IdAtIn(LevelList_AdversarialList(kind), index);
}

const LevelDesc* LevelList_FindByDisplayName(const char16_t* name, int32_t kind) {
  // Only the low byte counts, so 260 is taken as kind 4.
  const uint8_t k = uint8_t(kind);
  if (k != 4 && k != 5 && !(k >= 6 && k <= 13)) return nullptr;
  const uint32_t list = k == 4 ? 9 : (k == 5 ? 8 : 7);
  const bool nameEmpty = !name || !name[0];
  for (const LevelListEntry& e : g_levelLists.lists[list]) {
    if (!e.desc) continue;
    const char16_t* text = TextTable_FindByRef(TextRef{e.desc->textKey, e.desc->textTable});
    const bool textEmpty = !text || !text[0];
    // A missing text and an empty one are treated alike: an empty name finds the first level
    // without display text, and the comparison below never sees null.
    if (textEmpty || nameEmpty) {
      if (textEmpty && nameEmpty) return e.desc;
      continue;
    }
    if (WString_CompareNoCase(text, name) == 0) return e.desc;
  }
  return nullptr;
}
