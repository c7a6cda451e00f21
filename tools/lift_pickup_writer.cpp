/*
 * Serialises lift and pickup records into a ChunkBuilder, the version word in each record deciding
 * which later fields are written. The lift record wraps the lift block between a leading word and
 * an entity block. The seed functions run the same writers over a range of versions and return the
 * resulting buffers.
 */
#include "tools/lift_pickup_writer.h"

#include "tools/chunk_builder.h"

void LiftBlockWriter_Write(ChunkBuilder& b, const LiftBlockRecord& r) {
  b.U32(r.version);
  // A version outside 2 to 4 leaves the version word as the whole block, which is what the version
  // 5 seed holds.
  if (r.version < 2 || r.version > 4) return;
  b.U32(r.flags).F32(r.pathTime).U32(r.spline).U32(r.target).U32(r.shapeKind);
  if (r.version >= 3) b.U32(r.startSound).U32(r.stopSound);
}

std::vector<uint8_t> GameLiftWriter_Record(const GameLiftWriterRecord& r) {
  ChunkBuilder b;
  b.U32(r.leading);
  LiftBlockWriter_Write(b, r.lift);
  // The entity block is built from the number of bytes already in the builder, so the leading word
  // and the lift block must be written first.
  const std::vector<uint8_t> entity = GameEntityWriter_Block(r.entity, b.Size());
  b.Bytes(entity.data(), uint32_t(entity.size()));
  return b.Take();
}

void PickupBlockWriter_WriteVersion(ChunkBuilder& b, const PickupBlockRecord& r) { b.U32(r.version); }

void PickupBlockWriter_WriteFields(ChunkBuilder& b, const PickupBlockRecord& r) {
  b.Vec3(r.spawn[0], r.spawn[1], r.spawn[2]);
  b.Matrix3(r.rotation);
  b.F32(r.respawnTimer).F32(r.lifeTimer).I32(r.value).U32(r.flags);
  // Version 1002 carries the respawn count but no countdown; 1003 carries both.
  if (r.version > 1001) b.I32(r.respawnCount);
  if (r.version >= 1003) b.F32(r.destroyCountdown);
}

std::vector<std::vector<uint8_t>> LiftBlockWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t v : {2u, 3u, 4u, 5u}) {
    ChunkBuilder b;
    LiftBlockRecord r;
    r.version = v;
    r.flags = 0x80 | (v == 3 ? 0x1 : 0);
    r.pathTime = 0.5f;
    r.spline = 10;
    r.shapeKind = 1;
    r.startSound = 0x55;
    LiftBlockWriter_Write(b, r);
    seeds.push_back(b.Take());
  }
  std::vector<uint8_t> cut = seeds.back();
  cut.resize(10);
  seeds.push_back(cut);
  return seeds;
}

std::vector<std::vector<uint8_t>> PickupBlockWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t v : {1001u, 1002u, 1003u, 1004u}) {
    ChunkBuilder b;
    PickupBlockRecord r;
    r.version = v;
    r.flags = 0x1;
    r.respawnTimer = 1.5f;
    PickupBlockWriter_Write(b, r);
    seeds.push_back(b.Take());
  }
  // Index 2 is the version 1003 seed, so this line depends on the order of the version list above.
  std::vector<uint8_t> cut = seeds[2];
  cut.resize(30);
  seeds.push_back(cut);
  return seeds;
}
