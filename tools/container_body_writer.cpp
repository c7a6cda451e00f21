/*
 * Stores a container body as one pass over version-gated fields: the version word comes first, and
 * every later test on it decides whether a field exists in that layout. The statement order is the
 * byte order and does not follow the order in which versions gained their fields. Counts go
 * through one helper that can replace the real size, while the list data is written in full either
 * way. The sample and seed functions only fill the struct and call the body writer.
 */
#include "tools/container_body_writer.h"

#include <cstddef>

#include "tools/chunk_builder.h"

namespace {

// Any negative override means "use the real size". Zero is a genuine override, so a filled list
// can be stored under a count of 0.
uint32_t ContainerBodyWriterCount(int64_t override_, size_t real) {
  return override_ >= 0 ? uint32_t(override_) : uint32_t(real);
}

}  // namespace

std::vector<uint8_t> ContainerBodyWriter_Body(const ContainerBodyWriterBody& body) {
  ChunkBuilder b;
  const uint32_t v = body.version;
  b.U32(v);
  // Versions past 11 have no layout here, so version 12 gives just its four-byte version word.
  if (v > 11) return b.Take();
  const std::vector<uint8_t> base = EntityBaseWriter_Block(body.base);
  b.Bytes(base.data(), uint32_t(base.size()));
  b.U32(body.definitionId);
  b.Vec3(body.position[0], body.position[1], body.position[2]);
  b.Vec4(body.rotation[0], body.rotation[1], body.rotation[2], body.rotation[3]);
  // With states {3551, 109935}, version 6 stores 2, 3551, 109935, version 5 stores only 3551, and
  // version 0 stores nothing. An empty list becomes a single 0 in versions 1 to 5.
  if (v >= 6) {
    b.U32(ContainerBodyWriterCount(body.stateCountOverride, body.states.size()));
    for (uint32_t s : body.states) b.U32(s);
  } else if (v >= 1) {
    b.U32(body.states.empty() ? 0 : body.states[0]);
  }
  if (v == 2 || v == 3) {
    b.U32(ContainerBodyWriterCount(body.legacyCountOverride, body.legacyRecords));
    // Sized by the real record count, not by the override.
    b.Zeros(28 * body.legacyRecords);
  }
  if (v >= 10) {
    b.U32(body.navVersion);
    b.U32(ContainerBodyWriterCount(body.navCountOverride, body.navLinks.size()));
    for (const ContainerBodyWriterNavLink& l : body.navLinks) b.U32(l.pathId).U16(l.waypoint).U16(l.link);
  }
  // Copied as it stands with no length before it, so the bytes must mark their own end.
  if (v >= 3) b.Bytes(body.componentState.data(), uint32_t(body.componentState.size()));
  if (v >= 5) {
    // Two words make one pair: {1, 2} is stored with a count of 1.
    b.U32(ContainerBodyWriterCount(body.pairCountOverride, body.pairWords.size() / 2));
    for (uint16_t w : body.pairWords) b.U16(w);
  }
  if (v >= 7) {
    b.Vec3(body.moveDirection[0], body.moveDirection[1], body.moveDirection[2]);
    b.Vec3(body.moveVelocity[0], body.moveVelocity[1], body.moveVelocity[2]);
  }
  if (v >= 8) {
    b.U8(body.behaviour);
    if (!body.behaviourState.empty()) b.Bytes(body.behaviourState.data(), uint32_t(body.behaviourState.size()));
  }
  if (v >= 9) b.U8(body.held);
  if (v >= 11) b.U8(body.flag9).U8(body.flag10);
  return b.Take();
}

std::vector<uint8_t> ContainerBodyWriter_Sample(float x, float z) {
  ContainerBodyWriterBody body;
  body.definitionId = 7000;
  body.position[0] = x;
  body.position[2] = z;
  body.states = {3551};
  return ContainerBodyWriter_Body(body);
}

std::vector<std::vector<uint8_t>> ContainerBodyWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  // Runs one past the last version on purpose of the early return above, which yields the bare
  // version word.
  for (uint32_t version = 0; version <= 12; ++version) {
    ContainerBodyWriterBody body;
    body.version = version;
    body.definitionId = 7000;
    body.states = {3551, 109935};
    body.legacyRecords = 1;
    body.navLinks = {{0x0102, 3, 1}, {0x01, 2, 0}};
    body.pairWords = {1, 2};
    body.held = 1;
    seeds.push_back(ContainerBodyWriter_Body(body));
  }
  ContainerBodyWriterBody hostile;
  hostile.stateCountOverride = 0x40000000;
  seeds.push_back(ContainerBodyWriter_Body(hostile));
  // Resetting to the defaults leaves a single false count in each of these seeds.
  hostile = ContainerBodyWriterBody{};
  hostile.navCountOverride = 0x20000000;
  seeds.push_back(ContainerBodyWriter_Body(hostile));
  hostile = ContainerBodyWriterBody{};
  hostile.pairCountOverride = 0x7FFFFFFF;
  seeds.push_back(ContainerBodyWriter_Body(hostile));
  std::vector<uint8_t> cut = ContainerBodyWriter_Body(ContainerBodyWriterBody{});
  cut.resize(cut.size() / 2);
  seeds.push_back(cut);
  return seeds;
}
