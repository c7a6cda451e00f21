#pragma once

#include <cstdint>

// Running totals of the combat in this process: every shot fired, every hit
// that dealt damage to a Character and every Character killed. The combat
// trace counts into them; a headless run prints them at its close.
struct CombatCounters {
  uint64_t shots = 0;
  uint64_t hits = 0;
  uint64_t kills = 0;
};

const CombatCounters& CombatCounters_Get();
void CombatCounters_CountShot();
void CombatCounters_CountHit();
void CombatCounters_CountKill();
void CombatCounters_Reset();
