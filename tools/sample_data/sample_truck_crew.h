// The truck's crew getting off: the truck's own seat set (the cab's two
// seats and the six on its back), whose definitions name the cab's way out
// by the doors and the back's ways off by the tailgate and over the sides,
// the points of the vehicles' model those ways go by, and the clips they
// play.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/model_chunk_writer.h"

class ChunkBuilder;
struct BlueprintWriterBlueprint;
struct PhenWriterLevel;

// The truck entry's seat set (the value of its definition attribute).
uint32_t SampleTruckCrew_SeatSet();
// Adds the truck's seat set and its three seat definitions to the vehicle
// definitions.
void SampleTruckCrew_SeatDefinitions(BlueprintWriterBlueprint& definitions);
// The points of the vehicles' model the back's ways off go by: the
// tailgate on the truck's bed, the ground behind it and beside it.
std::vector<LocatorDesc> SampleTruckCrew_Points();
// The clips of the ways out: a name, the root's travel per second across
// (x) and along (z) the body, and the length in seconds.
struct SampleTruckCrewClip {
  const char* name;
  float x, z, seconds;
};
std::vector<SampleTruckCrewClip> SampleTruckCrew_Clips();
// The ground where the truck's road ends, past the yard's floor: the
// level collision the crew stands on once off (x -26 to 0, z 36 to 60).
void SampleTruckCrew_Ground(PhenWriterLevel* level);
