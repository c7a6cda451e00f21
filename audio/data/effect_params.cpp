/*
 * Holds the parameter blocks of the audio effects, the chains that group them under an id, and the
 * blends that fade two parameter sets. A block is a fixed byte record whose type number selects
 * its size, its defaults and its stream layout. Chunk data is first read into a temporary chain,
 * and only a complete one is copied into the map, so a failed read leaves no partial chain behind.
 * Chains own their blocks and their name, and are freed through EffectChain_Clear.
 */
#include "audio/data/effect_params.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "audio/effects/bus_dynamics.h"
#include "foundation/containers/avl_map.h"
#include "foundation/streams/chunk_stream.h"
#include "resources/chunk_body.h"

namespace {

// In bytes, indexed by type. The largest, 104, is also the size of the record buffer in Block, so
// a bigger type needs both changed.
constexpr uint32_t kTypeSizes[kEffectTypeCount] = {24, 12, 16, 20, 32, 16, 104, 16};
// The version each type's writer stores, the latest its reader knows.
constexpr uint32_t kTypeVersions[kEffectTypeCount] = {3, 1, 2, 1, 2, 1, 0, 0};

// One block: the record as bytes, read and written through its 4-byte words
// (type 4 keeps its flag in the first byte and its pointer in bytes 24-31).
class Block : public EffectParams {
 public:
  // The type indexes the tables unchecked; EffectParams_Create is where it is tested against
  // kEffectTypeCount.
  explicit Block(uint32_t type) : type_(type) { SetDefaults(); }
  uint32_t TypeId() const override { return type_; }
  void* Data() override { return record_; }
  uint32_t Size() const override { return kTypeSizes[type_]; }
  void Save(ChunkWriter* w) const override;
  bool Load(ChunkReader* r) override;
  void CopyFrom(const EffectParams& other) override {
    // Equal types mean equal sizes and layouts, so a raw copy is enough; another type leaves the
    // record as it is. For type 4 the key buffer pointer is copied, not the buffer.
    if (other.TypeId() != type_) return;
    std::memcpy(record_, const_cast<EffectParams&>(other).Data(), Size());
  }

 private:
  void SetDefaults();
  float F(uint32_t i) const {
    float f;
    std::memcpy(&f, record_ + 4 * i, 4);
    return f;
  }
  void SetF(uint32_t i, float f) { std::memcpy(record_ + 4 * i, &f, 4); }
  uint32_t U(uint32_t i) const {
    uint32_t u;
    std::memcpy(&u, record_ + 4 * i, 4);
    return u;
  }
  // The accessors go through memcpy because the record is a byte array; integers and floats share
  // its words without a conversion.
  void SetU(uint32_t i, uint32_t u) { std::memcpy(record_ + 4 * i, &u, 4); }
  // Fields first..last (0-based record words) from the stream.
  void ReadF(ChunkReader* r, uint32_t first, uint32_t last) {
    for (uint32_t i = first; i <= last; ++i) SetF(i, ChunkBody_F32(r));
  }

  uint32_t type_;
  alignas(8) uint8_t record_[104] = {};
};

void Block::SetDefaults() {
  std::memset(record_, 0, sizeof record_);
  static const float k0[] = {800.0f, 5000.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  static const float k2[] = {5.0f, 1.0f, 1.0f, 0.1f};
  static const float k3[] = {20.0f, 5.0f, 1.0f, 1.0f, 0.1f};
  static const float k5[] = {0.7f, 0.9f, 1.0f, 0.4f};
  static const float k7[] = {1.0f, 0.5f, 50.0f, 1.0f};
  auto fill = [this](const float* v, uint32_t n, uint32_t at) {
    for (uint32_t i = 0; i < n; ++i) SetF(at + i, v[i]);
  };
  switch (type_) {
    case 0: fill(k0, 6, 0); break;
    case 1:
      SetU(0, 1);
      SetF(1, 0.5f);
      SetF(2, 1.0f);
      break;
    case 2: fill(k2, 4, 0); break;
    case 3: fill(k3, 5, 0); break;
    // Filled through the struct, since the one-byte flag and the pointer don't fit the word-wise
    // fill of the other types.
    case 4: {
      DuckingParams p;
      p.mode = 0;
      p.threshold = 0.4f;
      p.ratio = 0.6f;
      p.attackMs = 2.0f;
      p.releaseMs = 200.0f;
      p.keyGain = 1.5f;
      p.keyBuffer = nullptr;
      std::memcpy(record_, &p, sizeof p);
      break;
    }
    case 5: fill(k5, 4, 0); break;
    case 6:
      // Eight groups of three floats take words 0 to 23; an integer and a float follow in words 24
      // and 25, which makes up the full 104 bytes.
      for (uint32_t b = 0; b < 8; ++b) {
        SetF(b * 3, 1000.0f);
        SetF(b * 3 + 1, 1.0f);
        SetF(b * 3 + 2, 0.0f);
      }
      SetU(24, 1);
      SetF(25, 1.0f);
      break;
    default: fill(k7, 4, 0); break;
  }
}

// Older versions store fewer fields, and what they lack keeps its value from SetDefaults, so this
// is meant for a freshly created block. The stream state is tested again only at the end: on false
// the record may be partly filled, and EffectChain_ReadBlocks then drops the whole chain.
bool Block::Load(ChunkReader* r) {
  const uint32_t v = ChunkBody_U32(r);
  if (!ChunkBody_Ok(r)) return false;
  if (v > kTypeVersions[type_]) return true;  // a later layout: the defaults stay
  switch (type_) {
    case 0:
      if (v <= 1) {
        // The contents of these versions are skipped, not converted: 21 bytes, a count and that
        // many 4-byte items. The count is widened first so that the product can't wrap. The values
        // set instead differ from today's defaults in the first word, 400 against 800.
        ChunkBody_Skip(r, 21);
        const uint32_t n = ChunkBody_U32(r);
        ChunkBody_Skip(r, uint64_t(n) * 4);
        static const float kOld[] = {400.0f, 5000.0f, 1.0f, 1.0f, 1.0f, 1.0f};
        for (uint32_t i = 0; i < 6; ++i) SetF(i, kOld[i]);
      } else if (v == 2) {
        ReadF(r, 0, 4);
        // The sixth stored value is passed over, so word 5 stays at its default of 1.0.
        ChunkBody_Skip(r, 4);
      } else {
        ReadF(r, 0, 5);
      }
      break;
    case 1:
      if (v == 0) {
        // Version 0 has a single float, which belongs in word 1; words 0 and 2 keep their
        // defaults.
        SetF(1, ChunkBody_F32(r));
      } else {
        SetU(0, ChunkBody_U32(r));
        ReadF(r, 1, 2);
      }
      break;
    case 2:
      ReadF(r, 0, v >= 2 ? 3 : 2);
      // The stored first word is read to advance the stream, then replaced by the default.
      if (v == 0) SetF(0, 5.0f);
      break;
    case 3: ReadF(r, 0, v >= 1 ? 4 : 3); break;
    case 4: {
      DuckingParams p;
      // Starts from the present record so that the key buffer pointer, which isn't in the stream,
      // survives the copy back.
      std::memcpy(&p, record_, sizeof p);
      p.mode = ChunkBody_U8(r) != 0 ? 1 : 0;
      p.threshold = ChunkBody_F32(r);
      p.ratio = ChunkBody_F32(r);
      p.attackMs = ChunkBody_F32(r);
      p.releaseMs = ChunkBody_F32(r);
      if (v >= 2) {
        p.keyGain = ChunkBody_F32(r);
      } else {
        // Four bytes stand here in the older versions too. They are skipped to stay aligned with
        // the stream, and keyGain remains 1.5.
        ChunkBody_Skip(r, 4);
      }
      std::memcpy(record_, &p, sizeof p);
      break;
    }
    case 5:
      // The stream has the first two words swapped against the record; Save writes them in the
      // same order.
      SetF(1, ChunkBody_F32(r));
      SetF(0, ChunkBody_F32(r));
      ReadF(r, 2, 3);
      break;
    case 6:
      ReadF(r, 0, 23);
      SetU(24, ChunkBody_U32(r));
      SetF(25, ChunkBody_F32(r));
      break;
    default:
      SetF(0, ChunkBody_F32(r));
      SetF(3, ChunkBody_F32(r));
      ReadF(r, 1, 2);
      break;
  }
  return ChunkBody_Ok(r);
}

// Writes the newest layout, so each case must match the branch that Load takes for the version in
// kTypeVersions. A changed layout needs a higher version there and a branch in Load for the old
// one.
void Block::Save(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, kTypeVersions[type_]);
  auto floats = [this, w](uint32_t first, uint32_t last) {
    for (uint32_t i = first; i <= last; ++i) ChunkWriter_WriteF32(w, F(i));
  };
  switch (type_) {
    case 0: floats(0, 5); break;
    case 1:
      ChunkWriter_WriteU32(w, U(0));
      floats(1, 2);
      break;
    case 2: floats(0, 3); break;
    case 3: floats(0, 4); break;
    case 4:
      ChunkWriter_WriteU8(w, record_[0] != 0 ? 1 : 0);
      // Words 1 to 5 have to be threshold, ratio, attack, release and key gain, the order in which
      // Load reads them by name. The pointer behind them is not written.
      floats(1, 5);
      break;
    case 5:
      ChunkWriter_WriteF32(w, F(1));
      ChunkWriter_WriteF32(w, F(0));
      floats(2, 3);
      break;
    case 6:
      floats(0, 23);
      ChunkWriter_WriteU32(w, U(24));
      ChunkWriter_WriteF32(w, F(25));
      break;
    default:
      ChunkWriter_WriteF32(w, F(0));
      ChunkWriter_WriteF32(w, F(3));
      floats(1, 2);
      break;
  }
}

AvlMap g_chains;

void FreeChain(uint32_t, void** value, void*) {
  EffectChain* c = static_cast<EffectChain*>(*value);
  EffectChain_Clear(c);
  delete c;
}

// The ends return the exact inputs, which also clamps t to 0..1 and spares equal values any
// rounding. From 200 to 100 at 0.25 gives 150 + 25 = 175.
float Mix(float from, float to, float t) {
  if (from == to || t <= 0.0f) return from;
  if (t >= 1.0f) return to;
  return (1.0f - t) * from + t * to;
}

}  // namespace

EffectParams* EffectParams_Create(uint32_t type) {
  if (type >= kEffectTypeCount) return nullptr;
  return new (std::nothrow) Block(type);
}

uint32_t EffectParams_TypeSize(uint32_t type) { return type < kEffectTypeCount ? kTypeSizes[type] : 0; }

EffectChain* EffectChain_Create(uint32_t id) {
  // The map takes no new chain while it is being iterated or has entries queued. Null can
  // therefore mean a busy map, an id already in use or no memory.
  if (AvlMap_IsIterated(&g_chains) || g_chains.queueLength != 0 || EffectChain_Find(id)) return nullptr;
  EffectChain* c = new (std::nothrow) EffectChain;
  if (!c) return nullptr;
  c->id = id;
  if (!AvlMap_Insert(&g_chains, id, c)) {
    delete c;
    return nullptr;
  }
  return c;
}

EffectChain* EffectChain_Find(uint32_t id) {
  void** slot = AvlMap_Find(&g_chains, id);
  return slot ? static_cast<EffectChain*>(*slot) : nullptr;
}

void EffectChain_Assign(EffectChain* chain, const EffectChain& source) {
  // Without this test a self-assignment would delete the very blocks it is about to copy.
  if (chain == &source) return;
  EffectChain_Clear(chain, true);
  delete[] chain->blocks;
  chain->blocks = nullptr;
  chain->count = 0;
  if (source.count) {
    chain->blocks = new (std::nothrow) EffectParams*[source.count];
    if (chain->blocks) {
      for (uint32_t i = 0; i < source.count; ++i) {
        EffectParams* b = EffectParams_Create(source.blocks[i]->TypeId());
        if (!b) continue;
        b->CopyFrom(*source.blocks[i]);
        // The count grows only with a block that was really created, so the array has no gaps when
        // an allocation fails.
        chain->blocks[chain->count++] = b;
      }
    }
  }
  delete[] chain->name;
  chain->name = nullptr;
  if (source.name) {
    const size_t n = std::strlen(source.name) + 1;
    chain->name = new (std::nothrow) char[n];
    if (chain->name) std::memcpy(chain->name, source.name, n);
  }
}

// With blocksOnly the array, the count and the name stay and the slots become null; a second clear
// then deletes only nulls.
void EffectChain_Clear(EffectChain* chain, bool blocksOnly) {
  for (uint32_t i = 0; i < chain->count && chain->blocks; ++i) {
    delete chain->blocks[i];
    chain->blocks[i] = nullptr;
  }
  if (blocksOnly) return;
  delete[] chain->blocks;
  chain->blocks = nullptr;
  chain->count = 0;
  delete[] chain->name;
  chain->name = nullptr;
}

void EffectChains_FreeAll() {
  // The callback frees the chains while the map still holds their pointers, so the map has to be
  // destroyed right after.
  AvlMap_ForEachAll(&g_chains, &FreeChain);
  AvlMap_Destroy(&g_chains);
}

uint32_t EffectChains_Count() { return uint32_t(g_chains.count); }

bool EffectChain_ReadBlocks(uint32_t id, const char* name, uint32_t blockCount, ChunkReader* r, bool* ended) {
  *ended = false;
  EffectChain read;
  read.blocks = blockCount ? new (std::nothrow) EffectParams*[blockCount] : nullptr;
  if (blockCount && !read.blocks) return false;
  bool ok = true;
  for (uint32_t i = 0; i < blockCount; ++i) {
    const uint32_t type = ChunkBody_U32(r);
    if (!ChunkBody_Ok(r)) {
      ok = false;
      break;
    }
    if (type >= kEffectTypeCount) {
      Console_PrintfNarrow("ADSP: effect type %u in chain 0x%08X; the rest of the chunk is skipped", type, id);
      *ended = true;
      ok = false;
      break;
    }
    EffectParams* b = EffectParams_Create(type);
    if (!b) {
      ok = false;
      break;
    }
    // Counted before loading, so that a block whose Load fails is still freed by the clear at the
    // end.
    read.blocks[read.count++] = b;
    if (!b->Load(r)) {
      ok = false;
      break;
    }
  }
  if (ok) {
    // The name is only borrowed for the copy in EffectChain_Assign and must be detached before
    // EffectChain_Clear, which would delete the caller's string. If the chain can't be created, an
    // existing one stays unchanged and the result is still true, as the blocks were read in full.
    read.name = const_cast<char*>(name);
    if (EffectChain* c = EffectChain_Create(id)) EffectChain_Assign(c, read);
    read.name = nullptr;
  }
  EffectChain_Clear(&read);
  return ok;
}

void DuckingParams_Blend(const DuckingParams& from, const DuckingParams& to, float t, DuckingParams* out) {
  // A flag can't be mixed, so it switches halfway: 0.49 keeps the old mode, 0.5 takes the new one.
  // The key buffer of out is not written, so it keeps its own.
  out->mode = t >= 0.5f ? to.mode : from.mode;
  out->threshold = Mix(from.threshold, to.threshold, t);
  out->ratio = Mix(from.ratio, to.ratio, t);
  out->attackMs = Mix(from.attackMs, to.attackMs, t);
  out->releaseMs = Mix(from.releaseMs, to.releaseMs, t);
  out->keyGain = Mix(from.keyGain, to.keyGain, t);
}

void MasterEffectParams_Blend(const LimiterParams& from, const LimiterParams& to, float t, LimiterParams* out) {
  out->threshold = Mix(from.threshold, to.threshold, t);
  out->lookAheadMs = Mix(from.lookAheadMs, to.lookAheadMs, t);
  out->releaseMs = Mix(from.releaseMs, to.releaseMs, t);
  out->outputGain = Mix(from.outputGain, to.outputGain, t);
}
