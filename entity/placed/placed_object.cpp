/*
 * Keeps each placed object's transform and its membership of the placed set and the query set.
 * Timed samples go into the object's history, and the getters read them back through a per-frame
 * cache in the object's own fields. The suppression byte and kPlacedEnabled decide query set
 * membership, and each real join or leave marks the query tree dirty. Construction enters both
 * sets and destruction leaves them, so neither the sets nor the tree keep a pointer to a dead
 * object.
 */
#include "entity/placed/placed_object.h"

#include <new>

#include "entity/core/entity_set.h"
#include "entity/placed/query_tree.h"
#include "entity/placed/transform_history.h"
#include "physics/geometry/bvh_tree.h"
#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"

namespace {

struct PlacedObjectSets {
  EntitySet placed, query;
  PlacedObjectSets() {
    EntitySet_InitRuntime(&placed, 8);
    EntitySet_InitRuntime(&query, 8);
  }
  ~PlacedObjectSets() {
    EntitySet_Destroy(&placed);
    EntitySet_Destroy(&query);
  }
};

PlacedObjectSets& PlacedObjectSetsGet() {
  // Built on first use, so the sets exist before the first object enters them, even one
  // constructed during static initialisation.
  static PlacedObjectSets sets;
  return sets;
}

int32_t PlacedObjectFrame() { return int32_t(FrameClock_Get().frameCounter); }

// The join rule shared by the suppression operations: while enabled, a
// change between "no bit" and "some bit" leaves or joins the query set.
void PlacedObjectApplySuppression(PlacedObject* o, uint8_t before) {
  if (!(o->placedFlags & kPlacedEnabled)) return;
  // Only a step between zero and non-zero counts: 0x02 to 0x0A changes nothing, while 0x00 to 0x02
  // leaves the set.
  if ((before == 0) == (o->suppression == 0)) return;
  if (o->suppression != 0) PlacedObject_LeaveQuerySet(o);
  else PlacedObject_JoinQuerySet(o);
  o->OnSuppressionChanged();
}

void PlacedObjectRefresh(PlacedObject* o) {
  const int32_t frame = PlacedObjectFrame();
  // Position and velocity come from one sampling and share this frame mark. A sample added after
  // the first read of a frame shows up in the next frame.
  if (o->history && o->positionFrame != frame) {
    TransformHistory_SamplePosition(o->history, &o->position, &o->velocity);
    o->positionFrame = frame;
  }
}

}  // namespace

EntitySet* EntitySets_Placed() { return &PlacedObjectSetsGet().placed; }
EntitySet* EntitySets_Query() { return &PlacedObjectSetsGet().query; }

PlacedObject::PlacedObject(EntityGuid id) : RuntimeObject(id) { PlacedObject_Construct(this); }
PlacedObject::~PlacedObject() { PlacedObject_Destruct(this); }

void PlacedObject_Construct(PlacedObject* o) {
  void* memory = Heap_Alloc(sizeof(TransformHistory));
  if (memory) {
    o->history = new (memory) TransformHistory;
    // Construction fails when the sample array cannot be allocated. The object then carries on
    // with a null history, and samples are written straight into its transform.
    if (!TransformHistory_Construct(o->history)) {
      Heap_Free(memory);
      o->history = nullptr;
    }
  }
  o->positionFrame = -1;
  o->rotationFrame = -1;
  o->position = Vec3{0, 0, 0};
  o->rotation = Matrix3_Identity();
  o->velocity = Vec3{0, 0, 0};
  // Keeps the derived class's bits 6 and 7 and resets the rest: 0xD0 becomes 0xCA. This clears
  // kPlacedInQuerySet, so it must come before the join below, which returns early while that bit
  // is set.
  o->placedFlags = uint8_t((o->placedFlags & 0xC0u) | kPlacedInitialFlags);
  o->suppression = 0;
  EntitySet_InsertRuntime(EntitySets_Placed(), o);
  PlacedObject_JoinQuerySet(o);
}

void PlacedObject_Destruct(PlacedObject* o) {
  if (o->history) {
    TransformHistory_Free(o->history);
    Heap_Free(o->history);
    o->history = nullptr;
  }
  EntitySet_RemoveRuntimeBoth(EntitySets_Placed(), o);
  PlacedObject_LeaveQuerySet(o);
  o->placedFlags &= uint8_t(~kPlacedQueryVisible);
}

void PlacedObject_JoinQuerySet(PlacedObject* o) {
  if (o->placedFlags & kPlacedInQuerySet) return;
  EntitySet_InsertRuntime(EntitySets_Query(), o);
  o->placedFlags |= kPlacedInQuerySet;
  QueryTree_SetDirty();
}

void PlacedObject_LeaveQuerySet(PlacedObject* o) {
  if (!(o->placedFlags & kPlacedInQuerySet)) return;
  EntitySet_RemoveRuntimeBoth(EntitySets_Query(), o);
  // Tree leaves hold raw object pointers until the next build, so the leaf must let go now or a
  // walk could call into a destroyed object. The pointer has to be the PlacedObject address, as
  // that is what the tree was given.
  BvhTree_UnhookItem(QueryTree_Get(), static_cast<void*>(o));
  o->placedFlags &= uint8_t(~kPlacedInQuerySet);
  QueryTree_SetDirty();
}

const Vec3& PlacedObject::GetPosition() {
  PlacedObjectRefresh(this);
  return position;
}

const Matrix3& PlacedObject::GetOrientation() {
  const int32_t frame = PlacedObjectFrame();
  // Orientation has its own frame mark, so a caller that needs only the position does not pay for
  // the rotation sampling and matrix conversion.
  if (history && rotationFrame != frame) {
    Quat_ToMatrix3(TransformHistory_SampleRotation(history), &rotation);
    rotationFrame = frame;
  }
  return rotation;
}

void PlacedObject::GetVelocity(Vec3* out) {
  if (!history) {
    *out = Vec3{0, 0, 0};
    return;
  }
  PlacedObjectRefresh(this);
  *out = velocity;
}

void PlacedObject::SetTransform(const Vec3& p, const Matrix3& r) {
  if (history) TransformHistory_Restart(history, p, r);
  // Stamping both marks with the current frame makes the getters return exactly this transform
  // until the next frame instead of sampling the history again.
  positionFrame = PlacedObjectFrame();
  rotationFrame = positionFrame;
  position = p;
  rotation = r;
  velocity = Vec3{0, 0, 0};
}

bool PlacedObject::GetPosition(float* outXyz) {
  const Vec3& p = GetPosition();
  outXyz[0] = p.x;
  outXyz[1] = p.y;
  outXyz[2] = p.z;
  return true;
}

bool PlacedObject_GetPosition(PlacedObject* o, Vec3* out) {
  *out = o->GetPosition();
  return true;
}

void PlacedObject::EnableUpdates() { PlacedObject_EnableUpdates(this); }
void PlacedObject::DisableUpdates() { PlacedObject_DisableUpdates(this); }

void PlacedObject_EnableUpdates(PlacedObject* o) {
  // The qualified call bypasses virtual dispatch. A plain call would reach
  // PlacedObject::EnableUpdates, which calls this function again without end.
  o->RuntimeObject::EnableUpdates();
  const uint8_t before = o->suppression;
  o->suppression &= uint8_t(~kPlacedSuppressUpdates);
  PlacedObjectApplySuppression(o, before);
}

void PlacedObject_DisableUpdates(PlacedObject* o) {
  o->RuntimeObject::DisableUpdates();
  const uint8_t before = o->suppression;
  o->suppression |= kPlacedSuppressUpdates;
  if ((o->placedFlags & kPlacedEnabled) && before == 0) {
    PlacedObject_LeaveQuerySet(o);
    o->OnSuppressionChanged();
  }
  o->placedFlags &= uint8_t(~kPlacedQueryVisible);
}

void PlacedObject_SetSuppressed(PlacedObject* o, uint32_t bit, bool on) {
  // Bits 0 to 2 are accepted. Bit 3 (0x08) is left to EnableUpdates and DisableUpdates, which pair
  // it with the base class call.
  if (bit > 2) return;
  const uint8_t before = o->suppression;
  const uint8_t mask = uint8_t(1u << bit);
  o->suppression = on ? uint8_t(before | mask) : uint8_t(before & ~mask);
  PlacedObjectApplySuppression(o, before);
}

void PlacedObject_SetHostTransformSample(PlacedObject* o, const Vec3& p, const Quat& r, float time) {
  // The clock is switched before the sample is added, because a switch empties the history and
  // would discard a sample added first.
  if (o->history) TransformHistory_SetHostClock(o->history, true);
  PlacedObject_SetTransformSample(o, p, r, time);
}

void PlacedObject_SetTransformSample(PlacedObject* o, const Vec3& p, const Quat& r, float time) {
  if (!o->history) {
    o->position = p;
    Quat_ToMatrix3(r, &o->rotation);
    o->placedFlags = (o->placedFlags & kPlacedAlwaysMoving) ? uint8_t(o->placedFlags | kPlacedMoving)
                                                            : uint8_t(o->placedFlags & ~kPlacedMoving);
    return;
  }
  TransformHistory_AddSample(o->history, p, r, time, nullptr);
  // A history with fewer than two samples counts as moving, so an object can come to rest only
  // once its last two samples nearly agree.
  const bool moving = (o->placedFlags & kPlacedAlwaysMoving) || TransformHistory_IsMoving(o->history);
  if (moving != ((o->placedFlags & kPlacedMoving) != 0)) {
    o->placedFlags = moving ? uint8_t(o->placedFlags | kPlacedMoving) : uint8_t(o->placedFlags & ~kPlacedMoving);
    o->OnMovingChanged(moving);
  }
}
