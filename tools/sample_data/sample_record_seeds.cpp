#include "tools/sample_data/sample_record_seeds.h"

#include <cstring>

#include "animation/character/anim_snapshot.h"
#include "app/settings/display_settings.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/block_cipher.h"
#include "foundation/streams/memory_stream.h"
#include "game/flow/profile/stats_block.h"
#include "tools/blueprint_writer.h"
#include "tools/physical_support_writer.h"
#include "tools/wheeled_vehicle_writer.h"

namespace {
using Bytes = std::vector<uint8_t>;

void PutU32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutF32(Bytes& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(b, v);
}
// A selector byte, then the record.
Bytes Way(uint8_t way, const Bytes& record) {
  Bytes b = {way};
  b.insert(b.end(), record.begin(), record.end());
  return b;
}
}  // namespace

std::vector<Bytes> SampleSeeds_AnimSnapshot() {
  // Snapshots as the writer leaves them: an empty one and one with its
  // locomotion values set.
  std::vector<Bytes> seeds;
  for (int i = 0; i < 2; ++i) {
    AnimSnapshot s;
    AnimSnapshot_Construct(&s);
    if (i == 1) {
      s.posture = 2;
      s.currentSpeed = 1;
      s.nextSpeed = 3;
      s.cellBlend = 0.5f;
      s.directionIndex[0] = 4;
    }
    uint8_t out[512] = {};
    BitWriter w;
    BitWriter_Init(&w, out, sizeof out, false);
    if (!AnimSnapshot_Write(&s, &w)) continue;
    seeds.emplace_back(out, out + BitWriter_BytesUsed(&w));
  }
  return seeds;
}

std::vector<Bytes> SampleSeeds_ConstraintBlocks() {
  PhysicalSupportWriterOneBody one;
  one.body = 1;
  one.key = 0x51;
  PhysicalSupportWriterTwoBody two;
  two.bodyA = 1;
  two.bodyB = 2;
  PhysicalSupportWriterOneBody keyless;
  keyless.version = 0;
  return {Way(0, PhysicalSupportWriter_OneBody(one)), Way(1, PhysicalSupportWriter_TwoBody(two)),
          Way(0, PhysicalSupportWriter_OneBody(keyless))};
}

std::vector<Bytes> SampleSeeds_SettingsRecords() {
  // Fog: version, colour, start, end, density, factor, reciprocal range,
  // packed colour, curve flag, mid time and value, then whether a curve
  // follows (and the curve).
  auto fog = [](bool withCurve) {
    Bytes b = {0};
    PutU32(b, 1);
    for (float f : {0.5f, 0.6f, 0.7f, 1.0f, 10.0f, 200.0f, 0.8f, 1.0f, 1.0f / 190.0f}) PutF32(b, f);
    PutU32(b, 0xFF8899AAu);
    b.push_back(withCurve ? 1 : 0);
    PutF32(b, 0.5f);
    PutF32(b, 0.4f);
    b.push_back(withCurve ? 1 : 0);
    if (withCurve) {
      const std::vector<Bytes> curves = CurveWriter_FuzzSeeds();
      if (!curves.empty()) b.insert(b.end(), curves[0].begin(), curves[0].end());
    }
    return b;
  };
  // A text effect of version 2: tolerance, anti-alias, glow, inner alpha,
  // outline, the extra values and the separate glow pass.
  Bytes text = {1};
  PutU32(text, 2);
  PutF32(text, 0.5f);
  text.push_back(1);
  PutF32(text, 0.1f);
  text.push_back(1);
  PutF32(text, 0.2f);
  PutF32(text, 0.6f);
  for (int i = 0; i < 4; ++i) PutF32(text, 1.0f);
  PutF32(text, 1.0f);
  text.push_back(1);
  PutF32(text, 0.05f);
  for (int i = 0; i < 4; ++i) PutF32(text, 0.0f);
  text.push_back(0);
  for (int i = 0; i < 8; ++i) PutF32(text, 0.0f);
  text.push_back(1);
  // The light interaction of version 1: flags, two values and the scale.
  Bytes light = {2};
  PutU32(light, 1);
  PutU32(light, 3);
  PutF32(light, 0.25f);
  PutF32(light, 0.75f);
  PutF32(light, 2.0f);
  return {fog(false), fog(true), text, light};
}

std::vector<Bytes> SampleSeeds_StatsBlocks() {
  // The key, then blocks as the profile writes them (one with counts, one
  // cleared).
  TeaKey key;
  for (uint32_t i = 0; i < 4; ++i) key.k[i] = 0x01234567u * (i + 1);
  Bytes seed(16);
  std::memcpy(seed.data(), key.k, 16);
  MemoryStream* ms = MemoryStream_Create(4096);
  if (!ms) return {seed};
  {
    MemoryStreamWriter w(ms);
    StatsBlock block{};
    block.counters[0] = 12;
    block.counters[1] = 3;
    block.values[0] = 41.5f;
    Stats_WriteBlock(block, key, w);
    Stats_WriteBlock(StatsBlock{}, key, w);
  }
  seed.insert(seed.end(), ms->Data(), ms->Data() + ms->Size());
  MemoryStream_Destroy(ms);
  return {seed};
}

std::vector<Bytes> SampleSeeds_Vehicle() {
  WheeledVehicleWriterBlock block;
  block.occupants = {6010, 999};
  return {Way(0, WheeledVehicleWriter_VehicleRecord(block, 7)), Way(1, Bytes(24, 0)), Way(2, {}),
          Way(3, {1, 0, 0, 0}), Way(4, {0, 0, 0, 0, 1, 0, 0, 0})};
}

std::vector<Bytes> SampleSeeds_WheeledVehicle() {
  WheeledVehicleWriterBlock car;
  car.occupants = {6010};
  WheeledVehicleWriterBlock truck;
  truck.occupants = {6010, 6011};
  truck.unloadWhenStopped = 1;
  return {Way(0, WheeledVehicleWriter_PassengerCar(car)), Way(1, WheeledVehicleWriter_Truck(truck)),
          Way(2, Bytes(16, 0)), Way(3, Bytes(16, 1)), Way(4, {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0})};
}

std::vector<Bytes> SampleSeeds_SettingsFile() {
  // The display settings file as the game writes it, the same with a NUL
  // byte and cut in half, and a file of groups and enumerations.
  DisplaySettings_ResetDefaults();
  char text[8192];
  const uint32_t n = DisplaySettings_Format(text, sizeof text);
  const Bytes written(text, text + (n < sizeof text ? n : 0));
  Bytes nul = written;
  if (nul.size() > 40) nul[40] = 0;
  const Bytes cut(written.begin(), written.begin() + written.size() / 2);
  const char* groups =
      "[Enumerations]\nLow = 0\nHigh = 2\n[Quality]\n{\n[A]\nLevel = High\nx = 1.5\n}\n"
      "[Display Settings]\nResolution_Width = 1280\nFullscreen = true\n# a comment\n";
  return {written, nul, cut, Bytes(groups, groups + std::strlen(groups))};
}
