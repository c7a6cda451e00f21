// The moving participants of a cutscene: a camera (type 0), a plain object
// (type 1) or a character with a model (type 2). Every actor follows its
// transform tracks on its own clock; model actors also own a model instance
// with animations and bone tracks. An actor may stand for a level entity,
// hidden while the actor plays and shown again when it stops.
//
//   CutsceneActor* a = CutsceneActor_Create(1);   // null for unknown types
//   a->Load(reader, header);                      // the "CTAC" body
//   a->Start(); ... a->Update(dt); ... a->Stop();
#pragma once
#include <cstdint>

#include "foundation/containers/string.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/quat.h"

class BlendLink;
class BoxVolume;
class ChunkReader;
class CutscenePlayer;
class CutsceneTrack;
class CutsceneFaceAnimSet;
class ModelInstance;
struct Aabb;
struct ChunkHeader;
struct CutsceneTransformTrack;
struct PhysicsHandle;

constexpr int32_t kCutsceneActorCamera = 0;
constexpr int32_t kCutsceneActorObject = 1;
constexpr int32_t kCutsceneActorCharacter = 2;
constexpr uint32_t kCutsceneActorFrozen = 0x1;
constexpr uint32_t kCutsceneActorPhysicsBody = 0x2;
constexpr uint32_t kCutsceneNoGuid = kEntityGuidNone;
// Where an actor stands before its first update.
constexpr float kCutsceneActorNowhere = -1e30f;

class CutsceneActor {
 public:
  explicit CutsceneActor(int32_t type);
  virtual ~CutsceneActor();
  CutsceneActor(const CutsceneActor&) = delete;
  CutsceneActor& operator=(const CutsceneActor&) = delete;

  virtual void ReleaseResourceNames() {}
  bool IsCharacter() const { return type == kCutsceneActorCharacter; }
  virtual void SetAnimSpeed(float /*speed*/) {}
  virtual float GetAnimSpeed() { return 1.0f; }
  virtual void Start();
  virtual void PostStart() {}
  virtual void Stop();
  virtual void Update(float dt);
  virtual void FrameStep() {}
  virtual void StreamTextures() {}
  virtual void SubmitModels() {}
  virtual void LoadResources() {}
  virtual bool IsModelActor() const { return false; }
  // The game's character actor (which holds an X-ray probe and a link).
  virtual bool IsGameCharacter() const { return false; }
  bool IsCamera() const { return type == kCutsceneActorCamera; }
  bool IsObject() const { return type == kCutsceneActorObject; }
  virtual uint8_t DefaultTransformTrackFlags() const { return IsCamera() ? 8 : 0; }
  virtual void GetPosition(Vec3* out) { *out = position; }
  virtual void EvaluateRotation();
  virtual bool LoadAnimation(int32_t nameEntry, int32_t pathEntry);
  // The "CTAC" body's base part; false when the stream failed.
  virtual bool Load(ChunkReader* r, const ChunkHeader& header);
  // False for an actor without bounds of its own.
  virtual bool GetBounds(Aabb* /*out*/) { return false; }
  virtual void SetLinkedEntityHidden(bool hide);
  // Where the actor's head is: its position for actors without a model.
  virtual void GetHeadPosition(Vec3* out) { *out = position; }
  virtual ModelInstance* GetModelInstance() { return nullptr; }
  // The animation flags an event's condition mask is held against.
  virtual uint32_t GetAnimFlags() { return 0; }
  // Gives the physics body its shape; false when the actor has none.
  virtual bool AttachPhysicsShape() { return false; }

  // The track the clock stands in and the one after it (null at the last).
  CutsceneTransformTrack* CurrentTrack() const;
  CutsceneTransformTrack* NextTrack() const;
  // Allocates `count` empty track slots (frees earlier ones).
  void SetTrackCount(uint32_t count);

  int32_t type;
  String name;
  uint32_t flags = 0;
  uint32_t faceGuid = kCutsceneNoGuid;
  uint32_t linkedGuid = kCutsceneNoGuid;
  uint32_t trackCount = 0;
  CutsceneTransformTrack** tracks = nullptr;  // owned, trackCount entries (null until read)
  CutscenePlayer* player = nullptr;
  int32_t trackIndex = 0;
  float localTime = 0.0f;
  uint8_t hidePending = 0;
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  uint8_t attached = 0;
  PhysicsHandle* physics = nullptr;  // owned (flags bit 1)

 protected:
  // Object-actor update steps: hiding, the clock, the position, the body.
  void StepClockAndPosition(float dt);
  // Hides or shows the level's game object of the GUID (hide-pending when
  // hiding finds none).
  void HideGameObjectOf(uint32_t guid, bool hide);
  void DestroyPhysicsBody();
};

// Model and character actors: model indices into the cutscene's lists, the
// base animation, render flags and bone tracks.
// The model indices of a body (counted: a count and that many, of which the
// first three are kept; else one); false with a console line naming the
// owner for a count the chunk cannot hold.
bool CutsceneModels_Read(ChunkReader* r, bool counted, int32_t models[3], const char* owner);
// Frees the entries of the four name lists the three model indices and the
// animation index name; the indices become -1.
void CutsceneModels_ReleaseNames(CutscenePlayer* player, int32_t models[3], int32_t* anim);

class CutsceneModelActor : public CutsceneActor {
 public:
  explicit CutsceneModelActor(int32_t type) : CutsceneActor(type) {}
  ~CutsceneModelActor() override;
  void ReleaseResourceNames() override;
  void Start() override;
  void PostStart() override;
  void Stop() override;
  void Update(float dt) override;
  void FrameStep() override;
  void SubmitModels() override;
  void StreamTextures() override;
  void LoadResources() override;
  bool IsModelActor() const override { return true; }
  bool LoadAnimation(int32_t nameEntry, int32_t pathEntry) override;
  bool Load(ChunkReader* r, const ChunkHeader& header) override;
  bool GetBounds(Aabb* out) override;
  ModelInstance* GetModelInstance() override { return model; }
  // The body model's box shape (its bounds object when that is a box, else
  // a box made once from its bounds).
  bool AttachPhysicsShape() override;
  // The first of the body's three model names ("" without one).
  const char* BodyModelName() const;

  int32_t modelIndex[3] = {-1, -1, -1};
  int32_t baseAnimIndex = -1;
  uint32_t modelFlags = 0;
  uint32_t reserved = 0;
  uint32_t renderFlags = 0;
  BoxVolume* shape = nullptr;  // owned: made for the physics body
  uint32_t boneTrackCount = 0;
  CutsceneTrack** boneTracks = nullptr;  // owned
  uint32_t bodySetHash = 0;
  uint32_t faceSetHash = 0;
  uint8_t animationFrozen = 0;
  uint8_t matchSpeed = 1;
  uint32_t nextVisibilityFrame = 0;
  // Character actors.
  ModelInstance* model = nullptr;  // owned
  uint32_t baseAnimId = 0;
  float lastModelUpdate = 0.0f;
  uint8_t bigJump = 0;

  // The first bone track with the id switches on or off (when it differs).
  void SetTrackActive(int32_t id, bool on);

 protected:
  void AdvanceAnimation();
  void MatchPathSpeed();
  void ApplyRootMotion();
};

class CutsceneCharacterActor : public CutsceneModelActor {
 public:
  CutsceneCharacterActor() : CutsceneModelActor(kCutsceneActorCharacter) {}
  void SetAnimSpeed(float speed) override;
  float GetAnimSpeed() override;
  void Start() override;
  void Stop() override;
  void Update(float dt) override;
  void GetPosition(Vec3* out) override;
  void GetHeadPosition(Vec3* out) override;
  // The marker bits of the animations the model plays, counted afresh.
  uint32_t GetAnimFlags() override;

  // Animation operations: each needs a model instance and returns the new
  // instance's id (0 when nothing plays). An empty name or hash 0 plays the
  // default animation. Every play holds its instance paused at its time,
  // measured from the last model update: a later time waits, an earlier one
  // starts that far into the clip. A blend of 0 gives weight 1 at once.
  virtual void AdvanceAnimationStep() { AdvanceAnimation(); }
  virtual uint32_t PlayAnimationByHash(uint32_t hash, float time, uint32_t playFlags, float blend);
  virtual uint32_t PlayAnimationByIndex(int32_t index, float time, uint32_t playFlags, float blend, float offset);
  // start and end are fractions of the clip; start > end plays reversed.
  virtual uint32_t PlayAnimationRange(int32_t index, float time, float start, float end, uint32_t playFlags,
                                      float blend, float offset);
  virtual uint32_t PlayLayer(int32_t index, float time, uint32_t playFlags, float weight, float blendIn,
                             float blendOut, bool extra, float offset);
  virtual uint32_t PlayLayerRange(int32_t index, float time, float start, float end, uint32_t playFlags,
                                  float weight, float blendIn, float blendOut, bool extra, float offset);
  virtual void StopAnimation(uint32_t id);
  virtual void FadeOutAnimation(uint32_t id, float time);
  virtual bool PlayFaceAnimation(uint32_t hash, float time, uint32_t faceFlags);
  // The look of the model (the look event): flags bit 0 and a new mode
  // switch its look mode and restart its look timer; bit 1 sets its value.
  virtual void SetLook(int32_t mode, float value, uint32_t lookFlags);
  // A model instance of the skeleton (replaces an earlier one); false when
  // the skeleton is unknown.
  virtual bool CreateModelInstance(uint32_t modelHash);

  CutsceneFaceAnimSet* face = nullptr;  // owned, registered under faceGuid
  // The model's look as the look events set it: its mode, the seconds
  // since the mode changed (restarted at a change) and its value.
  int32_t lookMode = 0;
  float lookTimer = 0.0f;
  float lookValue = 1.0f;
  uint32_t faceHash = 0;
  float faceTime = 0.0f;

 private:
  uint32_t PlayRange(int32_t index, float time, float start, float end, uint32_t playFlags, BlendLink* link,
                     bool layer, float offset);
};

constexpr uint32_t kModelFlagNoSpeedMatch = 1u << 28;
constexpr uint32_t kModelFlagFrozen = 1u << 30;
constexpr uint32_t kRenderNeverDrawn = 0x1;
constexpr uint32_t kRenderHiddenAtStart = 0x2;
constexpr uint32_t kRenderHidden = 0x8;

// The pose-refresh flags of a model actor's render flags: bit 2 to bit 26,
// bit 3 (hidden now) picks 0x3000000 over 0x1000000, bit 5 to bit 29, bit 0
// to bit 30.
uint32_t CutsceneModelActor_PoseFlags(uint32_t renderFlags);

// Type 0 a camera (cutscene_camera.h), 1 an object actor, 2 a character
// actor; null for the others.
CutsceneActor* CutsceneActor_Create(int32_t type);
// The file loader model and animation resources go through (tests record
// the attempts; null restores Resource_LoadFile).
using CutsceneResourceLoader = bool (*)(const char* path);
void CutsceneActor_SetResourceLoader(CutsceneResourceLoader loader);
// Hides or shows the level entity of a GUID; false when there is none (the
// actor retries every update). Null restores the game-object lookup.
using CutsceneEntityHider = bool (*)(uint32_t guid, bool hide);
void CutsceneActor_SetEntityHider(CutsceneEntityHider hider);
