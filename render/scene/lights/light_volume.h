// The volume of a light: its world bounds, the projector frustum, the spot
// cone terms, the point and clip-box tests, the light reaching a point and
// whether the light is on screen. Camera facts come from the LightView the
// scene renderer sets each frame; without one the camera sits at the origin
// and everything is visible.
#pragma once
#include <cstdint>

#include "render/scene/lights/light.h"

struct LightView {
  Vec3 position{0, 0, 0};
  Vec3 forward{0, 0, 1};
  Vec3 right{1, 0, 0};
  Vec3 up{0, 1, 0};
  float hfov = 1.5707964f;  // radians
  float vfov = 1.5707964f;
  float aspect = 1.0f;
  float screenSizeFactor = 1.0f;
  float cameraClearance = 0.0f;  // the camera near-plane clearance of point lights
  // The cached box test of the camera (nextCheck: the frame counter it keeps);
  // null: every box is visible.
  bool (*boxVisible)(const Aabb& box, int32_t* nextCheck) = nullptr;
  // The same test's answer now for a box holding nextCheck, storing
  // nothing and drawing no random number; null: every box is visible.
  bool (*boxVisibleNow)(const Aabb& box, int32_t nextCheck) = nullptr;
};

// Sets the current view (copied); null returns to the default.
void LightView_Set(const LightView* view);
// Null until a view is set.
const LightView* LightView_Get();

void Light_ComputeBounds(Light* light);
bool Light_IsVisible(Light* light);
bool Light_IntensityAtPoint(Light* light, const Vec3& point, float* red, float* green, float* blue);
// Light_IsVisible and Light_IntensityAtPoint with the light left as it is:
// no bounds or next-check frame stored, no number drawn from the global
// generator (the view's boxVisibleNow). A draw's lighting reads lights this
// way, so that drawing never changes what the game does.
bool Light_IsVisibleNow(const Light* light);
bool Light_IntensityAtPointNow(const Light* light, const Vec3& point, float* red, float* green, float* blue);
void Light_UpdateProjectorFrustum(Light* light);
void Light_GetClipBoxCorners(const Light* light, Vec3 out[8]);
float Light_SetSpotCone(Light* light, float inner, float outer);
bool Light_ClipBoxContainsPoint(const Light* light, const Vec3& point, float margin);
bool Light_VolumeContainsPoint(const Light* light, const Vec3& point, float margin);
uint32_t Light_SelectSphereLod(const Light* light);
// The camera side of the light tests: against the current light view by
// depth and the two field-of-view cones; true without a view. No far-plane
// test.
bool LightView_SphereInFrustum(const Vec3& centre, float radius);
