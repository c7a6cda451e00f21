// Separating-axis tests of boxes with time of impact: a moving oriented box
// against another box or a triangle, and the static penetration of a box
// into a triangle. Times are fractions of the motion; normals point from
// the obstacle toward the moving box.
//
//   float t = 1.0f;                          // only entries before 1 count
//   Vec4 n;
//   if (Sweep_BoxBox(query, body, motion, &t, &n)) ... // t = entry, n = axis
//
//   int32_t axis = node->axis;               // the cache's separating axis
//   uint8_t edge = 0;
//   float r = Sweep_BoxTriangle(box, motion, tri, &n, &axis, &edge, false);
//   // r: -1 already penetrating, 2 miss, else the entry fraction in [0, 1)
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/vec.h"

// Results of Sweep_BoxTriangle besides the entry time.
constexpr float kSweepBoxTriangleMiss = 2.0f;
constexpr float kSweepBoxTrianglePenetrating = -1.0f;
// The 13 axes of the box-triangle tests: 9 crosses, 3 box axes, the face.
constexpr int32_t kBoxTriangleAxisCount = 13;

// The box a moves by `motion` toward box b. True with *time = the entry
// fraction and *normal = the entry axis (pointing from b toward a) when the
// entry lies before the limit in *time; boxes that overlap on every axis
// give time 0 and the normal opposite to the motion.
bool Sweep_BoxBox(const OrientedBox& a, const OrientedBox& b, const Vec4& motion, float* time, Vec4* normal);

// The box moves by `motion` against the triangle (three vertices). The axis
// walk starts at *cachedAxis (kept between calls by the overlap cache) and
// stores the axis that separated. With oneSided a motion that does not run
// against the face normal misses. *edgeContact = 1 when the entry axis is
// not the face normal.
float Sweep_BoxTriangle(const OrientedBox& box, const Vec4& motion, const Vec4 triangle[3], Vec4* normal,
                        int32_t* cachedAxis, uint8_t* edgeContact, bool oneSided);

// The smallest overlap of a box with a triangle over the 13 axes: true with
// *depth and *axis (pointing from the triangle toward the box) when they
// overlap and the contact is not from behind the triangle.
bool Penetration_BoxTriangle(const OrientedBox& box, const Vec4 triangle[3], float* depth, Vec4* axis);
