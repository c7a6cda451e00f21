/*
 * Turns rectangles, angular sectors and view volumes into corner points, and passes what is to be
 * drawn to the quad batch. A radial fill needs RadialSector_Set first, for the angles, and then
 * RadialSector_Draw, which stores the quad, centre and bounds in the sector where the helpers read
 * them. Draw either walks the rectangle's border between the two rays or clips the rectangle by
 * them, and both ways end in RadialSector_EmitFan. Corners run clockwise from the top left as 0 to
 * 3, and edge k goes from corner k to the next.
 */
#include "render/core/draw2d/gui_geometry.h"

#include <cmath>

#include "render/core/device/render_device.h"

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;

// fmod keeps the sign of its input, so a negative angle gets one turn added: -pi/2 becomes 3pi/2.
float Wrap(float a) {
  float r = std::fmod(a, kTwoPi);
  if (r < 0) r += kTwoPi;
  return r;
}

float Lerp(float a, float b, float t) { return a == b ? a : a + (b - a) * t; }

// Blends each byte on its own and rounds to nearest: 0 to 255 at t = 0.5 gives 128. t must lie in
// 0..1, or one channel could spill into the next.
uint32_t LerpColour(uint32_t a, uint32_t b, float t) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    const float ca = float((a >> s) & 0xFF), cb = float((b >> s) & 0xFF);
    out |= uint32_t(Lerp(ca, cb, t) + 0.5f) << s;
  }
  return out;
}

FanPoint Corner(const RadialSector& s, int k) {
  const RenderQuad& q = s.quad;
  return FanPoint{q.x[k], q.y[k], q.u[k], q.v[k], q.perVertexColour ? q.colour[k] : q.colour[0]};
}

// The ray from the centre inside the rectangle leaves it through which edge
// and where along it.
void LeavePoint(const RadialSector& s, float angle, int* edge, float* fraction) {
  const float dx = std::sin(angle), dy = -std::cos(angle);
  const float w = s.right - s.left, h = s.bottom - s.top;
  *edge = -1;
  // The right or left side is tried first; a ray that passes above or below it leaves through the
  // top or bottom instead. In a 10 by 10 square with the centre at (5, 5), angle pi/2 gives y = 5,
  // which is edge 1 at fraction 0.5.
  if (dx != 0.0f) {
    const float x = dx > 0 ? s.right : s.left;
    const float y = s.centreY + (x - s.centreX) / dx * dy;
    if (y >= s.top && y <= s.bottom) {
      *edge = dx > 0 ? 1 : 3;
      *fraction = dx > 0 ? (y - s.top) / h : (s.bottom - y) / h;
    }
  }
  if (*edge < 0) {
    const float y = dy > 0 ? s.bottom : s.top;
    const float x = dy != 0.0f ? s.centreX + (y - s.centreY) / dy * dx : s.centreX;
    *edge = dy > 0 ? 2 : 0;
    *fraction = dy > 0 ? (s.right - x) / w : (x - s.left) / w;
  }
  *fraction = *fraction < 0 ? 0 : *fraction > 1 ? 1 : *fraction;
  // The end of one edge is renamed the start of the next, so a corner has a single name when the
  // start and end points are compared.
  if (*fraction >= 1.0f) {
    *edge = (*edge + 1) % 4;
    *fraction = 0.0f;
  }
}

// A point inside the rectangle with its texture coordinate and colour
// interpolated from the corners by its place in the rectangle.
FanPoint PointAt(const RadialSector& s, float x, float y) {
  const RenderQuad& q = s.quad;
  const float fx = (x - s.left) / (s.right - s.left), fy = (y - s.top) / (s.bottom - s.top);
  // u is read along the top edge and v down the left edge, so the texture must lie unrotated on
  // the rectangle.
  FanPoint p{x, y, Lerp(q.u[0], q.u[1], fx), Lerp(q.v[0], q.v[3], fy), q.colour[0]};
  if (q.perVertexColour)
    p.colour = LerpColour(LerpColour(q.colour[0], q.colour[1], fx), LerpColour(q.colour[3], q.colour[2], fx), fy);
  return p;
}

// Clips a clockwise polygon to the side of the ray from the centre along
// (dx, dy) that `side` names (+1 clockwise of it, -1 counter-clockwise).
int ClipByRay(const float (*in)[2], int n, float cx, float cy, float dx, float dy, float side, float (*out)[2]) {
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const float* a = in[i];
    const float* b = in[(i + 1) % n];
    // The cross product is positive clockwise of the ray because y grows downwards: for a ray
    // straight up, (0, -1), a point one unit to the right gives 1.
    const float da = side * (dx * (a[1] - cy) - dy * (a[0] - cx));
    const float db = side * (dx * (b[1] - cy) - dy * (b[0] - cx));
    if (da >= 0) {
      out[m][0] = a[0], out[m][1] = a[1], ++m;
    }
    // The ends lie on different sides, so da - db is never zero; da = 3 and db = -1 cut at t =
    // 0.75. Each clip adds at most one point to a convex polygon, so four corners become six at
    // most and fit the arrays of eight.
    if ((da >= 0) != (db >= 0)) {
      const float t = da / (da - db);
      out[m][0] = a[0] + (b[0] - a[0]) * t, out[m][1] = a[1] + (b[1] - a[1]) * t, ++m;
    }
  }
  return m;
}

// The part of the rectangle inside a wedge of at most half a turn from
// angle a clockwise to angle b, seen from a centre outside it.
void EmitWedge(const RadialSector& s, float a, float b) {
  float poly[8][2] = {{s.left, s.top}, {s.right, s.top}, {s.right, s.bottom}, {s.left, s.bottom}};
  float clipped[8][2];
  // Two half-planes describe a wedge only up to half a turn, which is why wider sectors arrive
  // here in two pieces.
  int n = ClipByRay(poly, 4, s.centreX, s.centreY, std::sin(a), -std::cos(a), 1.0f, clipped);
  n = ClipByRay(clipped, n, s.centreX, s.centreY, std::sin(b), -std::cos(b), -1.0f, poly);
  FanPoint points[8];
  for (int i = 0; i < n; ++i) points[i] = PointAt(s, poly[i][0], poly[i][1]);
  RadialSector_EmitFan(s, points, n);
}

bool AngleInSector(const RadialSector& s, float a) {
  // The sector passes through straight up. From 350 to 20 degrees, 5 passes the second test and
  // 180 passes neither.
  if (s.end <= s.start) return a >= s.start || a <= s.end;
  return a >= s.start && a <= s.end;
}
}  // namespace

// Writes positions and flag2 only; texture, colour and blend stay the caller's. A positive angle
// turns clockwise on screen: a 20 by 10 rectangle at the origin turned by pi/2 moves its top right
// corner from (10, -5) to (5, 10).
void RenderQuad_SetRotatedRect(RenderQuad* quad, float cx, float cy, float width, float height, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float dxs[4] = {-width / 2, width / 2, width / 2, -width / 2};
  const float dys[4] = {-height / 2, -height / 2, height / 2, height / 2};
  for (int i = 0; i < 4; ++i) {
    quad->x[i] = cx + dxs[i] * c - dys[i] * s;
    quad->y[i] = cy + dxs[i] * s + dys[i] * c;
  }
  quad->flag2 = 0;
}

// False only when all four corners lie beyond the same screen side, so a slanted quad just past a
// screen corner may still count as visible.
bool RenderQuad_IsOnScreen(const RenderQuad& quad) {
  const RenderDevice* rd = RenderDevice_Get();
  const float w = float(rd->renderWidth), h = float(rd->renderHeight);
  bool left = true, right = true, above = true, below = true;
  for (int i = 0; i < 4; ++i) {
    left = left && quad.x[i] < 0;
    right = right && quad.x[i] > w;
    above = above && quad.y[i] < 0;
    below = below && quad.y[i] > h;
  }
  return !(left || right || above || below);
}

void RadialSector_Set(RadialSector* sector, float a, float b) {
  // The arc is taken before wrapping, since 0 and a full turn both wrap to 0 and only the arc then
  // tells a full sector from an empty one.
  sector->arc = std::fabs(b - a);
  sector->start = Wrap(a < b ? a : b);
  sector->end = Wrap(a < b ? b : a);
}

// Solves centre + distance * (dx, dy) = corner + fraction * edge by cross products. A negative
// distance means the edge line is met behind the centre.
void RadialSector_EdgeHit(const RadialSector& s, float dx, float dy, int edge, float* distance, float* fraction) {
  const FanPoint a = Corner(s, edge & 3), b = Corner(s, (edge + 1) & 3);
  const float ex = b.x - a.x, ey = b.y - a.y;
  const float denom = dx * ey - dy * ex;
  if (denom == 0.0f) {
    *distance = -1.0f;
    *fraction = -1.0f;
    return;
  }
  const float ax = a.x - s.centreX, ay = a.y - s.centreY;
  *distance = (ax * ey - ay * ex) / denom;
  *fraction = (ax * dy - ay * dx) / denom;
}

FanPoint RadialSector_EdgePoint(const RadialSector& s, int edge, float fraction) {
  const FanPoint a = Corner(s, edge & 3), b = Corner(s, (edge + 1) & 3);
  if (fraction <= 0.0f) return a;
  if (fraction >= 1.0f) return b;
  FanPoint p{Lerp(a.x, b.x, fraction), Lerp(a.y, b.y, fraction), Lerp(a.u, b.u, fraction),
             Lerp(a.v, b.v, fraction), a.colour};
  if (s.quad.perVertexColour) p.colour = LerpColour(a.colour, b.colour, fraction);
  return p;
}

void RadialSector_EmitFan(const RadialSector& s, const FanPoint* points, int count) {
  if (count < 3) return;
  RenderQuad q = s.quad;
  auto put = [&](int corner, const FanPoint& p) {
    q.x[corner] = p.x;
    q.y[corner] = p.y;
    q.u[corner] = p.u;
    q.v[corner] = p.v;
    if (s.quad.perVertexColour) q.colour[corner] = p.colour;
  };
  put(0, points[0]);
  // Each quad carries two fan triangles, so the step is two and neighbours share a point. Six
  // points give quads 0-1-2-3 and 0-3-4-5; with five, the last quad repeats point 0 and its second
  // triangle has no area.
  for (int i = 1; i < count - 1; i += 2) {
    for (int k = 0; k < 3; ++k) put(k + 1, i + k < count ? points[i + k] : points[0]);
    QuadRenderer_AddQuad(q);
  }
}

void RadialSector_Draw(RadialSector* s, const RenderQuad& quad, float cx, float cy) {
  s->quad = quad;
  s->centreX = cx;
  s->centreY = cy;
  s->left = quad.x[0];
  s->right = quad.x[1];
  s->top = quad.y[1];
  s->bottom = quad.y[2];
  const float w = s->right - s->left, h = s->bottom - s->top;
  // PointAt and LeavePoint divide by the width and height, so empty rectangles must stop here.
  if (w == 0.0f || h == 0.0f || s->arc == 0.0f) return;
  if (s->arc >= kTwoPi) {
    QuadRenderer_AddQuad(quad);
    return;
  }
  const bool inside = cx >= s->left && cx <= s->right && cy >= s->top && cy <= s->bottom;
  if (inside) {
    int startEdge = 0, endEdge = 0;
    float startFraction = 0, endFraction = 0;
    LeavePoint(*s, s->start, &startEdge, &startFraction);
    LeavePoint(*s, s->end, &endEdge, &endFraction);
    FanPoint points[8];
    int n = 0;
    points[n++] = PointAt(*s, cx, cy);
    points[n++] = RadialSector_EdgePoint(*s, startEdge, startFraction);
    // Both rays leave through one edge with the end behind the start, so the sector goes round all
    // four corners. That is the longest fan: the centre, two edge points and four corners, seven
    // of the eight slots.
    const bool fullTurn = startEdge == endEdge && endFraction < startFraction;
    for (int e = startEdge, walked = 0; (e != endEdge || (fullTurn && walked == 0)) && walked < 4; ++walked) {
      points[n++] = Corner(*s, (e + 1) & 3);
      e = (e + 1) & 3;
    }
    points[n++] = RadialSector_EdgePoint(*s, endEdge, endFraction);
    RadialSector_EmitFan(*s, points, n);
    return;
  }
  // Outside: a sector whose rays meet the rectangle draws the rectangle
  // clipped to it (in two halves when it spans more than half a turn);
  // one whose rays miss it holds all of it or none.
  bool hit = false;
  for (float a : {s->start, s->end})
    for (int e = 0; e < 4; ++e) {
      float d = 0, f = 0;
      RadialSector_EdgeHit(*s, std::sin(a), -std::cos(a), e, &d, &f);
      hit = hit || (d >= 0 && f >= 0 && f <= 1);
    }
  if (hit) {
    float span = s->end - s->start;
    // Equal or reversed wrapped angles cross straight up, so one turn is added: 350 to 20 degrees
    // spans 30.
    if (span <= 0.0f) span += kTwoPi;
    const float half = kTwoPi / 2;
    if (span <= half) {
      EmitWedge(*s, s->start, s->start + span);
    } else {
      EmitWedge(*s, s->start, s->start + span / 2);
      EmitWedge(*s, s->start + span / 2, s->start + span);
    }
    return;
  }
  // No ray touches the rectangle, so its middle answers for all of it.
  const float mx = (s->left + s->right) / 2 - cx, my = (s->top + s->bottom) / 2 - cy;
  if (AngleInSector(*s, Wrap(std::atan2(mx, -my)))) QuadRenderer_AddQuad(quad);
}

// Points 0 to 3 are near and 4 to 7 far. The half width at distance d is d * tx, so tx = 0.5 at d
// = 100 reaches 50 to each side along rows[0]; rows[2] is the viewing direction.
void Frustum_Corners(float n, float f, float tx, float ty, const float rows[3][3], const float p[3],
                     FrustumCorners* out) {
  const float sx[4] = {1, -1, 1, -1}, sy[4] = {1, 1, -1, -1};
  for (int i = 0; i < 8; ++i) {
    const float d = i < 4 ? n : f;
    const float a = sx[i & 3] * d * tx, b = sy[i & 3] * d * ty, c = d;
    for (int k = 0; k < 3; ++k) out->points[i][k] = p[k] + a * rows[0][k] + b * rows[1][k] + c * rows[2][k];
  }
}
