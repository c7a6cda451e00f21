// Feeds a pickup entity's saved block to a pickup: the first word decides
// whether a physical-object block comes first, after the word, or not at
// all; the pickup then runs a few updates from the loaded state.
#include <cstddef>
#include <cstdint>

#include "entity/objects/pickups/pickup_entity.h"
#include "foundation/streams/memory_stream.h"
#include "physics/world/physics_world.h"

namespace {
class PickupFuzzEntity : public PickupEntity {
 public:
  explicit PickupFuzzEntity(EntityGuid id) : PickupEntity(id) {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Physics_Init(), true);
  (void)ready;
  if (size > (1u << 14)) return 0;
  auto* pickup = new PickupFuzzEntity(501);
  // An entity's body reaches its Load bounded to the body, as the level
  // loader hands it over: counts past the body end the read.
  MemReadStream stream(data, uint32_t(size));
  ChunkReader_EnterBody(&stream, uint32_t(size));
  if (PickupEntity_Load(pickup, &stream)) {
    for (int i = 0; i < 4 && !EntityCore_IsPending(pickup); ++i) pickup->Update();
    if (!EntityCore_IsPending(pickup)) pickup->Respawn();
  }
  PendingDestroy_Get()->flushing = true;
  delete pickup;
  PendingDestroy_Get()->flushing = false;
  *PendingDestroy_Get() = PendingDestroyList{};
  return 0;
}
