// ObjectiveRuntime: the runtime object of class 79 on every machine, made
// when the host's Objective announces its state with message 153. It mirrors
// what the player sees (state, text, number, counter, timer, the marker to
// show) and, while enabled and not hidden, sits in the one objective list
// ordered by number that the HUD walks and the "Objective.*" console
// queries answer by position.
//
//   ObjectiveRuntime* o = ObjectiveList_At(0);        // the first listed
//   float shown = ObjectiveRuntime_GetTimerValue(o);  // seconds to display
#pragma once
#include <cstdint>

#include "entity/placed/placed_object.h"
#include "foundation/containers/array.h"

class ObjectiveRuntime : public PlacedObject {
 public:
  explicit ObjectiveRuntime(EntityGuid guid);
  ~ObjectiveRuntime() override;

  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void EnableUpdates() override;
  void DisableUpdates() override;

  uint32_t state = 0;
  uint32_t textKey = 0;
  uint32_t textTable = 0x3FA06E5Au;
  int32_t number = -1;
  uint32_t current = 0;
  uint32_t target = 0;
  EntityGuid selectedMarker = kEntityGuidNone;
  IntArray markers;
  bool announced = false;
  bool countsUp = false;
  bool timerShown = false;
  bool flagA = false;
  bool flagB = false;
  bool hasAreaMarkers = false;
  bool hidden = false;
  float limit = 0.0f;
  float end = 0.0f;
  float rate = 0.0f;
  float lastValue = 0.0f;
};

struct EntitySet;
EntitySet* ObjectiveRuntime_Set();
ObjectiveRuntime* ObjectiveRuntime_FindByGuid(EntityGuid guid);
// The runtime registry's creator of class 79 for message 153.
RuntimeObject* ObjectiveRuntime_Create(NetMessage* message);
bool ObjectiveRuntime_HandleMessage(ObjectiveRuntime* objective, NetMessage* message);
// False (nothing changed) when the payload does not read whole.
bool ObjectiveRuntime_ReadState(ObjectiveRuntime* objective, ChunkReader* reader);
void ObjectiveRuntime_SetState(ObjectiveRuntime* objective, uint32_t state);
void ObjectiveRuntime_SetNumber(ObjectiveRuntime* objective, int32_t number);
void ObjectiveRuntime_SetText(ObjectiveRuntime* objective, uint32_t key, uint32_t table);
void ObjectiveRuntime_SetCurrentValue(ObjectiveRuntime* objective, uint32_t value);
void ObjectiveRuntime_MarkAnnounced(ObjectiveRuntime* objective);
void ObjectiveRuntime_RefreshUpdates(ObjectiveRuntime* objective);
// Selects the marker to show: the farthest running marker whose area holds
// the reference point.
void ObjectiveRuntime_Update(ObjectiveRuntime* objective);
float ObjectiveRuntime_GetTimerValue(ObjectiveRuntime* objective);

// What the HUD reads of an objective's part in the mission. Its first
// display flag marks a primary objective: one of the mission's main line,
// which the HUD follows as its current objective. An objective with area
// markers is a single-target one: it shows one target at a time, the
// marker its update selected (999 while none). Its number is its place in
// the mission's sequence.
inline bool ObjectiveRuntime_IsPrimary(const ObjectiveRuntime* o) { return o->flagA; }
inline bool ObjectiveRuntime_IsSingleTarget(const ObjectiveRuntime* o) { return o->hasAreaMarkers; }
inline EntityGuid ObjectiveRuntime_CurrentTarget(const ObjectiveRuntime* o) { return o->selectedMarker; }
inline int32_t ObjectiveRuntime_Sequence(const ObjectiveRuntime* o) { return o->number; }

// The objective list: ascending numbers, a new entry before the first
// entry whose number is >= its own.
bool ObjectiveList_Insert(ObjectiveRuntime* objective);
bool ObjectiveList_Remove(ObjectiveRuntime* objective);
uint32_t ObjectiveList_Count();
// The n-th listed object (null past the end).
ObjectiveRuntime* ObjectiveList_At(uint32_t n);
// Frees every entry (level end).
void ObjectiveList_Clear();
// The game's allocation hooks of the list nodes (null: the heap).
using ObjectiveListAllocFn = void* (*)(uint32_t bytes);
using ObjectiveListFreeFn = void (*)(void* block);
void ObjectiveList_SetAllocator(ObjectiveListAllocFn alloc, ObjectiveListFreeFn free);

// The game's hooks (each may be null). kind 0: a change, 1: announced.
struct ObjectiveHooks {
  void (*change)(ObjectiveRuntime* objective, uint32_t kind, uint32_t newState, uint32_t oldState, uint32_t newValue,
                 uint32_t oldValue) = nullptr;
  void (*timer)(ObjectiveRuntime* objective, bool shown) = nullptr;
  bool (*referencePoint)(Vec3* out) = nullptr;
};
void ObjectiveRuntimeHooks_Install(const ObjectiveHooks& hooks);
const ObjectiveHooks& ObjectiveRuntimeHooks_Get();

// The nine "Objective.*" console queries (scope 4, context 4).
void ObjectiveConsole_Register();
