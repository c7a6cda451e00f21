// Blueprints: the designers' tuning data. A blueprint, found by its key (a
// NameHash), holds property sets (attribute sets keyed by property key, which
// inherit from other sets of the same blueprint) and curve properties (curves
// of one to four components). "BLUE" chunks fill one global table of 128
// buckets; a later chunk with the same blueprint key replaces the blueprint
// whole.
//
//   const AttribSet* s = Blueprint_FindProperty(NameHash_Compute("weapons"),
//                                               NameHash_Compute("rifle"));
//   float range = AttribSet_GetFloat(s, NameHash_Compute("range"), 100.f);
//
// Lifetime rule: pointers handed out by the lookups (property sets, curve
// properties, curves) are valid only until the next change of the table: a
// "BLUE" chunk that replaces a blueprint frees its old sets and curves, and
// Blueprints_ReleaseAll frees everything. Code that must hold on to a
// property across the loading of further resource files keeps a
// BlueprintPropertyRef (two keys) instead of a pointer; the ref looks the set
// up again whenever Blueprints_Generation has moved on. Iterators end by
// themselves when the table changes under them.
//
// The table has no lock: chunks are read on the loader thread while the game
// waits for loading, and lookups run on the main thread otherwise.
#pragma once
#include <cstdint>

class ChunkReader;
struct ChunkHeader;
struct AttribSet;
struct Curve;
struct Vec2Curve;
struct Vec3Curve;
struct Vec4Curve;

constexpr uint32_t kBlueprintTableBuckets = 128;
constexpr uint32_t kBlueprintMaxBodyVersion = 3;

enum BlueprintCurveKind : uint32_t {
  kBlueprintCurve_Float = 1,
  kBlueprintCurve_Vec2 = 2,
  kBlueprintCurve_Vec3 = 3,
  kBlueprintCurve_Vec4 = 4,
};

// A curve property: one curve of the kind it reports.
class BlueprintCurveProperty {
 public:
  virtual ~BlueprintCurveProperty() = default;
  virtual uint32_t Kind() const = 0;
  // The held curve when it is of that kind, else null.
  virtual const Curve* AsCurve() const { return nullptr; }
  virtual const Vec2Curve* AsVec2Curve() const { return nullptr; }
  virtual const Vec3Curve* AsVec3Curve() const { return nullptr; }
  virtual const Vec4Curve* AsVec4Curve() const { return nullptr; }
};

// A new curve property of the kind (1..4) read from the stream; null for an
// unknown kind, a refused curve record or when memory runs out (with a
// message). Free with BlueprintCurve_Destroy.
BlueprintCurveProperty* BlueprintCurve_Create(uint32_t kind, ChunkReader* stream);
void BlueprintCurve_Destroy(BlueprintCurveProperty* property);

// The curve properties of a blueprint by property key.
struct BlueprintCurveMap;
// Stores the object under the key; false for a null object, while the map is
// iterated or when the key is present (the first object stays; the caller
// still owns the refused one).
bool BlueprintCurveMap_Add(BlueprintCurveMap* map, BlueprintCurveProperty* property, uint32_t key);
// Reads a curve section: u32 count, then per curve u32 property key, u32 kind
// and the curve record; an entry of an unknown kind has no record and
// creates nothing (the next entry follows its kind word). A key already
// present keeps its first curve (the later one is destroyed). False when
// the section is refused (a count the chunk cannot hold, a bad curve
// record): the curves read so far
// stay, and the stream stands inside the section, so the caller stops
// reading the chunk.
bool BlueprintCurveMap_Read(BlueprintCurveMap* map, ChunkReader* stream);
const BlueprintCurveProperty* BlueprintCurveMap_Find(const BlueprintCurveMap* map, uint32_t key);
// Destroys every curve property and frees the map's nodes.
void BlueprintCurveMap_Clear(BlueprintCurveMap* map);
// A blueprint's curve map (null when the blueprint is missing): for code that
// reads curve sections of its own.
BlueprintCurveMap* Blueprint_CurveMap(uint32_t blueprintKey);

// ---- reading -----------------------------------------------------------------

// Reads a "BLUE" chunk body (body versions 0 to 3; withNames is bit 0 of
// the chunk header's flags and matters for version 3 only). False when the
// body was refused or reading stopped early (a duplicate property key in one
// blueprint, a refused attribute block or curve section, no memory): the
// blueprints read before stay; the one being read keeps the sets read so far
// without curves or resolved parents (a refused curve section keeps the
// curves read before it, and the sets are linked to their parents). The
// stream must stand inside a chunk (after its header, or after
// ChunkReader_EnterBody): the chunk's end bounds every count. Messages name
// the blueprint.
bool Blueprint_ReadChunk(ChunkReader* stream, bool withNames);
// The dispatcher's entry for "BLUE": refuses header versions other than 0,
// then Blueprint_ReadChunk with flags bit 0 as the names flag.
bool Blueprint_HandleChunk(const ChunkHeader& header, ChunkReader* stream);
// Installs Blueprint_HandleChunk with the chunk dispatcher for "BLUE".
bool Blueprint_InstallChunkHandler();

// ---- lookups -----------------------------------------------------------------

// The property set, or null (either key 0, a missing blueprint or property).
const AttribSet* Blueprint_FindProperty(uint32_t blueprintKey, uint32_t propertyKey);
// The one-component curve under the property key, or null (missing, or a
// curve property of another kind: see Blueprint_FindCurveProperty).
const Curve* Blueprint_FindCurve(uint32_t blueprintKey, uint32_t propertyKey);
const BlueprintCurveProperty* Blueprint_FindCurveProperty(uint32_t blueprintKey, uint32_t propertyKey);
bool Blueprint_Exists(uint32_t blueprintKey);
// Property sets of the blueprint (0 when missing).
uint32_t Blueprint_PropertyCount(uint32_t blueprintKey);
uint32_t Blueprints_Count();
// Key of the index-th blueprint in table order (0 past the end).
uint32_t Blueprints_KeyAt(uint32_t index);
// The index-th property set of the blueprint in table order, or null.
const AttribSet* Blueprint_PropertyAt(uint32_t blueprintKey, uint32_t index);
// First set in table order whose parent key is 0 (key 0: over every
// blueprint), or null.
const AttribSet* Blueprint_FindRootProperty(uint32_t blueprintKey);
// Sets of the blueprint (key 0: of every blueprint) with a linked parent
// whose parent key is parentKey or, unless directOnly, whose parent derives
// from the set with that key.
uint32_t Blueprint_CountDerived(uint32_t blueprintKey, uint32_t parentKey, bool directOnly);
// Links each set of the blueprint to the set of its parent key in the same
// blueprint (none for key 0 or a missing key). A link that closes a loop is
// cut, with a message; lookups follow at most kAttribMaxChainDepth sets.
void Blueprint_ResolveParents(uint32_t blueprintKey);
// Destroys every blueprint and empties the table (engine start-up and
// shutdown).
void Blueprints_ReleaseAll();

// Changes whenever a blueprint is added, replaced or released.
uint32_t Blueprints_Generation();

// A property set named by its keys, with a cached pointer that is trusted
// only while the table's generation is the one it was looked up in.
struct BlueprintPropertyRef {
  uint32_t blueprintKey = 0;
  uint32_t propertyKey = 0;
  uint32_t generation = 0;  // 0: never looked up
  const AttribSet* cached = nullptr;
};
// The set the ref names now (null when it does not exist now).
const AttribSet* BlueprintPropertyRef_Get(BlueprintPropertyRef* ref);

// ---- walking -----------------------------------------------------------------

// Walks the property sets of one blueprint, or of every blueprint (key 0),
// in table order: buckets ascending, newest first within a bucket.
//
//   BlueprintIterator it;
//   for (BlueprintIterator_Begin(&it, key); const AttribSet* s = BlueprintIterator_Current(&it);
//        BlueprintIterator_Next(&it)) { ... }
struct BlueprintIterator {
  uint32_t blueprintKey = 0;  // 0 = every blueprint
  uint32_t currentKey = 0;    // key of the blueprint walked now
  void* current = nullptr;    // the blueprint walked now
  uint32_t tableBucket = 0;
  void* tableNode = nullptr;  // used when walking every blueprint
  uint32_t propertyBucket = 0;
  void* propertyNode = nullptr;  // null: the walk has ended
  uint32_t propertyKey = 0;
  uint32_t generation = 0;
};
void BlueprintIterator_Begin(BlueprintIterator* it, uint32_t blueprintKey);
// Starts again over it->blueprintKey.
void BlueprintIterator_Reset(BlueprintIterator* it);
void BlueprintIterator_Next(BlueprintIterator* it);
// The current set, or null when the walk has ended (also after a change of
// the table since Begin).
const AttribSet* BlueprintIterator_Current(const BlueprintIterator* it);
void BlueprintIterator_Destroy(BlueprintIterator* it);
