// Writers of the game's world objects: the wind affector's and the
// ammunition marker's level records, the wind settings blueprint, and the
// seeds of the world_objects_fuzz target (a selector byte, then the bytes:
// 0 wind update, 1 wind state, 2 ghost state, 3 ammunition marker record,
// 4 its state, 5 objective marker record, 6 its state).
#pragma once
#include <cstdint>
#include <vector>

#include "tools/blueprint_writer.h"
#include "tools/entity_base_writer.h"

struct WindAffectorWriterBody {
  uint32_t version = 2;
  EntityBaseWriterBlock base;
  float direction[3] = {1, 0, 0};  // version 2
};
std::vector<uint8_t> WorldObjectsWriter_Wind(const WindAffectorWriterBody& w);

struct AmmoMarkerWriterBody {
  uint32_t version = 0;
  EntityBaseWriterBlock base;
  float position[3] = {0, 0, 0};
};
std::vector<uint8_t> WorldObjectsWriter_AmmoMarker(const AmmoMarkerWriterBody& a);

struct WindSettingsWriter {
  float base = 0, variation = 0, gustMaximum = 0, gustInterval = 0, gustChance = 0, holdMin = 0, holdMax = 0;
};
// The wind settings as one property set of the wind category.
BlueprintWriterProperty WorldObjectsWriter_WindSettings(uint32_t key, const WindSettingsWriter& s);

std::vector<std::vector<uint8_t>> WorldObjectsWriter_FuzzSeeds();
