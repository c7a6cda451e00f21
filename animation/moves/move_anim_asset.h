// The animation part of a move that plays an animation asset: it picks the
// asset's clip at the elapsed time, plays it on the owner's model under the
// owner's animation component node with the fade link the clip asks for,
// starts the owner's face clip of the same name, answers the root-motion
// questions of the blends and fades or stops its animation when released.
//
//   AssetMoveAnim part;
//   MoveAnim_Construct(&part, component, assetId, layer, 0);
//   move->anim = &part;                    // the move starts and advances it
#pragma once
#include <cstdint>

#include "animation/assets/anim_asset.h"
#include "animation/moves/engine_move.h"
#include "entity/objects/services/object_model.h"

class AnimInstance;
struct Animation;
using AnimClip = Animation;
class ObjectAnimComponent;

// Part flag bits.
constexpr uint32_t kMoveAnimReportPlayState = 0x2;
constexpr uint32_t kMoveAnimKeepInstance = 0x4;
constexpr uint32_t kMoveAnimNoRootChannelsA = 0x8;
constexpr uint32_t kMoveAnimNoRootChannelsB = 0x10;

class AssetMoveAnim : public MoveAnim {
 public:
  AssetMoveAnim() = default;
  void Reset() override;
  bool Start(ModelInstance* model, bool persistent) override;
  bool Advance(float dt) override;
  void Release() override;
  float NormalisedTime() const override;
  bool SampleRoot(float t, Vec3* position, Quat* rotation) override;
  bool RootAngularVelocity(float t, Vec3* axis, float* angle) override;
  bool RootVelocity(Vec3* velocity) override;

  // The move whose manager names the owner (its GUID finds the face set).
  EngineMove* ownerMove = nullptr;
  uint32_t animHash = 0;
  uint32_t layer = 0;
  uint32_t value = 0;
  ModelInstance* model = nullptr;
  uint32_t instanceId = 0;
  float fadeInTime = 0.2f;
  float fadeOutTime = 0.0f;
  float reserved[2] = {1.0f, -1.0f};
  uint32_t flags = kMoveAnimReportPlayState;
  ObjectAnimComponent* component = nullptr;  // the owner's, or null
  const AnimAsset* asset = nullptr;
  AnimTagQuery tagQuery;
  const AnimAssetClip* currentClip = nullptr;
  float duration = 0.0f;
  float elapsed = 0.0f;
};

// Finds the asset; with one, tags (may be null: the default query) fill the
// tag query and duration is the asset's total.
void MoveAnim_Construct(AssetMoveAnim* part, ObjectAnimComponent* component, uint32_t assetId, uint32_t layer,
                        uint32_t value, const AnimTagQuery* tags = nullptr);
bool MoveAnim_Start(AssetMoveAnim* part, bool flag, ModelInstance* model);
bool MoveAnim_Advance(AssetMoveAnim* part, float dt);
void MoveAnim_Reset(AssetMoveAnim* part);
void MoveAnim_Release(AssetMoveAnim* part);
bool MoveAnim_PlayClip(AssetMoveAnim* part, const AnimAssetClip* clip, float timeInClip, ModelInstance* model);
bool MoveAnim_SampleRoot(AssetMoveAnim* part, float t, Vec3* position, Quat* rotation);
bool MoveAnim_RootVelocity(AssetMoveAnim* part, float t, Vec3* out);
AnimInstance* MoveAnim_GetInstance(const AssetMoveAnim* part);
const AnimClip* MoveAnim_GetClip(const AssetMoveAnim* part);
float MoveAnim_NormalisedTime(const AssetMoveAnim* part);
void MoveAnim_SetFadeTimes(AssetMoveAnim* part);
