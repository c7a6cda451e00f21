// The game's navigation service, its query settings and its waypoint
// queries (see the header).
#include "ai/actors/brains/ai_navigation.h"

#include <cmath>
#include <new>

#include "ai/actors/navigation/waypoint_graph.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "foundation/math/vec.h"
#include "foundation/navigation/waypoint_dir_table.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/tasks/search_context.h"

namespace {

const WaypointTable* Table() { return WaypointTable_Get(); }
// False while no table is loaded, so test an index here before passing it to PositionOf, which
// checks nothing.
bool Valid(uint32_t i) { return Table()->waypoints && i < Table()->count; }
Vec3 PositionOf(uint32_t i) { return Waypoint_Position(Table()->waypoints[i]); }

// Version 0 alone lets the fields behind it be read. A short stream and any other version give
// different results, so a caller can tell a cut record from one it does not know.
WaypointQueryDefRead ReadVersion(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return kQueryDefShort;
  return version == 0 ? kQueryDefRead : kQueryDefStopped;
}

WaypointQueryDefRead ReadParam(BTParam* p, ChunkReader* reader) {
  return BTParam_Load(p, reader) ? kQueryDefRead : kQueryDefShort;
}

void InitPointBinding(BTParam* p) { BTParam_InitConstVec3(p, Vec3{0.0f, 0.0f, 0.0f}); }

// Builds the query in the caller's block without allocating. A type that outgrows the 168 bytes
// fails to compile instead of writing past the block.
template <class T>
WaypointQueryNode* Make(void* memory) {
  static_assert(sizeof(T) <= 168, "a query must fit its pool block");
  return new (memory) T();
}

}  // namespace

// Leaves the calling Read on the first step that is not kQueryDefRead. Fields read by earlier
// steps keep their new values, so a failed Read can leave a setting partly changed.
#define AI_QUERY_DEF_STEP(expr)                \
  do {                                         \
    const WaypointQueryDefRead step_ = (expr); \
    if (step_ != kQueryDefRead) return step_;  \
  } while (0)

// ---- settings -------------------------------------------------------------------------------

AIPointBindingDef::AIPointBindingDef() : WaypointQueryDef(1000) {
  VariantPtr_SetVec3(&value, 0.0f, 0.0f, 0.0f);
  InitPointBinding(&binding);
}

AIPointBindingDef::~AIPointBindingDef() {
  VariantPtr_Release(&value);
  BTParam_Destruct(&binding);
}

// This record has no version word in front, unlike 1001 and 1002, so the binding's bytes start at
// once.
WaypointQueryDefRead AIPointBindingDef::Read(ChunkReader* reader) { return ReadParam(&binding, reader); }
void AIPointBindingDef::Write(ChunkWriter* writer) const { BTParam_Save(&binding, writer); }

WaypointQueryDefRead AIRadiusSideDef::Read(ChunkReader* reader) {
  AI_QUERY_DEF_STEP(ReadVersion(reader));
  AI_QUERY_DEF_STEP(FloodDef::Read(reader));
  RecordReader in{reader};
  const uint8_t flag = in.U8();
  if (!in.ok) return kQueryDefShort;
  // Taken over only once the byte has been read, so a record that ends early keeps the old side
  // even though its radius part has already been loaded.
  side = flag;
  return kQueryDefRead;
}

void AIRadiusSideDef::Write(ChunkWriter* writer) const {
  ChunkWriter_WriteU32(writer, 0);
  FloodDef::Write(writer);
  // Only the low byte is stored: side 1 comes back as 1, but 256 would come back as 0.
  ChunkWriter_WriteU8(writer, uint8_t(side));
}

AIRadiusDirectionDef::AIRadiusDirectionDef() : AIRadiusSideDef(1002) {
  InitPointBinding(&from);
  InitPointBinding(&to);
}

AIRadiusDirectionDef::~AIRadiusDirectionDef() {
  BTParam_Destruct(&from);
  BTParam_Destruct(&to);
}

// Versions nest here: this record's own version comes first, then the 1001 record with its
// version, then the two bindings. Write has to keep exactly this order.
WaypointQueryDefRead AIRadiusDirectionDef::Read(ChunkReader* reader) {
  AI_QUERY_DEF_STEP(ReadVersion(reader));
  AI_QUERY_DEF_STEP(AIRadiusSideDef::Read(reader));
  AI_QUERY_DEF_STEP(ReadParam(&from, reader));
  return ReadParam(&to, reader);
}

void AIRadiusDirectionDef::Write(ChunkWriter* writer) const {
  ChunkWriter_WriteU32(writer, 0);
  AIRadiusSideDef::Write(writer);
  BTParam_Save(&from, writer);
  BTParam_Save(&to, writer);
}

#undef AI_QUERY_DEF_STEP

// ---- floods ---------------------------------------------------------------------------------

bool AIFloodQuery::IsTarget(const NavLinkContext& c) const {
  // The flood's test is const; the game's visits keep their best finds.
  return const_cast<AIFloodQuery*>(this)->Visit(c.fromIndex, c.record ? c.record->g : 0.0f);
}

Vec3 AIFloodQuery::StartPoint() const {
  return Valid(startWaypoint) ? PositionOf(startWaypoint) : Vec3{0.0f, 0.0f, 0.0f};
}

// Returns false for every waypoint, so the flood runs to its end and all candidates are scored.
// Scores 5, 9, 7 leave 9 and 7: the 9 pushes the 5 down to second place, then the 7 replaces it. A
// score of 0 is never kept, because both places start at 0 and the tests are strict.
bool AIBestScoreQuery::Visit(uint32_t waypoint, float) {
  context.candidateWaypoint = uint16_t(waypoint);
  if (!score) return false;
  const uint32_t s = score(&context, waypoint);
  if (s > bestScore[0]) {
    // The old best moves down before it is overwritten; in the other order both places would hold
    // the new waypoint.
    bestScore[1] = bestScore[0];
    bestWaypoint[1] = bestWaypoint[0];
    bestScore[0] = s;
    bestWaypoint[0] = uint16_t(waypoint);
  } else if (s > bestScore[1]) {
    bestScore[1] = s;
    bestWaypoint[1] = uint16_t(waypoint);
  }
  return false;
}

void AIFarthestOnSideQuery::Configure(BTNode* owner, const WaypointQueryDef* d) {
  FloodQuery::Configure(owner, d);
  // Any nonzero flag counts as 1. A 1002 setting passes this test too, since it answers to 1001,
  // while a plain radius setting leaves the side as it was.
  if (WaypointQueryDef_IsA(d, 1001)) side = static_cast<const AIRadiusSideDef*>(d)->side != 0 ? 1 : 0;
}

WaypointQueryDef* AIFarthestOnSideQuery::CreateDef() const { return NavService_CreateQueryDef(1001); }

void AIFarthestOnSideQuery::WriteDef(WaypointQueryDef* d) const {
  FloodQuery::WriteDef(d);
  if (WaypointQueryDef_IsA(d, 1001)) static_cast<AIRadiusSideDef*>(d)->side = side;
}

// The table is asked from the candidate towards the start, not from the start outwards. Side 1
// keeps the waypoints it does not report as out of range, side 0 the others.
bool AIFarthestOnSideQuery::OnSide(uint32_t waypoint) const {
  NavSystem* nav = NavSystem_Get();
  const bool beyond = WaypointDirTable_OutOfRange(nav ? nav->DirTable() : nullptr, waypoint, startWaypoint);
  return side ? !beyond : beyond;
}

bool AIFarthestOnSideQuery::Visit(uint32_t waypoint, float cost) {
  // The cheap cost test comes before the table lookup. As bestCost starts at 0 and the test is
  // strict, a waypoint reached at cost 0 cannot win, and of two equal costs the first one visited
  // stays.
  if (!(cost > bestCost) || !OnSide(waypoint)) return false;
  bestCost = cost;
  bestWaypoint = uint16_t(waypoint);
  bestPosition = PositionOf(waypoint);
  return false;
}

void AIFarthestAlongQuery::Configure(BTNode* owner, const WaypointQueryDef* d) {
  AIFarthestOnSideQuery::Configure(owner, d);
  if (!WaypointQueryDef_IsA(d, 1002)) return;
  const auto* p = static_cast<const AIRadiusDirectionDef*>(d);
  // Cleared first so that a query configured again does not keep its last direction when either
  // point cannot be evaluated. With points (0,0,0) and (10,0,0) the result is (1,0,0).
  direction = Vec3{0.0f, 0.0f, 0.0f};
  Vec3 a, b;
  if (BTParam_EvalPoint(&p->from, owner, &a) && BTParam_EvalPoint(&p->to, owner, &b)) {
    direction = Vec3_Sub(b, a);
    Vec3_Normalize(&direction);
  }
}

WaypointQueryDef* AIFarthestAlongQuery::CreateDef() const { return NavService_CreateQueryDef(1002); }

bool AIFarthestAlongQuery::Visit(uint32_t waypoint, float cost) {
  Vec3 u = Vec3_Sub(PositionOf(waypoint), StartPoint());
  Vec3_Normalize(&u);
  const float s = Vec3_Dot(u, direction) * cost;
  if (s > bestCost && OnSide(waypoint)) {
    bestCost = cost;
    bestWaypoint = uint16_t(waypoint);
    bestPosition = PositionOf(waypoint);
  }
  return AIFarthestOnSideQuery::Visit(waypoint, cost);
}

// ---- 2001 -----------------------------------------------------------------------------------

void AIAvoidThreatQuery::Configure(BTNode* owner, const WaypointQueryDef* d) {
  if (!WaypointQueryDef_IsA(d, 1000)) return;
  Vec3 point;
  if (BTParam_EvalPoint(&static_cast<const AIPointBindingDef*>(d)->binding, owner, &point))
    threatWaypoint = Waypoint_FindNearest(point, filter);
}

WaypointQueryDef* AIAvoidThreatQuery::CreateDef() const { return NavService_CreateQueryDef(1000); }

// Writes the position of the threat's waypoint, which can differ from the point that was bound.
// Without a valid threat waypoint the value and its state are left alone.
void AIAvoidThreatQuery::WriteDef(WaypointQueryDef* d) const {
  if (!WaypointQueryDef_IsA(d, 1000) || !Valid(threatWaypoint)) return;
  auto* p = static_cast<AIPointBindingDef*>(d);
  const Vec3 at = PositionOf(threatWaypoint);
  VariantPtr_SetVec3(&p->value, at.x, at.y, at.z);
  p->valueState = 3;
}

// A quarter of the straight distance to the goal: 40 units away gives 10. Raising the factor pulls
// the search harder towards the goal, at the risk of overrating the remaining cost and missing
// cheaper detours.
float AIAvoidThreatQuery::Heuristic(const NavLinkContext& c) const {
  return Vec3_Length(Vec3_Sub(Waypoint_Position(*c.from), goalPosition)) * 0.25f;
}

float AIAvoidThreatQuery::LinkCost(const NavLinkContext& c) const {
  // The link is charged for the waypoint it leads to; a context without a target is charged for
  // the one it is at.
  const uint32_t w = c.to ? c.toIndex : c.fromIndex;
  const AINavigationService* nav = AINavigation_Get();
  const float weight = nav ? nav->costWeight : 5.0f;
  // The cost bytes the service was given, else the level table's
  // per-waypoint bytes (which a loaded "NAV1" chunk leaves at 0).
  const WaypointTable* table = WaypointTable_Get();
  // The byte array and its count are picked by the same flag, so the bound checked below belongs
  // to the array that is read. A waypoint beyond it gets cost byte 0.
  const bool own = nav && nav->waypointCosts;
  const uint8_t* costs = own ? nav->waypointCosts : table ? table->states : nullptr;
  const uint32_t costCount = own ? nav->waypointCostCount : table ? table->count : 0;
  const uint8_t costByte = costs && w < costCount ? costs[w] : 0;
  // Cost byte 3 at weight 5 with a link cost of 250 gives 15 + 2.5 = 17.5.
  float cost = float(costByte) * weight + (c.link ? float(c.link->cost) * 0.01f : 0.0f);
  // Without a threat waypoint there is nothing to keep away from: the base
  // cost (reading the row of waypoint 0xFFFF would run past the table).
  NavSystem* system = NavSystem_Get();
  const WaypointDirTable* dir = system ? system->DirTable() : nullptr;
  // The direction table has its own node count, so a waypoint valid in the waypoint table is still
  // checked against it before its row is read.
  if (!dir || !dir->data || !Valid(threatWaypoint) || !Valid(w) || w >= dir->nodeCount) return cost;
  const Vec3 v = Vec3_Sub(PositionOf(threatWaypoint), PositionOf(w));
  const uint32_t k = Vec3_Octant(v);
  // Each waypoint has a row of 16 bytes, two for each of the eight octants: one at k and one at 8
  // + k.
  const uint8_t* row = dir->data + 16ull * w;
  // The two bytes are added as integers and scaled to distance: 100 and 60 give 160 * 0.05 = 8
  // units towards the threat.
  const float reach = float(uint32_t(row[k]) + row[8 + k]) * 0.05f;
  const float e = Vec3_Length(v);
  // With a reach of 8 and the threat 5 units away the cost is multiplied by 3 * 3 = 9. At or
  // beyond the reach it stays unchanged.
  if (e < reach) cost *= (reach - e) * (reach - e);
  return cost;
}

// ---- the service ------------------------------------------------------------------------------

WaypointQueryDef* AINavigation_CreateParam(uint32_t type) {
  switch (type) {
    case 1000: return new (std::nothrow) AIPointBindingDef();
    case 1001: return new (std::nothrow) AIRadiusSideDef();
    case 1002: return new (std::nothrow) AIRadiusDirectionDef();
    default: return WaypointQueryDef_Create(type);
  }
}

WaypointQueryNode* AINavigation_CreateQuery(uint32_t type, void* memory) {
  if (!memory) return nullptr;
  switch (type) {
    case 2000: return new (memory) AIBestScoreQuery(2000);
    case 2001: return Make<AIAvoidThreatQuery>(memory);
    case 2002: return new (memory) AIBestScoreQuery(2002);
    case 2003: return Make<AIReachQuery>(memory);
    case 2004: return Make<AIFarthestOnSideQuery>(memory);
    case 2005: return Make<AIFarthestAlongQuery>(memory);
    default: return NavService_ConstructEngineQuery(type, memory);
  }
}
// The best-score query takes its id in the constructor and so bypasses Make, which is why its size
// is checked separately.
static_assert(sizeof(AIBestScoreQuery) <= 168, "a query must fit its pool block");

WaypointQueryDef* AINavigationService::CreateQueryDef(uint32_t type) { return AINavigation_CreateParam(type); }

WaypointQueryNode* AINavigationService::ConstructQuery(uint32_t type, void* memory) {
  return AINavigation_CreateQuery(type, memory);
}

namespace {
AINavigationService* g_gameNavigation = nullptr;
}  // namespace

// Registers itself as soon as it is built, which may be before the engine has made it the running
// service; AINavigation_Get checks for that.
AINavigationService::AINavigationService() { g_gameNavigation = this; }

AINavigationService::~AINavigationService() {
  // Clears the pointer only if it still names this object, so destroying an older service does not
  // drop a newer one.
  if (g_gameNavigation == this) g_gameNavigation = nullptr;
}

NavService* AINavigation_Create() {
  // The engine's start-up fills the pools and clears the table after this.
  return new (std::nothrow) AINavigationService();
}

AINavigationService* AINavigation_Get() {
  // Both pointers must agree. Until then callers get null, and LinkCost falls back to a weight of
  // 5 and the level table's bytes.
  return g_gameNavigation && NavService_Get() == g_gameNavigation ? g_gameNavigation : nullptr;
}

bool AIWaypointQuery_HasResult(const WaypointQueryNode* q) {
  if (!q) return false;
  // The ids are tested before the cast because a query of another class is no AIFloodQuery. 2004
  // and 2005 pass as 2003, from which they derive, and then answer with their own HasResult; 2003
  // itself answers true even if it reached nothing.
  if (q->IsA(2000) || q->IsA(2002) || q->IsA(2003)) return static_cast<const AIFloodQuery*>(q)->HasResult();
  return false;
}
