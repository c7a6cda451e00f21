// ClockTrigger (class 36): follows the computer's local time. Once a second
// it reads the clock and runs its scripts at a quarter past, half past and a
// quarter to, on each new hour (with an optional series of chimes, one per
// hour of the 12-hour dial) and at its alarm second; it turns two physical
// objects as the hour and minute hands. "Trigger" and "Untrigger" do
// nothing; it ticks whatever its running state.
#pragma once
#include <cstdint>

#include "entity/engine_classes/core/trigger.h"
#include "foundation/time/clock.h"

constexpr uint16_t kClockTriggerClassId = 36;
constexpr uint32_t kClockTriggerVersion = 2;

constexpr uint32_t kClockQuarterPast = 0x1u;
constexpr uint32_t kClockHalfPast = 0x2u;
constexpr uint32_t kClockQuarterTo = 0x4u;
constexpr uint32_t kClockHour = 0x8u;
constexpr uint32_t kClockAlarm = 0x10u;

// Script slots.
enum : uint32_t {
  kClockScriptQuarterPast = 0,
  kClockScriptHalfPast,
  kClockScriptQuarterTo,
  kClockScriptHour,
  kClockScriptChime,
  kClockScriptAlarm,
  kClockScriptCount
};

class ClockTrigger : public PolledTrigger {
 public:
  explicit ClockTrigger(EntityGuid guid);

  void Update() override;
  bool IsA(uint32_t cls) override { return cls == kClockTriggerClassId || cls == classId; }
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool ShouldTrigger() override { return false; }
  void OnTrigger() override {}
  void OnUntrigger() override {}

  float tickTimer = 0.0f;
  LocalDateTime lastTime{};
  int32_t chimeState = 0;  // 0 idle, 1 first chime pending, 2 further chimes
  uint8_t chimesLeft = 0;
  float chimeTimer = 0.0f;
  uint32_t flags = 0;
  bool chimeEnabled = false;
  float chimeInterval = 0.0f;
  uint32_t reserved = 0;
  uint32_t alarmHour = 0;
  uint32_t alarmMinute = 0;
  uint32_t alarmSecond = 0;
  EntityGuid hourHand = 999;
  EntityGuid minuteHand = 999;
  uint16_t scripts[kClockScriptCount] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
};

Entity* ClockTrigger_Create(EntityGuid guid);
void ClockTrigger_Update(ClockTrigger* clock);
// Turns the physical object about its z axis to the angle (999 or no live
// object: nothing).
void ClockTrigger_SetHand(EntityGuid hand, float angle);
