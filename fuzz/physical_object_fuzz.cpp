// Feeds saved blocks to a physical object (selector byte 0) or to a physics
// object, whose own block follows the physical-object block (selector 1).
#include <cstddef>
#include <cstdint>

#include "entity/objects/physical/physical_object.h"
#include "entity/objects/physical/physics_object.h"
#include "foundation/streams/memory_stream.h"
#include "physics/world/physics_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool physicsReady = (Physics_Init(), true);
  (void)physicsReady;
  if (size < 1 || size > (1u << 16)) return 0;
  MemReadStream stream(data + 1, uint32_t(size - 1));
  ChunkReader_EnterBody(&stream, uint32_t(size - 1));
  if (data[0] & 1) {
    auto* object = new PhysicsObject(7, 1200);
    object->Load(&stream);
    delete object;
  } else {
    auto* object = new PhysicalObject(2, 1201);
    PhysicalObject_Load(object, &stream);
    MemReadStream* out = MemReadStream_Create(256, true);
    if (out) PhysicalObject_Save(object, out);
    delete out;
    delete object;
  }
  Physics_Reset();
  return 0;
}
