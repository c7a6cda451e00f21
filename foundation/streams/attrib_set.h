// Attribute sets: small read-mostly tables of typed values keyed by NameHash,
// with a parent set they inherit from. Blueprints store each property set as
// one; game code reads values with the typed getters, which fall back to a
// default when a key is absent, has another type or cannot be inherited.
//
// Entries live in one packed array grouped into eight buckets by key & 7
// (bounds[b] .. bounds[b + 1] - 1), in insertion order within a bucket. An
// entry either sets its value (modes 0 and 3) or modifies the inherited one
// (1 multiply, 2 add).
//
//   AttribSet set;                                  // empty, no parent
//   AttribSet_Reserve(&set, 2);                     // exact capacity first
//   AttribEntry e{};
//   e.key = NameHash_Compute("speed");
//   AttribValue_SetFloat(&e.value, 2.5f);
//   AttribSet_AddEntry(&set, &e);
//   float speed = AttribSet_GetFloat(&set, e.key, 1.0f);   // 2.5
//
// Lookups follow the parent chain for at most kAttribMaxChainDepth sets, so a
// chain that loops (bad data) ends as "not found" instead of hanging.
// Sets are built on the loader thread and afterwards only read; no locks.
#pragma once
#include <cstdint>

#include "foundation/text/name_hash.h"

class ChunkReader;
struct String;
struct VariantPtr;
template <class T>
struct Array;

enum AttribType : uint32_t {
  kAttribType_Int = 0,
  kAttribType_Float = 1,
  kAttribType_Bool = 2,
  kAttribType_Hash = 3,
  kAttribType_String = 4,
};

enum AttribMode : uint32_t {
  kAttribMode_Set = 0,
  kAttribMode_Multiply = 1,
  kAttribMode_Add = 2,
  kAttribMode_SetConvert = 3,  // like Set in lookups; converts when combined
};

constexpr uint32_t kAttribMaxEntries = 65535;
// Deepest parent chain a lookup, HasId or CountEntries follows.
constexpr uint32_t kAttribMaxChainDepth = 64;
// Longest string value a block read outside a chunk may carry (inside one,
// the value must fit in what is left of the chunk).
constexpr uint32_t kAttribMaxStringBytes = 1u << 20;

// A typed value. Plain record: a string value (type 4) owns a String from the
// heap, which AttribValue_FreeString / AttribValue_SetType release.
struct AttribValue {
  uint32_t type;
  union {
    int32_t i;
    float f;
    uint8_t b;
    uint32_t hash;
    String* str;
    uint64_t raw;
  };
};

struct AttribEntry {
  NameHash key;
  uint32_t mode;
  uint32_t extra;  // kept from the block, not interpreted
  AttribValue value;
};

struct AttribSet {
  uint32_t key = 0;        // the set's own key (a blueprint's property key)
  uint32_t parentKey = 0;  // key of the set it derives from; 0 = none
  AttribSet* parent = nullptr;
  uint16_t bounds[9] = {};
  uint16_t count = 0;
  uint16_t capacity = 0;
  AttribEntry* entries = nullptr;
  // Lookup index of larger sets (AttribSet_BuildIndex): open addressing over
  // 2^indexBits slots holding entry index + 1 of each key's first entry.
  uint16_t* index = nullptr;
  uint32_t indexBits = 0;

  AttribSet() = default;
  AttribSet(const AttribSet&) = delete;
  AttribSet& operator=(const AttribSet&) = delete;
  ~AttribSet();
};

// ---- values ------------------------------------------------------------------

void AttribValue_FreeString(AttribValue* v);
// Sets the type (freeing a string the value held); the payload is zeroed.
void AttribValue_SetType(AttribValue* v, uint32_t type);
void AttribValue_SetInt(AttribValue* v, int32_t i);
void AttribValue_SetFloat(AttribValue* v, float f);
void AttribValue_SetBool(AttribValue* v, bool b);
void AttribValue_SetHash(AttribValue* v, uint32_t hash);
// A string value holding a copy of text; false (value left an empty int) when
// the copy cannot be allocated.
bool AttribValue_SetString(AttribValue* v, const char* text);
// dst = src; a string is duplicated. False when the duplicate cannot be
// allocated (dst is then int 0). Copying a value onto itself changes nothing.
bool AttribValue_Copy(AttribValue* dst, const AttribValue* src);
// Combines the inherited value with a modifier by mode (1 multiply, 2 add,
// 3 set with conversion); the result replaces `inherited`. Combinations the
// table does not cover leave it unchanged. int x float products and sums are
// computed in float and rounded to nearest, ties to even.
void AttribValue_Combine(AttribValue* inherited, uint32_t mode, const AttribValue* modifier);
// int -> typed value 2, float -> 3, bool -> 4, hash -> 12 (hash, 0). False
// for strings and unknown types (out unchanged).
bool AttribValue_ToVariant(const AttribValue* v, VariantPtr* out);

// ---- sets --------------------------------------------------------------------

// The lookup with inheritance: copies the value (a string is duplicated; the
// caller frees it with AttribValue_FreeString) into out. out must start as a
// valid value (type 0 is fine).
bool AttribSet_Find(const AttribSet* set, NameHash key, AttribValue* out);

int32_t AttribSet_GetInt(const AttribSet* set, NameHash key, int32_t defaultValue);
float AttribSet_GetFloat(const AttribSet* set, NameHash key, float defaultValue);
bool AttribSet_GetBool(const AttribSet* set, NameHash key, bool defaultValue);
uint32_t AttribSet_GetHash(const AttribSet* set, NameHash key, uint32_t defaultValue);
// out first gets a copy of defaultText (null gives the null string); a found
// string value replaces it. Returns out.
String* AttribSet_GetString(const AttribSet* set, String* out, NameHash key, const char* defaultText);

// First entry with the key in its bucket; with followParents the search goes
// on up the chain. No combining.
const AttribEntry* AttribSet_FindEntry(const AttribSet* set, NameHash key, bool followParents);
// Whether the set derives from the set with that key (through linked
// parents); a set never derives from itself.
bool AttribSet_HasId(const AttribSet* set, uint32_t key, bool directOnly);
// Without inheritedToo: the count. With it: mode-0 entries of the set and of
// its parent chain (keys are not merged).
uint32_t AttribSet_CountEntries(const AttribSet* set, bool inheritedToo);

// Frees the entries and allocates n empty ones (count 0). False, nothing
// changed, for n above 65,535 or when memory runs out.
bool AttribSet_Reserve(AttribSet* set, uint32_t n);
// Inserts a copy at the end of its bucket. False when the set is full (the
// caller reserves first) or a string copy fails.
bool AttribSet_AddEntry(AttribSet* set, const AttribEntry* entry);
// Builds the lookup index of a set of at least kAttribIndexMinEntries
// entries (smaller sets scan their bucket faster). Adding an entry drops the
// index; AttribSet_Read and AttribSet_Assign build it. Without memory the set
// simply has none. Lookups give the same answers either way.
constexpr uint32_t kAttribIndexMinEntries = 24;
void AttribSet_BuildIndex(AttribSet* set);
// Copies key, parent key, parent and every entry. False (set emptied) when
// memory runs out.
bool AttribSet_Assign(AttribSet* set, const AttribSet* source);
// Frees every entry's string and the array; count and bounds become 0.
void AttribEntryArray_Clear(AttribSet* set);
inline void AttribSet_Clear(AttribSet* set) { AttribEntryArray_Clear(set); }

// ---- numbered keys -----------------------------------------------------------

// Receives the items of a numbered walk.
class AttribListVisitor {
 public:
  virtual ~AttribListVisitor() = default;
  virtual void Begin() {}
  // Numbered keys: index from 0, the key of base + "01", "02", ...
  virtual bool Item(uint32_t /*index*/, NameHash /*key*/, const AttribValue& /*value*/) { return true; }
  // "Anim." keys: the printed name instead of the key.
  virtual bool NamedItem(uint32_t /*index*/, const char* /*name*/, const AttribValue& /*value*/) { return true; }
  // reachedMissing: the walk stopped at a missing key (false: the visitor
  // stopped it).
  virtual void End(bool /*reachedMissing*/) {}
  // Format of the "Anim." names: prefix, width, number.
  virtual const char* Format() const { return "%s%0*d"; }
};

// Key of number n (1, 2, ...) under a base key: the base hash continued over
// "%0*d" with width 2 ("01" .. "99", "100", ...).
NameHash Attrib_NumberedKey(NameHash baseKey, uint32_t number);
// Visits base01, base02, ... up to the first missing key or until the
// visitor says stop. Returns the items the visitor accepted.
uint32_t AttribSet_ReadNumberedList(const AttribSet* set, NameHash baseKey, AttribListVisitor* visitor);
// Same over "Anim.01", "Anim.02", ... printed with the visitor's Format.
uint32_t AttribSet_ReadAnimList(const AttribSet* set, AttribListVisitor* visitor);
// Counts the consecutive numbers 1, 2, ... whose formatted name (one int
// argument, e.g. "Anim.%02d") the set holds.
uint32_t AttribSet_CountNumbered(const AttribSet* set, const char* format);
// The int values of base01, base02, ... (hash values as their bits; other
// types as 0) stored into `out` by index: indices below out's count are
// overwritten, later ones appended after reserving room for all. A list of
// none leaves out untouched. Returns how many were counted. flags: reserved.
uint32_t Attrib_ReadNumberedIntList(const AttribSet* set, NameHash baseKey, uint32_t flags, Array<int32_t>* out);

// ---- block reading -----------------------------------------------------------

// Reads one entry of the given block version into out (which must be a valid
// value). False when the stream failed or a string value was refused (too
// long for its chunk); out then holds whatever was read.
bool AttribEntry_Read(uint32_t blockVersion, ChunkReader* reader, AttribEntry* out, bool withNames);
// Reads an attribute block (version, key, parent key, [name], count,
// entries) into the set, replacing its entries. False when the block is
// refused (a count above 65,535 or larger than the chunk can hold, no
// memory, a bad entry, the stream failed): the set is then left without
// entries and the stream stands somewhere inside the block.
bool AttribSet_Read(AttribSet* set, ChunkReader* reader, bool withNames);
