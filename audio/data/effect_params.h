// Effect parameter blocks and effect chains. A block holds the plain
// parameter record one effect processor type takes (types 0 to 7: three-band
// equaliser, noise modulation, flanger, chorus, ducking compressor, simple
// reverb, parametric equaliser, limiter) and knows its stream layout. A
// chain is a named list of blocks, read from "ADSP" chunks and installed on
// voices and buses by the device layer, one processor per block.
//
//   EffectParams* eq = EffectParams_Create(0);   // defaults of the type
//   eq->Load(reader);                            // version word, then fields
//   EffectChain* c = EffectChain_Create(NameHash_Compute("radio"));
//
// Main thread only (the chunk readers run before the chains are used).
#pragma once
#include <cstdint>

#include "foundation/streams/chunk_stream.h"

constexpr uint32_t kEffectTypeCount = 8;

class EffectParams {
 public:
  virtual ~EffectParams() = default;
  virtual uint32_t TypeId() const = 0;
  virtual void* Data() = 0;
  virtual uint32_t Size() const = 0;
  // Writes the version word and the fields in the stream order.
  virtual void Save(ChunkWriter* w) const = 0;
  // Reads a stored block; a version above the latest reads nothing more and
  // keeps the defaults. False when the stream failed.
  virtual bool Load(ChunkReader* r) = 0;
  // Copies the record of a block of the same type (others are ignored).
  virtual void CopyFrom(const EffectParams& other) = 0;
};

// A new block with the type's defaults; null for a type above 7.
EffectParams* EffectParams_Create(uint32_t type);
// The byte size of a type's record (0 above 7).
uint32_t EffectParams_TypeSize(uint32_t type);

struct EffectChain {
  uint32_t id = 0;
  char* name = nullptr;
  uint32_t count = 0;
  EffectParams** blocks = nullptr;
};

// A new, empty chain entered in the chain map; null when the id is taken.
EffectChain* EffectChain_Create(uint32_t id);
EffectChain* EffectChain_Find(uint32_t id);
// Replaces the chain's blocks with copies of the source's and takes its name.
void EffectChain_Assign(EffectChain* chain, const EffectChain& source);
// Frees the blocks, the array and the name (blocksOnly: the blocks alone).
void EffectChain_Clear(EffectChain* chain, bool blocksOnly = false);
void EffectChains_FreeAll();
uint32_t EffectChains_Count();

// One chain of an "ADSP" chunk: `blockCount` typed blocks (u32 type, then
// the block), entered under the id unless a chain of the id exists (the
// first one wins). False when the stream failed or a type above 7 ended the
// chunk (*ended set; the blocks read so far are dropped).
bool EffectChain_ReadBlocks(uint32_t id, const char* name, uint32_t blockCount, ChunkReader* r, bool* ended);

// Blends of the ducking (type 4) and master (type 7) records: the ducking
// flag switches at t >= 0.5; floats mix linearly, clamped at the ends.
struct DuckingParams;
struct LimiterParams;
void DuckingParams_Blend(const DuckingParams& from, const DuckingParams& to, float t, DuckingParams* out);
void MasterEffectParams_Blend(const LimiterParams& from, const LimiterParams& to, float t, LimiterParams* out);
