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
