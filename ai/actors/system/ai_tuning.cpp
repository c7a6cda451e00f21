/*
 * Holds the single shared tuning object, built on first use.
 */
#include "ai/actors/system/ai_tuning.h"

AITuning& AITuning_Get() {
  static AITuning tuning;
  return tuning;
}
