/*
 * Keeps one record per career statistic in a table built on first use, and finds a record by its
 * id less the first id. Display names come from the text table through a key hashed into the
 * record.
 */
#include "game/multiplayer/stats/career_stats.h"

#include <cstdio>

#include "foundation/text/name_hash.h"
#include "resources/text/text_table.h"

namespace {

constexpr uint32_t kCareerTextTable = 0x0033155Fu;
// A name's position is its id's offset from kCareerStatFirstId, so the order matters.
const char* const kCareerApiNames[10] = {
    "CORVANE_STAT_PLAYED_TIME", "CORVANE_STAT_CURRENT_EXP",      "CORVANE_STAT_TOTAL_EXP", "CORVANE_STAT_RANK",
    "CORVANE_STAT_KILLS",       "CORVANE_STAT_DEATHS",           "CORVANE_STAT_NON_AI_KILLS",
    "CORVANE_STATID_TIMELEFT_BONUS", "CORVANE_STAT_DOGTAGS", "CORVANE_STAT_NUM_OF_MATCHES"};

bool NoDisplayText(uint32_t id) {
  return (id >= 1001 && id <= 1003) || id == 1005 || id == 1006 || id == 1008 || id == 1029 ||
         (id >= 1079 && id <= 1081);
}

CareerStatRecord* Records() {
  static CareerStatRecord records[kCareerStatCount];
  static bool filled = false;
  if (!filled) {
    filled = true;
    for (uint32_t i = 0; i < kCareerStatCount; ++i) {
      const uint32_t id = kCareerStatFirstId + i;
      CareerStatRecord& r = records[i];
      if (i < 10) r.apiName = kCareerApiNames[i];
      // The game's texts name each statistic "CAREER_STAT_<id>".
      char key[32];
      std::snprintf(key, sizeof key, "CAREER_STAT_%u", id);
      // A key of 0 marks a statistic without text; Stats_GetDisplayName then returns null.
      r.displayKey = NoDisplayText(id) ? 0 : NameHash_Compute(key);
      // Links the ids in ascending order, with -1 ending the chain.
      r.nextId = i + 1 < kCareerStatCount ? int32_t(id + 1) : -1;
    }
  }
  return records;
}

}  // namespace

CareerStatRecord* CareerStat_Record(uint32_t id) {
  // The lower bound is tested first, so the unsigned subtraction cannot wrap.
  if (id < kCareerStatFirstId || id - kCareerStatFirstId >= kCareerStatCount) return nullptr;
  return &Records()[id - kCareerStatFirstId];
}

void CareerStats_ResetValues() {
  // Clears the values alone; names, keys and links stay.
  for (uint32_t i = 0; i < kCareerStatCount; ++i) Records()[i].value = 0;
}

const char16_t* Stats_GetDisplayName(uint32_t id) {
  const CareerStatRecord* r = CareerStat_Record(id);
  return r && r->displayKey ? TextTable_Find(kCareerTextTable, r->displayKey) : nullptr;
}
