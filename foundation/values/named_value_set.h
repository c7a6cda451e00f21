// Named value sets: keyed collections of named typed values (a set key, two
// names, entries keyed by NameHash holding a Variant and the entry's name),
// loaded from level data into one global registry keyed by set key.
// Behaviour trees and AI brains read and write the values; each brain starts
// from a copy of the default set (key 0x1AE5194C).
//
//   if (!NamedValueSets_ReadList(reader)) ...       // the AI module's chunk
//   NamedValueSet* mine = NamedValueSet_CloneDefault();
//   VariantPtr v{};
//   NamedValueSet_GetValue(mine, NameHash_Compute("alertness"), &v);
//   NamedValueSet_Delete(mine);
//
// Stream form (versions 5, 6 and 7 read, 7 written): u32 version, u32 set
// key, (version 5: one ignored u32), two names, one ignored string ("dummy"
// when written), u32 entry count, then per entry u32 key, typed value, name.
// Versions 5 and 6 carried older entity class numbers in entity references;
// they are upgraded on reading.
#pragma once
#include <cstdint>

#include "foundation/containers/avl_record_map.h"
#include "foundation/containers/string.h"

struct AvlMap;
class ChunkReader;
using ChunkWriter = ChunkReader;

constexpr uint32_t kNamedValueSetDefaultKey = 0x1AE5194Cu;

struct NamedValueSet {
  uint32_t key = 0;
  String firstName;
  String secondName;
  AvlRecordMap entries;  // entry key -> {value, name}; the set owns them
};

// The global registry (set key -> NamedValueSet*, balanced); it owns the sets.
AvlMap* NamedValueSetRegistry();

// A new empty set (null without memory); free it with NamedValueSet_Delete.
NamedValueSet* NamedValueSet_New();
// Frees the entries, both names and the set; null is ignored.
void NamedValueSet_Delete(NamedValueSet* set);

// Reads one set into `set` (entries are added to what it holds: a key that is
// present keeps its first value). False for a version other than 5, 6, 7
// (only the version read), and when the data is cut short or malformed.
bool NamedValueSet_Read(NamedValueSet* set, ChunkReader* reader);
// Writes the set in version 7, entries in ascending key order.
bool NamedValueSet_Write(const NamedValueSet* set, ChunkWriter* writer);
// The entry's value (in the set or along its chain) assigned to out; false
// when absent.
bool NamedValueSet_GetValue(const NamedValueSet* set, uint32_t key, VariantPtr* out);
// Assigns value to the entry when both hold the same type (an empty holder
// counts as type 0); false, nothing changed, otherwise or when absent.
bool NamedValueSet_SetValue(NamedValueSet* set, uint32_t key, const VariantPtr* value);
// Copies key, names and entries from source (nothing for the same set).
void NamedValueSet_Assign(NamedValueSet* set, const NamedValueSet* source);

// Reads a set and registers it. Returns the registered set: the new one, or
// the one already registered under its key (the new one is deleted then).
// A set that fails to read is deleted and null comes back, as without
// memory. While the registry is being iterated nothing can be registered:
// the new set is handed to the caller, who owns it, with *callerOwns set
// (without callerOwns it is deleted and null comes back).
NamedValueSet* NamedValueSet_LoadAndRegister(ChunkReader* reader, bool* callerOwns = nullptr);
// u32 version (0, else false after it), u32 count, then count sets through
// NamedValueSet_LoadAndRegister; false at the first set that yields null.
bool NamedValueSets_ReadList(ChunkReader* reader);
// Deletes every registered set and empties the registry.
void NamedValueSets_Clear();
// The registered set of key 0x1AE5194C, or null.
NamedValueSet* NamedValueSets_FindDefault();
// A new copy of the default set, or null when there is none.
NamedValueSet* NamedValueSet_CloneDefault();
