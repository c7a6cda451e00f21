/*
 * Joins three byte strings into one fuzz input, splits such an input again, and builds seeds for
 * it. The seeds come from three small chunk files that refer to one another by offsets noted while
 * building, so the main and shared files are built before the patch that points into them.
 */
#include "tools/dispatcher_fuzz_input.h"

#include <cstring>

#include "tools/chunk_builder.h"
#include "tools/container_writer.h"

namespace {

// A body of typed values in their stream form: an int, a hash pair and an
// array holding a float and a nested array.
void Values(ChunkBuilder& b) {
  b.U32(1).U32(2).U32(5);
  b.U32(0).U32(12).U32(0x1234).U32(1);
  b.U32(1).U32(18).U32(2).U32(1).U32(3).F32(2.0f).U32(1).U32(18).U32(1).U32(1).U32(4).U8(1);
}

}  // namespace

std::vector<uint8_t> DispatcherFuzzInput_Pack(const std::vector<uint8_t>& file, const std::vector<uint8_t>& patch,
                                              const std::vector<uint8_t>& shared) {
  std::vector<uint8_t> out;
  Bytes_PutU32(out, uint32_t(file.size()));
  Bytes_PutU32(out, uint32_t(patch.size()));
  out.insert(out.end(), file.begin(), file.end());
  out.insert(out.end(), patch.begin(), patch.end());
  // The shared part needs no stored length, as it takes what remains after the other two.
  out.insert(out.end(), shared.begin(), shared.end());
  return out;
}

bool DispatcherFuzzInput_Unpack(const uint8_t* data, size_t size, DispatcherFuzzInput* out) {
  if (size < 8) return false;
  uint32_t fileBytes, patchBytes;
  memcpy(&fileBytes, data, 4);
  memcpy(&patchBytes, data + 4, 4);
  const uint64_t rest = size - 8;
  // The sum is made in 64 bits, since lengths such as 0xFFFFFFFF and 1 would wrap to 0 in 32 bits
  // and pass the test.
  if (uint64_t(fileBytes) + patchBytes > rest) return false;
  // The parts point into data without a copy, so data must outlive them. When the function returns
  // false, out is left untouched.
  out->file = data + 8;
  out->fileSize = fileBytes;
  out->patch = out->file + fileBytes;
  out->patchSize = patchBytes;
  out->shared = out->patch + patchBytes;
  out->sharedSize = size_t(rest - fileBytes - patchBytes);
  return true;
}

std::vector<std::vector<uint8_t>> DispatcherFuzzInput_Seeds() {
  std::vector<std::vector<uint8_t>> seeds;
  std::vector<uint32_t> at;
  ChunkBuilder base;
  base.FileHeader();
  for (uint32_t i = 0; i < 4; ++i) {
    // Each offset is noted before its chunk begins, so at[i] is the start of fog chunk i.
    at.push_back(base.Size());
    base.Begin("FOG ", 1).U32(i).End();
  }
  at.push_back(base.Size());
  base.Begin("BLUE", 0, 1);
  Values(base);
  base.End();
  base.Begin("TXFL", 1, 0, {3}).U32(0xFFFFFFFF).U32(0).U32(7).End();
  base.Begin("GAME", 1, 0, {9}).U32(1).End();
  base.Begin("SMSG", 9, 0, {2}).U32(1).U32(2).End();
  base.EndMarker();
  const std::vector<uint8_t> plain = base.Take();

  ChunkBuilder shared;
  shared.FileHeader();
  // Taken just before the chunk is written, so the chunk's reference is its own offset.
  const uint32_t selfRef = shared.Size();
  shared.Begin("SOVX", 0, 0, {selfRef}).Zeros(128).End();
  const uint32_t fogAt = shared.Size();
  shared.Begin("FOG ", 1).U32(50).End();
  shared.Begin("UITP", 0).String("menu/main").U32(1).End();
  shared.EndMarker();
  const std::vector<uint8_t> sharedFile = shared.Take();

  ChunkBuilder patch;
  patch.FileHeader();
  patch.Begin("FNFO", 1, 1).U32(0).U32(0).End();
  // This range starts at at[1] and spans fog chunks 1 and 2; the next one goes back to chunk 0.
  patch.Begin("PTCH", 0, 0, {0, at[3] - at[1], at[1], 0}).End();
  patch.Begin("PTCH", 0, 0, {0, at[1] - at[0], at[0], 0}).End();
  // The first reference leads to a fog chunk in the shared file, the second to the chunk that
  // refers to itself.
  patch.Begin("SOVX", 0, 0, {fogAt}).Zeros(128).End();
  patch.Begin("SOVX", 0, 0, {selfRef}).Zeros(128).End();
  patch.Begin("ENTI", 0, 0, {1, 2});
  Values(patch);
  patch.End();
  patch.EndMarker();
  const std::vector<uint8_t> patchFile = patch.Take();

  seeds.push_back(DispatcherFuzzInput_Pack(plain, {}, {}));
  seeds.push_back(DispatcherFuzzInput_Pack(plain, patchFile, sharedFile));
  // Only the main file is encoded in these seeds; the last seed encodes the patch instead.
  for (int32_t codec : {1, 2, 3, 6})
    seeds.push_back(DispatcherFuzzInput_Pack(ContainerWriter_Encode(codec, plain), patchFile, sharedFile));
  seeds.push_back(DispatcherFuzzInput_Pack(plain, ContainerWriter_Encode(2, patchFile), sharedFile));
  return seeds;
}
