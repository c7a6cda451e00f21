// The replayed bullet's path: segments from the muzzle to the target and
// from entity to entity, the walk that notices each point the bullet has
// passed (releasing the shot's held damage messages up to it and applying
// the hits of the victims on the way), and the target's wounds.
#include "animation/services/camera_service.h"
#include "animation/services/game_entities_contacts.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/spatial/spline.h"
#include "foundation/streams/attrib_set.h"
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/bulletcam/bullet_cam_path.h"
#include "game/cameras/bulletcam/bullet_cam_shot.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_bullet_cam.h"
#include "game/characters/actor/actor_damage.h"
#include "game/characters/actor/actor_hit_reactions.h"
#include "game/characters/actor/actor_queries.h"
#include "game/entities/base/game_entity_body.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/weapons/damage/bullet_hit_detail.h"
#include "game/weapons/damage/damage_records.h"
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_device_voices.h"
#include "resources/services/audio_voices.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_particles.h"

namespace {
// The hit part of a point as the records carry it: -1 for none (78 and up).
int32_t WalkHitZone(const BulletPathEvent& e) {
  const uint32_t part = BulletPathEvent_HitPart(e);
  return part >= kBulletPathNoHitPart ? -1 : int32_t(part);
}

bool WalkIsEntry(const BulletPathEvent& e) { return BulletPathEvent_Kind(e) == kBulletPathEntityEntry; }

Vec3 WalkVec(const float v[3]) { return Vec3{v[0], v[1], v[2]}; }

// The exit that belongs to an entry: the next exit of the same entity.
int32_t WalkExitOf(const BulletCamDirector* d, uint32_t index) {
  // The index is not checked here, so callers must pass one below pointCount.
  const BulletPathEvent& e = d->path[index];
  if (BulletPathEvent_Kind(e) == kBulletPathEntityExit) return int32_t(index);
  if (!WalkIsEntry(e)) return -1;
  // The search starts after the entry and stops at the first exit with the same word, so an entity
  // crossed twice pairs each entry with the exit that follows it. A bullet that stays in the body
  // has no such exit and gives -1.
  for (uint32_t i = index + 1; i < d->pointCount; ++i)
    if (BulletPathEvent_Kind(d->path[i]) == kBulletPathEntityExit && d->path[i].word == e.word) return int32_t(i);
  return -1;
}

// The phase set that gives the replay's sounds and gore: the hit phase's,
// else the travel phase's.
const AttribSet* WalkPhaseSet(const BulletCamDirector* d) {
  // A zero key skips the lookup. The travel phase is used both when there is no hit key and when
  // that key finds no set.
  const AttribSet* hit = d->hitPhaseKey ? Blueprint_FindProperty(kBulletCamPhaseBlueprint, d->hitPhaseKey) : nullptr;
  if (hit) return hit;
  return d->travelPhaseKey ? Blueprint_FindProperty(kBulletCamPhaseBlueprint, d->travelPhaseKey) : nullptr;
}

void WalkAppendWound(BulletCamDirector* d, const Vec3& position, const Vec3& normal, int32_t bone, int32_t effect,
                     bool exit) {
  // A full list drops the wound silently, so callers may append without checking for room.
  if (d->woundCount >= kBulletCamMaxWounds) return;
  WoundPoint& w = d->wounds[d->woundCount++];
  w.position = position;
  w.normal = normal;
  w.bone = bone;
  w.effect = effect;
  w.exit = exit ? 1 : 0;
}
}  // namespace

// Builds the hit record of one path point, with the tracked entity as instigator. The index must
// be below pointCount. The point's own direction field goes in as the surface normal, while the
// flight direction is worked out from the previous point.
BodyHitRecord BulletCamDirector_PointRecord(const BulletCamDirector* d, uint32_t index, uint32_t target,
                                            float impulse) {
  BodyHitRecord h;
  const BulletPathEvent& e = d->path[index];
  h.hit.base.instigator = d->trackedGuid;
  h.hit.base.owner = kEntityGuidNone;
  Vec3 direction{0, 0, 0};
  if (index > 0) {
    direction = Vec3_Sub(e.position, d->path[index - 1].position);
    const float length = Vec3_Length(direction);
    // Point 0 has no predecessor and two points may coincide; both cases keep the zero vector
    // instead of dividing by zero. A step from (0,0,0) to (0,0,4) gives (0,0,1).
    if (length > 0.0f) direction = Vec3_Scale(direction, 1.0f / length);
  }
  const Vec3 v[3] = {e.position, direction, e.direction};
  float* to[3] = {h.hit.position, h.hit.direction, h.hit.normal};
  for (int i = 0; i < 3; ++i) {
    to[i][0] = v[i].x;
    to[i][1] = v[i].y;
    to[i][2] = v[i].z;
  }
  h.target = target;
  h.impulse = impulse;
  h.hitZone = h.hitZone2 = WalkHitZone(e);
  h.partKey = -1;
  h.range = -1.0f;
  return h;
}

// Makes the next stretch of the path current, starting where the last one ended. At the last point
// it returns false and leaves the old segment and spline alone. If thinning leaves fewer than two
// points it also returns false, but by then the end index has moved and the old spline is gone.
bool BulletCamDirector_BuildSegment(BulletCamDirector* d) {
  const uint32_t a = d->segmentEndIndex;
  // The zero test must come first, because pointCount - 1 is unsigned and would wrap on an empty
  // path.
  if (d->pointCount == 0 || a >= d->pointCount - 1) return false;
  uint32_t end = a;
  do {
    ++end;
    const BulletPathEvent& e = d->path[end];
    // From the muzzle only an entry with the target bit ends the segment, so entities hit earlier
    // are flown through; later segments stop at any entry. With points 0 muzzle, 1 and 2 entry and
    // exit of a bystander, 3 and 4 entry and exit of the target, and 5 a surface, the segments are
    // 0 to 3 and then 3 to 5.
    if (WalkIsEntry(e) && ((e.flags & kBulletPathTargetBit) || a > 0)) break;
  } while (end < d->pointCount - 1);
  d->segmentEndIndex = end;
  d->segmentStart = d->path[a].position;
  d->segmentEnd = d->path[end].position;
  // The published path was given the old spline's pointer, so it is cleared before that spline is
  // deleted.
  BulletCamPath_Clear();
  delete d->segmentSpline;
  d->segmentSpline = nullptr;
  Vec3 points[kBulletCamThinMax];
  const uint32_t n = BulletPath_Thin(points, d->path, a, end);
  if (n < 2) return false;
  d->segmentSpline = new Spline;
  Spline_SetPoints(d->segmentSpline, n, points);
  Vec3 direction = Vec3_Sub(d->segmentEnd, d->segmentStart);
  const float straight = Vec3_Length(direction);
  d->segmentDirection = straight > 0.0f ? Vec3_Scale(direction, 1.0f / straight) : Vec3{0, 0, 0};
  d->bulletDirection = d->segmentDirection;
  // The length is measured along the spline, so it can exceed the straight distance used for the
  // direction.
  d->segmentLength = Spline_TotalLength(d->segmentSpline);
  BulletCamPath_Publish(d->segmentStart, d->segmentDirection, d->segmentLength, d->segmentSpline);
  return true;
}

void BulletCamDirector_NextPathSegment(BulletCamDirector* d) {
  // The counter goes up even when no further segment can be built.
  ++d->segmentCounter;
  if (BulletCamDirector_BuildSegment(d)) {
    // The running shot is told only after the new segment is in place, so OnImpact already sees
    // the new start, direction and spline.
    if (BulletCamDirector_Busy(d)) d->shots[d->currentShot]->OnImpact();
    return;
  }
  // No segment left to fly: the bullet's visual ends.
  d->bulletModelShown = 0;
  if (d->trailEffectId) RenderEffectsParticles_Get()->QueueSetActive(d->trailEffectId, false);
}

void BulletCamDirector_ClearTarget(BulletCamDirector* d) {
  // The flag has to come off before targetId is overwritten, since the old id is needed to find
  // the actor.
  if (Actor* old = d->targetId != 999 ? ActorRegistry_Find(d->targetId) : nullptr) old->flags &= ~kActorFlag29;
  d->targetId = kEntityGuidNone;
  // woundsSpawned is a position in the wound list, so both counters must be reset together.
  d->woundCount = d->woundsSpawned = 0;
  d->woundEffectIds[0] = d->woundEffectIds[1] = 0;
}

// Takes the target from the end of the current segment, so it depends on segmentEndIndex being up
// to date. An end that is not an entry with the target bit leaves no target.
void BulletCamDirector_UpdateTarget(BulletCamDirector* d) {
  const BulletPathEvent* e = d->segmentEndIndex < d->pointCount ? &d->path[d->segmentEndIndex] : nullptr;
  if (e && WalkIsEntry(*e) && (e->flags & kBulletPathTargetBit)) BulletCamDirector_SetTarget(d, e->word);
  else BulletCamDirector_ClearTarget(d);
}

// Rebuilds the wound list for a new target: wound 0 is the entry, then come the hits inside the
// body, then the exit. An entity with no entry on the path still becomes the target but has no
// wounds.
void BulletCamDirector_SetTarget(BulletCamDirector* d, uint32_t entityId) {
  BulletCamDirector_ClearTarget(d);
  d->targetId = entityId;
  if (entityId == kEntityGuidNone) return;
  // pointCount serves as the value for not found, which also ends the loop at the first matching
  // entry.
  uint32_t entry = d->pointCount;
  for (uint32_t i = 0; i < d->pointCount && entry == d->pointCount; ++i)
    if (WalkIsEntry(d->path[i]) && d->path[i].word == entityId) entry = i;
  if (entry == d->pointCount) return;
  const BulletPathEvent& in = d->path[entry];
  WalkAppendWound(d, in.position, in.direction, WalkHitZone(in), -1, false);
  const int32_t exitIndex = WalkExitOf(d, entry);
  if (exitIndex < 0) return;
  const BulletPathEvent& out = d->path[exitIndex];
  const BulletHitDetail* detail = in.detail;
  // Without hit detail the wounds are just the entry and the exit, both with effect -1, so neither
  // spawns an effect.
  if (!detail) {
    WalkAppendWound(d, out.position, out.direction, WalkHitZone(out), -1, true);
    return;
  }
  // Slot 0 serves wounds that are not exits and slot 1 the exits; SpawnWoundEffects chooses by the
  // wound's exit mark.
  d->woundEffectIds[0] = detail->hitKey;
  d->woundEffectIds[1] = detail->exitKey;
  WoundPoint& w0 = d->wounds[0];
  if (!detail->first) {
    w0.bone = int32_t(detail->hitPartA);
    w0.effect = detail->subPart;
    WalkAppendWound(d, out.position, out.direction, int32_t(detail->hitPartB), detail->lastWord, true);
    return;
  }
  const BulletHitEntry* inner = detail->first;
  // The limit is a squared distance, so points closer than 0.001 units count as the same. In that
  // case wound 0 keeps its hit zone and effect -1; otherwise it takes the part and effect from the
  // detail.
  if (Vec3_DistanceSq(WalkVec(inner->position), in.position) < 1e-6f) {
    inner = inner->next;  // the first inner hit is the entry itself
  } else {
    w0.bone = int32_t(detail->hitPartA);
    w0.effect = detail->subPart;
  }
  for (; inner && d->woundCount < kBulletCamMaxWounds; inner = inner->next)
    WalkAppendWound(d, WalkVec(inner->position), WalkVec(inner->normal), inner->hitPart, -1, inner->marked != 0);
  const BulletHitEntry* last = detail->last;
  // When the last inner hit lies on the exit point it already stands for the exit, and a second
  // wound there would be a duplicate.
  if (d->woundCount < kBulletCamMaxWounds && !(last && Vec3_DistanceSq(WalkVec(last->position), out.position) < 1e-6f))
    WalkAppendWound(d, out.position, out.direction, int32_t(detail->hitPartB), detail->lastWord, true);
}

// Spawns the effects of all wounds up to and including upTo that have not had their turn. With
// three wounds, ApplyHit passes 0 and handles wound 0; OnPass then passes 3, which handles wounds
// 1 and 2 and sets woundsSpawned to 4.
void BulletCamDirector_SpawnWoundEffects(BulletCamDirector* d, uint32_t upTo) {
  if (upTo < d->woundsSpawned) return;
  if (d->targetId == kEntityGuidNone || !GameEntityBodyRegistry_Find(d->targetId)) return;
  if (!WalkPhaseSet(d)) return;
  GameEntitiesContacts* world = GameEntitiesContacts_Get();
  for (uint32_t i = d->woundsSpawned; i <= upTo && i < d->woundCount; ++i) {
    const WoundPoint& w = d->wounds[i];
    // Wounds without an effect take the body's wound models, which need the
    // model instance's attachments (shown with the X-ray view).
    if (w.effect == -1) continue;
    world->TimedPhysObject_SpawnAt(w.position, d->bulletDirection, w.normal, d->woundEffectIds[w.exit ? 1 : 0],
                                   uint32_t(w.bone), 0, d->shooterId, d->targetId, 4, w.effect, false);
  }
  // This also moves past wounds that were skipped for having no effect, and it may end above
  // woundCount. Only ClearTarget sets it back.
  d->woundsSpawned = upTo + 1;
}

void BulletCamDirector_ApplyHit(BulletCamDirector* d, Actor* a, uint32_t index) {
  if (!a || index >= d->pointCount) return;
  const BulletPathEvent& e = d->path[index];
  DamageRecord record;
  BodyHitRecord_ToDamageRecord(BulletCamDirector_PointRecord(d, index, a->guid, 0.0f), &record);
  // An actor already dying gets no second reaction, but its wound effects below are still spawned.
  if (!Actor_IsDying(a)) {
    // The point's kill bit or zero health leads to the death reaction instead of the ordinary one.
    // An actor that is still not dying after the death reaction gets a flag, so a later hit does
    // not repeat it.
    if (!(e.flags & kBulletPathKillBit) && a->GetHealth() > 0.0f) {
      Actor_PlayDamageReaction(a, record, false);
      a->flags |= kActorFlagExternalRagdoll;
    } else if (!(a->flags & kActorFlagDeathReactionSent)) {
      Actor_OnDamageReaction(a, record);
      if (!Actor_IsDying(a)) a->flags |= kActorFlagDeathReactionSent;
    }
  }
  if (e.word == d->targetId) BulletCamDirector_SpawnWoundEffects(d, 0);
}

// On false the caller's position is left untouched.
bool BulletCamDirector_GetExitPoint(const BulletCamDirector* d, uint32_t index, Vec3* position) {
  if (index >= d->pointCount) return false;
  const int32_t exit = WalkExitOf(d, index);
  if (exit < 0) return false;
  *position = d->path[exit].position;
  return true;
}

void BulletCamDirector_PlayPhaseImpactSound(BulletCamDirector* d) {
  const AttribSet* set = WalkPhaseSet(d);
  if (!set) return;
  const uint32_t sound = AttribSet_GetHash(set, kBulletCamImpactSound, 0);
  // The voice handle is kept unless the set says otherwise. OnHit and DamageOrgan look at it to
  // avoid playing a second impact sound over the first.
  int32_t* voice = AttribSet_GetBool(set, kBulletCamImpactOnHandle, true) ? &d->impactVoice : nullptr;
  BulletCamDirector_PlaySoundAt(sound, voice, d->bulletPosition);
  AudioVoices* audio = AudioVoices_Get();
  // The flight sounds stop only after the impact sound has been requested. Without a phase set the
  // function has already returned and they go on.
  if (d->flightVoice2 != -1) audio->StopVoice(&d->flightVoice2, -1.0f, 1);
  if (d->flightVoice != -1) audio->StopVoice(&d->flightVoice, -1.0f, 1);
}

void BulletCamDirector_PlayPhaseSound(BulletCamDirector* d, uint32_t propertyHash) {
  if (const AttribSet* set = WalkPhaseSet(d))
    BulletCamDirector_PlaySoundAt(AttribSet_GetHash(set, propertyHash, 0), nullptr, d->bulletPosition);
}

void BulletCamDirector_OnHit(BulletCamDirector* d, uint32_t index) {
  // Held messages up to this point are released before the hit is applied, the same order as in
  // WalkPath.
  DelayedMessages_Flush(index, d->shotTag);
  if (index < d->pointCount && WalkIsEntry(d->path[index])) {
    // When there are organs, or the impact sound is still busy, the organ sound plays instead of
    // the impact sound. That path does not stop the flight voices.
    if (d->organCount > 0 || (d->impactVoice != -1 && AudioDeviceVoices_Get()->VoiceBusy(d->impactVoice)))
      BulletCamDirector_PlayPhaseSound(d, kBulletCamOrganImpactSound);
    else
      BulletCamDirector_PlayPhaseImpactSound(d);
    if (Actor* a = ActorRegistry_Find(d->path[index].word)) BulletCamDirector_ApplyHit(d, a, d->segmentEndIndex);
  }
  CameraService_Get()->CameraShake_StartAt(kBulletCamHitShake, d->bulletPosition);
}

void BulletCamDirector_OnPass(BulletCamDirector* d, uint32_t index) {
  if (index >= d->pointCount) return;
  const int32_t exit = WalkExitOf(d, index);
  if (exit < 0 || BulletPathEvent_Kind(d->path[exit]) != kBulletPathEntityExit) return;
  // Passing woundCount as the limit covers every wound still waiting, the exit included.
  if (d->path[exit].word == d->targetId) BulletCamDirector_SpawnWoundEffects(d, d->woundCount);
  BulletCamDirector_PlayPhaseSound(d, kBulletCamPassSound);
}

void BulletCamDirector_WalkPath(BulletCamDirector* d) {
  uint32_t end = d->passedIndex;
  for (uint32_t i = d->passedIndex + 1; i < d->pointCount; ++i) {
    const Vec3 along = Vec3_Sub(d->path[i].position, d->path[i - 1].position);
    // A point counts as passed once the bullet reaches the plane through it, square to the leg
    // leading there. With points at z 0, 10 and 20 and the bullet at z 12, point 1 gives 10 * 2 =
    // 20 and is passed, while point 2 gives 10 * -8 = -80 and ends the loop. A leg of zero length
    // gives 0 and counts as passed.
    if (Vec3_Dot(along, Vec3_Sub(d->bulletPosition, d->path[i].position)) < 0.0f) break;
    end = i;
  }
  if (end == d->passedIndex) return;
  DelayedMessages_Flush(end, d->shotTag);
  for (uint32_t j = d->passedIndex + 1; j <= end; ++j) {
    const BulletPathEvent& e = d->path[j];
    // The target's own entry is skipped, because its hit goes through OnHit; applying it here as
    // well would handle it twice.
    if (!WalkIsEntry(e) || e.word == d->targetId) continue;
    Actor* a = ActorRegistry_Find(e.word);
    if (!a) continue;
    Actor_ReleaseDeath(a);
    BulletCamDirector_ApplyHit(d, a, j);
    BulletCamDirector_OnPass(d, j);
    Actor_ReleaseDeath(a);
  }
  // Moved only after the loop, which still needs the old value as its start.
  d->passedIndex = end;
  // Only the last point passed in this step is looked at, not those before it.
  const uint32_t kind = BulletPathEvent_Kind(d->path[end]);
  if (kind == kBulletPathSurfaceHit || kind == kBulletPathEntityExit) {
    d->hitStarted = 1;
    if (kind == kBulletPathEntityExit) BulletCamDirector_ShowExitModel(d);
  }
}
