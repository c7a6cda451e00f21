// Feeds arbitrary bytes to the full-screen effect preset loader as an
// "FSX2" payload: one byte for the chunk version (0..7), then the payload.
// A preset that loads is cloned effect by effect and blended with itself.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "render/effects/fullscreen/fsfx_preset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 24)) return 0;
  MemReadStream s(data + 1, uint32_t(size - 1));
  ChunkReader_EnterBody(&s, uint32_t(size - 1));
  FSFXPreset* p = FSFXPreset_Create();
  if (!p) return 0;
  if (FSFXPreset_Load(p, &s, data[0] & 7u)) {
    FSFXPreset* copy = FSFXPreset_Create();
    if (copy) {
      for (FSFXEffect* e : p->effects) copy->effects.push_back(e->Clone());
      FSFXPreset_Blend(copy, p, p, 0.5f);
      FSFXPreset_Destroy(copy);
    }
  }
  FSFXPreset_Destroy(p);
  return 0;
}
