// The sample level's part in a match: its sudden-death entity, whose
// "sudden death begins" event (10015) counts on a tally that the console
// variable "Sample.SuddenDeaths" shows.
#pragma once
#include <cstdint>
#include <vector>

class ChunkBuilder;

// The script that counts a sudden death ("Trigger" to the tally).
std::vector<uint8_t> SampleMatch_SuddenDeathScript();
// The sudden-death entity 8340 running the script at `script` on its
// begin event, the tally 8341 and its console variable 8342.
void SampleMatch_WriteLevel(ChunkBuilder& b, uint16_t script);
