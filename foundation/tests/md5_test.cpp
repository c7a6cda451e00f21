/*
 * Checks the MD5 routines against published digests, then checks that feeding data in pieces
 * through init, update and final gives the digest of the one-call form. Digests are compared as
 * lowercase hex text, so a failure prints readably.
 */
#include "foundation/streams/md5.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The high half of each byte comes first, as in the usual written form: 0xd4 gives "d4".
std::string Hex(const uint8_t d[16]) {
  static const char* k = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    s += k[d[i] >> 4];
    s += k[d[i] & 15];
  }
  return s;
}

std::string DigestOf(const std::string& text) {
  uint8_t d[16];
  Md5_Digest(text.data(), text.size(), d);
  return Hex(d);
}

TEST(Md5, RfcTestSuite) {
  struct Case {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) EXPECT_EQ(DigestOf(c.text), c.digest) << '"' << c.text << '"';
}

TEST(Md5, FinalZeroesTheContext) {
  Md5Context c;
  Md5_Init(&c);
  Md5_Update(&c, "abc", 3);
  uint8_t d[16];
  Md5_Final(&c, d);
  EXPECT_EQ(Hex(d), "900150983cd24fb0d6963f7d28e17f72");
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&c);
  // The whole struct is checked, buffered input included, so no trace of the message may stay
  // behind.
  for (size_t i = 0; i < sizeof c; ++i) ASSERT_EQ(raw[i], 0) << "byte " << i;
}

TEST(Md5, PiecewiseUpdatesMatchOneUpdate) {
  std::vector<uint8_t> data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 131 + 7);
  uint8_t whole[16];
  Md5_Digest(data.data(), data.size(), whole);
  // The sizes lie around the 64-byte block: less than one, exactly one, and pieces that straddle a
  // boundary and leave a remainder buffered.
  for (size_t piece : {size_t(1), size_t(63), size_t(64), size_t(65), size_t(127)}) {
    Md5Context c;
    Md5_Init(&c);
    for (size_t off = 0; off < data.size(); off += piece) {
      // The last piece may be short: with 63 bytes, 15 pieces cover 945 and 55 remain.
      size_t n = std::min(piece, data.size() - off);
      Md5_Update(&c, data.data() + off, n);
    }
    uint8_t d[16];
    Md5_Final(&c, d);
    EXPECT_EQ(Hex(d), Hex(whole)) << "pieces of " << piece;
  }
}

}  // namespace
