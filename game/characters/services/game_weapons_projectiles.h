// What the game asks of the thrown and generic projectiles; the weapons library
// answers it. The null default answers "absent" (see docs/seams.md).
#pragma once
#include "animation/services/game_weapons_records.h"

class GameWeaponsProjectiles {
 public:
  virtual ~GameWeaponsProjectiles() = default;
  // ---- what a Character's messages and a dead body's frame ask of the
  // weapons: the projectile code's message handler (32834, by the message's
  // target; a thrown projectile's launch is Projectile_LaunchFromMessage
  // below), a pickup taken into a slot (false when the slot
  // refuses it; kind 1 weapon definition, 2 ammunition, 3 item), and the
  // world box of an item's model at its attach node (false without a model
  // or node).
  virtual bool Projectile_HandleMessage(NetMessage* /*message*/, uint32_t /*targetId*/) { return false; }
  // ---- a live generic projectile of an id and its owner (the thrower);
  // false when no projectile has the id.
  virtual bool GenericProjectile_OwnerOf(uint32_t /*projectileId*/, uint32_t* /*ownerId*/) { return false; }
  // ---- thrown projectiles: the release 32835 the thrower's character
  // received, with the whole payload (release point, orientation, velocity,
  // damage scale, fuse) and the thrower (999 once dead); false when the
  // projectile or the message is refused.
  virtual bool Projectile_LaunchFromMessage(EntityCore* /*projectile*/, const NetMessage* /*message*/,
                                            uint32_t /*throwerId*/) {
    return false;
  }
};

GameWeaponsProjectiles* GameWeaponsProjectiles_Get();
void GameWeaponsProjectiles_Install(GameWeaponsProjectiles* service);
