/*
 * Writes pickup records in each stored version, builds a blueprint of pickup definitions, and
 * makes fuzz seeds from the records. A record is the version word, the pickup block, the entity
 * record, seven words common to all versions, and a tail that grows with the version. Definitions
 * take a separate path: each becomes one blueprint property holding a set of keyed entries.
 */
#include "tools/game_pickup_writer.h"

#include <cstring>

#include "tools/chunk_builder.h"

std::vector<uint8_t> GamePickupWriter_Record(const GamePickupWriterRecord& r, uint32_t streamOffset) {
  std::vector<uint8_t> out;
  Bytes_PutU32(out, r.version);
  ChunkBuilder block;
  PickupBlockWriter_Write(block, r.pickup);
  out.insert(out.end(), block.Bytes().begin(), block.Bytes().end());
  // The entity's start is the record's offset plus all bytes written so far, so the version word
  // and pickup block must come first.
  const std::vector<uint8_t> entity = GameEntityWriter_Block(r.entity, streamOffset + uint32_t(out.size()));
  out.insert(out.end(), entity.begin(), entity.end());
  for (uint32_t v : {r.weaponKey, r.itemKey, r.ammoKey, uint32_t(r.kind), uint32_t(r.valueA), uint32_t(r.valueB),
                     uint32_t(r.quantity)})
    Bytes_PutU32(out, v);
  // Later additions stand in front of older ones, so these tests run from high version to low. The
  // tail is 8 bytes in version 1, 12 in 2, 16 in 3 and 4, and 20 from 5 on.
  if (r.version >= 5) Bytes_PutU32(out, r.ownerId);
  if (r.version >= 3) Bytes_PutU32(out, uint32_t(r.collectibleIndex));
  if (r.version >= 2) {
    uint32_t bits = 0;
    static_assert(sizeof(bits) == sizeof(r.spawnTime));
    // Copies the float's bit pattern; a cast would store the rounded number instead.
    std::memcpy(&bits, &r.spawnTime, 4);
    Bytes_PutU32(out, bits);
  }
  if (r.version >= 1) {
    Bytes_PutU32(out, r.altPickupSound);
    Bytes_PutU32(out, r.pickupSound);
  }
  return out;
}

BlueprintWriterBlueprint GamePickupWriter_Definitions(const std::vector<GamePickupWriterDefinition>& definitions) {
  using V = AttribWriterValue;
  BlueprintWriterBlueprint bp;
  bp.key = 0xDD8C4577u;
  for (const GamePickupWriterDefinition& d : definitions) {
    // The reference holds only until the next emplace_back, which may move the properties, so each
    // one is finished within its own pass.
    BlueprintWriterProperty& p = bp.properties.emplace_back();
    p.key = p.set.key = d.key;
    p.set.entries = {AttribWriterEntry::Make(0xC689FBB6u, V::Int(d.kind)),
                     AttribWriterEntry::Make(0xA2AC3708u, V::Hash(d.weaponKey)),
                     AttribWriterEntry::Make(0x86DFF4E0u, V::Hash(d.itemKey)),
                     AttribWriterEntry::Make(0x9AB887F7u, V::Hash(d.ammoKey)),
                     AttribWriterEntry::Make(0xB368648Bu, V::Int(d.quantity))};
    // The two bounds are stored together or left out together.
    if (d.hasBounds) {
      p.set.entries.push_back(AttribWriterEntry::Make(0xD79E6671u, V::Int(d.quantityLow)));
      p.set.entries.push_back(AttribWriterEntry::Make(0x4446AF1Fu, V::Int(d.quantityHigh)));
    }
    // Extras go last and are not merged: one that repeats a key above becomes a second entry.
    p.set.entries.insert(p.set.entries.end(), d.extra.begin(), d.extra.end());
  }
  return bp;
}

std::vector<std::vector<uint8_t>> GamePickupWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t v : {0u, 1u, 2u, 3u, 4u, 5u, 6u}) {
    GamePickupWriterRecord r;
    r.version = v;
    r.kind = 2;
    r.quantity = 3;
    std::vector<uint8_t> seed{3};
    const std::vector<uint8_t> record = GamePickupWriter_Record(r, 0);
    seed.insert(seed.end(), record.begin(), record.end());
    seeds.push_back(seed);
  }
  std::vector<uint8_t> state{4};
  Bytes_PutU32(state, 120);
  state.resize(state.size() + 120, 0x11);
  seeds.push_back(state);
  std::vector<uint8_t> record(1 + 88, 0);
  record[0] = 5;
  // Bytes 14 and 15 complete the float 1.0 (0x3F800000) at byte 12 of the 88-byte record; the
  // selector byte shifts each index by one.
  record[1 + 15] = 0x3F;
  record[1 + 14] = 0x80;
  record[1 + 80] = 1;
  record[1 + 84] = 1;
  seeds.push_back(record);
  // The same record without its last byte, 87 of 88.
  std::vector<uint8_t> cut(record.begin(), record.end() - 1);
  seeds.push_back(cut);
  return seeds;
}
