// "OrvexZbb": zlib streams in blocks.
//
//   offset  width  field
//   0       8      magic
//   8       4      total size of all blocks, their 8-byte headers included
//   12      4      decoded size
//   16      ...    blocks until the total is used up:
//                    u32 compressed size of the block, u32 not read,
//                    then an independent zlib stream (window at most 4 KB)
//
// The decoded blocks are concatenated. Each block's inflater is opened with
// window bits 12. A block that claims more than the total has left, or a
// total that runs past the file, is refused.
#pragma once
#include <cstdint>

class ContainerInput;
struct ZbbDecoder;

constexpr uint32_t kZbbHeaderSize = 8;  // after the magic
constexpr uint32_t kZbbBlockHeaderSize = 8;
constexpr int kZbbWindowBits = 12;

ZbbDecoder* ZbbDecoder_Create();
// Whether the decoder met an error (or was never started) since its Init.
bool ZbbDecoder_Failed(const ZbbDecoder* s);
void ZbbDecoder_Destroy(ZbbDecoder* s);
bool ZbbDecoder_Init(ZbbDecoder* s, ContainerInput* input, const char* name, uint64_t* decodedSize);
uint32_t ZbbDecoder_Read(ZbbDecoder* s, uint8_t* dst, uint32_t len);
void ZbbDecoder_End(ZbbDecoder* s);
