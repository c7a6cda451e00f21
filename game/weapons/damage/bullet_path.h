// The recorded path of one fired bullet: at most 20 events from the muzzle
// to where it came to rest (surface hits and exits, ricochets, entity
// entries and exits). An event owns its hit detail, so arrays of events are
// built, copied and torn down one event at a time.
//
//   BulletPathEvent path[kBulletPathMax];
//   for (BulletPathEvent& e : path) BulletPathEvent_Construct(&e);
//   ...
//   trace.trailCode = BulletPath_CopyToTrace(path, count, &trace);
//   for (BulletPathEvent& e : path) BulletPathEvent_Destroy(&e);
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct BulletHitDetail;
struct ShotTrace;

constexpr uint32_t kBulletPathMax = 20;
// Event kinds (flags bits 0-2).
enum BulletPathKind : uint32_t {
  kBulletPathMuzzle = 1,
  kBulletPathSurfaceHit = 2,
  kBulletPathSurfaceExit = 3,
  kBulletPathRicochet = 4,
  kBulletPathEntityEntry = 5,
  kBulletPathEntityExit = 6,
};
// The hit part (bits 3-9) of an event without one.
constexpr uint32_t kBulletPathNoHitPart = 78;
constexpr uint32_t kBulletPathTargetBit = 1u << 10;  // the bullet camera's target
constexpr uint32_t kBulletPathKillBit = 1u << 11;

struct BulletPathEvent {
  Vec3 position;
  Vec3 direction;  // or the surface normal
  uint32_t flags;
  uint32_t word;  // entity GUID or material id
  BulletHitDetail* detail;  // owned; null for none
};

// Zero position and direction, flags and word 0, no detail.
void BulletPathEvent_Construct(BulletPathEvent* e);
// Frees the detail (its entries too); the event keeps its other fields.
void BulletPathEvent_Destroy(BulletPathEvent* e);
// Copies the fields and gives target a fresh deep copy of the source's
// detail (none when the source has none), freeing its own. Returns target.
BulletPathEvent* BulletPathEvent_Assign(BulletPathEvent* target, const BulletPathEvent& source);

inline uint32_t BulletPathEvent_Kind(const BulletPathEvent& e) { return e.flags & 7u; }
inline uint32_t BulletPathEvent_HitPart(const BulletPathEvent& e) { return (e.flags >> 3) & 0x7Fu; }
// Kind and hit part together; the target and kill bits stay.
inline void BulletPathEvent_SetKind(BulletPathEvent* e, uint32_t kind, uint32_t hitPart) {
  e->flags = (e->flags & ~0x3FFu) | (kind & 7u) | ((hitPart & 0x7Fu) << 3);
}

// Copies the positions of the first count events (at most the trace's 20)
// into the trace and sets its count. Returns the index of the last
// ricochet event, or the count when there is none.
uint32_t BulletPath_CopyToTrace(const BulletPathEvent* path, uint32_t count, ShotTrace* trace);
