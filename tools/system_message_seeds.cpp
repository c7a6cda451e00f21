#include "tools/system_message_seeds.h"

#include <cstring>

#include "foundation/streams/bit_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Bits {
  uint8_t buffer[256] = {};
  BitWriter w;
  Bits() { BitWriter_Init(&w, buffer, sizeof buffer, false); }
  Bits& Put(uint32_t value, uint32_t n) {
    BitWriter_WriteBits(&w, value, n);
    return *this;
  }
  Bytes Done(Bytes head) const {
    head.insert(head.end(), buffer, buffer + BitWriter_BytesUsed(&w));
    return head;
  }
};

Bytes Head(uint8_t mode, uint16_t type = 0, bool host = false) {
  return {mode, uint8_t(type & 0xFF), uint8_t(type >> 8), 0, uint8_t(host ? 1 : 0)};
}

Bytes Words(uint16_t type, std::initializer_list<uint32_t> words) {
  Bytes out = Head(1, type);
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(w >> (8 * i)));
  return out;
}

uint32_t FloatBits(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

}  // namespace

std::vector<Bytes> SystemMessageWriter_FuzzSeeds() {
  std::vector<Bytes> seeds;
  // A complete update of object 1005 (category 152, the default class),
  // then a time entry and a delta of its first field with the resume bit.
  Bits complete;
  complete.Put(2, 8).Put(0, 3).Put(5, 5).Put(63, 6).Put(5, 32).Put(7, 32).Put(FloatBits(1.5f), 32).Put(0, 1);
  complete.Put(0, 3).Put(5, 5).Put(63, 6).Put(6, 32).Put(8, 32).Put(0, 32).Put(0, 1);
  seeds.push_back(complete.Done(Head(0)));
  Bits delta;
  delta.Put(2, 8).Put(1, 1).Put(0, 9).Put(100, 10).Put(0, 3).Put(5, 5).Put(0, 6).Put(9, 32).Put(62, 6).Put(1, 1);
  seeds.push_back(delta.Done(Head(0)));
  // An object of class 40 far from 1000 (a var-uint id) and an unknown class.
  Bits other;
  other.Put(2, 8).Put(0, 1).Put(1, 1).Put(40, 8).Put(1, 1).Put(2, 2).Put(7505, 18).Put(63, 6).Put(0x12345, 32);
  other.Put(0, 32).Put(0, 32).Put(0, 1).Put(0, 1).Put(1, 1).Put(90, 8).Put(0, 6);
  seeds.push_back(other.Done(Head(0)));
  seeds.push_back(Words(157, {1005}));
  seeds.push_back(Words(159, {1003, 3}));
  seeds.push_back(Words(140, {0x1d110663, 7}));
  seeds.push_back(Words(39, {1, FloatBits(0.5f), FloatBits(1.0f)}));
  seeds.push_back(Words(90, {0xABCD, FloatBits(0.25f)}));
  seeds.push_back(Words(190, {1, 1, 2, 5, 6}));
  seeds.push_back(Words(206, {5, 2, 1, 2}));
  seeds.push_back(Words(176, {0x1234, 0x00020190}));
  seeds.push_back(Head(1, 177));
  Bytes hosted = Words(157, {1005});
  hosted[4] = 1;
  seeds.push_back(hosted);
  // A snapshot of one compact event (A 100123, kind 1) and one full one.
  Bits snapshot;
  snapshot.Put(1, 5).Put(1, 1).Put(123, 14).Put(1, 1).Put(2, 2).Put(0, 3);
  snapshot.Put(0, 1).Put(4000, 32).Put(12, 32).Put(9, 3).Put(3, 2).Put(0x77, 8).Put(0, 32);
  seeds.push_back(snapshot.Done(Head(2)));
  seeds.push_back(Head(2));
  // A decal impact of set 77 at scale 1 with a direction.
  Bits impact;
  impact.Put(77, 32).Put(0, 7).Put(0, 1).Put(0, 1).Put(0x1234, 25).Put(0x5678, 15).Put(0x9ABC, 25);
  impact.Put(0x8000, 16).Put(1, 1).Put(0x4000, 16);
  seeds.push_back(impact.Done(Head(3)));
  return seeds;
}
