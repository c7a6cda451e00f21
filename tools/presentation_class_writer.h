// Writer of the "ENTI" bodies and state payloads of the engine's sound,
// music and movie classes, for tests and fuzz seeds.
//
//   PresentationWriterFmvTrigger f; f.name = "intro"; f.autoPlay = 1;
//   TableChunkWriter_Entity(b, 0, guid, 28, PresentationWriter_FmvTrigger(f));
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/engine_class_writer.h"

// Class 14: the trigger block, version, phonon GUID, from version 1 x, y, z.
struct PresentationWriterSoundController {
  EngineClassWriterTrigger trigger;
  uint32_t version = 1;
  uint32_t phononGuid = 999;
  float position[3] = {0, 0, 0};
};

// Class 84.
struct PresentationWriterMusicTrigger {
  EngineClassWriterPolled polled;
  uint32_t version = 3;
  uint32_t musicId = 0;
  uint32_t mode = 0;  // version 3 and above
};

// Class 28, in each stored version (0 to 3).
struct PresentationWriterFmvTrigger {
  EngineClassWriterPolled polled;
  uint32_t version = 3;
  std::string name;
  uint32_t scaling = 1;
  uint8_t skip = 2;
  uint8_t autoPlay = 0;  // version 0: bit 8 of the legacy word
  uint8_t played = 0;    // versions 2 and 3
  uint8_t loop = 0;
  uint32_t playerOption = 0, mixSnapshot = 0;  // version 3
};

// Class 76.
struct PresentationWriterBackgroundSound {
  EntityBaseWriterBlock base;
  uint32_t soundId = 0;
};

// Class 86 (version 3; below 0 only the trigger block follows).
struct PresentationWriterFmvController {
  int32_t version = 3;
  EngineClassWriterTrigger trigger;
  uint32_t playMode = 0;
  std::string name;
  std::vector<uint32_t> speakers;  // version 1 and above
  float startValue = -1.0f;        // version 2 and above
  uint32_t soundCategory = 0, mixSnapshot = 0;  // version 3
  int64_t countOverride = -1;      // a stored speaker count other than the list's
};

// Class 88: the oriented volume block, the two values, from version 1 the
// controllers.
struct PresentationWriterFmvSpeaker {
  int32_t version = 1;
  EngineClassWriterTrigger trigger;
  float position[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float valueA = 0.5f, valueB = 1.5f;
  std::vector<uint32_t> controllers;
};

std::vector<uint8_t> PresentationWriter_FmvController(const PresentationWriterFmvController& c);
std::vector<uint8_t> PresentationWriter_FmvSpeaker(const PresentationWriterFmvSpeaker& s);
std::vector<uint8_t> PresentationWriter_SoundController(const PresentationWriterSoundController& s);
// Message 153 of a sound controller (18 bytes).
std::vector<uint8_t> PresentationWriter_SoundControllerState(uint8_t own, uint8_t inherited, uint32_t phononGuid,
                                                             const float position[3]);
std::vector<uint8_t> PresentationWriter_MusicTrigger(const PresentationWriterMusicTrigger& m);
std::vector<uint8_t> PresentationWriter_FmvTrigger(const PresentationWriterFmvTrigger& f);
std::vector<uint8_t> PresentationWriter_BackgroundSound(const PresentationWriterBackgroundSound& b);

// Fuzz seeds: {class id, body} of the body target, {class id, payload} of
// the state payload target.
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> PresentationWriter_BodySeeds();
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> PresentationWriter_StateSeeds();
