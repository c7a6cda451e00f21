/*
 * Builds component state streams: a presence word, then records made of a 16-byte header and a
 * payload, then an end word. The Begin, Header and End helpers write only their own words, so the
 * caller appends each payload and must state its byte count beforehand. The seed functions use
 * them for complete, cut and mismatched streams, and pack path ids separately through a bit
 * writer.
 */
#include "tools/component_state_writer.h"

#include "foundation/streams/bit_stream.h"
#include "tools/chunk_builder.h"

ChunkBuilder& ComponentStateWriter_Begin(ChunkBuilder& b, uint32_t presence) { return b.U32(presence); }

// size counts the payload without this header and is cut to 16 bits, as is version.
ChunkBuilder& ComponentStateWriter_Header(ChunkBuilder& b, uint32_t size, uint32_t version, int32_t pathId,
                                          uint32_t definitionId, uint32_t typeId) {
  return b.U16(uint16_t(size)).U16(uint16_t(version)).I32(pathId).U32(definitionId).U32(typeId);
}

ChunkBuilder& ComponentStateWriter_End(ChunkBuilder& b) { return b.U32(0xFFFFFFFFu); }

namespace {
// Thirteen floats, the 52 bytes that the record sizes below count for it.
ChunkBuilder& StateSeedTransform(ChunkBuilder& b) {
  return b.Vec3(1, 2, 3).Vec4(0, 0, 0, 1).Vec3(0.5f, 0, 0).Vec3(0, 0.25f, 0);
}
}  // namespace

std::vector<std::vector<uint8_t>> ComponentStateWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  // The ids the fuzz target's tree uses: root group 900 (children health
  // 901, body 902, joint 903, simple joint 904, group 905 with body 906).
  {
    ChunkBuilder b;
    ComponentStateWriter_Begin(b);
    ComponentStateWriter_Header(b, 4, 0, 1, 901, 12).F32(80.0f);
    ComponentStateWriter_Header(b, 56, 3, 2, 902, 1);
    StateSeedTransform(b).F32(0.75f);
    ComponentStateWriter_Header(b, 64, 1, 3, 903, 17).F32(0.5f).U32(1);
    b.Vec3(1, 0, 0).Vec4(0, 0, 0, 1).Vec3(0, 1, 0).Vec4(0, 0, 0, 1);
    ComponentStateWriter_Header(b, 4, 0, 4, 904, 18).F32(-1.0f);
    ComponentStateWriter_Header(b, 28, 0, 0x0501, 906, 1).Vec3(4, 5, 6).Vec4(0, 0, 0, 1);
    ComponentStateWriter_Header(b, 52, 1, 5, 905, 3);
    StateSeedTransform(b);
    // The sum follows the payload: one word, the transform, two words, three words, then ten
    // floats, 116 bytes in all. The root comes last here, after its children.
    ComponentStateWriter_Header(b, 4 + 52 + 8 + 12 + 40, 2, 0, 900, 3).U32(7);
    StateSeedTransform(b).U32(4).U32(3).U32(3551).U32(109935).U32(0x1234);
    b.Vec4(0, 0, 0, 1).Vec3(1, 1, 1).Vec3(2, 2, 2);
    ComponentStateWriter_End(b);
    seeds.push_back(b.Bytes());
    std::vector<uint8_t> cut = b.Bytes();
    // Half of 444 bytes is 222, which falls 10 bytes into the payload of record 906 and drops the
    // end word.
    cut.resize(cut.size() / 2);
    seeds.push_back(cut);
  }
  {
    ChunkBuilder b;
    ComponentStateWriter_Begin(b);
    ComponentStateWriter_Header(b, 28, 0, 0, 900, 3).Vec3(1, 2, 3).Vec4(0, 0, 0, 1);
    // Same id as in the first seed, but with version 7 and 8 bytes instead of version 0 and 4. The
    // next record reuses path 1 with id 999, which the tree above does not list.
    ComponentStateWriter_Header(b, 8, 7, 1, 901, 12).F32(1).F32(2);
    ComponentStateWriter_Header(b, 4, 0, 1, 999, 12).F32(3);
    ComponentStateWriter_Header(b, 4, 0, 3, 903, 17).F32(0.25f);
    ComponentStateWriter_End(b);
    seeds.push_back(b.Bytes());
  }
  {
    ChunkBuilder b;
    ComponentStateWriter_Begin(b, 0);
    seeds.push_back(b.Bytes());
  }
  return seeds;
}

std::vector<std::vector<uint8_t>> ComponentStateWriter_PathIdSeeds() {
  // {selector and value, width}: -1, 5, 0x0305 and 0x4005 in their forms.
  const struct {
    uint32_t bits, width;
  } parts[] = {{0, 2}, {(1u << 6) | 5u, 8}, {(2u << 12) | (5u << 6) | 3u, 14}, {3, 2}, {0x4005, 32}};
  std::vector<std::vector<uint8_t>> seeds;
  uint8_t buffer[16] = {};
  BitWriter w;
  BitWriter_Init(&w, buffer, sizeof buffer, false);
  // The selector is the top two bits of a part: 1 is followed by one 6-bit value, 2 by two, low
  // byte first (5 then 3 for 0x0305), and 3 by a full 32-bit word. The parts total 58 bits, well
  // within the buffer.
  for (const auto& p : parts) BitWriter_WriteBits(&w, p.bits, p.width);
  seeds.emplace_back(buffer, buffer + BitWriter_BytesUsed(&w));
  seeds.emplace_back(buffer, buffer + 3);  // cut inside the selector-2 id
  return seeds;
}
