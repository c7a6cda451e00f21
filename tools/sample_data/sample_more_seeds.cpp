#include "tools/sample_data/sample_more_seeds.h"

#include <cstring>
#include <string>

#include "tools/asset_chunk_writer.h"
#include "tools/chunk_builder.h"

namespace {
using Bytes = std::vector<uint8_t>;

void PutU32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutU16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void PutText(Bytes& b, const char* text) {
  for (const char* c = text; *c; ++c) PutU16(b, uint8_t(*c));
  PutU16(b, 0);
}

// The layout input: flags, language, the font file's length and bytes,
// then the text up to a zero unit.
Bytes LayoutSeed(uint32_t flags, uint32_t language, const Bytes& font, const char* text) {
  Bytes b;
  PutU32(b, flags);
  PutU32(b, language);
  PutU16(b, uint32_t(font.size()));
  b.insert(b.end(), font.begin(), font.end());
  PutText(b, text);
  return b;
}

// One lobby message body: its length byte pair, then its bytes.
void PutBody(Bytes& b, const Bytes& body) {
  PutU16(b, uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
}
Bytes Text(uint8_t head, const char* text) {
  const size_t length = std::strlen(text);
  Bytes b(1 + length);
  b[0] = head;
  std::memcpy(b.data() + 1, text, length);
  return b;
}
}  // namespace

std::vector<Bytes> SampleSeeds_TextLayout() {
  // A font of its own ('A'..'z', kerned A-V) read before the text.
  ChunkBuilder b;
  b.FileHeader();
  FontWriterPage page = FontWriter_DensePage("seed.dds", 0x41, 0x7A, 256);
  page.glyphs[0].kerningIndex = 0;
  FontWriter_Chunk(b, 5, "Seed", 14.0f, 0, 0.5f, {page});
  FontWriter_Kerning(b, {2, 'A', uint16_t(-2), 'V', 3});
  b.EndMarker();
  const Bytes font = b.Take();
  return {LayoutSeed(0, 0, font, "AVAWren"), LayoutSeed(20u << 24, 1, {}, "The quick brown fox jumps over the dog"),
          LayoutSeed(0x10u << 24, 3, font, "Line one\nLine two")};
}

std::vector<Bytes> SampleSeeds_LobbyMessages() {
  // Road 0: join requests at a host (a whole one and a short one).
  Bytes join{0};
  Bytes request(232, 0);  // the join record's size
  request[0] = 2;
  PutBody(join, request);
  PutBody(join, Bytes{3, 0, 0});
  // Road 1: members' messages (member, type, body): a chat line, a state.
  Bytes members{1};
  PutBody(members, Text(0, "\x0c" "hi"));
  PutBody(members, Bytes{1, 3, 1, 0, 0, 0});
  // Road 2: the host's picture at a member (type, body): status, time.
  Bytes member{2};
  PutBody(member, Bytes{1, 4, 0, 0, 0});
  PutBody(member, Bytes{6, 0, 0, 0x80, 0x3F});
  // Road 3: the store search over lobbies of the input's data.
  Bytes search{3};
  PutBody(search, Bytes{0xFF});
  PutBody(search, Text(0, "2"));
  PutBody(search, Text(1, "4"));
  PutBody(search, Text(3, "0"));
  return {join, members, member, search};
}
