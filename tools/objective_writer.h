// Writer of the objective classes' "ENTI" bodies and state payloads in each
// stored version: the objective (versions 0 to 8), the objective marker
// (0 to 2) and the look-at trigger, for tests, the sample level and fuzz
// seeds.
//
//   ObjectiveWriterBody o; o.textKey = NameHash_Compute("obj_first"); o.target = 3;
//   TableChunkWriter_Entity(b, 0, guid, 79, ObjectiveWriter_Body(o));
#pragma once
#include <cstdint>
#include <vector>

#include "tools/engine_class_writer.h"
#include "tools/entity_base_writer.h"
#include "tools/volume_writer.h"

struct ObjectiveWriterEvent {
  uint32_t stored = 0;
  float time = 0.0f;
  uint16_t script = 0xFFFF;
  uint16_t flags = 1;
};

struct ObjectiveWriterBody {
  uint32_t version = 8;
  EntityBaseWriterBlock base;
  uint32_t state = 1;
  uint32_t textKey = 0;
  uint32_t textTable = 0x3FA06E5Au;  // version 2 and above
  uint32_t number = 0;
  uint32_t counter = 0, target = 0;   // 3+
  float total = 0.0f;                 // 4+
  uint8_t countsUp = 0;               // 4+
  uint8_t completeOnTimeout = 0;      // 6+
  std::vector<uint32_t> markers;      // 1+
  uint8_t flagA = 0, flagB = 1;       // 5+
  uint8_t hidden = 0;                 // 8+
  float speed = 1.0f;                 // 6+
  std::vector<ObjectiveWriterEvent> events;  // 7+
  int64_t eventCountOverride = -1;    // a stored count other than events.size()
};
std::vector<uint8_t> ObjectiveWriter_Body(const ObjectiveWriterBody& o);

// The message-153 payload an objective announces.
struct ObjectiveWriterState {
  uint32_t blueprint[2] = {0, 0};
  uint8_t state = 1;
  uint32_t textKey = 0, textTable = 0x3FA06E5Au;
  uint32_t number = 0, current = 0, target = 0;
  float limit = 0.0f;
  uint8_t countsUp = 0;
  std::vector<uint32_t> markers;
  uint8_t flagA = 0, flagB = 1, hidden = 0, area = 0;
};
std::vector<uint8_t> ObjectiveWriter_State(const ObjectiveWriterState& s);
// The 24-byte message 152.
std::vector<uint8_t> ObjectiveWriter_Update(uint8_t state, uint32_t counter, uint8_t running, float end, float rate,
                                            float total);

struct ObjectiveMarkerWriterBody {
  uint32_t version = 2;
  EntityBaseWriterBlock base;
  float position[3] = {0, 0, 0};
  uint32_t target = 999;
  uint32_t data = 0;
  uint8_t hasVolume = 0;  // version 2
  VolumeRecord volume;    // version 1 and above
};
std::vector<uint8_t> ObjectiveMarkerWriter_Body(const ObjectiveMarkerWriterBody& m);
// The marker's message-153 payload (the volume only with hasVolume).
std::vector<uint8_t> ObjectiveMarkerWriter_State(const float position[3], uint32_t target, uint32_t data,
                                                 const VolumeRecord* volume);

struct LookAtTriggerWriterBody {
  EngineClassWriterPolled polled;
  uint32_t version = 0;
  float maxDistance = 10.0f, minDistance = 0.0f, viewLow = 0.866f, viewHigh = 1.0f;
  float screenMargin = 0.0f, screenCentre = 0.0f, holdTime = 0.0f, facingLimit = 1.0f;
  uint32_t playerMode = 1, playerIndex = 0, requiredLookers = 1;
  float point[3] = {0, 0, 0};
  float facing[3] = {0, 0, 1};
  uint32_t flags = 12;
};
std::vector<uint8_t> LookAtTriggerWriter_Body(const LookAtTriggerWriterBody& t);
// The runtime object's 56-byte message-153 payload.
struct LookAtStateWriter {
  float maxDistance = 10.0f, minDistance = 0.0f, margin = 0.0f, centre = 0.0f, facing = 1.0f;
  uint32_t mode = 1, playerIndex = 0;
  float point[3] = {0, 0, 0};
  float facingDirection[3] = {0, 0, 1};
  uint32_t flags = 0;
};
std::vector<uint8_t> LookAtTriggerWriter_State(const LookAtStateWriter& s);

// Seeds of the state-payload fuzz target's objective rows: u16 class id (79,
// 9, 35), then the payload.
std::vector<std::vector<uint8_t>> ObjectiveWriter_StateSeeds();
