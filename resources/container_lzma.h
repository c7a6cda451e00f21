// "OrvexLzm": LZMA in the LZMA-alone layout.
//
//   offset  width  field
//   0       8      magic
//   8       1      properties: (pb * 5 + lp) * 9 + lc
//   9       4      dictionary size
//   13      8      decoded size; all ones = unknown, the stream then ends
//                  with an end marker
//   21      ...    the raw LZMA stream up to the end of the file
//
// Decoded with liblzma's LZMA-alone decoder, streaming: the output never
// passes the declared size, and the decoder's memory is bounded by a limit
// (the dictionary is also cut to the declared size when that is smaller).
// Properties of 225 or more and dictionaries over 2^28 bytes are refused.
#pragma once
#include <cstdint>

class ContainerInput;
struct LzmaDecoder;

constexpr uint32_t kLzmaHeaderSize = 13;  // after the magic
constexpr uint32_t kLzmaMaxProperties = 224;
constexpr uint64_t kLzmaMaxDictionary = uint64_t(1) << 28;

// Memory the decoder may take (dictionary and probability tables). The
// default admits every dictionary the layout allows.
void LzmaDecoder_SetMemoryLimit(uint64_t bytes);
uint64_t LzmaDecoder_MemoryLimit();

LzmaDecoder* LzmaDecoder_Create();
// Whether the decoder met an error (or was never started) since its Init.
bool LzmaDecoder_Failed(const LzmaDecoder* s);
void LzmaDecoder_Destroy(LzmaDecoder* s);
bool LzmaDecoder_Init(LzmaDecoder* s, ContainerInput* input, const char* name, uint64_t* decodedSize);
uint32_t LzmaDecoder_Read(LzmaDecoder* s, uint8_t* dst, uint32_t len);
// Ends the decoder and frees its dictionary (the I/O buffers are kept).
void LzmaDecoder_End(LzmaDecoder* s);
