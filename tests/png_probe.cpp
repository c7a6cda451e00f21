// The end-to-end shot tests' reader: prints "W H N" for a PNG written by
// -shot, N being the pixels of the rectangle [x0, x1) x [y0, y1) whose
// colour is not black; with "mean" after the rectangle it prints "W H R G B",
// the rectangle's mean colour (0 to 255, rounded down; 0 0 0 when it lies
// outside the picture). Exit 1 for a file that is not such a PNG.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
uint32_t BigEndian(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
}  // namespace

int main(int argc, char** argv) {
  const bool mean = argc == 7 && !std::strcmp(argv[6], "mean");
  if (argc != 6 && !mean) {
    std::fprintf(stderr, "usage: orvex_png_probe FILE X0 Y0 X1 Y1 [mean]\n");
    return 2;
  }
  FILE* f = std::fopen(argv[1], "rb");
  if (!f) return 1;
  std::vector<unsigned char> png;
  unsigned char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) png.insert(png.end(), buf, buf + n);
  std::fclose(f);
  static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (png.size() < 8 || std::memcmp(png.data(), kSig, 8) != 0) return 1;
  uint32_t w = 0, h = 0;
  std::vector<unsigned char> packed;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t n = BigEndian(&png[at]);
    if (at + 12 + uint64_t(n) > png.size()) return 1;
    const unsigned char* type = &png[at + 4];
    if (!std::memcmp(type, "IHDR", 4) && n == 13) {
      w = BigEndian(type + 4);
      h = BigEndian(type + 8);
      if (type[12] != 8 || type[13] != 6 || w == 0 || h == 0 || w > 16384 || h > 16384) return 1;
    } else if (!std::memcmp(type, "IDAT", 4)) {
      packed.insert(packed.end(), type + 4, type + 4 + n);
    }
    at += 12 + n;
  }
  if (!w) return 1;
  const uint64_t row = uint64_t(w) * 4 + 1;
  std::vector<unsigned char> raw(size_t(row * h));
  uLongf size = uLongf(raw.size());
  if (uncompress(raw.data(), &size, packed.data(), uLong(packed.size())) != Z_OK || size != raw.size()) return 1;
  const long x0 = std::atol(argv[2]), y0 = std::atol(argv[3]), x1 = std::atol(argv[4]), y1 = std::atol(argv[5]);
  uint64_t lit = 0, n = 0, sum[3] = {0, 0, 0};
  for (long y = y0 < 0 ? 0 : y0; y < y1 && y < long(h); ++y)
    for (long x = x0 < 0 ? 0 : x0; x < x1 && x < long(w); ++x) {
      const unsigned char* p = &raw[size_t(uint64_t(y) * row + 1 + uint64_t(x) * 4)];
      if (p[0] || p[1] || p[2]) ++lit;
      for (int k = 0; k < 3; ++k) sum[k] += p[k];
      ++n;
    }
  if (mean) {
    for (uint64_t& s : sum) s = n ? s / n : 0;
    std::printf("%u %u %llu %llu %llu\n", w, h, static_cast<unsigned long long>(sum[0]),
                static_cast<unsigned long long>(sum[1]), static_cast<unsigned long long>(sum[2]));
    return 0;
  }
  std::printf("%u %u %llu\n", w, h, static_cast<unsigned long long>(lit));
  return 0;
}
