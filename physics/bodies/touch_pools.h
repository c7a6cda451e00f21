// The frame-scoped records of what a body touched: touch records (other
// bodies) and touch points (static-world triangles). Both come from two
// block pools that are dropped as a whole once per frame before the steps,
// when every body's list heads are cleared too; the pools are made again on
// their next use. Allocation is safe from the step's jobs (the pools lock
// themselves; the first use makes a pool once).
//
//   TouchRecord* r = TouchPools_AllocRecord();   // null when out of memory
//   TouchPools_Release();                        // every record is gone
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct TouchRecord {
  int32_t bodyId;
  uint32_t owner;  // the other body's owner GUID
  TouchRecord* next;
};

struct TouchPoint {
  Vec4 normal;
  uint32_t triangleKey;
  TouchPoint* next;
};

TouchRecord* TouchPools_AllocRecord();
TouchPoint* TouchPools_AllocPoint();
// Frees both pools with all their records.
void TouchPools_Release();
// Chunks the two pools hold now (tests).
uint32_t TouchPools_ChunkCount();
