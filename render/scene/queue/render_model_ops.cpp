/*
 * Turns a render model's model hash, animation hash, flags and fade into calls on the model
 * instance it holds. The functions first resolve that instance by type and mostly do nothing
 * without one; RenderModel_SetModel is the one that constructs it. Animations are remembered by id
 * rather than by pointer, so a later call looks the id up again and gets null once the animation
 * has gone. The settings step then pushes tint, fade and render flags into the instance and
 * refreshes its pose. At the end a stateless service object forwards the game objects' calls to
 * these functions.
 */
#include "render/scene/queue/render_model_ops.h"

#include "render/scene/lighting/light_interaction.h"

#include <cstdint>

#include "animation/model/model_instance.h"
#include "animation/model/play_animation.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "entity/objects/services/render_model.h"
#include "render/core/options/graphics_options.h"

namespace {

// An animation a render model starts: it plays from the start of its
// window and the render model remembers its id. The callers' third value
// (blend seconds to the game objects) leaves the clip's rate alone.
AnimInstance* StartRenderModelAnimation(RenderModel* model, ModelInstance* instance, uint32_t hash,
                                        uint32_t flags, float /*speed*/) {
  // Hash 0 selects the default animation, so a request without a clip still starts something.
  AnimInstance* a = ModelInstance_PlayAnimation(instance, flags | kNodeFirstFreeId, 0, hash ? hash : kRenderModelDefaultAnimation,
                                                new BlendLink(), nullptr);
  // A failed start also forgets the previous id, so RenderModel_Animation answers null afterwards
  // instead of finding an older animation.
  if (!a) {
    model->animationId = 0;
    return nullptr;
  }
  // A started animation plays (a paused request would leave it standing
  // at its first frame).
  AnimInstance_Play(a);
  model->animationId = a->id;
  return a;
}

// Starts the animation for SetModel: flags as given, advanced by t.
void StartModelAnimation(RenderModel* model, ModelInstance* instance, uint32_t hash, uint32_t flags, float t) {
  AnimInstance* a = StartRenderModelAnimation(model, instance, hash, flags, 0.0f);
  if (a) AnimInstance_SetTime(a, -t);
}

}  // namespace

ModelInstance* RenderModel_Instance(const RenderModel* model) {
  ObjectModel* m = model ? model->modelInstance : nullptr;
  // The type id is compared before the static_cast because the held ObjectModel may be of another
  // type, which the cast itself would not detect.
  return m && m->ModelTypeId() == ModelInstance::kModelInstanceTypeId ? static_cast<ModelInstance*>(m) : nullptr;
}

AnimInstance* RenderModel_Animation(const RenderModel* model) {
  ModelInstance* instance = RenderModel_Instance(model);
  return instance && model->animationId ? AnimSet_FindInstance(&instance->animSet, model->animationId) : nullptr;
}

void RenderModel_SetMesh(RenderModel* model, ModelInstance* instance) {
  ObjectModel* old = model->modelInstance;
  // Passing the instance already held must not delete it; its animation id is still cleared below.
  if (old && old != instance) {
    old->backPointer = nullptr;
    delete old;
  }
  model->modelInstance = instance;
  model->animationId = 0;
}

// Four cases: the same model changes at most its animation, hash 0 drops the instance, another
// hash rebinds the existing instance in place, and without an instance a new one is constructed.
// Repeating a call with the same model and clip is harmless, as the playing clip is not restarted.
void RenderModel_SetModel(RenderModel* model, uint32_t h, uint32_t a, uint32_t playFlags, float t) {
  ModelInstance* instance = RenderModel_Instance(model);
  if (instance) {
    if (h == instance->modelHashes[0]) {
      if (a == 0) return;
      AnimInstance* playing = RenderModel_Animation(model);
      // The clip already playing continues; the new flags and t are ignored here.
      if (playing && playing->clipHash == a) return;
      StartModelAnimation(model, instance, a, playFlags | 0xDu, t);
      return;
    }
    if (h == 0) {
      RenderModel_SetMesh(model, nullptr);
      return;
    }
    ModelInstance_SetModel(instance, h, 0);
    // A start needs a first skeleton, which the rebinding may not have provided.
    if (instance->skeletons[0] && a != 0) StartModelAnimation(model, instance, a, playFlags | 9u, t);
    return;
  }
  // An unknown hash is rejected before anything is constructed, leaving the render model as it
  // was.
  if (h == 0 || !Skeleton_FindByHash(h)) return;
  instance = ModelInstance_Construct(h);
  if (!instance) return;
  model->modelInstance = instance;
  model->animationId = 0;
  if (a != 0) StartModelAnimation(model, instance, a, playFlags | 9u, t);
  if (model->lightingParent) instance->lightingParent = model->lightingParent;
}

void RenderModel_PlayAnimation(RenderModel* model, uint32_t hash, uint32_t playFlags, float speed) {
  ModelInstance* instance = RenderModel_Instance(model);
  if (instance) StartRenderModelAnimation(model, instance, hash, playFlags | 0xDu, speed);
}

void RenderModel_PlayAnimationRange(RenderModel* model, uint32_t hash, uint32_t playFlags, float speed, float from,
                                    float to) {
  ModelInstance* instance = RenderModel_Instance(model);
  if (!instance) return;
  // Bit 2 of the caller's flags keeps bit 8 from being added: 0 becomes 0x10009, while 2 becomes
  // 0x10003. Bit 4 joins at the start call.
  uint32_t flags = playFlags | ((playFlags & 2u) ? 0x10001u : 0x10009u);
  const bool reversed = from > to;
  // A backward range is mirrored so that from ends up below to: 0.75 to 0.25 becomes 0.25 to 0.75
  // with the 0x20000 flag set.
  if (reversed) {
    flags |= 0x20000u;
    from = 1.0f - from;
    to = 1.0f - to;
  }
  AnimInstance* a = StartRenderModelAnimation(model, instance, hash, flags | 4u, speed);
  if (!a) return;
  // A start outside 0 to 1 is ignored and the animation keeps the time it was started with.
  // Writing the time directly requires the phase update that follows.
  if (from >= 0.0f && from <= 1.0f) {
    a->time = from;
    AnimInstance_UpdatePhase(a, false);
  }
  // This must test the caller's playFlags, because the local flags have 0x10000 set in every case.
  // When the caller sets it, no loop or window end is applied and the value of to matters only for
  // the direction.
  if (!(playFlags & 0x10000u)) {
    a->flags |= kNodeLoop;
    a->windowEnd = to;
  }
}

void RenderModel_SetAnimationEnd(RenderModel* model, float t) {
  AnimInstance* a = RenderModel_Animation(model);
  // An end before the window's start is ignored, so the window cannot be inverted here.
  if (a && t >= a->windowStart) a->windowEnd = t;
}

// Four bits move to new positions and two pass through unchanged; for example 0x06 gives
// 0x60000000. Other bits are dropped.
uint32_t RenderModel_RenderFlags(uint32_t f) {
  uint32_t r = 0;
  if (f & 0x02u) r |= 0x40000000u;
  if (f & 0x04u) r |= 0x20000000u;
  if (f & 0x400u) r |= 0x8000000u;
  if (f & 0x800u) r |= 0x10000000u;
  r |= f & (0x1000000u | 0x2000000u);
  return r;
}

bool RenderModel_Tint(uint32_t f, uint32_t packed, float out[3]) {
  // Bit 0x80 wins over the rest and gives mid grey, even without bit 0x01. Bit 0x20 forces black
  // but counts only together with 0x01.
  if (f & 0x80u) {
    out[0] = out[1] = out[2] = 0.5f;
    return true;
  }
  if (!(f & 0x01u)) return false;
  if (f & 0x20u) packed = 0;
  // The top byte is ignored: 0x00FF8000 unpacks to 1.0, about 0.502 and 0.0.
  out[0] = float((packed >> 16) & 0xFFu) / 255.0f;
  out[1] = float((packed >> 8) & 0xFFu) / 255.0f;
  out[2] = float(packed & 0xFFu) / 255.0f;
  return true;
}

bool RenderModel_PivotPose(ModelInstance* instance, Vec3* position, Matrix3* rotation) {
  Vec3 offset;
  Quat pivot;
  if (!ModelInstance_GetRootDisplacement(instance, &offset, &pivot)) return false;
  Matrix3 turn, turned;
  Quat_ToMatrix3(pivot, &turn);
  // The product goes into a separate matrix because the offset must still be rotated by the pose's
  // original rotation; the new rotation is stored last.
  Matrix3_Mul(*rotation, &turned, turn);
  *position = Vec3_Add(*position, Matrix3_MulVec3(*rotation, offset));
  *rotation = turned;
  return true;
}

void RenderModel_ApplySettingsWith(RenderModel* model, int32_t argument, bool detailShown) {
  ModelInstance* instance = RenderModel_Instance(model);
  // A detail-only object is skipped entirely while detail is off: neither its tint and fade nor
  // its pose is updated.
  if (!instance || ((model->flags & kRenderOptionOnly) && !detailShown)) return;
  uint32_t renderFlags = RenderModel_RenderFlags(model->flags);
  float tint[3];
  if (RenderModel_Tint(model->flags, model->tintColour, tint)) {
    ModelInstance_SetTintColour(instance, tint[0], tint[1], tint[2], true);
    // RenderModel_RenderFlags leaves this bit out, so it is added only when a tint was actually
    // set.
    renderFlags |= 0x4000000u;
  }
  instance->renderValue = model->fade;
  const uint32_t attachFlags = (model->flags & 0x1000000u) ? 0x1000001u : 1u;
  // Attached nodes receive the same fade, so they fade together with the model that carries them.
  for (AttachNode* n = instance->nodes; n; n = n->nextSibling) n->SetRenderValue(model->fade, attachFlags);
  if (model->flags & 0x200u) {
    Vec3 position = instance->position;
    Matrix3 rotation = instance->rotation;
    if (RenderModel_PivotPose(instance, &position, &rotation)) ModelInstance_SetTransform(instance, position, rotation);
    // With flag 0x200 the caller's argument is replaced by all bits set, whether or not the
    // animation had a pivot to apply.
    argument = -1;
  }
  // Going through uint32_t keeps -1 as 0xFFFFFFFF; a direct widening would set the upper half of a
  // 64-bit pointer too.
  ModelInstance_RefreshPose(instance, renderFlags, reinterpret_cast<void*>(uintptr_t(uint32_t(argument))));
}

// ---- the game objects' render-model calls --------------------------------------------

namespace {

class SceneRenderModels final : public SceneRenderService {
 public:
  void PlayAnim(RenderModel* model, uint32_t hash, uint32_t flags, float blend) override {
    RenderModel_PlayAnimation(model, hash, flags, blend);
  }
  void PlayAnimBlended(RenderModel* model, uint32_t hash, uint32_t flags, float blend, float start,
                       float end) override {
    RenderModel_PlayAnimationRange(model, hash, flags, blend, start, end);
  }
  void SetNetAnim(RenderModel* model, uint32_t slot0Model, uint32_t animId, uint32_t flags, float elapsed) override {
    RenderModel_SetModel(model, slot0Model, animId, flags, elapsed);
  }
  void SetAnimEnd(RenderModel* model, float end) override { RenderModel_SetAnimationEnd(model, end); }
  RenderAnimState PlayingAnim(const RenderModel* model) override {
    RenderAnimState s;
    // Without a current animation the default-constructed state is returned.
    if (AnimInstance* a = RenderModel_Animation(model)) {
      s.playing = true;
      s.hash = a->clipHash;
      s.flags = a->flags;
      s.position = a->time;
      s.end = a->windowEnd;
    }
    return s;
  }
  bool RayTest(RenderModel* model, const Vec3& position, const Matrix3& orientation, const RayQuery& query,
               RayHit* hit) override {
    ModelInstance* instance = RenderModel_Instance(model);
    if (!instance) return false;
    // With the root-pivot flag the pose is first corrected by the pivot.
    Vec3 p = position;
    Matrix3 r = orientation;
    // The correction works on local copies, so the caller's pose stays as it was. The result can
    // be ignored because a failed correction leaves the copies unchanged.
    if (model->flags & 0x200u) RenderModel_PivotPose(instance, &p, &r);
    return ModelInstance_RayTest(instance, p, r, query, hit);
  }
  void ApplySettings(RenderModel* model, int32_t setting) override {
    RenderModel_ApplySettingsWith(model, setting, ShowsOptionObjects());
  }
  // The frame's shadow casters: the render list and the sun's caster list.
  void Submit(ObjectModel* mesh, uint32_t flags) override {
    // Null and objects of other types are silently left out of the list.
    if (mesh && mesh->ModelTypeId() == ModelInstance::kModelInstanceTypeId)
      RenderList_Submit(static_cast<ModelInstance*>(mesh), flags);
  }
  // Detail objects show while the graphics settings' detail switch is on.
  bool ShowsOptionObjects() override { return GraphicsOptions_Get()->detailObjects; }
};
// Static storage, since the service is installed by address.
SceneRenderModels g_sceneRenderModels;

}  // namespace

void RenderModelService_Install() { SceneRenderService_Install(&g_sceneRenderModels); }
