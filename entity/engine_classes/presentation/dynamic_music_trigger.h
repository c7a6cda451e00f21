// DynamicMusicTrigger (class 84): "Trigger" asks for a music state (mode 0:
// system message 107 {id, 1} to every machine) or makes a dynamic music
// graph current (mode 1: message 134 {id} to the server); other modes send
// nothing. "Untrigger" runs key 4 as every polled trigger.
#pragma once
#include <cstdint>

#include "entity/engine_classes/core/trigger.h"

constexpr uint16_t kDynamicMusicTriggerClassId = 84;
constexpr uint32_t kDynamicMusicTriggerVersion = 3;
constexpr uint16_t kMusicStateRequestMessage = 107;
constexpr uint16_t kMusicGraphSelectMessage = 134;

class DynamicMusicTrigger : public PolledTrigger {
 public:
  explicit DynamicMusicTrigger(EntityGuid guid);
  ~DynamicMusicTrigger() override;

  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void OnTrigger() override;
  bool ShouldTrigger() override { return false; }

  uint32_t musicId = 0;
  uint32_t mode = 0;
};

Entity* DynamicMusicTrigger_Create(EntityGuid guid);
ClassObjectTable* DynamicMusicTrigger_Table();

