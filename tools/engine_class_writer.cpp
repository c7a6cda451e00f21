#include "tools/engine_class_writer.h"

#include <cstring>

namespace {
void EngineClassWriterU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void EngineClassWriterF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  EngineClassWriterU32(out, v);
}
void EngineClassWriterAppend(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
}  // namespace

void EngineClassWriter_TriggerBlock(std::vector<uint8_t>& out, const EngineClassWriterTrigger& t) {
  EngineClassWriterU32(out, t.version);
  if (t.version >= 3) EngineClassWriterAppend(out, EntityBaseWriter_Block(t.base));
  if (t.version < 4) EngineClassWriterU32(out, t.active);
}

void EngineClassWriter_PolledBlock(std::vector<uint8_t>& out, const EngineClassWriterPolled& p) {
  EngineClassWriter_TriggerBlock(out, p.trigger);
  EngineClassWriterU32(out, p.version);
  if (p.version < 6) out.resize(out.size() + 10, 0);
  while (out.size() % 4) out.push_back(0);
}

std::vector<uint8_t> EngineClassWriter_TimeTrigger(const EngineClassWriterTimeTrigger& t) {
  std::vector<uint8_t> out;
  EngineClassWriter_PolledBlock(out, t.polled);
  EngineClassWriterU32(out, t.version);
  if (t.version >= 4) {
    EngineClassWriterF32(out, t.duration);
    EngineClassWriterF32(out, t.remaining);
    EngineClassWriterU32(out, t.flags);
  }
  return out;
}

std::vector<uint8_t> EngineClassWriter_ActionTrigger(const EngineClassWriterActionTrigger& a) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, a.version);
  if (a.version != 0) return out;
  EngineClassWriter_PolledBlock(out, a.polled);
  EngineClassWriterU32(out, a.key);
  out.push_back(a.once);
  return out;
}

std::vector<std::vector<uint8_t>> EngineClassWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> bodies;
  std::vector<uint16_t> classes;
  for (uint32_t tv : {2u, 3u, 4u}) {
    for (uint32_t pv : {5u, 6u}) {
      EngineClassWriterTimeTrigger t;
      t.polled.trigger.version = tv;
      t.polled.trigger.base.links = {{2, 0}, {4, 0xFFFF}};
      t.polled.version = pv;
      t.duration = 2.0f;
      t.remaining = 1.0f;
      t.flags = 1;
      bodies.push_back(EngineClassWriter_TimeTrigger(t));
      classes.push_back(1);
      EngineClassWriterActionTrigger a;
      a.polled = t.polled;
      a.key = 0x1234u;
      bodies.push_back(EngineClassWriter_ActionTrigger(a));
      classes.push_back(97);
    }
  }
  EngineClassWriterTimeTrigger hostile;
  hostile.polled.trigger.base.countOverride = 0x40000000;
  bodies.push_back(EngineClassWriter_TimeTrigger(hostile));
  classes.push_back(1);
  std::vector<std::vector<uint8_t>> seeds;
  for (size_t i = 0; i < bodies.size(); ++i) {
    std::vector<uint8_t> seed = {uint8_t(classes[i]), uint8_t(classes[i] >> 8)};
    EngineClassWriterAppend(seed, bodies[i]);
    seeds.push_back(seed);
  }
  return seeds;
}
