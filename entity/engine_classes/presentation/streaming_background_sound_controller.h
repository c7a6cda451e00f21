// StreamingBackgroundSoundController (class 76) switches a streaming
// background sound on with its activation and off with its deactivation
// (system message 192 to every machine), then runs the entity's own
// activation events.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"

constexpr uint16_t kStreamingBackgroundSoundClassId = 76;
constexpr uint16_t kBackgroundSoundMessage = 192;

class StreamingBackgroundSoundController : public Entity {
 public:
  explicit StreamingBackgroundSoundController(EntityGuid guid);

  void OnActivated() override;
  void OnDeactivated() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  uint32_t soundId = 0;
};

Entity* StreamingBackgroundSoundController_Create(EntityGuid guid);
