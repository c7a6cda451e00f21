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
  for (const auto& relay : EngineClassWriter_RelaySeeds()) {
    bodies.push_back(relay.second);
    classes.push_back(relay.first);
  }
  std::vector<std::vector<uint8_t>> seeds;
  for (size_t i = 0; i < bodies.size(); ++i) {
    std::vector<uint8_t> seed = {uint8_t(classes[i]), uint8_t(classes[i] >> 8)};
    EngineClassWriterAppend(seed, bodies[i]);
    seeds.push_back(seed);
  }
  return seeds;
}

// ---- relays and markers --------------------------------------------------------

namespace {
void EngineClassWriterCount(std::vector<uint8_t>& out, size_t real, int64_t override) {
  EngineClassWriterU32(out, override >= 0 ? uint32_t(override) : uint32_t(real));
}
void EngineClassWriterWords(std::vector<uint8_t>& out, const std::vector<uint32_t>& words, int64_t override) {
  EngineClassWriterCount(out, words.size(), override);
  for (uint32_t w : words) EngineClassWriterU32(out, w);
}
void EngineClassWriterU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void EngineClassWriterPorts(std::vector<uint8_t>& out, const std::vector<EngineClassWriterTemplatePort>& ports,
                            uint32_t version, int64_t override) {
  EngineClassWriterCount(out, ports.size(), override);
  for (const EngineClassWriterTemplatePort& p : ports) {
    EngineClassWriterU32(out, p.key);
    EngineClassWriterU16(out, p.scriptIndex);
    if (version < 9) EngineClassWriterU16(out, 0);
  }
}
}  // namespace

std::vector<uint8_t> EngineClassWriter_ProxyTrigger(const EngineClassWriterProxyTrigger& p) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, p.version);
  if (p.version > 0) EngineClassWriterAppend(out, EntityBaseWriter_Block(p.base));
  EngineClassWriterU32(out, p.flags);
  EngineClassWriterU32(out, p.classFilter);
  EngineClassWriterWords(out, p.targets, p.countOverride);
  return out;
}

std::vector<uint8_t> EngineClassWriter_ProxyVolume(const EngineClassWriterProxyVolume& p) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, p.version);
  if (p.version == 0 || p.version > 2) return out;
  EngineClassWriterAppend(out, EntityBaseWriter_Block(p.base));
  EngineClassWriterAppend(out, p.volume);
  if (p.version < 2) return out;
  EngineClassWriterU32(out, p.setVersion);
  if (p.setVersion == 1) {
    EngineClassWriterCount(out, p.classes.size(), p.countOverride);
    for (uint16_t c : p.classes) EngineClassWriterU16(out, c);
  }
  EngineClassWriterU32(out, p.mode);
  return out;
}

std::vector<uint8_t> EngineClassWriter_Template(const EngineClassWriterTemplate& t) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, t.version);
  if (t.version > 15) return out;
  EngineClassWriterU32(out, t.startFlag);
  EngineClassWriterPorts(out, t.inputs, t.version, t.inputCountOverride);
  EngineClassWriterPorts(out, t.outputs, t.version, -1);
  if (t.version >= 8) EngineClassWriterWords(out, t.children, -1);
  if (t.version >= 9) EngineClassWriterU32(out, t.flags);
  EngineClassWriterU32(out, 0);
  if (t.version >= 14) {
    for (float f : t.position) EngineClassWriterF32(out, f);
    for (float f : t.rotation) EngineClassWriterF32(out, f);
  }
  if (t.version >= 9) EngineClassWriterWords(out, t.startInputs, -1);
  if (t.version >= 6) EngineClassWriterAppend(out, EntityBaseWriter_Block(t.base));
  return out;
}

std::vector<uint8_t> EngineClassWriter_StartPoint(const EngineClassWriterStartPoint& s) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, s.version);
  if (s.version > 0) EngineClassWriterAppend(out, EntityBaseWriter_Block(s.base));
  if (s.version > 2) return out;
  for (float f : s.position) EngineClassWriterF32(out, f);
  for (float f : s.rotation) EngineClassWriterF32(out, f);
  if (s.version < 2) EngineClassWriterU32(out, s.startActive);
  return out;
}

std::vector<uint8_t> EngineClassWriter_TeleportDestination(const EngineClassWriterTeleportDestination& d) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, d.version);
  if (d.version > 1) return out;
  if (d.version != 0) EngineClassWriterAppend(out, EntityBaseWriter_Block(d.base));
  for (float f : d.position) EngineClassWriterF32(out, f);
  for (float f : d.rotation) EngineClassWriterF32(out, f);
  return out;
}

std::vector<uint8_t> EngineClassWriter_Teleporter(const EngineClassWriterTeleporter& t) {
  std::vector<uint8_t> out;
  EngineClassWriterU32(out, t.version);
  if (t.version > 1) return out;
  if (t.version == 1) EngineClassWriterAppend(out, EntityBaseWriter_Block(t.base));
  EngineClassWriterU32(out, t.flags);
  EngineClassWriterF32(out, t.extraFadeTime);
  EngineClassWriterF32(out, t.fadeTime);
  EngineClassWriterU32(out, t.fadeColour);
  EngineClassWriterWords(out, t.destinations, t.countOverride);
  return out;
}

std::vector<std::pair<uint16_t, std::vector<uint8_t>>> EngineClassWriter_RelaySeeds() {
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> seeds;
  for (uint32_t v : {1u, 2u}) {
    EngineClassWriterProxyTrigger p;
    p.version = v;
    p.flags = 1;
    p.targets = {7000, 7001, 7000};
    seeds.push_back({52, EngineClassWriter_ProxyTrigger(p)});
    EngineClassWriterProxyVolume pv;
    pv.version = v;
    pv.classes = {9, 3, 52};
    pv.mode = 1;
    seeds.push_back({96, EngineClassWriter_ProxyVolume(pv)});
    EngineClassWriterStartPoint s;
    s.version = v;
    s.position[1] = -2.0f;
    seeds.push_back({41, EngineClassWriter_StartPoint(s)});
  }
  for (uint32_t v : {5u, 8u, 12u, 13u, 15u}) {
    EngineClassWriterTemplate t;
    t.version = v;
    t.inputs = {{0x11, 0}, {0x22, 0xFFFF}};
    t.outputs = {{0x33, 1}};
    t.children = {7000, 7001};
    t.startInputs = {0x11};
    seeds.push_back({34, EngineClassWriter_Template(t)});
  }
  EngineClassWriterTeleportDestination d;
  d.rotation[0] = 0.5f;
  seeds.push_back({69, EngineClassWriter_TeleportDestination(d)});
  EngineClassWriterTeleporter tp;
  tp.destinations = {7000, 7001, 7002};
  seeds.push_back({68, EngineClassWriter_Teleporter(tp)});
  EngineClassWriterProxyTrigger hostile;
  hostile.countOverride = 0x40000000;
  seeds.push_back({52, EngineClassWriter_ProxyTrigger(hostile)});
  EngineClassWriterTemplate hostileTemplate;
  hostileTemplate.inputCountOverride = 0x40000000;
  seeds.push_back({34, EngineClassWriter_Template(hostileTemplate)});
  EngineClassWriterTeleporter hostileTeleporter;
  hostileTeleporter.countOverride = 0x40000000;
  seeds.push_back({68, EngineClassWriter_Teleporter(hostileTeleporter)});
  return seeds;
}
