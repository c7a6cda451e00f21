// Writer of the passenger car's (version 2) and the truck's (version 3)
// saved records, each holding the vehicle record (version 7) with its game
// entity record, for tests and sample levels.
//
//   WheeledVehicleWriterBlock car; car.occupants = {6010};
//   TableChunkWriter_Entity(b, 0, 7600, 32797, WheeledVehicleWriter_PassengerCar(car));
#pragma once
#include <cstdint>
#include <vector>

#include "tools/character_writer.h"

struct WheeledVehicleWriterBlock {
  GameEntityWriterBlock entity;
  uint8_t destroyed = 0;
  uint8_t releaseDone = 0;
  uint32_t partPresetMask = 0;
  uint32_t wreckId = 999;
  uint8_t dismountOnSignal = 0;
  std::vector<uint32_t> occupants;  // missing seats are 999
  uint8_t unloadWhenStopped = 0;    // truck only
  uint8_t engineOff = 0;            // truck only
};
std::vector<uint8_t> WheeledVehicleWriter_PassengerCar(const WheeledVehicleWriterBlock& block);
std::vector<uint8_t> WheeledVehicleWriter_Truck(const WheeledVehicleWriterBlock& block);
// The vehicle part alone after a class version word (the armed classes'
// records start so).
std::vector<uint8_t> WheeledVehicleWriter_VehicleRecord(const WheeledVehicleWriterBlock& block, uint32_t classVersion);
