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
// The three axis codes as read off the wire, unquantised.
void NetBits_UnquantiseVector(Vec3* out, uint32_t codeX, uint32_t codeY, uint32_t codeZ);

// 15-bit direction code: per component 5 bits, 16 for a negative one plus
// round(min(|c| x 16, 15)); x in bits 0-4, y in 5-9, z in 10-14.
uint16_t NetBits_PackDirection(const Vec3& v);

// 16 bits; 0 (the reader exhausted) when fewer are left.
uint16_t NetBits_ReadUInt16(BitReader* r);
// 16 bits minus 1 (its writer sends value + 1); -1 when fewer are left.
int32_t NetBits_ReadUInt16Minus1(BitReader* r);
// One bit; false when none is left.
bool NetBits_ReadBool(BitReader* r);
// As NetBits_ReadOptionalUInt32, but absent (or no bits) gives 0xFFFFFFFF.
uint32_t NetBits_ReadOptionalUInt32OrNone(BitReader* r);
// A presence bit, then the 17-bit unit vector; the zero vector when absent.
void BitWriter_WriteOptionalUnitVector(BitWriter* w, const Vec3& v);
void BitReader_ReadOptionalUnitVector(BitReader* r, Vec3* out);

// The game's table of definition name hashes that NetBits_WriteKeyIndex
// sends by index, width the smallest w with 2^w > count. The caller keeps
// the array; null clears the table.
void NetBits_SetKeyTable(const uint32_t* keys, uint32_t count);
uint32_t NetBits_KeyIndexWidth();
// Key 0: the count; a listed key: its index; any other: 0; in the table's
// width (nothing without a table).
void NetBits_WriteKeyIndex(BitWriter* w, uint32_t key);
// 5 bits: the first entry of the code-value table not below value (25
// above 196609); NetBits_ReadTableCode answers that entry.
void NetBits_WriteTableCode(BitWriter* w, uint32_t value);
uint32_t NetBits_ReadTableCode(BitReader* r);
