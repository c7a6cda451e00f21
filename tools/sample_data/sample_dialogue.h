// The sample level's dialogue: two spoken lines with subtitles (their
// streamed waves, line type, storage class, lines and the event that lists
// them),
// the dialogue controller that speaks them and the trigger that starts it.
#pragma once
#include <cstdint>
#include <vector>

class ChunkBuilder;

constexpr uint32_t kSampleDialogueController = 7990;
constexpr uint32_t kSampleDialogueTimer = 7991;
// The soldier who speaks them (the yard's first soldier).
constexpr uint32_t kSampleDialogueSpeaker = 6000;

// Into the game's sound bank: the streams and the dialogue tables.
void SampleDialogue_WriteSounds(ChunkBuilder& b);
// The message script that triggers the controller.
std::vector<uint8_t> SampleDialogue_TriggerScript();
// The controller and a one-shot timer that runs `script` 5.5 s in.
void SampleDialogue_WriteLevel(ChunkBuilder& b, uint16_t script);
// Seeds of the dialogue state fuzz target.
std::vector<std::vector<uint8_t>> SampleDialogue_FuzzSeeds();
