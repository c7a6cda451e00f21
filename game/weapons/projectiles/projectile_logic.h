// The projectile entity's decisions, apart from its physics body: the fuse,
// the arming time, the first contact (stick, explode, speed cap), the spin
// of a projectile that does not face its flight and the launch velocity.
// The entity keeps one ProjectileLogic and acts on what its steps answer.
//
//   ProjectileLogic logic;  ProjectileLogic_Launch(&logic, fuse);
//   if (ProjectileLogic_Update(&logic, def, dt, health, bodyResting) == kProjectileExplode) Explode();
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct ProjectileDef;

enum ProjectileAction : uint8_t {
  kProjectileNothing = 0,
  kProjectileExplode = 1,
  kProjectileStick = 2,
  kProjectileBecomePickup = 3,  // stuck and at rest: destroyed, its pickup spawned
};

struct ProjectileLogic {
  uint8_t launched = 0;
  uint8_t touched = 0;
  uint8_t stuck = 0;
  uint32_t freshFlag = 0;
  float lifeTime = 0.0f;
  float fuse = 1.0f;  // until launched
  float armTime = 0.0f;
  Vec3 lastContact{0.0f, -1.0f, 0.0f};
};

void ProjectileLogic_Launch(ProjectileLogic* logic, float fuse);
// One frame. Without a definition only the life time runs. A stuck
// projectile whose body is gone or asleep becomes its pickup; otherwise a
// health not above 0, or a spent fuse once launched, explodes it.
ProjectileAction ProjectileLogic_Update(ProjectileLogic* logic, const ProjectileDef* def, float dt, float health,
                                        bool bodyGoneOrAsleep);
// The same in two halves, for the entity that handles its contacts between
// them: the clocks first, then the decision.
void ProjectileLogic_Advance(ProjectileLogic* logic, const ProjectileDef* def, float dt);
ProjectileAction ProjectileLogic_Decide(const ProjectileLogic* logic, const ProjectileDef* def, float health,
                                        bool bodyGoneOrAsleep);
// Whether contacts are still handled (only before the first one).
inline bool ProjectileLogic_TakesContacts(const ProjectileLogic* logic) { return logic->touched == 0; }
// The first contact: impact type 1 sticks while armed (armingTime >= armTime)
// or when stuck already, else explodes; other types do nothing here. The
// caller then caps the speed (ProjectileLogic_CapSpeed).
ProjectileAction ProjectileLogic_OnContactPoint(ProjectileLogic* logic, const ProjectileDef* def, const Vec3& vector);
// Contact damage: contactDamage x scale, 0 within the arming time or stuck.
float ProjectileLogic_ContactDamage(const ProjectileLogic* logic, const ProjectileDef* def, float damageScale);
// The velocity after a contact: its direction times maxSpeedAfterContact
// when faster than that.
Vec3 ProjectileLogic_CapSpeed(const ProjectileDef* def, const Vec3& velocity);
// The tumble of a projectile that does not face its flight:
// M (s x v) / w with s = (0, -0.01, 0). A body without finite mass (w not
// above 0) gets no spin.
Vec3 ProjectileLogic_InitialSpin(const Matrix3& orientation, const Vec3& velocity, float inverseMass);
// The third column of the launch orientation times the throw speed.
Vec3 ProjectileLogic_LaunchVelocity(const Matrix3& orientation, float throwSpeed);
