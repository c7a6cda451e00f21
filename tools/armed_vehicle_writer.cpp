// The armed vehicles' saved records, state records and state streams.
#include "tools/armed_vehicle_writer.h"

#include <cstring>

namespace {

// Copies the bytes as they lie in memory, so numbers are stored in the host's byte order.
void ArmedPut(std::vector<uint8_t>& out, const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}
void ArmedPutU32(std::vector<uint8_t>& out, uint32_t v) { ArmedPut(out, &v, 4); }
// Overwrites in place and never grows the record, so it must already hold at + n bytes.
void ArmedAt(std::vector<uint8_t>& r, uint32_t at, const void* p, size_t n) { std::memcpy(r.data() + at, p, n); }

}  // namespace

std::vector<uint8_t> ArmedVehicleWriter_ArmouredCar(const WheeledVehicleWriterBlock& vehicle) {
  return WheeledVehicleWriter_VehicleRecord(vehicle, 1);
}

// The tail after the vehicle record grows by version: 1 byte below version 2, 5 in version 2, 6 in
// version 3. Versions 4 and 5 both have 7, but their last two bytes are dropped byte and hit in 4,
// hit and exposed in 5, so length can't tell them apart.
std::vector<uint8_t> ArmedVehicleWriter_Tank(const ArmedVehicleWriterTank& t) {
  std::vector<uint8_t> out = WheeledVehicleWriter_VehicleRecord(t.vehicle, t.version);
  out.push_back(t.keptFlag);
  if (t.version >= 2) ArmedPutU32(out, t.commanderId);
  if (t.version == 3 || t.version == 4) out.push_back(t.droppedByte);
  if (t.version >= 4) out.push_back(t.commanderHit);
  if (t.version >= 5) out.push_back(t.commanderExposed);
  return out;
}

std::vector<uint8_t> ArmedVehicleWriter_ArmouredCarRecord(const ArmedVehicleWriterState& s) {
  // The fields from offset 76 fill the record without a gap: the last one starts at 132 and ends
  // at 136.
  std::vector<uint8_t> r(136, 0);
  ArmedAt(r, 76, &s.steerAngle, 4);
  ArmedAt(r, 80, s.steerDirection, 12);
  ArmedAt(r, 92, s.desiredMove, 12);
  ArmedAt(r, 104, &s.turretValue, 4);
  ArmedAt(r, 108, &s.turretMode, 4);
  ArmedAt(r, 112, s.aim, 12);
  ArmedAt(r, 124, &s.knowledge1000, 4);
  ArmedAt(r, 128, &s.knowledge1001, 4);
  ArmedAt(r, 132, &s.knowledgeState, 4);
  return r;
}

// The steering fields are not stored here, so the turret value sits at 76 instead of 104, and the
// second aim comes before the aim.
std::vector<uint8_t> ArmedVehicleWriter_TankRecord(const ArmedVehicleWriterState& s) {
  std::vector<uint8_t> r(124, 0);
  ArmedAt(r, 76, &s.turretValue, 4);
  ArmedAt(r, 80, &s.turretMode, 4);
  ArmedAt(r, 84, s.secondAim, 12);
  ArmedAt(r, 96, s.aim, 12);
  ArmedAt(r, 108, &s.commanderHit, 4);
  ArmedAt(r, 112, &s.knowledge1000, 4);
  ArmedAt(r, 116, &s.knowledge1001, 4);
  ArmedAt(r, 120, &s.knowledgeState, 4);
  return r;
}

// The holder's bytes start at offset 14, or at 15 with the commander byte. A negative commanderHit
// leaves that byte out with no placeholder, and the turret mode is one byte here against four in
// the state records.
std::vector<uint8_t> ArmedVehicleWriter_StateStream(uint8_t destroyed, float turretValue, uint8_t turretMode,
                                                    int32_t commanderHit, const std::vector<uint8_t>& holder) {
  std::vector<uint8_t> out;
  ArmedPutU32(out, 0);
  out.push_back(destroyed);
  ArmedPutU32(out, 0);
  ArmedPut(out, &turretValue, 4);
  out.push_back(turretMode);
  if (commanderHit >= 0) out.push_back(uint8_t(commanderHit));
  out.insert(out.end(), holder.begin(), holder.end());
  return out;
}

std::vector<std::vector<uint8_t>> ArmedVehicleWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  auto add = [&seeds](uint8_t way, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> s = {way};
    s.insert(s.end(), bytes.begin(), bytes.end());
    seeds.push_back(s);
  };
  add(0, ArmedVehicleWriter_ArmouredCar(WheeledVehicleWriterBlock{}));
  // These versions cover a tail with the id alone, one with the dropped byte, and one with both
  // commander bytes.
  for (uint32_t version : {2u, 3u, 5u}) {
    ArmedVehicleWriterTank t;
    t.version = version;
    t.commanderId = 7802;
    add(1, ArmedVehicleWriter_Tank(t));
  }
  ArmedVehicleWriterState s;
  s.turretValue = 0.5f;
  s.aim[2] = 1.0f;
  s.knowledge1000 = 0.3f;
  add(2, ArmedVehicleWriter_ArmouredCarRecord(s));
  add(3, ArmedVehicleWriter_TankRecord(s));
  // A holder record of version 3 with no slots after the turret.
  const std::vector<uint8_t> holder = {3, 0, 0, 0, 0, 0, 0, 0};
  add(4, ArmedVehicleWriter_StateStream(0, 0.25f, 1, -1, holder));
  add(5, ArmedVehicleWriter_StateStream(0, 0.25f, 1, 1, holder));
  // A hit of 0 is still written, so this stream ends on the commander byte with no holder after
  // it.
  add(5, ArmedVehicleWriter_StateStream(1, 0.25f, 0, 0, {}));
  return seeds;
}
