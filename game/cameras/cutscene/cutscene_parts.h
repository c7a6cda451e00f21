// The bone tracks ("CTAT") and timed events ("CTEV") of a cutscene as the
// player and the actors drive them. The kinds are made by CutsceneTrack_Create
// and CutsceneEvent_Create (the game's event kinds asked first); a type
// without a kind makes nothing and the loader skips the chunk.
#pragma once
#include <cstdint>

#include "foundation/containers/string.h"
#include "foundation/math/quat.h"

class ChunkReader;
class CutsceneActor;
class CutscenePlayer;
struct ChunkHeader;

constexpr uint32_t kTrackActiveAtStart = 0x1;
constexpr uint32_t kTrackUseOffset = 0x2;

class CutsceneTrack {
 public:
  virtual ~CutsceneTrack() = default;
  uint32_t GetType() const { return type; }
  virtual void Start();
  virtual void Stop();
  // End of the owner's update.
  virtual void Step(float /*dt*/) {}
  virtual void FrameStep() {}
  virtual void SubmitModels() {}
  virtual void StreamTextures() {}
  virtual void ReleaseResourceNames() {}
  // Middle of the owner's update, before its model transform is set.
  virtual void Update() {}
  // The base part; kinds read their own fields after it.
  virtual bool Load(ChunkReader* r, const ChunkHeader& header);
  virtual void OnActiveChanged() {}

  uint32_t type = 0;
  CutsceneActor* owner = nullptr;
  String boneName;
  uint32_t flags = 0;
  String secondName;
  int32_t id = 0;
  Quat offsetRotation{0, 0, 0, 1};
  Vec3 offsetPosition{0, 0, 0};
  uint8_t active = 0;
};

// The bone's world transform: false without an owner model, a bone name or
// the bone. The offset applies in the bone's frame with flag bit 1.
bool CutsceneTrack_GetBoneTransform(CutsceneTrack* track, Vec3* position, Matrix3* rotation);

constexpr uint32_t kEventNoFireWhileSeeking = 0x1;
constexpr uint32_t kEventNeverFire = 0x2;

class CutsceneEvent {
 public:
  virtual ~CutsceneEvent() = default;
  virtual void ReleaseResourceNames(CutscenePlayer* /*player*/) {}
  virtual void Reset();
  virtual void Stop() {}
  virtual void Fire(CutscenePlayer* player);
  virtual void Update(CutscenePlayer* player);
  virtual void DrawHook() {}
  virtual void LoadResources() {}
  // The common part; kinds read a leading word before it and their own
  // fields after it.
  virtual bool Load(ChunkReader* r, const ChunkHeader& header);

  CutscenePlayer* player = nullptr;
  uint32_t type = 0;
  float time = 0.0f;
  CutsceneActor* target = nullptr;
  String targetName;
  int32_t reserved = -1;
  uint32_t conditionMask = 1;
  CutsceneActor* condition = nullptr;
  String conditionName;
  int32_t option = 0;
  uint32_t flags = 0;
  uint8_t active = 0;
  uint8_t fired = 0;
  float triggerTime = 0.0f;

 protected:
  bool LoadCommon(ChunkReader* r, const ChunkHeader& header);
};

// Null for a type without a kind.
CutsceneTrack* CutsceneTrack_Create(uint32_t type, CutsceneActor* owner);
CutsceneEvent* CutsceneEvent_Create(uint32_t type, CutscenePlayer* player);
// Fires, consumes or runs the event for the player's time (every update,
// every event in order).
void CutsceneEvent_Step(CutsceneEvent* event, CutscenePlayer* player);
// The eased fraction of t with ease-in a and ease-out b (each a share of the
// span); t itself without easing, always within 0..1.
float CutsceneEase_Evaluate(float t, float a, float b);
// The play flags of an animation event's flags word f: bit 2 to bit 17,
// bit 0 to 0x10001 (else 1), bit 10 to bit 18, bit 6 to 0x300000.
uint32_t CutsceneEvent_MapAnimFlags(uint32_t f);

// The camera-cut flag photo mode takes to re-align its camera.
void Cutscene_RaiseCameraCut();
// Answers the flag and clears it.
bool Cutscene_TakeCameraCut();
