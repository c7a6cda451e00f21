// The character animation-set grids: per grid id (the animation-set id of a
// held item) 4 upper-body states x 11 postures x 4 speeds of entries, read
// from "pasd" chunks of the level data and kept until program exit.
//
//   AnimSetGridChunk_Read(header, reader);                 // the level-chunk hook
//   const AnimSetEntry* e = AnimSetGrid_GetCell(grid, state, posture, speed);
//   char name[64];
//   AnimSetGrid_FormatStateName(name, sizeof name, 3, 1, 2);   // "Crouch.Move.Neutral"
//
// Grids are made on the loader thread and read on the main thread: the
// store is changed and read under LoaderTablesScope.
#pragma once
#include <cstdint>

class AnimSetEntry;
class ChunkReader;
struct ChunkHeader;

constexpr uint32_t kAnimGridStates = 4;
constexpr uint32_t kAnimGridPostures = 11;
constexpr uint32_t kAnimGridSpeeds = 4;
constexpr uint32_t kAnimGridChunkVersion = 2;

struct AnimSetGrid {
  AnimSetEntry* cells[kAnimGridStates][kAnimGridPostures][kAnimGridSpeeds] = {};  // owned
};

// Reads one "pasd" chunk body (version 2 only; others are left to the
// dispatcher's skip).
void AnimSetGridChunk_Read(const ChunkHeader& header, ChunkReader* stream);
// A new empty grid under the id; null while the store is iterated or when
// the id is taken.
AnimSetGrid* AnimSetGrid_Create(uint32_t gridId);
AnimSetGrid* AnimSetGrid_Find(uint32_t gridId);
// Cell [min(state, 3)][min(posture, 10)][min(speed, 3)] of the grid, or null.
AnimSetEntry* AnimSetGrid_GetCell(uint32_t gridId, uint32_t state, uint32_t posture, uint32_t speed);
// Grids in the store.
int32_t AnimSetGrid_Count();
// Destroys every grid with its entries (program exit; tests).
void AnimSetGrid_DestroyAll();
// The state-name text of a cell: posture, ".Move" and speed, state, with
// posture 0, speed 0 and state 2 left out and speed 2 written as "Move"
// alone; "Idle" when nothing is left. A text that does not fit capacity
// bytes (NUL included) gives "" and false.
bool AnimSetGrid_FormatStateName(char* out, uint32_t capacity, uint32_t state, uint32_t posture, uint32_t speed);
