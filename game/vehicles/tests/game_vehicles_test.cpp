/*
 * Installs the vehicles module, checks its service and class rows, then undoes both so later tests
 * don't inherit them.
 */
#include "game/vehicles/game_vehicles.h"

#include <gtest/gtest.h>

#include "game/entities/base/game_entity_classes.h"
#include "game/vehicles/game_vehicle_service.h"

TEST(GameVehicles, InstallPutsTheServiceAndTheClassRowsInPlace) {
  // Read before the install, because it is the length the table is trimmed back to.
  const uint32_t rowSets = CorvaneEntityClasses_RowSetCount();
  Vehicles_Install();
  EXPECT_EQ(VehicleService_Get(), Vehicles_Service());
  EXPECT_TRUE(CorvaneEntityClasses_HasRows(&Vehicles_RegisterClasses));
  VehicleService_Install(nullptr);
  EXPECT_NE(VehicleService_Get(), Vehicles_Service());
  CorvaneEntityClasses_TrimRows(rowSets);  // the class table as the test found it
}
