// The two per-frame touch lists of a body: the bodies that touched it
// (kept with flag 0x8000) and the static-world triangles it touched (kept
// with flag 0x10000 for bodies that are not static). Records come from the
// frame's touch pools, emptied as a whole before each frame's steps, when
// the list heads are cleared too.
//
//   for (const TouchRecord* t = body->touched; t; t = t->next) ... t->owner
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct TouchRecord {
  int32_t bodyId;
  uint32_t owner;  // EntityGuid of the touching body's owner
  TouchRecord* next;
};

struct TouchPoint {
  Vec4 normal;
  uint32_t triangleKey;  // static-world triangle
  TouchPoint* next;
};
