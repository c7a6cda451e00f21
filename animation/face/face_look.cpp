// Eye and lid turning from the face rig's look rows.
#include "animation/face/face_look.h"

#include "animation/face/face_data.h"
#include "animation/playback/pose_buffer.h"
#include "resources/async_loader.h"
#include "resources/models/skinned_model.h"

namespace {
// Turns gaze, vergence and lid inputs into bone rotations laid over a finished pose. Construction
// hooks the modifier onto a model and derives one reference rotation from the bind skeleton; each
// pose pass then looks up the rig again under the loader's table lock, limits yaw first and pitch
// by the resulting yaw, and blends the rotation into the pose by weight. The inputs are plain
// fields that must be written before the pose is evaluated.
float FaceLook_Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

float FaceLook_Toward(float start, float target, float t) {
  if (t <= 0.0f || start == target) return start;
  if (t >= 1.0f) return target;
  return (1.0f - t) * start + t * target;
}

FaceLookModifier::~FaceLookModifier() {
  // The model pointer is null once the model has gone, as OnOwnerDestroyed clears it, so the two
  // may be destroyed in either order.
  if (model) ModelInstance_RemoveController(model, this);
}

void FaceLookModifier::ModifyPose(ModelInstance*, int32_t boneLimit) {
  FaceLookModifier_ModifyPose(this, 0, boneLimit);
}

FaceLookModifier* FaceLookModifier_Construct(ModelInstance* model, uint32_t rigId) {
  auto* m = new FaceLookModifier;
  m->model = model;
  m->rigId = rigId;
  if (model) {
    ModelInstance_AddUpdater(model, m);
    ModelInstance_AddSecondaryUpdater(model, m);
  }
  LoaderTablesScope lock;
  const FaceRig* rig = FaceRig_Find(rigId);
  const SkinnedModel* s = model ? model->skeletons[0] : nullptr;
  // The modifier is returned, already registered, on every early exit here; its reference rotation
  // then stays at identity.
  if (!rig || rig->lookRowCount == 0 || !s || !s->parents || !s->local) return m;
  const uint32_t first = rig->lookRows[0].boneIndex;
  if (first >= uint32_t(s->boneCount)) return m;
  int32_t index = s->parents[first];
  if (index < 0 || index >= s->boneCount) return m;
  Quat acc = s->local[index].rotation;
  // Multiplies each ancestor on the left up to and including bone 0. The guard ends the walk after
  // boneCount steps, should the parent indices form a loop.
  for (int32_t guard = 0; index > 0 && index < s->boneCount && guard < s->boneCount; ++guard) {
    index = s->parents[index];
    if (index < 0 || index >= s->boneCount) break;
    Quat_Mul(s->local[index].rotation, &acc, acc);
  }
  m->referenceRotation = acc;
  return m;
}

void FaceLookModifier_ModifyPose(FaceLookModifier* m, int32_t first, int32_t last) {
  LoaderTablesScope lock;
  const FaceRig* rig = FaceRig_Find(m->rigId);
  const SkinnedModel* s = m->model ? m->model->skeletons[0] : nullptr;
  PoseBuffer* pose = m->model ? ModelInstance_Pose(m->model) : nullptr;
  if (!rig || !s || !s->local || !(m->weight > 0.0f) || rig->lookRowCount == 0 || !pose || !pose->bones) return;
  const uint32_t count = PoseBuffer_BoneCount(pose);
  if (count == 0) return;
  const Quat r = m->referenceRotation;
  const Quat rc = Quat_Conjugate(r);
  const float v = m->vergence * 1.7453293f;
  for (uint32_t i = 0; i < rig->lookRowCount; ++i) {
    const FaceLookRow& row = rig->lookRows[i];
    // Compared in 64 bits so that a large unsigned index does not turn negative against the signed
    // bounds.
    if (int64_t(row.boneIndex) < first || int64_t(row.boneIndex) > last) continue;
    const bool side1 = (row.flags & kFaceLookSide1) != 0;
    const float rawYaw = rig->yawRange * m->yawInput;
    // The two sides have mirrored limits and opposite vergence. With the default limits and
    // yawInput 1, side 1 stops at 0.541 while the other side reaches 0.698.
    const float yaw = side1 ? FaceLook_Clamp(rawYaw + v, -rig->yawLimitB, rig->yawLimitA)
                            : FaceLook_Clamp(rawYaw - v, -rig->yawLimitA, rig->yawLimitB);
    const float q = rig->yawRange != 0.0f ? yaw / rig->yawRange : 0.0f;
    // Squaring makes the pitch limits close in slowly near the centre. For a yaw of 0.541 in a
    // range of 0.698, t is 0.60 and the default up limit falls from 0.419 to 0.293.
    const float t = q * q;
    const float down = FaceLook_Toward(rig->downLimit, rig->downLimitAtFullYaw, t);
    const float up = FaceLook_Toward(rig->upLimit, rig->upLimitAtFullYaw, t);
    const float pitch = FaceLook_Clamp(rig->pitchRange * m->pitchInput, -down, up);
    Vec3 angles{pitch, -yaw, 0.0f};
    if (!(row.flags & kFaceLookEye)) {
      float c = FaceLook_Toward(row.lidOffset0, row.lidOffset1, m->lidBlend) * m->closure;
      // Balance weakens the closure of one side only: 0.25 leaves side 0 with 75 percent, -0.25
      // does the same to side 1.
      if (!side1 && m->balance > 0.0f) c *= 1.0f - m->balance;
      if (side1 && m->balance < 0.0f) c *= 1.0f + m->balance;
      angles = Vec3{FaceLook_Clamp(pitch - c, row.minPitch, row.maxPitch), 0.0f, 0.0f};
    }
    Quat e;
    Quat_FromEuler(&e, angles);
    const Quat bind = row.boneIndex < uint32_t(s->boneCount) ? s->local[row.boneIndex].rotation : Quat_Identity();
    Quat target;
    // The turn is given in model space; r' * e * r carries it into the parent bone's frame before
    // the bind rotation applies.
    Quat_Mul(rc, &target, e);
    Quat_Mul(target, &target, r);
    Quat_Mul(target, &target, bind);
    const uint32_t entry = row.boneIndex < count ? row.boneIndex : 0;
    // Blends from the target back to the pose, so weight 1 gives the target itself.
    Quat_Slerp(&pose->bones[entry].rotation, target, pose->bones[entry].rotation, 1.0f - m->weight);
  }
}
