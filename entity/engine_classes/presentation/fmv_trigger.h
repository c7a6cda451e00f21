// FMVTrigger (class 28): "Trigger" plays a full-screen movie on every
// machine (system message 212) and runs key 2; with autoPlay it triggers
// once by itself as soon as it runs.
#pragma once
#include <cstdint>

#include "entity/engine_classes/core/trigger.h"
#include "foundation/containers/string.h"

constexpr uint16_t kFMVTriggerClassId = 28;
constexpr uint32_t kFMVTriggerVersion = 3;
constexpr uint16_t kFullScreenMovieMessage = 212;
// Message 212: bytes 0-63 the name (at most 63 characters and a NUL), 64
// scaling mode, 65 skip, 66 loop, u32 at 68 player option, u32 at 72 the
// sound-mix snapshot.
constexpr uint32_t kFullScreenMovieBytes = 76;
constexpr uint32_t kFullScreenMovieNameBytes = 64;

class FMVTrigger : public PolledTrigger {
 public:
  explicit FMVTrigger(EntityGuid guid);

  void Update() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void OnTrigger() override;
  bool ShouldTrigger() override { return false; }
  bool IsTriggered() override { return played; }

  String movieName;
  uint32_t scaling = 1;  // low byte: 0 stretch to fit, 1 letterbox, 2 crop
  uint8_t skip = 2;
  bool autoPlay = false;
  bool played = false;
  uint8_t loop = 0;
  uint32_t playerOption = 0;
  uint32_t mixSnapshot = 0;
};

Entity* FMVTrigger_Create(EntityGuid guid);
// The 76 bytes of message 212 for the trigger's fields.
void FMVTrigger_EncodeMovie(const FMVTrigger* trigger, uint8_t out[kFullScreenMovieBytes]);
