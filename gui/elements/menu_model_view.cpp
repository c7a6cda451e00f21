/*
 * Builds, animates and draws one 3D model inside a menu element's rectangle. Update creates the
 * instance when there is none, advances it by the frame clock and turns the model by its spin.
 * DrawElement borrows the current camera, sets it from the element's fields, poses and draws the
 * model, then puts the camera back. Load drops the instance so that the next Update builds one for
 * the new key, while copying moves the settings and leaves the instance alone.
 */
#include "gui/elements/menu_model_view.h"

#include <cmath>

#include "animation/model/model_instance.h"
#include "animation/playback/blend_link.h"
#include "foundation/math/matrix3.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "gui/elements/menu_record.h"
#include "gui/manager/gui_screen.h"
#include "gui/widgets/menu_widget.h"
#include "render/core/frame/render_frame.h"
#include "render/scene/meshes/skin_gui_pass.h"

MenuModelView::~MenuModelView() { delete instance; }

void MenuModelView_PlayAnim(MenuModelView* e, uint32_t animId, uint32_t flags) {
  ModelInstance* m = e->instance;
  if (!m) return;
  AnimSet* set = &m->animSet;
  if (AnimInstance* current = AnimSet_FindInstance(set, e->elementId)) {
    if (current->clipHash == animId) {
      if (current->flags == flags) return;
      // Same clip under other flags: the running animation is altered in place, not started anew.
      // A pending state of 3 or less is written over with 3 in bits 8 to 15; a higher one stays.
      if (current->PendingState() <= 3) current->playWord = (current->playWord & ~0xFF00u) | (3u << 8);
      current->flags = flags;
      AnimInstance_Pause(current);
      return;
    }
    // The element's id is the key in the set, so the old clip must leave before another takes its
    // place.
    AnimSet_RemoveById(set, e->elementId);
  }
  if (AnimInstance* a = AnimSet_PlayAnim(set, e->elementId, flags, 0, animId, new BlendLink(), set->root, m))
    AnimInstance_Pause(a);
}

void MenuModelView_CreateInstance(MenuModelView* e) {
  delete e->instance;
  // Nulled before the key is tested: an early return then leaves null, which makes Update try
  // again.
  e->instance = nullptr;
  if (e->modelKey == 0 || !Skeleton_FindByHash(e->modelKey)) return;
  e->instance = ModelInstance_Construct(e->modelKey);
  if (e->instance) MenuWidget_Trace("model built", e, e->modelKey);
  if (e->instance && e->animId != 0) MenuModelView_PlayAnim(e, e->animId, e->animFlags);
}

void MenuModelView::Update(float dt) {
  MenuElement::Update(dt);
  // Comes before the block below, so a model built now is advanced in this same frame.
  if (!instance) MenuModelView_CreateInstance(this);
  if (instance) {
    const FrameClock& clock = FrameClock_Get();
    ModelInstance_Update(instance, clock.frameDelta);
    // The frame number keeps animation events from running twice when Update is called twice in
    // one frame.
    if (instance->lastEventFrame != clock.frameCounter) {
      ModelInstance_ProcessAnimEvents(instance);
      instance->lastEventFrame = clock.frameCounter;
    }
  }
  // Turns with or without an instance: a spin of 0.5 and a dt of 0.02 add 0.01 radians. The sum is
  // not wrapped.
  for (int i = 0; i < 3; ++i) modelAngles[i] += dt * spin[i];
}

// On a 1280 x 720 screen the rectangle (320, 180, 960, 360) gives width 0.5, height 0.25, offset
// (0.25, 0.25) and, unless `square` is set, the factor 0.5 / 0.25 = 2. A screen size of 0 gives
// zeros instead of a division by zero.
void MenuModelView_Viewport(const float r[4], float sw, float sh, bool square, float vp[4], float* factor) {
  vp[0] = sw > 0 ? std::fabs(r[2] - r[0]) / sw : 0.0f;
  vp[1] = sh > 0 ? std::fabs(r[3] - r[1]) / sh : 0.0f;
  vp[2] = sw > 0 ? r[0] / sw : 0.0f;
  vp[3] = sh > 0 ? r[1] / sh : 0.0f;
  *factor = square || vp[1] == 0.0f ? 1.0f : vp[0] / vp[1];
}

namespace {

void SetViewport(Camera* c, const float vp[4]) {
  c->viewportScaleX = vp[0];
  c->viewportScaleY = vp[1];
  c->viewportOffsetX = vp[2];
  c->viewportOffsetY = vp[3];
}

bool ViewportIs(const Camera* c, const float vp[4]) {
  return c->viewportScaleX == vp[0] && c->viewportScaleY == vp[1] && c->viewportOffsetX == vp[2] &&
         c->viewportOffsetY == vp[3];
}

void WholeScissor() {
  const RenderSizes* sizes = RenderSizes_Get();
  Render_SetScissor(0, 0, sizes->areaWidth, sizes->areaHeight);
}

void FlushBatches() {
  const GuiScreenRenderer* r = GuiScreenRenderer_Get();
  if (r && r->flush) r->flush();
}

void PlaceCamera(const Vec3& position, const Matrix3& orientation) {
  Camera* c = Camera_Current();
  if (Camera_PositionDiffers(position, false)) {
    Camera_SetPosition(position, false);
    Frustum_UpdatePlaneDistances(&c->frustum, c->position);
  }
  if (!Matrix3_NearlyEqual(orientation, c->orientation)) Camera_SetOrientation(orientation);
}

}  // namespace

void MenuModelView::DrawElement(uint32_t, const float r[4], const RadialSector*) {
  if (!instance || (flags & 0x100)) return;
  WholeScissor();
  float sw, sh;
  MenuVisual_ScreenSize(&sw, &sh);
  float vp[4], factor;
  MenuModelView_Viewport(r, sw, sh, squareAspect, vp, &factor);
  Camera* c = Camera_Current();
  const Vec3 savedPosition = c->position;
  const Matrix3 savedOrientation = c->orientation;
  const float savedViewport[4] = {c->viewportScaleX, c->viewportScaleY, c->viewportOffsetX, c->viewportOffsetY};
  // Camera_SetFovX takes the full angle while the camera stores half, hence the doubling.
  // Everything from here to the restore changes the shared camera, so an early return added in
  // between would leave it changed for later drawing.
  const float savedFovX = 2.0f * c->halfFovX;
  Matrix3 rotation;
  Matrix3_FromEuler(Vec3{cameraAngles[0], cameraAngles[1], cameraAngles[2]}, &rotation);
  PlaceCamera(Vec3{cameraPosition[0], cameraPosition[1], cameraPosition[2]}, rotation);
  if (!ViewportIs(c, vp)) SetViewport(c, vp);
  // Batches queued by earlier elements go out first, so the model lands on top of them. The flush
  // runs through a function pointer, so the viewport is compared again afterwards and set back if
  // it changed.
  FlushBatches();
  if (!ViewportIs(c, vp)) SetViewport(c, vp);
  const float f = fovDivisor != 0.0f ? fov / fovDivisor : fov;
  if (fovIsVertical) Camera_SetFovY(f, factor);
  else Camera_SetFovX(f, factor);
  Render_UpdateViewConstants();
  Matrix3 modelRotation;
  Matrix3_FromEuler(Vec3{modelAngles[0], modelAngles[1], modelAngles[2]}, &modelRotation);
  ModelInstance_SetTransform(instance, Vec3{modelPosition[0], modelPosition[1], modelPosition[2]}, modelRotation);
  // Pass mask -1: the skinned renderer draws the posed model now, in the
  // GUI's pass (the menus' target, under this camera and viewport).
  const bool guiPass = SkinGuiPass_Begin();
  ModelInstance_RefreshPose(instance, 0x70000000u, reinterpret_cast<void*>(intptr_t(-1)));
  if (guiPass) SkinGuiPass_End();
  SetViewport(c, savedViewport);
  Camera_SetFovX(savedFovX, 1.0f);
  PlaceCamera(savedPosition, savedOrientation);
  // Needed after the camera is restored: without it the next draws would still use the model's
  // view.
  Render_UpdateViewConstants();
  WholeScissor();
}

float MenuModelView_TurnLegacyAngle(float y) {
  const float pi = 3.1415927f;
  // fmod keeps the sign and stays within one turn, so a single correction is enough. For y = 1:
  // 4.14 is at least pi and becomes -2.14; y = 0 gives -pi.
  y = std::fmod(y + pi, 2.0f * pi);
  if (y < -pi) y += 2.0f * pi;
  else if (y >= pi) y -= 2.0f * pi;
  return y;
}

bool MenuModelView::Load(ChunkReader* s, MenuElement* parent, uint32_t v, uint32_t depth) {
  delete instance;
  instance = nullptr;
  if (!MenuVisual_Load(s, this, parent)) return false;
  MenuRecordReader r{s};
  modelKey = r.U32();
  // Version 0 stores the animation words only behind a key that is not 0; reading them regardless
  // would shift every later field.
  if (v >= 1 || modelKey != 0) {
    animId = r.U32();
    animFlags = r.U32();
  }
  fov = r.F32();
  fovDivisor = r.F32();
  for (float& f : cameraPosition) f = r.F32();
  for (float& f : modelAngles) f = r.F32();
  if (v <= 4) modelAngles[1] = MenuModelView_TurnLegacyAngle(modelAngles[1]);
  if (v >= 5) {
    for (float& f : modelPosition) f = r.F32();
    for (float& f : cameraAngles) f = r.F32();
  }
  if (v >= 2)
    for (float& f : spin) f = r.F32();
  // The byte is read and dropped to keep the cursor in step with the record.
  if (v >= 3) r.U8();
  if (v >= 4) {
    fovIsVertical = r.U8() != 0;
    squareAspect = r.U8() != 0;
  }
  // One test covers all the reads above, since after a failure each returns 0 and reads nothing
  // more.
  if (!r.ok) return r.Fail("GUIMenu: model view %x ends early", elementId);
  return MenuElement_LoadChildren(s, this, depth);
}

void MenuModelView::CopyFrom(const MenuElement* other) {
  if (!other || other == this) return;
  // The type id is checked first because the cast itself checks nothing; other types give just
  // their MenuVisual part.
  if (other->typeId == 1004) MenuModelView_CopyFrom(this, static_cast<const MenuModelView*>(other));
  else MenuVisual::CopyFrom(other);
}

void MenuModelView_CopyFrom(MenuModelView* e, const MenuModelView* src) {
  // The qualified name bypasses virtual dispatch; a plain CopyFrom call would come back here
  // without end.
  e->MenuVisual::CopyFrom(src);
  e->modelKey = src->modelKey;
  e->animId = src->animId;
  e->animFlags = src->animFlags;
  e->fov = src->fov;
  e->fovDivisor = src->fovDivisor;
  for (int i = 0; i < 3; ++i) {
    e->cameraPosition[i] = src->cameraPosition[i];
    e->modelAngles[i] = src->modelAngles[i];
    e->modelPosition[i] = src->modelPosition[i];
    e->cameraAngles[i] = src->cameraAngles[i];
    e->spin[i] = src->spin[i];
  }
  e->fovIsVertical = src->fovIsVertical;
  e->squareAspect = src->squareAspect;
}
