/*
 * Wraps a chunk file in a compressed container: eight magic bytes, size fields, then the packed
 * data. ContainerWriter_Encode picks the wrapper by codec number, with zlib and liblzma doing the
 * packing for three of them and a Huffman coder written out below for the fourth. That coder
 * counts bytes, turns the counts into code lengths, assigns canonical codes and packs them into
 * 32-bit words. The digest function hashes a mix of container and decoded bytes, and the seed
 * function returns containers without their magic. No state is kept between calls.
 */
#include "tools/container_writer.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "foundation/streams/md5.h"
#include "resources/container_codec.h"
#include "tools/chunk_builder.h"

namespace {

// Shifts make the result low byte first on any machine.
void PutU64(std::vector<uint8_t>& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// Reads exactly eight characters; a terminator is neither needed nor stored.
void PutMagic(std::vector<uint8_t>& b, const char* magic8) {
  for (int i = 0; i < 8; ++i) b.push_back(uint8_t(magic8[i]));
}

// Appends `src` (a reserve first keeps the copy a single move).
void Append(std::vector<uint8_t>& b, const std::vector<uint8_t>& src) {
  b.reserve(b.size() + src.size());
  b.insert(b.end(), src.begin(), src.end());
}

// One zlib stream (RFC 1950 wrapper) of the given window; empty on failure.
std::vector<uint8_t> Deflate(const uint8_t* data, size_t size, int windowBits, int level) {
  z_stream z;
  // zlib reads the allocator fields during init, and zero there selects its default allocators.
  std::memset(&z, 0, sizeof z);
  if (deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // deflateBound needs the initialised stream and gives the worst-case size, which lets the single
  // Z_FINISH call below complete.
  std::vector<uint8_t> out(deflateBound(&z, uLong(size)) + 16);
  z.next_in = const_cast<uint8_t*>(data);
  z.avail_in = uInt(size);
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  int ret = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  // Z_STREAM_END is the only result that means the whole input was packed; anything else is
  // reported as an empty vector.
  return ret == Z_STREAM_END ? out : std::vector<uint8_t>();
}

// Runs an already initialised encoder to its end and frees it, so the caller must not use the
// stream afterwards. An empty result means failure.
std::vector<uint8_t> RunLzma(lzma_stream* s, const std::vector<uint8_t>& in) {
  // Room for input that does not shrink: 1000 bytes get a buffer of 1000 + 500 + 4096 = 5596.
  // There is no second pass if that runs out.
  std::vector<uint8_t> out(in.size() + in.size() / 2 + 4096);
  s->next_in = in.data();
  s->avail_in = in.size();
  s->next_out = out.data();
  s->avail_out = out.size();
  lzma_ret ret = lzma_code(s, LZMA_FINISH);
  out.resize(s->total_out);
  lzma_end(s);
  return ret == LZMA_STREAM_END ? out : std::vector<uint8_t>();
}

}  // namespace

std::vector<uint8_t> ZlibWriter_Deflate(const uint8_t* data, size_t size, int windowBits, int level) {
  return Deflate(data, size, windowBits, level);
}

std::vector<uint8_t> ContainerWriter_Zlb(const std::vector<uint8_t>& chunkFile, int windowBits, int level) {
  std::vector<uint8_t> stream = Deflate(chunkFile.data(), chunkFile.size(), windowBits, level);
  std::vector<uint8_t> out;
  PutMagic(out, "OrvexZlb");
  // A zero word, then packed size and plain size: the stream starts at byte 20.
  Bytes_PutU32(out, 0);
  Bytes_PutU32(out, uint32_t(stream.size()));
  Bytes_PutU32(out, uint32_t(chunkFile.size()));
  Append(out, stream);
  return out;
}

std::vector<uint8_t> ContainerWriter_Zbb(const std::vector<uint8_t>& chunkFile, uint32_t blockBytes, int windowBits,
                                         int level) {
  // A block size of 0 would never advance the loop below.
  if (blockBytes == 0) blockBytes = 1;
  std::vector<uint8_t> blocks;
  // Each block is a complete stream of its own behind its packed length and a zero word. With
  // 512-byte blocks, 1000 bytes split into 512 and 488.
  for (size_t at = 0; at < chunkFile.size(); at += blockBytes) {
    size_t n = std::min<size_t>(blockBytes, chunkFile.size() - at);
    std::vector<uint8_t> stream = Deflate(chunkFile.data() + at, n, windowBits, level);
    Bytes_PutU32(blocks, uint32_t(stream.size()));
    Bytes_PutU32(blocks, 0);
    Append(blocks, stream);
  }
  std::vector<uint8_t> out;
  PutMagic(out, "OrvexZbb");
  // This size includes the eight bytes in front of each block. The block size itself is not
  // stored.
  Bytes_PutU32(out, uint32_t(blocks.size()));
  Bytes_PutU32(out, uint32_t(chunkFile.size()));
  Append(out, blocks);
  return out;
}

std::vector<uint8_t> ContainerWriter_Lzm(const std::vector<uint8_t>& chunkFile, LzmaForm form, uint32_t dictionarySize,
                                         uint32_t preset) {
  lzma_options_lzma opt;
  // lzma_lzma_preset returns true when the preset is not supported.
  if (lzma_lzma_preset(&opt, preset)) return {};
  // Set after the preset, which fills in a dictionary size of its own.
  opt.dict_size = dictionarySize;
  std::vector<uint8_t> out;
  PutMagic(out, "OrvexLzm");
  lzma_stream s = LZMA_STREAM_INIT;
  if (form == LzmaForm::kUnknownSizeWithMarker) {
    // The alone encoder writes the 13-byte header itself, size all ones.
    if (lzma_alone_encoder(&s, &opt) != LZMA_OK) return {};
    std::vector<uint8_t> body = RunLzma(&s, chunkFile);
    if (body.empty()) return {};
    Append(out, body);
    return out;
  }
  // The flag decides whether the encoder ends the data with a marker; both remaining forms store
  // the real size in the header.
  opt.ext_flags = form == LzmaForm::kKnownSizeWithMarker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
  // The raw encoder emits no header, hence the 13 bytes written by hand below: one of properties,
  // four of dictionary size, eight of plain size. The second entry ends the filter chain.
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_raw_encoder(&s, filters) != LZMA_OK) return {};
  std::vector<uint8_t> body = RunLzma(&s, chunkFile);
  if (body.empty()) return {};
  // Three settings in one byte: lc 3, lp 0 and pb 2 give (2 * 5 + 0) * 9 + 3 = 93.
  out.push_back(uint8_t((opt.pb * 5 + opt.lp) * 9 + opt.lc));
  Bytes_PutU32(out, opt.dict_size);
  PutU64(out, chunkFile.size());
  Append(out, body);
  return out;
}

namespace {

// Huffman code lengths without a length limit (two-queue method over the
// sorted leaves); lengths of unused symbols stay 0.
void PlainHuffmanLengths(const uint64_t* freq, uint32_t* lengths) {
  struct Node {
    uint64_t weight;
    int32_t parent;
  };
  // Leaves come first in ascending weight, merged nodes after them. Parents are indices because
  // the vector may move as it grows.
  std::vector<Node> nodes;
  std::vector<int32_t> leafSymbol;
  std::vector<uint32_t> order;
  for (uint32_t s = 0; s < 256; ++s)
    if (freq[s]) order.push_back(s);
  // A stable sort leaves equal weights in symbol order, so the same counts give the same lengths.
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return freq[a] < freq[b]; });
  for (uint32_t s : order) {
    nodes.push_back({freq[s], -1});
    leafSymbol.push_back(int32_t(s));
  }
  size_t leaves = nodes.size();
  size_t nextLeaf = 0, nextInner = leaves;
  // Merged nodes are created in non-decreasing weight, so the lightest free node is at the head of
  // one of the two queues. On a tie the leaf goes first, which keeps the tree shallow. Weights 1,
  // 1, 2, 4 merge to 2, 4 and 8 and get depths 3, 3, 2, 1.
  auto take = [&]() -> size_t {
    if (nextLeaf < leaves && (nextInner >= nodes.size() || nodes[nextLeaf].weight <= nodes[nextInner].weight))
      return nextLeaf++;
    return nextInner++;
  };
  // Written as made + 1 so that zero leaves cannot wrap the unsigned count.
  for (size_t made = 0; made + 1 < leaves; ++made) {
    size_t a = take(), b = take();
    nodes.push_back({nodes[a].weight + nodes[b].weight, -1});
    nodes[a].parent = nodes[b].parent = int32_t(nodes.size() - 1);
  }
  for (size_t i = 0; i < leaves; ++i) {
    uint32_t depth = 0;
    // Only the root keeps parent -1, so the steps up to it are the code length. A lone leaf would
    // get length 0, the same as an unused symbol.
    for (int32_t p = nodes[i].parent; p >= 0; p = nodes[size_t(p)].parent) ++depth;
    lengths[leafSymbol[i]] = depth;
  }
}

}  // namespace

void ContainerWriter_HuffmanLengths(const uint64_t* freqIn, uint8_t* lengths, uint32_t maxBits) {
  // ContainerWriter_Cmp counts codes in an array of 11 lengths, and 8 bits are the least that can
  // give 256 symbols a code each.
  if (maxBits > 11) maxBits = 11;
  if (maxBits < 8) maxBits = 8;  // 256 symbols must fit
  uint64_t freq[256];
  uint32_t used = 0;
  for (int s = 0; s < 256; ++s) {
    freq[s] = freqIn[s];
    if (freq[s]) ++used;
  }
  // At least two symbols need weight for every code to have a bit. Empty input gives symbols 0 and
  // 1 one bit each; input made only of byte 65 is joined by symbol 0.
  for (int s = 0; used < 2 && s < 256; ++s) {
    if (!freq[s]) {
      freq[s] = 1;
      ++used;
    }
  }
  // Halving the weights flattens the tree until no code is too long.
  for (;;) {
    uint32_t len[256] = {};
    PlainHuffmanLengths(freq, len);
    uint32_t longest = 0;
    for (int s = 0; s < 256; ++s) longest = std::max(longest, len[s]);
    if (longest <= maxBits) {
      for (int s = 0; s < 256; ++s) lengths[s] = uint8_t(len[s]);
      return;
    }
    // Rounding up keeps a used symbol from dropping to 0 and losing its code: 5 becomes 3, 2, 1
    // and stays there. The loop must end, since 256 equal weights make a tree of depth 8, which
    // the lower clamp allows.
    for (int s = 0; s < 256; ++s)
      if (freq[s]) freq[s] = (freq[s] + 1) / 2;
  }
}

std::vector<uint8_t> ContainerWriter_Cmp(const std::vector<uint8_t>& chunkFile) {
  uint64_t freq[256] = {};
  for (uint8_t c : chunkFile) ++freq[c];
  uint8_t lengths[256];
  ContainerWriter_HuffmanLengths(freq, lengths, 11);

  // Canonical order: by length, then by symbol. The i-th code takes the
  // symbol list's byte 255 - i.
  std::vector<uint32_t> order;
  for (uint32_t s = 0; s < 256; ++s)
    if (lengths[s]) order.push_back(s);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return lengths[a] < lengths[b]; });
  uint32_t counts[11] = {};
  uint8_t symbols[256];
  uint32_t reversed[256] = {};  // code bits in stream order (first bit in bit 0)
  uint32_t code = 0, prevLen = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    uint32_t s = order[i], len = lengths[s];
    // A longer code continues from the previous one with zeros appended: lengths 1, 2, 3, 3 give
    // 0, 10, 110, 111.
    code <<= (len - prevLen);
    prevLen = len;
    uint32_t r = 0;
    // Mirrors the code because the packer fills words from bit 0 up: 110 becomes 011, so its first
    // bit goes out first.
    for (uint32_t b = 0; b < len; ++b) r |= ((code >> (len - 1 - b)) & 1u) << b;
    reversed[s] = r;
    ++code;
    ++counts[len - 1];
    symbols[255 - i] = uint8_t(s);
  }
  // The list's unused front holds the symbols without a code.
  size_t front = 0;
  // Coded symbols filled the list from the back, so these fill exactly the remaining front and all
  // 256 bytes are set.
  for (uint32_t s = 0; s < 256; ++s)
    if (!lengths[s]) symbols[front++] = uint8_t(s);

  std::vector<uint8_t> words;
  uint64_t acc = 0;
  uint32_t accBits = 0;
  for (uint8_t c : chunkFile) {
    // Fewer than 32 bits are pending here and a code has at most 11, so the 64-bit accumulator
    // cannot overflow. With 30 bits pending, a 5-bit code sends out one word and leaves 3 bits.
    acc |= uint64_t(reversed[c]) << accBits;
    accBits += lengths[c];
    while (accBits >= 32) {
      Bytes_PutU32(words, uint32_t(acc));
      acc >>= 32;
      accBits -= 32;
    }
  }
  // The last word is padded with zero bits, which can look like further codes; the plain size in
  // the header tells where the data ends.
  if (accBits) Bytes_PutU32(words, uint32_t(acc));

  std::vector<uint8_t> out;
  PutMagic(out, "OrvexCmp");
  // A byte count, despite the name. With the two sizes, 11 length counts and 256 symbols, the
  // header takes 8 + 8 + 44 + 256 = 316 bytes.
  Bytes_PutU32(out, uint32_t(words.size()));
  Bytes_PutU32(out, uint32_t(chunkFile.size()));
  for (uint32_t c : counts) Bytes_PutU32(out, c);
  out.insert(out.end(), symbols, symbols + 256);
  Append(out, words);
  return out;
}

std::vector<uint8_t> ContainerWriter_Encode(int32_t codec, const std::vector<uint8_t>& chunkFile) {
  switch (codec) {
    case 0: return chunkFile;
    case 1: return ContainerWriter_Cmp(chunkFile);
    case 2: return ContainerWriter_Zlb(chunkFile);
    case 3: return ContainerWriter_Zbb(chunkFile);
    case 6: return ContainerWriter_Lzm(chunkFile, LzmaForm::kKnownSizeNoMarker);
    // An unlisted codec gives an empty vector, as does codec 0 with an empty file.
    default: return {};
  }
}

void ContainerWriter_ExpectedDigest(const std::vector<uint8_t>& file, const std::vector<uint8_t>& decoded,
                                    uint8_t* digest16) {
  Md5Context c;
  Md5_Init(&c);
  // The size test comes first because the header check is handed a bare pointer.
  bool plain = file.size() >= 8 && Container_IsChunkFileHeader(file.data());
  if (plain || file.size() < 8) {
    Md5_Update(&c, file.data(), file.size());
  } else {
    // The container's magic takes the place of the decoded file's first eight bytes: for 100
    // decoded bytes the hash covers 8 + 92. Compression level and block size therefore do not
    // affect the digest.
    Md5_Update(&c, file.data(), 8);
    if (decoded.size() > 8) Md5_Update(&c, decoded.data() + 8, decoded.size() - 8);
  }
  Md5_Final(&c, digest16);
}

std::vector<std::vector<uint8_t>> ContainerWriter_FuzzSeeds(int32_t codec) {
  std::vector<std::vector<uint8_t>> containers;
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    // The size argument grows as 600, 2400 and 5400, and the block size below as 512, 1024 and
    // 1536.
    std::vector<uint8_t> file = ChunkBuilder_SampleFile(600 * seed * seed, seed);
    switch (codec) {
      case 1: containers.push_back(ContainerWriter_Cmp(file)); break;
      case 2: containers.push_back(ContainerWriter_Zlb(file)); break;
      case 3:
        containers.push_back(ContainerWriter_Zbb(file, 512 * seed));
        break;
      case 6:
        containers.push_back(ContainerWriter_Lzm(file, LzmaForm::kUnknownSizeWithMarker, 1u << 16, 1));
        containers.push_back(ContainerWriter_Lzm(file, LzmaForm::kKnownSizeWithMarker, 1u << 16, 1));
        containers.push_back(ContainerWriter_Lzm(file, LzmaForm::kKnownSizeNoMarker, 1u << 16, 1));
        break;
      default: break;
    }
  }
  std::vector<std::vector<uint8_t>> seeds;
  for (const std::vector<uint8_t>& c : containers) {
    // Drops the magic, and with the size test also any container that came back empty. Codecs
    // without a case above end with no seeds.
    if (c.size() > 8) seeds.emplace_back(c.begin() + 8, c.end());
  }
  return seeds;
}
