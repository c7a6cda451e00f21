// The scene renderer's part of every game object: the render model record
// and the operations on it (animation play, the network animation, ray
// test, render settings, submission), the graphics option for objects shown
// only with it and the tint colour of the tinted-copy pass. The scene
// renderer installs SceneRenderService; the null default plays, draws and
// hits nothing.
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"
#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class ObjectModel;
struct RayQuery;
struct RayHit;

// Render flags.
constexpr uint32_t kRenderTint = 0x1u;
constexpr uint32_t kRenderFlag2 = 0x2u;
constexpr uint32_t kRenderFlag4 = 0x4u;
constexpr uint32_t kRenderNoTintColour = 0x20u;
constexpr uint32_t kRenderGreyTint = 0x80u;
constexpr uint32_t kRenderFlag200 = 0x200u;
constexpr uint32_t kRenderFlag1000 = 0x1000u;
constexpr uint32_t kRenderOptionOnly = 0x2000u;
constexpr uint32_t kRenderLyingForm = 0x2000000u;

constexpr uint32_t kRenderSubmitFlag2 = 0x40000000u;
constexpr uint32_t kRenderSubmitFlag4 = 0x20000000u;

// The model instance is the animation system's ModelInstance (held here
// through its game-object facade); the lighting parent is the instance
// whose lighting this one takes over. The animation id is the id of the
// animation instance started last (0: none); fade 1.0 is fully shown.
struct RenderModel {
  ObjectModel* modelInstance = nullptr;
  ObjectModel* lightingParent = nullptr;
  uint32_t animationId = 0;
  Aabb bounds = Aabb_Empty();
  uint32_t tintColour = 0;
  float fade = 1.0f;
  float factor = -1.0f;
  uint32_t flags = kRenderNoTintColour;
  EntityGuid linked[2] = {kEntityGuidNone, kEntityGuidNone};
  uint32_t words[3] = {0, 0, 0};
};

// What the renderer reports of the animation playing under the model's
// current handle.
struct RenderAnimState {
  bool playing = false;
  uint32_t hash = 0;
  uint32_t flags = 0;
  float position = 0.0f;
  float end = 0.0f;
};

class SceneRenderService {
 public:
  virtual ~SceneRenderService() = default;
  virtual void PlayAnim(RenderModel* /*model*/, uint32_t /*hash*/, uint32_t /*flags*/, float /*blend*/) {}
  virtual void PlayAnimBlended(RenderModel* /*model*/, uint32_t /*hash*/, uint32_t /*flags*/, float /*blend*/,
                               float /*start*/, float /*end*/) {}
  virtual void SetNetAnim(RenderModel* /*model*/, uint32_t /*slot0Model*/, uint32_t /*animId*/,
                          uint32_t /*flags*/, float /*elapsed*/) {}
  virtual void SetAnimEnd(RenderModel* /*model*/, float /*end*/) {}
  virtual RenderAnimState PlayingAnim(const RenderModel* /*model*/) { return RenderAnimState{}; }
  virtual bool RayTest(RenderModel* /*model*/, const Vec3& /*position*/, const Matrix3& /*orientation*/,
                       const RayQuery& /*query*/, RayHit* /*hit*/) {
    return false;
  }
  virtual void ApplySettings(RenderModel* /*model*/, int32_t /*setting*/) {}
  virtual void Submit(ObjectModel* /*mesh*/, uint32_t /*flags*/) {}
  // The graphics option that shows objects with render flag 0x2000.
  virtual bool ShowsOptionObjects() { return false; }
  // The three global tint colour components and the current render setting
  // of the tinted-copy pass.
  virtual void TintComponents(uint32_t out[3]) { out[0] = out[1] = out[2] = 0; }
  virtual int32_t CurrentSetting() { return -1; }
};
void SceneRenderService_Install(SceneRenderService* service);
SceneRenderService* SceneRenderService_Get();

void RenderModel_PlayAnim(RenderModel* model, uint32_t hash, uint32_t flags, float blendSeconds);
void RenderModel_PlayAnimBlended(RenderModel* model, uint32_t hash, uint32_t flags, float blendSeconds,
                                 float rangeStart, float rangeEnd);
void RenderModel_SetNetAnim(RenderModel* model, uint32_t slot0Model, uint32_t animId, uint32_t flags, float elapsed);
void RenderModel_SetAnimEnd(RenderModel* model, float end);
RenderAnimState RenderModel_PlayingAnim(const RenderModel* model);
bool RenderModel_RayTest(RenderModel* model, const Vec3& position, const Matrix3& orientation,
                         const RayQuery& query, RayHit* hit);
void RenderModel_ApplySettings(RenderModel* model, int32_t setting);
void RenderModel_Submit(ObjectModel* mesh, uint32_t flags);
// Deletes the mesh (its back pointer cleared first) and empties the record.
void RenderModel_Destruct(RenderModel* model);
