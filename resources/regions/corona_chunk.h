// "CRNA": coronas appended to the level's corona list and registered with
// the scene renderer, their texture indices turned into streaming slots
// through the file's texture list.
#pragma once
#include <cstdint>

struct ChunkHeader;
class ChunkReader;

// 14 words; word 4 is the texture slot (-1 = none) after loading; word 13
// is the id the renderer registered the corona under (-1 = none).
struct Corona {
  uint32_t words[14];
};

// The renderer's corona registration, which writes the id it gave into the
// record; absent: coronas are only listed.
using CoronaRegisterFn = void (*)(Corona* corona);
void Corona_SetRegister(CoronaRegisterFn fn);

bool CoronaChunk_Load(const ChunkHeader& header, ChunkReader* reader);
uint32_t Coronas_Count();
const Corona* Coronas_At(uint32_t index);
void Coronas_Clear();
