#include "tools/ai_move_writer.h"

#include "tools/chunk_builder.h"

namespace {
// The value type of each binding slot (vector, quaternion, bool, enum...).
constexpr uint32_t kSlotTypes[15] = {6, 16, 4, 17, 17, 3, 3, 4, 12, 4, 17, 4, 17, 4, 3};
constexpr uint32_t kBindingsOfVersion[5] = {10, 11, 12, 13, 15};

// A constant binding in its stream form (version 7: kind, a typed value of
// version 1, no path); a bool's value is one byte.
void Constant(ChunkBuilder& b, uint32_t type) {
  b.U32(7).I32(3).U32(1).U32(type);
  switch (type) {
    case 6:
      b.F32(0).F32(0).F32(0);
      break;
    case 16:
      b.F32(0).F32(0).F32(0).F32(1.0f);
      break;
    case 4:
      b.U8(1);
      break;
    case 17:
      b.I32(1).U32(0x7F4F7204u);
      break;
    case 12:
      b.U32(0x2DC211u).U32(0);
      break;
    default:
      b.F32(7.0f);
      break;
  }
  b.U32(0);
}
}  // namespace

void AIMoveWriter_Request(ChunkBuilder& b, uint32_t moveHash, uint16_t wordA, uint16_t wordB) {
  b.U32(0).U32(moveHash).U16(wordA).U16(wordB);
}

void AIMoveWriter_Params(ChunkBuilder& b, uint32_t version, int32_t bindingCount) {
  b.U32(version);
  const uint32_t count = bindingCount >= 0 ? uint32_t(bindingCount) : version < 5 ? kBindingsOfVersion[version] : 0;
  for (uint32_t i = 0; i < count && i < 15; ++i) Constant(b, kSlotTypes[i]);
}

std::vector<std::vector<uint8_t>> AIMoveWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint8_t kind : {0, 1, 6}) {
    ChunkBuilder b;
    b.U8(0).U8(kind);
    AIMoveWriter_Request(b, 0x1234u, 3, 4);
    seeds.push_back(b.Take());
  }
  for (uint32_t version : {0u, 2u, 4u, 5u}) {
    ChunkBuilder b;
    b.U8(1);
    AIMoveWriter_Params(b, version);
    seeds.push_back(b.Take());
  }
  // The soldier's move task (selector 4): its own version word, a plain
  // engine block's, and another, each before a zeroed body.
  for (uint32_t version : {1000u, 4u, 1001u}) {
    ChunkBuilder b;
    b.U8(4).U32(version);
    for (int i = 0; i < 24; ++i) b.U32(0);
    seeds.push_back(b.Take());
  }
  // ---- the vehicles' drive task (selector 2) in its three versions.
  for (uint32_t version : {1u, 2u, 3u}) {
    AIVehicleDriveSpec v;
    v.version = version;
    v.played = {0, 3};
    ChunkBuilder b;
    b.U8(2);
    AIMoveWriter_VehicleDrive(b, v);
    seeds.push_back(b.Take());
  }
  // ---- the vehicle targeting (selector 5) in versions 1 and 2: the base
  // version, the vehicle sight's version, its cone and no records, the touch
  // table's gains and no records, then version 2's changed flag, previous
  // target and spotted flag; the main gun task (selector 6), version 3.
  for (uint32_t version : {1u, 2u}) {
    ChunkBuilder b;
    b.U8(5).U32(version).U32(1).U32(1).U32(1);
    for (float f : {100.0f, 1.0f, 0.4f, 0.4f, 1.0f}) b.F32(f);
    b.U32(0).U32(1).F32(1.0f).F32(1.0f).U32(0);
    if (version == 2) b.U8(1).U32(999).U8(1);
    seeds.push_back(b.Take());
  }
  {
    ChunkBuilder b;
    b.U8(6).U32(3).U32(0).U32(2).U32(3).U32(1).U32(0).U32(0).U8(1);
    seeds.push_back(b.Take());
  }
  return seeds;
}

// ---- the vehicles' drive task
void AIMoveWriter_VehicleDrive(ChunkBuilder& b, const AIVehicleDriveSpec& s) {
  b.U32(s.version).U32(3).U32(1);
  b.U32(s.state).U32(1).U32(s.spline).F32(15.0f).F32(s.speed).F32(s.distance).F32(0.0f);
  b.U8(0).U32(999).U32(0).U8(0).F32(0.0f).U32(1).U32(0).U8(0);
  b.F32(0.0f).F32(0.0f).F32(0.0f);  // previous position
  b.F32(0.0f).F32(0.0f).F32(1.0f);  // forward
  if (s.version >= 2) b.F32(2.5f);
  if (s.version != 3) return;
  b.U8(0).U8(0).U32(s.playedCount >= 0 ? uint32_t(s.playedCount) : uint32_t(s.played.size()));
  for (uint32_t e : s.played) b.U32(e);
}
