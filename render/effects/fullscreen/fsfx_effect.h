// Full-screen effect settings: one typed block of settings of a preset (a
// brightness and contrast, a bloom, a depth of field ...) that reads itself
// from a preset record, copies and blends itself and draws its own pass with
// a weight between 0 and 1.
//
//   FSFXEffect* e = FSFXEffect_Create(kFsfxBrightnessContrast);  // null: unknown type
//   if (e && e->Load(r)) preset.Append(e);   // record: version, size, flags, payload
//   out->Blend(*fromA, *fromB, 0.25f);        // same type only
//   if (e->flags & 1) e->Render(weight);
//   delete e;
//
// The types with a pass of their own draw it in Render; the others keep their
// settings for the passes and pages that look them up by GetTypeId.
#pragma once
#include <cstdint>

#include "foundation/containers/string.h"

class ChunkReader;

enum FsfxEffectType : uint32_t {
  kFsfxSettings = 0,
  kFsfxBrightnessContrast = 1,
  kFsfxNoise = 2,
  kFsfxRadialBlur = 4,
  kFsfxGamma = 7,
  kFsfxGammaRgb = 8,
  kFsfxDesaturateTint = 9,
  kFsfxAdvancedBloom = 10,
  kFsfxColourMap = 11,
  kFsfxGaussianDof = 12,
  kFsfxFishEye = 13,
  kFsfxDoubleVision = 14,
  kFsfxMotionBlur = 15,
  kFsfxTextureBlend = 16,
  kFsfxColourTable = 17,
  kFsfxBokehDof = 18,
  kFsfxCustomFilter = 19,
  kFsfxGameTexture = 1000,
  kFsfxGameSwitch = 1001,
};

// Bit 0 of the flag word: the preset renderers draw the effect.
constexpr uint32_t kFsfxFlagEnabled = 1u;
constexpr uint32_t kFsfxDefaultFlags = 0x7Fu;

// blend(x, y, t): x when x = y or t <= 0, y when t >= 1, else the linear mix.
float FSFX_BlendValue(float x, float y, float t);

class FSFXEffect {
 public:
  virtual ~FSFXEffect() = default;
  // A new effect of the same type with the same flags and settings.
  virtual FSFXEffect* Clone() const = 0;
  // Draws the pass scaled by the weight (nothing for the types without one).
  virtual void Render(float /*weight*/) {}
  virtual uint32_t GetTypeId() const = 0;
  // Reads the effect record: version, payload size, flags, payload. A
  // version the type does not read is skipped by its size and the settings
  // keep their defaults. False when the stream fails or the payload read
  // runs past its stated size.
  virtual bool Load(ChunkReader* r);
  virtual bool HasTexture() const { return false; }
  // The texture-streaming slot of the effect's texture; -2 for the types
  // without one.
  virtual int32_t GetTextureSlot() const { return -2; }
  virtual const char* GetTextureName() const { return nullptr; }
  virtual bool IsFullscreenEffect() const { return true; }
  // Sets the blendable settings from the same-type effects a and b.
  virtual void Blend(const FSFXEffect& /*a*/, const FSFXEffect& /*b*/, float /*t*/) {}
  // The highest record version Load reads.
  virtual uint32_t GetVersion() const = 0;

  uint32_t flags = kFsfxDefaultFlags;

 protected:
  virtual bool ReadsVersion(uint32_t version) const { return version == GetVersion(); }
  // The type's fields of a version it reads.
  virtual void LoadPayload(ChunkReader* r, uint32_t version) = 0;
};

// A new effect of the type with its defaults, or null for 3, 5, 6, any id
// not listed and a failed allocation.
FSFXEffect* FSFXEffect_Create(uint32_t typeId);

// ---- the types ------------------------------------------------------------------
// Types whose settings are only floats keep them in one array, in the order
// of the in-memory record; the named indexes below address them.
template <uint32_t kType, uint32_t kCount>
class FSFXFloatEffect : public FSFXEffect {
 public:
  static constexpr uint32_t kTypeId = kType;
  FSFXFloatEffect();
  // The motion blur's console variables never outlive the fields they write.
  ~FSFXFloatEffect() override;
  FSFXFloatEffect(const FSFXFloatEffect&) = default;
  FSFXFloatEffect& operator=(const FSFXFloatEffect&) = default;
  FSFXEffect* Clone() const override { return new FSFXFloatEffect(*this); }
  uint32_t GetTypeId() const override { return kType; }
  uint32_t GetVersion() const override { return 1; }
  void Blend(const FSFXEffect& a, const FSFXEffect& b, float t) override;
  void Render(float weight) override;
  float v[kCount];
  bool switchOn = false;  // type 18's switch; neither stored nor blended

 protected:
  void LoadPayload(ChunkReader* r, uint32_t version) override;
};

using FSFXBrightnessContrast = FSFXFloatEffect<kFsfxBrightnessContrast, 2>;
enum : uint32_t { kBcBrightness = 0, kBcContrast = 1 };
using FSFXRadialBlur = FSFXFloatEffect<kFsfxRadialBlur, 5>;
enum : uint32_t { kRbZoom = 0, kRbStrength, kRbSpare, kRbOffsetX, kRbOffsetY };
using FSFXGamma = FSFXFloatEffect<kFsfxGamma, 1>;
using FSFXGammaRgb = FSFXFloatEffect<kFsfxGammaRgb, 3>;
using FSFXDesaturateTint = FSFXFloatEffect<kFsfxDesaturateTint, 4>;
enum : uint32_t { kDtStrength = 0, kDtTintR, kDtTintG, kDtTintB };
using FSFXDoubleVision = FSFXFloatEffect<kFsfxDoubleVision, 12>;
enum : uint32_t {
  kDvFrequency1 = 0, kDvPhase1, kDvFrequency2, kDvPhase2,
  kDvOffsetX1, kDvOffsetY1, kDvWobbleX1, kDvWobbleY1,
  kDvOffsetX2, kDvOffsetY2, kDvWobbleX2, kDvWobbleY2,
};
using FSFXMotionBlur = FSFXFloatEffect<kFsfxMotionBlur, 4>;
enum : uint32_t { kMbBlurAmount = 0, kMbSpare, kMbDepthCutoffFrom, kMbDepthCutoffTo };
using FSFXBokehDof = FSFXFloatEffect<kFsfxBokehDof, 7>;
enum : uint32_t { kBkSpare = 0, kBkBlurSize, kBkRotation, kBkDepth0, kBkDepth1, kBkDepth2, kBkDepth3 };

// Type 0: a switch and three 4-byte values; no pass, not blended.
class FSFXSettings : public FSFXEffect {
 public:
  static constexpr uint32_t kTypeId = kFsfxSettings;
  FSFXEffect* Clone() const override { return new FSFXSettings(*this); }
  uint32_t GetTypeId() const override { return kTypeId; }
  uint32_t GetVersion() const override { return 1; }
  bool switchOn = false;
  uint32_t value1 = 0, value2 = 0, value3 = 0;

 protected:
  void LoadPayload(ChunkReader* r, uint32_t version) override;
};

// Type 2: film grain. The pass takes the weight as its strength.
class FSFXNoise : public FSFXEffect {
 public:
  static constexpr uint32_t kTypeId = kFsfxNoise;
  FSFXEffect* Clone() const override { return new FSFXNoise(*this); }
  uint32_t GetTypeId() const override { return kTypeId; }
  uint32_t GetVersion() const override { return 3; }
  void Render(float weight) override;
  bool HasTexture() const override { return true; }
  int32_t GetTextureSlot() const override { return textureSlot; }
  const char* GetTextureName() const override { return textureName.data; }
  void Blend(const FSFXEffect& a, const FSFXEffect& b, float t) override;
  float intensity = 0.0f;
  String textureName;
  int32_t textureSlot = -1;
  uint32_t repeatX = 32, repeatY = 32;
  uint32_t textureHash = 0;

 protected:
  bool ReadsVersion(uint32_t version) const override { return version >= 1 && version <= 3; }
  void LoadPayload(ChunkReader* r, uint32_t version) override;
};

class FSFXAdvancedBloom : public FSFXEffect {
 public:
  static constexpr uint32_t kTypeId = kFsfxAdvancedBloom;
  void Render(float weight) override;
  FSFXEffect* Clone() const override { return new FSFXAdvancedBloom(*this); }
  uint32_t GetTypeId() const override { return kTypeId; }
  uint32_t GetVersion() const override { return 1; }
  void Blend(const FSFXEffect& a, const FSFXEffect& b, float t) override;
  float threshold[3] = {0.5f, 0.5f, 0.5f};
  float colour[3] = {1.0f, 0.6f, 0.2f};
  float blurSpread = 2.0f;
  int32_t iterations = 2;
  float saturation = 0.5f;
  bool accumulate = true;
  float decay = 0.3f;
  bool secondSwitch = false;
  float inputScale = 0.5f;

 protected:
  void LoadPayload(ChunkReader* r, uint32_t version) override;
};

class FSFXColourMap : public FSFXEffect {
 public:
  static constexpr uint32_t kTypeId = kFsfxColourMap;
  FSFXEffect* Clone() const override { return new FSFXColourMap(*this); }
  uint32_t GetTypeId() const override { return kTypeId; }
  uint32_t GetVersion() const override { return 0; }
  void Render(float weight) override;
  bool HasTexture() const override { return true; }
  int32_t GetTextureSlot() const override { return textureSlot; }
  const char* GetTextureName() const override { return textureName.data; }
  String textureName;
  int32_t textureSlot = -1;

 protected:
  void LoadPayload(ChunkReader* r, uint32_t version) override;
};

// The mask texture block of the depth-of-field and fish-eye types.
struct FsfxMask {
  String name;
  int32_t slot = -1;
  float offsetX = 0.0f, offsetY = 0.0f;
  float scaleX = 1.0f, scaleY = 1.0f;
  bool aspect = false;
};

class FSFXGaussianDof : public FSFXEffect {
 public:
  static constexpr uint32_t kTypeId = kFsfxGaussianDof;
  void Render(float weight) override;
  FSFXEffect* Clone() const override { return new FSFXGaussianDof(*this); }
  uint32_t GetTypeId() const override { return kTypeId; }
  uint32_t GetVersion() const override { return 3; }
  bool HasTexture() const override { return true; }
  int32_t GetTextureSlot() const override { return mask.slot; }
  const char* GetTextureName() const override { return mask.name.data; }
  void Blend(const FSFXEffect& a, const FSFXEffect& b, float t) override;
  float focus[4] = {0.0f, 10.0f, 50.0f, 60.0f};
  float blurSpread = 2.0f;
  int32_t iterations = 2;
  float desaturation = 0.0f;
  float bleedScale = 1.25f;
  bool switchOn = false;
  float spare = 0.0f;
  FsfxMask mask;

 protected:
  bool ReadsVersion(uint32_t version) const override { return version >= 1 && version <= 3; }
  void LoadPayload(ChunkReader* r, uint32_t version) override;
};

class FSFXFishEye : public FSFXEffect {
 public:
  static constexpr uint32_t kTypeId = kFsfxFishEye;
  void Render(float weight) override;
  FSFXEffect* Clone() const override { return new FSFXFishEye(*this); }
  uint32_t GetTypeId() const override { return kTypeId; }
  // Reads versions 1 to 6 and answers 5, as stored data expects.
  uint32_t GetVersion() const override { return 5; }
  bool HasTexture() const override { return true; }
  int32_t GetTextureSlot() const override { return mask.slot; }
  const char* GetTextureName() const override { return mask.name.data; }
  void Blend(const FSFXEffect& a, const FSFXEffect& b, float t) override;
  float scaleX = 1.0f, scaleY = 1.0f;
  float angle = 1.5707964f;
  float strength = 1.0f;
  int32_t projection = 1;
  int32_t pulseFlags = 0;
  float pulseLow = 0.0f, pulseHigh = 1.0f, pulseFrequency = 1.0f, pulseThreshold = 0.0f;
  FsfxMask mask;

 protected:
  bool ReadsVersion(uint32_t version) const override { return version >= 1 && version <= 6; }
  void LoadPayload(ChunkReader* r, uint32_t version) override;
};

class FSFXTextureBlend : public FSFXEffect {
 public:
  static constexpr uint32_t kTypeId = kFsfxTextureBlend;
  FSFXEffect* Clone() const override { return new FSFXTextureBlend(*this); }
  uint32_t GetTypeId() const override { return kTypeId; }
  uint32_t GetVersion() const override { return 2; }
  void Render(float weight) override;
  bool HasTexture() const override { return true; }
  int32_t GetTextureSlot() const override { return textureSlot; }
  const char* GetTextureName() const override { return textureName.data; }
  void Blend(const FSFXEffect& a, const FSFXEffect& b, float t) override;
  String textureName;
  int32_t textureSlot = -1;
  float blendAmount = 1.0f;
  float offsetX = 0.0f, offsetY = 0.0f;
  float scaleX = 1.0f, scaleY = 1.0f;
  float rotation = 0.0f;  // degrees
  int32_t blendMode = 2;
  bool aspect = false;
  bool clamp = false;
  bool border = false;  // set at run time only

 protected:
  bool ReadsVersion(uint32_t version) const override { return version <= 2; }
  void LoadPayload(ChunkReader* r, uint32_t version) override;
};

class FSFXColourTable : public FSFXEffect {
 public:
  static constexpr uint32_t kTypeId = kFsfxColourTable;
  FSFXEffect* Clone() const override { return new FSFXColourTable(*this); }
  uint32_t GetTypeId() const override { return kTypeId; }
  uint32_t GetVersion() const override { return 1; }
  void Render(float weight) override;
  String tableName;
  uint32_t tableHash = 0;

 protected:
  void LoadPayload(ChunkReader* r, uint32_t version) override;
};

class FSFXCustomFilter : public FSFXEffect {
 public:
  static constexpr uint32_t kTypeId = kFsfxCustomFilter;
  static constexpr uint32_t kFilterCount = 6;
  FSFXEffect* Clone() const override { return new FSFXCustomFilter(*this); }
  uint32_t GetTypeId() const override { return kTypeId; }
  uint32_t GetVersion() const override { return 2; }
  void Render(float weight) override;
  // The first switched-on filter, or -1.
  int32_t ActiveFilter() const;
  bool filters[kFilterCount] = {};
  float saturation = 1.2f;
  float exposure = 1.0f;

 protected:
  bool ReadsVersion(uint32_t version) const override { return version >= 2; }
  void LoadPayload(ChunkReader* r, uint32_t version) override;
};

// Types of the game: a streamed texture named by its hash, and two switches.
//
// The texture record (version 1): hash, extra word, then the name, which is
// read within the record and dropped; the slot is -2 until a version-1
// record is read, then -1 for hash 0 or the slot texture streaming holds
// for the hash (-1: not registered). Other versions keep -2.
class FSFXGameTexture : public FSFXEffect {
 public:
  static constexpr uint32_t kTypeId = kFsfxGameTexture;
  FSFXEffect* Clone() const override { return new FSFXGameTexture(*this); }
  uint32_t GetTypeId() const override { return kTypeId; }
  uint32_t GetVersion() const override { return 1; }
  // Bounds the name by the record's size and leaves the stream at the
  // record's end, whatever the record holds.
  bool Load(ChunkReader* r) override;
  bool HasTexture() const override { return true; }
  int32_t GetTextureSlot() const override { return textureSlot; }
  const char* GetTextureName() const override { return textureName.data ? textureName.data : ""; }
  // Not drawn as a pass of its own.
  bool IsFullscreenEffect() const override { return false; }
  String textureName;  // empty: the stored name is not kept
  uint32_t textureHash = 0;
  int32_t textureSlot = -2;
  uint32_t extra = 0;

 protected:
  void LoadPayload(ChunkReader*, uint32_t) override {}
};

class FSFXGameSwitch : public FSFXEffect {
 public:
  static constexpr uint32_t kTypeId = kFsfxGameSwitch;
  FSFXEffect* Clone() const override { return new FSFXGameSwitch(*this); }
  uint32_t GetTypeId() const override { return kTypeId; }
  uint32_t GetVersion() const override { return 1; }
  bool switch1 = false, switch2 = false;

 protected:
  void LoadPayload(ChunkReader* r, uint32_t version) override;
};

// The effect as type T when its type id matches, else null.
template <class T>
T* FSFXEffect_As(FSFXEffect* e) {
  return e && e->GetTypeId() == T::kTypeId ? static_cast<T*>(e) : nullptr;
}
template <class T>
const T* FSFXEffect_As(const FSFXEffect* e) {
  return e && e->GetTypeId() == T::kTypeId ? static_cast<const T*>(e) : nullptr;
}
