/*
 * Stores local affectors, global winds and wind volumes in three id pools and condenses them into
 * one shared set of figures. Affectors_Init has to run first; until then allocation gives -1,
 * lookups give null and the pool walks are skipped. Affectors_Update walks the pools to recount
 * active elements, sum the winds and advance the wind phase, while the union of volume bounds is
 * refreshed separately by WindVolume_UpdateUnion. Visitors get their accumulator through the
 * untyped context pointer, so each walk must pass the type its visitor casts to.
 */
#include "foundation/environment/affectors.h"

#include <cmath>
#include <cstring>

#include "foundation/containers/id_pool.h"
#include "foundation/streams/chunk_stream.h"

namespace {
// Declared ahead of its body because the volume pool's type record below needs its address.
void AffectorsVolumeConstruct(void* element);

const IdPoolElementType kAffectorsLocalType = {sizeof(LocalAffector), nullptr, nullptr};
const IdPoolElementType kAffectorsGlobalType = {sizeof(GlobalWind), nullptr, nullptr};
const IdPoolElementType kAffectorsVolumeType = {sizeof(WindVolume), &AffectorsVolumeConstruct, nullptr};

IdPool g_affectorsLocal;
IdPool g_affectorsGlobal;
IdPool g_affectorsVolumes;
bool g_affectorsReady = false;
AffectorFigures g_affectorsFigures = {};
// Copied into each wind volume when it is allocated, so a later change does not reach existing
// volumes. Neither Affectors_Init nor Affectors_Reset clears it.
float g_affectorsDefaultWind[3] = {0, 0, 0};

// A node's new elements start with zero bounds, and the union is brought up
// to date once per element.
void AffectorsVolumeConstruct(void* element) {
  static_cast<WindVolume*>(element)->bounds = Aabb{};
  WindVolume_UpdateUnion();
}

void AffectorsZeroFigures() { g_affectorsFigures = AffectorFigures{}; }

bool AffectorsWrote(ChunkWriter* w) { return w->state != kChunkFailed; }
}  // namespace

void Affectors_Init() {
  IdPool_Init(&g_affectorsLocal, &kAffectorsLocalType, 16, 0);
  IdPool_Init(&g_affectorsGlobal, &kAffectorsGlobalType, 16, 0);
  IdPool_Init(&g_affectorsVolumes, &kAffectorsVolumeType, 4, 0);
  // Raised after the three pools are set up, because the functions that allocate, look up or walk
  // rely on it before touching a pool.
  g_affectorsReady = true;
  AffectorsZeroFigures();
}

void Affectors_Reset() {
  IdPool_Shutdown(&g_affectorsLocal);
  IdPool_Shutdown(&g_affectorsGlobal);
  IdPool_Shutdown(&g_affectorsVolumes);
  AffectorsZeroFigures();
}

// Lowering the flag makes ids held elsewhere harmless to look up: the Get functions return null
// and the Release functions do nothing until Affectors_Init runs again.
void Affectors_Shutdown() {
  Affectors_Reset();
  g_affectorsReady = false;
}

const AffectorFigures& Affectors_Figures() { return g_affectorsFigures; }

int32_t LocalAffector_Allocate() { return g_affectorsReady ? IdPool_Allocate(&g_affectorsLocal) : -1; }
int32_t GlobalWind_Allocate() { return g_affectorsReady ? IdPool_Allocate(&g_affectorsGlobal) : -1; }
int32_t WindVolume_Allocate() {
  if (!g_affectorsReady) return -1;
  const int32_t id = IdPool_Allocate(&g_affectorsVolumes);
  // A failed allocation shows up as a null lookup, in which case the id is passed on without
  // touching an element. Local affectors and global winds get no such set-up on allocation; their
  // SetDefaults functions do it.
  if (WindVolume* v = WindVolume_Get(id)) {
    v->flags = kAffectorActive;
    std::memcpy(v->wind, g_affectorsDefaultWind, sizeof v->wind);
    v->bounds = Aabb{1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
  }
  return id;
}

LocalAffector* LocalAffector_Get(int32_t id) {
  return g_affectorsReady ? static_cast<LocalAffector*>(IdPool_Lookup(&g_affectorsLocal, id)) : nullptr;
}
GlobalWind* GlobalWind_Get(int32_t id) {
  return g_affectorsReady ? static_cast<GlobalWind*>(IdPool_Lookup(&g_affectorsGlobal, id)) : nullptr;
}
WindVolume* WindVolume_Get(int32_t id) {
  return g_affectorsReady ? static_cast<WindVolume*>(IdPool_Lookup(&g_affectorsVolumes, id)) : nullptr;
}
void LocalAffector_Release(int32_t id) {
  if (g_affectorsReady) IdPool_Release(&g_affectorsLocal, id);
}
void GlobalWind_Release(int32_t id) {
  if (g_affectorsReady) IdPool_Release(&g_affectorsGlobal, id);
}
void WindVolume_Release(int32_t id) {
  if (g_affectorsReady) IdPool_Release(&g_affectorsVolumes, id);
}

void LocalAffector_SetDefaults(LocalAffector* a) {
  *a = LocalAffector{};
  a->radius = 1.0f;
  a->strength = 1.0f;
  a->flags = kAffectorActive;
}

void GlobalWind_SetDefaults(GlobalWind* w) { *w = GlobalWind{kAffectorActive, 1.0f, 1.0f}; }

void Affectors_SetDefaultWind(const float* v3) { std::memcpy(g_affectorsDefaultWind, v3, sizeof g_affectorsDefaultWind); }

// The field order after the version word is the stored format and must match LocalAffector_Read.
bool LocalAffector_Write(const LocalAffector* a, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteVec3(w, a->position);
  ChunkWriter_WriteF32(w, a->radius);
  ChunkWriter_WriteF32(w, a->strength);
  ChunkWriter_WriteU32(w, a->flags);
  return AffectorsWrote(w);
}

bool LocalAffector_Read(LocalAffector* a, ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  if (r->state == kChunkFailed || version > 1) return false;
  // Fields are read into a copy that replaces *a only after the final state test, so a stream that
  // fails halfway leaves the affector as it was. Versions 0 and 1 share one layout.
  LocalAffector v = *a;
  ChunkReader_ReadVec3(r, v.position);
  ChunkReader_ReadF32(r, &v.radius);
  ChunkReader_ReadF32(r, &v.strength);
  ChunkReader_ReadU32(r, &v.flags);
  if (r->state == kChunkFailed) return false;
  *a = v;
  return true;
}

// Frequency comes last, after the fields older versions have, so the reader can treat an older
// record as a prefix of this one.
bool GlobalWind_Write(const GlobalWind* g, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 2);
  ChunkWriter_WriteF32(w, g->strength);
  ChunkWriter_WriteU32(w, g->flags);
  ChunkWriter_WriteF32(w, g->frequency);
  return AffectorsWrote(w);
}

bool GlobalWind_Read(GlobalWind* g, ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  if (r->state == kChunkFailed || version > 2) return false;
  GlobalWind v = *g;
  ChunkReader_ReadF32(r, &v.strength);
  ChunkReader_ReadU32(r, &v.flags);
  // Set before the version test, so a record below version 2 gives 1.0 whatever *g held before.
  v.frequency = 1.0f;  // version 1 has no frequency
  if (version >= 2) ChunkReader_ReadF32(r, &v.frequency);
  if (r->state == kChunkFailed) return false;
  *g = v;
  return true;
}

namespace {
struct AffectorsQuery {
  const Aabb* box;
  LocalAffector** out;
  uint32_t* count;
};

void AffectorsQueryVisit(void* element, int32_t, void* context) {
  AffectorsQuery* q = static_cast<AffectorsQuery*>(context);
  // The walk itself is not stopped; the remaining elements are just passed over.
  if (*q->count >= kAffectorQueryMax) return;  // the list is full: nothing more is taken
  LocalAffector* a = static_cast<LocalAffector*>(element);
  if (!(a->flags & kAffectorActive)) return;
  const float* c = a->position;
  const float r = a->radius;
  const Aabb& b = *q->box;
  // Compares the cube around the affector's sphere with the box, touching faces included: centre 5
  // and radius 1 meet a maxX of 4. Near corners the cube takes in more than the sphere: centre (2,
  // 2) with radius 1.2 passes against maxima of 1 and 1, although the corner is about 1.41 away. A
  // NaN position fails the second comparison of its axis and is left out.
  if (!(c[0] - r > b.maxX) && b.minX <= c[0] + r && !(c[1] - r > b.maxY) && b.minY <= c[1] + r &&
      !(c[2] - r > b.maxZ) && b.minZ <= c[2] + r)
    q->out[(*q->count)++] = a;
}

// Adds to what the caller's array already holds, so it must be initialised beforehand. Just the
// first three floats are written, and the volume's flags play no part.
void AffectorsSumVisit(void* element, int32_t, void* context) {
  const WindVolume* v = static_cast<const WindVolume*>(element);
  float* out = static_cast<float*>(context);
  for (int k = 0; k < 3; ++k) out[k] += v->wind[k];
}

// Only widens the box it is given. As WindVolume_UpdateUnion starts from all zeros, the result
// takes in the origin: a single volume spanning 5 to 8 in x gives 0 to 8.
void AffectorsUnionVisit(void* element, int32_t, void* context) {
  const Aabb& b = static_cast<const WindVolume*>(element)->bounds;
  Aabb& u = *static_cast<Aabb*>(context);
  if (b.minX < u.minX) u.minX = b.minX;
  if (b.maxX > u.maxX) u.maxX = b.maxX;
  if (b.minY < u.minY) u.minY = b.minY;
  if (b.maxY > u.maxY) u.maxY = b.maxY;
  if (b.minZ < u.minZ) u.minZ = b.minZ;
  if (b.maxZ > u.maxZ) u.maxZ = b.maxZ;
}

struct AffectorsTally {
  uint32_t active = 0;
  float strength = 0;
  float frequency = 0;
};
// Reads the flags as the element's first 32-bit word, so it suits only element types that begin
// with them. Affectors_Update uses it for the wind volumes; local affectors have a visitor that
// names the field.
void AffectorsCountVisit(void* element, int32_t, void* context) {
  if (*static_cast<const uint32_t*>(element) & kAffectorActive) ++static_cast<AffectorsTally*>(context)->active;
}
void AffectorsLocalCountVisit(void* element, int32_t, void* context) {
  if (static_cast<const LocalAffector*>(element)->flags & kAffectorActive)
    ++static_cast<AffectorsTally*>(context)->active;
}
void AffectorsWindVisit(void* element, int32_t, void* context) {
  const GlobalWind* g = static_cast<const GlobalWind*>(element);
  if (!(g->flags & kAffectorActive)) return;
  AffectorsTally* t = static_cast<AffectorsTally*>(context);
  ++t->active;
  t->strength += g->strength;
  t->frequency += g->frequency;
}
// Treats each active volume's wind vector as a point and grows the box around it. Starting from
// zeros, winds (3, 0, -1) and (-2, 4, 0) give x from -2 to 3, y from 0 to 4 and z from -1 to 0.
void AffectorsExtentVisit(void* element, int32_t, void* context) {
  const WindVolume* v = static_cast<const WindVolume*>(element);
  if (!(v->flags & kAffectorActive)) return;
  Aabb& e = *static_cast<Aabb*>(context);
  e.minX = std::fmin(e.minX, v->wind[0]), e.maxX = std::fmax(e.maxX, v->wind[0]);
  e.minY = std::fmin(e.minY, v->wind[1]), e.maxY = std::fmax(e.maxY, v->wind[1]);
  e.minZ = std::fmin(e.minZ, v->wind[2]), e.maxZ = std::fmax(e.maxZ, v->wind[2]);
}
}  // namespace

// Appends after the *count entries already present, so several boxes can be gathered into one
// list, where an affector meeting two boxes appears twice. The caller sets *count before the first
// call and provides kAffectorQueryMax slots.
void Affectors_QueryLocal(const Aabb& box, LocalAffector** out, uint32_t* count) {
  if (!g_affectorsReady || *count >= kAffectorQueryMax) return;
  AffectorsQuery q{&box, out, count};
  IdPool_Walk(&g_affectorsLocal, &AffectorsQueryVisit, &q);
}

void WindVolume_SumVectors(float* out4) {
  if (g_affectorsReady) IdPool_Walk(&g_affectorsVolumes, &AffectorsSumVisit, out4);
}

// Affectors_Update and WindVolume_Release do not refresh the union, so code that changes a
// volume's bounds has to call this for the figure to follow.
void WindVolume_UpdateUnion() {
  Aabb u{};  // all six bounds 0
  if (g_affectorsReady) IdPool_Walk(&g_affectorsVolumes, &AffectorsUnionVisit, &u);
  g_affectorsFigures.volumeUnion = u;
}

void Affectors_Update(float frameTime) {
  AffectorsTally local, winds, volumes;
  if (g_affectorsReady) {
    IdPool_Walk(&g_affectorsLocal, &AffectorsLocalCountVisit, &local);
    IdPool_Walk(&g_affectorsGlobal, &AffectorsWindVisit, &winds);
    IdPool_Walk(&g_affectorsVolumes, &AffectorsCountVisit, &volumes);
  }
  Aabb extent{};  // all six bounds 0
  if (g_affectorsReady) IdPool_Walk(&g_affectorsVolumes, &AffectorsExtentVisit, &extent);
  AffectorFigures& f = g_affectorsFigures;
  f.windExtent = extent;
  f.activeLocal = local.active;
  f.activeGlobal = winds.active;
  f.activeVolumes = volumes.active;
  f.activeAll = local.active + winds.active + volumes.active;
  f.totalStrength = winds.strength;
  // The phase accumulates over calls and advances at the mean frequency of the active winds:
  // frequencies 1 and 3 with a frame time of 0.5 add 0.5 * 2 = 1.0. With no active wind it
  // advances by the plain frame time, which also avoids dividing by zero.
  f.windPhase += winds.active ? frameTime * (winds.frequency / float(winds.active)) : frameTime;
}

// The reference is to the shared figures, so its contents change with the next Affectors_Update
// and become zero on Affectors_Reset.
const Aabb& Wind_ExtentBox() { return g_affectorsFigures.windExtent; }
