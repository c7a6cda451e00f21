/*
 * Reads, blends and draws the settings blocks of full-screen effects. FSFXEffect_Create picks the
 * class for a type id, Load then reads a version, size and flags header and hands the rest to the
 * type's LoadPayload, and Render passes the settings to the pass code. Types made only of floats
 * share one template driven by a layout table, while the others list their fields by hand in
 * stored order. Blend writes into an existing effect and leaves the fields it does not mix as they
 * were. Textures are tied to texture streaming during loading, so a record's slot is settled by
 * the time Load returns.
 */
#include "render/effects/fullscreen/fsfx_effect.h"

#include <new>

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "render/effects/fullscreen/fsfx_pass_modules.h"
#include "render/effects/fullscreen/fsfx_passes.h"
#include "resources/chunk_body.h"
#include "resources/textures/texture_streaming.h"

// The two ends return an input untouched, so equal inputs or a finished blend carry no rounding
// error. For x = 10, y = 50 and t = 0.25 the mix is 7.5 + 12.5 = 20.
float FSFX_BlendValue(float x, float y, float t) {
  if (x == y || t <= 0.0f) return x;
  if (t >= 1.0f) return y;
  return (1.0f - t) * x + t * y;
}

namespace {
// The effects' own Blend methods hide this name inside their bodies, which is why they call it as
// ::Blend.
void Blend(float* out, float a, float b, float t) { *out = FSFX_BlendValue(a, b, t); }

// Both blend inputs as type T; false when either is of another type.
template <class T>
bool BothAs(const FSFXEffect& a, const FSFXEffect& b, const T** ea, const T** eb) {
  *ea = FSFXEffect_As<T>(&a);
  *eb = FSFXEffect_As<T>(&b);
  // Callers return without writing when this is false, so a mismatched pair leaves the output
  // effect unchanged.
  return *ea && *eb;
}

// Checked reads: a value past the end of the body reads 0 and fails the
// stream, which the record's load then reports.
void ReadF32(ChunkReader* r, float* out) { *out = ChunkBody_F32(r); }
// Same 32 bits taken as signed, so a stored 0xFFFFFFFF becomes -1.
void ReadI32(ChunkReader* r, int32_t* out) { *out = int32_t(ChunkBody_U32(r)); }
void ReadU32(ChunkReader* r, uint32_t* out) { *out = ChunkBody_U32(r); }
// A flag is read as one byte, and each non-zero value counts as true.
void ReadBool(ChunkReader* r, bool* out) { *out = ChunkBody_U8(r) != 0; }

// Registers a streamed texture name in the current texture group; the slot,
// or -1 for an empty name or a full table.
int32_t RegisterTexture(const String& name) {
  if (String_IsEmpty(&name)) return -1;
  bool wasNew = false;
  const int32_t slot = TextureStreaming_AddTexture(name.data, TextureStreaming_CurrentGroup(), &wasNew);
  // Only a name that was really added triggers the rebuild; a repeated name just gets its slot
  // back.
  if (wasNew) TextureStreaming_RebuildIndex();
  return slot;
}

// Reads the mask fields in stored order but does not touch the slot; the caller registers the name
// afterwards. Without the aspect field in the record, aspect keeps its present value, false on a
// new effect.
void ReadMask(ChunkReader* r, FsfxMask* m, bool withAspect) {
  ChunkReader_ReadStringOwned(r, &m->name);
  ReadF32(r, &m->offsetX);
  ReadF32(r, &m->offsetY);
  ReadF32(r, &m->scaleX);
  ReadF32(r, &m->scaleY);
  if (withAspect) ReadBool(r, &m->aspect);
}

// Only the placement blends. The name, slot and aspect of the output stay, so it must already hold
// the mask it is to show.
void BlendMask(FsfxMask* out, const FsfxMask& a, const FsfxMask& b, float t) {
  Blend(&out->offsetX, a.offsetX, b.offsetX, t);
  Blend(&out->offsetY, a.offsetY, b.offsetY, t);
  Blend(&out->scaleX, a.scaleX, b.scaleX, t);
  Blend(&out->scaleY, a.scaleY, b.scaleY, t);
}

}  // namespace

// The float types: defaults, stored order (indexes into the in-memory
// array) and which values blend.
namespace fsfx_float_layouts {
// Twelve entries are enough for the largest type, double vision; shorter types leave the tail at
// zero and loop only to their own count.
struct FloatLayout {
  float defaults[12];
  // Entry i is the place in v that receives the i-th stored float, so the record order can differ
  // from the order in memory.
  uint8_t stored[12];
  // Bit i stands for v[i], counted in memory order and not in stored order.
  uint32_t blendMask;
};
// Declared without a body, so a float type that lacks its own layout fails to compile instead of
// getting silent zeros.
template <uint32_t kType>
struct FloatTraits;
template <>
struct FloatTraits<kFsfxBrightnessContrast> {
  static constexpr FloatLayout kLayout{{0, 0}, {0, 1}, 0x3};
};
template <>
struct FloatTraits<kFsfxRadialBlur> {
  static constexpr FloatLayout kLayout{{1, 0, 0, 0, 0}, {0, 1, 2, 3, 4}, 0x1F};
};
template <>
struct FloatTraits<kFsfxGamma> {
  static constexpr FloatLayout kLayout{{1}, {0}, 0x1};
};
template <>
struct FloatTraits<kFsfxGammaRgb> {
  static constexpr FloatLayout kLayout{{1, 1, 1}, {0, 1, 2}, 0x7};
};
template <>
struct FloatTraits<kFsfxDesaturateTint> {
  static constexpr FloatLayout kLayout{{50, 100, 100, 100}, {0, 1, 2, 3}, 0xF};
};
template <>
struct FloatTraits<kFsfxDoubleVision> {
  // The one layout whose stored order differs from memory: the first float in the record is
  // kDvOffsetX1 and lands in v[4], while the fifth is kDvFrequency1 and lands in v[0].
  static constexpr FloatLayout kLayout{{},
                                       {kDvOffsetX1, kDvOffsetY1, kDvWobbleX1, kDvWobbleY1, kDvFrequency1, kDvPhase1,
                                        kDvOffsetX2, kDvOffsetY2, kDvWobbleX2, kDvWobbleY2, kDvFrequency2, kDvPhase2},
                                       0xFFF};
};
template <>
struct FloatTraits<kFsfxMotionBlur> {
  // 0xD is binary 1101, so bit 1 is clear and v[1], kMbSpare, keeps the output's own value in a
  // blend.
  static constexpr FloatLayout kLayout{{0.5f, 0, 1.2f, 0.8f}, {0, 1, 2, 3}, 0xD};
};
template <>
struct FloatTraits<kFsfxBokehDof> {
  static constexpr FloatLayout kLayout{{0.4f, 2.0f, 0, 0, 0, 50, 65}, {0, 1, 2, 3, 4, 5, 6}, 0x7F};
};
}  // namespace fsfx_float_layouts
using fsfx_float_layouts::FloatTraits;

// ---- the base record -------------------------------------------------------------
bool FSFXEffect::Load(ChunkReader* r) {
  uint32_t version = 0, size = 0;
  ReadU32(r, &version);
  ReadU32(r, &size);
  ReadU32(r, &flags);
  // The size and version are used only once the whole header is known to have been read.
  if (!ChunkBody_Ok(r)) return false;
  // Skipping by the stated size keeps the stream in step with the next record. The result is still
  // true when the skip works, and the flags just read stay in force over default settings.
  if (!ReadsVersion(version)) return ChunkBody_Skip(r, size);
  const uint32_t begin = r->Tell();
  LoadPayload(r, version);
  if (!ChunkBody_Ok(r)) return false;
  const uint32_t consumed = r->Tell() - begin;
  // Checked before the subtraction below, which is unsigned and would wrap to a huge skip. A
  // payload that reads 48 bytes from a record stating 16 is reported as 32 bytes too long and
  // fails the load.
  if (consumed > size) {
    Console_PrintfNarrow("FSX2: effect type %u version %u reads %u bytes past its stated size %u", GetTypeId(),
                         version, consumed - size, size);
    return false;
  }
  // Bytes the type does not know are passed over: a stated size of 24 with 20 consumed skips 4, so
  // the next record starts where the size says.
  return ChunkBody_Skip(r, size - consumed);
}

// ---- the float types ------------------------------------------------------------
template <uint32_t kType, uint32_t kCount>
FSFXFloatEffect<kType, kCount>::FSFXFloatEffect() {
  for (uint32_t i = 0; i < kCount; ++i) v[i] = FloatTraits<kType>::kLayout.defaults[i];
}

template <uint32_t kType, uint32_t kCount>
void FSFXFloatEffect<kType, kCount>::LoadPayload(ChunkReader* r, uint32_t) {
  // The version is ignored because the base Load only lets version 1 through for these types.
  for (uint32_t i = 0; i < kCount; ++i) ReadF32(r, &v[FloatTraits<kType>::kLayout.stored[i]]);
}

template <uint32_t kType, uint32_t kCount>
void FSFXFloatEffect<kType, kCount>::Blend(const FSFXEffect& a, const FSFXEffect& b, float t) {
  const FSFXFloatEffect* ea = nullptr;
  const FSFXFloatEffect* eb = nullptr;
  if (!BothAs(a, b, &ea, &eb)) return;
  // A value whose mask bit is clear is not written at all, so it holds whatever this effect had
  // before.
  for (uint32_t i = 0; i < kCount; ++i)
    if (FloatTraits<kType>::kLayout.blendMask & (1u << i)) v[i] = FSFX_BlendValue(ea->v[i], eb->v[i], t);
}

template <uint32_t kType, uint32_t kCount>
FSFXFloatEffect<kType, kCount>::~FSFXFloatEffect() {
  // The address of v is what Render hands to the motion blur, so it is given up here while the
  // array still exists. For the other types this destructor does nothing of its own.
  if constexpr (kType == kFsfxMotionBlur) MotionBlur_ForgetEffect(v);
}

template <uint32_t kType, uint32_t kCount>
void FSFXFloatEffect<kType, kCount>::Render(float weight) {
  // The branch is chosen at compile time: three types go to their own pass module and the rest
  // share one renderer that is told the type id.
  if constexpr (kType == kFsfxMotionBlur) MotionBlur_Render(v, weight);
  else if constexpr (kType == kFsfxRadialBlur) RadialBlur_Render(v, weight);
  else if constexpr (kType == kFsfxBokehDof) BokehDof_Render(v, weight);
  else FSFX_RenderFloatEffect(kType, v, weight);
}

// The template bodies live in this source and not in the header, so other units link against these
// instantiations. A new float type needs a line here, a layout above with a matching count, and a
// case in the factory.
template class FSFXFloatEffect<kFsfxBrightnessContrast, 2>;
template class FSFXFloatEffect<kFsfxRadialBlur, 5>;
template class FSFXFloatEffect<kFsfxGamma, 1>;
template class FSFXFloatEffect<kFsfxGammaRgb, 3>;
template class FSFXFloatEffect<kFsfxDesaturateTint, 4>;
template class FSFXFloatEffect<kFsfxDoubleVision, 12>;
template class FSFXFloatEffect<kFsfxMotionBlur, 4>;
template class FSFXFloatEffect<kFsfxBokehDof, 7>;

// ---- type 0 ---------------------------------------------------------------------
void FSFXSettings::LoadPayload(ChunkReader* r, uint32_t) {
  ReadBool(r, &switchOn);
  ReadU32(r, &value1);
  ReadU32(r, &value2);
  ReadU32(r, &value3);
}

// ---- type 2 ---------------------------------------------------------------------
void FSFXNoise::LoadPayload(ChunkReader* r, uint32_t version) {
  // Only version 3 stores the hash, and it comes ahead of the intensity, so this test must stay
  // first.
  if (version == 3) ReadU32(r, &textureHash);
  ReadF32(r, &intensity);
  // A version 1 record ends after the intensity; the repeats then keep their default of 32 and the
  // hash stays 0 on a new effect.
  if (version >= 2) {
    ReadU32(r, &repeatX);
    ReadU32(r, &repeatY);
    // Version 2 names the texture and keeps only its hash; version 3 stores
    // the hash first and the name is not used.
    String name;
    ChunkReader_ReadStringOwned(r, &name);
    if (version == 2) textureHash = String_NameHash(&name);
  }
  // This only looks the hash up and never adds a texture, unlike RegisterTexture, so the texture
  // must be registered before this record loads. Hash 0 gives -1 without a lookup.
  textureSlot = textureHash ? TextureStreaming_FindSlot(textureHash) : -1;
}

void FSFXNoise::Blend(const FSFXEffect& a, const FSFXEffect& b, float t) {
  const FSFXNoise* ea = nullptr;
  const FSFXNoise* eb = nullptr;
  // The intensity is the only value that mixes; the texture and its repeats stay those of the
  // output.
  if (BothAs(a, b, &ea, &eb)) ::Blend(&intensity, ea->intensity, eb->intensity, t);
}

// ---- type 10 --------------------------------------------------------------------
void FSFXAdvancedBloom::LoadPayload(ChunkReader* r, uint32_t) {
  // The reads follow the record and not the member order of the class: saturation, for one, is
  // stored before iterations. Reordering them shifts every later field.
  for (float& c : threshold) ReadF32(r, &c);
  for (float& c : colour) ReadF32(r, &c);
  ReadF32(r, &blurSpread);
  ReadF32(r, &saturation);
  ReadBool(r, &accumulate);
  ReadF32(r, &decay);
  ReadI32(r, &iterations);
  ReadBool(r, &secondSwitch);
  ReadF32(r, &inputScale);
}

void FSFXAdvancedBloom::Blend(const FSFXEffect& a, const FSFXEffect& b, float t) {
  const FSFXAdvancedBloom* ea = nullptr;
  const FSFXAdvancedBloom* eb = nullptr;
  // Blur spread, iterations and the two switches are left out of the blend below and keep the
  // output's values.
  if (!BothAs(a, b, &ea, &eb)) return;
  for (int i = 0; i < 3; ++i) {
    ::Blend(&threshold[i], ea->threshold[i], eb->threshold[i], t);
    ::Blend(&colour[i], ea->colour[i], eb->colour[i], t);
  }
  ::Blend(&saturation, ea->saturation, eb->saturation, t);
  ::Blend(&decay, ea->decay, eb->decay, t);
  ::Blend(&inputScale, ea->inputScale, eb->inputScale, t);
}

// ---- type 11 --------------------------------------------------------------------
void FSFXColourMap::LoadPayload(ChunkReader* r, uint32_t) {
  ChunkReader_ReadStringOwned(r, &textureName);
  // Done after the name has been read, since the name is the key; an empty one leaves the slot at
  // -1.
  textureSlot = RegisterTexture(textureName);
}

// ---- type 12 --------------------------------------------------------------------
void FSFXGaussianDof::LoadPayload(ChunkReader* r, uint32_t version) {
  ReadF32(r, &blurSpread);
  ReadI32(r, &iterations);
  ReadBool(r, &switchOn);
  ReadF32(r, &desaturation);
  for (float& f : focus) ReadF32(r, &f);
  ReadF32(r, &bleedScale);
  // Each version extends the one before: version 1 stops at bleedScale and leaves the mask slot at
  // its default -1, version 2 adds the mask and version 3 its aspect flag.
  if (version >= 2) {
    ReadMask(r, &mask, version >= 3);
    mask.slot = RegisterTexture(mask.name);
  }
}

void FSFXGaussianDof::Blend(const FSFXEffect& a, const FSFXEffect& b, float t) {
  const FSFXGaussianDof* ea = nullptr;
  const FSFXGaussianDof* eb = nullptr;
  if (!BothAs(a, b, &ea, &eb)) return;
  // The four focus values mix one by one, each with its counterpart, with no check that they stay
  // in order.
  for (int i = 0; i < 4; ++i) ::Blend(&focus[i], ea->focus[i], eb->focus[i], t);
  ::Blend(&blurSpread, ea->blurSpread, eb->blurSpread, t);
  ::Blend(&desaturation, ea->desaturation, eb->desaturation, t);
  ::Blend(&bleedScale, ea->bleedScale, eb->bleedScale, t);
  ::Blend(&spare, ea->spare, eb->spare, t);
  // The mask's texture does not change with t, only where it is placed.
  BlendMask(&mask, ea->mask, eb->mask, t);
}

// ---- type 13 --------------------------------------------------------------------
void FSFXFishEye::LoadPayload(ChunkReader* r, uint32_t version) {
  ReadF32(r, &scaleX);
  ReadF32(r, &scaleY);
  ReadF32(r, &angle);
  ReadF32(r, &strength);
  ReadI32(r, &projection);
  // The tests build on each other, so a version 3 record carries the pulse fields and the
  // threshold but no mask. Fields that a record lacks keep their defaults.
  if (version >= 2) {
    ReadI32(r, &pulseFlags);
    ReadF32(r, &pulseLow);
    ReadF32(r, &pulseHigh);
    ReadF32(r, &pulseFrequency);
  }
  if (version >= 3) ReadF32(r, &pulseThreshold);
  // Version 6 adds no field over version 5; it differs only in how scaleY is taken. A stored 0.8
  // loads as 0.45 from version 5 and as 0.8 from version 6.
  if (version >= 4) {
    ReadMask(r, &mask, version >= 5);
    mask.slot = RegisterTexture(mask.name);
  }
  // Records before version 6 were authored for a 16:9 height.
  if (version < 6) scaleY *= 0.5625f;
}

void FSFXFishEye::Blend(const FSFXEffect& a, const FSFXEffect& b, float t) {
  const FSFXFishEye* ea = nullptr;
  const FSFXFishEye* eb = nullptr;
  // The projection and the pulse flags are discrete and are not blended, so the output must
  // already have them set.
  if (!BothAs(a, b, &ea, &eb)) return;
  ::Blend(&scaleX, ea->scaleX, eb->scaleX, t);
  ::Blend(&scaleY, ea->scaleY, eb->scaleY, t);
  ::Blend(&angle, ea->angle, eb->angle, t);
  ::Blend(&strength, ea->strength, eb->strength, t);
  ::Blend(&pulseLow, ea->pulseLow, eb->pulseLow, t);
  ::Blend(&pulseHigh, ea->pulseHigh, eb->pulseHigh, t);
  ::Blend(&pulseFrequency, ea->pulseFrequency, eb->pulseFrequency, t);
  ::Blend(&pulseThreshold, ea->pulseThreshold, eb->pulseThreshold, t);
  BlendMask(&mask, ea->mask, eb->mask, t);
}

// ---- type 16 --------------------------------------------------------------------
void FSFXTextureBlend::LoadPayload(ChunkReader* r, uint32_t version) {
  ChunkReader_ReadStringOwned(r, &textureName);
  ReadF32(r, &blendAmount);
  ReadF32(r, &offsetX);
  ReadF32(r, &offsetY);
  ReadF32(r, &scaleX);
  ReadF32(r, &scaleY);
  ReadF32(r, &rotation);
  ReadI32(r, &blendMode);
  // Version 0 is valid for this type and has neither flag; version 1 adds the first and version 2
  // both.
  if (version >= 1) ReadBool(r, &aspect);
  if (version >= 2) ReadBool(r, &clamp);
  textureSlot = RegisterTexture(textureName);
}

void FSFXTextureBlend::Blend(const FSFXEffect& a, const FSFXEffect& b, float t) {
  const FSFXTextureBlend* ea = nullptr;
  const FSFXTextureBlend* eb = nullptr;
  // The texture, blend mode and the aspect, clamp and border flags stay those of the output.
  if (!BothAs(a, b, &ea, &eb)) return;
  ::Blend(&blendAmount, ea->blendAmount, eb->blendAmount, t);
  ::Blend(&offsetX, ea->offsetX, eb->offsetX, t);
  ::Blend(&offsetY, ea->offsetY, eb->offsetY, t);
  ::Blend(&scaleX, ea->scaleX, eb->scaleX, t);
  ::Blend(&scaleY, ea->scaleY, eb->scaleY, t);
  ::Blend(&rotation, ea->rotation, eb->rotation, t);
}

// ---- type 17 --------------------------------------------------------------------
void FSFXColourTable::LoadPayload(ChunkReader* r, uint32_t) {
  ChunkReader_ReadStringOwned(r, &tableName);
  // No streaming slot is taken for a table; the name and its hash are both kept.
  tableHash = String_NameHash(&tableName);
}

// ---- type 19 --------------------------------------------------------------------
void FSFXCustomFilter::LoadPayload(ChunkReader* r, uint32_t) {
  int32_t index = -1;
  ReadI32(r, &index);
  // The record names one filter by number, from 0 to 5. A number outside that range switches
  // nothing on, and ActiveFilter then returns -1 on a new effect.
  if (index >= 0 && index < int32_t(kFilterCount)) filters[index] = true;
}

int32_t FSFXCustomFilter::ActiveFilter() const {
  // The lowest index wins when several are on: with 2 and 4 set the answer is 2.
  for (uint32_t i = 0; i < kFilterCount; ++i)
    if (filters[i]) return int32_t(i);
  return -1;
}

// ---- the front end's types ------------------------------------------------------
bool FSFXGameTexture::Load(ChunkReader* r) {
  uint32_t version = 0, size = 0;
  ReadU32(r, &version);
  ReadU32(r, &size);
  ReadU32(r, &flags);
  // Reset ahead of the checks, so that a failed read or a skipped version cannot leave the slot,
  // name or extra word of an earlier load.
  textureSlot = -2;
  String_Free(&textureName);
  extra = 0;
  if (!ChunkBody_Ok(r)) return false;
  if (version != 1) return ChunkBody_Skip(r, size);
  // Every field is read within the stated size: a record that ends early
  // leaves the rest at 0, and a name without its terminator inside the
  // record stops at the record's end instead of reading into the next one.
  // The name itself is not kept.
  uint32_t left = size;
  uint32_t hash = 0;
  bool ended = false;
  if (left >= 8) {
    ReadU32(r, &hash);
    ReadU32(r, &extra);
    left -= 8;
    if (!ChunkBody_Ok(r)) return false;
    // The name goes by four bytes at a time and ends with the word that holds a zero byte. A size
    // of 16 leaves 8 after the two header words, enough for a five-letter name: four letters, then
    // the fifth and its terminator.
    while (!ended && left >= 4) {
      uint8_t word[4];
      if (!ChunkReader_ReadChecked(r, word, 4)) return false;
      left -= 4;
      ended = !word[0] || !word[1] || !word[2] || !word[3];
    }
  }
  // Only a warning: a hash that was read is still used below, and a record under 8 bytes goes on
  // with hash 0 and slot -1.
  if (!ended)
    Console_PrintfNarrow("FSX2: texture effect record of %u bytes ends before its name does; the rest is ignored",
                         size);
  textureHash = hash;
  textureSlot = hash ? TextureStreaming_FindSlot(hash) : -1;
  // Passes over what follows the name, including a tail shorter than one word.
  return ChunkBody_Skip(r, left);
}

void FSFXGameSwitch::LoadPayload(ChunkReader* r, uint32_t) {
  uint32_t a = 0, b = 0;
  ReadU32(r, &a);
  ReadU32(r, &b);
  // Only bit 0 counts, so a stored 2 reads as off and a stored 3 as on.
  switch1 = (a & 1u) != 0;
  switch2 = (b & 1u) != 0;
}

// ---- the factory ----------------------------------------------------------------
FSFXEffect* FSFXEffect_Create(uint32_t typeId) {
  // The caller owns the result and deletes it through the virtual destructor. An unknown id and a
  // failed allocation both give null, so null alone does not tell which happened.
  switch (typeId) {
    case kFsfxSettings: return new (std::nothrow) FSFXSettings;
    case kFsfxBrightnessContrast: return new (std::nothrow) FSFXBrightnessContrast;
    case kFsfxNoise: return new (std::nothrow) FSFXNoise;
    case kFsfxRadialBlur: return new (std::nothrow) FSFXRadialBlur;
    case kFsfxGamma: return new (std::nothrow) FSFXGamma;
    case kFsfxGammaRgb: return new (std::nothrow) FSFXGammaRgb;
    case kFsfxDesaturateTint: return new (std::nothrow) FSFXDesaturateTint;
    case kFsfxAdvancedBloom: return new (std::nothrow) FSFXAdvancedBloom;
    case kFsfxColourMap: return new (std::nothrow) FSFXColourMap;
    case kFsfxGaussianDof: return new (std::nothrow) FSFXGaussianDof;
    case kFsfxFishEye: return new (std::nothrow) FSFXFishEye;
    case kFsfxDoubleVision: return new (std::nothrow) FSFXDoubleVision;
    case kFsfxMotionBlur: return new (std::nothrow) FSFXMotionBlur;
    case kFsfxTextureBlend: return new (std::nothrow) FSFXTextureBlend;
    case kFsfxColourTable: return new (std::nothrow) FSFXColourTable;
    case kFsfxBokehDof: return new (std::nothrow) FSFXBokehDof;
    case kFsfxCustomFilter: return new (std::nothrow) FSFXCustomFilter;
    case kFsfxGameTexture: return new (std::nothrow) FSFXGameTexture;
    case kFsfxGameSwitch: return new (std::nothrow) FSFXGameSwitch;
    default: return nullptr;
  }
}
