/*
 * Prints combat events as single console lines while one process-wide switch is on, and feeds the
 * combat counters. The shot and damage steps count whether or not the switch is on; the remaining
 * events only print. The damage step is more than a report: it applies the record to the entity
 * itself and compares health and life before and after to recognise a hit and a death. A caller
 * therefore uses it in place of applying the record, not in addition to that.
 */
#include "game/weapons/combat_trace.h"

#include <cstdio>

#include "game/flow/services/damage_record.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "game/entities/base/game_entity.h"
#include "game/weapons/combat_counters.h"
#include "game/weapons/damage/damage_records.h"

namespace {
bool g_traceCombat = false;
}  // namespace

bool CombatTrace_On() { return g_traceCombat; }
void CombatTrace_SetOn(bool on) { g_traceCombat = on; }

void CombatTrace_RegisterVariable() {
  // A repeated call finds the variable and leaves it as it is, so registration happens once.
  if (Console_FindVariable(u"Corvane.TraceCombat")) return;
  // The variable is given the address of the switch itself, so the console and CombatTrace_SetOn
  // work on the same value.
  Console_RegisterVariable(u"Corvane.TraceCombat", kConsoleVarBool, ConsoleVarDesc_Bool(&g_traceCombat));
}

void CombatTrace_Shot(uint32_t shooter, uint32_t weapon, const Vec3& origin, const Vec3& direction,
                      int32_t roundsLeft) {
  CombatCounters_CountShot();
  if (!g_traceCombat) return;
  Console_PrintfNarrow("Corvane.TraceCombat: shot by %u weapon %08x from %.2f %.2f %.2f towards %.3f %.3f %.3f, %d rounds left",
                       shooter, weapon, double(origin.x), double(origin.y), double(origin.z), double(direction.x),
                       double(direction.y), double(direction.z), roundsLeft);
}

void CombatTrace_ApplyDamage(GameEntity* e, const DamageRecord& r) {
  if (!e) return;
  // This, the life state and the health have to be read before the record is applied, because
  // applying it can change them and the comparisons below need the earlier state.
  const bool character = e->GetDamageVictim() != nullptr;
  const bool wasAlive = e->IsAlive();
  const float before = e->GetHealth();
  // The record is applied to whatever entity was passed; only the counting and printing that
  // follow are limited to entities with a damage victim.
  e->ApplyDamageRecord(r, false, 1);
  if (!character) return;
  const float after = e->GetHealth();
  // Health that stayed equal or rose is no hit, and the negated test also leaves when either value
  // is not a number. A drop from 100 to 70 counts one hit and prints damage 30.0, which is the
  // health really lost and not the amount in the record.
  if (!(after < before)) return;
  CombatCounters_CountHit();
  const int32_t part = DamageRecord_HitPart(r);
  if (g_traceCombat)
    Console_PrintfNarrow("Corvane.TraceCombat: hit %u part %d%s damage %.1f health %.1f", e->guid, part,
                         DamageRecord_Flag(r, kDamageByteEvent) ? " (head)" : "", double(before - after),
                         double(after));
  // A body that was already dead can still lose health and count as a hit, but it is never counted
  // as a second kill.
  if (!wasAlive || e->IsAlive()) return;
  CombatCounters_CountKill();
  // Killer and weapon come from the damage record, and the headshot wording reads the same flag as
  // the "(head)" mark of the hit line.
  if (g_traceCombat)
    Console_PrintfNarrow("Corvane.TraceCombat: death of %u by %u weapon %08x, %s", e->guid,
                         DamageRecord_Instigator(r), DamageRecord_SourceDef(r),
                         DamageRecord_Flag(r, kDamageByteEvent) ? "headshot" : "no headshot");
}

void CombatTrace_Reload(uint32_t shooter, uint32_t weapon, int32_t rounds, int32_t reserve) {
  if (!g_traceCombat) return;
  Console_PrintfNarrow("Corvane.TraceCombat: reload by %u weapon %08x, %d rounds, %d in reserve", shooter, weapon,
                       rounds, reserve);
}

void CombatTrace_DryFire(uint32_t shooter, uint32_t weapon) {
  if (!g_traceCombat) return;
  Console_PrintfNarrow("Corvane.TraceCombat: empty click by %u weapon %08x", shooter, weapon);
}

void CombatTrace_WeaponInHand(uint32_t body, uint32_t weapon, bool back, uint32_t state, uint32_t next) {
  if (!g_traceCombat) return;
  Console_PrintfNarrow("Corvane.TraceCombat: %u %s weapon %08x %s (state %u to %u)", body, back ? "takes" : "puts",
                       weapon, back ? "back" : "away", state, next);
}

void CombatTrace_WorldHit(uint32_t shooter, const Vec3& at) {
  if (!g_traceCombat) return;
  Console_PrintfNarrow("Corvane.TraceCombat: bullet of %u meets the level at %.2f %.2f %.2f", shooter, double(at.x),
                       double(at.y), double(at.z));
}

void CombatTrace_ProjectileLaunched(uint32_t projectile, uint32_t thrower, const Vec3& at, const Vec3& v, float fuse) {
  if (!g_traceCombat) return;
  Console_PrintfNarrow("Corvane.TraceCombat: projectile %u thrown by %u from %.2f %.2f %.2f at %.2f %.2f %.2f, fuse %.2f",
                       projectile, thrower, double(at.x), double(at.y), double(at.z), double(v.x), double(v.y),
                       double(v.z), double(fuse));
}

void CombatTrace_ProjectileLanded(uint32_t projectile, const Vec3& at) {
  if (!g_traceCombat) return;
  Console_PrintfNarrow("Corvane.TraceCombat: projectile %u lands at %.2f %.2f %.2f", projectile, double(at.x),
                       double(at.y), double(at.z));
}

void CombatTrace_RoundBurst(uint32_t shooter, uint32_t weapon, const Vec3& at, float inner, float outer) {
  if (!g_traceCombat) return;
  Console_PrintfNarrow("Corvane.TraceCombat: round of %u weapon %08x bursts at %.2f %.2f %.2f, radius %.1f to %.1f", shooter,
                       weapon, double(at.x), double(at.y), double(at.z), double(inner), double(outer));
}

void CombatTrace_ProjectileExploded(uint32_t projectile, uint32_t thrower, const Vec3& at) {
  if (!g_traceCombat) return;
  Console_PrintfNarrow("Corvane.TraceCombat: projectile %u of %u explodes at %.2f %.2f %.2f", projectile, thrower,
                       double(at.x), double(at.y), double(at.z));
}

void CombatTrace_BulletCamShot(uint32_t shooter, uint32_t ruleKey, uint32_t segments) {
  if (!g_traceCombat) return;
  Console_PrintfNarrow("Corvane.TraceCombat: bullet camera for %u, rule %08x, %u path events", shooter, ruleKey,
                       segments);
}

void CombatTrace_Trail(uint32_t shooter, const ShotTrace& t) {
  // The count is checked before it is used as an index: 0 would make count - 1 wrap around, and a
  // count above the maximum would read past the points. A trail of one point passes and prints
  // that point as both start and end.
  if (!g_traceCombat || t.count == 0 || t.count > kShotTraceMaxPoints) return;
  const float* a = t.points[0];
  const float* b = t.points[t.count - 1];
  char by[40];
  // Both texts fit the 40 bytes: the relayed one has 19 characters, and "by 4294967295", the
  // longest id, has 13.
  if (shooter == kEntityGuidNone) std::snprintf(by, sizeof by, "relayed by the host");
  else std::snprintf(by, sizeof by, "by %u", shooter);
  Console_PrintfNarrow("Corvane.TraceCombat: trail of a shot %s, %u points from %.2f %.2f %.2f to %.2f %.2f %.2f", by,
                       t.count, double(a[0]), double(a[1]), double(a[2]), double(b[0]), double(b[1]), double(b[2]));
}

void CombatTrace_Impact(uint32_t shooter, const float* at) {
  if (!g_traceCombat) return;
  Console_PrintfNarrow("Corvane.TraceCombat: impact of a shot by %u at %.2f %.2f %.2f", shooter, double(at[0]),
                       double(at[1]), double(at[2]));
}
