// Feeds arbitrary chunk files to the "HANM", "HCAN" and "HSND" handlers
// (through the dispatcher), then reads what was kept and releases it.
// Input: a chunk file.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "foundation/containers/resource_registry.h"
#include "foundation/streams/memory_stream.h"
#include "resources/animation/animation.h"
#include "resources/chunk_dispatcher.h"
#include "resources/models/model_chunks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  ModelResources_InstallHandlers();
  MemReadStream s(data, uint32_t(size));
  if (ChunkReader_ReadFileHeader(&s))
    while (Chunk_Dispatch(&s, -1)) {
    }
  for (const char* name : {"anim", "canim"}) {
    const Animation* a = Animations_FindByName(name);
    if (!a) continue;
    Events_PickByKey(a->events, a->eventCount, 2);
    const Vec3 offsets[4] = {};
    ModelInstanceBones inst{4, offsets};
    Animation_ScaleFor(a, &inst);
  }
  BoneRemap_Clear();
  ResourceRegistry_Clear(Animations_Registry());
  return 0;
}
