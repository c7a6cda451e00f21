/*
 * Stores an oriented curve with events along it, reads and writes it as versioned chunk data,
 * samples it by a fraction of its length and runs an event's message script. Load accepts several
 * stored versions while Save writes the newest, so a change of layout has to be made in both. The
 * events array and eventCount change together: the array is null when the count is zero.
 */
#include "entity/engine_classes/nodes/spline_entity.h"

#include <new>

#include "app/console.h"
#include "entity/engine_classes/core/trigger.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"

namespace {
// The smallest stored event: distance, script, flags (version 6 on) and the
// null string's word.
uint32_t SplineEventBytes(uint32_t version) { return version >= 6 ? 14 : 10; }
}  // namespace

SplineEntity::SplineEntity(EntityGuid id, uint16_t cls) : Node(id, cls) {}

SplineEntity::~SplineEntity() { Heap_Free(events); }

Entity* SplineEntity_Create(EntityGuid guid) { return new (std::nothrow) SplineEntity(guid); }

void SplineEntity::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kSplineVersion);
  Node_SaveBlock(this, w);
  ChunkWriter_WriteU32(w, startNode);
  ChunkWriter_WriteU32(w, endNode);
  OrientedSpline_Write(&curve, w);
  ChunkWriter_WriteU32(w, eventCount);
  for (uint32_t i = 0; i < eventCount; ++i) {
    ChunkWriter_WriteF32(w, events[i].distance);
    ChunkWriter_WriteU16(w, events[i].script);
    ChunkWriter_WriteU32(w, events[i].eventFlags);
    // Load skips one string after each event's fields, so this null string has to stay in the
    // layout.
    ChunkWriter_WriteCString(w, nullptr);
  }
  EngineClass_AlignWrite(w);
}

void SplineEntity::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  Node_LoadBlock(this, r);
  // The node block is read before this check, so a version outside 3 to 7 still gets its node data
  // but keeps the curve, end nodes and events it had.
  if (version < 3 || version > kSplineVersion) return;
  ChunkReader_ReadU32(r, &startNode);
  ChunkReader_ReadU32(r, &endNode);
  if (!OrientedSpline_Read(&curve, r)) {
    Console_PrintfNarrow("Spline %u: its curve does not read; the spline is left empty", guid);
    Spline_Clear(&curve);
    Array_Free(curve.keys);
    ChunkReader_SkipChecked(r, uint32_t(ChunkReader_BytesAvailable(r) & 0xFFFFFFFFu));
    return;
  }
  if (version == 4) EngineClass_AlignRead(r);
  if (version < 5) return;
  Heap_Free(events);
  events = nullptr;
  eventCount = 0;
  uint32_t count = 0;
  ChunkReader_ReadU32(r, &count);
  // The product is taken in 64 bits so that a huge count cannot wrap and pass. Three events of
  // version 7 need at least 42 bytes; with 40 left none is read and the rest is skipped.
  if (uint64_t(count) * SplineEventBytes(version) > ChunkReader_BytesAvailable(r)) {
    Console_PrintfNarrow("Spline %u: %u events past the end of its data dropped", guid, count);
    ChunkReader_SkipChecked(r, uint32_t(ChunkReader_BytesAvailable(r) & 0xFFFFFFFFu));
    return;
  }
  if (count) {
    events = static_cast<SplineEvent*>(Heap_AllocArray(sizeof(SplineEvent), count));
    if (!events) return;
    // The count is set only once the array exists, so a failed allocation leaves no events.
    eventCount = count;
  }
  for (uint32_t i = 0; i < eventCount; ++i) {
    SplineEvent& e = events[i];
    e = SplineEvent{};
    ChunkReader_ReadF32(r, &e.distance);
    uint16_t script = 0xFFFF;
    ChunkReader_ReadU16(r, &script);
    // Version 5 and 6 events hold this word too; it is read to keep the stream in step, then
    // dropped, leaving the script at 0xFFFF.
    if (version >= 7) e.script = script;
    if (version >= 6) ChunkReader_ReadU32(r, &e.eventFlags);
    ChunkReader_SkipString(r);
  }
  EngineClass_AlignRead(r);
}

void SplineEntity::SampleAtFraction(float f, Vec3* point, Quat* orientation) {
  const uint32_t n = curve.controlPointCount;
  if (n < 4 || curve.points.count < n) {
    // No segment: the spline's own position.
    *point = Vec3{position[0], position[1], position[2]};
    if (orientation) *orientation = Quat_Identity();
    return;
  }
  const float d = Spline_TotalLength(&curve) * f;
  if (d == 0.0f && f > 0.0f && orientation && curve.keys.count >= n - 2) {
    // A spline of no length is sampled by parameter, so the orientation
    // still turns along it.
    const float s = float(n - 3) * f;
    // Six control points make three segments. A fraction of 0.5 gives s = 1.5, segment 1 at t =
    // 0.5; a fraction of 1 gives s = 3, which the cap turns into segment 2 at t = 1, so keys[i +
    // 1] stays within the n - 2 keys checked above.
    uint32_t i = s >= float(n - 4) ? n - 4 : uint32_t(s);
    float t = s - float(i);
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    Spline_EvaluateSegment(&curve, int32_t(i), t, point);
    Quat_Slerp(orientation, curve.keys[i], curve.keys[i + 1], t);
    return;
  }
  if (orientation && curve.keys.count >= 2) {
    OrientedSpline_Evaluate(&curve, d, point, orientation);
    return;
  }
  // With fewer than two keys there is nothing to turn between, so the point still follows the
  // curve under an identity orientation.
  if (orientation) *orientation = Quat_Identity();
  Spline_PointAtDistance(&curve, d, point);
}

void Spline_RunEventScript(SplineEntity* s, uint32_t eventIndex) {
  if (eventIndex >= s->eventCount) return;
  const MessageScriptIndex index{s->events[eventIndex].script};
  MessageScript_RunByIndex(&index, s->guid, 0.0f);
}
