// Puts the weapons in place for the program: the weapon service that
// characters, animation and game flow ask of equipment.
//
//   Weapons_Install();    // the program's main, after GamePlayer_Install
#pragma once

#include "animation/services/weapon_service.h"

// The weapons library's answers to the weapon service.
class GameWeaponService : public WeaponService {
 public:
};

void Weapons_Install();
// The installed service (the program's one; tests may install their own).
GameWeaponService* Weapons_Service();
