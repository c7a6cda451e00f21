// SplitterBlock (class 11): fans "Trigger" out to its outputs' scripts:
// every enabled output, one weighted-random output, or the next enabled one
// in turn; optionally after a random delay (counted down here, or with flag
// bit 8 handed to the message-script system), and optionally one-shot.
#pragma once
#include <cstdint>

#include "entity/engine_classes/core/trigger.h"

constexpr uint16_t kSplitterBlockClassId = 11;
constexpr uint32_t kSplitterBlockVersion = 7;

constexpr uint32_t kSplitterWeighted = 0x1u;
constexpr uint32_t kSplitterOneShot = 0x2u;
constexpr uint32_t kSplitterRandomDelay = 0x4u;
constexpr uint32_t kSplitterRoundRobin = 0x8u;
constexpr uint32_t kSplitterScriptDelay = 0x100u;

struct SplitterOutput {
  uint16_t script = 0xFFFF;
  uint16_t flags = 0;  // bit 0 enabled
  uint32_t weight = 0;
};

class SplitterBlock : public Trigger {
 public:
  explicit SplitterBlock(EntityGuid guid);
  ~SplitterBlock() override;

  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  bool IsA(uint32_t cls) override { return cls == kSplitterBlockClassId || cls == classId; }
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void OnDeactivate() override;
  void OnTrigger() override;
  // Only with locally counted delays: the block stays out of the update set
  // otherwise, also when activated again.
  void EnableUpdates() override;

  float minDelay = 0.0f;
  float maxDelay = 0.0f;
  uint32_t flags = 0;
  uint32_t outputCount = 0;
  SplitterOutput* outputs = nullptr;  // owned
  float* pendingDelays = nullptr;     // owned; only for a locally counted random delay
  uint32_t nextOutput = 0;
};

Entity* SplitterBlock_Create(EntityGuid guid);
// Whether the flags and output count call for locally counted delays.
bool SplitterBlock_CountsDelays(uint32_t flags, uint32_t outputCount);
void SplitterBlock_FireOutput(SplitterBlock* block, uint32_t index, bool withRandomDelay);
void SplitterBlock_Update(SplitterBlock* block);
bool SplitterBlock_HandleMessage(SplitterBlock* block, NetMessage* message);
