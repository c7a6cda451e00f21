// The actor brain's shot placement: whether the next shot may hit, and
// where a miss goes (an object near the target, a marked surface, or just
// beside the body).
#include <cmath>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/known_target.h"
#include "ai/behaviour/core/bt_owner.h"
#include "animation/services/game_entities_phys_objects.h"
#include "entity/core/entity_core.h"
#include "entity/objects/physical/physics_object.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/curve.h"
#include "foundation/streams/variant.h"
#include "foundation/math/matrix3.h"
#include "foundation/time/random.h"
#include "game/characters/character/character.h"
#include "physics/bodies/physics_body.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/geometry/shape_overlap.h"
#include "physics/world/broadphase.h"
#include "physics/world/overlap_cache.h"
#include "physics/world/world_collision.h"

namespace {

constexpr uint32_t kShotTargetPosition = 0x02A6AF24u;
constexpr uint32_t kMaxMissObjects = 6;
constexpr uint32_t kMaxMissSurfaces = 10;
constexpr uint32_t kMissSurfaceBit = 0x1000u;
constexpr float kSurfaceSlack = 0.1f;
constexpr uint32_t kMissRayFlags = 1;
constexpr uint32_t kMissRayMask = 8;
constexpr float kShotPi = 3.14159265358979f;
constexpr uint32_t kPronePosture = 1;

Vec3 ToVec3(const Vec4& v) { return Vec3{v.x, v.y, v.z}; }

// (c >> 1) mod n of one draw.
uint32_t PickIndex(uint32_t n) { return (Random_Next() >> 1) % n; }

RayHit CastMissRay(const Vec3& from, const Vec3& to, float extra, uint32_t ignore) {
  Vec3 d = Vec3_Sub(to, from);
  const float length = Vec3_Normalize(&d);
  RayQuery q{};
  q.origin = from;
  q.direction = d;
  q.maxDistance = length + extra;
  q.ignoreGuid = ignore;
  q.flags = kMissRayFlags;
  q.excludeMask = kMissRayMask;
  q.includeMask = -1;
  RayHit hit{};
  hit.distance = q.maxDistance;
  RayQuery_Cast(q, &hit);
  return hit;
}

bool PositionProperty(uint32_t id, Vec3* out) {
  Entity* e = id != kEntityGuidNone ? Entity_FindByGuid(id) : nullptr;
  if (!e) return false;
  VariantPtr v{nullptr};
  const float* xyz = e->GetProperty(kShotTargetPosition, &v, nullptr) ? Variant_AsVec3(&v) : nullptr;
  if (xyz) *out = Vec3{xyz[0], xyz[1], xyz[2]};
  VariantPtr_Release(&v);
  return xyz != nullptr;
}

}  // namespace

void AIActorBrain::GetShotDirection(const Vec3& muzzle, Vec3* out) {
  AIKnownTarget* record = targeting ? targeting->GetCurrentTarget() : nullptr;
  const uint32_t targetId = record ? record->entityId : kEntityGuidNone;
  Vec3 aim{0.0f, 0.0f, 0.0f};
  bool aimed = false;
  if (Character* target = targetId != kEntityGuidNone ? CharacterRegistry_Find(targetId) : nullptr) {
    const float d = Vec3_Length(Vec3_Sub(target->GetWorldPosition(), muzzle));
    bool hit = false;
    if (!(d > missRange && warningShots != 0) && !suppressing) {
      warningShots = 0;
      float e = 1.0f;
      if (hitCurve) {
        float x = hitCurveRange > 0.0f ? d / hitCurveRange : 1.0f;
        x = x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x;
        e = Curve_Evaluate(hitCurve, x);
      }
      float p = hitChance * e;
      p = p < 0.0f ? 0.0f : p > 100.0f ? 100.0f : p;
      hit = p > Random_Float01() * 100.0f;
    }
    aim = EyesOf(target);
    if (!hit) PickMissPoint(target, muzzle, &aim);
    aimed = true;
  } else {
    aimed = PositionProperty(targetId, &aim);
  }
  if (!aimed) {
    *out = character ? Vec3_Normalized(character->aimOffset) : Vec3{0.0f, 0.0f, 1.0f};
    return;
  }
  // The bullet leaves the muzzle: aimed from there, it passes through the
  // aim point whatever the distance.
  *out = Vec3_Normalized(Vec3_Sub(aim, muzzle));
}

void AIActorBrain::PickMissPoint(Character* target, const Vec3& muzzle, Vec3* aim) {
  const float h = Random_Float01() * 100.0f;
  const float r = objectSearchRadius;
  const Aabb box{aim->x - r, aim->x + r, aim->y - r, aim->y + r, aim->z - r, aim->z + r};
  const float objectChance = suppressing ? objectMissChanceSuppressing : objectMissChance;
  if (h < objectChance && missCooldown <= 0.0f) {
    uint32_t owners[kMaxMissObjects];
    Vec3 positions[kMaxMissObjects];
    const uint32_t n = CollectMissObjects(box, *aim, owners, positions, kMaxMissObjects);
    if (n > 0) {
      const uint32_t i = PickIndex(n);
      if (ShotReachesEntity(muzzle, positions[i], owners[i])) {
        *aim = positions[i];
        missCooldown = suppressing ? objectMissCooldownSuppressing : objectMissCooldown;
        return;
      }
    }
  } else if (h < surfaceMissChance) {
    Vec3 points[kMaxMissSurfaces];
    const uint32_t n = CollectMissSurfaces(box, *aim, muzzle, points, kMaxMissSurfaces);
    if (n > 0) {
      const uint32_t i = PickIndex(n);
      if (ShotReachesSurface(muzzle, points[i])) {
        *aim = points[i];
        return;
      }
    }
  }
  if (target && target->postureType == kPronePosture) {
    // y grows downward: 0.8 m lower is +0.8.
    aim->y += 0.8f;
    aim->x += Random_Float01() * 0.8f - 0.4f;
    aim->z += Random_Float01() * 0.8f - 0.4f;
    return;
  }
  const Vec3 body = target ? BodyTargetOf(target) : *aim;
  const float theta = kShotPi * (1.0f + Random_Float01());
  Matrix3 frame;
  Matrix3_FromDirection(&frame, Vec3_Sub(body, muzzle));
  *aim = Vec3_Add(body, Matrix3_MulVec3(frame, Vec3{std::cos(theta), std::sin(theta), 0.0f}));
}

uint32_t AIActorBrain::CollectMissObjects(const Aabb& box, const Vec3& aim, uint32_t* owners, Vec3* positions,
                                          uint32_t max) {
  GameEntitiesPhysObjects* entities = GameEntitiesPhysObjects_Get();
  Physics_RebuildStaticBroadphase();
  BodyList found;
  Physics_CollectBodiesInBox(&found, box, true, true, true);
  uint32_t n = 0;
  for (BodyListNode* node = found.head; node && n < max; node = node->next) {
    PhysicsBody* body = node->body;
    if (!body || body->owner == kEntityGuidNone) continue;
    Entity* e = Entity_FindByGuid(body->owner);
    if (!e || !EntityCore_IsRunning(e) || EntityCore_IsPending(e)) continue;
    const bool physObject = PhysicsObjectRegistry_Find(body->owner) != nullptr;
    const bool usable = physObject ? entities->PhysObject_IsShootable(body->owner)
                                   : entities->Container_IsShootableBlock(body->owner, body->id);
    if (!usable) continue;
    const Vec3 at = ToVec3(body->origin);
    if (!(Vec3_Length(Vec3_Sub(at, aim)) < objectSearchRadius)) continue;
    owners[n] = body->owner;
    positions[n] = at;
    ++n;
  }
  BodyList_Free(&found);
  return n;
}

bool AIActorBrain::ShotReachesEntity(const Vec3& muzzle, const Vec3& point, uint32_t entityId) {
  const RayHit hit = CastMissRay(muzzle, point, 0.0f, owner ? owner->GetGuid() : 0u);
  return !hit.worldHit && hit.ownerGuid == entityId;
}

uint32_t AIActorBrain::CollectMissSurfaces(const Aabb& box, const Vec3& aim, const Vec3& muzzle, Vec3* points,
                                           uint32_t max) {
  const WorldCollision* world = WorldCollision_Get();
  OverlapCache cache;
  OverlapCache_Init(&cache);
  OverlapCache_Update(&cache, box, 0.0f);
  uint32_t n = 0;
  for (OverlapTriangleNode* t = cache.triangles; t && n < max; t = t->next) {
    const uint32_t record = t->triangleId >> 1;
    if (record >= world->recordCount || !(WorldCollision_SurfaceFlags(world->records[record]) & kMissSurfaceBit))
      continue;
    Vec4 corners[3];
    if (!WorldCollision_GetTriangle(corners, t->triangleId)) continue;
    const Vec4 p{aim.x, aim.y, aim.z, 0.0f};
    Vec4 nearest4;
    Triangle_ClosestPoint(p, corners[0], corners[1], corners[2], &nearest4);
    const Vec3 nearest = ToVec3(nearest4);
    if (!(Vec3_Length(Vec3_Sub(nearest, aim)) < objectSearchRadius)) continue;
    // The surface must face the shooter: its normal towards the muzzle
    // (the muzzle's position vector alone says nothing of where it is
    // seen from).
    const Vec3 a = ToVec3(corners[0]);
    Vec3 normal = Vec3_Cross(Vec3_Sub(ToVec3(corners[1]), a), Vec3_Sub(ToVec3(corners[2]), a));
    if (Vec3_Normalize(&normal) <= 0.0f || !(Vec3_Dot(normal, Vec3_Sub(muzzle, nearest)) > 0.0f)) continue;
    points[n++] = nearest;
  }
  OverlapCache_Clear(&cache);
  return n;
}

bool AIActorBrain::ShotReachesSurface(const Vec3& muzzle, const Vec3& point) {
  const RayHit hit = CastMissRay(muzzle, point, kSurfaceSlack, owner ? owner->GetGuid() : 0u);
  const float expected = Vec3_Length(Vec3_Sub(point, muzzle));
  return hit.worldHit && hit.ownerGuid == 0 && std::fabs(hit.distance - expected) <= kSurfaceSlack;
}
