// The game's navigation service: the engine's service with the game's three
// query settings (1000 a bound point, 1001 a radius with a side flag, 1002
// that and a direction between two bound points) and its six waypoint
// queries (2000 and 2002 the best two waypoints by a task's score, 2003 the
// reach of a radius, 2004 the farthest waypoint on a side, 2005 the same
// along a direction, 2001 a path kept away from a threat). Every other id
// goes to the engine's tables. AIActors_Install makes it the service the
// engine starts.
//
//   WaypointQueryNode* q = NavService_NewQuery(2004);
//   WaypointQueryDef* d = NavService_CreateQueryDef(1001);   // radius 20, side 1
//   WaypointQueryNode_Configure(q, node, d);
//   if (WaypointQueryNode_Run(q) == 1 && AIWaypointQuery_HasResult(q)) ...
#pragma once
#include <cstdint>

#include "ai/actors/navigation/nav_service.h"
#include "ai/actors/navigation/waypoint_query_def.h"
#include "ai/actors/navigation/waypoint_query_node.h"
#include "foundation/ids/entity_ids.h"

// ---- settings -------------------------------------------------------------------------------

// 1000: the bound point (the binding's record alone); the value holds the
// point a query writes back, its state 3 once written.
class AIPointBindingDef : public WaypointQueryDef {
 public:
  AIPointBindingDef();
  ~AIPointBindingDef() override;
  WaypointQueryDefRead Read(ChunkReader* reader) override;
  void Write(ChunkWriter* writer) const override;
  bool IsA(uint32_t type) const override { return type == 1000 || WaypointQueryDef::IsA(type); }
  VariantPtr value{nullptr};
  uint32_t valueState = 0;
  BTParam binding;
  int32_t spare[2][3] = {{0, 0, 0}, {0, 0, 0}};
};

// 1001: u32 version 0, the radius record, u8 side flag. Stands for a radius
// (100) wherever one is asked for.
class AIRadiusSideDef : public FloodDef {
 public:
  explicit AIRadiusSideDef(uint32_t type = 1001) : FloodDef(type) {}
  WaypointQueryDefRead Read(ChunkReader* reader) override;
  void Write(ChunkWriter* writer) const override;
  bool IsA(uint32_t type) const override { return type == 1001 || FloodDef::IsA(type); }
  int32_t side = 1;
};

// 1002: u32 version 0, the 1001 record, then the `from` and `to` bindings.
class AIRadiusDirectionDef : public AIRadiusSideDef {
 public:
  AIRadiusDirectionDef();
  ~AIRadiusDirectionDef() override;
  WaypointQueryDefRead Read(ChunkReader* reader) override;
  void Write(ChunkWriter* writer) const override;
  bool IsA(uint32_t type) const override { return type == 1002 || AIRadiusSideDef::IsA(type); }
  BTParam from;
  BTParam to;
};

// ---- queries --------------------------------------------------------------------------------

// The game's floods: Visit sees every waypoint the flood takes from its
// list, with the cost it was reached at; true stops the flood.
class AIFloodQuery : public FloodQuery {
 public:
  bool IsA(uint32_t type) const override { return type == 100 || type == 0; }
  bool IsTarget(const NavLinkContext& c) const override;
  virtual bool Visit(uint32_t waypoint, float cost) = 0;
  virtual bool HasResult() const { return true; }
  // Where the flood started (its start waypoint's position).
  Vec3 StartPoint() const;
};

// What a task's scoring function sees of the candidate waypoint.
struct AIWaypointScoreContext {
  uint32_t entityA = kEntityGuidNone;
  uint32_t entityB = kEntityGuidNone;  // 2002 only
  uint16_t referenceWaypoint = kWaypointNone;
  uint16_t candidateWaypoint = kWaypointNone;
  uint32_t words[2] = {0, 0};
  Vec3 referencePoint{0.0f, 0.0f, 0.0f};
};
using AIWaypointScoreFn = uint32_t (*)(AIWaypointScoreContext* context, uint32_t candidate);

// 2000 (one entity) and 2002 (two): the two best waypoints by unsigned
// score, highest first; a tie keeps the earlier.
class AIBestScoreQuery : public AIFloodQuery {
 public:
  explicit AIBestScoreQuery(uint32_t type = 2000) : ownType(type) {}
  bool IsA(uint32_t type) const override { return type == ownType || AIFloodQuery::IsA(type); }
  bool Visit(uint32_t waypoint, float cost) override;
  bool HasResult() const override { return bestWaypoint[0] != kWaypointNone; }
  uint32_t ownType;
  AIWaypointScoreContext context;
  AIWaypointScoreFn score = nullptr;
  uint32_t bestScore[2] = {0, 0};
  uint16_t bestWaypoint[2] = {kWaypointNone, kWaypointNone};
};

// 2003: the waypoints within the radius (the flood's found list).
class AIReachQuery : public AIFloodQuery {
 public:
  bool IsA(uint32_t type) const override { return type == 2003 || AIFloodQuery::IsA(type); }
  bool Visit(uint32_t, float) override { return false; }
};

// 2004: the waypoint reached at the highest cost whose direction limit
// towards the start holds it (side 1) or does not (side 0).
class AIFarthestOnSideQuery : public AIReachQuery {
 public:
  bool IsA(uint32_t type) const override { return type == 2004 || AIReachQuery::IsA(type); }
  void Configure(BTNode* owner, const WaypointQueryDef* definition) override;
  WaypointQueryDef* CreateDef() const override;
  void WriteDef(WaypointQueryDef* definition) const override;
  bool Visit(uint32_t waypoint, float cost) override;
  bool HasResult() const override { return bestWaypoint != kWaypointNone; }
  bool OnSide(uint32_t waypoint) const;
  uint8_t side = 1;
  uint16_t bestWaypoint = kWaypointNone;
  float bestCost = 0.0f;
  Vec3 bestPosition{0.0f, 0.0f, 0.0f};
};

// 2005: 2004 with a candidate first weighed by how far along the direction
// it lies from the start.
class AIFarthestAlongQuery : public AIFarthestOnSideQuery {
 public:
  bool IsA(uint32_t type) const override { return type == 2005 || AIFarthestOnSideQuery::IsA(type); }
  void Configure(BTNode* owner, const WaypointQueryDef* definition) override;
  WaypointQueryDef* CreateDef() const override;
  bool Visit(uint32_t waypoint, float cost) override;
  Vec3 direction{0.0f, 0.0f, 0.0f};
};

// 2001: a path to a point whose links near the threat waypoint cost more.
class AIAvoidThreatQuery : public PathToPointQuery {
 public:
  bool IsA(uint32_t type) const override { return type == 2001 || type == 10 || type == 1 || type == 0; }
  void Configure(BTNode* owner, const WaypointQueryDef* definition) override;
  WaypointQueryDef* CreateDef() const override;
  void WriteDef(WaypointQueryDef* definition) const override;
  float Heuristic(const NavLinkContext& c) const override;
  float LinkCost(const NavLinkContext& c) const override;
  uint16_t threatWaypoint = kWaypointNone;
};

// ---- the service ------------------------------------------------------------------------------

class AINavigationService : public NavService {
 public:
  AINavigationService();
  ~AINavigationService() override;
  WaypointQueryDef* CreateQueryDef(uint32_t type) override;
  WaypointQueryNode* ConstructQuery(uint32_t type, void* memory) override;
  // The per-waypoint cost bytes (null: the level table's bytes), their
  // weight, and the counters the navigation data starts with.
  const uint8_t* waypointCosts = nullptr;
  uint32_t waypointCostCount = 0;
  float costWeight = 5.0f;
  uint32_t counters[2] = {0, 0};
  uint32_t generation = 100;
};

// The game's service, with its data empty (the engine's start-up calls it
// through NavService_CreateGame); null without memory.
NavService* AINavigation_Create();
// A setting of 1000-1002, else the engine's; null without memory.
WaypointQueryDef* AINavigation_CreateParam(uint32_t type);
// A query of 2000-2005 built in the buffer, else the engine's; null for a
// null buffer or an unknown id.
WaypointQueryNode* AINavigation_CreateQuery(uint32_t type, void* memory);
// The running game service (null while the engine's or none runs).
AINavigationService* AINavigation_Get();
// Whether a game query found what it looks for (false for other queries).
bool AIWaypointQuery_HasResult(const WaypointQueryNode* query);
