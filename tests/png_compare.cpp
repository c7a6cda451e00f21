// Compares two PNGs written by -shot pixel by pixel: prints "W H N MAX MEAN",
// N being the pixels of which some colour channel differs by more than the
// tolerance TOL (0 to 255), MAX the largest difference of a channel and
// MEAN the mean difference of the colour channels (three decimals). Exit 1
// for a file that is not such a PNG or pictures of two sizes.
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

// The unfiltered RGBA rows of a PNG as -shot writes it (a filter byte, then
// the row's pixels).
bool Read(const char* path, uint32_t* w, uint32_t* h, std::vector<unsigned char>* raw) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::vector<unsigned char> png;
  unsigned char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) png.insert(png.end(), buf, buf + n);
  std::fclose(f);
  static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (png.size() < 8 || std::memcmp(png.data(), kSig, 8) != 0) return false;
  *w = *h = 0;
  std::vector<unsigned char> packed;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t n = BigEndian(&png[at]);
    if (at + 12 + uint64_t(n) > png.size()) return false;
    const unsigned char* type = &png[at + 4];
    if (!std::memcmp(type, "IHDR", 4) && n == 13) {
      *w = BigEndian(type + 4);
      *h = BigEndian(type + 8);
      if (type[12] != 8 || type[13] != 6 || *w == 0 || *h == 0 || *w > 16384 || *h > 16384) return false;
    } else if (!std::memcmp(type, "IDAT", 4)) {
      packed.insert(packed.end(), type + 4, type + 4 + n);
    }
    at += 12 + n;
  }
  if (!*w) return false;
  raw->resize(size_t((uint64_t(*w) * 4 + 1) * *h));
  uLongf size = uLongf(raw->size());
  if (uncompress(raw->data(), &size, packed.data(), uLong(packed.size())) != Z_OK || size != raw->size()) return false;
  for (uint32_t y = 0; y < *h; ++y)
    if ((*raw)[size_t(y) * (*w * 4 + 1)] != 0) return false;
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: orvex_png_compare A.png B.png TOLERANCE\n");
    return 2;
  }
  uint32_t wa, ha, wb, hb;
  std::vector<unsigned char> a, b;
  if (!Read(argv[1], &wa, &ha, &a) || !Read(argv[2], &wb, &hb, &b) || wa != wb || ha != hb) return 1;
  const long tolerance = std::atol(argv[3]);
  uint64_t over = 0, sum = 0;
  int worst = 0;
  const uint64_t row = uint64_t(wa) * 4 + 1;
  for (uint32_t y = 0; y < ha; ++y)
    for (uint32_t x = 0; x < wa; ++x) {
      const unsigned char* p = &a[size_t(y * row + 1 + uint64_t(x) * 4)];
      const unsigned char* q = &b[size_t(y * row + 1 + uint64_t(x) * 4)];
      bool out = false;
      for (int k = 0; k < 3; ++k) {
        const int d = std::abs(int(p[k]) - int(q[k]));
        sum += uint64_t(d);
        worst = d > worst ? d : worst;
        out = out || d > tolerance;
      }
      over += out ? 1 : 0;
    }
  std::printf("%u %u %llu %d %.3f\n", wa, ha, static_cast<unsigned long long>(over), worst,
              double(sum) / (3.0 * double(wa) * double(ha)));
  return 0;
}
