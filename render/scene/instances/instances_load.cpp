// Reading the "INST" chunk into a pending scenery, checked whole, and the
// swap that replaces the held scenery only once everything fits.
#include <vector>

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "render/scene/instances/instances_internal.h"
#include "resources/chunk_body.h"
#include "resources/chunk_dispatcher.h"

namespace {

bool Refuse(const char* why) {
  Console_PrintfNarrow("INST: %s; chunk refused, the scenery loaded before stays", why);
  return false;
}

// Reads a count, then that many elements as raw bytes, so T must have the chunk's layout. The
// count passes ChunkBody_ReadCount with the element size before the vector grows; a count of zero
// succeeds without a read.
template <typename T>
bool ReadArray(ChunkReader* r, std::vector<T>* out, uint32_t* count, const char* what) {
  if (!ChunkBody_ReadCount(r, sizeof(T), count, what)) return false;
  out->resize(*count);
  return *count == 0 || ChunkReader_ReadChecked(r, out->data(), uint32_t(uint64_t(*count) * sizeof(T)));
}

// Every leaf of a tree lists items [first, first + n) below `itemCount`;
// with `unique`, no item is listed twice (the lists rely on it).
bool LeavesFit(const Bvh4& tree, uint64_t itemCount, bool unique) {
  // The marks exist for the unique case alone; otherwise the vector is empty and the `continue`
  // below keeps it from being indexed.
  std::vector<uint8_t> seen(unique ? itemCount : 0, 0);
  for (uint32_t n = 0; n < tree.nodeCount; ++n) {
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t word = tree.nodes[n].child[k];
      // The child kind serves as the item count, and 0 means there is no leaf here. Nodes are
      // walked in array order, so the links between them play no part.
      const uint32_t items = Bvh4_ChildKind(word);
      if (items == 0) continue;
      const uint64_t first = Bvh4_ChildIndex(word);
      // Summed in 64 bits so that it cannot wrap. With 10 items, a leaf starting at 8 may hold 2
      // but not 3.
      if (first + items > itemCount) return false;
      if (!unique) continue;
      for (uint64_t i = first; i < first + items; ++i) {
        if (seen[i]) return false;
        seen[i] = 1;
      }
    }
  }
  return true;
}

bool ReadCollision(ChunkReader* r, SceneryCollision* c) {
  uint32_t n = 0, v = 0;
  n = ChunkBody_U32(r);
  v = ChunkBody_U32(r);
  if (!ChunkBody_Ok(r)) return Refuse("a collision block is cut short");
  // A triangle and a vertex both take 12 bytes, so one check covers both arrays before they are
  // sized: 100 triangles and 80 vertices need 2160 bytes. The 2-byte flags are left to the checked
  // reads.
  if (!ChunkBody_CountFits(r, uint64_t(n) + v, 12, "INST: collision triangles and vertices past the chunk"))
    return false;
  c->flags.resize(n);
  c->triangles.resize(n);
  c->vertices.resize(v);
  if (n > 0 && (!ChunkReader_ReadChecked(r, c->flags.data(), n * 2u) ||
                !ChunkReader_ReadChecked(r, c->triangles.data(), n * 12u)))
    return Refuse("collision triangles cut short");
  if (v > 0 && !ChunkReader_ReadChecked(r, c->vertices.data(), v * 12u)) return Refuse("collision vertices cut short");
  for (const SceneryTriangle& t : c->triangles) {
    // The fourth index may be 0xFFFF, the one value excused from the range check.
    if (t.a >= v || t.b >= v || t.c >= v || (t.d != 0xFFFF && t.d >= v))
      return Refuse("a collision triangle names a vertex past the block");
  }
  if (!Bvh4_Read(&c->tree, r)) return Refuse("a collision tree is unreadable");
  if (!LeavesFit(c->tree, n, false)) return Refuse("a collision tree leaf names a triangle past the block");
  return true;
}

}  // namespace

// Version 0 holds one set and no collision, 1 adds the collision blocks and 2 the second set. The
// lists precede the trees in the chunk, and each cross-check waits until both lists it compares
// are in.
bool InstancesLoad_Read(ChunkReader* r, uint32_t version, InstancesData* d) {
  if (version > 2) return Refuse("unknown version");
  const uint32_t sets = version >= 2 ? 2 : 1;
  uint32_t counts[2] = {0, 0};
  if (!ReadArray(r, &d->sets[0].instances, &counts[0], "INST: more instances than the chunk holds")) return false;
  if (sets == 2 && !ReadArray(r, &d->sets[1].instances, &counts[1], "INST: more instances than the chunk holds"))
    return false;
  uint32_t typeCount = 0, partCount = 0;
  if (!ReadArray(r, &d->types, &typeCount, "INST: more types than the chunk holds")) return false;
  if (!ReadArray(r, &d->parts, &partCount, "INST: more parts than the chunk holds")) return false;
  for (const SceneryType& t : d->types)
    if (uint64_t(t.firstPart) + t.partCount > partCount) return Refuse("a type names parts past the part list");
  for (uint32_t s = 0; s < sets; ++s) {
    for (const SceneryInstance& i : d->sets[s].instances)
      if ((i.typeWord & kSceneryTypeMask) >= typeCount) return Refuse("an instance names a type past the type list");
  }
  for (uint32_t s = 0; s < sets; ++s) {
    if (!Bvh4_Read(&d->sets[s].tree, r)) return Refuse("an instance tree is unreadable");
    if (!LeavesFit(d->sets[s].tree, counts[s], true))
      return Refuse("an instance tree leaf names an instance past the set, or twice");
  }
  // Sized by type in version 0 too, so each type has an entry, empty when the chunk carries no
  // collision.
  d->collision.resize(typeCount);
  if (version >= 1) {
    for (SceneryCollision& c : d->collision)
      if (!ReadCollision(r, &c)) return false;
  }
  if (!ChunkBody_Ok(r)) return Refuse("the chunk is cut short");
  // Set last: a refused read leaves the 0 it had on entry.
  d->setCount = sets;
  return true;
}

namespace {
bool InstChunk_Load(const ChunkHeader& header, ChunkReader* r) { return Instances_ReadChunk(r, header.Version()); }
// Kept at file scope because the dispatcher is given its address.
ChunkFunctionHandler g_instHandler(&InstChunk_Load);
}  // namespace

void Instances_InstallChunkHandler() { ChunkDispatcher_Install(ChunkTag("INST"), &g_instHandler); }
