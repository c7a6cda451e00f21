// Feeds the game's triggers what level files and other machines hand them:
// a u8 mode, a u16 class id (78 volume trigger, 32801 airlock, 32794
// interaction trigger, 32800 search trigger, the state trigger for others),
// then the bytes. Mode 0 loads a level record, saves it and loads the saved
// record again, which must read back whole; mode 1 reads a runtime state
// payload (the state trigger has none: the volume trigger's runtime reads
// it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/streams/memory_stream.h"
#include "game/entities/triggers/airlock.h"
#include "game/entities/triggers/interaction_trigger.h"
#include "game/entities/triggers/search_trigger.h"
#include "game/entities/triggers/state_trigger.h"
#include "game/entities/triggers/volume_trigger.h"

namespace {
Entity* Make(uint16_t cls, EntityGuid guid) {
  switch (cls) {
    case kVolumeTriggerClassId: return new CorvaneVolumeTrigger(guid);
    case kAirlockClassId: return new Airlock(guid);
    case kInteractionTriggerClassId: return new InteractionTrigger(guid);
    case kSearchTriggerClassId: return new SearchTrigger(guid);
    default: return new StateTrigger(guid);
  }
}

void Records(uint16_t cls, const uint8_t* body, uint32_t n) {
  Entity* first = Make(cls, 5000);
  Entity* second = Make(cls, 5001);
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
    if (s.position != saved) std::abort();  // a saved record reads back whole
  }
  delete w;
  delete first;
  delete second;
}

void State(uint16_t cls, const uint8_t* body, uint32_t n) {
  VolumeTriggerRuntime* o = nullptr;
  if (cls == kAirlockClassId) o = new AirlockRuntime(5002);
  else if (cls == kInteractionTriggerClassId) o = new InteractionTriggerRuntime(5002);
  else if (cls == kSearchTriggerClassId) o = new SearchTriggerRuntime(5002);
  else o = new CorvaneVolumeTriggerRuntime(5002);
  MemReadStream s(body, n);
  ChunkReader_EnterBody(&s, n);
  o->ReadState(&s);
  o->EvaluateCondition();
  delete o;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1u << 16)) return 0;
  const uint16_t cls = uint16_t(data[1] | (data[2] << 8));
  if (data[0] == 0) Records(cls, data + 3, uint32_t(size - 3));
  else State(cls, data + 3, uint32_t(size - 3));
  return 0;
}
