// Utility considerations: small scoring objects a choosing node applies to
// each candidate (an entity with a position). A score of 0 or more adds
// score x weight to the candidate; a negative product drops it. The
// candidate source (type 8) gathers the candidates.
//
//   AIUtility* u = AIUtility_Create(4);            // distance band
//   u->Load(reader);
//   if (u->Bind(node)) score = u->Evaluate(node, candidate);
//   u->Destroy();
//
// Engine types 0 to 9; the game's factory (AIUtilityGame_Create) is asked
// first for every type.
#pragma once
#include <cstdint>

#include "ai/behaviour/core/bt_param.h"
#include "foundation/math/vec.h"

class BTNode;
struct UtilityCandidate;

class AIUtility {
 public:
  explicit AIUtility(uint32_t type) : type(type) {}
  virtual ~AIUtility() = default;
  AIUtility(const AIUtility&) = delete;
  AIUtility& operator=(const AIUtility&) = delete;
  void Destroy() { delete this; }
  // u32 member version, the base block, the member's fields by version.
  // False when the stream ran short.
  virtual bool Load(ChunkReader* reader);
  virtual void Save(ChunkWriter* writer);
  virtual bool Bind(BTNode* /*node*/) { return true; }
  virtual void Release() {}
  virtual AIUtility* Clone() const = 0;
  virtual float Evaluate(BTNode* node, const UtilityCandidate& candidate) = 0;

  // The member's own part of Load and Save.
  virtual bool LoadFields(ChunkReader* /*reader*/, uint32_t /*version*/) { return true; }
  virtual void SaveFields(ChunkWriter* /*writer*/) {}
  virtual uint32_t SaveVersion() const { return 0; }

  uint32_t type;
  float weight = 1.0f;
};

// The base block: u32 version (0 read on), type, weight, a dropped string.
bool AIUtility_LoadBase(AIUtility* utility, ChunkReader* reader);
void AIUtility_SaveBase(const AIUtility* utility, ChunkWriter* writer);

struct UtilityCandidateList {
  UtilityCandidate* items;
  uint32_t count;
  uint32_t capacity;
};

// The game replaces it with its own (more candidate kinds).
class AIUtilityCandidateSource : public AIUtility {
 public:
  AIUtilityCandidateSource() : AIUtility(8) {}
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  AIUtility* Clone() const override;
  float Evaluate(BTNode*, const UtilityCandidate&) override { return 0.0f; }
  // 53 for node entities (kind 2), 2 for physical objects (kind 4), else 0.
  virtual uint32_t GetCandidateClass() const;
  virtual uint32_t GetCapacity() const;
  // Appends the candidates within radius of position while count < capacity.
  virtual void Gather(BTNode* node, float radius, const Vec3& position, UtilityCandidateList* out);

  uint32_t sourceKind = 2;
  uint8_t includeOccupied = 0;
};

// The game's factory first, then the engine's types 0 to 9; null otherwise.
AIUtility* AIUtility_Create(uint32_t type);
// The game's utility factory (null: none), installed by the game's AI.
using AIUtilityMakeFn = AIUtility* (*)(uint32_t type);
void AIUtilityGame_Install(AIUtilityMakeFn make);
AIUtility* AIUtilityGame_Create(uint32_t type);

// The waypoint search the waypoint considerations ask (types 3 and 9); the
// null default finds no waypoint, so those considerations do not bind.
using AIUtilityNearestWaypointFn = bool (*)(const Vec3& point, uint32_t* outIndex);
void AIUtility_SetWaypointSearch(AIUtilityNearestWaypointFn find);
AIUtilityNearestWaypointFn AIUtility_WaypointSearch();
