#include "ai/actors/navigation/waypoint_graph.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "entity/objects/physical/physical_services.h"
#include "foundation/containers/list.h"
#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/navigation/waypoint_tree.h"
#include "resources/level/level_chunks.h"

namespace {

constexpr float kNoScore = 1e30f;
constexpr uint16_t kWaypointFlagDirty = 0x2;
constexpr uint32_t kMaxIntervals = 128;

List& DirtyList() {
  static List list;
  return list;
}
uint32_t g_navChangeStamp = 100;

float RadiusMetres(const Waypoint& w) { return float(w.radius) * 0.01f; }

struct NearestSearch {
  const WaypointTable* table;
  const WaypointFilter* filter;
  Vec3 point;
  float best = kNoScore;
  uint16_t found = kWaypointNone;
  // Another waypoint scored the best score exactly: which of the two wins
  // depends on the order of the visits.
  bool tie = false;

  void Consider(uint32_t i) {
    // The best one offered again scores the best again: no tie.
    if (i >= table->count || i == found) return;
    const Waypoint& w = table->waypoints[i];
    if (w.flags & kWaypointFlagExcluded) return;
    const float distanceSq = Vec3_DistanceSq(point, Waypoint_Position(w));
    const float radius = RadiusMetres(w);
    // Well past the best (by a product, without the division): it can
    // neither win nor tie. A score equal to the best has its distance
    // within a rounding of best * radius, inside the margin.
    if (distanceSq > best * radius * 1.001f) return;
    const float score = distanceSq / radius;
    if (score == best && best < kNoScore) tie = true;
    if (!(score < best) || !WaypointFilter_Accept(filter, &w)) return;
    best = score;
    found = uint16_t(i);
    tie = false;
  }
};

void NearestVisit(uint32_t i, void* context) { static_cast<NearestSearch*>(context)->Consider(i); }

// A waypoint's box is the turned cube of its radius around its position, so
// every axis of a slot's box spans at least twice the radius of each of its
// waypoints and its position lies inside: the slot's squared distance from
// the point over its least half extent bounds the score of every waypoint
// below it. A slot is passed over when that bound exceeds the best score
// (with a margin for rounding), so no waypoint that could score the best or
// tie with it is left out.
struct NearestSlot {
  float distanceSq;
  float halfExtent;
  uint32_t word;
};

bool NearestSlot_CannotImprove(float distanceSq, float halfExtent, float best) {
  return distanceSq > best * halfExtent * 1.001f;
}

// The four slots of a node at once: which overlap the query box (the same
// test as Bvh4Node_TestBox: max(slot min, box min) <= min(slot max, box
// max) on every axis) and could still improve on the best score, and for
// each its squared distance from the point and its least half extent.
__attribute__((always_inline)) inline uint32_t NearestNodeSlots(const Bvh4Node* node, const __m128 boxLo[3],
                                                                const __m128 boxHi[3], const __m128 p[3], float best,
                                                                float distanceSq[4], float halfExtent[4]) {
  const __m128 zero = _mm_setzero_ps();
  __m128 hit = _mm_castsi128_ps(_mm_set1_epi32(-1));
  __m128 d2 = zero;
  __m128 extent = _mm_set1_ps(3.0e38f);
  for (int axis = 0; axis < 3; ++axis) {
    const __m128 lo = _mm_load_ps(node->rows[kBvh4MinX + axis]);
    const __m128 hi = _mm_load_ps(node->rows[kBvh4MaxX + axis]);
    hit = _mm_and_ps(hit, _mm_cmple_ps(_mm_max_ps(lo, boxLo[axis]), _mm_min_ps(hi, boxHi[axis])));
    const __m128 gap = _mm_max_ps(_mm_max_ps(_mm_sub_ps(lo, p[axis]), _mm_sub_ps(p[axis], hi)), zero);
    d2 = _mm_add_ps(d2, _mm_mul_ps(gap, gap));
    extent = _mm_min_ps(extent, _mm_sub_ps(hi, lo));
  }
  const __m128 half = _mm_mul_ps(extent, _mm_set1_ps(0.5f));
  _mm_storeu_ps(distanceSq, d2);
  _mm_storeu_ps(halfExtent, half);
  // NearestSlot_CannotImprove for the four.
  const __m128 beyond = _mm_cmpgt_ps(d2, _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(best), half), _mm_set1_ps(1.001f)));
  return uint32_t(_mm_movemask_ps(_mm_andnot_ps(beyond, hit)));
}

// The tree walk of the search box with the nearest slots first and the slots
// that cannot improve on the best passed over. The waypoints it offers are
// those of the full walk that could still win, in another order. False when
// the walk needs more pending nodes than the full walk keeps (which then
// tells of it).
bool NearestWalk(const Aabb& box, NearestSearch* s) {
  const Bvh4* tree = WaypointTree_Get();
  if (!tree->nodes || tree->nodeCount == 0) return true;
  const uint32_t waypoints = s->table->count;
  uint32_t pendingNode[kBvh4QueryStack];
  float pendingDistanceSq[kBvh4QueryStack], pendingExtent[kBvh4QueryStack];
  uint32_t top = 0;
  pendingNode[top] = 0;
  pendingDistanceSq[top] = 0.0f;
  pendingExtent[top++] = 0.0f;
  const __m128 boxLo[3] = {_mm_set1_ps(box.minX), _mm_set1_ps(box.minY), _mm_set1_ps(box.minZ)};
  const __m128 boxHi[3] = {_mm_set1_ps(box.maxX), _mm_set1_ps(box.maxY), _mm_set1_ps(box.maxZ)};
  const __m128 p[3] = {_mm_set1_ps(s->point.x), _mm_set1_ps(s->point.y), _mm_set1_ps(s->point.z)};
  while (top > 0) {
    --top;
    const uint32_t at = pendingNode[top];
    if (at != 0 && NearestSlot_CannotImprove(pendingDistanceSq[top], pendingExtent[top], s->best)) continue;
    const Bvh4Node* node = &tree->nodes[at];
    float distanceSq[4], halfExtent[4];
    NearestSlot slots[4];
    uint32_t count = 0;
    for (uint32_t mask = NearestNodeSlots(node, boxLo, boxHi, p, s->best, distanceSq, halfExtent); mask;
         mask &= mask - 1) {
      const uint32_t k = uint32_t(__builtin_ctz(mask));
      const uint32_t word = node->child[k];
      const uint32_t kind = Bvh4_ChildKind(word), index = Bvh4_ChildIndex(word);
      if (kind == 0 && (index == 0 || index <= at || index >= tree->nodeCount)) continue;
      const NearestSlot slot{distanceSq[k], halfExtent[k], word};
      // Nearest first (insertion into the few slots sorted so far).
      uint32_t j = count++;
      for (; j > 0 && slots[j - 1].distanceSq > slot.distanceSq; --j) slots[j] = slots[j - 1];
      slots[j] = slot;
    }
    // Leaves at once, nearest first; inner slots pushed farthest first so
    // that the nearest is walked next.
    for (uint32_t j = 0; j < count; ++j) {
      const uint32_t kind = Bvh4_ChildKind(slots[j].word), index = Bvh4_ChildIndex(slots[j].word);
      if (kind == 0 || NearestSlot_CannotImprove(slots[j].distanceSq, slots[j].halfExtent, s->best)) continue;
      for (uint32_t i = index; i < index + kind && i < waypoints; ++i) s->Consider(i);
    }
    for (uint32_t j = count; j-- > 0;) {
      if (Bvh4_ChildKind(slots[j].word) != 0 ||
          NearestSlot_CannotImprove(slots[j].distanceSq, slots[j].halfExtent, s->best))
        continue;
      if (top == kBvh4QueryStack) return false;
      pendingNode[top] = Bvh4_ChildIndex(slots[j].word);
      pendingDistanceSq[top] = slots[j].distanceSq;
      pendingExtent[top++] = slots[j].halfExtent;
    }
  }
  return true;
}

// The same search over the tree's leaf grid. The search box holds the point
// (else the grid does not answer); a leaf that meets the box is in every
// cell its box meets, so it is in a cell of the box's cells, and in a cell
// of any range of cells around the point's cell that reaches a part of its
// box (boxes of cells meeting pairwise meet all three). The point's cell
// comes first, then the box's cells ring by ring until one gives a best;
// then only the cells a leaf that can still improve may lie in (within
// sqrt(best * widest half extent) of the point over x and z). A cell is
// passed over when the union of its leaf boxes misses the box or lies too
// far to improve, and its leaves are tested four at a time as the walk
// tests its slots (a leaf of several cells may be offered again, which
// changes nothing: a waypoint offered again scores as before). Every leaf the
// box walk reaches is in the grid, and a leaf that meets the box meets
// every slot above it, so the waypoints offered are again those of the full
// walk that could still win. False when the grid cannot answer.
bool NearestGridWalk(const Aabb& box, NearestSearch* s) {
  const WaypointLeafGrid* g = WaypointTree_LeafGrid();
  if (!g) return false;
  const Vec3 p = s->point;
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(box.minX) ||
      !std::isfinite(box.maxX) || !std::isfinite(box.minY) || !std::isfinite(box.maxY) ||
      !std::isfinite(box.minZ) || !std::isfinite(box.maxZ))
    return false;
  if (!(box.minX <= p.x && p.x <= box.maxX && box.minY <= p.y && p.y <= box.maxY && box.minZ <= p.z &&
        p.z <= box.maxZ))
    return false;
  const float limit = float(1 << 20);
  // The cell of a finite v as the grid numbers its leaves' spans (clamped
  // to the grid).
  auto cellOf = [g, limit](float v, float origin, uint32_t cells) __attribute__((always_inline)) {
    const float c = (v - origin) * g->inverseCell;
    if (!(c > 0.0f)) return int32_t(0);
    return c >= limit ? int32_t(cells) - 1 : std::min(int32_t(c), int32_t(cells) - 1);
  };
  // The box's cells: nothing when the box lies wholly off one side.
  const float gridMaxX = g->originX + float(g->cellsX) * g->cell, gridMaxZ = g->originZ + float(g->cellsZ) * g->cell;
  if (box.maxX < g->originX || box.maxZ < g->originZ || box.minX > gridMaxX + g->cell ||
      box.minZ > gridMaxZ + g->cell)
    return true;
  const int32_t x0 = cellOf(box.minX, g->originX, g->cellsX), x1 = cellOf(box.maxX, g->originX, g->cellsX);
  const int32_t z0 = cellOf(box.minZ, g->originZ, g->cellsZ), z1 = cellOf(box.maxZ, g->originZ, g->cellsZ);
  const int32_t px = cellOf(p.x, g->originX, g->cellsX), pz = cellOf(p.z, g->originZ, g->cellsZ);
  const int32_t rings = std::max(std::max(px - x0, x1 - px), std::max(pz - z0, z1 - pz));
  const uint32_t waypoints = s->table->count;
  // Rounding of the cell numbers far from the origin.
  const float slack = 1e-5f * (std::fabs(p.x) + std::fabs(p.z) + std::fabs(g->originX) + std::fabs(g->originZ));
  const __m128 boxLo[3] = {_mm_set1_ps(box.minX), _mm_set1_ps(box.minY), _mm_set1_ps(box.minZ)};
  const __m128 boxHi[3] = {_mm_set1_ps(box.maxX), _mm_set1_ps(box.maxY), _mm_set1_ps(box.maxZ)};
  const __m128 q[3] = {_mm_set1_ps(p.x), _mm_set1_ps(p.y), _mm_set1_ps(p.z)};
  auto visitCell = [&](int32_t x, int32_t z) {
    const uint32_t c = uint32_t(z) * g->cellsX + uint32_t(x);
    const Aabb& u = g->cellBox[c];
    if (!(std::max(u.minX, box.minX) <= std::min(u.maxX, box.maxX) &&
          std::max(u.minY, box.minY) <= std::min(u.maxY, box.maxY) &&
          std::max(u.minZ, box.minZ) <= std::min(u.maxZ, box.maxZ)))
      return;
    const float gx = std::max(std::max(u.minX - p.x, p.x - u.maxX), 0.0f);
    const float gy = std::max(std::max(u.minY - p.y, p.y - u.maxY), 0.0f);
    const float gz = std::max(std::max(u.minZ - p.z, p.z - u.maxZ), 0.0f);
    if (NearestSlot_CannotImprove((gx * gx + gy * gy + gz * gz) * 0.999f, g->widestHalf, s->best)) return;
    for (uint32_t b = g->cellStart[c], end = g->cellStart[c + 1]; b < end; ++b) {
      const Bvh4Node* node = &g->blocks[b];
      float distanceSq[4], halfExtent[4];
      for (uint32_t mask = NearestNodeSlots(node, boxLo, boxHi, q, s->best, distanceSq, halfExtent); mask;
           mask &= mask - 1) {
        const uint32_t word = node->child[__builtin_ctz(mask)];
        const uint32_t first = Bvh4_ChildIndex(word), kind = Bvh4_ChildKind(word);
        for (uint32_t w = first; w < first + kind && w < waypoints; ++w) s->Consider(w);
      }
    }
  };
  for (int32_t k = 0; k <= rings; ++k) {
    if (k >= 2) {
      const float gap = float(k - 1) * g->cell * 0.999f - slack;
      if (gap > 0.0f && NearestSlot_CannotImprove(gap * gap, g->widestHalf, s->best)) break;
    }
    for (int32_t z = std::max(pz - k, z0); z <= std::min(pz + k, z1); ++z) {
      if (z == pz - k || z == pz + k) {
        for (int32_t x = std::max(px - k, x0); x <= std::min(px + k, x1); ++x) visitCell(x, z);
      } else {
        if (px - k >= x0) visitCell(px - k, z);
        if (k > 0 && px + k <= x1) visitCell(px + k, z);
      }
    }
    if (s->best < kNoScore) {
      // The cells past ring k that a leaf able to improve may still reach.
      const float r = std::sqrt(s->best * g->widestHalf * 1.001f) * 1.001f + slack + 1e-4f;
      const int32_t xa = std::max(cellOf(p.x - r, g->originX, g->cellsX), x0);
      const int32_t xb = std::min(cellOf(p.x + r, g->originX, g->cellsX), x1);
      const int32_t za = std::max(cellOf(p.z - r, g->originZ, g->cellsZ), z0);
      const int32_t zb = std::min(cellOf(p.z + r, g->originZ, g->cellsZ), z1);
      for (int32_t z = za; z <= zb; ++z)
        for (int32_t x = xa; x <= xb; ++x)
          if (std::max(std::abs(x - px), std::abs(z - pz)) > k) visitCell(x, z);
      return true;
    }
  }
  return true;
}

float SpacingMetres() { return Waypoint_Spacing(); }

struct Interval {
  float t0, t1;
};

struct CoverSearch {
  const WaypointTable* table;
  const WaypointFilter* filter;
  Vec3 start, end;
  Interval intervals[kMaxIntervals];
  uint32_t count = 0;
};

void CoverVisit(uint32_t i, void* context) {
  CoverSearch* s = static_cast<CoverSearch*>(context);
  if (i >= s->table->count || s->count >= kMaxIntervals) return;
  const Waypoint& w = s->table->waypoints[i];
  if (!WaypointFilter_Accept(s->filter, &w)) return;
  Interval iv;
  if (Waypoint_SegmentCylinder(w, s->start, s->end, &iv.t0, &iv.t1)) s->intervals[s->count++] = iv;
}

// Clips [*lo, *hi] to the t where a + t * da lies in [0, h].
bool ClipSlab(float a, float da, float h, float* lo, float* hi) {
  if (std::fabs(da) < 1e-12f) return a >= 0.0f && a <= h;
  float ta = (0.0f - a) / da, tb = (h - a) / da;
  if (ta > tb) std::swap(ta, tb);
  *lo = std::max(*lo, ta);
  *hi = std::min(*hi, tb);
  return *lo <= *hi;
}

class GraphLinkService : public NavLinkService {
 public:
  void SetLinkBlocked(uint16_t node, uint16_t link, bool blocked) override {
    WaypointGraph_SetLinkBlocked(node, link, blocked);
  }
  float Radius() override { return SpacingMetres(); }
  Vec3 KindHeight(uint16_t waypoint) override {
    const WaypointTable* t = WaypointTable_Get();
    if (waypoint >= t->count) return Vec3{0.0f, 0.0f, 0.0f};
    return Waypoint_Normal(t->waypoints[waypoint].normalIndex);
  }
};
GraphLinkService g_graphLinks;

}  // namespace

uint16_t Waypoint_FindNearest(const Vec3& point, const WaypointFilter* filter) {
  const WaypointTable* t = WaypointTable_Get();
  if (!filter || !t->waypoints || t->count == 0) return kWaypointNone;
  NearestSearch s{t, filter, point};
  const Aabb& o = filter->searchBox;
  const Aabb box{point.x + o.minX, point.x + o.maxX, point.y + o.minY,
                 point.y + o.maxY, point.z + o.minZ, point.z + o.maxZ};
  // The walk in the tree's own order decides ties (and tells of a walk too
  // deep for its stack).
  if (!(NearestGridWalk(box, &s) || NearestWalk(box, &s)) || s.tie) {
    s = NearestSearch{t, filter, point};
    WaypointTree_QueryBox(box, &NearestVisit, &s);
  }
  if (s.found != kWaypointNone || !filter->thirdFlag) return s.found;
  for (uint32_t i = 0; i < t->count; ++i) s.Consider(i);
  return s.found;
}

bool Waypoint_SnapToPlane(Vec3* point, const WaypointFilter* filter) {
  const uint16_t i = Waypoint_FindNearest(*point, filter);
  if (i == kWaypointNone) return false;
  const Waypoint& w = WaypointTable_Get()->waypoints[i];
  const Vec3 pos = Waypoint_Position(w);
  const Vec3 n = Waypoint_Normal(w.normalIndex);
  Vec3 p = Vec3_Sub(*point, Vec3_Scale(n, Vec3_Dot(n, Vec3_Sub(*point, pos))));
  const Vec3 d = Vec3_Sub(p, pos);
  const float len = Vec3_Length(d);
  const float r = RadiusMetres(w) - filter->parameters[0];
  if (len > r) p = Vec3_Add(pos, len > 0.0f ? Vec3_Scale(d, r / len) : Vec3_Scale(d, r));
  *point = p;
  return true;
}

bool Waypoint_SegmentCylinder(const Waypoint& w, const Vec3& start, const Vec3& end, float* t0, float* t1) {
  // The exact part of the segment inside the solid cylinder, so that a
  // segment that starts outside and ends inside covers only its far end and
  // one that lies wholly inside covers all of it.
  const Vec3 n = Waypoint_Normal(w.normalIndex);
  const float r = RadiusMetres(w);
  const Vec3 base = Vec3_Sub(Waypoint_Position(w), n);
  const Vec3 rel = Vec3_Sub(start, base);
  const Vec3 delta = Vec3_Sub(end, start);
  float lo = 0.0f, hi = 1.0f;
  if (!ClipSlab(Vec3_Dot(rel, n), Vec3_Dot(delta, n), r + 1.0f, &lo, &hi)) return false;
  const Vec3 q0 = Vec3_Sub(rel, Vec3_Scale(n, Vec3_Dot(rel, n)));
  const Vec3 dq = Vec3_Sub(delta, Vec3_Scale(n, Vec3_Dot(delta, n)));
  const float a = Vec3_LengthSq(dq), b = 2.0f * Vec3_Dot(q0, dq), c = Vec3_LengthSq(q0) - r * r;
  if (a < 1e-12f) {
    if (c > 0.0f) return false;
  } else {
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f) return false;
    const float root = std::sqrt(disc);
    lo = std::max(lo, (-b - root) / (2.0f * a));
    hi = std::min(hi, (-b + root) / (2.0f * a));
  }
  if (!(lo <= hi)) return false;
  *t0 = lo;
  *t1 = hi;
  return true;
}

bool Waypoint_IsSegmentCovered(const Vec3& start, const Vec3& end, const WaypointFilter* filter) {
  const WaypointTable* t = WaypointTable_Get();
  if (!filter || !t->waypoints || t->count == 0) return false;
  Vec3 dir = Vec3_Sub(end, start);
  const float length = Vec3_Length(dir);
  if (length > 0.0f) dir = Vec3_Scale(dir, 1.0f / length);
  const float s = SpacingMetres();
  static CoverSearch search;  // main thread only; keeps 1 KiB off the stack
  search.table = t;
  search.filter = filter;
  search.start = start;
  search.end = end;
  search.count = 0;
  const Bvh4Ray ray = Bvh4Ray_Make(Vec3_Sub(start, Vec3_Scale(dir, 1.1f * s)), dir, length + 2.2f * s);
  WaypointTree_QueryRay(ray, &CoverVisit, &search);
  if (search.count == 0) return false;
  Interval* iv = search.intervals;
  std::sort(iv, iv + search.count, [](const Interval& x, const Interval& y) { return x.t0 < y.t0; });
  uint32_t k = 0;
  while (k < search.count && iv[k].t1 < 0.0f) ++k;
  if (k == search.count || iv[k].t0 > 0.0f) return false;
  float reach = iv[k].t1;
  for (++k; reach < 1.0f; ++k) {
    if (k == search.count || iv[k].t0 > reach) return false;
    reach = std::max(reach, iv[k].t1);
  }
  return true;
}

bool NavTargetRegion_Contains(const Vec3& point, const Vec3& centre, const NavTargetRegion& region) {
  const float reach = std::max(region.radius, region.halfHeight);
  if (Vec3_DistanceSq(point, centre) > reach * reach) return false;
  if (region.sphereOnly) return true;
  auto clamp = [](float v) { return std::min(std::max(v, -1e30f), 1e30f); };
  OrientedBox box;
  box.centre = Vec4_FromVec3(centre);
  box.halfExtents = Vec4_Make(clamp(region.radius), clamp(region.halfHeight), clamp(region.radius), 0.0f);
  Matrix3 m = Matrix3_Identity();
  if (region.oriented) {
    Matrix3 frame;
    Matrix3_FromForward(&frame, region.forward);
    Quat q;
    Matrix3_ToQuat(&q, frame);
    Quat_ToMatrix3(q, &m);
  }
  for (int i = 0; i < 3; ++i) box.axes[i] = Vec4_FromVec3(Matrix3_Column(m, i));
  return OrientedBox_ContainsPoint(Vec4_FromVec3(point), box);
}

void WaypointGraph_SetLinkBlocked(uint16_t waypoint, uint16_t slot, bool block) {
  const WaypointTable* t = WaypointTable_Get();
  if (!t->waypoints || waypoint >= t->count) return;
  Waypoint& w = t->waypoints[waypoint];
  if (!w.links || slot >= w.linkCount) return;
  WaypointLink& link = w.links[slot];
  bool changed = false;
  if (block) {
    if (link.blockCount == 0xFFFF) return;
    changed = link.blockCount++ == 0;
    link.flags |= kWaypointLinkBlocked;
  } else {
    // More unblocks than blocks: the counter stays at 0 instead of wrapping.
    if (link.blockCount == 0) return;
    changed = link.blockCount-- == 1;
    if (changed) link.flags &= uint16_t(~kWaypointLinkBlocked);
  }
  if (changed && !(w.flags & kWaypointFlagDirty) && List_PushFront(&DirtyList(), int32_t(waypoint)))
    w.flags |= kWaypointFlagDirty;
}

List* WaypointDirtyList_Get() { return &DirtyList(); }

void WaypointDirtyList_Clear() {
  List* list = &DirtyList();
  const WaypointTable* t = WaypointTable_Get();
  for (ListNode* n = List_First(list); n != List_End(list); n = List_Next(n))
    if (t->waypoints && uint32_t(n->value) < t->count) t->waypoints[n->value].flags &= uint16_t(~kWaypointFlagDirty);
  List_Clear(list);
}

uint32_t NavChangeStamp_Get() { return g_navChangeStamp; }
void NavChangeStamp_Reset() { g_navChangeStamp = 100; }
void NavChangeStamp_Advance() { ++g_navChangeStamp; }

void WaypointGraph_InstallLinkService() { NavLinkService_Install(&g_graphLinks); }
NavLinkService* WaypointGraph_LinkService() { return &g_graphLinks; }

float Waypoint_Spacing() {
  const uint32_t bits = Wpsg_LevelValue();
  float s;
  std::memcpy(&s, &bits, sizeof s);
  return std::isfinite(s) ? s : 0.0f;
}
