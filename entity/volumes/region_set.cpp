/*
 * Reads sets of regions made of turned boxes and finds the region that holds a point. A lookup
 * first retries the region found last, then asks the box tree, whose leaf numbers are turned back
 * into a region and a box, and then falls back on a first region flagged as default. Lookups write
 * the hints and the tree's callback fields, so even a query changes the set. Loading clears the
 * set first and sums the box counts the leaf numbering relies on. Region ids come from one
 * process-wide counter that both construction and loading move.
 */
#include "entity/volumes/region_set.h"

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "resources/chunk_body.h"

namespace {
int32_t g_regionNextId = 0;

// Bytes of one stored box: six f32 and a quaternion.
constexpr uint32_t kRegionBoxBytes = 40;

// Turns the point back about the box centre by the conjugate instead of turning the box, so a
// plain min/max test is enough. For a box centred at (10,0,0) with half extents 4,1,1 and a
// quarter turn about y, the point (10,0,3) has offset (0,0,3), which turns to 3 along x and lies
// inside.
bool RegionBoxContains(const RegionBox& b, const Vec3& point) {
  Vec3 p = point;
  if (b.rotation.w != 1.0f) {
    const Vec3 c = Aabb_Centre(b.box);
    Quat_RotateVec3(Quat_Conjugate(b.rotation), &p, Vec3_Sub(point, c));
    p = Vec3_Add(p, c);
  }
  return Aabb_ContainsPoint(b.box, p);
}

// Opens the whole buffer as one chunk body, the state RegionSet::Load insists on. Null data passes
// only with length 0. *out points at the caller's own stream and is good only while that lives.
bool RegionReadMemory(const void* data, uint32_t length, ChunkReader** out, MemReadStream* stream) {
  ChunkReader_EnterBody(stream, length);
  *out = stream;
  return data != nullptr || length == 0;
}

// The walk of one lookup: the point, the set and the best region so far.
struct RegionSetWalk {
  RegionSet* set;
  Vec3 point;
  bool priorities;
  int32_t best = -1;
  float bestPriority = 0.0f;
};

// Returning true lets the walk go on. Without priorities the first hit returns false, as no later
// leaf could change the answer.
bool RegionSetVisitLeaf(PackedBoxTree* tree, uint32_t leaf) {
  RegionSetWalk* w = static_cast<RegionSetWalk*>(tree->context);
  RegionSet* set = w->set;
  if (leaf >= set->boxTotal) return true;  // no box of this set
  // Subtracts box counts until the leaf falls within a region. With regions of 2, 0 and 3 boxes,
  // leaf 3 becomes 1, passes the empty region and ends as box 1 of region 2.
  uint32_t box = leaf, r = 0;
  while (r < set->regionCount && box >= set->regions[r]->boxCount) box -= set->regions[r++]->boxCount;
  if (r >= set->regionCount) return true;
  Region* region = set->regions[r];
  if (!region->IsEnabled() || !RegionBoxContains(region->boxes[box], w->point)) return true;
  // Set for each region that is hit, even one that then loses on priority.
  region->hint = int32_t(box);
  if (!w->priorities) {
    w->best = int32_t(r);
    return false;
  }
  const float priority = region->GetPriority(int32_t(box));
  // The test for best < 0 lets a first hit with a negative priority count; the strict comparison
  // keeps the region visited earlier on a tie.
  if (w->best < 0 || priority > w->bestPriority) {
    w->best = int32_t(r);
    w->bestPriority = priority;
  }
  return true;
}
}  // namespace

int32_t Region_NextId() { return g_regionNextId; }
void Region_SetNextId(int32_t id) { g_regionNextId = id; }

// The counter wraps as a 32-bit word would (a stored next id may be the
// largest one).
Region::Region() : id(g_regionNextId) { g_regionNextId = int32_t(uint32_t(g_regionNextId) + 1u); }

Region::~Region() { delete[] boxes; }

bool Region::LoadFromMemory(const void* data, uint32_t length) {
  MemReadStream s(data, length);
  ChunkReader* r = nullptr;
  if (!RegionReadMemory(data, length, &r, &s)) return false;
  return Load(r);
}

// Everything is read into locals and a new array, and the region changes only once the whole
// record has proved readable. A failed load thus leaves the old boxes and id in place.
bool Region::Load(ChunkReader* s) {
  const uint32_t version = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return false;
  if (version != 1) return true;
  const uint32_t newId = ChunkBody_U32(s);
  uint32_t count = 0;
  if (!ChunkBody_ReadCount(s, kRegionBoxBytes, &count, "region box count larger than the data; refused")) return false;
  const uint32_t newFlags = ChunkBody_U32(s);
  RegionBox* read = count ? new RegionBox[count] : nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    Aabb& b = read[i].box;
    b.minX = ChunkBody_F32(s);
    b.maxX = ChunkBody_F32(s);
    b.minY = ChunkBody_F32(s);
    b.maxY = ChunkBody_F32(s);
    b.minZ = ChunkBody_F32(s);
    b.maxZ = ChunkBody_F32(s);
    Quat& q = read[i].rotation;
    q.x = ChunkBody_F32(s);
    q.y = ChunkBody_F32(s);
    q.z = ChunkBody_F32(s);
    q.w = ChunkBody_F32(s);
  }
  // The name must be consumed although it is not kept, because the next region's record follows it
  // in the same stream.
  char name[2048];
  ChunkReader_ReadString(s, name, sizeof name);
  if (!ChunkBody_Ok(s)) {
    delete[] read;
    return false;
  }
  delete[] boxes;
  boxes = read;
  boxCount = count;
  flags = newFlags;
  // The old hint indexed the replaced array.
  hint = -1;
  id = int32_t(newId);
  // Raised, never lowered; an id at the top of the range leaves no room.
  if (int64_t(id) + 1 > g_regionNextId) g_regionNextId = id == 0x7FFFFFFF ? id : id + 1;
  return true;
}

RegionSet::~RegionSet() { RegionSet_Clear(this); }

void RegionSet_Clear(RegionSet* set) {
  for (uint32_t i = 0; i < set->regionCount; ++i) delete set->regions[i];
  delete[] set->regions;
  set->regions = nullptr;
  set->regionCount = 0;
  set->boxTotal = 0;
  set->hint = -1;
  PackedBoxTree_Free(&set->tree);
}

bool RegionSet::LoadFromMemory(const void* data, uint32_t length) {
  // The stream ends with the caller's bytes: no count read from them can
  // reach past the buffer.
  MemReadStream s(data, length);
  ChunkReader* r = nullptr;
  if (!RegionReadMemory(data, length, &r, &s)) return false;
  return Load(r);
}

bool RegionSet::Load(ChunkReader* s) {
  RegionSet_Clear(this);
  // Counts are bounded by what is left of the body being read.
  if (s->state != kChunkInside) {
    Console_PrintfNarrow("Region set: read outside a chunk body; refused");
    return false;
  }
  const uint32_t version = ChunkBody_U32(s);
  uint32_t count = 0;
  // A region takes at least its version word.
  if (!ChunkBody_ReadCount(s, 4, &count, "region count larger than the data; refused")) return false;
  regions = count ? new Region*[count] : nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    Region* region = CreateRegion();
    if (!region) {
      Console_PrintfNarrow("Region set: no region made for entry %u", i);
      return false;
    }
    // Counted before its Load, so a region that fails to read is still freed by RegionSet_Clear.
    // The slots past regionCount are uninitialised and must not be touched.
    regions[regionCount++] = region;
    if (!region->Load(s)) return false;
    boxTotal += region->boxCount;
  }
  if (version == 0) return true;
  if (!PackedBoxTree_Read(&tree, s)) {
    Console_PrintfNarrow("Region set: box tree not read");
    return false;
  }
  if (tree.leafCount > boxTotal)
    Console_PrintfNarrow("Region set: box tree of %u leaves over %u boxes; leaves past the boxes are skipped",
                         tree.leafCount, boxTotal);
  return true;
}

bool Region_ContainsPoint(Region* region, const Vec3& point) {
  if (!region->IsEnabled()) return false;
  const int32_t h = region->hint;
  // The range check comes first because the hint may be -1.
  if (h >= 0 && uint32_t(h) < region->boxCount && RegionBoxContains(region->boxes[h], point)) return true;
  for (uint32_t i = 0; i < region->boxCount; ++i) {
    if (int32_t(i) == h) continue;
    if (RegionBoxContains(region->boxes[i], point)) {
      region->hint = int32_t(i);
      return true;
    }
  }
  return false;
}

Region* RegionSet_FindRegion(RegionSet* set, const Vec3& point) {
  const int32_t h = set->hint;
  // A failed BoundsTest skips only this shortcut; the tree is still asked. With priorities in use,
  // the hinted region keeps the answer for as long as it holds the point.
  if (set->BoundsTest(point) && h >= 0 && uint32_t(h) < set->regionCount && Region_ContainsPoint(set->regions[h], point))
    return set->regions[h];
  if (set->tree.leafCount != 0) {
    RegionSetWalk walk{set, point, set->UsePriorities()};
    set->tree.context = &walk;
    set->tree.leafCallback = &RegionSetVisitLeaf;
    // The point goes in as a box of zero size. The context refers to a local, so it is reset
    // before this function returns.
    PackedBoxTree_Query(&set->tree, Aabb{point.x, point.x, point.y, point.y, point.z, point.z});
    set->tree.context = nullptr;
    if (walk.best >= 0) {
      set->hint = walk.best;
      return set->regions[walk.best];
    }
  }
  // This fallback neither asks IsEnabled nor touches the hint.
  if (set->regionCount > 0 && (set->regions[0]->flags & 1u)) return set->regions[0];
  return nullptr;
}
