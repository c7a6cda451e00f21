/*
 * Flattens a turret state into bytes and builds fuzz seeds from such states. Both byte counts can
 * be forced to disagree with the data that follows, which lets a seed claim more than it holds.
 */
#include "tools/turret_writer.h"

#include <cstring>

#include "tools/chunk_builder.h"

namespace {

void PutF32(std::vector<uint8_t>& out, float f) {
  // memcpy takes the float's bit pattern without breaking aliasing rules.
  uint32_t v = 0;
  std::memcpy(&v, &f, 4);
  Bytes_PutU32(out, v);
}

}  // namespace

std::vector<uint8_t> TurretWriter_State(const TurretStateWriter& w) {
  std::vector<uint8_t> out;
  // A negative override means the real size; 0 is a genuine override. The 64-bit type leaves room
  // for every uint32 count beside the -1 default.
  Bytes_PutU32(out, uint32_t(w.bitCountOverride >= 0 ? w.bitCountOverride : int64_t(w.bits.size())));
  out.insert(out.end(), w.bits.begin(), w.bits.end());
  PutF32(out, w.yawArc);
  PutF32(out, w.pitchArc);
  for (float f : w.mountPosition) PutF32(out, f);
  Bytes_PutU32(out, uint32_t(w.holderCountOverride >= 0 ? w.holderCountOverride : int64_t(w.holder.size())));
  out.insert(out.end(), w.holder.begin(), w.holder.end());
  Bytes_PutU32(out, uint32_t(w.handleId));
  return out;
}

std::vector<std::vector<uint8_t>> TurretWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  auto add = [&seeds](uint8_t selector, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> s = {selector};
    s.insert(s.end(), payload.begin(), payload.end());
    seeds.push_back(s);
  };
  TurretStateWriter plain;
  add(0, TurretWriter_State(plain));
  TurretStateWriter bits;
  // The cast keeps the low byte: i = 1 gives 0x7F, i = 7 gives 0x59.
  for (uint32_t i = 0; i < 24; ++i) bits.bits.push_back(uint8_t(0x5Au ^ (i * 37u)));
  bits.holder = {3, 0, 0, 0, 0, 0, 0, 0};
  bits.handleId = 7;
  add(0, TurretWriter_State(bits));
  TurretStateWriter hostile;
  // Claims 2147483647 holder bytes while none follow.
  hostile.holderCountOverride = 0x7FFFFFFF;
  add(0, TurretWriter_State(hostile));
  // A 152 short record after a state: its size in the body's shorter form.
  std::vector<uint8_t> update = TurretWriter_State(plain);
  // The plain state is 32 bytes, so this payload is 112, the last 80 of them zero.
  update.resize(update.size() + 80, 0);
  add(1, update);
  return seeds;
}
