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
    Decide(i, w, distanceSq / radius);
  }
  // Consider for a score already made by the same sums (the squared
  // distance from the point, x, y and z in that order, over the radius in
  // metres) from the point grid's copy of the position and the radius.
  void ConsiderScored(uint32_t i, float score) {
    if (i >= table->count || i == found) return;
    const Waypoint& w = table->waypoints[i];
    if (w.flags & kWaypointFlagExcluded) return;
    Decide(i, w, score);
  }
  void Decide(uint32_t i, const Waypoint& w, float score) {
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

// A finite box that holds the point (so the point is finite too).
__attribute__((always_inline)) inline bool NearestBox_HoldsPoint(const Aabb& box, const Vec3& p) {
  const __m128 lo = _mm_setr_ps(box.minX, box.minY, box.minZ, 0.0f);
  const __m128 hi = _mm_setr_ps(box.maxX, box.maxY, box.maxZ, 0.0f);
  const __m128 at = _mm_setr_ps(p.x, p.y, p.z, 0.0f), zero = _mm_setzero_ps();
  const __m128 finite = _mm_and_ps(_mm_cmpeq_ps(_mm_sub_ps(lo, lo), zero), _mm_cmpeq_ps(_mm_sub_ps(hi, hi), zero));
  const __m128 ok = _mm_and_ps(finite, _mm_and_ps(_mm_cmple_ps(lo, at), _mm_cmple_ps(at, hi)));
  return _mm_movemask_ps(ok) == 0xF;
}

// Rounding of the cell numbers far from the origin.
__attribute__((always_inline)) inline float NearestGrid_Slack(const WaypointPointGrid* g, const Vec3& p) {
  return 1e-5f * (std::fabs(p.x) + std::fabs(p.z) + std::fabs(g->originX) + std::fabs(g->originZ));
}

// Whether lane `lane` of group `group` came from a leaf whose box meets the
// box (the test of Bvh4Node_TestBox).
__attribute__((always_inline)) inline bool NearestGrid_LeafMeets(const WaypointPointGrid* g, uint32_t group,
                                                                  uint32_t lane, const Aabb& box) {
  const WaypointPointLeafBoxes& b = g->leafBoxes[group];
  return std::max(b.minX[lane], box.minX) <= std::min(b.maxX[lane], box.maxX) &&
         std::max(b.minY[lane], box.minY) <= std::min(b.maxY[lane], box.maxY) &&
         std::max(b.minZ[lane], box.minZ) <= std::min(b.maxZ[lane], box.maxZ);
}

// The block of 2 x 2 cells nearest the point (from the cell half a cell
// below the point on both axes, so that the point lies in the block's middle
// half wherever the grid reaches past it) with every score of its waypoints.
constexpr uint32_t kBlockGroups = 8;
struct NearestBlock {
  int32_t bx, bz;
  float cellX, cellZ;  // the point's cell coordinates (in cells from the origin)
  uint32_t nearFirst, nearCount, farFirst, count;
  __m128 score[kBlockGroups];  // spare lanes: not a number
  __m128 least;                // the lowest score in every lane
  float lowest;
  uint32_t first;  // the first lane of that score, four bits a group

  uint32_t GroupAt(uint32_t j) const { return j < nearCount ? nearFirst + j : farFirst + (j - nearCount); }
};

// Scores the block of the point; false when the grid has no such block, the
// block holds more than kBlockGroups groups or no score.
__attribute__((always_inline)) inline bool NearestBlock_Score(const WaypointPointGrid* g, const Vec3& p,
                                                              NearestBlock* b) {
  if (g->cellsX < 2 || g->cellsZ < 2) return false;
  // WaypointPointGrid_Cell of p - cell / 2 on both axes, then at most the
  // last but one cell: a cell coordinate held between 0 and that cell
  // truncates to the same number.
  const __m128 at = _mm_mul_ps(_mm_sub_ps(_mm_setr_ps(p.x - 0.5f * g->cell, p.z - 0.5f * g->cell, 0.0f, 0.0f),
                                          _mm_setr_ps(g->originX, g->originZ, 0.0f, 0.0f)),
                               _mm_set1_ps(g->inverseCell));
  const __m128i cell = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(at, _mm_setzero_ps()),
                                                   _mm_setr_ps(float(g->cellsX - 2), float(g->cellsZ - 2), 0.0f, 0.0f)));
  b->bx = _mm_cvtsi128_si32(cell);
  b->bz = _mm_cvtsi128_si32(_mm_srli_si128(cell, 4));
  b->cellX = _mm_cvtss_f32(at) + 0.5f;
  b->cellZ = _mm_cvtss_f32(_mm_shuffle_ps(at, at, _MM_SHUFFLE(1, 1, 1, 1))) + 0.5f;
  const uint32_t* near = &g->cellGroups[uint32_t(b->bz) * g->cellsX + uint32_t(b->bx)];
  const uint32_t* far = near + g->cellsX;
  b->nearFirst = near[0], b->nearCount = near[2] - b->nearFirst;
  b->farFirst = far[0], b->count = b->nearCount + far[2] - b->farFirst;
  if (b->count == 0 || b->count > kBlockGroups) return false;
  const __m128 qx = _mm_set1_ps(p.x), qy = _mm_set1_ps(p.y), qz = _mm_set1_ps(p.z);
  // Two running minima, so that each waits on every other group only.
  __m128 least = _mm_set1_ps(kNoScore), leastOdd = least;
  for (uint32_t j = 0; j < b->count; ++j) {
    const WaypointPointGroup& group = g->groups[b->GroupAt(j)];
    // Consider's sums: x, y and z in that order, over the radius.
    const __m128 dx = _mm_sub_ps(qx, _mm_load_ps(group.x));
    const __m128 dy = _mm_sub_ps(qy, _mm_load_ps(group.y));
    const __m128 dz = _mm_sub_ps(qz, _mm_load_ps(group.z));
    const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    b->score[j] = _mm_div_ps(d2, _mm_load_ps(group.radius));
    // A lane that is not a number leaves the minimum as it was.
    if (j & 1)
      leastOdd = _mm_min_ps(b->score[j], leastOdd);
    else
      least = _mm_min_ps(b->score[j], least);
  }
  least = _mm_min_ps(least, leastOdd);
  least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(1, 0, 3, 2)));
  least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(2, 3, 0, 1)));
  b->least = least;
  b->lowest = _mm_cvtss_f32(least);
  if (!(b->lowest < kNoScore)) return false;
  uint32_t first = 0;
  for (uint32_t j = 0; j < b->count; ++j)
    first |= uint32_t(_mm_movemask_ps(_mm_cmpeq_ps(b->score[j], least))) << (4 * j);
  b->first = uint32_t(__builtin_ctz(first));
  return true;
}

// The block's lanes a best may leave to tie or win, four bits a group: a
// score within a rounding of best * 1.001 over its radius may pass
// Consider's first bound, so a margin over that.
__attribute__((always_inline)) inline uint32_t NearestBlock_Within(const NearestBlock& b, float best) {
  const __m128 limit = _mm_set1_ps(best * 1.002f);
  uint32_t bits = 0;
  for (uint32_t j = 0; j < b.count; ++j) bits |= uint32_t(_mm_movemask_ps(_mm_cmple_ps(b.score[j], limit))) << (4 * j);
  return bits;
}

// How far from the point over x and z a waypoint able to improve on best
// may lie (within sqrt(best * largest radius), with margins).
__attribute__((always_inline)) inline float NearestGrid_Reach(const WaypointPointGrid* g, float best, float slack) {
  return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(best * g->maxRadius * 1.001f))) * 1.001f + slack + 1e-4f;
}

// Whether the reach of a best leaves the block, as the cells of that reach
// would tell it, from the cell coordinates themselves: a cell below bx is a
// coordinate below bx (none below 0), one past bx + 1 a coordinate at bx + 2
// or more (none past the last cell).
__attribute__((always_inline)) inline uint32_t NearestBlock_Leaves(const WaypointPointGrid* g, const NearestBlock& b,
                                                                   const Vec3& p, float best, float slack) {
  const float r = NearestGrid_Reach(g, best, slack);
  const __m128 c = _mm_mul_ps(_mm_sub_ps(_mm_setr_ps(p.x - r, p.z - r, p.x + r, p.z + r),
                                         _mm_setr_ps(g->originX, g->originZ, g->originX, g->originZ)),
                              _mm_set1_ps(g->inverseCell));
  const int32_t bx = b.bx, bz = b.bz;
  const __m128 edge = _mm_setr_ps(float(bx), float(bz), float(bx + 2), float(bz + 2));
  const uint32_t below = uint32_t(_mm_movemask_ps(_mm_cmplt_ps(c, edge))) & ((bx > 0 ? 1u : 0u) | (bz > 0 ? 2u : 0u));
  const uint32_t past = uint32_t(_mm_movemask_ps(_mm_cmpge_ps(c, edge))) &
                        ((uint32_t(bx) + 2 < g->cellsX ? 4u : 0u) | (uint32_t(bz) + 2 < g->cellsZ ? 8u : 0u));
  return below | past;
}

// Whether the reach of a best stays in the block on every side the grid goes
// on past, without the root: its nearest such edge lies farther from the
// point than the reach (in metres: sqrt(best * largest radius * 1.001) *
// 1.001 + slack + 1e-4), with margins of 1e-4 over the cell coordinates'
// rounding (which slack bounds already). NearestBlock_Leaves gives none
// where this holds.
__attribute__((always_inline)) inline bool NearestBlock_StaysIn(const WaypointPointGrid* g, const NearestBlock& b,
                                                                float best, float slack) {
  constexpr float kOpen = 3.0e38f;
  const float below = std::min(b.bx > 0 ? b.cellX - float(b.bx) : kOpen, b.bz > 0 ? b.cellZ - float(b.bz) : kOpen);
  const float past = std::min(uint32_t(b.bx) + 2 < g->cellsX ? float(b.bx + 2) - b.cellX : kOpen,
                              uint32_t(b.bz) + 2 < g->cellsZ ? float(b.bz + 2) - b.cellZ : kOpen);
  const float edge = std::min(below, past);
  if (edge >= kOpen) return true;
  const float room = (edge - 1e-4f) * (1.0f - 1e-4f) * g->cell - slack - 1e-4f;
  return room > 0.0f && best * g->maxRadius * 1.001f * 1.002001f * 1.0001f < room * room;
}

// Mostly one offer answers: the block's lowest score, when no other lane of
// the block may tie with it or win and its reach stays in the block (the
// checks of NearestGridWalk's block, made before the offer). True when that
// offer gave the best; else the search is as it was.
__attribute__((always_inline)) inline bool NearestGridFirst(const Aabb& box, NearestSearch* s) {
  const WaypointPointGrid* g = WaypointTree_PointGrid();
  const Vec3 p = s->point;
  NearestBlock b;
  if (!g || !NearestBox_HoldsPoint(box, p) || !NearestBlock_Score(g, p, &b)) return false;
  if ((NearestBlock_Within(b, b.lowest) & ~(1u << b.first)) ||
      !NearestBlock_StaysIn(g, b, b.lowest, NearestGrid_Slack(g, p)))
    return false;
  const uint32_t group = b.GroupAt(b.first >> 2), lane = b.first & 3;
  if (!NearestGrid_LeafMeets(g, group, lane, box)) return false;
  // The grid's copy gives Consider's own score.
  s->ConsiderScored(g->lanes[group].waypoint[lane], b.lowest);
  return s->found != kWaypointNone;
}

// The same search over the point grid. The search box holds the point (else
// the grid does not answer). A waypoint the box walk offers has a leaf that
// meets the box, so its position lies within the grid's reach of the box: only
// the cells of that range can hold one. Mostly the block of 2 x 2 cells
// nearest the point answers (below); else the point's cell comes first, then
// the range's cells ring by ring until one gives a best; then only the cells a
// waypoint that can still improve may lie in (within sqrt(best * largest
// radius) of the point over x and z). A cell is passed over when the union of
// its leaves' boxes misses the box, or when the box of its positions lies too
// far for its largest radius to improve; its waypoints are tested four at a
// time against Consider's own first bound, and those that pass are offered
// when their leaf meets the box (a test needed only when the cell's union of
// leaves does not lie inside the box). Consider makes every decision from the
// table, so the waypoints offered are again those of the full walk that could
// still win (a waypoint of several leaves may be offered again, which changes
// nothing). False when the grid cannot answer.
__attribute__((noinline)) bool NearestGridWalk(const Aabb& box, NearestSearch* s) {
  const WaypointPointGrid* g = WaypointTree_PointGrid();
  if (!g) return false;
  const Vec3 p = s->point;
  if (!NearestBox_HoldsPoint(box, p)) return false;
  const float slack = NearestGrid_Slack(g, p);
  const __m128 qx = _mm_set1_ps(p.x), qy = _mm_set1_ps(p.y), qz = _mm_set1_ps(p.z);
  auto meets = [&box](const Aabb& u) __attribute__((always_inline)) {
    return std::max(u.minX, box.minX) <= std::min(u.maxX, box.maxX) &&
           std::max(u.minY, box.minY) <= std::min(u.maxY, box.maxY) &&
           std::max(u.minZ, box.minZ) <= std::min(u.maxZ, box.maxZ);
  };
  auto offer = [&](uint32_t group, uint32_t lane) __attribute__((always_inline)) {
    if (NearestGrid_LeafMeets(g, group, lane, box)) s->Consider(g->lanes[group].waypoint[lane]);
  };
  auto distanceSq = [&](const WaypointPointGroup& group) __attribute__((always_inline)) {
    const __m128 dx = _mm_sub_ps(qx, _mm_load_ps(group.x));
    const __m128 dy = _mm_sub_ps(qy, _mm_load_ps(group.y));
    const __m128 dz = _mm_sub_ps(qz, _mm_load_ps(group.z));
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
  };
  auto visitCell = [&](int32_t x, int32_t z) __attribute__((always_inline)) {
    const uint32_t c = uint32_t(z) * g->cellsX + uint32_t(x);
    const uint32_t first = g->cellGroups[c], end = g->cellGroups[c + 1];
    if (first == end) return;
    const WaypointPointCell& u = g->cells[c];
    const float gx = std::max(std::max(u.points.minX - p.x, p.x - u.points.maxX), 0.0f);
    const float gy = std::max(std::max(u.points.minY - p.y, p.y - u.points.maxY), 0.0f);
    const float gz = std::max(std::max(u.points.minZ - p.z, p.z - u.points.maxZ), 0.0f);
    if ((gx * gx + gy * gy + gz * gz) * 0.999f > s->best * u.maxRadius * 1.001f || !meets(u.leaves)) return;
    const bool inside = box.minX <= u.leaves.minX && u.leaves.maxX <= box.maxX && box.minY <= u.leaves.minY &&
                        u.leaves.maxY <= box.maxY && box.minZ <= u.leaves.minZ && u.leaves.maxZ <= box.maxZ;
    for (uint32_t e = first; e < end; ++e) {
      const WaypointPointGroup& group = g->groups[e];
      const __m128 d2 = distanceSq(group), radius = _mm_load_ps(group.radius);
      // Consider's own first bound, with a margin over its own.
      auto passing = [&]() __attribute__((always_inline)) {
        const __m128 bound = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(s->best), radius), _mm_set1_ps(1.002f));
        return uint32_t(_mm_movemask_ps(_mm_cmple_ps(d2, bound)));
      };
      uint32_t mask = passing();
      if (!mask) continue;
      // Several lanes pass: the lowest score first, so that a best it sets
      // turns the others away here.
      alignas(16) float score[4];
      if (mask & (mask - 1)) _mm_store_ps(score, _mm_div_ps(d2, radius));
      while (mask) {
        uint32_t k = uint32_t(__builtin_ctz(mask));
        for (uint32_t rest = mask & (mask - 1); rest; rest &= rest - 1) {
          const uint32_t j = uint32_t(__builtin_ctz(rest));
          if (score[j] < score[k]) k = j;
        }
        mask &= ~(1u << k);
        const float before = s->best;
        if (inside)
          s->Consider(g->lanes[e].waypoint[k]);
        else
          offer(e, k);
        if (s->best != before) mask &= passing();
      }
    }
  };
  // The cells that a waypoint able to improve may still lie in (within
  // sqrt(best * largest radius) of the point over x and z).
  auto reach = [&](int32_t* xa, int32_t* xb, int32_t* za, int32_t* zb) __attribute__((always_inline)) {
    const float r = NearestGrid_Reach(g, s->best, slack);
    *xa = WaypointPointGrid_Cell(g, p.x - r, g->originX, g->cellsX);
    *xb = WaypointPointGrid_Cell(g, p.x + r, g->originX, g->cellsX);
    *za = WaypointPointGrid_Cell(g, p.z - r, g->originZ, g->cellsZ);
    *zb = WaypointPointGrid_Cell(g, p.z + r, g->originZ, g->cellsZ);
  };
  // Mostly the best lies in the block of 2 x 2 cells nearest the point and
  // nothing past the block can improve on it: every score of the block at
  // once, the lowest offered first, then those that may still tie or win
  // (cells past the search box's range hold no waypoint whose leaf meets the
  // box, and offer() turns them away), then the cells past the block that
  // the best's reach meets.
  NearestBlock b;
  if (NearestBlock_Score(g, p, &b)) {
    const uint32_t group = b.GroupAt(b.first >> 2), lane = b.first & 3;
    // The grid's copy gives Consider's own score.
    if (NearestGrid_LeafMeets(g, group, lane, box)) s->ConsiderScored(g->lanes[group].waypoint[lane], b.lowest);
    if (s->found != kWaypointNone) {
      // The best itself is not offered again (its leaf has met the box).
      for (uint32_t o = NearestBlock_Within(b, s->best); o; o &= o - 1) {
        const uint32_t bit = uint32_t(__builtin_ctz(o)), e = b.GroupAt(bit >> 2), k = bit & 3;
        if (g->lanes[e].waypoint[k] != s->found) offer(e, k);
      }
      if (NearestBlock_Leaves(g, b, p, s->best, slack)) {
        int32_t xa, xb, za, zb;
        reach(&xa, &xb, &za, &zb);
        for (int32_t z = za; z <= zb; ++z)
          for (int32_t x = xa; x <= xb; ++x)
            if (x < b.bx || x > b.bx + 1 || z < b.bz || z > b.bz + 1) visitCell(x, z);
      }
      return true;
    }
  }
  // Else ring by ring over the cells of the box's range.
  const int32_t x0 = WaypointPointGrid_Cell(g, box.minX - g->reachX, g->originX, g->cellsX);
  const int32_t x1 = WaypointPointGrid_Cell(g, box.maxX + g->reachX, g->originX, g->cellsX);
  const int32_t z0 = WaypointPointGrid_Cell(g, box.minZ - g->reachZ, g->originZ, g->cellsZ);
  const int32_t z1 = WaypointPointGrid_Cell(g, box.maxZ + g->reachZ, g->originZ, g->cellsZ);
  const int32_t px = WaypointPointGrid_Cell(g, p.x, g->originX, g->cellsX);
  const int32_t pz = WaypointPointGrid_Cell(g, p.z, g->originZ, g->cellsZ);
  const int32_t rings = std::max(std::max(px - x0, x1 - px), std::max(pz - z0, z1 - pz));
  for (int32_t k = 0; k <= rings; ++k) {
    if (k >= 2) {
      const float gap = float(k - 1) * g->cell * 0.999f - slack;
      if (gap > 0.0f && gap * gap * 0.999f > s->best * g->maxRadius * 1.001f) break;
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
      // The cells past ring k that a waypoint able to improve may still lie in.
      int32_t xa, xb, za, zb;
      reach(&xa, &xb, &za, &zb);
      for (int32_t z = std::max(za, z0); z <= std::min(zb, z1); ++z)
        for (int32_t x = std::max(xa, x0); x <= std::min(xb, x1); ++x)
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
  if (NearestGridFirst(box, &s)) return s.found;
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
