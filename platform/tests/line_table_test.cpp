// Line tables: rows found by address in hand-made units of both layouts
// (version 5 with its entry formats, version 4 with its string lists), and
// tables cut short or lying about their lengths, which find nothing and
// read nothing outside what they are given.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/line_table.h"

namespace {

struct Bytes {
  std::vector<uint8_t> b;
  void U8(uint32_t v) { b.push_back(uint8_t(v)); }
  void U16(uint32_t v) { U8(v & 0xff), U8(v >> 8); }
  void U32(uint32_t v) { U16(v & 0xffff), U16(v >> 16); }
  void U64(uint64_t v) { U32(uint32_t(v)), U32(uint32_t(v >> 32)); }
  void Str(const char* s) { b.insert(b.end(), s, s + strlen(s) + 1); }
  void Add(const std::vector<uint8_t>& more) { b.insert(b.end(), more.begin(), more.end()); }
};

// The standard opcodes' operand counts for opcode base 13.
const uint8_t kOpcodeLengths[12] = {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1};

// A unit around a header body (after the header length) and a program.
std::vector<uint8_t> Unit(uint32_t version, const Bytes& header, const Bytes& program) {
  Bytes afterLength;
  afterLength.U16(version);
  if (version >= 5) afterLength.U8(8), afterLength.U8(0);
  afterLength.U32(uint32_t(header.b.size()));
  afterLength.Add(header.b);
  afterLength.Add(program.b);
  Bytes unit;
  unit.U32(uint32_t(afterLength.b.size()));
  unit.Add(afterLength.b);
  return unit.b;
}

void CommonHeader(Bytes* h, uint32_t version) {
  h->U8(1);  // minimum instruction length
  if (version >= 4) h->U8(1);
  h->U8(1);     // default is_stmt
  h->U8(0xfb);  // line base -5
  h->U8(14);    // line range
  h->U8(13);    // opcode base
  for (uint8_t l : kOpcodeLengths) h->U8(l);
}

// Files a.cpp in the compilation's folder /src/build (entry 0) and b.cpp in
// ../sub, relative to it (entry 1); rows at
// 0x1000 (a.cpp 10), 0x1010 (a.cpp 12), 0x1018 (b.cpp 12), ending at 0x1020.
std::vector<uint8_t> Version5Unit() {
  Bytes h;
  CommonHeader(&h, 5);
  h.U8(1), h.U8(1), h.U8(0x08);  // directories: a path as a string
  h.U8(2), h.Str("/src/build"), h.Str("../sub/.");
  h.U8(2), h.U8(1), h.U8(0x08), h.U8(2), h.U8(0x0f);  // files: path, directory index
  h.U8(2), h.Str("a.cpp"), h.U8(0), h.Str("b.cpp"), h.U8(1);
  Bytes p;
  p.U8(0), p.U8(9), p.U8(2), p.U64(0x1000);  // set address
  p.U8(4), p.U8(0);                          // file 0
  p.U8(3), p.U8(9);                          // line 10
  p.U8(1);
  p.U8(2), p.U8(0x10), p.U8(3), p.U8(2), p.U8(1);  // +0x10, line 12
  p.U8(4), p.U8(1), p.U8(2), p.U8(8), p.U8(1);     // b.cpp, +8
  p.U8(2), p.U8(8), p.U8(0), p.U8(1), p.U8(1);     // +8, end of sequence
  return Unit(5, h, p);
}

// One file c.cpp in the listed directory "inc"; a special opcode makes the
// row at 0x2004, line 3, after the row at 0x2000, line 1; ends at 0x2010.
std::vector<uint8_t> Version4Unit() {
  Bytes h;
  CommonHeader(&h, 4);
  h.Str("inc"), h.U8(0);
  h.Str("c.cpp"), h.U8(1), h.U8(0), h.U8(0), h.U8(0);
  Bytes p;
  p.U8(0), p.U8(9), p.U8(2), p.U64(0x2000);
  p.U8(1);
  // Special opcode: address +4, line +2: (2 - (-5)) + 14 * 4 + 13.
  p.U8((2 + 5) + 14 * 4 + 13);
  p.U8(2), p.U8(0x0c), p.U8(0), p.U8(1), p.U8(1);
  return Unit(4, h, p);
}

struct Found {
  bool ok;
  std::string file;
  uint32_t line;
};

Found Find(const std::vector<uint8_t>& table, uint64_t address) {
  LineTableSections s;
  s.line = table.data();
  s.lineSize = table.size();
  char file[64];
  uint32_t line = 99;
  const bool ok = LineTable_Find(s, address, file, sizeof(file), &line);
  return Found{ok, file, line};
}

TEST(LineTable, RowsOfBothLayoutsByAddress) {
  std::vector<uint8_t> table = Version5Unit();
  const std::vector<uint8_t> v4 = Version4Unit();
  table.insert(table.end(), v4.begin(), v4.end());
  const struct {
    uint64_t address;
    bool ok;
    const char* file;
    uint32_t line;
  } cases[] = {
      {0x0fff, false, "", 0},           {0x1000, true, "/src/build/a.cpp", 10}, {0x100f, true, "/src/build/a.cpp", 10},
      {0x1010, true, "/src/build/a.cpp", 12}, {0x101f, true, "/src/sub/b.cpp", 12}, {0x1020, false, "", 0},
      {0x2000, true, "inc/c.cpp", 1},   {0x2004, true, "inc/c.cpp", 3},       {0x200f, true, "inc/c.cpp", 3},
      {0x2010, false, "", 0},
  };
  for (const auto& c : cases) {
    const Found f = Find(table, c.address);
    EXPECT_EQ(f.ok, c.ok) << std::hex << c.address;
    EXPECT_EQ(f.file, c.file) << std::hex << c.address;
    EXPECT_EQ(f.line, c.line) << std::hex << c.address;
  }
}

TEST(LineTable, CutOrLyingTablesFindNothingOutsideTheirBytes) {
  const std::vector<uint8_t> whole = Version5Unit();
  // Every cut: a copy of exactly that many bytes, so a read past them is
  // one the address checker sees.
  for (size_t n = 0; n < whole.size(); ++n) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(n));
    EXPECT_FALSE(Find(cut, 0x1000).ok) << n;
  }
  // A unit length beyond the section, a reserved length, and a header
  // length beyond its unit.
  std::vector<uint8_t> lying = whole;
  lying[0] = 0xff, lying[1] = 0xff, lying[2] = 0xff, lying[3] = 0x00;
  EXPECT_FALSE(Find(lying, 0x1000).ok);
  lying = whole;
  lying[0] = 0xf0, lying[1] = 0xff, lying[2] = 0xff, lying[3] = 0xff;
  EXPECT_FALSE(Find(lying, 0x1000).ok);
  lying = whole;
  lying[8] = 0xff, lying[9] = 0xff;  // header length, low bytes
  EXPECT_FALSE(Find(lying, 0x1000).ok);
  // A unit of an unknown version is passed over; the next one still counts.
  std::vector<uint8_t> twoUnits = Version4Unit();
  twoUnits[4] = 9;
  const std::vector<uint8_t> v5 = Version5Unit();
  twoUnits.insert(twoUnits.end(), v5.begin(), v5.end());
  EXPECT_FALSE(Find(twoUnits, 0x2000).ok);
  EXPECT_EQ(Find(twoUnits, 0x1010).line, 12u);
}

}  // namespace
