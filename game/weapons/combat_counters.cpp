/*
 * Keeps one process-wide set of combat totals; the reference handed out is live, so later counts
 * and resets show through it.
 */
#include "game/weapons/combat_counters.h"

namespace {
CombatCounters g_combatCounters;
}

const CombatCounters& CombatCounters_Get() { return g_combatCounters; }
void CombatCounters_CountShot() { ++g_combatCounters.shots; }
void CombatCounters_CountHit() { ++g_combatCounters.hits; }
void CombatCounters_CountKill() { ++g_combatCounters.kills; }
void CombatCounters_Reset() { g_combatCounters = CombatCounters{}; }
