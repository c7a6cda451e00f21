/*
 * Lays out a saved input state as an 18-byte head followed by the flag bytes, optionally wraps it
 * in a chunk, and builds seeds by changing one record step by step.
 */
#include "tools/input_state_writer.h"

#include "tools/chunk_builder.h"

std::vector<uint8_t> InputStateWriter_Body(const InputStateRecord& r) {
  ChunkBuilder b;
  b.U32(r.version).U8(r.lookAtOn).U8(r.forcedScope).U32(r.lookAtTarget).F32(r.lookAtCone);
  // A negative count stands for the real size; any other value is stored as its low 32 bits,
  // whatever the number of flags.
  b.U32(r.count < 0 ? uint32_t(r.flags.size()) : uint32_t(r.count));
  if (!r.flags.empty()) b.Bytes(r.flags.data(), uint32_t(r.flags.size()));
  return b.Take();
}

std::vector<uint8_t> InputStateWriter_Chunk(const InputStateRecord& r) {
  const std::vector<uint8_t> body = InputStateWriter_Body(r);
  ChunkBuilder b;
  b.Begin("inpt", 0, 0);
  if (!body.empty()) b.Bytes(body.data(), uint32_t(body.size()));
  b.End();
  return b.Take();
}

std::vector<std::vector<uint8_t>> InputStateWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  InputStateRecord r;
  r.lookAtOn = 1;
  r.lookAtTarget = 4242;
  r.lookAtCone = 0.5f;
  r.flags.assign(80, 0);
  r.flags[33] = 1;
  seeds.push_back(InputStateWriter_Body(r));
  r.flags.assign(90, 1);
  seeds.push_back(InputStateWriter_Body(r));
  // Claims 2147483647 flags while 90 bytes follow.
  r.count = 0x7FFFFFFF;
  seeds.push_back(InputStateWriter_Body(r));
  r.version = 1;
  // Back to the true count, so the version is what sets this seed apart from the second one.
  r.count = -1;
  seeds.push_back(InputStateWriter_Body(r));
  return seeds;
}
