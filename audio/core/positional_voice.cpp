/*
 * Turns a voice's place in the world into speaker gains, pitch, obstruction and filter amounts,
 * all written to fields of the voice itself. DeviceVoice_SetPosition feeds in positions between
 * frames, and Voice_Update then works through distance, zone, panning, doppler and obstruction in
 * that order, because the later steps use results of the earlier ones. The listener, the pause
 * state and the obstruction budget come from the sound system, so its listener must be refreshed
 * before the voices update. A listener index of -1 passed between the helpers means there is
 * nobody to hear the voice, and panning then leaves the gains as they were.
 */
#include "audio/core/positional_voice.h"

#include <algorithm>
#include <cmath>

#include "app/console.h"
#include "audio/core/sound_system.h"
#include "audio/device/audio_device.h"
#include "foundation/time/clock.h"
#include "physics/queries/multi_hit_ray.h"
#include "entity/volumes/volume.h"
#include "resources/services/audio_service.h"

namespace {

// While this is null, hits still count but weigh 0, so Voice_TestObstruction answers 0.
SoundObstructionHook g_obstructionHook = nullptr;

// A unit direction in the listener's horizontal plane: s is the part to the right, c the part
// forward.
struct SpeakerDirection {
  float s, c;
};
// Indexed by speaker slot, the same index as speakerGains and the bits of speakerSet. Slot 3 has
// no direction, so Voice_Pan must skip it.
constexpr SpeakerDirection kSpeakerDirections[9] = {{-0.5f, 0.866f},  {0.5f, 0.866f},   {0.0f, 1.0f},
                                                {0.0f, 0.0f},     {-0.5f, -0.866f}, {0.5f, -0.866f},
                                                {-0.985f, -0.174f}, {0.985f, -0.174f}, {0.0f, -1.0f}};

bool PositionFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The listener-space angle of a point: atan2 of its right and forward parts.
float ListenerAngle(const Vec3& point) {
  // Height along the listener's up axis plays no part. A point straight ahead gives 0, one
  // straight to the right gives pi/2, and one behind gives about pi or -pi.
  Vec3 l;
  Matrix3 o;
  Sound_GetListener(&l, &o, 0);
  const Vec3 d = Vec3_Sub(point, l);
  const Vec3 right = Matrix3_Column(o, 0), forward = Matrix3_Column(o, 2);
  const float s = Vec3_Dot(d, right), f = Vec3_Dot(d, forward);
  return (s == 0.0f && f == 0.0f) ? 0.0f : std::atan2(s, f);
}

float DistanceCurveValue(const SoundCurve* curve, float /*range*/, float distance) {
  return SoundCurve_Evaluate(curve, distance);
}

// v: the box rotation applied to (position - listener).
Vec3 BoxOffset(const DeviceVoiceBase* voice) {
  return Quat_Rotated(voice->boxRotation, Vec3_Sub(voice->position, Sound_ListenerPosition()));
}

float CurveDistance(const DeviceVoiceBase* voice) {
  // The sphere shape reads its curve by plain distance from the listener. A voice with no shape
  // falls through to 0 and reads the start of its curve.
  if (voice->shape == 1) return Vec3_Length(Vec3_Sub(voice->position, Sound_ListenerPosition()));
  if (voice->shape == 2) return Vec3_Length(Vec3_Sub(BoxOffset(voice), voice->outerExtents));
  return 0.0f;
}

// The gain a distance curve or the linear attenuation gives.
float DistanceGain(const DeviceVoiceBase* voice, float attenuation) {
  // A curve replaces the linear attenuation altogether, so with one set, a voice past maxDistance
  // has whatever gain the curve gives there.
  return voice->distanceCurve ? DistanceCurveValue(voice->distanceCurve, voice->curveRange, CurveDistance(voice))
                              : 1.0f - attenuation;
}

bool SpeakerInSet(uint32_t slot) { return (AudioDevice_State()->speakerSet >> slot) & 1; }

// The point of the rotated inner box nearest to the listener (box area
// sources pan toward it).
Vec3 NearestInnerPoint(const DeviceVoiceBase* voice) {
  // The listener in the box's frame is minus the box offset.
  const Vec3 local = BoxOffset(voice);
  // Clamping each axis leaves a listener inside the inner box where it is, so the source then sits
  // on the listener. The conjugate undoes boxRotation, which holds for a unit quaternion.
  Vec3 p{-local.x, -local.y, -local.z};
  p.x = std::clamp(p.x, -voice->innerExtents.x, voice->innerExtents.x);
  p.y = std::clamp(p.y, -voice->innerExtents.y, voice->innerExtents.y);
  p.z = std::clamp(p.z, -voice->innerExtents.z, voice->innerExtents.z);
  return Vec3_Add(voice->position, Quat_Rotated(Quat_Conjugate(voice->boxRotation), p));
}

// The audio's multi-hit list: four hits of each kind, every hit recorded
// (the game's hook weighs them afterwards).
class LimitedRayHitList : public RayHitWeigher {
 public:
  float EntityHitWeight(const RayHit&, uint32_t) override { return 0.0f; }
  float WorldHitWeight(uint32_t, int32_t, int32_t) override { return 0.0f; }
  int32_t MaxHits(int32_t, int32_t, int32_t) override { return 4; }
  int32_t MaxEntityHits() override { return 4; }
};
// One list serves every obstruction test. Each cast refills it, so its hits must be read before
// the next voice is tested.
LimitedRayHitList g_obstructionHits;

}  // namespace

void Sound_SetObstructionHook(SoundObstructionHook hook) { g_obstructionHook = hook; }

float DeviceVoice_SetPosition(DeviceVoiceBase* voice, const Vec3& position) {
  // A refused position changes no field, so the voice keeps its last good place and does not count
  // as moved.
  if (!voice || !PositionFinite(position)) return 0.0f;
  const Vec3 old = voice->position;
  Vec3 move = Vec3_Sub(old, position);
  const float distance = Vec3_Length(move);
  // A jump of more than 10 units, or the first placement from the origin, is not motion. Without
  // this, doppler would bend the pitch for a teleport. The full distance is still returned.
  if (distance > 10.0f || (old.x == 0.0f && old.y == 0.0f && old.z == 0.0f)) move = Vec3{0, 0, 0};
  voice->lastMove = move;
  voice->position = position;
  // Tells the next Voice_Update to keep lastMove.
  voice->moved = true;
  return distance;
}

float Voice_DistanceAttenuation(const DeviceVoiceBase* voice, int32_t* listener) {
  const Vec3 l = Sound_ListenerPosition();
  const float d2 = Vec3_DistanceSq(l, voice->position);
  // The comparison is also false for a NaN distance, so such a voice takes the no-listener path.
  const bool valid = Sound_IsListenerValid(0) && d2 < 1e30f;
  if (listener) *listener = valid ? 0 : -1;
  // The 0 here means no attenuation, not silence, so callers must look at the listener index to
  // tell the cases apart.
  if (!valid) return 0.0f;
  switch (voice->shape) {
    case 0: return 0.0f;
    case 1: {
      const float d = std::sqrt(d2);
      if (d > voice->maxDistance) return 1.0f;
      if (d <= voice->minDistance) return 0.0f;
      // With minDistance 5 and maxDistance 30, a distance of 10 gives 1 - 20 / 25 = 0.2. Equal
      // distances never reach this division, since one of the two tests above has already
      // returned.
      return 1.0f - (voice->maxDistance - d) / (voice->maxDistance - voice->minDistance);
    }
    case 2: {
      const Vec3 v = BoxOffset(voice);
      // The axis nearest its outer face decides. With outer 10 and inner 6, an offset of 9 gives a
      // gain of 1 / 4, so the attenuation is at least 0.75 whatever the other axes say.
      float smallest = 1.0f;
      for (int i = 0; i < 3; ++i) {
        const float a = std::fabs(Vec3_Get(v, i));
        const float outer = Vec3_Get(voice->outerExtents, i), inner = Vec3_Get(voice->innerExtents, i);
        if (a > outer) return 1.0f;
        const float span = outer - inner;
        // An axis without a span between inner and outer is a hard edge: full gain up to the face,
        // and no division by zero.
        const float g = span > 0.0f ? std::clamp((outer - a) / span, 0.0f, 1.0f) : 1.0f;
        smallest = std::min(smallest, g);
      }
      return 1.0f - smallest;
    }
    default: return 1.0f;
  }
}

float DeviceVoiceBase::Voice_DistanceMuffling() {
  if (!positional) return 0.0f;
  // With no valid listener a positional voice counts as fully muffled, unlike the attenuation,
  // which answers 0.
  if (!Sound_IsListenerValid(0)) return 1.0f;
  const float d = Vec3_Length(Vec3_Sub(position, Sound_ListenerPosition()));
  if (d <= 50.0f) return 0.0f;
  if (d > 150.0f) return 1.0f;
  // Maps 50 to 150 units onto 0 to 1; at 80 units the result is 0.3.
  return (d - 50.0f) * 0.01f;
}

float Voice_ZoneGain(const DeviceVoiceBase* voice, int32_t listener) {
  if (!voice->positional || !voice->zone || listener != 0) return 1.0f;
  const Vec3 l = Sound_ListenerPosition();
  const bool inv = voice->zoneInverted;
  if (!Volume_ContainsPoint(voice->zone, l)) return inv ? 1.0f : 0.0f;
  // Without a falloff the zone's border is a hard switch.
  if (voice->zoneFalloff <= 0.0f) return inv ? 0.0f : 1.0f;
  // The signed distance is negative inside the volume, so its negation is the depth. The max keeps
  // rounding at the border from giving a negative depth.
  const float depth = std::max(-Volume_SignedDistance(voice->zone, l), 0.0f);
  if (depth > voice->zoneFalloff) return inv ? 0.0f : 1.0f;
  // With a falloff of 4, a listener 1 unit inside gets 0.25, or 0.75 if the zone is inverted.
  const float t = depth / voice->zoneFalloff;
  return inv ? 1.0f - t : t;
}

void Voice_Pan(DeviceVoiceBase* voice, float gain, const Vec3& target, int32_t listener, float minimumGain) {
  if (listener != 0) return;
  const float angle = ListenerAngle(target);
  float sn = std::sin(angle), cs = std::cos(angle);
  const float len = std::sqrt(sn * sn + cs * cs);
  if (len > 0.0f) sn /= len, cs /= len;
  const AudioDeviceState* d = AudioDevice_State();
  // The angle in radians at which a speaker falls silent, wider when there are fewer speakers. For
  // a single speaker it exceeds pi, so even a source directly behind keeps 1 - 1 / 2.4, about
  // 0.58, and is never panned away.
  const float spread = d->speakerCount == 1 ? 7.539823f : d->speakerCount == 2 ? 2.8274333f : 1.8849558f;
  for (uint32_t i = 0; i < 9; ++i) {
    if (i == 3 || !SpeakerInSet(i)) continue;
    SpeakerDirection s = kSpeakerDirections[i];
    if (d->speakerCount == 1) s = kSpeakerDirections[2];
    // A stereo pair is treated as standing about 70 degrees to each side. A source straight ahead
    // is then 1.22 radians from both and gives each 1 - 1.22 / 2.83, about 0.57.
    if (d->speakerCount == 2 && i == 0) s = {-0.939f, 0.342f};
    if (d->speakerCount == 2 && i == 1) s = {0.939f, 0.342f};
    // Rounding can push the dot product just past 1, where acos would give NaN.
    const float w = std::acos(std::clamp(s.s * sn + s.c * cs, -1.0f, 1.0f));
    float g = w > spread ? 0.0f : w == 0.0f ? 1.0f : 1.0f - w / spread;
    // The floor goes in before the gain is multiplied in below, so the gain scales the floor too.
    voice->speakerGains[i] = std::min(std::max(g, minimumGain), 1.0f);
  }
  for (uint32_t i = 0; i < 9; ++i)
    if (i != 3 && SpeakerInSet(i)) voice->speakerGains[i] *= gain;
}

float Voice_BehindAmount(const DeviceVoiceBase* voice, float limit) {
  // The angle is scaled so that pi becomes 1. Up to 72 degrees off the front the result is 0, at
  // 90 degrees it is about 0.07, and directly behind it reaches its peak of 0.4, unless the limit
  // is lower.
  const float a = std::fabs(ListenerAngle(voice->position));
  const float g = std::max(a * 0.31831014f - 0.39999998f, 0.0f) * 0.6666667f;
  return std::min(g, limit);
}

float Voice_Doppler(const DeviceVoiceBase* voice) {
  const FrameClock& clock = FrameClock_Get();
  const Vec3 l = Sound_ListenerPosition();
  Vec3 n = Vec3_Sub(voice->position, l);
  // A source on top of the listener has no direction to measure motion along, so there is no
  // shift.
  if (Vec3_Normalize(&n) <= 0.0f) return 1.0f;
  const Vec3 dl = Vec3_Sub(l, Sound_ListenerPreviousPosition());
  // A speed of 500 units per second as the distance covered in this frame, in game time. At 50
  // frames a second and normal time scale it is 10, so a listener closing 1 unit on a still source
  // gives 11 / 10 = 1.1.
  const float k = (Sound_Paused() || clock.fps <= 0.0f) ? 0.0f : 500.0f / clock.fps * clock.timeScale;
  const float num = Vec3_Dot(n, dl) + k, den = Vec3_Dot(n, voice->lastMove) + k;
  // Paused and standing still: 0 / 0, which counts as no shift.
  if (std::fabs(den) < 1e-6f || !std::isfinite(num / den)) return 1.0f;
  const float ratio = num / den;
  // Shifts within one percent count as none, which keeps small movements from making the pitch
  // waver.
  return (ratio >= 0.99f && ratio <= 1.01f) ? 1.0f : ratio;
}

float Voice_TestObstruction(const DeviceVoiceBase* voice) {
  if (!Sound_IsListenerValid(0)) return 0.0f;
  const Vec3 l = Sound_ListenerPosition();
  Vec3 dir = Vec3_Sub(voice->position, l);
  const float distance = Vec3_Normalize(&dir);
  // The ray stops 0.1 units short, so a surface right at the source does not block it. A source
  // nearer than that is never obstructed.
  if (distance - 0.1f <= 0.0f) return 0.0f;
  RayQuery q{};
  q.origin = l;
  q.direction = dir;
  // The listener's own entity must not block the ray that starts inside or beside it.
  q.ignoreGuid = Sound_ListenerOwner();
  q.maxDistance = distance - 0.1f;
  q.flags = 1;
  q.excludeMask = 8;
  q.includeMask = -1;
  RayQuery_CastAll(&g_obstructionHits, &q, 4, 4, 4);
  float through = 1.0f;
  int counted = 0;
  for (int32_t i = 0; i < g_obstructionHits.count && i < kRayHitWeigherSlots; ++i) {
    const RayHit& h = g_obstructionHits.hits[g_obstructionHits.order[i]];
    // An entity hit with no material is left out before the hook sees it.
    if (!h.worldHit && h.materialId == 0) continue;
    const float w = g_obstructionHook ? g_obstructionHook(h) : 0.0f;
    if (w >= 2.0f) continue;
    // The weights combine as what gets through each hit: two hits of 0.5 let 0.25 pass, for an
    // obstruction of 0.75.
    through *= 1.0f - w;
    ++counted;
  }
  if (counted == 0) return 0.0f;
  float target = 1.0f - through;
  uint32_t zoneA = 0, zoneB = 0;
  float wet = 0.0f;
  SoundFrameHooks* hooks = Sound_Hooks();
  // Sound also reaches the listener around the obstacle when both stand in the same reverb zone,
  // so 0.75 becomes 0.45. Both lookups must succeed for the zones to be compared.
  if (hooks->reverbZone && hooks->reverbZone(l, &zoneA, &wet) && hooks->reverbZone(voice->position, &zoneB, &wet) &&
      zoneA == zoneB)
    target *= 0.6f;
  return target;
}

void Voice_SetPanDirection(DeviceVoiceBase* voice, float x, float y) {
  const float len = std::sqrt(x * x + y * y);
  // A zero direction stays zero, which puts the target on the listener and pans straight ahead.
  if (len > 0.0f) x /= len, y /= len;
  int32_t listener = -1;
  // Called just for the listener index; the attenuation is applied later, each frame, in
  // Voice_Update.
  Voice_DistanceAttenuation(voice, &listener);
  Vec3 target{0, 0, 0};
  if (listener == 0) {
    Vec3 l;
    Matrix3 o;
    Sound_GetListener(&l, &o, 0);
    const Vec3 side = Vec3_Add(Vec3_Scale(Matrix3_Column(o, 0), x), Vec3_Scale(Matrix3_Column(o, 2), y));
    target = Vec3_Add(l, Vec3_Scale(side, 2.0f));
  }
  Voice_Pan(voice, 1.0f, target, listener, 0.0f);
  // Voice_Pan writes to speakerGains, so the result is copied from there. With no listener it
  // writes nothing, and the gains already on the voice become the fixed pan.
  for (int i = 0; i < 9; ++i) voice->fixedPanGains[i] = voice->speakerGains[i];
  voice->panMode = 1;
}

void Voice_SetRearFill(DeviceVoiceBase* voice, bool on, bool playing) {
  // Ignored while the voice plays, so the rear pair cannot switch on or off in the middle of a
  // sound.
  if (!playing) voice->rearLevel = on ? 1.0f : 0.0f;
}

void DeviceVoiceBase::Voice_Update() {
  if (!placed) return;
  // Marks voices updated on the frame in which the pause begins. One placed later during the pause
  // is not marked, and the end of the pause clears the mark.
  if (Sound_PauseEdge()) pausedByGame = true;
  if (!Sound_Paused()) pausedByGame = false;
  int32_t listener = -1;
  if (positionMode == 1) {
    float b = 1.0f;
    if (positional) {
      const float a = Voice_DistanceAttenuation(this, &listener);
      distanceAttenuation = a;
      zoneGain = Voice_ZoneGain(this, listener);
      b = DistanceGain(this, a) * zoneGain;
    }
    // A mono or stereo source goes to the front pair, with rearLevel feeding slots 4 and 5. The
    // clearing comes first, or gains from an earlier mode would remain in the other slots.
    if (ChannelCount() <= 2) {
      for (uint32_t i = 0; i < 9; ++i)
        if (i != 3 && SpeakerInSet(i)) speakerGains[i] = 0.0f;
      speakerGains[0] = speakerGains[1] = b;
      speakerGains[4] = speakerGains[5] = b * rearLevel;
    } else {
      for (uint32_t i = 0; i < 9; ++i)
        if (SpeakerInSet(i)) speakerGains[i] = b;
    }
  } else if (positionMode == 0 && positional) {
    const float b = Voice_DistanceAttenuation(this, &listener);
    distanceAttenuation = b;
    const float c = DistanceGain(this, b);
    const float nearAmount = 10.0f * b;
    // Near an area source the sound spreads to all speakers through this floor. At an attenuation
    // of 0.05 the floor is half of c; at 0 it equals c, and past 0.1 there is none.
    const float e = (areaSource && panMode == 0 && b <= 0.1f) ? (1.0f - nearAmount) * c : 0.0f;
    zoneGain = Voice_ZoneGain(this, listener);
    // The limit grows from 0 with distance, so a source within its full-volume range is not dulled
    // when the listener turns away.
    if (listener == 0) behind = Voice_BehindAmount(this, std::min(nearAmount, 1.0f));
    if (panMode == 0) {
      const Vec3 target = (areaSource && shape == 2) ? NearestInnerPoint(this) : position;
      Voice_Pan(this, zoneGain * c, target, listener, zoneGain * e);
    } else if (panMode == 1) {
      for (int i = 0; i < 9; ++i) speakerGains[i] = c * fixedPanGains[i] * zoneGain;
    } else if (panMode == 2) {
      // The offset is in world axes and does not turn with the listener.
      Voice_Pan(this, zoneGain * c, Vec3_Add(Sound_ListenerPosition(), listenerOffset), listener, zoneGain * e);
    }
  }
  if (doppler && positional) {
    const float ratio = Voice_Doppler(this);
    if (ratio != pitchMultiplier) {
      // Eases the pitch toward the new ratio: a frame of 0.025 seconds covers a tenth of the gap,
      // and one of a quarter second or more goes straight there.
      const float k = 4.0f * FrameClock_Get().frameDelta;
      if (k >= 1.0f) pitchMultiplier = ratio;
      else if (k > 0.0f) pitchMultiplier = (1.0f - k) * pitchMultiplier + k * ratio;
    }
    pitchMultiplier = std::clamp(pitchMultiplier, 0.01f, 4.0f);
  }
  if (Sound_ObstructionTestsOn() && obstructionTests) {
    // Ticks are ten millionths of a second, so a budget of 0.001 seconds is 10000 ticks.
    const float budget = Sound_ObstructionBudget() * 1e7f;
    // A voice's first test ignores the budget, so a new sound never starts without an answer.
    // Later tests happen at most once per pass, and voices that miss out when the budget is spent
    // are picked up in the following frames.
    if (!obstructionTested ||
        (obstructionStamp != Sound_ObstructionPass() && positional && float(Sound_ObstructionTicks()) < budget)) {
      const float before = Time_GetFrameElapsed();
      obstructionTarget = Voice_TestObstruction(this);
      if (obstruction == -1.0f) obstruction = obstructionTarget;
      const float spent = std::max(Time_GetFrameElapsed() - before, 0.0f);
      Sound_AddObstructionTicks(uint32_t(spent * 1e7f));
      obstructionStamp = Sound_ObstructionPass();
    }
    if (!obstructionTested && Sound_Trace())
      Console_PrintfNarrow("Sound.Trace: obstruction %.2f at (%.2f %.2f %.2f)", double(obstructionTarget),
                           double(position.x), double(position.y), double(position.z));
    if (obstructionTested) {
      // Obstruction moves by at most 1 per second toward its target, so a source stepping behind a
      // wall fades instead of cutting off.
      const float step = FrameClock_Get().frameDelta;
      if (obstruction < obstructionTarget) obstruction = std::min(obstruction + step, obstructionTarget);
      else obstruction = std::max(obstruction - step, obstructionTarget);
    } else {
      obstruction = obstructionTarget;
      obstructionTested = true;
    }
  }
  // Must stay after the doppler step, which reads lastMove. A voice that has stopped would
  // otherwise keep its last shift.
  if (positional && !moved) lastMove = Vec3{0, 0, 0};
  moved = false;
}

void Voice_PlayOnFrontPair(DeviceVoiceBase* voice) {
  voice->placed = true;
  voice->positional = false;
  voice->positionMode = 1;
  voice->followsTimeScale = false;
  // These hold until the first Voice_Update, which computes the same front gains for a source of
  // one or two channels.
  voice->speakerGains[0] = voice->speakerGains[1] = 1.0f;
}
