// Checkpoints: the running level's mutable state written to a memory
// stream as a chunk file, and restored from it over the loaded level.
//
//   MemoryStream* ms = MemoryStream_Create(512 * 1024);   // the game's
//   if (!SavedState_Write(ms)) ...        // did not fit, or a writer failed
//   ...
//   if (!SavedState_Restore(ms)) ...      // no header, or the walk stopped early
//
// The file: "Orvex   ", then "cpnf", "SMGM", one "ENTI" per saved entity,
// "DYMG", "SBIG", "DLIG", "SMXG", "ATIG", "inpt", "rwrd" (each written only
// when its writer has something to say), then the end marker. Every chunk
// reaches its owner through SavedStateServices.
//
// Main thread only, between frames.
#pragma once
#include <cstdint>

class ChunkReader;
class MemoryStream;

// Writes the whole state from the start of the stream. False when the game's
// final writer fails, or when any write did not fit (the stream then holds
// an incomplete state that must not be kept as a checkpoint).
bool SavedState_Write(MemoryStream* stream);
// Restores the state. Answers false, before anything is reset, when the
// data does not start with a file header ("Orvex" in its first 5 bytes,
// case ignored); otherwise resets the level state, applies the chunks in
// order and answers true only when the walk reached the end marker with
// every chunk accepted. Chunks applied before a failure stay applied.
bool SavedState_Restore(MemoryStream* stream);
// Applies one chunk; false at the end marker, on a failed stream, on an
// unknown tag and on a "cpnf" chunk the game refuses (the walk ends there).
bool SavedState_RestoreChunk(ChunkReader* stream);
// The resets that precede a restore, in their fixed order.
void SavedState_ResetBeforeRestore();
// Set for the whole of SavedState_Restore: readers tell a restore from a
// level load by it.
bool SavedState_IsRestoring();
// Clears the flag: a checkpoint found without its header ends the restore
// that asked for it.
void SavedState_ClearRestoring();
