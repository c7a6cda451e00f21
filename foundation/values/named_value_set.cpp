/*
 * Reads, writes, copies and registers keyed sets of typed values. A load runs from
 * NamedValueSets_ReadList through NamedValueSet_LoadAndRegister into NamedValueSet_Read, and
 * normally ends with the set in one process-wide registry, which owns it from then on. Nothing is
 * inserted into a map while it is being iterated, so a load made during a walk of the registry
 * gives the set back to its caller. Users take a copy of the registered default set, and that copy
 * is theirs to delete.
 */
#include "foundation/values/named_value_set.h"

#include <new>

#include "foundation/containers/avl_map.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"
#include "foundation/text/log_hook.h"

AvlMap* NamedValueSetRegistry() {
  // A local static is built on the first call, so the registry is ready even for code that runs
  // during static initialisation.
  static AvlMap registry;  // balanced by default
  return &registry;
}

NamedValueSet* NamedValueSet_New() { return new (std::nothrow) NamedValueSet(); }

void NamedValueSet_Delete(NamedValueSet* set) {
  if (!set) return;
  AvlRecordMap_Destroy(&set->entries);
  String_Free(&set->firstName);
  String_Free(&set->secondName);
  delete set;
}

namespace {
// Entity class numbers of the older set versions.
uint16_t NamedValueSet_UpgradeClass(uint32_t second) {
  // 32769 and 32783 lie above the signed 16-bit range. The return type must stay unsigned, or the
  // OR in NamedValueSet_Read would sign-extend them over the upper half.
  switch (second) {
    case 1: return 78;
    case 2: return 53;
    case 5: return 89;
    case 1000: return 32769;
    case 1001: return 32783;
    default: return 2;
  }
}

// A null pointer and an empty holder both count as type 0, so NamedValueSet_SetValue can match one
// with the other.
int32_t NamedValueSet_TypeOf(const VariantPtr* v) { return v && v->value ? v->value->TypeId() : 0; }
}  // namespace

bool NamedValueSet_Read(NamedValueSet* set, ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  if (version < 5 || version > 7) {
    Log_Printf("Named value set: version %u is not supported\n", version);
    return false;
  }
  ChunkReader_ReadU32(r, &set->key);
  if (version == 5) {
    // Version 5 has one more word here. Left unread, it would be taken for the start of the first
    // name.
    uint32_t ignored = 0;
    ChunkReader_ReadU32(r, &ignored);
  }
  ChunkReader_ReadStringOwned(r, &set->firstName);
  ChunkReader_ReadStringOwned(r, &set->secondName);
  ChunkReader_SkipString(r);
  uint32_t count = 0;
  // The count is checked before the loop. The product is 64-bit because 0x10000000 entries times
  // 16 would wrap to 0 in 32 bits and pass.
  ChunkReader_ReadU32(r, &count);
  // An entry takes at least 16 bytes: key, value version and type, name.
  if (r->state == kChunkFailed || uint64_t(count) * 16 > ChunkReader_BytesAvailable(r)) {
    Log_Printf("Named value set 0x%08X: %u entries do not fit the data\n", set->key, count);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t entryKey = 0;
    ChunkReader_ReadU32(r, &entryKey);
    NamedValue rec;
    // The holder must start empty, because it is released below even when the value could not be
    // read.
    rec.value.value = nullptr;
    bool ok = Variant_Read(&rec.value, r);
    ChunkReader_ReadStringOwned(r, &rec.name);
    if (!ok || r->state == kChunkFailed) {
      VariantPtr_Release(&rec.value);
      Log_Printf("Named value set 0x%08X: entry %u is malformed\n", set->key, i);
      // Entries inserted before the bad one stay in the set; NamedValueSet_LoadAndRegister deletes
      // the whole set on false.
      return false;
    }
    if (version < 7) {
      if (VariantEntityRef* e = Variant_Cast<VariantEntityRef>(rec.value.value)) {
        // Only the low 16 bits are replaced. A second of 5 becomes 89, and 1000 becomes 32769.
        uint32_t second = e->payload.second;
        e->payload.second = (second & 0xFFFF0000u) | NamedValueSet_UpgradeClass(second);
      }
    }
    if (!AvlRecordMap_IsIterated(&set->entries) && !AvlRecordMap_Find(&set->entries, entryKey))
      AvlRecordMap_Insert(&set->entries, entryKey, &rec);
    // Released on each pass, whether the entry went in or was passed over as a duplicate.
    VariantPtr_Release(&rec.value);
  }
  return true;
}

bool NamedValueSet_Write(const NamedValueSet* set, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 7);
  ChunkWriter_WriteU32(w, set->key);
  ChunkWriter_WriteString(w, &set->firstName);
  ChunkWriter_WriteString(w, &set->secondName);
  ChunkWriter_WriteCString(w, "dummy");
  AvlRecordMap* entries = const_cast<AvlRecordMap*>(&set->entries);
  // The count goes out ahead of the entries, so the loop below must write exactly that many.
  ChunkWriter_WriteU32(w, uint32_t(entries->count));
  AvlRecordMapSnapshot snap;
  AvlRecordMapSnapshot_Take(&snap, entries);
  while (AvlRecordMapNode* n = AvlRecordMapSnapshot_Next(&snap)) {
    ChunkWriter_WriteU32(w, n->key);
    Variant_Write(&n->record.value, w);
    ChunkWriter_WriteString(w, &n->record.name);
  }
  AvlRecordMapSnapshot_Release(&snap);
  // Single writes are not checked; the stream's state at the end answers for them together.
  return w->state != kChunkFailed;
}

bool NamedValueSet_GetValue(const NamedValueSet* set, uint32_t key, VariantPtr* out) {
  NamedValue* rec = AvlRecordMap_Find(&set->entries, key);
  if (!rec) return false;
  Variant_Assign(out, &rec->value);
  return true;
}

bool NamedValueSet_SetValue(NamedValueSet* set, uint32_t key, const VariantPtr* value) {
  NamedValue* rec = AvlRecordMap_Find(&set->entries, key);
  if (!rec || NamedValueSet_TypeOf(&rec->value) != NamedValueSet_TypeOf(value)) return false;
  Variant_Assign(&rec->value, value);
  return true;
}

void NamedValueSet_Assign(NamedValueSet* set, const NamedValueSet* source) {
  if (set == source) return;
  set->key = source->key;
  String_Assign(&set->firstName, source->firstName.data);
  String_Assign(&set->secondName, source->secondName.data);
  AvlRecordMap_Assign(&set->entries, &source->entries);
}

NamedValueSet* NamedValueSet_LoadAndRegister(ChunkReader* r, bool* callerOwns) {
  // Cleared first, so that each early return leaves the caller a defined answer.
  if (callerOwns) *callerOwns = false;
  NamedValueSet* set = NamedValueSet_New();
  if (!set) return nullptr;
  if (!NamedValueSet_Read(set, r)) {
    // The stream may stand anywhere inside the set: nothing after it can be
    // trusted, and a half-read set is not worth registering.
    NamedValueSet_Delete(set);
    return nullptr;
  }
  AvlMap* registry = NamedValueSetRegistry();
  // The lookup precedes the iteration test, so a key already present is answered even during a
  // walk. The stream has passed the whole duplicate by now, and the next set can be read.
  if (void** present = AvlMap_Find(registry, set->key)) {
    NamedValueSet_Delete(set);
    return static_cast<NamedValueSet*>(*present);
  }
  if (AvlMap_IsIterated(registry)) {
    if (callerOwns) {
      *callerOwns = true;
      return set;
    }
    // Without callerOwns the caller could not learn that it owns the set, so the set would leak.
    NamedValueSet_Delete(set);
    return nullptr;
  }
  if (!AvlMap_Insert(registry, set->key, set)) {
    NamedValueSet_Delete(set);
    return nullptr;
  }
  return set;
}

bool NamedValueSets_ReadList(ChunkReader* r) {
  uint32_t version = 0, count = 0;
  ChunkReader_ReadU32(r, &version);
  if (version != 0) {
    Log_Printf("Named value set list: version %u is not supported\n", version);
    return false;
  }
  ChunkReader_ReadU32(r, &count);
  for (uint32_t i = 0; i < count; ++i) {
    bool owned = false;
    NamedValueSet* set = NamedValueSet_LoadAndRegister(r, &owned);
    // A count larger than the data ends here, at the first set that fails. Sets registered before
    // it stay registered.
    if (!set) {
      Log_Printf("Named value set list: set %u of %u not loaded; the rest is skipped\n", i, count);
      return false;
    }
    if (owned) NamedValueSet_Delete(set);  // read while the registry was walked
  }
  return true;
}

void NamedValueSets_Clear() {
  AvlMap* registry = NamedValueSetRegistry();
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, registry);
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) {
    NamedValueSet_Delete(static_cast<NamedValueSet*>(n->value));
    // The node outlives its set until AvlMap_Destroy, so its pointer is cleared.
    n->value = nullptr;
  }
  AvlMapSnapshot_Release(&snap);
  AvlMap_Destroy(registry);
}

NamedValueSet* NamedValueSets_FindDefault() {
  void** slot = AvlMap_Find(NamedValueSetRegistry(), kNamedValueSetDefaultKey);
  return slot ? static_cast<NamedValueSet*>(*slot) : nullptr;
}

NamedValueSet* NamedValueSet_CloneDefault() {
  NamedValueSet* source = NamedValueSets_FindDefault();
  if (!source) return nullptr;
  NamedValueSet* copy = NamedValueSet_New();
  // The copy carries the default set's key too, but it is not registered.
  if (copy) NamedValueSet_Assign(copy, source);
  return copy;
}
