// The sound events' untrusted inputs: the first byte picks the saved player
// and instance records of "DLIG" (selector 0), the dialogue system messages
// (1: a type byte, then the payload) or a dialogue graph's record (2).
#include <cstdint>
#include <cstdlib>

#include "audio/data/dialogue_tables.h"
#include "audio/events/dialogue_graph.h"
#include "audio/events/sound_events.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"

namespace {
const uint32_t kMessageTypes[7] = {74, 75, 80, 202, 203, 209, 210};

void Records(MemoryStream* ms) {
  MemoryStreamReader r(ms);
  for (uint32_t k = kDialoguePlayers; k >= 1; --k)
    if (!DialogueSaved_Restore(false, k - 1, &r)) break;
  for (uint32_t k = kSoundEventInstances; k >= 1; --k)
    if (!DialogueSaved_Restore(true, k - 1, &r)) break;
  for (int i = 0; i < 8; ++i) SoundEvent_Update();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  LogHook_Install([](const char*) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  MemoryStream* ms = MemoryStream_Create(uint32_t(size) + 16);
  if (!ms) return 0;
  ms->BeginWrite(false);
  if (size > 1) ms->Write(data + 1, uint32_t(size - 1));
  ms->BeginRead();
  switch (data[0] % 3) {
    case 0:
      Records(ms);
      break;
    case 1:
      if (size >= 2) SoundEvent_HandleMessage(kMessageTypes[data[1] % 7], data + 2, uint32_t(size - 2), 6000);
      for (int i = 0; i < 8; ++i) SoundEvent_Update();
      break;
    default: {
      LogicGraph* g = DialogueGraph_Construct();
      if (g) {
        MemoryStreamReader r(ms);
        g->Load(&r);
        delete g;
      }
      break;
    }
  }
  SoundEvent_StopAll();
  for (uint32_t i = 0; i < kDialoguePlayers; ++i)
    if (DialoguePlayer_Slot(i)) abort();
  MemoryStream_Destroy(ms);
  return 0;
}
