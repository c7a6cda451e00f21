#include "tools/engine_class_writer.h"

#include <cstring>

#include "tools/chunk_builder.h"
#include "tools/volume_writer.h"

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
  // The level logic classes, in their stored versions and with counts the
  // data cannot hold.
  const float box[6] = {-1, 1, -1, 1, -1, 1};
  for (uint32_t vv : {0u, 3u, 5u}) {
    EngineClassWriterVolumeTrigger v;
    v.version = vv;
    v.volume = EngineClassWriter_BoxVolume(box);
    bodies.push_back(EngineClassWriter_VolumeTrigger(v));
    classes.push_back(78);
  }
  for (uint32_t cv : {1u, 2u, 3u}) {
    EngineClassWriterCountedTrigger c;
    c.version = cv;
    c.thresholds = {{1, 3, 0, 1}, {2, 5, 1, 3}};
    c.extraSize = 4;
    bodies.push_back(EngineClassWriter_CountedTrigger(c));
    classes.push_back(13);
    EngineClassWriterLogicTrigger l;
    l.version = cv;
    l.inputs = {{1, 1}, {2, 0}};
    bodies.push_back(EngineClassWriter_LogicTrigger(l));
    classes.push_back(38);
  }
  for (uint32_t sv : {1u, 2u, 7u}) {
    EngineClassWriterSplitterBlock sb;
    sb.version = sv;
    sb.flags = 4;
    sb.outputs = {{0, 1, 1, 0.5f}, {1, 3, 2, 0.0f}};
    bodies.push_back(EngineClassWriter_SplitterBlock(sb));
    classes.push_back(11);
  }
  for (uint32_t tv : {0u, 1u, 1000u, 1001u}) {
    EngineClassWriterTimelineTrigger tl;
    tl.version = tv;
    tl.keys = {{1, 0.0f, 0, 1}, {2, 1.5f, 1, 1}};
    bodies.push_back(EngineClassWriter_TimelineTrigger(tl));
    classes.push_back(42);
  }
  for (uint32_t kv : {0u, 1u, 2u}) {
    EngineClassWriterClockTrigger ck;
    ck.version = kv;
    ck.flags = 0x1F;
    ck.chimeEnabled = 1;
    bodies.push_back(EngineClassWriter_ClockTrigger(ck));
    classes.push_back(36);
  }
  EngineClassWriterCountedTrigger hostileCount;
  hostileCount.countOverride = 0x40000000;
  bodies.push_back(EngineClassWriter_CountedTrigger(hostileCount));
  classes.push_back(13);
  EngineClassWriterTimelineTrigger hostileKeys;
  hostileKeys.countOverride = 0x40000000;
  bodies.push_back(EngineClassWriter_TimelineTrigger(hostileKeys));
  classes.push_back(42);
  std::vector<std::vector<uint8_t>> seeds;
  for (size_t i = 0; i < bodies.size(); ++i) {
    std::vector<uint8_t> seed = {uint8_t(classes[i]), uint8_t(classes[i] >> 8)};
    EngineClassWriterAppend(seed, bodies[i]);
    seeds.push_back(seed);
  }
  return seeds;
}

// ---- The level logic: volume, counted, logic, splitter, timeline, clock ----

namespace {
void EngineClassWriterU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
uint32_t EngineClassWriterCount(int64_t countOverride, size_t records) {
  return countOverride >= 0 ? uint32_t(countOverride) : uint32_t(records);
}
}  // namespace

std::vector<uint8_t> EngineClassWriter_BoxVolume(const float box[6]) {
  VolumeRecord v;
  VolumeShapeRecord s;
  s.type = 1;
  s.fields.assign(box, box + 6);
  v.shapes.push_back(s);
  ChunkBuilder b;
  VolumeWriter_Write(b, v);
  return b.Bytes();
}

std::vector<uint8_t> EngineClassWriter_VolumeTrigger(const EngineClassWriterVolumeTrigger& v) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, v.version);
  EngineClassWriter_PolledBlock(out, v.polled);
  EngineClassWriterU32(out, v.flags);
  EngineClassWriterU32(out, v.referenceGuid);
  if (v.version >= 1) EngineClassWriterU32(out, v.attachedGuid);
  if (v.version >= 2) {
    for (float f : v.attachedPosition) EngineClassWriterF32(out, f);
    for (float f : v.attachedRotation) EngineClassWriterF32(out, f);
  }
  if (v.version >= 3) EngineClassWriterU32(out, v.triggeringGuid);
  if (v.version < 4) out.push_back(0);
  if (v.version >= 5) {
    EngineClassWriterF32(out, v.delay);
    EngineClassWriterF32(out, v.deadlineLeft);
  }
  if (v.volume.empty()) {
    const float none[6] = {0, 0, 0, 0, 0, 0};
    EngineClassWriterAppend(out, EngineClassWriter_BoxVolume(none));
  } else {
    EngineClassWriterAppend(out, v.volume);
  }
  return out;
}

std::vector<uint8_t> EngineClassWriter_VolumeTriggerState(const std::vector<std::pair<uint16_t, uint16_t>>& links,
                                                          uint32_t flags, uint32_t referenceGuid, float delay,
                                                          const std::vector<uint8_t>& volume) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, uint32_t(links.size()));
  for (const auto& l : links) {
    EngineClassWriterU16(out, l.first);
    EngineClassWriterU16(out, l.second);
  }
  EngineClassWriterU32(out, flags);
  EngineClassWriterU32(out, referenceGuid);
  EngineClassWriterF32(out, delay);
  EngineClassWriterAppend(out, volume);
  return out;
}

std::vector<uint8_t> EngineClassWriter_CountedTrigger(const EngineClassWriterCountedTrigger& c) {
  std::vector<uint8_t> out;
  EngineClassWriter_PolledBlock(out, c.polled);
  EngineClassWriterU32(out, c.version);
  if (c.version <= 1) return out;
  EngineClassWriterU32(out, uint32_t(c.count));
  EngineClassWriterU32(out, EngineClassWriterCount(c.countOverride, c.thresholds.size()));
  for (const EngineClassWriterThreshold& t : c.thresholds) {
    EngineClassWriterU32(out, t.id);
    EngineClassWriterU32(out, uint32_t(t.value));
    EngineClassWriterU16(out, c.version > 2 ? t.script : 0);
    EngineClassWriterU16(out, t.flags);
  }
  EngineClassWriterU32(out, c.extraSize);
  out.resize(out.size() + c.extraSize, 0);
  return out;
}

std::vector<uint8_t> EngineClassWriter_LogicTrigger(const EngineClassWriterLogicTrigger& l) {
  std::vector<uint8_t> out;
  EngineClassWriter_TriggerBlock(out, l.trigger);
  EngineClassWriterU32(out, l.version);
  EngineClassWriterU32(out, l.op);
  EngineClassWriterU32(out, EngineClassWriterCount(l.countOverride, l.inputs.size()));
  EngineClassWriterU16(out, l.version > 2 ? l.scriptOnTrue : 0);
  EngineClassWriterU16(out, l.version > 2 ? l.scriptOnFalse : 0);
  if (l.version > 1) EngineClassWriterU32(out, l.flags);
  for (const auto& i : l.inputs) {
    EngineClassWriterU32(out, i.first);
    EngineClassWriterU32(out, i.second);
  }
  EngineClassWriterU32(out, 0);
  return out;
}

std::vector<uint8_t> EngineClassWriter_SplitterBlock(const EngineClassWriterSplitterBlock& s) {
  std::vector<uint8_t> out;
  EngineClassWriter_TriggerBlock(out, s.trigger);
  EngineClassWriterU32(out, s.version);
  EngineClassWriterU32(out, s.flags);
  EngineClassWriterU32(out, EngineClassWriterCount(s.countOverride, s.outputs.size()));
  const uint32_t flags = s.version <= 2 ? s.flags & ~3u : s.flags;
  const bool delays = !s.outputs.empty() && (flags & 0x104u) == 4u;
  for (const EngineClassWriterSplitterOutput& o : s.outputs) {
    EngineClassWriterU16(out, s.version >= 7 ? o.script : 0);
    EngineClassWriterU16(out, o.flags);
    EngineClassWriterU32(out, o.weight);
    if (delays) EngineClassWriterF32(out, o.pending);
  }
  if (s.version >= 3) {
    EngineClassWriterF32(out, s.minDelay);
    EngineClassWriterF32(out, s.maxDelay);
  }
  if (s.version >= 4) EngineClassWriterU32(out, s.nextOutput);
  if (s.version >= 5) EngineClassWriterU32(out, 0);
  return out;
}

std::vector<uint8_t> EngineClassWriter_TimelineTrigger(const EngineClassWriterTimelineTrigger& t) {
  std::vector<uint8_t> out;
  if (t.version >= 1000) EngineClassWriterU32(out, t.version);
  EngineClassWriter_TriggerBlock(out, t.trigger);
  if (t.version < 1000) EngineClassWriterU32(out, t.version);
  EngineClassWriterF32(out, t.currentTime);
  EngineClassWriterU32(out, EngineClassWriterCount(t.countOverride, t.keys.size()));
  for (const EngineClassWriterTimelineKey& k : t.keys) {
    EngineClassWriterU32(out, k.id);
    EngineClassWriterF32(out, k.time);
    EngineClassWriterU16(out, t.version > 1000 ? k.script : 0);
    EngineClassWriterU16(out, k.flags);
  }
  if (t.version >= 1) EngineClassWriterU32(out, t.flags);
  EngineClassWriterU32(out, 0);
  return out;
}

std::vector<uint8_t> EngineClassWriter_ClockTrigger(const EngineClassWriterClockTrigger& c) {
  std::vector<uint8_t> out;
  EngineClassWriter_PolledBlock(out, c.polled);
  EngineClassWriterU32(out, c.version);
  if (c.version > 2) return out;
  EngineClassWriterU32(out, c.flags);
  out.push_back(c.chimeEnabled);
  if (c.version >= 1) out.resize(out.size() + 3, 0);
  EngineClassWriterF32(out, c.chimeInterval);
  EngineClassWriterU32(out, 0);
  for (uint32_t a : c.alarm) EngineClassWriterU32(out, a);
  if (c.version >= 1) {
    EngineClassWriterU32(out, c.hourHand);
    EngineClassWriterU32(out, c.minuteHand);
  }
  for (uint16_t s : c.scripts) EngineClassWriterU16(out, c.version == 2 ? s : 0);
  return out;
}

std::vector<std::vector<uint8_t>> EngineClassWriter_StateFuzzSeeds() {
  const float box[6] = {-1, 1, -1, 1, -1, 1};
  const std::vector<uint8_t> payload =
      EngineClassWriter_VolumeTriggerState({{2, 0}, {4, 1}}, 0x8u, 999, 0.5f, EngineClassWriter_BoxVolume(box));
  std::vector<uint8_t> seed = {78, 0};
  EngineClassWriterAppend(seed, payload);
  std::vector<uint8_t> hostile = {78, 0, 0xFF, 0xFF, 0xFF, 0x3F};
  return {seed, hostile};
}
