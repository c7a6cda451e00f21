// The sun's four shadow cascades: each frame the cascades are fitted around
// slices of the view, the separating axes and the swept view hull are
// built, the environment casters and the instanced scenery are sorted into
// cascades on task-system jobs, the depth ranges are tightened to what was
// found and the light-space matrices are snapped to texels.
//
//   ShadowLight_Set(sun, 1.0f, 200.0f);   // the sun's light entity, each frame
//   ShadowCascades_Begin();               // frame handler
//   ShadowCascades_TestSpheres(objects, n);  // the models' gather, before the finish
//   ShadowCascades_Finish();              // light drawing
//   const float* m = ShadowCascades_GetMatrices();
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"
#include "physics/geometry/view.h"

struct Camera;
struct Light;
class GpuDepthTarget;

constexpr uint32_t kShadowCascadesBeginKey = 0xB8CC584Cu;
constexpr uint32_t kShadowCascadeCount = 4;
constexpr uint32_t kShadowMaxAxes = 15;
constexpr float kShadowNoBound = 1e30f;

// The camera values the cascades are fitted to.
struct ShadowView {
  Vec3 position{};
  Matrix3 orientation = Matrix3_Identity();  // columns: right, screen-down, forward
  float nearClip = 0.1f;
  float tanX = 1.0f, tanY = 1.0f;            // tangents of the half angles
  float halfFovX = 0.785398f;
  ViewPlane planes[kViewPlaneCount] = {};
};
ShadowView ShadowView_FromCamera(const Camera& camera);

struct ShadowCascade {
  Vec3 centre;
  float radius;
  Vec3 origin;          // light-space origin
  Vec3 halfExtents;     // (R', R', 1.5 R' + 250)
  float farValue;       // 2 R'
  float nearBound;      // the sphere bound
  float nearDistance, farDistance;  // along the view
  float nearValue, farFinal;        // after the finish
  float matrix[16];     // row-major, world point as a column
};

// A caster of the environment list: its box, option bit 0 = no sun shadow,
// and the cascade mask the culling writes.
struct ShadowCasterItem {
  Aabb box;
  uint32_t options;
  uint8_t cascadeMask;
};
// An object of the light gathering with its bounding sphere and the flags
// per cascade the sphere test writes.
struct ShadowSphere {
  Vec3 centre;
  float radius;
  uint8_t cascadeFlags;
};

// ---- set-up
void ShadowCascades_Init();
void ShadowCasters_Reset();
void ShadowCascades_SetMapSize(uint32_t baseSize);
uint32_t ShadowCascades_MapSize();
float ShadowCascades_SmallCasterRadius();
float ShadowCascades_SmallSlotSize2();
// The shadow maps themselves (the cascades' "CSM DST" targets, made by
// Cascades_CreateTargets at init and at each change of map size, and the
// light maps of Shadows_CreateResources) live in lighting/shadow_maps.h.
// The cascade's depth map; null while it is absent.
GpuDepthTarget* ShadowCascades_MapTarget(uint32_t cascade);
// A new shadow detail (already stored in the graphics options): the light
// maps are made again and the cascades follow the new base size.
void ShadowCascades_SetDetail(int32_t level);
// Ignored when the light is too dark to cast (brightness below 0.01).
void ShadowLight_Set(const Light* light, float parameter, float shadowDistance);
// The same from a direction and brightness (the light record's own values).
void ShadowLight_SetDirection(const Vec3& direction, float brightness, float parameter, float shadowDistance);
bool ShadowCascades_SunActive();
float ShadowCascade_SplitDistance(uint32_t cascade);
float ShadowCascade_SplitDistanceFor(uint32_t cascade, float halfFov);

// ---- the frame
void ShadowCascades_Begin();
void ShadowCascades_BeginWith(const ShadowView& view);
// The environment caster list the culling job sorts every frame (held by
// the caller, the level's environment geometry, which sets it at its load
// and clears it at its release; neither a frame's end nor a reset drops it).
void ShadowCasters_SetEnvironmentItems(ShadowCasterItem* items, uint32_t count);
void ShadowCascades_TestSpheres(ShadowSphere* objects, uint32_t count);
void ShadowCascades_Finish();

// ---- tests of the cascades and the hull
uint32_t ShadowCasters_TestBox(const Vec3& centre, const Vec3& halfSize, float* outDepth, uint32_t cascades);
uint32_t ShadowCasters_TestAabb(const Aabb& box, float* outDepth);
bool ShadowViewHull_IntersectsBox(const Vec3& centre, const Vec3& halfSize);
bool OrientedBox_TouchesSphere(const OrientedBox& box, const Vec3& point, float radius);
bool Aabb_InsideViewPlanes(const Aabb& box, uint32_t viewIndex);

// ---- what the shaders and tests read
const ShadowCascade* ShadowCascades_Get(uint32_t cascade);
OrientedBox ShadowCascades_Box(uint32_t cascade);
uint32_t ShadowCascades_AxisCount();
Vec3 ShadowCascades_LightDirection();
// The view hull: five points and the extrusion.
void ShadowViewHull_Get(Vec3 points[5], Vec3* extrusion, Vec3* interior);
const float* ShadowCascades_GetMatrices();     // 4 x 16 floats
const float* ShadowCascades_GetLightParams();  // direction (3), parameter, shadow distance, map size
const float* ShadowCascades_GetBoxes();        // per cascade: centre (3), half extents (3), near, far
