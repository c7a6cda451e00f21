/*
 * Turns a hit on a 3D screen surface into pixel coordinates for the GUI drawn on it.
 * FrontEnd_MapCursor takes the first visible part showing the GUI texture whose planes enclose the
 * hit, gets fractions along two of its edges from PartCoordinates, then scales them to the
 * viewport. On failure it returns false and leaves x and y untouched.
 */
#include "frontend/controller/front_end_cursor.h"

#include <cmath>

namespace {

struct V3 {
  float x, y, z;
};
V3 Load(const float p[3]) { return {p[0], p[1], p[2]}; }
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Scale(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(V3 a) { return std::sqrt(Dot(a, a)); }

// Plane normals point outward; a point exactly on a plane still counts as inside.
bool Inside(const FrontEndScreenPart& part, V3 h) {
  for (const float* plane : part.planes)
    if (plane[0] * h.x + plane[1] * h.y + plane[2] * h.z + plane[3] > 0.0f) return false;
  return true;
}

// The distance from p to the nearest point of the segment from o along d.
float DistanceToEdge(V3 p, V3 o, V3 d) {
  const float dd = Dot(d, d);
  float t = dd > 0.0f ? Dot(Sub(p, o), d) / dd : 0.0f;
  if (t < 0.0f) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  return Length(Sub(p, Add(o, Scale(d, t))));
}

// u runs along e (the distance from the f edge), v along f.
bool PartCoordinates(const FrontEndScreenPart& part, V3 h, float* u, float* v) {
  const V3 c0 = Load(part.corners[0]);
  const V3 e = Sub(Load(part.corners[1]), c0);
  const V3 f = Sub(Load(part.corners[3]), c0);
  const float le = Length(e), lf = Length(f);
  if (!(le > 0.0f) || !(lf > 0.0f)) return false;
  const V3 m = Load(part.centre);
  V3 toHit = Sub(h, m);
  const float lh = Length(toHit);
  // A hit exactly at the centre gives a zero direction, which the denominator test below then
  // rejects.
  const V3 dir = lh > 0.0f ? Scale(toHit, 2.0f * part.radius / lh) : V3{0, 0, 0};
  const V3 n = Cross(e, f);
  const float denom = Dot(n, dir);
  // A line (nearly) in the part's plane meets it nowhere in particular.
  if (!(std::fabs(denom) > 1e-4f * Length(n) * Length(dir))) return false;
  // Projects the hit from the part's centre onto the plane through corners 0, 1 and 3; s is not
  // limited to the segment.
  const float s = Dot(n, Sub(c0, m)) / denom;
  const V3 p = Add(m, Scale(dir, s));
  *u = DistanceToEdge(p, c0, f) / le;
  *v = DistanceToEdge(p, c0, e) / lf;
  return true;
}

}  // namespace

bool FrontEnd_MapCursor(const FrontEndScreenScene& scene, int32_t* x, int32_t* y) {
  if (!scene.hit) return false;
  const V3 h = Load(scene.hitPoint);
  float u = 0.0f, v = 0.0f;
  bool found = false;
  for (const FrontEndScreenPart& part : scene.parts) {
    if ((part.flags & kFrontEndScreenPartFlags) != kFrontEndScreenPartFlags) continue;
    if (part.textureSlot != scene.guiTextureSlot || !part.visible) continue;
    if (!Inside(part, h)) continue;
    if (PartCoordinates(part, h, &u, &v)) {
      found = true;
      break;
    }
  }
  if (!found) return false;
  float w = scene.width, ht = scene.height;
  if (scene.pointerPage && w > 0.0f && ht > 0.0f) {
    const float aspect = w / ht;
    // Pointer pages occupy a centred 16:9 area. At 1024x768, py is 96 and ht becomes 576, so v =
    // 0.5 gains 96/576 and y lands at 384.
    float py = (1.0f - 0.5625f * aspect) * ht * 0.5f;
    if (py < 0.0f) py = 0.0f;
    ht -= 2.0f * py;
    if (ht > 0.0f) v += py / ht;
    float px = (1.0f - 1.7777778f / aspect) * w * 0.5f;
    if (px < 0.0f) px = 0.0f;
    w -= 2.0f * px;
    if (w > 0.0f) u += px / w;
  }
  *x = int32_t(w * u);
  *y = int32_t(ht * v);
  return true;
}
