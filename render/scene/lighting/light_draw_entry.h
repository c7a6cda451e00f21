// One drawn light of a frame with its fades, its shadow projection and the
// shadow casters the light jobs collected for it; the light-volume meshes;
// the camera's view pyramid and its test against a projector's frustum.
//
//   LightDrawEntry* e = LightDrawEntry_Init(entry, light, fade, shadow);  // pushed on its list
//   Mat44 vp;
//   LightDrawEntry_ViewProjection(e, &vp);
//   while (const LightEnvCaster* c = LightDrawEntry_CurrentEnvItem(e)) { ...; ++e->envCursor; }
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/math/aabb.h"
#include "foundation/math/mat44.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct Light;

constexpr uint32_t kLightEntryModels = 64;
constexpr uint32_t kLightEntryEnvItems = 256;
constexpr uint32_t kLightEntryInstances = 32;

// An environment item collected for a light: its index and the cube faces
// whose view may hold it.
struct LightEnvCaster {
  uint16_t item;
  uint16_t faceMask;
};

struct alignas(16) LightDrawEntry {
  Light* light;
  LightDrawEntry* next;
  float shadowFactor;   // 0: no shadow
  float distanceFade;   // 1, or the fade in (0, 1)
  float nearDistance;
  float farDistance;
  float tanHalfWidth;
  float tanHalfHeight;
  uint32_t modelCount, modelCursor;
  uint32_t envCount, envCursor;
  uint32_t instanceCount, instanceCursor;
  uint32_t models[kLightEntryModels][4];
  LightEnvCaster envItems[kLightEntryEnvItems];
  uint32_t instances[kLightEntryInstances];
};

// The frame's two lists, newest first (point and spot lights; projectors).
struct LightDrawLists {
  LightDrawEntry* points = nullptr;
  LightDrawEntry* projectors = nullptr;
};
LightDrawLists* LightDraw_Lists();

// Fills the entry and pushes it on the projector list for a Projector, else
// on the point list.
LightDrawEntry* LightDrawEntry_Init(LightDrawEntry* entry, Light* light, float distanceFade, float shadowFactor);
// The collected entry at the cursor (for models the words after the first),
// null at the end; callers move the cursor.
const uint32_t* LightDrawEntry_CurrentModel(const LightDrawEntry* entry);
const LightEnvCaster* LightDrawEntry_CurrentEnvItem(const LightDrawEntry* entry);
const uint32_t* LightDrawEntry_CurrentInstance(const LightDrawEntry* entry);

// The cube faces (bit f = face f) whose view from the light may hold the box.
uint32_t LightDrawEntry_CubeFaceMask(const LightDrawEntry* entry, const Aabb& box);
// Row-vector matrices: a point p maps to p x M.
void LightDrawEntry_CubeFaceView(const LightDrawEntry* entry, uint32_t face, Mat44* out);
void LightDrawEntry_View(const LightDrawEntry* entry, Mat44* out);
void LightDrawEntry_Projection(const LightDrawEntry* entry, Mat44* out);
void LightDrawEntry_ViewProjection(const LightDrawEntry* entry, Mat44* out);
// The axes of cube face f (forward, right, up).
void LightCubeFace_Axes(uint32_t face, Vec3* forward, Vec3* right, Vec3* up);

// ---- light-volume meshes: a sphere of (azimuth, polar) pairs and a cone of
// (azimuth, ring fraction, 1) triples, each one triangle strip.
void LightVolume_BuildSphereMesh(std::vector<float>* vertices, std::vector<uint16_t>* indices, uint32_t segments,
                                 uint32_t rings);
void LightVolume_BuildConeMesh(std::vector<float>* vertices, std::vector<uint16_t>* indices, uint32_t segments,
                               uint32_t rings);

// ---- the view pyramid and the projector hull
struct ViewPyramid {
  Vec3 points[5];  // four far corners at 2000, then the apex
  Vec3 centroid;
};
struct ConvexHullPoints {
  const Vec3* points = nullptr;
  uint32_t count = 0;
  Vec3 centroid{};
};
void ViewPyramid_Build(ViewPyramid* pyramid, float tanHalfH, float tanHalfV, const Vec3& position,
                       const Matrix3& orientation);
// The point with the largest dot product (ties to the later point).
Vec3 ViewPyramid_Support(const ViewPyramid* pyramid, const Vec3& direction);
Vec3 ConvexHullPoints_Support(const ConvexHullPoints* hull, const Vec3& direction);
void ConvexHullPoints_Init(ConvexHullPoints* hull, const Vec3* points);
// Whether the two convex sets meet (portal refinement on their difference).
// The discovery of the first portal is bounded too: past 32 steps it
// answers "no intersection".
bool ViewPyramid_IntersectsHull(const ViewPyramid* pyramid, const ConvexHullPoints* hull);
constexpr uint32_t kPortalDiscoverySteps = 32;
constexpr uint32_t kPortalRefineSteps = 19;
