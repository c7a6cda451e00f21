// Animation assets: named pieces of authored animation behaviour that level
// and character data refer to by a 32-bit id. A sequence is a list of clips
// played one after another, rows of variations that play in parallel and an
// optional exit clip; a variation set is a pool of clips chosen at random,
// in order or by a random permutation, with random pauses between plays.
// A clip names no animation: its tags, merged with the tags of the object
// that plays it, find the animation (animation/assets/anim_tag_query.h).
//
//   AnimAsset* a = AnimAsset_FindById(id);            // -1: none
//   float t; const AnimAssetClip* c = AnimAsset_ClipAt(a, now - start, tags, &t);
//
// Assets arrive in "AXAT" chunks (AnimAssetList_Read, installed by
// AnimAssetChunks_Install) on the loader thread and live until
// AnimAsset_ClearAll; the registry and the tag use counts change under
// LoaderTablesScope.
#pragma once
#include <cstdint>

#include "foundation/containers/array.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"
#include "foundation/time/random.h"

class ChunkReader;
struct AnimLayerList;
using AnimTagQuery = AnimLayerList;  // animation/assets/anim_tag_query.h
struct ChunkHeader;
struct Animation;

// Clip flags.
constexpr uint32_t kAssetClipLoops = 0x1;
constexpr uint32_t kAssetClipFlag4 = 0x4;
constexpr uint32_t kAssetClipSeconds = 0x8;  // loopValue is f32 seconds
constexpr uint32_t kAssetClipFlag20 = 0x20;
constexpr uint32_t kAssetClipFixed = 0x40;   // plays fixedAnimId
constexpr uint32_t kAssetClipFullRoot = 0x80;
constexpr uint32_t kAssetClipFlag100 = 0x100;

constexpr float kAssetForever = 1e30f;
constexpr uint32_t kAnimAssetNone = 0xFFFFFFFFu;

class AnimAsset;

class AnimAssetClip {
 public:
  AnimAssetClip() = default;
  virtual ~AnimAssetClip() = default;
  AnimAssetClip(const AnimAssetClip&) = delete;
  AnimAssetClip& operator=(const AnimAssetClip&) = delete;
  // False when the record ends early (unknown version, short stream).
  virtual bool Read(ChunkReader* stream, AnimAsset* asset, int32_t legacy);

  uint32_t flags = 0x80;
  uint32_t loopValue = 0;  // a count, or f32 bits with kAssetClipSeconds
  uint32_t blendKind = 2;
  float blendTime = 0.2f;
  uint32_t fadeInEase = 0;
  float fadeOutTime = 0.0f;
  uint32_t fadeOutEase = 0;
  float weightMin = 0.0f;
  float weightMax = 1.0f;
  uint32_t fixedAnimId = 0;
  uint32_t extra = 0;
  IntArray tags;

  float LoopSeconds() const;
};

class AnimAssetWeightedClip : public AnimAssetClip {
 public:
  AnimAssetWeightedClip() { flags = 0; }
  bool Read(ChunkReader* stream, AnimAsset* asset, int32_t legacy) override;
  float weight = 1.0f;
};

struct AnimAssetRow {
  IntArray tags;
  uint32_t fixedAssetId = kAnimAssetNone;
  bool isFixed = false;
};

constexpr uint32_t kAnimAssetSequence = 0;
constexpr uint32_t kAnimAssetVariationSet = 1;

class AnimAsset {
 public:
  AnimAsset() = default;
  virtual ~AnimAsset();
  AnimAsset(const AnimAsset&) = delete;
  AnimAsset& operator=(const AnimAsset&) = delete;
  virtual bool Read(ChunkReader* stream, int32_t legacy);
  virtual AnimAssetClip* CreateClip() { return new AnimAssetClip(); }

  uint32_t kind = kAnimAssetSequence;
  uint32_t id = kAnimAssetNone;
  IntArray tags;
  Array<AnimAssetClip*> clips;  // owned
  AnimAssetRow* rows = nullptr;  // rowCount, owned
  uint32_t rowCount = 0;
  AnimAssetClip* exitClip = nullptr;  // owned
  uint32_t propSetKey = 0;
};

// Select modes.
constexpr uint32_t kVariationPermutation = 1;
constexpr uint32_t kVariationInOrder = 2;

class AnimAssetVariationSet : public AnimAsset {
 public:
  AnimAssetVariationSet() { kind = kAnimAssetVariationSet; }
  bool Read(ChunkReader* stream, int32_t legacy) override;
  AnimAssetClip* CreateClip() override { return new AnimAssetWeightedClip(); }

  float delayMax = 30.0f;
  float delayMin = 10.0f;
  float totalWeight = 0.0f;
  float fadeStartDistance = 58.904865f;
  float maxDistance = 70.685837f;
  uint32_t selectMode = 0;
  bool hasMaxDistance = false;
};

// What a row remembers between choices of a variation set.
struct AnimClipSelection {
  const AnimAssetClip* last = nullptr;
  RandomSequence sequence;
  bool hasSequence = false;
};

// ---- the registry -----------------------------------------------------------------------

AnimAsset* AnimAsset_FindById(uint32_t id);
// The hold test: a sequence whose clip list is not empty and whose first
// clip is there.
inline bool AnimAsset_IsHoldPose(const AnimAsset* asset) {
  return asset && asset->kind == kAnimAssetSequence && asset->clips.count != 0 && asset->clips.items[0] != nullptr;
}
// Registers under the asset's id and enters it in the asset query table.
// False (nothing entered) while the registry is cleared or walked, or when
// the id is present: the caller destroys the asset.
bool AnimAsset_Register(AnimAsset* asset);
// Destroys every asset, empties the asset query table and destroys the
// auxiliary object (the AI world's).
void AnimAsset_ClearAll();
uint32_t AnimAsset_Count();
// The object AnimAsset_ClearAll destroys with the assets (the AI world
// hands it over); a previous one is destroyed.
class AnimAssetAuxiliary {
 public:
  virtual ~AnimAssetAuxiliary() = default;
};
void AnimAsset_SetAuxiliary(AnimAssetAuxiliary* object);

// ---- "AXAT" -----------------------------------------------------------------------------

// Reads the asset list of a chunk (header version 0-3; 4 and up: nothing
// read, false) and registers each asset; refused assets are destroyed.
bool AnimAssetList_Read(const ChunkHeader& header, ChunkReader* stream);
void AnimAssetChunks_Install();

// ---- timing and root motion -------------------------------------------------------------

// The animation clip a clip plays for the tags (null: none).
const Animation* AnimClip_FindAnimation(const AnimAssetClip* clip, const AnimTagQuery& tags);
float AnimClip_PlayTime(const AnimAssetClip* clip, const AnimAssetClip* next, const AnimTagQuery& tags,
                        const Animation* animation);
// A clip's start phase (time in clip over its length) brought into (0, 1]
// by whole cycles; phases up to 1 stay as they are. A clip started long
// after its end has a phase of millions of cycles: they are dropped in one
// step, not one at a time.
float AnimClip_WrapStartPhase(float phase);
const AnimAssetClip* AnimAsset_ClipAt(const AnimAsset* asset, float t, const AnimTagQuery& tags,
                                      float* outTimeInClip);
float AnimAsset_TotalDuration(const AnimAsset* asset, const AnimTagQuery& tags);
bool AnimAsset_RootMotion(const AnimAsset* asset, float t, const AnimTagQuery& tags, Vec3* outTranslation,
                          Quat* outRotation);
bool AnimAsset_RootPositionAt(const AnimAsset* asset, float t, const AnimTagQuery& tags, Vec3* outPoint);
bool AnimAsset_RootVelocityAt(const AnimAsset* asset, float t, const AnimTagQuery& tags, Vec3* outVelocity,
                              float* outValue);
// The next clip of a variation set (null: none); remembered in selection.
const AnimAssetClip* AnimAsset_SelectClip(const AnimAsset* asset, AnimClipSelection* selection);
