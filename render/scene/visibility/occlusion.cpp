#include "render/scene/visibility/occlusion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <atomic>
#include <mutex>
#include <new>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/math/matrix3.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/tasks/task_system.h"
#include "game/cameras/view/camera.h"
#include "physics/geometry/view.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/screen.h"
#include "resources/chunk_dispatcher.h"

namespace {

// Pixel coordinates are kept inside +-2^28 before they become integers, so
// the edge functions stay exact in 64 bits whatever the occluder's position.
constexpr float kPixelLimit = 268435456.0f;
constexpr float kBoxMargin = 0.1f;
constexpr uint32_t kDebugEmptyColour = 0xFFB676u;
// Polygons up to which a drawing runs where it is submitted.
constexpr uint32_t kOcclusionInlinePolygons = 16;

struct OcclusionModule {
  OccluderSet* set = nullptr;
  OcclusionBuffer* buffer = nullptr;
  SingleRunJob* job = nullptr;
  // Between the submit and the wait the job owns the buffer: tests answer
  // "visible" meanwhile instead of reading it while it is drawn.
  std::atomic<bool> jobPending{false};
  // Level files are read on the loader thread while frames run: the set is
  // swapped in under this lock and the job draws from it under the same.
  std::mutex setLock;
  bool renderEverything = false;
  int32_t debugOpacity = 0;
  ImageQuad debugQuad;
  bool debugImageMade = false;
  // What the buffer was last drawn from: the view and the set (a count of
  // set replacements, under setLock). A frame whose view and set are the
  // same keeps the buffer as it is: the occluders do not move.
  uint64_t setGeneration = 0;
  uint64_t drawnGeneration = 0;
  bool drawn = false;
  OcclusionView drawnView;
  uint64_t rebuilds = 0;
};
OcclusionModule g_occ;

bool SameView(const OcclusionView& a, const OcclusionView& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

int32_t ToPixel(float v) {
  if (!(v > -kPixelLimit)) return int32_t(-kPixelLimit);
  if (v > kPixelLimit) return int32_t(kPixelLimit);
  return int32_t(v);
}

int32_t LevelWidth(const OcclusionBuffer* b, uint32_t level) { return b->width >> level; }
int32_t LevelHeight(const OcclusionBuffer* b, uint32_t level) { return b->height >> level; }

// Edge function of a -> b at p: at least 0 on the inner side of a triangle
// that faces the camera.
int64_t Edge(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t px, int32_t py) {
  return int64_t(by - ay) * int64_t(px - ax) - int64_t(bx - ax) * int64_t(py - ay);
}

// The facing rule of the raster and the face tests.
bool Faces(const OccluderVertex& p0, const OccluderVertex& p1, const OccluderVertex& p2) {
  return int64_t(p1.x - p0.x) * int64_t(p2.y - p1.y) < int64_t(p1.y - p0.y) * int64_t(p2.x - p1.x);
}

// The pixel range a polygon's corners cover: column groups of four from the
// minimum x lowered to a multiple of 4 to the maximum x raised to one (at
// most width - 4), rows from the minimum to the maximum y, all inside the
// buffer. False when a range is empty.
struct ScanRange {
  int32_t x0, x1, y0, y1;  // x1 is the first column of the last group
};
bool CornerRange(const OcclusionBuffer* b, const OccluderVertex* const* p, int n, ScanRange* out) {
  int32_t minX = p[0]->x, maxX = p[0]->x, minY = p[0]->y, maxY = p[0]->y;
  for (int i = 1; i < n; ++i) {
    minX = p[i]->x < minX ? p[i]->x : minX;
    maxX = p[i]->x > maxX ? p[i]->x : maxX;
    minY = p[i]->y < minY ? p[i]->y : minY;
    maxY = p[i]->y > maxY ? p[i]->y : maxY;
  }
  out->x0 = (minX < 0 ? 0 : minX) & ~3;
  const int64_t raised = (int64_t(maxX) + 3) & ~int64_t(3);
  out->x1 = raised > b->width - 4 ? b->width - 4 : int32_t(raised);
  out->y0 = minY < 0 ? 0 : minY;
  out->y1 = maxY > b->height - 1 ? b->height - 1 : maxY;
  return out->x0 <= out->x1 && out->y0 <= out->y1;
}

// Inverse depth interpolated over the plane of (p0, p1, p2) at a pixel.
struct DepthPlane {
  const OccluderVertex *p0, *p1, *p2;
  double area;
  float At(int32_t x, int32_t y) const {
    const double w0 = double(Edge(p1->x, p1->y, p2->x, p2->y, x, y));
    const double w1 = double(Edge(p2->x, p2->y, p0->x, p0->y, x, y));
    const double w2 = double(Edge(p0->x, p0->y, p1->x, p1->y, x, y));
    return float((w0 * p0->invDepth + w1 * p1->invDepth + w2 * p2->invDepth) / area);
  }
};
DepthPlane PlaneOf(const OccluderVertex& p0, const OccluderVertex& p1, const OccluderVertex& p2) {
  return DepthPlane{&p0, &p1, &p2, double(Edge(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y))};
}

// Whether any pixel inside the polygon (n = 3 or 4 corners, facing) lies
// nearer than what level 0 holds.
bool ScanVisible(const OcclusionBuffer* b, const OccluderVertex* const* p, int n) {
  ScanRange r;
  if (!CornerRange(b, p, n, &r)) return false;
  const DepthPlane plane = PlaneOf(*p[0], *p[1], *p[2]);
  for (int32_t y = r.y0; y <= r.y1; ++y) {
    const float* row = b->levels[0] + int64_t(y) * b->width;
    for (int32_t gx = r.x0; gx <= r.x1; gx += 4) {
      for (int32_t x = gx; x < gx + 4; ++x) {
        bool inside = true;
        for (int e = 0; e < n && inside; ++e) {
          const OccluderVertex* a = p[e];
          const OccluderVertex* c = p[(e + 1) % n];
          inside = Edge(a->x, a->y, c->x, c->y, x, y) >= 0;
        }
        if (inside && plane.At(x, y) > row[x]) return true;
      }
    }
  }
  return false;
}

void FreeLevels(OcclusionBuffer* b) {
  for (float*& level : b->levels) {
    AlignedFree(level);
    level = nullptr;
  }
}

}  // namespace

// ---- the occluder set ------------------------------------------------------------

void OccluderSet_Clear(OccluderSet* set) {
  if (!set) return;
  *set = OccluderSet{};
}

bool Occluders_ReadChunk(OccluderSet* set, ChunkReader* r, uint32_t version) {
  uint32_t v = 0, n = 0;
  ChunkReader_ReadU32(r, &v);
  ChunkReader_ReadU32(r, &n);
  const uint64_t indexBytes = version == 0 ? 4 : 2;
  if (r->state == kChunkFailed || uint64_t(v) * 12 + uint64_t(n) * indexBytes > ChunkReader_BytesLeft(r)) {
    Console_PrintfNarrow("OCMH: %u vertices and %u indices beyond the chunk, refused", v, n);
    return false;
  }
  OccluderSet fresh;
  fresh.vertexCount = v;
  fresh.positions.resize(uint64_t(v) * 4);
  for (uint32_t i = 0; i < v; ++i) ChunkReader_ReadVec3(r, &fresh.positions[uint64_t(i) * 4]);
  if (version == 0) {
    // Triangles of three u32 indices become groups (a, b, c, 0xFFFF).
    fresh.slotCount = uint32_t(uint64_t(n) * 4 / 3);
    fresh.slots.assign(fresh.slotCount, kOccluderTriangleMark);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t index = 0;
      ChunkReader_ReadU32(r, &index);
      if (index >= v) {
        Console_PrintfNarrow("OCMH: index %u of %u vertices, refused", index, v);
        return false;
      }
      const uint64_t slot = uint64_t(i) + i / 3;
      if (slot < fresh.slotCount) fresh.slots[slot] = uint16_t(index);
    }
  } else {
    fresh.slotCount = n;
    fresh.slots.resize(n);
    for (uint32_t i = 0; i < n; ++i) ChunkReader_ReadU16(r, &fresh.slots[i]);
    for (uint32_t i = 0; i + 4 <= n; i += 4) {
      const uint16_t* g = &fresh.slots[i];
      if (g[0] >= v || g[1] >= v || g[2] >= v || (g[3] != kOccluderTriangleMark && g[3] >= v)) {
        Console_PrintfNarrow("OCMH: polygon %u indexes past %u vertices, refused", i / 4, v);
        return false;
      }
    }
  }
  if (r->state == kChunkFailed) {
    Console_PrintfNarrow("OCMH: the chunk ended inside its occluders, refused");
    return false;
  }
  fresh.cameraPositions.resize(uint64_t(v) * 4);
  fresh.projected.resize(v);
  fresh.clipCodes.resize(v);
  *set = static_cast<OccluderSet&&>(fresh);
  return true;
}

// ---- the buffer --------------------------------------------------------------------

OcclusionBuffer* OcclusionBuffer_Construct() {
  OcclusionBuffer* b = new (std::nothrow) OcclusionBuffer;
  if (!b) return nullptr;
  for (uint32_t i = 0; i < b->levelCount; ++i) {
    const uint64_t bytes = uint64_t(LevelWidth(b, i)) * uint64_t(LevelHeight(b, i)) * sizeof(float);
    b->levels[i] = static_cast<float*>(AlignedAlloc(bytes, 128));
    if (!b->levels[i]) {
      OcclusionBuffer_Destroy(b);
      return nullptr;
    }
    std::memset(b->levels[i], 0, bytes);
  }
  return b;
}

void OcclusionBuffer_Destroy(OcclusionBuffer* b) {
  if (!b) return;
  FreeLevels(b);
  delete b;
}

void OcclusionBuffer_BeginFrame(OcclusionBuffer* b, const OcclusionView& view) {
  std::memset(b->levels[0], 0, uint64_t(b->width) * uint64_t(b->height) * sizeof(float));
  b->view = view;
  b->viewDirection = view.forward;
  b->viewDistance = Vec3_Dot(view.forward, view.position);
  b->empty = 1;
}

OccluderVertex OcclusionBuffer_Project(const OcclusionBuffer* b, Vec3 c) {
  OccluderVertex p;
  const float inv = 1.0f / c.z;
  p.fx = b->view.projX * b->halfWidth * c.x * inv + b->halfWidth;
  p.fy = b->view.projY * b->halfHeight * c.y * inv + b->halfHeight;
  p.x = ToPixel(p.fx);
  p.y = ToPixel(p.fy);
  p.invDepth = inv;
  return p;
}

namespace {

// An edge function stepped over the raster: its value at a pixel and what
// one pixel to the right and one row down add. Integer steps, so every
// pixel gets exactly the value a fresh evaluation would give.
struct EdgeStep {
  int64_t dx, dy, origin;  // origin: the value at pixel (0, 0)
  int64_t At(int32_t x, int32_t y) const { return origin + dx * x + dy * y; }
};
EdgeStep EdgeStepOf(const OccluderVertex& a, const OccluderVertex& b) {
  const int64_t dx = int64_t(b.y - a.y), dy = -int64_t(b.x - a.x);
  return EdgeStep{dx, dy, Edge(a.x, a.y, b.x, b.y, 0, 0)};
}

// Blocks of the triangle raster: 8 columns by 8 rows.
constexpr int32_t kRasterBlock = 8;

}  // namespace

// The triangle's pixels in blocks: an edge function is linear, so its least
// and greatest values over a block lie at the block's corners. A block that
// one edge leaves wholly outside is skipped, a block inside all three is
// drawn without the inside tests, and the rest test pixel by pixel with the
// edges stepped along each row. The weights of the depth plane are the
// three edge values themselves (each vertex's weight is the edge facing it).
void OcclusionBuffer_RasterTriangle(OcclusionBuffer* b, const OccluderVertex& p0, const OccluderVertex& p1,
                                    const OccluderVertex& p2) {
  if (!Faces(p0, p1, p2)) return;
  const OccluderVertex* p[3] = {&p0, &p1, &p2};
  ScanRange r;
  if (!CornerRange(b, p, 3, &r)) return;
  const double area = double(Edge(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y));
  const double d0 = p0.invDepth, d1 = p1.invDepth, d2 = p2.invDepth;
  // e[0] faces p2, e[1] faces p0, e[2] faces p1.
  const EdgeStep e[3] = {EdgeStepOf(p0, p1), EdgeStepOf(p1, p2), EdgeStepOf(p2, p0)};
  const int32_t xEnd = r.x1 + 3;
  for (int32_t by = r.y0; by <= r.y1; by += kRasterBlock) {
    const int32_t byEnd = by + kRasterBlock - 1 < r.y1 ? by + kRasterBlock - 1 : r.y1;
    for (int32_t bx = r.x0; bx <= xEnd; bx += kRasterBlock) {
      const int32_t bxEnd = bx + kRasterBlock - 1 < xEnd ? bx + kRasterBlock - 1 : xEnd;
      bool outside = false, inside = true;
      for (int k = 0; k < 3 && !outside; ++k) {
        const int64_t c00 = e[k].At(bx, by), c10 = e[k].At(bxEnd, by);
        const int64_t c01 = e[k].At(bx, byEnd), c11 = e[k].At(bxEnd, byEnd);
        const int64_t lo = std::min(std::min(c00, c10), std::min(c01, c11));
        const int64_t hi = std::max(std::max(c00, c10), std::max(c01, c11));
        if (hi < 0) outside = true;
        if (lo < 0) inside = false;
      }
      if (outside) continue;
      for (int32_t y = by; y <= byEnd; ++y) {
        float* row = b->levels[0] + int64_t(y) * b->width;
        int64_t w2 = e[0].At(bx, y), w0 = e[1].At(bx, y), w1 = e[2].At(bx, y);
        for (int32_t x = bx; x <= bxEnd; ++x, w2 += e[0].dx, w0 += e[1].dx, w1 += e[2].dx) {
          if (!inside && (w0 < 0 || w1 < 0 || w2 < 0)) continue;
          const float value = float((double(w0) * d0 + double(w1) * d1 + double(w2) * d2) / area);
          if (value > row[x]) row[x] = value;
        }
      }
    }
  }
  b->empty = 0;
}

namespace {

Vec3 CameraPoint(const OcclusionView& v, const float* world) {
  const Vec3 d{world[0] - v.position.x, world[1] - v.position.y, world[2] - v.position.z};
  return Vec3{Vec3_Dot(v.right, d), Vec3_Dot(v.up, d), Vec3_Dot(v.forward, d)};
}

void OccluderSet_Transform(OcclusionBuffer* b, OccluderSet* s) {
  for (uint32_t i = 0; i < s->vertexCount; ++i) {
    const Vec3 c = CameraPoint(b->view, &s->positions[uint64_t(i) * 4]);
    float* out = &s->cameraPositions[uint64_t(i) * 4];
    out[0] = c.x, out[1] = c.y, out[2] = c.z, out[3] = 0.0f;
    if (!(c.z >= kOcclusionNear)) {
      s->clipCodes[i] = kOccluderClipNear;
      continue;
    }
    const OccluderVertex p = OcclusionBuffer_Project(b, c);
    s->projected[i] = p;
    uint8_t code = 0;
    if (p.fx < 0.0f) code |= kOccluderClipLeft;
    else if (p.fx > float(b->width)) code |= kOccluderClipRight;
    if (p.fy < 0.0f) code |= kOccluderClipTop;
    else if (p.fy > float(b->height)) code |= kOccluderClipBottom;
    s->clipCodes[i] = code;
  }
}

// One occluder triangle of vertex indices: skipped when wholly outside one
// edge or behind the near plane, clipped at depth 0.3 when partly behind it.
void DrawOccluderTriangle(OcclusionBuffer* b, const OccluderSet* s, uint32_t i0, uint32_t i1, uint32_t i2) {
  const uint8_t c0 = s->clipCodes[i0], c1 = s->clipCodes[i1], c2 = s->clipCodes[i2];
  if (c0 & c1 & c2) return;
  if (!((c0 | c1 | c2) & kOccluderClipNear)) {
    OcclusionBuffer_RasterTriangle(b, s->projected[i0], s->projected[i1], s->projected[i2]);
    return;
  }
  const uint32_t index[3] = {i0, i1, i2};
  OccluderVertex out[4];
  int n = 0;
  for (int e = 0; e < 3; ++e) {
    const float* a = &s->cameraPositions[uint64_t(index[e]) * 4];
    const float* c = &s->cameraPositions[uint64_t(index[(e + 1) % 3]) * 4];
    const bool aFront = a[2] >= kOcclusionNear, cFront = c[2] >= kOcclusionNear;
    if (aFront) out[n++] = s->projected[index[e]];
    if (aFront != cFront && n < 4) {
      const float t = (kOcclusionNear - a[2]) / (c[2] - a[2]);
      const Vec3 cut{a[0] + (c[0] - a[0]) * t, a[1] + (c[1] - a[1]) * t, kOcclusionNear};
      out[n++] = OcclusionBuffer_Project(b, cut);
    }
  }
  if (n >= 3) OcclusionBuffer_RasterTriangle(b, out[0], out[1], out[2]);
  if (n == 4) OcclusionBuffer_RasterTriangle(b, out[0], out[2], out[3]);
}

}  // namespace

void OcclusionBuffer_RasterOccluders(OcclusionBuffer* b, OccluderSet* s) {
  if (!s || s->vertexCount == 0 || s->slotCount == 0) return;
  OccluderSet_Transform(b, s);
  for (uint32_t g = 0; g + 4 <= s->slotCount; g += 4) {
    const uint16_t* q = &s->slots[g];
    DrawOccluderTriangle(b, s, q[0], q[1], q[2]);
    if (q[3] != kOccluderTriangleMark) DrawOccluderTriangle(b, s, q[2], q[3], q[0]);
  }
  OcclusionBuffer_BuildLevels(b);
}

void OcclusionBuffer_BuildLevels(OcclusionBuffer* b) {
  if (b->empty) return;
  for (uint32_t i = 1; i < b->levelCount; ++i) {
    const int32_t w = LevelWidth(b, i), h = LevelHeight(b, i), fineW = LevelWidth(b, i - 1);
    const float* fine = b->levels[i - 1];
    float* coarse = b->levels[i];
    for (int32_t y = 0; y < h; ++y) {
      const float* r0 = fine + int64_t(2 * y) * fineW;
      const float* r1 = r0 + fineW;
      for (int32_t x = 0; x < w; ++x) {
        float m = r0[2 * x];
        m = r0[2 * x + 1] < m ? r0[2 * x + 1] : m;
        m = r1[2 * x] < m ? r1[2 * x] : m;
        m = r1[2 * x + 1] < m ? r1[2 * x + 1] : m;
        coarse[int64_t(y) * w + x] = m;
      }
    }
  }
}

float OcclusionBuffer_At(const OcclusionBuffer* b, uint32_t level, int32_t x, int32_t y) {
  if (!b || level >= b->levelCount || !b->levels[level]) return 0.0f;
  const int32_t w = LevelWidth(b, level), h = LevelHeight(b, level);
  if (x < 0 || y < 0 || x >= w || y >= h) return 0.0f;
  return b->levels[level][int64_t(y) * w + x];
}

bool OcclusionBuffer_TestTriangle(const OcclusionBuffer* b, const OccluderVertex& p0, const OccluderVertex& p1,
                                  const OccluderVertex& p2) {
  if (!Faces(p0, p1, p2)) return false;
  const OccluderVertex* p[3] = {&p0, &p1, &p2};
  return ScanVisible(b, p, 3);
}

bool OcclusionBuffer_TestQuad(const OcclusionBuffer* b, const OccluderVertex& q0, const OccluderVertex& q1,
                              const OccluderVertex& q2, const OccluderVertex& q3) {
  const bool first = Faces(q0, q1, q2), second = Faces(q2, q3, q0);
  if (first && second) {
    const OccluderVertex* p[4] = {&q0, &q1, &q2, &q3};
    return ScanVisible(b, p, 4);
  }
  if (first) return OcclusionBuffer_TestTriangle(b, q0, q1, q2);
  if (second) return OcclusionBuffer_TestTriangle(b, q2, q3, q0);
  return false;
}

bool OcclusionBuffer_IsBoxVisible(const OcclusionBuffer* b, const Aabb& box, bool precise) {
  if (!b || b->empty) return true;
  const Aabb w{box.minX - kBoxMargin, box.maxX + kBoxMargin, box.minY - kBoxMargin,
               box.maxY + kBoxMargin, box.minZ - kBoxMargin, box.maxZ + kBoxMargin};
  const Vec3 d = b->viewDirection;
  const Vec3 nearCorner{d.x >= 0.0f ? w.minX : w.maxX, d.y >= 0.0f ? w.minY : w.maxY, d.z >= 0.0f ? w.minZ : w.maxZ};
  // Boxes reaching nearer than the near distance (or behind the camera) are
  // always visible; so every corner below has a depth above 0.3.
  if (!(Vec3_Dot(d, nearCorner) > b->viewDistance + kOcclusionNear)) return true;

  OccluderVertex corner[8];
  float minInv = 0.0f, maxInv = 0.0f;
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (int k = 0; k < 8; ++k) {
    const float world[3] = {(k & 1) ? w.maxX : w.minX, (k & 2) ? w.maxY : w.minY, (k & 4) ? w.maxZ : w.minZ};
    corner[k] = OcclusionBuffer_Project(b, CameraPoint(b->view, world));
    const OccluderVertex& c = corner[k];
    const int32_t cx = c.x < 0 ? 0 : c.x >= b->width ? b->width - 1 : c.x;
    const int32_t cy = c.y < 0 ? 0 : c.y >= b->height ? b->height - 1 : c.y;
    if (k == 0) {
      x0 = x1 = cx, y0 = y1 = cy;
      minInv = maxInv = c.invDepth;
      continue;
    }
    x0 = cx < x0 ? cx : x0, x1 = cx > x1 ? cx : x1;
    y0 = cy < y0 ? cy : y0, y1 = cy > y1 ? cy : y1;
    minInv = c.invDepth < minInv ? c.invDepth : minInv;
    maxInv = c.invDepth > maxInv ? c.invDepth : maxInv;
  }
  if (maxInv < 0.0f) maxInv = 0.0f;
  const bool wideOnLevel0 = x1 - x0 > 2 && y1 - y0 > 2;

  uint32_t level = 0;
  while (level + 1 < b->levelCount && x1 - x0 > 2 && y1 - y0 > 2) {
    ++level;
    x0 >>= 1, x1 >>= 1, y0 >>= 1, y1 >>= 1;
  }
  const int32_t lw = LevelWidth(b, level);
  float minStored = b->levels[level][int64_t(y0) * lw + x0], maxStored = minStored;
  for (int32_t y = y0; y <= y1; ++y) {
    const float* row = b->levels[level] + int64_t(y) * lw;
    for (int32_t x = x0; x <= x1; ++x) {
      minStored = row[x] < minStored ? row[x] : minStored;
      maxStored = row[x] > maxStored ? row[x] : maxStored;
    }
  }
  // Every pixel holds an occluder nearer than the box's nearest corner.
  if (maxInv < minStored) return false;
  if (precise && minInv <= maxStored && wideOnLevel0) {
    static const int kFaces[6][4] = {{2, 3, 1, 0}, {7, 5, 1, 3}, {6, 2, 0, 4}, {5, 4, 0, 1}, {7, 3, 2, 6}, {6, 4, 5, 7}};
    for (const auto& f : kFaces)
      if (OcclusionBuffer_TestQuad(b, corner[f[0]], corner[f[1]], corner[f[2]], corner[f[3]])) return true;
    return false;
  }
  return true;
}

// ---- the debug view ---------------------------------------------------------------

OcclusionDebugMapping Occlusion_DebugMapping(const OcclusionBuffer* b, int32_t opacity) {
  OcclusionDebugMapping m;
  const int32_t a = 26 * (opacity < 0 ? 0 : opacity);
  m.alpha = uint32_t(a > 255 ? 255 : a);
  double sum = 0.0;
  uint64_t count = 0;
  float nearest = 0.0f;
  const float* level = b->levels[0];
  for (int64_t i = 0, n = int64_t(b->width) * b->height; i < n; ++i) {
    if (level[i] == 0.0f) continue;
    const float depth = 1.0f / level[i];
    nearest = count == 0 || depth < nearest ? depth : nearest;
    sum += depth;
    ++count;
  }
  m.nearestDepth = nearest;
  m.averageDepth = count ? float(sum / double(count)) : 0.0f;
  return m;
}

namespace {
// Stored values are inverse depths, shown inverted (near bright); empty
// pixels take their own colour.
void ApplyDebugMapping(ImageQuad* q, const OcclusionDebugMapping& m) {
  q->zeroColour = kDebugEmptyColour;
  q->reciprocal = true;
  q->invert = true;
  q->bias = m.nearestDepth;
  q->scale = 64.0f / (m.averageDepth - m.nearestDepth + 3.0f);
  q->alpha = int32_t(m.alpha);
}
}  // namespace

uint8_t Occlusion_DebugGrey(const OcclusionDebugMapping& m, float value) {
  ImageQuad q;
  ApplyDebugMapping(&q, m);
  return uint8_t(ImageQuad_Grey(q, value));
}

void Occlusion_DrawDebug() {
  OcclusionBuffer* b = g_occ.buffer;
  if (!b || !RenderDevice_Get()->ready) return;
  ImageQuad& q = g_occ.debugQuad;
  if (!g_occ.debugImageMade) {
    ImageQuad_EnsureTexture(&q, b->width, b->height);
    g_occ.debugImageMade = true;
  }
  ApplyDebugMapping(&q, Occlusion_DebugMapping(b, g_occ.debugOpacity));
  const RenderDevice* device = RenderDevice_Get();
  q.x = 0, q.y = 0;
  q.width = float(device->renderWidth);
  q.height = float(device->renderHeight);
  ImageQuad_Upload(&q, b->levels[0], b->width, b->height);
  ImageQuad_Draw(q);
}

// ---- the module -------------------------------------------------------------------

namespace {

// The test behind Visibility_IsBoxVisible: active while this frame's buffer
// exists and culling is not switched off; flags other than 0 ask for the
// precise test of tree leaves.
class OcclusionCulling final : public OcclusionService {
 public:
  bool IsActive() override {
    return !g_occ.jobPending.load(std::memory_order_acquire) && g_occ.buffer && !g_occ.renderEverything;
  }
  bool IsBoxVisible(const Aabb& box, uint32_t flags) override {
    return OcclusionBuffer_IsBoxVisible(g_occ.buffer, box, flags != 0);
  }
};
OcclusionCulling g_culling;

void RunJobBody(SingleRunJob*, void*) { Occlusion_RunJob(); }

void FreeSetAndBuffer() {
  std::lock_guard<std::mutex> hold(g_occ.setLock);
  delete g_occ.set;
  g_occ.set = nullptr;
  OcclusionBuffer_Destroy(g_occ.buffer);
  g_occ.buffer = nullptr;
  g_occ.setGeneration++;
  g_occ.drawn = false;
}

// The dispatcher's side of "OCMH": the set is made on the first chunk and
// refilled by each further one.
class OccluderChunks final : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& h, ChunkReader* s) override {
    OccluderSet* fresh = new (std::nothrow) OccluderSet;
    if (!fresh) return false;
    if (!Occluders_ReadChunk(fresh, s, h.Version())) {
      delete fresh;
      ChunkDispatcher_NoteRefusalReported();
      return false;
    }
    std::lock_guard<std::mutex> hold(g_occ.setLock);
    delete g_occ.set;
    g_occ.set = fresh;
    g_occ.setGeneration++;
    return true;
  }
};
OccluderChunks g_chunks;

}  // namespace

bool* Occlusion_RenderEverythingSwitch() { return &g_occ.renderEverything; }
int32_t* Occlusion_DebugOpacity() { return &g_occ.debugOpacity; }
OccluderSet* Occlusion_Set() { return g_occ.set; }
uint32_t Occlusion_OccluderVertexCount() {
  std::lock_guard<std::mutex> hold(g_occ.setLock);
  return g_occ.set ? g_occ.set->vertexCount : 0u;
}
OcclusionBuffer* Occlusion_Buffer() { return g_occ.buffer; }

OcclusionView Occlusion_CurrentView() {
  OcclusionView v;
  if (const Camera* c = Camera_Current()) {
    v.right = Matrix3_Column(c->orientation, 0);
    v.up = Matrix3_Column(c->orientation, 1);
    v.forward = Matrix3_Column(c->orientation, 2);
    v.position = c->position;
    v.projX = c->cotHalfFovX;
    v.projY = c->cotHalfFovY;
  }
  return v;
}

void Occlusion_RegisterVariables() {
  ConsoleScope scope(kConsoleDefaultContextMask);
  Console_RegisterVariable(u"Visibility.RenderEverything", kConsoleVarBool, ConsoleVarDesc_Bool(&g_occ.renderEverything));
  Console_RegisterVariable(u"Visibility.DebugRenderOpacity", kConsoleVarInt,
                           ConsoleVarDesc_Int(&g_occ.debugOpacity, 0, 10));
}

void Occlusion_Init() {
  g_occ.renderEverything = false;
  Occlusion_RegisterVariables();
  FreeSetAndBuffer();
  if (!g_occ.job) g_occ.job = new (std::nothrow) SingleRunJob(&RunJobBody, nullptr, 1);
  OcclusionService_Install(&g_culling);
}

void Occlusion_Release() {
  Occlusion_WaitJob();
  delete g_occ.job;
  g_occ.job = nullptr;
  FreeSetAndBuffer();
  OcclusionService_Install(nullptr);
  g_occ.debugImageMade = false;
}

void Occlusion_FreeLevel() {
  Occlusion_WaitJob();
  FreeSetAndBuffer();
}

void Occlusion_RunJob() {
  std::lock_guard<std::mutex> hold(g_occ.setLock);
  if (g_occ.set && !g_occ.buffer) g_occ.buffer = OcclusionBuffer_Construct();
  if (!g_occ.buffer || g_occ.renderEverything) return;
  const OcclusionView view = Occlusion_CurrentView();
  if (g_occ.drawn && g_occ.drawnGeneration == g_occ.setGeneration && SameView(view, g_occ.drawnView)) return;
  OcclusionBuffer_BeginFrame(g_occ.buffer, view);
  OcclusionBuffer_RasterOccluders(g_occ.buffer, g_occ.set);
  g_occ.drawn = true;
  g_occ.drawnGeneration = g_occ.setGeneration;
  g_occ.drawnView = view;
  g_occ.rebuilds++;
}

uint64_t Occlusion_Rebuilds() { return g_occ.rebuilds; }

void Occlusion_SubmitJob() {
  if (g_occ.renderEverything || !g_occ.job || g_occ.jobPending.load()) return;
  g_occ.jobPending.store(true, std::memory_order_release);
  // A buffer that would be kept (the view and the occluders as when it was
  // drawn) makes the job a few comparisons, without occluders or a buffer
  // it has nothing to do, and a drawing of a few polygons is over before a
  // woken worker would have started it: these run here, and no worker is
  // woken for them.
  {
    std::lock_guard<std::mutex> hold(g_occ.setLock);
    const bool nothing = !g_occ.set && !g_occ.buffer;
    const bool few = g_occ.set && g_occ.set->slotCount / 4 <= kOcclusionInlinePolygons;
    const bool kept = g_occ.buffer && g_occ.drawn && g_occ.drawnGeneration == g_occ.setGeneration &&
                      SameView(Occlusion_CurrentView(), g_occ.drawnView);
    g_occ.job->runInline = nothing || few || kept;
  }
  TaskSystem_Submit(g_occ.job);
}

void Occlusion_WaitJob() {
  if (!g_occ.job) return;
  Job_Wait(g_occ.job);
  g_occ.jobPending.store(false, std::memory_order_release);
}

void Occlusion_DebugStage() {
  if (g_occ.buffer && g_occ.debugOpacity > 0) Occlusion_DrawDebug();
}

void Occlusion_InstallChunkHandler() { ChunkDispatcher_Install(ChunkTag("OCMH"), &g_chunks); }
