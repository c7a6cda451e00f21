// ObjectAnimComponent: plays an animation asset on a game object's model.
// The object hands it requests (start time, asset id, a transform); the
// component starts a request when its time comes, follows the asset's clip
// timeline, plays the current clip on a blend node of its own (id
// 0xEB66B2B9) in the model's animation set, runs the asset's rows on layers
// of their own with random delays and distance gating, fades out what ends,
// and, while the owner's current move is the anim-template move, drives
// that move through messages 186 and 187 instead of playing the clip.
//
//   ObjectAnimComponent* c = new ObjectAnimComponent();
//   c->model = modelInstance; c->owner = object;
//   ObjectAnimComponent_SetRequest(c, tags, request);   // runs an update at once
//   ... each frame: ObjectAnimComponent_Update(c, tags); if (c->IsIdle()) delete c;
//
// Game objects reach it through the facade they hold (AnimComponentBase):
// Start and Update forward to the two calls above, IsFinished to IsIdle.
// The game's bodies use EntityAnimComponent (entity_anim_component.h).
#pragma once
#include <cstdint>

#include "animation/assets/anim_asset.h"
#include "animation/assets/anim_tag_query.h"
#include "entity/objects/services/object_model.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class AnimBlendNode;
class AnimInstance;
class BlendLink;
class GameObject;
class ModelInstance;

constexpr uint32_t kObjectAnimNodeId = 0xEB66B2B9;
constexpr uint32_t kObjectAnimMainLayer = 8192;
constexpr uint32_t kObjectAnimRowLayer = 4096;
constexpr float kAnimRequestNone = -1e30f;

// Request flags copied into the active request.
constexpr uint32_t kAnimRequestFlagMask = 0x7;
constexpr uint32_t kAnimRequestThroughMove = 0x2;
// Bits 0 and 2 together: the move takes the request's transform as an
// external target.
constexpr uint32_t kAnimRequestTargetBits = 0x5;

struct AnimRequest {
  float startTime = kAnimRequestNone;
  uint32_t assetId = kAnimAssetNone;
  Vec3 position{0, 0, 0};
  Quat rotation{0, 0, 0, 1};
  uint32_t flags = 0;
};

struct AnimRowState {
  const AnimAsset* asset = nullptr;
  AnimClipSelection selection;
  const AnimAssetClip* clip = nullptr;
  uint32_t animId = 0;
  uint32_t playFlags = 0;
  float delay = 0.0f;
  float remaining = 0.0f;
};

// The 56-byte start request of the anim-template move (message 186).
struct AnimTemplateStartRequest {
  uint32_t moveId;
  uint16_t flags, reserved;
  uint32_t nodeId;
  uint32_t assetId;
  uint32_t layer;
  float clipStart;
  float position[3];
  float rotation[4];
  uint8_t flagBit0, flagBit2, spare[2];
};
static_assert(sizeof(AnimTemplateStartRequest) == 56);

class ObjectAnimComponent : public AnimComponentBase {
 public:
  ObjectAnimComponent();
  ~ObjectAnimComponent() override;

  virtual bool IsIdle() { return active.assetId == kAnimAssetNone; }
  virtual void OnUpdated() {}
  virtual bool CanPlayExitClip() { return true; }
  virtual void PlayExitClip(const AnimTagQuery& /*tags*/, const AnimAssetClip* /*clip*/) {}

  // The game object's facade: a sequence request carries the start time
  // and the asset id.
  void Start(const AnimTagQuery& tags, const AnimSequenceRequest& request) override;
  void Update(const AnimTagQuery& tags) override;
  bool IsFinished() override { return IsIdle(); }
  // The rows' layer weights: the value is the blend time of the row's
  // fade, below 0 the row clip's own fade-out time, 0 a stop at once
  // (ObjectAnimComponent_FadeOutRow).
  uint32_t RowCount() const override { return rowCount; }
  void SetLayerWeight(uint32_t row, float weight) override;

  bool requestPending = false;
  bool justStarted = false;
  bool clipChanged = false;
  AnimRequest requested, active;
  const AnimAsset* asset = nullptr;
  const AnimAssetClip* clip = nullptr;
  uint32_t animId = 0;
  float phase = 0.0f;
  float clipStart = 0.0f;
  uint32_t playFlags = 0;
  // One entry per row of the active asset (rowCount).
  uint32_t rowCount = 0;
  uint8_t* rowChanged = nullptr;
  AnimRowState* rows = nullptr;
  AssetQueryCache* rowQueries = nullptr;
  uint32_t* rowInstanceIds = nullptr;
  // The owner's model instance (the facade's `model` is the object's mesh).
  ModelInstance* instance = nullptr;
  uint32_t mainInstanceId = 0;
  uint32_t parentNodeKey = 0;
  uint32_t nodeId = 0;
  uint32_t nodeParam = 0;
  bool fadeInLinkOnNode = false;
  bool autoStop = true;
  bool nodeFlagVariant = true;
  bool removeNodeWhenIdle = false;
  bool sharedRowLayer = false;
  bool useExternalNode = false;
  uint32_t mainLayer = kObjectAnimMainLayer;
  uint32_t rowLayerBase = kObjectAnimRowLayer;
  GameObject* ownerObject = nullptr;
  bool mainPlayPending = false;
};

void ObjectAnimComponent_Construct(ObjectAnimComponent* component);
void ObjectAnimComponent_SetRequest(ObjectAnimComponent* component, const AnimTagQuery& tags,
                                    const AnimRequest& request);
void ObjectAnimComponent_Update(ObjectAnimComponent* component, const AnimTagQuery& tags);
void ObjectAnimComponent_FadeOutRow(ObjectAnimComponent* component, uint32_t row, float fadeTime);
AnimBlendNode* ObjectAnimComponent_GetNode(ObjectAnimComponent* component, bool create);
uint32_t ObjectAnimComponent_PlayOnLayer(ObjectAnimComponent* component, uint32_t flags, uint32_t layer,
                                         uint32_t animId, BlendLink* link, AnimBlendNode* parent, float phase);
// The play flags of a clip (timeline clip or row clip).
uint32_t ObjectAnimComponent_PlayFlags(const AnimAssetClip* clip, bool row);
// The weight link of a clip by its blend kind (fade-out time given).
BlendLink* ObjectAnimComponent_MakeLink(const AnimAssetClip* clip, float fadeOutTime, bool row);
// The fade-out rule: a positive time fades the instance out over time x
// its weight; otherwise it stops at once.
void ObjectAnimComponent_FadeOutInstance(AnimInstance* instance, float fadeTime);
