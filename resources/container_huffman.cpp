#include "resources/container_huffman.h"

#include <new>

#include "foundation/memory/heap.h"
#include "resources/container_codec.h"

namespace {

constexpr uint32_t kInputBufferSize = 64 * 1024;

}  // namespace

struct HuffmanDecoder {
  uint32_t table[kHuffmanTableSize];
  ContainerInput* input = nullptr;
  const char* name = "";
  uint8_t* in = nullptr;  // code words read from the file, allocated on first use
  uint32_t inPos = 0;
  uint32_t inLen = 0;
  uint64_t codeBytesLeft = 0;  // still in the file
  uint64_t decodedLeft = 0;
  // Stream bits, next bit in bit 0; bitCount of them are real.
  uint64_t bits = 0;
  int32_t bitCount = 0;
  bool ok = false;
};

const char* Huffman_CheckCounts(const uint32_t* counts) {
  uint64_t codes = 0;
  uint64_t space = 0;  // in units of 2^-11 of the code space
  for (uint32_t len = 1; len <= kHuffmanMaxBits; ++len) {
    codes += counts[len - 1];
    space += uint64_t(counts[len - 1]) << (kHuffmanMaxBits - len);
  }
  if (codes > 256) return "more than 256 Huffman codes";
  if (space > kHuffmanTableSize) return "Huffman code lengths oversubscribe the code space";
  if (space < kHuffmanTableSize) return "Huffman code lengths leave the code incomplete";
  return nullptr;
}

bool Huffman_BuildTable(const uint32_t* counts, const uint8_t* symbols, uint32_t* table) {
  if (Huffman_CheckCounts(counts)) return false;
  uint32_t code = 0;  // bit-reversed: bit 0 holds the code's first bit
  int32_t next = 255;  // symbols are taken from the end of the list
  for (uint32_t len = 1; len <= kHuffmanMaxBits; ++len) {
    for (uint32_t i = 0; i < counts[len - 1]; ++i) {
      // Checked counts give at most 256 codes, so the list never runs out.
      uint32_t entry = (uint32_t(symbols[next--]) << 8) | len;
      for (uint32_t k = code; k < kHuffmanTableSize; k += 1u << len) table[k] = entry;
      // Next canonical code: add one at the code's last bit, carrying towards its first.
      uint32_t bit = 1u << (len - 1);
      while (bit != 0) {
        code ^= bit;
        if (code & bit) break;
        bit >>= 1;
      }
      if (bit == 0) return true;  // the code space is full
    }
  }
  return true;
}

bool HuffmanDecoder_Failed(const HuffmanDecoder* s) { return !s || !s->ok; }

HuffmanDecoder* HuffmanDecoder_Create() {
  void* p = Heap_Alloc(sizeof(HuffmanDecoder));
  return p ? new (p) HuffmanDecoder() : nullptr;
}

void HuffmanDecoder_Destroy(HuffmanDecoder* s) {
  if (!s) return;
  Heap_Free(s->in);
  s->~HuffmanDecoder();
  Heap_Free(s);
}

bool HuffmanDecoder_Init(HuffmanDecoder* s, ContainerInput* input, const char* name, uint64_t* decodedSize) {
  s->ok = false;
  s->input = input;
  s->name = name;
  uint8_t header[kHuffmanHeaderSize];
  if (!input->Read(header, sizeof header)) {
    Container_Report(name, "Huffman container header is truncated");
    return false;
  }
  uint32_t compressedSize = Container_LoadU32(header);
  uint32_t decoded = Container_LoadU32(header + 4);
  uint32_t counts[kHuffmanMaxBits];
  for (uint32_t i = 0; i < kHuffmanMaxBits; ++i) counts[i] = Container_LoadU32(header + 8 + 4 * i);
  const uint8_t* symbols = header + 8 + 4 * kHuffmanMaxBits;
  if (const char* why = Huffman_CheckCounts(counts)) {
    Container_Report(name, why);
    return false;
  }
  if (compressedSize > input->Remaining()) {
    Container_Report(name, "Huffman code words run past the end of the file");
    return false;
  }
  if (!s->in) {
    s->in = static_cast<uint8_t*>(Heap_Alloc(kInputBufferSize));
    if (!s->in) {
      Container_Report(name, "out of memory for the Huffman decoder");
      return false;
    }
  }
  Huffman_BuildTable(counts, symbols, s->table);
  s->inPos = s->inLen = 0;
  s->codeBytesLeft = compressedSize;
  s->decodedLeft = decoded;
  s->bits = 0;
  s->bitCount = 0;
  s->ok = true;
  *decodedSize = decoded;
  return true;
}

namespace {

// Loads the next piece of code words; false at their end or on a failed read.
bool LoadInput(HuffmanDecoder* s) {
  if (s->codeBytesLeft == 0) return false;
  uint32_t n = s->codeBytesLeft < kInputBufferSize ? uint32_t(s->codeBytesLeft) : kInputBufferSize;
  if (!s->input->Read(s->in, n)) {
    Container_Report(s->name, "Huffman code words are truncated");
    s->ok = false;
    return false;
  }
  s->codeBytesLeft -= n;
  s->inPos = 0;
  s->inLen = n;
  return true;
}

// Tops the bit buffer up to at least 56 bits while code words remain.
void Refill(HuffmanDecoder* s) {
  while (s->bitCount < 56) {
    if (s->inPos == s->inLen && !LoadInput(s)) return;
    if (s->inLen - s->inPos >= 8) {
      uint64_t w = Container_LoadU64(s->in + s->inPos);
      // Bits above the new count are the next bytes in their final places;
      // loading those bytes again ORs the same bits.
      s->bits |= w << s->bitCount;
      uint32_t take = uint32_t(63 - s->bitCount) >> 3;
      s->inPos += take;
      s->bitCount += int32_t(take * 8);
    } else {
      s->bits |= uint64_t(s->in[s->inPos++]) << s->bitCount;
      s->bitCount += 8;
    }
  }
}

}  // namespace

uint32_t Huffman_Decode(HuffmanDecoder* s, uint8_t* dst, uint32_t len) {
  if (!s->ok) return 0;
  uint32_t want = len < s->decodedLeft ? len : uint32_t(s->decodedLeft);
  uint32_t produced = 0;
  while (produced < want) {
    if (s->bitCount < int32_t(kHuffmanMaxBits)) {
      Refill(s);
      if (!s->ok) break;
    }
    uint32_t entry = s->table[s->bits & (kHuffmanTableSize - 1)];
    uint32_t codeLen = entry & 0xFF;
    if (int32_t(codeLen) > s->bitCount) {
      Container_Report(s->name, "Huffman code words end before the decoded size");
      s->ok = false;
      break;
    }
    s->bits >>= codeLen;
    s->bitCount -= int32_t(codeLen);
    dst[produced++] = uint8_t(entry >> 8);
  }
  s->decodedLeft -= produced;
  return produced;
}
