// Face rigs ("FACE" chunks) and face clips ("FAAN" chunks) in two registries
// keyed by 32-bit id, each record owned by the resource contexts that loaded
// it. A rig names the animations of the model's set that act as the face's
// channels and the eye and lid bones with their look limits; a clip drives
// those channels over time, optionally with seven look curves.
//
//   FaceChunks_Install();                       // start-up: "FACE", "FAAN"
//   ...a level loads...
//   { LoaderTablesScope lock;                   // evaluation holds the lock
//     const FaceRig* rig = FaceRig_Find(rigId); ... }
//
// Chunks are read on the loader thread while the main thread evaluates the
// records: a read builds the new tables aside and swaps them into the
// registered record under LoaderTablesScope; context releases and clears
// take the same lock, and so must every reader of the records.
#pragma once
#include <cstdint>

class ChunkReader;
class ResourceRegistry;

constexpr uint32_t kFaceDefaultAnim = 0xC1FF0752u;

struct FaceChannel {
  uint32_t kind = 0;
  uint32_t animCount = 0;  // 0..2
  uint32_t animIds[2] = {0, 0};
};

struct FaceLookRow {
  uint32_t boneIndex;
  float lidOffset1;
  float lidOffset0;
  float minPitch;
  float maxPitch;
  uint32_t flags;  // bit 0 eye (else lid), bit 1 side
};
static_assert(sizeof(FaceLookRow) == 24);

constexpr uint32_t kFaceLookEye = 0x1;
constexpr uint32_t kFaceLookSide1 = 0x2;

struct FaceRig {
  uint32_t channelCount = 0;
  FaceChannel* channels = nullptr;
  uint32_t lookRowCount = 0;
  FaceLookRow* lookRows = nullptr;
  float yawLimitA = 0.5410520f;
  float yawLimitB = 0.6981317f;
  float upLimit = 0.4188790f;
  float downLimit = 0.4886922f;
  float upLimitAtFullYaw = 0.2094395f;
  // Formats 1 and 2 give no value: the down limit stays put at full yaw.
  float downLimitAtFullYaw = 0.4886922f;
  float yawRange = 0.6981317f;
  float pitchRange = 0.4886922f;

  FaceRig() = default;
  ~FaceRig();
  FaceRig(const FaceRig&) = delete;
  FaceRig& operator=(const FaceRig&) = delete;
};

struct FaceClipKey {
  float time;
  float weight;
  float phase;
};
struct FaceClipTrack {
  uint32_t keyCount = 0;
  FaceClipKey* keys = nullptr;
};
struct FaceLookKey {
  float time;
  float value;
};
struct FaceClipLookTrack {
  uint32_t keyCount = 0;
  FaceLookKey* keys = nullptr;
};

constexpr uint32_t kFaceLookTrackCount = 7;
enum FaceLookValue : uint32_t {
  kFaceLookYaw = 0,
  kFaceLookPitch = 1,
  kFaceLookVergence = 2,
  kFaceLookClosure = 3,
  kFaceLookLidBlend = 4,
  kFaceLookBalance = 5,
  kFaceLookOwnWeight = 6,
};

struct FaceClip {
  float duration = 0.0f;
  uint32_t trackCount = 0;
  FaceClipTrack* tracks = nullptr;
  FaceClipLookTrack* lookTracks = nullptr;  // null or kFaceLookTrackCount

  FaceClip() = default;
  ~FaceClip();
  FaceClip(const FaceClip&) = delete;
  FaceClip& operator=(const FaceClip&) = delete;
};

ResourceRegistry* FaceRigTable_Get();
ResourceRegistry* FaceClipTable_Get();

FaceRig* FaceRig_GetOrCreate(uint32_t id);
FaceClip* FaceClip_GetOrCreate(uint32_t id);
FaceRig* FaceRig_Find(uint32_t id);
FaceClip* FaceClip_Find(uint32_t id);
// A present id gains the current context's bit and keeps its record (the
// offered one is freed when it differs); else a new node for the current
// context. False only when no node could be made (the caller keeps rig).
bool FaceRig_Register(uint32_t id, FaceRig* rig);
bool FaceClip_Register(uint32_t id, FaceClip* clip);

// Read a record body (the word after the id onward) into the record: the new
// tables are built aside and swapped in under the loader's table lock. False
// (record unchanged, console message) for an unknown format or counts that
// do not fit the bytes left.
bool FaceRig_Read(FaceRig* rig, ChunkReader* stream);
bool FaceClip_Read(FaceClip* clip, ChunkReader* stream);

// Frees every face rig and face clip loaded (the engine's AnimData_ReleaseAll
// place of the level unload and of shutdown).
void AnimData_ReleaseAll();

// Installs the "FACE" and "FAAN" handlers with the chunk dispatcher.
bool FaceChunks_Install();
