/*
 * Tests rays against a body, down to the bones of its model, and records where each ray enters and
 * leaves. GameEntityBody_RayTest is the way in: without lead mode it uses the plain object test,
 * and with it the body is first moved to where its velocity takes it while the bullet flies. The
 * part test then casts forward and backward at each bone's shape, sorts the crossings by distance,
 * prunes the inner ones and goes on to the attachment nodes. Lead settings are shared state that
 * BodyRayLeadScope sets and puts back; the crossings stay in the body's hit record.
 */
#include "game/entities/base/body_hit_parts.h"

#include <cmath>
#include <new>

#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/ai_ray_mode.h"
#include "foundation/time/clock.h"
#include "game/entities/base/game_entity_body.h"
#include "physics/geometry/collision_mesh.h"
#include "physics/geometry/ray_query.h"
#include "physics/geometry/ray_read_only.h"
#include "physics/geometry/ray_tests.h"
#include "resources/models/skinned_model.h"

namespace {
BodyRayGlobals g_bodyRay;

constexpr uint32_t kBodyFlagUntargetable = 0x40u;  // bodyFlags bit 6

// The skeleton slots examined: 0 to 2 when two or more are bound, else 0.
uint32_t HitPartLevelCount(const ModelInstance* m) { return m->boundSlotCount >= 2 ? 3u : 1u; }

bool LevelHasShapes(const Skeleton* s) { return s && (s->boneMeshes || s->boneBoxes); }

// The largest bone count among the levels that have shapes, cut to kBodyHitPartsMax so that a part
// index fits the record. Levels of 20 and 35 bones give 35 if the cap allows; zero means there is
// nothing to test.
uint32_t HitPartLength(const ModelInstance* m) {
  uint32_t len = 0;
  for (uint32_t level = 0; level < HitPartLevelCount(m); ++level) {
    const Skeleton* s = m->skeletons[level];
    if (!LevelHasShapes(s) || s->boneCount <= 0) continue;
    if (uint32_t(s->boneCount) > len) len = uint32_t(s->boneCount);
  }
  return len < kBodyHitPartsMax ? len : kBodyHitPartsMax;
}

Vec3 PointAlong(const Vec3& origin, const Vec3& direction, float t) {
  return Vec3_Add(origin, Vec3_Scale(direction, t));
}

// The walk over one ray: the query, the far distance and the reverse query
// from beyond the model back along the ray.
struct PartWalk {
  GameEntityBody* body;
  const RayQuery& query;
  RayHit* hit;
  BodyHitPartRecord* record;
  // Distance from the query's origin to the start of the reverse ray. A reverse hit at distance d
  // therefore lies at far - d along the forward ray.
  float far;
  RayQuery reverse;
  bool any = false;
};

// The caller's hit distance is the running limit, so an equally distant later shape does not
// replace the first. The negated comparison also turns away a NaN distance.
void TakeNearer(PartWalk& w, float distance, int32_t part, int32_t id, const RayHit& shapeHit) {
  if (!(distance < w.hit->distance)) return;
  w.hit->distance = distance;
  w.hit->partIndex = part;
  w.hit->subObjectId = id;
  w.hit->materialId = shapeHit.materialId;
  w.hit->materialFlags = shapeHit.materialFlags;
  w.hit->normal = shapeHit.normal;
  w.hit->worldHit = 0;
  w.hit->ownerGuid = w.body->guid;
}

// An entry's surface: the struck material's contact-effect table (else the
// world's default) when the shape hit has a material, else the body's table.
uint32_t EntrySurfaceKey(GameEntityBody* body, uint32_t materialId) {
  if (materialId == 0) return body->GetContactEffectTableKey();
  GameEntitiesContacts* s = GameEntitiesContacts_Get();
  const uint32_t own = s->Material_PhysObjectValue(materialId);
  return own ? own : s->DefaultPhysObjectValue();
}

// The entry and its exit: the exit by the reverse ray when it meets the
// part, else the entry point with the normal reversed.
void AddPair(PartWalk& w, uint32_t part, const RayHit& entryHit, bool reverseMet, const RayHit& exitHit) {
  const uint32_t surface = EntrySurfaceKey(w.body, entryHit.materialId);
  BodyHitEntry in;
  in.point = PointAlong(w.query.origin, w.query.direction, entryHit.distance);
  in.normal = entryHit.normal;
  in.surfaceKey = surface;
  in.partIndex = part;
  in.distance = entryHit.distance;
  BodyHitPartRecord_Insert(w.record, in);
  // The copy keeps the entry's part, surface and distance, which stand when the reverse ray
  // misses. The exit then ties with its entry and stays behind it, since the insert places equal
  // distances in order of arrival.
  BodyHitEntry out = in;
  out.exit = 1;
  if (reverseMet) {
    out.point = PointAlong(w.reverse.origin, w.reverse.direction, exitHit.distance);
    out.normal = exitHit.normal;
    out.surfaceKey = EntrySurfaceKey(w.body, exitHit.materialId);
    // Brings the exit onto the forward ray's scale, so both kinds sort together: with far 102 and
    // a reverse hit at 62, the exit lies at 40.
    out.distance = w.far - exitHit.distance;
  } else {
    out.normal = Vec3_Scale(in.normal, -1.0f);
  }
  BodyHitPartRecord_Insert(w.record, out);
  w.record->parts[part] = 1;
  w.record->anyPartHit = 1;
  TakeNearer(w, entryHit.distance, int32_t(part), -1, entryHit);
  w.any = true;
}

// Casts into a hit of its own and not the caller's, so a part behind one already struck is still
// recorded.
void TestShape(PartWalk& w, uint32_t part, BoxVolume* shape, const Vec3& p, const Matrix3& r) {
  RayHit in;
  RayHit_Reset(&in, w.query);
  if (!shape->RayCast(&p, &r, w.query, &in)) return;
  RayHit out;
  RayHit_Reset(&out, w.reverse);
  const bool met = shape->RayCast(&p, &r, w.reverse, &out);
  AddPair(w, part, in, met, out);
}

void TestBox(PartWalk& w, uint32_t part, const Aabb& box, const Vec3& p, const Matrix3& r) {
  // The box is aligned to its bone's axes, so the ray is turned into that frame. The transpose
  // serves as the inverse because r is a rotation, and distances come out unchanged.
  const Matrix3 inv = Matrix3_Transpose(r);
  const Vec3 lo = Matrix3_MulVec3(inv, Vec3_Sub(w.query.origin, p));
  const Vec3 ld = Matrix3_MulVec3(inv, w.query.direction);
  RayHit in;
  RayHit_Reset(&in, w.query);
  Vec3 n{0, 0, 0};
  if (!Aabb_RayIntersect(lo, ld, box, &in.distance, nullptr, nullptr, &n) || !(in.distance < w.far)) return;
  // The normal was found in the bone's frame and has to be turned back to the world.
  in.normal = Matrix3_MulVec3(r, n);
  RayHit out;
  RayHit_Reset(&out, w.reverse);
  const Vec3 ro = Matrix3_MulVec3(inv, Vec3_Sub(w.reverse.origin, p));
  bool met = Aabb_RayIntersect(ro, Vec3_Scale(ld, -1.0f), box, &out.distance, nullptr, nullptr, &n) &&
             out.distance < w.far;
  if (met) out.normal = Matrix3_MulVec3(r, n);
  AddPair(w, part, in, met, out);
}

// Attachment nodes flagged for ray tests: the entry, then the reverse
// exit; the hit names the node's bone and its id.
void TestNodes(PartWalk& w, ModelInstance* m, const Vec3& offset) {
  for (AttachNode* node = m->nodes; node; node = node->nextSibling) {
    if (!(node->flags & kAttachRayTest)) continue;
    Vec3 p;
    Matrix3 r;
    if (!AttachNode_GetWorldTransform(node, &p, &r)) continue;
    p = Vec3_Add(p, offset);
    RayHit in;
    RayHit_Reset(&in, w.query);
    if (!node->RayTest(p, r, w.query, &in)) continue;
    // An id given by the node's own ray test wins; -1 stands for none and falls back to the
    // attachment id.
    const int32_t id = in.subObjectId == -1 ? node->attachId : in.subObjectId;
    // The nearest node is noted apart from the caller's hit, so it is known even when a part lies
    // in front of it.
    if (in.distance < w.record->nonPartDistance) {
      w.record->nonPartDistance = in.distance;
      w.record->nonPartId = id;
    }
    TakeNearer(w, in.distance, node->GetAnchorBone(), id, in);
    RayHit out;
    RayHit_Reset(&out, w.reverse);
    if (node->RayTest(p, r, w.reverse, &out))
      w.record->exitPoint = PointAlong(w.reverse.origin, w.reverse.direction, out.distance);
    w.any = true;
  }
}
}  // namespace

BodyRayGlobals& BodyRay_Globals() { return g_bodyRay; }

// Saves the whole state before setting its own, so scopes can be nested.
BodyRayLeadScope::BodyRayLeadScope(const Vec3& shooter, float speed, EntityGuid excluded) : old_(g_bodyRay) {
  g_bodyRay.leadMode = 1;
  g_bodyRay.shooterPosition = shooter;
  g_bodyRay.bulletSpeed = speed;
  g_bodyRay.excludedGuid = excluded;
}

BodyRayLeadScope::~BodyRayLeadScope() {
  // The last hit position outlives the scope, so the caller can still read it after the lead
  // settings are put back.
  const Vec3 last = g_bodyRay.lastHitPosition;
  g_bodyRay = old_;
  g_bodyRay.lastHitPosition = last;
}

// Keeps the entries sorted by rising distance: putting 5 among 3 and 7 moves 7 up one slot and
// lands between them. A full record refuses the entry.
bool BodyHitPartRecord_Insert(BodyHitPartRecord* record, const BodyHitEntry& entry) {
  if (record->entryCount >= kBodyHitEntriesMax) return false;
  uint32_t at = record->entryCount;
  while (at > 0 && record->entries[at - 1].distance > entry.distance) {
    record->entries[at] = record->entries[at - 1];
    --at;
  }
  record->entries[at] = entry;
  ++record->entryCount;
  return true;
}

// Joins overlapping parts into one span by counting how many are open. Entries at 2 and 3 with
// exits at 4 and 6 leave only the entry at 2 and the exit at 6. It needs the sorted order, and it
// can write in place because kept never passes i.
void BodyHitPartRecord_Prune(BodyHitPartRecord* record) {
  uint32_t open = 0, kept = 0;
  for (uint32_t i = 0; i < record->entryCount; ++i) {
    const BodyHitEntry e = record->entries[i];
    bool keep;
    if (e.exit) {
      if (open > 0) --open;
      keep = open == 0;
    } else {
      keep = open == 0;
      ++open;
    }
    if (keep) record->entries[kept++] = e;
  }
  record->entryCount = kept;
}

bool GameEntityBody_HasHitParts(GameEntityBody* body) {
  ModelInstance* m = AttachNode_AsModelInstance(body->GetModelInstance());
  return m && LevelHasShapes(m->skeletons[0]) && HitPartLength(m) > 0;
}

bool GameEntityBody_RayTestHitParts(GameEntityBody* body, const RayQuery& query, RayHit* hit, const Vec3& offset) {
  ModelInstance* m = AttachNode_AsModelInstance(body->GetModelInstance());
  if (!m || !hit) return false;
  const uint32_t len = HitPartLength(m);
  if (len == 0) return false;
  // The bounds follow from the transform, so both are brought up to date before the sphere is
  // read.
  ModelInstance_SetTransform(m, body->GetPosition(), body->GetOrientation());
  ModelBounds_Update(m);
  const Vec3 centre = Vec3_Add(m->bounds.centre, offset);
  const float radius = m->bounds.radius;
  if (radius < 0.0f) return false;
  const Vec3 toCentre = Vec3_Sub(centre, query.origin);
  const bool inside = Vec3_Dot(toCentre, toCentre) <= radius * radius;
  // A sphere centred behind the origin can be left out only when the origin is outside it.
  if (!inside && Vec3_Dot(toCentre, query.direction) < 0.0f) return false;
  float entry = 0.0f;
  // A sphere entered beyond the hit already held cannot give a nearer one.
  if (!Ray_SphereTest(query.origin, query.direction, centre, radius, &entry) || entry > hit->distance) return false;
  const PoseBuffer* pose = ModelInstance_Pose(m);
  if (!pose || !pose->bones || !(pose->header & kPoseComplete) || PoseBuffer_BoneCount(pose) == 0) return false;
  // One record per body, made on first use: without it the body takes no
  // hit rather than reporting parts it could not record.
  if (!body->hitRecord) body->hitRecord = new (std::nothrow) BodyHitPartRecord;
  BodyHitPartRecord* record = body->hitRecord;
  if (!record) return false;
  *record = BodyHitPartRecord{};
  // The returns above leave the previous record in place; from here on it describes this ray,
  // stamped with the current frame.
  record->partCount = len;
  record->frame = FrameClock_Get().frameCounter;

  // With a radius of 2 and a maximum distance of 100, the reverse ray starts 102 along the query
  // and runs back to its origin.
  PartWalk w{body, query, hit, record, radius + query.maxDistance, query};
  w.reverse.origin = PointAlong(query.origin, query.direction, w.far);
  w.reverse.direction = Vec3_Scale(query.direction, -1.0f);
  w.reverse.maxDistance = w.far;

  // The lead offset goes into the bone transforms, so the ray itself stays unmoved. This has to
  // come before the loop: ModelInstance_BoneQueryTransform takes a bone index and no model, so it
  // answers from what was computed here.
  ModelInstance_ComputeBoneWorldTransforms(m, pose, Vec3_Add(m->position, offset), m->rotation);
  const uint32_t levels = HitPartLevelCount(m);
  for (uint32_t i = 0; i < len; ++i) {
    // One bit per bone in 32-bit words: bone 37 is bit 5 of word 1.
    if ((m->rayIgnoreMask[i >> 5] >> (i & 31)) & 1u) continue;
    Vec3 p;
    Matrix3 r;
    if (!ModelInstance_BoneQueryTransform(int32_t(i), &p, &r)) continue;
    for (uint32_t level = 0; level < levels; ++level) {
      const Skeleton* s = m->skeletons[level];
      if (!s || int32_t(i) >= s->boneCount) continue;
      // A bone's mesh takes precedence over its box within a level. Several levels can each add a
      // pair for the same bone, which the pruning then joins.
      if (s->boneMeshes && s->boneMeshes[i]) {
        TestShape(w, i, s->boneMeshes[i], p, r);
      } else if (s->boneBoxes && (s->boneBoxes[i].flags & kBoneBoxUsed)) {
        TestBox(w, i, s->boneBoxes[i].box, p, r);
      }
    }
  }
  // Pruning comes before the ends are read, so the first and last entries are the outer surfaces
  // of the whole body.
  BodyHitPartRecord_Prune(record);
  if (record->entryCount > 0) {
    const BodyHitEntry& first = record->entries[0];
    const BodyHitEntry& last = record->entries[record->entryCount - 1];
    if (!first.exit) {
      record->entrySurfaceKey = first.surfaceKey;
      record->firstPart = int32_t(first.partIndex);
    }
    if (last.exit) {
      record->exitPoint = last.point;
      record->exitSurfaceKey = last.surfaceKey;
    }
  }
  TestNodes(w, m, offset);
  return w.any;
}

// The cheap refusals come first and hold for both kinds of test: a body not visible to queries,
// one the AI may not target, and the excluded one.
bool GameEntityBody_RayTest(GameEntityBody* body, const RayQuery& query, RayHit* hit) {
  const BodyRayGlobals& g = g_bodyRay;
  if (!(body->placedFlags & kPlacedQueryVisible)) return false;
  if (AIRayMode && (body->bodyFlags & kBodyFlagUntargetable)) return false;
  if (g.excludedGuid != kEntityGuidNone && body->guid == g.excludedGuid) return false;
  if (!g.leadMode) return body->GameObject::TestQuery(query, hit);
  // The led test fills the body's hit record.
  if (RayReadOnly_Active()) return RayReadOnly_GiveUp();
  if (!hit || body->suppression != 0 || query.ignoreGuid == body->guid) return false;
  const Vec3 position = body->GetPosition();
  Vec3 offset{0, 0, 0};
  // A bullet without speed (or a broken one) is not led.
  if (g.bulletSpeed > 0.0f && std::isfinite(g.bulletSpeed) && body->health > 0.0f) {
    // The flight time to the body's present position: 100 units at speed 50 take 2 seconds, so a
    // velocity of 3 moves the body by 6.
    const float t = Vec3_Length(Vec3_Sub(g.shooterPosition, position)) / g.bulletSpeed;
    offset = Vec3_Scale(body->velocityTracker.velocity, t);
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(offset.z)) offset = Vec3{0, 0, 0};
  }
  bool met;
  if (GameEntityBody_HasHitParts(body)) {
    met = GameEntityBody_RayTestHitParts(body, query, hit, offset);
  } else {
    // Without parts the body cannot be shifted, so the ray is moved back by the offset instead;
    // the distance along it is the same.
    RayQuery moved = query;
    moved.origin = Vec3_Sub(query.origin, offset);
    met = body->GameObject::TestQuery(moved, hit);
  }
  // This is the body's own led position, not the point the ray struck.
  if (met) g_bodyRay.lastHitPosition = Vec3_Add(position, offset);
  return met;
}
