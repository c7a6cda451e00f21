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

// The level's end: scripts 8..11, stored after the count script.
// 8: the crates are gathered: "Leave the yard" becomes ready, the exit
//    trigger is switched on and the early exit off; 9: the player leaves
//    the yard ("Leave the yard" complete); 10: the level is won (message
//    32774, success);
//    11: a checkpoint is asked for (message 32769).
constexpr uint16_t kSampleFlowCratesGatheredScript = 8;
constexpr uint16_t kSampleFlowLeftYardScript = 9;
constexpr uint16_t kSampleFlowWonScript = 10;
std::vector<std::vector<uint8_t>> SampleFlow_EndScripts();

// The level's failure: scripts stored after the others. The first fails
// "Gather the crates" (the player left the yard before gathering them);
// the objective's failure runs the second, which ends the level lost with
// the failure's menu text.
constexpr const char* kSampleFlowFailureText = "sample_failed_crates";
std::vector<std::vector<uint8_t>> SampleFlow_FailureScripts();
// The yard's exit while the crates are not gathered (volume trigger 8322,
// switched off once they are): walking out runs the failure's first script.
void SampleFlow_EarlyExit(ChunkBuilder& b, uint16_t abandonScript);

// The yard's exit (volume trigger 8320, off until the crates are gathered)
// and the checkpoint trigger halfway (8321), both set off by the player's
// Character 6002.
void SampleFlow_ExitAndCheckpoint(ChunkBuilder& b);

// Three crates in the yard (8300..8302), each counting once when taken,
// the tally 8310 and its console variable 8311.
void SampleFlow_Crates(ChunkBuilder& b);
