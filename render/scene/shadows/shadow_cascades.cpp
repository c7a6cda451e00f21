/*
 * Fits four sphere-bounded shadow cascades to the view each frame, finds which casters reach each
 * cascade, and builds the light matrices the shadow maps are drawn with. A frame runs in a fixed
 * order: a light is set, Begin places the cascades and submits the culling job, spheres may be
 * tested, and Finish waits for the job, tightens the depth ranges and renders the maps. Everything
 * passes through the one g_shadow, which the job's workers read while they run, so code that
 * changes the item list or starts a frame waits for the job first.
 */
#include "render/scene/shadows/shadow_cascades.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/console.h"
#include "foundation/tasks/task_system.h"
#include "game/cameras/view/camera.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/options/graphics_options.h"
#include "render/scene/instances/instances.h"
#include "render/scene/lighting/shadow_maps.h"
#include "render/scene/lights/light.h"
#include "render/scene/meshes/instancing.h"

namespace {

// Split distances for the first three cascades at a wide and at a narrow field of view; views in
// between blend the two. The fourth cascade follows the shadow distance instead.
constexpr float kWideSplits[3] = {2.66f, 9.0f, 19.0f};
constexpr float kNarrowSplits[3] = {10.66f, 26.5f, 35.79f};
constexpr uint32_t kEnvChunk = 32;
constexpr uint32_t kShadowInlineChunks = 4;

// A separating axis with its componentwise absolute value, kept so that a box's reach along the
// axis is one dot product of abs with the half extents.
struct Axis {
  Vec3 v, abs;
};

// All state of the sun's shadows. From the submit in BeginWith until WaitJob, workers read the
// axes, intervals, hull, planes and items, and write the items' masks and chunkNear.
struct ShadowModule {
  // BeginWith moves this flag into sunActive and clears it, so a light has to be set again for
  // each frame that should have sun shadows.
  bool lightSet = false;     // ShadowLight_Set since the last frame began
  bool sunActive = false;
  float parameter = 1.0f;
  float shadowDistance = 200.0f;
  Vec3 direction{0, -1, 0};
  Vec3 absDirection{0, 1, 0};
  Vec3 basis[3];
  float viewScale = 1.0f;
  ShadowCascade cascades[kShadowCascadeCount];
  Axis axes[kShadowMaxAxes];
  uint32_t axisCount = 0;
  float interval[kShadowCascadeCount][kShadowMaxAxes][2];
  Vec3 hull[5];
  Vec3 extrusion{};
  Vec3 interior{};
  ViewPlane planes[kViewPlaneCount] = {};
  uint32_t mapSize = 4096;
  uint32_t baseSize = 2048;
  float smallRadius = 0.6f;
  float smallSlot2 = 0.36f;
  ShadowCasterItem* items = nullptr;
  uint32_t itemCount = 0;
  // One row of four near bounds per job chunk: environment chunks first,
  // then the scenery's.
  std::vector<float> chunkNear;
  // Number of leading job chunks that belong to the environment; a chunk index at or above it,
  // less this count, is a scenery chunk.
  uint32_t envChunks = 0;
  ParallelForJob* job = nullptr;
  bool submitted = false;
  float matrices[kShadowCascadeCount * 16];
  float lightParams[8];
  float boxes[kShadowCascadeCount * 8];
};
ShadowModule g_shadow;

Vec3 AbsOf(Vec3 v) { return Vec3{std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Support function for the overlap test. The hull is five points swept along the extrusion, so the
// sweep is added only when it leads further along d. Where a component of d is zero, any point of
// the box is equally far, and the centre's coordinate is used.
Vec3 HullSupport(const Vec3& d, const Vec3& c, const Vec3& h) {
  // Hull minus box: the hull's farthest point along d minus the box's
  // farthest point along -d.
  const Vec3* best = &g_shadow.hull[0];
  float bestDot = Vec3_Dot(g_shadow.hull[0], d);
  for (int i = 1; i < 5; ++i) {
    const float dd = Vec3_Dot(g_shadow.hull[i], d);
    if (dd > bestDot) bestDot = dd, best = &g_shadow.hull[i];
  }
  Vec3 a = *best;
  if (Vec3_Dot(g_shadow.extrusion, d) > 0.0f) a = Vec3_Add(a, g_shadow.extrusion);
  const Vec3 b{c.x - (d.x > 0 ? h.x : d.x < 0 ? -h.x : 0.0f), c.y - (d.y > 0 ? h.y : d.y < 0 ? -h.y : 0.0f),
               c.z - (d.z > 0 ? h.z : d.z < 0 ? -h.z : 0.0f)};
  return Vec3_Sub(a, b);
}

// Clearing the flag makes repeated calls harmless and keeps Job_Wait from being called for a job
// that was not submitted.
void WaitJob() {
  if (g_shadow.submitted) Job_Wait(g_shadow.job);
  g_shadow.submitted = false;
}

// Job body. Each chunk lowers only its own row of chunkNear, so workers need no lock; Finish
// merges the rows after the wait.
void ShadowCullChunk(uint32_t start, uint32_t count, uint32_t, void*) {
  for (uint32_t c = start; c < start + count; ++c) {
    float* nearBounds = &g_shadow.chunkNear[size_t(c) * 4];
    if (c < g_shadow.envChunks) {
      // The last chunk may be partly filled, hence the limit at itemCount.
      for (uint32_t i = c * kEnvChunk; i < std::min(g_shadow.itemCount, (c + 1) * kEnvChunk); ++i) {
        ShadowCasterItem& item = g_shadow.items[i];
        // Items with this bit are not tested, and their cascadeMask keeps the value it had.
        if (item.options & 1u) continue;
        float depth = 0.0f;
        const uint32_t mask = ShadowCasters_TestAabb(item.box, &depth);
        item.cascadeMask = uint8_t(mask);
        for (uint32_t j = 0; j < kShadowCascadeCount; ++j)
          if (mask & (1u << j)) nearBounds[j] = std::min(nearBounds[j], depth);
      }
    } else {
      Instances_ShadowCullJob(c - g_shadow.envChunks, nearBounds);
    }
  }
}

}  // namespace

ShadowView ShadowView_FromCamera(const Camera& c) {
  ShadowView v;
  v.position = c.position;
  v.orientation = c.orientation;
  v.nearClip = c.nearClip;
  v.tanX = c.tanHalfFovX;
  v.tanY = c.tanHalfFovY;
  v.halfFovX = c.halfFovX;
  for (int i = 0; i < kViewPlaneCount; ++i) {
    v.planes[i].normal = c.frustum.normals[i];
    v.planes[i].absNormal = c.frustum.absNormals[i];
    v.planes[i].distance = c.frustum.distances[i];
  }
  return v;
}

// ---- set-up ---------------------------------------------------------------------

void ShadowCascades_Init() {
  g_shadow.shadowDistance = 200.0f;
  g_shadow.parameter = 1.0f;
  if (!g_shadow.job) g_shadow.job = new ParallelForJob();
  if (Camera* c = Camera_Current()) g_shadow.viewScale = c->tanHalfFovX * 0.99999994f;
  Cascades_CreateTargets();
}

// The wait has to come before the delete, because workers may still be using the job. BeginWith
// allocates a new one when it finds none.
void ShadowCasters_Reset() {
  WaitJob();
  if (Camera* c = Camera_Current()) g_shadow.viewScale = c->tanHalfFovX * 0.99999994f;
  delete g_shadow.job;
  g_shadow.job = nullptr;
  g_shadow.lightSet = false;
  g_shadow.sunActive = false;
}

void ShadowCascades_SetMapSize(uint32_t baseSize) {
  // Doubled in 64 bits so that a huge base size cannot wrap before it is capped. A base of 1024
  // gives 2048 maps and the coarse small-caster limits; 2048 or more gives 4096 maps and the fine
  // ones.
  const uint64_t doubled = uint64_t(baseSize) * 2;
  const bool large = doubled >= 4096;
  g_shadow.smallRadius = large ? 0.1f : 0.6f;
  g_shadow.smallSlot2 = large ? 0.01f : 0.36f;
  g_shadow.baseSize = baseSize;
  const uint32_t size = uint32_t(std::min<uint64_t>(doubled, 4096));
  // The targets are remade only when the size really changes; the small-caster limits above are
  // updated either way.
  if (size == g_shadow.mapSize) return;
  Cascades_ReleaseTargets();
  g_shadow.mapSize = size;
  Cascades_CreateTargets();
}

GpuDepthTarget* ShadowCascades_MapTarget(uint32_t cascade) { return Cascades_Target(cascade); }

// A new shadow detail: every map is made again at its sizes.
void ShadowCascades_SetDetail(int32_t level) {
  Shadows_ReleaseResources();
  Shadows_CreateResources();
  ShadowCascades_SetMapSize(ShadowMaps_SizesFor(level).base);
}
uint32_t ShadowCascades_MapSize() { return g_shadow.mapSize; }
float ShadowCascades_SmallCasterRadius() { return g_shadow.smallRadius; }
float ShadowCascades_SmallSlotSize2() { return g_shadow.smallSlot2; }

// Turns a light into a direction and a brightness, the sum of its three colour channels, scaled by
// projectorIntensity for projector lights only. A null light changes nothing.
void ShadowLight_Set(const Light* light, float parameter, float shadowDistance) {
  if (!light) return;
  const float intensity = (light->flags & kLightBitProjector) ? light->projectorIntensity : 1.0f;
  const float brightness = (light->colour[0] + light->colour[1] + light->colour[2]) * intensity;
  ShadowLight_SetDirection(Light_Forward(*light), brightness, parameter, shadowDistance);
}

void ShadowLight_SetDirection(const Vec3& direction, float brightness, float parameter, float shadowDistance) {
  // A light that is too dim, or whose direction has no length, is ignored without clearing
  // lightSet, so a light accepted earlier in the frame stays in force. Among accepted lights the
  // last one wins.
  if (brightness < 0.01f) return;
  Vec3 d = direction;
  if (Vec3_Normalize(&d) == 0.0f) return;
  g_shadow.direction = d;
  g_shadow.absDirection = AbsOf(d);
  Matrix3 m;
  Matrix3_FromDirection(&m, d);
  for (int i = 0; i < 3; ++i) g_shadow.basis[i] = Matrix3_Column(m, i);
  g_shadow.parameter = parameter;
  g_shadow.shadowDistance = shadowDistance;
  g_shadow.lightSet = true;
}

bool ShadowCascades_SunActive() { return g_shadow.sunActive; }

// Takes half the field of view in radians. The blend is rounded to steps of 1/30, so a slow zoom
// moves the splits in steps. For halfFov 0.2, v is 0.4, t rounds from 0.588 to 0.6, and split 0 is
// 0.4 * 10.66 + 0.6 * 2.66 = 5.86.
float ShadowCascade_SplitDistanceFor(uint32_t i, float halfFov) {
  if (i > 2) return 0.75f * g_shadow.shadowDistance;
  const float v = 2.0f * halfFov;
  if (v >= 0.7f) return kWideSplits[i];
  const float t = std::round(std::clamp(v * 1.4705882f, 0.0f, 1.0f) * 30.0f) / 30.0f;
  if (t <= 0.0f) return kNarrowSplits[i];
  if (t >= 1.0f) return kWideSplits[i];
  return (1.0f - t) * kNarrowSplits[i] + t * kWideSplits[i];
}

float ShadowCascade_SplitDistance(uint32_t i) {
  const Camera* c = Camera_Current();
  // With no current camera a half angle of 45 degrees is assumed, which selects the wide splits.
  return ShadowCascade_SplitDistanceFor(i, c ? c->halfFovX : 0.785398f);
}

// ---- the frame ------------------------------------------------------------------

void ShadowCascades_Begin() {
  // The instanced scenery compares the detail switch when its shadow culling
  // begins (below, with a sun this frame).
  Instances_SetDetailSwitch(GraphicsOptions_Get()->detailObjects);
  if (Camera* c = Camera_Current())
    ShadowCascades_BeginWith(ShadowView_FromCamera(*c));
}

void ShadowCasters_SetEnvironmentItems(ShadowCasterItem* items, uint32_t count) {
  // The job reads and writes the old list, so it must end before the list is replaced. The array
  // is held by pointer, not copied, and has to stay alive until another list or null is set.
  WaitJob();
  g_shadow.items = items;
  g_shadow.itemCount = items ? count : 0;
}

void ShadowCascades_BeginWith(const ShadowView& view) {
  WaitJob();
  g_shadow.sunActive = g_shadow.lightSet;
  g_shadow.lightSet = false;
  if (!g_shadow.sunActive) return;
  g_shadow.viewScale = view.tanX * 0.99999994f;
  for (int i = 0; i < kViewPlaneCount; ++i) g_shadow.planes[i] = view.planes[i];
  const float n = view.nearClip, tx = view.tanX, ty = view.tanY;
  // A sphere centred G ahead of the camera crosses the frustum's corner edges at two depths whose
  // sum is G * k. With d as the first crossing, G * k - d is the second, and the next cascade
  // starts there.
  const float k = 2.0f / (tx * tx + ty * ty + 1.0f);
  // Squared distance from the view axis to a corner of the near rectangle.
  const float E = (n * tx) * (n * tx) + (n * ty) * (n * ty);
  const Vec3 forward = Matrix3_Column(view.orientation, 2);
  float d = n;
  // Each pass places one bounding sphere and hands d on to the next, so the cascades must be built
  // in order. With n 0.1, tx 1, ty 0.5625 and a split of 2.66, R is 2.66, G about 2.76, and the
  // next d about 2.28.
  for (uint32_t i = 0; i < kShadowCascadeCount; ++i) {
    ShadowCascade& c = g_shadow.cascades[i];
    const float s = ShadowCascade_SplitDistanceFor(i, view.halfFovX) * std::max(g_shadow.viewScale, 1.0f);
    // A split too small to span the near rectangle's corners gets a larger radius, grown from the
    // corner slope. The max below keeps the square root's argument from going negative.
    const float R = s * s >= E ? s : std::sqrt(E) / d * (s + d);
    float G = std::sqrt(std::max(R * R - E, 0.0f)) + d;
    if (i == 3) G *= 0.92f;
    c.radius = R;
    c.centre = Vec3_Add(view.position, Vec3_Scale(forward, G));
    c.farDistance = G + R;
    c.nearDistance = d;
    c.nearBound = kShadowNoBound;
    const float r1 = 1.01f * R;
    // The box is a little wider than the sphere and much longer along the third basis axis, so
    // that casters outside the sphere in that direction are still caught.
    c.halfExtents = Vec3{r1, r1, 1.5f * r1 + 250.0f};
    c.farValue = 2.0f * r1;
    c.origin = Vec3_Sub(c.centre, Vec3_Scale(g_shadow.direction, (500.0f - r1) * 0.5f));
    d = G * k - d;
  }
  // Separating axes: the light axes, the world axes and their crosses; the
  // near-degenerate crosses are dropped.
  const Vec3 world[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vec3 candidates[kShadowMaxAxes];
  uint32_t count = 0;
  for (const Vec3& l : g_shadow.basis) candidates[count++] = l;
  for (const Vec3& w : world) candidates[count++] = w;
  for (const Vec3& l : g_shadow.basis)
    for (const Vec3& w : world) candidates[count++] = Vec3_Cross(l, w);
  g_shadow.axisCount = 0;
  // The axes are not normalised: both sides of the later comparison scale alike. Dropping a short
  // cross product can only let more casters through, never reject one that overlaps.
  for (uint32_t i = 0; i < count; ++i)
    if (Vec3_LengthSq(candidates[i]) >= 0.01f) g_shadow.axes[g_shadow.axisCount++] = {candidates[i], AbsOf(candidates[i])};
  // Projects each cascade box onto each axis once per frame, so a caster test only has to project
  // the caster.
  for (uint32_t j = 0; j < kShadowCascadeCount; ++j) {
    const ShadowCascade& c = g_shadow.cascades[j];
    for (uint32_t a = 0; a < g_shadow.axisCount; ++a) {
      const float centre = Vec3_Dot(c.centre, g_shadow.axes[a].v);
      float r = 0.0f;
      for (int l = 0; l < 3; ++l) r += std::fabs(Vec3_Dot(g_shadow.axes[a].v, g_shadow.basis[l])) * Vec3_Get(c.halfExtents, l);
      g_shadow.interval[j][a][0] = centre - r;
      g_shadow.interval[j][a][1] = centre + r;
    }
  }
  // The view hull: the camera and the four far corners at 2000, swept
  // towards the light.
  g_shadow.hull[0] = view.position;
  const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
  Vec3 sum = view.position;
  for (int i = 0; i < 4; ++i) {
    g_shadow.hull[1 + i] = Vec3_Add(view.position,
                             Matrix3_MulVec3(view.orientation, Vec3{sx[i] * tx * 2000.0f, sy[i] * ty * 2000.0f, 2000.0f}));
    sum = Vec3_Add(sum, g_shadow.hull[1 + i]);
  }
  g_shadow.extrusion = Vec3_Scale(g_shadow.direction, -500.0f);
  // The mean of the five points moved half way along the sweep lies inside the swept hull. The
  // portal test needs such an inner point to start from.
  g_shadow.interior = Vec3_Add(Vec3_Scale(sum, 0.2f), Vec3_Scale(g_shadow.extrusion, 0.5f));
  // The culling job: environment chunks, then the scenery's candidates.
  Instances_BeginShadowCulling([&] {
    InstancesView iv;
    iv.position = view.position;
    iv.forward = forward;
    if (Camera* cam = Camera_Current()) iv.lodScale = cam->lodScale;
    return iv;
  }());
  // Rounded up: 70 items make three chunks of 32, 32 and 6.
  g_shadow.envChunks = (g_shadow.itemCount + kEnvChunk - 1) / kEnvChunk;
  const uint32_t chunks = g_shadow.envChunks + Instances_ShadowChunkCount();
  // Sized and reset before the submit, since workers write into the rows by index. With no chunks
  // it is left empty, and Finish then merges nothing from the job.
  g_shadow.chunkNear.assign(size_t(chunks) * 4, kShadowNoBound);
  if (!g_shadow.job) g_shadow.job = new ParallelForJob();
  if (chunks == 0) return;
  ParallelForJob_Construct(g_shadow.job, chunks, &ShadowCullChunk, nullptr);
  // A few chunks (a small level's walls and boxes) are one batch, tested
  // where they are submitted: a woken worker would cost more than their boxes.
  if (chunks <= kShadowInlineChunks) g_shadow.job->batchSize = chunks;
  g_shadow.submitted = true;
  TaskSystem_Submit(g_shadow.job);
}

// Sets each sphere's cascade bits and each cascade's nearBound. It belongs between BeginWith,
// which places the cascades and resets the bounds, and Finish, which uses them. A sphere touching
// cascades 0 and 2 ends with flags 5.
void ShadowCascades_TestSpheres(ShadowSphere* objects, uint32_t count) {
  for (uint32_t j = 0; j < kShadowCascadeCount; ++j) {
    ShadowCascade& c = g_shadow.cascades[j];
    c.nearBound = kShadowNoBound;
    const OrientedBox box = ShadowCascades_Box(j);
    for (uint32_t i = 0; i < count; ++i) {
      ShadowSphere& o = objects[i];
      if (j == 0) o.cascadeFlags = 0;
      // Spheres below the small radius are left out of the last cascade.
      if (j == 3 && o.radius < g_shadow.smallRadius) continue;
      if (!OrientedBox_TouchesSphere(box, o.centre, o.radius)) continue;
      o.cascadeFlags = uint8_t(o.cascadeFlags | (1u << j));
      c.nearBound = std::min(c.nearBound, Vec3_Dot(g_shadow.direction, o.centre) - o.radius);
    }
    // Makes the bound relative to the cascade's centre, as Finish expects. With light (0, -1, 0),
    // a sphere at height 30 with radius 2 and a centre at height 10, -32 becomes -22: 22 units
    // towards the light from the centre.
    c.nearBound -= Vec3_Dot(g_shadow.direction, c.centre);
  }
}

void ShadowCascades_Finish() {
  WaitJob();
  if (g_shadow.sunActive) {
    const uint32_t chunks = uint32_t(g_shadow.chunkNear.size() / 4);
    for (uint32_t j = 0; j < kShadowCascadeCount; ++j) {
      ShadowCascade& c = g_shadow.cascades[j];
      const float centre = Vec3_Dot(g_shadow.direction, c.centre);
      float nearValue = kShadowNoBound;
      for (uint32_t k = 0; k < chunks; ++k) nearValue = std::min(nearValue, g_shadow.chunkNear[size_t(k) * 4 + j] - centre);
      // The sphere bounds count for the first three cascades only; the last takes its near value
      // from the job's rows.
      if (j < 3) nearValue = std::min(nearValue, c.nearBound);
      // Keeps the near value below the far one even if no caster was found, so the division by
      // depth stays finite. With a radius of 10, farValue is 20.2, near is at most 20.1, and the
      // range is at least about 0.101.
      nearValue = std::min(nearValue, c.farValue - 0.1f);
      c.nearValue = nearValue;
      c.farFinal = (c.farValue - nearValue) * 1.01f + nearValue;
    }
    Vec3_Normalize(&g_shadow.direction);
    const float N = float(g_shadow.mapSize);
    for (uint32_t j = 0; j < kShadowCascadeCount; ++j) {
      ShadowCascade& c = g_shadow.cascades[j];
      float* m = c.matrix;
      const Vec3 x = Vec3_Scale(g_shadow.basis[0], 1.0f / c.halfExtents.x);
      const Vec3 y = Vec3_Scale(g_shadow.basis[1], -1.0f / c.halfExtents.y);
      const float depth = c.farFinal - c.nearValue;
      const Vec3 z = Vec3_Scale(g_shadow.direction, 1.0f / depth);
      // World to map space, row by row: x and y run from -1 to 1 across the box with y flipped,
      // and z runs from 0 at nearValue to 1 at farFinal.
      const float rows[3][4] = {
          {x.x, x.y, x.z, -Vec3_Dot(x, c.origin)},
          {y.x, y.y, y.z, -Vec3_Dot(y, c.origin)},
          {z.x, z.y, z.z, -(Vec3_Dot(g_shadow.direction, c.centre) + c.nearValue) / depth},
      };
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) m[r * 4 + k] = rows[r][k];
      m[12] = m[13] = m[14] = 0.0f;
      m[15] = 1.0f;
      // The projected origin moves to the centre of a texel, so the map does
      // not shimmer while the camera moves by less than a texel.
      for (int r = 0; r < 2; ++r) {
        // Translation measured in texels. With N 4096 and a translation of 0.1, o is 204.8, and
        // the correction of -0.3 texels brings it to 204.5.
        const float o = m[r * 4 + 3] * N * 0.5f;
        m[r * 4 + 3] += (std::floor(o) - o + 0.5f) * 2.0f / N;
      }
      std::copy(m, m + 16, g_shadow.matrices + j * 16);
      const float box[8] = {c.centre.x, c.centre.y, c.centre.z, c.halfExtents.x, c.halfExtents.y,
                            c.halfExtents.z, c.nearValue, c.farFinal};
      std::copy(box, box + 8, g_shadow.boxes + j * 8);
    }
    const float params[8] = {g_shadow.direction.x, g_shadow.direction.y, g_shadow.direction.z, g_shadow.parameter, g_shadow.shadowDistance, N, 0, 0};
    std::copy(params, params + 8, g_shadow.lightParams);
    Instances_SortShadowLists();
    if (*Instancing_TraceSwitch()) Console_PrintfNarrow("Instances: %u listed for shadows", Instances_ShadowListedCount());
    // The sorted casters go into the cascades' maps.
    Cascades_RenderShadowMaps();
  }
  // The environment's item list stays: it is the level's (set at its load,
  // dropped at its release) and is culled again every frame, so its items'
  // cascade masks and light depths follow the view.
}

// ---- tests ----------------------------------------------------------------------

uint32_t ShadowCasters_TestBox(const Vec3& p, const Vec3& h, float* outDepth, uint32_t cascades) {
  // A cascade is ruled out as soon as one axis shows a gap between the box and its interval; boxes
  // that merely touch still count. Bit j of the mask stands for cascade j.
  uint32_t mask = 0;
  for (uint32_t j = 0; j < std::min(cascades, kShadowCascadeCount); ++j) {
    bool out = false;
    for (uint32_t a = 0; a < g_shadow.axisCount && !out; ++a) {
      const float c = Vec3_Dot(p, g_shadow.axes[a].v);
      const float r = Vec3_Dot(g_shadow.axes[a].abs, h);
      out = c - r > g_shadow.interval[j][a][1] || c + r < g_shadow.interval[j][a][0];
    }
    if (!out) mask |= 1u << j;
  }
  if (mask == 0) return 0;
  // A caster outside the view can still throw its shadow into it. The first plane the box lies
  // wholly beyond therefore leads to the swept hull test, whose answer is final, so the remaining
  // planes need no check.
  for (const ViewPlane& pl : g_shadow.planes) {
    if (pl.distance - Vec3_Dot(pl.normal, p) + Vec3_Dot(pl.absNormal, h) < 0.0f) {
      if (!ShadowViewHull_IntersectsBox(p, h)) return 0;
      break;
    }
  }
  // Depth of the box's nearest point along the light, written only when some cascade is hit.
  if (outDepth) *outDepth = Vec3_Dot(p, g_shadow.direction) - Vec3_Dot(h, g_shadow.absDirection);
  return mask;
}

// The same test as ShadowCasters_TestBox for a min/max box against every cascade; the culling job
// calls it for each environment item it tests.
uint32_t ShadowCasters_TestAabb(const Aabb& b, float* outDepth) {
  const Vec3 p{(b.minX + b.maxX) * 0.5f, (b.minY + b.maxY) * 0.5f, (b.minZ + b.maxZ) * 0.5f};
  const Vec3 h{(b.maxX - b.minX) * 0.5f, (b.maxY - b.minY) * 0.5f, (b.maxZ - b.minZ) * 0.5f};
  uint32_t mask = 0;
  for (uint32_t j = 0; j < kShadowCascadeCount; ++j) {
    bool out = false;
    for (uint32_t a = 0; a < g_shadow.axisCount && !out; ++a) {
      const float c = Vec3_Dot(p, g_shadow.axes[a].v);
      const float r = Vec3_Dot(g_shadow.axes[a].abs, h);
      out = c - r > g_shadow.interval[j][a][1] || c + r < g_shadow.interval[j][a][0];
    }
    if (!out) mask |= 1u << j;
  }
  if (mask == 0) return 0;
  // The costly hull test runs only for boxes that fail the view planes.
  if (!Aabb_InsideViewPlanes(b, 0) && !ShadowViewHull_IntersectsBox(p, h)) return 0;
  if (outDepth) *outDepth = Vec3_Dot(p, g_shadow.direction) - Vec3_Dot(h, g_shadow.absDirection);
  return mask;
}

bool ShadowViewHull_IntersectsBox(const Vec3& c, const Vec3& h) {
  // Minkowski portal refinement on hull - box: the origin lies inside the
  // difference exactly when the two overlap.
  Vec3 v0 = Vec3_Sub(g_shadow.interior, c);
  // The search direction is taken from v0 towards the origin, so v0 must not sit on the origin
  // itself.
  if (Vec3_LengthSq(v0) < 1e-5f) v0 = Vec3{0.01f, 0, 0};
  Vec3 n = Vec3_Neg(v0);
  Vec3 v1 = HullSupport(n, c, h);
  // If the farthest point along n does not pass the origin, n separates hull and box.
  if (Vec3_Dot(v1, n) <= 0.0f) return false;
  n = Vec3_Cross(v1, v0);
  // The origin lies on the line through v0 and v1, between them, so the shapes overlap.
  if (Vec3_LengthSq(n) < 1e-5f) return true;
  Vec3 v2 = HullSupport(n, c, h);
  if (Vec3_Dot(v2, n) <= 0.0f) return false;
  n = Vec3_Cross(Vec3_Sub(v1, v0), Vec3_Sub(v2, v0));
  // Orients the portal so that its normal points away from v0; the side tests below rely on this
  // winding.
  if (Vec3_Dot(n, v0) > 0.0f) {
    std::swap(v1, v2);
    n = Vec3_Neg(n);
  }
  // Portal discovery, bounded: a portal not found in 32 steps counts as no
  // intersection instead of spinning.
  Vec3 v3{};
  bool portal = false;
  for (int step = 0; step < 32 && !portal; ++step) {
    v3 = HullSupport(n, c, h);
    if (Vec3_Dot(v3, n) <= 0.0f) return false;
    // If the origin ray passes outside a side plane of the portal, the vertex opposite that side
    // is replaced and the search goes on.
    if (Vec3_Dot(Vec3_Cross(v1, v3), v0) < 0.0f) {
      v2 = v3;
      n = Vec3_Cross(Vec3_Sub(v1, v0), Vec3_Sub(v3, v0));
    } else if (Vec3_Dot(Vec3_Cross(v3, v2), v0) < 0.0f) {
      v1 = v3;
      n = Vec3_Cross(Vec3_Sub(v3, v0), Vec3_Sub(v2, v0));
    } else {
      portal = true;
    }
  }
  if (!portal) return false;
  bool hit = false;
  // Pushes the portal outwards along its normal until the origin is behind it or no further
  // progress is possible. The step limit bounds the cost, and the result so far is returned when
  // it runs out.
  for (int step = 0; step < 20; ++step) {
    n = Vec3_Cross(Vec3_Sub(v2, v1), Vec3_Sub(v3, v1));
    if (Vec3_LengthSq(n) < 1e-5f) return true;
    Vec3_Normalize(&n);
    if (Vec3_Dot(n, v1) >= 0.0f) hit = true;
    const Vec3 v4 = HullSupport(n, c, h);
    // Stops when the new point gains almost nothing over the portal or does not reach the origin.
    if (Vec3_Dot(Vec3_Sub(v4, v3), n) <= 1e-4f || Vec3_Dot(v4, n) < 0.0f) return hit;
    // The new point splits the portal in three; the signs against this plane choose the part the
    // origin ray goes through.
    const Vec3 cr = Vec3_Cross(v4, v0);
    if (Vec3_Dot(v1, cr) > 0.0f) {
      if (Vec3_Dot(v2, cr) > 0.0f) v1 = v4;
      else v3 = v4;
    } else {
      if (Vec3_Dot(v3, cr) > 0.0f) v2 = v4;
      else v1 = v4;
    }
  }
  return hit;
}

// Measures from the sphere's centre to the closest point of the box, in the box's own axes, which
// must be unit length. With half extent 10 and a local offset of 13 on one axis, the distance is
// 3, so a radius of 3 still touches.
bool OrientedBox_TouchesSphere(const OrientedBox& box, const Vec3& point, float radius) {
  const Vec3 d = Vec3_Sub(point, Vec4_XYZ(box.centre));
  const float half[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
  float dist2 = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float local = Vec3_Dot(d, Vec4_XYZ(box.axes[i]));
    const float e = half[i];
    const float clamped = std::clamp(local, -e, e);
    dist2 += (local - clamped) * (local - clamped);
  }
  return dist2 <= radius * radius;
}

// Only one view's planes are kept, so any other index passes. A box is rejected only when it is
// wholly beyond a single plane; one near a corner may pass while outside the view.
bool Aabb_InsideViewPlanes(const Aabb& b, uint32_t viewIndex) {
  if (viewIndex != 0) return true;
  const Vec3 p{(b.minX + b.maxX) * 0.5f, (b.minY + b.maxY) * 0.5f, (b.minZ + b.maxZ) * 0.5f};
  const Vec3 h{(b.maxX - b.minX) * 0.5f, (b.maxY - b.minY) * 0.5f, (b.maxZ - b.minZ) * 0.5f};
  for (const ViewPlane& pl : g_shadow.planes)
    if (pl.distance - Vec3_Dot(pl.normal, p) + Vec3_Dot(pl.absNormal, h) < 0.0f) return false;
  return true;
}

// ---- reads ----------------------------------------------------------------------

const ShadowCascade* ShadowCascades_Get(uint32_t j) { return j < kShadowCascadeCount ? &g_shadow.cascades[j] : nullptr; }
OrientedBox ShadowCascades_Box(uint32_t j) {
  // An index out of range falls back to cascade 0, whereas ShadowCascades_Get returns null for it.
  const ShadowCascade& c = g_shadow.cascades[j < kShadowCascadeCount ? j : 0];
  OrientedBox box;
  box.halfExtents = Vec4_FromVec3(c.halfExtents);
  box.centre = Vec4_FromVec3(c.centre);
  for (int i = 0; i < 3; ++i) box.axes[i] = Vec4_FromVec3(g_shadow.basis[i]);
  return box;
}
uint32_t ShadowCascades_AxisCount() { return g_shadow.axisCount; }
Vec3 ShadowCascades_LightDirection() { return g_shadow.direction; }
void ShadowViewHull_Get(Vec3 points[5], Vec3* extrusion, Vec3* interior) {
  for (int i = 0; i < 5; ++i) points[i] = g_shadow.hull[i];
  *extrusion = g_shadow.extrusion;
  *interior = g_shadow.interior;
}
// The three getters below return pointers into the module's own arrays, 16 floats per cascade
// here. Finish rewrites them in each frame that has a sun; without one they keep their last
// contents.
const float* ShadowCascades_GetMatrices() { return g_shadow.matrices; }
const float* ShadowCascades_GetLightParams() { return g_shadow.lightParams; }
const float* ShadowCascades_GetBoxes() { return g_shadow.boxes; }
