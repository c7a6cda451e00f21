// The car's and truck's saved records.
#include "tools/wheeled_vehicle_writer.h"

#include "tools/chunk_builder.h"

namespace {

std::vector<uint8_t> Record(const WheeledVehicleWriterBlock& b, uint32_t version, uint32_t seats, bool truck) {
  std::vector<uint8_t> out;
  Bytes_PutU32(out, version);
  Bytes_PutU32(out, 7);
  // The entity block is given the offset it will start at, 8 after the two version words, so build
  // it only once everything before it is in place.
  const std::vector<uint8_t> entity = GameEntityWriter_Block(b.entity, uint32_t(out.size()));
  out.insert(out.end(), entity.begin(), entity.end());
  out.push_back(b.destroyed);
  out.push_back(b.releaseDone);
  Bytes_PutU32(out, b.partPresetMask);
  Bytes_PutU32(out, b.wreckId);
  out.push_back(b.dismountOnSignal);
  // Exactly seats words are written: a car with occupants {6010} stores 6010, 999, 999, 999, and
  // surplus occupants are ignored.
  for (uint32_t i = 0; i < seats; ++i) Bytes_PutU32(out, i < b.occupants.size() ? b.occupants[i] : 999u);
  if (truck) {
    out.push_back(b.unloadWhenStopped);
    out.push_back(b.engineOff);
  }
  return out;
}

}  // namespace

std::vector<uint8_t> WheeledVehicleWriter_PassengerCar(const WheeledVehicleWriterBlock& b) { return Record(b, 2, 4, false); }
std::vector<uint8_t> WheeledVehicleWriter_Truck(const WheeledVehicleWriterBlock& b) { return Record(b, 3, 8, true); }

// Zero seats and no truck bytes make the record end after dismountOnSignal.
std::vector<uint8_t> WheeledVehicleWriter_VehicleRecord(const WheeledVehicleWriterBlock& b, uint32_t classVersion) {
  return Record(b, classVersion, 0, false);
}
