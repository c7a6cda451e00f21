/*
 * Checks the block cipher against a round loop written out in the test, against stored byte
 * vectors and by round trips. The calls work in place on a length in bytes, 8 to a block. They
 * take the key from a global that Tea_SetKey replaces or, in the keyed forms, from an argument.
 * That global outlives a test, so the fixture saves it beforehand and puts it back afterwards.
 */
#include "foundation/streams/block_cipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class BlockCipher : public ::testing::Test {
 protected:
  // TearDown also runs after a failed fatal assertion, so a test can change the global key without
  // restoring it itself.
  void SetUp() override { saved = Tea_GetKey(); }
  void TearDown() override { Tea_SetKey(saved); }
  TeaKey saved;
};

// One block worked by hand from the round definition, so a swapped addition
// or a published-TEA round would be caught.
TEST_F(BlockCipher, MatchesTheRoundDefinition) {
  TeaKey key{{0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u}};
  Tea_SetKey(key);
  uint32_t y = 0x11223344u, z = 0x55667788u, sum = 0;
  for (int i = 0; i < 32; ++i) {
    sum += 0x9E3779B9u;
    y += (z << 4) + ((z ^ key.k[0]) + key.k[1]) + ((z >> 5) ^ sum);
    // This step uses the y just updated, so the two lines cannot trade places. The sums rely on
    // unsigned wrap-around at 32 bits.
    z += (y << 4) + ((y ^ key.k[2]) + key.k[3]) + ((y >> 5) ^ sum);
  }
  uint32_t block[2] = {0x11223344u, 0x55667788u};
  Tea_Encrypt(block, 8);
  EXPECT_EQ(block[0], y);
  EXPECT_EQ(block[1], z);
}

// Fixed vectors worked out from the round definition outside this code,
// as stored bytes: the words are little-endian, y first.
TEST_F(BlockCipher, FixedVectorsAsStoredBytes) {
  struct Vector {
    TeaKey key;
    uint8_t plain[8];
    uint8_t cipher[8];
  };
  // The first vector has the key and words of the test above: 0x11223344 is stored as 44 33 22 11.
  const Vector vectors[] = {
      {{{0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u}},
       {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55},
       {0xC5, 0x8F, 0x84, 0x8A, 0x89, 0x7F, 0x8A, 0xF2}},
      {{{0, 0, 0, 0}}, {0, 0, 0, 0, 0, 0, 0, 0}, {0x2D, 0x1C, 0x8B, 0xF8, 0x8E, 0x45, 0x84, 0x06}},
  };
  for (const Vector& v : vectors) {
    Tea_SetKey(v.key);
    uint8_t data[16];
    memcpy(data, v.plain, 8);
    memcpy(data + 8, v.plain, 8);
    Tea_Encrypt(data, 16);
    EXPECT_EQ(memcmp(data, v.cipher, 8), 0);
    EXPECT_EQ(memcmp(data + 8, v.cipher, 8), 0);
    Tea_Decrypt(data, 16);
    EXPECT_EQ(memcmp(data, v.plain, 8), 0);
  }
}

TEST_F(BlockCipher, RoundTripAndNoChaining) {
  for (uint32_t seed : {0u, 1u, 0xDEADBEEFu}) {
    Tea_SetKey(TeaKey{{seed, seed * 3 + 1, ~seed, seed ^ 0x5A5A5A5Au}});
    std::vector<uint8_t> data(64);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + seed);
    // The copy has to come before original is taken, or the round trip would be compared with the
    // wrong bytes.
    memcpy(data.data() + 8, data.data(), 8);  // two equal blocks
    std::vector<uint8_t> original = data;
    Tea_Encrypt(data.data(), uint32_t(data.size()));
    EXPECT_NE(data, original);
    EXPECT_EQ(memcmp(data.data(), data.data() + 8, 8), 0) << "blocks are independent";
    Tea_Decrypt(data.data(), uint32_t(data.size()));
    EXPECT_EQ(data, original);
  }
}

TEST_F(BlockCipher, WrongLengthsLeaveDataAlone) {
  Tea_SetKey(TeaKey{{1, 2, 3, 4}});
  uint8_t data[12];
  for (int i = 0; i < 12; ++i) data[i] = uint8_t(i + 1);
  uint8_t copy[12];
  memcpy(copy, data, 12);
  // 12 bytes hold one whole block and a half. The call refuses the length as a whole and does not
  // encrypt even the first block.
  Tea_Encrypt(data, 12);
  EXPECT_EQ(memcmp(data, copy, 12), 0);
  Tea_Encrypt(data, 0);
  Tea_Decrypt(data, 4);
  Tea_Decrypt(data, 12);
  EXPECT_EQ(memcmp(data, copy, 12), 0);
}

TEST_F(BlockCipher, ZeroKeyStillScramblesZeros) {
  Tea_SetKey(TeaKey{{0, 0, 0, 0}});
  uint32_t block[2] = {0, 0};
  Tea_Encrypt(block, 8);
  // It is enough that one of the two words has changed.
  EXPECT_FALSE(block[0] == 0 && block[1] == 0);
}

// The keyed forms give the global forms' bytes under their own key and
// leave the global key alone.
TEST_F(BlockCipher, KeyedFormsMatchTheGlobalKeyAndLeaveItAlone) {
  const TeaKey own{{0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u}};
  const TeaKey other{{5, 6, 7, 8}};
  uint32_t viaGlobal[4] = {1, 2, 3, 4};
  uint32_t viaKey[4] = {1, 2, 3, 4};
  Tea_SetKey(own);
  Tea_Encrypt(viaGlobal, 16);
  Tea_SetKey(other);
  // The global key is already a different one here, so a keyed call that fell back on it would
  // give other bytes than viaGlobal.
  Tea_EncryptWithKey(own, viaKey, 16);
  EXPECT_EQ(memcmp(viaGlobal, viaKey, 16), 0);
  EXPECT_EQ(Tea_GetKey().k[0], 5u);
  Tea_DecryptWithKey(own, viaKey, 16);
  EXPECT_EQ(viaKey[0], 1u);
  EXPECT_EQ(viaKey[3], 4u);
  Tea_EncryptWithKey(own, viaKey, 12);  // not a multiple of 8: untouched
  // The decryption above brought back 1, 2, 3, 4, so a 1 here shows that the first block was not
  // encrypted again.
  EXPECT_EQ(viaKey[0], 1u);
}

}  // namespace
