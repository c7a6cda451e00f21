// Animation-set entries: what one cell of a character's animation-set grid
// names. A cell (`AnimSetCell`, `AnimSetCellEx`) is one clip with its
// playback values; a region set (`AnimSetRegionSet`) is up to four
// directional regions, each a fan of up to five clips chosen by the angle
// of movement. Callers read entries only through the virtual answers.
//
//   RegistryObject* o = nullptr;
//   AnimSetEntry_ReadReference(AnimSetEntryRegistry_Get(), reader, &o);
//   AnimSetEntry* e = static_cast<AnimSetEntry*>(o);   // every class of the registry is one
//   uint32_t clip = e ? e->GetAnimation() : 0;
//   if (e) e->Destroy(true);
//
// Entries come from files: every count is bounded by what the stream has
// left, and records of a version above their limit fail.
#pragma once
#include <cstdint>

#include "foundation/containers/registry.h"

class ChunkReader;
struct AnimSetRegion;

constexpr uint32_t kAnimSetCellClass = 0x0F5125B8;
constexpr uint32_t kAnimSetCellExClass = 0xAA26D04F;
constexpr uint32_t kAnimSetRegionSetClass = 0x59952F0F;
constexpr uint32_t kAnimSetRegionItemClass = 0x5DA18984;  // not registered
constexpr uint32_t kAnimSetMaxRegions = 4;
constexpr uint32_t kAnimSetMaxItems = 5;
constexpr float kAnimSetHalfPi = 1.57079632679f;

class AnimSetEntry : public RegistryObject {
 public:
  ~AnimSetEntry() override = default;
  virtual uint32_t GetClassHash() const = 0;
  // A new entry of the class the stream names (the registry's reference form).
  virtual AnimSetEntry* CreateFromStream(ChunkReader* stream);
  bool Read(ChunkReader* stream) override;
  virtual bool Write(ChunkReader* stream) const;
  // Destroys what the entry owns and, with free set, the entry itself.
  virtual void Destroy(bool free);
  virtual uint32_t GetAnimation() const { return 0; }
  virtual float GetSpeedFactor() const { return 1.0f; }
  virtual uint32_t GetHoldingAnim() const { return 0; }
  virtual uint32_t GetItemPoseAnim() const { return 0; }
  virtual float GetPoseMin() const { return 0.0f; }
  virtual float GetPoseMax() const { return 1.0f; }
  virtual uint32_t GetWord1() const { return 0; }
  virtual uint32_t GetWord2() const { return 0; }
  virtual uint32_t GetWord3() const { return 0; }
  virtual uint32_t GetClipWord1() const { return 0; }
  virtual uint32_t GetClipWord2() const { return 0; }
  virtual uint32_t GetLeanAnimA() const { return 0; }
  virtual uint32_t GetLeanAnimB() const { return 0; }
  virtual uint32_t GetExtraWord1() const { return 0; }
  virtual uint32_t GetExtraWord2() const { return 0; }
  virtual uint32_t GetExtraWord3() const { return 0; }
  virtual uint32_t GetExtraWord4() const { return 0; }
  virtual uint32_t GetExtraWord5() const { return 0; }
  virtual uint32_t GetExtraWord6() const { return 0; }
  virtual float GetAngleA() const { return kAnimSetHalfPi; }
  virtual float GetAngleB() const { return kAnimSetHalfPi; }
  virtual int32_t GetTag() const { return -1; }
  virtual uint32_t GetClipFlags() const { return 0; }
  virtual uint32_t GetSetWord() const { return 0; }
  virtual uint32_t GetRegionCount() const { return 0; }
  virtual const AnimSetRegion* GetRegion(uint32_t /*index*/) const { return nullptr; }
  virtual bool HasRegions() const = 0;

  uint32_t TypeKey() const override { return GetClassHash(); }
};

class AnimSetClip : public AnimSetEntry {
 public:
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkReader* stream) const override;
  uint32_t GetAnimation() const override { return animation; }
  float GetSpeedFactor() const override { return speedFactor; }
  uint32_t GetClipWord1() const override { return clipWord1; }
  uint32_t GetClipWord2() const override { return clipWord2; }
  float GetAngleA() const override { return angleA; }
  float GetAngleB() const override { return angleB; }
  uint32_t GetClipFlags() const override { return clipFlags; }
  bool HasRegions() const override { return false; }

  uint32_t animation = 0;
  float speedFactor = 1.0f;
  uint32_t clipWord1 = 0;
  uint32_t clipWord2 = 0;
  uint32_t clipFlags = 0;
  float angleA = kAnimSetHalfPi;
  float angleB = kAnimSetHalfPi;
};

class AnimSetCell : public AnimSetClip {
 public:
  uint32_t GetClassHash() const override { return kAnimSetCellClass; }
  RegistryObject* Clone() const override { return new AnimSetCell(*this); }
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkReader* stream) const override;
  uint32_t GetHoldingAnim() const override { return holdingAnim; }
  uint32_t GetItemPoseAnim() const override { return itemPoseAnim; }
  float GetPoseMin() const override { return poseMin; }
  float GetPoseMax() const override { return poseMax; }
  uint32_t GetWord1() const override { return cellWord1; }
  uint32_t GetWord2() const override { return cellWord2; }
  uint32_t GetWord3() const override { return cellWord3; }
  int32_t GetTag() const override { return tag; }

  uint32_t holdingAnim = 0;
  uint32_t itemPoseAnim = 0;
  float poseMin = 0.0f;
  float poseMax = 0.0f;
  uint32_t cellWord1 = 0, cellWord2 = 0, cellWord3 = 0;
  int32_t tag = -1;
};

class AnimSetCellEx : public AnimSetCell {
 public:
  uint32_t GetClassHash() const override { return kAnimSetCellExClass; }
  RegistryObject* Clone() const override { return new AnimSetCellEx(*this); }
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkReader* stream) const override;
  uint32_t GetExtraWord1() const override { return extraWords[0]; }
  uint32_t GetExtraWord2() const override { return extraWords[1]; }
  uint32_t GetExtraWord3() const override { return extraWords[2]; }
  uint32_t GetExtraWord4() const override { return extraWords[3]; }
  uint32_t GetExtraWord5() const override { return extraWords[4]; }
  uint32_t GetExtraWord6() const override { return extraWords[5]; }

  uint32_t extraWords[6] = {};
};

class AnimSetRegionItem : public AnimSetClip {
 public:
  uint32_t GetClassHash() const override { return kAnimSetRegionItemClass; }
  RegistryObject* Clone() const override { return new AnimSetRegionItem(*this); }
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkReader* stream) const override;
  uint32_t GetHoldingAnim() const override;
  uint32_t GetItemPoseAnim() const override;
  float GetPoseMin() const override;
  float GetPoseMax() const override;
  uint32_t GetWord1() const override;
  uint32_t GetWord2() const override;
  uint32_t GetWord3() const override;
  uint32_t GetLeanAnimA() const override;
  uint32_t GetLeanAnimB() const override;
  int32_t GetTag() const override;

  AnimSetRegion* region = nullptr;  // the owning region
};

class AnimSetRegionSet;

struct AnimSetRegion {
  AnimSetRegionSet* set = nullptr;
  float coreMin = 0.0f, coreMax = 0.0f;
  uint32_t itemCount = 0;
  float keyAngles[kAnimSetMaxItems] = {};
  uint32_t itemWords[kAnimSetMaxItems] = {};
  AnimSetRegionItem* items[kAnimSetMaxItems] = {};  // owned
  uint32_t holdingAnim = 0, itemPoseAnim = 0;
  float poseMin = 0.0f, poseMax = 0.0f;
  uint32_t regionWord1 = 0, regionWord2 = 0, regionWord3 = 0;
  uint32_t leanAnimA = 0, leanAnimB = 0;
};

class AnimSetRegionSet : public AnimSetEntry {
 public:
  AnimSetRegionSet() = default;
  AnimSetRegionSet(const AnimSetRegionSet& other);  // copies the regions and their items
  AnimSetRegionSet& operator=(const AnimSetRegionSet&) = delete;
  ~AnimSetRegionSet() override;

  uint32_t GetClassHash() const override { return kAnimSetRegionSetClass; }
  RegistryObject* Clone() const override { return new AnimSetRegionSet(*this); }
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkReader* stream) const override;
  void Destroy(bool free) override;
  int32_t GetTag() const override { return tag; }
  uint32_t GetSetWord() const override { return setWord; }
  uint32_t GetRegionCount() const override { return regionCount; }
  const AnimSetRegion* GetRegion(uint32_t index) const override {
    return index < regionCount && index < kAnimSetMaxRegions ? regions[index] : nullptr;
  }
  bool HasRegions() const override { return true; }

  uint32_t setWord = 0;
  uint32_t regionCount = 0;
  AnimSetRegion* regions[kAnimSetMaxRegions] = {};  // owned
  int32_t tag = -1;
};

// Frees a region's items (not the region).
void AnimSetRegion_DestroyItems(AnimSetRegion* region);

// The entry registry: class hash -> factory (cells, extended cells, region
// sets), built on first use.
Registry* AnimSetEntryRegistry_Get();
// One entry reference: u32 format word, then
//   format 1: u32 classHash, the entry body;
//   format 2: u32 classHash; when not 0 u32 byteSize, then the body.
// classHash 0, another format or an unknown class give no entry (an unknown
// class of format 2 has its byteSize bytes skipped, never past the chunk). A
// known class's body of format 2 must take byteSize bytes: a shorter body
// has the rest skipped, a longer one fails. True only when an entry was made
// and its Read accepted every record; *entry is set to the made entry even
// when that failed (the caller destroys it).
bool AnimSetEntry_ReadReference(Registry* registry, ChunkReader* stream, AnimSetEntry** entry);
// Destroys an entry through its destroy operation; null is fine.
void AnimSetEntry_Destroy(AnimSetEntry* entry);
