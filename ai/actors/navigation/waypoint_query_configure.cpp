// The queries' side of their definitions: Configure takes a definition's
// settings (bindings resolved in the owner node's context), CreateDef makes
// the matching definition and WriteDef stores the current settings into it
// as constants (radii from the squared fields).
#include <cmath>

#include "ai/actors/navigation/nav_service.h"
#include "ai/actors/navigation/waypoint_graph.h"
#include "ai/actors/navigation/waypoint_query_def.h"
#include "ai/actors/navigation/waypoint_query_node.h"
#include "foundation/math/vec.h"

namespace {

// The value of a binding when it has the type, else null (v released by the
// caller).
const Variant* EvalTyped(const BTParam* p, BTNode* owner, VariantPtr* v, int32_t type) {
  // The returned pointer belongs to v, so a caller copies the payload out before releasing v. A
  // failed evaluation, an empty result and a value of another type all come back as null.
  if (!BTParam_Evaluate(p, owner, v, nullptr) || !v->value || v->value->TypeId() != type) return nullptr;
  return v->value;
}

// Leaves out untouched and returns false when the binding gives no vec3; the Configure methods
// rely on this to keep a query's earlier point.
bool EvalPoint(const BTParam* p, BTNode* owner, Vec3* out) {
  VariantPtr v{nullptr};
  const Variant* x = EvalTyped(p, owner, &v, kVariantType_Vec3);
  if (x) {
    const VariantVec3 q = static_cast<const VariantVec3Value*>(x)->payload;
    *out = Vec3{q.x, q.y, q.z};
  }
  // Released on the failure path too, since v may still hold a value of the wrong type. The return
  // below only compares x with null and does not read through it.
  VariantPtr_Release(&v);
  return x != nullptr;
}

// Accepts a float variant alone: a value of another type is refused, not converted.
bool EvalDistance(const BTParam* p, BTNode* owner, float* out) {
  VariantPtr v{nullptr};
  const Variant* x = EvalTyped(p, owner, &v, kVariantType_Float);
  if (x) *out = static_cast<const VariantFloat*>(x)->payload;
  VariantPtr_Release(&v);
  return x != nullptr;
}

// Destructing first gives up the old binding, so a parameter that the tree used to resolve becomes
// a fixed point.
void SetPoint(BTParam* p, const Vec3& value) {
  BTParam_Destruct(p);
  BTParam_InitConstVec3(p, value);
}

// Follows the order of SetPoint: destruct, initialise, mark as constant, and only then store the
// value.
void SetDistance(BTParam* p, float value) {
  BTParam_Destruct(p);
  BTParam_Init(p);
  p->kind = kBTParamConstant;
  VariantPtr_SetFloat(&p->value, value);
}

// Turns a stored square back into a radius: 25 gives 5. Zero, negative and NaN input fail the
// comparison and give 0, so no root of a negative number is taken.
float RootOf(float squared) { return squared > 0.0f ? std::sqrt(squared) : 0.0f; }

// Copies the plain settings and resolves the three bindings; one that does not resolve leaves the
// query's previous value in place. The query's filter must be set beforehand, because it decides
// which waypoint the exposure point snaps to.
void ConfigureModifiers(PathModifiers* m, const PathModifierFields& d, BTNode* owner, const WaypointFilter* filter) {
  m->exposureEnabled = d.exposureEnabled;
  m->exposureWeight = d.exposureWeight;
  m->exposureWhenHidden = d.exposureWhenHidden;
  Vec3 point;
  // Only the index of the nearest waypoint is kept, not the point. If it is kWaypointNone,
  // PathModifiers_Check switches the section off when the query starts.
  if (EvalPoint(&d.exposurePoint, owner, &point)) m->exposureWaypoint = Waypoint_FindNearest(point, filter);
  m->clearanceEnabled = d.clearanceEnabled;
  m->clearanceWeight = d.clearanceWeight;
  m->clearanceReference = d.clearanceReference;
  m->avoidEnabled = d.avoidEnabled;
  m->avoidWeight = d.avoidWeight;
  float radius = 0.0f;
  // Squared here so that link costs can work on squared distances. The sign is lost: -3 and 3 both
  // become 9 and are written back as 3.
  if (EvalDistance(&d.avoidRadius, owner, &radius)) m->avoidRadiusSq = radius * radius;
  if (EvalPoint(&d.avoidPoint, owner, &point)) m->avoidPoint = point;
}

// The flags written are the current ones, so a section that PathModifiers_Check has switched off
// since Configure is stored as off.
void WriteModifiers(const PathModifiers& m, PathModifierFields* d) {
  d->exposureEnabled = m.exposureEnabled;
  d->exposureWeight = m.exposureWeight;
  d->exposureWhenHidden = m.exposureWhenHidden;
  const WaypointTable* t = WaypointTable_Get();
  // The definition receives the waypoint's position, which may differ from the point first
  // configured. Without a table, or with an index past its end, it keeps the point it had.
  if (t->waypoints && m.exposureWaypoint < t->count)
    SetPoint(&d->exposurePoint, Waypoint_Position(t->waypoints[m.exposureWaypoint]));
  d->clearanceEnabled = m.clearanceEnabled;
  d->clearanceWeight = m.clearanceWeight;
  d->clearanceReference = m.clearanceReference;
  d->avoidEnabled = m.avoidEnabled;
  d->avoidWeight = m.avoidWeight;
  SetDistance(&d->avoidRadius, RootOf(m.avoidRadiusSq));
  SetPoint(&d->avoidPoint, m.avoidPoint);
}

// The leave-radius part every query of 50 to 53 shares.
void ConfigureLeave(LeaveRadiusQuery* q, const LeaveRadiusDef& d, BTNode* owner) {
  Vec3 centre;
  if (EvalPoint(&d.centre, owner, &centre)) q->centre = centre;
  // radius and radiusSq must change together: the heuristic subtracts from the first while the
  // goal test compares with the second. A radius of 20 is held beside 400.
  q->radius = d.radius;
  q->radiusSq = d.radius * d.radius;
}

void WriteLeave(const LeaveRadiusQuery& q, LeaveRadiusDef* d) {
  SetPoint(&d->centre, q.centre);
  // Taken from radiusSq, the value the goal test uses, so code that changes only radius has no
  // effect on what is written.
  d->radius = RootOf(q.radiusSq);
}

}  // namespace

// A null query or definition makes this a silent no-op; nothing tells the caller that no settings
// were taken.
void WaypointQueryNode_Configure(WaypointQueryNode* q, BTNode* owner, const WaypointQueryDef* definition) {
  if (q && definition) q->Configure(owner, definition);
}
// The new definition carries its constructor defaults only; WaypointQueryNode_WriteDef has to
// follow to put the query's settings into it.
WaypointQueryDef* WaypointQueryNode_CreateDef(const WaypointQueryNode* q) { return q ? q->CreateDef() : nullptr; }
void WaypointQueryNode_WriteDef(const WaypointQueryNode* q, WaypointQueryDef* definition) {
  if (q && definition) q->WriteDef(definition);
}

// ---- 11 from 10 -----------------------------------------------------------------------------

void PathToPointModifiedQuery::Configure(BTNode* owner, const WaypointQueryDef* d) {
  // The type test is also false for null, so it covers both cases. A definition of type 11 does
  // not answer to 10 and is ignored here.
  if (!WaypointQueryDef_IsA(d, 10)) return;
  // PathModifierFields is the second base of PathModifiersDef, so the cast must name the full
  // class for the address to be adjusted correctly.
  ConfigureModifiers(&modifiers, *static_cast<const PathModifiersDef*>(d), owner, filter);
}
WaypointQueryDef* PathToPointModifiedQuery::CreateDef() const { return NavService_CreateQueryDef(10); }
void PathToPointModifiedQuery::WriteDef(WaypointQueryDef* d) const {
  if (WaypointQueryDef_IsA(d, 10)) WriteModifiers(modifiers, static_cast<PathModifiersDef*>(d));
}

// ---- 12 from 11 -----------------------------------------------------------------------------

void PathToPointBandQuery::Configure(BTNode* owner, const WaypointQueryDef* d) {
  if (!WaypointQueryDef_IsA(d, 11)) return;
  const auto* band = static_cast<const PathBandDef*>(d);
  Vec3 centre;
  if (EvalPoint(&band->bandCentre, owner, &centre)) bandCentre = centre;
  // LinkCost compares squared distances with this value; WriteDef takes the root again.
  bandRadiusSq = band->bandRadius * band->bandRadius;
  weightInside = band->weightInside;
  weightOutside = band->weightOutside;
}
WaypointQueryDef* PathToPointBandQuery::CreateDef() const { return NavService_CreateQueryDef(11); }
void PathToPointBandQuery::WriteDef(WaypointQueryDef* d) const {
  if (!WaypointQueryDef_IsA(d, 11)) return;
  auto* band = static_cast<PathBandDef*>(d);
  SetPoint(&band->bandCentre, bandCentre);
  band->bandRadius = RootOf(bandRadiusSq);
  band->weightInside = weightInside;
  band->weightOutside = weightOutside;
}

// ---- 50 to 53 -------------------------------------------------------------------------------

void LeaveRadiusQuery::Configure(BTNode* owner, const WaypointQueryDef* d) {
  // Definitions 51 to 53 answer to 50 as well, so this takes the leave-radius part of any of them
  // and ignores their other settings.
  if (WaypointQueryDef_IsA(d, 50)) ConfigureLeave(this, *static_cast<const LeaveRadiusDef*>(d), owner);
}
WaypointQueryDef* LeaveRadiusQuery::CreateDef() const { return NavService_CreateQueryDef(50); }
void LeaveRadiusQuery::WriteDef(WaypointQueryDef* d) const {
  if (WaypointQueryDef_IsA(d, 50)) WriteLeave(*this, static_cast<LeaveRadiusDef*>(d));
}

void LeaveRadiusModifiedQuery::Configure(BTNode* owner, const WaypointQueryDef* d) {
  if (!WaypointQueryDef_IsA(d, 51)) return;
  const auto* m = static_cast<const LeaveRadiusModifiersDef*>(d);
  // The one definition serves both calls: it converts to its LeaveRadiusDef base here and to its
  // PathModifierFields base on the next line.
  ConfigureLeave(this, *m, owner);
  ConfigureModifiers(&modifiers, *m, owner, filter);
}
WaypointQueryDef* LeaveRadiusModifiedQuery::CreateDef() const { return NavService_CreateQueryDef(51); }
void LeaveRadiusModifiedQuery::WriteDef(WaypointQueryDef* d) const {
  if (!WaypointQueryDef_IsA(d, 51)) return;
  auto* m = static_cast<LeaveRadiusModifiersDef*>(d);
  WriteLeave(*this, m);
  WriteModifiers(modifiers, m);
}

void LeaveInDirectionQuery::Configure(BTNode* owner, const WaypointQueryDef* d) {
  if (!WaypointQueryDef_IsA(d, 52)) return;
  const auto* l = static_cast<const LeaveInDirectionDef*>(d);
  ConfigureLeave(this, *l, owner);
  Vec3 v;
  // Stored as evaluated, without normalising. The 0 to 2 range of Waypoint_DirectionCost holds for
  // a direction of unit length.
  if (EvalPoint(&l->direction, owner, &v)) direction = v;
}
WaypointQueryDef* LeaveInDirectionQuery::CreateDef() const { return NavService_CreateQueryDef(52); }
void LeaveInDirectionQuery::WriteDef(WaypointQueryDef* d) const {
  if (!WaypointQueryDef_IsA(d, 52)) return;
  auto* l = static_cast<LeaveInDirectionDef*>(d);
  WriteLeave(*this, l);
  SetPoint(&l->direction, direction);
}

void LeaveRadiusTetheredQuery::Configure(BTNode* owner, const WaypointQueryDef* d) {
  if (!WaypointQueryDef_IsA(d, 53)) return;
  const auto* l = static_cast<const LeaveRadiusTetheredDef*>(d);
  ConfigureLeave(this, *l, owner);
  Vec3 v;
  if (EvalPoint(&l->tetherPoint, owner, &v)) tetherPoint = v;
  tetherRadiusSq = l->tetherRadius * l->tetherRadius;
}
WaypointQueryDef* LeaveRadiusTetheredQuery::CreateDef() const { return NavService_CreateQueryDef(53); }
void LeaveRadiusTetheredQuery::WriteDef(WaypointQueryDef* d) const {
  if (!WaypointQueryDef_IsA(d, 53)) return;
  auto* l = static_cast<LeaveRadiusTetheredDef*>(d);
  WriteLeave(*this, l);
  SetPoint(&l->tetherPoint, tetherPoint);
  l->tetherRadius = RootOf(tetherRadiusSq);
}

// ---- floods ---------------------------------------------------------------------------------

void FloodQuery::Configure(BTNode*, const WaypointQueryDef* d) {
  // maxCost is a plain number and not a binding, so no owner node is needed. Definitions 101 and
  // 102 pass the test too, through their bases.
  if (WaypointQueryDef_IsA(d, 100)) maxCost = static_cast<const FloodDef*>(d)->maxCost;
}
WaypointQueryDef* FloodQuery::CreateDef() const { return NavService_CreateQueryDef(100); }
void FloodQuery::WriteDef(WaypointQueryDef* d) const {
  if (WaypointQueryDef_IsA(d, 100)) static_cast<FloodDef*>(d)->maxCost = maxCost;
}

// Takes only the direction; the maxCost that the definition inherits from FloodDef is not read
// here, and WriteDef leaves it as it was.
void DirectedFloodQuery::Configure(BTNode* owner, const WaypointQueryDef* d) {
  if (!WaypointQueryDef_IsA(d, 101)) return;
  Vec3 v;
  if (EvalPoint(&static_cast<const DirectedFloodDef*>(d)->direction, owner, &v)) direction = v;
}
WaypointQueryDef* DirectedFloodQuery::CreateDef() const { return NavService_CreateQueryDef(101); }
void DirectedFloodQuery::WriteDef(WaypointQueryDef* d) const {
  if (WaypointQueryDef_IsA(d, 101)) SetPoint(&static_cast<DirectedFloodDef*>(d)->direction, direction);
}

void DirectedFloodExitQuery::Configure(BTNode* owner, const WaypointQueryDef* d) {
  if (!WaypointQueryDef_IsA(d, 102)) return;
  // The base call repeats the type test with 101, which a 102 definition passes because its class
  // derives from DirectedFloodDef.
  DirectedFloodQuery::Configure(owner, d);
  const float r = static_cast<const DirectedFloodExitDef*>(d)->exitRadius;
  exitRadiusSq = r * r;
}
WaypointQueryDef* DirectedFloodExitQuery::CreateDef() const { return NavService_CreateQueryDef(102); }
void DirectedFloodExitQuery::WriteDef(WaypointQueryDef* d) const {
  if (!WaypointQueryDef_IsA(d, 102)) return;
  DirectedFloodQuery::WriteDef(d);
  static_cast<DirectedFloodExitDef*>(d)->exitRadius = RootOf(exitRadiusSq);
}
