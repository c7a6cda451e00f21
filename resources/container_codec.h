// Compressed containers: the first 8 bytes of a resource file name its
// coding, and the decoder of that coding turns the rest of the file into the
// chunk file it holds (which itself starts with "Orvex   ").
//
//   magic       codec  coding
//   "Orvex   "  0      none: a plain chunk file
//   "OrvexCmp"  1      own canonical Huffman coder (container_huffman.h)
//   "OrvexZlb"  2      one zlib stream (container_zlib.h)
//   "OrvexZbb"  3      zlib streams in blocks (container_zbb.h)
//   "OrvexLzm"  6      LZMA-alone (container_lzma.h)
//
// Magics are compared without case. A decoder reads its compressed bytes
// from a ContainerInput (the slot's mapped file, or memory in tests and
// fuzzers); its buffers are allocated on first use and kept for the next
// file decoded by the same record.
//
//   ContainerDecoder dec;                    // one per resource-file slot
//   ContainerMemoryInput in(bytes + 8, size - 8);
//   if (Codec_Init(&dec, Container_CodecForMagic(bytes), &in, "x.pc")) {
//     uint32_t n = Codec_Read(&dec, buf, sizeof buf);   // decoded bytes
//   }
//   Codec_End(&dec);
//   Codec_Release(&dec);                     // frees the buffers
#pragma once
#include <cstdint>

enum ContainerCodec : int32_t {
  kCodecNone = 0,
  kCodecHuffman = 1,
  kCodecZlib = 2,
  kCodecZlibBlocks = 3,
  kCodecLzma = 6,
};

constexpr uint32_t kContainerMagicSize = 8;
constexpr uint64_t kContainerUnknownSize = ~uint64_t(0);

// Where a decoder takes its compressed bytes from.
class ContainerInput {
 public:
  virtual ~ContainerInput();
  // Copies exactly len bytes from the current position and advances; false,
  // with nothing consumed, when fewer remain or the read fails.
  virtual bool Read(void* dst, uint32_t len) = 0;
  // Bytes from the current position to the end of the file.
  virtual uint64_t Remaining() = 0;
};

// A ContainerInput over a caller's buffer.
class ContainerMemoryInput : public ContainerInput {
 public:
  ContainerMemoryInput(const void* data, uint64_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  bool Read(void* dst, uint32_t len) override;
  uint64_t Remaining() override { return size_ - pos_; }

 private:
  const uint8_t* data_;
  uint64_t size_;
  uint64_t pos_ = 0;
};

struct HuffmanDecoder;
struct ZlibDecoder;
struct ZbbDecoder;
struct LzmaDecoder;

// The decoder record of one slot: the codec in use and the state of every
// kind, each created the first time its kind is used.
struct ContainerDecoder {
  int32_t codec = kCodecNone;
  ContainerInput* input = nullptr;
  const char* name = "";  // for messages
  uint64_t decodedSize = 0;  // from the container header (kContainerUnknownSize: not known)
  HuffmanDecoder* huffman = nullptr;
  ZlibDecoder* zlib = nullptr;
  ZbbDecoder* zbb = nullptr;
  LzmaDecoder* lzma = nullptr;
};

// The codec named by the 8 magic bytes: 0 for "Orvex   ", -1 for anything
// that is not a resource file.
int32_t Container_CodecForMagic(const uint8_t* magic8);
// True when the 8 bytes are the chunk file header "Orvex   " (without case).
bool Container_IsChunkFileHeader(const uint8_t* bytes8);

// Reads the container header that follows the magic from `input` and
// prepares the decoder of `codec` (ending whatever the record decoded
// before). False, with a console message naming `name`, for a header that
// is refused or cannot be read; the record is then at codec 0 and
// Codec_Read answers 0. Codec 0 needs no header and always succeeds.
bool Codec_Init(ContainerDecoder* d, int32_t codec, ContainerInput* input, const char* name);
// Up to len decoded bytes into dst; fewer only at the end of the data or
// after an error (reported once). 0 for codec 0 and for len 0.
uint32_t Codec_Read(ContainerDecoder* d, void* dst, uint32_t len);
// Whether the decoder in use met an error (reported when it happened); false
// for codec 0.
bool Codec_Failed(const ContainerDecoder* d);
// Ends the decoder in use (the buffers are kept); the codec becomes 0.
void Codec_End(ContainerDecoder* d);
// Ends the decoder and frees every buffer of the record.
void Codec_Release(ContainerDecoder* d);

// One console line "<name>: <what>" for a refused container.
void Container_Report(const char* name, const char* what);

// Little-endian field access for the container layouts.
inline uint32_t Container_LoadU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t Container_LoadU64(const uint8_t* p) {
  return uint64_t(Container_LoadU32(p)) | (uint64_t(Container_LoadU32(p + 4)) << 32);
}
