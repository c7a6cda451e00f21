// Decodes a damage-family payload ({u8 record kind, u8 flag: bit 0 packed,
// payload}), re-encodes what it read and checks the second decode equals
// the first for the raw form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/weapons/damage/damage_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 2048) return 0;
  const DamageFamilyKind kind = DamageFamilyKind(data[0] % kDamageFamilyCount);
  const bool packed = data[1] & 1;
  alignas(8) uint8_t first[sizeof(ShotTrace)];
  alignas(8) uint8_t second[sizeof(ShotTrace)];
  if (!DamageFamily_Decode(kind, first, packed, data + 2, uint32_t(size - 2))) return 0;
  uint8_t buffer[kDamageBufferMax];
  const uint32_t n = DamageFamily_Encode(kind, first, packed, buffer, sizeof buffer);
  if (n == 0) std::abort();
  if (!DamageFamily_Decode(kind, second, packed, buffer, n)) std::abort();
  // A second trip still reads; raw values are kept exactly. Packed unit
  // vectors send two quantised components and rebuild the third, so they
  // need not settle after one trip and are not compared.
  uint8_t again[kDamageBufferMax];
  alignas(8) uint8_t third[sizeof(ShotTrace)];
  const uint32_t m = DamageFamily_Encode(kind, second, packed, again, sizeof again);
  if (!DamageFamily_Decode(kind, third, packed, again, m)) std::abort();
  if (!packed && !DamageFamily_Equal(kind, first, second)) std::abort();
  return 0;
}
