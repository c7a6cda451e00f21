// Records of the game's triggers for tests, fuzz seeds and the sample level:
// the volume trigger (class 78), the airlock (32801) and the state trigger
// (32793), their level records and their state payloads of message 153.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/engine_class_writer.h"

struct GameTriggerWriterVolumeTrigger {
  uint32_t version = 1;
  EngineClassWriterVolumeTrigger engine;
  uint32_t triggerMask = 2;
  uint32_t vehicleGuid = 999;  // version 1
};

struct GameTriggerWriterAirlock {
  uint32_t version = 1;
  EngineClassWriterVolumeTrigger engine;
  float blockDirection[3] = {0, 0, 1};
  uint8_t locked = 0;  // version 1
  uint8_t fired = 0;
};

struct GameTriggerWriterStateTrigger {
  uint32_t version = 0;
  EngineClassWriterPolled polled;
  uint32_t conditionMask = 0;
};

std::vector<uint8_t> GameTriggerWriter_VolumeTrigger(const GameTriggerWriterVolumeTrigger& t);
std::vector<uint8_t> GameTriggerWriter_Airlock(const GameTriggerWriterAirlock& a);
std::vector<uint8_t> GameTriggerWriter_StateTrigger(const GameTriggerWriterStateTrigger& s);
// The state payloads: the engine volume-trigger state, then the class's own
// fields.
std::vector<uint8_t> GameTriggerWriter_VolumeTriggerState(uint32_t flags, const std::vector<uint8_t>& volume,
                                                          uint32_t triggerMask);
std::vector<uint8_t> GameTriggerWriter_AirlockState(uint32_t flags, const std::vector<uint8_t>& volume,
                                                    const float direction[3], uint8_t locked, uint8_t fired);
// The seeds of the trigger fuzz target: u8 0 (a level record) or 1 (a state
// payload), the u16 class id, then the bytes.
std::vector<std::vector<uint8_t>> GameTriggerWriter_FuzzSeeds();
// The interaction trigger's fields as its state payload appends them.
void GameTriggerWriter_InteractionFields(std::vector<uint8_t>& out, uint8_t facingRequired, float maxAngle, float dx,
                                         float dy, float dz, uint32_t table, uint32_t key);
// An interaction trigger record of a version (0..2) with a box volume; the
// legacy prompt number is written in version 1 only.
std::vector<uint8_t> GameTriggerWriter_InteractionRecord(uint32_t version, const std::vector<uint8_t>& volume,
                                                         uint8_t facingRequired, float maxAngle, uint32_t table,
                                                         uint32_t key, uint32_t legacyPrompt);
// The search trigger's fields after the interaction fields of its state.
void GameTriggerWriter_SearchFields(std::vector<uint8_t>& out, float searchTime, uint8_t givesPart, uint8_t needsPart);
// A search trigger record (version 1 over an interaction record of version 2).
std::vector<uint8_t> GameTriggerWriter_SearchRecord(const std::vector<uint8_t>& volume, float searchTime,
                                                    uint8_t givesPart, uint8_t needsPart);
