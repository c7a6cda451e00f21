// Feeds arbitrary "BLUE" chunk bodies to the blueprint reader (which reads
// the attribute blocks and curve sections inside), then walks and queries
// what was kept. Input: one byte whose bit 0 is the names flag, then the body.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/streams/attrib_set.h"
#include "foundation/streams/curve.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/containers/string.h"
#include "resources/blueprint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 24)) return 0;
  const bool names = (data[0] & 1) != 0;
  MemReadStream s(data + 1, uint32_t(size - 1));
  ChunkReader_EnterBody(&s, uint32_t(size - 1));
  Blueprint_ReadChunk(&s, names);

  BlueprintIterator it;
  for (BlueprintIterator_Begin(&it, 0); const AttribSet* set = BlueprintIterator_Current(&it);
       BlueprintIterator_Next(&it)) {
    for (uint32_t i = 0; i < set->count; ++i) {
      const uint32_t key = set->entries[i].key;
      AttribSet_GetInt(set, key, 0);
      AttribSet_GetFloat(set, key, 0.0f);
      String text;
      AttribSet_GetString(set, &text, key, "");
    }
    AttribSet_HasId(set, 1, false);
    AttribSet_CountEntries(set, true);
  }
  for (uint32_t i = 0; i < Blueprints_Count(); ++i) {
    const uint32_t key = Blueprints_KeyAt(i);
    Blueprint_CountDerived(key, 1, false);
    Blueprint_FindRootProperty(key);
  }
  Blueprints_ReleaseAll();
  return 0;
}
