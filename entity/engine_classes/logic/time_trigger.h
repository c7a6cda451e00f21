// TimeTrigger (class 1): the level's timer. While running its remaining
// time counts down with the game's frame time; at zero it fires key 2 and
// either starts the next period (loop) or stops (one-shot: inactive, the
// elapsed bit set, the remaining time back at the duration). Level scripts
// steer it with the messages of TimeTrigger_HandleMessage.
#pragma once
#include <cstdint>

#include "entity/engine_classes/core/trigger.h"

constexpr uint16_t kTimeTriggerClassId = 1;
constexpr uint32_t kTimeTriggerVersion = 4;

constexpr uint32_t kTimeTriggerLoop = 0x1u;
constexpr uint32_t kTimeTriggerHoldInCutscenes = 0x2u;
constexpr uint32_t kTimeTriggerPaused = 0x4u;
constexpr uint32_t kTimeTriggerElapsed = 0x80000000u;

class TimeTrigger : public PolledTrigger {
 public:
  explicit TimeTrigger(EntityGuid guid, uint16_t classId = kTimeTriggerClassId);

  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  bool IsA(uint32_t cls) override { return cls == kTimeTriggerClassId || cls == classId; }
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool ShouldTrigger() override;
  void Reset() override;
  bool IsTriggered() override { return (flags & kTimeTriggerElapsed) != 0; }

  float duration = 0.0f;
  float remaining = 0.0f;
  uint32_t flags = 0;
};

Entity* TimeTrigger_Create(EntityGuid guid);
// Messages (all answered true, also while not running): 14 "Reset" (Reset,
// then active), 43 remaining := duration - v, 44 new duration keeping the
// elapsed time, 46/47 pause and unpause, 87 remaining += v (at least 0),
// 113 duration += v (at least 0) keeping the elapsed time. The value
// messages carry one f32; a shorter payload is dropped whole.
bool TimeTrigger_HandleMessage(TimeTrigger* trigger, NetMessage* message);
void TimeTrigger_Update(TimeTrigger* trigger);
bool TimeTrigger_ShouldTrigger(TimeTrigger* trigger);
void TimeTrigger_Reset(TimeTrigger* trigger);
