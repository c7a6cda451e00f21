// Writer of the "ENTI" bodies of the engine entity classes: the trigger and
// polled-trigger blocks in each stored version, then each class's body,
// for tests, the sample level and fuzz seeds. Bodies are built from their
// first byte, so the polled block's alignment is that of the body.
//
//   EngineClassWriterTimeTrigger t;
//   t.duration = 0.5f; t.flags = 1;                  // looping
//   TableChunkWriter_Entity(b, 0, guid, 1, EngineClassWriter_TimeTrigger(t));
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "tools/entity_base_writer.h"

struct EngineClassWriterTrigger {
  uint32_t version = 4;
  EntityBaseWriterBlock base;  // versions 3 and above
  uint32_t active = 1;         // versions below 4
};

struct EngineClassWriterPolled {
  EngineClassWriterTrigger trigger;
  uint32_t version = 6;  // below 6: ten obsolete bytes follow
};

struct EngineClassWriterTimeTrigger {
  EngineClassWriterPolled polled;
  uint32_t version = 4;
  float duration = 0.0f;
  float remaining = 0.0f;
  uint32_t flags = 0;  // bit 0 loop, 1 hold in cutscenes, 2 paused, 31 elapsed
};

struct EngineClassWriterActionTrigger {
  uint32_t version = 0;
  EngineClassWriterPolled polled;
  uint32_t key = 0;
  uint8_t once = 1;
};

// Each appends to `out`.
void EngineClassWriter_TriggerBlock(std::vector<uint8_t>& out, const EngineClassWriterTrigger& t);
void EngineClassWriter_PolledBlock(std::vector<uint8_t>& out, const EngineClassWriterPolled& p);

std::vector<uint8_t> EngineClassWriter_TimeTrigger(const EngineClassWriterTimeTrigger& t);
std::vector<uint8_t> EngineClassWriter_ActionTrigger(const EngineClassWriterActionTrigger& a);

// Seeds of the engine class body fuzz target: u16 class id, then the body.
std::vector<std::vector<uint8_t>> EngineClassWriter_FuzzSeeds();

// ---- The level logic: volume, counted, logic, splitter, timeline, clock ----

struct VolumeRecord;

struct EngineClassWriterVolumeTrigger {
  uint32_t version = 5;
  EngineClassWriterPolled polled;
  uint32_t flags = 2;
  uint32_t referenceGuid = 999;
  uint32_t attachedGuid = 999;                   // version 1 and above
  float attachedPosition[3] = {0, 0, 0};         // version 2 and above
  float attachedRotation[4] = {0, 0, 0, 1};      // version 2 and above
  uint32_t triggeringGuid = 999;                 // version 3 and above
  float delay = -1.0f;                           // version 5
  float deadlineLeft = 1e30f;                    // version 5
  std::vector<uint8_t> volume;                   // EngineClassWriter_Volume
};

struct EngineClassWriterThreshold {
  uint32_t id = 0;
  int32_t value = 0;
  uint16_t script = 0xFFFF;
  uint16_t flags = 1;  // bit 0 armed, bit 1 repeatable
};

struct EngineClassWriterCountedTrigger {
  EngineClassWriterPolled polled;
  uint32_t version = 3;
  int32_t count = 0;
  std::vector<EngineClassWriterThreshold> thresholds;
  int64_t countOverride = -1;  // a threshold count other than the records'
  uint32_t extraSize = 0;      // zero bytes follow
};

struct EngineClassWriterLogicTrigger {
  EngineClassWriterTrigger trigger;
  uint32_t version = 3;
  uint32_t op = 0;
  uint16_t scriptOnTrue = 0xFFFF;
  uint16_t scriptOnFalse = 0xFFFF;
  uint32_t flags = 1;
  std::vector<std::pair<uint32_t, uint32_t>> inputs;  // id, state
  int64_t countOverride = -1;
};

struct EngineClassWriterSplitterOutput {
  uint16_t script = 0xFFFF;
  uint16_t flags = 1;
  uint32_t weight = 0;
  float pending = 0.0f;  // written when the delays are counted locally
};

struct EngineClassWriterSplitterBlock {
  EngineClassWriterTrigger trigger;
  uint32_t version = 7;
  uint32_t flags = 0;
  std::vector<EngineClassWriterSplitterOutput> outputs;
  float minDelay = 0.0f, maxDelay = 0.0f;  // version 3 and above
  uint32_t nextOutput = 0;                 // version 4 and above
  int64_t countOverride = -1;
};

struct EngineClassWriterTimelineKey {
  uint32_t id = 0;
  float time = 0.0f;
  uint16_t script = 0xFFFF;
  uint16_t flags = 1;
};

struct EngineClassWriterTimelineTrigger {
  uint32_t version = 1001;  // 1000 and above: before the trigger block
  EngineClassWriterTrigger trigger;
  float currentTime = 0.0f;
  std::vector<EngineClassWriterTimelineKey> keys;
  uint32_t flags = 0;  // version 1 and above
  int64_t countOverride = -1;
};

struct EngineClassWriterClockTrigger {
  EngineClassWriterPolled polled;
  uint32_t version = 2;
  uint32_t flags = 0;
  uint8_t chimeEnabled = 0;
  float chimeInterval = 0.0f;
  uint32_t alarm[3] = {0, 0, 0};
  uint32_t hourHand = 999, minuteHand = 999;  // versions 1 and 2
  uint16_t scripts[6] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
};

// A volume block of one axis-aligned box (Aabb order: min x, max x, min y,
// max y, min z, max z).
std::vector<uint8_t> EngineClassWriter_BoxVolume(const float box[6]);
std::vector<uint8_t> EngineClassWriter_VolumeTrigger(const EngineClassWriterVolumeTrigger& v);
// The state payload of message 153 of a volume trigger.
std::vector<uint8_t> EngineClassWriter_VolumeTriggerState(const std::vector<std::pair<uint16_t, uint16_t>>& links,
                                                          uint32_t flags, uint32_t referenceGuid, float delay,
                                                          const std::vector<uint8_t>& volume);
std::vector<uint8_t> EngineClassWriter_CountedTrigger(const EngineClassWriterCountedTrigger& c);
std::vector<uint8_t> EngineClassWriter_LogicTrigger(const EngineClassWriterLogicTrigger& l);
std::vector<uint8_t> EngineClassWriter_SplitterBlock(const EngineClassWriterSplitterBlock& s);
std::vector<uint8_t> EngineClassWriter_TimelineTrigger(const EngineClassWriterTimelineTrigger& t);
std::vector<uint8_t> EngineClassWriter_ClockTrigger(const EngineClassWriterClockTrigger& c);
// Seeds of the state payload fuzz target: u16 class id, then a payload.
std::vector<std::vector<uint8_t>> EngineClassWriter_StateFuzzSeeds();
