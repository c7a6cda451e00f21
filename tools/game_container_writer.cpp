#include "tools/game_container_writer.h"

#include <cstring>

namespace {

void GameContainerWriterPutU32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  out.insert(out.end(), b, b + 4);
}

}  // namespace

std::vector<uint8_t> GameContainerWriter_Body(const GameContainerWriterBody& body) {
  std::vector<uint8_t> out;
  if (body.version >= 1000) GameContainerWriterPutU32(out, body.version);
  if (body.version > 1003) return out;
  const std::vector<uint8_t> engine = ContainerBodyWriter_Body(body.engine);
  out.insert(out.end(), engine.begin(), engine.end());
  if (body.version >= 1001) GameContainerWriterPutU32(out, body.flags);
  if (body.version >= 1002) GameContainerWriterPutU32(out, uint32_t(body.collectibleIndex));
  return out;
}

std::vector<uint8_t> GameContainerWriter_ModelBlock(const std::vector<uint8_t>& engineForm, bool marked,
                                                    uint8_t untargetable) {
  std::vector<uint8_t> out;
  if (marked) GameContainerWriterPutU32(out, 1000);
  out.insert(out.end(), engineForm.begin(), engineForm.end());
  if (marked) out.push_back(untargetable);
  return out;
}
