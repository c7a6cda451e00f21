// The render model's operations on its model instance: setting the model
// and its animation, playing animations over a range, the end of the
// playing animation and the render settings (tint, render flags, fade) that
// refresh the pose and hand the instance to the render queue. The scene
// renderer's SceneRenderService answers the game objects' render-model
// calls with them.
//
//   RenderModel_SetModel(&object->renderModel, modelHash, animHash, 0, 0.0f);
//   RenderModel_ApplySettings(&object->renderModel, -1);  // each frame
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct RenderModel;
class ModelInstance;
class ObjectModel;
class AnimInstance;

constexpr uint32_t kRenderModelDefaultAnimation = 0xC1FF0752u;

// The model instance of the render model, or null (also when the held
// object is not a model instance).
ModelInstance* RenderModel_Instance(const RenderModel* model);
// The animation instance started last, or null when it is gone.
AnimInstance* RenderModel_Animation(const RenderModel* model);

// Replaces the instance (the old one deleted when it differs; its
// lighting-parent link cleared first); animation id 0.
void RenderModel_SetMesh(RenderModel* model, ModelInstance* instance);
// Binds model hash h with animation a (see the cases in the source);
// h not in the model table leaves the render model without an instance.
void RenderModel_SetModel(RenderModel* model, uint32_t modelHash, uint32_t animationHash, uint32_t playFlags,
                          float time);
void RenderModel_PlayAnimation(RenderModel* model, uint32_t animationHash, uint32_t playFlags, float speed);
void RenderModel_PlayAnimationRange(RenderModel* model, uint32_t animationHash, uint32_t playFlags, float speed,
                                    float from, float to);
void RenderModel_SetAnimationEnd(RenderModel* model, float t);

// The render flags of the model flags (tint excluded).
uint32_t RenderModel_RenderFlags(uint32_t modelFlags);
// The tint of the model flags: false when none applies.
bool RenderModel_Tint(uint32_t modelFlags, uint32_t packed, float out[3]);
// The settings step; `detailShown` is the graphics settings' detail switch.
// The root pivot of the instance's animation applied to a pose: the offset
// rotated by the pose's rotation moves it, the pivot rotation composes after
// the pose's own; false (pose unchanged) without a pivot in the animation.
bool RenderModel_PivotPose(ModelInstance* instance, Vec3* position, Matrix3* rotation);
void RenderModel_ApplySettingsWith(RenderModel* model, int32_t argument, bool detailShown);

// Installs the scene renderer's SceneRenderService.
void RenderModelService_Install();
