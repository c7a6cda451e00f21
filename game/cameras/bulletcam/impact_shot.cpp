// The impact shots' timeline: the hit, the pass out of the body, organ and
// wound events, the time scale after the hit and the X-ray view.
#include "game/cameras/bulletcam/impact_shot.h"

#include "foundation/ids/entity_ids.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_hit_reactions.h"
#include "game/weapons/damage/bullet_path.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"

namespace {
constexpr uint32_t kImpactPathStart = 0x431ca205u;
constexpr uint32_t kImpactPathEnd = 0x18efc877u;
constexpr uint32_t kImpactTimelineOffset = 0xad947ad9u;
constexpr uint32_t kImpactStartSound = 0xecec987bu;

struct ImpactKeys {
  uint32_t impactTime = NameHash_Compute("Duration.ImpactTime");
  uint32_t exitTime = NameHash_Compute("Duration.ExitTime");
  uint32_t postHit = NameHash_Compute("TimeScale.PostHit");
  uint32_t vignette = NameHash_Compute("UseVignette");
};
// The keys are hashed once, on the first load, and then shared.
const ImpactKeys& ImpactKey() {
  static const ImpactKeys keys;
  return keys;
}

// A vector of zero length comes back unchanged, so callers may get a zero direction but no
// division by zero.
Vec3 ImpactNormalise(const Vec3& v) {
  const float length = Vec3_Length(v);
  return length > 0.0f ? Vec3_Scale(v, 1.0f / length) : v;
}

// The shot time of a point along the bullet from the hit point; impactTime
// when there is no passage to measure by.
float ImpactTimeAt(const ImpactShot* s, const Vec3& point, const Vec3& origin, const Vec3& d) {
  if (!(s->exitDistance > kImpactMinSpan)) return s->impactTime;
  const float span = s->exitTime - s->impactTime;
  // Time runs evenly with the distance along d. With exitDistance 0.5, impactTime 1.0, exitTime
  // 1.2 and no timelineOffset, a point 0.25 along gives 1.1. The result is not clamped, so a point
  // behind the origin can fall before the hit.
  return (Vec3_Dot(Vec3_Sub(point, origin), d) + s->timelineOffset) / s->exitDistance * span + s->impactTime;
}
}  // namespace

void ImpactShot_Construct(ImpactShot* s) {
  s->fovInitial = s->fovFinal = 0.0f;
  s->clearFraction = 1.0f;
}

ImpactShot::ImpactShot() { ImpactShot_Construct(this); }

// The family takes its settings from the hit set alone.
void ImpactShot::Init(const AttribSet* /*startup*/, const AttribSet* /*travel*/, const AttribSet* hit) { Load(hit); }
// isLast decides in TimeScale whether the post-hit time scale may apply, so the shots have to be
// linked for it to be right.
void ImpactShot::Link(BulletCamShot* /*previous*/, BulletCamShot* next) { isLast = next ? 0 : 1; }
void ImpactShot::Start() { ImpactShot_Start(this); }
void ImpactShot::End() {
  // useVignette doubles as the record that the view is still up: StagedImpactShot::Update zeroes
  // it after clearing the view itself, so it is not cleared again here.
  if (useVignette && director) BulletCamDirector_ClearXRay(director);
}
bool ImpactShot::Update(float* step) { return ImpactShot_Update(this, step); }
void ImpactShot::Load(const AttribSet* blueprint) { ImpactShot_Load(this, blueprint); }

// With a null set the values keep what they had, and the order of the two times is still enforced
// at the end.
void ImpactShot_Load(ImpactShot* s, const AttribSet* b) {
  BulletCamShot_LoadCommon(s, b);
  if (b) {
    const ImpactKeys& k = ImpactKey();
    s->impactTime = AttribSet_GetFloat(b, k.impactTime, 0.0f);
    s->exitTime = AttribSet_GetFloat(b, k.exitTime, 0.0f);
    s->postHitTimeScale = AttribSet_GetFloat(b, k.postHit, 0.0f);
    s->pathStart = AttribSet_GetFloat(b, kImpactPathStart, 0.0f);
    s->pathEnd = AttribSet_GetFloat(b, kImpactPathEnd, 0.0f);
    s->timelineOffset = AttribSet_GetFloat(b, kImpactTimelineOffset, 0.0f);
    s->useVignette = AttribSet_GetBool(b, k.vignette, false) ? 1 : 0;
    s->startSound = AttribSet_GetHash(b, kImpactStartSound, 0);
  }
  // The exit never lies before the hit, so the span between them is zero or more wherever it
  // divides or scales a time.
  if (s->exitTime < s->impactTime) s->exitTime = s->impactTime;
}

// The clock and the event counters are reset even without a director, so a shot can be started
// again from the beginning.
void ImpactShot_Start(ImpactShot* s) {
  s->elapsed = 0.0f;
  s->impactDone = 0;
  s->nextOrgan = s->nextWound = 0;
  BulletCamDirector* d = s->director;
  if (!d) return;
  if (s->useVignette) BulletCamDirector_ShowXRay(d, d->targetId);
  // The index is remembered because ImpactShot_Update moves the director on to the next segment at
  // the hit, while the exit event still refers to this point.
  s->hitIndex = d->segmentEndIndex;
  Vec3 exit;
  if (BulletCamDirector_GetExitPoint(d, s->hitIndex, &exit)) {
    s->exitDistance = Vec3_Length(Vec3_Sub(exit, d->segmentEnd));
  } else {
    // Without an exit point the bullet stays in the body: the pass has no length and falls
    // together with the hit.
    s->exitTime = s->impactTime;
    s->exitDistance = 0.0f;
  }
  // The start sound plays only if the voice slot is free (-1), and the slot then receives the new
  // voice, so a sound already running is not doubled.
  if (d->flightVoice2 == -1 && s->startSound) {
    AudioVoices* audio = AudioVoices_Get();
    if (const AudioSoundDefinition* def = audio->FindDefinition(s->startSound))
      audio->Play(def, &d->flightVoice2, Vec3{0, 0, 0}, 1.0f, kEntityGuidNone);
  }
}

// Each event fires when the advanced clock reaches its time. The order is hit, exit, organs,
// wounds, so events that fall into one long step still reach the director in that order.
bool ImpactShot_Update(ImpactShot* s, float* step) {
  const float previous = s->elapsed;
  const bool running = BulletCamShot_AdvanceTime(s, step);
  BulletCamDirector* d = s->director;
  if (!d) return running;
  // A shot that ends before impactTime still reports its hit, so no damage is lost. OnHit comes
  // before the director is moved to the next segment.
  if (!s->impactDone && (s->elapsed >= s->impactTime || !running)) {
    BulletCamDirector_OnHit(d, s->hitIndex);
    BulletCamDirector_NextPathSegment(d);
    s->impactDone = 1;
  }
  // Comparing the time before and after the step makes the exit fire once, in the step that
  // reaches exitTime.
  if (previous < s->exitTime && s->exitTime <= s->elapsed) {
    BulletCamDirector_OnPass(d, s->hitIndex);
    if (s->hitIndex < d->pointCount) {
      const BulletPathEvent& e = d->path[s->hitIndex];
      const uint32_t kind = BulletPathEvent_Kind(e);
      // For these two kinds the event's word is the id of the entity, which need not be an actor,
      // so the lookup may find nothing.
      if (kind == kBulletPathEntityEntry || kind == kBulletPathEntityExit)
        if (Actor* a = ActorRegistry_Find(e.word)) Actor_ReleaseDeath(a);
    }
  }
  // The loop handles several organs due in the same step. It goes in index order, so an organ with
  // a later time holds back those behind it. The second limit keeps the index inside organTimes.
  while (s->nextOrgan < d->organCount && s->nextOrgan < kBulletCamMaxOrgans &&
         s->elapsed >= s->organTimes[s->nextOrgan])
    BulletCamDirector_DamageOrgan(d, s->nextOrgan++);
  while (s->nextWound < d->woundCount && s->nextWound < kBulletCamMaxWounds &&
         s->elapsed >= s->woundTimes[s->nextWound])
    BulletCamDirector_SpawnWoundEffects(d, s->nextWound++);
  return running;
}

void ImpactShot_ComputeTimeline(ImpactShot* s) {
  BulletCamDirector* d = s->director;
  if (!d) return;
  // 1. The bullet's line through the body.
  const Vec3 origin = d->segmentEnd;
  Vec3 exit;
  Vec3 dir;
  const bool hasExit = BulletCamDirector_GetExitPoint(d, d->segmentEndIndex, &exit);
  // With an exit the line runs from entry to exit. Without one it continues the bullet's flight
  // from its current position to the hit.
  if (hasExit) {
    dir = ImpactNormalise(Vec3_Sub(exit, origin));
    s->exitDistance = Vec3_Length(Vec3_Sub(exit, origin));
  } else {
    dir = ImpactNormalise(Vec3_Sub(origin, d->bulletPosition));
  }
  // 2.
  s->trackStart = Vec3_Add(origin, Vec3_Scale(dir, s->pathStart));
  s->trackEnd = Vec3_Add(origin, Vec3_Scale(dir, s->pathEnd));
  // 3. The wounds: the first bleeds at the hit, the others by their distance.
  const uint32_t wounds = d->woundCount < kBulletCamMaxWounds ? d->woundCount : kBulletCamMaxWounds;
  // The first wound takes impactTime directly, so it does not depend on its position or on
  // timelineOffset.
  if (wounds > 0) s->woundTimes[0] = s->impactTime;
  for (uint32_t k = 1; k < wounds; ++k) s->woundTimes[k] = ImpactTimeAt(s, d->wounds[k].position, origin, dir);
  // 4. The organs: the line shifted toward them, and their times.
  const uint32_t organs = d->organCount < kBulletCamMaxOrgans ? d->organCount : kBulletCamMaxOrgans;
  if (s->useVignette && organs > 0 && hasExit && s->exitDistance > kImpactMinSpan) {
    Vec3 sum{0, 0, 0};
    for (uint32_t i = 0; i < organs; ++i) {
      const Vec3 e = Vec3_Sub(d->organs[i].position, s->trackStart);
      const float along = Vec3_Dot(dir, e);
      // What remains of e is its sideways distance from the line. The part along the line is
      // removed only when it points forward; an organ behind trackStart contributes its whole
      // offset.
      sum = Vec3_Add(sum, Vec3_Sub(e, Vec3_Scale(dir, along > 0.0f ? along : 0.0f)));
    }
    // Both ends move by the same mean, so the track keeps its direction and length. Two organs 0.1
    // and 0.3 to one side shift it by 0.2.
    const Vec3 mean = Vec3_Scale(sum, 1.0f / float(organs));
    s->trackStart = Vec3_Add(s->trackStart, mean);
    s->trackEnd = Vec3_Add(s->trackEnd, mean);
    // The times are measured from the unshifted hit point, in the same way as those of the wounds.
    for (uint32_t i = 0; i < organs; ++i) s->organTimes[i] = ImpactTimeAt(s, d->organs[i].position, origin, dir);
  }
  // 5. The shifted line's points at the hit and at the exit; without a
  // span between pathStart and pathEnd both are its start.
  const float span = s->pathEnd - s->pathStart;
  const bool spanned = span > kImpactMinSpan || span < -kImpactMinSpan;
  const Vec3 along = Vec3_Sub(s->trackEnd, s->trackStart);
  // The hit lies at distance 0 of the range. With pathStart -2 and pathEnd 3 it is 0.4 of the way
  // along the track, and an exitDistance of 0.5 puts trackExit at 0.5 of the way.
  s->trackOrigin = spanned ? Vec3_Add(s->trackStart, Vec3_Scale(along, -s->pathStart / span)) : s->trackStart;
  s->trackExit =
      spanned ? Vec3_Add(s->trackStart, Vec3_Scale(along, (s->exitDistance - s->pathStart) / span)) : s->trackStart;
  // 6. The wound bones.
  if (wounds == 0) {
    // -1 tells the X-ray view to stay on the track points.
    s->entryBone = s->exitBone = -1;
    return;
  }
  // The entry looks for a bone from the first wound inwards and the exit from the last wound
  // backwards, each with one fallback when there is a second wound.
  s->entryBone = BulletCamDirector_GetWoundBonePoint(d, &s->entryBonePos, s->trackOrigin, 0);
  if (s->entryBone == -1 && wounds >= 2)
    s->entryBone = BulletCamDirector_GetWoundBonePoint(d, &s->entryBonePos, s->trackOrigin, 1);
  s->exitBone = BulletCamDirector_GetWoundBonePoint(d, &s->exitBonePos, s->trackExit, wounds - 1);
  if (s->exitBone == -1 && wounds >= 2)
    s->exitBone = BulletCamDirector_GetWoundBonePoint(d, &s->exitBonePos, s->trackExit, wounds - 2);
}

