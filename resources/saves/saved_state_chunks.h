// Writers (and the "DLIG" reader) of the checkpoint chunks that hold the
// pending delayed messages ("SMGM" v2), the dialogue playback ("DLIG" v2),
// the music state ("DYMG" v0) and the active mix snapshots ("SMXG" v0).
// Record bodies are their owners' formats, reached through
// SavedStateServices.
#pragma once
#include <cstdint>

class ChunkReader;
class MemoryStream;
using ChunkWriter = ChunkReader;
struct ChunkHeader;

constexpr uint32_t kDelayedMessageSlots = 100;
constexpr uint32_t kDialogueLineSlots = 6;
constexpr uint32_t kDialogueSlots = 4;
constexpr uint32_t kSoundMixStackSize = 10;
// The mix snapshot hash that means no sound; never re-activated.
constexpr uint32_t kSoundMixNoSound = 0x5C13D641u;

// "SMGM": count, then the lower list from slot 0 up and the upper list from
// slot 99 down. Nothing is written when both lists are empty.
void DelayedMessages_Save(ChunkWriter* writer);
// "DLIG": the active line instances, then the active dialogue instances, each
// list behind its count.
void DialogueState_Save(ChunkWriter* writer);
// Reads "DLIG" (version 2 only): each count must fit its slots (6 and 4);
// records are stored from the last slot of the count down to slot 0, each
// slot's old instance released first. False on another version, a count
// above the slots or a refused record.
bool DialogueState_Restore(const ChunkHeader& header, ChunkReader* reader);
// "DYMG" through a chunk writer of its own on the stream.
void MusicState_Save(MemoryStream* stream);
// "SMXG": the ten stack entries (40 bytes of contents).
void SoundMixState_Save(ChunkWriter* writer);
