// The sounds a model instance starts for the animation events it crosses:
// one-shots fired by TriggerEvent, continuing sounds renewed frame by frame
// (StartEventSound), sound events, and device waves. Every sound that must
// move with the model, restart or stop with its animation keeps an
// EventSoundRecord in the instance's list; ModelInstance_ProcessAnimEvents
// services the list once per frame.
//
//   ModelInstance_ProcessAnimEvents(model);   // after ModelInstance_Update
#pragma once
#include <cstdint>

// An event definition (the nine words of AnimSoundEvent).
enum EventDefWord : uint32_t {
  kEventDefId = 0,
  kEventDefWave = 1,
  kEventDefWaveParams = 2,  // four words
  kEventDefSound = 6,
  kEventDefAltSound = 7,
  kEventDefSoundEvent = 8,
};

// Record flags.
constexpr uint32_t kEventSoundRefreshed = 0x1;
constexpr uint32_t kEventSoundEventKind = 0x2;
constexpr uint32_t kEventSoundContinuing = 0x4;
constexpr uint32_t kEventSoundFollow = 0x8;
constexpr uint32_t kEventSoundTied = 0x10;

// Flags of TriggerEvent, StartEventSound and StartEventSoundEvent.
constexpr uint32_t kEventFireFollow = 0x1;
constexpr uint32_t kEventFireTie = 0x8;

struct EventSoundRecord {
  int32_t handle;  // voice or sound-event instance; -1 not playing
  uint32_t eventId;
  uint32_t soundHash;
  uint32_t animInstanceId;
  uint32_t boneHash;
  uint32_t flags;
  EventSoundRecord* next;
};

// Records handed out now (for tests of the pool's bookkeeping).
int64_t EventSoundPool_LiveRecords();
