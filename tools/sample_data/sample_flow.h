// The sample level's flow: the crates the player gathers for the first
// objective.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/blueprint_writer.h"

class ChunkBuilder;

// The "spawns" blueprint: its "crate" is a pickup (class 92) of the free
// kind, taken by walking over it.
BlueprintWriterBlueprint SampleFlow_Spawns();

// The level's message script that counts a gathered crate (message 138 to
// the objective "Gather the crates", and "Trigger" to the tally that the
// console variable "Sample.Crates" shows), stored at kSampleFlowCountScript.
constexpr uint16_t kSampleFlowCountScript = 7;
std::vector<uint8_t> SampleFlow_CountScript();

// Three crates in the yard (8300..8302), each counting once when taken,
// the tally 8310 and its console variable 8311.
void SampleFlow_Crates(ChunkBuilder& b);
