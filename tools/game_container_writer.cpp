/*
 * Serialises the container body and the model block in their versioned forms, and derives fuzz
 * seeds from both. A body is an optional version word, the engine body, then the fields its
 * version has reached, each appended behind the older ones. The seeds run the body writer over
 * versions on both sides of each limit and add hand-made inputs for the other readers.
 */
#include "tools/game_container_writer.h"

#include "tools/chunk_builder.h"

std::vector<uint8_t> GameContainerWriter_Body(const GameContainerWriterBody& body) {
  std::vector<uint8_t> out;
  if (body.version >= 1000) Bytes_PutU32(out, body.version);
  // A version above 1003 yields its version word and nothing else: 1004 gives four bytes.
  if (body.version > 1003) return out;
  const std::vector<uint8_t> engine = ContainerBodyWriter_Body(body.engine);
  out.insert(out.end(), engine.begin(), engine.end());
  if (body.version >= 1001) Bytes_PutU32(out, body.flags);
  if (body.version >= 1002) Bytes_PutU32(out, uint32_t(body.collectibleIndex));
  return out;
}

std::vector<uint8_t> GameContainerWriter_ModelBlock(const std::vector<uint8_t>& engineForm, bool marked,
                                                    uint8_t untargetable) {
  std::vector<uint8_t> out;
  if (marked) Bytes_PutU32(out, 1000);
  out.insert(out.end(), engineForm.begin(), engineForm.end());
  if (marked) out.push_back(untargetable);
  return out;
}

std::vector<std::vector<uint8_t>> GameContainerWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  // Puts the selector byte in front of the reader's input.
  auto add = [&seeds](uint8_t reader, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> seed{reader};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    seeds.push_back(seed);
  };
  const uint32_t versions[] = {11, 1000, 1001, 1002, 1003, 1004};
  for (uint32_t v : versions) {
    GameContainerWriterBody body;
    body.version = v;
    body.engine.definitionId = 7000;
    body.flags = 0x1A;
    body.collectibleIndex = 5;
    std::vector<uint8_t> bytes = GameContainerWriter_Body(body);
    add(0, bytes);
    if (bytes.size() > 2) {
      // Losing two bytes splits the last field: at 1002 and 1003 half of the collectible index
      // remains, at 1001 half of the flags.
      bytes.resize(bytes.size() - 2);
      add(0, bytes);
    }
  }
  // A body form's base record alone stands in for the engine form: the
  // reader refuses or accepts it, either is a seed.
  const std::vector<uint8_t> base = {1, 0, 0, 0, 0x2C, 3, 0, 0, 0, 0, 0, 0};
  add(1, GameContainerWriter_ModelBlock(base, true, 1));
  add(1, GameContainerWriter_ModelBlock(base, false, 0));
  // The marker 1000 (0x3E8, low byte first) with nothing behind it.
  add(1, {0xE8, 3, 0, 0});
  // In these three the leading word (5, 40, 0xFFFFFFFF) is larger than the number of bytes after
  // it (2, 1, 3).
  add(2, {5, 0, 0, 0, 1, 0});
  add(2, {40, 0, 0, 0, 1});
  add(2, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 9});
  return seeds;
}
