// Writers of face rig ("FACE") and face clip ("FAAN") chunks on a
// ChunkBuilder. Descriptions hold what the chunk stores; the raw counts let
// tests and fuzz seeds write hostile data.
//
//   FaceRigDesc rig;
//   rig.channels.push_back({1, 0, {NameHash_Compute("smile")}});
//   ChunkBuilder b;
//   b.FileHeader();
//   FaceWriter_Rig(b, 7, rig);
//   b.EndMarker();
#pragma once
#include <cstdint>
#include <vector>

class ChunkBuilder;

struct FaceChannelDesc {
  uint32_t present = 1;
  uint32_t kind = 0;
  std::vector<uint32_t> anims;  // all written, however many
};

struct FaceLookRowDesc {
  uint32_t boneIndex = 0;
  float lidOffset1 = 0.0f, lidOffset0 = 0.0f, minPitch = -1.0f, maxPitch = 1.0f;
  uint32_t flags = 0;
};

struct FaceRigDesc {
  uint32_t format = 3;
  std::vector<FaceChannelDesc> channels;
  float limits[8] = {0.5410520f, 0.6981317f, 0.4188790f, 0.4886922f, 0.2094395f, 0.2094395f, 0.6981317f, 0.4886922f};
  std::vector<FaceLookRowDesc> rows;
  uint32_t channelCountOverride = ~0u;  // written in place of the count when not ~0
  uint32_t rowCountOverride = ~0u;
};

struct FaceKeyDesc {
  float time, weight, phase;
};
struct FaceLookKeyDesc {
  float time, value;
};
struct FaceTrackDesc {
  uint32_t present = 1;
  std::vector<FaceKeyDesc> keys;
  uint32_t keyCountOverride = ~0u;
};
struct FaceLookTrackDesc {
  uint32_t present = 1;
  std::vector<FaceLookKeyDesc> keys;
};

struct FaceClipDesc {
  uint32_t format = 2;
  float duration = 1.0f;
  std::vector<FaceTrackDesc> tracks;
  bool hasLookTracks = false;
  FaceLookTrackDesc look[7];
  uint32_t trackCountOverride = ~0u;
};

void FaceWriter_Rig(ChunkBuilder& b, uint32_t id, const FaceRigDesc& rig, uint32_t version = 1);
void FaceWriter_Clip(ChunkBuilder& b, uint32_t id, const FaceClipDesc& clip, uint32_t version = 1);
// Chunk files for the fuzz target: rigs and clips of each format.
std::vector<std::vector<uint8_t>> FaceWriter_FuzzSeeds();
