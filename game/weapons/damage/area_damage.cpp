// The explosion's steps over the world's answers (area_damage_world.cpp).
#include "game/weapons/damage/area_damage.h"

#include <vector>

#include "game/flow/services/damage_record.h"
#include "foundation/ids/entity_ids.h"
#include "game/flow/levels/game_type.h"
#include "game/weapons/damage/damage_apply.h"
#include "game/weapons/damage/damage_records.h"
#include "physics/geometry/ray_query.h"

namespace {

constexpr uint32_t kNone = kEntityGuidNone;
// The impact fan's directions, in the order the records go out.
const Vec3 kImpactDirections[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
// A point explosion still looks this far for surfaces.
constexpr float kPointImpactRay = 0.2f;
// Filter words of the explosion's rays: no query flags, surfaces of
// category 8 passed over, every surface kind tested.
constexpr uint32_t kAreaRayExclude = 8;

// Builds the query shared by the impact fan, the target rays and the sight rays. An ignored id of
// kNone is turned into 0, so the query carries no entity to pass over.
RayQuery AreaRay(const Vec3& origin, const Vec3& direction, float length, uint32_t ignored) {
  RayQuery q{};
  q.origin = origin;
  q.direction = direction;
  q.boxScale = Vec3{1, 1, 1};
  q.ignoreGuid = ignored == kNone ? 0 : ignored;
  q.maxDistance = length;
  q.flags = 0;
  q.excludeMask = kAreaRayExclude;
  q.includeMask = -1;
  return q;
}

Vec3 Centre(const AreaDamageRequest& r) { return Vec3{r.centre[0], r.centre[1], r.centre[2]}; }

// The direction and distance from the centre to a point (the vector
// itself when the point is the centre).
void Toward(const Vec3& from, const Vec3& to, Vec3* dir, float* dist) {
  // From (0,0,0) to (3,0,4) this gives distance 5 and direction (0.6, 0, 0.8). The test for zero
  // below avoids a division by zero when both points coincide.
  const Vec3 d = Vec3_Sub(to, from);
  *dist = Vec3_Length(d);
  *dir = *dist > 0.0f ? Vec3_Scale(d, 1.0f / *dist) : d;
}

// Whether a sight ray from the centre to a target is blocked by static
// geometry or an entity other than the target.
bool SightBlocked(AreaDamageWorld* world, const Vec3& centre, const Vec3& dir, float length, uint32_t target,
                  uint32_t ignored) {
  // The length is zero or negative when the centre touches or lies inside the target's sphere;
  // nothing can stand between them then, so the target counts as seen.
  if (!(length > 0.0f)) return false;
  const RayQuery q = AreaRay(centre, dir, length, ignored);
  RayHit hit;
  RayHit_Reset(&hit, q);
  world->SightRay(q, &hit);
  if (hit.worldHit) return true;
  // Owner 0 means that no entity was met. Meeting the target itself is a clear view, so only a
  // different owner is cover.
  return hit.ownerGuid != 0 && hit.ownerGuid != target;
}

// With radii 2 and 8 a distance of 5 gives (8 - 5) / (8 - 2) = 0.5, and a negative distance gives
// 1. Callers must refuse distances at or beyond the outer radius first; that also keeps equal
// radii from reaching the division by zero.
float Falloff(const AreaDamageRequest& r, float u) {
  if (u <= r.innerRadius) return 1.0f;
  return (r.outerRadius - u) / (r.outerRadius - r.innerRadius);
}

// Writes the record for entities and container blocks alike. hitZone is -1 when the target's own
// ray gave no hit, and partKey carries the block key, or -1 for an entity.
void FillRecord(DamageRecord* d, const AreaDamageRequest& r, uint32_t target, float amount, const Vec3& point,
                const Vec3& dir, const Vec3& normal, float impulse, int32_t hitZone, int32_t partKey, bool flag3) {
  DamageRecord_Clear(d);
  DamageRecord_SetDamageType(d, r.base.damageType);
  DamageRecord_SetSourceDef(d, r.base.sourceDef);
  DamageRecord_SetInstigator(d, r.base.instigator);
  DamageRecord_SetOwner(d, r.base.owner);
  DamageRecord_SetShotId(d, r.base.shotId);
  DamageRecord_SetSourceBone(d, r.sourceBone);
  DamageRecord_SetAmount(d, amount);
  DamageRecord_SetTarget(d, target);
  DamageRecord_SetHitPoint(d, point);
  DamageRecord_SetDirection(d, dir);
  DamageRecord_SetNormal(d, normal);
  DamageRecord_SetImpulseStrength(d, impulse);
  DamageRecord_SetHitKind(d, 0);
  DamageRecord_SetImpactDef(d, 0);
  DamageRecord_SetHitZone(d, hitZone);
  DamageRecord_SetHitZone2(d, -1);
  DamageRecord_SetHitPart(d, partKey);
  DamageRecord_SetFlag(d, 3, flag3);
  DamageRecord_SetRange(d, -1.0f);
}

void Deliver(AreaDamageWorld* world, DamageRecord* d) {
  // The factor is looked up by the target and damage type in the record, so FillRecord has to run
  // first. Each call multiplies the amount again, so a record is delivered once.
  DamageRecord_SetAmount(d, DamageRecord_Amount(*d) *
                                DamageScale_GetForTarget(DamageRecord_Target(*d), DamageRecord_DamageType(*d)));
  world->TakeDamage(*d);
}

void SendImpactFan(AreaDamageWorld* world, const AreaDamageRequest& r) {
  const Vec3 centre = Centre(r);
  // The rays reach half the outer radius: an explosion of radius 8 looks 4 units along each axis.
  const float length = r.outerRadius > 0.0f ? r.outerRadius * 0.5f : kPointImpactRay;
  for (const Vec3& dir : kImpactDirections) {
    const RayQuery q = AreaRay(centre, dir, length, r.excludedId);
    RayHit hit;
    RayHit_Reset(&hit, q);
    // A direction that meets no surface sends nothing, so one explosion sends between zero and six
    // impacts.
    if (!world->ImpactRay(q, &hit)) continue;
    ImpactRecord m;
    m.hit.base.damageType = r.base.damageType;
    m.hit.base.sourceDef = r.base.sourceDef;
    m.hit.base.instigator = r.base.instigator;
    // The impact carries the request's full amount without falloff, and unlike the damage records
    // it names no owner and no shot.
    m.hit.base.amount = r.base.amount;
    m.hit.base.owner = kNone;
    m.hit.base.shotId = 0;
    const Vec3 at = Vec3_Add(centre, Vec3_Scale(dir, hit.distance));
    m.hit.position[0] = at.x, m.hit.position[1] = at.y, m.hit.position[2] = at.z;
    m.hit.direction[0] = dir.x, m.hit.direction[1] = dir.y, m.hit.direction[2] = dir.z;
    m.hit.normal[0] = hit.normal.x, m.hit.normal[1] = hit.normal.y, m.hit.normal[2] = hit.normal.z;
    m.hit.impactDef = r.impactDef;
    m.materialId = hit.materialId;
    m.surfaceWord = hit.materialFlags;
    m.shakeDef = 0;
    world->SendImpact(m, r.base.instigator);
  }
}

AreaDamageWorld g_engineWorld;
// Never null, since AreaDamage_SetWorld puts the engine's world back for null; the functions below
// use it unchecked. It is a plain pointer, so an installed world has to outlive its use.
AreaDamageWorld* g_world = &g_engineWorld;

}  // namespace

void AreaDamage_SetWorld(AreaDamageWorld* world) { g_world = world ? world : &g_engineWorld; }
AreaDamageWorld* AreaDamage_World() { return g_world; }

// Takes the distance to the bounding sphere first, refines it with a ray against the entity's
// body, then applies cover, falloff and difficulty before delivering one record.
bool AreaDamage_ApplyToEntity(const AreaDamageRequest& r, uint32_t id) {
  AreaDamageWorld* world = g_world;
  Vec3 sphere;
  float radius = 0.0f;
  if (!world->BoundingSphere(id, &sphere, &radius)) return false;
  const Vec3 centre = Centre(r);
  Vec3 dir;
  float dist;
  Toward(centre, sphere, &dir, &dist);
  Vec3 normal = Vec3_Neg(dir);
  // This is the distance to the sphere's surface: a centre 10 away with radius 3 gives 7, which is
  // inside an outer radius of 8. It is negative when the explosion lies within the sphere.
  float u = dist - radius;
  if (u >= r.outerRadius) return false;
  int32_t hitZone = -1;
  Vec3 point = sphere;
  bool covered = false;
  if (world->HasRuntimeBody(id)) {
    const bool character = world->IsCharacter(id);
    Vec3 aimDir = dir;
    float aimDist = dist;
    Vec3 target;
    if (character && world->BodyTargetPosition(id, &target)) Toward(centre, target, &aimDir, &aimDist);
    // The ray runs one sphere diameter past the aimed point, so a body surface lying somewhat
    // behind that point can still be met.
    const RayQuery q = AreaRay(centre, aimDir, aimDist + 2.0f * radius, r.base.instigator);
    RayHit hit;
    RayHit_Reset(&hit, q);
    if (world->RayAgainstEntity(id, q, &hit) && hit.ownerGuid == id) {
      normal = hit.normal;
      u = hit.distance;
      // The range is tested again because the body's surface can lie farther off than its sphere:
      // 7 by the sphere may become 8.5 by the ray, which an outer radius of 8 no longer reaches.
      if (u >= r.outerRadius) return false;
      hitZone = hit.partIndex;
      point = Vec3_Add(centre, Vec3_Scale(dir, u));
    }
    if (r.lineOfSight) {
      covered = SightBlocked(world, centre, aimDir, u, id, r.base.instigator);
      Vec3 eyes;
      // A character whose body is hidden gets a second sight ray to the eyes; if that one is
      // clear, the cover no longer counts.
      if (covered && character && world->EyesPosition(id, &eyes)) {
        Vec3 eyeDir;
        float eyeDist;
        Toward(centre, eyes, &eyeDir, &eyeDist);
        covered = SightBlocked(world, centre, eyeDir, eyeDist, id, r.base.instigator);
      }
    }
  }
  const float f = Falloff(r, u);
  float damage = f * r.base.amount;
  float impulse = f * r.impulse;
  // Only damage to player targets is scaled here, and the impulse never is. An owner who is no
  // player brings in the AI scale. A player owner brings in the weapon scale, except in an
  // adversarial multiplayer game, where it applies just to damage done to oneself.
  if (world->IsPlayerTarget(id)) {
    if (!world->IsPlayerEntity(r.base.owner))
      damage *= world->AiDifficultyScale();
    else if (GameType_IsSinglePlayer() || !GameType_IsAdversarial() || id == r.base.owner)
      damage *= world->WeaponDifficultyScale();
  }
  // Cover weakens the hit and does not cancel it: an amount of 100 at falloff 0.5 becomes 25,
  // before any other scale.
  if (covered) {
    damage *= 0.5f;
    impulse *= 0.5f;
  }
  DamageRecord d;
  FillRecord(&d, r, id, damage, point, dir, normal, impulse, hitZone, -1, r.flag3 != 0);
  Deliver(world, &d);
  return true;
}

bool AreaDamage_ApplyToBlock(const AreaDamageRequest& r, uint32_t containerId, const AreaDamageCandidate& c) {
  AreaDamageWorld* world = g_world;
  const Vec3 centre = Centre(r);
  Vec3 dir;
  float dist;
  Toward(centre, c.position, &dir, &dist);
  Vec3 normal = Vec3_Neg(dir);
  float u = dist - c.radius;
  if (u >= r.outerRadius) return false;
  int32_t hitZone = -1;
  Vec3 point = c.position;
  const RayQuery q = AreaRay(centre, dir, dist + 2.0f * c.radius, r.base.instigator);
  RayHit hit;
  RayHit_Reset(&hit, q);
  int32_t blockKey = -1;
  // The hit counts only if the ray met this very block. When another block of the container is met
  // first, the distance, point and normal from the candidate's sphere stay in use.
  if (world->RayAgainstContainer(containerId, q, &hit, &blockKey) && hit.ownerGuid == containerId &&
      blockKey == c.blockKey) {
    normal = hit.normal;
    u = hit.distance;
    if (u >= r.outerRadius) return false;
    hitZone = hit.partIndex;
    point = Vec3_Add(centre, Vec3_Scale(dir, u));
  }
  // The container is the sight target, so its other blocks are not taken as cover for this one.
  const bool covered = r.lineOfSight && SightBlocked(world, centre, dir, u, containerId, r.base.instigator);
  const float f = Falloff(r, u);
  float damage = f * r.base.amount;
  float impulse = f * r.impulse;
  if (covered) {
    damage *= 0.5f;
    impulse *= 0.5f;
  }
  DamageRecord d;
  FillRecord(&d, r, containerId, damage, point, dir, normal, impulse, hitZone, c.blockKey, false);
  Deliver(world, &d);
  return true;
}

bool AreaDamage_Apply(const AreaDamageRequest& r) {
  AreaDamageWorld* world = g_world;
  // The negated test also refuses radii that are not numbers.
  if (!world->MessagePoolExists() || !(r.outerRadius >= r.innerRadius)) return false;
  const Vec3 centre = Centre(r);
  const float half = r.outerRadius > 0.0f ? r.outerRadius : 0.0f;
  // The box is a cube around the sphere of the outer radius, so it lists too much at its corners:
  // with radius 8 a body at offset (7,7,7) is about 12.1 away. The distance tests of the apply
  // functions drop such targets.
  const Aabb box{centre.x - half, centre.x + half, centre.y - half, centre.y + half, centre.z - half, centre.z + half};

  SendImpactFan(world, r);

  bool damaged = false;
  // The first call only counts and the second one fills the list; the resize then trims it if
  // fewer entries were written. Bodies and traps are gathered in the same way.
  std::vector<AreaDamageCharacter> characters(uint32_t(world->Characters(r.excludedId, nullptr, 0)));
  characters.resize(world->Characters(r.excludedId, characters.data(), uint32_t(characters.size())));
  for (const AreaDamageCharacter& c : characters)
    for (uint32_t i = 0; i < c.applications && i < 2; ++i) damaged |= AreaDamage_ApplyToEntity(r, c.id);

  // This call's own candidates: an explosion set off while they are being
  // applied lists its own and leaves these alone.
  AreaDamageCandidate candidates[kAreaDamageMaxCandidates];
  uint32_t count = 0;
  std::vector<AreaDamageBody> bodies(world->BodiesInBox(box, nullptr, 0));
  bodies.resize(world->BodiesInBox(box, bodies.data(), uint32_t(bodies.size())));
  for (const AreaDamageBody& b : bodies) {
    if (b.owner == kNone || b.owner == r.excludedId) continue;
    int32_t blockKey = -1;
    if (!world->BodyTarget(b, &blockKey)) continue;
    // The limit is tested after BodyTarget, so bodies that name no target take up no place in the
    // table.
    if (count >= kAreaDamageMaxCandidates) break;
    AreaDamageCandidate& c = candidates[count++];
    c.entityId = b.owner;
    c.blockKey = blockKey;
    c.position = b.position;
    c.radius = b.radius;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const AreaDamageCandidate& c = candidates[i];
    if (c.blockKey == -1) {
      // Existence is asked now and not while listing, because damage to an earlier candidate may
      // have removed this one.
      if (world->GameEntityExists(c.entityId)) damaged |= AreaDamage_ApplyToEntity(r, c.entityId);
    } else if (world->ContainerExists(c.entityId)) {
      damaged |= AreaDamage_ApplyToBlock(r, c.entityId, c);
    }
  }

  std::vector<uint32_t> traps(world->TrapsInBox(box, nullptr, 0));
  traps.resize(world->TrapsInBox(box, traps.data(), uint32_t(traps.size())));
  // Trap results are left out of the answer, so an explosion that reaches nothing but traps
  // returns false.
  for (uint32_t id : traps) AreaDamage_ApplyToEntity(r, id);
  return damaged;
}
