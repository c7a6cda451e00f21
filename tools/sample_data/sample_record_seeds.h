// Seeds of the fuzz targets over records that come from files and other
// machines and have a writer in the project: a character's animation
// snapshot, the constraints' data blocks, the small settings records, the
// profile's statistics blocks, the vehicles' saved records and messages and
// the user's settings file.
#pragma once
#include <cstdint>
#include <vector>

std::vector<std::vector<uint8_t>> SampleSeeds_AnimSnapshot();
std::vector<std::vector<uint8_t>> SampleSeeds_ConstraintBlocks();
std::vector<std::vector<uint8_t>> SampleSeeds_SettingsRecords();
std::vector<std::vector<uint8_t>> SampleSeeds_StatsBlocks();
std::vector<std::vector<uint8_t>> SampleSeeds_Vehicle();
std::vector<std::vector<uint8_t>> SampleSeeds_WheeledVehicle();
// The user's display settings file.
std::vector<std::vector<uint8_t>> SampleSeeds_SettingsFile();
