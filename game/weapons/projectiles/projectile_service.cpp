// The weapon service's answers for thrown projectiles.
#include "game/weapons/game_weapons.h"
#include "game/weapons/projectiles/projectile_body.h"
#include "game/weapons/projectiles/projectile_entity.h"
#include "game/weapons/projectiles/projectile_messages.h"
#include "network/base/net_message.h"

// Turns a throw request into a spawned projectile, passes a launch on to its projectile, and looks
// up who owns one. A true answer to a message means it was a throw request and is dealt with, even
// if it was refused and nothing spawned.
bool GameWeaponService::Projectile_HandleMessage(NetMessage* m, uint32_t targetId) {
  if (!m || m->type != kMsgThrowRequest) return false;
  ThrowRequest r;
  if (!ThrowRequest_Accept(m, targetId, &r)) return true;
  GenericProjectile_Spawn(r, targetId);
  return true;
}

bool GameWeaponService::Projectile_LaunchFromMessage(EntityCore* projectile, const NetMessage* m, uint32_t thrower) {
  return GenericProjectile_LaunchFromMessage(projectile, m, thrower);
}

bool GameWeaponService::GenericProjectile_OwnerOf(uint32_t id, uint32_t* ownerId) {
  // The registry is searched before the bodies; when neither has the id, ownerId is left
  // untouched.
  if (GenericProjectile* p = GenericProjectileRegistry_Find(id)) {
    if (ownerId) *ownerId = p->ownerId;
    return true;
  }
  if (GenericProjectileBody* b = GenericProjectile_FindById(id)) {
    if (ownerId) *ownerId = b->ownerId;
    return true;
  }
  return false;
}
