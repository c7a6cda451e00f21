// One bullet of a firearm, simulated from its muzzle to rest at once.
#pragma once

#include "foundation/math/vec.h"

class Firearm;

// Simulates one bullet of the firearm from its muzzle along a unit direction
// to rest in the frame it is fired.
// An unsilenced bullet is also heard: without a sound system it posts the
// AI stimulus of gunfire (kind 2) from its owner at the muzzle.
void Firearm_FireBullet(Firearm* firearm, const Vec3& direction);
constexpr uint32_t kFirearmGunfireStimulus = 2;
// Called with every direction handed to Firearm_FireBullet before it flies
// (tests watch the pellets through it; null: none).
using FireBulletObserver = void (*)(Firearm* firearm, const Vec3& direction);
void Firearm_SetFireBulletObserver(FireBulletObserver observer);
