// Writers of the model, animation, IK, region, query-cache and corona
// chunks on a ChunkBuilder, field by field as each version and flag word
// lays them out: the fixtures of the readers' tests, fuzz seeds and sample
// data.
//
//   SkinnedModelDesc m;
//   m.name = "soldier"; m.version = 17; m.parents = {-1, 0};
//   m.locals.resize(2);
//   ChunkBuilder b; b.FileHeader();
//   ModelWriter_Hskn(b, m);
//   b.EndMarker();
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ChunkBuilder;

struct BoneDesc {
  float position[3] = {0, 0, 0};
  float rotation[4] = {0, 0, 0, 1};
};

struct SkinnedModelDesc {
  uint32_t version = 17;
  uint32_t flags = 0;
  std::string name = "model";
  uint32_t oldLocators = 0;        // L (72 zero bytes each unless flag 0x40)
  std::vector<int32_t> parents;    // B = parents.size() unless boneCountOverride
  int64_t boneCountOverride = -1;  // header bone count when >= 0
  std::vector<BoneDesc> locals;
  std::vector<uint32_t> boneMeshWords;  // flags bit 0: per bone collision flag (the mesh is one more word)
  // Flags bit 0: a whole mesh stream per bone (collision_mesh_writer.h); a
  // non-empty entry takes the place of the bone's mesh word.
  std::vector<std::vector<uint8_t>> boneMeshStreams;
  float boundsBox[6] = {0, 1, 0, 1, 0, 1};
  std::vector<uint32_t> boneHashes;  // version >= 7 (zeros when short)
  uint32_t wordA = 0, skeletonKey = 0, wordC = 0, wordD = 0;
  std::vector<uint32_t> remap;  // version >= 12 and flags >= 0x80
  std::vector<std::pair<float, uint32_t>> limbs;
};
void ModelWriter_Hskn(ChunkBuilder& b, const SkinnedModelDesc& m);
void ModelWriter_Hskl(ChunkBuilder& b, uint32_t version, uint32_t flags, const char* base, const char* level,
                      uint32_t oldLocators, float switchDistance, float secondDistance);

struct LocatorDesc {
  float position[3] = {0, 0, 0};
  float rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  int32_t bone = -1;
  std::string name;
};
void ModelWriter_Hmpt(ChunkBuilder& b, const char* model, const std::vector<LocatorDesc>& locators,
                      int64_t countOverride = -1);
struct BoneBoxDesc {
  float box[6];
  uint32_t flags;
};
void ModelWriter_Hsbb(ChunkBuilder& b, const char* model, const std::vector<BoneBoxDesc>& boxes,
                      int64_t countOverride = -1);

// One limb of an "IKTM" template: kind, its version w, the common block's
// version v, and the values written.
struct IkLimbDesc {
  uint32_t kind = 0;
  uint32_t kindVersion = 0;
  uint32_t version = 5;
  uint32_t flags = 0;
  std::vector<uint32_t> bones;
  std::vector<uint32_t> second;  // with flag bit 3
  int64_t nOverride = -1;
  float t[7] = {1, 2, 3, 4, 5, 6, 7};
  uint32_t chainKey = 0;
  float values[6] = {0, 0, 1, 0.25f, 0, 0};  // kind 0: direction, extra; kind 2: five, sixth
  uint32_t word = 0, flagWord = 0;            // kind 1
  bool flag = false;                          // kind 2
};
void ModelWriter_Iktm(ChunkBuilder& b, const char* name, const std::vector<IkLimbDesc>& limbs,
                      uint32_t bodyVersion = 0, uint32_t chunkVersion = 0);

// One explicit key of a track (version >= 3): rotation, normalised time,
// translation.
struct AnimKeyDesc {
  float rotation[4] = {0, 0, 0, 1};
  float time = 0.0f;
  float position[3] = {0, 0, 0};
};
struct AnimTrackDesc {
  uint32_t keys = 1;
  bool constant = false;
};
// A marker record {bits, start, end, direction flags} (events: version >= 18
// for the flags word).
struct AnimMarkerDesc {
  uint32_t bits = 0;
  float start = 0.0f, end = 0.0f;
  uint32_t directions = 6;
};
// A timed effect event (version >= 9; the end, the flags and the last word
// from versions 15, 16 and 22): a point event when start equals end. Flags
// 2 fire it playing forwards, 4 reversed.
struct AnimTimedEventDesc {
  float start = 0.0f, end = 0.0f;
  uint32_t hash = 0;
  uint32_t flags = 6;
};
struct AnimationDesc {
  uint32_t version = 22;
  uint32_t flags = 0;
  std::string name = "anim";
  float timeValue = 1.0f;
  std::vector<AnimTrackDesc> tracks;  // including the extra root track (flags 0x10)
  int64_t trackCountOverride = -1;
  uint32_t wordA = 0, wordB = 0;
  std::vector<float> references;  // flags bit 0 (trackCount entries)
  std::vector<uint32_t> events;   // event keys (records: key, 2 words, fourth)
  std::vector<AnimMarkerDesc> markers;  // when not empty: written in place of events
  // Explicit keys of track i (version >= 3) where trackKeys[i] is not empty;
  // they replace the track's key count.
  std::vector<std::vector<AnimKeyDesc>> trackKeys;
  float box[6] = {0, 1, 0, 1, 0, 1};
  float clampedValue = 0.5f;
  uint32_t timedCount = 0;
  std::vector<AnimTimedEventDesc> timedEvents;  // when not empty: written in place of timedCount
  std::vector<uint32_t> boneHashes;  // HANM flags 0x40
  std::vector<uint32_t> tags;
  uint32_t trackWord = 0;
  // HCAN
  std::vector<uint32_t> rotations;
  std::vector<uint32_t> positionsCount;  // one entry: P
};
// Rotation keys carry (0.5, 0.5, 0.5, 0.5); positions (1, 2, 3).
void ModelWriter_Hanm(ChunkBuilder& b, const AnimationDesc& a);
void ModelWriter_Hcan(ChunkBuilder& b, const AnimationDesc& a);
void ModelWriter_Hsnd(ChunkBuilder& b, uint32_t version, bool animationTarget, const char* target,
                      const std::vector<std::string>& soundNames);
// One event definition of an "HSND" chunk of version 6 (every field).
struct SoundEventDesc {
  uint32_t id = 0;
  float params[4] = {1.0f, 1.0f, 10.0f, 1.0f};
  uint32_t sound = 0, altSound = 0, soundEvent = 0;
  std::string wave;  // empty: no wave
};
void ModelWriter_HsndEvents(ChunkBuilder& b, bool animationTarget, const char* target,
                            const std::vector<SoundEventDesc>& events);

struct RegionDesc {
  uint32_t guid = 0;
  uint32_t listCount = 0, listStart = 0;
  uint32_t state = 1;
  float point[3] = {0, 0, 0};
  uint32_t objectId = 0;  // large records
};
struct RegionTableDesc {
  uint32_t version = 6;
  std::vector<uint32_t> shared;
  std::vector<RegionDesc> small, large;
  uint32_t nodeCount = 0;
  float root[6] = {0, 1, 0, 1, 0, 1};
  std::vector<int8_t> nodes;  // ((n + 1) / 2) x 12 bytes (zero-filled when short)
};
void ModelWriter_Atrt(ChunkBuilder& b, const RegionTableDesc& t);

struct QueryEntryDesc {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  uint32_t extra = 0;
  std::vector<uint32_t> ids;
};
void ModelWriter_QueryCache(ChunkBuilder& b, const char* tag, uint32_t format, const std::vector<QueryEntryDesc>& e);

struct CoronaDesc {
  uint32_t words[14] = {};
};
void ModelWriter_Crna(ChunkBuilder& b, uint32_t version, const std::vector<CoronaDesc>& coronas);

// Seeds of the model, animation and region fuzz targets: one chunk file each.
std::vector<std::vector<uint8_t>> ModelWriter_FuzzSeeds(const std::string& target);
