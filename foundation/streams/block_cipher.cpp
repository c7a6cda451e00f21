#include "foundation/streams/block_cipher.h"

#include <cstring>

namespace {

TeaKey g_key{{0, 0, 0, 0}};

constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr uint32_t kDecipherSum = 0xC6EF3720u;  // 32 * kDelta, wrapped

inline uint32_t Round(uint32_t v, uint32_t ka, uint32_t kb, uint32_t sum) {
  return (v << 4) + ((v ^ ka) + kb) + ((v >> 5) ^ sum);
}

}  // namespace

void Tea_SetKey(const TeaKey& key) { g_key = key; }
const TeaKey& Tea_GetKey() { return g_key; }

void Tea_Encrypt(void* data, uint32_t length) {
  const TeaKey key = g_key;
  Tea_EncryptWithKey(key, data, length);
}

void Tea_Decrypt(void* data, uint32_t length) {
  const TeaKey key = g_key;
  Tea_DecryptWithKey(key, data, length);
}

void Tea_EncryptWithKey(const TeaKey& key, void* data, uint32_t length) {
  if (length % 8 != 0) return;
  uint8_t* p = static_cast<uint8_t*>(data);
  for (uint32_t off = 0; off < length; off += 8) {
    uint32_t y, z;
    memcpy(&y, p + off, 4);
    memcpy(&z, p + off + 4, 4);
    uint32_t sum = 0;
    for (int i = 0; i < 32; ++i) {
      sum += kDelta;
      y += Round(z, key.k[0], key.k[1], sum);
      z += Round(y, key.k[2], key.k[3], sum);
    }
    memcpy(p + off, &y, 4);
    memcpy(p + off + 4, &z, 4);
  }
}

void Tea_DecryptWithKey(const TeaKey& key, void* data, uint32_t length) {
  if (length < 8 || length % 8 != 0) return;
  uint8_t* p = static_cast<uint8_t*>(data);
  for (uint32_t off = 0; off < length; off += 8) {
    uint32_t y, z;
    memcpy(&y, p + off, 4);
    memcpy(&z, p + off + 4, 4);
    uint32_t sum = kDecipherSum;
    for (int i = 0; i < 32; ++i) {
      z -= Round(y, key.k[2], key.k[3], sum);
      y -= Round(z, key.k[0], key.k[1], sum);
      sum -= kDelta;
    }
    memcpy(p + off, &y, 4);
    memcpy(p + off + 4, &z, 4);
  }
}
