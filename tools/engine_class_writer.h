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

// ---- relays and markers: proxy trigger (52) and proxy volume (96),
// template (34), start point (41), teleport destination (69), teleporter
// (68). A count override writes that count over the real one (hostile
// input).
struct EngineClassWriterProxyTrigger {
  uint32_t version = 2;
  EntityBaseWriterBlock base;  // versions above 0
  uint32_t flags = 0;          // below 2: the start-active word
  uint32_t classFilter = 0;
  std::vector<uint32_t> targets;
  int64_t countOverride = -1;
};

struct EngineClassWriterProxyVolume {
  uint32_t version = 2;
  EntityBaseWriterBlock base;
  // The volume record: its shapes as raw records (u32 type, then the body).
  std::vector<uint8_t> volume = {0, 0, 0, 0, 0, 0, 0, 0};  // version 0, no shapes
  uint32_t setVersion = 1;
  std::vector<uint16_t> classes;
  uint32_t mode = 0;
  int64_t countOverride = -1;
};

struct EngineClassWriterTemplatePort {
  uint32_t key = 0;
  uint16_t scriptIndex = 0xFFFF;
};

struct EngineClassWriterTemplate {
  uint32_t version = 15;
  uint32_t startFlag = 0;
  std::vector<EngineClassWriterTemplatePort> inputs, outputs;
  std::vector<uint32_t> children;  // from version 8
  uint32_t flags = 0;              // from version 9
  float position[3] = {0, 0, 0};   // from version 14
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::vector<uint32_t> startInputs;  // from version 9
  EntityBaseWriterBlock base;         // from version 6, last
  int64_t inputCountOverride = -1;
};

struct EngineClassWriterStartPoint {
  uint32_t version = 2;
  EntityBaseWriterBlock base;  // versions above 0
  float position[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  uint32_t startActive = 1;  // versions 0 and 1
};

struct EngineClassWriterTeleportDestination {
  uint32_t version = 1;
  EntityBaseWriterBlock base;  // versions other than 0
  float position[3] = {0, 0, 0};
  float rotation[4] = {0, 0, 0, 1};
};

struct EngineClassWriterTeleporter {
  uint32_t version = 1;
  EntityBaseWriterBlock base;  // version 1
  uint32_t flags = 2;
  float extraFadeTime = 0.25f;
  float fadeTime = 0.25f;
  uint32_t fadeColour = 0xFF000000u;
  std::vector<uint32_t> destinations = {999, 999};
  int64_t countOverride = -1;
};

std::vector<uint8_t> EngineClassWriter_ProxyTrigger(const EngineClassWriterProxyTrigger& p);
std::vector<uint8_t> EngineClassWriter_ProxyVolume(const EngineClassWriterProxyVolume& p);
std::vector<uint8_t> EngineClassWriter_Template(const EngineClassWriterTemplate& t);
std::vector<uint8_t> EngineClassWriter_StartPoint(const EngineClassWriterStartPoint& s);
std::vector<uint8_t> EngineClassWriter_TeleportDestination(const EngineClassWriterTeleportDestination& d);
std::vector<uint8_t> EngineClassWriter_Teleporter(const EngineClassWriterTeleporter& t);
// The relay and marker bodies of the fuzz seeds ({class id, body}).
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> EngineClassWriter_RelaySeeds();
