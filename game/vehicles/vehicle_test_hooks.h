// The end-to-end runs' console hook on vehicles: "Corvane.Test.HitVehicle
// <vehicle> <attacker> <amount> <weak point, -1 none>".
#pragma once

void VehicleTestHooks_Register();
