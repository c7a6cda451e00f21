/*
 * Tests boxes against boxes and triangles by projecting both shapes onto candidate separating
 * axes. The two sweeps turn each axis into a time interval of overlap and intersect these
 * intervals: the latest entry gives the contact time and normal, and an empty intersection means a
 * miss. The static test keeps the axis of least overlap instead. Axes are turned to point from the
 * obstacle toward the box, which fixes the sign of the resulting normals.
 */
#include "physics/narrow/box_sweep.h"

#include <cmath>

namespace {

// Nearly parallel edges give a cross product close to zero, which has no usable direction. The
// limit applies before normalising, so for triangle axes it depends on the edge lengths too.
constexpr float kBoxSweepMinAxisSq = 0.001f;
// Starting slightly below zero lets shapes that just touch at the start still record an entry
// axis, while deeper initial overlap records none.
constexpr float kBoxSweepEntryStart = -0.0001f;
// Below this motion along an axis no time is computed, which keeps the divisions by m away from
// zero; the separation test still applies.
constexpr float kBoxSweepMinMotion = 0.0000001f;

// Projected radius of a box on a unit axis.
float BoxSweepRadius(const OrientedBox& box, Vec3 axis) {
  return std::fabs(Vec3_Dot(Vec4_XYZ(box.axes[0]), axis)) * box.halfExtents.x +
         std::fabs(Vec3_Dot(Vec4_XYZ(box.axes[1]), axis)) * box.halfExtents.y +
         std::fabs(Vec3_Dot(Vec4_XYZ(box.axes[2]), axis)) * box.halfExtents.z;
}

// Axis k of the box-triangle order: box axis i x triangle edge j for k < 9,
// box axis k - 9 for k < 12, the face normal for 12.
Vec3 BoxSweepTriangleAxis(const OrientedBox& box, const Vec3 edges[3], Vec3 face, int32_t k) {
  if (k < 9) return Vec3_Cross(Vec4_XYZ(box.axes[k / 3]), edges[k % 3]);
  if (k < 12) return Vec4_XYZ(box.axes[k - 9]);
  return face;
}

struct BoxSweepTriangleFrame {
  Vec3 v[3];
  Vec3 edges[3];
  Vec3 face;  // (B - A) x (C - A), not normalised
  Vec3 centroid;
};

void BoxSweepMakeFrame(const Vec4 triangle[3], BoxSweepTriangleFrame* f) {
  for (int i = 0; i < 3; ++i) f->v[i] = Vec4_XYZ(triangle[i]);
  f->edges[0] = Vec3_Sub(f->v[1], f->v[0]);
  f->edges[1] = Vec3_Sub(f->v[2], f->v[1]);
  f->edges[2] = Vec3_Sub(f->v[0], f->v[2]);
  f->face = Vec3_Cross(f->edges[0], Vec3_Sub(f->v[2], f->v[0]));
  f->centroid = Vec3_Scale(Vec3_Add(Vec3_Add(f->v[0], f->v[1]), f->v[2]), 1.0f / 3.0f);
}

// The triangle's extent along the axis, in the same units as the box centre projected on it.
void BoxSweepTriangleInterval(const BoxSweepTriangleFrame& f, Vec3 axis, float* lo, float* hi) {
  float a = Vec3_Dot(f.v[0], axis), b = Vec3_Dot(f.v[1], axis), c = Vec3_Dot(f.v[2], axis);
  *lo = std::fmin(a, std::fmin(b, c));
  *hi = std::fmax(a, std::fmax(b, c));
}

}  // namespace

bool Sweep_BoxBox(const OrientedBox& a, const OrientedBox& b, const Vec4& motion, float* time, Vec4* normal) {
  const Vec3 ca = Vec4_XYZ(a.centre), cb = Vec4_XYZ(b.centre);
  const Vec3 between = Vec3_Sub(cb, ca);
  const Vec3 move = Vec4_XYZ(motion);
  float entry = kBoxSweepEntryStart, exit = 1.0f;
  bool haveEntry = false;
  Vec3 entryAxis{0, 0, 0};
  for (int k = 0; k < 15; ++k) {
    Vec3 axis;
    if (k < 9)
      axis = Vec3_Cross(Vec4_XYZ(a.axes[k / 3]), Vec4_XYZ(b.axes[k % 3]));
    else if (k < 12)
      axis = Vec4_XYZ(a.axes[k - 9]);
    else
      axis = Vec4_XYZ(b.axes[k - 12]);
    if (Vec3_LengthSq(axis) < kBoxSweepMinAxisSq) continue;
    // After this turn q below is not negative, so q - r is the gap between the boxes along the
    // axis.
    if (Vec3_Dot(axis, between) > 0.0f) axis = Vec3_Neg(axis);
    Vec3_Normalize(&axis);
    const float m = Vec3_Dot(move, axis);
    const float q = Vec3_Dot(axis, ca) - Vec3_Dot(axis, cb);
    const float r = BoxSweepRadius(a, axis) + BoxSweepRadius(b, axis);
    // Separated over the whole motion: even the closest position reached along this axis leaves a
    // gap on one side.
    if (std::fmin(m, 0.0f) + q - r > 0.0f || std::fmax(m, 0.0f) + q + r < 0.0f) return false;
    if (std::fabs(m) > kBoxSweepMinMotion) {
      // With q = 5, r = 2 and m = -6, t1 = 0.5 is when the boxes meet and t2 = 1.17 when they
      // part, so entry becomes 0.5 and exit stays 1.
      const float t1 = -(q - r) / m, t2 = -(q + r) / m;
      exit = std::fmin(exit, std::fmax(t1, t2));
      const float in = std::fmin(t1, t2);
      if (in > entry) {
        entry = in;
        entryAxis = axis;
        haveEntry = true;
      }
      if (exit < entry) return false;
    }
  }
  // Without an entry axis the boxes overlap from the start, and the limit in *time is not
  // consulted.
  if (haveEntry) {
    if (entry >= *time) return false;
    *time = entry;
    *normal = Vec4_FromVec3(entryAxis);
    return true;
  }
  *time = 0.0f;
  *normal = Vec4_FromVec3(Vec3_Normalized(Vec3_Neg(move)));
  return true;
}

float Sweep_BoxTriangle(const OrientedBox& box, const Vec4& motion, const Vec4 triangle[3], Vec4* normal,
                        int32_t* cachedAxis, uint8_t* edgeContact, bool oneSided) {
  BoxSweepTriangleFrame f;
  BoxSweepMakeFrame(triangle, &f);
  const Vec3 move = Vec4_XYZ(motion);
  if (oneSided && Vec3_Dot(move, f.face) >= 0.0f) return kSweepBoxTriangleMiss;
  const Vec3 centre = Vec4_XYZ(box.centre);
  const Vec3 toBox = Vec3_Sub(centre, f.centroid);
  // A stale or foreign cached index starts the walk at axis 0.
  int32_t first = *cachedAxis;
  if (first < 0 || first >= kBoxTriangleAxisCount) first = 0;
  float entry = kBoxSweepEntryStart, exit = 1.0f;
  bool haveEntry = false;
  Vec3 entryAxis{0, 0, 0};
  for (int32_t step = 0; step < kBoxTriangleAxisCount; ++step) {
    // The walk wraps round: from a cached 11 it takes 11, 12, 0, 1 and so on. A similar query is
    // thus often rejected on its first axis.
    const int32_t k = (first + step) % kBoxTriangleAxisCount;
    Vec3 axis = BoxSweepTriangleAxis(box, f.edges, f.face, k);
    if (Vec3_LengthSq(axis) < kBoxSweepMinAxisSq) continue;
    if (Vec3_Dot(axis, toBox) < 0.0f) axis = Vec3_Neg(axis);
    Vec3_Normalize(&axis);
    float lo, hi;
    BoxSweepTriangleInterval(f, axis, &lo, &hi);
    const float c = Vec3_Dot(centre, axis);
    const float r = BoxSweepRadius(box, axis);
    const float m = Vec3_Dot(move, axis);
    bool separated = std::fmin(m, 0.0f) + (c - r) > hi || std::fmax(m, 0.0f) + (c + r) < lo;
    if (!separated && std::fabs(m) > kBoxSweepMinMotion) {
      // With c = 5, r = 1, a flat interval lo = hi = 0 and m = -8, the box touches at t1 = 0.5 and
      // is through at t2 = 0.75.
      const float t1 = (hi - (c - r)) / m, t2 = (lo - (c + r)) / m;
      exit = std::fmin(exit, std::fmax(t1, t2));
      const float in = std::fmin(t1, t2);
      if (in > entry) {
        entry = in;
        entryAxis = axis;
        haveEntry = true;
      }
      // An exit at or before 0 means the box only leaves the triangle, as when it touches at the
      // start and moves away.
      separated = exit < entry || exit <= 0.0f;
    }
    if (separated) {
      *cachedAxis = k;
      return kSweepBoxTriangleMiss;
    }
  }
  // *normal and *edgeContact are written only for a real entry, so they keep their old values on
  // this return and on a miss.
  if (!haveEntry) return kSweepBoxTrianglePenetrating;
  // Contact reached exactly at the end of the motion counts as a miss, and the cached axis stays
  // as it was.
  if (entry >= 1.0f) return kSweepBoxTriangleMiss;
  *normal = Vec4_FromVec3(entryAxis);
  // The face's unit normal: an entry on any other axis is an edge or corner
  // contact, whatever the triangle's size.
  const Vec3 faceUnit = Vec3_Normalized(f.face);
  *edgeContact = Vec3_Dot(entryAxis, faceUnit) < 0.999f ? 1 : 0;
  return entry < 0.0f ? 0.0f : entry;
}

bool Penetration_BoxTriangle(const OrientedBox& box, const Vec4 triangle[3], float* depth, Vec4* axisOut) {
  BoxSweepTriangleFrame f;
  BoxSweepMakeFrame(triangle, &f);
  const Vec3 centre = Vec4_XYZ(box.centre);
  const Vec3 toBox = Vec3_Sub(centre, f.centroid);
  float best = 1e30f;
  Vec3 bestAxis{0, 0, 0};
  for (int32_t k = 0; k < kBoxTriangleAxisCount; ++k) {
    Vec3 axis = BoxSweepTriangleAxis(box, f.edges, f.face, k);
    float overlap;
    if (Vec3_LengthSq(axis) < kBoxSweepMinAxisSq) {
      // Smaller than the starting best yet far above a real overlap, so a degenerate axis yields
      // to the first usable one.
      overlap = 2.5e29f;
    } else {
      if (Vec3_Dot(axis, toBox) < 0.0f) axis = Vec3_Neg(axis);
      Vec3_Normalize(&axis);
      float lo, hi;
      BoxSweepTriangleInterval(f, axis, &lo, &hi);
      const float c = Vec3_Dot(centre, axis);
      const float r = BoxSweepRadius(box, axis);
      const float gap = (c - r) - hi;
      if (gap > 0.0f) return false;
      // The smaller way out of the overlap. A box centre 0.75 above a flat triangle with r = 1
      // gives min(0.25, 1.75) = 0.25.
      overlap = std::fmin(-gap, (c + r) - lo);
    }
    // The strict comparison keeps the earlier axis on a tie, so edge crosses win over box axes and
    // the face.
    if (overlap >= 0.0f && overlap < best) {
      best = overlap;
      bestAxis = axis;
    }
  }
  *depth = best;
  *axisOut = Vec4_FromVec3(bestAxis);
  // A contact from behind returns false although *depth and *axisOut are already filled in.
  return Vec3_Dot(bestAxis, f.face) >= 0.0f;
}
