// One bullet of a firearm: fired from its muzzle along a unit direction and
// simulated to rest in the frame it is fired.
//
//   Firearm_FireBullet(rifle, direction);    // once per pellet of a shot
#pragma once

#include "foundation/math/vec.h"

class Firearm;

// Simulates one bullet of the firearm from its muzzle along a unit direction
// to rest in the frame it is fired.
void Firearm_FireBullet(Firearm* firearm, const Vec3& direction);
// Called with every direction handed to Firearm_FireBullet before it flies
// (tests watch the pellets through it; null: none).
using FireBulletObserver = void (*)(Firearm* firearm, const Vec3& direction);
void Firearm_SetFireBulletObserver(FireBulletObserver observer);
