// "OrvexCmp": the own canonical Huffman coder.
//
//   offset  width  field
//   0       8      magic
//   8       4      compressed size: bytes of code words after the header
//   12      4      decoded size
//   16      44     11 u32 counts: codes of length 1 .. 11 bits
//   60      256    symbol list in reverse code order (the last byte is the
//                  symbol of the first, shortest code)
//   316     ...    code words: u32 little-endian, bits taken LSB first
//
// Codes are canonical: taken in order of length, the i-th code has symbol
// list[255 - i]. A code's first stream bit is bit 0 of its table index, so
// every code decodes with one lookup in a 2048-entry table.
#pragma once
#include <cstdint>

class ContainerInput;
struct HuffmanDecoder;

constexpr uint32_t kHuffmanMaxBits = 11;
constexpr uint32_t kHuffmanTableSize = 1u << kHuffmanMaxBits;
constexpr uint32_t kHuffmanHeaderSize = 308;  // after the magic

// Null when the counts describe a complete prefix code of at most 256 codes
// with lengths 1 to 11; otherwise why not.
const char* Huffman_CheckCounts(const uint32_t* counts11);
// Fills the 2048 entries (byte 0 length, byte 1 symbol) for valid counts;
// false, with the table untouched, for counts Huffman_CheckCounts refuses.
bool Huffman_BuildTable(const uint32_t* counts11, const uint8_t* symbols256, uint32_t* table2048);

HuffmanDecoder* HuffmanDecoder_Create();  // null when out of memory
// Whether the decoder met an error (or was never started) since its Init.
bool HuffmanDecoder_Failed(const HuffmanDecoder* s);
void HuffmanDecoder_Destroy(HuffmanDecoder* s);
// Reads the 308 header bytes after the magic, checks them and builds the
// table. False, with a message naming `name`, when refused.
bool HuffmanDecoder_Init(HuffmanDecoder* s, ContainerInput* input, const char* name, uint64_t* decodedSize);
// Up to len decoded bytes, never past the decoded size; stops (for good) at
// a truncated file or at a code that runs past the end of the code words.
uint32_t Huffman_Decode(HuffmanDecoder* s, uint8_t* dst, uint32_t len);
