// The four camera records, the current camera and the operations that write
// and read it.
#include "game/cameras/view/camera.h"

#include <cmath>
#include <cstring>

#include "animation/services/camera_service.h"
#include "app/console.h"
#include "foundation/math/screen_vector.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "foundation/view/view_rect.h"
#include "physics/geometry/view.h"
#include "resources/services/render_service.h"

namespace {

// The one shared state behind the functions below. The index, current pointer and view mask
// describe the same camera and change together in Camera_Select: index 2 goes with &records[2] and
// mask 4.
struct CameraSet {
  CameraSet() {
    // Runs while the static set is still being built, so Camera_Construct must not call anything
    // that reaches Set(), such as the setters or PublishPlanes; that would re-enter the
    // initialisation.
    for (Camera& c : records) Camera_Construct(&c);
  }
  Camera records[kCameraCount];
  int32_t index = 0;
  Camera* current = &records[0];
  uint8_t viewMask = 1;
  // Stays raised until Camera_ClearChanged. Selection, reset and an accepted position raise it;
  // the orientation, field-of-view and clip setters do not, so their callers use Camera_SetChanged
  // when they need it.
  uint8_t changed = 0;
};

CameraSet& Set() {
  static CameraSet set;
  return set;
}

// Copies the bits without converting the value: 1.0f becomes 0x3F800000, not 1.
uint32_t FloatWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

// The visibility walks read the current camera's planes in their own order
// (near, left, right, top, bottom).
void PublishPlanes(const Camera* camera) {
  // Rebuilding another record must not replace the planes in use; they are published when
  // Camera_Select makes that record current.
  if (camera != Set().current) return;
  static const int kOrder[kViewPlaneCount] = {kFrustumNear, kFrustumLeft, kFrustumRight, kFrustumTop, kFrustumBottom};
  ViewPlane planes[kViewPlaneCount];
  for (int i = 0; i < kViewPlaneCount; ++i) {
    const int p = kOrder[i];
    planes[i].normal = camera->frustum.normals[p];
    planes[i].absNormal = camera->frustum.absNormals[p];
    planes[i].distance = camera->frustum.distances[p];
  }
  View_SetPlanes(planes);
}

// The rotation by angle about axis.
Vec3 Rotated(const Vec3& axis, float angle, const Vec3& v) {
  // A unit quaternion takes the sine and cosine of half the angle, and the axis must have unit
  // length for the result to be a pure rotation.
  const float s = std::sin(angle * 0.5f);
  const Quat q{axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
  Vec3 out;
  Quat_RotateVec3(q, &out, v);
  return out;
}

// Writes both axes and their derived values together so that they cannot disagree. Both half
// angles should lie strictly between 0 and a quarter turn: at 0 the tangent is zero and the
// cotangent is not finite.
void SetHalfAngles(Camera* c, float hx, float hy) {
  c->halfFovX = hx;
  c->secHalfFovX = 1.0f / std::cos(hx);
  c->tanHalfFovX = std::tan(hx);
  c->cotHalfFovX = 1.0f / c->tanHalfFovX;
  c->halfFovY = hy;
  c->secHalfFovY = 1.0f / std::cos(hy);
  c->tanHalfFovY = std::tan(hy);
  c->cotHalfFovY = 1.0f / c->tanHalfFovY;
  // The scale reaches its cap of 1 once the tangent is about 0.237, a full vertical angle near 27
  // degrees; narrower views go down towards 0.45.
  c->lodScale = std::fmin(c->tanHalfFovY * 2.316845f + 0.45f, 1.0f);
  // Comes last because the side planes are built from the half angles just stored.
  Camera_RebuildFrustum(c);
}

// The screen aspect is sampled here, so a later change of it reaches these fields at the next
// field-of-view call.
void SetAspect(Camera* c, float aspectScale) {
  c->aspect = View_ScreenAspect() * aspectScale;
  c->aspectInverse = 1.0f / c->aspect;
}

// The screen projection of the HUD and effects (Camera_ProjectToScreen)
// answered from the current camera.
class CameraScreen : public ScreenServices {
 public:
  Vec3 CameraPosition() override;
  Vec3 CameraForward() override;
  bool ProjectToScreen(Vec3* point, bool toPixels) override;
  void ViewportSize(int32_t* width, int32_t* height) override;
};

}  // namespace

void CameraEnvironment_Defaults(CameraEnvironmentParams* out) {
  static const float kFloats[kCameraEnvironmentWords] = {-0.9f, -0.9f, 0.9f, 0.9f, 0.18f, 0.5f,   0.2f,  10.0f,
                                                         3.0f,  0.0f,  0.18f, 0.0f, 0.0f,  2.0f,   0.1f,  2.1f,
                                                         0.0f,  0.85f, 0.0f,  0.05f, 0.025f, -10.5f, -10.5f, 0.0f};
  // Fills every word with float bits first; the integer words are then overwritten. Left in the
  // table, a 4 would be stored as 0x40800000.
  for (int i = 0; i < kCameraEnvironmentWords; ++i) out->words[i] = FloatWord(kFloats[i]);
  // Flags (a byte in the first byte of the word) and the one integer.
  out->words[11] = 1;
  out->words[12] = 1;
  out->words[16] = 4;
  out->words[18] = 1;
}

// Leaves the angles and planes at zero until a field-of-view call fills them. Zero planes reject
// no finite box, since 0 - 0 + 0 >= 0 holds in Camera_IsBoxInFrustum.
void Camera_Construct(Camera* c) {
  c->position = Vec3{0, 0, 0};
  c->orientation = Matrix3_Identity();
  c->euler = Vec3{0, 0, 0};
  c->quat = Quat{0, 0, 0, 1};
  c->viewportScaleX = c->viewportScaleY = 1.0f;
  c->viewportOffsetX = c->viewportOffsetY = 0.0f;
  for (int i = 0; i < kFrustumPlaneCount; ++i) {
    c->frustum.normals[i] = c->frustum.absNormals[i] = Vec3{0, 0, 0};
    c->frustum.distances[i] = 0.0f;
  }
  // Stored directly, because the clip setters act on the current camera and compare with a value
  // that is not set yet.
  c->farClip = 2000.0f;
  c->nearClip = 0.1f;
  c->aspect = c->aspectInverse = 0.0f;
  c->halfFovX = c->secHalfFovX = c->tanHalfFovX = c->cotHalfFovX = 0.0f;
  c->halfFovY = c->secHalfFovY = c->tanHalfFovY = c->cotHalfFovY = 0.0f;
  c->lodScale = 0.0f;
  c->active = 1;
  CameraEnvironment_Defaults(&c->environment);
}

void Camera_Select(int32_t index) {
  CameraSet& s = Set();
  // An index out of range is ignored, and choosing the current camera again neither raises the
  // flag nor republishes.
  if (index < 0 || index >= kCameraCount || index == s.index) return;
  s.index = index;
  s.current = &s.records[index];
  s.viewMask = static_cast<uint8_t>(1u << index);
  s.changed = 1;
  // The visibility walks still hold the previous camera's planes at this point.
  PublishPlanes(s.current);
}

Camera* Camera_Current() { return Set().current; }
Camera* Camera_Record(int32_t index) {
  // Gives null for an index out of range, so callers with an unchecked index must test the result.
  return index >= 0 && index < kCameraCount ? &Set().records[index] : nullptr;
}
int32_t Camera_CurrentIndex() { return Set().index; }
uint8_t Camera_ViewMask() { return Set().viewMask; }
bool Camera_Changed() { return Set().changed != 0; }
void Camera_SetChanged() { Set().changed = 1; }
void Camera_ClearChanged() { Set().changed = 0; }

// Returns the viewport, field of view and most environment words to their defaults. Position,
// orientation and clip distances are kept, and the frustum is rebuilt from them.
void Camera_Reset() {
  Camera* c = Camera_Current();
  Set().changed = 1;
  c->viewportScaleX = c->viewportScaleY = 1.0f;
  c->viewportOffsetX = c->viewportOffsetY = 0.0f;
  // 67.5 degrees in radians, with the screen's aspect unscaled.
  Camera_SetFovY(1.1780972f, 1.0f);
  // Words 18, 21, 22 and 23 keep what the environment last set.
  CameraEnvironmentParams defaults;
  CameraEnvironment_Defaults(&defaults);
  for (int i = 0; i < kCameraEnvironmentWords; ++i)
    if (i != 18 && i < 21) c->environment.words[i] = defaults.words[i];
}

bool Camera_PositionDiffers(const Vec3& p, bool exact) {
  const Vec3& q = Camera_Current()->position;
  if (exact) return p.x != q.x || p.y != q.y || p.z != q.z;
  // The limit is on the squared distance, so moves shorter than 0.001 count as none. A NaN also
  // compares false here and is ignored, while the exact test above reports it as different.
  return Vec3_DistanceSq(p, q) >= 1e-6f;
}

void Camera_SetPosition(const Vec3& point, bool exact) {
  // Small moves are measured from the stored position, so they add up: steps of 0.0004 along one
  // axis are skipped twice, and the third, 0.0012 away, is taken.
  if (!Camera_PositionDiffers(point, exact)) return;
  Camera* c = Camera_Current();
  c->position = point;
  Set().changed = 1;
  // Moving the camera does not turn the planes, so the normals stay and only the distances are
  // recomputed.
  Frustum_UpdatePlaneDistances(&c->frustum, point);
  PublishPlanes(c);
}

// Keeps the matrix, Euler angles and quaternion in step; writing the matrix alone would leave the
// other two stale.
void Camera_SetOrientation(const Matrix3& rotation) {
  Camera* c = Camera_Current();
  c->orientation = rotation;
  c->euler = Matrix3_ToEuler(rotation);
  Matrix3_ToQuat(&c->quat, rotation);
  Camera_RebuildFrustum(c);
}

void Camera_SetFovY(float fovY, float aspectScale) {
  Camera* c = Camera_Current();
  SetAspect(c, aspectScale);
  const float hy = fovY * 0.5f;
  // The tangents, not the angles, are in the ratio of the aspect. Dividing by the inverse aspect
  // multiplies by it: at 16:9 a vertical tangent of 0.668 gives 1.188, a horizontal half angle of
  // about 0.871.
  SetHalfAngles(c, std::atan2(std::tan(hy), c->aspectInverse), hy);
}

void Camera_SetFovX(float fovX, float aspectScale) {
  Camera* c = Camera_Current();
  SetAspect(c, aspectScale);
  const float hx = fovX * 0.5f;
  // The inverse of the step in Camera_SetFovY: the horizontal tangent divided by the aspect gives
  // the vertical one.
  SetHalfAngles(c, hx, std::atan2(std::tan(hx), c->aspect));
}

// A refused value leaves the old one in place and returns false. When both distances move, order
// matters: going from 0.1 and 2000 to 3000 and 5000 works with far first, as near 3000 is refused
// while far is 2000.
bool Camera_SetNearClip(float distance) {
  Camera* c = Camera_Current();
  // The projection divides by far - near: near stays in (0, far).
  if (!(distance > 0.0f && distance < c->farClip)) {
    Console_PrintfNarrow("Camera: near clip distance %f refused (far is %f)", distance, c->farClip);
    return false;
  }
  c->nearClip = distance;
  return true;
}

bool Camera_SetFarClip(float distance) {
  Camera* c = Camera_Current();
  // The negated comparison also catches NaN. Infinity passes it and needs its own test, because
  // far / (far - near) would then be infinity over infinity.
  if (!(distance > c->nearClip) || std::isinf(distance)) {
    Console_PrintfNarrow("Camera: far clip distance %f refused (near is %f)", distance, c->nearClip);
    return false;
  }
  c->farClip = distance;
  return true;
}

// Builds five planes with outward unit normals, all passing through the camera position; there is
// no far plane and the near clip distance plays no part. Must run after any change to the
// orientation or half angles.
void Camera_RebuildFrustum(Camera* c) {
  const Vec3 right = Matrix3_Column(c->orientation, 0);
  const Vec3 down = Matrix3_Column(c->orientation, 1);
  const Vec3 forward = Matrix3_Column(c->orientation, 2);
  Frustum& f = c->frustum;
  f.normals[kFrustumNear] = Vec3_Neg(forward);
  // Turns the forward axis to the left edge of the view, then crosses it with the down axis. With
  // the identity orientation this gives (-cos h, 0, -sin h) for horizontal half angle h, so points
  // to the left have a positive dot product.
  f.normals[kFrustumLeft] = Vec3_Cross(Rotated(down, -c->halfFovX, forward), down);
  f.normals[kFrustumRight] = Vec3_Cross(down, Rotated(down, c->halfFovX, forward));
  f.normals[kFrustumBottom] = Vec3_Cross(Rotated(right, -c->halfFovY, forward), right);
  f.normals[kFrustumTop] = Vec3_Cross(right, Rotated(right, c->halfFovY, forward));
  Frustum_UpdatePlaneDistances(&f, c->position);
  for (int i = 0; i < kFrustumPlaneCount; ++i) {
    const Vec3& n = f.normals[i];
    // The absolute components let the box test find a box's reach along a normal with one dot
    // product instead of trying eight corners.
    f.absNormals[i] = Vec3{std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)};
  }
  PublishPlanes(c);
}

void Frustum_UpdatePlaneDistances(Frustum* f, const Vec3& origin) {
  // The normals must be current before this runs. A point p is outside plane i when its dot
  // product with the normal exceeds this distance.
  for (int i = 0; i < kFrustumPlaneCount; ++i) f->distances[i] = Vec3_Dot(f->normals[i], origin);
}

void Camera_GetWorldMatrix(Mat44* out) {
  const Camera* c = Camera_Current();
  for (int r = 0; r < 3; ++r) {
    // The camera axes are the columns of the orientation but the rows of this matrix, which
    // expects row vectors and has its translation in row 3.
    const Vec3 axis = Matrix3_Column(c->orientation, r);
    out->m[r][0] = axis.x;
    out->m[r][1] = axis.y;
    out->m[r][2] = axis.z;
    out->m[r][3] = 0.0f;
  }
  out->m[3][0] = c->position.x;
  out->m[3][1] = c->position.y;
  out->m[3][2] = c->position.z;
  out->m[3][3] = 1.0f;
}

void Camera_Matrix4View(Mat44* out) {
  const Camera* c = Camera_Current();
  for (int r = 0; r < 3; ++r) {
    // Copying the orientation unchanged gives the transpose of the world matrix's rotation, which
    // is its inverse for a pure rotation.
    for (int k = 0; k < 3; ++k) out->m[r][k] = c->orientation.m[r][k];
    out->m[r][3] = 0.0f;
  }
  // The translation is undone in camera axes: with the identity orientation, position (0, 0, 5)
  // gives a last row of (0, 0, -5).
  for (int k = 0; k < 3; ++k) out->m[3][k] = -Vec3_Dot(c->position, Matrix3_Column(c->orientation, k));
  out->m[3][3] = 1.0f;
}

void Camera_GetProjectionMatrix(Mat44* out) {
  const Camera* c = Camera_Current();
  std::memset(out, 0, sizeof *out);
  // The tangent of a quarter turn minus the angle equals its cotangent.
  const float cot = std::tan(1.5707964f - c->halfFovY);
  const float depth = c->farClip / (c->farClip - c->nearClip);
  out->m[0][0] = cot / View_ScreenAspect();
  // Uses the screen's aspect directly, not the aspect stored in the camera.
  out->m[1][1] = -cot;
  // Negative because the camera's second axis points down while clip-space y points up.
  out->m[2][2] = depth;
  out->m[2][3] = 1.0f;
  // Makes the numerator z * depth - near * depth. After the divide by w = z this is 0 at near and
  // 1 at far.
  out->m[3][2] = -depth * c->nearClip;
}

void Camera_GetInverseProjectionMatrix(Mat44* out) {
  Mat44 projection;
  Camera_GetProjectionMatrix(&projection);
  *out = projection;
  // Mat44_Inverse leaves its output untouched on failure, so the copy made before it means out
  // then holds the projection itself.
  Mat44_Inverse(projection, out);
}

bool CameraScreen::ProjectToScreen(Vec3* p, bool toPixels) {
  const Camera* c = Camera_Current();
  const Vec3 d = Vec3_Sub(*p, c->position);
  const float x = Vec3_Dot(d, Matrix3_Column(c->orientation, 0));
  const float y = Vec3_Dot(d, Matrix3_Column(c->orientation, 1));
  const float z = Vec3_Dot(d, Matrix3_Column(c->orientation, 2));
  float sx = 0.5f, sy = 0.5f;
  // Only an exact zero depth skips the divide and keeps the centre; a negative depth is divided as
  // well, which mirrors the point.
  if (z != 0.0f) {
    sx = 0.5f + 0.5f * x * c->cotHalfFovX / z;
    // cotHalfFovX * aspect equals cotHalfFovY, because the horizontal tangent is the vertical one
    // times the aspect.
    sy = 0.5f + 0.5f * y * c->cotHalfFovX * c->aspect / z;
  }
  // Decided on the 0 to 1 coordinates before the viewport and pixel steps change them, and without
  // regard to the sign of z.
  const bool onScreen = sx >= 0.0f && sx <= 1.0f && sy >= 0.0f && sy <= 1.0f;
  if (toPixels) {
    int32_t width = 0, height = 0;
    float offsetX = 0.0f, offsetY = 0.0f;
    RenderService_Get()->RenderTargetSize(&width, &height);
    RenderService_Get()->PixelOffset(&offsetX, &offsetY);
    sx = (c->viewportScaleX * sx + c->viewportOffsetX) * static_cast<float>(width) + offsetX;
    sy = (c->viewportScaleY * sy + c->viewportOffsetY) * static_cast<float>(height) + offsetY;
  }
  *p = Vec3{sx, sy, z};
  return onScreen;
}

Vec3 CameraScreen::CameraPosition() { return Camera_Current()->position; }
Vec3 CameraScreen::CameraForward() { return Matrix3_Column(Camera_Current()->orientation, 2); }
void CameraScreen::ViewportSize(int32_t* width, int32_t* height) { RenderService_Get()->RenderTargetSize(width, height); }

ScreenServices* Camera_ScreenServices() {
  // One instance serves all callers and lives until the program ends, so a caller must not delete
  // it.
  static CameraScreen screen;
  return &screen;
}

// Rejects a box only when it lies wholly outside a single plane. The test is conservative: a box
// beyond a corner of the view can cross every plane's inner side and still be accepted.
bool Camera_IsBoxInFrustum(const Aabb& b) {
  const Frustum& f = Camera_Current()->frustum;
  const Vec3 centre{(b.minX + b.maxX) * 0.5f, (b.minY + b.maxY) * 0.5f, (b.minZ + b.maxZ) * 0.5f};
  const Vec3 half{(b.maxX - b.minX) * 0.5f, (b.maxY - b.minY) * 0.5f, (b.maxZ - b.minZ) * 0.5f};
  for (int i = 0; i < kFrustumPlaneCount; ++i) {
    // Written so that a NaN fails the comparison and counts as outside.
    if (!(f.distances[i] - Vec3_Dot(f.normals[i], centre) + Vec3_Dot(f.absNormals[i], half) >= 0.0f)) return false;
  }
  return true;
}

// next holds the last frame for which a visible answer stands. The frustum is checked on each
// call, since the camera can turn away meanwhile; only the occlusion test is saved. A hidden box
// leaves next alone and is tested again on the next call, while a visible one is held for 10 to 20
// frames, with the random part spreading out the retests.
bool Camera_IsBoxVisibleCached(uint32_t* next, const Aabb& box) {
  if (!Camera_IsBoxInFrustum(box)) return false;
  const uint32_t frame = FrameClock_Get().frameCounter;
  // Inclusive: with next equal to the current frame the answer still holds.
  if (*next >= frame) return true;
  if (!SceneService_Get()->RenderEverything() && Visibility_IsOcclusionActive() && !Visibility_IsBoxVisible(box, 0))
    return false;
  *next = frame + 10 + ((Random_Next() >> 1) % 11);
  return true;
}

// Must follow the same decisions as Camera_IsBoxVisibleCached. It takes the frame by value and
// draws no random number, so asking does not disturb the cache or the generator's sequence.
bool Camera_IsBoxVisibleNow(uint32_t next, const Aabb& box) {
  if (!Camera_IsBoxInFrustum(box)) return false;
  if (next >= FrameClock_Get().frameCounter) return true;
  return SceneService_Get()->RenderEverything() || !Visibility_IsOcclusionActive() || Visibility_IsBoxVisible(box, 0);
}

// The normals have unit length, so the difference below is the centre's true distance outside the
// plane and can be compared with the radius.
bool Camera_SphereInFrustum(const Vec3& centre, float radius) {
  const Frustum& f = Camera_Current()->frustum;
  for (int i = 0; i < kFrustumPlaneCount; ++i)
    if (Vec3_Dot(f.normals[i], centre) - f.distances[i] > radius) return false;
  return true;
}

// Divides the transposed cofactors by the determinant. Results gather in a local array, so out may
// be the same matrix as m.
bool Mat44_Inverse(const Mat44& m, Mat44* out) {
  const float* a = &m.m[0][0];
  float inv[16];
  // Elements are numbered row by row, so a[5] is row 1, column 1. The array is already transposed:
  // inv[4], in row 1 and column 0, is the cofactor of a[1].
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Expands along the first row, reusing the four cofactors in the first column of inv.
  const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // Returns before out is written. Only an exact zero counts as singular, so a nearly singular
  // matrix still gets an inverse, with large elements.
  if (det == 0.0f || !std::isfinite(det)) return false;
  const float k = 1.0f / det;
  float* o = &out->m[0][0];
  for (int i = 0; i < 16; ++i) o[i] = inv[i] * k;
  return true;
}
