/*
 * Looks up, combines, builds and reads tables of keyed values that inherit along a parent chain.
 * Lookups that need a final value go through Resolve, which takes the nearest entry of a key and,
 * when that entry is a modifier, recurses into the parents for the value to modify. Building has
 * to go Reserve, inserts, BuildIndex, because Reserve empties the set and an insert drops the
 * index. AttribSet_Read follows that order with entries decoded from a chunk stream, and moves
 * their strings into the set instead of copying them. The numbered-list functions loop over the
 * same lookups with keys made from 1, 2, ... until one is missing.
 */
#include "foundation/streams/attrib_set.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/containers/array.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/memory/heap.h"
#include "foundation/text/log_hook.h"
#include "foundation/containers/string.h"
#include "foundation/text/text_format.h"
#include "foundation/streams/variant.h"

namespace {

// Longest numbered walk; keys are finite, this only guards against a walk
// that name-hash collisions could keep alive.
constexpr uint32_t kMaxNumberedItems = 1u << 20;

bool IsNumeric(uint32_t type) { return type == kAttribType_Int || type == kAttribType_Float; }

// Round to nearest, ties to even, saturating at the int32 range (NaN gives 0).
int32_t RoundToInt(float x) {
  // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  float r = std::nearbyint(x);
  if (!(r == r)) return 0;
  // INT32_MAX has no exact float, so the test is against 2^31 with >=. -2^31 is exact and may
  // reach the cast, hence the plain < below.
  if (r >= 2147483648.0f) return INT32_MAX;
  if (r < -2147483648.0f) return INT32_MIN;
  return int32_t(r);
}

// Wrapping int arithmetic (data may overflow; signed overflow must not be UB).
int32_t WrapMul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// The numeric part of combining by multiply (1) or add (2): writes the
// result to out and answers true when both values are int or float.
bool CombineNumeric(const AttribValue* inherited, uint32_t mode, const AttribValue* modifier, AttribValue* out) {
  if (!IsNumeric(inherited->type) || !IsNumeric(modifier->type)) return false;
  const bool mul = mode == kAttribMode_Multiply;
  // The result keeps the inherited value's type, whatever the modifier's type is: int 7 times
  // float 1.5 is 10.5, stored as int 10, while float 1.5 times int 7 stays float 10.5.
  if (inherited->type == kAttribType_Int) {
    out->type = kAttribType_Int;
    if (modifier->type == kAttribType_Int) {
      out->i = mul ? WrapMul(inherited->i, modifier->i) : WrapAdd(inherited->i, modifier->i);
    } else {
      float a = float(inherited->i);
      out->i = RoundToInt(mul ? a * modifier->f : a + modifier->f);
    }
  } else {
    float m = modifier->type == kAttribType_Int ? float(modifier->i) : modifier->f;
    out->type = kAttribType_Float;
    out->f = mul ? inherited->f * m : inherited->f + m;
  }
  return true;
}

// Multiplicative hash that keeps the top bits of the 32-bit product. bits must be 1 to 31, since a
// shift by 32 is undefined; BuildIndex starts at 1.
inline uint32_t IndexSlot(NameHash key, uint32_t bits) { return (key * 0x9E3779B1u) >> (32 - bits); }

// Finds the first entry of the key in this one set, by index when there is one, else by scanning
// the key's bucket. When a key was added twice, both ways give the earlier entry.
inline const AttribEntry* FindInSet(const AttribSet* set, NameHash key) {
  if (set->index) {
    const uint32_t mask = (1u << set->indexBits) - 1;
    // Linear probing ends at the key or at an empty slot. The table is at most half full, so an
    // empty slot exists and the loop terminates.
    for (uint32_t slot = IndexSlot(key, set->indexBits);; slot = (slot + 1) & mask) {
      const uint32_t at = set->index[slot];
      if (at == 0) return nullptr;
      // Slots hold entry index + 1, so that 0 can mean empty.
      const AttribEntry* e = set->entries + (at - 1);
      if (e->key == key) return e;
    }
  }
  const uint32_t b = key & 7;
  const AttribEntry* e = set->entries + set->bounds[b];
  const AttribEntry* end = set->entries + set->bounds[b + 1];
  for (; e < end; ++e) {
    if (e->key == key) return e;
  }
  return nullptr;
}

// The first entry of the key along the parent chain (what Resolve starts
// from), or null.
inline const AttribEntry* FindFirst(const AttribSet* set, NameHash key) {
  uint32_t depth = 0;
  for (const AttribSet* s = set; s && depth < kAttribMaxChainDepth; s = s->parent, ++depth) {
    if (const AttribEntry* e = FindInSet(s, key)) return e;
  }
  return nullptr;
}

// An entry that gives its own value: the getters' common case, answered
// without Resolve.
inline bool IsOwnValue(const AttribEntry* e) { return e->mode == kAttribMode_Set || e->mode == kAttribMode_SetConvert; }

// The lookup without copies: *result points at a stored value, or at scratch
// when the value had to be computed (numbers only, so scratch never owns a
// string). depth counts the sets already passed.
bool Resolve(const AttribSet* set, NameHash key, AttribValue* scratch, const AttribValue** result, uint32_t depth) {
  // Finds the nearest set that has the key. depth runs on through the recursion, so the chain
  // limit covers the whole lookup and not each level separately.
  const AttribEntry* e = nullptr;
  const AttribSet* s = set;
  for (; s && depth < kAttribMaxChainDepth; s = s->parent, ++depth) {
    e = FindInSet(s, key);
    if (e) break;
  }
  if (!e) return false;
  if (e->mode == kAttribMode_Set || e->mode == kAttribMode_SetConvert) {
    *result = &e->value;
    return true;
  }
  // A modifier with nothing above it has no value to modify, so the key counts as not found.
  if (!s->parent) return false;
  const AttribValue* inherited = nullptr;
  // Modifiers apply from the farthest set inwards. With multiply 2 here, add 3 in the parent and
  // set 10 in the grandparent, the inner calls give 10, then 13, and this one gives 26.
  if (!Resolve(s->parent, key, scratch, &inherited, depth + 1)) return false;
  if (e->mode == kAttribMode_Multiply || e->mode == kAttribMode_Add) {
    AttribValue combined;
    // inherited may point at scratch when a deeper level computed it. The result is therefore
    // built in a separate value and stored once both inputs have been read.
    if (CombineNumeric(inherited, e->mode, &e->value, &combined)) {
      *scratch = combined;
      *result = scratch;
      return true;
    }
  }
  *result = inherited;  // a pairing the table leaves unchanged
  // For example, multiply over a string or a bool returns the inherited value as it is.
  return true;
}

// Null when the heap has no memory. The String is built in Heap_Alloc memory, so it must be
// released with DeleteString, not with delete.
String* NewString() {
  void* mem = Heap_Alloc(sizeof(String));
  return mem ? new (mem) String() : nullptr;
}

void DeleteString(String* s) {
  if (!s) return;
  s->~String();
  Heap_Free(s);
}

// Collects the digits from the lowest up, pads to two, then reverses them: 7 becomes "07" and 123
// stays "123". out needs room for 11 chars, the ten digits of the largest uint32 and the
// terminator.
void WriteNumberDigits(uint32_t number, char* out) {
  // "%0*d" with width 2.
  char tmp[12];
  int n = 0;
  do {
    tmp[n++] = char('0' + number % 10);
    number /= 10;
  } while (number);
  if (n < 2) tmp[n++] = '0';
  for (int i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
  out[n] = 0;
}

void FreeEntryStrings(AttribSet* set) {
  for (uint32_t i = 0; i < set->count; ++i) AttribValue_FreeString(&set->entries[i].value);
}

// A null index is what sends FindInSet back to the bucket scan. Call this before entries move or
// go away, because the slots hold entry positions.
void DropIndex(AttribSet* set) {
  Heap_Free(set->index);
  set->index = nullptr;
  set->indexBits = 0;
}

// Inserts an entry whose value the set takes over (no string copy).
bool InsertMoved(AttribSet* set, AttribEntry* entry) {
  // On false the caller's entry is untouched and still owns its string.
  if (set->count >= set->capacity) return false;
  DropIndex(set);  // entry indices move
  const uint32_t b = entry->key & 7;
  // The end of bucket b is the insertion point, which keeps insertion order within the bucket. If
  // bucket 2 spans 1 to 2, at is 3, and bounds[3] to bounds[8] each grow by one as the later
  // buckets shift up.
  const uint32_t at = set->bounds[b + 1];
  for (uint32_t i = b + 1; i <= 8; ++i) ++set->bounds[i];
  if (at < set->count) {
    // Entries are moved as raw bytes. A string's pointer goes along with its entry, so ownership
    // follows without a copy or a free.
    std::memmove(static_cast<void*>(set->entries + at + 1), set->entries + at,
                 sizeof(AttribEntry) * (set->count - at));
  }
  set->entries[at] = *entry;
  ++set->count;
  // The set now owns any string. Resetting the source keeps it from being freed twice.
  entry->value.type = kAttribType_Int;
  entry->value.raw = 0;
  return true;
}

}  // namespace

// Frees what the set itself holds; the parent is a plain link and is not touched.
AttribSet::~AttribSet() { AttribEntryArray_Clear(this); }

// ---- values ------------------------------------------------------------------

void AttribValue_FreeString(AttribValue* v) {
  if (v->type == kAttribType_String) {
    DeleteString(v->str);
    v->str = nullptr;
  }
}

void AttribValue_SetType(AttribValue* v, uint32_t type) {
  // Must come before the type changes, because the old type tells whether there is a string to
  // free.
  AttribValue_FreeString(v);
  v->type = type;
  v->raw = 0;
}

void AttribValue_SetInt(AttribValue* v, int32_t i) {
  AttribValue_SetType(v, kAttribType_Int);
  v->i = i;
}

void AttribValue_SetFloat(AttribValue* v, float f) {
  AttribValue_SetType(v, kAttribType_Float);
  v->f = f;
}

void AttribValue_SetBool(AttribValue* v, bool b) {
  AttribValue_SetType(v, kAttribType_Bool);
  v->b = b ? 1 : 0;
}

void AttribValue_SetHash(AttribValue* v, uint32_t hash) {
  AttribValue_SetType(v, kAttribType_Hash);
  v->hash = hash;
}

// The new copy is made before the old value is released, so text may point into the string v
// already holds. A null text is stored as an empty string.
bool AttribValue_SetString(AttribValue* v, const char* text) {
  String* s = NewString();
  if (!s || !String_Assign(s, text ? text : "")) {
    DeleteString(s);
    AttribValue_SetType(v, kAttribType_Int);
    return false;
  }
  AttribValue_SetType(v, kAttribType_String);
  v->str = s;
  return true;
}

bool AttribValue_Copy(AttribValue* dst, const AttribValue* src) {
  if (dst == src) return true;
  if (src->type != kAttribType_String) {
    AttribValue_SetType(dst, src->type);
    // raw spans the whole union, so one assignment carries whichever member is in use.
    dst->raw = src->raw;
    return true;
  }
  // src may be owned by dst's string: copy before freeing.
  String* s = NewString();
  if (!s || !String_Assign(s, src->str ? String_Text(src->str) : "")) {
    DeleteString(s);
    AttribValue_SetType(dst, kAttribType_Int);
    return false;
  }
  AttribValue_SetType(dst, kAttribType_String);
  dst->str = s;
  return true;
}

// Works on a value the caller owns, whereas Resolve combines without copying. Resolve also returns
// mode 3 entries as they stand; the conversion is done here.
void AttribValue_Combine(AttribValue* inherited, uint32_t mode, const AttribValue* modifier) {
  if (mode == kAttribMode_Multiply || mode == kAttribMode_Add) {
    AttribValue out;
    if (CombineNumeric(inherited, mode, modifier, &out)) {
      AttribValue_SetType(inherited, out.type);
      inherited->raw = out.raw;
    }
    // When either side is not int or float, inherited is left alone.
    return;
  }
  if (mode != kAttribMode_SetConvert) return;
  // Set with conversion keeps an inherited number's type: float 2.5 over an int gives int 2, and
  // int 2 over a float gives 2.0. A hash replaces only a hash, while a bool or string replaces any
  // type.
  switch (modifier->type) {
    case kAttribType_Int:
      if (inherited->type == kAttribType_Int) inherited->i = modifier->i;
      else if (inherited->type == kAttribType_Float) inherited->f = float(modifier->i);
      break;
    case kAttribType_Float:
      if (inherited->type == kAttribType_Int) inherited->i = RoundToInt(modifier->f);
      else if (inherited->type == kAttribType_Float) inherited->f = modifier->f;
      break;
    case kAttribType_Bool:
    case kAttribType_String:
      AttribValue_Copy(inherited, modifier);
      break;
    case kAttribType_Hash:
      if (inherited->type == kAttribType_Hash) inherited->hash = modifier->hash;
      break;
    default:
      break;
  }
}

bool AttribValue_ToVariant(const AttribValue* v, VariantPtr* out) {
  switch (v->type) {
    case kAttribType_Int: VariantPtr_SetInt(out, v->i); return true;
    case kAttribType_Float: VariantPtr_SetFloat(out, v->f); return true;
    case kAttribType_Bool: VariantPtr_SetBool(out, v->b != 0); return true;
    case kAttribType_Hash: VariantPtr_SetHashPair(out, v->hash, 0); return true;
    default: return false;
  }
}

// ---- lookups -----------------------------------------------------------------

bool AttribSet_Find(const AttribSet* set, NameHash key, AttribValue* out) {
  if (!set) return false;
  AttribValue scratch;
  const AttribValue* r = nullptr;
  if (!Resolve(set, key, &scratch, &r, 0)) return false;
  // The result may point into the set or at the local scratch, so out gets a copy of its own.
  AttribValue_Copy(out, r);
  return true;
}

// A null set, a missing key or another type gives the default; a stored float is not converted.
// The nearest entry is checked first so that plain values skip Resolve, which starts again from
// set when that entry is a modifier.
int32_t AttribSet_GetInt(const AttribSet* set, NameHash key, int32_t defaultValue) {
  const AttribEntry* e = FindFirst(set, key);
  if (!e) return defaultValue;
  if (IsOwnValue(e)) return e->value.type == kAttribType_Int ? e->value.i : defaultValue;
  AttribValue scratch;
  const AttribValue* r = nullptr;
  if (Resolve(set, key, &scratch, &r, 0) && r->type == kAttribType_Int) return r->i;
  return defaultValue;
}

float AttribSet_GetFloat(const AttribSet* set, NameHash key, float defaultValue) {
  const AttribEntry* e = FindFirst(set, key);
  if (!e) return defaultValue;
  if (IsOwnValue(e)) return e->value.type == kAttribType_Float ? e->value.f : defaultValue;
  AttribValue scratch;
  const AttribValue* r = nullptr;
  if (Resolve(set, key, &scratch, &r, 0) && r->type == kAttribType_Float) return r->f;
  return defaultValue;
}

// Bools do not combine, so a multiply or add entry over an inherited bool yields that bool.
bool AttribSet_GetBool(const AttribSet* set, NameHash key, bool defaultValue) {
  const AttribEntry* e = FindFirst(set, key);
  if (!e) return defaultValue;
  if (IsOwnValue(e)) return e->value.type == kAttribType_Bool ? e->value.b != 0 : defaultValue;
  AttribValue scratch;
  const AttribValue* r = nullptr;
  if (Resolve(set, key, &scratch, &r, 0) && r->type == kAttribType_Bool) return r->b != 0;
  return defaultValue;
}

// As with bools, a modifier over an inherited hash passes the hash through unchanged.
uint32_t AttribSet_GetHash(const AttribSet* set, NameHash key, uint32_t defaultValue) {
  const AttribEntry* e = FindFirst(set, key);
  if (!e) return defaultValue;
  if (IsOwnValue(e)) return e->value.type == kAttribType_Hash ? e->value.hash : defaultValue;
  AttribValue scratch;
  const AttribValue* r = nullptr;
  if (Resolve(set, key, &scratch, &r, 0) && r->type == kAttribType_Hash) return r->hash;
  return defaultValue;
}

String* AttribSet_GetString(const AttribSet* set, String* out, NameHash key, const char* defaultText) {
  // out is filled with the default first, so a missing key or a value of another type needs no
  // further handling.
  if (defaultText) {
    String_Assign(out, defaultText);
  } else {
    String_Free(out);
  }
  AttribValue scratch;
  const AttribValue* r = nullptr;
  if (set && Resolve(set, key, &scratch, &r, 0) && r->type == kAttribType_String && r->str) {
    if (!String_Assign(out, String_Text(r->str))) Log_Printf("Out of memory copying attribute string %08x\n", key);
  }
  return out;
}

// Returns the stored entry itself, which may be a modifier. The pointer goes into the set's array
// and is valid until an insert, reserve or clear on that set.
const AttribEntry* AttribSet_FindEntry(const AttribSet* set, NameHash key, bool followParents) {
  uint32_t depth = 0;
  for (const AttribSet* s = set; s && depth < kAttribMaxChainDepth; s = s->parent, ++depth) {
    if (const AttribEntry* e = FindInSet(s, key)) return e;
    if (!followParents) break;
  }
  return nullptr;
}

bool AttribSet_HasId(const AttribSet* set, uint32_t key, bool directOnly) {
  uint32_t depth = 0;
  for (const AttribSet* s = set; s && depth < kAttribMaxChainDepth; s = s->parent, ++depth) {
    // A parent key without a linked parent ends the walk before the comparison, so it does not
    // count as derivation. A key of 0 never matches for the same reason.
    if (s->parentKey == 0 || !s->parent) return false;
    if (s->parentKey == key) return true;
    if (directOnly) return false;
  }
  return false;
}

// The two forms count differently. A parentless set with two mode 0 entries and one multiply gives
// 3 without inheritedToo and 2 with it; mode 3 entries are also left out of the second form.
uint32_t AttribSet_CountEntries(const AttribSet* set, bool inheritedToo) {
  if (!set) return 0;
  if (!inheritedToo) return set->count;
  uint32_t total = 0;
  uint32_t depth = 0;
  for (const AttribSet* s = set; s && depth < kAttribMaxChainDepth; s = s->parent, ++depth) {
    for (uint32_t i = 0; i < s->count; ++i) total += s->entries[i].mode == kAttribMode_Set ? 1 : 0;
  }
  return total;
}

// ---- building ----------------------------------------------------------------

bool AttribSet_Reserve(AttribSet* set, uint32_t n) {
  if (n > kAttribMaxEntries) return false;
  AttribEntry* fresh = nullptr;
  if (n) {
    // The new array is allocated before the old one is cleared, which is what leaves the set
    // unchanged on failure.
    fresh = static_cast<AttribEntry*>(Heap_AllocArray(sizeof(AttribEntry), n));
    if (!fresh) return false;
    std::memset(static_cast<void*>(fresh), 0, sizeof(AttribEntry) * uint64_t(n));
  }
  AttribEntryArray_Clear(set);
  set->entries = fresh;
  // Fits because n was limited to 65,535 above. The same limit keeps count, bounds and the index
  // slots within 16 bits.
  set->capacity = uint16_t(n);
  return true;
}

// The copy is complete before the array shifts, so entry may be one of this set's own entries.
bool AttribSet_AddEntry(AttribSet* set, const AttribEntry* entry) {
  if (set->count >= set->capacity) return false;
  AttribEntry copy;
  copy.key = entry->key;
  copy.mode = entry->mode;
  copy.extra = entry->extra;
  // AttribValue_Copy frees what its target held, so the target has to be a valid value first.
  copy.value.type = kAttribType_Int;
  copy.value.raw = 0;
  if (!AttribValue_Copy(&copy.value, &entry->value)) return false;
  return InsertMoved(set, &copy);
}

bool AttribSet_Assign(AttribSet* set, const AttribSet* source) {
  if (set == source) return true;
  // These are taken over before anything can fail, so a failed assign leaves the new keys and
  // parent with no entries. Only the link to the parent is copied.
  set->key = source->key;
  set->parentKey = source->parentKey;
  set->parent = source->parent;
  if (source->count == 0) {
    AttribEntryArray_Clear(set);
    return true;
  }
  if (!AttribSet_Reserve(set, source->count)) {
    AttribEntryArray_Clear(set);
    return false;
  }
  // Source order runs bucket by bucket, so re-inserting in that order keeps the order within
  // buckets, and with it which of two duplicate keys is found.
  for (uint32_t i = 0; i < source->count; ++i) {
    if (!AttribSet_AddEntry(set, &source->entries[i])) {
      AttribEntryArray_Clear(set);
      return false;
    }
  }
  AttribSet_BuildIndex(set);
  return true;
}

void AttribSet_BuildIndex(AttribSet* set) {
  DropIndex(set);
  if (set->count < kAttribIndexMinEntries) return;
  // 24 entries need 48 slots, so 6 bits give 64; 65,535 entries give 17 bits.
  uint32_t bits = 1;
  while ((1u << bits) < 2u * set->count) ++bits;  // at most half full
  auto* slots = static_cast<uint16_t*>(Heap_AllocArray(sizeof(uint16_t), uint64_t(1) << bits));
  // Not an error: index stays null and lookups scan.
  if (!slots) return;
  std::memset(slots, 0, sizeof(uint16_t) << bits);
  const uint32_t mask = (1u << bits) - 1;
  // Entries of one key share a bucket, so the first in array order is the
  // first of its bucket: the one the scan would find.
  for (uint32_t i = 0; i < set->count; ++i) {
    const NameHash key = set->entries[i].key;
    uint32_t slot = IndexSlot(key, bits);
    while (slots[slot] && set->entries[slots[slot] - 1].key != key) slot = (slot + 1) & mask;
    // The probe stopped at an empty slot or at this same key. A slot that is already taken is left
    // alone, so the first of several duplicates stays the one found.
    if (!slots[slot]) slots[slot] = uint16_t(i + 1);
  }
  // indexBits must be the value the slots were hashed with, or FindInSet would start probing
  // elsewhere.
  set->index = slots;
  set->indexBits = bits;
}

// Key, parent key and parent stay as they are. Clearing an already empty set is harmless.
void AttribEntryArray_Clear(AttribSet* set) {
  DropIndex(set);
  if (set->entries) {
    // Reads count, so it has to run before count is zeroed and before the array is freed.
    FreeEntryStrings(set);
    Heap_Free(set->entries);
  }
  set->entries = nullptr;
  set->capacity = 0;
  set->count = 0;
  std::memset(set->bounds, 0, sizeof set->bounds);
}

// ---- numbered keys -----------------------------------------------------------

NameHash Attrib_NumberedKey(NameHash baseKey, uint32_t number) {
  char digits[16];
  WriteNumberDigits(number, digits);
  return NameHash_Continue(baseKey, digits);
}

namespace {

// Hands the values of numbers 1, 2, ... to the visitor until a key is missing
// or the visitor stops: keyOf(i) gives item i's key, visit(i, key, value)
// whether to go on.
template <class KeyOf, class Visit>
uint32_t WalkNumbered(const AttribSet* set, AttribListVisitor* visitor, KeyOf keyOf, Visit visit) {
  // Begin and End are called once per walk, also when the first key is missing.
  visitor->Begin();
  uint32_t accepted = 0;
  for (uint32_t i = 0;; ++i) {
    // Starts as a valid int because AttribSet_Find frees what its target held.
    AttribValue v;
    v.type = kAttribType_Int;
    v.raw = 0;
    const NameHash key = keyOf(i);
    // Reaching the item limit is reported like a missing key.
    if (i >= kMaxNumberedItems || !AttribSet_Find(set, key, &v)) {
      visitor->End(true);
      break;
    }
    const bool more = visit(i, key, v);
    // The visitor sees the value by reference and a string is freed here, so a visitor that wants
    // to keep it must copy it during the call.
    AttribValue_FreeString(&v);
    if (!more) {
      visitor->End(false);
      break;
    }
    // The item on which the visitor stops is not counted: stopping at the second one returns 1.
    ++accepted;
  }
  return accepted;
}

}  // namespace

uint32_t AttribSet_ReadNumberedList(const AttribSet* set, NameHash baseKey, AttribListVisitor* visitor) {
  return WalkNumbered(
      set, visitor, [&](uint32_t i) { return Attrib_NumberedKey(baseKey, i + 1); },
      [&](uint32_t i, NameHash key, const AttribValue& v) { return visitor->Item(i, key, v); });
}

uint32_t AttribSet_ReadAnimList(const AttribSet* set, AttribListVisitor* visitor) {
  // Shared by both lambdas. The walk makes the key before it visits, so the visitor gets the name
  // just looked up; the next item overwrites it.
  char name[256];
  return WalkNumbered(
      set, visitor,
      [&](uint32_t i) {
        // A visitor's own Format has to take a string, a width and an int in that order, since
        // these arguments are passed whatever it returns.
        String_Format(name, visitor->Format(), sizeof name, 1, "Anim.", 2, int(i + 1));
        return NameHash_Compute(name);
      },
      [&](uint32_t i, NameHash, const AttribValue& v) { return visitor->NamedItem(i, name, v); });
}

// Uses Resolve directly, so strings are not copied just to be counted. The item limit also ends
// the loop for a format that prints the same, existing name for each number.
uint32_t AttribSet_CountNumbered(const AttribSet* set, const char* format) {
  if (!set || !format) return 0;
  char name[256];
  uint32_t n = 0;
  while (n < kMaxNumberedItems) {
    String_Format(name, format, sizeof name, 1, int(n + 1));
    AttribValue scratch;
    const AttribValue* r = nullptr;
    if (!Resolve(set, NameHash_Compute(name), &scratch, &r, 0)) break;
    ++n;
  }
  return n;
}

uint32_t Attrib_ReadNumberedIntList(const AttribSet* set, NameHash baseKey, uint32_t /*flags*/, IntArray* out) {
  if (!set) return 0;
  auto valueOf = [](const AttribValue* r) -> int32_t {
    if (r->type == kAttribType_Int) return r->i;
    if (r->type == kAttribType_Hash) return int32_t(r->hash);
    return 0;
  };
  // A first pass counts the items so that room can be reserved once; a second pass looks them up
  // again and stores them.
  uint32_t n = 0;
  AttribValue scratch;
  const AttribValue* r = nullptr;
  while (n < kMaxNumberedItems && Resolve(set, Attrib_NumberedKey(baseKey, n + 1), &scratch, &r, 0)) ++n;
  if (n == 0) return 0;
  if (!Array_ReserveInt(*out, n)) Log_Printf("Out of memory reading numbered list %08x (%u items)\n", baseKey, n);
  for (uint32_t i = 0; i < n; ++i) {
    if (!Resolve(set, Attrib_NumberedKey(baseKey, i + 1), &scratch, &r, 0)) break;
    const int32_t v = valueOf(r);
    // With 2 items in out and a list of 10, 20, 30, the first two are overwritten and 30 is
    // appended. If out is longer than the list, its tail keeps the old values.
    if (i < out->count) {
      out->items[i] = v;
    } else if (!Array_Append(*out, v)) {
      break;
    }
  }
  // This is the number found in the set, even when an append failed and fewer were stored.
  return n;
}

// ---- block reading -----------------------------------------------------------

namespace {

// Payload layouts by block version: A is 10, B is 8 and 9, C is 5 to 7. A stores a bare hash,
// while B and C follow it with an optional string; C has no string values and reads type 4 as an
// int.
enum PayloadKind { kPayloadA, kPayloadB, kPayloadC };

bool Failed(ChunkReader* r) { return r->state == kChunkFailed; }

// The read's own result is dropped here; callers read several words and then test Failed.
uint32_t ReadU32(ChunkReader* r) {
  uint32_t v = 0;
  ChunkReader_ReadU32(r, &v);
  return v;
}

// Type 4: length, the bytes (a zero byte ends the text early), then padding
// up to a multiple of 4 bytes read in the chunk.
bool ReadStringValue(ChunkReader* r, AttribValue* v) {
  const uint32_t length = ReadU32(r);
  if (Failed(r)) return false;
  // Inside a chunk its end is the bound; outside one the fixed limit is.
  const bool inChunk = r->state == kChunkInside;
  // Checked before allocating, so a bad length cannot ask for a huge buffer. The 0x7FFFFFFF bound
  // also keeps length + 1 within the int32 capacity.
  if (length > ChunkReader_BytesAvailable(r) || length >= 0x7FFFFFFFu || (!inChunk && length > kAttribMaxStringBytes)) {
    Log_Printf("Attribute string of %u bytes is longer than its chunk allows\n", length);
    return false;
  }
  char* text = static_cast<char*>(Heap_Alloc(uint64_t(length) + 1));
  // s is null when either allocation failed, so one test covers both.
  String* s = text ? NewString() : nullptr;
  if (!s) {
    Heap_Free(text);
    Log_Printf("Out of memory reading an attribute string of %u bytes\n", length);
    return false;
  }
  if (length && !ChunkReader_ReadChecked(r, text, length)) {
    Heap_Free(text);
    DeleteString(s);
    return false;
  }
  text[length] = 0;
  // The String takes over the buffer. Eight stored bytes with a zero after "abc" give length 3 and
  // capacity 9.
  s->data = text;
  s->length = int32_t(std::strlen(text));
  s->capacity = int32_t(length + 1);
  // v owns the string from here on, so a failure in the padding below returns false with v still
  // holding it, and the caller has to free it.
  AttribValue_SetType(v, kAttribType_String);
  v->str = s;
  // 13 bytes read so far need 3 bytes of padding; 16 need none.
  const uint32_t pad = (4 - (r->chunkBytes & 3)) & 3;
  uint8_t padding[4];
  if (pad && !ChunkReader_ReadChecked(r, padding, pad)) return false;
  return true;
}

bool ReadPayload(PayloadKind kind, uint32_t type, ChunkReader* r, AttribValue* v, bool withNames) {
  switch (type) {
    case kAttribType_Float: {
      float f = 0;
      ChunkReader_ReadF32(r, &f);
      AttribValue_SetFloat(v, f);
      break;
    }
    case kAttribType_Bool: {
      uint8_t b = 0;
      ChunkReader_ReadU8(r, &b);
      AttribValue_SetBool(v, b != 0);
      break;
    }
    case kAttribType_Hash: {
      AttribValue_SetHash(v, ReadU32(r));
      // A nonzero word means that a string follows; it is skipped and not kept.
      if (kind != kPayloadA && ReadU32(r) != 0) ChunkReader_SkipString(r);
      break;
    }
    case kAttribType_String:
      if (kind != kPayloadC) return ReadStringValue(r, v);
      [[fallthrough]];
    // Unknown types also take one 32-bit word and are stored as ints, so the stored type number is
    // lost.
    default: {
      int32_t i = 0;
      ChunkReader_ReadI32(r, &i);
      AttribValue_SetInt(v, i);
      break;
    }
  }
  // Version 10 with names: the value's name follows every non-string value.
  if (kind == kPayloadA && withNames && ReadU32(r) != 0) ChunkReader_SkipString(r);
  return !Failed(r);
}

// Smallest stored entry of a block version (0: versions that read nothing).
uint32_t MinEntryBytes(uint32_t version, bool withNames) {
  // Version 10 without names is five words and a one-byte bool, 21. Names add two strings of at
  // least 4 bytes each, and the smallest value is then an empty string with its length word and no
  // name: 20 + 8 + 4 = 32. Version 9 is 20 + 8 + 1 = 29, versions 6 to 8 have one word less, and
  // version 5 may hold no values at all, 24.
  switch (version) {
    case 10: return withNames ? 32 : 21;
    case 9: return 29;
    case 8:
    case 7:
    case 6: return 25;
    case 5: return 24;
    default: return 0;
  }
}

}  // namespace

bool AttribEntry_Read(uint32_t blockVersion, ChunkReader* r, AttribEntry* out, bool withNames) {
  // Other versions consume nothing and leave out as the caller prepared it.
  if (blockVersion < 5 || blockVersion > 10) return !Failed(r);
  out->key = ReadU32(r);
  // Versions before 10 carry these two strings whatever withNames says.
  if (blockVersion != 10 || withNames) {
    ChunkReader_SkipString(r);
    ChunkReader_SkipString(r);
  }
  out->mode = ReadU32(r);
  out->extra = ReadU32(r);
  if (blockVersion == 5) {
    const uint32_t n = ReadU32(r);
    if (Failed(r)) return false;
    // Each value takes at least a type word and one payload byte.
    if (uint64_t(n) * 5 > ChunkReader_BytesAvailable(r)) {
      Log_Printf("Attribute %08x: %u values do not fit in the chunk\n", out->key, n);
      return false;
    }
    // Each value replaces the one before, so the last one stays; with n = 0 the value in out is
    // unchanged.
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t type = ReadU32(r);
      if (!ReadPayload(kPayloadC, type, r, &out->value, withNames)) return false;
    }
    return !Failed(r);
  }
  if (blockVersion >= 9) ReadU32(r);  // not used
  const uint32_t type = ReadU32(r);
  if (Failed(r)) return false;
  const PayloadKind kind = blockVersion == 10 ? kPayloadA : blockVersion >= 8 ? kPayloadB : kPayloadC;
  return ReadPayload(kind, type, r, &out->value, withNames);
}

bool AttribSet_Read(AttribSet* set, ChunkReader* r, bool withNames) {
  const uint32_t version = ReadU32(r);
  // Both keys are replaced even if the block is refused later. The parent pointer is not set here,
  // so linking the sets is up to the caller.
  set->key = ReadU32(r);
  set->parentKey = ReadU32(r);
  if (withNames) ChunkReader_SkipString(r);
  const int32_t count = int32_t(ReadU32(r));
  // Cleared before the failure check, so that a failed header also leaves no entries.
  AttribEntryArray_Clear(set);
  if (Failed(r)) return false;
  // A count with the top bit set is negative here and reads as an empty set.
  if (count <= 0) return true;
  const uint64_t minBytes = MinEntryBytes(version, withNames);
  // 100 entries of version 10 without names need at least 2,100 bytes. For versions that read
  // nothing the minimum is 0, and only the entry limit applies.
  if (uint32_t(count) > kAttribMaxEntries || uint64_t(count) * minBytes > ChunkReader_BytesAvailable(r)) {
    Log_Printf("Attribute set %08x: %d entries refused (at most %u, and they must fit in the chunk)\n", set->key,
               count, kAttribMaxEntries);
    return false;
  }
  if (!AttribSet_Reserve(set, uint32_t(count))) {
    Log_Printf("Attribute set %08x: out of memory for %d entries\n", set->key, count);
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    // The entry needs a valid value before reading, because the setters free what it held.
    AttribEntry e;
    e.key = 0;
    e.mode = 0;
    e.extra = 0;
    e.value.type = kAttribType_Int;
    e.value.raw = 0;
    const bool ok = AttribEntry_Read(version, r, &e, withNames);
    if (!ok || !InsertMoved(set, &e)) {
      // A failed read or insert leaves the string with e, which has no destructor to release it.
      AttribValue_FreeString(&e.value);
      Log_Printf("Attribute set %08x: entry %d of %d could not be read\n", set->key, i, count);
      AttribEntryArray_Clear(set);
      return false;
    }
  }
  // Done once after the last insert, since an earlier index would have been dropped again.
  AttribSet_BuildIndex(set);
  return true;
}
