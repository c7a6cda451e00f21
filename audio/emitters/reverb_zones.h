// Reverb zones: regions of the level, each with a reverb preset and a wet
// level. The sound frame asks which zone holds the listener and fades to
// its preset; the smallest zone holding the point wins, and outside every
// zone the reverb stays as it was.
#pragma once
#include <cstdint>

#include "entity/volumes/region_set.h"

struct ChunkHeader;

class ReverbZone : public Region {
 public:
  float GetPriority(int32_t box) override;  // minus the box's volume
  bool Load(ChunkReader* stream) override;
  uint32_t presetId = 0;
  float wet = 1.0f;
};

class ReverbZoneSet : public RegionSet {
 public:
  Region* CreateRegion() override { return new ReverbZone; }
  bool UsePriorities() override { return true; }
};

ReverbZoneSet* ReverbZones_Set();
// "RVBV" (version 0): the level's zones replace the set's.
bool ReverbZones_ReadChunk(const ChunkHeader& header, ChunkReader* r);
// The zone holding the point: false when none.
bool ReverbZones_Find(const Vec3& point, uint32_t* presetId, float* wet);
void ReverbZones_Clear();
void ReverbZones_InstallChunk();
