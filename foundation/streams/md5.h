// The MD5 message digest (RFC 1321), for data digests and the remote
// console's challenge and response.
//
//   Md5Context c;
//   Md5_Init(&c);
//   Md5_Update(&c, data, size);   // any number of pieces
//   uint8_t digest[16];
//   Md5_Final(&c, digest);        // the context is all zeros afterwards
#pragma once
#include <cstdint>

struct Md5Context {
  uint32_t state[4];
  uint32_t count[2];  // bit count: low, high
  uint8_t buffer[64];
};

// The RFC 1321 initial state and a zero bit count.
void Md5_Init(Md5Context* c);
void Md5_Update(Md5Context* c, const void* data, uint64_t length);
// Pads, appends the bit count, writes the digest and zeroes the context.
void Md5_Final(Md5Context* c, uint8_t out[16]);
// The compression function over one 64-byte block.
void Md5_Transform(Md5Context* c, const uint8_t block[64]);
// One-call digest.
void Md5_Digest(const void* data, uint64_t length, uint8_t out[16]);
