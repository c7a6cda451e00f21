/*
 * Manages the hit detail each path event owns and reduces a path to the points of a shot trace. An
 * event must be constructed before it is assigned to or destroyed, because both delete whatever
 * its detail pointer holds.
 */
#include "game/weapons/damage/bullet_path.h"

#include <new>

#include "game/weapons/damage/bullet_hit_detail.h"
#include "game/weapons/damage/damage_records.h"

void BulletPathEvent_Construct(BulletPathEvent* e) {
  e->position = Vec3{0, 0, 0};
  e->direction = Vec3{0, 0, 0};
  e->flags = 0;
  e->word = 0;
  e->detail = nullptr;
}

void BulletPathEvent_Destroy(BulletPathEvent* e) {
  delete e->detail;  // its destructor clears the entries
  e->detail = nullptr;
}

BulletPathEvent* BulletPathEvent_Assign(BulletPathEvent* target, const BulletPathEvent& source) {
  if (target == &source) return target;
  target->position = source.position;
  target->direction = source.direction;
  target->flags = source.flags;
  target->word = source.word;
  // Also nulls the pointer, so the target ends with no detail if the source has none or the
  // allocation fails.
  BulletPathEvent_Destroy(target);
  if (source.detail) {
    target->detail = new (std::nothrow) BulletHitDetail;
    if (target->detail) BulletHitDetail_Copy(target->detail, *source.detail);
  }
  return target;
}

uint32_t BulletPath_CopyToTrace(const BulletPathEvent* path, uint32_t count, ShotTrace* trace) {
  if (count > kShotTraceMaxPoints) count = kShotTraceMaxPoints;
  // Set after the clamp: 25 events with ricochets at 3 and 7 return 7, and with none return 20.
  uint32_t lastRicochet = count;
  for (uint32_t i = 0; i < count; ++i) {
    trace->points[i][0] = path[i].position.x;
    trace->points[i][1] = path[i].position.y;
    trace->points[i][2] = path[i].position.z;
    if (BulletPathEvent_Kind(path[i]) == kBulletPathRicochet) lastRicochet = i;
  }
  trace->count = count;
  return lastRicochet;
}
