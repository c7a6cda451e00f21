// TimelineTrigger (class 42): plays keyed scripts along a timeline. While
// running and not paused its time advances with the frame time and every
// enabled key passed runs its script; it loops or deactivates at its end,
// jumps (43, 132) and has keys moved (45, 133) and switched (24, 25).
#pragma once
#include <cstdint>

#include "entity/engine_classes/core/trigger.h"

constexpr uint16_t kTimelineTriggerClassId = 42;
constexpr uint32_t kTimelineTriggerVersion = 1001;

constexpr uint32_t kTimelineLoop = 0x1u;
constexpr uint32_t kTimelinePaused = 0x2u;

struct TimelineKey {
  uint32_t id = 0;
  float time = 0.0f;
  uint16_t script = 0xFFFF;
  uint16_t flags = 0;  // bit 0 enabled
};

class TimelineTrigger : public Trigger {
 public:
  explicit TimelineTrigger(EntityGuid guid);
  ~TimelineTrigger() override;

  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  bool IsA(uint32_t cls) override { return cls == kTimelineTriggerClassId || cls == classId; }
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  uint32_t keyCount = 0;
  TimelineKey* keys = nullptr;  // owned
  float currentTime = 0.0f;
  uint32_t flags = 0;
  float length = -1.0f;  // negative: to be recomputed
};

Entity* TimelineTrigger_Create(EntityGuid guid);
ClassObjectTable* TimelineTrigger_Table();
float TimelineTrigger_Length(TimelineTrigger* timeline);
void TimelineTrigger_FireKeys(TimelineTrigger* timeline, float from, float to);
void TimelineTrigger_AdvanceTo(TimelineTrigger* timeline, float time);
void TimelineTrigger_MoveKey(TimelineTrigger* timeline, uint32_t index, float time);
bool TimelineTrigger_HandleMessage(TimelineTrigger* timeline, NetMessage* message);
