// CountedTrigger (class 13): a counter that runs a threshold's script when
// the count crosses it ("Trigger" counts up, "Untrigger" down, 48 sets, 86
// adds, 14 resets). LogicTrigger (class 38): a gate (AND, OR, XOR) over
// named boolean inputs that runs the script of its result on "Trigger" or,
// with flag bit 0, when an input change flips the result.
#pragma once
#include <cstdint>

#include "entity/engine_classes/core/trigger.h"

constexpr uint16_t kCountedTriggerClassId = 13;
constexpr uint16_t kLogicTriggerClassId = 38;
constexpr uint32_t kCountedTriggerVersion = 3;
constexpr uint32_t kLogicTriggerVersion = 3;
constexpr uint32_t kCountedTriggerPropCount = 0x8B66641Au;

constexpr uint16_t kCountThresholdArmed = 0x1u;
constexpr uint16_t kCountThresholdRepeatable = 0x2u;

struct CountThreshold {
  uint32_t id = 0;
  int32_t value = 0;
  uint16_t script = 0xFFFF;
  uint16_t flags = 0;
};

class CountedTrigger : public PolledTrigger {
 public:
  explicit CountedTrigger(EntityGuid guid);
  ~CountedTrigger() override;

  bool HandleMessage(NetMessage* message) override;
  bool IsA(uint32_t cls) override { return cls == kCountedTriggerClassId || cls == classId; }
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool ShouldTrigger() override { return false; }
  void OnTrigger() override;
  void OnUntrigger() override;

  int32_t count = 0;
  uint32_t thresholdCount = 0;
  CountThreshold* thresholds = nullptr;  // owned
};

Entity* CountedTrigger_Create(EntityGuid guid);
// Runs the armed thresholds crossed from a to b, in stored order (only while
// running); a one-shot threshold loses its armed bit before its script runs.
void CountedTrigger_Check(CountedTrigger* trigger, int32_t a, int32_t b);
bool CountedTrigger_HandleMessage(CountedTrigger* trigger, NetMessage* message);

struct LogicInput {
  uint32_t id = 0;
  uint32_t state = 0;  // bit 0 on
};

class LogicTrigger : public Trigger {
 public:
  explicit LogicTrigger(EntityGuid guid);
  ~LogicTrigger() override;

  bool HandleMessage(NetMessage* message) override;
  bool IsA(uint32_t cls) override { return cls == kLogicTriggerClassId || cls == classId; }
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  uint32_t inputCount = 0;
  LogicInput* inputs = nullptr;  // owned
  uint32_t op = 0;               // 0 AND, 1 OR, 2 XOR
  uint16_t scriptOnTrue = 0xFFFF;
  uint16_t scriptOnFalse = 0xFFFF;
  uint32_t flags = 1;
};

Entity* LogicTrigger_Create(EntityGuid guid);
ClassObjectTable* LogicTrigger_Table();
bool LogicTrigger_Evaluate(const LogicTrigger* trigger);
bool LogicTrigger_HandleMessage(LogicTrigger* trigger, NetMessage* message);
