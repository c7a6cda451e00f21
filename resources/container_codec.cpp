/*
 * Picks a container's decoder by its codec number and passes each call on to it. Codec_Init ends
 * the previous decoding, creates the record of the wanted kind if the slot has none yet, and lets
 * it read its header; Codec_Read and Codec_Failed then switch on the stored codec. Codec_End stops
 * the decoding but keeps the records for the next file, while Codec_Release frees them too.
 */
#include "resources/container_codec.h"

#include <cstring>

#include "foundation/text/log_hook.h"
#include "foundation/text/text_util.h"
#include "resources/container_huffman.h"
#include "resources/container_lzma.h"
#include "resources/container_zbb.h"
#include "resources/container_zlib.h"

ContainerInput::~ContainerInput() = default;

bool ContainerMemoryInput::Read(void* dst, uint32_t len) {
  // The length is compared with what is left because pos_ + len could wrap; pos_ never passes
  // size_, so the subtraction cannot. With 10 bytes and pos_ at 8, a request for 3 fails and
  // leaves pos_ at 8.
  if (len > size_ - pos_) return false;
  if (len) std::memcpy(dst, data_ + pos_, len);
  pos_ += len;
  return true;
}

namespace {

// All 8 bytes count, padding spaces included: "Orvex" followed by zero bytes does not match.
bool MagicEquals(const uint8_t* bytes, const char* magic) {
  for (uint32_t i = 0; i < kContainerMagicSize; ++i) {
    if (Char_ToLowerAscii(char(bytes[i])) != Char_ToLowerAscii(magic[i])) return false;
  }
  return true;
}

}  // namespace

int32_t Container_CodecForMagic(const uint8_t* magic) {
  if (MagicEquals(magic, "Orvex   ")) return kCodecNone;
  if (MagicEquals(magic, "OrvexZlb")) return kCodecZlib;
  if (MagicEquals(magic, "OrvexZbb")) return kCodecZlibBlocks;
  if (MagicEquals(magic, "OrvexCmp")) return kCodecHuffman;
  if (MagicEquals(magic, "OrvexLzm")) return kCodecLzma;
  return -1;
}

bool Container_IsChunkFileHeader(const uint8_t* bytes) { return MagicEquals(bytes, "Orvex   "); }

void Container_Report(const char* name, const char* what) {
  Log_Printf("%s: %s\n", (name && *name) ? name : "(memory)", what);
}

bool Codec_Init(ContainerDecoder* d, int32_t codec, ContainerInput* input, const char* name) {
  // Leaves the codec at 0, which the early returns below rely on.
  Codec_End(d);
  d->input = input;
  // Only the pointers to the name and the input are kept, so both must outlive the decoding.
  d->name = name ? name : "";
  d->decodedSize = 0;
  bool made = false;  // the record of the kind exists
  bool ok = false;
  switch (codec) {
    case kCodecNone:
      return true;
    case kCodecHuffman:
      if (!d->huffman) d->huffman = HuffmanDecoder_Create();
      made = d->huffman != nullptr;
      ok = made && HuffmanDecoder_Init(d->huffman, input, d->name, &d->decodedSize);
      break;
    case kCodecZlib:
      if (!d->zlib) d->zlib = ZlibDecoder_Create();
      made = d->zlib != nullptr;
      ok = made && ZlibDecoder_Init(d->zlib, input, d->name, &d->decodedSize);
      break;
    case kCodecZlibBlocks:
      if (!d->zbb) d->zbb = ZbbDecoder_Create();
      made = d->zbb != nullptr;
      ok = made && ZbbDecoder_Init(d->zbb, input, d->name, &d->decodedSize);
      break;
    case kCodecLzma:
      if (!d->lzma) d->lzma = LzmaDecoder_Create();
      made = d->lzma != nullptr;
      ok = made && LzmaDecoder_Init(d->lzma, input, d->name, &d->decodedSize);
      break;
    default:
      Container_Report(d->name, "unknown container coding");
      return false;
  }
  if (!ok) {
    // A failed Init has reported itself; a record that could not be made not yet.
    if (!made) Container_Report(d->name, "out of memory for the container decoder");
    d->codec = codec;
    Codec_End(d);
    return false;
  }
  d->codec = codec;
  return true;
}

uint32_t Codec_Read(ContainerDecoder* d, void* dst, uint32_t len) {
  if (len == 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(dst);
  // A codec other than 0 means its Init succeeded, so the record it selects exists.
  switch (d->codec) {
    case kCodecHuffman: return Huffman_Decode(d->huffman, out, len);
    case kCodecZlib: return ZlibDecoder_Read(d->zlib, out, len);
    case kCodecZlibBlocks: return ZbbDecoder_Read(d->zbb, out, len);
    case kCodecLzma: return LzmaDecoder_Read(d->lzma, out, len);
    default: return 0;
  }
}

// Ask before Codec_End: once the codec is 0 the answer is false, even when the decoding failed.
bool Codec_Failed(const ContainerDecoder* d) {
  switch (d->codec) {
    case kCodecHuffman: return HuffmanDecoder_Failed(d->huffman);
    case kCodecZlib: return ZlibDecoder_Failed(d->zlib);
    case kCodecZlibBlocks: return ZbbDecoder_Failed(d->zbb);
    case kCodecLzma: return LzmaDecoder_Failed(d->lzma);
    default: return false;
  }
}

void Codec_End(ContainerDecoder* d) {
  switch (d->codec) {
    case kCodecZlib: ZlibDecoder_End(d->zlib); break;
    case kCodecZlibBlocks: ZbbDecoder_End(d->zbb); break;
    case kCodecLzma: LzmaDecoder_End(d->lzma); break;
    // Huffman needs no step here: it holds no library stream, and its next Init resets its read
    // state.
    default: break;
  }
  d->codec = kCodecNone;
}

void Codec_Release(ContainerDecoder* d) {
  Codec_End(d);
  HuffmanDecoder_Destroy(d->huffman);
  ZlibDecoder_Destroy(d->zlib);
  ZbbDecoder_Destroy(d->zbb);
  LzmaDecoder_Destroy(d->lzma);
  // With null pointers the next Codec_Init creates new records instead of using freed ones.
  d->huffman = nullptr;
  d->zlib = nullptr;
  d->zbb = nullptr;
  d->lzma = nullptr;
}
