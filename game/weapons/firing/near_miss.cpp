// Near misses: characters the bullet passed close to hear it at the
// closest point of its path.
#include <cmath>
#include <cstring>

#include "game/weapons/firing/bullet_damage.h"
#include "network/base/net_message.h"

bool Bullet_NearMissPoint(const Vec3& eyes, uint32_t guid, bool controlQueryB, const BulletPathEvent* path,
                          uint32_t count, float radius, Vec3* point) {
  // A path needs two points to form a segment; point is left unwritten here.
  if (count < 2) return false;
  float best = 1e30f;
  bool hitsThis = false, found = false;
  for (uint32_t i = 0; i + 1 < count; ++i) {
    const Vec3 a = path[i].position;
    const Vec3 seg = Vec3_Sub(path[i + 1].position, a);
    const float len2 = Vec3_Dot(seg, seg);
    // A segment of almost no length uses its start point, which avoids dividing by zero.
    const float t = len2 < 1e-6f ? 0.0f : Vec3_Dot(Vec3_Sub(eyes, a), seg) / len2;
    hitsThis = path[i + 1].word == guid;
    // The walk ends at an entry into this character, or into another entity that the bullet met
    // before reaching its closest point (t above 1). Later segments are then not considered.
    if (BulletPathEvent_Kind(path[i + 1]) == kBulletPathEntityEntry && (hitsThis || t > 1.0f)) break;
    const Vec3 l = Vec3_Add(a, Vec3_Scale(seg, t));
    const float dist = Vec3_Length(Vec3_Sub(l, eyes));
    Vec3 candidate = l;
    if (controlQueryB) {
      candidate.y = eyes.y;
      const float dx = l.x - eyes.x, dz = l.z - eyes.z;
      // Within half a unit horizontally, the sound point moves two units along the segment towards
      // its farther end: for a level segment of length 10, step is 0.2 and 0.2 * 10 = 2.
      if (dx * dx + dz * dz <= 0.25f) {
        const float len = std::sqrt(len2);
        const float step = 2.0f / (len > 0.001f ? len : 0.001f);
        const float shifted = t >= 0.5f ? -step : step;
        candidate.x += seg.x * shifted;
        candidate.z += seg.z * shifted;
      }
    }
    // Compares the distance from the unmoved point, so the shift above never changes whether the
    // miss is within radius.
    if (dist < best) {
      best = dist;
      *point = candidate;
      found = true;
    }
  }
  return found && !hitsThis && best < radius;
}

void NearMiss_Payload(uint32_t sound, const Vec3& point, uint32_t ownerId, int32_t weaponClass,
                      uint8_t out[kNearMissPayloadSize]) {
  // Bytes 5 to 7 are not written below, so clearing first gives them a fixed value.
  std::memset(out, 0, kNearMissPayloadSize);
  std::memcpy(out, &sound, 4);
  out[4] = 1;
  const float words[4] = {point.x, point.y, point.z, 1.0f};
  std::memcpy(out + 8, words, sizeof words);
  const uint32_t kind = weaponClass == 0 ? 65539u : 3u;
  std::memcpy(out + 24, &ownerId, 4);
  std::memcpy(out + 28, &kind, 4);
}

bool Firearm_NotifyNearMiss(const BulletShooter& s, uint32_t guid, const Vec3& eyes, bool controlQueryB,
                            const BulletPathEvent* path, uint32_t count, uint32_t sound) {
  Vec3 point{0, 0, 0};
  if (!Bullet_NearMissPoint(eyes, guid, controlQueryB, path, count,
                            controlQueryB ? s.nearMissRadiusB : s.nearMissRadius, &point))
    return false;
  uint8_t payload[kNearMissPayloadSize];
  NearMiss_Payload(sound, point, s.ownerId, s.weaponClass, payload);
  if (NetMessage* m = NetMessage_Alloc(kMsgNearMiss, sizeof payload, 0, payload)) {
    m->destination = guid;
    m->target = s.ownerId;
    m->flags |= 1u;
    NetMessage_Route(m, true, true);
  }
  // True means the bullet passed close enough, even when no message could be allocated.
  return true;
}
