// Projectile definitions: what a thrown or fired projectile is (model,
// effect, sound, physics, throw limits, fuse, contact and explosion damage,
// the pickup it becomes), read from its blueprint set on first use and kept
// for the level in a tree keyed by definition id.
//
//   const ProjectileDef* d = ProjectileDefCache_Get(defId, kProjectileBlueprintKey, defId);
//   if (d) fuse = ProjectileDef_GetTimer(d);   // the live value of "Timer"
//
// The getters re-read their property from the blueprint (with the cached
// field as default), so blueprint edits made while the level runs take
// effect; code reading the fields directly sees the values of the first
// lookup. The cache is emptied when a level unloads.
#pragma once
#include <cstdint>

#include "physics/geometry/box_volume.h"

struct AttribSet;

// The item-definition blueprint that thrown projectiles are described in.
constexpr uint32_t kProjectileBlueprintKey = 0x2D6282F8u;

struct ProjectileDef {
  uint32_t skin = 0;
  uint32_t attachModel = 0;
  uint32_t effect = 0;
  uint32_t explosionImpactDef = 0;
  uint32_t arcEffect = 0;
  uint32_t bone = 0;
  uint32_t releaseBone = 0;
  uint32_t anim = 0;
  uint32_t sound = 0;
  uint32_t blueprintKey = 0;
  uint32_t defId = 0;
  uint32_t contactDamageType = 0;
  uint32_t explosionDamageType = 0;
  uint32_t explosionShake = 0;
  uint32_t shakes = 0;
  float contactDamage = 0.0f;
  float contactImpulse = 0.0f;
  float extraValue1 = 0.0f;
  float extraValue2 = 1000.0f;
  float explosionDamage = 0.0f;
  float explosionImpulse = 0.0f;
  float innerRadius = 0.0f;
  float outerRadius = 10.0f;
  float extraValue3 = 1.0f;
  float extraValue4 = 1.0f;
  float bounce = 0.2f;
  float maxSpeedAfterContact = 5.0f;
  float friction = 1.0f;
  float physicsScale = 1.0f;
  float mass = 1.0f;
  float throwSpeed = 20.0f;
  float launchPitchOffset = 0.2498f;
  float minPitch = -1.5707964f;
  float maxPitch = 1.5707964f;
  float timer = 5.0f;
  int32_t shapeKind = 0;
  int32_t impactType = 0;
  uint32_t flags = 0;
  bool hasBox = false;
  BoxVolume box;
  float animPitchLimit[3] = {3.1415927f, 3.1415927f, 3.1415927f};
  float armingTime = 0.0f;
  uint32_t pickup = 0;
};

// Fills the definition from the set Blueprint_FindProperty(blueprintKey,
// blueprintName) returns; without the set only shapeKind changes (to 4).
void ProjectileDef_Load(ProjectileDef* def, uint32_t defId, uint32_t blueprintKey, uint32_t blueprintName);
// The blueprint set of a loaded definition, or null.
const AttribSet* ProjectileDef_Set(const ProjectileDef* def);

// ---- live getters ----
uint32_t ProjectileDef_GetSkin(const ProjectileDef* def);
uint32_t ProjectileDef_GetEffect(const ProjectileDef* def);
uint32_t ProjectileDef_GetBone(const ProjectileDef* def);
uint32_t ProjectileDef_GetSound(const ProjectileDef* def);
uint32_t ProjectileDef_GetExplosionImpactDef(const ProjectileDef* def);
uint32_t ProjectileDef_GetExplosionShake(const ProjectileDef* def);
uint32_t ProjectileDef_GetContactDamageType(const ProjectileDef* def);
uint32_t ProjectileDef_GetExplosionDamageType(const ProjectileDef* def);
float ProjectileDef_GetExplosionDamage(const ProjectileDef* def);
float ProjectileDef_GetExplosionImpulse(const ProjectileDef* def);
float ProjectileDef_GetInnerRadius(const ProjectileDef* def);
float ProjectileDef_GetOuterRadius(const ProjectileDef* def);
float ProjectileDef_GetTimer(const ProjectileDef* def);
float ProjectileDef_GetThrowSpeed(const ProjectileDef* def);
float ProjectileDef_GetMaxSpeedAfterContact(const ProjectileDef* def);
float ProjectileDef_GetArmingTime(const ProjectileDef* def);
int32_t ProjectileDef_GetImpactType(const ProjectileDef* def);
bool ProjectileDef_GetFlag3(const ProjectileDef* def);
uint32_t ProjectileDef_GetPickup(const ProjectileDef* def);
int32_t ProjectileDef_GetShapeKind(const ProjectileDef* def);
// Re-reads the half size and rebuilds a box the definition already has;
// null when it has none. A definition loaded without a positive half size
// gets no box later.
const BoxVolume* ProjectileDef_GetBox(ProjectileDef* def);

// ---- the level's cache ----
// The cached definition, else one loaded and inserted. Null while the cache
// is walked (ProjectileDefCache_BeginWalk) or when allocation fails.
ProjectileDef* ProjectileDefCache_Get(uint32_t defId, uint32_t blueprintKey, uint32_t blueprintName);
ProjectileDef* ProjectileDefCache_Find(uint32_t defId);
uint32_t ProjectileDefCache_Count();
// Walk guards: while one is held, creation is refused.
void ProjectileDefCache_BeginWalk();
void ProjectileDefCache_EndWalk();
// Frees every definition (level unload).
void ProjectileDefCache_Clear();
