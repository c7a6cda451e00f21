// Environment affectors: wind and similar forces that move vegetation and
// particles, as small records in three id pools. Affector entities allocate
// a record, keep its id, write their settings into it, switch it on and off
// and save it with their own data; the instanced scenery and the particle
// systems query the pools every frame, and a per-frame update derives the
// global figures (counts, total strength, the wind phase).
//
//   Affectors_Init();                        // the render world's start-up
//   int32_t id = LocalAffector_Allocate();   // -1 when the pool cannot grow
//   if (LocalAffector* a = LocalAffector_Get(id)) { LocalAffector_SetDefaults(a); a->radius = 4; }
//   LocalAffector* hits[kAffectorQueryMax]; uint32_t n = 0;
//   Affectors_QueryLocal(box, hits, &n);
//   Affectors_Update(frameTime);
//   LocalAffector_Release(id);               // the entity's reload or destruction
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class ChunkReader;
using ChunkWriter = ChunkReader;

constexpr uint32_t kAffectorActive = 1;      // bit 0 of every record's flags
constexpr uint32_t kAffectorQueryMax = 16;   // records a local query returns at most

struct LocalAffector {
  float position[3];
  float radius;
  float strength;
  uint32_t flags;
  uint32_t pad[2];  // 32-byte records
};
static_assert(sizeof(LocalAffector) == 32);

struct GlobalWind {
  uint32_t flags;
  float strength;
  float frequency;
};
static_assert(sizeof(GlobalWind) == 12);

struct WindVolume {
  uint32_t flags;
  float wind[3];
  Aabb bounds{};
};
static_assert(sizeof(WindVolume) == 40);

// The module's figures, recomputed by Affectors_Update.
struct AffectorFigures {
  uint32_t activeLocal, activeGlobal, activeVolumes, activeAll;
  float totalStrength;
  float windPhase;
  Aabb volumeUnion{};
  // Per axis the smallest and largest component of the active wind
  // volumes' vectors, starting from the all-zero box: how far, per second,
  // the wind can carry what it moves.
  Aabb windExtent{};
};

// Creates the three pools (16, 16 and 4 ids per node, ids from 0) and zeroes
// the figures. Reset releases every node and zeroes the figures (the pools
// stay); Shutdown releases the pools entirely.
void Affectors_Init();
void Affectors_Reset();
void Affectors_Shutdown();
const AffectorFigures& Affectors_Figures();

// An id, or -1 when the pool cannot grow (lookups with -1 give null). The
// caller fills the defaults of local affectors and global winds; a wind
// volume gets its defaults here.
int32_t LocalAffector_Allocate();
int32_t GlobalWind_Allocate();
int32_t WindVolume_Allocate();
LocalAffector* LocalAffector_Get(int32_t id);
GlobalWind* GlobalWind_Get(int32_t id);
WindVolume* WindVolume_Get(int32_t id);
void LocalAffector_Release(int32_t id);
void GlobalWind_Release(int32_t id);
void WindVolume_Release(int32_t id);

// Defaults: position 0, radius 1, strength 1, active; strength 1, frequency
// 1, active.
void LocalAffector_SetDefaults(LocalAffector* a);
void GlobalWind_SetDefaults(GlobalWind* w);
// The wind vector new wind volumes copy.
void Affectors_SetDefaultWind(const float* v3);

// Stream forms written after the affector entity's own data. Readers
// refuse unknown versions (false) and fail on a truncated record; a failed
// read leaves the record as it was.
bool LocalAffector_Write(const LocalAffector* a, ChunkWriter* w);
bool LocalAffector_Read(LocalAffector* a, ChunkReader* r);
bool GlobalWind_Write(const GlobalWind* g, ChunkWriter* w);
bool GlobalWind_Read(GlobalWind* g, ChunkReader* r);

// Active local affectors whose sphere touches `box`, appended to out[] from
// *count on, until kAffectorQueryMax are in the list.
void Affectors_QueryLocal(const Aabb& box, LocalAffector** out, uint32_t* count);
// Adds the wind vectors of all wind volumes to out4 (the fourth stays).
void WindVolume_SumVectors(float* out4);
// The union of the wind volumes' bounds, starting from the all-zero box (so
// it always holds the origin).
void WindVolume_UpdateUnion();
// Per-frame figures with the render world's frame time (the wind extent
// box among them).
void Affectors_Update(float frameTime);
// The wind extent box of the last update.
const Aabb& Wind_ExtentBox();
