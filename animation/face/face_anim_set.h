// Face animation sets: the per-head player of face clips. A set builds on
// its owner's model a blend node whose children are the face rig's channel
// animations (played, then paused: they move only through the weights and
// phases written here), keeps the clips playing on the face by clip id,
// combines them per channel by largest magnitude each frame and feeds the
// look values to the face look modifier.
//
//   auto* face = new CharacterFaceAnimSet(rigId, ownerGuid);
//   FaceAnimSet_Register(ownerGuid, face);
//   FaceAnimSet_GetOrCreateInstance(face, NameHash_Compute("talk"), false);
//   ...each frame the engine message 0x8AE01C39 runs FaceAnimSet_UpdateAll...
//   FaceAnimSet_Unregister(ownerGuid);
//   delete face;
#pragma once
#include <cstdint>

#include "foundation/containers/avl_map.h"

class FaceLookModifier;
class ModelInstance;

constexpr uint32_t kFaceUpdateMessage = 0x8AE01C39u;
constexpr uint32_t kFaceBaseAnim = 0xA26F39CBu;
constexpr float kFaceCharacterMaxDistanceSq = 85.567032f;

struct FaceAnimInstance {
  uint32_t clipId = 0;
  float time = 0.0f;
  int32_t voiceHandle = -1;
  uint32_t soundParam = 0;
  bool looping = false;
};

class FaceAnimSet {
 public:
  FaceAnimSet(uint32_t rigId, const char* nodeName, uint32_t nodeParam);
  virtual ~FaceAnimSet();
  FaceAnimSet(const FaceAnimSet&) = delete;
  FaceAnimSet& operator=(const FaceAnimSet&) = delete;

  virtual void Update(float dt) = 0;
  virtual void ResetChannels();

  uint32_t rigId;
  FaceLookModifier* lookModifier = nullptr;  // owned
  char nodeName[32] = {};
  uint32_t nodeId = 0;
  uint32_t nodeParam;
  uint32_t parentNodeId = 0;
  uint32_t valueCount = 0;
  float* weights = nullptr;
  float* phases = nullptr;
  float lookValues[7] = {};
  bool hasLookValues = false;
  bool enabled = false;
  float ownYaw = 0.0f, ownPitch = 0.0f, ownVergence = 0.0f;
  float ownClosure = 0.0f, ownLidBlend = 0.0f, ownBalance = 0.0f;
  float maxDistanceSq = 1e30f;
  AvlMap instances;  // clip id -> FaceAnimInstance* (owned)
  // Instances removed while the set walks them, freed after the walk.
  FaceAnimInstance** removed = nullptr;
  uint32_t removedCount = 0;
  uint32_t removedCapacity = 0;
};

// A cutscene actor's face: node "FaceAnim" (0); evaluated with the time the
// cutscene clock moved (the cutscene writes cutsceneTime before Update).
class CutsceneFaceAnimSet : public FaceAnimSet {
 public:
  CutsceneFaceAnimSet(uint32_t rigId, ModelInstance* actorModel);
  ~CutsceneFaceAnimSet() override;
  void Update(float dt) override;

  ModelInstance* model;
  float clipStartTime = 0.0f;
  float lastTime = 0.0f;
  float cutsceneTime = 0.0f;
  uint32_t currentClip = 0;
};

// A character's face: node "FacialAnimation" (128), cut off beyond 9.25 m;
// finds its owner's model by GUID every update.
class CharacterFaceAnimSet : public FaceAnimSet {
 public:
  CharacterFaceAnimSet(uint32_t rigId, uint32_t ownerGuid);
  ~CharacterFaceAnimSet() override;
  void Update(float dt) override;

  uint32_t ownerGuid;
};

// ---- The registry by owner key ------------------------------------------------

bool FaceAnimSet_Register(uint32_t ownerKey, FaceAnimSet* set);
bool FaceAnimSet_Unregister(uint32_t ownerKey);
FaceAnimSet* FaceAnimSet_FindById(uint32_t ownerKey);
// Every registered set's Update with the frame delta, in key order.
void FaceAnimSet_UpdateAll(float dt);
void FaceAnimSet_ClearRegistry();
// Registers FaceAnimSet_UpdateAll (with the frame clock's delta) as the
// handler of the engine message 0x8AE01C39.
bool FaceAnimSet_InstallUpdateHandler();

// ---- Instances and evaluation ---------------------------------------------------

bool FaceAnimSet_GetOrCreateInstance(FaceAnimSet* set, uint32_t clipId, bool looping);
FaceAnimInstance* FaceAnimSet_FindInstance(FaceAnimSet* set, uint32_t clipId);
bool FaceAnimSet_RemoveInstance(FaceAnimSet* set, uint32_t clipId);
void FaceAnimSet_SetUpRig(FaceAnimSet* set, ModelInstance* model);
void FaceAnimSet_ReleaseRig(FaceAnimSet* set, ModelInstance* model);
void FaceAnimSet_Evaluate(FaceAnimSet* set, float dt, ModelInstance* model);
void FaceAnimSet_ResetChannels(FaceAnimSet* set);
// A cutscene starts a clip on its actor: the previous clip's instance goes,
// the new one starts at startTime of the cutscene clock.
bool CutsceneFaceAnimSet_StartClip(CutsceneFaceAnimSet* set, uint32_t clipId, bool looping, float startTime);
