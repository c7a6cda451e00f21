// The projectile entity's fuse, arming, contact and spin decisions.
#include "game/weapons/projectiles/projectile_logic.h"

#include <cmath>

#include "game/weapons/projectiles/projectile_def.h"

// Keeps a projectile's clocks and flags and turns them into one action for the entity to carry
// out. Launching sets the fuse, advancing runs the clocks, and a contact may set stuck, which
// later decisions read. The clocks should advance before a contact is judged, because sticking,
// exploding and contact damage all compare armTime with the definition's arming time.
void ProjectileLogic_Launch(ProjectileLogic* logic, float fuse) {
  logic->launched = 1;
  logic->fuse = fuse;
}

void ProjectileLogic_Advance(ProjectileLogic* logic, const ProjectileDef* def, float dt) {
  logic->lifeTime += dt;
  if (logic->lifeTime > 1.0f) logic->freshFlag = 0;
  if (!def) return;
  logic->armTime += dt;
  // Also counts down before launch, which decides nothing, since ProjectileLogic_Launch overwrites
  // the value. It stops at 0: with 0.02 left, a step of 0.03 gives 0.
  logic->fuse = logic->fuse - dt > 0.0f ? logic->fuse - dt : 0.0f;
}

ProjectileAction ProjectileLogic_Update(ProjectileLogic* logic, const ProjectileDef* def, float dt, float health,
                                        bool bodyGoneOrAsleep) {
  ProjectileLogic_Advance(logic, def, dt);
  return ProjectileLogic_Decide(logic, def, health, bodyGoneOrAsleep);
}

ProjectileAction ProjectileLogic_Decide(const ProjectileLogic* logic, const ProjectileDef* def, float health,
                                        bool bodyGoneOrAsleep) {
  if (!def) return kProjectileNothing;
  // Tested before health and fuse, so a stuck projectile turns into its pickup and does not
  // explode, even at health 0.
  if (logic->stuck) return bodyGoneOrAsleep ? kProjectileBecomePickup : kProjectileNothing;
  if (!(health > 0.0f)) return kProjectileExplode;
  if (logic->launched && logic->fuse <= 0.0f) return kProjectileExplode;
  return kProjectileNothing;
}

ProjectileAction ProjectileLogic_OnContactPoint(ProjectileLogic* logic, const ProjectileDef* def, const Vec3& vector) {
  logic->lastContact = vector;
  logic->touched = 1;
  if (!def || ProjectileDef_GetImpactType(def) != 1) return kProjectileNothing;
  // With an arming time of 0.5, a contact at 0.3 or exactly 0.5 sticks and one at 0.6 explodes.
  if (ProjectileDef_GetArmingTime(def) >= logic->armTime || logic->stuck) {
    logic->stuck = 1;
    return kProjectileStick;
  }
  return kProjectileExplode;
}

float ProjectileLogic_ContactDamage(const ProjectileLogic* logic, const ProjectileDef* def, float damageScale) {
  if (!def || logic->stuck || ProjectileDef_GetArmingTime(def) >= logic->armTime) return 0.0f;
  return def->contactDamage * damageScale;
}

Vec3 ProjectileLogic_CapSpeed(const ProjectileDef* def, const Vec3& velocity) {
  if (!def) return velocity;
  const float cap = ProjectileDef_GetMaxSpeedAfterContact(def);
  const float speed = Vec3_Length(velocity);
  if (!(speed > cap) || speed <= 0.0f) return velocity;
  return Vec3_Scale(velocity, cap / speed);
}

Vec3 ProjectileLogic_InitialSpin(const Matrix3& orientation, const Vec3& velocity, float inverseMass) {
  if (!(inverseMass > 0.0f) || !std::isfinite(inverseMass)) return Vec3{0.0f, 0.0f, 0.0f};
  // For a velocity of (0, 0, 20) this gives (-0.2, 0, 0); an inverse mass of 0.5 then doubles it.
  const Vec3 torque = Vec3_Cross(Vec3{0.0f, -0.01f, 0.0f}, velocity);
  return Vec3_Scale(Matrix3_MulVec3(orientation, torque), 1.0f / inverseMass);
}

Vec3 ProjectileLogic_LaunchVelocity(const Matrix3& orientation, float throwSpeed) {
  return Vec3_Scale(Matrix3_Column(orientation, 2), throwSpeed);
}
