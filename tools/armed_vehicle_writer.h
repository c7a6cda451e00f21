// Writer of the armoured car's (version 1) and the tank's (versions 0 to 5)
// saved records, and of the two classes' state records (message 152) and
// state streams (message 153), for tests, fuzz seeds and sample levels.
//
//   ArmedVehicleWriterTank tank; tank.commanderId = 7802;
//   TableChunkWriter_Entity(b, 0, 7801, 32791, ArmedVehicleWriter_Tank(tank));
#pragma once
#include <cstdint>
#include <vector>

#include "tools/wheeled_vehicle_writer.h"

struct ArmedVehicleWriterTank {
  WheeledVehicleWriterBlock vehicle;  // occupants unused
  uint32_t version = 5;
  uint8_t keptFlag = 1;
  uint32_t commanderId = 999;
  uint8_t droppedByte = 0;  // versions 3 and 4
  uint8_t commanderHit = 0;
  uint8_t commanderExposed = 0;
};
std::vector<uint8_t> ArmedVehicleWriter_ArmouredCar(const WheeledVehicleWriterBlock& vehicle);
std::vector<uint8_t> ArmedVehicleWriter_Tank(const ArmedVehicleWriterTank& tank);

// The class fields of the state records after the 76-byte vehicle part
// (left zero here).
struct ArmedVehicleWriterState {
  float steerAngle = 0.0f;            // armoured car
  float steerDirection[3] = {};       // armoured car
  float desiredMove[3] = {};          // armoured car
  float turretValue = 0.0f;
  uint32_t turretMode = 0;
  float secondAim[3] = {};            // tank
  float aim[3] = {};
  uint32_t commanderHit = 0;          // tank
  float knowledge1000 = 1.0f, knowledge1001 = 1.0f;
  uint32_t knowledgeState = 0;
};
std::vector<uint8_t> ArmedVehicleWriter_ArmouredCarRecord(const ArmedVehicleWriterState& state);
std::vector<uint8_t> ArmedVehicleWriter_TankRecord(const ArmedVehicleWriterState& state);
// A state stream: no entity bits (count 0), destroyed, preset mask, the
// turret value and mode, the tank's commander-hit byte (>= 0), then the
// holder's bytes as given.
std::vector<uint8_t> ArmedVehicleWriter_StateStream(uint8_t destroyed, float turretValue, uint8_t turretMode,
                                                    int32_t commanderHit, const std::vector<uint8_t>& holder);
// The seeds of the armed vehicles' fuzz target: {way, bytes} for the saved
// records (ways 0, 1), class records (2, 3) and state streams (4, 5).
std::vector<std::vector<uint8_t>> ArmedVehicleWriter_FuzzSeeds();
