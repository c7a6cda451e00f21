// The view camera: four camera records, one of them current, holding the
// transform, fields of view, clip distances and frustum of the view being
// rendered. Everything that moves the view writes the current camera through
// these operations; the renderer, culling, level of detail, sound and effects
// read it. Derived values (Euler angles, quaternion, half-angle tangents,
// frustum planes) are kept up to date at every write.
//
//   Camera_Select(0);
//   Camera_SetPosition(eye, false);
//   if (Matrix3_Differs(rotation, Camera_Current()->orientation)) {
//     Camera_SetOrientation(rotation);
//     Camera_SetChanged();
//   }
//   Camera_SetFovY(fovY, 1.0f);
//   if (Camera_IsBoxInFrustum(bounds)) { ... }
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/mat44.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

constexpr int kCameraCount = 4;
constexpr int kFrustumPlaneCount = 5;
// The frustum's planes, in their order.
enum FrustumPlane { kFrustumNear = 0, kFrustumLeft = 1, kFrustumRight = 2, kFrustumBottom = 3, kFrustumTop = 4 };

// Five planes through the camera position; a point p is inside plane i when
// normals[i] . p <= distances[i]. There is no far plane.
class Frustum {
 public:
  virtual ~Frustum() = default;
  Vec3 normals[kFrustumPlaneCount];
  Vec3 absNormals[kFrustumPlaneCount];  // for box tests
  float distances[kFrustumPlaneCount];
};

// The renderer's environment block: 24 four-byte words handed on whole (a
// byte word holds a one-byte flag in its first byte).
constexpr int kCameraEnvironmentWords = 24;
struct CameraEnvironmentParams {
  uint32_t words[kCameraEnvironmentWords];
};
void CameraEnvironment_Defaults(CameraEnvironmentParams* out);

struct Camera {
  Vec3 position;
  Matrix3 orientation;  // columns: right, screen-down, forward
  Vec3 euler;
  Quat quat;
  float viewportScaleX, viewportScaleY, viewportOffsetX, viewportOffsetY;
  Frustum frustum;
  float farClip;
  float nearClip;
  float aspect;  // screen aspect x the field of view's aspect scale
  float aspectInverse;
  float halfFovX, secHalfFovX, tanHalfFovX, cotHalfFovX;
  float halfFovY, secHalfFovY, tanHalfFovY, cotHalfFovY;
  float lodScale;
  uint8_t active;
  CameraEnvironmentParams environment;
};

// ---- the camera set.
void Camera_Construct(Camera* camera);
// Makes record index (0..3) current when it is not; sets the changed flag.
void Camera_Select(int32_t index);
Camera* Camera_Current();
Camera* Camera_Record(int32_t index);
int32_t Camera_CurrentIndex();
uint8_t Camera_ViewMask();
// The camera-changed flag: set when what the view shows changes; the
// consumers that cache camera data clear it once rebuilt.
bool Camera_Changed();
void Camera_SetChanged();
void Camera_ClearChanged();
// Start-up defaults of the current camera (the engine's first phase).
void Camera_Reset();

// ---- writes of the current camera.
void Camera_SetPosition(const Vec3& point, bool exact);
bool Camera_PositionDiffers(const Vec3& point, bool exact);
// Copies the rotation and rebuilds the frustum; the caller sets the changed flag.
void Camera_SetOrientation(const Matrix3& rotation);
void Camera_SetFovY(float fovY, float aspectScale);
void Camera_SetFovX(float fovX, float aspectScale);
// Clip distances: kept 0 < near < far; a value that breaks it is refused
// with a console message (false).
bool Camera_SetNearClip(float distance);
bool Camera_SetFarClip(float distance);
void Camera_RebuildFrustum(Camera* camera);
void Frustum_UpdatePlaneDistances(Frustum* frustum, const Vec3& origin);

// ---- reads of the current camera.
void Camera_GetWorldMatrix(Mat44* out);
void Camera_Matrix4View(Mat44* out);
// Depth 0 at near, 1 at far; column 1 turns screen-down into screen-up.
void Camera_GetProjectionMatrix(Mat44* out);
void Camera_GetInverseProjectionMatrix(Mat44* out);
// Camera_ProjectToScreen (foundation/math/screen_vector.h) through the
// current camera, once these screen services are installed: the point
// becomes (screen x, screen y, camera depth), true when on the view; points
// behind are mirrored through the centre; pixels with toPixels.
class ScreenServices;
ScreenServices* Camera_ScreenServices();
bool Camera_IsBoxInFrustum(const Aabb& box);
// The frustum test on every call; the occlusion test only once the stored
// frame has passed, after which the next check is 10 to 20 frames on.
bool Camera_IsBoxVisibleCached(uint32_t* inOutNextCheckFrame, const Aabb& box);
// The answer Camera_IsBoxVisibleCached would give now for a box holding
// nextCheckFrame, with no frame stored and no number drawn from the global
// generator: for readers (a draw's lighting) that must not move the game's
// random sequence or another reader's next check.
bool Camera_IsBoxVisibleNow(uint32_t nextCheckFrame, const Aabb& box);
// A sphere against the same five planes: outside when n . c - d > r.
bool Camera_SphereInFrustum(const Vec3& centre, float radius);

// The general 4 x 4 inverse by cofactors; false (out untouched) when singular.
bool Mat44_Inverse(const Mat44& m, Mat44* out);
