/*
 * Reads, writes, copies and destroys the polymorphic entries of an animation set.
 * AnimSetEntry_ReadReference takes a class hash from the stream, has the registry create that
 * class, and lets the object's virtual Read consume its record. Each class writes its own version
 * word, then its base class's record, then its own fields, so Read and Write must keep the same
 * order. Reads accept older versions, while writes use the newest. A region set owns its regions
 * and they own their items; pointers back up let an item answer from its region and set.
 */
#include "animation/character/anim_set_entry.h"

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"

namespace {
// Smallest stored sizes, for bounding counts read from a stream: a region
// record is its version word and twelve fields; an item is its key angle,
// its word and the item record (item, clip and entry versions, four words).
constexpr uint64_t kEntryRegionMinBytes = 13 * 4;
constexpr uint64_t kEntryItemMinBytes = 9 * 4;

// Each helper reports a failed read, so calls chained with && or || stop at the first field that
// can't be read.
bool EntryReadU32(ChunkReader* s, uint32_t* v) { return ChunkReader_ReadChecked(s, v, 4); }
bool EntryReadI32(ChunkReader* s, int32_t* v) { return ChunkReader_ReadChecked(s, v, 4); }
bool EntryReadF32(ChunkReader* s, float* v) { return ChunkReader_ReadChecked(s, v, 4); }

// The version word of a record; false when it is above the limit.
bool EntryReadVersion(ChunkReader* s, uint32_t limit, uint32_t* version, const char* what) {
  if (!EntryReadU32(s, version)) return false;
  // The layout of a newer record is unknown, so it is refused instead of being read with the wrong
  // fields.
  if (*version > limit) {
    Console_PrintfNarrow("animation-set entry: %s record version %u is not read\n", what, *version);
    return false;
  }
  return true;
}

// The write helpers return nothing; the Write methods test the stream state once, after their last
// field.
void EntryWriteU32(ChunkReader* s, uint32_t v) { ChunkWriter_WriteU32(s, v); }
void EntryWriteF32(ChunkReader* s, float v) { ChunkWriter_WriteF32(s, v); }

// The item count sits between the core range and the animations, but the items themselves follow
// the whole header. Returns false if any part failed, although the region may then hold the items
// read so far.
bool EntryReadRegion(ChunkReader* s, AnimSetRegion* r) {
  uint32_t version = 0;
  if (!EntryReadVersion(s, 0, &version, "region")) return false;
  uint32_t count = 0;
  bool ok = EntryReadF32(s, &r->coreMin) && EntryReadF32(s, &r->coreMax) && EntryReadU32(s, &count) &&
            EntryReadU32(s, &r->holdingAnim) && EntryReadU32(s, &r->itemPoseAnim) && EntryReadF32(s, &r->poseMin) &&
            EntryReadF32(s, &r->poseMax) && EntryReadU32(s, &r->regionWord1) && EntryReadU32(s, &r->regionWord2) &&
            EntryReadU32(s, &r->regionWord3) && EntryReadU32(s, &r->leanAnimA) && EntryReadU32(s, &r->leanAnimB);
  if (!ok) return false;
  // Checked before the loop, so a damaged count can't cause a huge run of allocations. With 100
  // bytes available at most 2 items of 36 bytes pass.
  if (count > ChunkReader_BytesAvailable(s) / kEntryItemMinBytes) {
    Console_PrintfNarrow("animation-set entry: a region of %u items does not fit the %u bytes left\n", count,
                         ChunkReader_BytesLeft(s));
    r->itemCount = 0;
    return false;
  }
  r->itemCount = count < kAnimSetMaxItems ? count : kAnimSetMaxItems;
  // Runs over the stored count, not the capped one: surplus items must still be consumed, or the
  // next region would start in the middle of them.
  for (uint32_t i = 0; i < count; ++i) {
    float angle = 0.0f;
    uint32_t word = 0;
    if (!EntryReadF32(s, &angle) || !EntryReadU32(s, &word)) return false;
    AnimSetRegionItem* item = new AnimSetRegionItem();
    // Set before the item is stored, because the item's getters answer through this pointer.
    item->region = r;
    // Read comes first in the expression so that it runs even after an earlier item failed; with
    // ok in front, the record would be left unread.
    ok = item->Read(s) && ok;
    if (i < kAnimSetMaxItems) {
      r->keyAngles[i] = angle;
      r->itemWords[i] = word;
      r->items[i] = item;
    } else {
      // Beyond the fixed slots, so nothing would own the item.
      item->Destroy(true);
    }
    // Only a failed stream ends the loop; an item that merely returned false is remembered in ok.
    if (s->state == kChunkFailed) return false;
  }
  return ok;
}

// Must mirror EntryReadRegion field by field; the leading 0 is the region's version.
void EntryWriteRegion(ChunkReader* s, const AnimSetRegion* r) {
  EntryWriteU32(s, 0);
  EntryWriteF32(s, r->coreMin);
  EntryWriteF32(s, r->coreMax);
  EntryWriteU32(s, r->itemCount);
  EntryWriteU32(s, r->holdingAnim);
  EntryWriteU32(s, r->itemPoseAnim);
  EntryWriteF32(s, r->poseMin);
  EntryWriteF32(s, r->poseMax);
  EntryWriteU32(s, r->regionWord1);
  EntryWriteU32(s, r->regionWord2);
  EntryWriteU32(s, r->regionWord3);
  EntryWriteU32(s, r->leanAnimA);
  EntryWriteU32(s, r->leanAnimB);
  // The count is already in the stream, so as many items must follow. Regions read from a stream
  // have theirs capped at kAnimSetMaxItems.
  for (uint32_t i = 0; i < r->itemCount && i < kAnimSetMaxItems; ++i) {
    EntryWriteF32(s, r->keyAngles[i]);
    EntryWriteU32(s, r->itemWords[i]);
    if (r->items[i]) {
      r->items[i]->Write(s);
    } else {
      // An empty slot is written as a default item to keep the number of records equal to the
      // count.
      AnimSetRegionItem empty;
      empty.Write(s);
    }
  }
}

// One factory per concrete class: CloneFrom copies through the prototype's virtual Clone and gives
// null for a null prototype, while Create makes a default object for Read to fill.
template <class T>
class AnimSetEntryFactory : public RegistryFactory {
 public:
  RegistryObject* CloneFrom(const RegistryObject* prototype) override {
    return prototype ? prototype->Clone() : nullptr;
  }
  RegistryObject* Create() override { return new T(); }
};

// Region items have no factory here, since EntryReadRegion creates them directly and they carry no
// class hash in the stream.
AnimSetEntryFactory<AnimSetCell> g_entryCellFactory;
AnimSetEntryFactory<AnimSetCellEx> g_entryCellExFactory;
AnimSetEntryFactory<AnimSetRegionSet> g_entryRegionSetFactory;
RegistryRegistration g_entryCellRegistration(&AnimSetEntryRegistry_Get, kAnimSetCellClass, &g_entryCellFactory);
RegistryRegistration g_entryCellExRegistration(&AnimSetEntryRegistry_Get, kAnimSetCellExClass, &g_entryCellExFactory);
RegistryRegistration g_entryRegionSetRegistration(&AnimSetEntryRegistry_Get, kAnimSetRegionSetClass,
                                                  &g_entryRegionSetFactory);
}  // namespace

Registry* AnimSetEntryRegistry_Get() {
  // Built on the first call, so the registry is ready for whichever static initializer asks for it
  // first.
  static Registry registry;
  return &registry;
}

// ---- AnimSetEntry ---------------------------------------------------------

AnimSetEntry* AnimSetEntry::CreateFromStream(ChunkReader* stream) {
  AnimSetEntry* entry = nullptr;
  // The result is dropped on purpose of the signature: null means no object was made, but a
  // non-null entry may be only partly read. The caller receives the pointer and has to destroy it.
  AnimSetEntry_ReadReference(AnimSetEntryRegistry_Get(), stream, &entry);
  return entry;
}

bool AnimSetEntry::Read(ChunkReader* stream) {
  uint32_t version = 0;
  // The base record is nothing but its version word, and 0 is the only version accepted.
  return EntryReadVersion(stream, 0, &version, "entry");
}

bool AnimSetEntry::Write(ChunkReader* stream) const {
  EntryWriteU32(stream, 0);
  return stream->state != kChunkFailed;
}

void AnimSetEntry::Destroy(bool free) {
  // With free set the entry must have come from new; without it the base class has nothing to
  // release.
  if (free) delete this;
}

// ---- AnimSetClip ----------------------------------------------------------

bool AnimSetClip::Read(ChunkReader* stream) {
  uint32_t version = 0;
  // Version 0 ends after the four basic fields, version 1 adds the flags and version 2 the two
  // angles. Fields missing from an older record keep the values they had before the read.
  if (!EntryReadVersion(stream, 2, &version, "clip")) return false;
  // A refused base record is kept in ok, and the fields after it are still read; a field that
  // can't be read returns at once.
  bool ok = AnimSetEntry::Read(stream);
  if (!EntryReadU32(stream, &animation) || !EntryReadF32(stream, &speedFactor) || !EntryReadU32(stream, &clipWord1) ||
      !EntryReadU32(stream, &clipWord2))
    return false;
  if (version >= 1 && !EntryReadU32(stream, &clipFlags)) return false;
  if (version >= 2 && (!EntryReadF32(stream, &angleA) || !EntryReadF32(stream, &angleB))) return false;
  return ok;
}

bool AnimSetClip::Write(ChunkReader* stream) const {
  // Saving upgrades an older record: a version 0 clip takes 6 words, or 24 bytes, and is written
  // back as 9 words, or 36 bytes.
  EntryWriteU32(stream, 2);
  AnimSetEntry::Write(stream);
  EntryWriteU32(stream, animation);
  EntryWriteF32(stream, speedFactor);
  EntryWriteU32(stream, clipWord1);
  EntryWriteU32(stream, clipWord2);
  EntryWriteU32(stream, clipFlags);
  EntryWriteF32(stream, angleA);
  EntryWriteF32(stream, angleB);
  return stream->state != kChunkFailed;
}

// ---- AnimSetCell, AnimSetCellEx ------------------------------------------

bool AnimSetCell::Read(ChunkReader* stream) {
  uint32_t version = 0;
  if (!EntryReadVersion(stream, 1, &version, "cell")) return false;
  bool ok = AnimSetClip::Read(stream);
  if (!EntryReadU32(stream, &holdingAnim) || !EntryReadU32(stream, &itemPoseAnim) || !EntryReadF32(stream, &poseMin) ||
      !EntryReadF32(stream, &poseMax) || !EntryReadU32(stream, &cellWord1) || !EntryReadU32(stream, &cellWord2) ||
      !EntryReadU32(stream, &cellWord3))
    return false;
  // Version 0 has no tag, so the member keeps its earlier value.
  if (version >= 1 && !EntryReadI32(stream, &tag)) return false;
  return ok;
}

bool AnimSetCell::Write(ChunkReader* stream) const {
  // Written as version 1 because the tag is always added at the end.
  EntryWriteU32(stream, 1);
  AnimSetClip::Write(stream);
  EntryWriteU32(stream, holdingAnim);
  EntryWriteU32(stream, itemPoseAnim);
  EntryWriteF32(stream, poseMin);
  EntryWriteF32(stream, poseMax);
  EntryWriteU32(stream, cellWord1);
  EntryWriteU32(stream, cellWord2);
  EntryWriteU32(stream, cellWord3);
  ChunkWriter_WriteI32(stream, tag);
  return stream->state != kChunkFailed;
}

bool AnimSetCellEx::Read(ChunkReader* stream) {
  uint32_t version = 0;
  if (!EntryReadVersion(stream, 1, &version, "extended cell")) return false;
  bool ok = AnimSetCell::Read(stream);
  for (uint32_t& w : extraWords)
    if (!EntryReadU32(stream, &w)) return false;
  // Version 0 stores one more word after the extra words. It is read and thrown away so that the
  // stream stands at the end of the record.
  if (version == 0) {
    uint32_t dropped = 0;
    if (!EntryReadU32(stream, &dropped)) return false;
  }
  return ok;
}

bool AnimSetCellEx::Write(ChunkReader* stream) const {
  EntryWriteU32(stream, 1);
  AnimSetCell::Write(stream);
  for (uint32_t w : extraWords) EntryWriteU32(stream, w);
  return stream->state != kChunkFailed;
}

// ---- AnimSetRegionItem ----------------------------------------------------

bool AnimSetRegionItem::Read(ChunkReader* stream) {
  uint32_t version = 0;
  if (!EntryReadVersion(stream, 0, &version, "region item")) return false;
  // The item adds only its own version word to the clip record; its key angle and word belong to
  // the region and are read there.
  return AnimSetClip::Read(stream);
}

bool AnimSetRegionItem::Write(ChunkReader* stream) const {
  EntryWriteU32(stream, 0);
  return AnimSetClip::Write(stream);
}

// These getters answer from the region, so all items of a region share the same values. An item
// without a region gives 0.
uint32_t AnimSetRegionItem::GetHoldingAnim() const { return region ? region->holdingAnim : 0; }
uint32_t AnimSetRegionItem::GetItemPoseAnim() const { return region ? region->itemPoseAnim : 0; }
float AnimSetRegionItem::GetPoseMin() const { return region ? region->poseMin : 0.0f; }
// Together with the minimum of 0, an item without a region has the pose range 0..1.
float AnimSetRegionItem::GetPoseMax() const { return region ? region->poseMax : 1.0f; }
uint32_t AnimSetRegionItem::GetWord1() const { return region ? region->regionWord1 : 0; }
uint32_t AnimSetRegionItem::GetWord2() const { return region ? region->regionWord2 : 0; }
uint32_t AnimSetRegionItem::GetWord3() const { return region ? region->regionWord3 : 0; }
uint32_t AnimSetRegionItem::GetLeanAnimA() const { return region ? region->leanAnimA : 0; }
uint32_t AnimSetRegionItem::GetLeanAnimB() const { return region ? region->leanAnimB : 0; }
// The tag lives two levels up, on the set. Without a region or a set the answer is -1.
int32_t AnimSetRegionItem::GetTag() const { return region && region->set ? region->set->tag : -1; }

// ---- AnimSetRegionSet -----------------------------------------------------

void AnimSetRegion_DestroyItems(AnimSetRegion* region) {
  // Iterates by reference so that the slots themselves become null, which makes a second call
  // harmless. The region is left for the caller to delete.
  for (AnimSetRegionItem*& item : region->items) {
    if (item) item->Destroy(true);
    item = nullptr;
  }
}

AnimSetRegionSet::AnimSetRegionSet(const AnimSetRegionSet& other)
    : AnimSetEntry(), setWord(other.setWord), regionCount(other.regionCount), tag(other.tag) {
  // A deep copy: each entry owns and destroys its own regions and items.
  for (uint32_t i = 0; i < kAnimSetMaxRegions; ++i) {
    const AnimSetRegion* src = other.regions[i];
    if (!src) continue;
    // Starts as a copy of the source region; the loop below gives each filled slot an item of its
    // own, as a shared item would be destroyed by both sets.
    AnimSetRegion* r = new AnimSetRegion(*src);
    // The back pointers must name the copies, or an item's getters would read from the source set,
    // even after its destruction.
    r->set = this;
    for (uint32_t k = 0; k < kAnimSetMaxItems; ++k) {
      if (!src->items[k]) continue;
      r->items[k] = new AnimSetRegionItem(*src->items[k]);
      r->items[k]->region = r;
    }
    regions[i] = r;
  }
}

// Does the same clean-up as Destroy, for sets deleted directly. After Destroy(true) it finds null
// slots and frees nothing twice.
AnimSetRegionSet::~AnimSetRegionSet() {
  for (AnimSetRegion*& r : regions) {
    if (!r) continue;
    AnimSetRegion_DestroyItems(r);
    delete r;
    r = nullptr;
  }
}

// With free false the set is emptied but stays usable; setWord and tag keep their values.
void AnimSetRegionSet::Destroy(bool free) {
  for (AnimSetRegion*& r : regions) {
    if (!r) continue;
    AnimSetRegion_DestroyItems(r);
    delete r;
    r = nullptr;
  }
  regionCount = 0;
  if (free) delete this;
}

bool AnimSetRegionSet::Read(ChunkReader* stream) {
  uint32_t version = 0;
  if (!EntryReadVersion(stream, 1, &version, "region set")) return false;
  bool ok = AnimSetEntry::Read(stream);
  uint32_t count = 0;
  if (!EntryReadU32(stream, &setWord) || !EntryReadU32(stream, &count)) return false;
  // A region takes at least 52 bytes, so 260 available bytes allow at most 5 regions.
  if (count > ChunkReader_BytesAvailable(stream) / kEntryRegionMinBytes) {
    Console_PrintfNarrow("animation-set entry: a region set of %u regions does not fit the %u bytes left\n", count,
                         ChunkReader_BytesLeft(stream));
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    AnimSetRegion* r = new AnimSetRegion();
    r->set = this;
    // The region is read even when an earlier one failed, and one failure is enough to make the
    // final result false.
    ok = EntryReadRegion(stream, r) && ok;
    if (i < kAnimSetMaxRegions) {
      // Kept even when a nested record failed: the set owns what it read.
      if (regions[i]) {
        // A set that is read into again frees the slot's old region before the new one takes it.
        AnimSetRegion_DestroyItems(regions[i]);
        delete regions[i];
      }
      regions[i] = r;
      // Raised with each stored region, so an early return leaves a count that matches what was
      // read.
      regionCount = i + 1;
    } else {
      // Surplus regions are read only to move the stream past them, then freed.
      AnimSetRegion_DestroyItems(r);
      delete r;
    }
    if (stream->state == kChunkFailed) return false;
  }
  // The tag follows the regions, so it is reached only if the stream lasted through all of them.
  if (version >= 1 && !EntryReadI32(stream, &tag)) return false;
  return ok;
}

bool AnimSetRegionSet::Write(ChunkReader* stream) const {
  EntryWriteU32(stream, 1);
  AnimSetEntry::Write(stream);
  EntryWriteU32(stream, setWord);
  // Caps the stored count at the number of slots, since the loop below indexes the array with it.
  const uint32_t count = regionCount < kAnimSetMaxRegions ? regionCount : kAnimSetMaxRegions;
  EntryWriteU32(stream, count);
  for (uint32_t i = 0; i < count; ++i) {
    if (regions[i]) {
      EntryWriteRegion(stream, regions[i]);
    } else {
      // A null slot is written as a default region without dropping it, so later regions keep
      // their index.
      AnimSetRegion empty;
      EntryWriteRegion(stream, &empty);
    }
  }
  ChunkWriter_WriteI32(stream, tag);
  return stream->state != kChunkFailed;
}

// ---- References -----------------------------------------------------------

void AnimSetEntry_Destroy(AnimSetEntry* entry) {
  if (entry) entry->Destroy(true);
}

// Reads a format word, a class hash and, in format 2, the record's byte size. The entry is null if
// no object could be made, but it can be set while the result is false, so the caller must destroy
// it in either case.
bool AnimSetEntry_ReadReference(Registry* registry, ChunkReader* stream, AnimSetEntry** entry) {
  *entry = nullptr;
  uint32_t format = 0;
  if (!EntryReadU32(stream, &format)) return false;
  if (format != 1 && format != 2) return false;
  uint32_t classHash = 0;
  if (!EntryReadU32(stream, &classHash) || classHash == 0) return false;
  uint32_t byteSize = 0;
  if (format == 2) {
    if (!EntryReadU32(stream, &byteSize)) return false;
    // Checked before anything is created, so the later skips stay within the available bytes.
    if (byteSize > ChunkReader_BytesAvailable(stream)) {
      Console_PrintfNarrow("animation-set entry: class 0x%08x of %u bytes does not fit the %u bytes left\n", classHash,
                           byteSize, ChunkReader_BytesLeft(stream));
      return false;
    }
  }
  RegistryObject* made = nullptr;
  if (!Registry_Create(registry, classHash, &made) || !made) {
    Console_PrintfNarrow("animation-set entry: unknown class 0x%08x\n", classHash);
    // The size lets the stream step over a class it doesn't know. Format 1 has no size, so there
    // the stream stays just after the hash.
    if (format == 2) stream->Skip(byteSize);
    return false;
  }
  // Every class of the entry registry derives from AnimSetEntry.
  AnimSetEntry* e = static_cast<AnimSetEntry*>(made);
  *entry = e;
  // Taken after the header, so that the difference later counts only the object's own bytes.
  const uint32_t start = stream->Tell();
  bool ok = e->Read(stream);
  if (format == 2 && stream->state != kChunkFailed) {
    const uint32_t used = stream->Tell() - start;
    // With a size of 40 and 36 bytes read, the last 4 are skipped so that the next record starts
    // in the right place, and the result becomes false.
    if (used < byteSize) {
      Console_PrintfNarrow("animation-set entry: class 0x%08x read %u of its %u bytes\n", classHash, used, byteSize);
      stream->Skip(byteSize - used);
      ok = false;
    } else if (used > byteSize) {
      // Reading too much is reported but not rewound; the stream stays where the object's Read
      // left it.
      Console_PrintfNarrow("animation-set entry: class 0x%08x read %u bytes, more than its %u\n", classHash, used,
                           byteSize);
      ok = false;
    }
  }
  return ok;
}
