// Feeds weapon holder records to the checkpoint and network-state readers
// ({u8 0 checkpoint / 1 state, record}) and writes back what was read.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "game/weapons/items/weapon_holder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  WeaponHolder* h = WeaponHolder_Create();
  if (!h) return 0;
  // Bounded to the record, as an entity body or a state message reaches it.
  MemReadStream stream(data + 1, uint32_t(size - 1));
  ChunkReader_EnterBody(&stream, uint32_t(size - 1));
  const bool checkpoint = (data[0] & 1) == 0;
  if (checkpoint) WeaponHolder_Load(h, &stream);
  else WeaponHolder_ReadState(h, &stream);
  if (MemReadStream* out = MemReadStream_Create(64, true)) {
    if (checkpoint) WeaponHolder_Save(h, out);
    else WeaponHolder_WriteState(h, out);
    delete out;
  }
  WeaponHolder_CallSlotsEvent11(h);
  WeaponHolder_Free(h);
  return 0;
}
