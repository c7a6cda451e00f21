// Arbitrary bytes as a slot-1 checkpoint image read for its header, as the
// front end's scan does. Seeds: CheckpointSlotWriter_FuzzSeeds.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "game/flow/profile/checkpoint_slot.h"
#include "game/flow/profile/profile_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // The store is set up once: its set-up clears and seals the 3 MB
  // checkpoint buffer, which cost every input tens of milliseconds. Each
  // input starts from the same request state instead.
  static const bool ready = (ProfileStore_Init(kCheckpointSlotSize), true);
  (void)ready;
  ProfileStore_Get().errorDetail = kProfileErrorNone;
  ProfileRequest* r = ProfileOp_FindRequest(1);
  if (r) r->savedLevel = 0;
  MemoryStream* buffer = r ? r->OwnBuffer() : nullptr;
  if (!buffer) return 0;
  buffer->BeginWrite(false);
  buffer->Write(data, uint32_t(size));
  CheckpointSlot_ReadHeader(r, true);
  return 0;
}
