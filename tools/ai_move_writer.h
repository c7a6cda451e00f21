// Writer of the AI move library's stored records: a move request as a tree
// definition or task state keeps it ({u32 0, i32 move hash, u16 word A,
// u16 word B}) and the parameter block of the parameter moves ({u32
// version, then the bindings that version holds: 10 in version 0, one more
// per version up to 15 in version 4}), each binding a constant of the type
// its slot expects.
//
//   ChunkBuilder b;
//   AIMoveWriter_Params(b, 2);     // bindings 0-11
#pragma once
#include <cstdint>
#include <vector>

class ChunkBuilder;

void AIMoveWriter_Request(ChunkBuilder& b, uint32_t moveHash, uint16_t wordA, uint16_t wordB);
// The block of the version with constants of each slot's type (floats of 7
// in the float slots); bindingCount overrides how many are written.
void AIMoveWriter_Params(ChunkBuilder& b, uint32_t version, int32_t bindingCount = -1);
// Seeds of fuzz_ai_task_stream_fuzz: a selector byte (0 request record of
// the kind picked by the next byte, 1 parameter block; 2 to 6 the task and
// vehicle targeting streams), then the stream.
std::vector<std::vector<uint8_t>> AIMoveWriter_FuzzSeeds();

// ---- the wheeled vehicles' drive task (move node 5) in versions 1 to 3:
// the node block {3, flags 1}, the fields with the given state, spline,
// speed and distance (the rest at their defaults: node 1, max speed 15,
// forward +z), then acceleration (from 2), the halt bytes and the played
// events (3; `playedCount` stores another count than the events written).
struct AIVehicleDriveSpec {
  uint32_t version = 3;
  uint32_t state = 2, spline = 10;
  float speed = 4.0f, distance = 6.0f;
  std::vector<uint32_t> played;
  int64_t playedCount = -1;
};
void AIMoveWriter_VehicleDrive(ChunkBuilder& b, const AIVehicleDriveSpec& s);
