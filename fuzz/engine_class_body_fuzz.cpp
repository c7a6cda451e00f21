// Feeds "ENTI" bodies to the engine entity classes: a u16 class id (the
// time or the action trigger), then the body. Each is created, loaded,
// saved and loaded again from what it saved, which must read back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "entity/core/entity_core.h"
#include "entity/engine_classes/logic/action_trigger.h"
#include "entity/engine_classes/logic/time_trigger.h"
#include "entity/engine_classes/logic/clock_trigger.h"
#include "entity/engine_classes/logic/counted_trigger.h"
#include "entity/engine_classes/logic/splitter_block.h"
#include "entity/engine_classes/logic/timeline_trigger.h"
#include "entity/engine_classes/logic/volume_trigger.h"
#include "foundation/streams/memory_stream.h"

namespace {
// The engine's volume trigger has no class of its own: a game-like one.
class FuzzVolumeTrigger : public VolumeTrigger {
 public:
  explicit FuzzVolumeTrigger(EntityGuid guid) : VolumeTrigger(kVolumeTriggerClassId, guid) {}
  EntityGuid FindTriggeringObject() override { return 999; }
  int32_t QueryCount() override { return 0; }
};

Entity* FuzzCreate(uint16_t classId, EntityGuid guid) {
  // The level logic classes.
  if (classId == kVolumeTriggerClassId) return new FuzzVolumeTrigger(guid);
  if (classId == kCountedTriggerClassId) return CountedTrigger_Create(guid);
  if (classId == kLogicTriggerClassId) return LogicTrigger_Create(guid);
  if (classId == kSplitterBlockClassId) return SplitterBlock_Create(guid);
  if (classId == kTimelineTriggerClassId) return TimelineTrigger_Create(guid);
  if (classId == kClockTriggerClassId) return ClockTrigger_Create(guid);
  if (classId == kActionTriggerClassId) return ActionTrigger_Create(guid);
  return TimeTrigger_Create(guid);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  uint16_t classId = 0;
  std::memcpy(&classId, data, 2);
  const uint8_t* body = data + 2;
  const uint32_t n = uint32_t(size - 2);
  Entity* first = FuzzCreate(classId, 5000);
  Entity* second = FuzzCreate(classId, 5001);
  if (!first || !second) std::abort();
  {
    MemReadStream s(body, n);
    ChunkReader_EnterBody(&s, n);
    first->Load(&s);
  }
  MemReadStream* w = MemReadStream_Create(256, true);
  first->Save(w);
  const uint32_t saved = w->position;
  {
    MemReadStream s(w->data, saved);
    ChunkReader_EnterBody(&s, saved);
    second->Load(&s);
    if (s.position != saved) std::abort();  // a saved body reads back whole
  }
  delete w;
  delete first;
  delete second;
  return 0;
}
