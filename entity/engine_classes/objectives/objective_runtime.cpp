/*
 * Keeps each machine's copy of the objectives and hands their changes to the installed hooks.
 * Message 153 creates an objective and fills in its whole state; message 152 then updates state,
 * counter and timer. Objectives that are not hidden stand in one global list sorted by number,
 * which the console and other readers walk by position. A ready objective with area markers also
 * joins the update set, where each update selects one of its markers. The timer is not ticked: its
 * value is worked out from end time and rate when someone asks for it.
 */
#include "entity/engine_classes/objectives/objective_runtime.h"

#include <new>

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/engine_classes/engine_classes.h"
#include "entity/engine_classes/objectives/objective.h"
#include "entity/engine_classes/objectives/objective_marker.h"
#include "entity/volumes/volume.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/array_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "network/base/net_message.h"

namespace {
// A node only points at its objective and does not own it, so an objective must be unlisted before
// it is destroyed.
struct ObjectiveListNode {
  ObjectiveRuntime* object;
  ObjectiveListNode* previous;
  ObjectiveListNode* next;
};

struct ObjectiveList {
  ObjectiveListNode* head = nullptr;
  ObjectiveListNode* tail = nullptr;
  uint32_t count = 0;
  ObjectiveListAllocFn alloc = nullptr;
  ObjectiveListFreeFn free = nullptr;
  // The nodes left at exit go back where they came from.
  ~ObjectiveList() { ObjectiveList_Clear(); }
};
ObjectiveList g_objectiveList;
ObjectiveHooks g_objectiveHooks;

void ObjectiveListFree(ObjectiveListNode* node) {
  if (g_objectiveList.free) g_objectiveList.free(node);
  else Heap_Free(node);
}

// Searches by address, not by number, because numbers can repeat and can change while the
// objective is listed.
ObjectiveListNode* ObjectiveListFind(const ObjectiveRuntime* o) {
  for (ObjectiveListNode* n = g_objectiveList.head; n; n = n->next)
    if (n->object == o) return n;
  return nullptr;
}

// Kind 1 reports the announcement and kind 0 the other cases. Old and new values may be equal, as
// when updates are enabled.
void ObjectiveChange(ObjectiveRuntime* o, uint32_t kind, uint32_t newState, uint32_t oldState, uint32_t newValue,
                     uint32_t oldValue) {
  if (g_objectiveHooks.change) g_objectiveHooks.change(o, kind, newState, oldState, newValue, oldValue);
}

void ObjectiveRuntimeJoinUpdates(ObjectiveRuntime* o) {
  // The flag mirrors membership of the set and keeps a second insert out.
  if (o->runtimeFlags & kRuntimeInUpdateSet) return;
  EntitySet_InsertRuntime(EntitySets_RuntimeUpdate(), o);
  o->runtimeFlags |= kRuntimeInUpdateSet | kRuntimeWantsUpdates;
}

void ObjectiveRuntimeLeaveUpdates(ObjectiveRuntime* o) {
  if (o->runtimeFlags & kRuntimeInUpdateSet) EntitySet_RemoveRuntimeBoth(EntitySets_RuntimeUpdate(), o);
  o->runtimeFlags &= ~(kRuntimeInUpdateSet | kRuntimeWantsUpdates);
}

float ObjectiveClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

void ObjectiveRuntimeHooks_Install(const ObjectiveHooks& hooks) { g_objectiveHooks = hooks; }
const ObjectiveHooks& ObjectiveRuntimeHooks_Get() { return g_objectiveHooks; }

// ---- the list ------------------------------------------------------------------

void ObjectiveList_SetAllocator(ObjectiveListAllocFn alloc, ObjectiveListFreeFn free) {
  // Set both functions as a pair while the list is empty: a node is released through the function
  // installed at that time, so a change in between would hand it to one that did not allocate it.
  g_objectiveList.alloc = alloc;
  g_objectiveList.free = free;
}

// Inserts in rising order of number. It does not look for an existing entry, so callers remove the
// objective first. The search stops at the first number that is not smaller, so an equal number
// goes in front: adding another 3 to 1, 3, 5 puts it between 1 and the older 3.
bool ObjectiveList_Insert(ObjectiveRuntime* o) {
  void* memory = g_objectiveList.alloc ? g_objectiveList.alloc(sizeof(ObjectiveListNode))
                                       : Heap_Alloc(sizeof(ObjectiveListNode));
  if (!memory) return false;
  auto* node = new (memory) ObjectiveListNode{o, nullptr, nullptr};
  ++g_objectiveList.count;
  ObjectiveListNode* at = g_objectiveList.head;
  while (at && at->object->number < o->number) at = at->next;
  // No larger or equal number was found, or the list is empty: the node becomes the new tail, and
  // also the head when there was none.
  if (!at) {
    node->previous = g_objectiveList.tail;
    if (g_objectiveList.tail) g_objectiveList.tail->next = node;
    else g_objectiveList.head = node;
    g_objectiveList.tail = node;
    return true;
  }
  node->next = at;
  node->previous = at->previous;
  if (at->previous) at->previous->next = node;
  else g_objectiveList.head = node;
  at->previous = node;
  return true;
}

// Returns false when the objective is not listed, so callers may remove without asking first.
bool ObjectiveList_Remove(ObjectiveRuntime* o) {
  ObjectiveListNode* n = ObjectiveListFind(o);
  if (!n) return false;
  if (n->previous) n->previous->next = n->next;
  else g_objectiveList.head = n->next;
  if (n->next) n->next->previous = n->previous;
  else g_objectiveList.tail = n->previous;
  ObjectiveListFree(n);
  --g_objectiveList.count;
  return true;
}

uint32_t ObjectiveList_Count() { return g_objectiveList.count; }

// Walks from the head, so the cost grows with the index; an index past the end gives null.
ObjectiveRuntime* ObjectiveList_At(uint32_t index) {
  ObjectiveListNode* n = g_objectiveList.head;
  for (uint32_t i = 0; n && i < index; ++i) n = n->next;
  return n ? n->object : nullptr;
}

void ObjectiveList_Clear() {
  while (ObjectiveListNode* n = g_objectiveList.head) {
    // The head moves on before the node is freed, because next is read from that node. The
    // objectives themselves are left alone.
    g_objectiveList.head = n->next;
    ObjectiveListFree(n);
  }
  g_objectiveList.tail = nullptr;
  g_objectiveList.count = 0;
}

// ---- the runtime object --------------------------------------------------------

EntitySet* ObjectiveRuntime_Set() {
  static EntitySet set;
  static bool made = (EntitySet_InitRuntime(&set, 3), true);
  (void)made;
  return &set;
}

ObjectiveRuntime* ObjectiveRuntime_FindByGuid(EntityGuid guid) {
  return static_cast<ObjectiveRuntime*>(
      static_cast<PlacedObject*>(EntitySet_FindRuntimeByGuid(ObjectiveRuntime_Set(), guid)));
}

ObjectiveRuntime::ObjectiveRuntime(EntityGuid id) : EntityCore(kObjectiveClassId, id), PlacedObject(id) {
  EntitySet_InsertRuntimeUnique(ObjectiveRuntime_Set(), this);
}

ObjectiveRuntime::~ObjectiveRuntime() {
  // Without this the list would keep a pointer to a destroyed object.
  ObjectiveList_Remove(this);
  EntitySet_RemoveRuntimeBoth(ObjectiveRuntime_Set(), this);
}

bool ObjectiveRuntime::HandleMessage(NetMessage* m) { return ObjectiveRuntime_HandleMessage(this, m); }
void ObjectiveRuntime::Update() { ObjectiveRuntime_Update(this); }

void ObjectiveRuntime::EnableUpdates() {
  PlacedObject_EnableUpdates(this);
  // Listed once, however often it is enabled.
  ObjectiveList_Remove(this);
  if (!hidden) ObjectiveList_Insert(this);
  // Reported even though nothing has changed, so the hook receives the current values as both old
  // and new.
  ObjectiveChange(this, 0, state, state, current, current);
}

void ObjectiveRuntime::DisableUpdates() {
  PlacedObject_DisableUpdates(this);
  // The objective stays in the runtime set and can still be found by GUID; it only disappears from
  // the list.
  ObjectiveList_Remove(this);
}

RuntimeObject* ObjectiveRuntime_Create(NetMessage* m) {
  if (!m || m->type != 153) return nullptr;
  auto* o = new (std::nothrow) ObjectiveRuntime(m->target);
  if (!o) return nullptr;
  PlacedObject_SetSuppressed(o, 0, true);
  o->HandleMessage(m);
  // Comes after the state has been read, so the hook sees filled-in values. Until then the
  // announced flag holds back change reports from message 152.
  ObjectiveRuntime_MarkAnnounced(o);
  return o;
}

void ObjectiveRuntime_SetState(ObjectiveRuntime* o, uint32_t state) {
  if (o->state != state) o->state = state;
}

void ObjectiveRuntime_SetNumber(ObjectiveRuntime* o, int32_t number) {
  if (o->number == number) return;
  o->number = number;
  // The place in the list depends on the number, so the node is taken out and inserted afresh.
  // Removal goes by address and still works after the number has changed.
  ObjectiveList_Remove(o);
  if (!o->hidden) ObjectiveList_Insert(o);
}

void ObjectiveRuntime_SetText(ObjectiveRuntime* o, uint32_t key, uint32_t table) {
  o->textKey = key;
  o->textTable = table;
}

void ObjectiveRuntime_SetCurrentValue(ObjectiveRuntime* o, uint32_t value) { o->current = value; }

void ObjectiveRuntime_MarkAnnounced(ObjectiveRuntime* o) {
  o->announced = true;
  if (EngineClasses_Tracing())
    Console_PrintfNarrow("EngineClasses.Trace: objective GUID %u announced, number %i, state %u", o->guid, o->number,
                         o->state);
  ObjectiveChange(o, 1, o->state, o->state, o->current, o->current);
}

// Only joins, never leaves; leaving is done when message 152 changes the state or counter. Reading
// message 153 does not join by itself.
void ObjectiveRuntime_RefreshUpdates(ObjectiveRuntime* o) {
  if (o->hasAreaMarkers && o->state == kObjectiveReady) ObjectiveRuntimeJoinUpdates(o);
}

bool ObjectiveRuntime_HandleMessage(ObjectiveRuntime* o, NetMessage* m) {
  if (!m) return RuntimeObject_HandleMessage(o, m);
  if (m->type == 152) {
    // A short update is dropped whole.
    if (!m->payload || m->payloadLength < kObjectiveUpdateBytes) return true;
    ObjectiveUpdate u;
    ObjectiveUpdate_Unpack(static_cast<const uint8_t*>(m->payload), &u);
    // Kept from before the setters run, to detect a change below and to report the old values.
    const uint32_t oldState = o->state, oldValue = o->current;
    ObjectiveRuntime_SetState(o, u.state);
    ObjectiveRuntime_SetCurrentValue(o, u.counter);
    const bool running = u.running != 0;
    // The timer hook fires only when the running byte flips, not on each update of a timer that is
    // already running.
    if (running != o->timerShown) {
      o->timerShown = running;
      if (running) o->lastValue = o->limit;
      if (g_objectiveHooks.timer) g_objectiveHooks.timer(o, running);
    }
    o->rate = u.rate;
    o->end = u.end;
    o->limit = u.total;
    if (o->timerShown) o->lastValue = u.total;
    // A message that changes only the timer gives no change report and leaves the update set
    // alone. A step from ready (1) to complete (2) gives a report and leaves the set.
    if (o->announced && (o->state != oldState || o->current != oldValue)) {
      ObjectiveChange(o, 0, o->state, oldState, o->current, oldValue);
      if (o->state == kObjectiveReady && o->hasAreaMarkers) ObjectiveRuntimeJoinUpdates(o);
      else ObjectiveRuntimeLeaveUpdates(o);
    }
    return true;
  }
  if (m->type == 153) {
    const uint32_t n = m->payload ? m->payloadLength : 0u;
    MemReadStream s(m->payload, n);
    ChunkReader_EnterBody(&s, n);
    ObjectiveRuntime_ReadState(o, &s);
    return true;
  }
  return RuntimeObject_HandleMessage(o, m);
}

bool ObjectiveRuntime_ReadState(ObjectiveRuntime* o, ChunkReader* r) {
  // Everything is read before anything changes: a cut state keeps the old.
  uint32_t entry = 0, key = 0, textKey = 0, table = 0, number = 0, current = 0, target = 0;
  uint8_t state = 0, countsUp = 0, a = 0, b = 0, hidden = 0, area = 0;
  float limit = 0.0f;
  ChunkReader_ReadU32(r, &entry);
  ChunkReader_ReadU32(r, &key);
  ChunkReader_ReadU8(r, &state);
  ChunkReader_ReadU32(r, &textKey);
  ChunkReader_ReadU32(r, &table);
  ChunkReader_ReadU32(r, &number);
  ChunkReader_ReadU32(r, &current);
  ChunkReader_ReadU32(r, &target);
  ChunkReader_ReadF32(r, &limit);
  ChunkReader_ReadU8(r, &countsUp);
  IntArray markers;
  // The ten fields above take 34 bytes and are read unchecked; a payload that ends among them
  // fails here, where more bytes must remain. The last 4 bytes asked for are the four flags that
  // follow.
  if (ChunkReader_BytesAvailable(r) < 8 || !IntArray_Read(markers, r) || ChunkReader_BytesAvailable(r) < 4) return false;
  ChunkReader_ReadU8(r, &a);
  ChunkReader_ReadU8(r, &b);
  ChunkReader_ReadU8(r, &hidden);
  ChunkReader_ReadU8(r, &area);
  o->blueprintEntry = entry;
  o->blueprintKey = key;
  ObjectiveRuntime_SetState(o, state);
  ObjectiveRuntime_SetText(o, textKey, table);
  ObjectiveRuntime_SetNumber(o, int32_t(number));
  o->current = current;
  o->target = target;
  o->limit = limit;
  o->countsUp = countsUp != 0;
  Array_Free(o->markers);
  IntArray_Assign(o->markers, markers);
  o->flagA = a != 0;
  o->flagB = b != 0;
  o->hidden = hidden != 0;
  // SetNumber ran while the old hidden flag still applied and may have listed the objective, so
  // one that is now hidden is taken out here.
  if (o->hidden) ObjectiveList_Remove(o);
  o->hasAreaMarkers = area != 0;
  return true;
}

void ObjectiveRuntime_Update(ObjectiveRuntime* o) {
  // Cleared first, so no marker stays selected when there is no reference point or when no area
  // contains it.
  o->selectedMarker = kEntityGuidNone;
  Vec3 point{0, 0, 0};
  if (!g_objectiveHooks.referencePoint || !g_objectiveHooks.referencePoint(&point)) return;
  // Below any squared distance, so even a marker exactly at the point, with distance 0, can be
  // selected.
  float best = -1.0f;
  for (uint32_t i = 0; i < o->markers.count; ++i) {
    ObjectiveMarkerRuntime* m = ObjectiveMarkerRuntime_FindByGuid(EntityGuid(o->markers.items[i]));
    // A marker counts only if it is known here, is running and has an area with shapes that
    // contains the point.
    if (!m || !EntityCore_IsRunning(m) || !m->volume || m->volume->shapeCount == 0 ||
        !Volume_ContainsPoint(m->volume, point))
      continue;
    const Vec3 d{m->position.x - point.x, m->position.y - point.y, m->position.z - point.z};
    const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
    // Squared distances sort like real ones, so no root is needed. The farthest candidate wins: of
    // 9 and 25, the marker at 25 is taken. On a tie the earlier one in the list stays.
    if (distance > best) {
      best = distance;
      o->selectedMarker = m->guid;
    }
  }
}

float ObjectiveRuntime_GetTimerValue(ObjectiveRuntime* o) {
  // With a rate, end is a moment on the game clock: end 100 at time 90 with rate 1 leaves 10. With
  // rate 0 the timer stands still and end is itself the remaining value.
  const float t = o->rate != 0.0f ? (o->end - GameClock_Time()) * o->rate : o->end;
  // Stored before clamping, so it can be negative once the end has passed: end 100 at time 105
  // stores -5, while a countdown returns 0.
  o->lastValue = t;
  // Counting up shows elapsed time: with limit 30 and 10 remaining, the result is 20.
  if (o->countsUp) return ObjectiveClamp(o->limit - t, 0.0f, o->limit);
  return ObjectiveClamp(t, 0.0f, o->limit);
}
