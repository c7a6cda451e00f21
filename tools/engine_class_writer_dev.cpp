// The bodies and payloads of the development classes (console variable
// entity) for tests, the sample level and fuzz seeds.
#include <cstring>

#include "tools/engine_class_writer.h"

namespace {
void DevWriterU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
}  // namespace

std::vector<uint8_t> EngineClassWriter_ConsoleVar(const EngineClassWriterConsoleVar& c) {
  std::vector<uint8_t> out;
  DevWriterU32(out, c.version);
  const std::vector<uint8_t> base = EntityBaseWriter_Block(c.base);
  out.insert(out.end(), base.begin(), base.end());
  DevWriterU32(out, uint32_t(c.type));
  const uint32_t n = c.name ? uint32_t(std::strlen(c.name)) + 1 : 0u;
  DevWriterU32(out, c.lengthOverride >= 0 ? uint32_t(c.lengthOverride) : n);
  if (n) out.insert(out.end(), c.name, c.name + n);
  while (out.size() % 4) out.push_back(0);
  if (c.version >= 1) {
    DevWriterU32(out, c.sourceGuid);
    DevWriterU32(out, c.flags);
  }
  return out;
}

std::vector<uint8_t> EngineClassWriter_ConsoleVarCreation(int32_t type, uint32_t flags, const char* name) {
  std::vector<uint8_t> out;
  DevWriterU32(out, uint32_t(type));
  DevWriterU32(out, flags);
  if (!name) {
    DevWriterU32(out, 0x00FFFF00u);
    return out;
  }
  out.insert(out.end(), name, name + std::strlen(name) + 1);
  while (out.size() % 4) out.push_back(0);
  return out;
}

std::vector<uint8_t> EngineClassWriter_ConsoleVarChange(uint8_t op, float value) {
  std::vector<uint8_t> out = {op, 0, 0, 0};
  uint32_t v;
  std::memcpy(&v, &value, 4);
  DevWriterU32(out, v);
  return out;
}

std::vector<std::pair<uint16_t, std::vector<uint8_t>>> EngineClassWriter_DevClassSeeds() {
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> seeds;
  for (uint32_t version : {0u, 1u}) {
    EngineClassWriterConsoleVar c;
    c.version = version;
    c.type = int32_t(version + 1);
    c.name = "Fuzz.Var";
    c.sourceGuid = 13;
    seeds.push_back({74, EngineClassWriter_ConsoleVar(c)});
  }
  EngineClassWriterConsoleVar hostile;
  hostile.name = "Fuzz.Long";
  hostile.lengthOverride = 0x7FFFFFFF;
  seeds.push_back({74, EngineClassWriter_ConsoleVar(hostile)});
  return seeds;
}
