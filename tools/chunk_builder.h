// Builds chunk files byte by byte for tests, fuzz seeds and sample data:
// every field type of the chunk layouts, padded and null strings, nested
// chunks, the end marker, and deliberately malformed chunks (a stored size
// below the header or past the end, a string without its NUL, a file
// without end marker).
//
//   ChunkBuilder b;
//   b.FileHeader()
//    .Begin("FOG ", 2, 1).F32(0.5f).String("mist").End()
//    .Begin("BLUE", 1, 0, {7}).NullString().EndWithSize(8)   // malformed
//    .EndMarker();
//   const std::vector<uint8_t>& bytes = b.Bytes();
//
// The builder is an independent writer of the format (it does not use the
// engine's chunk streams), so tests can hold the readers against it.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

class ChunkBuilder {
 public:
  // The 8 bytes "Orvex   ".
  ChunkBuilder& FileHeader();
  // Opens a chunk: tag (four characters in file order), a size placeholder,
  // version, flags and the extra header words. Chunks may nest.
  ChunkBuilder& Begin(const char* tag4, uint32_t version = 1, uint32_t flags = 0,
                      std::initializer_list<uint32_t> extra = {});
  ChunkBuilder& BeginTag(uint32_t tag, uint32_t version = 1, uint32_t flags = 0,
                         std::initializer_list<uint32_t> extra = {});
  // Closes the innermost chunk with its true size (header included).
  ChunkBuilder& End();
  // Closes it with any stored size: below the header, past the file end...
  ChunkBuilder& EndWithSize(uint32_t storedSize);
  // 16 zero bytes: the zero tag that ends a file.
  ChunkBuilder& EndMarker();

  ChunkBuilder& U8(uint8_t v);
  ChunkBuilder& U16(uint16_t v);
  ChunkBuilder& U32(uint32_t v);
  ChunkBuilder& I32(int32_t v);
  ChunkBuilder& F32(float v);
  ChunkBuilder& Bool(bool v);  // one byte
  ChunkBuilder& Vec3(float x, float y, float z);
  ChunkBuilder& Vec4(float x, float y, float z, float w);
  // The three floats of a 16-byte vector (w is not stored).
  ChunkBuilder& Vector(float x, float y, float z);
  // Three rows of x, y, z (nine floats).
  ChunkBuilder& Matrix3(const float* rows9);
  ChunkBuilder& Words6(const uint32_t* w6);  // an Aabb, or six words
  ChunkBuilder& Words9(const uint32_t* w9);
  ChunkBuilder& Floats6(const float* f6);
  ChunkBuilder& Bytes(const void* data, uint32_t size);
  ChunkBuilder& Zeros(uint32_t count);
  // Zero bytes until the innermost open chunk (or the file) is a multiple of 4 long.
  ChunkBuilder& PadTo4();
  // Characters, NUL, zero bytes to a multiple of 4; null gives the null marker.
  ChunkBuilder& String(const char* s);
  ChunkBuilder& NullString();  // the word 0x00FFFF00
  // The characters padded to a multiple of 4 with 'x' and no NUL at all.
  ChunkBuilder& UnterminatedString(const char* s);

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> Take();
  uint32_t Size() const { return uint32_t(bytes_.size()); }
  // Open chunks (a finished file has none).
  uint32_t OpenChunks() const { return uint32_t(open_.size()); }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint32_t> open_;  // start offsets of the open chunks
};

// A chunk file of about `approxBytes` bytes made of varied chunks (numbers,
// strings, repeated and random runs), the same for the same seed: the
// payload of the container tests, fuzz seeds and benchmarks.
std::vector<uint8_t> ChunkBuilder_SampleFile(uint32_t approxBytes, uint32_t seed);

// Appends a little-endian word to a raw byte buffer (for headers that are
// not chunks: container prologues, packed fuzz inputs).
inline void Bytes_PutU32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
