// Contact point pairs for resting contact: the features (vertex, edge,
// face) of two touching shapes along a direction, paired up by projection
// and by clipping one feature against the other's side planes.
//
//   Vec4 onA[8], onB[8];
//   uint32_t n = ContactFeatures_BodyTriangle(onA, onB, body, tri, normal);
//   for (uint32_t i = 0; i < n; ++i) ... // onA[i] on the body, onB[i] on the triangle
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct PhysicsBody;

// Most point pairs a contact gives, and most points a polygon clip takes.
constexpr uint32_t kContactFeatureMaxPoints = 8;
constexpr uint32_t kPolygonClipMaxInput = 12;

// The triangle's feature least far along the direction: its face (3
// points) when the direction lies within 0.9999 of its normal, else the
// first edge (C-A, A-B, B-C) within 0.0026 of perpendicular to it (2), else
// the corner least far along it (1). Returns the count.
uint32_t Triangle_SupportFeature(const Vec4 triangle[3], Vec4 points[3], const Vec4& direction);

// Pairs two features (1 vertex, 2 edge, 3 or 4 face points): up to 8 pairs
// in pointsA / pointsB; 0 when the features give none.
uint32_t ContactFeatures_Pair(Vec4* pointsA, Vec4* pointsB, const Vec4* featureA, uint32_t countA,
                              const Vec4* featureB, uint32_t countB);
// The body's feature against the direction paired with the other body's
// (or the triangle's) feature along it. The direction points from B (the
// triangle) toward A (the body).
uint32_t ContactFeatures_BodyBody(Vec4* pointsA, Vec4* pointsB, const PhysicsBody* bodyA, const PhysicsBody* bodyB,
                                  const Vec4& direction);
uint32_t ContactFeatures_BodyTriangle(Vec4* pointsA, Vec4* pointsB, const PhysicsBody* body, const Vec4 triangle[3],
                                      const Vec4& direction);

// Clips polygon (count points, at most 12) by the four side planes of the
// 4-point face; the result replaces polygon. 0 when the face is degenerate,
// the polygon is clipped away or grows past 8 points.
uint32_t Polygon_ClipToFace(const Vec4 face[4], Vec4* polygon, uint32_t count);
// Clips the 2-point segment by the side planes of a face of 3 or 4 points;
// 2, or 0 when it is clipped away or the face has fewer than 3 points.
uint32_t Segment_ClipToFace(const Vec4* face, uint32_t faceCount, Vec4 segment[2]);
// Keeps the part where dot(normal, p) + offset >= 0 (Sutherland-Hodgman
// over the closed polygon). in holds count points (at most 12); out holds
// at least count + 1. Returns the new count; 0 when all lie outside.
uint32_t Polygon_ClipByPlane(const Vec4* in, uint32_t count, const Vec4& normal, float offset, Vec4* out);
// 2 with the segment moved onto the plane where it crosses it, 0 when
// both ends lie outside.
uint32_t Segment_ClipByPlane(Vec4 segment[2], const Vec4& normal, float offset);
