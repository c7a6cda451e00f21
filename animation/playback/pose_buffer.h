// The per-bone blend accumulator of an animation set: one parent-local (or
// world-space) transform per bone, a mask of the bones that hold data and a
// mask of the bones whose data is an additive delta, and three root-motion
// channels (translation velocity, turn, root transform).
//
//   PoseBuffer pose;
//   PoseBuffer_Prepare(&pose, skeleton->boneCount);
//   PoseBuffer_BlendRotation(&pose, 3, q, false, 0.5f);   // over what is there
//   if (pose.header & kPoseIncomplete) ...                 // nothing to blend with
//   PoseBuffer_Reset(&pose);
#pragma once
#include <cstdint>

#include "foundation/math/quat.h"
#include "foundation/math/vec.h"
#include "resources/models/skinned_model.h"

// The masks hold 128 bones: larger skeletons are refused at binding.
constexpr uint32_t kPoseBufferMaxBones = 128;

// Header bits: the low three bytes count bones, set bones and additive bones.
constexpr uint32_t kPoseComplete = 0x1000000;      // unset bones filled from the bind pose
constexpr uint32_t kPoseWorldSpace = 0x2000000;    // bone transforms are world-space
constexpr uint32_t kPoseHasTranslation = 0x8000000;
constexpr uint32_t kPoseHasTurn = 0x10000000;
constexpr uint32_t kPoseHasTransform = 0x20000000;
constexpr uint32_t kPoseIncomplete = 0x40000000;   // a partial weight met nothing to blend with

struct PoseBuffer {
  uint32_t header = 0;
  uint32_t setMask[4] = {};
  uint32_t additiveMask[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  Vec3 translation{0, 0, 0};
  Vec3 turnAxis{0, 0, 1};
  float turnRate = 0.0f;
  Vec3 rootPosition{0, 0, 0};
  Quat rootRotation{0, 0, 0, 1};
  BoneTransform* bones = nullptr;  // owned, bone count entries

  PoseBuffer() = default;
  ~PoseBuffer();
  PoseBuffer(const PoseBuffer&) = delete;
  PoseBuffer& operator=(const PoseBuffer&) = delete;
};

inline uint32_t PoseBuffer_BoneCount(const PoseBuffer* b) { return b->header & 0xFF; }
inline uint32_t PoseBuffer_SetCount(const PoseBuffer* b) { return (b->header >> 8) & 0xFF; }
inline uint32_t PoseBuffer_AdditiveCount(const PoseBuffer* b) { return (b->header >> 16) & 0xFF; }
inline bool PoseBuffer_IsSet(const PoseBuffer* b, uint32_t bone) {
  return bone < 128 && (b->setMask[bone >> 5] >> (bone & 31)) & 1u;
}
inline bool PoseBuffer_IsAdditive(const PoseBuffer* b, uint32_t bone) {
  return bone < 128 && (b->additiveMask[bone >> 5] >> (bone & 31)) & 1u;
}

// Re-allocates the bones and resets everything when the count differs from
// the header's (counts above 128 are refused: false, buffer emptied).
bool PoseBuffer_Prepare(PoseBuffer* buffer, uint32_t boneCount);
// Frees the bones; header, masks and channels back to their start values.
void PoseBuffer_Reset(PoseBuffer* buffer);
// The per-frame reset of a blend node: counts, set mask, additive mask all
// ones, the root-motion and incomplete flags cleared.
void PoseBuffer_ClearFrame(PoseBuffer* buffer);
// Duplicates header, masks, channels and bones (false on no memory).
bool PoseBuffer_CopyFrom(PoseBuffer* buffer, const PoseBuffer* source);

void PoseBuffer_BlendTranslation(PoseBuffer* b, uint32_t bone, const Vec3& t, bool additive, float w);
void PoseBuffer_BlendRotation(PoseBuffer* b, uint32_t bone, const Quat& q, bool additive, float w);
void PoseBuffer_AddTranslation(PoseBuffer* b, uint32_t bone, const Vec3& t, float w);
// Post-multiplies the rotation (reduced to w from the identity below 1); an
// empty bone takes it and becomes set and additive.
void PoseBuffer_AddRotation(PoseBuffer* b, uint32_t bone, const Quat& q, float w);
void PoseBuffer_BlendBone(PoseBuffer* b, uint32_t bone, const BoneTransform& t, bool additive, float w);
void PoseBuffer_AddBone(PoseBuffer* b, uint32_t bone, const BoneTransform& t, float w);
void PoseBuffer_FillFromBind(PoseBuffer* b, const SkinnedModel* skeleton, uint32_t first, uint32_t last);

// Root-motion channels.
void PoseBuffer_AddRootTranslation(PoseBuffer* b, const Vec3& v, float w);
void PoseBuffer_BlendRootTranslation(PoseBuffer* b, const Vec3& v, bool additive, float w, bool spherical);
void PoseBuffer_BlendRootTranslationToZero(PoseBuffer* b, float w);
void PoseBuffer_AddRootTurn(PoseBuffer* b, const Vec3& axis, float rate, float w);
void PoseBuffer_BlendRootTurn(PoseBuffer* b, const Vec3& axis, float rate, bool additive, float w);
// The turn rate towards 0: first writer or w >= 1 gives 0, else rate x (1 - w).
void PoseBuffer_BlendRootTurnToZero(PoseBuffer* b, float w);
void PoseBuffer_AddRootTransform(PoseBuffer* b, const Vec3& p, const Quat& q, float w);
void PoseBuffer_BlendRootTransform(PoseBuffer* b, const Vec3& p, const Quat& q, bool additive, float w);
void PoseBuffer_BlendRootTransformToIdentity(PoseBuffer* b, float w);

// (1 - t) x identity + t x q (q negated when its w is negative), normalised.
Quat* Quat_NlerpFromIdentity(Quat* out, const Quat& q, float t);
// Rotates the first three components of v by q; w is kept.
Vec4* Quat_RotateVec4(const Quat& q, Vec4* out, const Vec4& v);
// Divides all four components by the length of the first three (when that
// length is not 0 and not NaN) and returns that length.
float Vec4_NormalizeXYZ(Vec4* v);
