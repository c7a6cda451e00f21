// "OrvexZlb": one zlib stream (RFC 1950 wrapper, window of at most 8 KB).
//
//   offset  width  field
//   0       8      magic
//   8       4      not read
//   12      4      compressed size
//   16      4      decoded size
//   20      ...    compressed-size bytes of the zlib stream
//
// The inflater is opened with window bits 13, so a stream made with a larger
// window is refused. Large reads inflate straight into the caller's memory.
#pragma once
#include <cstdint>

class ContainerInput;
struct ZlibDecoder;

constexpr uint32_t kZlibHeaderSize = 12;  // after the magic
constexpr int kZlibWindowBits = 13;

ZlibDecoder* ZlibDecoder_Create();
// Whether the decoder met an error (or was never started) since its Init.
bool ZlibDecoder_Failed(const ZlibDecoder* s);
void ZlibDecoder_Destroy(ZlibDecoder* s);
bool ZlibDecoder_Init(ZlibDecoder* s, ContainerInput* input, const char* name, uint64_t* decodedSize);
// Up to len decoded bytes; fewer at the stream's end or after an error.
uint32_t ZlibDecoder_Read(ZlibDecoder* s, uint8_t* dst, uint32_t len);
// Ends the inflater (the buffers are kept).
void ZlibDecoder_End(ZlibDecoder* s);
