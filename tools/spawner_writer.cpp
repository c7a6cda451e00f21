/*
 * Builds spawner bodies as byte vectors: a fixed marker word, the engine record made by the engine
 * class writer, then the game's fields in stored order. Nothing is tagged or padded here, so
 * moving one push shifts every field after it.
 */
#include "tools/spawner_writer.h"

#include <cstring>

#include "tools/chunk_builder.h"

namespace {
void U32(std::vector<uint8_t>& out, uint32_t v) { Bytes_PutU32(out, v); }
void F32(std::vector<uint8_t>& out, float f) {
  uint32_t v = 0;
  std::memcpy(&v, &f, 4);
  Bytes_PutU32(out, v);
}
void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) { out.insert(out.end(), more.begin(), more.end()); }
}  // namespace

std::vector<uint8_t> SpawnerWriter_Point(const SpawnerWriterPoint& p) {
  std::vector<uint8_t> out;
  U32(out, 1002);
  Append(out, EngineClassWriter_SpawnPoint(p.engine));
  U32(out, p.squad);
  U32(out, p.anchorPoint);
  return out;
}

std::vector<uint8_t> SpawnerWriter_Controller(const SpawnerWriterController& c) {
  std::vector<uint8_t> out;
  U32(out, 1006);
  Append(out, EngineClassWriter_SpawnController(c.engine));
  U32(out, c.squad);
  U32(out, c.anchorPoint);
  // The casts keep the bit pattern of a negative count, so -1 goes out as 0xFFFFFFFF.
  U32(out, uint32_t(c.altMaxInPlay));
  U32(out, uint32_t(c.altMaxToSpawn));
  U32(out, uint32_t(c.altBatch));
  out.push_back(c.useAlternateCounts);
  F32(out, c.minPause);
  F32(out, c.maxPause);
  F32(out, c.pauseLeft);
  out.push_back(c.checkAllPlayers);
  return out;
}
