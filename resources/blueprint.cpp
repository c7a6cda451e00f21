#include "resources/blueprint.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "app/console.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/containers/avl_map.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/curve.h"
#include "foundation/memory/heap.h"
#include "resources/async_loader.h"
#include "resources/chunk_dispatcher.h"

struct BlueprintCurveMap {
  AvlMap map;  // property key -> BlueprintCurveProperty*
};

namespace {

// ---- curve properties --------------------------------------------------------

class FloatCurveProperty final : public BlueprintCurveProperty {
 public:
  uint32_t Kind() const override { return kBlueprintCurve_Float; }
  const Curve* AsCurve() const override { return &curve; }
  Curve curve;
};
class Vec2CurveProperty final : public BlueprintCurveProperty {
 public:
  uint32_t Kind() const override { return kBlueprintCurve_Vec2; }
  const Vec2Curve* AsVec2Curve() const override { return &curve; }
  Vec2Curve curve;
};
class Vec3CurveProperty final : public BlueprintCurveProperty {
 public:
  uint32_t Kind() const override { return kBlueprintCurve_Vec3; }
  const Vec3Curve* AsVec3Curve() const override { return &curve; }
  Vec3Curve curve;
};
class Vec4CurveProperty final : public BlueprintCurveProperty {
 public:
  uint32_t Kind() const override { return kBlueprintCurve_Vec4; }
  const Vec4Curve* AsVec4Curve() const override { return &curve; }
  Vec4Curve curve;
};

template <class P>
P* NewOnHeap() {
  void* mem = Heap_Alloc(sizeof(P));
  return mem ? new (mem) P() : nullptr;
}

template <class P>
void DeleteOnHeap(P* p) {
  if (!p) return;
  p->~P();
  Heap_Free(p);
}

// ---- the table ---------------------------------------------------------------

struct PropertyNode {
  PropertyNode* next;
  uint32_t key;
  uint32_t mark;  // scratch of ResolveParents
  AttribSet set;
};

struct Blueprint {
  PropertyNode** buckets = nullptr;
  uint32_t bucketCount = 0;  // a power of two, or 0 for no sets
  uint32_t count = 0;
  // Room for the property nodes the chunk announced, in the table node's
  // block: nodes[0 .. nodesUsed) have been constructed.
  PropertyNode* nodes = nullptr;
  uint32_t nodeCapacity = 0;
  uint32_t nodesUsed = 0;
  BlueprintCurveMap curves;
};

// The blueprint lives inside its table node, and its property buckets and
// then its property nodes follow the node in the same block: one allocation
// per blueprint, and the sets of a blueprint lie together.
struct TableNode {
  TableNode* next;
  uint32_t key;
  Blueprint blueprint;
};

TableNode* g_buckets[kBlueprintTableBuckets];
uint32_t g_blueprintCount = 0;
uint32_t g_generation = 1;

void BumpGeneration() {
  if (++g_generation == 0) g_generation = 1;  // 0 means "never looked up"
}

inline TableNode* FindNode(uint32_t key) {
  for (TableNode* n = g_buckets[key & (kBlueprintTableBuckets - 1)]; n; n = n->next) {
    if (n->key == key) return n;
  }
  return nullptr;
}

inline Blueprint* FindBlueprint(uint32_t key) {
  TableNode* n = FindNode(key);
  return n ? &n->blueprint : nullptr;
}

// ---- the property index ------------------------------------------------------
//
// Every property set of every blueprint under its two keys in one open-
// addressed table (linear probing, at most half full), so that a lookup is
// one probe into one array instead of a walk through the blueprint table and
// then the blueprint's buckets. The per-blueprint buckets stay for the walks
// in table order. Room is reserved before a blueprint is read, so adding a
// set never fails; removal shifts the following entries back, so no
// tombstones build up.
struct PropertyIndexSlot {
  uint32_t blueprintKey;
  uint32_t propertyKey;
  AttribSet* set;  // null: empty slot
};

PropertyIndexSlot* g_index = nullptr;
uint32_t g_indexBits = 0;  // capacity 2^bits (0: no index)
uint32_t g_indexUsed = 0;

inline uint32_t PropertyIndex_Home(uint32_t blueprintKey, uint32_t propertyKey) {
  const uint64_t k = (uint64_t(blueprintKey) << 32 | propertyKey) * 0x9E3779B97F4A7C15ull;
  return uint32_t(k >> (64 - g_indexBits));
}

inline AttribSet* PropertyIndex_Find(uint32_t blueprintKey, uint32_t propertyKey) {
  if (!g_indexBits) return nullptr;
  const uint32_t mask = (1u << g_indexBits) - 1;
  for (uint32_t i = PropertyIndex_Home(blueprintKey, propertyKey);; i = (i + 1) & mask) {
    const PropertyIndexSlot& s = g_index[i];
    if (!s.set) return nullptr;
    if (s.propertyKey == propertyKey && s.blueprintKey == blueprintKey) return s.set;
  }
}

void PropertyIndex_Place(const PropertyIndexSlot& entry) {
  const uint32_t mask = (1u << g_indexBits) - 1;
  uint32_t i = PropertyIndex_Home(entry.blueprintKey, entry.propertyKey);
  while (g_index[i].set) i = (i + 1) & mask;
  g_index[i] = entry;
}

// Room for `sets` entries at most half full; false when memory runs out (the
// index is unchanged).
bool PropertyIndex_Reserve(uint64_t sets) {
  uint32_t bits = g_indexBits ? g_indexBits : 6;
  while ((uint64_t(1) << bits) < sets * 2) ++bits;
  if (bits == g_indexBits) return true;
  if (bits > 31) return false;
  auto* fresh = static_cast<PropertyIndexSlot*>(Heap_AllocArray(sizeof(PropertyIndexSlot), uint64_t(1) << bits));
  if (!fresh) return false;
  std::memset(fresh, 0, sizeof(PropertyIndexSlot) << bits);
  PropertyIndexSlot* old = g_index;
  const uint32_t oldCapacity = g_indexBits ? 1u << g_indexBits : 0;
  g_index = fresh;
  g_indexBits = bits;
  for (uint32_t i = 0; i < oldCapacity; ++i)
    if (old[i].set) PropertyIndex_Place(old[i]);
  Heap_Free(old);
  return true;
}

// The caller has reserved room.
void PropertyIndex_Add(uint32_t blueprintKey, uint32_t propertyKey, AttribSet* set) {
  PropertyIndex_Place(PropertyIndexSlot{blueprintKey, propertyKey, set});
  ++g_indexUsed;
}

void PropertyIndex_Remove(uint32_t blueprintKey, uint32_t propertyKey) {
  if (!g_indexBits) return;
  const uint32_t mask = (1u << g_indexBits) - 1;
  uint32_t i = PropertyIndex_Home(blueprintKey, propertyKey);
  for (;; i = (i + 1) & mask) {
    const PropertyIndexSlot& s = g_index[i];
    if (!s.set) return;
    if (s.propertyKey == propertyKey && s.blueprintKey == blueprintKey) break;
  }
  // Entries after the hole move back into it unless their home lies
  // (cyclically) after the hole and at or before their own slot.
  for (uint32_t j = (i + 1) & mask; g_index[j].set; j = (j + 1) & mask) {
    const uint32_t home = PropertyIndex_Home(g_index[j].blueprintKey, g_index[j].propertyKey);
    const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (stays) continue;
    g_index[i] = g_index[j];
    i = j;
  }
  g_index[i] = PropertyIndexSlot{0, 0, nullptr};
  --g_indexUsed;
}

void PropertyIndex_Free() {
  Heap_Free(g_index);
  g_index = nullptr;
  g_indexBits = 0;
  g_indexUsed = 0;
}

inline PropertyNode* FindPropertyNode(const Blueprint* bp, uint32_t key) {
  if (!bp->bucketCount) return nullptr;
  for (PropertyNode* n = bp->buckets[key & (bp->bucketCount - 1)]; n; n = n->next) {
    if (n->key == key) return n;
  }
  return nullptr;
}

// Destroys the blueprint's sets and curves and, with `unindex`, takes its
// sets out of the property index (the buckets, nodes and the blueprint
// itself belong to its table node's block).
void ClearBlueprint(Blueprint* bp, uint32_t blueprintKey, bool unindex) {
  for (uint32_t b = 0; b < bp->bucketCount; ++b) {
    for (PropertyNode* n = bp->buckets[b]; n; n = n->next)
      if (unindex) PropertyIndex_Remove(blueprintKey, n->key);
  }
  // Every constructed node, also one whose set was refused (not linked).
  for (uint32_t i = 0; i < bp->nodesUsed; ++i) bp->nodes[i].~PropertyNode();
  bp->nodes = nullptr;
  bp->nodeCapacity = bp->nodesUsed = 0;
  bp->buckets = nullptr;
  bp->bucketCount = 0;
  bp->count = 0;
  BlueprintCurveMap_Clear(&bp->curves);
}

bool RemoveNode(uint32_t key) {
  for (TableNode** link = &g_buckets[key & (kBlueprintTableBuckets - 1)]; *link; link = &(*link)->next) {
    if ((*link)->key == key) {
      TableNode* n = *link;
      *link = n->next;
      ClearBlueprint(&n->blueprint, key, true);
      DeleteOnHeap(n);
      --g_blueprintCount;
      return true;
    }
  }
  return false;
}

// A new empty blueprint with `buckets` empty property buckets and room for
// `sets` property nodes under a key not in the table, or null.
Blueprint* InsertNode(uint32_t key, uint32_t buckets, uint32_t sets) {
  if (FindNode(key)) return nullptr;
  static_assert(sizeof(TableNode) % alignof(PropertyNode) == 0 && alignof(PropertyNode) <= sizeof(PropertyNode*),
                "the nodes follow the buckets in the block");
  void* mem = Heap_Alloc(sizeof(TableNode) + sizeof(PropertyNode*) * uint64_t(buckets) +
                         sizeof(PropertyNode) * uint64_t(sets));
  if (!mem) return nullptr;
  TableNode* n = new (mem) TableNode();
  AvlMap_Init(&n->blueprint.curves.map, true);
  if (buckets) {
    n->blueprint.buckets = reinterpret_cast<PropertyNode**>(n + 1);
    std::memset(n->blueprint.buckets, 0, sizeof(PropertyNode*) * uint64_t(buckets));
    n->blueprint.bucketCount = buckets;
  }
  if (sets) {
    n->blueprint.nodes = reinterpret_cast<PropertyNode*>(reinterpret_cast<PropertyNode**>(n + 1) + buckets);
    n->blueprint.nodeCapacity = sets;
  }
  TableNode*& head = g_buckets[key & (kBlueprintTableBuckets - 1)];
  n->next = head;
  n->key = key;
  head = n;
  ++g_blueprintCount;
  return &n->blueprint;
}

uint32_t RoundUpPow2(uint32_t n) {
  uint32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

// The first node of the table at or after bucket b.
TableNode* FirstTableNodeFrom(uint32_t b, uint32_t* bucketOut) {
  for (; b < kBlueprintTableBuckets; ++b) {
    if (g_buckets[b]) {
      *bucketOut = b;
      return g_buckets[b];
    }
  }
  *bucketOut = kBlueprintTableBuckets;
  return nullptr;
}

PropertyNode* FirstPropertyFrom(const Blueprint* bp, uint32_t b, uint32_t* bucketOut) {
  for (; b < bp->bucketCount; ++b) {
    if (bp->buckets[b]) {
      *bucketOut = b;
      return bp->buckets[b];
    }
  }
  *bucketOut = bp->bucketCount;
  return nullptr;
}

PropertyNode* NodeOf(AttribSet* set) {
  // Every set of a blueprint lives inside its property node.
  return reinterpret_cast<PropertyNode*>(reinterpret_cast<char*>(set) - offsetof(PropertyNode, set));
}

void ResolveParents(Blueprint* bp, uint32_t blueprintKey) {
  for (uint32_t b = 0; b < bp->bucketCount; ++b) {
    for (PropertyNode* n = bp->buckets[b]; n; n = n->next) {
      PropertyNode* p = n->set.parentKey ? FindPropertyNode(bp, n->set.parentKey) : nullptr;
      n->set.parent = p ? &p->set : nullptr;
      n->mark = 0;
    }
  }
  // Cut loops (a set naming itself, two sets naming each other...): each walk
  // up a chain marks the sets it passes with its own number, so meeting that
  // number again closes a loop, and meeting another walk's number joins a
  // chain already known to end. Every set is passed once. Chains that are
  // merely deep stay: lookups stop after kAttribMaxChainDepth sets.
  uint32_t walk = 0;
  for (uint32_t b = 0; b < bp->bucketCount; ++b) {
    for (PropertyNode* n = bp->buckets[b]; n; n = n->next) {
      if (n->mark) continue;
      ++walk;
      PropertyNode* last = nullptr;
      PropertyNode* s = n;
      while (s && !s->mark) {
        s->mark = walk;
        last = s;
        s = s->set.parent ? NodeOf(s->set.parent) : nullptr;
      }
      if (s && s->mark == walk) {
        Console_PrintfNarrow("Blueprint %08x: the parents of property %08x form a loop; cut after %08x", blueprintKey,
                             n->key, last->key);
        last->set.parent = nullptr;
      }
    }
  }
}

// Smallest stored property set record by body version (with its key word).
uint32_t MinSetRecordBytes(uint32_t bodyVersion, bool setNames) {
  const uint32_t record = 16 + (setNames ? 4 : 0);  // version, id, parent, [name], count
  return bodyVersion == 0 ? record : record + 4;
}

uint32_t ReadU32(ChunkReader* r) {
  uint32_t v = 0;
  ChunkReader_ReadU32(r, &v);
  return v;
}

bool ReadBlueprint(ChunkReader* r, uint32_t bodyVersion, bool withNames) {
  const bool setNames = bodyVersion < 3 || withNames;
  const uint32_t key = ReadU32(r);
  uint32_t n = 0;
  if (bodyVersion == 0) {
    n = ReadU32(r);
    ChunkReader_SkipString(r);
  } else {
    if (setNames) ChunkReader_SkipString(r);
    n = ReadU32(r);
  }
  if (r->state == kChunkFailed) return false;
  if (uint64_t(n) * MinSetRecordBytes(bodyVersion, setNames) > ChunkReader_BytesAvailable(r)) {
    Console_PrintfNarrow("Blueprint %08x: %u property sets do not fit in the chunk", key, n);
    return false;
  }

  // A blueprint is replaced whole: nothing of the old one survives.
  RemoveNode(key);
  BumpGeneration();
  Blueprint* bp = PropertyIndex_Reserve(uint64_t(g_indexUsed) + n) ? InsertNode(key, n <= 1 ? n : RoundUpPow2(n), n)
                                                                  : nullptr;
  if (!bp) {
    Console_PrintfNarrow("Blueprint %08x: out of memory for %u property sets", key, n);
    return false;
  }

  for (uint32_t i = 0; i < n; ++i) {
    uint32_t propertyKey = bodyVersion >= 1 ? ReadU32(r) : 0;
    PropertyNode* node = new (&bp->nodes[bp->nodesUsed++]) PropertyNode();
    if (!AttribSet_Read(&node->set, r, setNames)) {
      Console_PrintfNarrow("Blueprint %08x: property set %u refused", key, i);
      return false;
    }
    if (bodyVersion == 0) propertyKey = node->set.key;
    if (FindPropertyNode(bp, propertyKey)) {
      Console_PrintfNarrow("Blueprint %08x: property %08x appears twice; the rest of the chunk is skipped", key,
                           propertyKey);
      return false;
    }
    PropertyNode*& head = bp->buckets[propertyKey & (bp->bucketCount - 1)];
    node->key = propertyKey;
    node->next = head;
    head = node;
    ++bp->count;
    // Keys 0 are never looked up (the lookups answer null for them).
    if (key && propertyKey) PropertyIndex_Add(key, propertyKey, &node->set);
  }

  // Every property set is whole by now: link them even when the curve
  // section is refused, so the sets keep what they inherit.
  const bool curvesRead = bodyVersion < 2 || BlueprintCurveMap_Read(&bp->curves, r);
  ResolveParents(bp, key);
  if (!curvesRead) {
    Console_PrintfNarrow("Blueprint %08x: curve properties refused", key);
    return false;
  }
  return r->state != kChunkFailed;
}

void AdvanceTable(BlueprintIterator* it);

// Places the property cursor on the first set of the current blueprint.
void OpenProperties(BlueprintIterator* it) {
  auto* bp = static_cast<Blueprint*>(it->current);
  PropertyNode* n = bp ? FirstPropertyFrom(bp, 0, &it->propertyBucket) : nullptr;
  it->propertyNode = n;
  it->propertyKey = n ? n->key : 0;
}

// From the current table node on, the first blueprint that holds a set.
void SettleOnNonEmpty(BlueprintIterator* it) {
  while (it->tableNode) {
    auto* t = static_cast<TableNode*>(it->tableNode);
    it->current = &t->blueprint;
    it->currentKey = t->key;
    OpenProperties(it);
    if (it->propertyNode) return;
    AdvanceTable(it);
  }
  it->current = nullptr;
  it->currentKey = 0;
}

void AdvanceTable(BlueprintIterator* it) {
  auto* t = static_cast<TableNode*>(it->tableNode);
  if (t && t->next) {
    it->tableNode = t->next;
    return;
  }
  it->tableNode = FirstTableNodeFrom(it->tableBucket + 1, &it->tableBucket);
}

}  // namespace

// ---- curve properties --------------------------------------------------------

BlueprintCurveProperty* BlueprintCurve_Create(uint32_t kind, ChunkReader* stream) {
  BlueprintCurveProperty* made = nullptr;
  bool ok = false;
  switch (kind) {
    case kBlueprintCurve_Float:
      if (auto* p = NewOnHeap<FloatCurveProperty>()) {
        made = p;
        ok = Curve_Load(&p->curve, stream);
      }
      break;
    case kBlueprintCurve_Vec2:
      if (auto* p = NewOnHeap<Vec2CurveProperty>()) {
        made = p;
        ok = Vec2Curve_Load(&p->curve, stream);
      }
      break;
    case kBlueprintCurve_Vec3:
      if (auto* p = NewOnHeap<Vec3CurveProperty>()) {
        made = p;
        ok = Vec3Curve_Load(&p->curve, stream);
      }
      break;
    case kBlueprintCurve_Vec4:
      if (auto* p = NewOnHeap<Vec4CurveProperty>()) {
        made = p;
        ok = Vec4Curve_Load(&p->curve, stream);
      }
      break;
    default:
      Console_PrintfNarrow("Blueprint curve of unknown kind %u", kind);
      return nullptr;
  }
  if (!made) Console_PrintfNarrow("Blueprint curve: out of memory");
  if (!ok) {
    BlueprintCurve_Destroy(made);
    return nullptr;
  }
  return made;
}

void BlueprintCurve_Destroy(BlueprintCurveProperty* property) {
  if (!property) return;
  // Every kind is final and allocated by NewOnHeap; the virtual destructor
  // runs the right one.
  property->~BlueprintCurveProperty();
  Heap_Free(property);
}

bool BlueprintCurveMap_Add(BlueprintCurveMap* map, BlueprintCurveProperty* property, uint32_t key) {
  if (!property) return false;
  return AvlMap_Insert(&map->map, key, property) != nullptr;
}

bool BlueprintCurveMap_Read(BlueprintCurveMap* map, ChunkReader* stream) {
  const uint32_t count = ReadU32(stream);
  if (stream->state == kChunkFailed) return false;
  // At least a key and a kind per entry (an entry of an unknown kind has
  // nothing more).
  if (uint64_t(count) * 8 > ChunkReader_BytesAvailable(stream)) {
    Console_PrintfNarrow("Blueprint curves: %u curves do not fit in the chunk", count);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t key = ReadU32(stream);
    const uint32_t kind = ReadU32(stream);
    if (stream->state == kChunkFailed) return false;
    // An entry of an unknown kind creates nothing and stores no curve data:
    // the next entry follows its kind word.
    if (kind < kBlueprintCurve_Float || kind > kBlueprintCurve_Vec4) {
      Console_PrintfNarrow("Blueprint curves: curve %08x of unknown kind %u is left out", key, kind);
      continue;
    }
    BlueprintCurveProperty* p = BlueprintCurve_Create(kind, stream);
    if (!p) return false;
    if (!BlueprintCurveMap_Add(map, p, key)) {
      Console_PrintfNarrow("Blueprint curves: curve %08x appears twice; the first is kept", key);
      BlueprintCurve_Destroy(p);
    }
  }
  return true;
}

const BlueprintCurveProperty* BlueprintCurveMap_Find(const BlueprintCurveMap* map, uint32_t key) {
  void** slot = AvlMap_Find(&map->map, key);
  return slot ? static_cast<const BlueprintCurveProperty*>(*slot) : nullptr;
}

void BlueprintCurveMap_Clear(BlueprintCurveMap* map) {
  AvlMap_ForEach(
      &map->map, map->map.root,
      [](uint32_t, void** value, void*) {
        BlueprintCurve_Destroy(static_cast<BlueprintCurveProperty*>(*value));
        *value = nullptr;
      },
      nullptr);
  AvlMap_Destroy(&map->map);
}

BlueprintCurveMap* Blueprint_CurveMap(uint32_t blueprintKey) {
  Blueprint* bp = FindBlueprint(blueprintKey);
  return bp ? &bp->curves : nullptr;
}

// ---- reading -----------------------------------------------------------------

bool Blueprint_ReadChunk(ChunkReader* stream, bool withNames) {
  // Only a chunk bounds the counts below: outside one, reads past the end of
  // the stream give zeros without failing, and a hostile count would spin.
  if (stream->state != kChunkInside) {
    Console_PrintfNarrow("Blueprint chunk: the stream is not inside a chunk");
    return false;
  }
  const uint32_t bodyVersion = ReadU32(stream);
  if (stream->state == kChunkFailed) return false;
  if (bodyVersion > kBlueprintMaxBodyVersion) {
    Console_PrintfNarrow("Blueprint chunk: body version %u is not supported", bodyVersion);
    return false;
  }
  const uint32_t count = ReadU32(stream);
  if (stream->state == kChunkFailed) return false;
  // Each blueprint takes at least its key, a name or count and a count.
  if (uint64_t(count) * 12 > ChunkReader_BytesAvailable(stream)) {
    Console_PrintfNarrow("Blueprint chunk: %u blueprints do not fit in the chunk", count);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (!ReadBlueprint(stream, bodyVersion, withNames)) return false;
  }
  return true;
}

bool Blueprint_HandleChunk(const ChunkHeader& header, ChunkReader* stream) {
  if (header.Version() != 0) {
    Console_PrintfNarrow("Blueprint chunk: header version %u is not supported", header.Version());
    return false;
  }
  // The loader thread fills the table while the main thread may draw the
  // loading page from it: the page reads under the same lock.
  LoaderTablesScope tables;
  return Blueprint_ReadChunk(stream, (header.Flags() & 1) != 0);
}

namespace {
class BlueprintChunkHandler final : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& header, ChunkReader* stream) override {
    return Blueprint_HandleChunk(header, stream);
  }
};
BlueprintChunkHandler g_handler;
}  // namespace

bool Blueprint_InstallChunkHandler() { return ChunkDispatcher_Install(ChunkTag("BLUE"), &g_handler); }

// ---- lookups -----------------------------------------------------------------

const AttribSet* Blueprint_FindProperty(uint32_t blueprintKey, uint32_t propertyKey) {
  if (!blueprintKey || !propertyKey) return nullptr;
  return PropertyIndex_Find(blueprintKey, propertyKey);
}

const BlueprintCurveProperty* Blueprint_FindCurveProperty(uint32_t blueprintKey, uint32_t propertyKey) {
  const Blueprint* bp = FindBlueprint(blueprintKey);
  return bp ? BlueprintCurveMap_Find(&bp->curves, propertyKey) : nullptr;
}

const Curve* Blueprint_FindCurve(uint32_t blueprintKey, uint32_t propertyKey) {
  const BlueprintCurveProperty* p = Blueprint_FindCurveProperty(blueprintKey, propertyKey);
  return p ? p->AsCurve() : nullptr;
}

bool Blueprint_Exists(uint32_t blueprintKey) { return blueprintKey && FindNode(blueprintKey); }

uint32_t Blueprint_PropertyCount(uint32_t blueprintKey) {
  const Blueprint* bp = blueprintKey ? FindBlueprint(blueprintKey) : nullptr;
  return bp ? bp->count : 0;
}

uint32_t Blueprints_Count() { return g_blueprintCount; }

uint32_t Blueprints_KeyAt(uint32_t index) {
  if (index >= g_blueprintCount) return 0;
  for (uint32_t b = 0; b < kBlueprintTableBuckets; ++b) {
    for (TableNode* n = g_buckets[b]; n; n = n->next) {
      if (index-- == 0) return n->key;
    }
  }
  return 0;
}

const AttribSet* Blueprint_PropertyAt(uint32_t blueprintKey, uint32_t index) {
  const Blueprint* bp = blueprintKey ? FindBlueprint(blueprintKey) : nullptr;
  if (!bp || index >= bp->count) return nullptr;
  for (uint32_t b = 0; b < bp->bucketCount; ++b) {
    for (const PropertyNode* n = bp->buckets[b]; n; n = n->next) {
      if (index-- == 0) return &n->set;
    }
  }
  return nullptr;
}

const AttribSet* Blueprint_FindRootProperty(uint32_t blueprintKey) {
  BlueprintIterator it;
  for (BlueprintIterator_Begin(&it, blueprintKey); const AttribSet* s = BlueprintIterator_Current(&it);
       BlueprintIterator_Next(&it)) {
    if (s->parentKey == 0) return s;
  }
  return nullptr;
}

uint32_t Blueprint_CountDerived(uint32_t blueprintKey, uint32_t parentKey, bool directOnly) {
  uint32_t n = 0;
  BlueprintIterator it;
  for (BlueprintIterator_Begin(&it, blueprintKey); const AttribSet* s = BlueprintIterator_Current(&it);
       BlueprintIterator_Next(&it)) {
    if (s->parentKey == 0 || !s->parent) continue;
    if (s->parentKey == parentKey || (!directOnly && AttribSet_HasId(s->parent, parentKey, false))) ++n;
  }
  return n;
}

void Blueprint_ResolveParents(uint32_t blueprintKey) {
  if (Blueprint* bp = FindBlueprint(blueprintKey)) ResolveParents(bp, blueprintKey);
}

void Blueprints_ReleaseAll() {
  for (uint32_t b = 0; b < kBlueprintTableBuckets; ++b) {
    TableNode* n = g_buckets[b];
    while (n) {
      TableNode* next = n->next;
      ClearBlueprint(&n->blueprint, n->key, false);
      DeleteOnHeap(n);
      n = next;
    }
    g_buckets[b] = nullptr;
  }
  PropertyIndex_Free();
  g_blueprintCount = 0;
  BumpGeneration();
}

uint32_t Blueprints_Generation() { return g_generation; }

const AttribSet* BlueprintPropertyRef_Get(BlueprintPropertyRef* ref) {
  if (ref->generation != g_generation) {
    ref->cached = Blueprint_FindProperty(ref->blueprintKey, ref->propertyKey);
    ref->generation = g_generation;
  }
  return ref->cached;
}

// ---- walking -----------------------------------------------------------------

void BlueprintIterator_Begin(BlueprintIterator* it, uint32_t blueprintKey) {
  it->blueprintKey = blueprintKey;
  BlueprintIterator_Reset(it);
}

void BlueprintIterator_Reset(BlueprintIterator* it) {
  const uint32_t key = it->blueprintKey;
  *it = BlueprintIterator{};
  it->blueprintKey = key;
  it->generation = g_generation;
  if (key) {
    TableNode* n = FindNode(key);
    if (!n) return;
    it->current = &n->blueprint;
    it->currentKey = key;
    OpenProperties(it);
    return;
  }
  it->tableNode = FirstTableNodeFrom(0, &it->tableBucket);
  SettleOnNonEmpty(it);
}

void BlueprintIterator_Next(BlueprintIterator* it) {
  if (!it->propertyNode) return;
  if (it->generation != g_generation) {
    it->propertyNode = nullptr;  // the table changed: the cursors may point at freed nodes
    return;
  }
  auto* bp = static_cast<Blueprint*>(it->current);
  auto* n = static_cast<PropertyNode*>(it->propertyNode);
  PropertyNode* next = n->next ? n->next : FirstPropertyFrom(bp, it->propertyBucket + 1, &it->propertyBucket);
  it->propertyNode = next;
  it->propertyKey = next ? next->key : 0;
  if (next || it->blueprintKey) return;
  AdvanceTable(it);
  SettleOnNonEmpty(it);
}

const AttribSet* BlueprintIterator_Current(const BlueprintIterator* it) {
  if (!it->propertyNode || it->generation != g_generation) return nullptr;
  return &static_cast<const PropertyNode*>(it->propertyNode)->set;
}

void BlueprintIterator_Destroy(BlueprintIterator* it) { *it = BlueprintIterator{}; }
