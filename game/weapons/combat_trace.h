// The combat trace ("Corvane.TraceCombat", off by default): one line per
// shot, per hit on a Character, per Character killed and per bullet-camera
// shot started, one per bullet trail started and impact played, and one
// per reload, empty click and bullet meeting the level's geometry. Shots, hits and kills are counted into the combat counters
// whether the trace prints or not.
//
//   CombatTrace_Shot(shooter, weapon, origin, direction, roundsLeft);
//   CombatTrace_ApplyDamage(entity, record);   // the damage step, traced
#pragma once

#include <cstdint>

#include "foundation/math/vec.h"

class GameEntity;
struct DamageRecord;
struct ShotTrace;

bool CombatTrace_On();
void CombatTrace_SetOn(bool on);
void CombatTrace_RegisterVariable();

// One shot of a firearm (each shot of a burst; pellets of a shot are one).
void CombatTrace_Shot(uint32_t shooter, uint32_t weapon, const Vec3& origin, const Vec3& direction, int32_t roundsLeft);
// The entity's damage step run on a damage record: a Character that loses
// health is hit; one that dies of it is killed.
void CombatTrace_ApplyDamage(GameEntity* entity, const DamageRecord& record);
// A reload that filled the magazine: the rounds in it and the reserve left.
void CombatTrace_Reload(uint32_t shooter, uint32_t weapon, int32_t rounds, int32_t reserve);
// A fire press on an empty magazine: the firearm clicks and fires nothing.
void CombatTrace_DryFire(uint32_t shooter, uint32_t weapon);
// The weapon in hand put away for an item's use (a grenade's throw, a
// trap's placing) and taken back after it: its state and the state it
// goes to at its next step (0 away, 1 coming out, 3 ready).
void CombatTrace_WeaponInHand(uint32_t body, uint32_t weapon, bool back, uint32_t state, uint32_t next);
// A bullet that met the level's static geometry, where it met it.
void CombatTrace_WorldHit(uint32_t shooter, const Vec3& at);
// A thrown projectile: launched by its thrower from a point with a
// velocity, meeting something first, and exploding where it is.
void CombatTrace_ProjectileLaunched(uint32_t projectile, uint32_t thrower, const Vec3& at, const Vec3& velocity,
                                    float fuse);
void CombatTrace_ProjectileLanded(uint32_t projectile, const Vec3& at);
void CombatTrace_ProjectileExploded(uint32_t projectile, uint32_t thrower, const Vec3& at);
// An explosive round that burst where it struck, with the radii its
// damage falls off between.
void CombatTrace_RoundBurst(uint32_t shooter, uint32_t weapon, const Vec3& at, float inner, float outer);
// A bullet's trail started: of a shot fired here by its shooter, or of one
// another machine fired (shooter 999: the trace the host relayed), from
// its first path point to its last.
void CombatTrace_Trail(uint32_t shooter, const ShotTrace& trace);
// An impact of a shot played here (the record every machine plays): its
// shooter and its point.
void CombatTrace_Impact(uint32_t shooter, const float* at);
// A bullet-camera shot that started for a shooter's kill.
void CombatTrace_BulletCamShot(uint32_t shooter, uint32_t ruleKey, uint32_t segments);
