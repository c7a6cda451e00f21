// Casts that bring nothing up to date. An entity's ray test may first make
// things current (its place, its model's place, root bone and bounds, a
// hung part's transform), and the place getters cache what they read:
// cheap on the main thread, but a race when a worker does it. While a
// read-only scope is open on a thread, every such write is left undone and
// the cast is marked given up instead; its caller ignores the answer and
// casts again on the main thread. A cast that did not give up answers as
// the writing cast would (every write it skipped was a no-op).
//
// The places of the entities the casts may meet are taken on the main
// thread beforehand (sorted by GUID); an entity without one gives up.
//
//   RayReadOnlyScope scope(&places);    // on a worker
//   RayQuery_FinishCast(q, &hit);
//   if (scope.GaveUp()) ...              // cast again on the main thread
//
// A ray test with a write of its own asks first:
//   if (RayReadOnly_Active()) return RayReadOnly_GiveUp();
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

// An entity's place for a batch of read-only casts.
struct RayPlace {
  uint32_t guid;
  Vec3 position;
  Matrix3 orientation;
};
// The places of a batch, sorted by GUID (not owned).
struct RayPlaces {
  const RayPlace* items = nullptr;
  uint32_t count = 0;
};

// True while a read-only scope is open on the calling thread.
bool RayReadOnly_Active();
// Marks the open scope's cast as given up; false, so that a test can
// return it. Does nothing outside a scope.
bool RayReadOnly_GiveUp();
// The place taken for the entity in the open scope's batch; false (and the
// cast given up) without one.
bool RayReadOnly_Place(uint32_t guid, Vec3* position, Matrix3* orientation);

// Opens a read-only scope on this thread (scopes do not nest: an inner one
// shares the outer one's places and mark).
class RayReadOnlyScope {
 public:
  explicit RayReadOnlyScope(const RayPlaces* places);
  ~RayReadOnlyScope();
  RayReadOnlyScope(const RayReadOnlyScope&) = delete;
  RayReadOnlyScope& operator=(const RayReadOnlyScope&) = delete;
  // Whether a test gave up since the scope opened (or since Clear).
  bool GaveUp() const;
  void Clear();

 private:
  bool outer_;
};
