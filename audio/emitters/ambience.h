// Ambience: the level's global ambience and its ambience zones (boxes,
// spheres and vertical cylinders with an inner region of full strength and
// an outer fade margin). Each frame the listener picks at most two zones,
// or the global ambience, and two streamed players cross-fade them.
//
//   Ambience_Update();   // each sound frame
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct SoundZone;

constexpr uint32_t kAmbienceGlobalId = 0xFFFF;
constexpr uint32_t kAmbienceDefaultCategory = 0x248FD6C2u;
constexpr float kAmbienceFadeRate = 0.33f;

// The zone fields of the level's ambience chunk, by their use.
struct Volume;

struct AmbienceZone {
  uint32_t id = 0;
  uint32_t sound = 0;
  float volume = 1.0f;
  uint32_t category = 0;
  uint32_t shape = 0;  // 0 box, 1 sphere, 2 cylinder
  float inner[6] = {}, outer[6] = {};
  float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float innerRadius = 0.0f, outerRadius = 0.0f;
  float centre[3] = {};
  float innerHeight = 0.0f, outerHeight = 0.0f;
  uint32_t flags = 1;  // bit 0 enabled, 2 restricted by a volume, 3 inverted
  int32_t priority = 0;
  const Volume* restriction = nullptr;  // flag bit 2: heard only inside it (outside when inverted)
};
// The chunk's zone record read as an ambience zone.
AmbienceZone AmbienceZone_From(const SoundZone& z);
bool AmbienceZone_Contains(const AmbienceZone& z, const Vec3& point);
float AmbienceZone_Weight(const AmbienceZone& z, const Vec3& point);

struct AmbienceCandidate {
  int32_t zone = -1;  // -1 none, -2 the global ambience
  int32_t priority = 0;
  float weight = 0.0f;
  uint32_t sound = 0;
  uint32_t zoneId = 0;
};
bool AmbienceCandidate_Occupied(const AmbienceCandidate& c);

struct AmbiencePlayer {
  AmbienceZone zone;  // a copy (the global ambience: id 0xFFFF)
  bool zoneBased = true;
  int32_t voice = -1;
  int32_t state = 3;  // 0 starting, 1 playing, 2 stopping, 3 finished
  float level = 0.0f;
  float target = 0.0f;
};

void Ambience_Update();
void Ambience_Reset();
void Ambience_Clear();
// The zones the selection sees: the level's loaded zones unless a test
// sets its own (null: back to the level's).
void Ambience_SetZones(const AmbienceZone* zones, uint32_t count);
void Ambience_SetGlobal(uint32_t sound, float volume, uint32_t category);
// bit 0: no ambience while music plays.
void Ambience_SetZoneFlags(uint32_t flags);
void Ambience_SelectZones(const Vec3& listener);
const AmbienceCandidate* Ambience_Candidate(uint32_t i);
AmbiencePlayer* Ambience_Player(uint32_t i);
