/*
 * Plays the background sound of the zones around the listener, with at most two players that
 * crossfade. Each update picks up to two candidates from the zones and the global sound, matches
 * them to the live players by zone id, sets target levels, steps the fades and then opens players
 * for unmatched candidates. The zones are a converted copy of the loaded level array, refreshed
 * when that array's address changes, or an array set from outside. All state sits in one global
 * without locking, so calls must not overlap.
 */
#include "audio/emitters/ambience.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "app/console.h"
#include "audio/core/sound_system.h"
#include "audio/device/audio_device.h"
#include "audio/voices/sound_mix.h"
#include "audio/device/device_voice.h"
#include "audio/device/stream_voice.h"
#include "audio/music/music.h"
#include "entity/volumes/volume.h"
#include "foundation/math/quat.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "physics/geometry/packed_box_tree.h"
#include "foundation/time/clock.h"
#include "resources/level/level_chunks.h"

namespace {

// ownZones is borrowed from the caller, while levelZones and the players are allocated and deleted
// here. levelSource is kept to be compared with the current array's address.
struct AmbienceGlobals {
  const AmbienceZone* ownZones = nullptr;  // a test's, else the level's
  uint32_t ownCount = 0;
  AmbienceZone* levelZones = nullptr;
  uint32_t levelCount = 0;
  const SoundZone* levelSource = nullptr;  // the loaded array they came from
  uint32_t globalSound = 0;
  float globalVolume = 1.0f;
  uint32_t globalCategory = 0;
  uint32_t zoneFlags = 0;
  bool globalSet = false;
  AmbienceCandidate candidates[2] = {{-1, -2, 0.0f, 0, 0}, {-1, -2, 0.0f, 0, 0}};
  AmbiencePlayer* players[2] = {};
  Vec3 listener{};
  PackedBoxTree tree;      // over the level's zones
  bool treeUsable = false;
};
AmbienceGlobals g;

// The level's zone tree, checked as it is taken: a tree whose child
// indices leave it or repeat is not walked (every zone is tested instead).
void TakeZoneTree(uint32_t count) {
  PackedBoxTree_Free(&g.tree);
  g.treeUsable = false;
  // Without a tree treeUsable stays false, and selection falls back to testing every zone.
  if (!count || !SoundZones_TreeRoot()) return;
  const uint32_t nodes = count - 1;
  const uint8_t* raw = SoundZones_TreeNodes();
  if (nodes && !raw) return;
  // Rebuilds the stream layout the tree reader takes: the count, the 24-byte root box, then 12
  // bytes per node. A binary tree over n leaves has n - 1 nodes, so 5 zones need 4 + 24 + 48 = 76
  // bytes.
  std::vector<uint8_t> bytes(4 + 24 + size_t(nodes) * 12);
  std::memcpy(bytes.data(), &count, 4);
  std::memcpy(bytes.data() + 4, SoundZones_TreeRoot(), 24);
  if (nodes) std::memcpy(bytes.data() + 28, raw, size_t(nodes) * 12);
  MemReadStream stream(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&stream, uint32_t(bytes.size()));
  g.treeUsable = PackedBoxTree_Read(&g.tree, &stream);
  if (!g.treeUsable) Console_PrintfNarrow("Audio: the ambience zone tree is broken; every zone is tested");
}

bool VisitZone(PackedBoxTree* t, uint32_t leaf) {
  auto* list = static_cast<std::vector<uint32_t>*>(t->context);
  list->push_back(leaf);
  return true;
}

float Bits(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

void Trace(const char* what, const AmbiencePlayer* p) {
  if (Sound_Trace())
    Console_PrintfNarrow("Sound.Trace: ambience %s 0x%04X sound 0x%08X (voice %d)", what, p->zone.id, p->zone.sound,
                         p->voice);
}

// The point in the zone's own space: rotated zones turn the offset from
// their reference point back by the zone's rotation.
Vec3 ZoneSpace(const AmbienceZone& z, const Vec3& p, Vec3* ref) {
  if (z.shape == 0)
    *ref = Vec3{(z.outer[0] + z.outer[1]) * 0.5f, (z.outer[2] + z.outer[3]) * 0.5f, (z.outer[4] + z.outer[5]) * 0.5f};
  else
    *ref = Vec3{z.centre[0], z.centre[1], z.centre[2]};
  Vec3 d = Vec3_Sub(p, *ref);
  // A fourth component of 1 is the identity rotation, so the turn is skipped.
  if (z.rotation[3] != 1.0f) {
    const Quat q{z.rotation[0], z.rotation[1], z.rotation[2], z.rotation[3]};
    Vec3 out;
    Quat_RotateVec3(Quat_Conjugate(q), &out, d);
    d = out;
  }
  return d;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// Falls linearly from 1 at the inner limit to 0 at the outer one: limits of 10 and 30 give 0.75 at
// 15.
float Margin(float inner, float outer, float v) {
  if (v <= inner) return 1.0f;
  if (v > outer) return 0.0f;
  return outer > inner ? (outer - v) / (outer - inner) : 0.0f;
}

void ZonesNow(const AmbienceZone** zones, uint32_t* count) {
  if (g.ownZones) {
    *zones = g.ownZones;
    *count = g.ownCount;
    return;
  }
  // The level's zones, read again when the loader brought a new array (the
  // players of the old one are dropped).
  SoundZone* src = SoundZones_Get();
  // An unchanged address means nothing to do, so calling this several times per update is cheap.
  // Players must go before new zones are used, since a zone id of the new level could match an old
  // player.
  if (src != g.levelSource) {
    delete[] g.levelZones;
    g.levelZones = nullptr;
    g.levelCount = 0;
    g.levelSource = src;
    for (AmbiencePlayer*& p : g.players) {
      if (!p) continue;
      AudioDevice_StopVoice(p->voice);
      delete p;
      p = nullptr;
    }
    const uint32_t n = src ? SoundZones_Count() : 0;
    if (n) {
      g.levelZones = new AmbienceZone[n];
      for (uint32_t i = 0; i < n; ++i) g.levelZones[i] = AmbienceZone_From(src[i]);
      g.levelCount = n;
    }
    TakeZoneTree(n);
    // A global sound set through Ambience_SetGlobal outranks the level's settings, and in that
    // case the level's zone flags are not taken either.
    if (!g.globalSet) {
      const SoundZoneSettings* s = SoundZones_Settings();
      g.globalSound = src ? s->nameHashQ : 0;
      // The word holds the bits of a float; zero counts as not set and gives full volume.
      g.globalVolume = s->valueP ? Bits(s->valueP) : 1.0f;
      g.globalCategory = s->valueR;
      g.zoneFlags = s->valueS;
    }
  }
  *zones = g.levelZones;
  *count = g.levelCount;
}

// The player's zone's category level in the mix (the default ambience
// category for a zone without one; the master volume without a mixer).
float CategoryVolume(const AmbiencePlayer* p) {
  return SoundCategory_Level(SoundCategory_Find(p->zone.category ? p->zone.category : kAmbienceDefaultCategory));
}

void SetVolume(AmbiencePlayer* p, float v) {
  if (DeviceVoice* d = AudioDevice_GetVoice(p->voice)) d->volume = v;
}

bool VoicePending(const AmbiencePlayer* p) {
  DeviceVoice* d = AudioDevice_GetVoice(p->voice);
  return d && d->IsPending();
}
bool VoicePlaying(const AmbiencePlayer* p) {
  DeviceVoice* d = AudioDevice_GetVoice(p->voice);
  return d && d->IsPlaying();
}

// Moves the level by at most s and lands exactly on the goal once within s, which stops it
// swinging around the goal and lets the tests for a level of 0 succeed. From 0.2 towards 0.5 with
// s = 0.2 it goes to 0.4, then 0.5. The category level scales only the voice, so a mix change acts
// at once without a fade.
void LevelStep(AmbiencePlayer* p, float s) {
  const float goal = p->target * p->zone.volume;
  if (std::fabs(p->level - goal) > s)
    p->level = Clamp01(p->level + (goal > p->level ? s : -s));
  else
    p->level = goal;
  SetVolume(p, p->level * CategoryVolume(p));
}

// States run 0 opening, 1 playing, 2 fading out, 3 finished; Ambience_Update deletes a player in
// state 3. While the device is lost no state advances.
void StateStep(AmbiencePlayer* p) {
  if (AudioDevice_Lost()) return;
  const float s = FrameClock_Get().frameDelta * kAmbienceFadeRate;
  switch (p->state) {
    case 0:
      if (p->voice >= 0 && VoicePending(p)) return;
      // The volume is set before Start, so the voice begins at the first fade step.
      LevelStep(p, s);
      if (DeviceVoice* d = AudioDevice_GetVoice(p->voice)) d->Start();
      p->state = 1;
      Trace("player starts", p);
      return;
    case 1:
      if (p->voice < 0) return;  // a silent zone holds its slot
      LevelStep(p, s);
      // A player ends when its level reaches 0 or its voice stops by itself.
      if (p->level != 0.0f && VoicePlaying(p)) return;
      SetVolume(p, 0.0f);
      p->state = 3;
      return;
    case 2:
      // A voice still opening is waited for, even though its player is already meant to end.
      if (VoicePending(p)) return;
      if (!VoicePlaying(p)) {
        p->state = 3;
        return;
      }
      p->level = p->level - s > 0.0f ? p->level - s : 0.0f;
      SetVolume(p, CategoryVolume(p) * p->level);
      if (p->level == 0.0f) p->state = 3;
      return;
    default:
      return;
  }
}

// The zone is copied, so the player does not depend on the zone array. A zone without sound gets a
// player in state 1 with no voice, which holds a slot in silence. If no voice can be made the
// player starts in state 3, and the next update deletes it and may try again.
AmbiencePlayer* CreatePlayer(const AmbienceZone& z, bool zoneBased) {
  AmbiencePlayer* p = new AmbiencePlayer;
  p->zone = z;
  p->zoneBased = zoneBased;
  if (z.sound == 0) {
    p->state = 1;
    return p;
  }
  p->voice = AudioDevice_Lost() ? -1 : AudioDevice_CreateStreamVoice(z.sound, false, false, 0.0f, 0);
  DeviceVoice* d = AudioDevice_GetVoice(p->voice);
  if (!d) {
    p->voice = -1;
    p->state = 3;
    return p;
  }
  d->volume = 0.0f;
  d->positional = false;
  d->placed = true;
  d->positionMode = 1;
  d->rearLevel = 1.0f;
  d->followsTimeScale = true;
  p->state = 0;
  Trace("player opens", p);
  return p;
}

void DestroyPlayer(uint32_t i) {
  AmbiencePlayer*& p = g.players[i];
  if (!p) return;
  AudioDevice_StopVoice(p->voice);
  delete p;
  p = nullptr;
}

}  // namespace

// The volume is not part of the record, so it keeps the default of AmbienceZone. The restriction
// pointer is taken only when flag 4 is set.
AmbienceZone AmbienceZone_From(const SoundZone& s) {
  // The chunk's record: shape, inner and outer boxes, rotation, category,
  // sound, flags, id, GUID, radii, centre, priority, heights.
  AmbienceZone z;
  z.shape = s.wordA;
  for (int i = 0; i < 6; ++i) {
    z.inner[i] = Bits(s.box1[i]);
    z.outer[i] = Bits(s.box2[i]);
  }
  for (int i = 0; i < 4; ++i) z.rotation[i] = s.params[i];
  z.category = s.wordF;
  z.sound = s.nameHash;
  z.flags = s.flags;
  z.id = s.zoneId;
  z.innerRadius = s.distances[0];
  z.outerRadius = s.distances[1];
  for (int i = 0; i < 3; ++i) z.centre[i] = s.centre[i];
  z.priority = int32_t(s.wordG);
  z.innerHeight = s.moreDistances[0];
  z.outerHeight = s.moreDistances[1];
  if (s.flags & 4u) z.restriction = static_cast<const Volume*>(s.volume);
  return z;
}

// Shape 1 is a sphere, 2 an upright cylinder in the zone's own space, and anything else a box. The
// height is a full height, hence the doubled distance from the centre.
bool AmbienceZone_Contains(const AmbienceZone& z, const Vec3& point) {
  Vec3 ref;
  const Vec3 d = ZoneSpace(z, point, &ref);
  bool in;
  if (z.shape == 1) {
    in = Vec3_LengthSq(d) <= z.outerRadius * z.outerRadius;
  } else if (z.shape == 2) {
    in = 2.0f * std::fabs(d.y) <= z.outerHeight && d.x * d.x + d.z * d.z <= z.outerRadius * z.outerRadius;
  } else {
    // Puts the turned offset back on the box centre, as the box limits are absolute coordinates.
    const Vec3 p = Vec3{ref.x + d.x, ref.y + d.y, ref.z + d.z};
    in = p.x >= z.outer[0] && p.x <= z.outer[1] && p.y >= z.outer[2] && p.y <= z.outer[3] && p.z >= z.outer[4] &&
         p.z <= z.outer[5];
  }
  if (!in || !(z.flags & 4u) || !z.restriction) return in;
  // Flag 8 inverts the restriction: the point must then lie outside the volume. The volume is
  // tested with the original point, not the turned one.
  return Volume_ContainsPoint(z.restriction, point) != ((z.flags & 8u) != 0);
}

// Gives 1 inside the inner shape, falling to 0 at the outer one. It ignores the restriction
// volume, so it does not replace AmbienceZone_Contains.
float AmbienceZone_Weight(const AmbienceZone& z, const Vec3& point) {
  Vec3 ref;
  const Vec3 d = ZoneSpace(z, point, &ref);
  if (z.shape == 1) return Clamp01(Margin(z.innerRadius, z.outerRadius, std::sqrt(Vec3_LengthSq(d))));
  if (z.shape == 2) {
    const float m = Margin(z.innerHeight, z.outerHeight, 2.0f * std::fabs(d.y));
    return m * Margin(z.innerRadius, z.outerRadius, std::sqrt(d.x * d.x + d.z * d.z));
  }
  const float p[3] = {ref.x + d.x, ref.y + d.y, ref.z + d.z};
  // The axes multiply: halfway through the margin on two axes gives 0.5 * 0.5 = 0.25.
  float w = 1.0f;
  for (int a = 0; a < 3; ++a) {
    const float v = p[a], imin = z.inner[2 * a], imax = z.inner[2 * a + 1];
    const float omin = z.outer[2 * a], omax = z.outer[2 * a + 1];
    if (v < omin || v > omax) return 0.0f;
    if (v > imax) w *= omax > imax ? (omax - v) / (omax - imax) : 0.0f;
    else if (v < imin) w *= omin < imin ? (omin - v) / (omin - imin) : 0.0f;
  }
  return Clamp01(w);
}

// The global entry counts only with a sound, a zone entry by its nonzero id alone, so a silent
// zone is occupied and can displace other ambience. Empty entries have id 0.
bool AmbienceCandidate_Occupied(const AmbienceCandidate& c) {
  return (c.zoneId == kAmbienceGlobalId && c.sound != 0) || (c.zoneId != 0 && c.zoneId != kAmbienceGlobalId);
}

void Ambience_SelectZones(const Vec3& listener) {
  for (AmbienceCandidate& c : g.candidates) c = AmbienceCandidate{-1, -1, 0.0f, 0, 0};
  g.listener = listener;
  const AmbienceZone* zones = nullptr;
  uint32_t count = 0;
  ZonesNow(&zones, &count);
  // The level's zones come through their tree (those whose boxes hold the
  // listener); a test's own zones, or a broken tree, are all tested.
  std::vector<uint32_t> found;
  if (!g.ownZones && g.treeUsable) {
    g.tree.leafCallback = &VisitZone;
    g.tree.context = &found;
    PackedBoxTree_Query(&g.tree, Aabb{listener.x, listener.x, listener.y, listener.y, listener.z, listener.z});
    g.tree.context = nullptr;
  } else {
    for (uint32_t i = 0; i < count; ++i) found.push_back(i);
  }
  for (uint32_t i : found) {
    // The index comes from the tree data, so it is checked against the zone array before use.
    if (i >= count) continue;
    const AmbienceZone& z = zones[i];
    if (!(z.flags & 1u) || !AmbienceZone_Contains(z, listener)) continue;
    const float w = AmbienceZone_Weight(z, listener);
    // A point exactly on the outer limit is contained yet has weight 0, and would take a slot for
    // nothing.
    if (w <= 0.0f) continue;
    const AmbienceCandidate mine{int32_t(i), z.priority, w, z.sound, z.id};
    // One sound takes at most one slot, so overlapping zones with the same sound do not play it
    // twice; silent zones share sound 0 and count as one.
    AmbienceCandidate* same = nullptr;
    for (AmbienceCandidate& c : g.candidates)
      if (c.zone != -1 && c.sound == z.sound) same = &c;
    // Higher priority wins, then higher weight; on a full tie the earlier zone stays. With
    // different sounds, priority 2 at weight 0.1 goes ahead of priority 1 at weight 0.9.
    auto beats = [&](const AmbienceCandidate& c) {
      return c.zone == -1 || z.priority > c.priority || (z.priority == c.priority && w > c.weight);
    };
    if (same) {
      if (z.priority > same->priority || (z.priority == same->priority && w > same->weight)) *same = mine;
      continue;
    }
    if (beats(g.candidates[0])) {
      g.candidates[1] = g.candidates[0];
      g.candidates[0] = mine;
    } else if (beats(g.candidates[1])) {
      g.candidates[1] = mine;
    }
  }
  // The global sound only fills a free slot, and next to a zone only while that zone's weight is
  // below 1, since at full weight nothing would be left for it.
  if (g.globalSound) {
    const bool o0 = AmbienceCandidate_Occupied(g.candidates[0]), o1 = AmbienceCandidate_Occupied(g.candidates[1]);
    const AmbienceCandidate global{-2, -2, 0.0f, g.globalSound, kAmbienceGlobalId};
    if (!o0 && !o1) g.candidates[0] = global;
    else if (o0 && !o1 && g.candidates[0].weight < 1.0f) g.candidates[1] = global;
    else if (!o0 && o1 && g.candidates[1].weight < 1.0f) g.candidates[0] = global;
  }
}

// The order matters: candidates first, then targets for the live players, then the fade steps,
// which free finished slots, and last the new players for those slots. A new player thus gets its
// target in the next update, before its first step.
void Ambience_Update() {
  const bool musicSilences = (g.zoneFlags & 1u) && (Music_Player(0) || Music_Player(1));
  if (musicSilences) {
    // With no candidates left the live players find no match below and fade out, instead of being
    // cut off under the music.
    for (AmbienceCandidate& c : g.candidates) c = AmbienceCandidate{-1, -1, 0.0f, 0, 0};
  } else {
    Ambience_SelectZones(Sound_ListenerPosition());
  }
  const AmbienceZone* zones = nullptr;
  uint32_t count = 0;
  ZonesNow(&zones, &count);
  bool taken[2] = {false, false};
  for (uint32_t i = 0; i < 2; ++i) {
    AmbiencePlayer* p = g.players[i];
    // A fading player is never taken back; if its zone is picked again, that needs a new player in
    // a free slot.
    if (!p || p->state > 1) continue;
    int32_t found = -1;
    for (int32_t c = 0; c < 2; ++c)
      if (!taken[c] && AmbienceCandidate_Occupied(g.candidates[c]) && g.candidates[c].zoneId == p->zone.id) found = c;
    if (found < 0) {
      // A player that may be heard fades out first; a silent or fully faded one ends at once.
      if (p->zone.sound && (p->state == 0 || p->level != 0.0f)) {
        p->state = 2;
      } else {
        SetVolume(p, 0.0f);
        p->state = 3;
      }
      continue;
    }
    taken[found] = true;
    const AmbiencePlayer* other = g.players[1 - i];
    const bool otherLive = other && other->state <= 1;
    // The global sound and the zone of lower priority get what the other leaves: beside a zone of
    // weight 0.7 the global sound aims at 0.3. Zones of equal priority each follow their own
    // weight.
    if (!p->zoneBased || (otherLive && other->zoneBased && p->zone.priority < other->zone.priority))
      p->target = otherLive ? Clamp01(1.0f - (other->zoneBased ? AmbienceZone_Weight(other->zone, g.listener) : 0.0f))
                            : 1.0f;
    else
      p->target = Clamp01(AmbienceZone_Weight(p->zone, g.listener));
  }
  for (uint32_t i = 0; i < 2; ++i) {
    if (!g.players[i]) continue;
    StateStep(g.players[i]);
    if (g.players[i]->state == 3) DestroyPlayer(i);
  }
  for (int32_t c = 0; c < 2; ++c) {
    const AmbienceCandidate& cand = g.candidates[c];
    if (taken[c] || !AmbienceCandidate_Occupied(cand)) continue;
    // Fading players still hold their slots, so with both in use the candidate waits for a later
    // update.
    uint32_t slot = g.players[0] ? 1 : 0;
    if (g.players[slot]) break;
    if (cand.zoneId == kAmbienceGlobalId) {
      AmbienceZone z;
      z.id = kAmbienceGlobalId;
      z.sound = g.globalSound;
      z.volume = g.globalVolume;
      z.category = g.globalCategory;
      g.players[slot] = CreatePlayer(z, false);
    } else if (cand.zone >= 0 && uint32_t(cand.zone) < count) {
      g.players[slot] = CreatePlayer(zones[cand.zone], true);
    }
  }
}

// The level's zones, their volumes and the zone tree go too, so that the
// next level's ambience chunk is read.
void Ambience_Clear() {
  DestroyPlayer(0);
  DestroyPlayer(1);
  delete[] g.levelZones;
  g.levelZones = nullptr;
  g.levelCount = 0;
  // Forgetting the address makes the next array count as new even if it is loaded at the same
  // place.
  g.levelSource = nullptr;
  PackedBoxTree_Free(&g.tree);
  g.treeUsable = false;
  SoundZones_Clear();
}

// Goes further than Ambience_Clear, which keeps the global sound and the zone flags; clearing
// globalSet lets the next level's settings apply again.
void Ambience_Reset() {
  Ambience_Clear();
  g.globalSound = 0;
  g.globalVolume = 1.0f;
  g.globalCategory = 0;
  g.globalSet = false;
  for (AmbienceCandidate& c : g.candidates) c = AmbienceCandidate{-1, -2, 0.0f, 0, 0};
  g.listener = Vec3{};
  g.zoneFlags = 0;
}

// The array is not copied and must outlive its use here; null returns to the level's zones.
void Ambience_SetZones(const AmbienceZone* zones, uint32_t count) {
  g.ownZones = zones;
  g.ownCount = zones ? count : 0;
}

// Takes effect at the next selection and holds across level loads until Ambience_Reset. A sound of
// 0 turns the global ambience off.
void Ambience_SetGlobal(uint32_t sound, float volume, uint32_t category) {
  g.globalSound = sound;
  g.globalVolume = volume;
  g.globalCategory = category;
  g.globalSet = true;
}

void Ambience_SetZoneFlags(uint32_t flags) { g.zoneFlags = flags; }
const AmbienceCandidate* Ambience_Candidate(uint32_t i) { return i < 2 ? &g.candidates[i] : nullptr; }
AmbiencePlayer* Ambience_Player(uint32_t i) { return i < 2 ? g.players[i] : nullptr; }
