// The network layer's codings of ids, optional words and positions on top
// of the engine's bit streams (foundation/streams/bit_stream.h).
//
//   NetBits_WriteVarUInt(id, &w);              // 2-bit class, then 2/12/18/24 bits
//   NetBits_WriteOptionalId(id, &w);           // one 0 bit for 999
//   NetBits_WriteQuantisedVector(position, &w);
//   Vec3 p; NetBits_ReadQuantisedVector(&p, &r);
//
// Every reader answers 0 (999 for optional ids, the origin for vectors)
// once its bits run out.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct BitReader;
struct BitWriter;

// The quantisation of position vectors in force for the whole program.
struct NetVectorQuantisation {
  uint32_t intBitsX = 14;
  uint32_t intBitsY = 12;
  uint32_t intBitsZ = 13;
  uint32_t fractionBits = 6;
};
// False (nothing changed) when an axis would need more than 32 bits.
bool NetBits_SetVectorQuantisation(const NetVectorQuantisation& q);
const NetVectorQuantisation& NetBits_VectorQuantisation();

void NetBits_WriteVarUInt(uint32_t value, BitWriter* w);
uint32_t NetBits_ReadVarUInt(BitReader* r);
// One presence bit (set for values other than 0), then 32 bits.
void NetBits_WriteOptionalUInt32(uint32_t value, BitWriter* w);
uint32_t NetBits_ReadOptionalUInt32(BitReader* r);
// One presence bit (set for ids other than 999), then the var-uint.
void NetBits_WriteOptionalId(uint32_t id, BitWriter* w);
uint32_t NetBits_ReadOptionalId(BitReader* r);

uint32_t NetBits_QuantiseAxis(uint32_t intBits, float value);
float NetBits_UnquantiseAxis(uint32_t intBits, uint32_t code);
void NetBits_WriteQuantisedVector(const Vec3& v, BitWriter* w);
void NetBits_ReadQuantisedVector(Vec3* out, BitReader* r);
