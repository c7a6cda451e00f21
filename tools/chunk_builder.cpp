/*
 * Appends little-endian fields to one growing byte vector and tracks nested chunks through a stack
 * of start offsets. Opening a chunk pushes the current size and writes a header whose size word is
 * zero; closing it fills that word in and pops the stack, so chunks close in the reverse of the
 * order they were opened. Most writers return the builder for chaining, and Take hands the vector
 * out at the end. The sample generator drives the same calls from a seeded number sequence.
 */
#include "tools/chunk_builder.h"

#include <cstring>

namespace {

// Overwrites four bytes that must already exist; for the size word, the header written by BeginTag
// ensures that.
void PutU32At(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
  b[at + 2] = uint8_t(v >> 16);
  b[at + 3] = uint8_t(v >> 24);
}

uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace

ChunkBuilder& ChunkBuilder::FileHeader() { return Bytes("Orvex   ", 8); }

ChunkBuilder& ChunkBuilder::Begin(const char* tag4, uint32_t version, uint32_t flags,
                                  std::initializer_list<uint32_t> extra) {
  uint32_t tag = 0;
  // The first character lands in the lowest byte, so U32 writes the tag in reading order: "FOG "
  // becomes 0x20474F46. A shorter tag stops at its NUL and leaves zero bytes.
  for (int i = 0; i < 4 && tag4[i]; ++i) tag |= uint32_t(uint8_t(tag4[i])) << (8 * i);
  return BeginTag(tag, version, flags, extra);
}

ChunkBuilder& ChunkBuilder::BeginTag(uint32_t tag, uint32_t version, uint32_t flags,
                                     std::initializer_list<uint32_t> extra) {
  // Saved before the header is written, since sizes and padding count from the tag.
  open_.push_back(Size());
  U32(tag).U32(0).U32(version).U32(flags);
  for (uint32_t w : extra) U32(w);
  return *this;
}

ChunkBuilder& ChunkBuilder::End() {
  if (open_.empty()) return *this;
  return EndWithSize(Size() - open_.back());
}

ChunkBuilder& ChunkBuilder::EndWithSize(uint32_t storedSize) {
  if (open_.empty()) return *this;
  PutU32At(bytes_, open_.back() + 4, storedSize);
  open_.pop_back();
  return *this;
}

ChunkBuilder& ChunkBuilder::EndMarker() { return Zeros(16); }

ChunkBuilder& ChunkBuilder::U8(uint8_t v) {
  bytes_.push_back(v);
  return *this;
}

ChunkBuilder& ChunkBuilder::U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }

ChunkBuilder& ChunkBuilder::U32(uint32_t v) {
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return Bytes(b, 4);
}

ChunkBuilder& ChunkBuilder::I32(int32_t v) { return U32(uint32_t(v)); }
ChunkBuilder& ChunkBuilder::F32(float v) { return U32(FloatBits(v)); }
ChunkBuilder& ChunkBuilder::Bool(bool v) { return U8(v ? 1 : 0); }
ChunkBuilder& ChunkBuilder::Vec3(float x, float y, float z) { return F32(x).F32(y).F32(z); }
ChunkBuilder& ChunkBuilder::Vec4(float x, float y, float z, float w) { return F32(x).F32(y).F32(z).F32(w); }
ChunkBuilder& ChunkBuilder::Vector(float x, float y, float z) { return Vec3(x, y, z); }

ChunkBuilder& ChunkBuilder::Matrix3(const float* rows9) {
  for (int i = 0; i < 9; ++i) F32(rows9[i]);
  return *this;
}

ChunkBuilder& ChunkBuilder::Words6(const uint32_t* w) {
  for (int i = 0; i < 6; ++i) U32(w[i]);
  return *this;
}

ChunkBuilder& ChunkBuilder::Words9(const uint32_t* w) {
  for (int i = 0; i < 9; ++i) U32(w[i]);
  return *this;
}

ChunkBuilder& ChunkBuilder::Floats6(const float* f) {
  for (int i = 0; i < 6; ++i) F32(f[i]);
  return *this;
}

ChunkBuilder& ChunkBuilder::Bytes(const void* data, uint32_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // The source must not lie inside bytes_, because a vector cannot insert a range of itself. Size
  // 0 appends nothing.
  bytes_.insert(bytes_.end(), p, p + size);
  return *this;
}

ChunkBuilder& ChunkBuilder::Zeros(uint32_t count) {
  bytes_.insert(bytes_.end(), count, 0);
  return *this;
}

ChunkBuilder& ChunkBuilder::PadTo4() {
  // With a chunk opened at offset 6 and 27 bytes written in all, the chunk is 21 long and gets 3
  // zero bytes.
  uint32_t start = open_.empty() ? 0 : open_.back();
  while ((Size() - start) % 4) U8(0);
  return *this;
}

ChunkBuilder& ChunkBuilder::String(const char* s) {
  if (!s) return NullString();
  uint32_t n = uint32_t(std::strlen(s));
  Bytes(s, n).U8(0);
  // From here n counts characters plus padding: "mist" has 4, its NUL makes 5, and three more
  // zeros give 8.
  while ((n + 1) % 4) {
    U8(0);
    ++n;
  }
  return *this;
}

ChunkBuilder& ChunkBuilder::NullString() { return U32(0x00FFFF00u); }

ChunkBuilder& ChunkBuilder::UnterminatedString(const char* s) {
  uint32_t n = uint32_t(std::strlen(s));
  Bytes(s, n);
  while (n % 4) {
    U8('x');
    ++n;
  }
  return *this;
}

std::vector<uint8_t> ChunkBuilder::Take() {
  // The offsets would refer to bytes that are handed away. A chunk still open at this point keeps
  // its size word of 0.
  open_.clear();
  return std::move(bytes_);
}

std::vector<uint8_t> ChunkBuilder_SampleFile(uint32_t approxBytes, uint32_t seed) {
  uint32_t state = seed * 2654435761u + 12345u;
  auto next = [&state]() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  static const char* const kWords[] = {"Envs/Farm", "Soldier_Rifle", "Textures\\Brick_01", "mist",
                                       "", "Helmet", "Road", "Sniper nest", "Ammo box"};
  ChunkBuilder b;
  b.FileHeader();
  uint32_t index = 0;
  // The size is checked only between chunks, so the result can overshoot by most of a chunk plus
  // the end marker. A request of 8 bytes or fewer gives just header and marker, 24 bytes.
  while (b.Size() < approxBytes) {
    uint32_t kind = next() % 4;
    if (kind == 0) {
      b.Begin("ENTI", 0, 1, {index});
      for (uint32_t i = 0; i < 40; ++i) b.U32(index * 7 + i).F32(float(i) * 0.25f);
      b.String(kWords[next() % 9]).NullString().End();
    } else if (kind == 1) {
      b.Begin("TEXT", 1, 0);
      for (uint32_t i = 0; i < 24; ++i) b.String(kWords[next() % 9]);
      b.End();
    } else if (kind == 2) {
      // Noise that compresses badly.
      b.Begin("BLOB", 1, 0);
      uint32_t words = 64 + next() % 512;
      for (uint32_t i = 0; i < words; ++i) b.U32(next());
      b.End();
    } else {
      // Long runs that compress well.
      b.Begin("RUNS", 2, 0);
      uint32_t n = 256 + next() % 4096;
      uint8_t v = uint8_t(next());
      for (uint32_t i = 0; i < n; ++i) b.U8(uint8_t(v + i / 64));
      // n need not be a multiple of 4, so the padding goes in before End to be counted in the
      // stored size.
      b.PadTo4().End();
    }
    ++index;
  }
  b.EndMarker();
  return b.Take();
}
