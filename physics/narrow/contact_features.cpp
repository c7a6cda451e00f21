/*
 * Turns two touching shapes into matched contact points. Each shape first yields a feature of one
 * to four points that faces the other shape, and ContactFeatures_Pair then chooses a method by the
 * two point counts: nearest points for vertices and crossing edges, clipping against the side
 * planes of a face for the rest. Clipped points are projected onto that face's plane, so both
 * points of such a pair lie on a line along its normal. The clipping works in place on local
 * copies, and the helpers hold no state between calls.
 */
#include "physics/narrow/contact_features.h"

#include <cmath>

#include "physics/bodies/body_placement.h"
#include "physics/bodies/physics_body.h"
#include "physics/world/physics_pending.h"

namespace {

Vec3 FeatureP(const Vec4& v) { return Vec4_XYZ(v); }
Vec4 FeatureV(Vec3 v) { return Vec4_FromVec3(v); }

// Projects p on the line and clamps to the ends; a segment of zero length gives its first point,
// which also avoids a division by zero.
Vec3 FeatureClosestOnSegment(Vec3 p, Vec3 a, Vec3 b) {
  const Vec3 d = Vec3_Sub(b, a);
  const float len = Vec3_LengthSq(d);
  if (len <= 0.0f) return a;
  float s = Vec3_Dot(Vec3_Sub(p, a), d) / len;
  s = std::fmax(0.0f, std::fmin(1.0f, s));
  return Vec3_Add(a, Vec3_Scale(d, s));
}

// The unit normal of a face from its first three points; false when
// degenerate.
bool FeatureFaceNormal(const Vec4* face, Vec3* n) {
  *n = Vec3_Cross(Vec3_Sub(FeatureP(face[1]), FeatureP(face[0])), Vec3_Sub(FeatureP(face[2]), FeatureP(face[0])));
  return Vec3_Normalize(n) != 0.0f;
}

// The normal must have unit length, otherwise the distance taken off is scaled wrongly.
Vec3 FeatureProjectOnPlane(Vec3 p, Vec3 origin, Vec3 n) {
  return Vec3_Sub(p, Vec3_Scale(n, Vec3_Dot(Vec3_Sub(p, origin), n)));
}

// The count must not be zero, as the sum is divided by it.
Vec3 FeatureCentroid(const Vec4* face, uint32_t count) {
  Vec3 c{0, 0, 0};
  for (uint32_t i = 0; i < count; ++i) c = Vec3_Add(c, FeatureP(face[i]));
  return Vec3_Scale(c, 1.0f / float(count));
}

// Side plane i of a face: through edge (i, i + 1) and along the normal,
// turned so that the centroid lies inside.
void FeatureSidePlane(const Vec4* face, uint32_t count, uint32_t i, Vec3 n, Vec3 centroid, Vec3* planeN,
                      float* offset) {
  const Vec3 a = FeatureP(face[i]), b = FeatureP(face[(i + 1) % count]);
  Vec3 side = Vec3_Cross(n, Vec3_Sub(b, a));
  Vec3_Normalize(&side);
  float off = -Vec3_Dot(side, a);
  // Turning the plane by the centroid makes the result independent of the winding. For the square
  // (0,0), (2,0), (2,2), (0,2) with normal +z, edge 1 gives side (-1,0) and offset 2; the centroid
  // (1,1) scores 1, so the plane is kept and x <= 2 is inside.
  if (Vec3_Dot(side, centroid) + off < 0.0f) {
    side = Vec3_Neg(side);
    off = -off;
  }
  *planeN = side;
  *offset = off;
}

// The point of segment (a, b) nearest to the line through (c, d), clamped.
Vec3 FeatureSegmentNearLine(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  const Vec3 d1 = Vec3_Sub(b, a), d2 = Vec3_Sub(d, c), r = Vec3_Sub(a, c);
  const float aa = Vec3_Dot(d1, d1), e = Vec3_Dot(d2, d2), bb = Vec3_Dot(d1, d2);
  const float denom = aa * e - bb * bb;
  float s = 0.0f;
  // The closest-approach parameter of two infinite lines. Parallel lines make denom zero, and s
  // then stays 0, which picks a. For a = (-1,0,1), b = (3,0,1) against the y axis from -1 to 1, s
  // = 16 / 64 = 0.25, which gives (0,0,1).
  if (denom > 0.0f && aa > 0.0f) s = (bb * Vec3_Dot(d2, r) - e * Vec3_Dot(d1, r)) / denom;
  s = std::fmax(0.0f, std::fmin(1.0f, s));
  return Vec3_Add(a, Vec3_Scale(d1, s));
}

// The nearest point of a feature to p (vertex, edge or face plane).
Vec3 FeatureNearest(const Vec4* feature, uint32_t count, Vec3 p) {
  if (count == 1) return FeatureP(feature[0]);
  if (count == 2) return FeatureClosestOnSegment(p, FeatureP(feature[0]), FeatureP(feature[1]));
  Vec3 n;
  if (!FeatureFaceNormal(feature, &n)) return FeatureP(feature[0]);
  // A face is treated as its infinite plane here, so the point may lie outside the outline.
  return FeatureProjectOnPlane(p, FeatureP(feature[0]), n);
}

// Clips the polygon (in place, capacity 16) against the side planes of a
// face; 0 when clipped away or past the point limit.
uint32_t FeatureClipPolygon(const Vec4* face, uint32_t faceCount, Vec4* polygon, uint32_t count,
                            uint32_t maxAfter) {
  Vec3 n;
  if (!FeatureFaceNormal(face, &n)) return 0;
  const Vec3 centroid = FeatureCentroid(face, faceCount);
  // A convex polygon gains at most one point per plane, so four side planes can add four to the
  // largest input.
  Vec4 scratch[kPolygonClipMaxInput + 4];
  for (uint32_t i = 0; i < faceCount; ++i) {
    Vec3 pn;
    float off;
    FeatureSidePlane(face, faceCount, i, n, centroid, &pn, &off);
    const uint32_t got = Polygon_ClipByPlane(polygon, count, FeatureV(pn), off, scratch);
    // On a zero return the polygon may already hold the result of earlier planes and should not be
    // used.
    if (got == 0 || got > maxAfter) return 0;
    // The clipper reads its input while it writes, so the result goes through scratch and is
    // copied back for the next plane.
    for (uint32_t k = 0; k < got; ++k) polygon[k] = scratch[k];
    count = got;
  }
  return count;
}

}  // namespace

uint32_t Triangle_SupportFeature(const Vec4 triangle[3], Vec4 points[3], const Vec4& direction) {
  const Vec3 d = FeatureP(direction);
  const Vec3 a = FeatureP(triangle[0]), b = FeatureP(triangle[1]), c = FeatureP(triangle[2]);
  const Vec3 n = Vec3_Normalized(Vec3_Cross(Vec3_Sub(b, a), Vec3_Sub(c, a)));
  // This must come before the edge test: when the direction lies along the normal, all three edges
  // are perpendicular to it. The direction has to be of unit length, as both thresholds compare
  // cosines; 0.9999 is about 0.8 degrees.
  if (std::fabs(Vec3_Dot(n, d)) > 0.9999f) {
    for (int i = 0; i < 3; ++i) points[i] = triangle[i];
    return 3;
  }
  // Edges C-A, A-B, B-C.
  const int ends[3][2] = {{2, 0}, {0, 1}, {1, 2}};
  for (const auto& e : ends) {
    const Vec3 dir = Vec3_Normalized(Vec3_Sub(FeatureP(triangle[e[1]]), FeatureP(triangle[e[0]])));
    if (std::fabs(Vec3_Dot(dir, d)) < 0.0026f) {
      points[0] = triangle[e[0]];
      points[1] = triangle[e[1]];
      return 2;
    }
  }
  int best = 0;
  float bestDot = Vec3_Dot(a, d);
  for (int i = 1; i < 3; ++i) {
    const float v = Vec3_Dot(FeatureP(triangle[i]), d);
    // On equal distances the earlier corner is kept.
    if (v < bestDot) {
      bestDot = v;
      best = i;
    }
  }
  points[0] = triangle[best];
  return 1;
}

uint32_t ContactFeatures_Pair(Vec4* pointsA, Vec4* pointsB, const Vec4* featureA, uint32_t countA,
                              const Vec4* featureB, uint32_t countB) {
  // A missing feature on either side, with a count of 0, ends here with no pairs.
  if (countA < 1 || countA > 4 || countB < 1 || countB > 4) return 0;
  // The vertex cases come first, so the code below can rely on two or more points on both sides.
  if (countA == 1) {
    pointsA[0] = featureA[0];
    pointsB[0] = FeatureV(FeatureNearest(featureB, countB, FeatureP(featureA[0])));
    return 1;
  }
  if (countB == 1) {
    pointsB[0] = featureB[0];
    pointsA[0] = FeatureV(FeatureNearest(featureA, countA, FeatureP(featureB[0])));
    return 1;
  }
  if (countA == 2 && countB == 2) {
    const Vec3 onA = FeatureSegmentNearLine(FeatureP(featureA[0]), FeatureP(featureA[1]), FeatureP(featureB[0]),
                                            FeatureP(featureB[1]));
    pointsA[0] = FeatureV(onA);
    // The point on A is already clamped to its segment, so B's partner is searched from there and
    // clamped to B's own ends. Both points therefore lie on the real edges.
    pointsB[0] = FeatureV(FeatureClosestOnSegment(onA, FeatureP(featureB[0]), FeatureP(featureB[1])));
    return 1;
  }
  if (countA == 2 || countB == 2) {
    // Edge with face: the edge clipped by the face, projected onto it.
    const bool edgeOnA = countA == 2;
    const Vec4* face = edgeOnA ? featureB : featureA;
    const uint32_t faceCount = edgeOnA ? countB : countA;
    // A copy is clipped, since the caller's features are const.
    Vec4 seg[2] = {edgeOnA ? featureA[0] : featureB[0], edgeOnA ? featureA[1] : featureB[1]};
    if (Segment_ClipToFace(face, faceCount, seg) < 2) return 0;
    Vec3 n;
    if (!FeatureFaceNormal(face, &n)) return 0;
    for (int i = 0; i < 2; ++i) {
      const Vec4 projected = FeatureV(FeatureProjectOnPlane(FeatureP(seg[i]), FeatureP(face[0]), n));
      pointsA[i] = edgeOnA ? seg[i] : projected;
      pointsB[i] = edgeOnA ? projected : seg[i];
    }
    return 2;
  }
  // Face with face: the other face clipped by the 4-point face, projected
  // onto its plane. A triangle face is always the clipped one.
  const bool clipB = countA == 4;
  const Vec4* face = clipB ? featureA : featureB;
  // Two triangles have no 4-point face to clip against and give no pairs. When both faces have
  // four points, A's is the reference and B's is clipped.
  if ((clipB ? countA : countB) != 4) return 0;
  Vec4 polygon[kPolygonClipMaxInput + 4];
  const uint32_t otherCount = clipB ? countB : countA;
  for (uint32_t i = 0; i < otherCount; ++i) polygon[i] = clipB ? featureB[i] : featureA[i];
  const uint32_t got = Polygon_ClipToFace(face, polygon, otherCount);
  // Fewer than three points no longer span an area.
  if (got < 3) return 0;
  Vec3 n;
  if (!FeatureFaceNormal(face, &n)) return 0;
  for (uint32_t i = 0; i < got; ++i) {
    const Vec4 projected = FeatureV(FeatureProjectOnPlane(FeatureP(polygon[i]), FeatureP(face[0]), n));
    pointsA[i] = clipB ? projected : polygon[i];
    pointsB[i] = clipB ? polygon[i] : projected;
  }
  return got;
}

uint32_t ContactFeatures_BodyBody(Vec4* pointsA, Vec4* pointsB, const PhysicsBody* bodyA, const PhysicsBody* bodyB,
                                  const Vec4& direction) {
  Vec4 fa[4], fb[4];
  // Each shape is asked for its feature least far along the vector it is given. As the direction
  // points from B to A, A receives it unchanged and B the reverse, so both answer with the sides
  // that face each other.
  const Vec4 back{-direction.x, -direction.y, -direction.z, 0.0f};
  const uint32_t na = PhysicsBody_GetContactFeature(bodyA, fa, direction);
  const uint32_t nb = PhysicsBody_GetContactFeature(bodyB, fb, back);
  return ContactFeatures_Pair(pointsA, pointsB, fa, na, fb, nb);
}

uint32_t ContactFeatures_BodyTriangle(Vec4* pointsA, Vec4* pointsB, const PhysicsBody* body, const Vec4 triangle[3],
                                      const Vec4& direction) {
  Vec4 fa[4], fb[3];
  const Vec4 back{-direction.x, -direction.y, -direction.z, 0.0f};
  const uint32_t na = PhysicsBody_GetContactFeature(body, fa, direction);
  const uint32_t nb = Triangle_SupportFeature(triangle, fb, back);
  return ContactFeatures_Pair(pointsA, pointsB, fa, na, fb, nb);
}

uint32_t Polygon_ClipToFace(const Vec4 face[4], Vec4* polygon, uint32_t count) {
  if (count == 0 || count > kPolygonClipMaxInput) return 0;
  // Up to 12 points may go in, but no more than 8 may remain after each plane, which keeps the
  // result within the caller's pair arrays.
  return FeatureClipPolygon(face, 4, polygon, count, kContactFeatureMaxPoints);
}

uint32_t Segment_ClipToFace(const Vec4* face, uint32_t faceCount, Vec4 segment[2]) {
  if (faceCount < 3 || faceCount > 4) return 0;
  Vec3 n;
  if (!FeatureFaceNormal(face, &n)) return 0;
  const Vec3 centroid = FeatureCentroid(face, faceCount);
  for (uint32_t i = 0; i < faceCount; ++i) {
    Vec3 pn;
    float off;
    FeatureSidePlane(face, faceCount, i, n, centroid, &pn, &off);
    // Each plane clips what the previous one left, so after a zero return the segment may already
    // be shortened.
    if (Segment_ClipByPlane(segment, FeatureV(pn), off) == 0) return 0;
  }
  return 2;
}

// out must not overlap in: a crossing adds a point before the current one is read again, and the
// next vertex still needs the original previous one.
uint32_t Polygon_ClipByPlane(const Vec4* in, uint32_t count, const Vec4& normal, float offset, Vec4* out) {
  if (count == 0 || count > kPolygonClipMaxInput) return 0;
  const Vec3 n = FeatureP(normal);
  bool anyInside = false;
  for (uint32_t i = 0; i < count; ++i)
    if (Vec3_Dot(n, FeatureP(in[i])) + offset >= 0.0f) anyInside = true;
  if (!anyInside) return 0;
  uint32_t got = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const Vec3 cur = FeatureP(in[i]), prev = FeatureP(in[i == 0 ? count - 1 : i - 1]);
    const float dc = Vec3_Dot(n, cur) + offset, dp = Vec3_Dot(n, prev) + offset;
    const bool curIn = dc >= 0.0f, prevIn = dp >= 0.0f;
    if (curIn != prevIn) {
      // The signs differ here, so the divisor cannot be zero. With dp = 3 and dc = -1, t = 0.75 of
      // the way from prev to cur.
      const float t = dp / (dp - dc);
      out[got++] = FeatureV(Vec3_Lerp(prev, cur, t));
    }
    // Written after the crossing point, so that the outline keeps its order.
    if (curIn) out[got++] = in[i];
  }
  return got;
}

uint32_t Segment_ClipByPlane(Vec4 segment[2], const Vec4& normal, float offset) {
  const Vec3 n = FeatureP(normal);
  const float d0 = Vec3_Dot(n, FeatureP(segment[0])) + offset, d1 = Vec3_Dot(n, FeatureP(segment[1])) + offset;
  const bool in0 = d0 >= 0.0f, in1 = d1 >= 0.0f;
  if (in0 && in1) return 2;
  if (!in0 && !in1) return 0;
  const int out = in0 ? 1 : 0;
  const Vec3 o = FeatureP(segment[out]), i = FeatureP(segment[1 - out]);
  const float dOut = in0 ? d1 : d0;
  // The divisor is the inner distance minus the outer one. With dOut = -1 and an inner distance of
  // 3, f = 0.25 moves the outer end a quarter of the way in; the small floor guards against a
  // vanishing divisor.
  const float f = std::fmax(0.0f, std::fmin(1.0f, -dOut / std::fmax(Vec3_Dot(n, Vec3_Sub(i, o)), 0.00000001f)));
  segment[out] = FeatureV(Vec3_Lerp(o, i, f));
  return 2;
}
