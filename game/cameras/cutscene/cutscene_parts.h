// The bone tracks ("CTAT") and timed events ("CTEV") of a cutscene as the
// player and the actors drive them. The kinds themselves are made by
// CutsceneTrack_Create and CutsceneEvent_Create; until a kind exists they
// make nothing and the loader refuses and skips the chunk.
#pragma once
#include <cstdint>

class ChunkReader;
class CutsceneActor;
class CutscenePlayer;
struct ChunkHeader;

class CutsceneTrack {
 public:
  virtual ~CutsceneTrack() = default;
  virtual void ReleaseResourceNames() {}
  virtual void Start() {}
  virtual void Stop() {}
  virtual void Update() {}
  virtual void Step(float /*dt*/) {}
  virtual void FrameStep() {}
  virtual void SubmitModels() {}
  virtual void StreamTextures() {}
  virtual bool Load(ChunkReader* /*r*/, const ChunkHeader& /*header*/) { return true; }
  uint32_t type = 0;
  CutsceneActor* actor = nullptr;
};

class CutsceneEvent {
 public:
  virtual ~CutsceneEvent() = default;
  virtual void ReleaseResourceNames(CutscenePlayer* /*player*/) {}
  virtual void Reset() {}
  virtual void Stop() {}
  // Fires or steps the event for the player's time.
  virtual void Step(float /*time*/) {}
  virtual void Draw() {}
  virtual bool Load(ChunkReader* /*r*/, const ChunkHeader& /*header*/) { return true; }
  uint32_t type = 0;
  float time = 0.0f;
  CutscenePlayer* player = nullptr;
};

// Null for every kind not built yet.
CutsceneTrack* CutsceneTrack_Create(uint32_t type, CutsceneActor* actor);
CutsceneEvent* CutsceneEvent_Create(uint32_t type, CutscenePlayer* player);
void CutsceneEvent_Step(CutsceneEvent* event, float time);
