// Writer of the "ENTI" body of the dialogue controller (class 85), for
// tests and fuzz seeds.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "tools/engine_class_writer.h"

struct DialogueWriterLine {
  uint32_t version = 3;
  uint32_t lineId = 0;
  uint16_t startScript = 0xFFFF, endScript = 0xFFFF;
  uint8_t weight = 1, enabled = 1, chain = 0;
  float chainDelay = 0.0f;  // versions 2 and 3
};

struct DialogueWriterController {
  EngineClassWriterTrigger trigger;
  uint32_t version = 2;
  uint8_t disableAfterPlay = 0, randomDelay = 0;
  float minDelay = 0.0f, maxDelay = 0.0f;
  uint32_t dialogueId = 0;
  int32_t currentLine = -1;
  float delayLeft = 0.0f;
  int32_t state = 1;
  std::vector<DialogueWriterLine> lines;
  std::vector<std::pair<uint32_t, uint32_t>> cast;  // {speaker id, actor GUID}
  uint8_t rollPending = 1;   // version 2
  float lastPlayTime = -1.0f;  // version 2: relative to the game time
  int64_t lineCountOverride = -1;
};

std::vector<uint8_t> DialogueWriter_Controller(const DialogueWriterController& d);
