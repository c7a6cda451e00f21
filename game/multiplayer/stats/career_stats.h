// The career statistic records of ids 1000 to 1092: each its display text
// (a key of text table 0x33155F), its store API name and its value.
//
//   const char16_t* name = Stats_GetDisplayName(1004);   // null: no text
//
// Main thread only.
#pragma once
#include <cstdint>

constexpr uint32_t kCareerStatFirstId = 1000;
constexpr uint32_t kCareerStatCount = 93;

struct CareerStatRecord {
  uint32_t displayKey = 0;  // 0: none
  const char* apiName = "PLACEHOLDER";
  int32_t value = 0;
  int32_t nextId = -1;  // the following id; -1 after the last
};
// The record of an id (null outside 1000..1092).
CareerStatRecord* CareerStat_Record(uint32_t id);
// Every record's value set to 0 ("Corvane.Stats.ResetAllStats").
void CareerStats_ResetValues();
// The text of the record's display key when the table holds it; else null.
const char16_t* Stats_GetDisplayName(uint32_t id);
