// Loadout: the weapons and items a Character is armed with, either the
// explicit choice of the player or the entry of the loadout blueprint the
// record names. Its stream block is version 4 (versions 0 to 4 read).
//
//   Loadout l;
//   if (Loadout_Read(&l, reader)) ...      // false: refused, l unchanged
//   Loadout_Write(&l, writer);
//   Loadout_Reset(&l);                     // frees the item arrays
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;

constexpr uint32_t kLoadoutVersion = 4;
// The stored count of explicit items is bounded by the bytes that follow
// (8 per item) and by this.
constexpr uint32_t kLoadoutMaxItems = 4096;

struct Loadout {
  uint32_t itemCount = 0;
  uint8_t explicitChoice = 0;  // the player's choice, else the blueprint's
  uint32_t blueprintKey = 0;   // entry of the loadout blueprint 0x1410F8A8
  uint32_t weapons[4] = {0, 0, 0, 0};
  uint32_t extraItem = 0;      // given with unlimited count
  int32_t* itemIds = nullptr;  // aligned heap, itemCapacity entries
  int32_t* itemCounts = nullptr;
  uint32_t itemCapacity = 0;
  uint32_t itemsStored = 0;    // entries of the two arrays in use
};

void Loadout_Reset(Loadout* loadout);
// Copies every field, the arrays included (the multiplayer spawner's copy).
bool Loadout_Copy(Loadout* to, const Loadout& from);
void Loadout_Write(const Loadout* loadout, ChunkWriter* writer);
// False when the block is refused: a version above 4 (the reader stops at
// the version word), a block shorter than its fields, or an item count
// larger than the bytes left. A refused block leaves the record as it was.
bool Loadout_Read(Loadout* loadout, ChunkReader* reader);
