// The game's level-chunk hook: the chunk dispatcher hands it every tag the
// engine does not know. It takes the five tags of the game's level and
// header files, reads their 12 remaining header bytes itself and hands each
// to its reader; the dispatcher skips to the chunk's end afterwards.
//
//   LevelChunkHook_Install(&LevelChunkHook_Dispatch);   // pre-init
//
//   "pasd" animation-set grids      "oinf" the front end's object info
//   "dlcl" level descriptors        "navn" read and dropped
//   "mhdr" level header entries
#pragma once
#include <cstdint>

class ChunkReader;
struct ChunkHeader;

// True when the tag is one of the five (its reader ran).
bool LevelChunkHook_Handle(ChunkHeader* header, ChunkReader* stream);
// The form the dispatcher installs.
void LevelChunkHook_Dispatch(ChunkHeader* header, ChunkReader* stream);
// Reads a "navn" body and drops it; false for a version above 3.
bool LevelNavChunk_Skip(const ChunkHeader& header, ChunkReader* stream);
