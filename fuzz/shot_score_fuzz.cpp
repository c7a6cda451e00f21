// Arbitrary bytes as a shot-score message's payload (32910, 32911): read
// whole or refused; what is read composes its text. Seeds: payloads as the
// shot-score display writes them.
#include <cstddef>
#include <cstdint>

#include "hud/shotscore/shot_score.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  ShotScorePayload p;
  if (!HudShotScore_Decode(data, uint32_t(size), &p)) return 0;
  ShotScoreRecord r;
  r.shooter = p.shooter;
  r.score = float(p.score100) * 0.01f;
  r.distance = p.distance;
  r.count = p.count;
  r.bonusIndex = p.bonusIndex;
  r.kind = p.kind;
  r.bonusValue = p.bonus ? 2.0f : 0.0f;
  r.kind9 = p.kind9, r.kind8 = p.kind8, r.kind7 = p.kind7;
  r.vehicle = p.vehicle, r.downed = p.downed, r.flagA = p.flagA;
  char16_t text[64];
  HudShotScore_FormatText(text, 64, r);
  return 0;
}
