// The animation preview object (class 15, "OrvexEntityClass_AnimPreviewObject"),
// a development aid placed in levels: a model looping one animation of a
// list. AnimPreviewObject, the level entity, only keeps the data; the
// runtime object AnimPreviewRuntime, made from the same level body on every
// machine, builds the model instance, plays the current animation, submits
// the model and, when it is the preview nearest the camera, prints the
// animation's name and time above it. The fly camera steps through the list
// of the nearest one and pauses it.
//
//   AnimPreviewRuntime* p = AnimPreview_FindNearest();  // within 8 units
//   if (p) AnimPreview_NextAnim(p);                      // fades in over 0.1 s
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "entity/placed/placed_object.h"
#include "foundation/containers/array.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class ModelInstance;
struct String;
struct ClassObjectTable;
struct HashSet;

constexpr uint16_t kAnimPreviewClassId = 15;
constexpr uint32_t kAnimPreviewVersion = 3;
constexpr uint32_t kAnimPreviewNameBlockVersion = 1;
// Objects this far from the camera (squared: 64) or farther are not picked.
constexpr float kAnimPreviewPickDistanceSq = 64.0f;
constexpr uint32_t kAnimPreviewPlayFlags = 0x10005;
constexpr float kAnimPreviewStepFade = 0.1f;
constexpr uint32_t kAnimPreviewLabelColour = 0xFFFFFFFFu;
constexpr uint32_t kAnimPreviewLabelFlags = 0x3014;
// The scene model list's kind of preview models.
constexpr uint32_t kSceneModelKindPreview = 4;

// What both halves hold and read from the level body.
struct AnimPreviewData {
  IntArray modelHashes;          // model resources of slots 0, 1, 2
  String* animNames = nullptr;   // owned, animCount names in order
  uint32_t animCount = 0;
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();

  AnimPreviewData();
  ~AnimPreviewData();
  AnimPreviewData(const AnimPreviewData&) = delete;
  AnimPreviewData& operator=(const AnimPreviewData&) = delete;
};

// The body after its version word and base block. A damaged body (cut, or
// counts larger than what is left) is refused with a console line and the
// data keeps what it held.
bool AnimPreviewData_Read(AnimPreviewData* data, uint32_t version, ChunkReader* reader);
// Position, rotation, the name block and the model array (version 3).
void AnimPreviewData_Write(const AnimPreviewData* data, ChunkWriter* writer);
// Moves src's contents into dst (dst's own are freed); src ends empty.
void AnimPreviewData_Take(AnimPreviewData* dst, AnimPreviewData* src);

class AnimPreviewObject : public Entity {
 public:
  explicit AnimPreviewObject(EntityGuid guid);
  ~AnimPreviewObject() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  AnimPreviewData data;
};

class AnimPreviewRuntime : public PlacedObject {
 public:
  explicit AnimPreviewRuntime(EntityGuid guid);
  ~AnimPreviewRuntime() override;

  bool HandleMessage(NetMessage* message) override { return RuntimeObject_HandleMessage(this, message); }
  void Update() override;
  void Load(ChunkReader* reader) override;
  void SubmitForRender() override;
  bool IsVisible() override { return suppression == 0; }
  void UpdateTextureStreaming(float distanceFactor) override;
  void GetBounds(Aabb* out) override;

  AnimPreviewData data;
  ModelInstance* modelInstance = nullptr;  // owned, made by the first update
  uint32_t animIndex = 0;
  bool paused = false;
  uint32_t animInstanceId = 0;
};

Entity* AnimPreviewObject_Create(EntityGuid guid);
// The runtime object from level data: made with the GUID, then loaded.
RuntimeObject* AnimPreviewRuntime_CreateFromChunk(EntityGuid guid, ChunkReader* reader);
ClassObjectTable* AnimPreviewObject_Table();
HashSet* AnimPreviewRuntime_Table();

// The running preview nearest to the current camera within 8 units (the
// first found on a tie), or null.
AnimPreviewRuntime* AnimPreview_FindNearest();
// The next or previous entry of the list (wrapping), played with a 0.1 s
// fade-in; nothing with an empty list.
void AnimPreview_NextAnim(AnimPreviewRuntime* preview);
void AnimPreview_PrevAnim(AnimPreviewRuntime* preview);
// Starts entry animIndex on the model instance (fade: the steps' fade-in).
void AnimPreview_Play(AnimPreviewRuntime* preview, bool fade);
// The frame's work: the instance made on the first update, then placed and
// advanced (by 0 while paused), its animation events once per event frame.
void AnimPreviewRuntime_Update(AnimPreviewRuntime* preview);
// The pose refreshed and, for the nearest preview, the label printed above
// the model.
void AnimPreviewRuntime_DebugDraw(AnimPreviewRuntime* preview);
