// The AI's shared tuning block and the cover tables. Each field keeps its
// static value until a tuning read replaces it; AITuning_Restore puts the
// static values back (a new engine run, tests).
//
//   if (AITuning_Get()->wakeTimer > AITuning_Get()->wakeThreshold) perceive();
#pragma once
#include <cstdint>

struct AITuning {
  float stimulusLifetime = 2.0f;  // seconds a posted stimulus stays listed
  float wakeLead = 0.1f;
  float wakeTimer = 60.0f;        // the perception wake-up timer, capped at 60
  int32_t sniperShotCount = 1;    // numbers the sniper gunfire stimuli
  float wakeThreshold = 0.2f;
  float coneSinHalfA = 0.0872f;   // sin 5 degrees
  float coneSinHalfB = 0.0872f;
  float sharedRange = 16.0f;
  float coneAngleA = 0.1745f;     // 10 degrees
  float coneAngleB = 0.1745f;
  // The cover heights the cover point nodes answer: high cover for both
  // queries, low cover's cover height and aim height.
  float highCoverHeight = 2.0f;
  float lowCoverHeight = 1.0f;
  float lowCoverAimHeight = 1.25f;
};

AITuning* AITuning_Get();
void AITuning_Restore();

// The name-hash pairs the cover task hands to its two outputs, chosen by
// the cover height (low: the cover point's flag bit 0) and the signed offset
// along the cover point's axis. High cover within +-0.1 has no pair.
enum CoverMoveSlot : uint32_t {
  kCoverMoveLowCentre = 0,
  kCoverMoveLowPositive = 1,
  kCoverMoveLowNegative = 2,
  kCoverMoveHighNegative = 3,
  kCoverMoveHighPositive = 4,
  kCoverMoveSlots = 5,
};
struct CoverMoveTable {
  uint32_t first[kCoverMoveSlots] = {};
  uint32_t second[kCoverMoveSlots] = {};
};
CoverMoveTable* CoverMoveTable_Get();
// The slot of a cover point and offset; false when none applies.
bool CoverMoveTable_Slot(bool lowCover, float offset, CoverMoveSlot* slot);
