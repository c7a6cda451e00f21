// The bullet until its flight and hits are simulated: the observer sees the
// direction and nothing flies.
#include "game/weapons/firing/fire_bullet.h"

namespace {
FireBulletObserver g_observer = nullptr;
}

void Firearm_SetFireBulletObserver(FireBulletObserver observer) { g_observer = observer; }

void Firearm_FireBullet(Firearm* firearm, const Vec3& direction) {
  if (g_observer) g_observer(firearm, direction);
}
