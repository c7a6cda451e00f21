/*
 * Accumulates weighted bone transforms and three root-motion channels into one pose, one write at
 * a time. The header word holds the counts and flags, while two bit masks tell which bones hold
 * data and whether that data is an additive delta. A write first looks at that state: an empty
 * bone or unflagged channel is replaced, and one that holds data is mixed or added to. A partial
 * absolute write with no matching base is refused and leaves kPoseIncomplete set. Prepare must
 * size the buffer first, because the per-bone writes return silently without bones or on an index
 * past the count.
 */
#include "animation/playback/pose_buffer.h"

#include <cmath>
#include <cstring>

#include "foundation/memory/heap.h"

namespace {
void PoseBufferResetFields(PoseBuffer* b, uint32_t count) {
  b->header = count & 0xFF;
  std::memset(b->setMask, 0, sizeof(b->setMask));
  std::memset(b->additiveMask, 0xFF, sizeof(b->additiveMask));
  b->translation = Vec3{0, 0, 0};
  b->turnAxis = Vec3{0, 0, 1};
  b->turnRate = 0.0f;
  b->rootPosition = Vec3{0, 0, 0};
  b->rootRotation = Quat_Identity();
}

// Marks a bone after its data is written and keeps the counts in step with the masks. With 40
// bones, three of them set and one of those additive, the low header bytes read 0x010328. Counts
// stop at 128, so no byte carries into the next.
void PoseBufferMarkSet(PoseBuffer* b, uint32_t bone, bool additive) {
  // Bone 37 lands in word 1 (37 >> 5) with bit 0x20 (1 << 5).
  const uint32_t word = bone >> 5, bit = 1u << (bone & 31);
  if (!(b->setMask[word] & bit)) {
    b->setMask[word] |= bit;
    b->header += 0x100;
    if (additive) {
      b->additiveMask[word] |= bit;
      b->header += 0x10000;
    } else {
      b->additiveMask[word] &= ~bit;
    }
  } else if (!additive && (b->additiveMask[word] & bit)) {
    // Absolute data over a delta turns the bone absolute. The reverse does not happen here: an
    // additive write to a set absolute bone leaves its kind alone.
    b->additiveMask[word] &= ~bit;
    b->header -= 0x10000;
  }
}

void PoseBufferMarkSetAdditive(PoseBuffer* b, uint32_t bone) {
  const uint32_t word = bone >> 5, bit = 1u << (bone & 31);
  if (b->setMask[word] & bit) return;
  b->setMask[word] |= bit;
  b->additiveMask[word] |= bit;
  b->header += 0x10100;
}

// The blend rule's precondition: same kind on a set bone, or additive data
// on an empty one.
enum PoseBlendCase { kPoseBlendCopy, kPoseBlendMix, kPoseBlendFromIdentity, kPoseBlendRefuse };
// Full weight is tested first because it needs no base, so it is never refused. At w 0.5 an empty
// bone accepts a delta, which can fade in from identity, but refuses absolute data.
PoseBlendCase PoseBufferBlendCase(const PoseBuffer* b, uint32_t bone, bool additive, float w) {
  if (w >= 1.0f) return kPoseBlendCopy;
  if (PoseBuffer_IsSet(b, bone)) return PoseBuffer_IsAdditive(b, bone) == additive ? kPoseBlendMix : kPoseBlendRefuse;
  return additive ? kPoseBlendFromIdentity : kPoseBlendRefuse;
}

// The root channels have no kind mask of their own, so the kind of bone 0 decides for them.
bool PoseBufferRootBlendRefused(PoseBuffer* b, bool additive, float w) {
  if (w < 1.0f && !additive && PoseBuffer_IsSet(b, 0) && PoseBuffer_IsAdditive(b, 0)) {
    b->header |= kPoseIncomplete;
    return true;
  }
  return false;
}

// Splits an axis times rate vector back into unit axis and rate. A zero vector keeps the previous
// axis, which avoids dividing by zero, and sets the rate to 0.
void PoseBufferSetTurnVector(PoseBuffer* b, const Vec3& v) {
  const float len = Vec3_Length(v);
  if (len > 0.0f) b->turnAxis = Vec3_Scale(v, 1.0f / len);
  b->turnRate = len;
}
}  // namespace

PoseBuffer::~PoseBuffer() { Heap_Free(bones); }

bool PoseBuffer_Prepare(PoseBuffer* buffer, uint32_t boneCount) {
  if (boneCount > kPoseBufferMaxBones) {
    PoseBuffer_Reset(buffer);
    return false;
  }
  // A matching count returns with the old pose, masks and flags intact; starting a fresh frame
  // takes PoseBuffer_ClearFrame.
  if (PoseBuffer_BoneCount(buffer) == boneCount && (buffer->bones || boneCount == 0)) return true;
  // The count drops to 0 before allocating, so a failed allocation leaves a consistent empty
  // buffer.
  PoseBuffer_Reset(buffer);
  if (boneCount == 0) return true;
  buffer->bones = static_cast<BoneTransform*>(Heap_AllocArray(sizeof(BoneTransform), boneCount));
  if (!buffer->bones) return false;
  for (uint32_t i = 0; i < boneCount; ++i) buffer->bones[i] = BoneTransform{Vec3{0, 0, 0}, Quat_Identity()};
  PoseBufferResetFields(buffer, boneCount);
  return true;
}

void PoseBuffer_Reset(PoseBuffer* buffer) {
  Heap_Free(buffer->bones);
  buffer->bones = nullptr;
  PoseBufferResetFields(buffer, 0);
}

void PoseBuffer_ClearFrame(PoseBuffer* buffer) {
  // The bone count, kPoseComplete and kPoseWorldSpace survive. Old bone and channel values stay in
  // memory too, and the cleared marks make the next write replace them instead of mixing.
  buffer->header &= ~(0xFFFF00u | kPoseHasTranslation | kPoseHasTurn | kPoseHasTransform | kPoseIncomplete);
  std::memset(buffer->setMask, 0, sizeof(buffer->setMask));
  std::memset(buffer->additiveMask, 0xFF, sizeof(buffer->additiveMask));
}

bool PoseBuffer_CopyFrom(PoseBuffer* buffer, const PoseBuffer* source) {
  if (buffer == source) return true;
  const uint32_t n = PoseBuffer_BoneCount(source);
  // Failure here leaves the destination emptied, not holding its former pose.
  if (!PoseBuffer_Prepare(buffer, n)) return false;
  BoneTransform* keep = buffer->bones;
  buffer->header = source->header;
  std::memcpy(buffer->setMask, source->setMask, sizeof(buffer->setMask));
  std::memcpy(buffer->additiveMask, source->additiveMask, sizeof(buffer->additiveMask));
  buffer->translation = source->translation;
  buffer->turnAxis = source->turnAxis;
  buffer->turnRate = source->turnRate;
  buffer->rootPosition = source->rootPosition;
  buffer->rootRotation = source->rootRotation;
  buffer->bones = keep;
  if (n && source->bones) std::memcpy(buffer->bones, source->bones, sizeof(BoneTransform) * n);
  return true;
}

// Does not mark the bone as set; PoseBuffer_BlendRotation does. For one bone the translation must
// therefore come first: a delta of (4, 0, 0) at w 0.25 on an empty bone gives (1, 0, 0), but after
// the rotation it would mix with whatever position was left there.
void PoseBuffer_BlendTranslation(PoseBuffer* b, uint32_t bone, const Vec3& t, bool additive, float w) {
  if (bone >= PoseBuffer_BoneCount(b) || !b->bones) return;
  Vec3& dst = b->bones[bone].position;
  switch (PoseBufferBlendCase(b, bone, additive, w)) {
    case kPoseBlendCopy: dst = t; break;
    case kPoseBlendMix: dst = Vec3_Add(Vec3_Scale(dst, 1.0f - w), Vec3_Scale(t, w)); break;
    case kPoseBlendFromIdentity: dst = Vec3_Scale(t, w); break;
    case kPoseBlendRefuse: b->header |= kPoseIncomplete; break;
  }
}

void PoseBuffer_BlendRotation(PoseBuffer* b, uint32_t bone, const Quat& q, bool additive, float w) {
  if (bone >= PoseBuffer_BoneCount(b) || !b->bones) return;
  Quat& dst = b->bones[bone].rotation;
  switch (PoseBufferBlendCase(b, bone, additive, w)) {
    case kPoseBlendCopy: dst = q; break;
    case kPoseBlendMix: {
      const Quat old = dst;
      Quat_Slerp(&dst, old, q, w);
      break;
    }
    case kPoseBlendFromIdentity: Quat_NlerpFromIdentity(&dst, q, w); break;
    // Returns before the marking step, so a refused bone keeps its data and its kind.
    case kPoseBlendRefuse: b->header |= kPoseIncomplete; return;
  }
  PoseBufferMarkSet(b, bone, additive);
}

void PoseBuffer_AddTranslation(PoseBuffer* b, uint32_t bone, const Vec3& t, float w) {
  if (bone >= PoseBuffer_BoneCount(b) || !b->bones) return;
  BoneTransform& dst = b->bones[bone];
  if (PoseBuffer_IsSet(b, bone)) {
    Vec3 r;
    // The offset is taken in the bone's current frame, so it has to be added before the rotation
    // changes. With a rotation that takes x to y, a bone at (1, 0, 0) given (2, 0, 0) at w 0.5
    // moves to (1, 1, 0).
    Quat_RotateVec3(dst.rotation, &r, t);
    dst.position = Vec3_Add(dst.position, w < 1.0f ? Vec3_Scale(r, w) : r);
  } else {
    dst.position = w >= 1.0f ? t : Vec3_Scale(t, w);
  }
}

void PoseBuffer_AddRotation(PoseBuffer* b, uint32_t bone, const Quat& q, float w) {
  if (bone >= PoseBuffer_BoneCount(b) || !b->bones) return;
  Quat s = q;
  if (w < 1.0f) Quat_NlerpFromIdentity(&s, q, w);
  BoneTransform& dst = b->bones[bone];
  if (PoseBuffer_IsSet(b, bone)) {
    const Quat old = dst.rotation;
    Quat_Mul(old, &dst.rotation, s);
  } else {
    dst.rotation = s;
    PoseBufferMarkSetAdditive(b, bone);
  }
}

void PoseBuffer_BlendBone(PoseBuffer* b, uint32_t bone, const BoneTransform& t, bool additive, float w) {
  if (bone >= PoseBuffer_BoneCount(b) || !b->bones) return;
  // Checked once for both halves, so a refusal leaves position and rotation untouched.
  if (PoseBufferBlendCase(b, bone, additive, w) == kPoseBlendRefuse) {
    b->header |= kPoseIncomplete;
    return;
  }
  PoseBuffer_BlendTranslation(b, bone, t.position, additive, w);
  PoseBuffer_BlendRotation(b, bone, t.rotation, additive, w);
}

void PoseBuffer_AddBone(PoseBuffer* b, uint32_t bone, const BoneTransform& t, float w) {
  if (bone >= PoseBuffer_BoneCount(b) || !b->bones) return;
  BoneTransform& dst = b->bones[bone];
  if (PoseBuffer_IsSet(b, bone)) {
    Vec3 r;
    // Uses the rotation as it was before this delta; multiplying first would swing the offset by
    // the new rotation.
    Quat_RotateVec3(dst.rotation, &r, t.position);
    Quat s = t.rotation;
    if (w < 1.0f) {
      r = Vec3_Scale(r, w);
      Quat_NlerpFromIdentity(&s, t.rotation, w);
    }
    dst.position = Vec3_Add(dst.position, r);
    const Quat old = dst.rotation;
    Quat_Mul(old, &dst.rotation, s);
    return;
  }
  if (w >= 1.0f) {
    dst = t;
  } else {
    dst.position = Vec3_Scale(t.position, w);
    Quat_NlerpFromIdentity(&dst.rotation, t.rotation, w);
  }
  PoseBufferMarkSetAdditive(b, bone);
}

// Both ends are inclusive, and a range reaching past the bone count is rejected whole. Set bones
// keep their data; filled ones become absolute, which gives later partial absolute blends a base.
void PoseBuffer_FillFromBind(PoseBuffer* b, const SkinnedModel* skeleton, uint32_t first, uint32_t last) {
  const uint32_t n = PoseBuffer_BoneCount(b);
  if (!skeleton || !b->bones || first >= n || last >= n) return;
  for (uint32_t i = first; i <= last; ++i) {
    if (PoseBuffer_IsSet(b, i)) continue;
    b->bones[i] = (skeleton->local && int32_t(i) < skeleton->boneCount) ? skeleton->local[i]
                                                                        : BoneTransform{Vec3{0, 0, 0}, Quat_Identity()};
    PoseBufferMarkSet(b, i, false);
  }
}

// ---- Root-motion channels ----------------------------------------------------------

void PoseBuffer_AddRootTranslation(PoseBuffer* b, const Vec3& v, float w) {
  if (!(b->header & kPoseHasTranslation)) b->translation = Vec3_Scale(v, w);
  else b->translation = Vec3_Add(b->translation, w >= 1.0f ? v : Vec3_Scale(v, w));
  b->header |= kPoseHasTranslation;
}

void PoseBuffer_BlendRootTranslation(PoseBuffer* b, const Vec3& v, bool additive, float w, bool spherical) {
  if (!(b->header & kPoseHasTranslation)) {
    b->translation = Vec3_Scale(v, w);
  } else if (w >= 1.0f) {
    b->translation = v;
  } else if (!PoseBufferRootBlendRefused(b, additive, w)) {
    if (!spherical) {
      b->translation = Vec3_Add(Vec3_Scale(b->translation, 1.0f - w), Vec3_Scale(v, w));
    } else {
      const Vec3 T = b->translation;
      const float m = Vec3_Length(T), r = Vec3_Length(v);
      // Spherical mode blends length and direction separately. From (2, 0, 0) to (0, 4, 0) at w
      // 0.5 the length is 3 and the direction lies halfway along the arc, about (2.12, 2.12, 0),
      // where the linear mix gives (1, 2, 0).
      const float len = (m == r || w <= 0.0f) ? m : (1.0f - w) * m + w * r;
      Vec3 dir{0, 0, 0};
      if (m != 0.0f && len != 0.0f) {
        const Vec3 from = Vec3_Scale(T, 1.0f / m);
        // A zero target has no direction, so the current one is kept while the length shrinks.
        const Vec3 to = r != 0.0f ? Vec3_Scale(v, 1.0f / r) : from;
        Quat arc, part;
        Quat_FromTwoVectors(&arc, from, to);
        // The fraction w of the shortest arc.
        Vec3 axis;
        const float angle = Quat_ToAxisAngle(arc, &axis);
        Quat_FromAxisAngle(&part, axis, angle * w);
        Quat_RotateVec3(part, &dir, from);
      } else if (m == 0.0f && r != 0.0f) {
        // With no current direction the target's is taken whole, and the length grows from 0 to w
        // * r.
        dir = Vec3_Scale(v, 1.0f / r);
      }
      b->translation = Vec3_Scale(dir, len);
    }
  }
  b->header |= kPoseHasTranslation;
}

void PoseBuffer_BlendRootTranslationToZero(PoseBuffer* b, float w) {
  // An unflagged channel is zeroed because its value may be left from an earlier frame.
  if (!(b->header & kPoseHasTranslation) || w >= 1.0f) b->translation = Vec3{0, 0, 0};
  else b->translation = Vec3_Scale(b->translation, 1.0f - w);
  b->header |= kPoseHasTranslation;
}

void PoseBuffer_AddRootTurn(PoseBuffer* b, const Vec3& axis, float rate, float w) {
  if (!(b->header & kPoseHasTurn)) {
    b->turnAxis = axis;
    b->turnRate = rate * w;
  } else {
    const Vec3 add = Vec3_Scale(axis, w >= 1.0f ? rate : rate * w);
    // Turns add as axis times rate vectors, so equal and opposite turns cancel to rate 0.
    PoseBufferSetTurnVector(b, Vec3_Add(Vec3_Scale(b->turnAxis, b->turnRate), add));
  }
  b->header |= kPoseHasTurn;
}

void PoseBuffer_BlendRootTurn(PoseBuffer* b, const Vec3& axis, float rate, bool additive, float w) {
  if (!(b->header & kPoseHasTurn)) {
    b->turnAxis = axis;
    b->turnRate = rate * w;
  } else if (w >= 1.0f) {
    b->turnAxis = axis;
    b->turnRate = rate;
  } else if (!PoseBufferRootBlendRefused(b, additive, w)) {
    // Turns of rate 1 and 3 about the same axis at w 0.5 give 0.5 + 1.5 = 2.
    PoseBufferSetTurnVector(b, Vec3_Add(Vec3_Scale(b->turnAxis, (1.0f - w) * b->turnRate), Vec3_Scale(axis, w * rate)));
  }
  b->header |= kPoseHasTurn;
}

void PoseBuffer_BlendRootTurnToZero(PoseBuffer* b, float w) {
  // Only the rate fades; the axis is kept.
  if (!(b->header & kPoseHasTurn) || w >= 1.0f) b->turnRate = 0.0f;
  else b->turnRate *= 1.0f - w;
  b->header |= kPoseHasTurn;
}

void PoseBuffer_AddRootTransform(PoseBuffer* b, const Vec3& p, const Quat& q, float w) {
  if (!(b->header & kPoseHasTransform)) {
    b->rootPosition = Vec3_Scale(p, w);
    Quat_NlerpFromIdentity(&b->rootRotation, q, w);
  } else {
    const Quat old = b->rootRotation;
    if (w >= 1.0f) {
      // Unlike a bone offset, the root offset is added as it stands, without turning it by the
      // accumulated rotation.
      b->rootPosition = Vec3_Add(b->rootPosition, p);
      Quat_Mul(old, &b->rootRotation, q);
    } else {
      Quat s;
      Quat_NlerpFromIdentity(&s, q, w);
      b->rootPosition = Vec3_Add(b->rootPosition, Vec3_Scale(p, w));
      Quat_Mul(old, &b->rootRotation, s);
    }
  }
  b->header |= kPoseHasTransform;
}

void PoseBuffer_BlendRootTransform(PoseBuffer* b, const Vec3& p, const Quat& q, bool additive, float w) {
  if (!(b->header & kPoseHasTransform)) {
    b->rootPosition = Vec3_Scale(p, w);
    Quat_NlerpFromIdentity(&b->rootRotation, q, w);
  } else if (w >= 1.0f) {
    b->rootPosition = p;
    b->rootRotation = q;
  } else if (!PoseBufferRootBlendRefused(b, additive, w)) {
    b->rootPosition = Vec3_Lerp(b->rootPosition, p, w);
    const Quat old = b->rootRotation;
    Quat_Slerp(&b->rootRotation, old, q, w);
  }
  b->header |= kPoseHasTransform;
}

void PoseBuffer_BlendRootTransformToIdentity(PoseBuffer* b, float w) {
  if (!(b->header & kPoseHasTransform) || w >= 1.0f) {
    b->rootPosition = Vec3{0, 0, 0};
    b->rootRotation = Quat_Identity();
  } else {
    b->rootPosition = Vec3_Scale(b->rootPosition, 1.0f - w);
    const Quat old = b->rootRotation;
    Quat_Slerp(&b->rootRotation, old, Quat_Identity(), w);
  }
  b->header |= kPoseHasTransform;
}

// ---- Quaternion helpers ---------------------------------------------------------------

Quat* Quat_NlerpFromIdentity(Quat* out, const Quat& q, float t) {
  // q and its negation are the same rotation, and the one with non-negative w lies nearer the
  // identity. For q = (0, 0, 0, -1) at t 0.5 the unflipped sum would be all zero, with nothing to
  // normalise.
  const Quat s = q.w < 0.0f ? Quat_Negate(q) : q;
  *out = Quat{t * s.x, t * s.y, t * s.z, (1.0f - t) + t * s.w};
  return Quat_Normalize(out);
}

// The result is built in r before out is written, so out may be v itself.
Vec4* Quat_RotateVec4(const Quat& q, Vec4* out, const Vec4& v) {
  Vec3 r;
  Quat_RotateVec3(q, &r, Vec3{v.x, v.y, v.z});
  *out = Vec4{r.x, r.y, r.z, v.w};
  return out;
}

// Scaling w along with the rest keeps a plane equation valid: (0, 0, 2, 6) becomes (0, 0, 1, 3)
// and 2 is returned.
float Vec4_NormalizeXYZ(Vec4* v) {
  const float len = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  if (len != 0.0f && !std::isnan(len)) {
    const float inv = 1.0f / len;
    v->x *= inv;
    v->y *= inv;
    v->z *= inv;
    v->w *= inv;
  }
  return len;
}
