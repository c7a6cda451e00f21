// The bodies and payloads of the development and base classes (console
// variable entity, camera volume, attached damage volume) for tests, the sample level and fuzz seeds.
#include <cstring>

#include "tools/engine_class_writer.h"
#include "tools/logic_graph_writer.h"

namespace {
// Shifting writes the low byte first on any host, so 0x00FFFF00 comes out as 00 FF FF 00.
void DevWriterU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
// Copies the bit pattern instead of converting the number: 1.0f is written as the word 0x3F800000.
void DevWriterF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  DevWriterU32(out, v);
}
}  // namespace

// The name sits in the middle of the body, between the words that describe it and the version 1
// tail, and it is the one part that gets padding.
std::vector<uint8_t> EngineClassWriter_ConsoleVar(const EngineClassWriterConsoleVar& c) {
  std::vector<uint8_t> out;
  DevWriterU32(out, c.version);
  const std::vector<uint8_t> base = EntityBaseWriter_Block(c.base);
  out.insert(out.end(), base.begin(), base.end());
  DevWriterU32(out, uint32_t(c.type));
  // The length counts the terminator, so "Fuzz.Var" gives 9 and an empty name 1. Only a null name
  // gives 0.
  const uint32_t n = c.name ? uint32_t(std::strlen(c.name)) + 1 : 0u;
  // An override changes this word alone. The bytes that follow are still those of the real name.
  DevWriterU32(out, c.lengthOverride >= 0 ? uint32_t(c.lengthOverride) : n);
  // The padding after the name is measured from the start of the body, because the base block can
  // have an odd size. With a version 6 base and no links the name starts at byte 31, so the 9
  // bytes of "Fuzz.Var" end at 40 and need no zeros. A null name still pads 31 to 32.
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
  // The null name is the four bytes 00 FF FF 00, which keeps it distinct from an empty name,
  // stored here as four zeros.
  if (!name) {
    DevWriterU32(out, 0x00FFFF00u);
    return out;
  }
  // The name starts at byte 8, so padding the whole payload also pads the name by itself:
  // "Fuzz.Var" ends at 17 and the payload at 20.
  out.insert(out.end(), name, name + std::strlen(name) + 1);
  while (out.size() % 4) out.push_back(0);
  return out;
}

std::vector<uint8_t> EngineClassWriter_ConsoleVarChange(uint8_t op, float value) {
  // Three zeros widen the op to a full word, which puts the value at offset 4 of an 8-byte
  // payload.
  std::vector<uint8_t> out = {op, 0, 0, 0};
  uint32_t v;
  std::memcpy(&v, &value, 4);
  DevWriterU32(out, v);
  return out;
}

std::vector<uint8_t> EngineClassWriter_CameraVolume(const EngineClassWriterCameraVolume& c) {
  std::vector<uint8_t> out;
  DevWriterU32(out, c.version);
  EngineClassWriter_TriggerBlock(out, c.trigger);
  // The volume is copied as given, so an empty vector writes no bytes at all, not a volume without
  // shapes. The legacy fields are ignored on this path.
  if (c.version >= 1) {
    out.insert(out.end(), c.volume.begin(), c.volume.end());
    DevWriterU32(out, uint32_t(c.priority));
    return out;
  }
  DevWriterU32(out, c.listVersion);
  // The list version decides how much follows it: 0 nothing, 1 the count and 40 bytes per box, 2
  // the same and then the priority.
  if (c.listVersion >= 1) {
    DevWriterU32(out, c.countOverride >= 0 ? uint32_t(c.countOverride) : uint32_t(c.boxes.size()));
    for (const EngineClassWriterLegacyBox& b : c.boxes) {
      for (float f : b.box) DevWriterF32(out, f);
      for (float f : b.rotation) DevWriterF32(out, f);
    }
  }
  if (c.listVersion >= 2) DevWriterU32(out, uint32_t(c.priority));
  return out;
}

// The trigger block comes before the version word here, the reverse of the camera volume.
std::vector<uint8_t> EngineClassWriter_MultiDamageVolume(const EngineClassWriterMultiDamageVolume& d) {
  std::vector<uint8_t> out;
  EngineClassWriter_TriggerBlock(out, d.trigger);
  DevWriterU32(out, d.version);
  DevWriterU32(out, d.subclassFlags);
  DevWriterU32(out, d.flags);
  // In version 0 the box count stands between the flags and the subclass word, apart from the
  // boxes, which end the body. Later versions have no such word, so the subclass word moves up by
  // four bytes.
  if (d.version == 0) DevWriterU32(out, d.countOverride >= 0 ? uint32_t(d.countOverride) : uint32_t(d.boxes.size()));
  DevWriterU32(out, d.subclassWord);
  if (d.version >= 2) {
    DevWriterU32(out, d.followGuid);
    for (float f : d.lastPosition) DevWriterF32(out, f);
    for (float f : d.lastRotation) DevWriterF32(out, f);
  }
  if (d.version == 0) {
    for (const EngineClassWriterLegacyBox& b : d.boxes) {
      for (float f : b.box) DevWriterF32(out, f);
      for (float f : b.rotation) DevWriterF32(out, f);
    }
  } else {
    out.insert(out.end(), d.volume.begin(), d.volume.end());
  }
  return out;
}

std::vector<uint8_t> EngineClassWriter_FlowGraphBlock(const EngineClassWriterFlowGraph& f) {
  std::vector<uint8_t> out;
  DevWriterU32(out, f.version);
  EngineClassWriter_TriggerBlock(out, f.trigger);
  // The has-graph byte follows from the record being empty or not, so the two cannot disagree.
  // Nothing is padded after it, and the input words may fall on odd offsets.
  out.push_back(f.graph.empty() ? 0 : 1);
  out.insert(out.end(), f.graph.begin(), f.graph.end());
  // The test is for exactly version 1; with any other version the inputs are dropped. Each input
  // takes nine bytes.
  if (f.version == 1) {
    DevWriterU32(out, f.inputCountOverride >= 0 ? uint32_t(f.inputCountOverride) : uint32_t(f.inputs.size()));
    for (const EngineClassWriterFlowGraphInput& in : f.inputs) {
      DevWriterU32(out, in.id);
      out.push_back(in.value ? 1 : 0);
      DevWriterU32(out, 0x00FFFF00u);  // the name: the null string
    }
  }
  return out;
}

std::vector<uint8_t> EngineClassWriter_DialogueGraph(const EngineClassWriterTrigger& trigger, uint32_t version,
                                                     const std::vector<uint8_t>& graph) {
  std::vector<uint8_t> out;
  EngineClassWriter_TriggerBlock(out, trigger);
  DevWriterU32(out, version);
  // With a version other than 0 the body ends at the version word and the graph argument is
  // ignored.
  if (version == 0) out.insert(out.end(), graph.begin(), graph.end());
  return out;
}

std::vector<uint8_t> EngineClassWriter_AnimPreview(const EngineClassWriterAnimPreview& p) {
  std::vector<uint8_t> out;
  DevWriterU32(out, p.version);
  const std::vector<uint8_t> base = EntityBaseWriter_Block(p.base);
  out.insert(out.end(), base.begin(), base.end());
  if (p.version < 3) DevWriterU32(out, p.modelHash);
  for (float f : p.position) DevWriterF32(out, f);
  for (float f : p.rotation) DevWriterF32(out, f);
  // Hashes belong to version 1 alone, names to 2 and above. Version 0 writes neither and ends
  // after the rotation.
  if (p.version == 1) {
    DevWriterU32(out, 1);
    DevWriterU32(out, uint32_t(p.animHashes.size()));
    for (uint32_t h : p.animHashes) DevWriterU32(out, h);
  }
  if (p.version >= 2) {
    DevWriterU32(out, p.nameBlockVersion);
    // A block of another version ends at its version word.
    if (p.nameBlockVersion == 1) DevWriterU32(out, p.nameCountOverride >= 0 ? uint32_t(p.nameCountOverride) : uint32_t(p.animNames.size()));
    // A stored string: its characters, the terminator and zeros to a
    // multiple of four bytes of its own.
    for (const char* name : p.nameBlockVersion == 1 ? p.animNames : std::vector<const char*>{}) {
      // Names must not be null here, unlike the console variable's.
      const size_t n = std::strlen(name);
      out.insert(out.end(), name, name + n);
      // Rounds up to the next multiple of four above n, so there is at least one zero to end the
      // string: "idle" gets four, a three-letter name one.
      out.insert(out.end(), ((n + 4) & ~size_t(3)) - n, 0);
    }
  }
  if (p.version >= 3) {
    DevWriterU32(out, 1);
    DevWriterU32(out, uint32_t(p.modelHashes.size()));
    for (uint32_t h : p.modelHashes) DevWriterU32(out, h);
  }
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
  // The stored length claims 0x7FFFFFFF bytes while ten follow.
  EngineClassWriterConsoleVar hostile;
  hostile.name = "Fuzz.Long";
  hostile.lengthOverride = 0x7FFFFFFF;
  seeds.push_back({74, EngineClassWriter_ConsoleVar(hostile)});
  const float box[6] = {-2, 2, -2, 2, 0, 3};
  EngineClassWriterCameraVolume camera;
  camera.volume = EngineClassWriter_BoxVolume(box);
  camera.priority = 60;
  seeds.push_back({51, EngineClassWriter_CameraVolume(camera)});
  for (uint32_t list : {0u, 1u, 2u}) {
    EngineClassWriterCameraVolume legacy;
    legacy.version = 0;
    legacy.listVersion = list;
    legacy.boxes.resize(2);
    seeds.push_back({51, EngineClassWriter_CameraVolume(legacy)});
  }
  // The list version stays at 2, so the count is written, with no box behind it. At 40 bytes a box
  // the claimed total does not fit 32 bits.
  EngineClassWriterCameraVolume hostileBoxes;
  hostileBoxes.version = 0;
  hostileBoxes.countOverride = 0x10000000;
  seeds.push_back({51, EngineClassWriter_CameraVolume(hostileBoxes)});
  // Both the volume and a box are filled in for each version; the writer takes the one that the
  // version stores.
  for (uint32_t version : {0u, 1u, 2u}) {
    EngineClassWriterMultiDamageVolume damage;
    damage.version = version;
    damage.flags = 0x13;
    damage.followGuid = 4000;
    damage.volume = EngineClassWriter_BoxVolume(box);
    damage.boxes.resize(1);
    seeds.push_back({32, EngineClassWriter_MultiDamageVolume(damage)});
  }
  for (uint32_t version : {1u, 2u, 3u}) {
    EngineClassWriterAnimPreview preview;
    preview.version = version;
    preview.modelHash = 0x1234;
    preview.modelHashes = {0x1234, 0x5678};
    preview.animHashes = {0xC1FF0752u};
    preview.animNames = {"idle", "walk"};
    seeds.push_back({15, EngineClassWriter_AnimPreview(preview)});
  }
  LogicGraphWriterGraph g;
  g.nodes.push_back(LogicGraphWriter_Node(0x81217164u, 0, {1}));
  g.nodes.push_back(LogicGraphWriter_Node(0xa03f515du, 1, {}));
  const std::vector<uint8_t> graph = LogicGraphWriter_Record(g);
  // Version 0 gets the inputs too, but its body ends after the graph.
  for (uint32_t version : {0u, 1u}) {
    EngineClassWriterFlowGraph flow;
    flow.version = version;
    flow.graph = graph;
    flow.inputs = {{0x1234, true}, {0x5678, false}};
    seeds.push_back({6, EngineClassWriter_FlowGraphBlock(flow)});
  }
  EngineClassWriterFlowGraph hostileFlow;
  hostileFlow.inputCountOverride = 0x20000000;
  seeds.push_back({6, EngineClassWriter_FlowGraphBlock(hostileFlow)});
  seeds.push_back({93, EngineClassWriter_DialogueGraph(EngineClassWriterTrigger{}, 0, graph)});
  EngineClassWriterAnimPreview hostilePreview;
  hostilePreview.animNames = {"idle"};
  // One name follows a count of 0x40000000, which times four wraps to zero in 32 bits.
  hostilePreview.nameCountOverride = 0x40000000;
  seeds.push_back({15, EngineClassWriter_AnimPreview(hostilePreview)});
  return seeds;
}
