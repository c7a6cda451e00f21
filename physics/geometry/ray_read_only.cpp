/*
 * Keeps one record per thread that tells the ray tests running there whether they may write, which
 * places they may read and whether one of them had to stop. The outermost scope fills the record
 * and wipes it when it ends. A failed lookup in between leaves a mark, which the scope's owner
 * reads afterwards.
 */
#include "physics/geometry/ray_read_only.h"

namespace {
// The calling thread's scope: whether one is open, its batch's places and
// whether its cast gave up.
struct RayReadOnlyState {
  const RayPlaces* places = nullptr;
  uint8_t active = 0;
  uint8_t gaveUp = 0;
};
thread_local RayReadOnlyState t_rayReadOnly;
}  // namespace

bool RayReadOnly_Active() { return t_rayReadOnly.active != 0; }

bool RayReadOnly_GiveUp() {
  if (t_rayReadOnly.active) t_rayReadOnly.gaveUp = 1;
  return false;
}

bool RayReadOnly_Place(uint32_t guid, Vec3* position, Matrix3* orientation) {
  const RayPlaces* places = t_rayReadOnly.places;
  if (places && places->items) {
    // Lower-bound search over [lo, hi): it ends at the first guid not below the wanted one, so an
    // unsorted list could miss entries that are present.
    uint32_t lo = 0, hi = places->count;
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (places->items[mid].guid < guid) lo = mid + 1;
      else hi = mid;
    }
    if (lo < places->count && places->items[lo].guid == guid) {
      *position = places->items[lo].position;
      *orientation = places->items[lo].orientation;
      return true;
    }
  }
  return RayReadOnly_GiveUp();
}

RayReadOnlyScope::RayReadOnlyScope(const RayPlaces* places) : outer_(t_rayReadOnly.active != 0) {
  if (outer_) return;
  t_rayReadOnly.places = places;
  t_rayReadOnly.active = 1;
  t_rayReadOnly.gaveUp = 0;
}

RayReadOnlyScope::~RayReadOnlyScope() {
  // Only the outermost scope wipes the record; an inner one that ends leaves the outer one's
  // places and mark in force.
  if (!outer_) t_rayReadOnly = RayReadOnlyState{};
}

bool RayReadOnlyScope::GaveUp() const { return t_rayReadOnly.gaveUp != 0; }

void RayReadOnlyScope::Clear() { t_rayReadOnly.gaveUp = 0; }
