/*
 * Turns elapsed time into a fraction of a spline's length through a timing curve, for routes that
 * characters follow and for lift tracks. Constructors enter each spline in a table for its kind
 * and destructors take it out, which is what the GUID lookups and the lift path service rely on.
 * Loading must read fields in the order saving wrote them, with branches for older versions. A GS2
 * spline also owns a registry entry while its tree bit is set, so that bit and treeId must change
 * together.
 */
#include "entity/engine_classes/nodes/gs2_spline.h"

#include <new>

#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_registry.h"
#include "app/console.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/engine_classes/engine_classes.h"
#include "entity/engine_classes/nodes/gs2_node.h"
#include "entity/engine_classes/nodes/lift_node_entity.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/curve.h"
#include "foundation/streams/variant.h"
#include "network/base/net_message.h"

namespace {
constexpr const char* kGS2SplineTreePrefix = "GS2 Spline ";
constexpr const char* kGS2SplineTreeSuffix = " BT";
constexpr uint16_t kGS2SplineMessageForwardAll = 101;

ClassObjectTable* GS2SplineTable() {
  // Function-local statics are built on first use, so the table is ready for whichever spline is
  // constructed first, and its setup runs once.
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 128);
  (void)made;
  return &table;
}

ClassObjectTable* LiftSplineTable() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 64);
  (void)made;
  return &table;
}

// The GS2 node's forwarded types without 100.
bool GS2SplineForwards(uint16_t type) {
  switch (type) {
    case 58: case 66: case 99: case 103: case 105: case 106: case 110: case 120: case 150:
      return true;
    default:
      return type >= 122 && type <= 128;
  }
}

float SplineClamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// A flat curve of the default value over 0..1, clamped at 0 from below.
void TimedSplineInitCurve(Curve* c, uint32_t samples) {
  if (!c || !Curve_InitLinear(c, samples, kSplineTimingDefault, kSplineTimingDefault)) return;
  if (c->keys) {
    // The limits must be in place before Curve_ClampKeys below applies them. With the maximum flag
    // cleared, the large maximum is just a filler.
    c->keys->flags = (c->keys->flags | kCurveClampMin) & ~kCurveClampMax;
    c->keys->minimum = 0.0f;
    c->keys->maximum = 1e30f;
  }
  Curve_ClampKeys(c);
  Curve_UpdateEndKeys(c);
  Curve_Resample(c);
}
}  // namespace

// ---- the timing part ----------------------------------------------------------

TimedSplineEntity::TimedSplineEntity(EntityGuid id, uint16_t cls, uint32_t samples)
    : SplineEntity(id, cls), timing(Curve_New()) {
  TimedSplineInitCurve(timing, samples);
}

TimedSplineEntity::~TimedSplineEntity() { Curve_Delete(timing); }

void TimedSplineEntity::LoadTiming(ChunkReader* r) {
  Curve_Delete(timing);
  timing = Curve_New();
  if (!timing) return;
  // The range matches the 0..1 positions at which the curve is sampled. A refused curve is only
  // logged, and the caller goes on reading the fields behind it.
  timing->t0 = 0.0f;
  timing->t1 = 1.0f;
  if (!Curve_Load(timing, r)) Console_PrintfNarrow("Spline %u: timing curve refused", guid);
}

void TimedSplineEntity::SaveTiming(ChunkWriter* w) {
  // LoadTiming is not the mirror of this: it reads the curve alone, and the Load methods read the
  // flags before it and scale and duration after it.
  ChunkWriter_WriteU32(w, timingFlags);
  // A spline whose curve could not be made saves an empty one.
  const Curve empty;
  Curve_SaveKeys(timing ? timing : &empty, w);
  ChunkWriter_WriteF32(w, scale);
  ChunkWriter_WriteF32(w, duration);
}

float TimedSpline_Length(const TimedSplineEntity* s) {
  // A segment takes four control points; with fewer there is no length to measure.
  return s->curve.controlPointCount < 4 ? 0.0f : Spline_TotalLength(&s->curve);
}

namespace {
float TimedSample(const TimedSplineEntity* s, float u) { return s->timing ? Curve_SampleTable(s->timing, u) : 0.0f; }
float TimedIntegral(const TimedSplineEntity* s, float u) { return s->timing ? Curve_Integrate(s->timing, u) : 0.0f; }
// scale x (sample or integral at u) / L; 0 for a spline without length.
float TimedTravel(const TimedSplineEntity* s, float u, bool sample) {
  const float length = TimedSpline_Length(s);
  if (!(length > 0.0f)) return 0.0f;
  // With the curve as speed and scale as seconds, scale x integral is a distance, and dividing by
  // the length makes it a fraction. For a flat curve of 1.75, scale 4 and length 14, u = 0.5 gives
  // 4 x 0.875 / 14 = 0.25. The negated test above keeps a zero or NaN length out of the division.
  return s->scale * (sample ? TimedSample(s, u) : TimedIntegral(s, u)) / length;
}
}  // namespace

float GS2Spline_FractionAt(const GS2Spline* s, float time) {
  const uint32_t f = s->timingFlags;
  // The flag bits differ between the two spline kinds: 0x8 means direct here but sample for a lift
  // spline, and 0x10 means by duration here but direct there.
  const bool direct = (f & 0x8u) != 0, byDuration = (f & 0x10u) != 0, sample = (f & 0x100u) != 0;
  // Duration is checked only in the modes that divide by it, but scale must be positive even in
  // direct mode, which does not use it.
  if (((direct || byDuration) && s->duration <= 0.0f) || s->scale <= 0.0f) return 0.0f;
  if (direct) return TimedSample(s, SplineClamp01(time / s->duration));
  const float u = SplineClamp01(time / (byDuration ? s->duration : s->scale));
  return TimedTravel(s, u, sample);
}

float LiftSpline_FractionAt(const LiftSplineEntity* s, float time) {
  const uint32_t f = s->timingFlags;
  const bool byDuration = (f & 0x4u) != 0, sample = (f & 0x8u) != 0, direct = (f & 0x10u) != 0;
  // The linear fallback wins over direct mode when both bits are set. With duration 8 and no
  // scale, time 2 gives 0.25 and time 20 gives 1. Further down, unlike for the GS2 spline, time is
  // not clamped before the curve is read.
  if (((byDuration || direct) && s->duration <= 0.0f) || s->scale <= 0.0f) {
    // Without a scale, plain linear travel over the duration.
    if (byDuration && s->duration > 0.0f && s->scale <= 0.0f) return SplineClamp01(time / s->duration);
    return 0.0f;
  }
  if (direct) return TimedSample(s, time / s->duration);
  const float u = time / (byDuration ? s->duration : s->scale);
  return TimedTravel(s, u, sample);
}

// ---- GS2 spline --------------------------------------------------------------------

GS2Spline::GS2Spline(EntityGuid id, uint16_t cls) : TimedSplineEntity(id, cls, 32) {
  timingFlags |= kGS2SplineFlagDefault;
  ClassObjectTable_Insert(GS2SplineTable(), this);
}

GS2Spline::~GS2Spline() {
  // Without the bit, treeId is no registration of this spline, and removing it could hit another
  // owner's tree.
  if (timingFlags & kGS2SplineFlagTree) BTDefinitionRegistry_Remove(treeId);
  List_ClearNoThrow(&attached);
  ClassObjectTable_Remove(GS2SplineTable(), this);
}

Entity* GS2Spline_Create(EntityGuid guid) { return new (std::nothrow) GS2Spline(guid); }

GS2Spline* GS2Spline_FindById(EntityGuid guid) {
  // The cast holds because only the GS2Spline constructor inserts into this table.
  return static_cast<GS2Spline*>(ClassObjectTable_Find(GS2SplineTable(), guid));
}

void GS2Spline_Attach(GS2Spline* s, EntityGuid guid) {
  // State and list are updated before the event fires, so whatever it triggers already finds the
  // newcomer at the head.
  s->SetOccupied(true);
  List_PushFront(&s->attached, int32_t(guid));
  EngineClass_FireEventLinks(s, kGS2EventAttached);
}

bool GS2Spline::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  if (nameHash == kGS2PropFirstAttached) {
    GS2_FirstAttachedProperty(&attached, out);
    return true;
  }
  return SplineEntity::GetProperty(nameHash, out, argument);
}

bool GS2Spline::HandleMessage(NetMessage* m) {
  if (!m) return false;
  bool consumed = false;
  if (timingFlags & kGS2SplineFlagTree)
    if (BTDefNode* root = GS2Tree_Root(treeId)) consumed = root->HandleMessage(m);
  // Forwarding happens even if the tree consumed the message, and counts as handled even with
  // nobody attached. The base class sees only messages that neither the tree nor the forwarding
  // took.
  if (GS2SplineForwards(m->type) || m->type == kGS2SplineMessageForwardAll) {
    GS2_ForwardToAttached(&attached, m, guid);
    return true;
  }
  if (consumed) return true;
  return SplineEntity::HandleMessage(m);
}

void GS2Spline::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kGS2SplineVersion);
  SplineEntity::Save(w);
  SaveTiming(w);
  GS2_SaveAttached(w, &attached);
  if (timingFlags & kGS2SplineFlagTree) GS2Tree_Write(w, treeId);
  else ChunkWriter_WriteU32(w, treeId);
  ChunkWriter_WriteU16(w, 0);
}

void GS2Spline::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  SplineEntity::Load(r);
  if (version != 4 && version != 5) return;
  // The tree of an earlier load must go before the flags are overwritten, as the old bit tells
  // whether treeId is registered.
  if (timingFlags & kGS2SplineFlagTree) BTDefinitionRegistry_Remove(treeId);
  ChunkReader_ReadU32(r, &timingFlags);
  LoadTiming(r);
  ChunkReader_ReadF32(r, &scale);
  ChunkReader_ReadF32(r, &duration);
  GS2_LoadAttached(r, &attached, guid);
  treeId = 0;
  if (version == 4) {
    uint32_t dropped = 0;
    ChunkReader_ReadU32(r, &dropped);
    // In version 4 the stored bit is not relied on: it is set again only if a nested tree was read
    // and registered.
    timingFlags &= ~kGS2SplineFlagTree;
    if (GS2Tree_ReadNested(r, kGS2SplineTreePrefix, guid, kGS2SplineTreeSuffix, &treeId))
      timingFlags |= kGS2SplineFlagTree;
  } else if (timingFlags & kGS2SplineFlagTree) {
    if (!GS2Tree_Read(r, kGS2SplineTreePrefix, guid, kGS2SplineTreeSuffix, &treeId))
      timingFlags &= ~kGS2SplineFlagTree;
  } else {
    // This plain number is kept so that Save can write it back in the same place.
    ChunkReader_ReadU32(r, &treeId);
  }
  uint16_t dropped16 = 0;
  ChunkReader_ReadU16(r, &dropped16);
}

// ---- lift spline ----------------------------------------------------------------------

LiftSplineEntity::LiftSplineEntity(EntityGuid id, uint16_t cls) : TimedSplineEntity(id, cls, 16) {
  // The view's methods use owner without a null check, so it is set before the table makes the
  // spline findable.
  view.owner = this;
  view.guid = guid;
  ClassObjectTable_Insert(LiftSplineTable(), this);
}

LiftSplineEntity::~LiftSplineEntity() { ClassObjectTable_Remove(LiftSplineTable(), this); }

Entity* LiftSplineEntity_Create(EntityGuid guid) { return new (std::nothrow) LiftSplineEntity(guid); }

LiftSplineEntity* LiftSpline_FindById(EntityGuid guid) {
  return static_cast<LiftSplineEntity*>(ClassObjectTable_Find(LiftSplineTable(), guid));
}

void LiftSplineEntity::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kLiftSplineVersion);
  SplineEntity::Save(w);
  SaveTiming(w);
}

void LiftSplineEntity::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  SplineEntity::Load(r);
  // The base Load has just filled these fields, so the view is refreshed here, even when the
  // version is then rejected.
  view.guid = guid;
  view.startNode = startNode;
  view.endNode = endNode;
  if (version > kLiftSplineVersion) return;
  ChunkReader_ReadU32(r, &timingFlags);
  // Bit 0x10 would switch LiftSpline_FractionAt to direct mode, so it is dropped for versions 0
  // and 1.
  if (version <= 1) timingFlags &= ~0x10u;
  LoadTiming(r);
  ChunkReader_ReadF32(r, &scale);
  if (version >= 1) {
    ChunkReader_ReadF32(r, &duration);
    return;
  }
  uint32_t pairs = 0;
  ChunkReader_ReadU32(r, &pairs);
  // Version 0 has 8-byte pairs in place of a duration. The count is capped by the bytes left: 1000
  // pairs with 80 bytes remaining skip 80, and the product cannot overflow.
  const uint64_t room = ChunkReader_BytesAvailable(r) / 8;
  ChunkReader_SkipChecked(r, uint32_t((pairs < room ? pairs : room) * 8));
}

bool LiftSplineView::IsRunning() { return EntityCore_IsRunning(owner); }
float LiftSplineView::TravelTime() { return (owner->timingFlags & 0x4u) ? owner->duration : owner->scale; }
float LiftSplineView::Length() { return TimedSpline_Length(owner); }
float LiftSplineView::TimeToPosition(float time) { return LiftSpline_FractionAt(owner, time) * Length(); }
void LiftSplineView::Evaluate(float position, Vec3* outPosition, Quat* inOutRotation) {
  // Evaluation works on a copy, so the caller's rotation changes only if it succeeded and the
  // curve has at least two keys.
  Quat q = *inOutRotation;
  if (OrientedSpline_Evaluate(&owner->curve, position, outPosition, &q) >= 0.0f && owner->curve.keys.count >= 2)
    *inOutRotation = q;
}

// ---- the lifts' path service ------------------------------------------------------------

namespace {
class EngineLiftPaths : public LiftPathService {
 public:
  LiftNode* FindNode(EntityGuid guid) override {
    LiftNodeEntity* n = LiftNode_FindById(guid);
    if (!n) return nullptr;
    // The view is refilled on each lookup, so later changes to the node's flags or links show up
    // only after another FindNode. It lives inside the node and must not outlive it.
    n->liftView.entity = n;
    n->liftView.guid = n->guid;
    n->liftView.nodeFlags = uint8_t(n->liftFlags);
    n->liftView.splineCount = n->nodeLinks ? n->LinkCount() : 0;
    n->liftView.splines = n->nodeLinks;
    return &n->liftView;
  }
  LiftSpline* FindSpline(EntityGuid guid) override {
    LiftSplineEntity* s = LiftSpline_FindById(guid);
    return s ? &s->view : nullptr;
  }
  uint32_t SplineCount() override { return uint32_t(ClassObjectTable_Count(LiftSplineTable())); }
  LiftSpline* SplineAt(uint32_t index) override {
    // Each call walks from the start in table order, so an index is no lasting handle once splines
    // come or go. An index past the end gives null.
    ClassObjectTableWalk walk(LiftSplineTable());
    uint32_t i = 0;
    while (Entity* e = walk.Next())
      if (i++ == index) return &static_cast<LiftSplineEntity*>(e)->view;
    return nullptr;
  }
};
EngineLiftPaths g_engineLiftPaths;
}  // namespace

void LiftSplines_InstallPathService() { LiftPathService_Install(&g_engineLiftPaths); }
LiftPathService* LiftSplines_PathService() { return &g_engineLiftPaths; }
