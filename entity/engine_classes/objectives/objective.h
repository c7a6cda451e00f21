// Objective (class 79, "OrvexEntityClass_Objective"): one mission objective
// of the level on the host. Level scripts move it from pending (0) to ready
// (1) and on to complete (2), failed (3) or skipped (4) with messages 95-98;
// an optional counter completes a ready objective at its target (138), and
// an optional countdown (139, 146-148) runs timed script events and fails
// the objective at zero, or completes it when asked to. It announces its
// whole state with message 153 (ObjectiveRuntime on every machine reads it)
// and sends changes of state, counter and timer as the 24-byte message 152.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "foundation/containers/array.h"

constexpr uint16_t kObjectiveClassId = 79;
constexpr uint32_t kObjectiveVersion = 8;
constexpr uint32_t kObjectiveDefaultTextTable = 0x3FA06E5Au;
constexpr uint32_t kObjectiveUpdateBytes = 24;

enum : uint32_t {
  kObjectivePending = 0,
  kObjectiveReady = 1,
  kObjectiveComplete = 2,
  kObjectiveFailed = 3,
  kObjectiveSkipped = 4,
};

// Event keys.
constexpr uint16_t kObjectiveKeyComplete = 13;
constexpr uint16_t kObjectiveKeyFailed = 14;

// Blueprint keys: "text", the text table, the number and the target.
constexpr uint32_t kObjectiveBlueprintText = 0x0036452Du;
constexpr uint32_t kObjectiveBlueprintTable = 0xBF738AB0u;
constexpr uint32_t kObjectiveBlueprintNumber = 0xC258DB49u;
constexpr uint32_t kObjectiveBlueprintTarget = 0x84FB7280u;

// A timed script event: its time is elapsed time since the start, or with
// flag bit 1 a remaining time.
struct ObjectiveTimerEvent {
  uint32_t stored = 0;
  float time = 0.0f;
  uint16_t script = 0xFFFF;
  uint16_t flags = 1;
};
constexpr uint16_t kObjectiveEventRemaining = 0x2u;

// The message-152 record (descriptor offsets).
struct ObjectiveUpdate {
  uint8_t state;
  uint32_t counter;
  uint8_t running;
  float end;
  float rate;
  float total;
};
void ObjectiveUpdate_Pack(const ObjectiveUpdate& u, uint8_t out[kObjectiveUpdateBytes]);
void ObjectiveUpdate_Unpack(const uint8_t in[kObjectiveUpdateBytes], ObjectiveUpdate* u);

class Objective : public Entity {
 public:
  explicit Objective(EntityGuid guid);
  ~Objective() override;

  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void ApplyBlueprint(const AttribSet* blueprint) override;
  void OnActivated() override;
  void SendInitialState(uint8_t state) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsReplicated() override { return true; }
  bool HasRuntimeClass() override { return true; }
  // A checkpoint keeps what has been counted and done.
  bool IsSavedInState() override { return true; }
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;
  void NetUpdate() override;

  uint32_t state = kObjectiveReady;
  uint32_t textKey = 0;
  uint32_t textTable = kObjectiveDefaultTextTable;
  uint32_t number = 0;
  uint32_t counter = 0;
  uint32_t target = 0;
  float total = 0.0f;
  float end = 0.0f;
  float remaining = 0.0f;
  float rate = 1.0f;
  float speed = 1.0f;
  bool countsUp = false;
  bool completeOnTimeout = false;
  bool timerRunning = false;
  bool flagA = false;
  bool flagB = true;
  bool hidden = false;
  IntArray markers;
  uint32_t eventCount = 0;
  ObjectiveTimerEvent* events = nullptr;  // heap
};

struct ClassObjectTable;
ClassObjectTable* Objective_Table();
Objective* Objective_FindByGuid(EntityGuid guid);

Entity* Objective_Create(EntityGuid guid);
void Objective_SetState(Objective* objective, uint32_t state);
bool Objective_HandleMessage(Objective* objective, NetMessage* message);
void Objective_Update(Objective* objective);
void Objective_BeginTimer(Objective* objective);
bool Objective_SendTimerUpdate(Objective* objective);
bool Objective_SendUpdate(Objective* objective);
void Objective_WriteState(Entity* objective, ChunkWriter* writer);
void Objective_ApplyBlueprint(Objective* objective, const AttribSet* blueprint);
void Objective_Load(Objective* objective, ChunkReader* reader);
void Objective_Save(Objective* objective, ChunkWriter* writer);
// The registry's descriptor operation of class 79: message 152 only.
bool Objective_BuildNetDescriptor(uint32_t messageType, uint32_t classId);
