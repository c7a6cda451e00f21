// The game entity, Character and loadout records.
#include "tools/character_writer.h"

#include <cstring>

#include "tools/chunk_builder.h"

std::vector<uint8_t> GameEntityWriter_Block(const GameEntityWriterBlock& g, uint32_t streamOffset) {
  ChunkBuilder b;
  b.U32(g.version);
  PhysicalObjectWriterBlock physicalBlock = g.physical;
  // The block starts right after the 4-byte version word, so a record at stream offset 4 gives it
  // offset 8. A wrong offset would change its padding.
  physicalBlock.streamOffset = streamOffset + 4;
  std::vector<uint8_t> physical = PhysicalObjectWriter_Block(physicalBlock);
  b.Bytes(physical.data(), uint32_t(physical.size()));
  b.U32(g.gameFlags);
  if (g.version >= 2) b.U32(g.contactDefinitionKey).U32(g.contactTableKey);
  if (g.version >= 3) b.U32(g.faction);
  if (g.version >= 5) b.U32(g.scriptValue);
  // Stream order is not version order here: the version 7 word goes before the version 6 byte, so
  // these two lines must not be swapped.
  if (g.version >= 7) b.U32(g.lastAttacker);
  if (g.version >= 6) b.U8(g.tagged);
  if (g.version >= 9) b.U32(g.carriedId);
  return b.Take();
}

std::vector<uint8_t> LoadoutWriter_Block(const LoadoutWriterBlock& l) {
  ChunkBuilder b;
  // Versions 0 and 1 store weapon slots 0 and 2 only, version 2 puts slot 1 between them and
  // version 3 adds slot 3 after them.
  b.U32(l.version).U32(l.blueprintKey).U32(l.weapons[0]);
  if (l.version >= 2) b.U32(l.weapons[1]);
  b.U32(l.weapons[2]);
  if (l.version >= 3) b.U32(l.weapons[3]);
  if (l.version >= 4) b.U32(l.extraItem);
  if (l.version >= 1) {
    // The override changes the stored count alone, while the loop below still writes the real
    // items: two items with an override of 5 store 5 and then two pairs.
    b.U32(l.countOverride >= 0 ? uint32_t(l.countOverride) : uint32_t(l.items.size()));
    b.U8(l.explicitChoice);
    if (l.version == 2) b.U8(0);
    for (const auto& item : l.items) b.I32(item.first).I32(item.second);
  }
  return b.Take();
}

std::vector<uint8_t> CharacterWriter_Block(const CharacterWriterBlock& c) {
  ChunkBuilder b;
  const uint32_t v = c.version;
  b.U32(v);
  // Versions 6 to 10 put the entity after all other fields. The others put it right after the
  // version word, hence the fixed offset 4 below.
  const bool entityLast = v >= 6 && v <= 10;
  if (!entityLast) {
    const std::vector<uint8_t> entity = GameEntityWriter_Block(c.entity, 4);
    b.Bytes(entity.data(), uint32_t(entity.size()));
  }
  b.U32(c.stateFlags);
  if (v >= 4 && v <= 13) b.U32(0);
  if (v >= 5) b.U32(c.playerInfoId).U32(c.activeMask);
  if (v >= 7) {
    b.Vec3(c.homePosition[0], c.homePosition[1], c.homePosition[2]);
    for (float f : c.homeOrientation) b.F32(f);
  }
  if (v >= 8) b.U32(c.deadPoseAnim);
  if (v == 9) b.U8(c.holderPresent);
  // Version 9 writes the holder only when its presence byte is nonzero, versions 10 to 16 leave it
  // out, and from 17 on it has no presence byte.
  if ((v == 9 && c.holderPresent) || v >= 17) b.Bytes(c.holderBlock.data(), uint32_t(c.holderBlock.size()));
  // These ranges overlap: versions 11 and 12 get 88 + 20 + 12 = 120 zero bytes, 13 and 14 get 88 +
  // 24 + 12 = 124, and 15 to 20 get 24.
  if (v >= 11 && v <= 14) b.Zeros(4 + 4 + 16 + 20 + 12 + 32);
  if (v >= 11 && v <= 12) b.Zeros(5 * 4);
  if (v >= 13 && v <= 20) b.Zeros(6 * 4);
  if (v >= 11 && v <= 14) b.Zeros(12);
  if (v >= 12) b.U32(c.squadId);
  if (v >= 14) b.U32(c.linkedNodeId);
  if (v >= 16) {
    const std::vector<uint8_t> loadout = LoadoutWriter_Block(c.loadout);
    b.Bytes(loadout.data(), uint32_t(loadout.size()));
  }
  if (v >= 17) b.U32(c.postureType);
  if (v >= 18) b.U32(c.vehicleId);
  if (v >= 19) b.U32(c.spawnerId);
  if (v >= 20 && v <= 22) b.U8(0);
  if (v >= 22) b.U32(c.seatFlags);
  if (v >= 24) b.U8(c.homeFromBody);
  if (v >= 25) b.U8(c.deathAnnounced);
  if (v >= 26) b.U32(c.partnerId).U32(c.carrierId);
  if (v >= 27) b.U32(c.seatVehicleId);
  if (entityLast) {
    // The size so far is the entity's offset within this record, so it has to be read before the
    // entity is appended.
    const std::vector<uint8_t> entity = GameEntityWriter_Block(c.entity, uint32_t(b.Bytes().size()));
    b.Bytes(entity.data(), uint32_t(entity.size()));
  }
  return b.Take();
}

// kind must not be null; a name that matches no branch gives an empty list.
std::vector<std::vector<uint8_t>> CharacterWriter_FuzzSeeds(const char* kind) {
  std::vector<std::vector<uint8_t>> seeds;
  if (std::strcmp(kind, "character") == 0) {
    for (uint32_t v : {3u, 5u, 9u, 10u, 11u, 17u, 27u}) {
      CharacterWriterBlock c;
      c.version = v;
      c.holderPresent = v == 9;
      c.loadout.items = {{7, 2}, {8, -1}};
      seeds.push_back(CharacterWriter_Block(c));
    }
  } else if (std::strcmp(kind, "game_entity") == 0) {
    for (uint32_t v : {1u, 3u, 7u, 9u}) {
      GameEntityWriterBlock g;
      g.version = v;
      seeds.push_back(GameEntityWriter_Block(g));
    }
  } else if (std::strcmp(kind, "loadout") == 0) {
    for (uint32_t v : {0u, 1u, 2u, 4u}) {
      LoadoutWriterBlock l;
      l.version = v;
      l.items = {{1, 3}, {2, -1}};
      seeds.push_back(LoadoutWriter_Block(l));
    }
  } else if (std::strcmp(kind, "body_state") == 0) {
    // A byte count and bits: an empty state, and a few set bytes.
    seeds.push_back({0, 0, 0, 0});
    std::vector<uint8_t> s = {24, 0, 0, 0};
    for (uint32_t i = 0; i < 24; ++i) s.push_back(uint8_t(0x5Au ^ (i * 37u)));
    seeds.push_back(s);
  }
  return seeds;
}
