// Encoders for every resource-file container, so tests, fuzz seeds and the
// sample data can make what the decoders read. Each takes a whole chunk file
// (starting with "Orvex   ") and returns the container file's bytes.
//
//   std::vector<uint8_t> file = ChunkBuilder_SampleFile(100000, 1);
//   std::vector<uint8_t> zlb = ContainerWriter_Zlb(file);
//   std::vector<uint8_t> lzm = ContainerWriter_Lzm(file, LzmaForm::kKnownSizeNoMarker);
//   uint8_t digest[16];
//   ContainerWriter_ExpectedDigest(zlb, file, digest);   // what the slot reports
//
// Encoder parameters can be pushed outside what the decoders accept (a
// larger zlib window, for one) to make hostile files; header fields are best
// spoiled by patching the returned bytes at the offsets the layouts give.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One zlib stream (RFC 1950 wrapper) of the given window; empty on failure.
std::vector<uint8_t> ZlibWriter_Deflate(const uint8_t* data, size_t size, int windowBits, int level);

// "OrvexZlb": one zlib stream; window bits 13 is what readers accept.
std::vector<uint8_t> ContainerWriter_Zlb(const std::vector<uint8_t>& chunkFile, int windowBits = 13, int level = 9);
// "OrvexZbb": independent zlib streams of `blockBytes` decoded bytes each.
std::vector<uint8_t> ContainerWriter_Zbb(const std::vector<uint8_t>& chunkFile, uint32_t blockBytes = 64 * 1024, int windowBits = 12,
                          int level = 9);

enum class LzmaForm {
  kUnknownSizeWithMarker,  // decoded size all ones, the stream ends with the end marker
  kKnownSizeWithMarker,
  kKnownSizeNoMarker,
};
// "OrvexLzm": the LZMA-alone header and the raw stream.
std::vector<uint8_t> ContainerWriter_Lzm(const std::vector<uint8_t>& chunkFile, LzmaForm form, uint32_t dictionarySize = 1u << 20,
                          uint32_t preset = 6);

// "OrvexCmp": a canonical Huffman code of at most 11 bits per symbol.
std::vector<uint8_t> ContainerWriter_Cmp(const std::vector<uint8_t>& chunkFile);
// Code lengths (0 = no code) of a complete prefix code over the symbols with
// a non-zero frequency, none longer than maxBits (at most 11); at least two
// codes are made, so a single used symbol gets a 1-bit partner.
void ContainerWriter_HuffmanLengths(const uint64_t* freq256, uint8_t* lengths256, uint32_t maxBits = 11);

// Container of the given codec (0 plain = the chunk file itself, 1, 2, 3,
// 6 with the known-size-no-marker form).
std::vector<uint8_t> ContainerWriter_Encode(int32_t codec, const std::vector<uint8_t>& chunkFile);

// The digest a resource-file slot reports for `file` read to its end: the
// MD5 of a plain file, or of a container's 8 magic bytes followed by the
// decoded chunk file after its 8-byte header.
void ContainerWriter_ExpectedDigest(const std::vector<uint8_t>& file, const std::vector<uint8_t>& decoded, uint8_t* digest16);

// Seed inputs for the decoder fuzz targets of `codec` (1, 2, 3, 6): small
// containers in each form the writers make, without their 8 magic bytes
// (the targets supply the codec themselves).
std::vector<std::vector<uint8_t>> ContainerWriter_FuzzSeeds(int32_t codec);
