// What animation and game flow need of the weapons: items in hand, carry
// codes, sights and the damage records. The null default has no weapon.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

class WeaponService {
 public:
  virtual ~WeaponService() = default;
};

WeaponService* WeaponService_Get();
void WeaponService_Install(WeaponService* service);
