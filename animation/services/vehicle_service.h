// What animation needs of the vehicles and turrets. The null default has no
// turret.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

class VehicleService {
 public:
  virtual ~VehicleService() = default;
};

VehicleService* VehicleService_Get();
void VehicleService_Install(VehicleService* service);
