#include "ai/actors/system/ai_tuning.h"

namespace {
AITuning g_tuning;
CoverMoveTable g_coverMoves;
}  // namespace

AITuning* AITuning_Get() { return &g_tuning; }
void AITuning_Restore() {
  g_tuning = AITuning();
  g_coverMoves = CoverMoveTable();
}

CoverMoveTable* CoverMoveTable_Get() { return &g_coverMoves; }

bool CoverMoveTable_Slot(bool lowCover, float offset, CoverMoveSlot* slot) {
  const bool centre = offset >= -0.1f && offset <= 0.1f;
  if (lowCover) *slot = centre ? kCoverMoveLowCentre : offset > 0.0f ? kCoverMoveLowPositive : kCoverMoveLowNegative;
  else if (centre) return false;
  else *slot = offset > 0.0f ? kCoverMoveHighPositive : kCoverMoveHighNegative;
  return true;
}
