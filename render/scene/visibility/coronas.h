// Corona entries: glows at light sources, kept in an id pool of 16-entry
// blocks with a bounding-volume tree over them, and the level's own corona
// list read from its "CRNA" chunk. Owners (lights, container blocks, model
// attachments, cutscene tracks, the level list) take an id, write the entry
// and free the id; any change of the set of ids rebuilds the tree on the
// next pass. Each frame the tree is refitted (or rebuilt), culled, and each
// visible corona goes to the corona batcher.
//
//   int32_t id = Visibility_AllocObject();         // -1: none
//   if (VisibilityObject* c = VisRecordPool_GetById(nullptr, id)) {
//     c->position = p; c->scale = 0.5f; c->textureSlot = slot; ...
//   }
//   Coronas_RenderFrame();                         // render stage
//   Visibility_RemoveObject(&id);                  // id -1 again
//
// Main thread only.
#pragma once
#include <cstdint>

#include "animation/model/object_lookup.h"
#include "animation/services/camera_service.h"
#include "render/scene/visibility/vis_tree.h"

struct IdPool;

// The corona entry (position, axis, flags, size, texture key, shape factor,
// colour 0..255, owner link) as its owners know it.
using VisibilityObject = VisRecord;

// Corona flag bits.
enum VisibilityObjectFlags : uint32_t {
  kCoronaHidden = 1u << 0,  // never handed on, but kept in the tree
  kCoronaDirectional = 1u << 1,
  kCoronaNoDistanceFade = 1u << 3,
  kCoronaNoNearFade = 1u << 4,
};

constexpr uint32_t kCoronaBlockSize = 16;
constexpr uint32_t kCoronaBatchCount = 8;

// The pool (made on first use; the render world makes it at start-up).
IdPool* Coronas_Pool();
void Coronas_CreatePool();
// Every block freed and the tree released (the render world's reset).
void Coronas_FreeBlocks();
// The corona module's GPU objects released, the pool freed and deleted.
void Coronas_ReleaseAll();

// The entry of a live id, null for -1 and ids not allocated (what
// VisRecordPool_GetById answers through the scene service).
VisibilityObject* Coronas_Get(int32_t id);
// A free id (the first block with room, else a new block at the lowest free
// base), -1 when no block can be made.
int32_t Visibility_AllocId();
// A new entry cleared to zeros; the tree is marked for rebuild. -1: none.
int32_t Visibility_AllocObject();
// A new entry with the source's position, axis, flags, size, texture key,
// colour and shape factor, but no owner link (copied only when both entries
// exist). Marks the tree for rebuild.
int32_t Visibility_CloneObject(int32_t sourceId);
// Frees the id (nothing for -1) and sets it to -1; the tree is marked for
// rebuild even when the id was not allocated.
void Visibility_RemoveObject(int32_t* id);
void Coronas_MarkChanged();

// The per-frame pass: tree rebuilt or refitted, culled, batches flushed.
void Coronas_RenderFrame();
void CoronaTree_Build();
void CoronaTree_Refit();
void CoronaTree_Cull();
// Frees the nodes and resets the tree state (refit limit 100).
void CoronaTree_Release();
VisTree* CoronaTree_Get();
// The box a corona's tree leaf takes: a cube of its size around its position.
Aabb Corona_Box(const VisibilityObject& entry);

// ---- the level's corona list.

// An entry of the level list, laid out as the "CRNA" reader stores it.
struct LevelCorona {
  float colour[3];
  float size;
  int32_t textureKey;  // -1: not registered
  float shapeFactor;
  float position[3];
  float axis[3];
  uint32_t flags;      // bit 0 directional, 1 no distance fade, 2 no near fade; 31 not loaded
  int32_t coronaId;    // -1: none
};
static_assert(sizeof(LevelCorona) == 56, "the level list's records are 14 words");
constexpr uint32_t kLevelCoronaNotLoaded = 0x80000000u;

// The defaults of a new slot: white, size 0.5, no texture, axis +z, flags
// 0x80000001, no corona.
LevelCorona LevelCorona_Defaults();
// Registers the record's corona (allocated when it has none; stops when the
// pool is full) or, with texture key -1, removes the one it has.
void LevelCorona_Apply(LevelCorona* record);
// Removes the coronas of the loaded slots and frees the list.
void LevelCoronas_Clear();
// Installs the list's registration with the "CRNA" reader.
void LevelCoronas_Install();
