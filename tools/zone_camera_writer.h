// Writers of the game's damage volume, camera volume settings, zone and
// sudden-death records, for tests, fuzz seeds and the sample data.
//
//   ZoneCameraWriterDamageVolume d; d.interval = 0.5f;
//   std::vector<uint8_t> body = ZoneCameraWriter_DamageVolume(d);
#pragma once
#include <cstdint>
#include <vector>

#include "tools/engine_class_writer.h"

// The engine record, then (when the engine record's trigger version is 4 or
// more) the game block of that inner version.
struct ZoneCameraWriterDamageVolume {
  EngineClassWriterMultiDamageVolume engine;
  uint32_t innerVersion = 6;
  float interval = 1.0f;
  uint8_t damageOutside = 0;        // version 5
  uint32_t damageKind = 0x002E06D1u;  // version 6
};
std::vector<uint8_t> ZoneCameraWriter_DamageVolume(const ZoneCameraWriterDamageVolume& d);

struct ZoneCameraWriterSettings {
  uint32_t version = 2;
  uint32_t mode = 0, flags = 0;
  float valueA = 1.0f, angleA = 1.0f;
  uint32_t target = 999;
  int32_t storedCount = -100;       // -100: the number of ids
  std::vector<uint32_t> ids;        // version 2
  uint32_t subVersion = 0;
  std::vector<float> block;         // the floats and words after the sub-version
};
std::vector<uint8_t> ZoneCameraWriter_Settings(const ZoneCameraWriterSettings& s);

// The zone record of a version: kind (5+), position, the legacy blocks (up
// to 6; strings given), the words.
struct ZoneCameraWriterZone {
  uint32_t version = 8;
  uint32_t kind = 0;
  float position[3] = {0, 0, 0};
  const char* legacyString = "legacy";
  uint32_t word = 0;      // version 8
  uint32_t lastWord = 4;  // version 2 and later
};
std::vector<uint8_t> ZoneCameraWriter_ZoneRecord(const ZoneCameraWriterZone& z);
struct ZoneCameraWriterZoneEntity {
  uint32_t version = 4;
  EntityBaseWriterBlock base;
  ZoneCameraWriterZone zone;
  uint8_t selectable = 1, flagB = 1, teamFlag = 0;  // 2+, 2+, 3+
  uint32_t linkedZone = 999;                      // 4
};
std::vector<uint8_t> ZoneCameraWriter_ZoneEntity(const ZoneCameraWriterZoneEntity& z);

// Seeds of the zone_camera_fuzz target: a selector byte (0 zone record,
// 1 zone entity, 2 camera settings, 3 damage volume) and a record.
std::vector<std::vector<uint8_t>> ZoneCameraWriter_FuzzSeeds();
