// The effects' frame machinery shared by the instances and the worker:
// three lock-free multi-producer rings (commands, moves, one-shot sounds)
// drained by the main thread, the six registries that find instances by
// effect id, the worker's update list and the five render layers the
// instances enter their visible emitters into.
//
// Producers run on any thread; everything else is main-thread only and runs
// while the update job is not in flight (render/effects/particles/fx_worker.h
// owns the job, the pass and the draw).
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "foundation/containers/avl_map.h"
#include "foundation/math/matrix3.h"
#include "foundation/tasks/semaphore.h"

class EffectInstance;
class EffectEmitter;
class FxSpawnListener;
struct FxTarget;

constexpr uint32_t kFxMaxLiveEffects = 1024;

// ---- rings -----------------------------------------------------------------

// A fixed-size ring of records: a free and an item semaphore, atomic write
// and read indices that never wrap (slot = index & mask), and per slot a
// sequence that tells whose turn it is: index for the write of that index
// (the read of the lap before has copied its record out), index + 1 for its
// read. So the consumer never reads a record a slower producer is still
// writing, and a producer whose free signal came from another read never
// writes a record the read of its slot is still copying.
template <class Record>
struct FxRing {
  struct Slot {
    std::atomic<uint32_t> sequence{0};  // index of the next write, + 1 once written
    Record record;
  };
  Semaphore freeSlots;
  Semaphore items;
  uint32_t mask = 0;
  std::atomic<uint32_t> writeIndex{0};
  std::atomic<uint32_t> readIndex{0};
  Slot* slots = nullptr;
  uint32_t slotCount = 0;
};

// Power of two from 16 up to at least `requested`.
uint32_t FxRing_SlotCountFor(uint32_t requested);

template <class Record>
void FxRing_Init(FxRing<Record>* ring, uint32_t requested, const Record& initial) {
  ring->slotCount = FxRing_SlotCountFor(requested);
  ring->mask = ring->slotCount - 1;
  delete[] ring->slots;
  ring->slots = new typename FxRing<Record>::Slot[ring->slotCount];
  for (uint32_t i = 0; i < ring->slotCount; ++i) {
    ring->slots[i].record = initial;
    ring->slots[i].sequence.store(i, std::memory_order_relaxed);
  }
  ring->writeIndex.store(0);
  ring->readIndex.store(0);
  Semaphore_Construct(&ring->freeSlots, int32_t(ring->slotCount));
  Semaphore_Construct(&ring->items, 0);
}

// Any thread: false when no slot is free (the record is dropped).
template <class Record>
bool FxRing_Push(FxRing<Record>* ring, const Record& record) {
  if (!ring->slots || !Semaphore_TryWait(&ring->freeSlots)) return false;
  const uint32_t index = ring->writeIndex.fetch_add(1, std::memory_order_relaxed);
  typename FxRing<Record>::Slot& slot = ring->slots[index & ring->mask];
  // The free slot was signalled by some read; the one of this slot's last
  // lap may still be copying its record out.
  while (slot.sequence.load(std::memory_order_acquire) != index) {
  }
  slot.record = record;
  slot.sequence.store(index + 1, std::memory_order_release);
  Semaphore_Signal(&ring->items);
  return true;
}

// The consumer (main thread): false when no record is waiting.
template <class Record>
bool FxRing_Pop(FxRing<Record>* ring, Record* out) {
  if (!ring->slots || !Semaphore_TryWait(&ring->items)) return false;
  const uint32_t index = ring->readIndex.fetch_add(1, std::memory_order_relaxed);
  typename FxRing<Record>::Slot& slot = ring->slots[index & ring->mask];
  // The item count was signalled by some producer; the one writing this
  // slot may still be finishing its copy.
  while (slot.sequence.load(std::memory_order_acquire) != index + 1) {
  }
  *out = slot.record;
  slot.sequence.store(index + ring->slotCount, std::memory_order_release);
  Semaphore_Signal(&ring->freeSlots);
  return true;
}

// Command operations (low half of an FxCommand; the id is the high half).
enum : uint32_t {
  kFxCommandJoinUpdate = 0,
  kFxCommandRestart = 1,
  kFxCommandStop = 2,
  kFxCommandStopNow = 3,
  kFxCommandRemove = 4,
  kFxCommandHide = 5,
  kFxCommandShow = 6,
};
using FxCommand = uint64_t;
inline FxCommand FxCommand_Make(uint32_t effectId, uint32_t operation) {
  return (uint64_t(effectId) << 32) | operation;
}

struct FxSoundRequest {
  uint32_t soundId = 0;
  Vec3 position{0, 0, 0};
};

struct FxTransformRequest {
  uint32_t effectId = 0;
  Vec3 position{0, 0, 0};
  Matrix3 orientation = Matrix3_Identity();
  uint8_t hasOrientation = 0;
  uint8_t snap = 0;
};

FxRing<FxCommand>* Fx_CommandRing();            // 1024 slots
// Main thread, no job in flight: applies one command to the instance with
// its id (ignored for ids nobody holds), and every queued command.
void Fx_ApplyCommand(FxCommand command);
void Fx_ApplyCommands();
FxRing<FxSoundRequest>* Fx_SoundRing();         // 32 slots
FxRing<FxTransformRequest>* Fx_TransformRing(); // 1024 slots

// ---- queue functions (any thread; none blocks) -----------------------------

bool Fx_QueueRestart(uint32_t effectId);
// Command 3 with `immediate`, else 2.
bool Fx_QueueFinish(uint32_t effectId, bool immediate);
// Command 4; the caller's id is cleared whether or not it fitted (nothing
// and false for 0).
bool Fx_QueueRemove(uint32_t* effectId);
bool Fx_QueueSetHidden(uint32_t effectId, bool hidden);
bool Fx_QueueSound(uint32_t soundId, const Vec3& position);
bool Fx_QueueTransform(const FxTransformRequest& request);
// A move of a live effect: an id whose instance is gone is cleared and
// answers false. On the main thread the main registry answers and a direct
// instance moves at once; on other threads the move is only queued (the
// pass drops it when the effect is gone).
bool Fx_SetEffectPosition(uint32_t* effectId, const Vec3& position);
bool Fx_SetEffectTransform(uint32_t* effectId, const Vec3& position, const Matrix3* orientation, bool snap);

// The thread that owns the registries (the one that ran the first effects
// call, or set at start-up).
void Fx_SetMainThread();
bool Fx_OnMainThread();

// ---- registries and the update list (main thread) --------------------------

enum FxRegistryKind : uint32_t {
  kFxRegistryMain = 0,
  kFxRegistryDirect = 1,
  kFxRegistrySound = 2,
  kFxRegistryLight = 3,
  kFxRegistryTint = 4,
  kFxRegistryPreviousBounds = 5,
  kFxRegistryCount = 6,
};
AvlMap* Fx_Registry(FxRegistryKind kind);
// Whether the registry (0..5) holds an instance under the id.
bool Fx_RegistryHas(uint32_t registry, uint32_t effectId);
bool Fx_RegistryInsert(FxRegistryKind kind, EffectInstance* instance);
uint32_t Fx_LiveCount();
std::vector<EffectInstance*>* Fx_UpdateList();

// Null for 0 and for ids no instance holds.
EffectInstance* Fx_FindEffect(uint32_t effectId);
EffectInstance* Fx_FindDirectEffect(uint32_t effectId);
// The next id a construction takes (1 after Fx_ResetIds).
uint32_t Fx_NextId();
void Fx_ResetIds();
void Fx_SetNextId(uint32_t id);  // tests: the counter near its wrap

// Spawning: refused (0) for template 0, while the main registry is
// iterated, with 1024 alive, and when the start left the instance dead
// (then it stays registered until the next pass destroys it).
uint32_t Fx_SpawnEffect(const Vec3& position, const Matrix3& orientation, uint32_t templateId, const FxTarget* target,
                        uint16_t spawnFlags, uint32_t owner, FxSpawnListener* listener);
// Whether a spawn would be let through (effects on, fewer than 1024 alive,
// the main registry not iterated).
bool Fx_CanStartEffect();
void Fx_SetEnabled(bool enabled);
// Removes the instance from every registry and the update list (deferred
// while a registry is iterated) and destroys it.
void Fx_DestroyInstance(EffectInstance* instance);
// Leaves every registry and the update list without destroying.
void Fx_Unregister(EffectInstance* instance);

// Enters an instance that its owner keeps (a bone effect) into the direct
// registry, constructing its registration when it has no id yet.
uint32_t Fx_RegisterDirectEffect(EffectInstance* instance);
uint32_t Fx_DirectEffectCount();
// Each direct instance in state 0 or 1 gets its Update(dt) (the layer-2
// draw); with `destroyDead` those left dead are destroyed at once, else
// the next worker pass destroys them.
void Fx_UpdateDirectEffects(float dt, bool destroyDead = true);
// Destroys every instance and empties the registries, the update list, the
// rings and the layers (without waiting for a job: fx_worker's Fx_ResetAll
// waits first).
void Fx_DestroyAllInstances();
// Kept for owners that destroy every direct instance between levels.
void Fx_ClearDirectEffects();

// The wind vector read by the emitters, refreshed by each worker pass.
Vec3 Fx_Wind();
void Fx_SetWind(const Vec3& wind);

// ---- render layers ---------------------------------------------------------

struct EffectRenderEntry {
  EffectEmitter* emitter;
  uint32_t key;
};
struct EffectRenderList {
  EffectRenderEntry* entries = nullptr;
  uint32_t capacity = 0;
  std::atomic<uint32_t> count{0};  // keeps growing past the capacity
};
constexpr uint32_t kFxLayerCount = 5;
constexpr uint32_t kFxLayer0Capacity = 2048;
constexpr uint32_t kFxLayerCapacity = 128;

void EffectRenderList_Construct(EffectRenderList* list, uint32_t capacity);
EffectRenderList* Fx_Layer(uint32_t layer);
// The layer of instance flags (bits 11 to 14; out of range: layer 0).
EffectRenderList* Fx_RenderListFor(uint32_t effectFlags);
// Claims a slot (atomic); false when the list is full.
bool EffectRenderList_Add(EffectRenderList* list, EffectEmitter* emitter, uint32_t key = 0);
// Sorts by key descending (ties: lower emitter address first), draws all
// but the leading heat-haze run and leaves that run in the list.
void EffectRenderList_SortAndDraw(EffectRenderList* list);
// Draws what SortAndDraw left (the heat-haze run) and empties the list.
void EffectRenderList_DrawHeatHaze(EffectRenderList* list);
void Fx_ResetRenderLists();
// The draw state read by the emitters' Render: the layer being drawn and
// the heat-haze pass.
uint32_t Fx_CurrentLayer();
void Fx_SetCurrentLayer(uint32_t layer);
bool Fx_HeatHazePass();
// Sets the heat-haze flag ahead of the pass (the particle renderer's
// pipeline set-up reads it before the entries draw).
void Fx_SetHeatHazePass(bool on);

// The sort key: class bits 26-27 (blend 0: class 2; the class-1 flag:
// class 1; blend 11: class 3, heat haze; else 0), then the camera distance
// (clamped to 10000 m) and the entry index, or with the sort-by-texture
// switch the texture and the distance.
uint32_t Fx_RenderSortKey(const Vec3& position, uint32_t blendMode, uint32_t texture, bool classOne,
                          uint32_t entryIndex);
void Fx_SetSortByTexture(bool on);
void Fx_SetCameraPosition(const Vec3& position);
