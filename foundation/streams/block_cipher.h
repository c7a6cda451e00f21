// The block cipher for small binary blocks (the profile's statistics block,
// some lobby messages, an enciphered level chunk): 8-byte blocks, each
// enciphered on its own in place, 32 rounds of a TEA-structured Feistel
// network with a round function of its own. Stored files and peers depend on
// it bit for bit. It hides data from casual reading and protects nothing:
// never log the key or deciphered bytes.
//
//   Tea_SetKey(key);             // the game sets its key before use
//   Tea_Encrypt(block, 64);      // lengths that are not multiples of 8 are left alone
#pragma once
#include <cstdint>

struct TeaKey {
  uint32_t k[4];
};

// The one global key. Set it before enciphering or deciphering; a change of
// key must not overlap a cipher call (all users run on the main thread).
void Tea_SetKey(const TeaKey& key);
const TeaKey& Tea_GetKey();

// Enciphers in place; nothing happens when length is not a multiple of 8.
void Tea_Encrypt(void* data, uint32_t length);
// Deciphers in place; nothing happens when length is below 8 or not a
// multiple of 8.
void Tea_Decrypt(void* data, uint32_t length);

// The same under a key passed by the caller; the global key is neither read
// nor changed, so a caller on another thread cannot swap it underneath.
void Tea_EncryptWithKey(const TeaKey& key, void* data, uint32_t length);
void Tea_DecryptWithKey(const TeaKey& key, void* data, uint32_t length);
