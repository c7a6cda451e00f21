// The target of an effect or emitter, with its stream record and its
// network form. The record: u32 kind, u32 flags word, then by
// kind a chunk string (1), one word (2), three words (3 and 5) or two words
// (4). The network form: u32 kind, u32 byte count n and n bytes of a bit
// block: the two low bits of the flags word, then the kind's words as packed
// floats (kind 1 sends no name).
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;

// kind, one word (the flags word), then by kind a name (1), one word (2),
// three words (3 and 5) or two words (4).
struct FxTarget {
  uint32_t kind = 0;
  uint32_t word = 0;
  uint32_t values[3] = {};
  char name[128] = {};
};

// Longest bit block a target's network form may carry.
constexpr uint32_t kFxTargetNetBytes = 16;

bool FxTarget_Read(FxTarget* target, ChunkReader* r);
bool FxTarget_Write(const FxTarget& target, ChunkWriter* w);
bool FxTarget_WriteNet(const FxTarget& target, ChunkWriter* w);
// False, the target unchanged, for a kind above 5, a block longer than its
// bytes or than kFxTargetNetBytes, or a stream that ran out.
bool FxTarget_ReadNet(FxTarget* target, ChunkReader* r);
