/*
 * Turns a description of a saved game into one stream of chunks, from the file header to the end
 * marker, in a fixed order. Several chunks appear only when a switch or a filled list asks for
 * them, while DYMG, DLIG and SMXG are written even when they have nothing to hold. The seed
 * builder runs a bare and a full description through the same function.
 */
#include "tools/saved_state_writer.h"

#include "tools/chunk_builder.h"

std::vector<uint8_t> SavedStateWriter_Build(const SavedStateWriterInput& in) {
  ChunkBuilder b;
  b.FileHeader();
  if (in.progress) b.Begin("cpnf", 0, 0).U32(in.progressWord).End();
  // An empty list leaves the chunk out altogether; the zones have a switch of their own and can be
  // written with a count of 0.
  if (!in.messages.empty()) {
    b.Begin("SMGM", 2, 0).U32(uint32_t(in.messages.size()));
    for (uint32_t m : in.messages) b.U32(m);
    b.End();
  }
  for (uint32_t e : in.entities) b.Begin("ENTI", 0, 0, {0, 0}).U32(e).End();
  b.Begin("DYMG", 0, 0);
  if (!in.music.empty()) b.Bytes(in.music.data(), uint32_t(in.music.size()));
  b.End();
  if (in.hasZones) {
    b.Begin("SBIG", 0, 0).U32(uint32_t(in.zones.size()));
    for (uint32_t z : in.zones) b.U32(z);
    b.End();
  }
  b.Begin("DLIG", 2, 0).U32(uint32_t(in.lines.size()));
  for (uint32_t l : in.lines) b.U32(0).U32(l);
  b.U32(uint32_t(in.dialogues.size()));
  for (uint32_t d : in.dialogues) b.U32(0).U32(d);
  b.End();
  b.Begin("SMXG", 0, 0);
  for (uint32_t m : in.mix) b.U32(m);
  b.End();
  if (in.hasRegion) {
    b.Begin("ATIG", 0, 0);
    for (uint32_t w : in.region) b.U32(w);
    b.End();
  }
  if (in.input) b.Begin("inpt", 0, 0).U32(in.inputWord).End();
  if (in.rewards) b.Begin("rwrd", 0, 0).U32(in.rewardWord).End();
  b.EndMarker();
  return b.Take();
}

std::vector<std::vector<uint8_t>> SavedStateWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  SavedStateWriterInput empty;
  // These three are on by default, so a bare state has to clear them.
  empty.progress = empty.input = empty.rewards = false;
  seeds.push_back(SavedStateWriter_Build(empty));
  SavedStateWriterInput full;
  full.messages = {1, 2, 3, 99, 98};
  full.entities = {1000, 1001};
  full.music = {4, 0, 0, 0};
  full.hasZones = true;
  full.zones = {7, 8, 9};
  full.lines = {10, 11};
  full.dialogues = {20};
  full.mix[0] = 0x1234;
  full.mix[1] = 0x5C13D641u;
  full.hasRegion = true;
  full.region = {2, 5, 6};
  seeds.push_back(SavedStateWriter_Build(full));
  return seeds;
}
