// Geometry around the quad renderer: rotated rectangles, the on-screen test
// of a quad, the radial fill that draws only the angular sector of a
// rectangle seen from a centre point (round meters, cooldown wipes) and
// the eight corners of a view frustum.
//
// Angles run clockwise on screen from straight up: direction (sin a, -cos a)
// with y growing downwards.
#pragma once
#include <cstdint>

#include "render/core/draw2d/quad_renderer.h"

struct FanPoint {
  float x, y, u, v;
  uint32_t colour;
};

struct RadialSector {
  float start = 0, end = 0;
  float arc = 0;
  RenderQuad quad{};
  float centreX = 0, centreY = 0;
  float left = 0, top = 0, right = 0, bottom = 0;
};

struct FrustumCorners {
  float points[8][3];
};

void RenderQuad_SetRotatedRect(RenderQuad* quad, float centreX, float centreY, float width, float height,
                               float angle);
bool RenderQuad_IsOnScreen(const RenderQuad& quad);

void RadialSector_Set(RadialSector* sector, float a, float b);
// Queues the part of the axis-aligned quad inside the sector.
void RadialSector_Draw(RadialSector* sector, const RenderQuad& quad, float centreX, float centreY);
// Where the ray from the centre along (dx, dy) meets edge `edge`: its
// distance along the ray and the fraction along the edge; -1 for both when
// the ray is parallel to the edge.
void RadialSector_EdgeHit(const RadialSector& sector, float dx, float dy, int edge, float* distance,
                          float* fraction);
FanPoint RadialSector_EdgePoint(const RadialSector& sector, int edge, float fraction);
void RadialSector_EmitFan(const RadialSector& sector, const FanPoint* points, int count);

// rows: three rotation rows of three floats.
void Frustum_Corners(float nearDistance, float farDistance, float tangentX, float tangentY, const float rows[3][3],
                     const float position[3], FrustumCorners* out);
