#include "ai/actors/perception/sight_sensor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/brains/ai_module.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/hearing_sensor.h"
#include "ai/actors/perception/sight_poses.h"
#include "ai/actors/perception/touch_sensor.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/services/game_entities_squads.h"
#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/objects/services/object_model.h"
#include "entity/placed/query_tree.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/tasks/task_system.h"
#include "foundation/time/clock.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_agent.h"
#include "game/characters/character/character_registry.h"
#include "game/entities/base/ai_ray_mode.h"
#include "network/base/net_message.h"
#include "physics/geometry/ray_query.h"
#include "physics/geometry/ray_read_only.h"
#include "physics/queries/ray_cast.h"

namespace {

constexpr uint32_t kSightCharacterClass = 32769;
constexpr float kSightDefaultTangent = 3.0776835f;  // tan 72 degrees
constexpr float kSightDefaultRange = 100.0f;
constexpr float kSightMovingSq = 4.0f;
constexpr float kSightBodyRange = 20.0f;
constexpr float kSightReducedScale = 0.66f;
constexpr float kSightOccludedMargin = 5.0f;
constexpr float kSightShareAgeLimit = 240.0f;
constexpr float kSightAimDrop = 1.0f;  // y grows downwards: 1 m higher
constexpr uint32_t kSightExcludeMask = 32776;
constexpr uint32_t kSightActorFlag20 = 1u << 20;
constexpr uint32_t kSightActorFlag22 = 1u << 22;
constexpr uint32_t kSightRecordMinBytes = 4;
constexpr size_t kSightPlacesReserve = 256;

bool SightInCoverCode(uint32_t code) { return code == 1 || code == 2 || code == 3 || code == 7 || code > 9; }

// A direction in the sensor's eye frame. The frame's axes are made again
// only when the eye's direction changed (bit for bit) since the last one.
Vec3 SightEyeFrame(AISightSensor* s, const Vec3& v) {
  if (!s->frameKept || std::memcmp(&s->frameDir, &s->eyeDir, sizeof(Vec3)) != 0) {
    Matrix3 m;
    Matrix3_FromDirection(&m, s->eyeDir);
    for (int i = 0; i < 3; ++i) s->frameAxes[i] = Matrix3_Column(m, i);
    s->frameDir = s->eyeDir;
    s->frameKept = true;
  }
  return Vec3{Vec3_Dot(s->frameAxes[0], v), Vec3_Dot(s->frameAxes[1], v), Vec3_Dot(s->frameAxes[2], v)};
}

void SightTakePositions(AIKnownTarget* r, const AISightCandidate& c) {
  r->knownPos = c.aimPoint;
  r->sourcePos = c.position;
  r->direction = c.direction;
  r->distance = c.distance;
}

// The record becomes seen: state 1 with the candidate's positions, clocks
// back to 0, no timer, an own perception.
void SightMarkSeen(AIKnownTarget* r, const AISightCandidate& c, float score) {
  r->state = kAIKnownPerceived;
  r->score = score;
  SightTakePositions(r, c);
  r->timer = kAIKnownNoTimer;
  r->reporterId = kEntityGuidNone;
  r->age = r->sinceNoticed = r->sinceShared = 0.0f;
}

void SightMarkBody(AIKnownTarget* r) {
  r->kind = 3;
  r->score = 0.0f;
}

// The occlusion ray from the sensor's eye to a candidate.
RayQuery SightRayQuery(const AISightSensor* s, const AISightCandidate& c) {
  RayQuery q{};
  q.origin = s->eyePos;
  q.direction = c.direction;
  q.maxDistance = c.distance;
  q.ignoreGuid = s->self ? s->self->guid : 0u;
  q.flags = c.flags & kSightInCover;
  q.excludeMask = kSightExcludeMask;
  q.includeMask = -1;
  return q;
}

// Whether a full cast's nearest hit blocks the view of the candidate.
bool SightBlocks(const RayHit& hit, const AISightCandidate& c) {
  if (hit.worldHit) return true;
  if (hit.ownerGuid == 0 || hit.ownerGuid == c.entityId || hit.ownerGuid == c.bodyId) return false;
  const float gap = hit.distance - c.distance;
  return (gap < 0.0f ? -gap : gap) >= 0.01f;
}

// One candidate of a sight pass, its score and, when the pass may ask, its
// ray: the static half, and the whole cast when a read-only entity half
// could answer it.
struct SightRay {
  RayQuery query;
  RayHit hit;   // the static half
  RayHit full;  // the whole cast, when answered
  uint8_t answered;
};
struct SightPassEntry {
  AISightCandidate candidate;
  float score;
  int32_t ray;  // index into the pass's rays, -1 none
};
struct SightPass {
  std::vector<SightPassEntry> entries;
  std::vector<SightRay> rays;
  // The places of the objects the read-only casts may meet, by GUID.
  std::vector<RayPlace> places;
  RayPlaces placeList;
};

// The entity half of a ray whose static half was cast, as the full cast
// would answer: from the read-only cast when it answered, else cast here
// (main thread).
bool SightFinishRay(AISightSensor*, const AISightCandidate& c, SightRay* ray) {
  if (!ray->answered) {
    AIRayModeScope mode(true);
    RayQuery_FinishCast(ray->query, &ray->hit);
    ray->full = ray->hit;
    ray->answered = 1;
  }
  return SightBlocks(ray->full, c);
}

// Both halves of the rays, the entity half read-only (any thread): a ray
// that meets something not current for it is left for the main thread.
void SightCastRays(uint32_t start, uint32_t count, uint32_t, void* user) {
  SightPass* pass = static_cast<SightPass*>(user);
  RayReadOnlyScope scope(&pass->placeList);
  AIRayModeScope mode(true);
  for (uint32_t i = start; i < start + count; ++i) {
    SightRay& ray = pass->rays[i];
    RayQuery_CastStatic(ray.query, &ray.hit);
    ray.full = ray.hit;
    scope.Clear();
    RayQuery_FinishCast(ray.query, &ray.full);
    ray.answered = scope.GaveUp() ? 0 : 1;
  }
}

// The places of the objects the pass's read-only casts may meet, sorted by
// GUID. (Nothing is brought up to date for the casts: a model's first test
// in a frame also places its hung parts, which the game sees, so only a
// cast's own test may do it, on the main thread.)
void SightTakePlaces(SightPass* pass) {
  if (pass->places.size() < kSightPlacesReserve) pass->places.resize(kSightPlacesReserve);
  uint32_t n = PlacedObject_TakeRayPlaces(pass->places.data(), uint32_t(pass->places.size()));
  if (n > pass->places.size()) {
    pass->places.resize(size_t(n) * 2);
    n = PlacedObject_TakeRayPlaces(pass->places.data(), uint32_t(pass->places.size()));
  }
  if (n > pass->places.size()) n = uint32_t(pass->places.size());
  std::sort(pass->places.begin(), pass->places.begin() + n,
            [](const RayPlace& a, const RayPlace& b) { return a.guid < b.guid; });
  pass->placeList.items = pass->places.data();
  pass->placeList.count = n;
}

// The module's counts (main thread only).
AISightRayCounts g_sightRayCounts;

// Below this many rays (or without two workers) a pass casts each ray on
// the main thread when it is asked for (its static half beforehand): taking
// the places and a worker's wake-up would cost more than they share out (a
// ray is a few microseconds). Both ways answer alike: a read-only cast that
// did not give up answers as the main thread's cast.
constexpr uint32_t kSightRaysForJobs = 48;
constexpr uint32_t kSightRayBatch = 8;

void SightCastPassRays(SightPass* pass) {
  const uint32_t n = uint32_t(pass->rays.size());
  if (n < kSightRaysForJobs || TaskSystem_WorkerCount() < 2 || TaskSystem_IsShuttingDown() ||
      TaskSystem_OnWorker()) {
    for (SightRay& ray : pass->rays) RayQuery_CastStatic(ray.query, &ray.hit);
    return;
  }
  SightTakePlaces(pass);
  ParallelForJob job;
  ParallelForJob_Construct(&job, n, &SightCastRays, pass);
  job.batchSize = kSightRayBatch;
  TaskSystem_Submit(&job);
  Job_Wait(&job);
  g_sightRayCounts.passes++;
  g_sightRayCounts.rays += n;
  for (const SightRay& ray : pass->rays) g_sightRayCounts.leftToMain += ray.answered ? 0 : 1;
}

// ---- characters beyond every cone ----
//
// A pass looks at every character of the registry in its order, but one
// without a record whose score cannot reach the threshold changes nothing:
// no record is made and no ray is cast. Such a character is passed over
// before his candidate is filled when his motion box (the leaf box of the
// Character tree, kept by his own update this frame or the last) lies
// farther from the eye than the longest cone's range plus the reach, and
// the score he could still have there, with no cone counting (the
// movement bonus under the largest posture weight), stays below the
// threshold. The player (whose light can raise his score) and a character
// whose box is not kept are always filled.
constexpr float kSightBeyondReach = 4.0f;  // the aim point's way from the box, and a frame's move

struct SightReach {
  bool on = false;
  Vec3 eye{0, 0, 0};
  float reachSq = 0.0f;
  uint32_t frame = 0;
};

SightReach SightReachOf(const AISightSensor* s) {
  SightReach r;
  if (!s->targeting || !s->self) return r;
  const AISightValues& v = s->values;
  float range = 0.0f;
  for (const AIVisionCone& cone : s->targeting->senses.cones) {
    if (!std::isfinite(cone.range)) return r;
    range = std::max(range, cone.range);
  }
  const float weight = std::max(std::max(std::fabs(v.cover), std::fabs(v.crouched)),
                                std::max(std::fabs(v.prone), std::fabs(v.standing)));
  const float outOfCone = std::fabs(v.movement) * weight;  // NaN leaves it off
  const float reach = range + kSightBeyondReach;
  if (!(v.threshold > outOfCone) || !(v.threshold > 0.0f) || !std::isfinite(reach * reach)) return r;
  r.on = true;
  r.eye = s->eyePos;
  r.reachSq = reach * reach;
  r.frame = FrameClock_Get().frameCounter;
  return r;
}

bool SightBeyondReach(const SightReach& reach, Character* c) {
  if (!reach.on || c->motionBoxFrame == ~0u || reach.frame - c->motionBoxFrame > 1u) return false;
  if (c->IsPlayerControlled()) return false;
  Aabb box;
  Character_GetMotionBounds(c, &box);
  const Vec3& e = reach.eye;
  const float dx = std::max(std::max(box.minX - e.x, e.x - box.maxX), 0.0f);
  const float dy = std::max(std::max(box.minY - e.y, e.y - box.maxY), 0.0f);
  const float dz = std::max(std::max(box.minZ - e.z, e.z - box.maxZ), 0.0f);
  return dx * dx + dy * dy + dz * dz > reach.reachSq;
}

// The cone a score leaves current: the last of the settings.
void SightTakeCone(AISightSensor* s, const AIVisionCone& cone) {
  s->coneRange = cone.range;
  s->coneTanHorizontal = cone.tanHorizontal;
  s->coneTanUp = cone.tanUp;
  s->coneTanDown = cone.tanDown;
  s->coneScore = cone.rangeScore;
}

// One pass over one known candidate: its score now, whether rays are
// blocked (cast once, when asked), and the thresholds.
struct SightStep {
  AISightSensor* sensor;
  const AISightCandidate& candidate;
  float score;
  float threshold;
  float detection;
  bool deadStranger;
  int occluded = -1;
  // The ray, cast beforehand with the pass's other rays (null: the whole
  // ray is cast when asked).
  SightRay* ray = nullptr;
  bool Occluded() {
    if (occluded < 0) occluded = (ray ? SightFinishRay(sensor, candidate, ray) : sensor->IsOccluded(candidate)) ? 1 : 0;
    return occluded != 0;
  }
  bool Dead() const { return (candidate.flags & kSightDead) != 0; }
};

// A new sighting: a record when the score reaches the threshold and no
// ray is blocked; the player is told he is being noticed.
void SightNew(SightStep& step) {
  AISightSensor* s = step.sensor;
  if (step.deadStranger || step.score < step.threshold || step.Occluded()) return;
  AIKnownTarget* r = AIKnowledgePool_Alloc();
  if (!r) return;
  s->CreateFromCandidate(step.candidate, r);
  if (!s->Insert(r)) {
    AIKnowledgePool_Free(r);
    return;
  }
  r->score = step.score;
  if (step.Dead()) {
    r->kind = 3;
    r->state = kAIKnownPerceived;
    return;
  }
  r->kind = 1;
  r->state = kAIKnownUnconfirmed;
  r->timer = step.detection;
  if (!(step.candidate.flags & kSightPlayer)) return;
  const uint32_t payload[2] = {NameHash_Compute("Spotted"), s->self ? s->self->guid : kEntityGuidNone};
  if (NetMessage* m = NetMessage_Alloc(kAIMessageSpotted, sizeof payload, 0, payload)) {
    m->destination = step.candidate.entityId;
    m->target = step.candidate.entityId;
    NetMessage_Route(m, true, true);
  }
}

// State 0: the detection timer runs by how far the last score passed the
// threshold. False when the record went.
bool SightNoticing(SightStep& step, AIKnownTarget* r) {
  AISightSensor* s = step.sensor;
  if (step.deadStranger) {
    s->Remove(r);
    return false;
  }
  r->timer += step.threshold - r->score;
  if (step.threshold <= step.score) {
    if (!step.Occluded()) {
      if (r->timer > 0.0f) {
        r->score = step.score;
      } else if (step.Dead()) {
        r->kind = 3;
        r->state = kAIKnownPerceived;
        r->score = 0.0f;
        r->timer = kAIKnownNoTimer;
        r->reporterId = kEntityGuidNone;
      } else {
        SightMarkSeen(r, step.candidate, step.score);
      }
      return true;
    }
    r->score = step.threshold - kSightOccludedMargin;
  } else {
    r->score = step.score;
  }
  if (r->timer > step.detection) {
    s->Remove(r);
    return false;
  }
  return true;
}

bool SightSeen(SightStep& step, AIKnownTarget* r) {
  AISightSensor* s = step.sensor;
  float c = step.score;
  if ((step.candidate.flags & kSightCurrentTarget) && c < step.threshold &&
      step.candidate.distance < s->values.closeRange)
    c = step.threshold;
  if (step.deadStranger) {
    s->Remove(r);
    return false;
  }
  r->score = c;
  if (c < step.threshold) {
    r->state = kAIKnownRemembered;
  } else if (step.Occluded()) {
    r->state = kAIKnownRemembered;
  } else if (step.Dead()) {
    SightMarkBody(r);
    r->age = 0.0f;
  } else {
    SightTakePositions(r, step.candidate);
    r->age = r->sinceShared = 0.0f;
  }
  return true;
}

bool SightLost(SightStep& step, AIKnownTarget* r) {
  AISightSensor* s = step.sensor;
  if (r->timer != kAIKnownNoTimer) r->timer += step.threshold - r->score;
  if (step.deadStranger) {
    s->Remove(r);
    return false;
  }
  if (step.threshold <= step.score && step.Dead()) {
    SightMarkBody(r);
    if (!step.Occluded()) {
      r->age = r->sinceShared = 0.0f;
      r->timer = kAIKnownNoTimer;
      r->reporterId = kEntityGuidNone;
    }
    return true;
  }
  if (step.threshold <= step.score && !step.Occluded()) {
    if (r->timer == kAIKnownNoTimer) {
      r->timer = step.detection;
      r->score = step.score;
    } else if (r->timer > 0.0f) {
      r->score = step.score;
      if (r->timer > step.detection) r->timer = kAIKnownNoTimer;
    } else {
      SightMarkSeen(r, step.candidate, step.score);
    }
    return true;
  }
  r->score = step.threshold <= step.score ? step.threshold - kSightOccludedMargin : step.score;
  if (r->timer > step.detection) r->timer = kAIKnownNoTimer;
  return true;
}

bool SightReadF32(ChunkReader* r, float* out) {
  if (ChunkReader_BytesAvailable(r) < 4) return false;
  ChunkReader_ReadF32(r, out);
  return true;
}

}  // namespace

// ---- the candidate -------------------------------------------------------------------

const AISightRayCounts& AISight_RayCounts() { return g_sightRayCounts; }

void AISightCandidate_Fill(AISightCandidate* out, Character* c, const Vec3& eyePos) {
  *out = AISightCandidate{};
  Actor* body = Character_FindBody(c);
  out->entityId = c->guid;
  out->bodyId = body ? body->guid : kEntityGuidNone;
  out->entityClass = c->classId;
  out->position = body ? body->GetPosition() : c->GetWorldPosition();
  out->aimPoint = out->position;
  out->aimPoint.y -= kSightAimDrop;
  if (ObjectModel* model = body ? body->GetModelInstance() : nullptr) {
    Vec3 eyes;
    if (AISight_FindEyes(model, &eyes)) out->aimPoint = eyes;
  }
  Vec3 d = Vec3_Sub(out->aimPoint, eyePos);
  out->distance = Vec3_Normalize(&d);
  out->direction = d;
  if (body) body->GetVelocity(&out->velocity);
  else out->velocity = c->GetVelocity();
  out->team = Character_GetTeam(c);
  const bool player = c->IsPlayerControlled();
  if (player) out->lightLevel = c->lightExposure;
  const uint32_t bodyFlags = body ? body->flags : 0u;
  if (body && SightInCoverCode(Actor_GetPostureCode(body))) out->flags |= kSightInCover;
  if (c->postureType == 0) out->flags |= kSightCrouched;
  if (c->postureType == 1) out->flags |= kSightProne;
  if (c->GetHealth() <= 0.0f || (player && c->postureType == 3 && (bodyFlags & kSightActorFlag20)))
    out->flags |= kSightDead;
  if (player) out->flags |= kSightPlayer;
  if (bodyFlags & kSightActorFlag22) out->flags |= kSightReduced;
}

// ---- the base ------------------------------------------------------------------------

bool AISightSensorBase::InCone(const Vec3& p) {
  if (p.z < 0.0f) return false;
  if ((p.x < 0.0f ? -p.x : p.x) > p.z * coneTanHorizontal) return false;
  return p.y >= 0.0f ? p.y <= p.z * coneTanDown : -p.y <= p.z * coneTanUp;
}

bool AISightSensorBase::Load(ChunkReader* r) {
  uint32_t version = 0, count = 0;
  if (ChunkReader_BytesAvailable(r) < 4) return false;
  ChunkReader_ReadU32(r, &version);
  if (version > 1) return false;
  if (version >= 1) {
    float cone[4];
    for (float& f : cone)
      if (!SightReadF32(r, &f)) return false;
    coneRange = cone[0];
    coneTanHorizontal = cone[1];
    coneTanUp = cone[2];
    coneTanDown = cone[3];
  }
  if (!SightReadF32(r, &coneScore) || ChunkReader_BytesAvailable(r) < 4) return false;
  ChunkReader_ReadU32(r, &count);
  if (uint64_t(count) * kSightRecordMinBytes > ChunkReader_BytesAvailable(r)) {
    Console_PrintfNarrow("Sight: %u records do not fit in the stream", count);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    AIKnownTarget* t = AIKnowledgePool_Alloc();
    AIKnownTarget scratch;
    if (!AIKnownTarget_Read(t ? t : &scratch, r)) {
      AIKnowledgePool_Free(t);
      return false;
    }
    if (t && !Insert(t)) AIKnowledgePool_Free(t);
  }
  return true;
}

void AISightSensorBase::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteF32(w, coneRange);
  ChunkWriter_WriteF32(w, coneTanHorizontal);
  ChunkWriter_WriteF32(w, coneTanUp);
  ChunkWriter_WriteF32(w, coneTanDown);
  ChunkWriter_WriteF32(w, coneScore);
  ChunkWriter_WriteU32(w, uint32_t(records.elementCount));
  HashSetWalk walk(&records);
  while (void* item = walk.Next()) AIKnownTarget_Write(static_cast<AIKnownTarget*>(item), w);
}

// ---- the actor's sensor --------------------------------------------------------------

AISightSensor::AISightSensor(AIActorTargeting* targeting, Character* self)
    : AISightSensorBase(targeting), targeting(targeting), self(self) {
  coneRange = kSightDefaultRange;
  coneTanHorizontal = coneTanUp = coneTanDown = kSightDefaultTangent;
}

void AISightSensor::Configure() {
  const Array<AIVisionCone>& cones = targeting->senses.cones;
  if (cones.count == 0) return;
  coneRange = cones[0].range;
  coneTanHorizontal = cones[0].tanHorizontal;
  coneTanUp = cones[0].tanUp;
  coneTanDown = cones[0].tanDown;
  coneScore = cones[0].rangeScore;
}

bool AISightSensor::Load(ChunkReader* r) {
  if (ChunkReader_BytesAvailable(r) < 4) return false;
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  return AISightSensorBase::Load(r);
}

void AISightSensor::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  AISightSensorBase::Save(w);
}

void AISightSensor::CreateFromCandidate(const AISightCandidate& c, AIKnownTarget* r) {
  r->serial = AIKnownTarget_NextSerial();
  r->entityId = c.entityId;
  r->entityClass = c.entityClass;
  r->sense = kAISenseSight;
  r->age = r->sinceNoticed = 0.0f;
  r->sinceShared = kAIKnownNoTimer;
  SightTakePositions(r, c);
  r->timer = kAIKnownNoTimer;
  r->preferred = AITargetFilter_Matches(targeting, c.entityId) ? 1 : 0;
  r->reporterId = kEntityGuidNone;
}

bool AISightSensor::IsOccluded(const AISightCandidate& c) { return AISightSensor_IsOccluded(this, c); }
void AISightSensor::Update(float dt) { AISightSensor_Update(this, dt); }
bool AISightSensor::HandleMessage(NetMessage* m) { return AISightSensor_HandleMessage(this, m); }
void AISightSensor::Refresh(float /*dt*/) { AISightSensor_Refresh(this); }
AIKnownTarget* AISightSensor::BestTarget() { return AISightSensor_BestTarget(this); }
AIKnownTarget* AISightSensor::Find(uint32_t entityId) { return AISightSensor_Find(this, entityId); }

void AISightSensor::RefreshPreferred() {
  HashSetWalk walk(&records);
  while (void* item = walk.Next()) {
    AIKnownTarget* t = static_cast<AIKnownTarget*>(item);
    t->preferred = AITargetFilter_Matches(targeting, t->entityId) ? 1 : 0;
  }
}

float AISightSensor_Score(AISightSensor* s, const AISightCandidate& c) {
  if (!s->targeting || !s->self || (c.flags & kSightNotScored)) return 0.0f;
  const AISightValues& v = s->values;
  float d = 0.0f;
  const Vec3 p = SightEyeFrame(s, c.direction);
  for (const AIVisionCone& cone : s->targeting->senses.cones) {
    SightTakeCone(s, cone);
    if (s->InCone(p) && c.distance < cone.range)
      d += (cone.range - c.distance) / cone.range * (cone.rangeScore - cone.minScore) + cone.minScore;
  }
  if (Vec3_LengthSq(c.velocity) > kSightMovingSq) d += v.movement;
  if (c.flags & kSightDead) return (c.distance > kSightBodyRange || (c.flags & kSightReduced)) ? -1.0f : d * v.crouched;
  const float w = (c.flags & kSightInCover)    ? v.cover
                  : (c.flags & kSightCrouched) ? v.crouched
                  : (c.flags & kSightProne)    ? v.prone
                                               : v.standing;
  float score = d * w;
  if (c.flags & kSightReduced) score *= kSightReducedScale;
  if (!(c.flags & kSightPlayer)) return score;
  const float divisor = v.lightMin >= v.lightMax ? 1.0f : v.lightMax - v.lightMin;
  const float f = c.lightLevel < v.lightMin ? 0.0f : c.lightLevel > v.lightMax ? 1.0f : (c.lightLevel - v.lightMin) / divisor;
  score -= (1.0f - std::pow(f, v.lightExponent)) * v.lightPenalty;
  return score < 0.0f ? 0.0f : score > 1e30f ? 1e30f : score;
}

bool AISightSensor_IsOccluded(AISightSensor* s, const AISightCandidate& c) {
  const RayQuery q = SightRayQuery(s, c);
  RayHit hit;
  {
    AIRayModeScope mode(true);
    RayQuery_Cast(q, &hit);
  }
  return SightBlocks(hit, c);
}

void AISightSensor_Update(AISightSensor* s, float dt) {
  AIActorTargeting* t = s->targeting;
  t->GetEye(&s->eyePos, &s->eyeDir);
  AISenseSettings_SightValues(&t->senses, &s->values);
  GameEntitiesSquads* entities = GameEntitiesSquads_Get();
  SquadRecord* squad = s->self ? Character_GetSquad(s->self) : nullptr;
  const bool forget = squad && !entities->Squad_HoldsKnowledge(squad);
  const float shareDelay = AIPerception_ShareDelay(s->self);
  const uint32_t ownTeam = s->self ? Character_GetTeam(s->self) : 0u;
  const uint32_t currentId =
      t->brain && t->brain->alertState == 3 && t->currentTarget ? t->currentTarget->entityId : kEntityGuidNone;
  // The candidates and their scores first (neither depends on the records),
  // then the rays the pass may ask for, on the workers (the entity halves
  // read-only); then the records in the registry's order, a ray whose
  // entity half gave up finished on the main thread when it is asked for.
  static SightPass shared;  // main thread only; kept to spare the allocations
  static bool sharedInUse = false;
  SightPass own;
  SightPass* pass = sharedInUse ? &own : &shared;
  const bool ownsShared = pass == &shared;
  if (ownsShared) sharedInUse = true;
  pass->entries.clear();
  pass->rays.clear();
  const SightReach reach = SightReachOf(s);
  bool passedOver = false;
  {
    EntitySetBucketWalk walk(CharacterRegistry(), true);
    while (void* entry = walk.Next()) {
      Character* c = static_cast<Character*>(static_cast<Entity*>(entry));
      if (c == s->self || !EntityCore_IsRunning(c)) continue;
      const bool dead = c->GetHealth() <= 0.0f;
      if (!dead && s->self && Character_GetTeam(c) == ownTeam) continue;
      g_sightRayCounts.looked++;
      if (SightBeyondReach(reach, c) && !s->FindByEntity(c->guid)) {
        g_sightRayCounts.beyondReach++;
        passedOver = true;
        continue;
      }
      SightPassEntry e;
      AISightCandidate_Fill(&e.candidate, c, s->eyePos);
      if (e.candidate.entityId == currentId) e.candidate.flags |= kSightCurrentTarget;
      e.score = AISightSensor_Score(s, e.candidate);
      e.ray = -1;
      // A ray is only asked for at a score at the threshold (the current
      // target close by counts as there), and never for a dead stranger.
      const bool deadStranger = (e.candidate.flags & kSightDead) && e.candidate.team != ownTeam;
      const bool close = (e.candidate.flags & kSightCurrentTarget) && e.candidate.distance < s->values.closeRange;
      if (!deadStranger && (e.score >= s->values.threshold || close)) {
        e.ray = int32_t(pass->rays.size());
        SightRay ray;
        ray.query = SightRayQuery(s, e.candidate);
        RayHit_Reset(&ray.hit, ray.query);
        ray.full = ray.hit;
        ray.answered = 0;
        pass->rays.push_back(ray);
      }
      pass->entries.push_back(e);
    }
  }
  // Each score leaves the last cone current, as it would have for those
  // passed over.
  const Array<AIVisionCone>& cones = t->senses.cones;
  if (passedOver && cones.count > 0) SightTakeCone(s, cones[cones.count - 1]);
  SightCastPassRays(pass);
  for (SightPassEntry& e : pass->entries) {
    const AISightCandidate& candidate = e.candidate;
    SightStep step{s, candidate, e.score, s->values.threshold, s->values.detectionTime,
                   (candidate.flags & kSightDead) && candidate.team != ownTeam};
    if (e.ray >= 0) step.ray = &pass->rays[size_t(e.ray)];
    AIKnownTarget* r = s->FindByEntity(candidate.entityId);
    if (!r) {
      SightNew(step);
      continue;
    }
    r->age += dt;
    r->sinceNoticed += dt;
    r->sinceShared += dt;
    bool kept = true;
    switch (r->state) {
      case kAIKnownUnconfirmed: kept = SightNoticing(step, r); break;
      case kAIKnownPerceived: kept = SightSeen(step, r); break;
      case kAIKnownRemembered: kept = SightLost(step, r); break;
      default:
        if (r->kind != 3) {
          s->Remove(r);
          SightNew(step);
          kept = false;
        }
        break;
    }
    if (!kept) continue;
    const bool share = (r->sinceShared > shareDelay && r->sinceShared < kSightShareAgeLimit) ||
                       (r->state == kAIKnownPerceived && r->sinceNoticed > shareDelay);
    const bool eligible = (r->state == kAIKnownPerceived || r->state == kAIKnownRemembered) && r->kind != 3;
    if (squad && r->reporterId == 999 && eligible && share) entities->Squad_ShareKnowledge(squad, r, s->self->guid);
    if (forget && r->age > s->values.memory) s->Remove(r);
  }
  if (ownsShared) sharedInUse = false;
}

void AISightSensor_Refresh(AISightSensor* s) {
  // Every think of every soldier walks all his records, and the walk was
  // the misses of each node and then of its record in turn: the records
  // are gathered first (each fetch started as it is found), then refreshed.
  // The walk stays open over both, so a removal meanwhile is deferred.
  static std::vector<AIKnownTarget*> shared;  // main thread only; kept to spare the allocations
  static bool sharedInUse = false;
  std::vector<AIKnownTarget*> own;
  std::vector<AIKnownTarget*>& gathered = sharedInUse ? own : shared;
  const bool ownsShared = &gathered == &shared;
  if (ownsShared) sharedInUse = true;
  gathered.clear();
  HashSetWalk walk(&s->records);
  while (void* item = walk.Next()) {
    __builtin_prefetch(item);
    gathered.push_back(static_cast<AIKnownTarget*>(item));
  }
  for (AIKnownTarget* r : gathered) {
    Character* c = r->state == kAIKnownPerceived ? CharacterRegistry_Find(r->entityId) : nullptr;
    if (!c) continue;
    AISightCandidate candidate;
    AISightCandidate_Fill(&candidate, c, s->eyePos);
    r->age = 0.0f;
    if (candidate.flags & kSightDead) {
      SightMarkBody(r);
      continue;
    }
    r->score = AISightSensor_Score(s, candidate);
    SightTakePositions(r, candidate);
    r->sinceShared = 0.0f;
  }
  if (ownsShared) sharedInUse = false;
}

AIKnownTarget* AISightSensor_BestTarget(AISightSensor* s) {
  const bool skipBodies = AISenseSettings_IgnoresBodies(&s->targeting->senses);
  AIKnownTarget* best = nullptr;
  HashSetWalk walk(&s->records);
  while (void* item = walk.Next()) {
    AIKnownTarget* r = static_cast<AIKnownTarget*>(item);
    if (r->state != kAIKnownPerceived && r->state != kAIKnownRemembered) continue;
    if ((skipBodies && r->kind == 3) || AITargetFilter_Excludes(s->targeting, r->entityId)) continue;
    bool better = !best;
    if (best && r->preferred != best->preferred) {
      better = r->preferred != 0;
    } else if (best && best->kind == 1) {
      better = r->kind != 2 && r->kind != 3 && (r->state < best->state || r->score > best->score);
    } else if (best && (best->kind == 2 || best->kind == 3)) {
      better = r->kind == 1 || r->state < best->state;
    }
    if (better) best = r;
  }
  return best;
}

AIKnownTarget* AISightSensor_Find(AISightSensor* s, uint32_t entityId) {
  AIKnownTarget* r = s->FindByEntity(entityId);
  if (r && r->kind == 3 && AISenseSettings_IgnoresBodies(&s->targeting->senses)) return nullptr;
  return r;
}

bool AISightSensor_HandleMessage(AISightSensor* s, NetMessage* m) {
  if (m->type != kAIMessageMakeAware && m->type != kAIMessageForget) return false;
  uint32_t w[4];
  if (!AIPerception_ReadMessageWords(m, "Sight", w) || w[0] != kAISenseSight) return false;
  const uint32_t id = AIPerception_ResolvePlayerInfo(w[2]);
  if (m->type == kAIMessageForget) {
    if (AIKnownTarget* r = s->FindByEntity(id)) s->Remove(r);
    return true;
  }
  uint32_t entityClass = 0;
  Vec3 position{0, 0, 0}, aim, direction;
  float distance = 0.0f;
  if (!AITargeting_LocateEntity(s->targeting, id, &entityClass, &position, &aim, &direction, &distance)) return true;
  Character* c = entityClass == kSightCharacterClass ? CharacterRegistry_Find(id) : nullptr;
  if (!c) return false;
  AIKnownTarget* r = s->FindByEntity(id);
  if (!r) {
    r = AIKnowledgePool_Alloc();
    if (!r) return true;
    r->serial = AIKnownTarget_NextSerial();
    r->entityId = id;
    r->entityClass = kSightCharacterClass;
    r->sense = kAISenseSight;
    r->sinceShared = kAIKnownNoTimer;
    r->reporterId = kEntityGuidNone;
    if (!s->Insert(r)) {
      AIKnowledgePool_Free(r);
      return true;
    }
  }
  r->kind = w[1];
  r->state = kAIKnownRemembered;
  r->age = r->sinceNoticed = 0.0f;
  std::memcpy(&r->score, &w[3], sizeof r->score);
  Character_GetEyesPosition(c, &r->knownPos, true);
  r->sourcePos = position;
  Vec3 d = Vec3_Sub(r->knownPos, s->eyePos);
  r->distance = Vec3_Normalize(&d);
  r->direction = d;
  r->timer = kAIKnownNoTimer;
  r->preferred = AITargetFilter_Matches(s->targeting, id) ? 1 : 0;
  return true;
}

AIKnownTarget* AISightSensor_Merge(AISightSensor* s, AIKnownTarget* record) {
  AIKnownTarget* r = s->FindByEntity(record->entityId);
  if (!r) {
    record->serial = AIKnownTarget_NextSerial();
    record->state = kAIKnownRemembered;
    record->score = 0.0f;
    record->preferred = AITargetFilter_Matches(s->targeting, record->entityId) ? 1 : 0;
    if (s->Insert(record)) return record;
    AIKnowledgePool_Free(record);
    return nullptr;
  }
  r->entityClass = record->entityClass;
  r->sense = record->sense;
  r->kind = record->kind;
  r->age = record->age;
  r->sinceNoticed = record->sinceNoticed;
  r->sinceShared = record->sinceShared;
  r->knownPos = record->knownPos;
  r->sourcePos = record->sourcePos;
  r->score = 0.0f;
  const Vec3 from = s->targeting->brain ? s->targeting->brain->GetActorPosition(0) : Vec3{0, 0, 0};
  Vec3 d = Vec3_Sub(r->knownPos, from);
  r->distance = Vec3_Normalize(&d);
  r->direction = d;
  r->timer = record->timer;
  r->reporterId = record->reporterId;
  r->preferred = AITargetFilter_Matches(s->targeting, r->entityId) ? 1 : 0;
  AIKnowledgePool_Free(record);
  return r;
}
