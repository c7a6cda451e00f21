// Decal placement on the static world: the decal box around a placement,
// the static collision triangles inside it cut to the box and to the unit
// square of the decal's texture coordinates, and the polygons handed to the
// decal mesh of the variant's material. The instanced scenery inside the box
// takes its own instanced decals. Synchronous, on the main thread.
//
//   DecalPlacement p;                      // decal_defs.h
//   p.variant = variant;
//   p.position = hit;
//   Matrix3_FromDirection(&p.basis, normal);
//   Decal_RandomiseRotation(&p, variant, request, normal);
//   Decal_Place(&p);
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct DecalPlacement;
struct DecalClipVertex;
struct DecalAmbient;

// The working buffers of a polygon: a triangle cut by six box planes and
// four texture planes has at most 13 vertices.
constexpr uint32_t kDecalClipVertices = 16;

// Places one decal. Nothing for a null variant, one without a decal material
// (index 0 or below) or one of no size.
void Decal_Place(const DecalPlacement* placement);
// The "Render.Decals.Trace" switch: the effect service's placements and the
// table builds print a console line each.
bool* Decals_TraceSwitch();
// Polygons the last Decal_Place added to decal meshes.
uint32_t Decal_LastPolygonCount();
// The placement being placed, for the instanced scenery (null outside).
const DecalPlacement* Decal_CurrentPlacement();

// The level's ambient light at a position (light probes, x 1.5).
void Decal_SampleAmbient(DecalAmbient* out, const Vec3& position);
// Keeps the part of the polygon where n.x + d >= 0 (positions only); at most
// kDecalClipVertices out.
uint32_t Decal_ClipByPlane(const DecalClipVertex* in, uint32_t count, DecalClipVertex* out, const Vec3& n, float d);
// Cut a textured polygon to 0 <= u <= 1, respectively 0 <= v <= 1 (through
// the scratch buffer back into the polygon), interpolating all five values.
uint32_t Decal_ClipU(DecalClipVertex* polygon, DecalClipVertex* scratch, uint32_t count);
uint32_t Decal_ClipV(DecalClipVertex* polygon, DecalClipVertex* scratch, uint32_t count);
// q0, q1, q(k-1), q2, q(k-2), ...: a convex polygon as a triangle strip.
void Decal_StripOrder(const DecalClipVertex* in, uint32_t k, DecalClipVertex* out);
