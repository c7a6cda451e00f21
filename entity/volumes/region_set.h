// Region sets: which of a set's regions, each made of oriented boxes, holds
// a point. The audio system derives its sound regions from these classes
// and asks every frame for the listener's region; the set keeps a hint of
// the region found last, each region of its box found last, and a packed
// box tree over all boxes (numbered in region order, then box order).
//
//   class MyRegionSet : public RegionSet {
//     Region* CreateRegion() override { return new MyRegion; }
//   };
//   MyRegionSet set;
//   set.LoadFromMemory(bytes, length);
//   Region* r = RegionSet_FindRegion(&set, listener);   // null: none
//
// Lookups run on the main thread; their state stays on the caller's stack.
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/quat.h"
#include "physics/geometry/packed_box_tree.h"

class ChunkReader;

struct RegionBox {
  Aabb box;
  Quat rotation;
};

class Region {
 public:
  // Takes the next id of the process-wide counter.
  Region();
  virtual ~Region();
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;

  virtual bool IsEnabled() { return true; }
  virtual float GetPriority(int32_t /*box*/) { return 0.0f; }
  // Reads a region record from `length` bytes of memory.
  virtual bool LoadFromMemory(const void* data, uint32_t length);
  // Record version 1: id, box count, flags, the boxes (six f32 in Aabb
  // order, rotation x, y, z, w) and a name (read and dropped). Another
  // version reads nothing more and answers true. A loaded region raises the
  // id counter to its id + 1. False when the data ends early or the boxes
  // do not fit it.
  virtual bool Load(ChunkReader* stream);

  int32_t id = 0;
  uint32_t boxCount = 0;
  RegionBox* boxes = nullptr;
  uint32_t flags = 0;  // bit 0: the set's default region
  int32_t hint = -1;   // the box that held a point last
};

class RegionSet {
 public:
  RegionSet() = default;
  virtual ~RegionSet();
  RegionSet(const RegionSet&) = delete;
  RegionSet& operator=(const RegionSet&) = delete;

  virtual bool LoadFromMemory(const void* data, uint32_t length);
  // u32 version, u32 region count and per region CreateRegion + Load; above
  // version 0 the box tree (packed box tree stream). The old regions and
  // tree are dropped first. False when the data is refused.
  virtual bool Load(ChunkReader* stream);
  virtual Region* CreateRegion() = 0;
  virtual bool BoundsTest(const Vec3& /*point*/) { return true; }
  virtual bool UsePriorities() { return false; }

  uint32_t regionCount = 0;
  Region** regions = nullptr;  // owned
  PackedBoxTree tree;          // leafCount 0: none
  uint32_t boxTotal = 0;       // boxes of all regions
  int32_t hint = -1;           // the region found last
};

// Tests the hinted box first, then the others; a hit on another box
// becomes the hint. False for a disabled region.
bool Region_ContainsPoint(Region* region, const Vec3& point);
// The hinted region when it still holds the point, else the tree's answer
// (the first enabled region holding it, or with priorities the highest,
// earlier ones winning ties), else the first region when it is the default
// region, else null.
Region* RegionSet_FindRegion(RegionSet* set, const Vec3& point);
void RegionSet_Clear(RegionSet* set);

int32_t Region_NextId();
void Region_SetNextId(int32_t id);
